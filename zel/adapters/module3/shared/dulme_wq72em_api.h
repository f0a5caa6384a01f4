/* Link and PHY operations of the embedded WQ72 variants and the family's
 * EEE and flow-control variants: the operation sets, media, capabilities
 * and layers, identification, the link set-ups over the internal PHY, the
 * external copper PHY's link, low-power link-up and LEDs, the OR4227
 * retimer and its port expander, and the firmware-managed PHY. */
#ifndef ZEL_MODULE3_DULME_WQ72EM_API_H
#define ZEL_MODULE3_DULME_WQ72EM_API_H

#include "dulme_hw.h"

/* Operation sets, media, capabilities, layers and identification. */
s32 dulme_init_phy_ops_WQ72em(dulme_hw *hw);
void dulme_init_mac_link_ops_WQ72em(dulme_hw *hw);
u32 dulme_get_media_type_WQ72em(dulme_hw *hw);
s32 dulme_get_link_capabilities_WQ72em(dulme_hw *hw, u32 *speed, bool *autoneg);
u64 dulme_get_supported_physical_layer_WQ72em(dulme_hw *hw);
s32 dulme_identify_phy_wq72em(dulme_hw *hw);
s32 dulme_identify_sfp_module_WQ72em(dulme_hw *hw);
s32 dulme_supported_sfp_modules_WQ72em(dulme_hw *hw, bool *linear);
s32 dulme_setup_sfp_modules_WQ72em(dulme_hw *hw);
s32 dulme_read_phy_reg_wq72em(dulme_hw *hw, u32 reg, u32 device, u16 *data);
s32 dulme_write_phy_reg_wq72em(dulme_hw *hw, u32 reg, u32 device, u16 data);
s32 dulme_read_phy_reg_wq72a(dulme_hw *hw, u32 reg, u32 device, u16 *data);
s32 dulme_write_phy_reg_wq72a(dulme_hw *hw, u32 reg, u32 device, u16 data);

/* Link set-ups over the internal PHY. */
s32 dulme_restart_an_internal_phy_wq72em(dulme_hw *hw);
s32 dulme_setup_kr_speed_wq72em(dulme_hw *hw, u32 speed);
s32 dulme_setup_kr_wq72em(dulme_hw *hw);
s32 dulme_setup_kx4_wq72em(dulme_hw *hw);
s32 dulme_setup_ixfi_wq72em(dulme_hw *hw, u32 *speed);
s32 dulme_setup_ixfi_wq72em_x(dulme_hw *hw);
s32 dulme_setup_sfi_wq72a(dulme_hw *hw, u32 *speed);
s32 dulme_setup_sgmii(dulme_hw *hw, u32 speed, bool wait);
s32 dulme_setup_sgmii_fw(dulme_hw *hw, u32 speed, bool wait);
s32 dulme_setup_mac_link_t_WQ72em(dulme_hw *hw, u32 speed, bool wait);
s32 dulme_setup_internal_phy_t_wq72em(dulme_hw *hw);
s32 dulme_ext_phy_t_wq72em_get_link(dulme_hw *hw, bool *up);
s32 dulme_check_link_t_WQ72em(dulme_hw *hw, u32 *speed, bool *up, bool wait);
s32 dulme_setup_mac_link_sfp_wq72em(dulme_hw *hw, u32 speed, bool wait);
s32 dulme_setup_mac_link_sfp_wq72a(dulme_hw *hw, u32 speed, bool wait);
s32 dulme_setup_phy_loopback_wq72em(dulme_hw *hw);
/* Link status 1 bit 28 of the internal PHY: MAC autonegotiation complete. */
s32 dulme_wq72em_internal_an_complete(dulme_hw *hw, bool *complete);

/* The external copper PHY: lowest common speed, low-power link-up, LEDs. */
s32 dulme_get_lcd_t_wq72em(dulme_hw *hw, u32 *speed);
s32 dulme_enter_lplu_t_wq72em(dulme_hw *hw);
s32 dulme_led_on_t_WQ72em(dulme_hw *hw, u32 index);
s32 dulme_led_off_t_WQ72em(dulme_hw *hw, u32 index);

/* The OR4227 retimer and the port expander on its reset line. */
s32 dulme_read_cs4227(dulme_hw *hw, u16 reg, u16 *value);
s32 dulme_write_cs4227(dulme_hw *hw, u16 reg, u16 value);
s32 dulme_read_pe(dulme_hw *hw, u8 reg, u8 *value);
s32 dulme_write_pe(dulme_hw *hw, u8 reg, u8 value);
s32 dulme_reset_cs4227(dulme_hw *hw);
void dulme_check_cs4227(dulme_hw *hw);
s32 dulme_read_i2c_combined_generic(dulme_hw *hw, u8 address, u16 reg, u16 *value);
s32 dulme_read_i2c_combined_generic_unlocked(dulme_hw *hw, u8 address, u16 reg, u16 *value);
s32 dulme_write_i2c_combined_generic(dulme_hw *hw, u8 address, u16 reg, u16 value);
s32 dulme_write_i2c_combined_generic_unlocked(dulme_hw *hw, u8 address, u16 reg, u16 value);

/* The firmware-managed PHY (activities of command 0x05). */
s32 dulme_fw_phy_activity(dulme_hw *hw, u16 activity, u32 (*data)[4]);
s32 dulme_identify_phy_fw(dulme_hw *hw);
s32 dulme_setup_fw_link(dulme_hw *hw);
s32 dulme_fc_autoneg_fw(dulme_hw *hw);
s32 dulme_reset_phy_fw(dulme_hw *hw);
void dulme_shutdown_fw_phy(dulme_hw *hw);
s32 dulme_check_overtemp_fw(dulme_hw *hw);

/* EEE and flow control. */
s32 dulme_setup_eee_WQ72(dulme_hw *hw, bool enable);
s32 dulme_enable_eee_wq72(dulme_hw *hw);
s32 dulme_disable_eee_wq72(dulme_hw *hw);
s32 dulme_setup_eee_fw(dulme_hw *hw, bool enable);
s32 dulme_setup_fc_WQ72em(dulme_hw *hw);
s32 dulme_setup_fc_backplane_wq72em_a(dulme_hw *hw);
void dulme_fc_autoneg_backplane_wq72em_a(dulme_hw *hw);
void dulme_fc_autoneg_sgmii_wq72em_a(dulme_hw *hw);
void dulme_fc_autoneg_fiber_wq72em_a(dulme_hw *hw);

#endif
