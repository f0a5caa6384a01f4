// The ZQ63 and ZQ64: parameter set-ups and installer, fiber (TBI) and copper
// link set-up and checks, the polarity reversal workaround of forced 10 Mb/s
// links, TBI compatibility with its store-bad-packets switch and statistics
// adjustment, LEDs on a software-definable pin, the ZQ64 VLAN filter write,
// reset, initialisation and the counters.
#include "tavo_oldmac.h"
#include "tavo_osdep.h"
#include "tavo_phy_power.h"
#include "tavo_regs.h"

namespace {

// Drives two related MACs through one operation table, choosing between fiber and copper routines
// by device id and between ZQ63 and ZQ64 behaviour by MAC type. The MAC parameter set-up must run
// first, since it sets the media type that the PHY set-up, PHY access and LED code test. Link
// set-up and the later link checks share the device control register, which they change by read,
// modify and write, and give up if it cannot be read. Two TBI flags kept in the family data tie
// the copper link check, receive control and the statistics correction together.
constexpr u16 kTavoZq63FiberDeviceIds[] = {0x1121, 0x1131};

constexpr u32 kCtrlSpeed100 = 0x00000100u;
constexpr u32 kCtrlSpeed1000 = 0x00000200u;
constexpr u32 kCtrlIlos = 0x00000080u;
constexpr u32 kCtrlForceSpeed = 0x00000800u;
constexpr u32 kCtrlForceDuplex = 0x00001000u;
constexpr u32 kCtrlLedPin = 0x00040000u;     // bit 18
constexpr u32 kCtrlNoSignal = 0x00080000u;   // bit 19: the optics see no signal
constexpr u32 kCtrlLedPinDir = 0x00400000u;  // bit 22
constexpr u32 kIcs = 0x000C8u;
constexpr u32 kIms = 0x000D0u;
constexpr u32 kIcrLsc = 0x00000004u;
constexpr u32 kImsDefault = 0x0000009Du;
constexpr u32 kTavoZq63Vet = 0x00038u;
constexpr u32 kRctl = 0x00100u;
constexpr u32 kRctlSbp = 0x00000004u;
// Two separate flags in one word: the first says that the workaround is allowed, the second that
// bad packets are being stored at the moment. The link check sets the second only while the first
// is set.
constexpr u32 kTbiCompatibilityOn = 0x1u;
constexpr u32 kTbiSbpOn = 0x2u;

constexpr u32 kPhyStatus = 1;
constexpr u32 kM88SpecificStatus = 17;
constexpr u16 kM88StatusFullDuplex = 0x2000;
constexpr u32 kM88PageAddress = 29;
constexpr u32 kM88PageData = 30;

const char *const kTbiOnly = "%s: TBI compatibility workaround for ZQ63 only.\n";

bool IsZq63(const tavo_hw *hw)
{
    return hw->mac.type == tavo_zq63;
}

bool IsFiberDevice(u16 device_id)
{
    for (u16 id : kTavoZq63FiberDeviceIds) {
        if (id == device_id)
            return true;
    }
    return false;
}

// Either of the two low bits of the forced mode counts, so 0x01 and 0x02 both give true while 0x04
// gives false.
bool Forced10(const tavo_hw *hw)
{
    return (hw->mac.forced_speed_duplex & 0x03) != 0;
}

// Returns a reference, so |= and &= at the call sites change the stored word itself. There is no
// MAC type test here.
u32 &TbiState(tavo_hw *hw)
{
    return hw->family_data.zq63.tbi_compatibility;
}

// ---- Parameter set-ups ----

s32 tavo_init_mac_params_zq63(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    hw->phy.media_type = IsFiberDevice(hw->device_id) ? tavo_media_type_fiber : tavo_media_type_copper;
    hw->mac.mcast_table_size = 128;
    hw->mac.rx_addr_count = 15;
    // Taken from the media type just set; it selects the link set-up, the link check and the speed
    // query, which must all belong to the same medium.
    const bool copper = hw->phy.media_type == tavo_media_type_copper;
    tavo_mac_operations &mac = hw->mac.ops;
    mac.get_bus_info = tavo_get_bus_info_pci_generic;
    mac.set_lan_id = tavo_set_lan_id_multi_port_pci;
    mac.reset_hw = tavo_reset_hw_zq63;
    mac.init_hw = tavo_init_hw_zq63;
    mac.setup_link = tavo_setup_link_zq63;
    mac.setup_physical_interface = copper ? tavo_setup_copper_link_zq63 : tavo_setup_fiber_link_zq63;
    mac.check_for_link = copper ? tavo_check_for_copper_link_zq63 : tavo_check_for_fiber_link_zq63;
    mac.get_link_up_info =
        copper ? tavo_get_speed_and_duplex_copper_generic : tavo_get_speed_and_duplex_fiber_serdes_generic;
    mac.update_mc_addr_list = tavo_update_mc_addr_list_generic;
    mac.clear_vfta = tavo_clear_vfta_generic;
    mac.write_vfta = tavo_write_vfta_zq63;
    mac.led_on = tavo_led_on_zq63;
    mac.led_off = tavo_led_off_zq63;
    mac.clear_hw_cntrs = tavo_clear_hw_cntrs_zq63;
    // Only a copper ZQ63 keeps its TBI flags; for other combinations both are cleared, so the
    // statistics correction stays idle there.
    if (!(IsZq63(hw) && copper))
        TbiState(hw) &= ~(kTbiCompatibilityOn | kTbiSbpOn);
    return TAVO_OK;
}

s32 tavo_init_nvm_params_zq63(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    hw->nvm.type = tavo_nvm_eeprom_microwire;
    hw->nvm.word_size = 64;
    hw->nvm.delay_usec = 50;
    // Six address bits cover exactly the 64 words given above.
    hw->nvm.address_width = 6;
    hw->nvm.opcode_width = 3;
    tavo_nvm_operations &nvm = hw->nvm.ops;
    nvm.read = tavo_read_nvm_microwire;
    nvm.write = tavo_write_nvm_microwire;
    nvm.validate = tavo_validate_nvm_checksum_generic;
    nvm.update = tavo_update_nvm_checksum_generic;
    nvm.valid_led_default = tavo_valid_led_default_generic;
    return TAVO_OK;
}

// Relies on the media type from the MAC parameter set-up. Without copper it records that there is
// no PHY and leaves the PHY hooks alone; with copper it installs them, resets the PHY unless that
// was switched off, and accepts it only if its id matches the MAC type.
s32 tavo_init_phy_params_zq63(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    if (hw->phy.media_type != tavo_media_type_copper) {
        hw->phy.type = tavo_phy_none;
        return TAVO_OK;
    }
    hw->phy.addr = 1;
    hw->phy.autoneg_speed_mask = 0x2F;
    hw->phy.reset_delay_usec = 10000;
    hw->phy.type = tavo_phy_m88;
    tavo_phy_operations &phy = hw->phy.ops;
    // The register access hooks have to be in place before the reset and the id read further down.
    tavo_set_phy_access_zq63(hw);
    phy.reset = IsZq63(hw) ? tavo_phy_hw_reset_zq63 : tavo_phy_hw_reset_generic;
    phy.force_speed_duplex = tavo_phy_force_speed_duplex_zq63;
    phy.commit = tavo_phy_sw_reset_generic;
    phy.check_polarity = tavo_check_polarity_m88;
    phy.get_info = tavo_get_phy_info_m88;
    phy.get_cable_length = tavo_get_cable_length_m88;
    phy.get_cfg_done = tavo_get_cfg_done_generic;
    phy.power_up = tavo_power_up_phy_copper;
    phy.power_down = tavo_power_down_phy_copper;
    // The switch can only be set on a ZQ63, so a ZQ64 is reset here each time.
    if (!tavo_init_phy_disabled_zq63(hw)) {
        const s32 status = tavo_phy_hw_reset(hw);
        if (status != TAVO_OK) {
            TAVO_DEBUGOUT("%s: Resetting PHY during init failed.\n");
            return status;
        }
        tavo_msec_delay(20);
    }
    const s32 status = tavo_get_phy_id(hw);
    if (status != TAVO_OK)
        return status;
    // The PHY must be the one that belongs to this MAC; another id fails the set-up although the
    // PHY answered.
    const u32 expected = IsZq63(hw) ? 0x01410C50u : 0x01410C30u;
    return hw->phy.id == expected ? TAVO_OK : TAVO_E_PHY;
}

// Device control, the link and LED settings that are changed over it: 1
// when it was read; a control that cannot be read is not written back as 0.
u8 ReadControl(tavo_hw *hw, const char *routine, u32 *ctrl)
{
    if (tavo_read_reg_checked(hw, TAVO_CTRL, ctrl))
        return 1;
    TAVO_DEBUGOUT_AS(routine, "%s: Device control cannot be read\n");
    return 0;
}

// Store-bad-packets on or off together with receive control bit 2.
void SetStoreBadPackets(tavo_hw *hw, bool on)
{
    // Receive control holds the buffer and filter settings: one that cannot
    // be read is left as it is, and so is the mode kept with it.
    u32 rctl = 0;
    if (!tavo_read_reg_checked(hw, kRctl, &rctl))
        return;
    if (on) {
        // The flag and the register bit change together, as the link check looks at the flag alone
        // to decide whether a write is needed.
        TbiState(hw) |= kTbiSbpOn;
        tavo_write_reg(hw, kRctl, rctl | kRctlSbp);
    } else {
        TbiState(hw) &= ~kTbiSbpOn;
        tavo_write_reg(hw, kRctl, rctl & ~kRctlSbp);
    }
}

} // namespace

// The ZQ63 clocks its MDIO frames on the control register's pins, the ZQ64
// uses the MDI control register; neither has a PHY semaphore.
void tavo_set_phy_access_zq63(tavo_hw *hw)
{
    if (hw->phy.media_type != tavo_media_type_copper)
        return;
    hw->phy.ops.read_reg = IsZq63(hw) ? tavo_read_phy_reg_zq63 : tavo_read_phy_reg_m88;
    hw->phy.ops.write_reg = IsZq63(hw) ? tavo_write_phy_reg_zq63 : tavo_write_phy_reg_m88;
}

// ---- TBI compatibility and the PHY-init switch ----

void tavo_set_tbi_compatibility_zq63(tavo_hw *hw, bool enable)
{
    TAVO_DEBUGFUNC();
    if (!IsZq63(hw)) {
        TAVO_DEBUGOUT(kTbiOnly);
        return;
    }
    if (enable)
        TbiState(hw) |= kTbiCompatibilityOn;
    else
        TbiState(hw) &= ~kTbiCompatibilityOn;
}

bool tavo_tbi_compatibility_enabled_zq63(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    if (!IsZq63(hw)) {
        TAVO_DEBUGOUT(kTbiOnly);
        return false;
    }
    return (TbiState(hw) & kTbiCompatibilityOn) != 0;
}

// Changes the flag only and leaves receive control as it is. Enabling without TBI compatibility
// clears the flag instead of setting it.
void tavo_set_tbi_sbp_zq63(tavo_hw *hw, bool enable)
{
    TAVO_DEBUGFUNC();
    if (enable && tavo_tbi_compatibility_enabled_zq63(hw))
        TbiState(hw) |= kTbiSbpOn;
    else
        TbiState(hw) &= ~kTbiSbpOn;
}

bool tavo_tbi_sbp_enabled_zq63(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    if (!IsZq63(hw)) {
        TAVO_DEBUGOUT(kTbiOnly);
        return false;
    }
    return (TbiState(hw) & kTbiSbpOn) != 0;
}

// A frame that store-bad-packets let in with a CRC error counted was good
// after all (its last byte was a carrier-extension symbol): move it from the
// CRC errors to the good counters and its size bucket. A counter that is
// already 0 stays 0.
void tavo_tbi_adjust_stats_zq63(tavo_hw *hw, tavo_tbi_stats *stats, u32 frame_len, const u8 *mac_addr,
                                u32 max_frame_size)
{
    TAVO_DEBUGFUNC();
    // Without the store-bad-packets flag no such frame can have been let in, and a length of 0
    // would wrap around in the subtraction below.
    if (!stats || !(TbiState(hw) & kTbiSbpOn) || frame_len == 0)
        return;
    auto take = [](u64 &counter) {
        if (counter)
            counter--;
    };
    auto move = [&take](u64 &from, u64 &to) {
        take(from);
        to++;
    };
    // The extra last byte does not belong to the frame: a reported length of 65 is counted as 64.
    const u32 length = frame_len - 1;
    take(stats->crcerrs);
    stats->gprc++;
    stats->gorc += length;
    // A null address skips the broadcast and multicast counters but not the rest of the
    // correction.
    if (mac_addr) {
        if (mac_addr[0] == 0xFF && mac_addr[1] == 0xFF)
            stats->bprc++;
        else if (mac_addr[0] & 0x01)
            stats->mprc++;
    }
    // One byte too many made a frame of the largest size look oversized: with a maximum of 1518, a
    // reported 1519 was counted in roc and is taken out again.
    if (length == max_frame_size && stats->roc)
        stats->roc--;
    // Only lengths at the upper edge of a bucket change bucket. A reported 128 fell into prc255
    // and moves to prc127; a reported 100 becomes 99, stays in the same bucket and needs nothing.
    switch (length) {
    case 64:
        move(stats->prc127, stats->prc64);
        break;
    case 127:
        move(stats->prc255, stats->prc127);
        break;
    case 255:
        move(stats->prc511, stats->prc255);
        break;
    case 511:
        move(stats->prc1023, stats->prc511);
        break;
    case 1023:
        move(stats->prc1522, stats->prc1023);
        break;
    // No higher bucket exists here to take the frame from, so it is only added.
    case 1522:
        stats->prc1522++;
        break;
    default:
        break;
    }
}

// On a ZQ64 the request is dropped silently, and the query below answers false there.
void tavo_disable_init_phy_zq63(tavo_hw *hw, bool disable)
{
    if (IsZq63(hw))
        hw->family_data.zq63.init_phy_disabled = disable;
}

bool tavo_init_phy_disabled_zq63(tavo_hw *hw)
{
    return IsZq63(hw) && hw->family_data.zq63.init_phy_disabled;
}

// ---- Fiber (TBI) link ----

s32 tavo_setup_fiber_link_zq63(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    u32 ctrl = 0;
    if (!ReadControl(hw, __func__, &ctrl))
        return TAVO_E_CONFIG;
    tavo_config_collision_dist(hw);
    // Flow control is settled before the LRST bit is lifted; if it fails, control is not written
    // here and the link stays as it was.
    const s32 status = tavo_commit_fc_settings_generic(hw);
    if (status != TAVO_OK)
        return status;
    TAVO_DEBUGOUT("%s: Auto-negotiation enabled\n");
    ctrl &= ~TAVO_CTRL_LRST;
    tavo_write_reg(hw, TAVO_CTRL, ctrl);
    tavo_write_flush(hw);
    tavo_msec_delay(1);
    // No signal is not an error: set-up ends with success, and the link check can pick the link up
    // later.
    if (tavo_read_reg(hw, TAVO_CTRL) & kCtrlNoSignal) {
        TAVO_DEBUGOUT("%s: No signal detected\n");
        return TAVO_OK;
    }
    return tavo_poll_fiber_serdes_link_generic(hw);
}

// Moves between negotiated and forced link. With a signal but neither link nor /C/ ordered sets
// from the partner, the first call only sets autoneg_failure and the next one forces the link;
// once /C/ arrives while SLU is set, negotiation is switched on again.
s32 tavo_check_for_fiber_link_zq63(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    // The link is forced or released over device control as read, and the
    // decision rests on its signal bit: without it nothing is changed.
    u32 ctrl = 0;
    if (!ReadControl(hw, __func__, &ctrl))
        return TAVO_E_CONFIG;
    const u32 status_word = tavo_read_reg(hw, TAVO_STATUS);
    const u32 rxcw = tavo_read_reg(hw, TAVO_RXCW);
    if (!(ctrl & kCtrlNoSignal) && !(status_word & TAVO_STATUS_LU) && !(rxcw & TAVO_RXCW_C)) {
        if (!hw->mac.autoneg_failure) {
            hw->mac.autoneg_failure = true; // give the partner one more round
            return TAVO_OK;
        }
        TAVO_DEBUGOUT("%s: NOT RXing /C/, disable AutoNeg and force link.\n");
        // Negotiation is switched off in the transmit word before the link is forced up at full
        // duplex. The stored tx_config_word keeps its ANE bit, so the way back can simply write it
        // again.
        tavo_write_reg(hw, TAVO_TXCW, hw->mac.tx_config_word & ~TAVO_TXCW_ANE);
        ctrl |= TAVO_CTRL_SLU | TAVO_CTRL_FD;
        tavo_write_reg(hw, TAVO_CTRL, ctrl);
        const s32 status = tavo_config_fc_after_link_up_generic(hw);
        if (status != TAVO_OK)
            TAVO_DEBUGOUT("%s: Error configuring flow control\n");
        return status;
    }
    if ((ctrl & TAVO_CTRL_SLU) && (rxcw & TAVO_RXCW_C)) {
        TAVO_DEBUGOUT("%s: RXing /C/, enable AutoNeg and stop forcing link.\n");
        tavo_write_reg(hw, TAVO_TXCW, hw->mac.tx_config_word);
        tavo_write_reg(hw, TAVO_CTRL, ctrl & ~TAVO_CTRL_SLU);
        hw->mac.serdes_link_up = true;
    }
    return TAVO_OK;
}

// ---- Copper link ----

s32 tavo_config_mac_to_phy_zq63(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    // Without a PHY read hook there is nothing to copy from, and this counts as success.
    if (!hw->phy.ops.read_reg)
        return TAVO_OK;
    u32 ctrl = 0;
    if (!ReadControl(hw, __func__, &ctrl))
        return TAVO_E_CONFIG;
    u16 phy_data = 0;
    const s32 status = tavo_read_phy_reg(hw, kM88SpecificStatus, &phy_data);
    if (status != TAVO_OK)
        return status;
    // All old speed and duplex bits go first, so that a change from 1000 to 100 cannot leave both
    // speed bits set.
    ctrl &= ~(TAVO_CTRL_FD | kCtrlIlos | kCtrlSpeed100 | kCtrlSpeed1000);
    ctrl |= kCtrlForceSpeed | kCtrlForceDuplex;
    if (phy_data & kM88StatusFullDuplex)
        ctrl |= TAVO_CTRL_FD;
    tavo_config_collision_dist(hw);
    // The top two bits hold the speed: 0xA000 gives 2, thus 1000 Mb/s, with the full-duplex bit
    // set as well. For 0 neither speed bit is set, which leaves 10 Mb/s.
    const u32 speed = (phy_data >> 14) & 0x3;
    if (speed == 2)
        ctrl |= kCtrlSpeed1000;
    else if (speed == 1)
        ctrl |= kCtrlSpeed100;
    tavo_write_reg(hw, TAVO_CTRL, ctrl);
    return TAVO_OK;
}

// Takes the transmitter down, waits, brings it back in steps and then waits for link. It blocks
// for more than a second, drops the link on the way and leaves the PHY page at 0 when it succeeds.
s32 tavo_polarity_reversal_workaround_zq63(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    if (!hw->phy.ops.write_reg)
        return TAVO_OK;
    s32 status;
    // Disable the transmitter so the link partner's receiver re-learns the polarity.
    if ((status = tavo_write_phy_reg(hw, kM88PageAddress, 0x0019)) != TAVO_OK ||
        (status = tavo_write_phy_reg(hw, kM88PageData, 0xFFFF)) != TAVO_OK ||
        (status = tavo_write_phy_reg(hw, kM88PageAddress, 0x0000)) != TAVO_OK)
        return status;
    // At most 20 rounds of 100 ms, so about 2 s; running out of rounds is not an error and the
    // sequence goes on.
    for (u32 i = 0; i < 20; i++) {
        u16 value = 0;
        // The link bit of this status register latches low, so the first read may show an old drop
        // and the second one counts.
        if ((status = tavo_read_phy_reg(hw, kPhyStatus, &value)) != TAVO_OK ||
            (status = tavo_read_phy_reg(hw, kPhyStatus, &value)) != TAVO_OK)
            return status;
        if ((value & ~0x0004u) == 0)
            break;
        tavo_msec_delay(100);
    }
    tavo_msec_delay(1000);
    // The page was set back to 0 for the status reads, so it has to be selected again before the
    // stepwise writes.
    if ((status = tavo_write_phy_reg(hw, kM88PageAddress, 0x0019)) != TAVO_OK)
        return status;
    tavo_msec_delay(50);
    if ((status = tavo_write_phy_reg(hw, kM88PageData, 0xFFF0)) != TAVO_OK)
        return status;
    tavo_msec_delay(50);
    if ((status = tavo_write_phy_reg(hw, kM88PageData, 0xFF00)) != TAVO_OK)
        return status;
    tavo_msec_delay(50);
    if ((status = tavo_write_phy_reg(hw, kM88PageData, 0x0000)) != TAVO_OK ||
        (status = tavo_write_phy_reg(hw, kM88PageAddress, 0x0000)) != TAVO_OK)
        return status;
    // The link result is not passed on: the caller learns only whether the PHY could be accessed.
    bool link = false;
    return tavo_phy_has_link_generic(hw, 20, 100000, &link);
}

// The workaround follows only a successful force to 10 Mb/s with autonegotiation off; its status
// then replaces that of the forcing.
s32 tavo_phy_force_speed_duplex_zq63(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    const s32 status = tavo_phy_force_speed_duplex_m88(hw);
    if (status == TAVO_OK && !hw->mac.autoneg && Forced10(hw))
        return tavo_polarity_reversal_workaround_zq63(hw);
    return status;
}

// Prepares MAC control, then the PHY, then starts the link. The ZQ63 has its speed and duplex
// forced and later copied from the PHY, while the ZQ64 runs with both force bits cleared.
s32 tavo_setup_copper_link_zq63(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    u32 ctrl = 0;
    if (!ReadControl(hw, __func__, &ctrl))
        return TAVO_E_CONFIG;
    s32 status;
    if (IsZq63(hw)) {
        tavo_write_reg(hw, TAVO_CTRL, ctrl | TAVO_CTRL_SLU | kCtrlForceSpeed | kCtrlForceDuplex);
        // Comes after the control write and before the PHY set-up, whose settings a reset would
        // otherwise undo.
        status = tavo_phy_hw_reset(hw);
        if (status != TAVO_OK)
            return status;
        hw->phy.reset_disable = false;
    } else {
        tavo_write_reg(hw, TAVO_CTRL, (ctrl | TAVO_CTRL_SLU) & ~(kCtrlForceSpeed | kCtrlForceDuplex));
    }
    status = tavo_copper_link_setup_m88(hw);
    if (status != TAVO_OK)
        return status;
    bool link = false;
    status = tavo_copper_link_start(hw, __func__, &link);
    // A link that is not up yet returns success with the MAC side unfinished; the link check
    // completes it once the link appears.
    if (status != TAVO_OK || !link)
        return status;
    if (IsZq63(hw)) {
        status = tavo_config_mac_to_phy_zq63(hw);
        if (status != TAVO_OK)
            return status;
    } else {
        tavo_config_collision_dist(hw);
    }
    return tavo_config_fc_after_link_up_generic(hw);
}

s32 tavo_check_for_copper_link_zq63(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    // Nothing is done unless a link change was flagged. While the link is down the flag stays set,
    // so each call looks again; it is cleared as soon as link is seen.
    if (!hw->mac.get_link_status)
        return TAVO_OK;
    bool link = false;
    s32 status = tavo_phy_has_link_generic(hw, 1, 0, &link);
    if (status != TAVO_OK || !link)
        return status;
    hw->mac.get_link_status = false;
    tavo_check_downshift_generic(hw);
    if (!hw->mac.autoneg) {
        if (Forced10(hw)) {
            // The workaround makes the link drop and return, so interrupts are masked around it to
            // keep it from reporting a link change of its own making.
            tavo_write_reg(hw, TAVO_IMC, 0xFFFFFFFFu);
            tavo_polarity_reversal_workaround_zq63(hw);
            const u32 icr = tavo_read_reg(hw, TAVO_ICR);
            // The ICR read took the pending causes, so they are raised again through kIcs, all but
            // the link change.
            tavo_write_reg(hw, kIcs, icr & ~kIcrLsc);
            tavo_write_reg(hw, kIms, kImsDefault);
        }
        // With forced settings there is no negotiated result to apply, so the call ends with this
        // code even though the link is up.
        return TAVO_E_CONFIG;
    }
    if (IsZq63(hw)) {
        status = tavo_config_mac_to_phy_zq63(hw);
        if (status != TAVO_OK) {
            TAVO_DEBUGOUT("%s: Error configuring MAC to PHY settings\n");
            return status;
        }
    } else {
        tavo_config_collision_dist(hw);
    }
    status = tavo_config_fc_after_link_up_generic(hw);
    if (status != TAVO_OK)
        TAVO_DEBUGOUT("%s: Error configuring flow control\n");
    // The rest concerns the ZQ63 workaround; a ZQ64 always leaves here with the flow-control
    // status.
    if (!tavo_tbi_compatibility_enabled_zq63(hw))
        return status;
    u16 speed = 0, duplex = 0;
    status = tavo_get_speed_and_duplex(hw, &speed, &duplex);
    if (status != TAVO_OK) {
        TAVO_DEBUGOUT("%s: Error getting link speed and duplex\n");
        return status;
    }
    // Bad packets are stored at 1000 Mb/s only. A link that comes back at 100 switches them off
    // again, and the flag tests avoid a needless register write.
    if (speed == 1000) {
        if (!(TbiState(hw) & kTbiSbpOn))
            SetStoreBadPackets(hw, true);
    } else if (TbiState(hw) & kTbiSbpOn) {
        SetStoreBadPackets(hw, false);
    }
    return TAVO_OK;
}

s32 tavo_setup_link_zq63(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    if (IsZq63(hw)) {
        u16 word = 0;
        if (tavo_read_nvm(hw, 0x0F, 1, &word) != TAVO_OK) {
            TAVO_DEBUGOUT("%s: NVM Read Error\n");
            return TAVO_E_NVM;
        }
        // Moves bits 4 to 7 of the NVM word to bits 8 to 11 and writes the register whole: 0x0050
        // becomes 0x0500, with the other bits 0.
        tavo_write_reg(hw, TAVO_CTRL_EXT, ((u32)word & 0x00F0u) << 4);
    }
    return tavo_setup_link_generic(hw);
}

// ---- VLAN filter, LEDs ----

s32 tavo_write_vfta_zq63(tavo_hw *hw, u32 offset, u32 value)
{
    if (offset >= TAVO_VLAN_FILTER_SIZE)
        return TAVO_E_PARAM;
    if (hw->mac.type == tavo_zq64 && (offset & 1)) {
        // Writing an odd entry disturbs the even one before it: put it back.
        // An even entry that cannot be read would be put back as 0 (its
        // VLANs dropped): nothing is written.
        u32 previous = 0;
        // The read needs a byte offset, the array writes an index: for entry 5, entry 4 is read at
        // (5 - 1) << 2 = 16 bytes into the table.
        if (!tavo_read_reg_checked(hw, TAVO_VFTA + ((offset - 1) << 2), &previous))
            return TAVO_E_CONFIG;
        tavo_write_reg_array(hw, TAVO_VFTA, offset, value);
        // Each write is flushed, so the new entry has reached the device before its neighbour is
        // put back.
        tavo_write_flush(hw);
        tavo_write_reg_array(hw, TAVO_VFTA, offset - 1, previous);
        tavo_write_flush(hw);
        return TAVO_OK;
    }
    return tavo_write_vfta_generic(hw, offset, value);
}

s32 tavo_led_on_zq63(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    u32 ctrl = 0;
    if (!ReadControl(hw, __func__, &ctrl))
        return TAVO_E_CONFIG;
    // The LED is lit by a low pin on a copper ZQ64 and by a high pin elsewhere; led_off must keep
    // the exact reverse.
    if (hw->mac.type == tavo_zq64 && hw->phy.media_type == tavo_media_type_copper)
        ctrl = (ctrl & ~kCtrlLedPin) | kCtrlLedPinDir;
    else
        ctrl |= kCtrlLedPin | kCtrlLedPinDir;
    tavo_write_reg(hw, TAVO_CTRL, ctrl);
    return TAVO_OK;
}

s32 tavo_led_off_zq63(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    u32 ctrl = 0;
    if (!ReadControl(hw, __func__, &ctrl))
        return TAVO_E_CONFIG;
    if (hw->mac.type == tavo_zq64 && hw->phy.media_type == tavo_media_type_copper)
        ctrl |= kCtrlLedPin | kCtrlLedPinDir;
    else
        ctrl = (ctrl & ~kCtrlLedPin) | kCtrlLedPinDir;
    tavo_write_reg(hw, TAVO_CTRL, ctrl);
    return TAVO_OK;
}

// ---- Reset, initialisation, counters ----

s32 tavo_reset_hw_zq63(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    // Only the flag is cleared here; the next link check at 1000 Mb/s sets it together with the
    // register bit.
    tavo_set_tbi_sbp_zq63(hw, false);
    tavo_quiesce_mac_oldmac(hw, __func__);
    const u32 ctrl = tavo_read_reg(hw, TAVO_CTRL);
    TAVO_DEBUGOUT("%s: Issuing a global reset to ZQ63/ZQ64 MAC\n");
    // The ZQ64 gets its reset bit through the port I/O routine, not through the normal register
    // write.
    if (IsZq63(hw))
        tavo_write_reg(hw, TAVO_CTRL, ctrl | TAVO_CTRL_RST);
    else
        _ZelTAVOWriteMacRegPortIo(hw->back, TAVO_CTRL, ctrl | TAVO_CTRL_RST);
    tavo_reload_nvm(hw);
    tavo_msec_delay(2);
    // Masked once more after the reset, and the ICR value discarded, so that the caller starts
    // with no interrupt enabled here.
    tavo_write_reg(hw, TAVO_IMC, 0xFFFFFFFFu);
    tavo_read_reg(hw, TAVO_ICR);
    return TAVO_OK;
}

s32 tavo_init_hw_zq63(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    tavo_write_reg(hw, kTavoZq63Vet, 0);
    tavo_clear_vfta(hw);
    tavo_init_rx_addrs_generic(hw, hw->mac.rx_addr_count);
    tavo_zero_mta_oldmac(hw, __func__, true);
    tavo_pcix_mmrbc_workaround_generic(hw);
    // The status is held back until the counters are cleared, so they start afresh even if the
    // link set-up failed.
    const s32 status = tavo_setup_link(hw);
    tavo_clear_hw_cntrs(hw);
    return status;
}

void tavo_clear_hw_cntrs_zq63(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    tavo_clear_family_counters(hw, TAVO_COUNTERS_ZQ63);
}

// Leaves the hooks of any other MAC type untouched. Only the init_params hooks are set; running
// them fills in the remaining operations.
void tavo_init_function_pointers_zq63(tavo_hw *hw)
{
    if (hw->mac.type != tavo_zq63 && hw->mac.type != tavo_zq64)
        return;
    hw->mac.ops.init_params = tavo_init_mac_params_zq63;
    hw->nvm.ops.init_params = tavo_init_nvm_params_zq63;
    hw->phy.ops.init_params = tavo_init_phy_params_zq63;
}
