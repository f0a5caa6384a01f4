// Generic link set-up and flow control: the flow-control default from the
// NVM, the flow-control registers and watermarks, resolution of flow control
// after link-up from both ends' pause abilities, the copper, fiber and SerDes
// link checks, the fiber/SerDes set-up and poll, speed and duplex, and the
// collision distance.
#include "tavo_api.h"
#include "tavo_osdep.h"
#include "tavo_regs.h"

namespace {

constexpr u16 kNvmInitControl2 = 0x0F;
constexpr u16 kNvmWordPauseMask = 0x3000;
constexpr u16 kNvmWordAsmDir = 0x2000;

// PHY registers and bits of the autonegotiation exchange.
constexpr u32 kPhyStatus = 1;
constexpr u16 kPhyStatusAutonegComplete = 0x0020;
constexpr u32 kPhyAutonegAdvertisement = 4;
constexpr u32 kPhyLinkPartnerAbility = 5;
constexpr u16 kPhyPause = 0x0400;
constexpr u16 kPhyAsmDir = 0x0800;

constexpr u16 kHalfDuplex = 1;

// The resolved mode from the pause and asymmetric-direction abilities of
// both ends, in any encoding of the two bits.
tavo_fc_mode ResolvePause(tavo_hw *hw, u32 local, u32 partner, u32 pause, u32 asm_dir)
{
    const char *routine = "tavo_config_fc_after_link_up_generic";
    if ((local & pause) && (partner & pause)) {
        if (hw->fc.requested_mode == tavo_fc_full) {
            TAVO_DEBUGOUT_AS(routine, "%s: Flow Control = FULL.\n");
            return tavo_fc_full;
        }
        TAVO_DEBUGOUT_AS(routine, "%s: Flow Control = Rx PAUSE frames only.\n");
        return tavo_fc_rx_pause;
    }
    if (!(local & pause) && (local & asm_dir) && (partner & pause) && (partner & asm_dir)) {
        TAVO_DEBUGOUT_AS(routine, "%s: Flow Control = Tx PAUSE frames only.\n");
        return tavo_fc_tx_pause;
    }
    if ((local & pause) && (local & asm_dir) && !(partner & pause) && (partner & asm_dir)) {
        TAVO_DEBUGOUT_AS(routine, "%s: Flow Control = Rx PAUSE frames only.\n");
        return tavo_fc_rx_pause;
    }
    TAVO_DEBUGOUT_AS(routine, "%s: Flow Control = NONE.\n");
    return tavo_fc_none;
}

s32 ForceFlowControl(tavo_hw *hw)
{
    const s32 status = tavo_force_mac_fc_generic(hw);
    if (status != TAVO_OK)
        TAVO_DEBUGOUT_AS("tavo_config_fc_after_link_up_generic", "%s: Error forcing flow control settings\n");
    return status;
}

} // namespace

s32 tavo_set_default_fc_generic(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    u16 offset = kNvmInitControl2;
    if (hw->mac.type == tavo_jq80 && hw->bus.func != 0)
        offset = (u16)(0x40 * hw->bus.func + 0x4F);
    u16 word = 0;
    const s32 status = hw->nvm.ops.read ? hw->nvm.ops.read(hw, offset, 1, &word) : TAVO_E_CONFIG;
    if (status != TAVO_OK) {
        TAVO_DEBUGOUT("%s: NVM Read Error\n");
        hw->fc.requested_mode = tavo_fc_full;
        return status;
    }
    if ((word & kNvmWordPauseMask) == 0)
        hw->fc.requested_mode = tavo_fc_none;
    else if ((word & kNvmWordPauseMask) == kNvmWordAsmDir)
        hw->fc.requested_mode = tavo_fc_tx_pause;
    else
        hw->fc.requested_mode = tavo_fc_full;
    return TAVO_OK;
}

s32 tavo_setup_link_generic(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    if (hw->phy.ops.check_reset_block && hw->phy.ops.check_reset_block(hw) != TAVO_OK)
        return TAVO_OK; // the firmware keeps the PHY
    if (hw->fc.requested_mode == tavo_fc_default) {
        const s32 status = tavo_set_default_fc_generic(hw);
        if (status != TAVO_OK)
            return status;
    }
    hw->fc.current_mode = hw->fc.requested_mode;
    TAVO_DEBUGOUT("%s: After fix-ups FlowControl is now = %x\n", (unsigned)hw->fc.current_mode);
    if (hw->mac.ops.setup_physical_interface) {
        const s32 status = hw->mac.ops.setup_physical_interface(hw);
        if (status != TAVO_OK)
            return status;
    }
    TAVO_DEBUGOUT("%s: Initializing the Flow Control address, type and timer regs\n");
    tavo_write_reg(hw, TAVO_FCT, 0x00008808);
    tavo_write_reg(hw, TAVO_FCAH, 0x00000100);
    tavo_write_reg(hw, TAVO_FCAL, 0x00C28001);
    tavo_write_reg(hw, TAVO_FCTTV, hw->fc.pause_time);
    return tavo_set_fc_watermarks_generic(hw);
}

s32 tavo_set_fc_watermarks_generic(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    u32 low = 0, high = 0;
    if (hw->fc.current_mode & tavo_fc_tx_pause) {
        low = hw->fc.low_water;
        if (hw->fc.send_resume_frames)
            low |= TAVO_FCRTL_XONE;
        high = hw->fc.high_water;
    }
    tavo_write_reg(hw, TAVO_FCRTL, low);
    tavo_write_reg(hw, TAVO_FCRTH, high);
    return TAVO_OK;
}

s32 tavo_commit_fc_settings_generic(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    u32 word;
    switch (hw->fc.current_mode) {
    case tavo_fc_none:
        word = TAVO_TXCW_ANE | TAVO_TXCW_FD;
        break;
    case tavo_fc_rx_pause:
    case tavo_fc_full:
        word = TAVO_TXCW_ANE | TAVO_TXCW_FD | TAVO_TXCW_PAUSE | TAVO_TXCW_ASM_DIR;
        break;
    case tavo_fc_tx_pause:
        word = TAVO_TXCW_ANE | TAVO_TXCW_FD | TAVO_TXCW_ASM_DIR;
        break;
    default:
        TAVO_DEBUGOUT("%s: Flow control param set incorrectly\n");
        return TAVO_E_CONFIG;
    }
    tavo_write_reg(hw, TAVO_TXCW, word);
    hw->mac.tx_config_word = word;
    return TAVO_OK;
}

s32 tavo_force_mac_fc_generic(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    u32 control = 0;
    const bool control_read = tavo_read_reg_checked(hw, TAVO_CTRL, &control);
    TAVO_DEBUGOUT("%s: hw->fc.current_mode = %u\n", (unsigned)hw->fc.current_mode);
    control &= ~(TAVO_CTRL_RFCE | TAVO_CTRL_TFCE);
    switch (hw->fc.current_mode) {
    case tavo_fc_none:
        break;
    case tavo_fc_rx_pause:
        control |= TAVO_CTRL_RFCE;
        break;
    case tavo_fc_tx_pause:
        control |= TAVO_CTRL_TFCE;
        break;
    case tavo_fc_full:
        control |= TAVO_CTRL_RFCE | TAVO_CTRL_TFCE;
        break;
    default:
        TAVO_DEBUGOUT("%s: Flow control param set incorrectly\n");
        return TAVO_E_CONFIG;
    }
    // Device control also holds the reset, link and speed bits: one that
    // could not be read is left as it is rather than written over 0.
    if (!control_read)
        return TAVO_E_CONFIG;
    tavo_write_reg(hw, TAVO_CTRL, control);
    return TAVO_OK;
}

s32 tavo_config_fc_after_link_up_generic(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    const tavo_media_type media = hw->phy.media_type;
    if (hw->mac.autoneg_failure) {
        if (media == tavo_media_type_fiber || media == tavo_media_type_internal_serdes) {
            const s32 status = ForceFlowControl(hw);
            if (status != TAVO_OK)
                return status;
        }
    } else if (media == tavo_media_type_copper) {
        const s32 status = ForceFlowControl(hw);
        if (status != TAVO_OK)
            return status;
    }

    if (media == tavo_media_type_copper && hw->mac.autoneg) {
        u16 status_word = 0;
        // The status bits latch: the second read tells the present state.
        s32 status = tavo_read_phy_reg(hw, kPhyStatus, &status_word);
        if (status == TAVO_OK)
            status = tavo_read_phy_reg(hw, kPhyStatus, &status_word);
        if (status != TAVO_OK)
            return status;
        if (!(status_word & kPhyStatusAutonegComplete)) {
            TAVO_DEBUGOUT("%s: Copper PHY and Auto Neg has not completed.\n");
            return TAVO_OK;
        }
        u16 local = 0, partner = 0;
        status = tavo_read_phy_reg(hw, kPhyAutonegAdvertisement, &local);
        if (status != TAVO_OK)
            return status;
        status = tavo_read_phy_reg(hw, kPhyLinkPartnerAbility, &partner);
        if (status != TAVO_OK)
            return status;
        hw->fc.current_mode = ResolvePause(hw, local, partner, kPhyPause, kPhyAsmDir);

        u16 speed = 0, duplex = 0;
        status = hw->mac.ops.get_link_up_info ? hw->mac.ops.get_link_up_info(hw, &speed, &duplex) : TAVO_E_CONFIG;
        if (status != TAVO_OK) {
            TAVO_DEBUGOUT("%s: Error getting link speed and duplex\n");
            return status;
        }
        if (duplex == kHalfDuplex)
            hw->fc.current_mode = tavo_fc_none;
        status = ForceFlowControl(hw);
        if (status != TAVO_OK)
            return status;
    }

    if (media == tavo_media_type_internal_serdes && hw->mac.autoneg) {
        u32 pcs_status = 0;
        if (!tavo_read_reg_checked(hw, TAVO_PCS_LSTAT, &pcs_status))
            return TAVO_E_CONFIG; // not known to be negotiated
        if (!(pcs_status & TAVO_PCS_LSTAT_AN_COMPLETE)) {
            TAVO_DEBUGOUT("%s: PCS Auto Neg has not completed.\n");
            return TAVO_OK;
        }
        // Abilities that could not be read resolve to nothing: the mode is
        // left as it is, and nothing is forced.
        u32 local = 0, partner = 0;
        if (!tavo_read_reg_checked(hw, TAVO_PCS_ANADV, &local) || !tavo_read_reg_checked(hw, TAVO_PCS_LPAB, &partner))
            return TAVO_E_CONFIG;
        hw->fc.current_mode = ResolvePause(hw, local, partner, TAVO_PCS_PAUSE, TAVO_PCS_ASM_DIR);
        // The PCS link control holds the link's forced speed and mode: one that
        // could not be read is left as it is, and flow control is not forced.
        if (!tavo_modify_reg(hw, TAVO_PCS_LCTL, 0, TAVO_PCS_LCTL_FORCE_FCTRL))
            return TAVO_E_CONFIG;
        const s32 status = ForceFlowControl(hw);
        if (status != TAVO_OK)
            return status;
    }
    return TAVO_OK;
}

s32 tavo_check_for_copper_link_generic(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    if (!hw->mac.get_link_status)
        return TAVO_OK;
    bool link = false;
    s32 status = tavo_phy_has_link_generic(hw, 1, 0, &link);
    if (status != TAVO_OK)
        return status;
    if (!link)
        return TAVO_OK;
    hw->mac.get_link_status = false;
    tavo_check_downshift_generic(hw);
    if (!hw->mac.autoneg)
        return TAVO_E_CONFIG;
    tavo_config_collision_dist(hw);
    status = tavo_config_fc_after_link_up_generic(hw);
    if (status != TAVO_OK)
        TAVO_DEBUGOUT("%s: Error configuring flow control\n");
    return status;
}

namespace {

// Autonegotiation gave nothing: the first time one more period is granted,
// the next time the link is forced. Returns true when it handled the check.
bool ForceLinkWithoutOrderedSets(tavo_hw *hw, u32 control, s32 *status, const char *routine)
{
    *status = TAVO_OK;
    if (!hw->mac.autoneg_failure) {
        hw->mac.autoneg_failure = true;
        return true;
    }
    TAVO_DEBUGOUT_AS(routine, "%s: NOT Rx'ing /C/, disable AutoNeg and force link.\n");
    tavo_write_reg(hw, TAVO_TXCW, hw->mac.tx_config_word & ~TAVO_TXCW_ANE);
    tavo_write_reg(hw, TAVO_CTRL, control | TAVO_CTRL_SLU | TAVO_CTRL_FD);
    *status = tavo_config_fc_after_link_up_generic(hw);
    if (*status != TAVO_OK)
        TAVO_DEBUGOUT_AS(routine, "%s: Error configuring flow control\n");
    return true;
}

// The link state and the receive configuration word the link is forced or
// freed on: a read that failed would say no link and no ordered sets, and
// force a link that may well be up. 1 when both were read.
bool ReadLinkState(tavo_hw *hw, u32 *status_word, u32 *rxcw)
{
    return tavo_read_reg_checked(hw, TAVO_STATUS, status_word) && tavo_read_reg_checked(hw, TAVO_RXCW, rxcw);
}

// Ordered sets again on a forced link: autonegotiation takes over.
bool ResumeAutoneg(tavo_hw *hw, u32 control, u32 rxcw, const char *routine)
{
    if ((control & TAVO_CTRL_SLU) && (rxcw & TAVO_RXCW_C)) {
        TAVO_DEBUGOUT_AS(routine, "%s: Rx'ing /C/, enable AutoNeg and stop forcing link.\n");
        tavo_write_reg(hw, TAVO_TXCW, hw->mac.tx_config_word);
        tavo_write_reg(hw, TAVO_CTRL, control & ~TAVO_CTRL_SLU);
        hw->mac.serdes_link_up = true;
        return true;
    }
    return false;
}

} // namespace

s32 tavo_check_for_fiber_link_generic(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    u32 control = 0;
    if (!tavo_read_reg_checked(hw, TAVO_CTRL, &control))
        return TAVO_E_CONFIG; // the link is forced or freed over the control as read
    u32 status_word = 0, rxcw = 0;
    if (!ReadLinkState(hw, &status_word, &rxcw))
        return TAVO_E_CONFIG;
    if ((control & TAVO_CTRL_SWDPIN1) && !(status_word & TAVO_STATUS_LU) && !(rxcw & TAVO_RXCW_C)) {
        s32 status;
        ForceLinkWithoutOrderedSets(hw, control, &status, __func__);
        return status;
    }
    ResumeAutoneg(hw, control, rxcw, __func__);
    return TAVO_OK;
}

s32 tavo_check_for_serdes_link_generic(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    u32 control = 0;
    if (!tavo_read_reg_checked(hw, TAVO_CTRL, &control))
        return TAVO_E_CONFIG; // the link is forced or freed over the control as read
    u32 status_word = 0, rxcw = 0;
    if (!ReadLinkState(hw, &status_word, &rxcw))
        return TAVO_E_CONFIG;
    if (!(status_word & TAVO_STATUS_LU) && !(rxcw & TAVO_RXCW_C)) {
        // Neither link nor ordered sets: whatever was found up before is
        // down now, while autonegotiation gets its period or the link is
        // forced (the next check judges the forced link).
        hw->mac.serdes_link_up = false;
        TAVO_DEBUGOUT("%s: SERDES: Link down - autoneg failed\n");
        s32 status;
        ForceLinkWithoutOrderedSets(hw, control, &status, __func__);
        return status;
    }
    if (!ResumeAutoneg(hw, control, rxcw, __func__) && !(tavo_read_reg(hw, TAVO_TXCW) & TAVO_TXCW_ANE)) {
        // Forced link: trust it while the receiver stays synchronised.
        tavo_usec_delay(10);
        rxcw = tavo_read_reg(hw, TAVO_RXCW);
        if (rxcw & TAVO_RXCW_SYNCH) {
            if (!(rxcw & TAVO_RXCW_IV)) {
                hw->mac.serdes_link_up = true;
                TAVO_DEBUGOUT("%s: SERDES: Link up - forced.\n");
            }
        } else {
            hw->mac.serdes_link_up = false;
            TAVO_DEBUGOUT("%s: SERDES: Link down - force failed.\n");
        }
    }
    if (tavo_read_reg(hw, TAVO_TXCW) & TAVO_TXCW_ANE) {
        if (tavo_read_reg(hw, TAVO_STATUS) & TAVO_STATUS_LU) {
            tavo_usec_delay(10);
            rxcw = tavo_read_reg(hw, TAVO_RXCW);
            if (rxcw & TAVO_RXCW_SYNCH) {
                if (!(rxcw & TAVO_RXCW_IV)) {
                    hw->mac.serdes_link_up = true;
                    TAVO_DEBUGOUT("%s: SERDES: Link up - autoneg completed successfully.\n");
                } else {
                    hw->mac.serdes_link_up = false;
                    TAVO_DEBUGOUT("%s: SERDES: Link down - invalid codewords detected in autoneg.\n");
                }
            } else {
                hw->mac.serdes_link_up = false;
                TAVO_DEBUGOUT("%s: SERDES: Link down - no sync.\n");
            }
        } else {
            hw->mac.serdes_link_up = false;
            TAVO_DEBUGOUT("%s: SERDES: Link down - autoneg failed\n");
        }
    }
    return TAVO_OK;
}

s32 tavo_setup_fiber_serdes_link_generic(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    // Link reset is cleared over the control word as read; a word that could
    // not be read is not written back as the bits of 0.
    u32 control = 0;
    if (!tavo_read_reg_checked(hw, TAVO_CTRL, &control))
        return TAVO_E_CONFIG;
    tavo_config_collision_dist(hw);
    const s32 status = tavo_commit_fc_settings_generic(hw);
    if (status != TAVO_OK)
        return status;
    TAVO_DEBUGOUT("%s: Auto-negotiation enabled\n");
    control &= ~TAVO_CTRL_LRST;
    tavo_write_reg(hw, TAVO_CTRL, control);
    tavo_write_flush(hw);
    tavo_msec_delay(1);
    if (hw->phy.media_type != tavo_media_type_internal_serdes && !(control & TAVO_CTRL_SWDPIN1)) {
        TAVO_DEBUGOUT("%s: No signal detected\n");
        return TAVO_OK;
    }
    return tavo_poll_fiber_serdes_link_generic(hw);
}

s32 tavo_poll_fiber_serdes_link_generic(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    for (u32 round = 0; round < 50; round++) {
        tavo_msec_delay(10);
        if (tavo_read_reg(hw, TAVO_STATUS) & TAVO_STATUS_LU) {
            hw->mac.autoneg_failure = false;
            TAVO_DEBUGOUT("%s: Valid Link Found\n");
            return TAVO_OK;
        }
    }
    TAVO_DEBUGOUT("%s: Never got a valid link from auto-neg!!!\n");
    hw->mac.autoneg_failure = true;
    const s32 status = tavo_check_for_link(hw);
    if (status != TAVO_OK) {
        TAVO_DEBUGOUT("%s: Error while checking for link\n");
        return status;
    }
    hw->mac.autoneg_failure = false;
    return TAVO_OK;
}

s32 tavo_get_speed_and_duplex_copper_generic(tavo_hw *hw, u16 *speed, u16 *duplex)
{
    TAVO_DEBUGFUNC();
    const u32 status_word = tavo_read_reg(hw, TAVO_STATUS);
    u16 mbps;
    if (status_word & TAVO_STATUS_SPEED_1000) {
        mbps = (hw->mac.type == tavo_jq63 && (status_word & TAVO_STATUS_SPEED_2500)) ? 2500 : 1000;
    } else if (status_word & TAVO_STATUS_SPEED_100) {
        mbps = 100;
    } else {
        mbps = 10;
    }
    switch (mbps) {
    case 2500:
        TAVO_DEBUGOUT("%s: 2500 Mbs, ");
        break;
    case 1000:
        TAVO_DEBUGOUT("%s: 1000 Mbs, ");
        break;
    case 100:
        TAVO_DEBUGOUT("%s: 100 Mbs, ");
        break;
    default:
        TAVO_DEBUGOUT("%s: 10 Mbs, ");
        break;
    }
    const bool full = (status_word & TAVO_STATUS_FD) != 0;
    if (full)
        TAVO_DEBUGOUT("%s: Full Duplex\n");
    else
        TAVO_DEBUGOUT("%s: Half Duplex\n");
    if (speed)
        *speed = mbps;
    if (duplex)
        *duplex = full ? 2 : 1;
    return TAVO_OK;
}

s32 tavo_get_speed_and_duplex_fiber_serdes_generic(tavo_hw *, u16 *speed, u16 *duplex)
{
    TAVO_DEBUGFUNC();
    if (speed)
        *speed = 1000;
    if (duplex)
        *duplex = 2;
    return TAVO_OK;
}

void tavo_config_collision_dist_generic(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    u32 control = 0;
    if (!tavo_read_reg_checked(hw, TAVO_TCTL, &control))
        return; // transmit enable and padding are not wiped
    control &= ~TAVO_TCTL_COLD;
    control |= TAVO_COLLISION_DISTANCE << TAVO_TCTL_COLD_SHIFT;
    tavo_write_reg(hw, TAVO_TCTL, control);
    tavo_write_flush(hw);
}
