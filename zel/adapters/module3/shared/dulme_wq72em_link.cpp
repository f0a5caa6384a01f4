// Link set-ups of the embedded WQ72 variants over the internal KR/KX PHY on
// the side band: the autonegotiation restart, KR speed, KX4 (with the forced
// 2.5G mode), iXFI, native SFI, SGMII (also towards the firmware-managed
// PHY), the external copper PHY's internal link, SFP through the retimer and
// the near-end PHY loopback.
#include "../dulme_wq72_roles.h"
#include "dulme_api.h"
#include "dulme_osdep.h"
#include "dulme_wq72em_api.h"

namespace {

using zel::dulme::RoleOf;
using zel::dulme::Wq72Role;

// Programs the internal PHY through side-band registers, mostly by read-modify-write with the
// port's offset added by Internal. A link set-up first selects a mode in kLinkControl1, and on
// WQ72EM_a also in kFlexMask, and then calls dulme_restart_an_internal_phy_wq72em so that the new
// mode is negotiated. KX4 and the loopback work without that shared restart. Set-ups with an
// external PHY or retimer configure that device as well, and the choice between KR and iXFI
// depends on the MAC type and hw->phy.nw_mng_if_sel.
constexpr u32 kPortClock = 0x04010, kLinkStatus1 = 0x04200, kLinkControl1 = 0x0420C, kSgmiiControl = 0x042A0,
              kFfeState4 = 0x04634, kFfeState5 = 0x04638, kTrainingControl = 0x04B00, kPmdTest = 0x04E00,
              kFlexMask = 0x05054, kCoefficients = 0x05520, kKx4Pcs = 0x4C;
constexpr u32 kForcedSpeed = 0x700, kForced1G = 0x200, kForced10G = 0x400, kSgmiiAn = 0x1000, kClause37An = 0x2000,
              kKxCap = 0x10000, kKrCap = 0x40000, kAnEnable = 0x20000000u, kAnRestart = 0x80000000u;
constexpr u32 kMngInternalKr = 0x01000000u;
constexpr u32 kCs4227Variant = 0x019F, kCs4223 = 0x0010, kLineSpeed = 0x12AD, kLineEq = 0x12B0, kHostSpeed = 0x1AAD,
              kHostEq = 0x1AB0;

// The second port's registers lie 0x4000 above the first's: kLinkControl1 is 0x420C on port 0 and
// 0x820C on port 1.
u32 Internal(dulme_hw *hw, u32 reg)
{
    return reg + (hw->bus.lan_id ? 0x4000 : 0);
}

s32 ReadInternal(dulme_hw *hw, u32 reg, u32 *value)
{
    return dulme_read_oxbr_sb_reg(hw, Internal(hw, reg), 0, value);
}

s32 WriteInternal(dulme_hw *hw, u32 reg, u32 value)
{
    return dulme_write_oxbr_sb_reg(hw, Internal(hw, reg), 0, value);
}

// Read-modify-write of an internal register: clear, then set.
s32 ModifyInternal(dulme_hw *hw, u32 reg, u32 clear, u32 set)
{
    // Setting comes after clearing, so a field can be cleared whole and given a new value in one
    // call: clear 0x700 with set 0x200 leaves exactly 0x200 in that field. A failed read writes
    // nothing.
    u32 value = 0;
    const s32 status = ReadInternal(hw, reg, &value);
    if (status != DULME_OK)
        return status;
    return WriteInternal(hw, reg, (value & ~clear) | set);
}

bool IsWq72EmA(dulme_hw *hw)
{
    return hw->mac.type == zel::dulme::kMacWq72EmA;
}

// The retimer's equaliser mode for a module: linear (5) for direct attach.
u16 EqualiserMode(bool linear)
{
    // Both values have bit 0 set and differ in bits 2 and 3, the two bits that
    // dulme_setup_mac_link_sfp_wq72a clears before it merges the mode in.
    return linear ? 5 : 9;
}

// The SFP link's entry check: no module is success, other failures return.
s32 SfpSupported(dulme_hw *hw, bool *linear, bool *stop)
{
    // An empty cage yields success with *stop set, so callers must test *stop and not the status
    // to know whether to go on.
    const s32 status = dulme_supported_sfp_modules_WQ72em(hw, linear);
    *stop = status != DULME_OK;
    return status == DULME_ERR_MODULE_ABSENT ? DULME_OK : status;
}

} // namespace

s32 dulme_restart_an_internal_phy_wq72em(dulme_hw *hw)
{
    DULME_TRACE();
    u32 value = 0;
    s32 status = ReadInternal(hw, kLinkControl1, &value);
    if (status != DULME_OK) {
        DULME_DEBUG("%s: Auto-negotiation did not complete\n");
        return status;
    }
    status = WriteInternal(hw, kLinkControl1, value | kAnRestart);
    // WQ72EM_a has a second restart bit in kFlexMask, set after the one in kLinkControl1; other
    // MACs are finished here.
    if (!IsWq72EmA(hw))
        return status;
    status = ReadInternal(hw, kFlexMask, &value);
    if (status != DULME_OK) {
        DULME_DEBUG("%s: Auto-negotiation did not complete\n");
        return status;
    }
    return WriteInternal(hw, kFlexMask, value | kAnRestart);
}

s32 dulme_setup_kr_speed_wq72em(dulme_hw *hw, u32 speed)
{
    DULME_TRACE();
    u32 value = 0;
    s32 status = ReadInternal(hw, kLinkControl1, &value);
    if (status != DULME_OK)
        return status;
    // Both capabilities are cleared first so that a speed dropped from the request is no longer
    // offered. With 10G alone, kKrCap is set and kKxCap stays clear.
    value = (value & ~(kKrCap | kKxCap)) | kAnEnable;
    if (speed & DULME_LINK_SPEED_10GB_FULL)
        value |= kKrCap;
    if (speed & DULME_LINK_SPEED_1GB_FULL)
        value |= kKxCap;
    (void)WriteInternal(hw, kLinkControl1, value);
    if (IsWq72EmA(hw)) {
        // Bits 25 to 30 are replaced as one group, which removes what an SFI or SGMII set-up left
        // there before autonegotiation is selected.
        status = ReadInternal(hw, kFlexMask, &value);
        if (status != DULME_OK)
            return status;
        (void)WriteInternal(hw, kFlexMask, (value & 0x81FFFFFFu) | 0x48000000u);
    }
    return dulme_restart_an_internal_phy_wq72em(hw);
}

s32 dulme_setup_kr_wq72em(dulme_hw *hw)
{
    DULME_TRACE();
    // With 2.5G advertised, or while resets are blocked, the internal PHY is left as it is and
    // success is returned.
    if ((hw->phy.autoneg_advertised & DULME_LINK_SPEED_2_5GB_FULL) || dulme_check_reset_blocked(hw))
        return DULME_OK;
    return dulme_setup_kr_speed_wq72em(hw, hw->phy.autoneg_advertised);
}

s32 dulme_setup_kx4_wq72em(dulme_hw *hw)
{
    DULME_TRACE();
    u32 value = 0;
    // This register is reached without the port offset and with 2 as the side-band target, unlike
    // those behind ReadInternal.
    const s32 status = dulme_read_oxbr_sb_reg(hw, kKx4Pcs, 2, &value);
    if (status != DULME_OK)
        return status;
    const u32 speeds =
        hw->phy.autoneg_advertised & (DULME_LINK_SPEED_2_5GB_FULL | DULME_LINK_SPEED_10GB_FULL | DULME_LINK_SPEED_1GB_FULL);
    // The comparison is exact: 2.5G together with 1G or 10G takes the autonegotiation branch,
    // where 2.5G adds no capability bit.
    if (speeds == DULME_LINK_SPEED_2_5GB_FULL) {
        // 2.5G alone is a forced mode: no autonegotiation, no restart.
        value = (value & ~kAnEnable) | 0x40000700u;
    } else {
        value &= ~(0x40000000u | 0x20000 | kKxCap);
        value |= kAnEnable;
        if (speeds & DULME_LINK_SPEED_10GB_FULL)
            value |= 0x20000;
        if (speeds & DULME_LINK_SPEED_1GB_FULL)
            value |= kKxCap;
        // The restart bit goes out in the same write as the capabilities, so no separate restart
        // call is needed. For 1G and 10G together the bits set are 0xA0030000.
        value |= kAnRestart;
    }
    return dulme_write_oxbr_sb_reg(hw, kKx4Pcs, 2, value);
}

s32 dulme_setup_ixfi_wq72em_x(dulme_hw *hw)
{
    DULME_TRACE();
    // The four changes run in order and the first failure ends the sequence, leaving the earlier
    // ones in place. dulme_setup_ixfi_wq72em calls this after forcing the speed and before the
    // restart.
    s32 status = ModifyInternal(hw, kTrainingControl, 0, 0x10);
    if (status == DULME_OK)
        status = ModifyInternal(hw, kFfeState4, 0x18040, 0);
    if (status == DULME_OK)
        status = ModifyInternal(hw, kFfeState5, 0x18040, 0);
    if (status == DULME_OK)
        status = ModifyInternal(hw, kCoefficients, 0, 0x8000000Eu);
    return status;
}

s32 dulme_setup_ixfi_wq72em(dulme_hw *hw, u32 *speed)
{
    DULME_TRACE();
    // Only the WQ72EM_x MAC is accepted; a caller on another MAC gets a link speed error and no
    // register is changed.
    if (hw->mac.type != zel::dulme::kMacWq72EmX)
        return DULME_ERR_LINK_SPEED;
    u32 forced = 0;
    // The speed must be exactly one value. A mask holding both 10G and 1G matches neither test and
    // is refused, so callers have to reduce a mask before they come here.
    if (*speed == DULME_LINK_SPEED_10GB_FULL)
        forced = kForced10G;
    else if (*speed == DULME_LINK_SPEED_1GB_FULL)
        forced = kForced1G;
    else
        return DULME_ERR_LINK_SPEED;
    u32 value = 0;
    s32 status = ReadInternal(hw, kLinkControl1, &value);
    if (status != DULME_OK)
        return status;
    // Autonegotiation is switched off in the same write that forces the speed, so the two modes
    // are not enabled together.
    status = WriteInternal(hw, kLinkControl1, (value & ~(kAnEnable | kForcedSpeed)) | forced);
    if (status != DULME_OK)
        return status;
    status = dulme_setup_ixfi_wq72em_x(hw);
    if (status != DULME_OK)
        return status;
    return dulme_restart_an_internal_phy_wq72em(hw);
}

s32 dulme_setup_sfi_wq72a(dulme_hw *hw, u32 *speed)
{
    DULME_TRACE();
    u32 value = 0;
    const s32 status = ReadInternal(hw, kFlexMask, &value);
    if (status != DULME_OK)
        return status;
    // The value is prepared locally and written only once the speed is accepted, so an unsupported
    // speed leaves the register unchanged. As with iXFI, a mask with both speeds is refused.
    value &= 0x81FFFFFFu;
    if (*speed == DULME_LINK_SPEED_1GB_FULL)
        value |= 0x20000000u;
    else if (*speed == DULME_LINK_SPEED_10GB_FULL)
        value |= 0x30000000u;
    else
        return DULME_ERR_LINK_SPEED;
    (void)WriteInternal(hw, kFlexMask, value);
    return dulme_restart_an_internal_phy_wq72em(hw);
}

s32 dulme_setup_sgmii(dulme_hw *hw, u32 speed, bool wait)
{
    DULME_TRACE();
    // The internal side runs SGMII at a forced 1G whatever speed is requested; the request itself
    // goes to the external PHY at the end. Each later step runs only if the one before it
    // succeeded.
    s32 status = ModifyInternal(hw, kLinkControl1, kAnEnable | kForcedSpeed, kSgmiiAn | kClause37An | kForced1G);
    if (status == DULME_OK)
        status = ModifyInternal(hw, kSgmiiControl, 0, 0x81000);
    if (status == DULME_OK) {
        u32 value = 0;
        status = ReadInternal(hw, kFlexMask, &value);
        // Bits 27 to 30 are replaced, while bits 25 and 26 are simply set. This differs from the
        // KR and SFI masks, which clear bits 25 to 30.
        if (status == DULME_OK)
            status = WriteInternal(hw, kFlexMask, (value & 0x87FFFFFFu) | 0x26000000u);
    }
    if (status == DULME_OK)
        status = dulme_restart_an_internal_phy_wq72em(hw);
    if (status != DULME_OK)
        return status;
    return dulme_setup_phy_link_speed(hw, speed, wait);
}

s32 dulme_setup_sgmii_fw(dulme_hw *hw, u32 speed, bool wait)
{
    DULME_TRACE();
    u32 control = 0, value = 0;
    s32 status = ReadInternal(hw, kLinkControl1, &control);
    if (status != DULME_OK)
        return status;
    // Unlike dulme_setup_sgmii, this leaves the forced-speed field at zero and clears the 0x81000
    // bits in kSgmiiControl instead of setting them.
    control = (control & ~(kAnEnable | kForcedSpeed)) | kSgmiiAn | kClause37An;
    if ((status = WriteInternal(hw, kLinkControl1, control)) != DULME_OK)
        return status;
    if ((status = ModifyInternal(hw, kSgmiiControl, 0x81000, 0)) != DULME_OK)
        return status;
    // This repeats the value computed above without reading the register again, so kLinkControl1
    // ends up the same even if the step in between changed it.
    if ((status = WriteInternal(hw, kLinkControl1, control)) != DULME_OK)
        return status;
    if ((status = ReadInternal(hw, kFlexMask, &value)) != DULME_OK)
        return status;
    if ((status = WriteInternal(hw, kFlexMask, (value & 0x87FFFFFFu) | 0x46000000u)) != DULME_OK)
        return status;
    (void)dulme_restart_an_internal_phy_wq72em(hw);
    return dulme_setup_phy_link_speed(hw, speed, wait);
}

s32 dulme_setup_mac_link_t_WQ72em(dulme_hw *hw, u32 speed, bool wait)
{
    DULME_TRACE();
    // iXFI takes a single speed, so the mask is reduced to 10G if it is offered and to 1G
    // otherwise. A request for 100M therefore still runs the internal link at 1G, while the
    // external PHY receives the full request.
    u32 forced = (speed & DULME_LINK_SPEED_10GB_FULL) ? DULME_LINK_SPEED_10GB_FULL : DULME_LINK_SPEED_1GB_FULL;
    if (hw->mac.type == zel::dulme::kMacWq72EmX && !(hw->phy.nw_mng_if_sel & kMngInternalKr)) {
        const s32 status = dulme_setup_ixfi_wq72em(hw, &forced);
        if (status != DULME_OK)
            return status;
    }
    return dulme_setup_phy_link_speed(hw, speed, wait);
}

s32 dulme_ext_phy_t_wq72em_get_link(dulme_hw *hw, bool *up)
{
    DULME_TRACE();
    // On a failed read *up is not written, so callers must initialise it or check the status
    // first.
    u16 value = 0;
    // The link bit latches low: the second read is the current state.
    s32 status = hw->phy.ops.read_reg(hw, 0x0001, 7, &value);
    if (status == DULME_OK)
        status = hw->phy.ops.read_reg(hw, 0x0001, 7, &value);
    if (status != DULME_OK)
        return status;
    *up = (value & 0x4) != 0;
    return DULME_OK;
}

s32 dulme_check_link_t_WQ72em(dulme_hw *hw, u32 *speed, bool *up, bool wait)
{
    DULME_TRACE();
    if (dulme_get_media_type(hw) != dulme_media_copper)
        return DULME_ERR_BAD_CONFIG;
    // Link is reported only when both the MAC and the external PHY see it. When the MAC is already
    // down the PHY is not asked, which saves the two MDIO reads.
    s32 status = dulme_check_mac_link_generic(hw, speed, up, wait);
    if (status != DULME_OK || !*up)
        return status;
    bool phy_up = false;
    status = dulme_ext_phy_t_wq72em_get_link(hw, &phy_up);
    if (status != DULME_OK)
        return status;
    if (!phy_up)
        *up = false;
    return DULME_OK;
}

s32 dulme_setup_internal_phy_t_wq72em(dulme_hw *hw)
{
    DULME_TRACE();
    if (dulme_get_media_type(hw) != dulme_media_copper)
        return DULME_ERR_BAD_CONFIG;
    // With KR inside, both speeds are offered and negotiated, so the external PHY's current speed
    // need not be known. The rest of the function is for iXFI, which has to be forced to match it.
    if (IsWq72EmA(hw) || (hw->phy.nw_mng_if_sel & kMngInternalKr))
        return dulme_setup_kr_speed_wq72em(hw, DULME_LINK_SPEED_10GB_FULL | DULME_LINK_SPEED_1GB_FULL);
    bool up = false;
    s32 status = dulme_ext_phy_t_wq72em_get_link(hw, &up);
    // Without an external link there is no speed to match, so the internal link stays as it is and
    // success is returned.
    if (status != DULME_OK || !up)
        return status;
    u16 vendor = 0;
    status = hw->phy.ops.read_reg(hw, 0xC800, 7, &vendor);
    if (status != DULME_OK)
        return status;
    // The link is checked again after the speed was read: had it dropped in between, the speed
    // bits could belong to a link that is gone.
    status = dulme_ext_phy_t_wq72em_get_link(hw, &up);
    if (status != DULME_OK || !up)
        return status;
    u32 speed = 0;
    // Only 7 (10G) and 5 (1G) lead to a set-up; any other value returns an error before the
    // internal PHY is touched.
    switch (vendor & 0x7) {
    case 7:
        speed = DULME_LINK_SPEED_10GB_FULL;
        break;
    case 5:
        speed = DULME_LINK_SPEED_1GB_FULL;
        break;
    default:
        return DULME_ERR_BAD_FC_SETTINGS;
    }
    return dulme_setup_ixfi_wq72em(hw, &speed);
}

s32 dulme_setup_mac_link_sfp_wq72em(dulme_hw *hw, u32 speed, bool)
{
    DULME_TRACE();
    bool linear = false, stop = false;
    const s32 check = SfpSupported(hw, &linear, &stop);
    if (stop)
        return check;
    const u8 retimer = hw->link.addr;
    // Each port has its own block of retimer registers 0x1000 apart: for port 1, kLineEq 0x12B0
    // becomes 0x22B0.
    const u32 slice = (u32)hw->bus.lan_id << 12;
    if (hw->phy.nw_mng_if_sel & kMngInternalKr) {
        (void)dulme_setup_kr_speed_wq72em(hw, speed);
        return dulme_write_link(hw, retimer, kLineEq + slice, EqualiserMode(linear));
    }
    (void)dulme_write_link(hw, retimer, kLineSpeed + slice, 0);
    (void)dulme_write_link(hw, retimer, kLineEq + slice, 9);
    (void)dulme_write_link(hw, retimer, kHostSpeed + slice, (speed & DULME_LINK_SPEED_10GB_FULL) ? 0 : 0x8000);
    (void)dulme_write_link(hw, retimer, kHostEq + slice, EqualiserMode(linear));
    // The speed is passed on unreduced, so it must be exactly 1G or 10G here; the multispeed fibre
    // set-up is what normally calls this function.
    return dulme_setup_ixfi_wq72em(hw, &speed);
}

s32 dulme_setup_mac_link_sfp_wq72a(dulme_hw *hw, u32 speed, bool)
{
    DULME_TRACE();
    bool linear = false, stop = false;
    const s32 check = SfpSupported(hw, &linear, &stop);
    if (stop)
        return check;
    // This role has no retimer step: the module type is set in the internal PHY itself and native
    // SFI follows. The module bits must be in place before dulme_setup_sfi_wq72a, which preserves
    // them and restarts the link.
    if (RoleOf(hw->device_id) == Wq72Role::kSfpN) {
        const s32 status = ModifyInternal(hw, kFlexMask, 0x00300000u, linear ? 0 : 0x100000u);
        if (status != DULME_OK)
            return status;
        return dulme_setup_sfi_wq72a(hw, &speed);
    }
    (void)dulme_setup_kr_speed_wq72em(hw, speed);
    // The retimer is reached over MDIO from here on, so an address of 0 or 0xFFFF ends the set-up,
    // by which time the internal KR link has already been configured.
    if (hw->phy.addr == 0 || hw->phy.addr == 0xFFFF) {
        DULME_DEBUG("%s: Invalid NW_MNG_IF_SEL.MDIO_PHY_ADD value\n");
        return DULME_ERR_NO_PHY;
    }
    // The variant decides the slice: read wrong, the set-up would write
    // another port's line equaliser.
    u16 variant = 0;
    if (const s32 status = hw->phy.ops.read_reg(hw, kCs4227Variant, 0, &variant); status != DULME_OK)
        return status;
    // A kCs4223 part spans two instances with two ports each. Instance 1, port 1 gives slice 3, or
    // 0x3000, and so register 0x42B0; for other variants the instance does not count.
    const u32 slice = variant == kCs4223 ? (u32)(hw->bus.lan_id + 2 * hw->bus.instance_id) << 12
                                         : (u32)hw->bus.lan_id << 12;
    u16 mode = 0;
    s32 status = hw->phy.ops.read_reg(hw, kLineEq + slice, 0, &mode);
    if (status != DULME_OK)
        return status;
    // Bits 2 and 3 are cleared first, because merging 5 over an earlier 9 would give 13 and select
    // neither mode.
    mode = (u16)((mode & ~0xC) | EqualiserMode(linear));
    status = hw->phy.ops.write_reg(hw, kLineEq + slice, 0, mode);
    if (status != DULME_OK)
        return status;
    // Reading the register back makes the result depend on the retimer still answering after the
    // write; the value read is not compared.
    return hw->phy.ops.read_reg(hw, kLineEq + slice, 0, &mode);
}

s32 dulme_setup_phy_loopback_wq72em(dulme_hw *hw)
{
    DULME_TRACE();
    // Loopback needs a fixed speed with no partner to negotiate with, so autonegotiation goes off
    // and 10G is forced first. Nothing here saves the old values; a later link set-up has to
    // restore normal operation.
    s32 status = ModifyInternal(hw, kLinkControl1, kAnEnable | kForcedSpeed, kForced10G);
    if (status == DULME_OK)
        status = ModifyInternal(hw, kPortClock, 0, 0xA);
    if (status == DULME_OK)
        status = ModifyInternal(hw, kPmdTest, 0, 0x30000);
    if (status == DULME_OK)
        status = ModifyInternal(hw, kTrainingControl, 0, 0x4);
    return status;
}

s32 dulme_wq72em_internal_an_complete(dulme_hw *hw, bool *complete)
{
    u32 value = 0;
    // A failed read gives *complete = false together with the error, so a caller that must tell
    // "not yet" from "unknown" has to check the status.
    const s32 status = ReadInternal(hw, kLinkStatus1, &value);
    *complete = status == DULME_OK && (value & 0x10000000u);
    return status;
}
