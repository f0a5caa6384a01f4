// The embedded WQ72 variants' PHY and MAC link operation sets, built anew
// at every PHY initialisation: media by device role, link capabilities,
// supported physical layers, PHY and SFP identification with the support
// check, SFP set-up, and the PHY register paths (the internal PHY types have
// none; WQ72EM_a takes the firmware's PHY token around MDIO).
#include "../dulme_wq72_roles.h"
#include "dulme_api.h"
#include "dulme_osdep.h"
#include "dulme_wq72_api.h"
#include "dulme_wq72em_api.h"

namespace {

using zel::dulme::RoleOf;
using zel::dulme::Wq72Role;

// Chooses which functions serve a device, from its role, its MAC type and the PHY type that
// identification finds. dulme_init_phy_ops_WQ72em sets the register access and semaphore mask
// first, then identifies the PHY, then fills in the link operations that depend on the result.
// Media type and PHY type are shared through hw->phy, and a change of SFP module rebuilds the MAC
// link operations through dulme_setup_sfp_modules_WQ72em.
constexpr u32 kDulmeWq72emPhyOpsFuse = 0x11158, kMngBackplane25G = 0x10, kTokenBit = 0x40000000u;
constexpr u32 kSfpTypeNotPresent = 0xFFFE, kSfpTypeUnknown = 0xFFFF;

bool IsA(dulme_hw *hw)
{
    return hw->mac.type == zel::dulme::kMacWq72EmA;
}

bool IsX(dulme_hw *hw)
{
    return hw->mac.type == zel::dulme::kMacWq72EmX;
}

Wq72Role Role(dulme_hw *hw)
{
    return RoleOf(hw->device_id);
}

u32 LanPhyBit(dulme_hw *hw)
{
    // Each port has its own PHY semaphore bit: 0x2 for port 0 and 0x4 for port 1.
    return hw->bus.lan_id ? 0x4 : 0x2;
}

bool IsOneGSfp(u32 sfp_type)
{
    // Types 11 to 14 are the 1G modules accepted here; they limit the reported capability to 1G
    // and count as non-linear in the support check.
    return sfp_type >= 11 && sfp_type <= 14;
}

void SetLanId(dulme_hw *hw)
{
    // The port number decides register offsets, semaphore bits and retimer slices, so it is
    // refreshed before anything that uses it. A MAC without the operation keeps its current
    // number.
    if (hw->mac.ops.set_lan_id)
        hw->mac.ops.set_lan_id(hw);
}

} // namespace

u32 dulme_get_media_type_WQ72em(dulme_hw *hw)
{
    DULME_TRACE();
    switch (Role(hw)) {
    case Wq72Role::kSfp:
    case Wq72Role::kSfpN:
    case Wq72Role::kQsfp:
        return dulme_media_fiber;
    case Wq72Role::kTenGT:
    case Wq72Role::kOneGT:
        return dulme_media_copper;
    case Wq72Role::kSgmii:
        // The query has a side effect: it records the SGMII PHY type. dulme_identify_phy_wq72em
        // has no case for this role, so the type comes from here and the media query must run
        // before the type is used.
        hw->phy.type = dulme_phy_sgmii;
        return dulme_media_backplane;
    case Wq72Role::kKr:
    case Wq72Role::kKr2:
    case Wq72Role::kKrL:
    case Wq72Role::kKx4:
    case Wq72Role::kXfi:
        return dulme_media_backplane;
    default:
        return dulme_media_unknown;
    }
}

s32 dulme_get_link_capabilities_WQ72em(dulme_hw *hw, u32 *speed, bool *autoneg)
{
    DULME_TRACE();
    *autoneg = true;
    // The order of the tests matters: a slow platform is held to 1G without autonegotiation
    // whatever its PHY or module, and the firmware PHY's own speed list comes before the media
    // test.
    if (hw->mac.slow_platform) {
        *speed = DULME_LINK_SPEED_1GB_FULL;
        *autoneg = false;
    } else if (hw->phy.type == dulme_phy_fw) {
        *speed = hw->phy.speeds_supported;
    } else if (dulme_get_media_type(hw) == dulme_media_fiber) {
        *autoneg = false;
        // Fibre does not autonegotiate. A 1G module offers 1G alone, while any other offers 10G,
        // with 1G added when multispeed_fiber is set.
        if (IsOneGSfp(hw->phy.sfp_type))
            *speed = DULME_LINK_SPEED_1GB_FULL;
        else
            *speed = hw->phy.multispeed_fiber ? DULME_LINK_SPEED_10GB_FULL | DULME_LINK_SPEED_1GB_FULL
                                              : DULME_LINK_SPEED_10GB_FULL;
    } else if (hw->phy.type == dulme_phy_kr && IsA(hw) && (hw->phy.nw_mng_if_sel & kMngBackplane25G)) {
        *speed = DULME_LINK_SPEED_2_5GB_FULL;
    } else if (hw->phy.type == dulme_phy_kr && IsA(hw) && Role(hw) == Wq72Role::kKrL) {
        *speed = DULME_LINK_SPEED_1GB_FULL;
    } else if (hw->phy.type == dulme_phy_ext_1g_t || hw->phy.type == dulme_phy_sgmii) {
        *speed = DULME_LINK_SPEED_1GB_FULL;
    } else if (hw->phy.type == dulme_phy_kx4) {
        *speed = DULME_LINK_SPEED_10GB_FULL | DULME_LINK_SPEED_2_5GB_FULL | DULME_LINK_SPEED_1GB_FULL;
    } else {
        *speed = DULME_LINK_SPEED_10GB_FULL | DULME_LINK_SPEED_1GB_FULL;
    }
    return DULME_OK;
}

u64 dulme_get_supported_physical_layer_WQ72em(dulme_hw *hw)
{
    DULME_TRACE();
    (void)dulme_identify_phy(hw);
    u64 layers = DULME_PHYSICAL_LAYER_UNKNOWN;
    u32 type = hw->phy.type;
    // On WQ72EM_a a KR PHY may really be a 2.5G or 1G backplane, so these two cases are settled
    // first. What remains is treated as XFI, which reports the same layers as KR.
    if (type == dulme_phy_kr && IsA(hw)) {
        if (hw->phy.nw_mng_if_sel & kMngBackplane25G)
            return dulme_get_media_type(hw) == dulme_media_fiber ? dulme_get_supported_phy_sfp_layer_generic(hw)
                                                                 : 0x10000ull; // 2500BASE-KX
        if (Role(hw) == Wq72Role::kKrL)
            return DULME_PHYSICAL_LAYER_1000BASE_KX;
        type = dulme_phy_xfi;
    }
    switch (type) {
    case dulme_phy_kr:
    case dulme_phy_xfi:
        layers = DULME_PHYSICAL_LAYER_10GBASE_KR | DULME_PHYSICAL_LAYER_1000BASE_KX;
        break;
    case dulme_phy_kx4:
        layers = DULME_PHYSICAL_LAYER_10GBASE_KX4 | DULME_PHYSICAL_LAYER_1000BASE_KX;
        break;
    case dulme_phy_ext_t: {
        // Starts at zero so that a failed read, whose status is dropped, adds no layer.
        u16 abilities = 0;
        (void)hw->phy.ops.read_reg(hw, 0x000B, 1, &abilities);
        if (abilities & 0x4)
            layers |= DULME_PHYSICAL_LAYER_10GBASE_T;
        if (abilities & 0x20)
            layers |= DULME_PHYSICAL_LAYER_1000BASE_T;
        break;
    }
    case dulme_phy_ext_1g_t:
        layers = DULME_PHYSICAL_LAYER_1000BASE_T;
        break;
    case dulme_phy_sgmii:
        layers = DULME_PHYSICAL_LAYER_1000BASE_KX;
        break;
    case dulme_phy_fw:
        if (hw->phy.speeds_supported & DULME_LINK_SPEED_1GB_FULL)
            layers |= DULME_PHYSICAL_LAYER_1000BASE_T;
        if (hw->phy.speeds_supported & DULME_LINK_SPEED_100_FULL)
            layers |= DULME_PHYSICAL_LAYER_100BASE_TX;
        if (hw->phy.speeds_supported & DULME_LINK_SPEED_10_FULL)
            layers |= 0x8000ull; // 10BASE-T
        break;
    default:
        break;
    }
    // For fibre the plugged module decides, so its layers replace whatever the PHY type gave.
    if (dulme_get_media_type(hw) == dulme_media_fiber)
        layers = dulme_get_supported_phy_sfp_layer_generic(hw);
    return layers;
}

s32 dulme_supported_sfp_modules_WQ72em(dulme_hw *hw, bool *linear)
{
    DULME_TRACE();
    const u32 type = hw->phy.sfp_type;
    // Types 3 and 4 need the linear equaliser; the types accepted below do not. *linear is written
    // only on success, so callers initialise it.
    if (type == 3 || type == 4) {
        *linear = true;
        return DULME_OK;
    }
    if ((type >= 5 && type <= 8) || IsOneGSfp(type)) {
        *linear = false;
        return DULME_OK;
    }
    // An absent module has its own code because the SFP link set-ups turn it into success, while
    // an unsupported one stays an error.
    return type == kSfpTypeNotPresent ? DULME_ERR_MODULE_ABSENT : DULME_ERR_MODULE_UNSUPPORTED;
}

s32 dulme_identify_sfp_module_WQ72em(dulme_hw *hw)
{
    DULME_TRACE();
    s32 status = dulme_identify_module_generic(hw);
    // The support check runs only after a successful identification, since it judges the sfp_type
    // that the identification stored.
    if (status == DULME_OK) {
        bool linear = false;
        status = dulme_supported_sfp_modules_WQ72em(hw, &linear);
    }
    return status;
}

s32 dulme_setup_sfp_modules_WQ72em(dulme_hw *hw)
{
    DULME_TRACE();
    bool linear = false;
    const s32 status = dulme_supported_sfp_modules_WQ72em(hw, &linear);
    if (status != DULME_OK)
        return status;
    // The link functions are chosen again for the module now present, and the PHY reset is removed
    // because it does not apply to a pluggable module. An unsupported or absent module leaves the
    // existing operations unchanged.
    dulme_init_mac_link_ops_WQ72em(hw);
    hw->phy.ops.reset = nullptr;
    return DULME_OK;
}

s32 dulme_identify_phy_wq72em(dulme_hw *hw)
{
    DULME_TRACE();
    SetLanId(hw);
    (void)dulme_read_mng_if_sel_wq72em(hw);
    switch (Role(hw)) {
    case Wq72Role::kKr:
    case Wq72Role::kKr2:
    case Wq72Role::kKrL:
        hw->phy.type = dulme_phy_kr;
        return DULME_OK;
    case Wq72Role::kKx4:
        hw->phy.type = dulme_phy_kx4;
        return DULME_OK;
    case Wq72Role::kXfi:
        hw->phy.type = dulme_phy_xfi;
        return DULME_OK;
    case Wq72Role::kOneGT:
        // The same 1G copper role is an external PHY on WQ72EM_x but a firmware-managed one
        // elsewhere. The latter also needs the port's semaphore bit, which is added to the mask
        // already there.
        if (IsX(hw)) {
            hw->phy.type = dulme_phy_ext_1g_t;
            return DULME_OK;
        }
        hw->phy.type = dulme_phy_fw;
        hw->phy.phy_semaphore_mask |= LanPhyBit(hw);
        return DULME_OK;
    case Wq72Role::kTenGT:
        return dulme_identify_phy_generic(hw);
    case Wq72Role::kSfp: {
        if (IsX(hw)) {
            // The mux and the retimer have to be ready before the module is read, because they are
            // set up for the path that leads to it.
            dulme_setup_mux_ctl(hw);
            dulme_check_cs4227(hw);
            return dulme_identify_sfp_module_WQ72em(hw);
        }
        const s32 status = dulme_identify_sfp_module_WQ72em(hw);
        // On the other MACs a failed identification is also recorded in the PHY type, so later
        // code that looks only at the type sees the failure.
        if (status != DULME_OK)
            hw->phy.type = dulme_phy_sfp_failed;
        return status;
    }
    case Wq72Role::kSfpN:
        return dulme_identify_sfp_module_WQ72em(hw);
    default:
        return DULME_OK;
    }
}

void dulme_init_mac_link_ops_WQ72em(dulme_hw *hw)
{
    DULME_TRACE();
    dulme_mac_operations &mac = hw->mac.ops;
    const Wq72Role role = Role(hw);
    switch (dulme_get_media_type(hw)) {
    case dulme_media_fiber:
        // The laser operations are cleared here, so code that calls them must test for null first.
        mac.disable_tx_laser = nullptr;
        mac.enable_tx_laser = nullptr;
        mac.flap_tx_laser = nullptr;
        // The multispeed set-up is the entry point and tries speeds through setup_mac_link, so the
        // two must be set together.
        mac.setup_link = dulme_setup_mac_link_multispeed_fiber;
        mac.set_rate_select_speed = dulme_set_soft_rate_select_speed;
        mac.setup_mac_link = IsA(hw) && (role == Wq72Role::kSfp || role == Wq72Role::kSfpN)
                                 ? dulme_setup_mac_link_sfp_wq72a
                                 : dulme_setup_mac_link_sfp_wq72em;
        break;
    case dulme_media_copper:
        // For this device the link operations that are already installed stay in force.
        if (IsX(hw) && role == Wq72Role::kOneGT)
            break;
        if (IsA(hw) && role == Wq72Role::kOneGT) {
            // The firmware PHY's link is judged by the MAC alone, so the generic check replaces
            // one that would read an external PHY.
            mac.setup_link = dulme_setup_sgmii_fw;
            mac.check_link = dulme_check_mac_link_generic;
            break;
        }
        mac.setup_link = dulme_setup_mac_link_t_WQ72em;
        // On WQ72EM_x the check also asks the external PHY, as the internal link can be up while
        // the cable side is down.
        if (IsX(hw))
            mac.check_link = dulme_check_link_t_WQ72em;
        break;
    case dulme_media_backplane:
        if (role == Wq72Role::kSgmii)
            mac.setup_link = dulme_setup_sgmii;
        break;
    default:
        break;
    }
}

s32 dulme_init_phy_ops_WQ72em(dulme_hw *hw)
{
    DULME_TRACE();
    dulme_phy_operations &phy = hw->phy.ops;
    SetLanId(hw);
    (void)dulme_read_mng_if_sel_wq72em(hw);
    const Wq72Role role = Role(hw);
    // The semaphore mask, mux and SFP handler are set before phy.identify runs, because
    // identifying a fibre port reads the module.
    if (dulme_get_media_type(hw) == dulme_media_fiber) {
        hw->phy.phy_semaphore_mask = 0x1806;
        dulme_setup_mux_ctl(hw);
        phy.identify_sfp = dulme_identify_sfp_module_WQ72em;
    }
    if (IsX(hw) && role == Wq72Role::kSfp) {
        hw->phy.phy_semaphore_mask = 0x1806;
    } else if (IsX(hw) && role == Wq72Role::kOneGT) {
        phy.read_reg_mdi = dulme_read_phy_reg_mdi_22;
        phy.write_reg_mdi = dulme_write_phy_reg_mdi_22;
    } else if (IsA(hw) && (role == Wq72Role::kTenGT || role == Wq72Role::kSfp)) {
        // WQ72EM_a needs its token-guarded MDIO access in place before identification, which may
        // read the PHY through these pointers.
        phy.read_reg = dulme_read_phy_reg_wq72a;
        phy.write_reg = dulme_write_phy_reg_wq72a;
        hw->phy.phy_semaphore_mask |= LanPhyBit(hw);
    } else if (IsA(hw) && role == Wq72Role::kOneGT) {
        phy.read_reg_mdi = dulme_read_phy_reg_mdi_22;
        phy.write_reg_mdi = dulme_write_phy_reg_mdi_22;
        phy.read_reg = dulme_read_phy_reg_wq72a;
        phy.write_reg = dulme_write_phy_reg_wq72a;
        phy.check_overtemp = dulme_check_overtemp_fw;
        hw->phy.phy_semaphore_mask |= LanPhyBit(hw);
    }
    // The identification's status is the result; the operations are set either way.
    const s32 status = phy.identify ? phy.identify(hw) : DULME_OK;
    // Runs after identification because the media query and the role decide the link functions,
    // and before the switch below, which sets the PHY's own operations.
    dulme_init_mac_link_ops_WQ72em(hw);
    // A known module type means a pluggable port, which has no PHY reset. The switch below comes
    // later and may install one for an external or firmware PHY.
    if (hw->phy.sfp_type != kSfpTypeUnknown)
        phy.reset = nullptr;
    switch (hw->phy.type) {
    case dulme_phy_kr:
        phy.setup_link = dulme_setup_kr_wq72em;
        // Replaces any access set earlier: an internal PHY has no MDIO registers, so callers get
        // DULME_OP_ABSENT instead of a bus access.
        phy.read_reg = dulme_read_phy_reg_wq72em;
        phy.write_reg = dulme_write_phy_reg_wq72em;
        break;
    case dulme_phy_kx4:
        phy.setup_link = dulme_setup_kx4_wq72em;
        phy.read_reg = dulme_read_phy_reg_wq72em;
        phy.write_reg = dulme_write_phy_reg_wq72em;
        break;
    case dulme_phy_xfi:
        phy.setup_link = nullptr;
        phy.read_reg = dulme_read_phy_reg_wq72em;
        phy.write_reg = dulme_write_phy_reg_wq72em;
        break;
    case dulme_phy_ext_t:
        phy.setup_internal_link = dulme_setup_internal_phy_t_wq72em;
        // Low-power link-up is installed only when both fuse bits in 0xC0 are clear;
        // dulme_enter_lplu_t_wq72em reads the same fuse again when it is called.
        if (IsX(hw) && (DULME_READ_REG(hw, kDulmeWq72emPhyOpsFuse) & 0xC0) == 0)
            phy.enter_lplu = dulme_enter_lplu_t_wq72em;
        phy.handle_lasi = dulme_handle_lasi_ext_t_wq72em;
        phy.reset = dulme_reset_phy_t_WQ72em;
        break;
    case dulme_phy_ext_1g_t:
        phy.setup_link = nullptr;
        phy.reset = nullptr;
        break;
    case dulme_phy_sgmii:
        phy.setup_link = nullptr;
        break;
    case dulme_phy_fw:
        // These make dulme_setup_phy_link and a PHY reset go through firmware activities instead
        // of register writes.
        phy.setup_link = dulme_setup_fw_link;
        phy.reset = dulme_reset_phy_fw;
        break;
    default:
        break;
    }
    return status;
}

s32 dulme_read_phy_reg_wq72em(dulme_hw *, u32, u32, u16 *)
{
    // Nothing is stored in the output, so a caller must check the status before using the value.
    return DULME_OP_ABSENT;
}

s32 dulme_write_phy_reg_wq72em(dulme_hw *, u32, u32, u16)
{
    return DULME_OP_ABSENT;
}

namespace {

// Runs an MDIO access under the PHY semaphore mask and the firmware's token.
template <typename Access> s32 UnderToken(dulme_hw *hw, Access access)
{
    // Joining the token bit to the port's PHY bits takes both in one request, so the firmware and
    // the driver do not use the MDIO bus at the same time. The mask must already hold the port's
    // bit, which dulme_init_phy_ops_WQ72em adds.
    const u32 mask = hw->phy.phy_semaphore_mask | kTokenBit;
    if (dulme_acquire_swfw_semaphore(hw, mask) != DULME_OK)
        return DULME_ERR_SWFW_SYNC;
    // The access status is kept until after the release, so a failed access gives the semaphore
    // back too and its error still reaches the caller.
    const s32 status = access();
    dulme_release_swfw_semaphore(hw, mask);
    return status;
}

} // namespace

s32 dulme_read_phy_reg_wq72a(dulme_hw *hw, u32 reg, u32 device, u16 *data)
{
    DULME_TRACE();
    return UnderToken(hw, [&] {
        // The raw operation is looked up at call time, so a device without one gets
        // DULME_OP_ABSENT after the token was taken and released.
        return hw->phy.ops.read_reg_mdi ? hw->phy.ops.read_reg_mdi(hw, reg, device, data) : DULME_OP_ABSENT;
    });
}

s32 dulme_write_phy_reg_wq72a(dulme_hw *hw, u32 reg, u32 device, u16 data)
{
    DULME_TRACE();
    return UnderToken(hw, [&] {
        return hw->phy.ops.write_reg_mdi ? hw->phy.ops.write_reg_mdi(hw, reg, device, data) : DULME_OP_ABSENT;
    });
}
