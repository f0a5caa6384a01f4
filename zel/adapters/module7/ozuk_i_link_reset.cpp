// The operations that change a 100-gigabit port's link: the link reset
// (settings to a PHY configuration, restart, the new link state), lenient
// link mode and its PHY types, the loopback switch with MAC loopback, and
// forward error correction through the PHY capabilities and configuration.
#include <string.h>

#include "ozuk.h"
#include "ozuk_common.h"
#include "ozuk_i_bracket.h"
#include "ozuk_link.h"
#include "zel_debug.h"

namespace {

using namespace zel::ozuk;

constexpr u32 kOzukILinkResetLinkDebug = 0x2000;
constexpr STATUS_CODE kOzukILinkResetAqFailed = 0xC86A0A02u;
constexpr STATUS_CODE kNoLink = 0xC86A2008u;
constexpr u32 kAllSpeeds = 0x8000;
constexpr u8 kFecOptionMask = 0x1E;

// The PHY capabilities of the adapter's port in a block of the allocator.
class Caps {
public:
    explicit Caps(hw_100g *hw)
        : hw_(hw), caps_(static_cast<ozuk_aqc_get_phy_caps_data *>(ozuk_calloc(hw, 1, OZUK_PHY_CAPS_SIZE)))
    {
    }
    ~Caps() { ozuk_free(hw_, caps_); }
    Caps(const Caps &) = delete;
    Caps &operator=(const Caps &) = delete;
    s32 Read(u8 report_mode)
    {
        return caps_ ? ozuk_aq_get_phy_caps(hw_->port_info, false, report_mode, caps_, nullptr) : OZUK_ERR_NO_MEMORY;
    }
    // A read whose failure is logged with the format (given the operation's
    // name when one is passed, else the status).
    bool ReadOr(u8 report_mode, const char *format, const char *name = nullptr)
    {
        const s32 status = Read(report_mode);
        if (status == OZUK_SUCCESS)
            return true;
        if (name)
            ZelMaskedDebugPrint(kOzukILinkResetLinkDebug, format, name);
        else
            ZelMaskedDebugPrint(kOzukILinkResetLinkDebug, format, status);
        return false;
    }
    ozuk_aqc_get_phy_caps_data *operator->() const { return caps_; }
    const ozuk_aqc_get_phy_caps_data &data() const { return *caps_; }

private:
    hw_100g *hw_;
    ozuk_aqc_get_phy_caps_data *caps_;
};

hw_100g *PortHw(ADAPTER_HANDLE handle)
{
    hw_100g *hw = HwOf(OpenAdapter(handle));
    return hw && hw->port_info ? hw : nullptr;
}

} // namespace

STATUS_CODE _ZelOzukIsLenientLinkMode(ADAPTER_HANDLE handle, u8 *lenient)
{
    hw_100g *hw = PortHw(handle);
    if (!hw || !lenient)
        return ZEL_INVALID_PARAMETER;
    *lenient = 0;
    if (!ozuk_fw_supports_link_override(hw))
        return ZEL_SUCCESS;
    const ToolsQueueHold tools(handle);
    if (tools.status() != ZEL_SUCCESS)
        return tools.status();
    Caps caps(hw);
    if (!caps.ReadOr(2, "Error getting lenient mode: %d\n"))
        return kOzukILinkResetAqFailed;
    *lenient = (caps->extended_compliance & 1) ? 0 : 1;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelOzukConfigureLenientPhyTypes(ADAPTER_HANDLE handle, const LINK_SETTINGS *settings,
                                             ozuk_aqc_set_phy_cfg_data *cfg)
{
    hw_100g *hw = PortHw(handle);
    if (!hw || !settings || !cfg)
        return ZEL_INVALID_PARAMETER;
    u8 lenient = 0;
    const STATUS_CODE query = _ZelOzukIsLenientLinkMode(handle, &lenient);
    if (query != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kOzukILinkResetLinkDebug, "Could not get lenient mode: 0x%X\n", query);
        return query;
    }
    if (!lenient) {
        ZelMaskedDebugPrint(kOzukILinkResetLinkDebug, "Cannot configure lenient PHY types because adapter is not in lenient mode\n");
        return ZEL_SUCCESS;
    }
    if (settings->AutoNegEnabled) {
        ozuk_link_default_override override_rec = {};
        if (ozuk_get_link_default_override(&override_rec, hw->port_info) != OZUK_SUCCESS) {
            ZelMaskedDebugPrint(kOzukILinkResetLinkDebug, "ERROR: Failed to get link default override\n");
            return ZEL_SUCCESS;
        }
        if (!(override_rec.options & 0x8))
            return ZEL_SUCCESS;
    } else if (cfg->phy_type_low || cfg->phy_type_high) {
        return ZEL_SUCCESS;
    }
    Caps caps(hw);
    if (!caps.ReadOr(0, "Cannot get PHY capabilities: %d\n"))
        return kOzukILinkResetAqFailed;
    cfg->phy_type_low = caps->phy_type_low;
    cfg->phy_type_high = caps->phy_type_high;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelOzukSetMacLoopback(ADAPTER_HANDLE handle, u8 enable)
{
    hw_100g *hw = HwOf(OpenAdapter(handle));
    if (!hw) {
        ZelMaskedDebugPrint(kOzukILinkResetLinkDebug, "Adapter handle is not valid: %p\n", (void *)handle);
        return 1;
    }
    const ToolsQueueHold tools(handle);
    if (tools.status() != ZEL_SUCCESS)
        return tools.status();
    const s32 status = ozuk_aq_set_mac_loopback(hw, enable != 0, nullptr);
    if (status != OZUK_SUCCESS) {
        ZelMaskedDebugPrint(kOzukILinkResetLinkDebug, "Cannot set MAC loopback - AQ command failed: %s (%s)\n",
                            _ZelOzukGetStatusString(status), _ZelOzukGetLastAdminQueueErrorString(handle));
        return kOzukILinkResetAqFailed;
    }
    ZelMaskedDebugPrint(kOzukILinkResetLinkDebug, "MAC Loopback successfully set to %s\n", enable ? "enabled" : "disabled");
    return ZEL_SUCCESS;
}

u8 _ZelOzukSetLoopbackMode(ADAPTER_HANDLE handle, u32 mode)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!HwOf(adapter)) {
        ZelMaskedDebugPrint(kOzukILinkResetLinkDebug, "ZelOzukSetLoopbackMode: Adapter handle is invalid!\n");
        return 0;
    }
    const u32 stored = adapter->LinkSettings.LoopbackMode;
    if (mode != stored) {
        STATUS_CODE status = ZEL_SUCCESS;
        if (mode == 1)
            status = _ZelOzukSetMacLoopback(handle, 1);
        else if (mode == 0 && stored == 1)
            status = _ZelOzukSetMacLoopback(handle, 0);
        else if (mode != 0)
            status = ZEL_INVALID_PARAMETER;
        if (status != ZEL_SUCCESS)
            return 0;
    }
    adapter->LinkSettings.LoopbackMode = mode;
    return 1;
}

STATUS_CODE _ZelOzukResetLink(ADAPTER_HANDLE handle, LINK_SETTINGS *settings, LINK_STATE *state)
{
    hw_100g *hw = PortHw(handle);
    if (!hw) {
        ZelMaskedDebugPrint(kOzukILinkResetLinkDebug, "Adapter handle is invalid\n");
        return ZEL_INVALID_ADAPTER_HANDLE;
    }
    LINK_SETTINGS own = {};
    if (!settings) {
        const STATUS_CODE status = ZelGetLinkSettings(handle, &own);
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kOzukILinkResetLinkDebug, "ERROR: Failed to get link settings\n");
            return status;
        }
        settings = &own;
    }
    ToolsQueueHold tools(handle);
    if (tools.status() != ZEL_SUCCESS)
        return tools.status();
    u32 capabilities = 0;
    STATUS_CODE status = _ZelOzukGetLinkCapabilities(handle, &capabilities);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kOzukILinkResetLinkDebug, "ERROR: Failed to get link capabilities\n");
        return status;
    }
    Caps caps(hw);
    if (!caps.ReadOr(2, "Cannot get PHY capabilities: %d\n"))
        return kOzukILinkResetAqFailed;
    ozuk_aqc_set_phy_cfg_data cfg;
    ozuk_copy_phy_caps_to_cfg(hw->port_info, &caps.data(), &cfg);
    u32 speeds = 0;
    if (settings->AutoNegEnabled) {
        ZelMaskedDebugPrint(kOzukILinkResetLinkDebug, "Autoneg link reset\n");
        speeds = settings->AutoNegAdvertisedSpeedDuplex;
        if (speeds != kAllSpeeds && (speeds & ~capabilities))
            ZelMaskedDebugPrint(kOzukILinkResetLinkDebug, "AutoNeg an unsupported speed\n");
    } else {
        ZelMaskedDebugPrint(kOzukILinkResetLinkDebug, "Forced link reset\n");
        speeds = settings->ForcedSpeedDuplex;
        if (speeds != kAllSpeeds && (speeds & ~capabilities))
            ZelMaskedDebugPrint(kOzukILinkResetLinkDebug, "Forcing (AutoNeg) an unsupported speed\n");
    }
    port_info_100g *pi = hw->port_info;
    const s32 info = ozuk_aq_get_link_info(pi, true, nullptr, nullptr);
    if (info != OZUK_SUCCESS) {
        ZelMaskedDebugPrint(kOzukILinkResetLinkDebug, "Could not get link info: %d\n", info);
        return kOzukILinkResetAqFailed;
    }
    const u8 link_info = pi->phy.link_info.link_info;
    cfg.caps |= OZUK_CAPS_LINK_ENABLE | OZUK_CAPS_AUTO_LINK_UPDATE;
    if (!(speeds & kAllSpeeds)) {
        u64 low = 0, high = 0;
        _ZelOzukPhyTypesOfSpeeds(speeds, &low, &high);
        cfg.phy_type_low = low & caps->phy_type_low;
        cfg.phy_type_high = high & caps->phy_type_high;
    }
    status = _ZelOzukConfigureLenientPhyTypes(handle, settings, &cfg);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kOzukILinkResetLinkDebug, "Could not configure lenient mode: 0x%X\n", status);
        return status;
    }
    if (!_ZelOzukSetLoopbackMode(handle, settings->LoopbackMode)) {
        ZelMaskedDebugPrint(kOzukILinkResetLinkDebug, "ERROR: Failed to set Loopback mode = 0x%X\n", settings->LoopbackMode);
        return kOzukILinkResetAqFailed;
    }
    if (link_info & OZUK_LINK_INFO_MEDIA) {
        const s32 sent = ozuk_aq_set_phy_cfg(hw, pi, &cfg, nullptr);
        if (sent != OZUK_SUCCESS) {
            ZelMaskedDebugPrint(kOzukILinkResetLinkDebug, "Cannot set PHY configuration: %d\n", sent);
            return kOzukILinkResetAqFailed;
        }
        const s32 restart = ozuk_aq_set_link_restart_an(pi, true, nullptr);
        if (restart != OZUK_SUCCESS) {
            ZelMaskedDebugPrint(kOzukILinkResetLinkDebug, "Could not restart the link, error: 0x%X\n", restart);
            return kOzukILinkResetAqFailed;
        }
    }
    s32 update = OZUK_SUCCESS;
    for (int attempt = 0; attempt < 20; attempt++) {
        update = ozuk_update_link_info(pi);
        if (update != OZUK_SUCCESS) {
            ozuk_msec_delay(100);
            continue;
        }
        LINK_STATE now = {};
        status = ZelGetLinkState(handle, &now);
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kOzukILinkResetLinkDebug, "ERROR: Failed to get link state after link reset\n");
            return status;
        }
        if (state)
            *state = now;
        if (!now.LinkEstablished) {
            ZelMaskedDebugPrint(kOzukILinkResetLinkDebug,
                                "Resetting the link has been finished with success, but there is no link\n");
            return kNoLink;
        }
        return ZEL_SUCCESS;
    }
    ZelMaskedDebugPrint(kOzukILinkResetLinkDebug, "Failed to get the updated link info: %s\n", _ZelOzukGetStatusString(update));
    return kOzukILinkResetAqFailed;
}

STATUS_CODE _ZelOzukGetFecMode(ADAPTER_HANDLE handle, u32 *mode)
{
    ZelMaskedDebugPrint(0x10000, "Entering %s.\n", __func__);
    hw_100g *hw = PortHw(handle);
    if (!hw || !mode)
        return ZEL_INVALID_PARAMETER;
    const ToolsQueueHold tools(handle);
    if (tools.status() != ZEL_SUCCESS)
        return tools.status();
    Caps caps(hw);
    STATUS_CODE status = ZEL_SUCCESS;
    if (!caps.ReadOr(2, "%s: ERROR: Failed to get PHY capabilities\n", __func__)) {
        status = kOzukILinkResetAqFailed;
    } else {
        const u8 options = caps->link_fec_options;
        *mode = (caps->caps & OZUK_CAPS_AUTO_FEC) ? 2 : (options & 0x0A) ? 4 : (options & 0x14) ? 8 : 1;
    }
    ZelMaskedDebugPrint(0x10000, "Leaving %s with status 0x%X.\n", __func__, status);
    return status;
}

STATUS_CODE _ZelOzukGetFecCapabilities(ADAPTER_HANDLE handle, u32 *capabilities)
{
    hw_100g *hw = PortHw(handle);
    if (!hw || !capabilities)
        return ZEL_INVALID_PARAMETER;
    const ToolsQueueHold tools(handle);
    if (tools.status() != ZEL_SUCCESS)
        return tools.status();
    Caps caps(hw);
    if (!caps.ReadOr(2, "%s: ERROR: Failed to get PHY capabilities\n", __func__))
        return kOzukILinkResetAqFailed;
    const u8 options = caps->link_fec_options;
    *capabilities = ((options & 0x81) ? 5u : 1u) | ((options & 0x40) ? 8u : 0u);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelOzukSetFecMode(ADAPTER_HANDLE handle, u32 mode)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    hw_100g *hw = PortHw(handle);
    if (!hw)
        return ZEL_INVALID_PARAMETER;
    const ToolsQueueHold tools(handle);
    if (tools.status() != ZEL_SUCCESS)
        return tools.status();
    Caps caps(hw);
    if (!caps.ReadOr(2, "%s: ERROR: Failed to get PHY capabilities\n", __func__))
        return kOzukILinkResetAqFailed;
    ozuk_aqc_set_phy_cfg_data cfg;
    ozuk_copy_phy_caps_to_cfg(hw->port_info, &caps.data(), &cfg);
    cfg.link_fec_opt &= (u8)~kFecOptionMask;
    if (mode == 2 || (mode & 0xC) == 0xC)
        cfg.caps |= OZUK_CAPS_AUTO_FEC;
    else if (mode == 4)
        cfg.link_fec_opt |= 0x0A;
    else if (mode == 8)
        cfg.link_fec_opt |= 0x14;
    adapter->LinkSettings.FecRequest = mode;
    const s32 sent = ozuk_aq_set_phy_cfg(hw, hw->port_info, &cfg, nullptr);
    if (sent != OZUK_SUCCESS) {
        ZelMaskedDebugPrint(kOzukILinkResetLinkDebug, "Cannot set PHY configuration: %d\n", sent);
        return kOzukILinkResetAqFailed;
    }
    return ZEL_SUCCESS;
}
