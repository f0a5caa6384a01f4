// Generic PHY services that reach the PHY only through the PHY table's
// register slots, so that one routine serves every register road.
#include "tavo_phy_power.h"

#include "tavo_api.h"
#include "tavo_osdep.h"
#include "tavo_regs.h"

namespace {

constexpr u32 kTavoPhyPowerControl = 0;
constexpr u16 kControlLoopback = 0x4000;
constexpr u32 kTavoPhyPowerGigabitControl = 9;
constexpr u16 kTavoPhyPowerManualMasterSlave = 0x1000;
constexpr u16 kMaster = 0x0800;
constexpr u32 kPortConfig = 16;
constexpr u16 kSmartSpeed = 0x0080;
constexpr u32 kPowerManagement = 25;
constexpr u16 kTavoPhyPowerD3Lplu = 0x0004;
constexpr u32 kDspReset = 30;
constexpr u32 kManageabilityPhyResetBlock = 0x00040000;
constexpr u32 kEkwPortStatus = 17;
constexpr u32 kEkwStallRegister = 0x6110; // page 776, register 16

enum : u32 { kSmartSpeedOn = 1, kSmartSpeedOff = 2 };
enum : u32 { kMasterSlaveMaster = 1, kMasterSlaveSlave = 2, kMasterSlaveAuto = 3 };

struct ScriptWrite {
    u32 offset;
    u16 value;
};
constexpr ScriptWrite kZgq3Script[] = {
    {0x2F5B, 0x9018}, {0x2F52, 0x0000}, {0x2FB1, 0x8B24}, {0x2FB2, 0xF8F0}, {0x2010, 0x10B0}, {0x2011, 0x0000},
    {0x20DD, 0x249A}, {0x20DE, 0x00D3}, {0x28B4, 0x04CE}, {0x2F70, 0x29E4}, {0x0000, 0x0140}, {0x1F30, 0x1606},
    {0x1F31, 0xB814}, {0x1F35, 0x002A}, {0x1F3E, 0x0067}, {0x1F54, 0x0065}, {0x1F55, 0x002A}, {0x1F56, 0x002A},
    {0x1F72, 0x3FB0}, {0x1F76, 0xC0FF}, {0x1F77, 0x1DEC}, {0x1F78, 0xF9EF}, {0x1F79, 0x0210}, {0x1895, 0x0003},
    {0x1796, 0x0008}, {0x1798, 0xD008}, {0x1898, 0xD918}, {0x187A, 0x0800}, {0x0019, 0x008D}, {0x001B, 0x2080},
    {0x0014, 0x0045}, {0x0000, 0x1340},
};
static_assert(sizeof(kZgq3Script) / sizeof(kZgq3Script[0]) == 32, "the script has 32 writes");

// Register 16 with the SmartSpeed bit set or cleared.
s32 SetSmartSpeed(tavo_hw *hw, bool on)
{
    u16 data = 0;
    const s32 status = hw->phy.ops.read_reg(hw, kPortConfig, &data);
    if (status != TAVO_OK)
        return status;
    data = on ? (u16)(data | kSmartSpeed) : (u16)(data & ~kSmartSpeed);
    return hw->phy.ops.write_reg(hw, kPortConfig, data);
}

} // namespace

s32 tavo_get_cfg_done_generic(tavo_hw *)
{
    TAVO_DEBUGFUNC();
    tavo_msec_delay(10);
    return TAVO_OK;
}

s32 tavo_check_reset_block_generic(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    return (tavo_read_reg(hw, TAVO_MANC) & kManageabilityPhyResetBlock) ? TAVO_BLK_PHY_RESET : TAVO_OK;
}

s32 tavo_phy_reset_dsp_generic(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    if (!hw->phy.ops.write_reg)
        return TAVO_OK;
    const s32 status = hw->phy.ops.write_reg(hw, kDspReset, 0x00C1);
    if (status != TAVO_OK)
        return status;
    return hw->phy.ops.write_reg(hw, kDspReset, 0);
}

s32 tavo_set_d3_lplu_state_generic(tavo_hw *hw, bool active)
{
    TAVO_DEBUGFUNC();
    if (!hw->phy.ops.read_reg)
        return TAVO_OK;
    u16 data = 0;
    s32 status = hw->phy.ops.read_reg(hw, kPowerManagement, &data);
    if (status != TAVO_OK)
        return status;
    if (active) {
        // Only where every speed up to 100 Mb/s is advertised (with or
        // without 1000 full), or just the two 10 Mb/s ones.
        const u16 advertised = hw->phy.advertised_speeds;
        if (advertised != 0x000F && advertised != 0x002F && advertised != 0x0003)
            return TAVO_OK;
        status = hw->phy.ops.write_reg(hw, kPowerManagement, (u16)(data | kTavoPhyPowerD3Lplu));
        if (status != TAVO_OK)
            return status;
        return SetSmartSpeed(hw, false);
    }
    status = hw->phy.ops.write_reg(hw, kPowerManagement, (u16)(data & ~kTavoPhyPowerD3Lplu));
    if (status != TAVO_OK)
        return status;
    if (hw->phy.smart_speed == kSmartSpeedOn)
        return SetSmartSpeed(hw, true);
    if (hw->phy.smart_speed == kSmartSpeedOff)
        return SetSmartSpeed(hw, false);
    return status;
}

s32 tavo_set_master_slave_mode(tavo_hw *hw)
{
    u16 data = 0;
    const s32 status = hw->phy.ops.read_reg(hw, kTavoPhyPowerGigabitControl, &data);
    if (status != TAVO_OK)
        return status;
    if (!(data & kTavoPhyPowerManualMasterSlave))
        hw->phy.initial_master_slave = kMasterSlaveAuto;
    else
        hw->phy.initial_master_slave = (data & kMaster) ? kMasterSlaveMaster : kMasterSlaveSlave;
    switch (hw->phy.master_slave) {
    case kMasterSlaveMaster:
        data |= kTavoPhyPowerManualMasterSlave | kMaster;
        break;
    case kMasterSlaveSlave:
        data = (u16)((data | kTavoPhyPowerManualMasterSlave) & ~kMaster);
        break;
    case kMasterSlaveAuto:
        data &= (u16)~kTavoPhyPowerManualMasterSlave;
        break;
    default:
        break;
    }
    return hw->phy.ops.write_reg(hw, kTavoPhyPowerGigabitControl, data);
}

s32 tavo_phy_init_script_zgq3(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    TAVO_DEBUGOUT("%s: Running ZGQ 3 PHY init script\n");
    for (const ScriptWrite &write : kZgq3Script)
        hw->phy.ops.write_reg(hw, write.offset, write.value);
    return TAVO_OK;
}

s32 tavo_link_stall_workaround_ekw(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    if (hw->phy.type != tavo_phy_ekw)
        return TAVO_OK;
    u16 data = 0;
    hw->phy.ops.read_reg(hw, kTavoPhyPowerControl, &data); // a PHY in loopback is not stalled
    if (data & kControlLoopback)
        return TAVO_OK;
    s32 status = hw->phy.ops.read_reg(hw, kEkwPortStatus, &data);
    if (status != TAVO_OK)
        return status;
    if ((data & 0xCC00) != 0x8C00)
        return TAVO_OK;
    tavo_msec_delay(200);
    status = hw->phy.ops.write_reg(hw, kEkwStallRegister, 0x0404);
    if (status != TAVO_OK)
        return status;
    return hw->phy.ops.write_reg(hw, kEkwStallRegister, 0x0400);
}
