// The chipset LANs' link operations: link and copper set-up, the link check
// that supervises every link change (inter-packet gap and receive latency per
// speed, the K1 power state of the interconnect, EEE, the lock-loss recovery
// of the YKH8 part), the link-up information, and the latency tolerance and
// buffer flush/fill values reported to the platform.
#include "tavo_api.h"
#include "tavo_osdep.h"
#include "tavo_phy_access.h"
#include "tavo_phy_copper.h"
#include "tavo_phy_power.h"
#include "tavo_regs.h"
#include "tavo_ykh8lan.h"

namespace {

constexpr u32 kCtrlSpeedMask = 0x00000300u;
constexpr u32 kTavoYkh8lanLinkCtrlForceSpeed = 0x00000800u;
constexpr u32 kTavoYkh8lanLinkCtrlForceDuplex = 0x00001000u;
constexpr u16 kTlskInbandMask = 0x003F;
constexpr u16 kTlskNearEndLoopback = 0x1000;
constexpr u32 kZfqMdixControl = 28;
constexpr u16 kZfqForceMdix = 0x0040, kZfqAutoMdix = 0x0080;
constexpr u32 kPartnerAbility = 5;
constexpr u16 kPartner100Full = 0x0100;
// The two status registers belong to different PHY types: tavo_k1_gig_workaround_ekw reads
// kSkarnStatus on tavo_phy_ekw and kEkwStatus on tavo_phy_zv17.
constexpr u32 kSkarnStatus = 17, kEkwStatus = 26;
constexpr u16 kEkwLink = 0x0040, kEkwSpeedMask = 0x0300, kEkwAutonegComplete = 0x1000;
constexpr u16 kPmK1ClockRequest = 0x0200, kPmK1Enable = 0x4000;
constexpr u16 kPcsLockLoss = 0x0002;
constexpr u16 kLpi100 = 0x2000, kLpi1000 = 0x4000;
constexpr u16 kEee100 = 0x0002, kEee1000 = 0x0004;
constexpr u16 kPllShutdown100 = 0x0004;
constexpr u16 kFifoPreambleMask = 0x7000, kFifoPreambleHalf = 0x1000;
constexpr u32 kLockLossRounds = 10;
// With value at most 1023 and scale at most 5, the longest latency that can be encoded is 1023 *
// 32^5 ns, about 34 seconds.
constexpr u32 kLtrMaxScale = 5;
constexpr u32 kLtrSnoopConfig = 0xA8, kLtrNoSnoopConfig = 0xAA;

// Relies on tavo_mac_type being declared in generation order, so a new type must be inserted at
// its place in that order.
bool PcieAtGen(tavo_hw *hw, tavo_mac_type first)
{
    return hw->mac.type >= first;
}

} // namespace

s32 tavo_setup_link_ykh8lan(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    // A blocked PHY reset counts as success: the link set-up is skipped as a whole and no register
    // is written.
    if (hw->phy.ops.check_reset_block(hw) != TAVO_OK)
        return TAVO_OK;
    // The default is replaced in requested_mode itself, so later calls find full flow control as
    // the request and not the default.
    if (hw->fc.requested_mode == tavo_fc_default)
        hw->fc.requested_mode = tavo_fc_full;
    hw->fc.current_mode = hw->fc.requested_mode;
    TAVO_DEBUGOUT("%s: After fix-ups FlowControl is now = %x\n", (unsigned)hw->fc.current_mode);
    s32 status = hw->mac.ops.setup_physical_interface(hw);
    if (status != TAVO_OK)
        return status;
    tavo_write_reg(hw, TAVO_YKH_FC_PAUSE_VALUE, hw->fc.pause_time);
    const tavo_phy_type type = hw->phy.type;
    // A range test on the enum: any PHY type declared between these two is included. These PHYs
    // hold their own copy of the pause time, and a failed write of it ends the set-up before the
    // watermarks are set.
    if (type >= tavo_phy_ekw && type <= tavo_phy_zv17_c) {
        tavo_write_reg(hw, TAVO_YKH_FC_REFRESH_VALUE, hw->fc.pause_refresh);
        status = tavo_write_phy_reg(hw, TAVO_YKH_PHY_PAUSE_TIME, hw->fc.pause_time);
        if (status != TAVO_OK)
            return status;
    }
    return tavo_set_fc_watermarks_generic(hw);
}

namespace {

// A device control that cannot be read is not written: its other bits
// would be lost to the failed read's 0.
s32 ForceLinkUp(tavo_hw *hw)
{
    // Clears both force bits and sets the link-up bit in one read-modify-write, so the MAC is not
    // left pinned to a speed or duplex forced earlier.
    return tavo_modify_reg(hw, TAVO_CTRL, kTavoYkh8lanLinkCtrlForceSpeed | kTavoYkh8lanLinkCtrlForceDuplex,
                                   TAVO_CTRL_SLU)
               ? TAVO_OK
               : TAVO_E_CONFIG;
}

} // namespace

s32 tavo_setup_copper_link_ykh8lan(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    s32 status = ForceLinkUp(hw);
    if (status != TAVO_OK)
        return status;
    status = tavo_write_tlsk_reg_generic(hw, TAVO_YKH_TLSK_TIMEOUTS, 0xFFFF);
    if (status != TAVO_OK)
        return status;
    u16 inband = 0;
    status = tavo_read_tlsk_reg_generic(hw, TAVO_YKH_TLSK_INBAND_PARAM, &inband);
    if (status != TAVO_OK)
        return status;
    status = tavo_write_tlsk_reg_generic(hw, TAVO_YKH_TLSK_INBAND_PARAM, (u16)(inband | kTlskInbandMask));
    if (status != TAVO_OK)
        return status;
    // A PHY type without a case, tavo_phy_zv17_c among them, gets no type-specific step here and
    // goes straight on to the generic set-up. The single check after the switch covers the status
    // of all the cases.
    switch (hw->phy.type) {
    case tavo_phy_zgq_3:
        status = tavo_copper_link_setup_zgq(hw);
        break;
    case tavo_phy_zfq: {
        u16 data = 0;
        status = tavo_read_phy_reg(hw, kZfqMdixControl, &data);
        if (status != TAVO_OK)
            return status;
        // Setting 1 leaves both bits clear, 2 leaves only the force bit, and anything else sets
        // the auto bit and keeps the force bit as read. From 0x00C0 the results are 0x0000, 0x0040
        // and 0x00C0.
        data &= ~kZfqAutoMdix;
        if (hw->phy.mdix == 1)
            data &= ~kZfqForceMdix;
        else if (hw->phy.mdix == 2)
            data |= kZfqForceMdix;
        else
            data |= kZfqAutoMdix;
        status = tavo_write_phy_reg(hw, kZfqMdixControl, data);
        break;
    }
    case tavo_phy_zv17:
    case tavo_phy_zv17_b:
        status = tavo_copper_link_setup_zv17(hw);
        break;
    case tavo_phy_yqd:
    case tavo_phy_ekw:
        status = tavo_copper_link_setup_m88(hw);
        break;
    default:
        break;
    }
    if (status != TAVO_OK)
        return status;
    return tavo_setup_copper_link_generic(hw);
}

// Shorter than tavo_setup_copper_link_ykh8lan: it writes no tlsk register and runs the zv17 set-up
// whatever the PHY type.
s32 tavo_setup_copper_link_wkh_gwq(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    s32 status = ForceLinkUp(hw);
    if (status != TAVO_OK)
        return status;
    status = tavo_copper_link_setup_zv17(hw);
    if (status != TAVO_OK)
        return status;
    return tavo_setup_copper_link_generic(hw);
}

s32 tavo_get_link_up_info_ykh8lan(tavo_hw *hw, u16 *speed, u16 *duplex)
{
    TAVO_DEBUGFUNC();
    const s32 status = tavo_get_speed_and_duplex_copper_generic(hw, speed, duplex);
    // *speed is looked at only after the query succeeded. When the workaround fails, its error is
    // returned although speed and duplex are already filled in.
    if (status == TAVO_OK && hw->mac.type == tavo_ykh8lan && hw->phy.type == tavo_phy_zgq_3 && *speed == 1000)
        return tavo_tlsk_lock_loss_workaround_ykh8lan(hw);
    return status;
}

namespace {

// Steps a-e of the link check on generation 23 and later with link up: the
// inter-packet gap, the receive latency, the PLL clock gate and the receive
// pointer gap per speed.
s32 LinkUpSpeedSettings(tavo_hw *hw)
{
    u16 speed = 0, duplex = 0;
    s32 status = tavo_get_speed_and_duplex_copper_generic(hw, &speed, &duplex);
    if (status != TAVO_OK)
        return status;
    const bool full = duplex == 2;
    u32 ipg = 0;
    if (!tavo_read_reg_checked(hw, TAVO_YKH_TX_IPG, &ipg))
        return TAVO_E_CONFIG;
    // Gap and latency are chosen together. 10 Mb/s half duplex gets 0xFF and latency 0; full
    // duplex below 1000 on tavo_wkh_twq and later gets 0x0C and latency 1; the rest, such as 1000
    // full, get 0x08 and latency 1.
    ipg &= ~TAVO_YKH_TX_IPG_MASK;
    u16 latency = 1;
    if (speed == 10 && !full) {
        ipg |= 0xFF;
        latency = 0;
    } else if (hw->mac.type >= tavo_wkh_twq && full && speed != 1000) {
        ipg |= 0x0C;
    } else {
        ipg |= 0x08;
    }
    tavo_write_reg(hw, TAVO_YKH_TX_IPG, ipg);

    status = hw->phy.ops.acquire(hw);
    if (status != TAVO_OK)
        return status;
    // Only tavo_wkh2lan has the WVQ register address. The caller lets in no type below it, so
    // everything else here is a later generation.
    const u16 emi = hw->mac.type == tavo_wkh2lan ? TAVO_YKH_EMI_RX_CONFIG_WVQ : TAVO_YKH_EMI_RX_CONFIG_GWQ;
    // The result is kept and checked only after the release, so a failure here neither skips the
    // PHY settings below nor leaves the PHY lock held.
    const s32 emi_status = tavo_write_emi_reg_locked(hw, emi, latency);
    if (hw->mac.type >= tavo_wkh_gwq) {
        u16 gate = 0;
        // Only the low eleven bits are replaced. If the read fails, the write is skipped, because
        // the upper five bits could not be preserved; the link check goes on regardless.
        if (hw->phy.ops.read_reg_locked(hw, TAVO_YKH_PLL_CLOCK_GATE, &gate) == TAVO_OK) {
            gate = (u16)((gate & ~0x07FFu) | (speed == 1000 ? 0x0FA : 0x3E8));
            hw->phy.ops.write_reg_locked(hw, TAVO_YKH_PLL_CLOCK_GATE, gate);
        }
        if (speed == 1000) {
            u16 pm = 0;
            if (hw->phy.ops.read_reg_locked(hw, TAVO_YKH_PM_CONTROL, &pm) == TAVO_OK)
                hw->phy.ops.write_reg_locked(hw, TAVO_YKH_PM_CONTROL, (u16)(pm | kPmK1ClockRequest));
        }
    }
    hw->phy.ops.release(hw);
    if (emi_status != TAVO_OK)
        return emi_status;

    if (hw->mac.type < tavo_wkh_twq)
        return TAVO_OK;
    status = hw->phy.ops.acquire(hw);
    if (status != TAVO_OK)
        return status;
    if (speed == 1000) {
        u16 gap = 0;
        status = hw->phy.ops.read_reg_locked(hw, TAVO_YKH_RX_POINTER_GAP, &gap);
        // The gap sits in bits 2-11 and is only ever raised, to at least 0x18. A register of
        // 0x0040 holds 0x10 and becomes 0x0060; a field already at 0x18 or more is not written.
        // Bits 0-1 and 12-15 are kept.
        if (status == TAVO_OK && ((gap >> 2) & 0x3FF) < 0x18) {
            gap = (u16)((gap & ~(0x3FFu << 2)) | (0x18u << 2));
            status = hw->phy.ops.write_reg_locked(hw, TAVO_YKH_RX_POINTER_GAP, gap);
        }
    } else {
        // Below 1000 the whole register gets a fixed value, so nothing has to be read first.
        status = hw->phy.ops.write_reg_locked(hw, TAVO_YKH_RX_POINTER_GAP, 0xC023);
    }
    hw->phy.ops.release(hw);
    return status;
}

// The low-power parts are told apart by PCI device ID, not by MAC type, so a new one must be added
// to the ID table to get tavo_k1_workaround_gwq_lp.
bool IsLowPowerGwq(tavo_hw *hw)
{
    for (u16 id : tavo_ykh_gwq_lp_device_ids) {
        if (hw->device_id == id)
            return true;
    }
    return false;
}

} // namespace

s32 tavo_check_for_copper_link_ykh8lan(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    tavo_mac_info &mac = hw->mac;
    // get_link_status marks a link change still to be handled. While it is clear, the call returns
    // at once without touching the hardware.
    if (!mac.get_link_status)
        return TAVO_OK;
    bool link = false;
    s32 status = tavo_phy_has_link_generic(hw, 1, 0, &link);
    if (status != TAVO_OK)
        return status;
    // Runs with the link up or down, since the workaround writes a different diagnostic value for
    // each. The same holds for the steps below that take `link` as an argument.
    if (mac.type == tavo_wkhlan) {
        status = tavo_k1_gig_workaround_ekw(hw, link);
        if (status != TAVO_OK)
            return status;
    }
    if (mac.type >= tavo_wkh2lan && link) {
        status = LinkUpSpeedSettings(hw);
        if (status != TAVO_OK)
            return status;
    }
    // Done whether or not there is link. The beacon field gets 7 here, while
    // tavo_k1_workaround_wvq writes 3 to it on tavo_wkh2lan.
    if (PcieAtGen(hw, tavo_wkh_gwq) &&
        !tavo_modify_reg(hw, TAVO_YKH_NVM_EXT_CONFIG4, TAVO_YKH_NVM_EXT_CONFIG4_BEACON_MASK, 7))
        return TAVO_E_CONFIG;
    if (IsLowPowerGwq(hw)) {
        status = tavo_k1_workaround_gwq_lp(hw, link);
        if (status != TAVO_OK)
            return status;
    }
    if (PcieAtGen(hw, tavo_wkh_gwq)) {
        // Also called without link, so that the latency requirement announced for the old link is
        // withdrawn and the high water mark goes back to 0.
        status = tavo_platform_pm_wkh_gwq(hw, link);
        if (status != TAVO_OK)
            return status;
    }
    // The old partner's EEE ability is dropped before a new link is looked at; tavo_set_eee_wkhlan
    // fills it in again further down, once link is up.
    hw->family_data.ykh8lan.eee_partner_ability = 0;
    if (PcieAtGen(hw, tavo_wkh_gwq)) {
        u32 config6 = 0;
        // Must be read after tavo_k1_workaround_gwq_lp, which may just have changed this same
        // register; a copy taken earlier would undo its PLL request and K1 entry bits when written
        // back.
        if (!tavo_read_reg_checked(hw, TAVO_YKH_NVM_EXT_CONFIG6, &config6))
            return TAVO_E_CONFIG;
        if (mac.type == tavo_wkh_twq) {
            // The K1-off bit follows the PCIe analog configuration; unread,
            // it is not taken for clear (K1 let on).
            u32 analog = 0;
            if (!tavo_read_reg_checked(hw, TAVO_YKH_PCIE_ANALOG_CONFIG, &analog))
                return TAVO_E_CONFIG;
            config6 &= ~TAVO_YKH_NVM_EXT_CONFIG6_K1_OFF;
            config6 |= analog & TAVO_YKH_NVM_EXT_CONFIG6_K1_OFF;
        }
        tavo_write_reg(hw, TAVO_YKH_NVM_EXT_CONFIG6, config6);
    }
    // Without link the flag stays set, so the next call goes through the whole check again.
    if (!link)
        return TAVO_OK;
    // From here on the change counts as handled. An error returned above leaves the flag set and
    // the next call repeats the work; an error returned below does not bring it back.
    mac.get_link_status = false;
    if (mac.type == tavo_wkh2lan) {
        status = tavo_k1_workaround_wvq(hw);
        if (status != TAVO_OK)
            return status;
    }
    if (mac.type == tavo_wkhlan || mac.type == tavo_wkh2lan) {
        if (hw->phy.type == tavo_phy_ekw) {
            status = tavo_link_stall_workaround_ekw(hw);
            if (status != TAVO_OK)
                return status;
        }
        // The preamble follows the duplex: with either word unread the
        // FIFO control is left as it is.
        u16 fifo = 0;
        u32 link_status = 0;
        if (tavo_read_phy_reg(hw, TAVO_YKH_TLSK_FIFO_CONTROL, &fifo) == TAVO_OK &&
            tavo_read_reg_checked(hw, TAVO_STATUS, &link_status)) {
            // Full duplex leaves the preamble field 0 and half duplex sets it to 0x1000: a
            // register of 0x5012 becomes 0x0012 or 0x1012.
            fifo &= ~kFifoPreambleMask;
            if (!(link_status & TAVO_STATUS_FD))
                fifo |= kFifoPreambleHalf;
            tavo_write_phy_reg(hw, TAVO_YKH_TLSK_FIFO_CONTROL, fifo);
        }
    }
    tavo_check_downshift_generic(hw);
    if (hw->phy.type == tavo_phy_zv17_c) {
        status = tavo_set_eee_wkhlan(hw);
        if (status != TAVO_OK)
            return status;
    }
    // With autonegotiation off there is no negotiated result to take flow control from, so the
    // collision distance and flow control steps are skipped and the caller gets a configuration
    // error even though link is up.
    if (!mac.autoneg)
        return TAVO_E_CONFIG;
    mac.ops.config_collision_dist(hw);
    status = tavo_config_fc_after_link_up_generic(hw);
    if (status != TAVO_OK)
        TAVO_DEBUGOUT("%s: Error configuring flow control\n");
    return status;
}

// The caller must hold the PHY lock, as tavo_k1_gig_workaround_ekw does, because the tlsk accesses
// are the locked variants. After changing the enable bit it forces the MAC speed for a moment and
// then restores it.
s32 tavo_configure_k1_ykh8lan(tavo_hw *hw, bool enable)
{
    TAVO_DEBUGFUNC();
    u16 k1 = 0;
    s32 status = tavo_read_tlsk_reg_locked(hw, TAVO_YKH_TLSK_K1_CONFIG, &k1);
    if (status != TAVO_OK)
        return status;
    if (enable)
        k1 |= TAVO_YKH_TLSK_K1_ENABLE;
    else
        k1 &= ~TAVO_YKH_TLSK_K1_ENABLE;
    status = tavo_write_tlsk_reg_locked(hw, TAVO_YKH_TLSK_K1_CONFIG, k1);
    if (status != TAVO_OK)
        return status;
    tavo_usec_delay(20);
    // The speed is forced over both control registers as they stand and
    // then put back: one that cannot be read is neither forced nor
    // "restored" to a failed read's 0.
    u32 ctrl_ext = 0, ctrl = 0;
    if (!tavo_read_reg_checked(hw, TAVO_CTRL_EXT, &ctrl_ext) || !tavo_read_reg_checked(hw, TAVO_CTRL, &ctrl))
        return TAVO_E_CONFIG;
    tavo_write_reg(hw, TAVO_CTRL, (ctrl & ~kCtrlSpeedMask) | kTavoYkh8lanLinkCtrlForceSpeed);
    tavo_write_reg(hw, TAVO_CTRL_EXT, ctrl_ext | TAVO_YKH_CTRL_EXT_SPEED_BYPASS);
    // Register writes may be posted; the flush pushes them to the device before the delay starts,
    // so the forced speed really lasts the 20 microseconds. The flush after the restore does the
    // same for the last delay.
    tavo_write_flush(hw);
    tavo_usec_delay(20);
    tavo_write_reg(hw, TAVO_CTRL, ctrl);
    tavo_write_reg(hw, TAVO_CTRL_EXT, ctrl_ext);
    tavo_write_flush(hw);
    tavo_usec_delay(20);
    return TAVO_OK;
}

s32 tavo_k1_gig_workaround_ekw(tavo_hw *hw, bool link)
{
    TAVO_DEBUGFUNC();
    if (hw->mac.type != tavo_wkhlan)
        return TAVO_OK;
    // Starts from what the NVM allows; the link state can only turn K1 off, never on against the
    // NVM.
    bool k1 = hw->family_data.ykh8lan.k1_allowed_by_nvm;
    s32 status = hw->phy.ops.acquire(hw);
    if (status != TAVO_OK)
        return status;
    // The loop body runs once. It is there so that each break reaches the single release below
    // with its status kept.
    do {
        if (link) {
            u16 data = 0;
            if (hw->phy.type == tavo_phy_ekw) {
                status = hw->phy.ops.read_reg_locked(hw, kSkarnStatus, &data);
                if (status != TAVO_OK)
                    break;
                // K1 goes off when bits 15, 11 and 10 are set and bit 14 is clear: 0x8C00 matches,
                // 0xCC00 and 0x8800 do not.
                if ((data & 0xCC00) == 0x8C00)
                    k1 = false;
            } else if (hw->phy.type == tavo_phy_zv17) {
                status = hw->phy.ops.read_reg_locked(hw, kEkwStatus, &data);
                if (status != TAVO_OK)
                    break;
                // The mask is kEkwLink, kEkwSpeedMask and kEkwAutonegComplete together. A match
                // needs link, finished autonegotiation and a speed field of exactly 0x0200, so
                // 0x1240 matches and 0x1140 does not.
                if ((data & 0x1340) == 0x1240)
                    k1 = false;
            }
            status = hw->phy.ops.write_reg_locked(hw, TAVO_YKH_TLSK_DIAG, 0x0100);
        } else {
            status = hw->phy.ops.write_reg_locked(hw, TAVO_YKH_TLSK_DIAG, 0x4100);
        }
        if (status != TAVO_OK)
            break;
        status = tavo_configure_k1_ykh8lan(hw, k1);
    } while (false);
    hw->phy.ops.release(hw);
    return status;
}

s32 tavo_k1_workaround_wvq(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    if (hw->mac.type != tavo_wkh2lan)
        return TAVO_OK;
    u16 status_reg = 0;
    s32 status = tavo_read_phy_reg(hw, kEkwStatus, &status_reg);
    if (status != TAVO_OK)
        return status;
    // Both bits are needed: until autonegotiation is complete the speed field is not used, and
    // nothing is changed.
    if ((status_reg & (kEkwLink | kEkwAutonegComplete)) != (kEkwLink | kEkwAutonegComplete))
        return TAVO_OK;
    // Any non-zero speed field turns K1 off in the PM control register. A speed field of 0 leaves
    // that register alone and sets the beacon duration instead.
    if (status_reg & kEkwSpeedMask) {
        u16 pm = 0;
        status = tavo_read_phy_reg(hw, TAVO_YKH_PM_CONTROL, &pm);
        if (status != TAVO_OK)
            return status;
        return tavo_write_phy_reg(hw, TAVO_YKH_PM_CONTROL, (u16)(pm & ~kPmK1Enable));
    }
    return tavo_modify_reg(hw, TAVO_YKH_NVM_EXT_CONFIG4, TAVO_YKH_NVM_EXT_CONFIG4_BEACON_MASK, 3)
               ? TAVO_OK
               : TAVO_E_CONFIG;
}

s32 tavo_k1_workaround_gwq_lp(tavo_hw *hw, bool link)
{
    TAVO_DEBUGFUNC();
    u32 config6 = 0;
    if (!tavo_read_reg_checked(hw, TAVO_YKH_NVM_EXT_CONFIG6, &config6))
        return TAVO_E_CONFIG; // written back whole below: its other bits would be lost
    u32 status_reg = 0;
    if (!tavo_read_reg_checked(hw, TAVO_STATUS, &status_reg))
        return TAVO_E_CONFIG; // the speed and duplex choose what is written
    s32 status = TAVO_OK;
    if (link && (status_reg & TAVO_STATUS_SPEED_1000)) {
        status = hw->phy.ops.acquire(hw);
        if (status != TAVO_OK)
            return status;
        u16 k1 = 0;
        status = tavo_read_tlsk_reg_locked(hw, TAVO_YKH_TLSK_K1_CONFIG, &k1);
        // K1 is switched off while the PLL request bit is set and afterwards put back to the value
        // read, not forced on. If switching it off fails, config6 is not written at all.
        if (status == TAVO_OK)
            status = tavo_write_tlsk_reg_locked(hw, TAVO_YKH_TLSK_K1_CONFIG, (u16)(k1 & ~TAVO_YKH_TLSK_K1_ENABLE));
        if (status == TAVO_OK) {
            tavo_usec_delay(10);
            tavo_write_reg(hw, TAVO_YKH_NVM_EXT_CONFIG6, config6 | TAVO_YKH_NVM_EXT_CONFIG6_PLL_REQ);
            status = tavo_write_tlsk_reg_locked(hw, TAVO_YKH_TLSK_K1_CONFIG, k1);
        }
        hw->phy.ops.release(hw);
        return status;
    }
    config6 &= ~TAVO_YKH_NVM_EXT_CONFIG6_PLL_REQ;
    const bool full_100 = (status_reg & TAVO_STATUS_SPEED_100) && (status_reg & TAVO_STATUS_FD);
    // Only 100 half and 10 Mb/s links on PHY revisions up to 5 change the in-band field in bits
    // 8-13. An inband of 0x1F04 becomes 0x0504 at 100 and 0x3204 at 10, where K1_ENTRY is also
    // set. In the other cases only the PLL request is cleared.
    if (link && hw->phy.revision <= 5 && !full_100) {
        u16 inband = 0;
        status = tavo_read_phy_reg(hw, TAVO_YKH_INBAND_CONTROL, &inband);
        if (status != TAVO_OK)
            return status;
        inband &= ~0x3F00u;
        config6 &= ~(TAVO_YKH_NVM_EXT_CONFIG6_PLL_REQ | TAVO_YKH_NVM_EXT_CONFIG6_K1_ENTRY);
        if (status_reg & TAVO_STATUS_SPEED_100) {
            inband |= 5u << 8;
        } else {
            inband |= 50u << 8;
            config6 |= TAVO_YKH_NVM_EXT_CONFIG6_K1_ENTRY;
        }
        // The PHY side goes first: if this write fails, config6 keeps its old value, so its
        // K1_ENTRY bit is not changed without the matching in-band value.
        status = tavo_write_phy_reg(hw, TAVO_YKH_INBAND_CONTROL, inband);
        if (status != TAVO_OK)
            return status;
    }
    tavo_write_reg(hw, TAVO_YKH_NVM_EXT_CONFIG6, config6);
    return TAVO_OK;
}

s32 tavo_set_eee_wkhlan(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    u16 partner_register, pcs_register;
    if (hw->phy.type == tavo_phy_zv17_b) {
        partner_register = TAVO_YKH_EMI_EEE_PARTNER_WVQ;
        pcs_register = TAVO_YKH_EMI_PCS_STATUS_WVQ;
    } else if (hw->phy.type == tavo_phy_zv17_c) {
        partner_register = TAVO_YKH_EMI_EEE_PARTNER_GWQ;
        pcs_register = TAVO_YKH_EMI_PCS_STATUS_GWQ;
    } else {
        return TAVO_OK;
    }
    s32 status = hw->phy.ops.acquire(hw);
    if (status != TAVO_OK)
        return status;
    // A reference into the family data: the EMI read below stores straight into it, and clearing a
    // bit in it later changes what is remembered about the partner.
    u16 &partner = hw->family_data.ykh8lan.eee_partner_ability;
    u16 lpi = 0, advertised = 0;
    do {
        status = hw->phy.ops.read_reg_locked(hw, TAVO_YKH_LPI_CONTROL, &lpi);
        if (status != TAVO_OK)
            break;
        // Both speeds start disabled, and each is enabled again only when the partner and this
        // side both advertise it.
        lpi &= ~(kLpi100 | kLpi1000);
        status = tavo_read_emi_reg_locked(hw, partner_register, &partner);
        if (status != TAVO_OK)
            break;
        // This side's advertisement is in the EMI register just below the partner's, for both PHY
        // types.
        status = tavo_read_emi_reg_locked(hw, (u16)(partner_register - 1), &advertised);
        if (status != TAVO_OK)
            break;
        if ((partner & kEee1000) && (advertised & kEee1000))
            lpi |= kLpi1000;
        if ((partner & kEee100) && (advertised & kEee100)) {
            u16 ability = 0;
            // 100 Mb/s also needs a partner capable of 100 full duplex, and a failed read counts
            // as not capable. With partner and advertised both 0x0006 and no such ability, lpi
            // gets only 0x4000 and the remembered partner ability shrinks to 0x0004.
            if (hw->phy.ops.read_reg_locked(hw, kPartnerAbility, &ability) == TAVO_OK && (ability & kPartner100Full))
                lpi |= kLpi100;
            else
                partner &= ~kEee100;
        }
        if (hw->phy.type == tavo_phy_zv17_b) {
            u16 pll = 0;
            status = tavo_read_emi_reg_locked(hw, TAVO_YKH_EMI_PLL_SHUTDOWN_WVQ, &pll);
            if (status != TAVO_OK)
                break;
            tavo_write_emi_reg_locked(hw, TAVO_YKH_EMI_PLL_SHUTDOWN_WVQ, (u16)(pll & ~kPllShutdown100));
        }
        u16 pcs = 0;
        status = tavo_read_emi_reg_locked(hw, pcs_register, &pcs); // clears it
        if (status != TAVO_OK)
            break;
        // Written last, so an error in any step that breaks out above leaves the LPI control in
        // the PHY unchanged.
        status = hw->phy.ops.write_reg_locked(hw, TAVO_YKH_LPI_CONTROL, lpi);
    } while (false);
    hw->phy.ops.release(hw);
    return status;
}

void tavo_set_tlsk_lock_loss_workaround_ykh8lan(tavo_hw *hw, bool state)
{
    TAVO_DEBUGFUNC();
    if (hw->mac.type != tavo_ykh8lan) {
        TAVO_DEBUGOUT("%s: Workaround applies to YKH8 only.\n");
        return;
    }
    hw->family_data.ykh8lan.tlsk_lock_loss_fix_on = state;
}

bool tavo_get_tlsk_lock_loss_workaround_ykh8lan(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    if (hw->mac.type != tavo_ykh8lan) {
        TAVO_DEBUGOUT("%s: Workaround applies to YKH8 only.\n");
        return false;
    }
    return hw->family_data.ykh8lan.tlsk_lock_loss_fix_on;
}

s32 tavo_tlsk_lock_loss_workaround_ykh8lan(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    if (!hw->family_data.ykh8lan.tlsk_lock_loss_fix_on)
        return TAVO_OK;
    // Starts false and the probe's status is not looked at, so a probe that reports no link ends
    // the workaround with success.
    bool link = false;
    tavo_phy_has_link_generic(hw, 1, 0, &link);
    if (!link)
        return TAVO_OK;
    for (u32 round = 0; round < kLockLossRounds; round++) {
        u16 data = 0;
        s32 status = tavo_read_phy_reg(hw, TAVO_YKH_TLSK_DIAG, &data);
        if (status != TAVO_OK)
            return status;
        // The same register is read twice and only the second value is judged, so a lock loss
        // merely left over in the first read does not cause a reset.
        status = tavo_read_phy_reg(hw, TAVO_YKH_TLSK_DIAG, &data);
        if (status != TAVO_OK)
            return status;
        if (!(data & kPcsLockLoss))
            return TAVO_OK;
        hw->phy.ops.reset(hw);
        tavo_msec_delay(5);
    }
    // Reached only after ten rounds of reset still showed the lock loss. Gigabit is then disabled
    // in the PHY power control, and the caller gets a PHY error although there was link.
    tavo_modify_reg(hw, TAVO_YKH_PHY_POWER_CONTROL, 0,
                            TAVO_YKH_PHY_CTRL_GBE_DISABLE | TAVO_YKH_PHY_CTRL_NOND0_GBE_DISABLE);
    tavo_gig_downshift_workaround_ykh8lan(hw);
    return TAVO_E_PHY;
}

void tavo_gig_downshift_workaround_ykh8lan(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    if (hw->mac.type != tavo_ykh8lan || hw->phy.type == tavo_phy_zfq)
        return;
    u16 data = 0;
    if (tavo_read_tlsk_reg_generic(hw, TAVO_YKH_TLSK_DIAGNOSTICS, &data) != TAVO_OK)
        return;
    // The loopback bit is pulsed: set in one write, cleared in the next. `data` keeps the other
    // bits as read, so both writes preserve them.
    data |= kTlskNearEndLoopback;
    if (tavo_write_tlsk_reg_generic(hw, TAVO_YKH_TLSK_DIAGNOSTICS, data) != TAVO_OK)
        return;
    data &= ~kTlskNearEndLoopback;
    tavo_write_tlsk_reg_generic(hw, TAVO_YKH_TLSK_DIAGNOSTICS, data);
}

namespace {

// Latency code of a value in nanoseconds: value in bits 0-9, scale (powers of
// 32) in bits 10-12; false when the scale runs past 5.
bool EncodeLtr(u64 lat_ns, u32 *code, u32 *scale_out)
{
    u64 value = lat_ns;
    u32 scale = 0;
    while (value > 1023) {
        scale++;
        // Rounds up, so the encoded latency is never below the one given. 50000 becomes 1563 and
        // then 49 with scale 2, giving code 2097, which stands for 49 * 1024 = 50176 ns. Values up
        // to 1023, 0 included, are encoded unscaled.
        value = (value + 31) / 32;
    }
    *scale_out = scale;
    if (scale > kLtrMaxScale)
        return false;
    *code = scale << 10 | (u32)value;
    return true;
}

} // namespace

s32 tavo_platform_pm_wkh_gwq(tavo_hw *hw, bool link)
{
    TAVO_DEBUGFUNC();
    u32 code = 0;
    u32 hwm = 0;
    if (link) {
        const u32 max_frame = hw->mac.max_frame_size;
        if (max_frame == 0) {
            TAVO_DEBUGOUT("%s: max_frame_size not set.\n");
            return TAVO_E_CONFIG;
        }
        u16 speed = 0, duplex = 0;
        hw->mac.ops.get_link_up_info(hw, &speed, &duplex);
        // The query's status is not checked; speed was preset to 0, and this test both catches an
        // unfilled speed and guards the division below.
        if (speed == 0) {
            TAVO_DEBUGOUT("%s: Speed not set.\n");
            return TAVO_E_CONFIG;
        }
        // The latency tolerated is what the receive buffer holds: unread, it
        // would be announced as none.
        u32 rxa = 0;
        if (!tavo_read_reg_checked(hw, TAVO_YKH_PBA, &rxa))
            return TAVO_E_CONFIG;
        rxa &= 0xFFFF;
        // Buffer size in KB less two full frames, in bits times 1000; divided by Mb/s that gives
        // nanoseconds. With 26 KB, frames of 1522 and speed 1000: 23580 bytes, 188640 ns. It is
        // signed because two large frames can exceed the buffer, in which case the latency is 0.
        const s64 raw = ((s64)rxa * 1024 - 2 * (s64)max_frame) * 8 * 1000;
        u64 lat_ns = raw < 0 ? 0 : (u64)raw / speed;
        u32 scale = 0;
        if (!EncodeLtr(lat_ns, &code, &scale)) {
            TAVO_DEBUGOUT("%s: Invalid LTR latency scale %d\n", (int)scale);
            return TAVO_E_CONFIG;
        }
        u16 snoop = 0, no_snoop = 0;
        tavo_read_pci_cfg(hw, kLtrSnoopConfig, &snoop);
        tavo_read_pci_cfg(hw, kLtrNoSnoopConfig, &no_snoop);
        const u32 maximum = snoop > no_snoop ? snoop : no_snoop;
        // Codes can be compared as plain numbers because the scale sits above the value bits. When
        // the platform maximum is lower, lat_ns is recomputed from it so that the water mark
        // matches the latency announced.
        if (code > maximum) {
            code = maximum;
            lat_ns = tavo_ltr2ns((u16)maximum);
        }
        if (lat_ns) {
            // The KB left over after the data arriving during lat_ns. In the 26 KB example, 188640
            // ns at 1000 Mb/s fills 23 units of 1000 bytes, so the mark is 3. Anything outside 0
            // to 31 is refused before any register is written.
            const s64 value = (s64)rxa - (s64)((lat_ns * speed * 1000 / 8) / 1000000000ull);
            if (value < 0 || value > 31) {
                TAVO_DEBUGOUT("%s: Invalid high water mark %d\n", (int)value);
                return TAVO_E_CONFIG;
            }
            hwm = (u32)value;
        }
    }
    const u32 up = link ? 1u : 0u;
    // The same code goes into both halves, with bits 15 and 31 marking it as a requirement. The
    // code never exceeds 5 << 10 | 1023 = 6143, so it cannot reach bit 15. With link down only the
    // send bit is written.
    tavo_write_reg(hw, TAVO_YKH_LTR_VALUES, code | code << 16 | up << 31 | up << 15 | TAVO_YKH_LTR_SEND);
    // The threshold is set before buffer flush/fill is enabled; if it cannot be set, the enable is
    // not attempted.
    if (!tavo_modify_reg(hw, TAVO_YKH_OBFF_THRESHOLD, TAVO_YKH_OBFF_THRESHOLD_MASK, hwm) ||
        !tavo_modify_reg(hw, TAVO_YKH_OBFF_CONTROL, 0,
                                 TAVO_YKH_OBFF_CONTROL_ENABLE | TAVO_YKH_OBFF_CONTROL_MASK_INTERRUPTS))
        return TAVO_E_CONFIG;
    return TAVO_OK;
}

s32 tavo_set_obff_timer_wkh_gwq(tavo_hw *hw, u32 itr)
{
    TAVO_DEBUGFUNC();
    // Scales by 256/1000, so an itr of 1000 gives 256. The result goes into bits 16-31 of the
    // control register, and the low half, with whatever tavo_platform_pm_wkh_gwq set there, is
    // kept.
    const u32 timer = (u32)(((u64)(itr & 0xFFFFF) * 256 / 1000) & 0xFFFF);
    return tavo_modify_reg(hw, TAVO_YKH_OBFF_CONTROL, 0xFFFF0000u, timer << 16) ? TAVO_OK : TAVO_E_CONFIG;
}
