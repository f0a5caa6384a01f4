// The PHY table's generic defaults (null operations, each kind of slot with
// its own), and the two generic PHY services the generic MAC link code uses:
// the link poll on PHY status and the downshift check.
#include "tavo_api.h"
#include "tavo_osdep.h"

namespace {

constexpr u32 kTavoPhyGenericPhyStatus = 1;
constexpr u16 kPhyStatusLink = 0x0004;
constexpr u32 kPhySpecificStatus = 17;
constexpr u16 kPhySpecificDownshift = 0x0020;
constexpr u32 kPhyExtendedStatus = 19;
constexpr u16 kPhyExtendedDownshift = 0x8000;

s32 tavo_null_set_page(tavo_hw *, u16)
{
    TAVO_DEBUGFUNC();
    return TAVO_OK;
}

s32 tavo_null_read_reg(tavo_hw *, u32, u16 *)
{
    TAVO_DEBUGFUNC();
    return TAVO_OK;
}

s32 tavo_null_lplu_state(tavo_hw *, bool)
{
    TAVO_DEBUGFUNC();
    return TAVO_OK;
}

s32 tavo_null_write_reg(tavo_hw *, u32, u16)
{
    TAVO_DEBUGFUNC();
    return TAVO_OK;
}

s32 tavo_read_i2c_byte_null(tavo_hw *, u8, u8, u8 *)
{
    TAVO_DEBUGFUNC();
    return TAVO_OK;
}

s32 tavo_write_i2c_byte_null(tavo_hw *, u8, u8, u8)
{
    TAVO_DEBUGFUNC();
    return TAVO_OK;
}

void Wait(u32 usec_interval)
{
    if (usec_interval < 1000)
        tavo_usec_delay(usec_interval);
    else
        tavo_msec_delay(usec_interval / 1000);
}

} // namespace

void tavo_null_phy_generic(tavo_hw *)
{
    TAVO_DEBUGFUNC();
}

void tavo_init_phy_ops_generic(tavo_hw *hw)
{
    tavo_phy_operations &phy = hw->phy.ops;
    phy.init_params = tavo_null_ops_generic;
    phy.acquire = tavo_null_ops_generic;
    phy.cfg_on_link_up = tavo_null_ops_generic;
    phy.check_polarity = tavo_null_ops_generic;
    phy.check_reset_block = tavo_null_ops_generic;
    phy.commit = tavo_null_ops_generic;
    phy.force_speed_duplex = tavo_null_ops_generic;
    phy.get_cfg_done = tavo_null_ops_generic;
    phy.get_cable_length = tavo_null_ops_generic;
    phy.get_info = tavo_null_ops_generic;
    phy.set_page = tavo_null_set_page;
    phy.read_reg = tavo_null_read_reg;
    phy.read_reg_locked = tavo_null_read_reg;
    phy.read_reg_page = tavo_null_read_reg;
    phy.release = tavo_null_phy_generic;
    phy.reset = tavo_null_ops_generic;
    phy.set_d0_lplu_state = tavo_null_lplu_state;
    phy.set_d3_lplu_state = tavo_null_lplu_state;
    phy.write_reg = tavo_null_write_reg;
    phy.write_reg_locked = tavo_null_write_reg;
    phy.write_reg_page = tavo_null_write_reg;
    phy.power_up = tavo_null_phy_generic;
    phy.power_down = tavo_null_phy_generic;
    phy.read_i2c_byte = tavo_read_i2c_byte_null;
    phy.write_i2c_byte = tavo_write_i2c_byte_null;
}

s32 tavo_phy_has_link_generic(tavo_hw *hw, u32 iterations, u32 usec_interval, bool *link)
{
    TAVO_DEBUGFUNC();
    if (!hw->phy.ops.read_reg)
        return TAVO_OK;
    s32 status = TAVO_OK;
    u32 pass = 0;
    for (; pass < iterations; pass++) {
        // One read a pass: the link bit latches low, so a drop since the
        // last read shows; only a failed read is tried once more.
        u16 phy_status = 0;
        status = hw->phy.ops.read_reg(hw, kTavoPhyGenericPhyStatus, &phy_status);
        if (status != TAVO_OK) {
            Wait(usec_interval);
            status = hw->phy.ops.read_reg(hw, kTavoPhyGenericPhyStatus, &phy_status);
        }
        if (status != TAVO_OK) {
            // A failed read tells nothing about the link.
            if (link)
                *link = false;
            return status;
        }
        if (phy_status & kPhyStatusLink)
            break;
        Wait(usec_interval);
    }
    if (link)
        *link = pass < iterations;
    return status;
}

s32 tavo_check_downshift_generic(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    u32 reg;
    u16 bit;
    switch (hw->phy.type) {
    case tavo_phy_m88:
    case tavo_phy_ggzq83:
    case tavo_phy_yqd:
    case tavo_phy_ekw:
    case tavo_phy_vt70q:
        reg = kPhySpecificStatus;
        bit = kPhySpecificDownshift;
        break;
    case tavo_phy_zgq:
    case tavo_phy_zgq_2:
    case tavo_phy_zgq_3:
        reg = kPhyExtendedStatus;
        bit = kPhyExtendedDownshift;
        break;
    default:
        hw->phy.speed_downshifted = false;
        return TAVO_OK;
    }
    u16 data = 0;
    const s32 status = tavo_read_phy_reg(hw, reg, &data);
    if (status != TAVO_OK)
        return status;
    hw->phy.speed_downshifted = (data & bit) != 0;
    return TAVO_OK;
}
