// The PHY's identity and address, its hardware and software resets, and
// copper power up and down.
#include "tavo_api.h"
#include "tavo_osdep.h"
#include "tavo_phy_ids.h"
#include "tavo_regs.h"

namespace {

constexpr u32 kPhyControl = 0;
constexpr u16 kPhyControlReset = 0x8000;
constexpr u16 kPhyControlPowerDown = 0x0800;
constexpr u32 kPhyId1 = 2;
constexpr u32 kPhyId2 = 3;
constexpr u32 kM88EmulationRegister = 24;
constexpr u16 kM88EmulationValue = 0x4104;

} // namespace

// ---- PHY identity ----

tavo_phy_type tavo_get_phy_type_from_id(u32 id)
{
#define TAVO_PHY_ID_CASE(name, value, type)                                                                            \
    case value:                                                                                                        \
        return type;
    switch (id) {
        TAVO_PHY_IDS(TAVO_PHY_ID_CASE)
    default:
        return tavo_phy_unknown;
    }
#undef TAVO_PHY_ID_CASE
}

tavo_phy_type tavo_get_maker_phy_type(u32 id)
{
    return tavo_is_paged_m88(id) ? tavo_phy_m88 : tavo_get_phy_type_from_id(id);
}

bool tavo_is_paged_m88(u32 id)
{
    switch (id) {
    case TAVO_PHY_ID_M88_PAGED_A:
    case TAVO_PHY_ID_M88_PAGED_B:
    case TAVO_PHY_ID_M88_PAGED_C:
    case TAVO_PHY_ID_M88_PAGED_D:
    case TAVO_PHY_ID_M88_PAGED_E:
    case TAVO_PHY_ID_M88_PAGED_F:
        return true;
    default:
        return false;
    }
}

s32 tavo_get_phy_id(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    if (!hw->phy.ops.read_reg)
        return TAVO_OK;
    s32 status = TAVO_OK;
    for (u32 attempt = 0; attempt < 2; attempt++) {
        u16 data = 0;
        status = hw->phy.ops.read_reg(hw, kPhyId1, &data);
        if (status != TAVO_OK)
            return status;
        hw->phy.id = (u32)data << 16;
        tavo_usec_delay(20);
        status = hw->phy.ops.read_reg(hw, kPhyId2, &data);
        if (status != TAVO_OK)
            return status;
        hw->phy.id |= (u32)(data & 0xFFF0u);
        hw->phy.revision = data & 0xFu;
        if (hw->phy.id != 0 && hw->phy.id != 0xFFFFFFF0u)
            break;
    }
    return status;
}

// Scans addresses 0-7, ten identifier reads each, for a PHY the classifier
// knows; the address stays at the PHY found (or at 7).
s32 tavo_determine_phy_address_by(tavo_hw *hw, tavo_phy_type (*classify)(u32 id))
{
    hw->phy.id = 0;
    for (u32 address = 0; address < 8; address++) {
        hw->phy.addr = address;
        for (u32 attempt = 0; attempt < 10; attempt++) {
            tavo_get_phy_id(hw);
            if (classify(hw->phy.id) != tavo_phy_unknown)
                return TAVO_OK;
            tavo_msec_delay(1);
        }
    }
    return TAVO_E_NO_PHY;
}

s32 tavo_determine_phy_address(tavo_hw *hw)
{
    return tavo_determine_phy_address_by(hw, tavo_get_phy_type_from_id);
}

s32 tavo_phy_hw_reset_generic(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    if (hw->phy.ops.check_reset_block && hw->phy.ops.check_reset_block(hw) != TAVO_OK)
        return TAVO_OK;
    s32 status = tavo_acquire_phy(hw);
    if (status != TAVO_OK)
        return status;
    const u32 ctrl = tavo_read_reg(hw, TAVO_CTRL);
    tavo_write_reg(hw, TAVO_CTRL, ctrl | TAVO_CTRL_PHY_RST);
    tavo_write_flush(hw);
    tavo_usec_delay(hw->phy.reset_delay_usec);
    tavo_write_reg(hw, TAVO_CTRL, ctrl);
    tavo_write_flush(hw);
    tavo_usec_delay(150);
    tavo_release_phy(hw);
    status = hw->phy.ops.get_cfg_done ? hw->phy.ops.get_cfg_done(hw) : TAVO_OK;
    if (hw->mac.emulation_device && hw->phy.id == TAVO_PHY_ID_M88_EMULATION_FIX)
        status = tavo_write_phy_reg(hw, kM88EmulationRegister, kM88EmulationValue);
    return status;
}

s32 tavo_phy_sw_reset_generic(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    u16 control = 0;
    if (!hw->phy.ops.read_reg)
        return TAVO_OK;
    s32 status = tavo_read_phy_reg(hw, kPhyControl, &control);
    if (status != TAVO_OK)
        return status;
    status = tavo_write_phy_reg(hw, kPhyControl, (u16)(control | kPhyControlReset));
    if (status != TAVO_OK)
        return status;
    tavo_usec_delay(1);
    return TAVO_OK;
}

// Power up and down change bit 11 of the control register; a control
// register that cannot be read is left alone rather than overwritten with a
// value nobody read.
void tavo_power_up_phy_copper(tavo_hw *hw)
{
    u16 control = 0;
    if (tavo_read_phy_reg(hw, kPhyControl, &control) == TAVO_OK)
        tavo_write_phy_reg(hw, kPhyControl, (u16)(control & ~kPhyControlPowerDown));
}

void tavo_power_down_phy_copper(tavo_hw *hw)
{
    u16 control = 0;
    if (tavo_read_phy_reg(hw, kPhyControl, &control) == TAVO_OK)
        tavo_write_phy_reg(hw, kPhyControl, (u16)(control | kPhyControlPowerDown));
    tavo_msec_delay(1);
}
