// IEEE 802.3x flow control of the shared 10-gigabit code: the pause
// advertisement per medium (1G PCS, backplane AN control, copper PHY), the
// resolution of what autonegotiation gives, and the MAC's pause reception,
// transmission, water marks, pause time and refresh.
#include "../dulme_device_ids.h"
#include "dulme_api.h"
#include "dulme_osdep.h"

namespace {

using namespace zel::dulme;

// These offsets are all device registers reached through the register macros; the copper
// advertisement is the exception and goes through the PHY access routines with the numbers defined
// further down.
constexpr u32 kPcs1gLctl = 0x04208, kPcs1gLsts = 0x0420C, kPcs1gAnAdv = 0x04218, kPcs1gAnLp = 0x0421C;
constexpr u32 kAutoc = 0x042A0, kLinks = 0x042A4, kAnlp1 = 0x042B0, kLinks2 = 0x04324, kMflcn = 0x04294;
constexpr u32 kFcttv = 0x03200, kFcrtl = 0x03220, kFcrth = 0x03260, kFcrtv = 0x032A0, kFccfg = 0x03D00,
              kRxPbSize = 0x03C00;
// The same two pause abilities sit at different bits per medium. On backplane even the two sides
// differ: the local AN control holds them at bits 28 and 29, the partner's page at bits 10 and 11,
// which is why dulme_negotiate_fc takes separate local and partner masks.
constexpr u32 kPcsSym = 0x80, kPcsAsym = 0x100, kAutocSym = 0x10000000, kAutocAsym = 0x20000000,
              kAutocRestart = 0x1000, kAnlpSym = 0x400, kAnlpAsym = 0x800, kCopperSym = 0x400, kCopperAsym = 0x800;
constexpr u32 kCopperAdvertisement = 0x10, kCopperPartner = 0x13, kAnDevice = 7;
// kMflcnClear covers kMflcnRfce, and kFccfgClear covers kFccfgTfce, so the enable drops the old
// mode with one mask per register before it sets the new one. kMflcnDiscardPause lies outside its
// mask and is set in every accepted mode.
constexpr u32 kMflcnDiscardPause = 0x2, kMflcnRfce = 0x8, kMflcnClear = 0xFFC, kFccfgTfce = 0x8,
              kFccfgClear = 0x18, kFcEnable = 0x80000000u;

bool IsFibre(u32 media)
{
    return media == dulme_media_fiber || media == dulme_media_fiber_fixed || media == dulme_media_fiber_qsfp;
}

// Returns false so that a caller can log and refuse in a single return expression.
bool NotSupported(dulme_hw *hw)
{
    DULME_DEBUG("%s: Device %x does not support flow control autoneg\n", hw->device_id);
    return false;
}

} // namespace

// The symmetric and asymmetric bits of one advertisement for a mode; false
// for a mode that is none of the four.
bool dulme_pause_bits(u32 mode, u32 sym, u32 asym, u32 *value)
{
    switch (mode) {
    case dulme_fc_none:
        *value &= ~(sym | asym);
        return true;
    // Transmit-only is advertised as asymmetric without symmetric, so a symmetric bit left by an
    // earlier mode has to go as well. With the PCS masks 0x80 and 0x100, a word of 0xA0 becomes
    // 0x120, and the unrelated bit 0x20 stays.
    case dulme_fc_tx_pause:
        *value = (*value | asym) & ~sym;
        return true;
    // Receive-only shares its advertisement with full. The two bits cannot tell them apart, so
    // dulme_negotiate_fc looks at requested_mode again when both sides are symmetric.
    case dulme_fc_rx_pause:
    case dulme_fc_full:
        *value |= sym | asym;
        return true;
    default:
        return false;
    }
}

// Works on local copies: the advertisements of the current medium are read first, their pause bits
// are edited for the requested mode, and only then is anything written back. Nothing here touches
// current_mode; that is settled later by dulme_fc_autoneg.
s32 dulme_setup_fc_generic(dulme_hw *hw)
{
    DULME_TRACE();
    // The advertisement for receive-only equals the one for full, so a partner could not see the
    // restriction. Strict IEEE mode refuses it before any register is touched.
    if (hw->fc.strict_ieee && hw->fc.requested_mode == dulme_fc_rx_pause) {
        DULME_DEBUG("%s: dulme_fc_rx_pause not valid in strict IEEE mode\n\n");
        return DULME_ERR_BAD_FC_SETTINGS;
    }
    // The default is resolved in place, so later readers of requested_mode, such as the fallback
    // in dulme_fc_autoneg, see full and not the placeholder.
    if (hw->fc.requested_mode == dulme_fc_default)
        hw->fc.requested_mode = dulme_fc_full;
    // A mode that is none of the four is refused before anything is read:
    // the AN control's read may take the MAC-register semaphore, which only
    // its write gives back.
    const u32 mode = hw->fc.requested_mode;
    u32 probe = 0;
    if (!dulme_pause_bits(mode, kPcsSym, kPcsAsym, &probe)) {
        DULME_DEBUG("%s: Flow control param set incorrectly\n\n");
        return DULME_ERR_BAD_CONFIG;
    }
    const u32 media = dulme_get_media_type(hw);
    u32 pcs = 0, autoc = 0;
    u16 copper = 0;
    bool locked = false;
    // The locked flag set by this read must reach the write further down unchanged. A return added
    // between the two would leave a semaphore taken by the read held.
    if (media == dulme_media_backplane) {
        const s32 status =
            hw->mac.ops.prot_autoc_read ? hw->mac.ops.prot_autoc_read(hw, &locked, &autoc) : DULME_OP_ABSENT;
        if (status != DULME_OK)
            return status;
    }
    // An advertisement (PCS or copper) that could not be read is not written
    // back built from nothing (its other abilities would be withdrawn).
    bool pcs_read = true, copper_read = true;
    if (media == dulme_media_backplane || IsFibre(media))
        pcs_read = DULME_READ_REG_STATUS(hw, kPcs1gAnAdv, &pcs) == DULME_OK;
    else if (media == dulme_media_copper)
        copper_read = dulme_read_phy_reg(hw, kCopperAdvertisement, kAnDevice, &copper) == DULME_OK;
    // dulme_pause_bits works on 32 bits while the PHY register has 16. Both copper masks lie in
    // the low half, so the cast at the write loses nothing.
    u32 copper_bits = copper;
    (void)dulme_pause_bits(mode, kPcsSym, kPcsAsym, &pcs);
    (void)dulme_pause_bits(mode, kAutocSym, kAutocAsym, &autoc);
    (void)dulme_pause_bits(mode, kCopperSym, kCopperAsym, &copper_bits);
    // This test relies on the order of the MAC type constants. From kMacWq70 on, the PCS
    // advertisement is edited but not written.
    if (hw->mac.type < kMacWq70) {
        if (pcs_read)
            DULME_WRITE_REG(hw, kPcs1gAnAdv, pcs);
        u32 lctl = 0;
        if (DULME_READ_REG_STATUS(hw, kPcs1gLctl, &lctl) == DULME_OK)
            DULME_WRITE_REG(hw, kPcs1gLctl, hw->fc.strict_ieee ? lctl & ~0x40000u : lctl);
        DULME_DEBUG("%s: Set up FC; PCS1GLCTL = 0x%08X\n", lctl);
    }
    // The restart bit goes out in the same write as the pause bits, so the new abilities are
    // offered in a fresh negotiation.
    if (media == dulme_media_backplane) {
        const s32 status = hw->mac.ops.prot_autoc_write
                               ? hw->mac.ops.prot_autoc_write(hw, autoc | kAutocRestart, locked)
                               : DULME_OP_ABSENT;
        if (status != DULME_OK)
            return status;
    } else if (media == dulme_media_copper && copper_read && dulme_device_supports_autoneg_fc(hw)) {
        (void)dulme_write_phy_reg(hw, kCopperAdvertisement, kAnDevice, (u16)copper_bits);
    }
    DULME_DEBUG("%s: Set up FC; PCS1GLCTL = 0x%08X\n", pcs);
    return DULME_OK;
}

// Touches no hardware; routine only names the caller in the log. A pause time of zero is refused
// in every mode, even when no pause frames would be sent.
s32 dulme_fc_check_settings(dulme_hw *hw, const char *routine)
{
    const dulme_fc_info &fc = hw->fc;
    if (!fc.pause_time)
        return DULME_ERR_BAD_FC_SETTINGS;
    for (u32 i = 0; i < DULME_DCB_MAX_TRAFFIC_CLASS; i++) {
        // A class with a high mark of 0 is skipped. Otherwise the low mark must be non-zero and
        // strictly below the high one: high 0x80 with low 0x40 passes, while low 0x80 or low 0 is
        // refused.
        if ((fc.current_mode & dulme_fc_tx_pause) && fc.high_water[i] &&
            (!fc.low_water[i] || fc.low_water[i] >= fc.high_water[i])) {
            ZelMaskedDebugPrint(DULME_DEBUG_SHARED, "%s: Invalid water mark configuration\n", routine);
            return DULME_ERR_BAD_FC_SETTINGS;
        }
    }
    return DULME_OK;
}

// Bad settings return before any register changes. After that, the autonegotiation step decides
// current_mode, and everything programmed below follows that mode, not requested_mode.
s32 dulme_fc_enable_generic(dulme_hw *hw)
{
    DULME_TRACE();
    dulme_fc_info &fc = hw->fc;
    const s32 checked = dulme_fc_check_settings(hw, __func__);
    if (checked != DULME_OK)
        return checked;
    if (hw->mac.ops.fc_autoneg)
        hw->mac.ops.fc_autoneg(hw);
    // The pause bits are set over the MAC flow control and its
    // configuration as read: a register that could not be read writes
    // nothing (the enable answers 0, -13 or -4 only).
    u32 mflcn = 0, fccfg = 0;
    if (DULME_READ_REG_PAIR(hw, kMflcn, &mflcn, kFccfg, &fccfg) != DULME_OK)
        return DULME_OK;
    mflcn &= ~kMflcnClear;
    fccfg &= ~kFccfgClear;
    switch (fc.current_mode) {
    case dulme_fc_none:
        break;
    case dulme_fc_rx_pause:
        mflcn |= kMflcnRfce;
        break;
    case dulme_fc_tx_pause:
        fccfg |= kFccfgTfce;
        break;
    case dulme_fc_full:
        mflcn |= kMflcnRfce;
        fccfg |= kFccfgTfce;
        break;
    // This is reached before the first write, so an unknown mode leaves both registers as they
    // were.
    default:
        DULME_DEBUG("%s: Flow control param set incorrectly\n\n");
        return DULME_ERR_BAD_CONFIG;
    }
    DULME_WRITE_REG(hw, kMflcn, mflcn | kMflcnDiscardPause);
    DULME_WRITE_REG(hw, kFccfg, fccfg);
    for (u32 i = 0; i < DULME_DCB_MAX_TRAFFIC_CLASS; i++) {
        if ((fc.current_mode & dulme_fc_tx_pause) && fc.high_water[i]) {
            // The marks are shifted by 10 into the threshold field and bit 31 arms them: a low
            // mark of 0x40 is written as 0x80010000.
            DULME_WRITE_REG(hw, kFcrtl + 4 * i, fc.low_water[i] << 10 | kFcEnable);
            DULME_WRITE_REG(hw, kFcrth + 4 * i, fc.high_water[i] << 10 | kFcEnable);
        } else {
            // The high threshold follows the packet buffer's size; one that
            // could not be read gives no threshold.
            u32 size = 0;
            if (DULME_READ_REG_STATUS(hw, kRxPbSize + 4 * i, &size) != DULME_OK)
                continue;
            // Without transmit pause the low threshold is 0 and the high one stays 0x6000 below
            // the buffer size with bit 31 clear. A size register of 0x80000 gives 0x7A000.
            DULME_WRITE_REG(hw, kFcrtl + 4 * i, 0);
            DULME_WRITE_REG(hw, kFcrth + 4 * i, size - 0x6000);
        }
    }
    // Each register holds the 16-bit pause times of two classes, and the multiplication copies the
    // value into both halves: 0x0680 becomes 0x06800680. The pause time must therefore fit in 16
    // bits.
    for (u32 i = 0; i < 4; i++)
        DULME_WRITE_REG(hw, kFcttv + 4 * i, fc.pause_time * 0x00010001u);
    // Refreshing at half the pause time lets a new pause frame go out before the partner's timer
    // runs down.
    DULME_WRITE_REG(hw, kFcrtv, fc.pause_time / 2);
    return DULME_OK;
}

void dulme_fc_autoneg(dulme_hw *hw)
{
    DULME_TRACE();
    // Starting as unresolved means that every path which does not negotiate, such as a link that
    // is down or an unsupported medium, ends in the fallback to the requested mode.
    s32 status = DULME_ERR_FC_UNRESOLVED;
    u32 speed = 0;
    bool up = false;
    if (hw->fc.disable_fc_autoneg) {
        DULME_DEBUG("%s: Flow control autoneg is disabled\n");
    } else if ((void)dulme_check_link(hw, &speed, &up, false), !up) {
        DULME_DEBUG("%s: The link is down\n");
    } else {
        const u32 media = dulme_get_media_type(hw);
        if (IsFibre(media)) {
            // The fibre result comes from the 1G PCS registers, so at any other speed nothing is
            // negotiated and the requested mode applies.
            if (speed == DULME_LINK_SPEED_1GB_FULL)
                status = dulme_fc_autoneg_fiber(hw);
        } else if (media == dulme_media_backplane) {
            status = dulme_fc_autoneg_backplane(hw);
        } else if (media == dulme_media_copper && dulme_device_supports_autoneg_fc(hw)) {
            status = dulme_fc_autoneg_copper(hw);
        }
    }
    // On success dulme_negotiate_fc has already stored current_mode, so only the flag is left to
    // set.
    if (status == DULME_OK) {
        hw->fc.fc_was_autonegged = true;
        return;
    }
    hw->fc.fc_was_autonegged = false;
    hw->fc.current_mode = hw->fc.requested_mode;
}

s32 dulme_fc_autoneg_fiber(dulme_hw *hw)
{
    DULME_TRACE();
    const u32 status = DULME_READ_REG(hw, kPcs1gLsts);
    // Both conditions must hold: bit 0x10000 set for completion and bit 0x40000 clear for no
    // time-out. A status of 0x50000 is thus refused.
    if (!(status & 0x10000) || (status & 0x40000)) {
        DULME_DEBUG("%s: Auto-Negotiation did not complete or timed out\n");
        return DULME_ERR_FC_UNRESOLVED;
    }
    return dulme_negotiate_fc(hw, DULME_READ_REG(hw, kPcs1gAnAdv), DULME_READ_REG(hw, kPcs1gAnLp), kPcsSym, kPcsAsym,
                              kPcsSym, kPcsAsym);
}

s32 dulme_fc_autoneg_backplane(dulme_hw *hw)
{
    DULME_TRACE();
    if (!(DULME_READ_REG(hw, kLinks) & 0x80000000u)) {
        DULME_DEBUG("%s: Auto-Negotiation did not complete\n");
        return DULME_ERR_FC_UNRESOLVED;
    }
    if (hw->mac.type == kMacZv59 && !(DULME_READ_REG(hw, kLinks2) & 0x40)) {
        DULME_DEBUG("%s: Link partner is not AN enabled\n");
        return DULME_ERR_FC_UNRESOLVED;
    }
    return dulme_negotiate_fc(hw, DULME_READ_REG(hw, kAutoc), DULME_READ_REG(hw, kAnlp1), kAutocSym, kAutocAsym,
                              kAnlpSym, kAnlpAsym);
}

s32 dulme_fc_autoneg_copper(dulme_hw *hw)
{
    DULME_TRACE();
    // Both words start at 0, the value dulme_negotiate_fc treats as unresolved, so a PHY read that
    // stores nothing leads to the requested mode.
    u16 local = 0, partner = 0;
    (void)dulme_read_phy_reg(hw, kCopperAdvertisement, kAnDevice, &local);
    (void)dulme_read_phy_reg(hw, kCopperPartner, kAnDevice, &partner);
    return dulme_negotiate_fc(hw, local, partner, kCopperSym, kCopperAsym, kCopperSym, kCopperAsym);
}

// Turns the two advertisements into current_mode. The masks let one routine serve all three media,
// whose pause bits sit at different places.
s32 dulme_negotiate_fc(dulme_hw *hw, u32 local, u32 partner, u32 local_sym, u32 local_asym, u32 partner_sym,
                       u32 partner_asym)
{
    if (!local || !partner) {
        DULME_DEBUG("%s: Local or link partner's advertised flow control settings are NULL. Local: %x, link "
                    "partner: %x\n\n",
                    local, partner);
        return DULME_ERR_FC_UNRESOLVED;
    }
    const bool ls = local & local_sym, la = local & local_asym, ps = partner & partner_sym,
               pa = partner & partner_asym;
    // Both sides being symmetric would allow full pause, but a local request for receive-only was
    // advertised with the same bits and is honoured here.
    if (ls && ps) {
        if (hw->fc.requested_mode == dulme_fc_full) {
            hw->fc.current_mode = dulme_fc_full;
            DULME_DEBUG("%s: Flow Control = FULL.\n");
        } else {
            hw->fc.current_mode = dulme_fc_rx_pause;
            DULME_DEBUG("%s: Flow Control=RX PAUSE frames only\n");
        }
    } else if (ls && la && !ps && pa) {
        hw->fc.current_mode = dulme_fc_rx_pause;
        DULME_DEBUG("%s: Flow Control = RX PAUSE frames only.\n");
    } else if (!ls && la && ps && pa) {
        // The local side advertised asymmetric only, as dulme_pause_bits does for transmit-only.
        // The partner needs both bits; one with the symmetric bit alone falls through to no flow
        // control.
        hw->fc.current_mode = dulme_fc_tx_pause;
        DULME_DEBUG("%s: Flow Control = TX PAUSE frames only.\n");
    } else {
        // No flow control is a valid outcome and returns success, so dulme_fc_autoneg keeps it and
        // does not fall back to the requested mode.
        hw->fc.current_mode = dulme_fc_none;
        DULME_DEBUG("%s: Flow Control = NONE.\n");
    }
    return DULME_OK;
}

bool dulme_device_supports_autoneg_fc(dulme_hw *hw)
{
    DULME_TRACE();
    const u32 media = dulme_get_media_type(hw);
    if (IsFibre(media)) {
        if (Contains(kFcNoAutonegFibreIds, hw->device_id))
            return NotSupported(hw);
        u32 speed = 0;
        bool up = false;
        (void)dulme_check_link(hw, &speed, &up, false);
        // A link that is down has no speed to judge by and counts as supported. Once it is up,
        // only 1G qualifies.
        return (!up || speed == DULME_LINK_SPEED_1GB_FULL) ? true : NotSupported(hw);
    }
    if (media == dulme_media_backplane)
        return hw->device_id == kFcNoAutonegBackplaneId ? NotSupported(hw) : true;
    if (media == dulme_media_copper)
        return Contains(kFcAutonegCopperIds, hw->device_id) ? true : NotSupported(hw);
    return NotSupported(hw);
}
