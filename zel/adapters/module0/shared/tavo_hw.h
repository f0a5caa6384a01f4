/* The gigabit shared code's hardware record: status values, the enumerations
 * the record keeps, the MAC, PHY, NVM and mailbox operation tables in slot
 * order, and the record itself with its sub-records. One record per open
 * gigabit adapter; the module glue owns it, the shared code only works on it. */
#ifndef TAVO_HW_H
#define TAVO_HW_H

#include "zel_types.h"

#ifdef __cplusplus
#include <stddef.h>
#endif

/* Shared-code results: 0 success, negative failures; 12 a blocked PHY reset. */
#define TAVO_OK 0
#define TAVO_E_NVM (-1)
#define TAVO_E_PHY (-2)
#define TAVO_E_CONFIG (-3)
#define TAVO_E_PARAM (-4)
#define TAVO_E_MAC_INIT (-5)
#define TAVO_E_NO_PHY (-6)
#define TAVO_E_FIFO_BUSY (-8)
#define TAVO_E_RESET (-9)
#define TAVO_E_MASTER_PENDING (-10)
#define TAVO_E_HOST_COMMAND (-11)
#define TAVO_E_SWFW_SYNC (-13)
#define TAVO_E_NOT_IMPLEMENTED (-14)
#define TAVO_E_MAILBOX (-15)
#define TAVO_E_INVALID_ARGUMENT (-16)
#define TAVO_E_NO_SPACE (-17)
#define TAVO_E_PBA_SECTION (-18)
#define TAVO_E_ONVM_NOT_FOUND (-20)
#define TAVO_BLK_PHY_RESET 12

/* MAC types; much code compares them by range, so the numbering is fixed. */
enum tavo_mac_type : u32 {
    tavo_undefined = 0,
    tavo_zq62,
    tavo_zq63,
    tavo_zq64,
    tavo_zq60,
    tavo_zq65,
    tavo_zq65_b,
    tavo_zq66,
    tavo_zq66_b,
    tavo_zq61,
    tavo_zq61_b,
    tavo_zq67,
    tavo_zq67_b,
    tavo_zv11,
    tavo_zv11_b,
    tavo_zv13,
    tavo_zv14,
    tavo_zv14_b,
    tavo_tv3lan,
    tavo_ykh8lan,
    tavo_ykh9lan,
    tavo_ykh10lan,
    tavo_wkhlan,
    tavo_wkh2lan,
    tavo_wkh_gwq,
    tavo_wkh_twq,
    tavo_wkh5lan,
    tavo_wkh6lan,
    tavo_wkh7lan,
    tavo_zv15,
    tavo_zv16,
    tavo_zv20,
    tavo_jq80,
    tavo_jq84,
    tavo_jq40,
    tavo_jq41,
    tavo_jq63,
    tavo_vfadapt,
    tavo_vfadapt_jq80,
    tavo_num_macs /* 39 */
};

enum tavo_media_type : u32 {
    tavo_media_type_unknown = 0,
    tavo_media_type_copper = 1,
    tavo_media_type_fiber = 2,
    tavo_media_type_internal_serdes = 3,
};

enum tavo_fc_mode : u32 {
    tavo_fc_none = 0,
    tavo_fc_rx_pause = 1,
    tavo_fc_tx_pause = 2,
    tavo_fc_full = 3,
    tavo_fc_default = 0xFF,
};

enum tavo_bus_type : u32 {
    tavo_bus_type_unknown = 0,
    tavo_bus_type_pci = 1,
    tavo_bus_type_pcix = 2,
    tavo_bus_type_pci_express = 3,
    tavo_bus_type_reserved = 4,
};

enum tavo_bus_speed : u32 {
    tavo_bus_speed_unknown = 0,
    tavo_bus_speed_33 = 1,
    tavo_bus_speed_66 = 2,
    tavo_bus_speed_100 = 3,
    tavo_bus_speed_133 = 5,
    tavo_bus_speed_2500 = 6,
    tavo_bus_speed_5000 = 7,
    tavo_bus_speed_reserved = 8,
};

enum tavo_bus_width : u32 {
    tavo_bus_width_unknown = 0,
    tavo_bus_width_32 = 9,
    tavo_bus_width_64 = 10,
};

enum tavo_nvm_type : u32 {
    tavo_nvm_unknown = 0,
    tavo_nvm_none = 1,
    tavo_nvm_eeprom_spi = 2,
    tavo_nvm_eeprom_microwire = 3,
    tavo_nvm_flash_hw = 4, /* a flash behind a shadow RAM */
    tavo_nvm_onvm = 5,     /* the on-chip oNVM of the flash-less parts */
    tavo_nvm_flash_sw = 6, /* a chipset LAN flash reached by software sequencing */
};

enum tavo_nvm_override : u32 {
    tavo_nvm_override_none = 0,
    tavo_nvm_override_spi_small = 1,
    tavo_nvm_override_spi_large = 2,
    tavo_nvm_override_microwire_small = 3,
    tavo_nvm_override_microwire_large = 4,
};

enum tavo_phy_type : u32 {
    tavo_phy_unknown = 0,
    tavo_phy_none,
    tavo_phy_m88,
    tavo_phy_zgq,
    tavo_phy_zgq_2,
    tavo_phy_ggzq83,
    tavo_phy_zgq_3,
    tavo_phy_zfq,
    tavo_phy_yqd,
    tavo_phy_ekw,
    tavo_phy_zv17,
    tavo_phy_zv17_b,
    tavo_phy_zv17_c,
    tavo_phy_zv20,
    tavo_phy_vf,
    tavo_phy_vt70q,
    tavo_phy_qzt,
};

#define TAVO_MCAST_TABLE_MAX 128u /* words of the software multicast copy */
#define TAVO_VLAN_FILTER_SIZE 128u
#define TAVO_THERMAL_SENSORS 3

struct tavo_hw;
struct tavo_nvm_protected_block;

/* MAC operations, slots 0 to 31. */
struct tavo_mac_operations {
    s32 (*init_params)(struct tavo_hw *);
    s32 (*id_led_init)(struct tavo_hw *);
    s32 (*blink_led)(struct tavo_hw *);
    bool (*check_mng_mode)(struct tavo_hw *);
    s32 (*check_for_link)(struct tavo_hw *);
    s32 (*cleanup_led)(struct tavo_hw *);
    void (*clear_hw_cntrs)(struct tavo_hw *);
    void (*clear_vfta)(struct tavo_hw *);
    s32 (*get_bus_info)(struct tavo_hw *);
    void (*set_lan_id)(struct tavo_hw *);
    s32 (*get_link_up_info)(struct tavo_hw *, u16 *speed, u16 *duplex);
    s32 (*led_on)(struct tavo_hw *);
    s32 (*led_off)(struct tavo_hw *);
    void (*update_mc_addr_list)(struct tavo_hw *, u8 *list, u32 count);
    s32 (*reset_hw)(struct tavo_hw *);
    s32 (*init_hw)(struct tavo_hw *);
    void (*shutdown_serdes)(struct tavo_hw *);
    void (*power_up_serdes)(struct tavo_hw *);
    s32 (*setup_link)(struct tavo_hw *);
    s32 (*setup_physical_interface)(struct tavo_hw *);
    s32 (*setup_led)(struct tavo_hw *);
    s32 (*write_vfta)(struct tavo_hw *, u32 index, u32 value);
    void (*config_collision_dist)(struct tavo_hw *);
    s32 (*rar_set)(struct tavo_hw *, u8 *address, u32 index);
    s32 (*read_mac_addr)(struct tavo_hw *);
    s32 (*validate_mdi_setting)(struct tavo_hw *);
    s32 (*get_mac_addr)(struct tavo_hw *, u8 *address);
    s32 (*set_obff_timer)(struct tavo_hw *, u32 timer);
    s32 (*get_thermal_sensor_data)(struct tavo_hw *);
    s32 (*init_thermal_sensor_thresh)(struct tavo_hw *);
    s32 (*acquire_swfw_sync)(struct tavo_hw *, u16 mask);
    void (*release_swfw_sync)(struct tavo_hw *, u16 mask);
};

/* PHY operations, slots 0 to 24. */
struct tavo_phy_operations {
    s32 (*init_params)(struct tavo_hw *);
    s32 (*acquire)(struct tavo_hw *);
    s32 (*cfg_on_link_up)(struct tavo_hw *);
    s32 (*check_polarity)(struct tavo_hw *);
    s32 (*check_reset_block)(struct tavo_hw *);
    s32 (*commit)(struct tavo_hw *);
    s32 (*force_speed_duplex)(struct tavo_hw *);
    s32 (*get_cfg_done)(struct tavo_hw *);
    s32 (*get_cable_length)(struct tavo_hw *);
    s32 (*get_info)(struct tavo_hw *);
    s32 (*set_page)(struct tavo_hw *, u16 page);
    s32 (*read_reg)(struct tavo_hw *, u32 offset, u16 *data);
    s32 (*read_reg_locked)(struct tavo_hw *, u32 offset, u16 *data);
    s32 (*read_reg_page)(struct tavo_hw *, u32 offset, u16 *data);
    void (*release)(struct tavo_hw *);
    s32 (*reset)(struct tavo_hw *);
    s32 (*set_d0_lplu_state)(struct tavo_hw *, bool active);
    s32 (*set_d3_lplu_state)(struct tavo_hw *, bool active);
    s32 (*write_reg)(struct tavo_hw *, u32 offset, u16 data);
    s32 (*write_reg_locked)(struct tavo_hw *, u32 offset, u16 data);
    s32 (*write_reg_page)(struct tavo_hw *, u32 offset, u16 data);
    void (*power_up)(struct tavo_hw *);
    void (*power_down)(struct tavo_hw *);
    s32 (*read_i2c_byte)(struct tavo_hw *, u8 offset, u8 device_address, u8 *data);
    s32 (*write_i2c_byte)(struct tavo_hw *, u8 offset, u8 device_address, u8 data);
};

/* NVM operations, slots 0 to 12. */
struct tavo_nvm_operations {
    s32 (*init_params)(struct tavo_hw *);
    s32 (*acquire)(struct tavo_hw *);
    s32 (*read)(struct tavo_hw *, u16 offset, u16 words, u16 *data);
    void (*release)(struct tavo_hw *);
    void (*reload)(struct tavo_hw *);
    s32 (*update)(struct tavo_hw *);
    s32 (*valid_led_default)(struct tavo_hw *, u16 *data);
    s32 (*validate)(struct tavo_hw *);
    s32 (*write)(struct tavo_hw *, u16 offset, u16 words, u16 *data);
    s32 (*get_protected_block_size)(struct tavo_hw *, struct tavo_nvm_protected_block *block, u16 *image,
                                    u32 image_size_words);
    s32 (*get_protected_blocks)(struct tavo_hw *, struct tavo_nvm_protected_block *blocks, u16 *count,
                                u32 type_mask, u16 *image, u32 image_size_words);
    s32 (*read_protected_blocks)(struct tavo_hw *, struct tavo_nvm_protected_block *blocks, u16 count, u16 *image,
                                 u32 image_size_words);
    s32 (*write_protected_blocks)(struct tavo_hw *, struct tavo_nvm_protected_block *blocks, u16 count, u16 *image,
                                  u32 image_size_words);
};

/* Mailbox operations, slots 0 to 7. */
struct tavo_mbx_operations {
    s32 (*init_params)(struct tavo_hw *);
    s32 (*read)(struct tavo_hw *, u32 *message, u16 size, u16 mbx_id);
    s32 (*write)(struct tavo_hw *, u32 *message, u16 size, u16 mbx_id);
    s32 (*read_posted)(struct tavo_hw *, u32 *message, u16 size, u16 mbx_id);
    s32 (*write_posted)(struct tavo_hw *, u32 *message, u16 size, u16 mbx_id);
    s32 (*check_for_msg)(struct tavo_hw *, u16 mbx_id);
    s32 (*check_for_ack)(struct tavo_hw *, u16 mbx_id);
    s32 (*check_for_rst)(struct tavo_hw *, u16 mbx_id);
};

struct tavo_thermal_sensor {
    u8 location;
    u8 temperature;
    u8 caution_threshold;
    u8 max_operating_threshold;
};

struct tavo_mac_info {
    struct tavo_mac_operations ops;
    u8 addr[6];
    u8 permanent_addr[6];
    enum tavo_mac_type type;
    u32 collisions_since_update;
    u32 led_config_default;
    u32 led_config_mode1;
    u32 led_config_mode2;
    u32 mcast_filter_type;
    u32 tx_packets_since_update;
    u32 tx_config_word;
    u16 ipg_current;
    u16 ipg_max;
    u16 ipg_min;
    u16 ipg_ratio;
    u16 ipg_step;
    u16 mcast_table_size;
    u16 unicast_table_size;
    u32 mcast_table_copy[TAVO_MCAST_TABLE_MAX];
    u16 rx_addr_count;
    u8 forced_speed_duplex;
    bool adaptive_ipg;
    bool fw_status_present;
    bool mng_subsystem_valid;
    bool mng_firmware_present;
    bool autoneg;
    bool autoneg_failure;
    bool skip_hw_bit_setup;
    bool get_link_status;
    bool ipg_adapting;
    bool tx_early_report;
    u32 serdes_link_fsm;
    bool serdes_link_up;
    bool tx_pkt_filtering;
    bool emulation_device;
    bool special_platform; /* a platform whose packet buffer is set by its firmware */
    u32 max_frame_size;
    struct tavo_thermal_sensor thermal_data[TAVO_THERMAL_SENSORS];
};

struct tavo_fc_info {
    u32 high_water;
    u32 low_water;
    u16 pause_time;
    u16 pause_refresh;
    bool send_resume_frames;
    bool strict_pause_rules;
    enum tavo_fc_mode current_mode;
    enum tavo_fc_mode requested_mode;
};

struct tavo_phy_info {
    struct tavo_phy_operations ops;
    enum tavo_phy_type type;
    u32 local_rx;
    u32 remote_rx;
    u32 master_slave;
    u32 initial_master_slave;
    u32 polarity_reversed;
    u32 smart_speed;
    u32 addr;
    u32 id;
    u32 reset_delay_usec;
    u32 revision;
    enum tavo_media_type media_type;
    u16 advertised_speeds;
    u16 autoneg_speed_mask;
    u16 cable_length;
    u16 cable_length_max;
    u16 cable_length_min;
    u8 mdix; /* 0 auto, 1 MDI, 2 MDI-X, 3 auto */
    bool polarity_correction_off;
    bool crossover_active;
    bool polarity_correction;
    bool reset_disable;
    bool speed_downshifted;
    bool wait_for_autoneg;
};

struct tavo_nvm_info {
    struct tavo_nvm_operations ops;
    enum tavo_nvm_type type;
    enum tavo_nvm_override override;
    u32 flash_bank_words;
    u32 flash_base;
    u32 write_delay_ms; /* milliseconds an SPI page write waits */
    u16 word_size;
    u16 delay_usec;
    u16 address_width;
    u16 opcode_width;
    u16 page_size; /* bytes */
};

struct tavo_bus_info {
    enum tavo_bus_type type;
    enum tavo_bus_speed speed;
    u32 width; /* tavo_bus_width or a PCI Express lane count */
    u16 func;
    u16 pci_command;
};

struct tavo_mbx_info {
    struct tavo_mbx_operations ops;
    u32 messages_sent;
    u32 messages_received;
    u32 acks_count;
    u32 requests_count;
    u32 resets_count;
    u32 timeout; /* polls of a posted operation; 0 turns them off */
    u32 usec_delay;
    u16 size; /* dwords */
};

/* The manageability cookie the firmware keeps in host-interface memory. */
#pragma pack(push, 1)
struct tavo_host_mng_dhcp_cookie {
    u32 signature;
    u8 status;
    u8 reserved[10];
    u8 checksum;
};
#pragma pack(pop)

/* The virtual-function end of the mailbox. */
struct tavo_dev_spec_vf {
    u32 vf_number;
    u32 mailbox_register_copy;
};

/* The ZV15 generation and later: the serial (SGMII) PHY interface and the SFP
 * module behind it. */
struct tavo_dev_spec_zv15 {
    bool sgmii_active;
    bool module_plugged;
    u8 eth_flags; /* the module's Ethernet compliance flags */
    bool global_device_reset;  /* the next reset is a global device reset */
    bool eee_disable;          /* Energy Efficient Ethernet off */
    bool clear_semaphore_once; /* a stuck semaphore may be cleared once */
    bool media_changed;        /* media_port changed */
    u8 media_port;             /* 1 copper side, 2 fibre side of a dual-media PHY */
    u32 mtu;
};

/* The ZQ63 family: TBI compatibility (bit 0 on, bit 1 store-bad-packets
 * active) and the PHY reset the PHY set-up may skip. */
struct tavo_dev_spec_zq63 {
    u32 tbi_compatibility;
    bool init_phy_disabled;
};

/* The ZQ61 family: the DSP and FFE workaround states, the transmit FIFO
 * copy of the FIFO workaround, and the PHY script and TTL switches. */
struct tavo_dev_spec_zq61 {
    u32 dsp_config_state; /* 0 disabled, 1 armed, 2 active */
    u32 ffe_config_state; /* 0 normal, 1 active */
    u32 tx_fifo_head;
    u32 tx_fifo_start;
    u32 tx_fifo_size;
    u16 ttl_workaround_count;
    u16 phy_reg20_saved;
    bool phy_init_script_enabled;
    bool ttl_workaround_enabled;
};

/* The ZV11 family: the locally administered address and the SMBI time-outs. */
struct tavo_dev_spec_zv11 {
    bool laa_is_present;
    u32 smb_counter;
};

/* The tv3lan: confirm each PHY page selection by reading it back. */
struct tavo_dev_spec_tv3lan {
    bool page_readback;
};

/* The chipset LANs: the NVM shadow RAM (words written but not yet committed
 * to the flash), the lock-loss workaround switch, K1 as the NVM allows it and
 * the link partner's EEE abilities. */
#define TAVO_YKH8LAN_SHADOW_WORDS 2048
struct tavo_shadow_ram {
    u16 value;
    bool modified;
};
struct tavo_dev_spec_ykh8lan {
    bool tlsk_lock_loss_fix_on;
    struct tavo_shadow_ram shadow_ram[TAVO_YKH8LAN_SHADOW_WORDS];
    bool k1_allowed_by_nvm;
    u16 eee_partner_ability;
};

/* Family data: one member per MAC family, each owned by that family's code. */
union tavo_family_data {
    struct tavo_dev_spec_vf vf;
    struct tavo_dev_spec_zv15 zv15;
    struct tavo_dev_spec_zq63 zq63;
    struct tavo_dev_spec_zq61 zq61;
    struct tavo_dev_spec_zv11 zv11;
    struct tavo_dev_spec_tv3lan tv3lan;
    struct tavo_dev_spec_ykh8lan ykh8lan;
    u8 reserved[256];
};

struct tavo_hw {
    void *back; /* the ADAPTER_HANDLE every access goes through */
    u8 *register_base;
    u8 *flash_address;
    unsigned long io_base;

    struct tavo_mac_info mac;
    struct tavo_fc_info fc;
    struct tavo_phy_info phy;
    struct tavo_nvm_info nvm;
    struct tavo_bus_info bus;
    struct tavo_mbx_info mbx;
    struct tavo_host_mng_dhcp_cookie manageability_cookie;
    union tavo_family_data family_data;

    u16 device_id;
    u16 subsystem_vendor_id;
    u16 subsystem_device_id;
    u16 vendor_id;
    u8 revision_id;
};

#ifdef __cplusplus
static_assert(sizeof(struct tavo_mac_operations) == 32 * sizeof(void *), "32 MAC operation slots");
static_assert(sizeof(struct tavo_phy_operations) == 25 * sizeof(void *), "25 PHY operation slots");
static_assert(sizeof(struct tavo_nvm_operations) == 13 * sizeof(void *), "13 NVM operation slots");
static_assert(sizeof(struct tavo_mbx_operations) == 8 * sizeof(void *), "8 mailbox operation slots");
static_assert(sizeof(struct tavo_host_mng_dhcp_cookie) == 16, "the manageability cookie is 16 bytes");
static_assert(sizeof(struct tavo_thermal_sensor) == 4, "a thermal sensor record is 4 bytes");
static_assert(offsetof(struct tavo_hw, back) == 0, "the adapter handle comes first");
#endif

#endif
