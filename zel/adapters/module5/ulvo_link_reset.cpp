// Link reset of a 40-gigabit port: the speed capabilities with their
// retries, link events drained, and new link settings applied with the
// set-PHY-config command, flow-control registers and loopback mode.
#include <string.h>

#include "ulvo_adapter.h"
#include "ulvo_adminq.h"
#include "ulvo_common.h"
#include "ulvo_ext_phy.h"
#include "ulvo_glue.h"
#include "ulvo_osdep.h"
#include "ulvo_phy.h"
#include "zel_debug.h"
#include "zel_link_calls.h"
#include "zel_os.h"

namespace {

constexpr u32 kUlvoLinkResetPrint = ZEL_DEBUG_LINK_RESET;
constexpr STATUS_CODE kUlvoLinkResetAdminFailed = 0xC86A0A02u, kUlvoLinkResetResetFailed = 0xC86A2005u, kUlvoLinkResetNotAvailable = 0xC86A0007u;
constexpr u32 kTxFlowControl = 0x1E4640, kRxFlowControl = 0x1E2400, kFlowControlExtra = 0x1C0980;
constexpr u8 kAutoNeg = 0x10, kLinkEnabled = 0x08, kAtomic = 0x20, kPause = 0x03;

struct SpeedPair {
    u32 access;
    u8 firmware;
};
// Access-layer speed bits and the firmware's link-speed bits, both ways.
constexpr SpeedPair kRequestSpeeds[] = {{0x4, 0x02},   {0x8, 0x02},   {0x20, 0x04},  {0x80, 0x08},  {0x100, 0x20},
                                        {0x200, 0x10}, {0x400, 0x01}, {0x800, 0x80}, {0x1000, 0x40}};
constexpr SpeedPair kCapabilitySpeeds[] = {{0x8, 0x02},   {0x20, 0x04},  {0x400, 0x01}, {0x800, 0x80},
                                           {0x80, 0x08},  {0x100, 0x20}, {0x200, 0x10}, {0x1000, 0x40}};

u8 FirmwareSpeeds(ULVO_ADAPTER_INTERFACE *interface, u32 speeds)
{
    u8 result = 0;
    for (const SpeedPair &row : kRequestSpeeds) {
        if (speeds & row.access)
            result |= row.firmware;
    }
    if (speeds & 0x8000) {
        result |= interface->mac_link_control_variant                                 ? 0x10
                  : _ZelUlvoDeviceHasRole(interface->hw.device_id, ULVO_DEV_QSM) ? 0x40
                                                                                  : 0x08;
    }
    return result;
}

void DrainLinkEvents(ADAPTER_HANDLE handle)
{
    hw_40g *hw = _ZelUlvoHwFromHandle(handle);
    if (!hw->arq.count)
        return;
    ulvo_arq_event_info event;
    memset(&event, 0, sizeof(event));
    for (u32 taken = 0; taken <= hw->num_asq_entries; taken++) {
        u16 pending = 0;
        if (ulvo_clean_arq_element(hw, &event, &pending) != ULVO_SUCCESS || !pending)
            break;
    }
}

// A flow-control register the firmware would not read is left as it is:
// its other bits are not known, so no value is written over them.
STATUS_CODE UpdateRegister(ADAPTER_HANDLE handle, u32 offset, u32 clear, u32 set)
{
    return UlvoModifyRegister(handle, offset, clear, set, _ZelUlvoReadMacRegister32Aq, _ZelUlvoWriteMacRegister32Aq);
}

bool FirstFirmwareSix(ADAPTER_STRUCTURE *adapter, hw_40g *hw)
{
    return adapter->MacType == ULVO_MAC_TYPE_FIRST && hw->fw_maj_ver >= 6;
}

} // namespace

STATUS_CODE _ZelUlvoGetLinkCapabilities(ADAPTER_HANDLE handle, u32 *speeds)
{
    hw_40g *hw = _ZelUlvoHwFromHandle(handle);
    if (!hw || !speeds)
        return ZEL_INVALID_PARAMETER;
    if (hw->slow_platform) {
        *speeds = 0x28;
        return ZEL_SUCCESS;
    }
    ulvo_msec_delay(10);
    const STATUS_CODE taken = _ZelUlvoAquireToolsAq(handle, 1);
    if (taken != ZEL_SUCCESS)
        return taken;
    ulvo_aq_get_phy_abilities_resp abilities;
    s32 status = ULVO_SUCCESS;
    // A PHY still coming up answers "unknown PHY" with firmware status 5.
    for (u32 attempt = 0, wait = 100; attempt < 5; attempt++, wait *= 2) {
        if (attempt)
            ulvo_msec_delay(wait / 2);
        memset(&abilities, 0, sizeof(abilities));
        status = ulvo_aq_get_phy_capabilities(hw, false, true, &abilities, nullptr);
        if (status != ULVO_ERR_UNKNOWN_PHY || hw->asq_last_status != 5)
            break;
    }
    STATUS_CODE result = ZEL_SUCCESS;
    if (status != ULVO_SUCCESS) {
        result = kUlvoLinkResetAdminFailed;
    } else {
        u32 found = 0;
        for (const SpeedPair &row : kCapabilitySpeeds) {
            if (!(abilities.link_speed & row.firmware))
                continue;
            if (row.firmware == 0x04 && ulvo_get_media_type(hw) == ULVO_MEDIA_TYPE_DA)
                continue;
            if (row.firmware == 0x08) {
                // The 25-gigabit cables are told by the link's PHY type; a
                // cached one may be another module's.
                if (ulvo_update_link_info(hw) != ULVO_SUCCESS) {
                    result = kUlvoLinkResetAdminFailed;
                    break;
                }
                if (hw->link_info.phy_type == 35 || hw->link_info.phy_type == 36)
                    continue;
            }
            found |= row.access;
        }
        if (result == ZEL_SUCCESS)
            *speeds = found;
    }
    _ZelUlvoReleaseToolsAq(handle);
    return result;
}

STATUS_CODE _ZelUlvoResetLink(ADAPTER_HANDLE handle, LINK_SETTINGS *given, LINK_STATE *state)
{
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    ULVO_ADAPTER_INTERFACE *interface = _ZelUlvoInterfaceFromHandle(handle);
    if (!adapter || !interface)
        return ZEL_INVALID_ADAPTER_HANDLE;
    hw_40g *hw = &interface->hw;
    ZelMaskedDebugPrint(kUlvoLinkResetPrint, "Entering %s\n", __func__);
    if (hw->dev_caps.npar_enable)
        return ZEL_SUCCESS;
    LINK_SETTINGS *settings = static_cast<LINK_SETTINGS *>(ZelAllocateMemory(sizeof(LINK_SETTINGS)));
    if (!settings) {
        // The caller still learns the link's state.
        if (state)
            ZelGetLinkState(handle, state);
        return ZEL_NOT_ENOUGH_SPACE;
    }
    const bool flex10 = hw->dev_caps.flex10_enable;
    STATUS_CODE status = ZEL_SUCCESS;
    ulvo_aq_get_phy_abilities_resp abilities;
    ulvo_aq_phy_config config;
    u32 capabilities = 0, speeds = 0;
    if (adapter->MacType == ULVO_MAC_TYPE_FIRST && hw->slow_platform && given && !flex10) {
        if (!_ZelUlvoSetLoopbackMode(handle, given->LoopbackMode)) {
            ZelMaskedDebugPrint(kUlvoLinkResetPrint, "ERROR: Cannot set Loopback = 0x%X\n", given->LoopbackMode);
            status = kUlvoLinkResetResetFailed;
        }
        goto done;
    }
    DrainLinkEvents(handle);
    if (given) {
        memcpy(&adapter->LinkSettings, given, sizeof(LINK_SETTINGS));
        ZelMaskedDebugPrint(kUlvoLinkResetPrint, "ZelUlvoResetLink - New specified settings:\n");
        ZelMaskedDebugPrint(kUlvoLinkResetPrint, " AutoNegEnabled               = %d\n", given->AutoNegEnabled);
        ZelMaskedDebugPrint(kUlvoLinkResetPrint, " AutoNegAdvertisedFlowControl = 0x%X\n", given->AutoNegAdvertisedFlowControl);
        ZelMaskedDebugPrint(kUlvoLinkResetPrint, " AutoNegAdvertisedSpeedDuplex = 0x%X\n", given->AutoNegAdvertisedSpeedDuplex);
        ZelMaskedDebugPrint(kUlvoLinkResetPrint, " ForcedSpeedDuplex            = 0x%X\n", given->ForcedSpeedDuplex);
        ZelMaskedDebugPrint(kUlvoLinkResetPrint, " LoopbackMode                 = 0x%X\n", given->LoopbackMode);
    }
    _ZelUlvoGetLinkSettings(handle, settings);
    if (settings->LoopbackMode == 0 || (settings->LoopbackMode == 1 && FirstFirmwareSix(adapter, hw))) {
        if (!_ZelUlvoSetLoopbackMode(handle, settings->LoopbackMode)) {
            ZelMaskedDebugPrint(kUlvoLinkResetPrint, "ERROR: Failed to set Loopback mode = 0x%X\n", settings->LoopbackMode);
            status = kUlvoLinkResetResetFailed;
            goto done;
        }
    }
    status = _ZelUlvoGetLinkCapabilities(handle, &capabilities);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoLinkResetPrint, "ERROR: Failed to get link capabilities\n");
        goto done;
    }
    memset(&abilities, 0, sizeof(abilities));
    if (ulvo_aq_get_phy_capabilities(hw, false, false, &abilities, nullptr) != ULVO_SUCCESS ||
        (!abilities.phy_type && !abilities.phy_type_ext)) {
        memset(&abilities, 0, sizeof(abilities));
        if (ulvo_aq_get_phy_capabilities(hw, false, true, &abilities, nullptr) != ULVO_SUCCESS) {
            ZelMaskedDebugPrint(kUlvoLinkResetPrint, "ERROR: Failed to get PHY capabilities\n");
            status = kUlvoLinkResetResetFailed;
            goto done;
        }
    }
    memset(&config, 0, sizeof(config));
    config.fec_config = _ZelUlvoFecByte(abilities.fec_cfg_curr_mod_ext_info, settings->FecRequest);
    config.abilities = abilities.abilities;
    if (settings->AutoNegEnabled == 1) {
        config.abilities |= kAutoNeg | kLinkEnabled;
        speeds = settings->AutoNegAdvertisedSpeedDuplex;
        ZelMaskedDebugPrint(kUlvoLinkResetPrint, "Autoneg link reset\n");
        if (speeds & ~capabilities)
            ZelMaskedDebugPrint(kUlvoLinkResetPrint, "AutoNeg an unsupported speed\n");
    } else {
        config.abilities = (u8)((config.abilities & ~(kAutoNeg | kLinkEnabled)) | kLinkEnabled);
        speeds = settings->ForcedSpeedDuplex;
        ZelMaskedDebugPrint(kUlvoLinkResetPrint, "Forced link reset\n");
        if (speeds & ~capabilities)
            ZelMaskedDebugPrint(kUlvoLinkResetPrint, "Forcing an unsupported speed\n");
    }
    config.abilities &= (u8)~kPause;
    {
        const u32 stride = _ZelUlvoPortStride(handle);
        const u32 flow = settings->AutoNegAdvertisedFlowControl;
        if (flow == 0) {
            status = UpdateRegister(handle, kTxFlowControl + stride, 0x18, 0);
            if (status == ZEL_SUCCESS)
                status = _ZelUlvoWriteMacRegister32Aq(handle, kRxFlowControl + stride, 0);
            if (status == ZEL_SUCCESS)
                status = _ZelUlvoWriteMacRegister32Aq(handle, kFlowControlExtra + stride, 0);
        }
        if (status == ZEL_SUCCESS && (flow == 2 || flow == 3)) {
            status = UpdateRegister(handle, kTxFlowControl + stride, 0x18, 0x08);
            config.abilities |= 0x01;
        }
        if (status == ZEL_SUCCESS && (flow == 1 || flow == 3)) {
            status = UpdateRegister(handle, kRxFlowControl + stride, 0x4, 0x8);
            config.abilities |= 0x02;
        }
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kUlvoLinkResetPrint, "ERROR: Failed to set flow control = 0x%X\n", flow);
            goto done;
        }
    }
    config.link_speed = FirmwareSpeeds(interface, speeds);
    config.phy_type = abilities.phy_type;
    config.phy_type_ext = abilities.phy_type_ext;
    config.eee_capability = abilities.eee_capability;
    config.eeer = abilities.eeer_val;
    config.low_power_ctrl = abilities.d3_lpan;
    if (FirstFirmwareSix(adapter, hw)) {
        const u8 link_speed = config.link_speed;
        config.abilities &= (u8)~kAutoNeg;
        // Without autonegotiation the firmware takes one speed only.
        if (!(abilities.abilities & kAutoNeg) && (link_speed == 0 || (link_speed & (link_speed - 1)))) {
            ZelMaskedDebugPrint(kUlvoLinkResetPrint, "ERROR: \n");
            status = kUlvoLinkResetResetFailed;
            goto done;
        }
    }
    if (flex10) {
        ZelMaskedDebugPrint(kUlvoLinkResetPrint, "Speed & duplex settings are not available in current mode\n");
        status = kUlvoLinkResetNotAvailable;
        goto done;
    }
    config.abilities |= kAtomic;
    if (ulvo_aq_set_phy_config(hw, &config, nullptr) != ULVO_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoLinkResetPrint, "ERROR: AQ set link settings failed\n");
        status = kUlvoLinkResetResetFailed;
        goto done;
    }
    if (settings->LoopbackMode != 0 && !_ZelUlvoSetLoopbackMode(handle, settings->LoopbackMode)) {
        ZelMaskedDebugPrint(kUlvoLinkResetPrint, "ERROR: Failed to set Loopback mode = 0x%X\n", settings->LoopbackMode);
        status = kUlvoLinkResetAdminFailed;
    }
done:
    if (state)
        ZelGetLinkState(handle, state);
    ZelFreeMemory(settings);
    return status;
}
