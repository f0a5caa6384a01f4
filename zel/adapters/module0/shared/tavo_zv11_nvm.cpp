// The ZV11 family's NVM and semaphores: SMBI and the software EEPROM
// ownership bit, the PHY ownership bit of ZV13 and ZV14, NVM writes with
// their pre-write bit fixes (made in the caller's words) through SPI or
// the EEPROM write register, the flash checksum fix and update, and the ID
// LED default.
#include "tavo_oldmac.h"
#include "tavo_osdep.h"
#include "tavo_regs.h"

namespace {

constexpr u32 kSmbiPollUs = 50;
constexpr u32 kSmbiShortAfter = 3;
constexpr u32 kPhyOwnershipTries = 10;
constexpr u32 kEecdFlashUpdate = 0x00080000u; // bit 19: update in progress
constexpr u32 kFlashUpdatePolls = 2000;
constexpr u32 kFlashMarker = 0x0103Cu;
constexpr u32 kHicr = 0x08F00u;

bool IsFlashType(const tavo_hw *hw)
{
    return hw->mac.type >= tavo_zv13 && hw->mac.type <= tavo_zv14_b;
}

// Waits for the flash update bit to drop, 1 ms apart.
s32 WaitFlashUpdateDone(tavo_hw *hw)
{
    for (u32 i = 0; i < kFlashUpdatePolls; i++) {
        if (!(tavo_read_reg(hw, TAVO_EECD) & kEecdFlashUpdate))
            return TAVO_OK;
        tavo_msec_delay(1);
    }
    return TAVO_E_NVM;
}

} // namespace

// ---- Semaphores ----

s32 tavo_get_hw_semaphore_zv11(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    tavo_dev_spec_zv11 &state = hw->family_data.zv11;
    const u32 limit = (u32)hw->nvm.word_size + 1;
    // SMBI first; a stale SMBI only counts: the ownership bit below is what
    // the firmware honours.
    const u32 smbi_polls = state.smb_counter < kSmbiShortAfter ? limit : 1;
    bool smbi_free = false;
    // Reading SMBI clear takes it: a read that did not come through took
    // nothing and is made again.
    for (u32 i = 0; i < smbi_polls; i++) {
        u32 swsm = 0;
        if (tavo_read_reg_checked(hw, TAVO_SWSM, &swsm) && !(swsm & TAVO_SWSM_SMBI)) {
            smbi_free = true;
            break;
        }
        tavo_usec_delay(kSmbiPollUs);
    }
    if (!smbi_free) {
        TAVO_DEBUGOUT("%s: Driver can't access device - SMBI bit is set.\n");
        state.smb_counter++;
    }
    // A word that cannot be read is not written back as 0 with the
    // ownership bit set (that would clear SMBI and the patch bit), and an
    // ownership bit not read back is not taken for stuck: that try is
    // passed over.
    for (u32 i = 0; i < limit; i++) {
        u32 swsm = 0;
        if (tavo_read_reg_checked(hw, TAVO_SWSM, &swsm)) {
            tavo_write_reg(hw, TAVO_SWSM, swsm | TAVO_SWSM_SWESMBI);
            u32 back = 0;
            if (tavo_read_reg_checked(hw, TAVO_SWSM, &back) && (back & TAVO_SWSM_SWESMBI))
                return TAVO_OK;
        }
        tavo_usec_delay(kSmbiPollUs);
    }
    tavo_put_hw_semaphore_zv11(hw);
    TAVO_DEBUGOUT("%s: Driver can't access the NVM\n");
    return TAVO_E_NVM;
}

void tavo_put_hw_semaphore_zv11(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    // Read again rather than written back as 0 over the other bits, and the
    // clearing write made again: a semaphore left held stops every later take.
    u32 swsm = 0;
    tavo_read_reg_given_back(hw, TAVO_SWSM, &swsm);
    tavo_write_reg_given_back(hw, TAVO_SWSM, swsm & ~(TAVO_SWSM_SMBI | TAVO_SWSM_SWESMBI));
}

s32 tavo_acquire_nvm_zv11(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    s32 status = tavo_get_hw_semaphore_zv11(hw);
    if (status != TAVO_OK || hw->mac.type == tavo_zv13)
        return status;
    status = tavo_acquire_nvm_generic(hw);
    if (status != TAVO_OK)
        tavo_put_hw_semaphore_zv11(hw);
    return status;
}

void tavo_release_nvm_zv11(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    tavo_release_nvm_generic(hw);
    tavo_put_hw_semaphore_zv11(hw);
}

namespace {

// The software flag given back over the configuration control as read; one
// that cannot be read after a few tries is left as it is rather than
// written as 0 over its other bits.
void GiveBackSoftwareFlag(tavo_hw *hw)
{
    u32 control = 0;
    if (tavo_read_reg_given_back(hw, TAVO_EXTCNF_CTRL, &control))
        tavo_write_reg_given_back(hw, TAVO_EXTCNF_CTRL, control & ~TAVO_EXTCNF_CTRL_SWFLAG);
}

} // namespace

s32 tavo_get_hw_semaphore_zv13(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    // The flag is set over the configuration control as read: one that
    // cannot be read is not written as the flag over 0. A re-read that fails
    // counts as not owned yet, and the next try goes over the last value read.
    u32 control = 0;
    if (!tavo_read_reg_checked(hw, TAVO_EXTCNF_CTRL, &control)) {
        TAVO_DEBUGOUT("%s: Driver can't access the PHY\n");
        return TAVO_E_PHY;
    }
    for (u32 i = 0; i < kPhyOwnershipTries; i++) {
        tavo_write_reg(hw, TAVO_EXTCNF_CTRL, control | TAVO_EXTCNF_CTRL_SWFLAG);
        u32 read = 0;
        if (tavo_read_reg_checked(hw, TAVO_EXTCNF_CTRL, &read)) {
            if (read & TAVO_EXTCNF_CTRL_SWFLAG)
                return TAVO_OK;
            control = read;
        }
        tavo_msec_delay(2);
    }
    tavo_put_hw_semaphore_zv13(hw);
    TAVO_DEBUGOUT("%s: Driver can't access the PHY\n");
    return TAVO_E_PHY;
}

void tavo_put_hw_semaphore_zv13(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    GiveBackSoftwareFlag(hw);
}

s32 tavo_get_hw_semaphore_zv14(tavo_hw *hw)
{
    ZelMaskedDebugPrint(ZEL_DEBUG_SHARED_CODE, "Shared code requesting mutex acquire, we ignore");
    const s32 status = tavo_get_hw_semaphore_zv13(hw);
    if (status != TAVO_OK)
        ZelMaskedDebugPrint(ZEL_DEBUG_SHARED_CODE, "Shared code requesting mutex release, we ignore");
    return status;
}

void tavo_put_hw_semaphore_zv14(tavo_hw *hw)
{
    GiveBackSoftwareFlag(hw);
    ZelMaskedDebugPrint(ZEL_DEBUG_SHARED_CODE, "Shared code requesting mutex release, we ignore");
}

// ---- NVM writes ----

void tavo_validate_nvm_bits_zv11(tavo_hw *hw, u16 offset, u16 words, u16 *data)
{
    TAVO_DEBUGFUNC();
    if (!data)
        return;
    const bool zv14 = hw->mac.type == tavo_zv14;
    const bool flash = hw->nvm.type == tavo_nvm_flash_hw;
    for (u32 i = 0; i < words; i++) {
        switch (offset + i) {
        case 0x19:
            data[i] |= 0x1000;
            break;
        case 0x1B:
            data[i] &= zv14 ? (u16)~0x0040 : (u16)~0x03C0;
            break;
        case 0x4A:
            if (flash && (zv14 || hw->mac.type == tavo_zv13 || hw->mac.type == tavo_zv14_b))
                data[i] &= (u16)~0x0020;
            break;
        default:
            break;
        }
    }
}

s32 tavo_write_nvm_eewr_zv11(tavo_hw *hw, u16 offset, u16 words, const u16 *data)
{
    TAVO_DEBUGFUNC();
    if (!data || offset >= hw->nvm.word_size || words > hw->nvm.word_size - offset || words == 0) {
        TAVO_DEBUGOUT("%s: nvm parameter(s) out of bounds\n");
        return TAVO_E_NVM;
    }
    for (u32 i = 0; i < words; i++) {
        s32 status = tavo_poll_eerd_eewr_done(hw, 1);
        if (status != TAVO_OK)
            return status;
        tavo_write_reg(hw, TAVO_EEWR,
                       ((u32)(offset + i) << TAVO_NVM_RW_ADDR_SHIFT) | ((u32)data[i] << TAVO_NVM_RW_DATA_SHIFT) |
                           TAVO_NVM_RW_START);
        status = tavo_poll_eerd_eewr_done(hw, 1);
        if (status != TAVO_OK)
            return status;
    }
    return TAVO_OK;
}

// The bit fixes are made in the caller's words, so the caller's image stays
// what the NVM holds (a checksum taken over it is the NVM's), even when the
// write itself is refused.
s32 tavo_write_nvm_zv11(tavo_hw *hw, u16 offset, u16 words, u16 *data)
{
    TAVO_DEBUGFUNC();
    if (!data)
        return TAVO_E_NVM;
    tavo_validate_nvm_bits_zv11(hw, offset, words, data);
    switch (hw->mac.type) {
    case tavo_zv11:
    case tavo_zv11_b:
        return tavo_write_nvm_spi(hw, offset, words, data);
    case tavo_zv13:
    case tavo_zv14:
    case tavo_zv14_b:
        return tavo_write_nvm_eewr_zv11(hw, offset, words, data);
    default:
        return TAVO_E_NVM;
    }
}

// ---- Checksums ----

s32 tavo_fix_nvm_checksum_zv11(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    if (hw->nvm.type != tavo_nvm_flash_hw)
        return TAVO_OK;
    u16 word = 0;
    s32 status = tavo_read_nvm(hw, 0x10, 1, &word);
    if (status != TAVO_OK)
        return status;
    if (word & 0x0010)
        return TAVO_OK;
    status = tavo_read_nvm(hw, 0x23, 1, &word);
    if (status != TAVO_OK)
        return status;
    if (word & 0x8000)
        return TAVO_OK;
    word |= 0x8000;
    status = tavo_write_nvm(hw, 0x23, 1, &word);
    if (status != TAVO_OK)
        return status;
    return tavo_update_nvm_checksum(hw);
}

s32 tavo_validate_nvm_checksum_zv11(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    if (hw->nvm.type == tavo_nvm_flash_hw)
        tavo_fix_nvm_checksum_zv11(hw);
    return tavo_validate_nvm_checksum_generic(hw);
}

s32 tavo_update_nvm_checksum_zv11(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    s32 status = tavo_update_nvm_checksum_generic(hw);
    if (status != TAVO_OK || hw->nvm.type != tavo_nvm_flash_hw)
        return status;
    if (WaitFlashUpdateDone(hw) != TAVO_OK)
        return TAVO_E_NVM;
    // Whether the part needs the firmware reset around its update is read
    // from its marker; without it the flash is not committed at all.
    u32 marker = 0;
    if (!tavo_read_reg_checked(hw, kFlashMarker, &marker))
        return TAVO_E_NVM;
    if (((marker >> 8) & 0xFF) == 0xDB) {
        // This flash part needs the firmware reset around its update.
        tavo_write_reg(hw, kHicr, 0x40);
        tavo_write_flush(hw);
        tavo_write_reg(hw, kHicr, 0x80);
    }
    if (!tavo_modify_reg(hw, TAVO_EECD, 0, kEecdFlashUpdate))
        return TAVO_E_NVM; // the EEPROM control's other bits are not written back as 0
    return WaitFlashUpdateDone(hw);
}

s32 tavo_valid_led_default_zv11(tavo_hw *hw, u16 *data)
{
    TAVO_DEBUGFUNC();
    if (!data)
        return TAVO_E_PARAM;
    if (tavo_read_nvm(hw, 0x04, 1, data) != TAVO_OK)
        *data = 0xFFFF;
    if (IsFlashType(hw)) {
        if (*data == 0xF746)
            *data = 0x1811;
    } else if (*data == 0x0000 || *data == 0xFFFF) {
        *data = 0x8911;
    }
    return TAVO_OK;
}
