// The shared code's OS glue: every register, PCI-configuration and port
// access goes through the access layer's public calls for the record's
// adapter handle, so the shared code works on whichever register path the
// module chose at open.
#include "tavo_osdep.h"

#include "tavo_regs.h"
#include "zel_adapter.h"
#include "zel_pci.h"

namespace {

struct Translation {
    u32 later;
    u32 oldest;
};

// The registers of the later parts that sit elsewhere on the oldest MAC type.
constexpr Translation kZq62Registers[] = {
    {0x2160, 0x0168}, {0x2168, 0x0160}, {0x2410, 0x8000}, {0x2418, 0x8008}, {0x2800, 0x0110}, {0x2804, 0x0114},
    {0x2808, 0x0118}, {0x2810, 0x0120}, {0x2818, 0x0128}, {0x2820, 0x0108}, {0x2900, 0x0138}, {0x2904, 0x013C},
    {0x2908, 0x0140}, {0x2910, 0x0148}, {0x2918, 0x0150}, {0x3410, 0x8010}, {0x3418, 0x8018}, {0x3800, 0x0420},
    {0x3804, 0x0424}, {0x3808, 0x0428}, {0x3810, 0x0430}, {0x3818, 0x0438}, {0x3820, 0x0440}, {0x5200, 0x0200},
    {0x5400, 0x0040}, {0x5600, 0x0600},
};

u32 Translated(const tavo_hw *hw, u32 offset)
{
    return hw->mac.type < tavo_zq63 ? tavo_translate_register_zq62(offset) : offset;
}

DEVICE_LOCATION LocationOf(tavo_hw *hw)
{
    DEVICE_LOCATION location = {};
    ZelGetAdapterLocation(hw->back, &location);
    return location;
}

u8 *FlexByte(tavo_hw *hw, u32 index)
{
    return hw->register_base ? hw->register_base + TAVO_HOST_IF + index : nullptr;
}

} // namespace

u32 tavo_translate_register_zq62(u32 offset)
{
    for (const Translation &entry : kZq62Registers) {
        if (entry.later == offset)
            return entry.oldest;
    }
    return offset;
}

u32 tavo_read_reg(tavo_hw *hw, u32 offset)
{
    u32 value = 0;
    ZelReadMacRegister32(hw->back, Translated(hw, offset), &value); // a failed read gives 0
    return value;
}

u8 tavo_read_reg_checked(tavo_hw *hw, u32 offset, u32 *value)
{
    *value = 0;
    return ZelReadMacRegister32(hw->back, Translated(hw, offset), value) == ZEL_SUCCESS;
}

void tavo_write_reg(tavo_hw *hw, u32 offset, u32 value)
{
    ZelWriteMacRegister32(hw->back, Translated(hw, offset), value);
}

u8 tavo_write_reg_checked(tavo_hw *hw, u32 offset, u32 value)
{
    return ZelWriteMacRegister32(hw->back, Translated(hw, offset), value) == ZEL_SUCCESS;
}

namespace {
constexpr int kGiveBackTries = 3;
} // namespace

u8 tavo_write_reg_given_back(tavo_hw *hw, u32 offset, u32 value)
{
    // A give-back that never reached the device leaves the bits held, and
    // every later take (the next open's among them) times out on them; the
    // release has no status to tell its caller, so it tries again.
    for (int i = 0; i < kGiveBackTries; i++)
        if (tavo_write_reg_checked(hw, offset, value))
            return 1;
    return 0;
}

u8 tavo_read_reg_given_back(tavo_hw *hw, u32 offset, u32 *value)
{
    for (int i = 0; i < kGiveBackTries; i++)
        if (tavo_read_reg_checked(hw, offset, value))
            return 1;
    return 0;
}

u8 tavo_modify_reg(tavo_hw *hw, u32 offset, u32 clear, u32 set)
{
    u32 value = 0;
    if (!tavo_read_reg_checked(hw, offset, &value))
        return 0;
    tavo_write_reg(hw, offset, (value & ~clear) | set);
    return 1;
}

u32 tavo_read_reg_array(tavo_hw *hw, u32 base, u32 index)
{
    u32 value = 0;
    ZelReadMacRegister32(hw->back, Translated(hw, base) + 4 * index, &value);
    return value;
}

void tavo_write_reg_array(tavo_hw *hw, u32 base, u32 index, u32 value)
{
    ZelWriteMacRegister32(hw->back, Translated(hw, base) + 4 * index, value);
}

void tavo_write_flush(tavo_hw *hw)
{
    tavo_read_reg(hw, TAVO_STATUS);
}

u8 tavo_read_flex_byte(tavo_hw *hw, u32 index)
{
    u8 *address = FlexByte(hw, index);
    return address ? ZelReadRegister8(address) : 0;
}

void tavo_write_flex_byte(tavo_hw *hw, u32 index, u8 value)
{
    if (u8 *address = FlexByte(hw, index))
        ZelWriteRegister8(address, value);
}

u8 _ZelTAVOReadYkh8Reg8(tavo_hw *, u8 *base, u32 offset)
{
    return base ? ZelReadRegister8(base + offset) : 0;
}

u16 _ZelTAVOReadYkh8Reg16(tavo_hw *, u8 *base, u32 offset)
{
    return base ? ZelReadRegister16(base + offset) : 0;
}

u32 _ZelTAVOReadYkh8Reg(tavo_hw *, u8 *base, u32 offset)
{
    return base ? ZelReadRegister32(base + offset) : 0;
}

u8 _ZelTAVOReadYkh8RegChecked(tavo_hw *, u8 *base, u32 offset, u32 *value)
{
    *value = 0;
    return base ? ZelReadRegister32Checked(base + offset, value) : 0;
}

u8 _ZelTAVOReadYkh8Reg16Checked(tavo_hw *, u8 *base, u32 offset, u16 *value)
{
    *value = 0;
    return base ? ZelReadRegister16Checked(base + offset, value) : 0;
}

void _ZelTAVOWriteYkh8Reg8(tavo_hw *, u8 *base, u32 offset, u8 value)
{
    if (base)
        ZelWriteRegister8(base + offset, value);
}

u8 _ZelTAVOWriteYkh8Reg16(tavo_hw *, u8 *base, u32 offset, u16 value)
{
    return base ? ZelWriteRegister16(base + offset, value) : 0;
}

u8 _ZelTAVOWriteYkh8Reg(tavo_hw *, u8 *base, u32 offset, u32 value)
{
    return base ? ZelWriteRegister32(base + offset, value) : 0;
}

u32 tavo_io_read(tavo_hw *, u32 port)
{
    return ZelReadPort32((u16)port);
}

void tavo_io_write(tavo_hw *, u32 port, u32 value)
{
    ZelWritePort32((u16)port, value);
}

void tavo_read_pci_cfg(tavo_hw *hw, u32 offset, u16 *value)
{
    if (!value || offset >= 0x100)
        return; // outside the configuration header: the value stays as it was
    // The word's two bytes of the dword: the low half for an aligned offset,
    // the high half otherwise.
    const bool high = (offset & 3) != 0;
    u32 dword = 0;
    ZelReadPciConfigVariable(LocationOf(hw), offset / 4, high ? 0xC : 0x3, &dword);
    *value = (u16)(high ? dword >> 16 : dword);
}

void tavo_write_pci_cfg(tavo_hw *hw, u32 offset, u16 *value)
{
    if (!value || offset >= 0x100)
        return;
    _ZelWritePciConfig16(LocationOf(hw), offset, *value);
}

static void WriteMwi(tavo_hw *hw, bool on)
{
    u32 flags = 0;
    if (ZelGetZelInitFlags(hw->back, &flags) != ZEL_SUCCESS || (flags & ZEL_INIT_PCI_COMMAND) == 0)
        return; // the PCI command register is not ours to write
    u16 command = on ? (u16)(hw->bus.pci_command | 0x10) : (u16)(hw->bus.pci_command & ~0x10);
    tavo_write_pci_cfg(hw, 0x04, &command);
}

void tavo_pci_set_mwi(tavo_hw *hw)
{
    WriteMwi(hw, true);
}

void tavo_pci_clear_mwi(tavo_hw *hw)
{
    WriteMwi(hw, false);
}

s32 tavo_read_pcie_cap_reg(tavo_hw *, u32, u16 *)
{
    return 1; // no capability access for the shared code: callers take their unknown-value path
}

void tavo_usec_delay(u32 microseconds)
{
    ZelDelayMicroseconds(microseconds);
}

void tavo_msec_delay(u32 milliseconds)
{
    ZelDelayMilliseconds(milliseconds);
}

s32 tavo_acquire_swflag_ykh8lan_zkt(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    u32 control = tavo_read_swflag_word(hw);
    for (u32 tries = 0; (control & TAVO_EXTCNF_CTRL_SWFLAG) && tries < 100; tries++) {
        tavo_msec_delay(1);
        control = tavo_read_swflag_word(hw);
    }
    if (control & TAVO_EXTCNF_CTRL_SWFLAG) {
        // Someone else holds the flag: it is left as it is, and the caller is
        // told that the PHY is not ours.
        TAVO_DEBUGOUT("%s: SW/FW/HW has locked the resource for too long, ignoring. Flag is set, leaving it set.\n");
        return TAVO_E_CONFIG;
    }
    tavo_write_reg(hw, TAVO_EXTCNF_CTRL, control | TAVO_EXTCNF_CTRL_SWFLAG);
    for (u32 tries = 0; tries < 200; tries++) {
        control = tavo_read_reg(hw, TAVO_EXTCNF_CTRL);
        if (control & TAVO_EXTCNF_CTRL_SWFLAG)
            return TAVO_OK;
        tavo_msec_delay(1);
    }
    TAVO_DEBUGOUT("%s: Failed to acquire the semaphore. Ignoring anyway\n");
    tavo_write_reg(hw, TAVO_EXTCNF_CTRL, control & ~TAVO_EXTCNF_CTRL_SWFLAG);
    return TAVO_E_CONFIG;
}

u32 tavo_read_swflag_word(tavo_hw *hw)
{
    // A word that cannot be read shows the flag held: its 0 would show it
    // free, and the take written from it would clear the word's other bits.
    u32 control = 0;
    return tavo_read_reg_checked(hw, TAVO_EXTCNF_CTRL, &control) ? control : TAVO_EXTCNF_CTRL_SWFLAG;
}

void tavo_release_swflag_ykh8lan_zkt(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    u32 control = 0;
    if (tavo_read_reg_given_back(hw, TAVO_EXTCNF_CTRL, &control))
        tavo_write_reg(hw, TAVO_EXTCNF_CTRL, control & ~TAVO_EXTCNF_CTRL_SWFLAG);
}
