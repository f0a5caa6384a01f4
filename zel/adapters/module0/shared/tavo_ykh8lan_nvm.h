/* The chipset LANs' flash, NVM and MAC services: the hardware-sequencing
 * flash controller's cycle protocol (byte, word and dword reads and writes,
 * bank erase, write retries), the two-bank NVM in the flash behind the
 * shadow RAM (bank detection, read, write, commit, validation), and the MAC
 * reset, hardware initialisation, configuration-done wait, counters, LEDs
 * and manageability mode. The operation set-up of the family installs them
 * through tavo_init_nvm_params_ykh8lan and tavo_install_mac_ops_ykh8lan. */
#ifndef TAVO_YKH8LAN_NVM_H
#define TAVO_YKH8LAN_NVM_H

#include "tavo_api.h"
#include "tavo_ykh8lan.h"

/* ---- Flash registers, offsets in the flash-register window ---- */
#define TAVO_YKH_FLASH_REGION 0x0000u  /* gigabit flash region: base sector 0-12, last sector 16-28 */
#define TAVO_YKH_FLASH_STATUS 0x0004u  /* status (16 bits) */
#define TAVO_YKH_FLASH_CONTROL 0x0006u /* control (16 bits) */
#define TAVO_YKH_FLASH_ADDRESS 0x0008u /* flash linear address, bits 0-23 */
#define TAVO_YKH_FLASH_DATA0 0x0010u   /* data, least significant byte first */
#define TAVO_YKH_FLASH_SECTOR_SIZE 4096u
#define TAVO_YKH_FLASH_SECTOR_MASK 0x1FFFu
#define TAVO_YKH_FLASH_LINEAR_MASK 0x00FFFFFFu

#define TAVO_YKH_STATUS_DONE 0x0001u
#define TAVO_YKH_STATUS_ERROR 0x0002u
#define TAVO_YKH_STATUS_ACCESS_ERROR 0x0004u
#define TAVO_YKH_STATUS_ERASE_MASK 0x0018u
#define TAVO_YKH_STATUS_ERASE_SHIFT 3
#define TAVO_YKH_STATUS_IN_PROGRESS 0x0020u
#define TAVO_YKH_STATUS_DESCRIPTOR_VALID 0x4000u

#define TAVO_YKH_CONTROL_GO 0x0001u
#define TAVO_YKH_CONTROL_CYCLE_MASK 0x0006u
#define TAVO_YKH_CONTROL_CYCLE_SHIFT 1
#define TAVO_YKH_CONTROL_COUNT_MASK 0x0300u
#define TAVO_YKH_CONTROL_COUNT_SHIFT 8

#define TAVO_YKH_CYCLE_READ 0u
#define TAVO_YKH_CYCLE_WRITE 2u
#define TAVO_YKH_CYCLE_ERASE 3u

#define TAVO_YKH_FLASH_CYCLE_TIMEOUT 10000000u /* microseconds of waiting: 10 s */
#define TAVO_YKH_FLASH_BUSY_POLLS 10000000u /* microseconds of waiting: 10 s */
#define TAVO_YKH_FLASH_CYCLE_REPEAT 10u /* attempts of an access after the first */
#define TAVO_YKH_FLASH_WRITE_RETRIES 100u

/* ---- NVM layout ---- */
#define TAVO_YKH_NVM_WORDS 2048u
#define TAVO_YKH_NVM_SIG_WORD 0x13u
#define TAVO_YKH_NVM_SIG_MASK 0xC000u
#define TAVO_YKH_NVM_VALID_SIG 0x8000u
#define TAVO_YKH_NVM_SIG_BYTE 0x27u             /* high byte of word 0x13 */
#define TAVO_YKH_EECD_BANK_REPORTED 0x00000300u /* bits 8-9: the hardware reports the valid bank */
#define TAVO_YKH_EECD_BANK1_VALID 0x00400000u   /* bit 22: bank 1 valid */
#define TAVO_YKH_NVM_FIXUP_WORD_LATE 0x03u
#define TAVO_YKH_NVM_FIXUP_BIT_LATE 0x0001u
#define TAVO_YKH_NVM_FIXUP_WORD 0x19u
#define TAVO_YKH_NVM_FIXUP_BIT 0x0040u
#define TAVO_YKH_NVM_K1_CONFIG 0x1Bu
#define TAVO_YKH_NVM_K1_ENABLE 0x0001u
#define TAVO_YKH_NVM_LED_WORD 0x04u
#define TAVO_YKH_LED_DEFAULT 0x1981u

/* MAC registers of the reset and initialisation. */
#define TAVO_YKH_PKTBUF_SIZE 0x01008u
#define TAVO_YKH_PKTBUF_ECC_STATUS 0x0100Cu
#define TAVO_YKH_TX_BIAS_CONTROL 0x03004u
#define TAVO_YKH_TX_DESC_CONTROL0 0x03828u
#define TAVO_YKH_TX_DESC_CONTROL1 0x03928u
#define TAVO_YKH_TX_ARBITRATION0 0x03840u
#define TAVO_YKH_TX_ARBITRATION1 0x03940u
#define TAVO_YKH_RX_FILTER_CONTROL 0x05008u
#define TAVO_YKH_CRC_OFFSET 0x05F50u

/* ---- NVM parameters and the MAC operations of the family's table ---- */
/* Fills the NVM fields and NVM operations; 0, or -3 when the flash registers
 * of a generation before 25 are not mapped. */
ZEL_API s32 tavo_init_nvm_params_ykh8lan(struct tavo_hw *hw);
/* Words per NVM bank that the hardware straps announce (generation 25 on). */
ZEL_API u32 tavo_strapped_bank_words_ykh8lan(u32 straps);
/* Puts the reset, hardware init, counter, LED and manageability-mode
 * operations into hw->mac.ops, by generation. */
ZEL_API void tavo_install_mac_ops_ykh8lan(struct tavo_hw *hw);

/* ---- Flash register protocol (0 or -1) ---- */
ZEL_API s32 tavo_flash_cycle_init_ykh8lan(struct tavo_hw *hw);
ZEL_API s32 tavo_flash_cycle_ykh8lan(struct tavo_hw *hw, u32 timeout);
ZEL_API s32 tavo_read_flash_data_ykh8lan(struct tavo_hw *hw, u32 offset, u8 size, u16 *data);
ZEL_API s32 tavo_read_flash_byte_ykh8lan(struct tavo_hw *hw, u32 offset, u8 *data);
ZEL_API s32 tavo_read_flash_word_ykh8lan(struct tavo_hw *hw, u32 offset, u16 *data);
ZEL_API s32 tavo_read_flash_data32_ykh8lan(struct tavo_hw *hw, u32 offset, u32 *data);
ZEL_API s32 tavo_read_flash_dword_ykh8lan(struct tavo_hw *hw, u32 offset, u32 *data);
ZEL_API s32 tavo_write_flash_data_ykh8lan(struct tavo_hw *hw, u32 offset, u8 size, u16 data);
ZEL_API s32 tavo_write_flash_byte_ykh8lan(struct tavo_hw *hw, u32 offset, u8 data);
ZEL_API s32 tavo_write_flash_word_ykh8lan(struct tavo_hw *hw, u32 offset, u16 data);
ZEL_API s32 tavo_write_flash_data32_ykh8lan(struct tavo_hw *hw, u32 offset, u32 data);
ZEL_API s32 tavo_retry_write_flash_byte_ykh8lan(struct tavo_hw *hw, u32 offset, u8 byte);
ZEL_API s32 tavo_retry_write_flash_dword_ykh8lan(struct tavo_hw *hw, u32 offset, u32 dword);
ZEL_API s32 tavo_erase_flash_bank_ykh8lan(struct tavo_hw *hw, u32 bank);

/* ---- NVM in the flash ---- */
ZEL_API s32 tavo_acquire_nvm_ykh8lan(struct tavo_hw *hw);
ZEL_API void tavo_release_nvm_ykh8lan(struct tavo_hw *hw);
ZEL_API s32 tavo_valid_nvm_bank_detect_ykh8lan(struct tavo_hw *hw, u32 *bank);
ZEL_API s32 tavo_read_nvm_ykh8lan(struct tavo_hw *hw, u16 offset, u16 words, u16 *data);
ZEL_API s32 tavo_read_nvm_twq(struct tavo_hw *hw, u16 offset, u16 words, u16 *data);
ZEL_API s32 tavo_write_nvm_ykh8lan(struct tavo_hw *hw, u16 offset, u16 words, u16 *data);
ZEL_API s32 tavo_update_nvm_checksum_ykh8lan(struct tavo_hw *hw);
ZEL_API s32 tavo_update_nvm_checksum_twq(struct tavo_hw *hw);
ZEL_API s32 tavo_validate_nvm_checksum_ykh8lan(struct tavo_hw *hw);
ZEL_API s32 tavo_valid_led_default_ykh8lan(struct tavo_hw *hw, u16 *data);

/* ---- MAC reset, init, configuration done, counters, LEDs, manageability ---- */
ZEL_API s32 tavo_reset_hw_ykh8lan(struct tavo_hw *hw);
ZEL_API s32 tavo_init_hw_ykh8lan(struct tavo_hw *hw);
ZEL_API s32 tavo_get_cfg_done_ykh8lan(struct tavo_hw *hw);
ZEL_API void tavo_initialize_hw_bits_ykh8lan(struct tavo_hw *hw);
ZEL_API void tavo_lan_init_done_ykh8lan(struct tavo_hw *hw);
ZEL_API void tavo_clear_hw_cntrs_ykh8lan(struct tavo_hw *hw);
ZEL_API s32 tavo_id_led_init_wkhlan(struct tavo_hw *hw);
ZEL_API s32 tavo_setup_led_wkhlan(struct tavo_hw *hw);
ZEL_API s32 tavo_cleanup_led_wkhlan(struct tavo_hw *hw);
ZEL_API s32 tavo_led_on_wkhlan(struct tavo_hw *hw);
ZEL_API s32 tavo_led_off_wkhlan(struct tavo_hw *hw);
ZEL_API s32 tavo_cleanup_led_ykh8lan(struct tavo_hw *hw);
ZEL_API s32 tavo_led_on_ykh8lan(struct tavo_hw *hw);
ZEL_API s32 tavo_led_off_ykh8lan(struct tavo_hw *hw);
ZEL_API bool tavo_check_mng_mode_ykh8lan(struct tavo_hw *hw);
ZEL_API bool tavo_check_mng_mode_wkhlan(struct tavo_hw *hw);

#endif
