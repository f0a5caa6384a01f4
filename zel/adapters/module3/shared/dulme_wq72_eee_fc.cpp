// Energy-efficient Ethernet of the WQ72 family (EEER with the PHY's EEE
// capabilities: the external PHY's advertisement on WQ72, the internal KR
// PHY's on the KR parts) and the flow-control variants of the embedded
// parts: pause advertisement in the internal PHY, its resolution from the
// backplane partner, from the firmware PHY's link information, and fibre.
#include "../dulme_wq72_roles.h"
#include "dulme_api.h"
#include "dulme_osdep.h"
#include "dulme_wq72em_api.h"

namespace {

using zel::dulme::RoleOf;
using zel::dulme::Wq72Role;

constexpr u32 kEeer = 0x043A0, kEeerLpi = 0x30000;
constexpr u32 kLinkControl1 = 0x0420C, kLinkStatus1 = 0x04200, kAnControl1 = 0x0422C, kPartnerBase = 0x0436C;
constexpr u32 kKrEee = 0x5000000u, kFecCap = 0x8000, kSymmetric = 0x10000000u, kAsymmetric = 0x20000000u;
constexpr u32 kAnComplete = 0x10000000u;

u32 Internal(dulme_hw *hw, u32 reg)
{
    return reg + (hw->bus.lan_id ? 0x4000 : 0);
}

bool IsA(dulme_hw *hw)
{
    return hw->mac.type == zel::dulme::kMacWq72EmA;
}

// The KR parts whose internal PHY takes part in EEE: on enable the second
// WQ72EM_x KR ID and the WQ72EM_a KR parts, on disable both WQ72EM_x KR IDs too.
bool KrEeePart(dulme_hw *hw, bool enable)
{
    const Wq72Role role = RoleOf(hw->device_id);
    if (IsA(hw))
        return role == Wq72Role::kKr || role == Wq72Role::kKrL;
    if (hw->mac.type != zel::dulme::kMacWq72EmX)
        return false;
    return role == Wq72Role::kKr2 || (!enable && role == Wq72Role::kKr);
}

// The parts whose pause advertisement lives in the internal PHY's AN control 1.
bool PausePart(dulme_hw *hw)
{
    const Wq72Role role = RoleOf(hw->device_id);
    return IsA(hw) ? (role == Wq72Role::kKr || role == Wq72Role::kKrL)
                   : (hw->mac.type == zel::dulme::kMacWq72EmX && role == Wq72Role::kKr);
}

s32 EeeCapability(dulme_hw *hw, bool enable)
{
    if (hw->mac.type == zel::dulme::kMacWq72) {
        // An advertisement that could not be read is not written (its other
        // bits would be lost).
        u16 value = 0;
        if (dulme_read_phy_reg(hw, 0x003C, 7, &value) == DULME_OK)
            (void)dulme_write_phy_reg(hw, 0x003C, 7, (u16)(enable ? value | 0xC : value & ~0xC));
        return DULME_OK;
    }
    if (!KrEeePart(hw, enable))
        return DULME_OK;
    u32 value = 0;
    const s32 status = dulme_read_oxbr_sb_reg(hw, Internal(hw, kLinkControl1), 0, &value);
    if (status != DULME_OK)
        return status;
    value = enable ? (value | kKrEee) & ~kFecCap : (value & ~kKrEee) | kFecCap;
    return dulme_write_oxbr_sb_reg(hw, Internal(hw, kLinkControl1), 0, value);
}

// The strict-IEEE check and the default mode shared by the set-ups.
bool FcModeAllowed(dulme_hw *hw)
{
    if (hw->fc.strict_ieee && hw->fc.requested_mode == dulme_fc_rx_pause) {
        DULME_DEBUG("%s: dulme_fc_rx_pause not valid in strict IEEE mode\n\n");
        return false;
    }
    if (hw->fc.requested_mode == dulme_fc_default)
        hw->fc.requested_mode = dulme_fc_full;
    return true;
}

// The pause bits of a mode; false for a mode above full.
bool PauseBits(dulme_hw *hw, u32 *bits)
{
    *bits = 0;
    if (dulme_pause_bits(hw->fc.requested_mode, kSymmetric, kAsymmetric, bits))
        return true;
    DULME_DEBUG("%s: Flow control param set incorrectly\n\n");
    return false;
}

// The frame of the two autonegotiated resolutions: disabled, link down, or
// the resolve step failing fall back to the requested mode.
template <typename Resolve> void FcAutoneg(dulme_hw *hw, Resolve resolve)
{
    s32 status = DULME_ERR_FC_UNRESOLVED;
    if (hw->fc.disable_fc_autoneg) {
        DULME_DEBUG("%s: Flow control autoneg is disabled\n");
    } else {
        u32 speed = 0;
        bool up = false;
        (void)dulme_check_link(hw, &speed, &up, false);
        if (!up)
            DULME_DEBUG("%s: The link is down\n");
        else
            status = resolve();
    }
    if (status == DULME_OK) {
        hw->fc.fc_was_autonegged = true;
        return;
    }
    hw->fc.fc_was_autonegged = false;
    hw->fc.current_mode = hw->fc.requested_mode;
}

} // namespace

s32 dulme_enable_eee_wq72(dulme_hw *hw)
{
    DULME_TRACE();
    return EeeCapability(hw, true);
}

s32 dulme_disable_eee_wq72(dulme_hw *hw)
{
    DULME_TRACE();
    return EeeCapability(hw, false);
}

s32 dulme_setup_eee_WQ72(dulme_hw *hw, bool enable)
{
    DULME_TRACE();
    // The low-power idle bits are set in EEER as read: one that could not be
    // read changes nothing, and the read's failure is the answer.
    u32 eeer = 0;
    const s32 read = DULME_READ_REG_STATUS(hw, kEeer, &eeer);
    if (read != DULME_OK)
        return read;
    const s32 status = enable ? dulme_enable_eee_wq72(hw) : dulme_disable_eee_wq72(hw);
    if (status != DULME_OK)
        return status;
    eeer = enable ? eeer | kEeerLpi : eeer & ~kEeerLpi;
    DULME_WRITE_REG(hw, kEeer, eeer);
    return DULME_OK;
}

s32 dulme_setup_fc_WQ72em(dulme_hw *hw)
{
    DULME_TRACE();
    if (!FcModeAllowed(hw))
        return DULME_ERR_BAD_FC_SETTINGS;
    u32 bits = 0;
    if (!PauseBits(hw, &bits))
        return DULME_ERR_BAD_CONFIG;
    if (PausePart(hw)) {
        u32 value = 0;
        const s32 status = dulme_read_oxbr_sb_reg(hw, Internal(hw, kAnControl1), 0, &value);
        if (status != DULME_OK)
            return status;
        value = (value & ~(kSymmetric | kAsymmetric)) | bits;
        const s32 written = dulme_write_oxbr_sb_reg(hw, Internal(hw, kAnControl1), 0, value);
        hw->fc.disable_fc_autoneg = 1;
        return written;
    }
    if (RoleOf(hw->device_id) == Wq72Role::kXfi)
        hw->fc.disable_fc_autoneg = 1;
    return DULME_OK;
}

s32 dulme_setup_fc_backplane_wq72em_a(dulme_hw *hw)
{
    DULME_TRACE();
    if (!FcModeAllowed(hw))
        return DULME_ERR_BAD_FC_SETTINGS;
    u32 value = 0;
    s32 status = dulme_read_oxbr_sb_reg(hw, Internal(hw, kAnControl1), 0, &value);
    if (status != DULME_OK) {
        DULME_DEBUG("%s: Auto-Negotiation did not complete\n");
        return status;
    }
    u32 bits = 0;
    if (!PauseBits(hw, &bits))
        return DULME_ERR_BAD_CONFIG;
    (void)dulme_write_oxbr_sb_reg(hw, Internal(hw, kAnControl1), 0, (value & ~(kSymmetric | kAsymmetric)) | bits);
    return dulme_restart_an_internal_phy_wq72em(hw);
}

void dulme_fc_autoneg_backplane_wq72em_a(dulme_hw *hw)
{
    DULME_TRACE();
    FcAutoneg(hw, [&] {
        u32 status1 = 0, local = 0, partner = 0;
        s32 status = dulme_read_oxbr_sb_reg(hw, Internal(hw, kLinkStatus1), 0, &status1);
        if (status == DULME_OK && (status1 & kAnComplete))
            status = dulme_read_oxbr_sb_reg(hw, Internal(hw, kAnControl1), 0, &local);
        else if (status == DULME_OK)
            status = DULME_ERR_FC_UNRESOLVED;
        if (status == DULME_OK)
            status = dulme_read_oxbr_sb_reg(hw, Internal(hw, kPartnerBase), 0, &partner);
        if (status != DULME_OK) {
            DULME_DEBUG("%s: Auto-Negotiation did not complete\n");
            return status;
        }
        return dulme_negotiate_fc(hw, local, partner, kSymmetric, kAsymmetric, 0x400, 0x800);
    });
}

void dulme_fc_autoneg_sgmii_wq72em_a(dulme_hw *hw)
{
    DULME_TRACE();
    FcAutoneg(hw, [&] {
        u32 data[4] = {0, 0, 0, 0};
        s32 status = dulme_fw_phy_activity(hw, 3, &data);
        if (status != DULME_OK || !(data[0] & 0x1000000u)) {
            DULME_DEBUG("%s: Auto-Negotiation did not complete\n");
            return status != DULME_OK ? status : DULME_ERR_FC_UNRESOLVED;
        }
        return dulme_negotiate_fc(hw, data[0], data[0], 0x200000, 0x100000, 0x20000000, 0x10000000);
    });
}

void dulme_fc_autoneg_fiber_wq72em_a(dulme_hw *hw)
{
    DULME_TRACE();
    hw->fc.fc_was_autonegged = false;
    hw->fc.current_mode = hw->fc.requested_mode;
}
