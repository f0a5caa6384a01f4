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
        u16 id1 = 0, id2 = 0;
        status = hw->phy.ops.read_reg(hw, kPhyId1, &id1);
        if (status != TAVO_OK)
            return status;
        tavo_usec_delay(20);
        status = hw->phy.ops.read_reg(hw, kPhyId2, &id2);
        if (status != TAVO_OK)
            return status;
        hw->phy.id = (u32)id1 << 16 | (id2 & 0xFFF0u);
        hw->phy.revision = id2 & 0xFu;
        if (hw->phy.id != 0 && hw->phy.id != 0xFFFFFFF0u)
            break;
    }
    return status;
}

s32 tavo_determine_phy_address(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    for (u32 address = 0; address < 8; address++) {
        hw->phy.addr = address;
        for (u32 attempt = 0; attempt < 10; attempt++) {
            tavo_get_phy_id(hw);
            const tavo_phy_type type = tavo_get_phy_type_from_id(hw->phy.id);
            if (type != tavo_phy_unknown) {
                hw->phy.type = type;
                return TAVO_OK;
            }
            tavo_msec_delay(1);
        }
    }
    hw->phy.id = 0;
    hw->phy.type = tavo_phy_unknown;
    return TAVO_E_NO_PHY;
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
    return hw->phy.ops.get_cfg_done ? hw->phy.ops.get_cfg_done(hw) : TAVO_OK;
}

s32 tavo_phy_sw_reset_generic(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    u16 control = 0;
    s32 status = tavo_read_phy_reg(hw, kPhyControl, &control);
    if (status != TAVO_OK)
        return status;
    status = tavo_write_phy_reg(hw, kPhyControl, (u16)(control | kPhyControlReset));
    tavo_usec_delay(1);
    return status;
}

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
