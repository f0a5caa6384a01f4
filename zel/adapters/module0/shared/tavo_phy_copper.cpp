// Copper link set-up over the PHY table's slots: autonegotiation with its
// advertisement and wait, forced speed and duplex per PHY kind, and each
// kind's preparation before the generic set-up looks for link.
#include "tavo_phy_copper.h"

#include "tavo_api.h"
#include "tavo_osdep.h"
#include "tavo_phy_ids.h"
#include "tavo_phy_power.h"
#include "tavo_regs.h"

namespace {

constexpr u32 kControl = 0;
constexpr u16 kControlSpeed100 = 0x2000;
constexpr u16 kControlAutoneg = 0x1000;
constexpr u16 kControlRestart = 0x0200;
constexpr u16 kControlFullDuplex = 0x0100;
constexpr u16 kControlSpeed1000 = 0x0040;
constexpr u32 kStatus = 1;
constexpr u16 kStatusAutonegComplete = 0x0020;
constexpr u32 kAdvertisement = 4;
constexpr u16 kAdvertiseSpeeds = 0x01E0;
constexpr u16 kPause = 0x0400;
constexpr u16 kAsmDir = 0x0800;
constexpr u32 kGigabitControl = 9;
constexpr u16 kGigabitFull = 0x0200;
constexpr u16 kGigabitHalf = 0x0100;
constexpr u16 kManualMasterSlave = 0x1000;
constexpr u32 kXmdio2500Control = 0x70020; // device 7, register 0x20
constexpr u16 kAdvertise2500Full = 0x0080;

// M88.
constexpr u32 kTavoPhyCopperM88SpecificControl = 16;
constexpr u16 kM88Crossover = 0x0060;
constexpr u32 kM88CrossoverShift = 5;
constexpr u16 kM88PolarityReversalOff = 0x0002;
constexpr u16 kM88Bit11 = 0x0800;
constexpr u32 kM88ExtendedControl = 20;
constexpr u32 kM88VendorAddress = 29;
constexpr u32 kM88VendorData = 30;
// ZGQ.
constexpr u32 kZgqPortConfig = 16;
constexpr u16 kZgqSmartSpeed = 0x0080;
constexpr u32 kZgqPortControl = 18;
constexpr u16 kZgqAutoCrossover = 0x1000;
constexpr u16 kZgqForceMdix = 0x2000;
// ZV17 class.
constexpr u32 kZv17Config = 22;
constexpr u32 kZv17Control2 = 18;
// ZFQ.
constexpr u32 kTavoPhyCopperZfqModeControl = 28;

// Device control bits.
constexpr u32 kCtrlFullDuplex = 0x00000001;
constexpr u32 kCtrlAutoSpeed = 0x00000020;
constexpr u32 kCtrlSpeed100 = 0x00000100;
constexpr u32 kCtrlSpeed1000 = 0x00000200;
constexpr u32 kCtrlForceSpeed = 0x00000800;
constexpr u32 kCtrlForceDuplex = 0x00001000;

constexpr u32 kForcedLinkPolls = 20;
constexpr u32 kForcedLinkInterval = 100000;

enum : u8 { kMdi = 1, kMdix = 2, kMdiAuto = 3 };

bool IsM88LateId(u32 id)
{
    return TAVO_PHY_IS_M88_GEN2(id) || id == TAVO_PHY_ID_JQ40 || id == TAVO_PHY_ID_JQ63;
}

// Register read-modify-write over the slots; failures end it.
s32 Modify(tavo_hw *hw, u32 reg, u16 clear, u16 set, u16 *result = nullptr)
{
    u16 data = 0;
    s32 status = hw->phy.ops.read_reg(hw, reg, &data);
    if (status != TAVO_OK)
        return status;
    data = (u16)((data & ~clear) | set);
    if (result)
        *result = data;
    return hw->phy.ops.write_reg(hw, reg, data);
}

s32 Commit(tavo_hw *hw, const char *routine)
{
    const s32 status = tavo_phy_commit(hw);
    if (status != TAVO_OK)
        TAVO_DEBUGOUT_AS(routine, "%s: Error committing the PHY changes\n");
    return status;
}

// The common tail of the forcing routines: register 0 read, the forcing
// step, register 0 written.
s32 ForceControl(tavo_hw *hw)
{
    u16 control = 0;
    s32 status = hw->phy.ops.read_reg(hw, kControl, &control);
    if (status != TAVO_OK)
        return status;
    tavo_phy_force_speed_duplex_setup(hw, &control);
    return hw->phy.ops.write_reg(hw, kControl, control);
}

// The wait of the ZGQ, ZFQ and ZV17 forcing routines.
s32 WaitForcedLink(tavo_hw *hw, const char *routine, const char *message)
{
    if (!hw->phy.wait_for_autoneg)
        return TAVO_OK;
    TAVO_DEBUGOUT_AS(routine, message);
    bool link = false;
    s32 status = tavo_phy_has_link_generic(hw, kForcedLinkPolls, kForcedLinkInterval, &link);
    if (status != TAVO_OK)
        return status;
    if (!link)
        TAVO_DEBUGOUT_AS(routine, "%s: Link taking longer than expected.\n");
    return tavo_phy_has_link_generic(hw, kForcedLinkPolls, kForcedLinkInterval, &link);
}

// Crossover bits 5-6 of the M88 specific control register by the MDI setting.
u16 M88Crossover(u8 mdix, u16 otherwise)
{
    switch (mdix) {
    case kMdi:
        return 0;
    case kMdix:
        return 1u << kM88CrossoverShift;
    case kMdiAuto:
        return otherwise;
    default:
        return 3u << kM88CrossoverShift;
    }
}

} // namespace

// ---- Generic set-up, advertisement, waits ----

s32 tavo_copper_link_start(tavo_hw *hw, const char *routine, bool *link)
{
    s32 status;
    if (hw->mac.autoneg) {
        status = tavo_copper_link_autoneg(hw);
        if (status != TAVO_OK)
            return status;
    } else {
        TAVO_DEBUGOUT_AS(routine, "%s: Forcing Speed and Duplex\n");
        status = hw->phy.ops.force_speed_duplex ? hw->phy.ops.force_speed_duplex(hw) : TAVO_OK;
        if (status != TAVO_OK) {
            TAVO_DEBUGOUT_AS(routine, "%s: Error Forcing Speed and Duplex\n");
            return status;
        }
    }
    status = tavo_phy_has_link_generic(hw, 10, 10, link);
    if (status != TAVO_OK)
        return status;
    if (!*link) {
        TAVO_DEBUGOUT_AS(routine, "%s: Unable to establish link!!!\n");
        return TAVO_OK;
    }
    TAVO_DEBUGOUT_AS(routine, "%s: Valid link established!!!\n");
    return TAVO_OK;
}

s32 tavo_setup_copper_link_generic(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    bool link = false;
    const s32 status = tavo_copper_link_start(hw, __func__, &link);
    if (status != TAVO_OK || !link)
        return status;
    if (hw->mac.ops.config_collision_dist)
        hw->mac.ops.config_collision_dist(hw);
    return tavo_config_fc_after_link_up_generic(hw);
}

s32 tavo_copper_link_autoneg(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    hw->phy.advertised_speeds &= hw->phy.autoneg_speed_mask;
    if (hw->phy.advertised_speeds == 0)
        hw->phy.advertised_speeds = hw->phy.autoneg_speed_mask;
    TAVO_DEBUGOUT("%s: Reconfiguring auto-neg advertisement params\n");
    s32 status = tavo_phy_setup_autoneg(hw);
    if (status != TAVO_OK) {
        TAVO_DEBUGOUT("%s: Error Setting up Auto-Negotiation\n");
        return status;
    }
    TAVO_DEBUGOUT("%s: Restarting Auto-Neg\n");
    status = Modify(hw, kControl, 0, kControlAutoneg | kControlRestart);
    if (status != TAVO_OK)
        return status;
    if (hw->phy.wait_for_autoneg) {
        status = tavo_wait_autoneg(hw);
        if (status != TAVO_OK) {
            TAVO_DEBUGOUT("%s: Error while waiting for autoneg to complete\n");
            return status;
        }
    }
    hw->mac.get_link_status = true;
    return TAVO_OK;
}

s32 tavo_phy_setup_autoneg(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    tavo_phy_info &phy = hw->phy;
    phy.advertised_speeds &= phy.autoneg_speed_mask;
    const bool gigabit = phy.autoneg_speed_mask & TAVO_ADVERTISE_1000_FULL;
    const bool multigig = (phy.autoneg_speed_mask & TAVO_ADVERTISE_2500_FULL) && phy.id == TAVO_PHY_ID_JQ63;
    u16 adv = 0, gig = 0, multi = 0;
    s32 status = phy.ops.read_reg(hw, kAdvertisement, &adv);
    if (status != TAVO_OK)
        return status;
    if (gigabit && (status = phy.ops.read_reg(hw, kGigabitControl, &gig)) != TAVO_OK)
        return status;
    if (multigig && (status = phy.ops.read_reg(hw, kXmdio2500Control, &multi)) != TAVO_OK)
        return status;

    adv &= (u16)~kAdvertiseSpeeds;
    gig &= (u16)~(kGigabitFull | kGigabitHalf);
    TAVO_DEBUGOUT("%s: autoneg_advertised %x\n", (unsigned)phy.advertised_speeds);
    const u16 wanted = phy.advertised_speeds;
    if (wanted & TAVO_ADVERTISE_10_HALF) {
        TAVO_DEBUGOUT("%s: Advertise 10mb Half duplex\n");
        adv |= 0x0020;
    }
    if (wanted & TAVO_ADVERTISE_10_FULL) {
        TAVO_DEBUGOUT("%s: Advertise 10mb Full duplex\n");
        adv |= 0x0040;
    }
    if (wanted & TAVO_ADVERTISE_100_HALF) {
        TAVO_DEBUGOUT("%s: Advertise 100mb Half duplex\n");
        adv |= 0x0080;
    }
    if (wanted & TAVO_ADVERTISE_100_FULL) {
        TAVO_DEBUGOUT("%s: Advertise 100mb Full duplex\n");
        adv |= 0x0100;
    }
    if (wanted & TAVO_ADVERTISE_1000_HALF)
        TAVO_DEBUGOUT("%s: Advertise 1000mb Half duplex request denied!\n");
    if (wanted & TAVO_ADVERTISE_1000_FULL) {
        TAVO_DEBUGOUT("%s: Advertise 1000mb Full duplex\n");
        gig |= kGigabitFull;
    }
    if (wanted & TAVO_ADVERTISE_2500_HALF)
        TAVO_DEBUGOUT("%s: Advertise 2500mb Half duplex request denied!\n");
    if (wanted & TAVO_ADVERTISE_2500_FULL) {
        TAVO_DEBUGOUT("%s: Advertise 2500mb Full duplex\n");
        multi |= kAdvertise2500Full;
    } else {
        multi &= (u16)~kAdvertise2500Full;
    }

    switch (hw->fc.current_mode) {
    case tavo_fc_none:
        adv &= (u16)~(kPause | kAsmDir);
        break;
    case tavo_fc_rx_pause:
    case tavo_fc_full:
        adv |= kPause | kAsmDir;
        break;
    case tavo_fc_tx_pause:
        adv |= kAsmDir;
        adv &= (u16)~kPause;
        break;
    default:
        TAVO_DEBUGOUT("%s: Flow control param set incorrectly\n");
        return TAVO_E_CONFIG;
    }

    status = phy.ops.write_reg(hw, kAdvertisement, adv);
    if (status != TAVO_OK)
        return status;
    TAVO_DEBUGOUT("%s: Auto-Neg Advertising %x\n", (unsigned)adv);
    if (gigabit)
        status = phy.ops.write_reg(hw, kGigabitControl, gig);
    if (multigig)
        status = phy.ops.write_reg(hw, kXmdio2500Control, multi);
    return status;
}

s32 tavo_wait_autoneg(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    if (!hw->phy.ops.read_reg)
        return TAVO_OK;
    s32 status = TAVO_OK;
    for (u32 pass = 0; pass < 45; pass++) {
        u16 data = 0;
        status = hw->phy.ops.read_reg(hw, kStatus, &data);
        if (status != TAVO_OK)
            return status;
        status = hw->phy.ops.read_reg(hw, kStatus, &data);
        if (status != TAVO_OK)
            return status;
        if (data & kStatusAutonegComplete)
            break;
        tavo_msec_delay(100);
    }
    return status;
}

// ---- Forcing speed and duplex ----

s32 tavo_phy_force_speed_duplex_setup(tavo_hw *hw, u16 *phy_ctrl)
{
    TAVO_DEBUGFUNC();
    if (!phy_ctrl)
        return TAVO_E_PARAM;
    hw->fc.current_mode = tavo_fc_none;
    u32 ctrl = tavo_read_reg(hw, TAVO_CTRL);
    ctrl |= kCtrlForceSpeed | kCtrlForceDuplex;
    ctrl &= ~(kCtrlAutoSpeed | kCtrlSpeed100 | kCtrlSpeed1000);
    u16 control = *phy_ctrl;
    control &= (u16)~kControlAutoneg;
    const u8 forced = hw->mac.forced_speed_duplex;
    if (forced & (TAVO_FORCE_10_HALF | TAVO_FORCE_100_HALF)) {
        control &= (u16)~kControlFullDuplex;
        ctrl &= ~kCtrlFullDuplex;
        TAVO_DEBUGOUT("%s: Half Duplex\n");
    } else {
        control |= kControlFullDuplex;
        ctrl |= kCtrlFullDuplex;
        TAVO_DEBUGOUT("%s: Full Duplex\n");
    }
    if (forced & (TAVO_FORCE_100_HALF | TAVO_FORCE_100_FULL)) {
        control |= kControlSpeed100;
        control &= (u16)~kControlSpeed1000;
        ctrl |= kCtrlSpeed100;
        TAVO_DEBUGOUT("%s: Forcing 100mb\n");
    } else {
        control &= (u16)~(kControlSpeed100 | kControlSpeed1000);
        ctrl &= ~(kCtrlSpeed100 | kCtrlSpeed1000);
        TAVO_DEBUGOUT("%s: Forcing 10mb\n");
    }
    *phy_ctrl = control;
    if (hw->mac.ops.config_collision_dist)
        hw->mac.ops.config_collision_dist(hw);
    tavo_write_reg(hw, TAVO_CTRL, ctrl);
    return TAVO_OK;
}

s32 tavo_phy_force_speed_duplex_zgq(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    s32 status = ForceControl(hw);
    if (status != TAVO_OK)
        return status;
    u16 data = 0;
    status = Modify(hw, kZgqPortControl, kZgqAutoCrossover | kZgqForceMdix, 0, &data);
    if (status != TAVO_OK)
        return status;
    TAVO_DEBUGOUT("%s: ZGQ PSCR: %X\n", (unsigned)data);
    tavo_usec_delay(1);
    return WaitForcedLink(hw, __func__, "%s: Waiting for forced speed/duplex link on ZGQ phy.\n");
}

s32 tavo_phy_force_speed_duplex_zfq(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    s32 status = ForceControl(hw);
    if (status != TAVO_OK)
        return status;
    u16 data = 0;
    status = Modify(hw, kTavoPhyCopperZfqModeControl, 0x00C0, 0, &data);
    if (status != TAVO_OK)
        return status;
    TAVO_DEBUGOUT("%s: ZFQ PMC: %X\n", (unsigned)data);
    tavo_usec_delay(1);
    return WaitForcedLink(hw, __func__, "%s: Waiting for forced speed/duplex link on ZFQ phy.\n");
}

s32 tavo_phy_force_speed_duplex_zv17(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    const s32 status = ForceControl(hw);
    if (status != TAVO_OK)
        return status;
    tavo_usec_delay(1);
    return WaitForcedLink(hw, __func__, "%s: Waiting for forced speed/duplex link on ZV17 phy\n");
}

s32 tavo_phy_force_speed_duplex_m88(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    tavo_phy_info &phy = hw->phy;
    s32 status;
    if (phy.type != tavo_phy_vt70q) {
        // Crossover forced to MDI while the speed is forced.
        u16 data = 0;
        status = Modify(hw, kTavoPhyCopperM88SpecificControl, kM88Crossover, 0, &data);
        if (status != TAVO_OK)
            return status;
        TAVO_DEBUGOUT("%s: M88 PSCR: %X\n", (unsigned)data);
    }
    status = ForceControl(hw);
    if (status != TAVO_OK)
        return status;
    status = tavo_phy_commit(hw);
    if (status != TAVO_OK)
        return status;
    const bool late = IsM88LateId(phy.id);
    if (phy.wait_for_autoneg) {
        TAVO_DEBUGOUT("%s: Waiting for forced speed/duplex link on M88 phy.\n");
        bool link = false;
        status = tavo_phy_has_link_generic(hw, kForcedLinkPolls, kForcedLinkInterval, &link);
        if (status != TAVO_OK)
            return status;
        if (!link) {
            if (!late && phy.type == tavo_phy_m88) {
                // Restart the DSP: the link partner may have missed the forced mode.
                status = phy.ops.write_reg(hw, kM88VendorAddress, 0x001D);
                if (status != TAVO_OK)
                    return status;
                status = tavo_phy_reset_dsp_generic(hw);
                if (status != TAVO_OK)
                    return status;
            } else {
                TAVO_DEBUGOUT("%s: Link taking longer than expected.\n");
            }
        }
        status = tavo_phy_has_link_generic(hw, kForcedLinkPolls, kForcedLinkInterval, &link);
        if (status != TAVO_OK)
            return status;
    }
    if (phy.type != tavo_phy_m88 || late)
        return TAVO_OK;
    status = Modify(hw, kM88ExtendedControl, 0, 0x0070);
    if (status != TAVO_OK)
        return status;
    return Modify(hw, kTavoPhyCopperM88SpecificControl, 0, kM88Bit11);
}

// ---- Per-kind preparation ----

s32 tavo_copper_link_setup_m88(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    tavo_phy_info &phy = hw->phy;
    if (phy.reset_disable)
        return TAVO_OK;
    u16 data = 0;
    s32 status = phy.ops.read_reg(hw, kTavoPhyCopperM88SpecificControl, &data);
    if (status != TAVO_OK)
        return status;
    const bool yqd = phy.type == tavo_phy_yqd;
    const bool second_yqd = yqd && phy.id == TAVO_PHY_ID_YQD_2;
    if (!yqd)
        data |= kM88Bit11;
    data = (u16)((data & ~kM88Crossover) | M88Crossover(phy.mdix, 2u << kM88CrossoverShift));
    data &= (u16)~kM88PolarityReversalOff;
    if (phy.polarity_correction_off)
        data |= kM88PolarityReversalOff;
    if (second_yqd) {
        status = phy.ops.write_reg(hw, kTavoPhyCopperM88SpecificControl, (u16)(data & ~kM88Bit11));
        if (status != TAVO_OK)
            return status;
        status = Commit(hw, __func__);
        if (status != TAVO_OK)
            return status;
    }
    if (yqd)
        data |= kM88Bit11;
    status = phy.ops.write_reg(hw, kTavoPhyCopperM88SpecificControl, data);
    if (status != TAVO_OK)
        return status;
    if (phy.type == tavo_phy_m88 && phy.revision <= 3 && phy.id != TAVO_PHY_ID_YQD_2) {
        u16 ext = 0;
        status = phy.ops.read_reg(hw, kM88ExtendedControl, &ext);
        if (status != TAVO_OK)
            return status;
        ext |= 0x0070;
        if (phy.revision == 2 && phy.id == TAVO_PHY_ID_M88_CC0) {
            ext &= (u16)~0x0600;
            ext |= 0x0800;
        } else {
            ext &= (u16)~0x0E00;
            ext |= 0x0100;
        }
        status = phy.ops.write_reg(hw, kM88ExtendedControl, ext);
        if (status != TAVO_OK)
            return status;
    }
    if (second_yqd) {
        status = phy.ops.write_reg(hw, kM88VendorAddress, 3);
        if (status == TAVO_OK)
            status = phy.ops.write_reg(hw, kM88VendorData, 0);
        if (status != TAVO_OK)
            return status;
    }
    status = Commit(hw, __func__);
    if (status != TAVO_OK)
        return status;
    if (phy.type == tavo_phy_ekw)
        return Modify(hw, kM88ExtendedControl, 0x001C, 0x0020);
    return TAVO_OK;
}

s32 tavo_copper_link_setup_m88_gen2(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    tavo_phy_info &phy = hw->phy;
    if (phy.reset_disable)
        return TAVO_OK;
    u16 data = 0;
    s32 status = phy.ops.read_reg(hw, kTavoPhyCopperM88SpecificControl, &data);
    if (status != TAVO_OK)
        return status;
    const u16 automatic = phy.id == TAVO_PHY_ID_M88_C90 ? 3u << kM88CrossoverShift : 2u << kM88CrossoverShift;
    data = (u16)((data & ~kM88Crossover) | M88Crossover(phy.mdix, automatic));
    data &= (u16)~kM88PolarityReversalOff;
    if (phy.polarity_correction_off)
        data |= kM88PolarityReversalOff;
    if (phy.id == TAVO_PHY_ID_M88_EA0) {
        status = phy.ops.write_reg(hw, kTavoPhyCopperM88SpecificControl, (u16)(data & ~kM88Bit11));
        if (status != TAVO_OK)
            return status;
        status = Commit(hw, __func__);
        if (status != TAVO_OK)
            return status;
    }
    data = (u16)((data | 0x5800) & ~0x2000); // downshift enabled with its counter
    status = phy.ops.write_reg(hw, kTavoPhyCopperM88SpecificControl, data);
    if (status != TAVO_OK)
        return status;
    status = Commit(hw, __func__);
    if (status != TAVO_OK)
        return status;
    return tavo_set_master_slave_mode(hw);
}

s32 tavo_copper_link_setup_zgq(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    tavo_phy_info &phy = hw->phy;
    if (phy.reset_disable)
        return TAVO_OK;
    s32 status = tavo_phy_hw_reset(hw);
    if (status != TAVO_OK) {
        TAVO_DEBUGOUT("%s: Error resetting the PHY.\n");
        return status;
    }
    tavo_msec_delay(100);
    if (phy.type == tavo_phy_zgq) {
        status = phy.ops.set_d3_lplu_state ? phy.ops.set_d3_lplu_state(hw, false) : TAVO_OK;
        if (status != TAVO_OK) {
            TAVO_DEBUGOUT("%s: Error Disabling LPLU D3\n");
            return status;
        }
        if (phy.ops.set_d0_lplu_state) {
            status = phy.ops.set_d0_lplu_state(hw, false);
            if (status != TAVO_OK) {
                TAVO_DEBUGOUT("%s: Error Disabling LPLU D0\n");
                return status;
            }
        }
    }
    u16 data = 0;
    status = phy.ops.read_reg(hw, kZgqPortControl, &data);
    if (status != TAVO_OK)
        return status;
    data &= (u16)~kZgqAutoCrossover;
    if (phy.mdix == kMdi)
        data &= (u16)~kZgqForceMdix;
    else if (phy.mdix == kMdix)
        data |= kZgqForceMdix;
    else
        data |= kZgqAutoCrossover;
    status = phy.ops.write_reg(hw, kZgqPortControl, data);
    if (status != TAVO_OK)
        return status;
    if (!hw->mac.autoneg)
        return TAVO_OK;
    if (phy.advertised_speeds == TAVO_ADVERTISE_1000_FULL) {
        // Gigabit only: no SmartSpeed, and master/slave resolved by the request.
        status = Modify(hw, kZgqPortConfig, kZgqSmartSpeed, 0);
        if (status != TAVO_OK)
            return status;
        status = Modify(hw, kGigabitControl, kManualMasterSlave, 0);
        if (status != TAVO_OK)
            return status;
    }
    return tavo_set_master_slave_mode(hw);
}

s32 tavo_copper_link_setup_zv17(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    tavo_phy_info &phy = hw->phy;
    if (phy.reset_disable)
        return TAVO_OK;
    s32 status;
    if (phy.type == tavo_phy_zv20) {
        status = tavo_phy_hw_reset(hw);
        if (status != TAVO_OK) {
            TAVO_DEBUGOUT("%s: Error resetting the PHY.\n");
            return status;
        }
    }
    u16 set = 0x0C00;
    if (phy.type != tavo_phy_zv17_b && phy.type != tavo_phy_zv17_c)
        set |= 0x8000;
    status = Modify(hw, kZv17Config, 0, set);
    if (status != TAVO_OK)
        return status;
    u16 crossover = 0;
    if (phy.mdix == kMdix)
        crossover = 0x0200;
    else if (phy.mdix != kMdi)
        crossover = 0x0400;
    status = Modify(hw, kZv17Control2, 0x0600, crossover);
    if (status != TAVO_OK)
        return status;
    return tavo_set_master_slave_mode(hw);
}
