// The 10-gigabit module's link operations: PHY detection, PHY ID and
// firmware version, media and physical layer in the access layer's terms,
// link capabilities, the default link settings, the link state and its
// change, the link reset with new settings, the settings in force and the
// module's SFP class. The link itself is the shared code's.
#include "dulme.h"
#include "dulme_adapter.h"
#include "dulme_device_ids.h"
#include "shared/dulme_api.h"
#include "zel_call_records.h"
#include "zel_debug.h"
#include "zel_generic.h"
#include "zel_link_calls.h"

namespace {

using namespace zel::dulme;

constexpr u32 kGetLink = 0x2000, kDulmeLinkGlueLinkReset = 0x1000;
constexpr u32 kSpeedBits = DULME_LINK_SPEED_10_FULL | DULME_LINK_SPEED_100_FULL | DULME_LINK_SPEED_1GB_FULL |
                           DULME_LINK_SPEED_10GB_FULL | DULME_LINK_SPEED_2_5GB_FULL | DULME_LINK_SPEED_5GB_FULL;
constexpr u32 kFeatureNotEnabled = 0xC86A0005u;

// The five shared-code physical-layer bits that sit elsewhere in the access
// layer's set.
struct MovedLayer {
    u64 shared, access;
};
constexpr MovedLayer kMovedLayers[] = {{0x4000, 0x80000000ull},
                                       {0x8000, 0x20000000ull},
                                       {0x10000, 0x40000000ull},
                                       {0x20000, 0x100000000ull},
                                       {0x40000, 0x200000000ull}};

struct SpeedLine {
    u32 speed;
    const char *line;
};
constexpr SpeedLine kSpeedLines[] = {{DULME_LINK_SPEED_10_FULL, "10mb full link found.\n"},
                                     {DULME_LINK_SPEED_100_FULL, "100mb full link found.\n"},
                                     {DULME_LINK_SPEED_1GB_FULL, "1gb full link found.\n"},
                                     {DULME_LINK_SPEED_10GB_FULL, "10gb full link found.\n"},
                                     {DULME_LINK_SPEED_2_5GB_FULL, "2.5gb full link found.\n"},
                                     {DULME_LINK_SPEED_5GB_FULL, "5gb full link found.\n"}};

s32 DetectPhy(ADAPTER_STRUCTURE *adapter)
{
    return _ZelDulmeDetectPhy(adapter);
}

u32 Capabilities(ADAPTER_STRUCTURE *adapter, bool *autoneg)
{
    u32 speed = 0;
    *autoneg = false;
    if (dulme_get_link_capabilities(HwOf(adapter), &speed, autoneg) != DULME_OK)
        return 0;
    return speed & kSpeedBits;
}

// The loopback mode found in the hardware (none when it cannot be read).
u32 LoopbackModeInForce(ADAPTER_HANDLE handle)
{
    u32 mode = 0;
    return _ZelDulmeGetLoopbackMode(handle, &mode) == ZEL_SUCCESS ? mode : 0;
}

} // namespace

s32 _ZelDulmeDetectPhy(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return DULME_ERR_PHY;
    dulme_hw *hw = HwOf(adapter);
    if (hw->phy.ops.init)
        (void)hw->phy.ops.init(hw);
    return dulme_identify_phy(hw);
}

void _ZelDulmeSetupDefaultLinkSettings(ADAPTER_STRUCTURE *adapter, LINK_SETTINGS *settings)
{
    settings->Size = 36;
    settings->AutoNegAdvertisedFlowControl = 0;
    settings->LoopbackMode = 0;
    bool autoneg = false;
    u32 speed = 0;
    (void)dulme_get_link_capabilities(HwOf(adapter), &speed, &autoneg);
    settings->AutoNegEnabled = autoneg ? 1 : 0;
    settings->AutoNegAdvertisedSpeedDuplex = autoneg ? speed : 0xFFFF;
    settings->ForcedSpeedDuplex = autoneg ? 0xFFFF : speed;
}

STATUS_CODE _ZelDulmeGetPhyId(ADAPTER_HANDLE handle, u32 *id)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter || !id)
        return ZEL_INVALID_PARAMETER;
    dulme_hw *hw = HwOf(adapter);
    if (hw->phy.id == 0)
        (void)dulme_identify_phy(hw);
    *id = hw->phy.id;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelDulmeGetPhyFwVersion(ADAPTER_HANDLE handle, void *version)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    dulme_hw *hw = HwOf(adapter);
    if (hw->phy.type != dulme_phy_tn && hw->phy.type != dulme_phy_aq)
        return kFeatureNotEnabled;
    if (!version)
        return ZEL_INVALID_PARAMETER;
    return (STATUS_CODE)dulme_get_phy_firmware_version(hw, static_cast<u16 *>(version));
}

u32 _ZelDulmeGetMediaType(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_MEDIA_UNKNOWN;
    switch (dulme_get_media_type(HwOf(adapter))) {
    case dulme_media_fiber:
    case dulme_media_fiber_fixed:
    case dulme_media_cx4:
        ZelMaskedDebugPrint(kGetLink, "Media type is fiber.\n");
        return ZEL_MEDIA_FIBER;
    case dulme_media_fiber_qsfp:
        ZelMaskedDebugPrint(kGetLink, "Media type is QSFP.\n");
        return 2;
    case dulme_media_copper:
        ZelMaskedDebugPrint(kGetLink, "Media type is copper.\n");
        return ZEL_MEDIA_COPPER;
    case dulme_media_backplane:
        ZelMaskedDebugPrint(kGetLink, "Media type is SerDes.\n");
        return ZEL_MEDIA_SERDES;
    default:
        return ZEL_MEDIA_UNKNOWN;
    }
}

STATUS_CODE _ZelDulmeGetSupportedPhysicalLayerType(ADAPTER_HANDLE handle, u64 *layers)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!layers)
        return ZEL_INVALID_PARAMETER;
    *layers = 0;
    dulme_hw *hw = HwOf(adapter);
    if (hw->phy.sfp_type == DULME_SFP_TYPE_NOT_PRESENT)
        return ZEL_SUCCESS;
    u64 shared = dulme_get_supported_physical_layer(hw);
    for (const MovedLayer &moved : kMovedLayers) {
        if (shared & moved.shared)
            shared = (shared & ~moved.shared) | moved.access;
    }
    *layers = shared;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelDulmeGetLinkCapabilities(ADAPTER_HANDLE handle, u32 *capabilities)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter || !capabilities)
        return ZEL_INVALID_PARAMETER;
    (void)DetectPhy(adapter);
    bool autoneg = false;
    *capabilities = Capabilities(adapter, &autoneg);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelDulmeGetLinkSettings(ADAPTER_HANDLE handle, LINK_SETTINGS *settings)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!settings)
        return ZEL_INVALID_PARAMETER;
    *settings = adapter->LinkSettings;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelDulmeGetLinkState(ADAPTER_HANDLE handle, LINK_STATE *state)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!state)
        return ZEL_INVALID_PARAMETER;
    dulme_hw *hw = HwOf(adapter);
    ZelMaskedDebugPrint(kGetLink, "Checking for loopback mode\n");
    state->LoopbackMode = LoopbackModeInForce(handle);
    ZelMaskedDebugPrint(kGetLink, "No loopback mode. reading the LINKS register 0x42A4.\n");
    (void)DetectPhy(adapter);
    u32 speed = 0;
    bool up = false;
    (void)dulme_check_link(hw, &speed, &up, false);
    if (!up && hw->phy.multispeed_fiber) {
        (void)ZelResetLink(handle, nullptr, nullptr);
        (void)dulme_check_link(hw, &speed, &up, false);
    }
    if (!up && hw->mac.type == kMacWq72EmX && hw->phy.type == dulme_phy_ext_t &&
        !(hw->phy.nw_mng_if_sel & 0x01000000)) {
        (void)dulme_handle_lasi(hw);
        (void)dulme_check_link(hw, &speed, &up, true);
    }
    state->Size = 36;
    if (up) {
        ZelMaskedDebugPrint(kGetLink, "Links up bit Bit 30 indicates adapter has link.\n");
        state->LinkEstablished = 1;
        state->LinkEstablishedCopy = 1;
        for (const SpeedLine &line : kSpeedLines) {
            if (speed == line.speed) {
                ZelMaskedDebugPrint(kGetLink, "%s", line.line);
                state->SpeedDuplex = speed;
            }
        }
    } else {
        ZelMaskedDebugPrint(kGetLink, "No Link according to bit 30 of LINKS register.\n");
        state->LinkEstablished = 0;
        state->LinkEstablishedCopy = 0;
        state->SpeedDuplex = 0;
    }
    state->FlowControl = adapter->LinkSettings.AutoNegAdvertisedFlowControl;
    state->MediaType = _ZelDulmeGetMediaType(handle);
    ZelMaskedDebugPrint(kGetLink, "ZelDulmeGetLinkState: returning(%08X)\n", 0);
    ZelMaskedDebugPrint(kGetLink, " LinkEstablished = %d\n", (int)state->LinkEstablished);
    ZelMaskedDebugPrint(kGetLink, " LinkSpeedDuplex = 0x%x\n", state->SpeedDuplex);
    ZelMaskedDebugPrint(kGetLink, " MediaType       = %d\n", (int)state->MediaType);
    ZelMaskedDebugPrint(kGetLink, " LoopbackMode    = 0x%x\n", state->LoopbackMode);
    return ZEL_SUCCESS;
}

u8 _ZelDulmeHasLinkChanged(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return 0;
    dulme_hw *hw = HwOf(adapter);
    u32 cause = 0;
    ZelReadMacRegister32(handle, 0x800, &cause);
    if (cause & 0x100000)
        return 1;
    if (hw->phy.multispeed_fiber) {
        // Pins or a link status that could not be read show no change (not
        // a lost link, as all-zero registers would).
        u32 esdp = 0, links = 0;
        if (ZelReadMacRegister32(handle, 0x20, &esdp) != ZEL_SUCCESS ||
            ZelReadMacRegister32(handle, 0x42A4, &links) != ZEL_SUCCESS)
            return 0;
        return !(esdp & 0x1) && !(links & 0x40000000) ? 1 : 0;
    }
    if (hw->mac.type == kMacWq72EmX && hw->phy.type == dulme_phy_ext_t && !(hw->phy.nw_mng_if_sel & 0x01000000)) {
        bool change = false;
        (void)dulme_get_lasi_ext_t_wq72em(hw, &change);
        if (change) {
            (void)dulme_setup_internal_phy(hw);
            return 1;
        }
    }
    return 0;
}

STATUS_CODE _ZelDulmeResetLink(ADAPTER_HANDLE handle, LINK_SETTINGS *settings, LINK_STATE *state)
{
    ZelMaskedDebugPrint(0x11000, "Entering ZelDulmeResetLink ....\n");
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    dulme_hw *hw = HwOf(adapter);
    LINK_SETTINGS wanted = adapter->LinkSettings;
    if (settings) {
        wanted = *settings;
        ZelMaskedDebugPrint(kDulmeLinkGlueLinkReset, "ZelDulmeResetLink - New specified settings:\n");
        ZelMaskedDebugPrint(kDulmeLinkGlueLinkReset, " AutoNegEnabled               = %d\n", (int)wanted.AutoNegEnabled);
        ZelMaskedDebugPrint(kDulmeLinkGlueLinkReset, " AutoNegAdvertisedFlowControl = 0x%X\n", wanted.AutoNegAdvertisedFlowControl);
        ZelMaskedDebugPrint(kDulmeLinkGlueLinkReset, " AutoNegAdvertisedSpeedDuplex = 0x%X\n", wanted.AutoNegAdvertisedSpeedDuplex);
        ZelMaskedDebugPrint(kDulmeLinkGlueLinkReset, " ForcedSpeedDuplex            = 0x%X\n", wanted.ForcedSpeedDuplex);
        ZelMaskedDebugPrint(kDulmeLinkGlueLinkReset, " LoopbackMode                 = 0x%X\n", wanted.LoopbackMode);
    }
    STATUS_CODE result = ZEL_SUCCESS;
    u32 speed = 0;
    if (wanted.LoopbackMode == 0) {
        ZelMaskedDebugPrint(kDulmeLinkGlueLinkReset, "ZEL_LOOPBACK_MODE_NONE is set\n");
        u32 capabilities = 0;
        (void)ZelGetLinkCapabilities(handle, &capabilities);
        if (wanted.AutoNegEnabled) {
            ZelMaskedDebugPrint(kDulmeLinkGlueLinkReset, "Autoneg link reset\n");
            if (wanted.AutoNegAdvertisedSpeedDuplex & ~capabilities) {
                ZelMaskedDebugPrint(kDulmeLinkGlueLinkReset, "Unsupported autoneg speed settings 0x%X, adapter capabilities 0x%X\n",
                                    wanted.AutoNegAdvertisedSpeedDuplex, capabilities);
                result = ZEL_INVALID_PARAMETER;
            }
            speed = wanted.AutoNegAdvertisedSpeedDuplex;
        } else {
            if (!(wanted.ForcedSpeedDuplex & capabilities) || (wanted.ForcedSpeedDuplex & ~capabilities)) {
                ZelMaskedDebugPrint(kDulmeLinkGlueLinkReset, "Forcing an unsupported speed\n");
                result = ZEL_INVALID_PARAMETER;
            } else {
                ZelMaskedDebugPrint(kDulmeLinkGlueLinkReset, "Forced link reset\n");
            }
            speed = wanted.ForcedSpeedDuplex;
        }
    }
    if (result == ZEL_SUCCESS) {
        // Refused settings are not kept: the record holds the settings in force.
        adapter->LinkSettings = wanted;
        (void)_ZelDulmeSetLoopbackMode(handle, &wanted);
        if (wanted.LoopbackMode == 0) {
            ZelMaskedDebugPrint(kDulmeLinkGlueLinkReset, "Calling dulme_setup_link\n");
            (void)dulme_setup_link(hw, speed, false);
        }
        if (hw->mac.type == kMacZv59 && wanted.LoopbackMode == 3)
            (void)dulme_reset_pipeline_ZV59(hw);
    }
    if (state)
        (void)ZelGetLinkState(handle, state);
    if (hw->mac.type == kMacZv58)
        ZelDelayMilliseconds(150);
    return result;
}

u32 _ZelDulmeGetSfpType(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return 3;
    const u32 type = HwOf(adapter)->phy.sfp_type;
    switch (type) {
    case 0:
    case 3:
    case 4:
    case 7:
    case 8:
    case 9:
    case 10:
        return 0;
    case 1:
    case 2:
    case 5:
    case 6:
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
    case 16:
        return 1;
    case DULME_SFP_TYPE_NOT_PRESENT:
        return 2;
    default:
        return 3;
    }
}
