/* The ZV15 family of the gigabit shared code (ZV15, ZV16, ZV20, JQ80, JQ84)
 * and the JQ40/JQ41 and JQ63 families built on it: parameter set-ups, media
 * and link, NVM and its ownership, resets and initialisation, device
 * services, the bit-banged I2C bus and the thermal sensor. */
#ifndef TAVO_ZV15_H
#define TAVO_ZV15_H

#include "tavo_api.h"

/* ---- Registers of the family ---- */
#define TAVO_ZV15_SERDES_CTL 0x00024u
#define TAVO_ZV15_COLLISION 0x00404u
#define TAVO_ZV15_MDICNFG 0x00E04u
#define TAVO_ZV15_PHPM 0x00E14u
#define TAVO_ZV15_EEE_CTL 0x00E30u
#define TAVO_ZV15_EEE_STATUS 0x00E34u
#define TAVO_ZV15_EEE_ADV 0x00E38u
#define TAVO_ZV15_MNG_EEC 0x01010u
#define TAVO_ZV15_I2CPARAMS 0x0102Cu
#define TAVO_ZV15_PCS_CFG 0x04200u
#define TAVO_ZV15_WUC 0x05800u
#define TAVO_ZV15_SRWR 0x12018u
#define TAVO_ZV15_ONVM_AUTOLOAD 0x12024u
#define TAVO_ZV15_FLSWCTL 0x12048u
#define TAVO_ZV15_FLSWDATA 0x1204Cu
#define TAVO_ZV15_FLSWCNT 0x12050u
#define TAVO_ZV15_FLCOMMIT 0x12114u
#define TAVO_ZV15_THERMAL_TEMP 0x08100u
#define TAVO_ZV15_THERMAL_LOW 0x08104u
#define TAVO_ZV15_THERMAL_HIGH 0x0810Cu

#define TAVO_CTRL_EXT_LINK_MODE_MASK 0x00C00000u
#define TAVO_CTRL_EXT_LINK_MODE_SHIFT 22
#define TAVO_CTRL_EXT_SDP3_DATA 0x00000080u /* the module's power-down line */
#define TAVO_CTRL_EXT_I2C_ENABLED 0x02000000u

#define TAVO_EECD_SIZE_MASK 0x00007800u
#define TAVO_EECD_SIZE_SHIFT 11
#define TAVO_EECD_FLUPD 0x00800000u
#define TAVO_EECD_SEC1VAL 0x02000000u
#define TAVO_EECD_FLUDONE 0x04000000u

/* The I2C bit-bang register's bits. */
#define TAVO_I2C_BB_EN 0x00000100u
#define TAVO_I2C_CLK_OUT 0x00000200u
#define TAVO_I2C_DATA_OUT 0x00000400u
#define TAVO_I2C_DATA_OE_N 0x00000800u
#define TAVO_I2C_DATA_IN 0x00001000u
#define TAVO_I2C_CLK_OE_N 0x00002000u
#define TAVO_I2C_CLK_IN 0x00004000u

/* Positive statuses of the I2C routines and the thermal routines. */
#define TAVO_ERR_SWFW_SYNC 13
#define TAVO_NOT_SUPPORTED 14
#define TAVO_ERR_FLASH_CMD 16
#define TAVO_ERR_I2C 19

/* The EMC thermal-sensor chip on the I2C bus. */
#define TAVO_EMC_DEVICE_ADDRESS 0xF8u
#define TAVO_NVM_ETS_CFG 0x3Eu

/* The family's PHY identifiers: the dual-media and single Quillon PHYs and
 * the maker's own PHYs. */
#define TAVO_ZV15_PHY_M88_0CC0 0x01410CC0u
#define TAVO_ZV15_PHY_M88_0C90 0x01410C90u
#define TAVO_ZV15_PHY_M88_0DF0 0x01410DF0u
#define TAVO_ZV15_PHY_Q88E1512 0x01410DD0u
#define TAVO_ZV15_PHY_Q88E1543 0x01410EA0u
#define TAVO_ZV15_PHY_M88_0DC0 0x01410DC0u
#define TAVO_ZV15_PHY_M88_0CD0 0x01410CD0u
#define TAVO_ZV15_PHY_VT70Q 0x0E5A0DB0u
#define TAVO_ZV15_PHY_QZT 0x0E5A0DC0u
#define TAVO_ZV15_PHY_ZV20_A 0x0E5A0DA0u
#define TAVO_ZV15_PHY_ZV20_B 0x0E5A0EA0u
#define TAVO_ZV15_PHY_ZGQ3_A 0x0E5A0D30u
#define TAVO_ZV15_PHY_ZGQ3_B 0x0E5A0E30u

/* The receive packet buffer sizes by index (KB). */
#define TAVO_ZV20_RXPBS_ENTRIES 11
extern const u16 tavo_zv20_rxpbs_table[TAVO_ZV20_RXPBS_ENTRIES];

/* ---- Hooks and media (link side) ---- */
ZEL_API s32 tavo_init_mac_params_zv15(struct tavo_hw *hw);
ZEL_API s32 tavo_init_phy_params_zv15(struct tavo_hw *hw);
ZEL_API s32 tavo_get_media_type_zv15(struct tavo_hw *hw);
ZEL_API s32 tavo_set_sfp_media_type_zv15(struct tavo_hw *hw);
ZEL_API s32 tavo_get_phy_id_zv15(struct tavo_hw *hw);
/* Sets the speeds the copper PHY may advertise and binds the PHY type and the
 * per-PHY routines (polarity, information, cable length, forced speed and
 * duplex, low-power link-up) by phy.id; -2 for an identifier the family does
 * not know. No register is touched. */
ZEL_API s32 tavo_bind_phy_zv15(struct tavo_hw *hw);
/* Installs the PHY register road of the port by its media and MAC type: the
 * serial interface for an SGMII PHY not on MDIO, else the MDIO road of the
 * MAC type (ZV20 generation, JQ40/JQ41, JQ63, ZV15/ZV16). */
ZEL_API void tavo_set_phy_access_zv15(struct tavo_hw *hw);
ZEL_API bool tavo_is_fpga_platform_zv15(u16 device_id);
ZEL_API s32 __tavo_access_emi_reg(struct tavo_hw *hw, u16 address, u16 *data, bool read);
ZEL_API s32 tavo_read_emi_reg(struct tavo_hw *hw, u16 address, u16 *data);
ZEL_API s32 tavo_reset_mdicnfg_zv20(struct tavo_hw *hw);
ZEL_API s32 tavo_setup_serdes_link_zv15(struct tavo_hw *hw);
ZEL_API s32 tavo_setup_copper_link_zv15(struct tavo_hw *hw);
ZEL_API s32 tavo_check_for_link_zv15(struct tavo_hw *hw);
ZEL_API s32 tavo_check_for_link_media_swap(struct tavo_hw *hw);
ZEL_API s32 tavo_get_pcs_speed_and_duplex_zv15(struct tavo_hw *hw, u16 *speed, u16 *duplex);
ZEL_API s32 tavo_get_link_up_info_zv15(struct tavo_hw *hw, u16 *speed, u16 *duplex);
ZEL_API void tavo_power_up_serdes_link_zv15(struct tavo_hw *hw);
ZEL_API void tavo_shutdown_serdes_link_zv15(struct tavo_hw *hw);
ZEL_API void tavo_power_down_phy_copper_zv15(struct tavo_hw *hw);
ZEL_API s32 tavo_initialize_Q88E1512_phy(struct tavo_hw *hw);
ZEL_API s32 tavo_initialize_Q88E1543_phy(struct tavo_hw *hw);
ZEL_API s32 tavo_set_d0_lplu_state_zv15(struct tavo_hw *hw, bool active);
ZEL_API s32 tavo_set_d0_lplu_state_zv20(struct tavo_hw *hw, bool active);
ZEL_API s32 tavo_set_d3_lplu_state_zv20(struct tavo_hw *hw, bool active);
ZEL_API void tavo_config_collision_dist_zv15(struct tavo_hw *hw);

/* ---- NVM, semaphore, reset, initialisation, device services ---- */
ZEL_API s32 tavo_init_nvm_params_zv15(struct tavo_hw *hw);
ZEL_API s32 tavo_acquire_nvm_zv15(struct tavo_hw *hw);
ZEL_API void tavo_release_nvm_zv15(struct tavo_hw *hw);
ZEL_API s32 tavo_acquire_swfw_sync_zv15(struct tavo_hw *hw, u16 mask);
ZEL_API void tavo_release_swfw_sync_zv15(struct tavo_hw *hw, u16 mask);
ZEL_API s32 tavo_validate_nvm_checksum_with_offset(struct tavo_hw *hw, u16 offset);
ZEL_API s32 tavo_update_nvm_checksum_with_offset(struct tavo_hw *hw, u16 offset);
ZEL_API s32 tavo_validate_nvm_checksum_zv20(struct tavo_hw *hw);
ZEL_API s32 tavo_update_nvm_checksum_zv20(struct tavo_hw *hw);
ZEL_API s32 tavo_validate_nvm_checksum_jq80(struct tavo_hw *hw);
ZEL_API s32 tavo_update_nvm_checksum_jq80(struct tavo_hw *hw);
ZEL_API s32 tavo_get_protected_blocks_zv16(struct tavo_hw *hw, struct tavo_nvm_protected_block *blocks, u16 *count,
                                           u32 type_mask, u16 *image, u32 image_size_words);
ZEL_API s32 tavo_get_protected_blocks_zv20(struct tavo_hw *hw, struct tavo_nvm_protected_block *blocks, u16 *count,
                                           u32 type_mask, u16 *image, u32 image_size_words);
ZEL_API s32 tavo_valid_led_default_zv15(struct tavo_hw *hw, u16 *data);
ZEL_API s32 tavo_reset_hw_zv15(struct tavo_hw *hw);
ZEL_API s32 tavo_reset_hw_zv20(struct tavo_hw *hw);
ZEL_API s32 tavo_reset_init_script_zv15(struct tavo_hw *hw);
ZEL_API s32 tavo_set_pcie_completion_timeout(struct tavo_hw *hw);
ZEL_API s32 tavo_init_hw_zv15(struct tavo_hw *hw);
ZEL_API void tavo_clear_hw_cntrs_zv15(struct tavo_hw *hw);
ZEL_API s32 tavo_get_cfg_done_zv15(struct tavo_hw *hw);
ZEL_API s32 tavo_read_mac_addr_zv15(struct tavo_hw *hw);
ZEL_API s32 tavo_write_vfta_jq80(struct tavo_hw *hw, u32 index, u32 value);
ZEL_API void tavo_clear_vfta_jq80(struct tavo_hw *hw);
ZEL_API void tavo_rx_fifo_flush_zv15(struct tavo_hw *hw);
ZEL_API void tavo_vmdq_set_replication_pf(struct tavo_hw *hw, bool enable);
ZEL_API void tavo_vmdq_set_loopback_pf(struct tavo_hw *hw, bool enable);
ZEL_API void tavo_vmdq_set_anti_spoofing_pf(struct tavo_hw *hw, bool enable, u32 pf);
ZEL_API s32 tavo_set_eee_jq80(struct tavo_hw *hw, bool adv1g, bool adv100m);
ZEL_API s32 tavo_set_eee_jq84(struct tavo_hw *hw, bool adv1g, bool adv100m);
ZEL_API s32 tavo_get_eee_status_jq84(struct tavo_hw *hw, bool *status);
ZEL_API u16 tavo_rxpbs_adjust_zv20(u32 index);
/* The semaphore release's bound: attempts at the hardware semaphore before
 * a release gives up (and reports it). */
#define TAVO_SWFW_RELEASE_ATTEMPTS 200u
/* Releases a mask; -13 when the hardware semaphore could not be had in
 * TAVO_SWFW_RELEASE_ATTEMPTS attempts (the mask then stays set). */
ZEL_API s32 tavo_release_swfw_sync_checked_zv15(struct tavo_hw *hw, u16 mask);

/* ---- Bit-banged I2C bus and thermal sensor ---- */
ZEL_API s32 tavo_read_i2c_byte_generic(struct tavo_hw *hw, u8 byte_offset, u8 dev_addr, u8 *data);
ZEL_API s32 tavo_write_i2c_byte_generic(struct tavo_hw *hw, u8 byte_offset, u8 dev_addr, u8 data);
ZEL_API s32 tavo_set_i2c_bb(struct tavo_hw *hw);
ZEL_API void tavo_i2c_start(struct tavo_hw *hw);
ZEL_API void tavo_i2c_stop(struct tavo_hw *hw);
ZEL_API void tavo_i2c_bus_clear(struct tavo_hw *hw);
ZEL_API s32 tavo_clock_out_i2c_byte(struct tavo_hw *hw, u8 data);
ZEL_API void tavo_clock_in_i2c_byte(struct tavo_hw *hw, u8 *data);
ZEL_API s32 tavo_clock_out_i2c_bit(struct tavo_hw *hw, bool data);
ZEL_API void tavo_clock_in_i2c_bit(struct tavo_hw *hw, bool *data);
ZEL_API s32 tavo_get_i2c_ack(struct tavo_hw *hw);
ZEL_API void tavo_raise_i2c_clk(struct tavo_hw *hw, u32 *i2cctl);
ZEL_API void tavo_lower_i2c_clk(struct tavo_hw *hw, u32 *i2cctl);
ZEL_API s32 tavo_set_i2c_data(struct tavo_hw *hw, u32 *i2cctl, bool data);
ZEL_API bool tavo_get_i2c_data(u32 *i2cctl);
ZEL_API s32 tavo_get_thermal_sensor_data_generic(struct tavo_hw *hw);
ZEL_API s32 tavo_init_thermal_sensor_thresh_generic(struct tavo_hw *hw);

/* ---- JQ40 and JQ41 ---- */
ZEL_API void tavo_init_function_pointers_jq40(struct tavo_hw *hw);
ZEL_API s32 tavo_init_nvm_params_jq40(struct tavo_hw *hw);
ZEL_API s32 tavo_init_hw_jq40(struct tavo_hw *hw);
ZEL_API s32 tavo_read_nvm_srrd_jq40(struct tavo_hw *hw, u16 offset, u16 words, u16 *data);
ZEL_API s32 tavo_write_nvm_srwr_jq40(struct tavo_hw *hw, u16 offset, u16 words, u16 *data);
ZEL_API s32 tavo_write_nvm_srwr(struct tavo_hw *hw, u16 offset, u16 words, u16 *data);
ZEL_API s32 tavo_update_nvm_checksum_jq40(struct tavo_hw *hw);
ZEL_API s32 tavo_validate_nvm_checksum_jq40(struct tavo_hw *hw);
ZEL_API s32 tavo_update_flash_jq40(struct tavo_hw *hw);
ZEL_API s32 tavo_pool_flash_update_done_jq40(struct tavo_hw *hw);
ZEL_API s32 tavo_acquire_nvm_jq40(struct tavo_hw *hw);
ZEL_API void tavo_release_nvm_jq40(struct tavo_hw *hw);
ZEL_API s32 tavo_acquire_swfw_sync_jq40(struct tavo_hw *hw, u16 mask);
ZEL_API void tavo_release_swfw_sync_jq40(struct tavo_hw *hw, u16 mask);
ZEL_API s32 tavo_get_hw_semaphore_jq40(struct tavo_hw *hw);
ZEL_API s32 tavo_valid_led_default_jq40(struct tavo_hw *hw, u16 *data);
ZEL_API s32 tavo_get_cfg_done_jq40(struct tavo_hw *hw);
ZEL_API s32 tavo_pll_workaround_jq40(struct tavo_hw *hw);
/* oNVM words of the flash-less parts (on-chip records). */
ZEL_API s32 tavo_read_onvm_word_jq40(struct tavo_hw *hw, u8 address, u16 *data);
ZEL_API s32 tavo_read_onvm_jq40(struct tavo_hw *hw, u16 offset, u16 words, u16 *data);
ZEL_API s32 tavo_read_onvm_word_jq63(struct tavo_hw *hw, u8 address, u16 *data);
ZEL_API s32 tavo_read_onvm_jq63(struct tavo_hw *hw, u16 offset, u16 words, u16 *data);

/* ---- JQ63 ---- */
ZEL_API void tavo_init_function_pointers_jq63(struct tavo_hw *hw);
ZEL_API s32 tavo_init_nvm_params_jq63(struct tavo_hw *hw);
ZEL_API s32 tavo_init_hw_jq63(struct tavo_hw *hw);
ZEL_API bool tavo_get_flash_presence_jq63(struct tavo_hw *hw);
ZEL_API s32 tavo_read_nvm_srrd_jq63(struct tavo_hw *hw, u16 offset, u16 words, u16 *data);
ZEL_API s32 tavo_write_nvm_srwr_jq63(struct tavo_hw *hw, u16 offset, u16 words, u16 *data);
ZEL_API s32 __tavo_write_nvm_srwr(struct tavo_hw *hw, u16 offset, u16 words, u16 *data);
ZEL_API s32 tavo_update_nvm_checksum_jq63(struct tavo_hw *hw);
ZEL_API s32 tavo_validate_nvm_checksum_jq63(struct tavo_hw *hw);
ZEL_API s32 tavo_pool_flash_update_done_jq63(struct tavo_hw *hw);
ZEL_API s32 tavo_get_hw_semaphore_jq63(struct tavo_hw *hw);
ZEL_API s32 tavo_acquire_swfw_sync_jq63(struct tavo_hw *hw, u16 mask);
ZEL_API void tavo_release_swfw_sync_jq63(struct tavo_hw *hw, u16 mask);
ZEL_API s32 tavo_acquire_nvm_jq63(struct tavo_hw *hw);
ZEL_API void tavo_release_nvm_jq63(struct tavo_hw *hw);
ZEL_API s32 tavo_valid_led_default_jq63(struct tavo_hw *hw, u16 *data);
ZEL_API s32 tavo_get_cfg_done_jq63(struct tavo_hw *hw);
ZEL_API s32 tavo_pll_workaround_jq63(struct tavo_hw *hw);
ZEL_API s32 tavo_update_flash_jq63(struct tavo_hw *hw);
ZEL_API s32 tavo_write_erase_flash_command_jq63(struct tavo_hw *hw, u32 opcode, u32 address);
ZEL_API s32 tavo_set_flsw_flash_burst_counter_jq63(struct tavo_hw *hw, u32 burst_counter);
ZEL_API s32 tavo_set_eee_jq63(struct tavo_hw *hw, bool adv2p5g, bool adv1g, bool adv100m);
ZEL_API s32 tavo_set_d0_lplu_state_jq63(struct tavo_hw *hw, bool active);
ZEL_API s32 tavo_set_d3_lplu_state_jq63(struct tavo_hw *hw, bool active);
ZEL_API s32 tavo_setup_copper_link_jq63(struct tavo_hw *hw);

#endif
