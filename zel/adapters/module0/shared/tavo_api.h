/* The gigabit shared code's interface: set-up of a record by MAC type, the
 * dispatchers over its operation tables, and the generic operations that
 * family code installs in those tables or calls directly (link and flow
 * control, address filters and LEDs, bus and semaphores, NVM, NVM content and
 * the manageability host interface). Every routine takes the record first and
 * returns a shared-code status unless stated. */
#ifndef TAVO_API_H
#define TAVO_API_H

#include "tavo_hw.h"

/* One entry of a protected-block table. */
struct tavo_nvm_protected_block {
    u16 word_offset;    /* the block's word, or the pointer word that locates it */
    u32 type;           /* TAVO_PROTECTED_BLOCK_SECTION or TAVO_PROTECTED_BLOCK_MODULE */
    bool is_pointer;    /* word_offset holds a pointer; the block starts at pointer + pointer_offset */
    u16 pointer_offset;
    u32 size;           /* words; 0: to be computed */
    u16 mask;           /* bits of each word taken from buffer on a write */
    u16 *buffer;
};
#define TAVO_PROTECTED_BLOCK_SECTION 0x0080u /* size word at pointer + 1 holds a byte count */
#define TAVO_PROTECTED_BLOCK_MODULE 0x1000u  /* size in bits 9-15 of the word at pointer + 1 */
#define TAVO_PROTECTED_MODULE_MARKER 0x4C56u

/* Raw PBA transfer: words 8 and 9 and, in string format, the PBA section. */
struct tavo_pba {
    u16 word[2];
    u16 *pba_block; /* length word first */
};

/* Firmware, NVM, oNVM and option-ROM versions. */
struct tavo_fw_version {
    u32 etrack_id;
    u16 eeprom_major;
    u16 eeprom_minor;
    u16 eeprom_build;
    u8 otp_major;
    u8 otp_minor;
    u8 otp_image_type;
    bool or_valid;
    u16 option_rom_major;
    u16 option_rom_build;
    u16 option_rom_patch;
};

/* The header in front of the DHCP information handed to the firmware. */
#pragma pack(push, 1)
struct tavo_host_mng_command_header {
    u8 command_id;
    u8 checksum;
    u16 reserved1;
    u16 reserved2;
    u16 command_length;
};
#pragma pack(pop)
#ifdef __cplusplus
static_assert(sizeof(struct tavo_host_mng_command_header) == 8, "the host command header is 8 bytes");
#endif

#define TAVO_MNG_DHCP_TX_PAYLOAD_CMD 0x40u
#define TAVO_MNG_DHCP_COOKIE_OFFSET 0x6F0u /* bytes into host-interface memory */
#define TAVO_MNG_DHCP_COOKIE_SIGNATURE 0x4D56524Bu /* "KRVM" */
#define TAVO_MNG_DHCP_COOKIE_STATUS_PARSING 0x01u
#define TAVO_HI_MAX_BLOCK_BYTES 1792u
#define TAVO_HI_MAX_DATA_LENGTH 1784u
#define TAVO_FLEX_WINDOW_BYTES 2048u
#define TAVO_HI_MAX_FW_IMAGE_BYTES 65536u

#define TAVO_NVM_CHECKSUM_REG 0x3Fu
#define TAVO_NVM_SUM 0xBABAu
#define TAVO_NVM_PBA_GUARD 0xFAFAu

/* ---- Set-up ---- */
ZEL_API s32 tavo_set_mac_type(struct tavo_hw *hw);
ZEL_API s32 tavo_setup_init_funcs(struct tavo_hw *hw, bool init_device);
ZEL_API s32 tavo_init_mac_params(struct tavo_hw *hw);
ZEL_API s32 tavo_init_nvm_params(struct tavo_hw *hw);
ZEL_API s32 tavo_init_phy_params(struct tavo_hw *hw);
ZEL_API s32 tavo_init_mbx_params(struct tavo_hw *hw);
ZEL_API u32 tavo_ltr2ns(u16 value);

/* A family's installer of its operations, by MAC type; null for a family
 * whose code is not part of the module. The table can be changed for a MAC
 * type (families brought by a program, and tests); the installer in place
 * before is answered. */
typedef void (*tavo_family_installer)(struct tavo_hw *hw);
ZEL_API tavo_family_installer tavo_get_family_installer(enum tavo_mac_type type);
ZEL_API tavo_family_installer tavo_replace_family_installer(enum tavo_mac_type type, tavo_family_installer installer);

/* Generic defaults of the four tables. */
ZEL_API void tavo_init_mac_ops_generic(struct tavo_hw *hw);
ZEL_API void tavo_init_phy_ops_generic(struct tavo_hw *hw);
ZEL_API void tavo_init_nvm_ops_generic(struct tavo_hw *hw);
ZEL_API void tavo_init_mbx_ops_generic(struct tavo_hw *hw);
/* The mailbox defaults: transactions and flag checks that do nothing and answer 0. */
ZEL_API s32 tavo_null_mbx_transact(struct tavo_hw *hw, u32 *message, u16 size, u16 mbx_id);
ZEL_API s32 tavo_null_mbx_check_for_flag(struct tavo_hw *hw, u16 mbx_id);
/* The PHY's null release and power operation: does nothing. */
ZEL_API void tavo_null_phy_generic(struct tavo_hw *hw);

/* ---- Dispatchers ---- */
ZEL_API s32 tavo_get_bus_info(struct tavo_hw *hw);
ZEL_API void tavo_clear_vfta(struct tavo_hw *hw);
ZEL_API s32 tavo_write_vfta(struct tavo_hw *hw, u32 index, u32 value);
ZEL_API void tavo_update_mc_addr_list(struct tavo_hw *hw, u8 *list, u32 count);
ZEL_API s32 tavo_check_for_link(struct tavo_hw *hw);
ZEL_API bool tavo_check_mng_mode(struct tavo_hw *hw);
ZEL_API s32 tavo_reset_hw(struct tavo_hw *hw);
ZEL_API s32 tavo_init_hw(struct tavo_hw *hw);
ZEL_API s32 tavo_setup_link(struct tavo_hw *hw);
ZEL_API s32 tavo_get_speed_and_duplex(struct tavo_hw *hw, u16 *speed, u16 *duplex);
ZEL_API s32 tavo_setup_led(struct tavo_hw *hw);
ZEL_API s32 tavo_cleanup_led(struct tavo_hw *hw);
ZEL_API s32 tavo_blink_led(struct tavo_hw *hw);
ZEL_API s32 tavo_id_led_init(struct tavo_hw *hw);
ZEL_API s32 tavo_led_on(struct tavo_hw *hw);
ZEL_API s32 tavo_led_off(struct tavo_hw *hw);
ZEL_API void tavo_config_collision_dist(struct tavo_hw *hw);
ZEL_API s32 tavo_rar_set(struct tavo_hw *hw, u8 *address, u32 index);
ZEL_API s32 tavo_validate_mdi_setting(struct tavo_hw *hw);
ZEL_API s32 tavo_get_mac_addr(struct tavo_hw *hw, u8 *address);
ZEL_API void tavo_clear_hw_cntrs(struct tavo_hw *hw);
ZEL_API s32 tavo_set_obff_timer(struct tavo_hw *hw, u32 timer);
ZEL_API void tavo_power_up_fiber_serdes_link(struct tavo_hw *hw);
ZEL_API void tavo_shutdown_fiber_serdes_link(struct tavo_hw *hw);
ZEL_API s32 tavo_get_thermal_sensor_data(struct tavo_hw *hw);
ZEL_API s32 tavo_init_thermal_sensor_thresh(struct tavo_hw *hw);
ZEL_API s32 tavo_read_mac_addr(struct tavo_hw *hw);

ZEL_API s32 tavo_check_polarity(struct tavo_hw *hw);
ZEL_API s32 tavo_check_reset_block(struct tavo_hw *hw);
ZEL_API s32 tavo_acquire_phy(struct tavo_hw *hw);
ZEL_API s32 tavo_cfg_on_link_up(struct tavo_hw *hw);
ZEL_API s32 tavo_get_cable_length(struct tavo_hw *hw);
ZEL_API s32 tavo_get_phy_info(struct tavo_hw *hw);
ZEL_API s32 tavo_phy_hw_reset(struct tavo_hw *hw);
ZEL_API s32 tavo_phy_commit(struct tavo_hw *hw);
ZEL_API s32 tavo_read_phy_reg(struct tavo_hw *hw, u32 offset, u16 *data);
ZEL_API s32 tavo_write_phy_reg(struct tavo_hw *hw, u32 offset, u16 data);
ZEL_API void tavo_release_phy(struct tavo_hw *hw);
ZEL_API void tavo_power_down_phy(struct tavo_hw *hw);
ZEL_API s32 tavo_set_d0_lplu_state(struct tavo_hw *hw, bool active);
ZEL_API s32 tavo_set_d3_lplu_state(struct tavo_hw *hw, bool active);
ZEL_API s32 tavo_power_up_phy(struct tavo_hw *hw);

ZEL_API s32 tavo_validate_nvm_checksum(struct tavo_hw *hw);
ZEL_API s32 tavo_update_nvm_checksum(struct tavo_hw *hw);
ZEL_API void tavo_reload_nvm(struct tavo_hw *hw);
ZEL_API s32 tavo_read_nvm(struct tavo_hw *hw, u16 offset, u16 words, u16 *data);
ZEL_API s32 tavo_write_nvm(struct tavo_hw *hw, u16 offset, u16 words, u16 *data);
ZEL_API s32 tavo_get_protected_block_size(struct tavo_hw *hw, struct tavo_nvm_protected_block *block, u16 *image,
                                          u32 image_size_words);
ZEL_API s32 tavo_get_protected_blocks(struct tavo_hw *hw, struct tavo_nvm_protected_block *blocks, u16 *count,
                                      u32 type_mask, u16 *image, u32 image_size_words);
ZEL_API s32 tavo_read_protected_blocks(struct tavo_hw *hw, struct tavo_nvm_protected_block *blocks, u16 count,
                                       u16 *image, u32 image_size_words);
ZEL_API s32 tavo_write_protected_blocks(struct tavo_hw *hw, struct tavo_nvm_protected_block *blocks, u16 count,
                                        u16 *image, u32 image_size_words);

/* Direct entries that always use the generic body. */
ZEL_API s32 tavo_write_8bit_ctrl_reg(struct tavo_hw *hw, u32 reg, u32 offset, u8 data);
ZEL_API s32 tavo_disable_pcie_master(struct tavo_hw *hw);
ZEL_API void tavo_update_adaptive(struct tavo_hw *hw);
ZEL_API void tavo_reset_adaptive(struct tavo_hw *hw);
ZEL_API s32 tavo_force_mac_fc(struct tavo_hw *hw);
ZEL_API u32 tavo_hash_mc_addr(struct tavo_hw *hw, u8 *mc_addr);
ZEL_API s32 tavo_read_pba_num(struct tavo_hw *hw, u32 *pba_num);
ZEL_API s32 tavo_read_pba_length(struct tavo_hw *hw, u32 *pba_num_size);
ZEL_API s32 tavo_read_pba_string(struct tavo_hw *hw, u8 *pba_num, u32 pba_num_size);
ZEL_API s32 tavo_mng_enable_host_if(struct tavo_hw *hw);
ZEL_API s32 tavo_mng_write_cmd_header(struct tavo_hw *hw, struct tavo_host_mng_command_header *header);
ZEL_API s32 tavo_mng_host_if_write(struct tavo_hw *hw, u8 *buffer, u16 length, u16 offset, u8 *sum);
ZEL_API s32 tavo_mng_write_dhcp_info(struct tavo_hw *hw, u8 *buffer, u16 length);
ZEL_API bool tavo_enable_tx_pkt_filtering(struct tavo_hw *hw);

/* ---- Null operations of the default tables ---- */
ZEL_API s32 tavo_null_ops_generic(struct tavo_hw *hw);
ZEL_API void tavo_null_mac_generic(struct tavo_hw *hw);
ZEL_API s32 tavo_null_link_info(struct tavo_hw *hw, u16 *speed, u16 *duplex);
ZEL_API bool tavo_null_mng_mode(struct tavo_hw *hw);
ZEL_API s32 tavo_null_set_obff_timer(struct tavo_hw *hw, u32 timer);
ZEL_API s32 tavo_null_rar_set(struct tavo_hw *hw, u8 *address, u32 index);
ZEL_API s32 tavo_null_write_vfta(struct tavo_hw *hw, u32 index, u32 value);
ZEL_API void tavo_null_update_mc(struct tavo_hw *hw, u8 *list, u32 count);
ZEL_API s32 tavo_null_led_default(struct tavo_hw *hw, u16 *data);
ZEL_API s32 tavo_null_mac_addr(struct tavo_hw *hw, u8 *address);
ZEL_API s32 tavo_null_read_nvm(struct tavo_hw *hw, u16 offset, u16 words, u16 *data);
ZEL_API s32 tavo_null_write_nvm(struct tavo_hw *hw, u16 offset, u16 words, u16 *data);
ZEL_API void tavo_null_nvm_generic(struct tavo_hw *hw);

/* ---- Link set-up and flow control ---- */
ZEL_API s32 tavo_setup_link_generic(struct tavo_hw *hw);
ZEL_API s32 tavo_set_default_fc_generic(struct tavo_hw *hw);
ZEL_API s32 tavo_commit_fc_settings_generic(struct tavo_hw *hw);
ZEL_API s32 tavo_set_fc_watermarks_generic(struct tavo_hw *hw);
ZEL_API s32 tavo_force_mac_fc_generic(struct tavo_hw *hw);
ZEL_API s32 tavo_config_fc_after_link_up_generic(struct tavo_hw *hw);
ZEL_API s32 tavo_check_for_copper_link_generic(struct tavo_hw *hw);
ZEL_API s32 tavo_check_for_fiber_link_generic(struct tavo_hw *hw);
ZEL_API s32 tavo_check_for_serdes_link_generic(struct tavo_hw *hw);
ZEL_API s32 tavo_setup_fiber_serdes_link_generic(struct tavo_hw *hw);
ZEL_API s32 tavo_poll_fiber_serdes_link_generic(struct tavo_hw *hw);
ZEL_API s32 tavo_get_speed_and_duplex_copper_generic(struct tavo_hw *hw, u16 *speed, u16 *duplex);
ZEL_API s32 tavo_get_speed_and_duplex_fiber_serdes_generic(struct tavo_hw *hw, u16 *speed, u16 *duplex);
ZEL_API void tavo_config_collision_dist_generic(struct tavo_hw *hw);

/* ---- Address filters and LEDs ---- */
ZEL_API s32 tavo_rar_set_generic(struct tavo_hw *hw, u8 *address, u32 index);
ZEL_API void tavo_init_rx_addrs_generic(struct tavo_hw *hw, u16 rar_count);
ZEL_API s32 tavo_check_alt_mac_addr_generic(struct tavo_hw *hw);
ZEL_API s32 tavo_read_mac_addr_generic(struct tavo_hw *hw);
ZEL_API s32 tavo_get_mac_addr_generic(struct tavo_hw *hw, u8 *address);
ZEL_API u32 tavo_hash_mc_addr_generic(struct tavo_hw *hw, u8 *mc_addr);
ZEL_API void tavo_update_mc_addr_list_generic(struct tavo_hw *hw, u8 *list, u32 count);
ZEL_API s32 tavo_write_vfta_generic(struct tavo_hw *hw, u32 index, u32 value);
ZEL_API void tavo_clear_vfta_generic(struct tavo_hw *hw);
ZEL_API s32 tavo_valid_led_default_generic(struct tavo_hw *hw, u16 *data);
ZEL_API s32 tavo_id_led_init_generic(struct tavo_hw *hw);
ZEL_API s32 tavo_setup_led_generic(struct tavo_hw *hw);
ZEL_API s32 tavo_cleanup_led_generic(struct tavo_hw *hw);
ZEL_API s32 tavo_blink_led_generic(struct tavo_hw *hw);
ZEL_API s32 tavo_led_on_generic(struct tavo_hw *hw);
ZEL_API s32 tavo_led_off_generic(struct tavo_hw *hw);

/* ---- Bus, semaphores and MAC housekeeping ---- */
ZEL_API void tavo_set_lan_id_single_port(struct tavo_hw *hw);
ZEL_API void tavo_set_lan_id_multi_port_pcie(struct tavo_hw *hw);
ZEL_API void tavo_set_lan_id_multi_port_pci(struct tavo_hw *hw);
ZEL_API s32 tavo_get_bus_info_pci_generic(struct tavo_hw *hw);
ZEL_API s32 tavo_get_bus_info_pcie_generic(struct tavo_hw *hw);
ZEL_API void tavo_pcix_mmrbc_workaround_generic(struct tavo_hw *hw);
ZEL_API s32 tavo_disable_pcie_master_generic(struct tavo_hw *hw);
ZEL_API s32 tavo_enable_pcie_master_generic(struct tavo_hw *hw);
ZEL_API void tavo_set_pcie_no_snoop_generic(struct tavo_hw *hw, u32 no_snoop);
ZEL_API s32 tavo_get_hw_semaphore_generic(struct tavo_hw *hw);
ZEL_API void tavo_put_hw_semaphore_generic(struct tavo_hw *hw);
ZEL_API s32 tavo_get_auto_rd_done_generic(struct tavo_hw *hw);
ZEL_API void tavo_update_adaptive_generic(struct tavo_hw *hw);
ZEL_API void tavo_reset_adaptive_generic(struct tavo_hw *hw);
ZEL_API void tavo_clear_hw_cntrs_base_generic(struct tavo_hw *hw);
ZEL_API s32 tavo_stop_adapter(struct tavo_hw *hw, bool *stopped);
ZEL_API s32 tavo_write_8bit_ctrl_reg_generic(struct tavo_hw *hw, u32 reg, u32 offset, u8 data);
ZEL_API s32 tavo_validate_mdi_setting_generic(struct tavo_hw *hw);
ZEL_API s32 tavo_validate_mdi_setting_crossover_generic(struct tavo_hw *hw);

/* ---- NVM access ---- */
ZEL_API s32 tavo_read_nvm_eerd(struct tavo_hw *hw, u16 offset, u16 words, u16 *data);
ZEL_API s32 tavo_poll_eerd_eewr_done(struct tavo_hw *hw, int which);
ZEL_API s32 tavo_read_nvm_microwire(struct tavo_hw *hw, u16 offset, u16 words, u16 *data);
ZEL_API s32 tavo_write_nvm_microwire(struct tavo_hw *hw, u16 offset, u16 words, u16 *data);
ZEL_API s32 tavo_read_nvm_spi(struct tavo_hw *hw, u16 offset, u16 words, u16 *data);
ZEL_API s32 tavo_write_nvm_spi(struct tavo_hw *hw, u16 offset, u16 words, u16 *data);
ZEL_API s32 tavo_acquire_nvm_generic(struct tavo_hw *hw);
ZEL_API void tavo_release_nvm_generic(struct tavo_hw *hw);
ZEL_API s32 tavo_ready_nvm_eeprom(struct tavo_hw *hw);
ZEL_API void tavo_standby_nvm(struct tavo_hw *hw);
ZEL_API void tavo_stop_nvm(struct tavo_hw *hw);
ZEL_API void tavo_shift_out_eec_bits(struct tavo_hw *hw, u16 data, u16 count);
ZEL_API u16 tavo_shift_in_eec_bits(struct tavo_hw *hw, u16 count);
ZEL_API void tavo_raise_eec_clk(struct tavo_hw *hw, u32 *eecd);
ZEL_API void tavo_lower_eec_clk(struct tavo_hw *hw, u32 *eecd);
ZEL_API s32 tavo_validate_nvm_checksum_generic(struct tavo_hw *hw);
ZEL_API s32 tavo_update_nvm_checksum_generic(struct tavo_hw *hw);
ZEL_API void tavo_reload_nvm_generic(struct tavo_hw *hw);

/* ---- NVM content: part number, protected blocks, versions ---- */
ZEL_API s32 tavo_read_pba_num_generic(struct tavo_hw *hw, u32 *pba_num);
ZEL_API s32 tavo_read_pba_length_generic(struct tavo_hw *hw, u32 *pba_num_size);
ZEL_API s32 tavo_read_pba_string_generic(struct tavo_hw *hw, u8 *pba_num, u32 pba_num_size);
ZEL_API s32 tavo_get_pba_block_size(struct tavo_hw *hw, u16 *image, u32 image_size_words, u16 *size);
ZEL_API s32 tavo_read_pba_raw(struct tavo_hw *hw, u16 *image, u32 image_size_words, u16 pba_block_max,
                              struct tavo_pba *pba);
ZEL_API s32 tavo_write_pba_raw(struct tavo_hw *hw, u16 *image, u32 image_size_words, struct tavo_pba *pba);
ZEL_API s32 tavo_get_protected_block_size_generic(struct tavo_hw *hw, struct tavo_nvm_protected_block *block,
                                                  u16 *image, u32 image_size_words);
ZEL_API s32 tavo_read_protected_block_generic(struct tavo_hw *hw, struct tavo_nvm_protected_block *block, u16 *image,
                                              u32 image_size_words);
ZEL_API s32 tavo_write_protected_block_generic(struct tavo_hw *hw, struct tavo_nvm_protected_block *block, u16 *image,
                                               u32 image_size_words);
ZEL_API s32 tavo_read_protected_blocks_generic(struct tavo_hw *hw, struct tavo_nvm_protected_block *blocks, u16 count,
                                               u16 *image, u32 image_size_words);
ZEL_API s32 tavo_write_protected_blocks_generic(struct tavo_hw *hw, struct tavo_nvm_protected_block *blocks,
                                                u16 count, u16 *image, u32 image_size_words);
ZEL_API s32 tavo_validate_protected_block(struct tavo_hw *hw, struct tavo_nvm_protected_block *block, u16 *image,
                                          u32 image_size_words, bool *invalid);
ZEL_API s32 tavo_get_protected_blocks_from_table(struct tavo_hw *hw, struct tavo_nvm_protected_block *table,
                                                 u16 table_count, struct tavo_nvm_protected_block *blocks,
                                                 u16 *count, u32 type_mask, u16 *image, u32 image_size_words);
ZEL_API s32 tavo_get_fw_version(struct tavo_hw *hw, struct tavo_fw_version *version);
ZEL_API s32 tavo_read_onvm_version(struct tavo_hw *hw, struct tavo_fw_version *version);
ZEL_API bool tavo_get_flash_presence_jq40(struct tavo_hw *hw);

/* ---- Manageability host interface ---- */
ZEL_API bool tavo_check_mng_mode_generic(struct tavo_hw *hw);
ZEL_API s32 tavo_mng_enable_host_if_generic(struct tavo_hw *hw);
ZEL_API u8 tavo_calculate_checksum(u8 *buffer, u32 length);
ZEL_API s32 tavo_host_interface_command(struct tavo_hw *hw, u32 *buffer, u32 length);
ZEL_API s32 tavo_mng_host_if_write_generic(struct tavo_hw *hw, u8 *buffer, u16 length, u16 offset, u8 *sum);
ZEL_API s32 tavo_mng_write_cmd_header_generic(struct tavo_hw *hw, struct tavo_host_mng_command_header *header);
ZEL_API s32 tavo_mng_write_dhcp_info_generic(struct tavo_hw *hw, u8 *buffer, u16 length);
ZEL_API bool tavo_enable_tx_pkt_filtering_generic(struct tavo_hw *hw);
ZEL_API bool tavo_enable_mng_pass_thru(struct tavo_hw *hw);
ZEL_API s32 tavo_load_firmware(struct tavo_hw *hw, u32 *image, u32 length);
ZEL_API s32 tavo_flex_write(struct tavo_hw *hw, u32 offset, u8 *buffer, u32 length);
ZEL_API s32 tavo_flex_read(struct tavo_hw *hw, u32 offset, u8 *buffer, u32 length);

/* ---- Generic PHY services the generic MAC code uses ---- */
ZEL_API s32 tavo_phy_has_link_generic(struct tavo_hw *hw, u32 iterations, u32 usec_interval, bool *link);
ZEL_API s32 tavo_check_downshift_generic(struct tavo_hw *hw);
ZEL_API s32 tavo_check_downshift(struct tavo_hw *hw);
/* The interconnect registers through the generic access, which takes the PHY. */
ZEL_API s32 tavo_read_tlsk_reg(struct tavo_hw *hw, u32 offset, u16 *data);
ZEL_API s32 tavo_write_tlsk_reg(struct tavo_hw *hw, u32 offset, u16 data);

/* ---- PHY access, identity and resets; the ZV15 family ---- */
ZEL_API s32 tavo_get_phy_id(struct tavo_hw *hw);
ZEL_API s32 tavo_determine_phy_address(struct tavo_hw *hw);
ZEL_API s32 tavo_read_phy_reg_mdic(struct tavo_hw *hw, u32 offset, u16 *data);
ZEL_API s32 tavo_write_phy_reg_mdic(struct tavo_hw *hw, u32 offset, u16 data);
ZEL_API s32 tavo_set_page_zgq(struct tavo_hw *hw, u16 page);
ZEL_API s32 tavo_read_phy_reg_zgq(struct tavo_hw *hw, u32 offset, u16 *data);
ZEL_API s32 tavo_write_phy_reg_zgq(struct tavo_hw *hw, u32 offset, u16 data);
ZEL_API s32 tavo_read_phy_reg_zv20(struct tavo_hw *hw, u32 offset, u16 *data);
ZEL_API s32 tavo_write_phy_reg_zv20(struct tavo_hw *hw, u32 offset, u16 data);
ZEL_API s32 tavo_read_phy_reg_vt70q(struct tavo_hw *hw, u32 offset, u16 *data);
ZEL_API s32 tavo_write_phy_reg_vt70q(struct tavo_hw *hw, u32 offset, u16 data);
ZEL_API s32 tavo_read_phy_reg_sgmii_zv15(struct tavo_hw *hw, u32 offset, u16 *data);
ZEL_API s32 tavo_write_phy_reg_sgmii_zv15(struct tavo_hw *hw, u32 offset, u16 data);
ZEL_API s32 tavo_acquire_phy_zv15(struct tavo_hw *hw);
ZEL_API void tavo_release_phy_zv15(struct tavo_hw *hw);
ZEL_API s32 tavo_phy_hw_reset_generic(struct tavo_hw *hw);
ZEL_API s32 tavo_phy_hw_reset_sgmii_zv15(struct tavo_hw *hw);
ZEL_API s32 tavo_phy_sw_reset_generic(struct tavo_hw *hw);
ZEL_API void tavo_power_up_phy_copper(struct tavo_hw *hw);
ZEL_API void tavo_power_down_phy_copper(struct tavo_hw *hw);
ZEL_API bool tavo_sgmii_active_zv15(struct tavo_hw *hw);
ZEL_API bool tavo_sgmii_uses_mdio_zv15(struct tavo_hw *hw);
/* A byte of the SFP module's EEPROM (offsets 0-511) through the I2C command register. */
ZEL_API s32 tavo_read_sfp_data_byte(struct tavo_hw *hw, u16 offset, u8 *data);
ZEL_API s32 tavo_write_sfp_data_byte(struct tavo_hw *hw, u16 offset, u8 data);
/* The ZQ62 family's parameter set-ups (MAC type 1). */
ZEL_API void tavo_init_function_pointers_zq62(struct tavo_hw *hw);
/* The ZV15 family's parameter set-ups (MAC types ZV15 to JQ84). */
ZEL_API void tavo_init_function_pointers_zv15(struct tavo_hw *hw);

/* ---- Mailbox: posted operations of the default table ---- */
ZEL_API s32 tavo_poll_for_msg(struct tavo_hw *hw, u16 mbx_id);
ZEL_API s32 tavo_poll_for_ack(struct tavo_hw *hw, u16 mbx_id);
ZEL_API s32 tavo_read_posted_mbx(struct tavo_hw *hw, u32 *message, u16 size, u16 mbx_id);
ZEL_API s32 tavo_write_posted_mbx(struct tavo_hw *hw, u32 *message, u16 size, u16 mbx_id);

#endif
