// The ZQ63's MDIO bus, driven by software through two pins of the device
// control register: clause-22 frames clocked out and in bit by bit, the PHY
// reset through a software-definable pin of the extended control register.
#include "tavo_oldmac.h"
#include "tavo_osdep.h"
#include "tavo_regs.h"

namespace {

constexpr u32 kCtrlMdio = 0x00100000u;    // bit 20: data
constexpr u32 kCtrlMdc = 0x00200000u;     // bit 21: clock
constexpr u32 kCtrlMdioDir = 0x01000000u; // bit 24: the MAC drives the data line
constexpr u32 kCtrlMdcDir = 0x02000000u;  // bit 25: the MAC drives the clock
constexpr u32 kCtrlExtPhyResetLevel = 0x00000010u; // bit 4
constexpr u32 kCtrlExtPhyResetDir = 0x00000100u;   // bit 8
constexpr u32 kMdioBitDelayUs = 10;
constexpr u32 kPreambleBits = 32;
constexpr u32 kMaxRegister = 31;

// Start 01, read 10, then PHY address and register: 14 bits.
constexpr u32 kReadFrame = 0x1800u;
// Start 01, write 01 and the turnaround 10 around address and register.
constexpr u32 kWriteFrame = 0x5002u;

bool RegisterInRange(u32 offset, const char *routine)
{
    if (offset <= kMaxRegister)
        return true;
    TAVO_DEBUGOUT_AS(routine, "%s: PHY Address %d is out of range\n", (int)offset);
    return false;
}

// The pins share device control with the port's link settings: every bit
// clocked goes over the value read, so a bus whose register cannot be read
// is not driven.
bool ControlReadable(tavo_hw *hw, const char *routine)
{
    u32 ctrl = 0;
    if (tavo_read_reg_checked(hw, TAVO_CTRL, &ctrl))
        return true;
    TAVO_DEBUGOUT_AS(routine, "%s: device control could not be read\n");
    return false;
}

} // namespace

void tavo_raise_mdi_clk_zq63(tavo_hw *hw, u32 *ctrl)
{
    *ctrl |= kCtrlMdc;
    tavo_write_reg(hw, TAVO_CTRL, *ctrl);
    tavo_write_flush(hw);
    tavo_usec_delay(kMdioBitDelayUs);
}

void tavo_lower_mdi_clk_zq63(tavo_hw *hw, u32 *ctrl)
{
    *ctrl &= ~kCtrlMdc;
    tavo_write_reg(hw, TAVO_CTRL, *ctrl);
    tavo_write_flush(hw);
    tavo_usec_delay(kMdioBitDelayUs);
}

void tavo_shift_out_mdi_bits_zq63(tavo_hw *hw, u32 data, u16 count)
{
    if (count == 0 || count > 32)
        return;
    u32 ctrl = 0;
    if (!tavo_read_reg_checked(hw, TAVO_CTRL, &ctrl))
        return;
    ctrl |= kCtrlMdioDir | kCtrlMdcDir;
    for (u32 mask = 1u << (count - 1); mask; mask >>= 1) {
        if (data & mask)
            ctrl |= kCtrlMdio;
        else
            ctrl &= ~kCtrlMdio;
        tavo_write_reg(hw, TAVO_CTRL, ctrl);
        tavo_write_flush(hw);
        tavo_usec_delay(kMdioBitDelayUs);
        tavo_raise_mdi_clk_zq63(hw, &ctrl);
        tavo_lower_mdi_clk_zq63(hw, &ctrl);
    }
}

u16 tavo_shift_in_mdi_bits_zq63(tavo_hw *hw)
{
    // The PHY drives the data line from here: the MAC lets go of it.
    u32 ctrl = 0;
    if (!tavo_read_reg_checked(hw, TAVO_CTRL, &ctrl))
        return 0;
    ctrl &= ~(kCtrlMdio | kCtrlMdioDir);
    tavo_write_reg(hw, TAVO_CTRL, ctrl);
    tavo_write_flush(hw);
    // The turnaround bit.
    tavo_raise_mdi_clk_zq63(hw, &ctrl);
    tavo_lower_mdi_clk_zq63(hw, &ctrl);
    u16 data = 0;
    for (u32 i = 0; i < 16; i++) {
        tavo_raise_mdi_clk_zq63(hw, &ctrl);
        const u32 seen = tavo_read_reg(hw, TAVO_CTRL);
        tavo_lower_mdi_clk_zq63(hw, &ctrl);
        data = (u16)(data << 1 | ((seen & kCtrlMdio) ? 1 : 0));
    }
    // The idle bit after the frame.
    tavo_raise_mdi_clk_zq63(hw, &ctrl);
    tavo_lower_mdi_clk_zq63(hw, &ctrl);
    return data;
}

s32 tavo_read_phy_reg_zq63(tavo_hw *hw, u32 offset, u16 *data)
{
    TAVO_DEBUGFUNC();
    if (!RegisterInRange(offset, __func__))
        return TAVO_E_PARAM;
    if (!data)
        return TAVO_E_PARAM;
    if (!ControlReadable(hw, __func__))
        return TAVO_E_PHY;
    tavo_shift_out_mdi_bits_zq63(hw, 0xFFFFFFFFu, kPreambleBits);
    tavo_shift_out_mdi_bits_zq63(hw, kReadFrame | (hw->phy.addr & 0x1F) << 5 | offset, 14);
    *data = tavo_shift_in_mdi_bits_zq63(hw);
    return TAVO_OK;
}

s32 tavo_write_phy_reg_zq63(tavo_hw *hw, u32 offset, u16 data)
{
    TAVO_DEBUGFUNC();
    if (!RegisterInRange(offset, __func__))
        return TAVO_E_PARAM;
    if (!ControlReadable(hw, __func__))
        return TAVO_E_PHY;
    tavo_shift_out_mdi_bits_zq63(hw, 0xFFFFFFFFu, kPreambleBits);
    const u32 frame = (kWriteFrame | (hw->phy.addr & 0x1F) << 7 | offset << 2) << 16 | data;
    tavo_shift_out_mdi_bits_zq63(hw, frame, 32);
    return TAVO_OK;
}

s32 tavo_phy_hw_reset_zq63(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    u32 ctrl_ext = 0;
    if (!tavo_read_reg_checked(hw, TAVO_CTRL_EXT, &ctrl_ext))
        return TAVO_E_PHY; // the pin's neighbours would be driven with it
    // The pin drives the PHY's reset line low, then high again.
    ctrl_ext = (ctrl_ext | kCtrlExtPhyResetDir) & ~kCtrlExtPhyResetLevel;
    tavo_write_reg(hw, TAVO_CTRL_EXT, ctrl_ext);
    tavo_write_flush(hw);
    tavo_msec_delay(10);
    ctrl_ext |= kCtrlExtPhyResetDir | kCtrlExtPhyResetLevel;
    tavo_write_reg(hw, TAVO_CTRL_EXT, ctrl_ext);
    tavo_write_flush(hw);
    tavo_usec_delay(150);
    return hw->phy.ops.get_cfg_done ? hw->phy.ops.get_cfg_done(hw) : TAVO_OK;
}
