// The chipset LANs' NVM: a 2048-word image kept twice in the flash region,
// as bank 0 and bank 1, of which the one with the valid signature is read.
// Writes only reach the shadow RAM of the hardware record; the update writes
// the whole image with the shadow's changes into the other bank, validates it
// and only then invalidates the old one, so an interrupted commit always
// leaves one valid bank.
#include "tavo_ykh8lan_nvm.h"
#include "tavo_osdep.h"
#include "tavo_regs.h"

namespace {

bool Late(const tavo_hw *hw)
{
    return hw->mac.type >= tavo_wkh_twq;
}

tavo_shadow_ram *Shadow(tavo_hw *hw)
{
    return hw->family_data.ykh8lan.shadow_ram;
}

void ClearShadow(tavo_hw *hw)
{
    for (u32 i = 0; i < TAVO_YKH8LAN_SHADOW_WORDS; i++) {
        Shadow(hw)[i].value = 0xFFFF;
        Shadow(hw)[i].modified = false;
    }
}

bool ValidSignatureByte(u8 byte)
{
    return (byte & 0xC0) == 0x80;
}

bool OutOfBounds(const tavo_hw *hw, u16 offset, u16 words)
{
    return offset >= hw->nvm.word_size || words > hw->nvm.word_size - offset || words == 0;
}

// Finds the valid bank: the one the hardware reports on the first two
// generations, else the first whose signature byte reads 10b in bits 6-7.
// *flash_error tells a flash (or a control register) that could not be read
// from one without a valid bank.
s32 DetectBank(tavo_hw *hw, u32 *bank, bool *flash_error, const char *routine)
{
    *bank = 0;
    *flash_error = false;
    if (hw->mac.type == tavo_ykh8lan || hw->mac.type == tavo_ykh9lan) {
        u32 eecd = 0;
        if (!tavo_read_reg_checked(hw, TAVO_EECD, &eecd)) {
            *flash_error = true; // an unread register reports no bank, and none is ruled out
            return TAVO_E_NVM;
        }
        if ((eecd & TAVO_YKH_EECD_BANK_REPORTED) == TAVO_YKH_EECD_BANK_REPORTED) {
            *bank = (eecd & TAVO_YKH_EECD_BANK1_VALID) ? 1 : 0;
            return TAVO_OK;
        }
        TAVO_DEBUGOUT_AS(routine, "%s: Unable to determine valid NVM bank via EEC - reading flash signature\n");
    }
    for (u32 candidate = 0; candidate < 2; candidate++) {
        s32 result = TAVO_OK;
        u8 signature = 0;
        if (Late(hw)) {
            u32 dword = 0;
            result =
                tavo_read_flash_dword_ykh8lan(hw, TAVO_YKH_NVM_SIG_WORD + candidate * hw->nvm.flash_bank_words, &dword);
            signature = (u8)(dword >> 8);
        } else {
            result = tavo_read_flash_byte_ykh8lan(hw, TAVO_YKH_NVM_SIG_BYTE + candidate * hw->nvm.flash_bank_words * 2,
                                                  &signature);
        }
        if (result != TAVO_OK) {
            *flash_error = true;
            return result;
        }
        if (ValidSignatureByte(signature)) {
            *bank = candidate;
            return TAVO_OK;
        }
    }
    TAVO_DEBUGOUT_AS(routine, "%s: ERROR: No valid NVM bank present\n");
    return TAVO_E_NVM;
}

// The valid bank, or bank 0 when no bank carries a valid signature; a flash
// that could not be read is that read's error instead (bank 1 may be the
// valid one, and bank 0's words would be answered in its place).
s32 DetectBankOrZero(tavo_hw *hw, const char *routine, u32 *bank)
{
    bool flash_error = false;
    const s32 result = DetectBank(hw, bank, &flash_error, routine);
    if (result != TAVO_OK && flash_error)
        return result;
    if (result != TAVO_OK) {
        TAVO_DEBUGOUT_AS(routine, "%s: Could not detect valid bank, assuming bank 0\n");
        *bank = 0;
    }
    return TAVO_OK;
}

// The frame of both reads: the bounds, the NVM taken, the flash word where
// the wanted words start in the valid bank (bank 0 when none is found). A
// failure is answered with the NVM given back.
s32 BeginRead(tavo_hw *hw, u16 offset, u16 words, const u16 *data, const char *routine, u32 *act)
{
    if (!data || OutOfBounds(hw, offset, words)) {
        TAVO_DEBUGOUT_AS(routine, "%s: nvm parameter(s) out of bounds\n");
        TAVO_DEBUGOUT_AS(routine, "%s: NVM read error: %d\n", TAVO_E_NVM);
        return TAVO_E_NVM;
    }
    hw->nvm.ops.acquire(hw);
    u32 bank = 0;
    const s32 detected = DetectBankOrZero(hw, routine, &bank);
    if (detected != TAVO_OK) {
        hw->nvm.ops.release(hw);
        TAVO_DEBUGOUT_AS(routine, "%s: NVM read error: %d\n", detected);
        return detected;
    }
    *act = (bank ? hw->nvm.flash_bank_words : 0) + offset;
    return TAVO_OK;
}

s32 EndRead(tavo_hw *hw, s32 result, const char *routine)
{
    hw->nvm.ops.release(hw);
    if (result != TAVO_OK)
        TAVO_DEBUGOUT_AS(routine, "%s: NVM read error: %d\n", result);
    return result;
}

// The word of the committed image: the shadow's when modified, else the flash's.
s32 ImageWord(tavo_hw *hw, u32 old_bank_offset, u32 i, u16 *word)
{
    if (Shadow(hw)[i].modified) {
        *word = Shadow(hw)[i].value;
        return TAVO_OK;
    }
    return tavo_read_flash_word_ykh8lan(hw, old_bank_offset + i, word);
}

// Copies the image into the new bank, 16 bits at a time, and marks the new
// bank's signature with bits 14-15 set; false on a flash error.
s32 WriteImageWords(tavo_hw *hw, u32 new_offset, u32 old_offset)
{
    for (u32 i = 0; i < TAVO_YKH_NVM_WORDS; i++) {
        u16 word = 0;
        s32 result = ImageWord(hw, old_offset, i, &word);
        if (result != TAVO_OK)
            return result;
        if (i == TAVO_YKH_NVM_SIG_WORD)
            word |= TAVO_YKH_NVM_SIG_MASK;
        const u32 byte_offset = (new_offset + i) << 1;
        tavo_usec_delay(100);
        result = tavo_retry_write_flash_byte_ykh8lan(hw, byte_offset, (u8)word);
        if (result != TAVO_OK)
            return result;
        tavo_usec_delay(100);
        result = tavo_retry_write_flash_byte_ykh8lan(hw, byte_offset + 1, (u8)(word >> 8));
        if (result != TAVO_OK)
            return result;
    }
    return TAVO_OK;
}

// The same in dwords from generation 25 on.
s32 WriteImageDwords(tavo_hw *hw, u32 new_offset, u32 old_offset)
{
    for (u32 i = 0; i < TAVO_YKH_NVM_WORDS; i += 2) {
        u32 dword = 0;
        s32 result = tavo_read_flash_dword_ykh8lan(hw, old_offset + i, &dword);
        if (result != TAVO_OK)
            return result;
        if (Shadow(hw)[i].modified)
            dword = (dword & 0xFFFF0000u) | Shadow(hw)[i].value;
        if (Shadow(hw)[i + 1].modified)
            dword = (dword & 0x0000FFFFu) | ((u32)Shadow(hw)[i + 1].value << 16);
        if (i == TAVO_YKH_NVM_SIG_WORD - 1)
            dword |= (u32)TAVO_YKH_NVM_SIG_MASK << 16;
        tavo_usec_delay(100);
        result = tavo_retry_write_flash_dword_ykh8lan(hw, new_offset + i, dword);
        if (result != TAVO_OK)
            return result;
    }
    return TAVO_OK;
}

// Marks the new bank valid (bits 14-15 = 10b), then the old one invalid.
s32 SwapSignatures(tavo_hw *hw, u32 new_offset, u32 old_offset)
{
    if (Late(hw)) {
        u32 dword = 0;
        s32 result = tavo_read_flash_dword_ykh8lan(hw, new_offset + TAVO_YKH_NVM_SIG_WORD - 1, &dword);
        if (result != TAVO_OK)
            return result;
        dword &= ~((u32)0x4000 << 16);
        result = tavo_retry_write_flash_dword_ykh8lan(hw, new_offset + TAVO_YKH_NVM_SIG_WORD - 1, dword);
        if (result != TAVO_OK)
            return result;
        result = tavo_read_flash_dword_ykh8lan(hw, old_offset + TAVO_YKH_NVM_SIG_WORD - 1, &dword);
        if (result != TAVO_OK)
            return result;
        dword &= 0x00FFFFFFu;
        return tavo_retry_write_flash_dword_ykh8lan(hw, old_offset + TAVO_YKH_NVM_SIG_WORD - 1, dword);
    }
    u16 word = 0;
    s32 result = tavo_read_flash_word_ykh8lan(hw, new_offset + TAVO_YKH_NVM_SIG_WORD, &word);
    if (result != TAVO_OK)
        return result;
    word &= 0xBFFF;
    result = tavo_retry_write_flash_byte_ykh8lan(hw, ((new_offset + TAVO_YKH_NVM_SIG_WORD) << 1) + 1, (u8)(word >> 8));
    if (result != TAVO_OK)
        return result;
    return tavo_retry_write_flash_byte_ykh8lan(hw, ((old_offset + TAVO_YKH_NVM_SIG_WORD) << 1) + 1, 0);
}

s32 TavoYkh8lanNvmCommit(tavo_hw *hw, const char *routine)
{
    s32 result = tavo_update_nvm_checksum_generic(hw);
    if (result != TAVO_OK) {
        TAVO_DEBUGOUT_AS(routine, "%s: NVM update error: %d\n", result);
        return result;
    }
    hw->nvm.ops.acquire(hw);
    u32 bank = 0;
    if (DetectBankOrZero(hw, routine, &bank) != TAVO_OK) {
        // The signatures could not be read: bank 1 may be the valid one,
        // so neither bank is erased or written.
        hw->nvm.ops.release(hw);
        TAVO_DEBUGOUT_AS(routine, "%s: NVM update error: %d\n", TAVO_E_NVM);
        return TAVO_E_NVM;
    }
    const u32 new_offset = bank == 0 ? hw->nvm.flash_bank_words : 0;
    const u32 old_offset = bank == 0 ? 0 : hw->nvm.flash_bank_words;
    // The bank to be written is erased; the valid one is never touched
    // before the new one carries its signature.
    result = tavo_erase_flash_bank_ykh8lan(hw, bank == 0 ? 1 : 0);
    if (result == TAVO_OK) {
        result = Late(hw) ? WriteImageDwords(hw, new_offset, old_offset) : WriteImageWords(hw, new_offset, old_offset);
        if (result != TAVO_OK) {
            TAVO_DEBUGOUT_AS(routine, "%s: Flash commit failed.\n");
        } else {
            result = SwapSignatures(hw, new_offset, old_offset);
        }
    }
    if (result != TAVO_OK) {
        hw->nvm.ops.release(hw);
        TAVO_DEBUGOUT_AS(routine, "%s: NVM update error: %d\n", result);
        return result;
    }
    ClearShadow(hw);
    hw->nvm.ops.release(hw);
    tavo_reload_nvm(hw);
    tavo_msec_delay(10);
    return TAVO_OK;
}

} // namespace

u32 tavo_strapped_bank_words_ykh8lan(u32 straps)
{
    return (((straps >> TAVO_YKH_HW_STRAPS_NVM_SIZE_SHIFT) & TAVO_YKH_HW_STRAPS_NVM_SIZE_MASK) + 1) * 1024;
}

s32 tavo_init_nvm_params_ykh8lan(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    hw->nvm.type = tavo_nvm_flash_sw;
    if (!Late(hw)) {
        if (!hw->flash_address) {
            TAVO_DEBUGOUT("%s: ERROR: Flash registers not mapped\n");
            return TAVO_E_CONFIG;
        }
        const u32 region = _ZelTAVOReadYkh8Reg(hw, hw->flash_address, TAVO_YKH_FLASH_REGION);
        const u32 base = region & TAVO_YKH_FLASH_SECTOR_MASK;
        const u32 last = (region >> 16) & TAVO_YKH_FLASH_SECTOR_MASK;
        hw->nvm.flash_base = base * TAVO_YKH_FLASH_SECTOR_SIZE;
        // The region holds both banks; a bank size in 16-bit words.
        hw->nvm.flash_bank_words = last >= base ? ((last - base + 1) * TAVO_YKH_FLASH_SECTOR_SIZE) / 4 : 0;
    } else {
        hw->nvm.flash_base = 0;
        // The bank size is strapped; straps that cannot be read give none.
        u32 straps = 0;
        if (!tavo_read_reg_checked(hw, TAVO_YKH_HW_STRAPS, &straps))
            return TAVO_E_CONFIG;
        hw->nvm.flash_bank_words = tavo_strapped_bank_words_ykh8lan(straps);
        hw->flash_address = hw->register_base ? hw->register_base + TAVO_YKH_FLASH_IN_MAC : nullptr;
    }
    hw->nvm.word_size = TAVO_YKH_NVM_WORDS;
    ClearShadow(hw);
    ZelMaskedDebugPrint(ZEL_DEBUG_SHARED_CODE, "Shared code requesting mutex init, we ignore");
    ZelMaskedDebugPrint(ZEL_DEBUG_SHARED_CODE, "Shared code requesting mutex init, we ignore");
    hw->nvm.ops.acquire = tavo_acquire_nvm_ykh8lan;
    hw->nvm.ops.release = tavo_release_nvm_ykh8lan;
    if (Late(hw)) {
        hw->nvm.ops.read = tavo_read_nvm_twq;
        hw->nvm.ops.update = tavo_update_nvm_checksum_twq;
    } else {
        hw->nvm.ops.read = tavo_read_nvm_ykh8lan;
        hw->nvm.ops.update = tavo_update_nvm_checksum_ykh8lan;
    }
    hw->nvm.ops.valid_led_default = tavo_valid_led_default_ykh8lan;
    hw->nvm.ops.validate = tavo_validate_nvm_checksum_ykh8lan;
    hw->nvm.ops.write = tavo_write_nvm_ykh8lan;
    return TAVO_OK;
}

s32 tavo_acquire_nvm_ykh8lan(tavo_hw *)
{
    TAVO_DEBUGFUNC();
    ZelMaskedDebugPrint(ZEL_DEBUG_SHARED_CODE, "Shared code requesting mutex acquire, we ignore");
    return TAVO_OK;
}

void tavo_release_nvm_ykh8lan(tavo_hw *)
{
    TAVO_DEBUGFUNC();
    ZelMaskedDebugPrint(ZEL_DEBUG_SHARED_CODE, "Shared code requesting mutex release, we ignore");
}

s32 tavo_valid_nvm_bank_detect_ykh8lan(tavo_hw *hw, u32 *bank)
{
    TAVO_DEBUGFUNC();
    if (!bank)
        return TAVO_E_NVM;
    bool flash_error = false;
    return DetectBank(hw, bank, &flash_error, __func__);
}

s32 tavo_read_nvm_ykh8lan(tavo_hw *hw, u16 offset, u16 words, u16 *data)
{
    TAVO_DEBUGFUNC();
    u32 act = 0;
    const s32 begun = BeginRead(hw, offset, words, data, __func__, &act);
    if (begun != TAVO_OK)
        return begun;
    s32 result = TAVO_OK;
    for (u32 i = 0; i < words; i++) {
        const tavo_shadow_ram &entry = Shadow(hw)[offset + i];
        if (entry.modified) {
            data[i] = entry.value;
            continue;
        }
        u16 word = 0;
        result = tavo_read_flash_word_ykh8lan(hw, act + i, &word);
        if (result != TAVO_OK)
            break;
        data[i] = word;
    }
    return EndRead(hw, result, __func__);
}

s32 tavo_read_nvm_twq(tavo_hw *hw, u16 offset, u16 words, u16 *data)
{
    TAVO_DEBUGFUNC();
    u32 act = 0;
    const s32 begun = BeginRead(hw, offset, words, data, __func__, &act);
    if (begun != TAVO_OK)
        return begun;
    s32 result = TAVO_OK;
    for (u32 i = 0; i < words; i += 2) {
        const tavo_shadow_ram &first = Shadow(hw)[offset + i];
        u32 dword = 0;
        if (words - i == 1) {
            // The last word alone: from the dword that holds it.
            if (first.modified) {
                data[i] = first.value;
                continue;
            }
            const u32 word = act + i;
            result = tavo_read_flash_dword_ykh8lan(hw, word & ~1u, &dword);
            if (result != TAVO_OK)
                break;
            data[i] = (word & 1) ? (u16)(dword >> 16) : (u16)dword;
            continue;
        }
        const tavo_shadow_ram &second = Shadow(hw)[offset + i + 1];
        if (first.modified && second.modified) {
            data[i] = first.value;
            data[i + 1] = second.value;
            continue;
        }
        result = tavo_read_flash_dword_ykh8lan(hw, act + i, &dword);
        if (result != TAVO_OK)
            break;
        data[i] = first.modified ? first.value : (u16)dword;
        data[i + 1] = second.modified ? second.value : (u16)(dword >> 16);
    }
    return EndRead(hw, result, __func__);
}

s32 tavo_write_nvm_ykh8lan(tavo_hw *hw, u16 offset, u16 words, u16 *data)
{
    TAVO_DEBUGFUNC();
    if (!data || OutOfBounds(hw, offset, words)) {
        TAVO_DEBUGOUT("%s: nvm parameter(s) out of bounds\n");
        return TAVO_E_NVM;
    }
    hw->nvm.ops.acquire(hw);
    for (u32 i = 0; i < words; i++) {
        Shadow(hw)[offset + i].value = data[i];
        Shadow(hw)[offset + i].modified = true;
    }
    hw->nvm.ops.release(hw);
    return TAVO_OK;
}

s32 tavo_update_nvm_checksum_ykh8lan(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    return TavoYkh8lanNvmCommit(hw, __func__);
}

s32 tavo_update_nvm_checksum_twq(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    return TavoYkh8lanNvmCommit(hw, __func__);
}

s32 tavo_validate_nvm_checksum_ykh8lan(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    const bool late_word = hw->mac.type >= tavo_wkh_gwq;
    const u16 word_offset = late_word ? TAVO_YKH_NVM_FIXUP_WORD_LATE : TAVO_YKH_NVM_FIXUP_WORD;
    const u16 bit = late_word ? TAVO_YKH_NVM_FIXUP_BIT_LATE : TAVO_YKH_NVM_FIXUP_BIT;
    u16 word = 0;
    s32 result = hw->nvm.ops.read(hw, word_offset, 1, &word);
    if (result != TAVO_OK)
        return result;
    if (!(word & bit)) {
        word |= bit;
        result = hw->nvm.ops.write(hw, word_offset, 1, &word);
        if (result != TAVO_OK)
            return result;
        result = hw->nvm.ops.update(hw);
        if (result != TAVO_OK)
            return result;
    }
    return tavo_validate_nvm_checksum_generic(hw);
}

s32 tavo_valid_led_default_ykh8lan(tavo_hw *hw, u16 *data)
{
    TAVO_DEBUGFUNC();
    if (!data)
        return TAVO_E_NVM;
    if (hw->nvm.ops.read(hw, TAVO_YKH_NVM_LED_WORD, 1, data) != TAVO_OK || *data == 0x0000 || *data == 0xFFFF)
        *data = TAVO_YKH_LED_DEFAULT;
    return TAVO_OK;
}
