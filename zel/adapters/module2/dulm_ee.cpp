// The first 10-gigabit shared EEPROM code: the Microwire protocol driven bit
// by bit on register 0x0018 (50 microseconds a step), word reads and
// writes, the 64-word copy in the family record with its checksum and
// signature rules, the field accessors and the checksum update.
#include "kzv5x.h"
#include "zel_debug.h"
#include "zel_generic.h"
#include "zel_os.h"

namespace {

constexpr u32 kSk = 0x1, kCs = 0x2, kDi = 0x4, kDo = 0x8;
constexpr u32 kStepUs = 50;
constexpr u32 kReadyReads = 200;
constexpr u32 kSignatureWord = 0x0A;
constexpr u16 kSignatureMask = 0xC000, kSignature = 0x4000;

u32 Rd(dulm_hw *hw)
{
    return _ZelReadMacReg(hw->back, DULM_EECD);
}

void Wr(dulm_hw *hw, u32 value)
{
    ZelWriteMacRegister32(hw->back, DULM_EECD, value);
}

void Wait()
{
    ZelDelayMicroseconds(kStepUs);
}

void RaiseClock(dulm_hw *hw, u32 *eecd)
{
    *eecd |= kSk;
    Wr(hw, *eecd);
    Wait();
}

void LowerClock(dulm_hw *hw, u32 *eecd)
{
    *eecd &= ~kSk;
    Wr(hw, *eecd);
    Wait();
}

void SetupEeprom(dulm_hw *hw)
{
    u32 eecd = Rd(hw) & ~(kSk | kDi);
    Wr(hw, eecd);
    eecd |= kCs;
    Wr(hw, eecd);
}

void ShiftOutBits(dulm_hw *hw, u32 data, u32 count)
{
    u32 eecd = Rd(hw) & ~(kDo | kDi);
    for (u32 bit = count; bit-- > 0;) {
        eecd = (data >> bit) & 1 ? eecd | kDi : eecd & ~kDi;
        Wr(hw, eecd);
        Wait();
        RaiseClock(hw, &eecd);
        LowerClock(hw, &eecd);
    }
    eecd &= ~kDi;
    Wr(hw, eecd);
}

u16 ShiftInBits(dulm_hw *hw)
{
    u32 eecd = Rd(hw) & ~(kDo | kDi);
    u16 data = 0;
    for (u32 i = 0; i < 16; i++) {
        data = (u16)(data << 1);
        RaiseClock(hw, &eecd);
        eecd = Rd(hw) & ~kDi;
        if (eecd & kDo)
            data |= 1;
        LowerClock(hw, &eecd);
    }
    return data;
}

void StandbyEeprom(dulm_hw *hw)
{
    u32 eecd = Rd(hw) & ~(kCs | kSk);
    Wr(hw, eecd);
    Wait();
    eecd |= kSk;
    Wr(hw, eecd);
    Wait();
    eecd |= kCs;
    Wr(hw, eecd);
    Wait();
    eecd &= ~kSk;
    Wr(hw, eecd);
    Wait();
}

bool CopyValid(const dulm_hw *hw)
{
    return (hw->eeprom[kSignatureWord] & kSignatureMask) == kSignature;
}

u16 Field(dulm_hw *hw, u32 word)
{
    return dulm_check_and_get_eeprom_data(hw) ? hw->eeprom[word] : 0;
}

} // namespace

u16 dulm_read_eeprom(dulm_hw *hw, u32 address)
{
    SetupEeprom(hw);
    ShiftOutBits(hw, 6, 3);
    ShiftOutBits(hw, address, 6);
    const u16 data = ShiftInBits(hw);
    StandbyEeprom(hw);
    return data;
}

bool dulm_write_eeprom(dulm_hw *hw, u32 address, u16 value)
{
    SetupEeprom(hw);
    ShiftOutBits(hw, 0x13, 5);
    ShiftOutBits(hw, 0, 4);
    StandbyEeprom(hw);
    ShiftOutBits(hw, 5, 3);
    ShiftOutBits(hw, address, 6);
    ShiftOutBits(hw, value, 16);
    StandbyEeprom(hw);
    // The part shows ready on its data-out pin once it took the word; the
    // write disables the part again whether or not it did.
    bool ready = (Rd(hw) & kDo) != 0;
    for (u32 i = 1; !ready && i < kReadyReads; i++) {
        Wait();
        ready = (Rd(hw) & kDo) != 0;
    }
    StandbyEeprom(hw);
    ShiftOutBits(hw, 0x10, 5);
    ShiftOutBits(hw, 0, 4);
    u32 eecd = Rd(hw) & ~(kCs | kDi);
    Wr(hw, eecd);
    eecd = Rd(hw) | kSk;
    Wr(hw, eecd);
    Wait();
    eecd &= ~kSk;
    Wr(hw, eecd);
    Wait();
    hw->eeprom[kSignatureWord] = 0;
    return ready;
}

u8 dulm_get_eeprom_data(dulm_hw *hw)
{
    ZelMaskedDebugPrint(0x10000, "Entering %s\n", __func__);
    ZelMaskedDebugPrint(0x40, "%s: dulm_ee: Reading eeprom data\n", __func__);
    u16 sum = 0;
    for (u32 i = 0; i < DULM_EEPROM_WORDS; i++) {
        hw->eeprom[i] = dulm_read_eeprom(hw, i);
        sum = (u16)(sum + hw->eeprom[i]);
    }
    if (sum != DULM_EEPROM_CHECKSUM) {
        ZelMaskedDebugPrint(0x40, "%s: dulm_ee: Checksum invalid.\n", __func__);
        hw->eeprom[kSignatureWord] = 0;
        return 0;
    }
    if (!CopyValid(hw)) {
        ZelMaskedDebugPrint(0x40, "%s: dulm_ee: Signature invalid.\n", __func__);
        return 0;
    }
    return 1;
}

u8 dulm_check_and_get_eeprom_data(dulm_hw *hw)
{
    return CopyValid(hw) ? 1 : dulm_get_eeprom_data(hw);
}

u16 dulm_get_eeprom_word(dulm_hw *hw, u16 index)
{
    return index < DULM_EEPROM_WORDS ? Field(hw, index) : 0;
}

u8 dulm_validate_eeprom_checksum(dulm_hw *hw)
{
    u16 sum = 0;
    for (u32 i = 0; i < DULM_EEPROM_WORDS; i++)
        sum = (u16)(sum + dulm_read_eeprom(hw, i));
    return sum == DULM_EEPROM_CHECKSUM;
}

bool dulm_update_eeprom_checksum(dulm_hw *hw)
{
    u16 sum = 0;
    for (u32 i = 0; i < DULM_EEPROM_WORDS - 1; i++)
        sum = (u16)(sum + dulm_read_eeprom(hw, i));
    return dulm_write_eeprom(hw, DULM_EEPROM_WORDS - 1, (u16)(DULM_EEPROM_CHECKSUM - sum));
}

void dulm_get_ee_mac_addr(dulm_hw *hw, u8 *address)
{
    ZelMaskedDebugPrint(0x10000, "Entering %s\n", __func__);
    if (!dulm_check_and_get_eeprom_data(hw))
        return;
    for (u32 i = 0; i < 6; i++) {
        address[i] = (u8)(hw->eeprom[i / 2] >> (8 * (i & 1)));
        ZelMaskedDebugPrint(0x40, "%s: mac(%d) = %.2X\n", __func__, i, address[i]);
    }
}

u16 dulm_get_ee_compatibility(dulm_hw *hw) { return Field(hw, 0x03); }
u32 dulm_get_ee_pba_number(dulm_hw *hw)
{
    return dulm_check_and_get_eeprom_data(hw) ? (u32)hw->eeprom[9] << 16 | hw->eeprom[8] : 0;
}
u16 dulm_get_ee_init_ctrl_reg_1(dulm_hw *hw) { return Field(hw, 0x0A); }
u16 dulm_get_ee_subsystem_id(dulm_hw *hw) { return Field(hw, 0x0B); }
u16 dulm_get_ee_subvendor_id(dulm_hw *hw) { return Field(hw, 0x0C); }
u16 dulm_get_ee_device_id(dulm_hw *hw) { return Field(hw, 0x0D); }
u16 dulm_get_ee_vendor_id(dulm_hw *hw) { return Field(hw, 0x0E); }
u16 dulm_get_ee_init_ctrl_reg_2(dulm_hw *hw) { return Field(hw, 0x0F); }
u16 dulm_get_ee_swdpins_reg(dulm_hw *hw) { return Field(hw, 0x20); }
u8 dulm_get_ee_d3_power(dulm_hw *hw) { return (u8)Field(hw, 0x22); }
u8 dulm_get_ee_d0_power(dulm_hw *hw) { return (u8)(Field(hw, 0x22) >> 8); }
