// The ZV59's link side: media and link capabilities from the device ID and
// AN control, the physical layers, the AN control kept under the MAC-register
// semaphore while the firmware's LESM runs, the pipeline reset, the link
// start and set-up per medium (backplane with SmartSpeed, SFI, copper), the
// multispeed-fibre laser and hard rate select, and the choice of the link
// operations.
#include "../dulme_device_ids.h"
#include "dulme_api.h"
#include "dulme_osdep.h"

namespace {

using namespace zel::dulme;

// Turns the link-mode field of the AN control register (AUTOC) into speeds and layers, and
// rewrites that field when another speed is asked for. The start-up choice of operations decides
// which set-up routine runs. The SmartSpeed one calls the plain one repeatedly, and the plain one
// builds a new AUTOC and hands it to the protected-write hook. The protected write and the link
// start both end in the pipeline reset, taking the MAC-register semaphore first when the LESM
// firmware is enabled. State carried between calls sits in hw: the stored original AUTOC, the
// SmartSpeed flag, the multispeed flag and the pending laser flap.
constexpr u32 kEsdp = 0x00020, kDulmeZv59LinkAutoc = 0x042A0, kDulmeZv59LinkLinks = 0x042A4, kAutoc2 = 0x042A8, kAnlp1 = 0x042B0;
constexpr u32 kDulmeZv59LinkLmsMask = 0xE000, kLms1gNoAn = 0x0000, kLms10gNoAn = 0x2000, kLms1gAn = 0x4000, kLms10gSerial = 0x6000,
              kLmsKx4KxKr = 0x8000, kLmsSgmii = 0xA000, kLmsKx4KxKr1gAn = 0xC000, kLmsKx4KxKrSgmii = 0xE000;
constexpr u32 kDulmeZv59LinkAnRestart = 0x1000, k1gPma = 0x200, k10gPmaMask = 0x180, k10gPmaXaui = 0, k10gPmaKx4 = 0x80,
              k10gPmaCx4 = 0x100, kKrSupported = 0x10000, kDulmeZv59LinkKxSupported = 0x40000000, kDulmeZv59LinkKx4Supported = 0x80000000;
constexpr u32 k10gSerialMask = 0x30000, k10gSerialSfi = 0x20000, kLinkDisableMask = 0x70000000;
constexpr u32 kCsrMask = 0x8;
constexpr u32 kSdp3 = 0x8, kSdp5 = 0x20, kSdp5Dir = 0x2000;

bool IsBackplaneMode(u32 autoc)
{
    // Compares the whole three-bit field, since bit 15 alone does not mean backplane: 0xC000
    // matches, while 0xA000 (SGMII) also has bit 15 set and does not.
    const u32 lms = autoc & kDulmeZv59LinkLmsMask;
    return lms == kLmsKx4KxKr || lms == kLmsKx4KxKr1gAn || lms == kLmsKx4KxKrSgmii;
}

bool IsCopperPhy(u32 type)
{
    return type == dulme_phy_tn || type == dulme_phy_aq || type == dulme_phy_cu_unknown;
}

// Polls LINKS bit 31 (autonegotiation complete) up to 45 times, 100 ms apart.
s32 WaitForAutoneg(dulme_hw *hw)
{
    for (u32 i = 0; i < 45; i++) {
        if (DULME_READ_REG(hw, kDulmeZv59LinkLinks) & 0x80000000u)
            return DULME_OK;
        ZelDelayMilliseconds(100);
    }
    DULME_DEBUG("%s: Autoneg did not complete.\n");
    // Reached after about 4.5 seconds of waiting (45 times 100 ms), so callers that pass wait can
    // block that long.
    return DULME_ERR_AN_TIMEOUT;
}

// Up to `checks` link checks, 100 ms apart: a failure or a link ends early.
s32 WaitForLink(dulme_hw *hw, u32 checks, bool *up)
{
    u32 speed = 0;
    for (u32 i = 0; i < checks; i++) {
        // The delay comes before the check, so a link that is already up still costs 100 ms.
        ZelDelayMilliseconds(100);
        const s32 status = dulme_check_link(hw, &speed, up, false);
        if (status != DULME_OK || *up)
            return status;
    }
    // Running out of checks is not an error: the status is DULME_OK and only *up tells that there
    // is no link, so callers have to test both.
    return DULME_OK;
}

void Flush(dulme_hw *hw)
{
    DULME_WRITE_FLUSH(hw);
}

// Sets and clears pins of the SDP register over the word read. A word that
// could not be read is not written over: every other pin (laser, rate
// select, the bus request) would be cleared with it.
bool ChangePins(dulme_hw *hw, const char *operation, u32 set, u32 clear)
{
    u32 esdp = 0;
    if (DULME_READ_REG_STATUS(hw, kEsdp, &esdp) != DULME_OK) {
        ZelMaskedDebugPrint(DULME_DEBUG_SHARED, "%s: SDP register not read, pins left as they were\n", operation);
        return false;
    }
    // The clear mask is applied before the set mask, so a bit present in both ends up set.
    DULME_WRITE_REG(hw, kEsdp, (esdp & ~clear) | set);
    Flush(hw);
    return true;
}

} // namespace

u32 dulme_get_media_type_ZV59(dulme_hw *hw)
{
    DULME_TRACE();
    // The PHY type outranks the device ID, so the answer can change once the PHY has been
    // identified.
    if (IsCopperPhy(hw->phy.type))
        return dulme_media_copper;
    const u16 id = hw->device_id;
    if (Contains(kZv59BackplaneIds, id))
        return dulme_media_backplane;
    if (id == kZv59Cx4Id)
        return dulme_media_cx4;
    if (Contains(kZv59CopperIds, id))
        return dulme_media_copper;
    if (Contains(kZv59SfpIds, id) || IsEmulationId(id))
        return dulme_media_fiber;
    if (id == kZv59QsfpId)
        return dulme_media_fiber_qsfp;
    if (Contains(kBypassIds, id)) {
        // This query also has a side effect: bypass devices are marked multispeed here, so the
        // media type has to be asked for before multispeed_fiber is relied on.
        hw->phy.multispeed_fiber = 1;
        return dulme_media_fiber_fixed;
    }
    return dulme_media_unknown;
}

s32 dulme_get_link_capabilities_ZV59(dulme_hw *hw, u32 *speed, bool *autoneg)
{
    DULME_TRACE();
    // Answered before any register is read: a slow platform gets 1G without autonegotiation,
    // whatever AUTOC holds.
    if (hw->mac.slow_platform) {
        *speed = DULME_LINK_SPEED_1GB_FULL;
        *autoneg = false;
        return DULME_OK;
    }
    // Types 9 to 14 return here, ahead of the multispeed step at the end, so 10G is not added for
    // them.
    if (hw->phy.sfp_type >= 9 && hw->phy.sfp_type <= 14) {
        *speed = DULME_LINK_SPEED_1GB_FULL;
        *autoneg = true;
        return DULME_OK;
    }
    u32 autoc = 0;
    const s32 read = dulme_read_link_autoc(hw, &autoc);
    if (read != DULME_OK)
        return read;
    switch (autoc & kDulmeZv59LinkLmsMask) {
    case kLms1gNoAn:
        *speed = DULME_LINK_SPEED_1GB_FULL;
        *autoneg = false;
        break;
    case kLms10gNoAn:
    case kLms10gSerial:
        *speed = DULME_LINK_SPEED_10GB_FULL;
        *autoneg = false;
        break;
    case kLms1gAn:
        *speed = DULME_LINK_SPEED_1GB_FULL;
        *autoneg = true;
        break;
    case kLmsKx4KxKr:
    case kLmsKx4KxKr1gAn:
    case kLmsKx4KxKrSgmii:
        *speed = (autoc & kDulmeZv59LinkLmsMask) == kLmsKx4KxKrSgmii ? DULME_LINK_SPEED_100_FULL : 0;
        // Either KR or KX4 is enough for 10G. For example, mode 0xE000 with only the KX bit set
        // gives 100M and 1G, and with KR set as well it gives all three speeds.
        if (autoc & (kKrSupported | kDulmeZv59LinkKx4Supported))
            *speed |= DULME_LINK_SPEED_10GB_FULL;
        if (autoc & kDulmeZv59LinkKxSupported)
            *speed |= DULME_LINK_SPEED_1GB_FULL;
        *autoneg = true;
        break;
    case kLmsSgmii:
        *speed = DULME_LINK_SPEED_1GB_FULL | DULME_LINK_SPEED_100_FULL;
        *autoneg = false;
        break;
    default:
        return DULME_ERR_LINK_SPEED;
    }
    // Multispeed fibre can run at both rates whichever one the register currently selects, so both
    // are added to the mode's own result. A module now in 10G serial mode therefore still offers
    // 1G. Autonegotiation is overridden too: true except on QSFP media.
    if (hw->phy.multispeed_fiber) {
        *speed |= DULME_LINK_SPEED_10GB_FULL | DULME_LINK_SPEED_1GB_FULL;
        *autoneg = dulme_get_media_type(hw) != dulme_media_fiber_qsfp;
    }
    return DULME_OK;
}

u64 dulme_get_supported_physical_layer_ZV59(dulme_hw *hw)
{
    DULME_TRACE();
    // Identification runs first because the copper test below depends on phy.type. Its status is
    // dropped, and the type then held in hw decides the path.
    if (hw->phy.ops.identify)
        (void)hw->phy.ops.identify(hw);
    if (IsCopperPhy(hw->phy.type)) {
        u16 abilities = 0;
        (void)dulme_read_phy_reg(hw, 0x000B, 1, &abilities);
        u64 layers = 0;
        // Each ability bit adds its own layer: a word of 0x24 yields 10GBASE-T and 1000BASE-T, and
        // a word of 0 yields no layer.
        if (abilities & 0x4)
            layers |= DULME_PHYSICAL_LAYER_10GBASE_T;
        if (abilities & 0x20)
            layers |= DULME_PHYSICAL_LAYER_1000BASE_T;
        if (abilities & 0x80)
            layers |= DULME_PHYSICAL_LAYER_100BASE_TX;
        return layers;
    }
    // An AN control that could not be read names no layer (its 0 would read
    // as 1G without autonegotiation and give the module's layer).
    u32 autoc = 0;
    if (DULME_READ_REG_STATUS(hw, kDulmeZv59LinkAutoc, &autoc) != DULME_OK)
        return 0;
    switch (autoc & kDulmeZv59LinkLmsMask) {
    case kLms1gNoAn:
    case kLms1gAn:
        // In the 1G modes the PMA bit separates a fixed KX/BX connection from a pluggable module,
        // whose layer has to come from the module itself.
        if (autoc & k1gPma)
            return DULME_PHYSICAL_LAYER_1000BASE_KX | DULME_PHYSICAL_LAYER_1000BASE_BX;
        return dulme_get_supported_phy_sfp_layer_generic(hw);
    case kLms10gNoAn:
        switch (autoc & k10gPmaMask) {
        case k10gPmaCx4:
            return DULME_PHYSICAL_LAYER_10GBASE_CX4;
        case k10gPmaKx4:
            return DULME_PHYSICAL_LAYER_10GBASE_KX4;
        case k10gPmaXaui:
            return DULME_PHYSICAL_LAYER_10GBASE_XAUI;
        default:
            return 0;
        }
    case kLmsKx4KxKr:
    case kLmsKx4KxKr1gAn: {
        u64 layers = 0;
        // The three support bits are independent, so several layers may be returned together:
        // 0x80010000 gives KX4 and KR.
        if (autoc & kDulmeZv59LinkKxSupported)
            layers |= DULME_PHYSICAL_LAYER_1000BASE_KX;
        if (autoc & kDulmeZv59LinkKx4Supported)
            layers |= DULME_PHYSICAL_LAYER_10GBASE_KX4;
        if (autoc & kKrSupported)
            layers |= DULME_PHYSICAL_LAYER_10GBASE_KR;
        return layers;
    }
    case kLms10gSerial: {
        // An AN control 2 that could not be read names no layer (its 0 would
        // read as KR).
        u32 autoc2 = 0;
        if (DULME_READ_REG_STATUS(hw, kAutoc2, &autoc2) != DULME_OK)
            return 0;
        // Serial 10G is shared by KR and SFI. A zero serial field in AUTOC2 means KR, and other
        // values leave the answer to the module.
        if ((autoc2 & k10gSerialMask) == 0)
            return DULME_PHYSICAL_LAYER_10GBASE_KR;
        return dulme_get_supported_phy_sfp_layer_generic(hw);
    }
    default:
        return 0;
    }
}

bool dulme_verify_lesm_fw_enabled_ZV59(dulme_hw *hw)
{
    DULME_TRACE();
    u16 pointer = 0, lesm = 0, state = 0;
    // Follows a chain of EEPROM pointers in which 0 and 0xFFFF both count as absent. If word 0x0F
    // holds 0x100, word 0x102 is read next. If that holds 0x200, the state is at 0x201, and its
    // bit 15 gives the answer. A failed read counts as not enabled, and callers then go on without
    // the semaphore.
    if (dulme_read_eeprom(hw, 0x0F, &pointer) != DULME_OK || pointer == 0 || pointer == 0xFFFF)
        return false;
    if (dulme_read_eeprom(hw, (u16)(pointer + 2), &lesm) != DULME_OK || lesm == 0 || lesm == 0xFFFF)
        return false;
    if (dulme_read_eeprom(hw, (u16)(lesm + 1), &state) != DULME_OK)
        return false;
    return (state & 0x8000) != 0;
}

// Pairs with prot_autoc_write_ZV59: after a successful read, *locked tells whether the caller now
// holds the semaphore, and it must be passed on to the write, which releases it.
s32 prot_autoc_read_ZV59(dulme_hw *hw, bool *locked, u32 *value)
{
    DULME_TRACE();
    *locked = false;
    if (dulme_verify_lesm_fw_enabled_ZV59(hw)) {
        if (hw->mac.ops.acquire_swfw_sync(hw, kCsrMask) != DULME_OK)
            return DULME_ERR_SWFW_SYNC;
        *locked = true;
    }
    // The caller writes its change over the value: an AN control that could
    // not be read gives none, and the semaphore goes back at once (no write
    // follows to release it).
    const s32 read = DULME_READ_REG_STATUS(hw, kDulmeZv59LinkAutoc, value);
    if (read != DULME_OK && *locked) {
        hw->mac.ops.release_swfw_sync(hw, kCsrMask);
        *locked = false;
    }
    return read;
}

s32 prot_autoc_write_ZV59(dulme_hw *hw, u32 value, bool locked)
{
    DULME_TRACE();
    s32 status = DULME_OK;
    // When resets are blocked, the register is left alone and DULME_OK is returned. A semaphore
    // taken by the earlier read is still released below, so the caller must not release it again.
    if (!dulme_check_reset_blocked(hw)) {
        // Taken only if the caller does not hold it already. The early return inside is therefore
        // reached only with no semaphore to give back.
        if (!locked && dulme_verify_lesm_fw_enabled_ZV59(hw)) {
            if (hw->mac.ops.acquire_swfw_sync(hw, kCsrMask) != DULME_OK)
                return DULME_ERR_SWFW_SYNC;
            locked = true;
        }
        DULME_WRITE_REG(hw, kDulmeZv59LinkAutoc, value);
        // The new value is followed by a pipeline reset while the semaphore is still held, and the
        // status of that reset becomes the result of the write.
        status = dulme_reset_pipeline_ZV59(hw);
    }
    if (locked)
        hw->mac.ops.release_swfw_sync(hw, kCsrMask);
    return status;
}

// Takes no semaphore itself. Where the LESM firmware is enabled, the caller must hold it across
// the call, as both callers here do.
s32 dulme_reset_pipeline_ZV59(dulme_hw *hw)
{
    DULME_TRACE();
    const u32 autoc2 = DULME_READ_REG(hw, kAutoc2);
    // The link-disable bits are cleared before the restart, because a link held disabled could not
    // come up. The write is skipped when none of them is set.
    if (autoc2 & kLinkDisableMask) {
        DULME_WRITE_REG(hw, kAutoc2, autoc2 & ~kLinkDisableMask);
        Flush(hw);
    }
    // The restart is written over the AUTOC as read: one that could not be
    // read is not written (its link mode would be lost).
    u32 kept = 0;
    const s32 read = DULME_READ_REG_STATUS(hw, kDulmeZv59LinkAutoc, &kept);
    if (read != DULME_OK)
        return read;
    kept |= kDulmeZv59LinkAnRestart;
    // Flips the top bit of the link-mode field together with the restart bit, so the hardware sees
    // a real mode change: mode 0x6000 is written as 0xE000 for a moment. The write after the poll
    // puts the right mode back.
    DULME_WRITE_REG(hw, kDulmeZv59LinkAutoc, kept ^ 0x8000);
    s32 status = DULME_ERR_RESET_TIMEOUT;
    // Gives the state field in ANLP1 up to 40 ms (10 times 4 ms) to leave zero.
    for (u32 i = 0; i < 10; i++) {
        ZelDelayMilliseconds(4);
        if (DULME_READ_REG(hw, kAnlp1) & 0xF0000) {
            status = DULME_OK;
            break;
        }
    }
    if (status != DULME_OK)
        DULME_DEBUG("%s: auto negotiation not completed\n");
    // Runs after a timeout as well, since otherwise the register would stay in the flipped link
    // mode.
    DULME_WRITE_REG(hw, kDulmeZv59LinkAutoc, kept);
    Flush(hw);
    return status;
}

s32 dulme_start_mac_link_ZV59(dulme_hw *hw, bool wait)
{
    DULME_TRACE();
    s32 status = DULME_OK;
    // With the LESM firmware enabled, the reset must run under the semaphore, and failing to get
    // it ends the start before any register is changed.
    if (dulme_verify_lesm_fw_enabled_ZV59(hw)) {
        status = hw->mac.ops.acquire_swfw_sync(hw, kCsrMask);
        if (status != DULME_OK)
            return status;
        (void)dulme_reset_pipeline_ZV59(hw);
        hw->mac.ops.release_swfw_sync(hw, kCsrMask);
    } else {
        (void)dulme_reset_pipeline_ZV59(hw);
    }
    // Only an AN control that was read tells whether to wait for
    // autonegotiation; one that could not be read is the answer.
    u32 autoc = 0;
    if (wait) {
        const s32 read = DULME_READ_REG_STATUS(hw, kDulmeZv59LinkAutoc, &autoc);
        // Three outcomes: a failed read is returned, a backplane mode waits for autonegotiation,
        // and other modes keep the DULME_OK already held.
        status = read != DULME_OK ? read : IsBackplaneMode(autoc) ? WaitForAutoneg(hw) : status;
    }
    ZelDelayMilliseconds(50);
    return status;
}

s32 dulme_setup_mac_link_ZV59(dulme_hw *hw, u32 speed, bool wait)
{
    DULME_TRACE();
    // The new AUTOC is built from the one read: registers that could not be
    // read give no AUTOC to write, and the read's failure is the answer.
    u32 current = 0, autoc2 = 0;
    s32 status = DULME_READ_REG_PAIR(hw, kDulmeZv59LinkAutoc, &current, kAutoc2, &autoc2);
    if (status != DULME_OK)
        return status;
    u32 capabilities = 0;
    bool autoneg = false;
    status = dulme_get_link_capabilities(hw, &capabilities, &autoneg);
    if (status != DULME_OK)
        return status;
    // Requested speeds the link cannot do are dropped silently. Only an empty remainder is an
    // error, so 10G plus 1G on a 1G link goes on as 1G.
    speed &= capabilities;
    if (!speed)
        return DULME_ERR_LINK_SPEED;
    // The current AUTOC may have lost its KX4 or KR bits to an earlier, narrower set-up. Taking
    // them from the stored original lets a later 10G request bring them back.
    const u32 reference = hw->mac.orig_link_settings_stored ? hw->mac.orig_autoc : current;
    u32 autoc = current;
    const u32 lms = autoc & kDulmeZv59LinkLmsMask;
    if (IsBackplaneMode(autoc)) {
        // All three backplane bits are cleared and rebuilt from the wanted speed. With KX4 and KR
        // in the reference and a 10G request, both are set again, but only KX4 while SmartSpeed is
        // active.
        autoc &= ~(kDulmeZv59LinkKx4Supported | kDulmeZv59LinkKxSupported | kKrSupported);
        if (speed & DULME_LINK_SPEED_10GB_FULL) {
            if (reference & kDulmeZv59LinkKx4Supported)
                autoc |= kDulmeZv59LinkKx4Supported;
            if ((reference & kKrSupported) && !hw->phy.smart_speed_active)
                autoc |= kKrSupported;
        }
        if (speed & DULME_LINK_SPEED_1GB_FULL)
            autoc |= kDulmeZv59LinkKxSupported;
    } else if (!(autoc & k1gPma) && (autoc2 & k10gSerialMask) == k10gSerialSfi) {
        // The comparisons are for equality, so the mode changes only when a single speed remains.
        // Mode 0x4000 with 10G alone becomes 0x6000, while a request for both speeds leaves it as
        // it is.
        if ((lms == kLms1gNoAn || lms == kLms1gAn) && speed == DULME_LINK_SPEED_10GB_FULL)
            autoc = (autoc & ~kDulmeZv59LinkLmsMask) | kLms10gSerial;
        else if (lms == kLms10gSerial && speed == DULME_LINK_SPEED_1GB_FULL)
            autoc = (autoc & ~kDulmeZv59LinkLmsMask) |
                    ((autoneg || hw->phy.type == dulme_phy_qsfp_corvane) ? kLms1gAn : kLms1gNoAn);
    }
    // An unchanged value needs no write, so an established link is not dropped by a pipeline
    // reset. The waits below are skipped too.
    if (autoc == current)
        return DULME_OK;
    // Passes false because no semaphore is held here, which leaves the taking and releasing to the
    // write. A missing hook is reported as DULME_OP_ABSENT.
    status = hw->mac.ops.prot_autoc_write ? hw->mac.ops.prot_autoc_write(hw, autoc, false) : DULME_OP_ABSENT;
    if (status != DULME_OK)
        return status;
    if (wait && IsBackplaneMode(autoc))
        status = WaitForAutoneg(hw);
    ZelDelayMilliseconds(50);
    return status;
}

s32 dulme_setup_mac_link_smartspeed(dulme_hw *hw, u32 speed, bool wait)
{
    DULME_TRACE();
    // The AN control kept for the KR-less retry: one that could not be read
    // would rule the retry out unseen, so the read's failure is the answer.
    u32 autoc = 0;
    const s32 read = DULME_READ_REG_STATUS(hw, kDulmeZv59LinkAutoc, &autoc);
    if (read != DULME_OK)
        return read;
    hw->phy.autoneg_advertised =
        speed & (DULME_LINK_SPEED_10GB_FULL | DULME_LINK_SPEED_1GB_FULL | DULME_LINK_SPEED_100_FULL);
    // Must be cleared before the first attempt, because a flag left from an earlier call would
    // make the set-up drop KR at once.
    hw->phy.smart_speed_active = false;
    bool up = false;
    s32 status = DULME_OK;
    u32 link_speed = 0;
    // Three attempts with everything advertised, each watching the link for up to 500 ms.
    for (u32 attempt = 0; attempt < 3; attempt++) {
        status = dulme_setup_mac_link_ZV59(hw, speed, wait);
        if (status != DULME_OK)
            return status;
        status = WaitForLink(hw, 5, &up);
        if (status != DULME_OK || up)
            goto out;
    }
    // Leaving KR out helps only if KR was offered and KX4 or KX remains to fall back on. The test
    // uses the AUTOC read before the attempts, which may have changed the register.
    if ((autoc & kKrSupported) && (autoc & (kDulmeZv59LinkKx4Supported | kDulmeZv59LinkKxSupported))) {
        hw->phy.smart_speed_active = true;
        status = dulme_setup_mac_link_ZV59(hw, speed, wait);
        if (status != DULME_OK)
            return status;
        status = WaitForLink(hw, 6, &up);
        if (status != DULME_OK || up)
            goto out;
        // The fallback brought no link either, so the flag is cleared and the set-up runs once
        // more to offer KR again. Without a link the result is still that set-up's status, not an
        // error of its own.
        hw->phy.smart_speed_active = false;
        status = dulme_setup_mac_link_ZV59(hw, speed, wait);
    }
out:
    // The comma expression refreshes up and link_speed before they are tested, because WaitForLink
    // does not hand back the speed it saw.
    if (up && (dulme_check_link(hw, &link_speed, &up, false), up) && link_speed == DULME_LINK_SPEED_1GB_FULL)
        DULME_DEBUG("%s: Smartspeed has downgraded the link speed from the maximum advertised\n");
    return status;
}

s32 dulme_setup_copper_link_ZV59(dulme_hw *hw, u32 speed, bool wait)
{
    DULME_TRACE();
    // The PHY is configured before the MAC link is started. The start runs even if the PHY set-up
    // failed, and only the PHY's status is returned.
    const s32 status = dulme_setup_phy_link_speed(hw, speed, wait);
    (void)dulme_start_mac_link_ZV59(hw, wait);
    return status;
}

void dulme_disable_tx_laser_multispeed_fiber(dulme_hw *hw)
{
    DULME_TRACE();
    if (dulme_check_reset_blocked(hw))
        return;
    // Setting pin 3 turns the laser off. The delay is needed only if the pin was really written.
    if (ChangePins(hw, __func__, kSdp3, 0))
        ZelDelayMicroseconds(100);
}

void dulme_enable_tx_laser_multispeed_fiber(dulme_hw *hw)
{
    DULME_TRACE();
    if (ChangePins(hw, __func__, 0, kSdp3))
        ZelDelayMilliseconds(100);
}

void dulme_flap_tx_laser_multispeed_fiber(dulme_hw *hw)
{
    DULME_TRACE();
    // One flap for each time the flag is set. dulme_start_hw_ZV59 sets it after a successful
    // start, and later calls return here until the next one.
    if (dulme_check_reset_blocked(hw) || !hw->mac.laser_flap_pending)
        return;
    dulme_disable_tx_laser_multispeed_fiber(hw);
    dulme_enable_tx_laser_multispeed_fiber(hw);
    hw->mac.laser_flap_pending = false;
}

void dulme_set_hard_rate_select_speed(dulme_hw *hw, u32 speed)
{
    DULME_TRACE();
    // Pin 5 is driven high for 10G and low for 1G, and its direction bit is set in both cases so
    // that the level reaches the module. A mask holding both speeds matches neither test and
    // leaves the pins alone.
    if (speed == DULME_LINK_SPEED_10GB_FULL) {
        (void)ChangePins(hw, __func__, kSdp5 | kSdp5Dir, 0);
    } else if (speed == DULME_LINK_SPEED_1GB_FULL) {
        (void)ChangePins(hw, __func__, kSdp5Dir, kSdp5);
    } else {
        DULME_DEBUG("%s: Invalid fixed module speed\n");
    }
}

void dulme_init_mac_link_ops_ZV59(dulme_hw *hw)
{
    DULME_TRACE();
    dulme_mac_operations &mac = hw->mac.ops;
    const u32 media = dulme_get_media_type(hw);
    // The laser hooks are set to null when the media is not plain fibre or when management is
    // enabled, so callers must test them before use.
    const bool lasers = media == dulme_media_fiber && !dulme_mng_enabled(hw);
    mac.disable_tx_laser = lasers ? dulme_disable_tx_laser_multispeed_fiber : nullptr;
    mac.enable_tx_laser = lasers ? dulme_enable_tx_laser_multispeed_fiber : nullptr;
    mac.flap_tx_laser = lasers ? dulme_flap_tx_laser_multispeed_fiber : nullptr;
    if (hw->phy.multispeed_fiber) {
        // The multispeed routine becomes the outer operation, and the single-speed set-up is
        // installed beside it as setup_mac_link. Fixed fibre selects its rate by software, other
        // media by pin 5.
        mac.setup_link = dulme_setup_mac_link_multispeed_fiber;
        mac.setup_mac_link = dulme_setup_mac_link_ZV59;
        mac.set_rate_select_speed =
            media == dulme_media_fiber_fixed ? dulme_set_soft_rate_select_speed : dulme_set_hard_rate_select_speed;
    } else if (media == dulme_media_backplane && hw->phy.smart_speed != 2 && !dulme_verify_lesm_fw_enabled_ZV59(hw)) {
        // SmartSpeed is used only on a backplane, when its setting is not 2 and the LESM firmware
        // is not enabled. Otherwise the plain set-up is installed.
        mac.setup_link = dulme_setup_mac_link_smartspeed;
    } else {
        mac.setup_link = dulme_setup_mac_link_ZV59;
    }
}
