/* The shared 10-gigabit code's per-adapter hardware record: the register
 * base and the adapter it belongs to, the MAC, PHY, link-device, EEPROM,
 * flash protected-block and mailbox operation tables, the register-value
 * table of the MAC family, the identity and the state the module and the
 * shared operations read; and the shared code's status values. */
#ifndef ZEL_MODULE3_DULME_HW_H
#define ZEL_MODULE3_DULME_HW_H

#include "zel_types.h"

struct _ADAPTER_STRUCTURE;
struct dulme_hw;

/* Shared-code status values. */
#define DULME_OK 0
#define DULME_ERR_EEPROM_ACCESS -1
#define DULME_ERR_BAD_CHECKSUM -2
#define DULME_ERR_PHY -3
#define DULME_ERR_BAD_CONFIG -4
#define DULME_ERR_RANGE -5
#define DULME_ERR_LINK_SPEED -8
#define DULME_ERR_BAD_ADDRESS -10
#define DULME_ERR_UNSUPPORTED_DEVICE -11
#define DULME_ERR_PCIE_BUSY -12
#define DULME_ERR_BAD_FC_SETTINGS -13
#define DULME_ERR_AN_TIMEOUT -14
#define DULME_ERR_RESET_TIMEOUT -15
#define DULME_ERR_SWFW_SYNC -16
#define DULME_ERR_NO_PHY -17
#define DULME_ERR_I2C_TRANSFER -18
#define DULME_ERR_MODULE_UNSUPPORTED -19
#define DULME_ERR_MODULE_ABSENT -20
#define DULME_ERR_NO_MODULE_SEQUENCE -21
#define DULME_ERR_NO_SAN_BLOCK -22
#define DULME_ERR_FD_REINIT -23
#define DULME_ERR_NVM_TOO_OLD -24
#define DULME_ERR_NO_ROOM -25
#define DULME_ERR_OVER_TEMPERATURE -26
#define DULME_ERR_FC_UNRESOLVED -27
#define DULME_ERR_MODULE_SETUP_PENDING -30
#define DULME_ERR_BAD_PBA_BLOCK -31
#define DULME_ERR_BAD_ARGUMENT -32
#define DULME_ERR_HOST_COMMAND -33
#define DULME_ERR_REFUSED -34
#define DULME_ERR_BYPASS_WRITE -35
#define DULME_ERR_UNSUPPORTED_FEATURE -36
#define DULME_ERR_FD_COMMAND_PENDING -38
#define DULME_ERR_FW_RESP_INVALID -39
#define DULME_ERR_TOKEN_RETRY -40
#define DULME_ERR_MAILBOX -100
#define DULME_OP_ABSENT 0x7FFFFFFF

/* Link-speed bits. */
#define DULME_LINK_SPEED_10_FULL 0x2u
#define DULME_LINK_SPEED_100_FULL 0x8u
#define DULME_LINK_SPEED_1GB_FULL 0x20u
#define DULME_LINK_SPEED_10GB_FULL 0x80u
#define DULME_LINK_SPEED_2_5GB_FULL 0x400u
#define DULME_LINK_SPEED_5GB_FULL 0x800u

/* Physical-layer bits. */
#define DULME_PHYSICAL_LAYER_UNKNOWN 0x0ull
#define DULME_PHYSICAL_LAYER_10GBASE_T 0x1ull
#define DULME_PHYSICAL_LAYER_1000BASE_T 0x2ull
#define DULME_PHYSICAL_LAYER_100BASE_TX 0x4ull
#define DULME_PHYSICAL_LAYER_SFP_PLUS_CU 0x8ull
#define DULME_PHYSICAL_LAYER_10GBASE_KX4 0x80ull
#define DULME_PHYSICAL_LAYER_10GBASE_CX4 0x100ull
#define DULME_PHYSICAL_LAYER_1000BASE_KX 0x200ull
#define DULME_PHYSICAL_LAYER_1000BASE_BX 0x400ull
#define DULME_PHYSICAL_LAYER_10GBASE_KR 0x800ull
#define DULME_PHYSICAL_LAYER_10GBASE_XAUI 0x1000ull
#define DULME_PHYSICAL_LAYER_10GBASE_LR 0x10ull
#define DULME_PHYSICAL_LAYER_10GBASE_SR 0x40ull
#define DULME_PHYSICAL_LAYER_SFP_ACTIVE_DA 0x2000ull
#define DULME_PHYSICAL_LAYER_1000BASE_SX 0x4000ull
#define DULME_PHYSICAL_LAYER_2500BASE_T 0x20000ull
#define DULME_PHYSICAL_LAYER_5GBASE_T 0x40000ull

/* Media types. */
enum dulme_media_type : u32 {
    dulme_media_unknown = 0,
    dulme_media_fiber = 1,
    dulme_media_fiber_fixed = 2,
    dulme_media_fiber_qsfp = 3,
    dulme_media_copper = 4,
    dulme_media_backplane = 5,
    dulme_media_cx4 = 6,
};

/* Register-value table entries. */
enum dulme_rv_index : u32 {
    DULME_RV_EEC = 0,
    DULME_RV_FLA = 1,
    DULME_RV_GRC = 3,
    DULME_RV_FACTPS = 4,
    DULME_RV_SWSM = 5,
    DULME_RV_SW_FW_SYNC = 6,
    DULME_RV_FWSM = 7,
    DULME_RV_I2C_CLK_IN = 16,
    DULME_RV_I2C_CLK_OUT = 17,
    DULME_RV_I2C_DATA_IN = 18,
    DULME_RV_I2C_DATA_OUT = 19,
    DULME_RV_I2C_DATA_OE_N = 20, /* 0: the MAC has no such bit */
    DULME_RV_I2C_BB_EN = 21,
    DULME_RV_I2C_CLK_OE_N = 22,
    DULME_RV_I2C_CTL = 23,
    DULME_RV_COUNT = 24,
};

/* An address list's iterator: the next 6-byte address at the cursor, the
 * cursor moved past it, the address's pool reported. */
typedef u8 *(*dulme_mc_addr_itr)(dulme_hw *hw, u8 **cursor, u32 *pool);

struct dulme_mac_operations {
    s32 (*init_hw)(dulme_hw *);
    s32 (*reset_hw)(dulme_hw *);
    s32 (*start_hw)(dulme_hw *);
    s32 (*clear_hw_cntrs)(dulme_hw *);
    void (*enable_relaxed_ordering)(dulme_hw *);
    u32 (*get_media_type)(dulme_hw *);
    u64 (*get_supported_physical_layer)(dulme_hw *);
    s32 (*get_mac_addr)(dulme_hw *, u8 *);
    s32 (*get_san_mac_addr)(dulme_hw *, u8 *);
    s32 (*set_san_mac_addr)(dulme_hw *, u8 *);
    s32 (*get_device_caps)(dulme_hw *, u16 *);
    s32 (*get_wwn_prefix)(dulme_hw *, u16 *, u16 *);
    s32 (*get_fcoe_boot_status)(dulme_hw *, u16 *);
    s32 (*stop_adapter)(dulme_hw *);
    s32 (*get_bus_info)(dulme_hw *);
    void (*set_lan_id)(dulme_hw *);
    s32 (*read_analog_reg8)(dulme_hw *, u32, u8 *);
    s32 (*write_analog_reg8)(dulme_hw *, u32, u8);
    s32 (*setup_sfp)(dulme_hw *);
    s32 (*enable_rx_dma)(dulme_hw *, u32);
    s32 (*disable_sec_rx_path)(dulme_hw *);
    s32 (*enable_sec_rx_path)(dulme_hw *);
    s32 (*acquire_swfw_sync)(dulme_hw *, u32);
    void (*release_swfw_sync)(dulme_hw *, u32);
    void (*init_swfw_sync)(dulme_hw *);
    s32 (*prot_autoc_read)(dulme_hw *, bool *, u32 *);
    s32 (*prot_autoc_write)(dulme_hw *, u32, bool);
    void (*disable_tx_laser)(dulme_hw *);
    void (*enable_tx_laser)(dulme_hw *);
    void (*flap_tx_laser)(dulme_hw *);
    s32 (*setup_link)(dulme_hw *, u32, bool);
    s32 (*setup_mac_link)(dulme_hw *, u32, bool);
    s32 (*check_link)(dulme_hw *, u32 *, bool *, bool);
    s32 (*get_link_capabilities)(dulme_hw *, u32 *, bool *);
    void (*set_rate_select_speed)(dulme_hw *, u32);
    void (*setup_rxpba)(dulme_hw *, int, u32, int);
    s32 (*led_on)(dulme_hw *, u32);
    s32 (*led_off)(dulme_hw *, u32);
    s32 (*blink_led_start)(dulme_hw *, u32);
    s32 (*blink_led_stop)(dulme_hw *, u32);
    s32 (*init_led_link_act)(dulme_hw *);
    s32 (*set_rar)(dulme_hw *, u32, u8 *, u32, u32);
    s32 (*set_uc_addr)(dulme_hw *, u32, u8 *);
    s32 (*clear_rar)(dulme_hw *, u32);
    s32 (*insert_mac_addr)(dulme_hw *, u8 *, u32);
    s32 (*set_vmdq)(dulme_hw *, u32, u32);
    s32 (*set_vmdq_san_mac)(dulme_hw *, u32);
    s32 (*clear_vmdq)(dulme_hw *, u32, u32);
    s32 (*init_rx_addrs)(dulme_hw *);
    s32 (*update_uc_addr_list)(dulme_hw *, u8 *, u32, dulme_mc_addr_itr);
    s32 (*update_mc_addr_list)(dulme_hw *, u8 *, u32, dulme_mc_addr_itr, bool);
    s32 (*enable_mc)(dulme_hw *);
    s32 (*disable_mc)(dulme_hw *);
    s32 (*clear_vfta)(dulme_hw *);
    s32 (*set_vfta)(dulme_hw *, u32, u32, bool, bool);
    s32 (*set_vlvf)(dulme_hw *, u32, u32, bool, u32 *, u32, bool);
    s32 (*init_uta_tables)(dulme_hw *);
    void (*set_mac_anti_spoofing)(dulme_hw *, bool, int);
    void (*set_vlan_anti_spoofing)(dulme_hw *, bool, int);
    s32 (*toggle_txdctl)(dulme_hw *, u32);
    s32 (*fc_enable)(dulme_hw *);
    s32 (*setup_fc)(dulme_hw *);
    void (*fc_autoneg)(dulme_hw *);
    s32 (*set_fw_drv_ver)(dulme_hw *, u8, u8, u8, u8, u16, const char *);
    s32 (*get_thermal_sensor_data)(dulme_hw *);
    s32 (*init_thermal_sensor_thresh)(dulme_hw *);
    s32 (*bypass_rw)(dulme_hw *, u32, u32 *);
    bool (*bypass_valid_rd)(u32, u32);
    s32 (*bypass_set)(dulme_hw *, u32, u32, u32);
    s32 (*bypass_rd_eep)(dulme_hw *, u32, u8 *);
    void (*get_rtrup2tc)(dulme_hw *, u8 *);
    void (*disable_rx)(dulme_hw *);
    void (*enable_rx)(dulme_hw *);
    void (*set_source_address_pruning)(dulme_hw *, bool, unsigned int);
    void (*set_ethertype_anti_spoofing)(dulme_hw *, bool, int);
    s32 (*dmac_update_tcs)(dulme_hw *);
    s32 (*dmac_config_tcs)(dulme_hw *);
    s32 (*dmac_config)(dulme_hw *);
    s32 (*setup_eee)(dulme_hw *, bool);
    s32 (*read_oxbr_sb_reg)(dulme_hw *, u32, u32, u32 *);
    s32 (*write_oxbr_sb_reg)(dulme_hw *, u32, u32, u32);
    void (*disable_mdd)(dulme_hw *);
    void (*enable_mdd)(dulme_hw *);
    void (*mdd_event)(dulme_hw *, u32 *);
    void (*restore_mdd_vf)(dulme_hw *, u32);
};

/* Host-interface commands: the manageability RAM's size in bytes. */
#define DULME_HI_MAX_BLOCK_BYTES 1792u

/* External thermal sensors read from the EEPROM's ETS block. */
#define DULME_MAX_SENSORS 3u
struct dulme_thermal_diode_data {
    u8 location; /* 0: no sensor */
    u8 temp;     /* degrees Celsius */
    u8 caution_thresh;
    u8 max_op_thresh;
};
struct dulme_thermal_sensor_data {
    dulme_thermal_diode_data sensor[DULME_MAX_SENSORS];
};

/* DMA coalescing as the caller configured it. */
struct dulme_dmac_settings {
    u16 watchdog_timer; /* microseconds; 0: coalescing off */
    bool fcoe_en;
    u32 link_speed;
    u8 fcoe_tc;
    u8 num_tcs;
};

struct dulme_mac_info {
    dulme_mac_operations ops;
    u32 type; /* shared-code MAC type number */
    u8 addr[6];
    u8 perm_addr[6];
    u32 num_rar_entries;
    u32 max_tx_queues;
    u32 max_rx_queues;
    u32 rx_pb_size; /* KB */
    u16 max_msix_vectors; /* MSI-X vectors the function offers */
    u8 flags;       /* bit 0: a second reset is required */
    u8 led_link_act;
    u8 smbi_bypass;
    u8 slow_platform;
    u8 crosstalk_fix;
    u8 set_lben;
    u8 adapter_stopped;
    u32 max_link_up_time; /* 100 ms steps */
    dulme_thermal_sensor_data thermal_sensor_data;
    u8 thermal_sensor_enabled;
    u8 san_addr[6];
    u8 san_mac_rar_index;
    u16 wwnn_prefix;
    u16 wwpn_prefix;
    u32 orig_autoc;  /* AN control at the first reset */
    u32 orig_autoc2; /* AN control 2 at the first reset */
    bool orig_link_settings_stored;
    bool laser_flap_pending;
    /* Receive-address, multicast and VLAN tables. */
    u32 mta_shadow[128];
    u32 mc_filter_type; /* 0 to 3 */
    u32 mcft_size;      /* multicast table, registers */
    u32 vft_size;       /* VLAN filter table, registers */
    u32 rar_highwater;  /* entries in use from the bottom (address inserts) */
    /* Address-filter bookkeeping. */
    u32 num_mc_addrs;
    u32 rar_used_count;
    u32 mta_in_use;
    u32 overflow_promisc;
    bool user_set_promisc;
    /* A virtual function: the PF must be asked for the link state again. */
    bool get_link_status;
    dulme_dmac_settings dmac_config;
};
#define DULME_FLAGS_DOUBLE_RESET_REQUIRED 0x01u

/* Flow-control modes. */
enum dulme_fc_mode : u32 {
    dulme_fc_none = 0,
    dulme_fc_rx_pause = 1,
    dulme_fc_tx_pause = 2,
    dulme_fc_full = 3,
    dulme_fc_default = 4,
};
#define DULME_DCB_MAX_TRAFFIC_CLASS 8u

struct dulme_fc_info {
    u32 high_water[DULME_DCB_MAX_TRAFFIC_CLASS]; /* KB */
    u32 low_water[DULME_DCB_MAX_TRAFFIC_CLASS];  /* KB */
    u16 pause_time;
    bool send_xon;
    bool strict_ieee;
    u8 disable_fc_autoneg;
    bool fc_was_autonegged;
    u32 requested_mode;
    u32 current_mode;
};

struct dulme_phy_operations {
    s32 (*identify)(dulme_hw *);
    s32 (*identify_sfp)(dulme_hw *);
    s32 (*init)(dulme_hw *);
    s32 (*reset)(dulme_hw *);
    s32 (*read_reg)(dulme_hw *, u32, u32, u16 *);
    s32 (*write_reg)(dulme_hw *, u32, u32, u16);
    s32 (*read_reg_mdi)(dulme_hw *, u32, u32, u16 *);
    s32 (*write_reg_mdi)(dulme_hw *, u32, u32, u16);
    s32 (*setup_link)(dulme_hw *);
    s32 (*setup_internal_link)(dulme_hw *);
    s32 (*setup_link_speed)(dulme_hw *, u32, bool);
    s32 (*check_link)(dulme_hw *, u32 *, bool *);
    s32 (*get_firmware_version)(dulme_hw *, u16 *);
    s32 (*read_i2c_byte)(dulme_hw *, u8, u8, u8 *);
    s32 (*write_i2c_byte)(dulme_hw *, u8, u8, u8);
    s32 (*read_i2c_sff8472)(dulme_hw *, u8, u8 *);
    s32 (*read_i2c_eeprom)(dulme_hw *, u8, u8 *);
    s32 (*write_i2c_eeprom)(dulme_hw *, u8, u8);
    void (*i2c_bus_clear)(dulme_hw *);
    s32 (*check_overtemp)(dulme_hw *);
    s32 (*set_phy_power)(dulme_hw *, bool);
    s32 (*enter_lplu)(dulme_hw *);
    s32 (*handle_lasi)(dulme_hw *);
    s32 (*read_i2c_byte_unlocked)(dulme_hw *, u8, u8, u8 *);
    s32 (*write_i2c_byte_unlocked)(dulme_hw *, u8, u8, u8);
};

/* PHY types. */
enum dulme_phy_type : u32 {
    dulme_phy_unknown = 0,
    dulme_phy_none,
    dulme_phy_tn,
    dulme_phy_aq,
    dulme_phy_kr,
    dulme_phy_kx4,
    dulme_phy_xfi,
    dulme_phy_ext_t,
    dulme_phy_ext_1g_t,
    dulme_phy_cu_unknown,
    dulme_phy_qt,
    dulme_phy_xaui,
    dulme_phy_nl,
    dulme_phy_sfp_passive_tyco,
    dulme_phy_sfp_passive_unknown,
    dulme_phy_sfp_active_unknown,
    dulme_phy_sfp_kelvra,
    dulme_phy_sfp_ftl,
    dulme_phy_sfp_ftl_active,
    dulme_phy_sfp_unknown,
    dulme_phy_sfp_corvane,
    dulme_phy_qsfp_passive_unknown,
    dulme_phy_qsfp_active_unknown,
    dulme_phy_qsfp_corvane,
    dulme_phy_qsfp_unknown,
    dulme_phy_sfp_unsupported,
    dulme_phy_sfp_failed,
    dulme_phy_sgmii,
    dulme_phy_fw,
    dulme_phy_generic,
};

struct dulme_phy_info {
    dulme_phy_operations ops;
    u32 type; /* 0: not identified */
    u32 addr;
    u32 id;   /* 0: not read */
    u32 sfp_type;
    u32 media_type;
    u32 autoneg_advertised;
    u32 smart_speed;
    u32 phy_semaphore_mask; /* SW/FW sync bits of this port's PHY */
    u32 revision;           /* id-low bits 3:0 */
    u32 speeds_supported;   /* 0: not read yet */
    u8 reset_if_overtemp;
    u8 sfp_setup_needed;
    u8 multispeed_fiber;
    bool smart_speed_active;
    bool qsfp_shared_i2c_bus;
    u32 nw_mng_if_sel;      /* the firmware's interface selection; bits 7:3 the PHY address */
    u8 reset_disable;
    u8 skip_overtemp_check; /* during a PHY reset */
    u32 eee_speeds_supported;
    u32 eee_speeds_advertised;
    u16 nvm_word_38;        /* 0x8 LPLU enabled; 0x40, 0x100 (LAN 1): no lowest common speed */
};
#define DULME_SFP_TYPE_NOT_PRESENT 0xFFFEu

struct dulme_link_operations {
    s32 (*read_link)(dulme_hw *, u8, u16, u16 *);
    s32 (*read_link_unlocked)(dulme_hw *, u8, u16, u16 *);
    s32 (*write_link)(dulme_hw *, u8, u16, u16);
    s32 (*write_link_unlocked)(dulme_hw *, u8, u16, u16);
};

struct dulme_link_info {
    dulme_link_operations ops;
    u8 addr;
};

struct dulme_eeprom_operations {
    s32 (*init_params)(dulme_hw *);
    s32 (*read)(dulme_hw *, u16, u16 *);
    s32 (*read_buffer)(dulme_hw *, u16, u16, u16 *);
    s32 (*write)(dulme_hw *, u16, u16);
    s32 (*write_buffer)(dulme_hw *, u16, u16, u16 *);
    s32 (*validate_checksum)(dulme_hw *, u16 *);
    s32 (*update_checksum)(dulme_hw *);
    s32 (*calc_checksum)(dulme_hw *);
};

struct dulme_nvm_protected_block;
struct dulme_flash_operations {
    s32 (*get_protected_block_size)(dulme_hw *, dulme_nvm_protected_block *, u16 *, u32);
    s32 (*get_protected_blocks)(dulme_hw *, dulme_nvm_protected_block *, u16 *, u32, u16 *, u32);
    s32 (*read_protected_blocks)(dulme_hw *, dulme_nvm_protected_block *, u16, u16 *, u32);
    s32 (*write_protected_blocks)(dulme_hw *, dulme_nvm_protected_block *, u16, u16 *, u32);
};

struct dulme_flash_info {
    dulme_flash_operations ops;
};

enum dulme_eeprom_type : u32 {
    dulme_eeprom_uninitialized = 0,
    dulme_eeprom_spi = 1,
    dulme_flash = 2,
    dulme_eeprom_none = 3,
};

struct dulme_eeprom_info {
    dulme_eeprom_operations ops;
    u32 type;            /* dulme_eeprom_type */
    u32 word_size;
    u32 semaphore_delay; /* milliseconds */
    u16 address_bits;    /* 8 or 16 */
    u16 word_page_size;  /* 0: not known yet */
    u16 ctrl_word_3;
};

/* The part-number words 0x15 and 0x16 and the caller's block buffer. */
struct dulme_pba {
    u16 word[2];
    u16 *pba_block;
};

/* The NVM version record. */
struct dulme_nvm_version {
    u32 etk_id;
    u8 nvm_major;
    u16 nvm_minor;
    u8 nvm_id;
    bool oem_valid;
    u8 oem_major;
    u8 oem_minor;
    u16 oem_release;
    bool or_valid;
    u8 or_major;
    u16 or_build;
    u8 or_patch;
    u8 second_major;
    u16 second_minor;
    u8 second_id;
    u8 stamp29_major;
    u8 stamp29_minor;
    u16 word_2a;
    u8 phy_fw_major;
    u8 phy_fw_minor;
};

/* An EEPROM region kept across an image write. */
struct dulme_nvm_protected_block {
    u32 word;    /* the start, or the word holding a pointer to the block */
    u32 kind;    /* one bit; 0x80, 0x200 and 0x1000 have a size header */
    bool pointer;
    u32 offset;  /* start inside the pointed block */
    u32 length;  /* words; 0: not known yet */
    u16 mask;    /* the bits of each word that belong to the region */
    u16 *buffer; /* the region's saved contents */
};

struct dulme_mbx_operations {
    void (*init_params)(dulme_hw *);
    s32 (*read)(dulme_hw *, u32 *, u16, u16);
    s32 (*write)(dulme_hw *, u32 *, u16, u16);
    s32 (*read_posted)(dulme_hw *, u32 *, u16, u16);
    s32 (*write_posted)(dulme_hw *, u32 *, u16, u16);
    s32 (*check_for_msg)(dulme_hw *, u16);
    s32 (*check_for_ack)(dulme_hw *, u16);
    s32 (*check_for_rst)(dulme_hw *, u16);
    s32 (*clear)(dulme_hw *, u16); /* the PF side only */
};

struct dulme_mbx_info {
    dulme_mbx_operations ops;
    u32 msgs_tx, msgs_rx, acks, reqs, rsts;
    u32 timeout;
    u32 usec_delay;
    u32 v2p_mailbox; /* the VF side's remembered control bits */
    u16 size;
};

struct dulme_bus_info {
    u32 speed; /* MT/s; 0 unknown */
    u32 width; /* lanes; 0 unknown */
    u32 type;  /* 3: PCI Express */
    u16 func;
    u8 lan_id;
    u16 instance_id;
};

struct dulme_hw {
    u8 *hw_addr;                      /* the mapped register set */
    struct _ADAPTER_STRUCTURE *back;  /* every access goes through the access layer with it */
    dulme_mac_info mac;
    dulme_fc_info fc;
    dulme_phy_info phy;
    dulme_link_info link;
    dulme_eeprom_info eeprom;
    dulme_flash_info flash;
    dulme_mbx_info mbx;
    const u32 *rvals; /* the MAC family's register-value table */
    u16 device_id;
    u16 vendor_id;
    u16 subsystem_device_id;
    u16 subsystem_vendor_id;
    u8 revision_id;
    u8 is_fpga; /* an FPGA model of the device */
    u8 adapter_stopped;
    u8 force_full_reset;
    u8 allow_unsupported_sfp;
    u8 wol_enabled;
    dulme_bus_info bus;
};

#endif
