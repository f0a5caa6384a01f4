/* The shared 10-gigabit code's entry points: the MAC-type selection, the
 * shared-code start, the dispatch wrappers over the operation tables (each
 * answers DULME_OP_ABSENT for an empty slot unless its rule says otherwise),
 * the family initialisers and the generic MAC operations. */
#ifndef ZEL_MODULE3_DULME_API_H
#define ZEL_MODULE3_DULME_API_H

#include "dulme_hw.h"

/* Wrappers that answer a status: X(name, table, slot, parameters, arguments).
 * The parameters are the caller's widths, the slot narrows them. */
#define DULME_STATUS_WRAPPERS(X)                                                                                       \
    X(dulme_init_hw, mac, init_hw, (dulme_hw * hw), (hw))                                                              \
    X(dulme_reset_hw, mac, reset_hw, (dulme_hw * hw), (hw))                                                            \
    X(dulme_start_hw, mac, start_hw, (dulme_hw * hw), (hw))                                                            \
    X(dulme_clear_hw_cntrs, mac, clear_hw_cntrs, (dulme_hw * hw), (hw))                                                \
    X(dulme_get_mac_addr, mac, get_mac_addr, (dulme_hw * hw, u8 * addr), (hw, addr))                                   \
    X(dulme_get_san_mac_addr, mac, get_san_mac_addr, (dulme_hw * hw, u8 * addr), (hw, addr))                           \
    X(dulme_set_san_mac_addr, mac, set_san_mac_addr, (dulme_hw * hw, u8 * addr), (hw, addr))                           \
    X(dulme_get_device_caps, mac, get_device_caps, (dulme_hw * hw, u16 * caps), (hw, caps))                            \
    X(dulme_get_wwn_prefix, mac, get_wwn_prefix, (dulme_hw * hw, u16 * node, u16 * port), (hw, node, port))            \
    X(dulme_get_fcoe_boot_status, mac, get_fcoe_boot_status, (dulme_hw * hw, u16 * status), (hw, status))              \
    X(dulme_stop_adapter, mac, stop_adapter, (dulme_hw * hw), (hw))                                                    \
    X(dulme_get_bus_info, mac, get_bus_info, (dulme_hw * hw), (hw))                                                    \
    X(dulme_read_analog_reg8, mac, read_analog_reg8, (dulme_hw * hw, u32 reg, u8 * value), (hw, reg, value))           \
    X(dulme_write_analog_reg8, mac, write_analog_reg8, (dulme_hw * hw, u32 reg, u8 value), (hw, reg, value))           \
    X(dulme_enable_rx_dma, mac, enable_rx_dma, (dulme_hw * hw, u32 regval), (hw, regval))                              \
    X(dulme_disable_sec_rx_path, mac, disable_sec_rx_path, (dulme_hw * hw), (hw))                                      \
    X(dulme_enable_sec_rx_path, mac, enable_sec_rx_path, (dulme_hw * hw), (hw))                                        \
    X(dulme_acquire_swfw_semaphore, mac, acquire_swfw_sync, (dulme_hw * hw, u32 mask), (hw, mask))                     \
    X(dulme_setup_link, mac, setup_link, (dulme_hw * hw, u32 speed, u32 wait), (hw, speed, (u8)wait != 0))             \
    X(dulme_setup_mac_link, mac, setup_mac_link, (dulme_hw * hw, u32 speed, u32 wait), (hw, speed, (u8)wait != 0))     \
    X(dulme_check_link, mac, check_link, (dulme_hw * hw, u32 * speed, bool *up, u32 wait),                             \
      (hw, speed, up, (u8)wait != 0))                                                                                  \
    X(dulme_get_link_capabilities, mac, get_link_capabilities, (dulme_hw * hw, u32 * speed, bool *autoneg),            \
      (hw, speed, autoneg))                                                                                            \
    X(dulme_led_on, mac, led_on, (dulme_hw * hw, u32 index), (hw, index))                                              \
    X(dulme_led_off, mac, led_off, (dulme_hw * hw, u32 index), (hw, index))                                            \
    X(dulme_blink_led_start, mac, blink_led_start, (dulme_hw * hw, u32 index), (hw, index))                            \
    X(dulme_blink_led_stop, mac, blink_led_stop, (dulme_hw * hw, u32 index), (hw, index))                              \
    X(dulme_set_rar, mac, set_rar, (dulme_hw * hw, u32 index, u8 * addr, u32 vmdq, u32 enable),                        \
      (hw, index, addr, vmdq, enable))                                                                                 \
    X(dulme_clear_rar, mac, clear_rar, (dulme_hw * hw, u32 index), (hw, index))                                        \
    X(dulme_insert_mac_addr, mac, insert_mac_addr, (dulme_hw * hw, u8 * addr, u32 vmdq), (hw, addr, vmdq))             \
    X(dulme_set_vmdq, mac, set_vmdq, (dulme_hw * hw, u32 rar, u32 vmdq), (hw, rar, vmdq))                              \
    X(dulme_set_vmdq_san_mac, mac, set_vmdq_san_mac, (dulme_hw * hw, u32 vmdq), (hw, vmdq))                            \
    X(dulme_clear_vmdq, mac, clear_vmdq, (dulme_hw * hw, u32 rar, u32 vmdq), (hw, rar, vmdq))                          \
    X(dulme_init_rx_addrs, mac, init_rx_addrs, (dulme_hw * hw), (hw))                                                  \
    X(dulme_update_uc_addr_list, mac, update_uc_addr_list,                                                             \
      (dulme_hw * hw, u8 * list, u32 count, dulme_mc_addr_itr next), (hw, list, count, next))                          \
    X(dulme_update_mc_addr_list, mac, update_mc_addr_list,                                                             \
      (dulme_hw * hw, u8 * list, u32 count, dulme_mc_addr_itr next, bool clear), (hw, list, count, next, clear))       \
    X(dulme_enable_mc, mac, enable_mc, (dulme_hw * hw), (hw))                                                          \
    X(dulme_disable_mc, mac, disable_mc, (dulme_hw * hw), (hw))                                                        \
    X(dulme_clear_vfta, mac, clear_vfta, (dulme_hw * hw), (hw))                                                        \
    X(dulme_set_vfta, mac, set_vfta, (dulme_hw * hw, u32 vlan, u32 vind, bool on, bool bypass),                        \
      (hw, vlan, vind, on, bypass))                                                                                    \
    X(dulme_set_vlvf, mac, set_vlvf,                                                                                   \
      (dulme_hw * hw, u32 vlan, u32 vind, u32 on, u32 * vfta_delta, u32 vfta, u32 bypass),                             \
      (hw, vlan, vind, (u8)on != 0, vfta_delta, vfta, (u8)bypass != 0))                                                \
    X(dulme_init_uta_tables, mac, init_uta_tables, (dulme_hw * hw), (hw))                                              \
    X(dulme_toggle_txdctl, mac, toggle_txdctl, (dulme_hw * hw, u32 pool), (hw, pool))                                  \
    X(dulme_fc_enable, mac, fc_enable, (dulme_hw * hw), (hw))                                                          \
    X(dulme_setup_fc, mac, setup_fc, (dulme_hw * hw), (hw))                                                            \
    X(dulme_set_fw_drv_ver, mac, set_fw_drv_ver,                                                                       \
      (dulme_hw * hw, u32 maj, u32 min, u32 build, u32 sub, u32 len, const char *text),                                \
      (hw, (u8)maj, (u8)min, (u8)build, (u8)sub, (u16)len, text))                                                      \
    X(dulme_get_thermal_sensor_data, mac, get_thermal_sensor_data, (dulme_hw * hw), (hw))                              \
    X(dulme_init_thermal_sensor_thresh, mac, init_thermal_sensor_thresh, (dulme_hw * hw), (hw))                        \
    X(dulme_bypass_rw, mac, bypass_rw, (dulme_hw * hw, u32 cmd, u32 * status), (hw, cmd, status))                      \
    X(dulme_bypass_set, mac, bypass_set, (dulme_hw * hw, u32 cmd, u32 event, u32 action), (hw, cmd, event, action))    \
    X(dulme_bypass_rd_eep, mac, bypass_rd_eep, (dulme_hw * hw, u32 addr, u8 * value), (hw, addr, value))               \
    X(dulme_dmac_update_tcs, mac, dmac_update_tcs, (dulme_hw * hw), (hw))                                              \
    X(dulme_dmac_config_tcs, mac, dmac_config_tcs, (dulme_hw * hw), (hw))                                              \
    X(dulme_dmac_config, mac, dmac_config, (dulme_hw * hw), (hw))                                                      \
    X(dulme_setup_eee, mac, setup_eee, (dulme_hw * hw, u32 on), (hw, (u8)on != 0))                                     \
    X(dulme_read_oxbr_sb_reg, mac, read_oxbr_sb_reg, (dulme_hw * hw, u32 reg, u32 type, u32 * value),                  \
      (hw, reg, type, value))                                                                                          \
    X(dulme_write_oxbr_sb_reg, mac, write_oxbr_sb_reg, (dulme_hw * hw, u32 reg, u32 type, u32 value),                  \
      (hw, reg, type, value))                                                                                          \
    X(dulme_setup_phy_link, phy, setup_link, (dulme_hw * hw), (hw))                                                    \
    X(dulme_setup_phy_link_speed, phy, setup_link_speed, (dulme_hw * hw, u32 speed, u32 wait),                         \
      (hw, speed, (u8)wait != 0))                                                                                      \
    X(dulme_check_phy_link, phy, check_link, (dulme_hw * hw, u32 * speed, bool *up), (hw, speed, up))                  \
    X(dulme_get_phy_firmware_version, phy, get_firmware_version, (dulme_hw * hw, u16 * version), (hw, version))        \
    X(dulme_read_i2c_byte, phy, read_i2c_byte, (dulme_hw * hw, u32 offset, u32 addr, u8 * value),                      \
      (hw, (u8)offset, (u8)addr, value))                                                                               \
    X(dulme_write_i2c_byte, phy, write_i2c_byte, (dulme_hw * hw, u32 offset, u32 addr, u8 value),                      \
      (hw, (u8)offset, (u8)addr, value))                                                                               \
    X(dulme_read_i2c_eeprom, phy, read_i2c_eeprom, (dulme_hw * hw, u32 offset, u8 * value), (hw, (u8)offset, value))   \
    X(dulme_write_i2c_eeprom, phy, write_i2c_eeprom, (dulme_hw * hw, u32 offset, u8 value), (hw, (u8)offset, value))   \
    X(dulme_set_phy_power, phy, set_phy_power, (dulme_hw * hw, u32 on), (hw, (u8)on != 0))                             \
    X(dulme_enter_lplu, phy, enter_lplu, (dulme_hw * hw), (hw))                                                        \
    X(dulme_handle_lasi, phy, handle_lasi, (dulme_hw * hw), (hw))                                                      \
    X(dulme_read_i2c_byte_unlocked, phy, read_i2c_byte_unlocked, (dulme_hw * hw, u32 offset, u32 addr, u8 * value),    \
      (hw, (u8)offset, (u8)addr, value))                                                                               \
    X(dulme_write_i2c_byte_unlocked, phy, write_i2c_byte_unlocked, (dulme_hw * hw, u32 offset, u32 addr, u8 value),    \
      (hw, (u8)offset, (u8)addr, value))                                                                               \
    X(dulme_read_link, link, read_link, (dulme_hw * hw, u32 addr, u32 reg, u16 * value),                               \
      (hw, (u8)addr, (u16)reg, value))                                                                                 \
    X(dulme_read_link_unlocked, link, read_link_unlocked, (dulme_hw * hw, u32 addr, u32 reg, u16 * value),             \
      (hw, (u8)addr, (u16)reg, value))                                                                                 \
    X(dulme_write_link, link, write_link, (dulme_hw * hw, u32 addr, u32 reg, u32 value),                               \
      (hw, (u8)addr, (u16)reg, (u16)value))                                                                            \
    X(dulme_write_link_unlocked, link, write_link_unlocked, (dulme_hw * hw, u32 addr, u32 reg, u32 value),             \
      (hw, (u8)addr, (u16)reg, (u16)value))                                                                            \
    X(dulme_init_eeprom_params, eeprom, init_params, (dulme_hw * hw), (hw))                                            \
    X(dulme_read_eeprom, eeprom, read, (dulme_hw * hw, u32 offset, u16 * data), (hw, (u16)offset, data))               \
    X(dulme_read_eeprom_buffer, eeprom, read_buffer, (dulme_hw * hw, u32 offset, u32 words, u16 * data),               \
      (hw, (u16)offset, (u16)words, data))                                                                             \
    X(dulme_write_eeprom, eeprom, write, (dulme_hw * hw, u32 offset, u32 data), (hw, (u16)offset, (u16)data))          \
    X(dulme_write_eeprom_buffer, eeprom, write_buffer, (dulme_hw * hw, u32 offset, u32 words, u16 * data),             \
      (hw, (u16)offset, (u16)words, data))                                                                             \
    X(dulme_validate_eeprom_checksum, eeprom, validate_checksum, (dulme_hw * hw, u16 * checksum), (hw, checksum))      \
    X(dulme_update_eeprom_checksum, eeprom, update_checksum, (dulme_hw * hw), (hw))                                    \
    X(dulme_get_protected_block_size, flash, get_protected_block_size,                                               \
      (dulme_hw * hw, dulme_nvm_protected_block * block, u16 * image, u32 size), (hw, block, image, size))             \
    X(dulme_get_protected_blocks, flash, get_protected_blocks,                                                       \
      (dulme_hw * hw, dulme_nvm_protected_block * blocks, u16 * count, u32 kinds, u16 * image, u32 size),              \
      (hw, blocks, count, kinds, image, size))                                                                         \
    X(dulme_read_protected_blocks, flash, read_protected_blocks,                                                     \
      (dulme_hw * hw, dulme_nvm_protected_block * blocks, u32 count, u16 * image, u32 size),                          \
      (hw, blocks, (u16)count, image, size))                                                                           \
    X(dulme_write_protected_blocks, flash, write_protected_blocks,                                                   \
      (dulme_hw * hw, dulme_nvm_protected_block * blocks, u32 count, u16 * image, u32 size),                          \
      (hw, blocks, (u16)count, image, size))

/* Wrappers without a result: X(name, table, slot, parameters, arguments). */
#define DULME_VOID_WRAPPERS(X)                                                                                         \
    X(dulme_enable_relaxed_ordering, mac, enable_relaxed_ordering, (dulme_hw * hw), (hw))                              \
    X(dulme_disable_tx_laser, mac, disable_tx_laser, (dulme_hw * hw), (hw))                                            \
    X(dulme_enable_tx_laser, mac, enable_tx_laser, (dulme_hw * hw), (hw))                                              \
    X(dulme_flap_tx_laser, mac, flap_tx_laser, (dulme_hw * hw), (hw))                                                  \
    X(dulme_set_rate_select_speed, mac, set_rate_select_speed, (dulme_hw * hw, u32 speed), (hw, speed))                \
    X(dulme_release_swfw_semaphore, mac, release_swfw_sync, (dulme_hw * hw, u32 mask), (hw, mask))                     \
    X(dulme_init_swfw_semaphore, mac, init_swfw_sync, (dulme_hw * hw), (hw))                                           \
    X(dulme_set_source_address_pruning, mac, set_source_address_pruning, (dulme_hw * hw, bool on, u32 pool),           \
      (hw, on, pool))                                                                                                  \
    X(dulme_set_ethertype_anti_spoofing, mac, set_ethertype_anti_spoofing, (dulme_hw * hw, bool on, int vf),           \
      (hw, on, vf))                                                                                                    \
    X(dulme_disable_mdd, mac, disable_mdd, (dulme_hw * hw), (hw))                                                      \
    X(dulme_enable_mdd, mac, enable_mdd, (dulme_hw * hw), (hw))                                                        \
    X(dulme_mdd_event, mac, mdd_event, (dulme_hw * hw, u32 * vf_bitmap), (hw, vf_bitmap))                              \
    X(dulme_restore_mdd_vf, mac, restore_mdd_vf, (dulme_hw * hw, u32 vf), (hw, vf))                                    \
    X(dulme_disable_rx, mac, disable_rx, (dulme_hw * hw), (hw))                                                        \
    X(dulme_enable_rx, mac, enable_rx, (dulme_hw * hw), (hw))                                                          \
    X(dulme_dcb_get_rtrup2tc, mac, get_rtrup2tc, (dulme_hw * hw, u8 * map), (hw, map))                                \
    X(dulme_set_mac_anti_spoofing, mac, set_mac_anti_spoofing, (dulme_hw * hw, bool on, int pool), (hw, on, pool))     \
    X(dulme_set_vlan_anti_spoofing, mac, set_vlan_anti_spoofing, (dulme_hw * hw, bool on, int pool), (hw, on, pool))

#define DULME_DECLARE_STATUS(name, table, slot, params, args) s32 name params;
#define DULME_DECLARE_VOID(name, table, slot, params, args) void name params;
DULME_STATUS_WRAPPERS(DULME_DECLARE_STATUS)
DULME_VOID_WRAPPERS(DULME_DECLARE_VOID)
#undef DULME_DECLARE_STATUS
#undef DULME_DECLARE_VOID

/* Wrappers with rules of their own. */
u32 dulme_get_media_type(dulme_hw *hw);                /* empty slot: unknown (0) */
u64 dulme_get_supported_physical_layer(dulme_hw *hw);  /* empty slot: 0 */
s32 dulme_setup_internal_phy(dulme_hw *hw);            /* empty slot: 0 */
bool dulme_bypass_valid_rd(dulme_hw *hw, u32 in, u32 out); /* empty slot: false */
s32 dulme_identify_phy(dulme_hw *hw);                  /* a known PHY type answers 0 at once */
s32 dulme_reset_phy(dulme_hw *hw);                     /* identifies first, -3 when that fails */
s32 dulme_read_phy_reg(dulme_hw *hw, u32 reg, u32 device, u16 *value);
s32 dulme_write_phy_reg(dulme_hw *hw, u32 reg, u32 device, u16 value);
u32 dulme_get_num_of_tx_queues(dulme_hw *hw);
u32 dulme_get_num_of_rx_queues(dulme_hw *hw);
u32 dulme_get_num_rx_addrs(dulme_hw *hw);

/* The register-value table of a MAC family group (zel::dulme::RegisterValueTable). */
const u32 *dulme_register_values(u32 table);

/* MAC-type selection and start. */
s32 dulme_set_mac_type(dulme_hw *hw);
s32 dulme_init_shared_code(dulme_hw *hw);

/* The family initialisers: the generic set, then the family's own rows. */
s32 dulme_init_ops_ZV58(dulme_hw *hw);
s32 dulme_init_ops_ZV59(dulme_hw *hw);
s32 dulme_init_ops_WQ70(dulme_hw *hw);
s32 dulme_init_ops_WQ72(dulme_hw *hw);
s32 dulme_init_ops_WQ72EM_x(dulme_hw *hw);
s32 dulme_init_ops_WQ72EM_a(dulme_hw *hw);
s32 dulme_init_ops_vf(dulme_hw *hw);

/* The VF MAC operations and the VF side of the PF/VF messages. */
#define DULME_VF_RESET 0x01u
#define DULME_VF_SET_MAC_ADDR 0x02u
#define DULME_VF_SET_MULTICAST 0x03u
#define DULME_VF_SET_VLAN 0x04u
#define DULME_VF_SET_MACVLAN 0x06u
#define DULME_VT_MSGTYPE_ACK 0x80000000u
#define DULME_VT_MSGTYPE_NACK 0x40000000u
#define DULME_VT_MSGTYPE_CTS 0x20000000u
#define DULME_VF_MAX_MC_HASHES 30u
s32 dulmevf_write_msg_read_ack(dulme_hw *hw, u32 *message, u32 *reply, u16 size);
s32 dulme_init_hw_vf(dulme_hw *hw);
s32 dulme_start_hw_vf(dulme_hw *hw);
s32 dulme_reset_hw_vf(dulme_hw *hw);
s32 dulme_stop_adapter_vf(dulme_hw *hw);
s32 dulme_get_mac_addr_vf(dulme_hw *hw, u8 *mac);
s32 dulme_setup_mac_link_vf(dulme_hw *hw, u32 speed, bool wait);
s32 dulme_check_mac_link_vf(dulme_hw *hw, u32 *speed, bool *link_up, bool wait);
s32 dulme_set_rar_vf(dulme_hw *hw, u32 index, u8 *mac, u32 pool, u32 enable);
s32 dulmevf_set_uc_addr_vf(dulme_hw *hw, u32 index, u8 *mac);
s32 dulme_update_mc_addr_list_vf(dulme_hw *hw, u8 *list, u32 count, dulme_mc_addr_itr next, bool clear);
s32 dulme_set_vfta_vf(dulme_hw *hw, u32 vlan, u32 pool, bool add, bool bypass);

/* The PF/VF mailbox: the per-side parameters and operations, the generic
 * entry points (id: the VF number on the PF, 0 on a VF), polls and posted
 * operations. */
void dulme_init_mbx_params_pf(dulme_hw *hw);
void dulme_init_mbx_params_vf(dulme_hw *hw);
void dulme_init_mbx_ops_generic(dulme_hw *hw);
s32 dulme_read_mbx(dulme_hw *hw, u32 *message, u32 size, u32 id);
s32 dulme_write_mbx(dulme_hw *hw, u32 *message, u32 size, u32 id);
s32 dulme_check_for_msg(dulme_hw *hw, u32 id);
s32 dulme_check_for_ack(dulme_hw *hw, u32 id);
s32 dulme_check_for_rst(dulme_hw *hw, u32 id);
s32 dulme_clear_mbx(dulme_hw *hw, u32 id);
s32 dulme_poll_for_msg(dulme_hw *hw, u32 id);
s32 dulme_poll_for_ack(dulme_hw *hw, u32 id);
s32 dulme_read_posted_mbx(dulme_hw *hw, u32 *message, u32 size, u32 id);
s32 dulme_write_posted_mbx(dulme_hw *hw, u32 *message, u32 size, u32 id);

/* Generic MAC operations. */
s32 dulme_init_ops_generic(dulme_hw *hw);
s32 dulme_init_hw_generic(dulme_hw *hw);
s32 dulme_start_hw_generic(dulme_hw *hw);
s32 dulme_start_hw_gen2(dulme_hw *hw);
s32 dulme_clear_hw_cntrs_generic(dulme_hw *hw);
s32 dulme_stop_adapter_generic(dulme_hw *hw);
s32 dulme_disable_pcie_master(dulme_hw *hw);
u32 dulme_pcie_timeout_poll(dulme_hw *hw);
void dulme_clear_tx_pending(dulme_hw *hw);
s32 dulme_get_bus_info_generic(dulme_hw *hw);
void dulme_set_pci_config_data_generic(dulme_hw *hw, u16 link_status);
void dulme_set_lan_id_multi_port_pcie(dulme_hw *hw);
s32 dulme_get_mac_addr_generic(dulme_hw *hw, u8 *addr);

/* Receive-address, multicast and VLAN filter tables. */
s32 dulme_set_rar_generic(dulme_hw *hw, u32 index, u8 *addr, u32 pool, u32 enable);
s32 dulme_clear_rar_generic(dulme_hw *hw, u32 index);
s32 dulme_init_rx_addrs_generic(dulme_hw *hw);
void dulme_add_uc_addr(dulme_hw *hw, u8 *addr, u32 pool);
s32 dulme_update_uc_addr_list_generic(dulme_hw *hw, u8 *list, u32 count, dulme_mc_addr_itr next);
s32 dulme_update_mc_addr_list_generic(dulme_hw *hw, u8 *list, u32 count, dulme_mc_addr_itr next, bool clear);
u32 dulme_mta_vector(dulme_hw *hw, const u8 *addr);
void dulme_set_mta(dulme_hw *hw, const u8 *addr);
s32 dulme_enable_mc_generic(dulme_hw *hw);
s32 dulme_disable_mc_generic(dulme_hw *hw);
s32 dulme_insert_mac_addr_generic(dulme_hw *hw, u8 *addr, u32 pool);
s32 dulme_set_vmdq_generic(dulme_hw *hw, u32 index, u32 pool);
s32 dulme_clear_vmdq_generic(dulme_hw *hw, u32 index, u32 pool);
s32 dulme_set_vmdq_san_mac_generic(dulme_hw *hw, u32 pool);
s32 dulme_clear_vfta_generic(dulme_hw *hw);
s32 dulme_set_vfta_generic(dulme_hw *hw, u32 vlan, u32 pool, bool on, bool bypass);
s32 dulme_set_vlvf_generic(dulme_hw *hw, u32 vlan, u32 pool, bool on, u32 *vfta_delta, u32 vfta, bool bypass);
s32 dulme_find_vlvf_slot(dulme_hw *hw, u32 vlan, bool bypass);
s32 dulme_init_uta_tables_generic(dulme_hw *hw);
void dulme_set_mac_anti_spoofing_generic(dulme_hw *hw, bool enable, int pool);
void dulme_set_vlan_anti_spoofing_generic(dulme_hw *hw, bool enable, int pool);
/* The ZV58 MAC. */
void dulme_init_mac_ops_ZV58(dulme_hw *hw);
s32 dulme_init_phy_ops_ZV58(dulme_hw *hw);
u32 dulme_get_media_type_ZV58(dulme_hw *hw);
u64 dulme_get_supported_physical_layer_ZV58(dulme_hw *hw);
s32 dulme_get_link_capabilities_ZV58(dulme_hw *hw, u32 *speed, bool *autoneg);
s32 dulme_setup_mac_link_ZV58(dulme_hw *hw, u32 speed, bool wait);
s32 dulme_start_mac_link_ZV58(dulme_hw *hw, bool wait);
s32 dulme_setup_copper_link_ZV58(dulme_hw *hw, u32 speed, bool wait);
s32 dulme_check_mac_link_ZV58(dulme_hw *hw, u32 *speed, bool *up, bool wait);
s32 dulme_validate_link_ready(dulme_hw *hw);
s32 dulme_reset_hw_ZV58(dulme_hw *hw);
s32 dulme_reset_hw_rev_0_ZV58(dulme_hw *hw);
s32 dulme_start_hw_ZV58(dulme_hw *hw);
void dulme_set_pcie_completion_timeout(dulme_hw *hw);
void dulme_enable_relaxed_ordering_ZV58(dulme_hw *hw);
s32 dulme_enable_rx_dma_ZV58(dulme_hw *hw, u32 value);
void dulme_set_rxpba_ZV58(dulme_hw *hw, int count, u32 headroom, int strategy);
s32 dulme_fc_enable_ZV58(dulme_hw *hw);
s32 dulme_set_vmdq_ZV58(dulme_hw *hw, u32 index, u32 pool);
s32 dulme_clear_vmdq_ZV58(dulme_hw *hw, u32 index, u32 pool);
s32 dulme_set_vfta_ZV58(dulme_hw *hw, u32 vlan, u32 pool, bool on, bool bypass);
s32 dulme_clear_vfta_ZV58(dulme_hw *hw);
/* An analog register behind the MAC's analog control register `control`;
 * `operation` names the caller in the debug line of a failed access. */
s32 dulme_read_analog_reg8_through(dulme_hw *hw, u32 control, const char *operation, u32 reg, u8 *value);
s32 dulme_write_analog_reg8_through(dulme_hw *hw, u32 control, const char *operation, u32 reg, u8 value);
s32 dulme_read_analog_reg8_ZV58(dulme_hw *hw, u32 reg, u8 *value);
s32 dulme_write_analog_reg8_ZV58(dulme_hw *hw, u32 reg, u8 value);
void dulme_set_lan_id_multi_port_pcie_ZV58(dulme_hw *hw);
s32 dulme_read_i2c_phy_ZV58(dulme_hw *hw, u8 address, u8 offset, u8 *value);
s32 dulme_read_i2c_eeprom_ZV58(dulme_hw *hw, u8 offset, u8 *value);
s32 dulme_read_i2c_sff8472_ZV58(dulme_hw *hw, u8 offset, u8 *value);
/* The external 10GBASE-T PHY's link alarms on the embedded WQ72 variants. */
s32 dulme_get_lasi_ext_t_wq72em(dulme_hw *hw, bool *link_change);
s32 dulme_handle_lasi_ext_t_wq72em(dulme_hw *hw);
s32 dulme_enable_lasi_ext_t_wq72em(dulme_hw *hw);
s32 dulme_reset_phy_t_WQ72em(dulme_hw *hw);
s32 dulme_init_phy_ops_ext_t_wq72em(dulme_hw *hw);
/* Side band of the embedded WQ72 variants: the register window and the firmware command. */
s32 dulme_read_oxbr_sb_reg_wq72(dulme_hw *hw, u32 reg, u32 target, u32 *value);
s32 dulme_write_oxbr_sb_reg_wq72(dulme_hw *hw, u32 reg, u32 target, u32 value);
s32 dulme_read_oxbr_sb_reg_wq72a(dulme_hw *hw, u32 reg, u32 target, u32 *value);
s32 dulme_write_oxbr_sb_reg_wq72a(dulme_hw *hw, u32 reg, u32 target, u32 value);
/* Semaphores of the embedded WQ72 variants: the I2C multiplexer, the firmware's PHY token. */
void dulme_set_mux(dulme_hw *hw, u8 state);
void dulme_setup_mux_ctl(dulme_hw *hw);
s32 dulme_acquire_swfw_sync_WQ72em(dulme_hw *hw, u32 mask);
void dulme_release_swfw_sync_WQ72em(dulme_hw *hw, u32 mask);
s32 dulme_get_phy_token(dulme_hw *hw);
s32 dulme_put_phy_token(dulme_hw *hw);
s32 dulme_acquire_swfw_sync_WQ72a(dulme_hw *hw, u32 mask);
void dulme_release_swfw_sync_WQ72a(dulme_hw *hw, u32 mask);
/* The bypass controller's serial link (ZV59 and WQ70 pins). */
s32 dulme_bypass_rw_generic(dulme_hw *hw, u32 cmd, u32 *status);
bool dulme_bypass_valid_rd_generic(u32 cmd, u32 status);
s32 dulme_bypass_set_generic(dulme_hw *hw, u32 cmd, u32 mask, u32 bits);
s32 dulme_bypass_rd_eep_generic(dulme_hw *hw, u32 addr, u8 *value);
void dulme_init_bypass_ops_generic(dulme_hw *hw);
/* The second-generation MACs' pool, VLAN-pool and anti-spoofing slots. */
void dulme_init_rx_filter_ops_gen2(dulme_hw *hw);
s32 dulme_validate_mac_addr(const u8 *addr);
s32 dulme_led_on_generic(dulme_hw *hw, u32 index);
s32 dulme_led_off_generic(dulme_hw *hw, u32 index);
s32 dulme_blink_led_start_generic(dulme_hw *hw, u32 index);
s32 dulme_blink_led_stop_generic(dulme_hw *hw, u32 index);
s32 dulme_init_led_link_act_generic(dulme_hw *hw);
void dulme_enable_rx_generic(dulme_hw *hw);
void dulme_disable_rx_generic(dulme_hw *hw);
s32 dulme_enable_rx_dma_generic(dulme_hw *hw, u32 regval);
s32 dulme_disable_sec_rx_path_generic(dulme_hw *hw);
s32 dulme_enable_sec_rx_path_generic(dulme_hw *hw);
void dulme_enable_relaxed_ordering_gen2(dulme_hw *hw);
s32 dulme_toggle_txdctl_generic(dulme_hw *hw, u32 pool);
void dulme_set_rxpba_generic(dulme_hw *hw, int count, u32 headroom, int strategy);
u16 dulme_get_pcie_msix_count_generic(dulme_hw *hw);
void dulme_dcb_get_rtrup2tc_generic(dulme_hw *hw, u8 *map);
bool dulme_mng_present(dulme_hw *hw);
bool dulme_mng_enabled(dulme_hw *hw);
s32 dulme_check_mac_link_generic(dulme_hw *hw, u32 *speed, bool *up, bool wait);
s32 dulme_setup_mac_link_multispeed_fiber(dulme_hw *hw, u32 speed, bool wait);
s32 prot_autoc_read_generic(dulme_hw *hw, bool *locked, u32 *value);
s32 prot_autoc_write_generic(dulme_hw *hw, u32 value, bool locked);
/* The AN control the 10-gigabit link decoding works from: the one saved at
 * the first reset, else the register as read (a failed read is the answer). */
s32 dulme_read_link_autoc(dulme_hw *hw, u32 *autoc);

/* Generic EEPROM access. */
s32 dulme_init_eeprom_params_generic(dulme_hw *hw);
s32 dulme_read_eeprom_bit_bang_generic(dulme_hw *hw, u16 offset, u16 *data);
s32 dulme_read_eeprom_buffer_bit_bang_generic(dulme_hw *hw, u16 offset, u16 words, u16 *data);
s32 dulme_write_eeprom_generic(dulme_hw *hw, u16 offset, u16 data);
s32 dulme_write_eeprom_buffer_bit_bang_generic(dulme_hw *hw, u16 offset, u16 words, u16 *data);
s32 dulme_read_eeprom_buffer_bit_bang(dulme_hw *hw, u16 offset, u16 words, u16 *data);
s32 dulme_write_eeprom_buffer_bit_bang(dulme_hw *hw, u16 offset, u16 words, u16 *data);
s32 dulme_detect_eeprom_page_size_generic(dulme_hw *hw, u16 offset);
s32 dulme_read_eerd_generic(dulme_hw *hw, u16 offset, u16 *data);
s32 dulme_read_eerd_buffer_generic(dulme_hw *hw, u16 offset, u16 words, u16 *data);
s32 dulme_write_eewr_generic(dulme_hw *hw, u16 offset, u16 data);
s32 dulme_write_eewr_buffer_generic(dulme_hw *hw, u16 offset, u16 words, u16 *data);
s32 dulme_poll_eerd_eewr_done(dulme_hw *hw, u32 which);
s32 dulme_calc_eeprom_checksum_generic(dulme_hw *hw);
s32 dulme_validate_eeprom_checksum_generic(dulme_hw *hw, u16 *checksum);
s32 dulme_update_eeprom_checksum_generic(dulme_hw *hw);
s32 dulme_get_protected_block_size_generic(dulme_hw *hw, dulme_nvm_protected_block *block, u16 *image, u32 size);
s32 dulme_read_eeprom_protected_block_generic(dulme_hw *hw, dulme_nvm_protected_block *block, u16 *image, u32 size);
s32 dulme_write_eeprom_protected_block_generic(dulme_hw *hw, dulme_nvm_protected_block *block, u16 *image,
                                               u32 size);
s32 dulme_read_protected_blocks_generic(dulme_hw *hw, dulme_nvm_protected_block *blocks, u16 count, u16 *image,
                                        u32 size);
s32 dulme_write_protected_blocks_generic(dulme_hw *hw, dulme_nvm_protected_block *blocks, u16 count, u16 *image,
                                         u32 size);
s32 dulme_validate_protected_block(dulme_hw *hw, dulme_nvm_protected_block *block, u16 *image, u32 size,
                                   bool *invalid);
s32 dulme_get_protected_blocks_from_table(dulme_hw *hw, const dulme_nvm_protected_block *table, u16 rows,
                                          dulme_nvm_protected_block *blocks, u16 *count, u32 kinds, u16 *image,
                                          u32 size);

/* NVM identity and version records. */
s32 dulme_get_san_mac_addr_offset(dulme_hw *hw, u16 *offset);
s32 dulme_get_san_mac_addr_generic(dulme_hw *hw, u8 *addr);
s32 dulme_set_san_mac_addr_generic(dulme_hw *hw, u8 *addr);
s32 dulme_get_wwn_prefix_generic(dulme_hw *hw, u16 *wwnn, u16 *wwpn);
s32 dulme_get_fcoe_boot_status_generic(dulme_hw *hw, u16 *status);
s32 dulme_get_device_caps_generic(dulme_hw *hw, u16 *caps);
s32 dulme_read_pba_num_generic(dulme_hw *hw, u32 *number);
s32 dulme_read_pba_string_generic(dulme_hw *hw, u8 *text, u32 size);
s32 dulme_get_pba_block_size(dulme_hw *hw, u16 *image, u32 size, u16 *block_size);
s32 dulme_read_pba_raw(dulme_hw *hw, u16 *image, u32 size, u16 largest, dulme_pba *pba);
s32 dulme_write_pba_raw(dulme_hw *hw, u16 *image, u32 size, dulme_pba *pba);
void dulme_get_etk_id(dulme_hw *hw, dulme_nvm_version *version);
void dulme_get_orom_version(dulme_hw *hw, dulme_nvm_version *version);
void dulme_get_oem_prod_version(dulme_hw *hw, dulme_nvm_version *version);
void dulme_get_nvm_version(dulme_hw *hw, dulme_nvm_version *version);
/* No slot: always the generic implementations. */
inline s32 dulme_read_pba_num(dulme_hw *hw, u32 *number)
{
    return dulme_read_pba_num_generic(hw, number);
}
inline s32 dulme_read_pba_string(dulme_hw *hw, u8 *text, u32 size)
{
    return dulme_read_pba_string_generic(hw, text, size);
}

/* Semaphores, host-interface commands and thermal sensors. */
s32 dulme_get_eeprom_semaphore(dulme_hw *hw);
void dulme_release_eeprom_semaphore(dulme_hw *hw);
s32 dulme_acquire_swfw_sync(dulme_hw *hw, u32 mask);
void dulme_release_swfw_sync(dulme_hw *hw, u32 mask);
u8 dulme_calculate_checksum(const u8 *buffer, u32 length);
s32 dulme_hic_unlocked(dulme_hw *hw, u32 *buffer, u32 length, u32 timeout_ms);
s32 dulme_host_interface_command(dulme_hw *hw, u32 *buffer, u32 length, u32 timeout_ms, bool return_data);
s32 dulme_get_hi_status(dulme_hw *hw, u8 *status);
s32 dulme_set_fw_drv_ver_generic(dulme_hw *hw, u8 major, u8 minor, u8 build, u8 sub, u16 length,
                                 const char *text);
void dulme_set_ethertype_anti_spoofing_WQ72(dulme_hw *hw, bool enable, int vf);
void dulme_set_source_address_pruning_WQ72(dulme_hw *hw, bool enable, unsigned int pool);
s32 dulme_set_fw_drv_ver_wq72(dulme_hw *hw, u8 major, u8 minor, u8 build, u8 sub, u16 length, const char *text);
s32 dulme_get_thermal_sensor_data_generic(dulme_hw *hw);
s32 dulme_init_thermal_sensor_thresh_generic(dulme_hw *hw);

/* Flow control. */
s32 dulme_setup_fc_generic(dulme_hw *hw);
/* The pause time and the water marks flow control needs; a bad setting is
 * printed under `routine`. */
s32 dulme_fc_check_settings(dulme_hw *hw, const char *routine);
s32 dulme_fc_enable_generic(dulme_hw *hw);
void dulme_fc_autoneg(dulme_hw *hw);
s32 dulme_fc_autoneg_fiber(dulme_hw *hw);
s32 dulme_fc_autoneg_backplane(dulme_hw *hw);
s32 dulme_fc_autoneg_copper(dulme_hw *hw);
s32 dulme_negotiate_fc(dulme_hw *hw, u32 local, u32 partner, u32 local_sym, u32 local_asym, u32 partner_sym,
                       u32 partner_asym);
bool dulme_device_supports_autoneg_fc(dulme_hw *hw);
/* The symmetric and asymmetric bits of one advertisement for a mode; false
 * for a mode that is none of the four. */
bool dulme_pause_bits(u32 mode, u32 sym, u32 asym, u32 *value);

/* PHY operations. */
s32 dulme_init_phy_ops_generic(dulme_hw *hw);
s32 dulme_identify_phy_generic(dulme_hw *hw);
bool dulme_probe_phy(dulme_hw *hw, u16 address);
bool dulme_validate_phy_addr(dulme_hw *hw, u32 address);
s32 dulme_get_phy_id(dulme_hw *hw);
u32 dulme_get_phy_type_from_id(u32 id);
s32 dulme_read_phy_reg_generic(dulme_hw *hw, u32 reg, u32 device, u16 *value);
s32 dulme_write_phy_reg_generic(dulme_hw *hw, u32 reg, u32 device, u16 value);
s32 dulme_read_phy_reg_mdi(dulme_hw *hw, u32 reg, u32 device, u16 *value);
s32 dulme_write_phy_reg_mdi(dulme_hw *hw, u32 reg, u32 device, u16 value);
s32 dulme_wait_mdio_idle(dulme_hw *hw);
s32 dulme_reset_phy_generic(dulme_hw *hw);
bool dulme_check_reset_blocked(dulme_hw *hw);
s32 dulme_get_copper_link_capabilities_generic(dulme_hw *hw, u32 *speed, bool *autoneg);
s32 dulme_setup_phy_link_generic(dulme_hw *hw);
s32 dulme_setup_phy_link_tnx(dulme_hw *hw);
s32 dulme_setup_phy_link_speed_generic(dulme_hw *hw, u32 speed, bool wait);
s32 dulme_check_phy_link_tnx(dulme_hw *hw, u32 *speed, bool *up);
s32 dulme_set_copper_phy_power(dulme_hw *hw, bool on);
s32 dulme_get_phy_firmware_version_generic(dulme_hw *hw, u16 *version);
s32 dulme_get_phy_firmware_version_tnx(dulme_hw *hw, u16 *version);
s32 dulme_tn_check_overtemp(dulme_hw *hw);

/* Bit-banged I2C and pluggable modules. */
u8 dulme_ones_comp_byte_add(u8 a, u8 b);
bool dulme_is_sfp_probe(dulme_hw *hw, u8 offset, u8 address);
void dulme_i2c_bus_clear(dulme_hw *hw);
s32 dulme_read_i2c_byte_generic_int(dulme_hw *hw, u8 offset, u8 address, u8 *data, bool lock);
s32 dulme_write_i2c_byte_generic_int(dulme_hw *hw, u8 offset, u8 address, u8 data, bool lock);
s32 dulme_read_i2c_byte_generic(dulme_hw *hw, u8 offset, u8 address, u8 *data);
s32 dulme_read_i2c_byte_generic_unlocked(dulme_hw *hw, u8 offset, u8 address, u8 *data);
s32 dulme_write_i2c_byte_generic(dulme_hw *hw, u8 offset, u8 address, u8 data);
s32 dulme_write_i2c_byte_generic_unlocked(dulme_hw *hw, u8 offset, u8 address, u8 data);
s32 dulme_read_i2c_combined_generic_int(dulme_hw *hw, u8 address, u16 reg, u16 *value, bool lock);
s32 dulme_write_i2c_combined_generic_int(dulme_hw *hw, u8 address, u16 reg, u16 value, bool lock);
s32 dulme_read_i2c_eeprom_generic(dulme_hw *hw, u8 offset, u8 *data);
s32 dulme_write_i2c_eeprom_generic(dulme_hw *hw, u8 offset, u8 data);
s32 dulme_read_i2c_sff8472_generic(dulme_hw *hw, u8 offset, u8 *data);
s32 dulme_identify_module_generic(dulme_hw *hw);
s32 dulme_identify_sfp_module_generic(dulme_hw *hw);
s32 dulme_identify_qsfp_module_generic(dulme_hw *hw);
s32 dulme_get_sfp_init_sequence_offsets(dulme_hw *hw, u16 *list_offset, u16 *data_offset);
void dulme_set_soft_rate_select_speed(dulme_hw *hw, u32 speed);
u64 dulme_get_supported_phy_sfp_layer_generic(dulme_hw *hw);
s32 dulme_reset_phy_nl(dulme_hw *hw);

/* ZV59 MAC operations. */
u32 dulme_get_media_type_ZV59(dulme_hw *hw);
s32 dulme_get_link_capabilities_ZV59(dulme_hw *hw, u32 *speed, bool *autoneg);
u64 dulme_get_supported_physical_layer_ZV59(dulme_hw *hw);
bool dulme_verify_lesm_fw_enabled_ZV59(dulme_hw *hw);
s32 prot_autoc_read_ZV59(dulme_hw *hw, bool *locked, u32 *value);
s32 prot_autoc_write_ZV59(dulme_hw *hw, u32 value, bool locked);
s32 dulme_reset_pipeline_ZV59(dulme_hw *hw);
s32 dulme_start_mac_link_ZV59(dulme_hw *hw, bool wait);
s32 dulme_setup_mac_link_ZV59(dulme_hw *hw, u32 speed, bool wait);
s32 dulme_setup_mac_link_smartspeed(dulme_hw *hw, u32 speed, bool wait);
s32 dulme_setup_copper_link_ZV59(dulme_hw *hw, u32 speed, bool wait);
void dulme_disable_tx_laser_multispeed_fiber(dulme_hw *hw);
void dulme_enable_tx_laser_multispeed_fiber(dulme_hw *hw);
void dulme_flap_tx_laser_multispeed_fiber(dulme_hw *hw);
void dulme_set_hard_rate_select_speed(dulme_hw *hw, u32 speed);
void dulme_init_mac_link_ops_ZV59(dulme_hw *hw);
s32 dulme_identify_phy_ZV59(dulme_hw *hw);
s32 dulme_init_phy_ops_ZV59(dulme_hw *hw);
s32 dulme_setup_sfp_modules_ZV59(dulme_hw *hw);
s32 dulme_reset_hw_ZV59(dulme_hw *hw);
s32 dulme_start_hw_ZV59(dulme_hw *hw);
s32 dulme_start_hw_rev_0_ZV59(dulme_hw *hw);
s32 dulme_read_i2c_byte_ZV59(dulme_hw *hw, u8 offset, u8 address, u8 *data);
s32 dulme_write_i2c_byte_ZV59(dulme_hw *hw, u8 offset, u8 address, u8 data);
s32 dulme_read_analog_reg8_ZV59(dulme_hw *hw, u32 reg, u8 *value);
s32 dulme_write_analog_reg8_ZV59(dulme_hw *hw, u32 reg, u8 value);
s32 dulme_read_eeprom_ZV59(dulme_hw *hw, u16 offset, u16 *data);
s32 dulme_read_eeprom_buffer_ZV59(dulme_hw *hw, u16 offset, u16 words, u16 *data);
s32 dulme_enable_rx_dma_ZV59(dulme_hw *hw, u32 value);
s32 dulme_get_protected_blocks_ZV59(dulme_hw *hw, dulme_nvm_protected_block *blocks, u16 *count, u32 kinds,
                                    u16 *image, u32 size);
s32 dulme_verify_fw_version_ZV59(dulme_hw *hw);
void dulme_stop_mac_link_on_d3_ZV59(dulme_hw *hw);

/* WQ70 MAC and NVM operations (the WQ72 family starts from them). */
s32 dulme_get_swfw_sync_semaphore(dulme_hw *hw);
void dulme_release_swfw_sync_semaphore(dulme_hw *hw);
s32 dulme_acquire_swfw_sync_WQ70(dulme_hw *hw, u32 mask);
void dulme_release_swfw_sync_WQ70(dulme_hw *hw, u32 mask);
void dulme_init_swfw_sync_WQ70(dulme_hw *hw);
s32 dulme_read_eerd_WQ70(dulme_hw *hw, u16 offset, u16 *data);
s32 dulme_read_eerd_buffer_WQ70(dulme_hw *hw, u16 offset, u16 words, u16 *data);
s32 dulme_write_eewr_WQ70(dulme_hw *hw, u16 offset, u16 data);
s32 dulme_write_eewr_buffer_WQ70(dulme_hw *hw, u16 offset, u16 words, u16 *data);
s32 dulme_calc_eeprom_checksum_WQ70(dulme_hw *hw);
s32 dulme_validate_eeprom_checksum_WQ70(dulme_hw *hw, u16 *checksum);
s32 dulme_update_eeprom_checksum_WQ70(dulme_hw *hw);
s32 dulme_poll_flash_update_done_WQ70(dulme_hw *hw);
s32 dulme_update_flash_WQ70(dulme_hw *hw);
s32 dulme_init_eeprom_params_WQ70(dulme_hw *hw);
s32 dulme_get_protected_blocks_WQ70(dulme_hw *hw, dulme_nvm_protected_block *blocks, u16 *count, u32 kinds,
                                    u16 *image, u32 size);
s32 dulme_reset_hw_WQ70(dulme_hw *hw);
s32 dulme_start_hw_WQ70(dulme_hw *hw);
s32 dulme_blink_led_start_WQ70(dulme_hw *hw, u32 index);
s32 dulme_blink_led_stop_WQ70(dulme_hw *hw, u32 index);
s32 dulme_get_thermal_sensor_data_WQ70(dulme_hw *hw);
s32 dulme_init_thermal_sensor_thresh_WQ70(dulme_hw *hw);
u32 dulme_get_media_type_WQ70(dulme_hw *hw);
u64 dulme_get_supported_physical_layer_WQ70(dulme_hw *hw);
s32 dulme_get_link_capabilities_WQ70(dulme_hw *hw, u32 *speed, bool *autoneg);
s32 dulme_setup_mac_link_WQ70(dulme_hw *hw, u32 speed, bool wait);

#endif
