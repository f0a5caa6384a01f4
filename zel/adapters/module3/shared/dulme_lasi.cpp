// The external 10GBASE-T PHY's link alarms (LASI) on the embedded WQ72
// variants: the PHY's start (power-up stall released), reading and clearing the alarms (over-temperature powers the
// PHY down), acting on a link change, enabling the alarms after a reset.
#include "../dulme_device_ids.h"
#include "dulme_api.h"
#include "dulme_osdep.h"
#include "dulme_wq72_api.h"

namespace {

constexpr u32 kVendor = 30, kAn = 7;
constexpr u32 kGlobalSummary = 0xFC00, kChipSummary = 0xFC01, kGlobalAlarm1 = 0xCC00, kFaultMessage = 0xC850,
              kAnSummary = 0xFC00, kAnAlarm = 0xCC01, kAnMask = 0xD401, kGlobalMask1 = 0xD400, kChipMask = 0xFF01,
              kSummaryMask = 0xFF00;
constexpr u16 kHighTemperatureFailure = 0x4000, kDeviceFault = 0x10, kHighTemperatureFault = 0x8007;

s32 SetBits(dulme_hw *hw, u32 reg, u32 device, u16 bits)
{
    u16 value = 0;
    s32 status = hw->phy.ops.read_reg(hw, reg, device, &value);
    if (status != DULME_OK)
        return status;
    return hw->phy.ops.write_reg(hw, reg, device, (u16)(value | bits));
}

s32 PowerDownHot(dulme_hw *hw)
{
    (void)dulme_set_copper_phy_power(hw, false);
    return DULME_ERR_OVER_TEMPERATURE;
}

} // namespace

s32 dulme_get_lasi_ext_t_wq72em(dulme_hw *hw, bool *link_change)
{
    DULME_TRACE();
    *link_change = false;
    u16 value = 0;
    s32 status = hw->phy.ops.read_reg(hw, kGlobalSummary, kVendor, &value);
    if (status != DULME_OK || !(value & 0x1))
        return status;
    status = hw->phy.ops.read_reg(hw, kChipSummary, kVendor, &value);
    if (status != DULME_OK || !(value & (0x1000 | 0x4)))
        return status;
    status = hw->phy.ops.read_reg(hw, kGlobalAlarm1, kVendor, &value);
    if (status != DULME_OK)
        return status;
    if (value & kHighTemperatureFailure)
        return PowerDownHot(hw);
    if (value & kDeviceFault) {
        status = hw->phy.ops.read_reg(hw, kFaultMessage, kVendor, &value);
        if (status != DULME_OK)
            return status;
        if (value == kHighTemperatureFault)
            return PowerDownHot(hw);
    }
    status = hw->phy.ops.read_reg(hw, kAnSummary, kAn, &value);
    if (status != DULME_OK || !(value & 0x200))
        return status;
    status = hw->phy.ops.read_reg(hw, kAnAlarm, kAn, &value);
    if (status != DULME_OK)
        return status;
    *link_change = (value & 0x1) != 0;
    return DULME_OK;
}

s32 dulme_handle_lasi_ext_t_wq72em(dulme_hw *hw)
{
    DULME_TRACE();
    bool change = false;
    const s32 status = dulme_get_lasi_ext_t_wq72em(hw, &change);
    if (status != DULME_OK)
        return status;
    return change ? dulme_setup_internal_phy(hw) : DULME_OK;
}

s32 dulme_enable_lasi_ext_t_wq72em(dulme_hw *hw)
{
    DULME_TRACE();
    bool change = false;
    (void)dulme_get_lasi_ext_t_wq72em(hw, &change);
    s32 status = DULME_OK;
    if (hw->mac.type != zel::dulme::kMacWq72EmA && (status = SetBits(hw, kAnMask, kAn, 0x1)) != DULME_OK)
        return status;
    if ((status = SetBits(hw, kGlobalMask1, kVendor, 0x4010)) != DULME_OK)
        return status;
    if ((status = SetBits(hw, kChipMask, kVendor, 0x1004)) != DULME_OK)
        return status;
    return SetBits(hw, kSummaryMask, kVendor, 0x1);
}

s32 dulme_reset_phy_t_WQ72em(dulme_hw *hw)
{
    DULME_TRACE();
    const s32 status = dulme_reset_phy_generic(hw);
    return status == DULME_OK ? dulme_enable_lasi_ext_t_wq72em(hw) : status;
}

s32 dulme_init_ext_t_wq72em(dulme_hw *hw)
{
    DULME_TRACE();
    u16 value = 0;
    s32 status = hw->phy.ops.read_reg(hw, 0xCC02, 1, &value);
    if (status != DULME_OK || !(value & 0x3))
        return status;
    // The PHY firmware is up: release the power-up stall.
    status = hw->phy.ops.read_reg(hw, 0xC479, kVendor, &value);
    if (status != DULME_OK)
        return status;
    return hw->phy.ops.write_reg(hw, 0xC479, kVendor, (u16)(value & ~0x8000));
}

// Stand-in for the embedded variants' PHY operation set: the generic set,
// identification, and the external 10GBASE-T PHY's alarm and reset slots.
s32 dulme_init_phy_ops_ext_t_wq72em(dulme_hw *hw)
{
    const s32 status = dulme_init_phy_ops_generic(hw);
    (void)dulme_identify_phy(hw);
    if (hw->phy.type == dulme_phy_ext_t) {
        hw->phy.ops.handle_lasi = dulme_handle_lasi_ext_t_wq72em;
        hw->phy.ops.reset = dulme_reset_phy_t_WQ72em;
    }
    return status;
}
