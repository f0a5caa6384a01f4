// Clause-45 access through registers 13 and 14, the mPHY registers and the
// interconnect registers, and the page-to-address rules of the paged PHYs.
#include "tavo_phy_access.h"

#include "tavo_api.h"
#include "tavo_osdep.h"

namespace {

constexpr u32 kMmdControl = 13;
constexpr u32 kMmdData = 14;
constexpr u16 kMmdFunctionData = 0x4000; // data, no post-increment

constexpr u32 kMphyControl = 0x0024;
constexpr u32 kMphyData = 0x0E10;
constexpr u32 kMphyBusy = 0x00010000;
constexpr u32 kMphyLineOverride = 0x20000000;
constexpr u32 kMphyAcknowledge = 0x40000000;
constexpr u32 kMphyRequest = 0x80000000;

constexpr u32 kTlskControl = 0x0034;
constexpr u32 kTlskReadEnable = 0x00200000;
constexpr u32 kDeviceStatus = 0x0008;

// The five steps; the first failure ends them.
s32 AccessXmdio(tavo_hw *hw, u16 addr, u8 dev_addr, u16 *data, bool read)
{
    TAVO_DEBUGFUNC();
    s32 status = hw->phy.ops.write_reg(hw, kMmdControl, dev_addr);
    if (status != TAVO_OK)
        return status;
    status = hw->phy.ops.write_reg(hw, kMmdData, addr);
    if (status != TAVO_OK)
        return status;
    status = hw->phy.ops.write_reg(hw, kMmdControl, (u16)(kMmdFunctionData | dev_addr));
    if (status != TAVO_OK)
        return status;
    status = read ? hw->phy.ops.read_reg(hw, kMmdData, data) : hw->phy.ops.write_reg(hw, kMmdData, *data);
    if (status != TAVO_OK)
        return status;
    return hw->phy.ops.write_reg(hw, kMmdControl, 0);
}

// One mPHY access: the data register read into *data or written from it.
s32 AccessMphy(tavo_hw *hw, u32 address, u32 *data, bool read, bool line_override)
{
    if (!tavo_is_mphy_ready(hw))
        return TAVO_E_PHY;
    u32 control = tavo_read_reg(hw, kMphyControl);
    bool acknowledged = false;
    if (control & kMphyRequest) {
        if (!tavo_is_mphy_ready(hw))
            return TAVO_E_PHY;
        control |= kMphyAcknowledge;
        tavo_write_reg(hw, kMphyControl, control);
        acknowledged = true;
    }
    if (!tavo_is_mphy_ready(hw))
        return TAVO_E_PHY;
    control = (control & ~0xFFFFu & ~kMphyLineOverride) | (address & 0xFFFFu);
    if (!read && line_override)
        control |= kMphyLineOverride;
    tavo_write_reg(hw, kMphyControl, control);
    if (!tavo_is_mphy_ready(hw))
        return TAVO_E_PHY;
    if (read)
        *data = tavo_read_reg(hw, kMphyData);
    else
        tavo_write_reg(hw, kMphyData, *data);
    if (acknowledged && !tavo_is_mphy_ready(hw))
        return TAVO_E_PHY;
    tavo_write_reg(hw, kMphyControl, kMphyRequest);
    return TAVO_OK;
}

s32 AccessTlsk(tavo_hw *hw, u32 offset, u16 *data, bool read, bool locked)
{
    TAVO_DEBUGFUNC();
    if (!locked) {
        if (!hw->phy.ops.acquire)
            return TAVO_OK;
        const s32 status = hw->phy.ops.acquire(hw);
        if (status != TAVO_OK)
            return status;
    }
    const u32 command = (offset & 0x1Fu) << 16 | (read ? kTlskReadEnable : *data);
    tavo_write_reg(hw, kTlskControl, command);
    tavo_read_reg(hw, kDeviceStatus);
    tavo_usec_delay(2);
    if (read)
        *data = (u16)tavo_read_reg(hw, kTlskControl);
    if (!locked && hw->phy.ops.release)
        hw->phy.ops.release(hw);
    return TAVO_OK;
}

} // namespace

s32 tavo_read_xmdio_reg(tavo_hw *hw, u16 addr, u8 dev_addr, u16 *data)
{
    if (!data)
        return TAVO_E_PARAM;
    return AccessXmdio(hw, addr, dev_addr, data, true);
}

s32 tavo_write_xmdio_reg(tavo_hw *hw, u16 addr, u8 dev_addr, u16 data)
{
    return AccessXmdio(hw, addr, dev_addr, &data, false);
}

bool tavo_is_mphy_ready(tavo_hw *hw)
{
    if (!(tavo_read_reg(hw, kMphyControl) & kMphyBusy))
        return true;
    tavo_usec_delay(20);
    if (!(tavo_read_reg(hw, kMphyControl) & kMphyBusy))
        return true;
    tavo_usec_delay(20);
    TAVO_DEBUGOUT("%s: ERROR READING mPHY control register, phy is busy.\n");
    return false;
}

s32 tavo_read_phy_reg_mphy(tavo_hw *hw, u32 address, u32 *data)
{
    TAVO_DEBUGFUNC();
    if (!data)
        return TAVO_E_PARAM;
    return AccessMphy(hw, address, data, true, false);
}

s32 tavo_write_phy_reg_mphy(tavo_hw *hw, u32 address, u32 data, bool line_override)
{
    TAVO_DEBUGFUNC();
    return AccessMphy(hw, address, &data, false, line_override);
}

s32 tavo_read_tlsk_reg_generic(tavo_hw *hw, u32 offset, u16 *data)
{
    return data ? AccessTlsk(hw, offset, data, true, false) : TAVO_E_PARAM;
}

s32 tavo_read_tlsk_reg_locked(tavo_hw *hw, u32 offset, u16 *data)
{
    return data ? AccessTlsk(hw, offset, data, true, true) : TAVO_E_PARAM;
}

s32 tavo_write_tlsk_reg_generic(tavo_hw *hw, u32 offset, u16 data)
{
    return AccessTlsk(hw, offset, &data, false, false);
}

s32 tavo_write_tlsk_reg_locked(tavo_hw *hw, u32 offset, u16 data)
{
    return AccessTlsk(hw, offset, &data, false, true);
}

u32 tavo_get_phy_addr_for_yqd_page(u32 page, u32 offset)
{
    return (page >= 768 || offset == 25 || offset == 31) ? 1u : 2u;
}

u32 tavo_get_phy_addr_for_ekw_page(u32 page)
{
    return page >= 768 ? 1u : 2u;
}
