/* PHY and link commands of the 40-gigabit shared code and the operations on
 * them (media type, link caching, flow control, EEE, LPI), the external PHY
 * reached over the controller's MDIO and the port LEDs. */
#ifndef ULVO_PHY_H
#define ULVO_PHY_H

#include "ulvo_hw.h"

/* PHY abilities as the firmware answers them (buffer of command 0x0600). */
#define ULVO_PHY_ABILITIES_SIZE 536u
struct ulvo_aq_get_phy_abilities_resp {
    u32 phy_type;
    u8 link_speed;
    u8 abilities; /* bit 0 transmit pause, bit 1 receive pause */
    u16 eee_capability;
    u32 eeer_val; /* bit 16 EEE enable */
    u8 d3_lpan;
    u8 phy_type_ext;
    u8 fec_cfg_curr_mod_ext_info;
    u8 ext_comp_code;
    u8 phy_id[4];
    u8 module_type[3];
    u8 qualified_module_count;
    u8 qualified_module[512];
};
static_assert(sizeof(ulvo_aq_get_phy_abilities_resp) == ULVO_PHY_ABILITIES_SIZE, "abilities are 536 bytes");

/* PHY configuration: the direct parameters of command 0x0601. */
struct ulvo_aq_phy_config {
    u32 phy_type;
    u8 link_speed;
    u8 abilities;
    u16 eee_capability;
    u32 eeer;
    u8 low_power_ctrl;
    u8 phy_type_ext;
    u8 fec_config;
    u8 reserved;
};
static_assert(sizeof(ulvo_aq_phy_config) == 16, "the PHY configuration is 16 bytes");

#define ULVO_AQ_PHY_FLAG_PAUSE_TX 0x01u
#define ULVO_AQ_PHY_FLAG_PAUSE_RX 0x02u
#define ULVO_AQ_PHY_ENABLE_LINK 0x10u
#define ULVO_AQ_PHY_ENABLE_ATOMIC_LINK 0x20u
#define ULVO_AQ_SET_FEC_MASK 0x1Fu
#define ULVO_AQ_LSE_ENABLE 0x1u
#define ULVO_AQ_LINK_UP 0x01u
#define ULVO_AQ_MEDIA_AVAILABLE 0x40u

/* Media types. */
enum ulvo_media_type {
    ULVO_MEDIA_TYPE_UNKNOWN = 0,
    ULVO_MEDIA_TYPE_FIBER = 1,
    ULVO_MEDIA_TYPE_BASET = 2,
    ULVO_MEDIA_TYPE_BACKPLANE = 3,
    ULVO_MEDIA_TYPE_CX4 = 4,
    ULVO_MEDIA_TYPE_DA = 5,
    ULVO_MEDIA_TYPE_VIRTUAL = 6,
};

/* Flow-control modes. */
enum ulvo_fc_mode { ULVO_FC_NONE = 0, ULVO_FC_RX_PAUSE = 1, ULVO_FC_TX_PAUSE = 2, ULVO_FC_FULL = 3 };

/* Failure bits of ulvo_set_fc. */
#define ULVO_SET_FC_AQ_FAIL_GET 0x1u
#define ULVO_SET_FC_AQ_FAIL_SET 0x2u
#define ULVO_SET_FC_AQ_FAIL_UPDATE 0x4u

/* PHY selects of the PHY-register commands. */
#define ULVO_AQ_PHY_REG_ACCESS_INTERNAL 0u
#define ULVO_AQ_PHY_REG_ACCESS_EXTERNAL 1u
#define ULVO_AQ_PHY_REG_ACCESS_EXTERNAL_MODULE 2u

/* The PHY activity of the LPI commands and its "done" status. */
#define ULVO_AQ_RUN_PHY_ACT_ID_USR_DFND 16u
#define ULVO_AQ_RUN_PHY_ACT_DNL_OPCODE_SUCCESS 4u
#define ULVO_AQ_RUN_PHY_ACT_DNL_OPCODE_GET_EEE_STAT 0x801Bu
#define ULVO_AQ_RUN_PHY_ACT_DNL_OPCODE_GET_EEE_STAT_DUR 0x1801Bu
#define ULVO_AQ_RUN_PHY_ACT_DNL_OPCODE_GET_EEE_DUR 0x801Au

struct ulvo_lpi_status {
    bool tx_lpi_status;
    bool rx_lpi_status;
};

/* Commands. */
ZEL_API s32 ulvo_aq_get_phy_capabilities(hw_40g *hw, bool qualified_modules, bool report_init,
                                         ulvo_aq_get_phy_abilities_resp *abilities, ulvo_asq_cmd_details *details);
ZEL_API s32 ulvo_aq_set_phy_config(hw_40g *hw, const ulvo_aq_phy_config *config, ulvo_asq_cmd_details *details);
ZEL_API s32 ulvo_aq_set_mac_config(hw_40g *hw, u16 max_frame_size, bool crc_enable, u16 pacing, bool drop,
                                   ulvo_asq_cmd_details *details);
ZEL_API s32 ulvo_aq_set_link_restart_an(hw_40g *hw, bool enable_link, ulvo_asq_cmd_details *details);
ZEL_API s32 ulvo_aq_get_link_info(hw_40g *hw, bool enable_lse, ulvo_link_status *link,
                                  ulvo_asq_cmd_details *details);
ZEL_API s32 ulvo_aq_set_phy_int_mask(hw_40g *hw, u16 mask, ulvo_asq_cmd_details *details);
ZEL_API s32 ulvo_aq_set_local_advt_reg(hw_40g *hw, u64 value, ulvo_asq_cmd_details *details);
ZEL_API s32 ulvo_aq_get_local_advt_reg(hw_40g *hw, u64 *value, ulvo_asq_cmd_details *details);
ZEL_API s32 ulvo_aq_get_partner_advt(hw_40g *hw, u64 *value, ulvo_asq_cmd_details *details);
ZEL_API s32 ulvo_aq_set_phy_debug(hw_40g *hw, u8 flags, ulvo_asq_cmd_details *details);
ZEL_API s32 ulvo_aq_run_phy_activity(hw_40g *hw, u16 activity, u32 command, u32 *status, u32 *data0, u32 *data1,
                                     ulvo_asq_cmd_details *details);
ZEL_API s32 ulvo_aq_set_phy_register_ext(hw_40g *hw, u8 phy_select, u8 device_address, bool page_change,
                                         bool set_mdio, u8 mdio_number, u32 reg, u32 value,
                                         ulvo_asq_cmd_details *details);
ZEL_API s32 ulvo_aq_get_phy_register_ext(hw_40g *hw, u8 phy_select, u8 device_address, bool page_change,
                                         bool set_mdio, u8 mdio_number, u32 reg, u32 *value,
                                         ulvo_asq_cmd_details *details);

/* Operations on them. */
ZEL_API u32 ulvo_get_media_type(hw_40g *hw);
ZEL_API u32 ulvo_get_link_speed(hw_40g *hw);
ZEL_API s32 ulvo_update_link_info(hw_40g *hw);
ZEL_API s32 ulvo_get_link_status(hw_40g *hw, bool *link_up);
ZEL_API s32 ulvo_set_fc(hw_40g *hw, u8 *failures, bool restart);
ZEL_API s32 ulvo_enable_eee(hw_40g *hw, bool enable);
ZEL_API s32 ulvo_get_phy_lpi_status(hw_40g *hw, ulvo_lpi_status *status);
ZEL_API s32 ulvo_get_lpi_counters(hw_40g *hw, u32 *tx, u32 *rx, bool *accumulating);
ZEL_API s32 ulvo_lpi_stat_update(hw_40g *hw, bool offsets_loaded, u64 *tx_offset, u64 *tx_count, u64 *rx_offset,
                                 u64 *rx_count);
ZEL_API s32 ulvo_get_lpi_duration(hw_40g *hw, const ulvo_lpi_status *status, u64 *tx_duration, u64 *rx_duration);

/* The device's PHY access from the device table. */
ZEL_API bool ulvo_is_external_copper(const hw_40g *hw);

/* External PHY registers over MDIO. */
#define ULVO_GLGEN_MSCA(i) (0x8818Cu + 4u * (i))
#define ULVO_GLGEN_MSRWD(i) (0x8819Cu + 4u * (i))
#define ULVO_GLGEN_MDIO_I2C_SEL(i) (0x881C0u + 4u * (i))
#define ULVO_GLGEN_GPIO_CTL(pin) (0x88100u + 4u * (pin))
#define ULVO_MDIO_BUSY 0x40000000u
#define ULVO_PHY_LED_DEVICE 30u
#define ULVO_PHY_LED_PROV_REG_1 0xC430u
#define ULVO_PHY_LED_LINK_MODE_MASK 0xF0u
#define ULVO_PHY_LED_MANUAL_ON 0x100u
#define ULVO_LED_MODE_VALID 0x80000000u

ZEL_API s32 ulvo_read_phy_register_clause45(hw_40g *hw, u8 device_address, u16 reg, u8 phy_address, u16 *value);
ZEL_API s32 ulvo_write_phy_register_clause45(hw_40g *hw, u8 device_address, u16 reg, u8 phy_address, u16 value);
ZEL_API s32 ulvo_read_phy_register_clause22(hw_40g *hw, u16 reg, u8 phy_address, u16 *value);
ZEL_API s32 ulvo_write_phy_register_clause22(hw_40g *hw, u16 reg, u8 phy_address, u16 value);
ZEL_API s32 ulvo_read_phy_register(hw_40g *hw, u8 page, u16 reg, u8 phy_address, u16 *value);
ZEL_API s32 ulvo_write_phy_register(hw_40g *hw, u8 page, u16 reg, u8 phy_address, u16 value);
ZEL_API u8 ulvo_get_phy_address(hw_40g *hw, u8 port);
ZEL_API u32 ulvo_led_is_mine(hw_40g *hw, int pin);
ZEL_API u32 ulvo_led_get(hw_40g *hw);
ZEL_API void ulvo_led_set(hw_40g *hw, u32 mode, bool blink);
ZEL_API s32 ulvo_led_get_reg(hw_40g *hw, u16 led_register, u32 *value);
ZEL_API s32 ulvo_led_set_reg(hw_40g *hw, u16 led_register, u32 value);
ZEL_API s32 ulvo_led_get_phy(hw_40g *hw, u16 *led_register, u16 *value);
ZEL_API s32 ulvo_led_set_phy(hw_40g *hw, bool on, u16 led_register, u32 mode);
ZEL_API s32 ulvo_blink_phy_link_led(hw_40g *hw, u32 seconds, u32 interval_ms);

#endif
