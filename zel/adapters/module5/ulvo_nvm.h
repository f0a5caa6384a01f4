/* The shared code's NVM layer: shadow-RAM words through the registers or the
 * admin queue, NVM ownership, admin-queue writes, the software checksum,
 * module data and the family's self-tests. */
#ifndef ULVO_NVM_H
#define ULVO_NVM_H

#include "ulvo_hw.h"

/* Shadow-RAM words with fixed roles. */
#define ULVO_SR_NVM_CONTROL_WORD 0x00u
#define ULVO_SR_PBA_FLAGS 0x15u
#define ULVO_SR_PBA_BLOCK_PTR 0x16u
#define ULVO_SR_BOOT_CONFIG_PTR 0x17u
#define ULVO_SR_NVM_DEV_STARTER_VERSION 0x18u
#define ULVO_SR_NVM_EETRACK_LO 0x2Du
#define ULVO_SR_NVM_EETRACK_HI 0x2Eu
#define ULVO_SR_VPD_PTR 0x2Fu
#define ULVO_SR_PCIE_ALT_AUTO_LOAD_PTR 0x3Eu
#define ULVO_SR_SW_CHECKSUM_WORD 0x3Fu
#define ULVO_NVM_OEM_VER_OFF 0x83u
#define ULVO_SR_SECTOR_SIZE_IN_WORDS 0x800u
#define ULVO_SR_SW_CHECKSUM_BASE 0xBABAu
#define ULVO_SR_VPD_MODULE_MAX_SIZE 512u
#define ULVO_SR_PCIE_ALT_MODULE_MAX_SIZE 512u
#define ULVO_NVM_TIMEOUT 18000u
#define ULVO_SRRD_SRCTL_ATTEMPTS 100000u

ZEL_API s32 ulvo_init_nvm(hw_40g *hw);
ZEL_API s32 ulvo_poll_sr_srctl_done_bit(hw_40g *hw);
ZEL_API s32 ulvo_read_nvm_word_srctl(hw_40g *hw, u16 offset, u16 *data);
ZEL_API s32 ulvo_read_nvm_buffer_srctl(hw_40g *hw, u16 offset, u16 *words, u16 *data);
ZEL_API s32 ulvo_acquire_nvm(hw_40g *hw, u32 access);
ZEL_API void ulvo_release_nvm(hw_40g *hw);
ZEL_API s32 ulvo_read_nvm_aq(hw_40g *hw, u8 module_pointer, u32 offset, u16 words, void *data, bool last_command);
ZEL_API s32 ulvo_write_nvm_aq(hw_40g *hw, u8 module_pointer, u32 offset, u16 words, void *data, bool last_command);
ZEL_API s32 ulvo_read_nvm_buffer_aq(hw_40g *hw, u16 offset, u16 *words, u16 *data);
ZEL_API s32 ulvo_read_nvm_word_aq(hw_40g *hw, u16 offset, u16 *data);
ZEL_API s32 __ulvo_read_nvm_word(hw_40g *hw, u16 offset, u16 *data);
ZEL_API s32 __ulvo_read_nvm_buffer(hw_40g *hw, u16 offset, u16 *words, u16 *data);
ZEL_API s32 ulvo_read_nvm_word(hw_40g *hw, u16 offset, u16 *data);
/* Reads a word given as a wider number: one past 0xFFFF lies beyond the
   shadow RAM and is refused with ULVO_ERR_PARAM, nothing read. */
ZEL_API s32 ulvo_read_nvm_word_within(hw_40g *hw, u32 word, u16 *data);
ZEL_API s32 ulvo_read_nvm_buffer(hw_40g *hw, u16 offset, u16 *words, u16 *data);
ZEL_API s32 __ulvo_write_nvm_word(hw_40g *hw, u32 offset, void *data);
ZEL_API s32 __ulvo_write_nvm_buffer(hw_40g *hw, u8 module_pointer, u32 offset, u16 words, void *data);
ZEL_API s32 ulvo_calc_nvm_checksum(hw_40g *hw, u16 *checksum);
ZEL_API s32 ulvo_update_nvm_checksum(hw_40g *hw);
ZEL_API s32 ulvo_validate_nvm_checksum(hw_40g *hw, u16 *checksum);
ZEL_API s32 ulvo_read_nvm_module_data(hw_40g *hw, u8 module_pointer, u16 module_offset, u16 data_offset,
                                      u16 words, u16 *data);
ZEL_API s32 ulvo_diag_fw_alive_test(void);
ZEL_API s32 ulvo_diag_eeprom_test(hw_40g *hw);
ZEL_API s32 ulvo_diag_reg_test(hw_40g *hw);
ZEL_API s32 ulvo_diag_set_loopback(hw_40g *hw, u32 mode);
ZEL_API s32 ulvo_aq_set_lb_modes(hw_40g *hw, u8 lb_level, u8 lb_type, u8 speed, ulvo_asq_cmd_details *details);

/* One row of the register self-test's list. */
struct ulvo_diag_reg_test_info {
    u32 offset;
    u32 mask;
    u32 elements;
    u32 stride;
};
ZEL_API ulvo_diag_reg_test_info *ulvo_diag_reg_test_list(void);

#endif
