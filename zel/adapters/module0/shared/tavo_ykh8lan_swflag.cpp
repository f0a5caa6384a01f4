// The chipset LANs' arbitration with the management firmware and the
// hardware: the software flag in the extended configuration control
// register, the firmware's block on PHY resets, the PHY's extended (EMI)
// registers, the gate on the PHY's automatic configuration, and the start-up
// flow that makes a WKH PHY reachable again (the LANPHYPC power cycle).
#include "tavo_api.h"
#include "tavo_osdep.h"
#include "tavo_regs.h"
#include "tavo_ykh8lan.h"

namespace {

constexpr u32 kFlagBusyPolls = 100;     // 1 ms each: software holds the flag
constexpr u32 kFlagGrantPolls = 1000;   // 1 ms each: firmware or hardware holds it
constexpr u32 kResetBlockPolls = 31;    // 10 ms each
constexpr u32 kLanphypcDonePolls = 20;  // 5 ms each, after a first poll
constexpr u32 kPhyIdRounds = 2;
constexpr u16 kPhyIdHigh = 2, kPhyIdLow = 3;
constexpr u16 kForceSmbusPhy = 0x0001; // PHY (769, 23) bit 0
constexpr u16 kLpiDisableBit = 0x1000; // PHY (772, 20) bit 12

void LogMutex(bool acquire)
{
    ZelMaskedDebugPrint(ZEL_DEBUG_SHARED_CODE, acquire ? "Shared code requesting mutex acquire, we ignore"
                                                       : "Shared code requesting mutex release, we ignore");
}

bool FirmwareValid(tavo_hw *hw)
{
    return (tavo_read_reg(hw, TAVO_FWSM) & TAVO_FWSM_FW_VALID) != 0;
}

// Whether the firmware may hold the PHY's SMBus: a firmware state that
// cannot be read does not say it is absent, and the SMBus is not taken.
bool FirmwareMayHoldSmbus(tavo_hw *hw)
{
    u32 fwsm = 0;
    return !tavo_read_reg_checked(hw, TAVO_FWSM, &fwsm) || (fwsm & TAVO_FWSM_FW_VALID) != 0;
}

} // namespace

s32 tavo_acquire_swflag_ykh8lan(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    LogMutex(true);
    u32 control = tavo_read_swflag_word(hw);
    for (u32 round = 0; (control & TAVO_EXTCNF_CTRL_SWFLAG) && round < kFlagBusyPolls; round++) {
        tavo_msec_delay(1);
        control = tavo_read_swflag_word(hw);
    }
    if (control & TAVO_EXTCNF_CTRL_SWFLAG) {
        TAVO_DEBUGOUT("%s: SW has already locked the resource.\n");
        LogMutex(false);
        return TAVO_E_CONFIG;
    }
    tavo_write_reg(hw, TAVO_EXTCNF_CTRL, control | TAVO_EXTCNF_CTRL_SWFLAG);
    for (u32 round = 0; round < kFlagGrantPolls; round++) {
        control = tavo_read_reg(hw, TAVO_EXTCNF_CTRL);
        if (control & TAVO_EXTCNF_CTRL_SWFLAG)
            return TAVO_OK;
        tavo_msec_delay(1);
    }
    TAVO_DEBUGOUT("%s: Failed to acquire the semaphore, FW or HW has it: FWSM=0x%8.8x EXTCNF_CTRL=0x%8.8x)\n",
                  (unsigned)tavo_read_reg(hw, TAVO_FWSM), (unsigned)control);
    // The request is taken back over the word as it stands: a last poll
    // that failed would write 0 over the register's other bits.
    if (tavo_read_reg_given_back(hw, TAVO_EXTCNF_CTRL, &control))
        tavo_write_reg_given_back(hw, TAVO_EXTCNF_CTRL, control & ~TAVO_EXTCNF_CTRL_SWFLAG);
    LogMutex(false);
    return TAVO_E_CONFIG;
}

void tavo_release_swflag_ykh8lan(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    // A word that cannot be read is read again: its 0 would show the flag
    // already given back and leave it held.
    u32 control = 0;
    const bool read = tavo_read_reg_given_back(hw, TAVO_EXTCNF_CTRL, &control) != 0;
    if (control & TAVO_EXTCNF_CTRL_SWFLAG)
        tavo_write_reg(hw, TAVO_EXTCNF_CTRL, control & ~TAVO_EXTCNF_CTRL_SWFLAG);
    else if (read)
        TAVO_DEBUGOUT("%s: Semaphore unexpectedly released by sw/fw/hw\n");
    LogMutex(false);
}

s32 tavo_check_reset_block_ykh8lan(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    if (hw->phy.reset_disable)
        return TAVO_BLK_PHY_RESET;
    for (u32 round = 0; round < kResetBlockPolls; round++) {
        if (tavo_read_reg(hw, TAVO_FWSM) & TAVO_YKH_FWSM_RSPCIPHY)
            return TAVO_OK;
        tavo_msec_delay(10);
    }
    return TAVO_BLK_PHY_RESET;
}

s32 __tavo_access_emi_reg_locked(tavo_hw *hw, u16 address, u16 *data, bool read)
{
    TAVO_DEBUGFUNC();
    if (!data || !hw->phy.ops.write_reg_locked || !hw->phy.ops.read_reg_locked)
        return TAVO_E_PARAM;
    s32 status = hw->phy.ops.write_reg_locked(hw, TAVO_YKH_PHY_EMI_ADDRESS, address);
    if (status != TAVO_OK)
        return status;
    return read ? hw->phy.ops.read_reg_locked(hw, TAVO_YKH_PHY_EMI_DATA, data)
                : hw->phy.ops.write_reg_locked(hw, TAVO_YKH_PHY_EMI_DATA, *data);
}

s32 tavo_read_emi_reg_locked(tavo_hw *hw, u16 address, u16 *data)
{
    TAVO_DEBUGFUNC();
    return __tavo_access_emi_reg_locked(hw, address, data, true);
}

s32 tavo_write_emi_reg_locked(tavo_hw *hw, u16 address, u16 data)
{
    TAVO_DEBUGFUNC();
    return __tavo_access_emi_reg_locked(hw, address, &data, false);
}

void tavo_gate_hw_phy_config_ykh8lan(tavo_hw *hw, bool gate)
{
    TAVO_DEBUGFUNC();
    if (hw->mac.type < tavo_wkh2lan)
        return;
    tavo_modify_reg(hw, TAVO_EXTCNF_CTRL, TAVO_YKH_EXTCNF_CTRL_GATE_PHY_CFG,
                            gate ? TAVO_YKH_EXTCNF_CTRL_GATE_PHY_CFG : 0);
}

void tavo_toggle_lanphypc_wkh_gwq(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    tavo_modify_reg(hw, TAVO_YKH_NVM_EXT_CONFIG3, TAVO_YKH_NVM_EXT_CONFIG3_PHY_CFG_MASK,
                            TAVO_YKH_NVM_EXT_CONFIG3_PHY_CFG_50MS);

    // A device control that cannot be read is not toggled: written over
    // the failed read, it would lose its speed, duplex and link bits.
    u32 ctrl = 0;
    if (tavo_read_reg_checked(hw, TAVO_CTRL, &ctrl)) {
        ctrl |= TAVO_YKH_CTRL_LANPHYPC_OVERRIDE;
        ctrl &= ~TAVO_YKH_CTRL_LANPHYPC_VALUE;
        tavo_write_reg(hw, TAVO_CTRL, ctrl);
        tavo_write_flush(hw);
        tavo_msec_delay(1);
        ctrl &= ~(TAVO_YKH_CTRL_LANPHYPC_OVERRIDE | TAVO_YKH_CTRL_LANPHYPC_VALUE);
        tavo_write_reg(hw, TAVO_CTRL, ctrl);
        tavo_write_flush(hw);
    }

    if (hw->mac.type < tavo_wkh_gwq) {
        tavo_msec_delay(50);
        return;
    }
    // A counter of 20 tested before each decrement: at most 21 waits.
    u32 count = kLanphypcDonePolls;
    do {
        tavo_msec_delay(5);
    } while (!(tavo_read_reg(hw, TAVO_CTRL_EXT) & TAVO_YKH_CTRL_EXT_LANPHYPC_DONE) && count--);
    tavo_msec_delay(30);
}

bool tavo_phy_is_accessible_wkhlan(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    tavo_phy_info &phy = hw->phy;
    u32 id = 0;
    u16 high = 0, low = 0;
    s32 status = TAVO_OK;
    for (u32 round = 0; round < kPhyIdRounds; round++) {
        status = phy.ops.read_reg_locked(hw, kPhyIdHigh, &high);
        if (status != TAVO_OK || high == 0xFFFF)
            continue;
        id = (u32)high << 16;
        status = phy.ops.read_reg_locked(hw, kPhyIdLow, &low);
        if (status != TAVO_OK || low == 0xFFFF) {
            id = 0;
            continue;
        }
        id |= (u32)(low & 0xFFF0u);
        break;
    }
    bool accessible = false;
    if (phy.id) {
        if (phy.id == id)
            accessible = true;
    } else if (id) {
        phy.id = id;
        phy.revision = low & 0xFu;
        accessible = true;
    }
    if (!accessible) {
        if (hw->mac.type < tavo_wkh_gwq) {
            phy.ops.release(hw);
            status = tavo_set_mdio_slow_mode_ekw(hw);
            if (status == TAVO_OK)
                status = tavo_get_phy_id(hw);
            phy.ops.acquire(hw);
            if (status != TAVO_OK)
                return false;
        } else if (status != TAVO_OK || id == 0) {
            return false;
        }
        // From generation 24 on a readable but different ID counts as reachable.
    }
    if (hw->mac.type >= tavo_wkh_gwq && !FirmwareMayHoldSmbus(hw)) {
        u16 smbus = 0;
        if (phy.ops.read_reg_locked(hw, TAVO_YKH_PHY_CTRL_SMBUS, &smbus) == TAVO_OK)
            phy.ops.write_reg_locked(hw, TAVO_YKH_PHY_CTRL_SMBUS, (u16)(smbus & ~kForceSmbusPhy));
        tavo_modify_reg(hw, TAVO_CTRL_EXT, TAVO_YKH_CTRL_EXT_FORCE_SMBUS, 0);
    }
    return true;
}

s32 tavo_init_phy_workarounds_wkhlan(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    const tavo_mac_type type = hw->mac.type;
    const bool firmware_valid = FirmwareValid(hw);
    tavo_gate_hw_phy_config_ykh8lan(hw, true);

    s32 status = hw->phy.ops.acquire(hw);
    if (status != TAVO_OK) {
        TAVO_DEBUGOUT("%s: Failed to initialize PHY flow\n");
    } else {
        bool toggle = true;
        if (type >= tavo_wkh_gwq) {
            if (tavo_phy_is_accessible_wkhlan(hw)) {
                toggle = false;
            } else {
                tavo_modify_reg(hw, TAVO_CTRL_EXT, 0, TAVO_YKH_CTRL_EXT_FORCE_SMBUS);
                tavo_msec_delay(50);
            }
        }
        if (toggle && type >= tavo_wkh2lan && tavo_phy_is_accessible_wkhlan(hw))
            toggle = false;
        if (toggle && type == tavo_wkhlan && firmware_valid)
            toggle = false;

        bool released = false;
        if (toggle) {
            if (hw->phy.ops.check_reset_block(hw) != TAVO_OK) {
                TAVO_DEBUGOUT("%s: Required LANPHYPC toggle blocked by ME\n");
                status = TAVO_E_PHY;
            } else {
                tavo_toggle_lanphypc_wkh_gwq(hw);
                if (type < tavo_wkh_gwq) {
                    hw->phy.ops.release(hw);
                    released = true;
                } else if (tavo_phy_is_accessible_wkhlan(hw)) {
                    status = TAVO_OK;
                } else {
                    tavo_modify_reg(hw, TAVO_CTRL_EXT, TAVO_YKH_CTRL_EXT_FORCE_SMBUS, 0);
                    status = tavo_phy_is_accessible_wkhlan(hw) ? TAVO_OK : TAVO_E_PHY;
                }
            }
        }
        if (!released) {
            // Without firmware the LPI disable is lifted whatever the flow's
            // result; the result still decides what follows the release.
            if (type >= tavo_wkh_gwq && !firmware_valid) {
                tavo_msec_delay(1);
                u16 lpi = 0;
                if (hw->phy.ops.read_reg_locked(hw, TAVO_YKH_LPI_CONTROL, &lpi) == TAVO_OK && (lpi & kLpiDisableBit))
                    hw->phy.ops.write_reg_locked(hw, TAVO_YKH_LPI_CONTROL, (u16)(lpi & ~kLpiDisableBit));
            }
            hw->phy.ops.release(hw);
        }
        if (status == TAVO_OK && hw->phy.ops.check_reset_block(hw) == TAVO_OK) {
            status = tavo_phy_hw_reset_generic(hw);
            if (status == TAVO_OK)
                status = hw->phy.ops.check_reset_block(hw);
        }
    }
    if (type == tavo_wkh2lan && !firmware_valid) {
        tavo_msec_delay(10);
        tavo_gate_hw_phy_config_ykh8lan(hw, false);
    }
    return status;
}
