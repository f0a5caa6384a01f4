// Link state of a 40-gigabit port as the firmware's link information or the
// link status register gives it, the port's media type, its current FEC mode
// and the stored link settings.
#include <string.h>

#include "ulvo_adapter.h"
#include "ulvo_common.h"
#include "ulvo_ext_phy.h"
#include "ulvo_glue.h"
#include "ulvo_osdep.h"
#include "ulvo_phy.h"
#include "zel_debug.h"
#include "zel_link_calls.h"

namespace {

constexpr u32 kUlvoLinkStatePrint = ZEL_DEBUG_GET_LINK;
constexpr STATUS_CODE kUlvoLinkStateAdminFailed = 0xC86A0A02u;
constexpr u32 kLinkStatus = 0x1E2420;

struct SpeedBit {
    u8 firmware;
    u32 access;
};
constexpr SpeedBit kLinkSpeeds[] = {{0x01, 0x400}, {0x02, 0x8},   {0x04, 0x20},  {0x08, 0x80},
                                    {0x10, 0x200}, {0x20, 0x100}, {0x40, 0x1000}, {0x80, 0x800}};

u32 AccessSpeed(u8 firmware)
{
    for (const SpeedBit &row : kLinkSpeeds) {
        if (row.firmware == firmware)
            return row.access;
    }
    return 0;
}

struct MediaText {
    u32 firmware;
    u32 access;
    const char *text;
};
constexpr MediaText kMedia[] = {{ULVO_MEDIA_TYPE_FIBER, 1, "Media type is fiber.\n"},
                                {ULVO_MEDIA_TYPE_CX4, 1, "Media type is fiber.\n"},
                                {ULVO_MEDIA_TYPE_BASET, 0, "Media type is copper.\n"},
                                {ULVO_MEDIA_TYPE_BACKPLANE, 7, "Media type is backplane.\n"},
                                {ULVO_MEDIA_TYPE_DA, 6, "Media type is Direct Attach.\n"}};

bool CopperOnly(u16 device_id)
{
    return _ZelUlvoDeviceHasRole(device_id, ULVO_DEV_AQPHY) || _ZelUlvoDeviceHasRole(device_id, ULVO_DEV_LDRV) ||
           _ZelUlvoDeviceHasRole(device_id, ULVO_DEV_BASET2);
}

void PrintState(const LINK_STATE *state)
{
    ZelMaskedDebugPrint(kUlvoLinkStatePrint, "Link status: %s, speed: 0x%X, loopback: 0x%X\n",
                        state->LinkEstablished ? "UP" : "DOWN", state->SpeedDuplex, state->LoopbackMode);
}

} // namespace

u32 _ZelUlvoGetMediaType(ADAPTER_HANDLE handle)
{
    hw_40g *hw = _ZelUlvoHwFromHandle(handle);
    if (!hw || _ZelUlvoAquireToolsAq(handle, 1) != ZEL_SUCCESS)
        return ZEL_MEDIA_UNKNOWN;
    u32 result = ZEL_MEDIA_UNKNOWN;
    bool answered = false, refused = false;
    for (int attempt = 0; attempt < 10 && !answered; attempt++) {
        // A refused refresh says nothing of the port: the media is unknown,
        // whatever PHY the device carries.
        if (ulvo_update_link_info(hw) != ULVO_SUCCESS) {
            refused = true;
            break;
        }
        const u32 media = ulvo_get_media_type(hw);
        for (const MediaText &row : kMedia) {
            if (row.firmware == media) {
                ZelMaskedDebugPrint(kUlvoLinkStatePrint, "%s", row.text);
                result = row.access;
                answered = true;
            }
        }
        // A module still being read reports no media yet.
        const bool waiting = media == ULVO_MEDIA_TYPE_UNKNOWN && (hw->link_info.link_info & ULVO_AQ_MEDIA_AVAILABLE) &&
                             !CopperOnly(hw->device_id);
        if (!waiting)
            break;
        ulvo_msec_delay(100);
    }
    if (!answered) {
        if (!refused && CopperOnly(hw->device_id)) {
            ZelMaskedDebugPrint(kUlvoLinkStatePrint, "Media type is copper.\n");
            result = ZEL_MEDIA_COPPER;
        } else {
            ZelMaskedDebugPrint(kUlvoLinkStatePrint, "Media type unknown.\n");
        }
    }
    _ZelUlvoReleaseToolsAq(handle);
    return result;
}

STATUS_CODE _ZelUlvoGetFecMode(ADAPTER_HANDLE handle, u32 *mode)
{
    hw_40g *hw = _ZelUlvoHwFromHandle(handle);
    if (!hw || !mode)
        return ZEL_INVALID_PARAMETER;
    ZelMaskedDebugPrint(kUlvoLinkStatePrint, "Entering %s.\n", __func__);
    const STATUS_CODE taken = _ZelUlvoAquireToolsAq(handle, 1);
    if (taken != ZEL_SUCCESS)
        return taken;
    ulvo_aq_get_phy_abilities_resp abilities;
    memset(&abilities, 0, sizeof(abilities));
    STATUS_CODE status = ZEL_SUCCESS;
    if (ulvo_aq_get_phy_capabilities(hw, false, false, &abilities, nullptr) != ULVO_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoLinkStatePrint, "%s: ERROR: Failed to get PHY capabilities\n", __func__);
        status = kUlvoLinkStateAdminFailed;
    } else {
        const u8 fec = abilities.fec_cfg_curr_mod_ext_info;
        *mode = (fec & 0x10) ? 2 : (fec & 0x04) ? 4 : (fec & 0x08) ? 8 : 1;
    }
    _ZelUlvoReleaseToolsAq(handle);
    ZelMaskedDebugPrint(kUlvoLinkStatePrint, "Leaving %s with status 0x%X.\n", __func__, status);
    return status;
}

STATUS_CODE _ZelUlvoGetLinkSettings(ADAPTER_HANDLE handle, LINK_SETTINGS *settings)
{
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!settings)
        return 1;
    memcpy(settings, &adapter->LinkSettings, sizeof(LINK_SETTINGS));
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoGetLinkStateFromRegisters(ADAPTER_HANDLE handle, LINK_STATE *state)
{
    ULVO_ADAPTER_INTERFACE *interface = _ZelUlvoInterfaceFromHandle(handle);
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    if (!interface || !state)
        return ZEL_INVALID_PARAMETER;
    const u32 stride = _ZelUlvoPortStride(handle);
    u32 value = 0;
    // An unreadable status register tells no speed: the link is reported
    // down at no speed rather than at the speed of code 0.
    if (ZelReadMacRegister32(handle, kLinkStatus + stride, &value) != ZEL_SUCCESS)
        value = 7u << 27;
    state->LinkEstablished = (value >> 30) & 1;
    state->LinkEstablishedCopy = state->LinkEstablished;
    static constexpr u32 kSpeeds[5] = {0x8, 0x20, 0x80, 0x200, 0x100};
    static constexpr u32 kSpeedsDnh[5] = {0x8, 0x20, 0x400, 0x800, 0x80};
    const u32 code = (value >> 27) & 7;
    if (code < 5)
        state->SpeedDuplex = adapter->MacType == ULVO_MAC_TYPE_DNH ? kSpeedsDnh[code] : kSpeeds[code];
    _ZelUlvoGetLoopbackMode(handle, &state->LoopbackMode);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoGetLinkState(ADAPTER_HANDLE handle, LINK_STATE *state)
{
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    hw_40g *hw = _ZelUlvoHwFromHandle(handle);
    if (!adapter || !hw || !state)
        return ZEL_INVALID_PARAMETER;
    memset(state, 0, sizeof(*state));
    if (hw->slow_platform || !(adapter->InitFlags & ULVO_FLAG_STOP_BASE_DRIVER)) {
        _ZelUlvoGetLinkStateFromRegisters(handle, state);
        PrintState(state);
        return ZEL_SUCCESS;
    }
    const STATUS_CODE taken = _ZelUlvoAquireToolsAq(handle, 1);
    if (taken != ZEL_SUCCESS)
        return taken;
    state->Size = sizeof(LINK_STATE);
    hw->get_link_info = true;
    bool up = false;
    // Without the firmware's answer the cached link would be reported as
    // the port's: the record stays cleared but for its size and the refusal
    // is the answer.
    if (ulvo_get_link_status(hw, &up) != ULVO_SUCCESS) {
        _ZelUlvoReleaseToolsAq(handle);
        return kUlvoLinkStateAdminFailed;
    }
    state->LinkEstablished = up;
    const u8 info = hw->link_info.link_info;
    state->LinkEstablishedCopy = (info >> 6) & 1;
    _ZelUlvoGetLoopbackMode(handle, &state->LoopbackMode);
    // Reserved[0] carries the autonegotiation advertisement mode.
    if (_ZelUlvoGetAutoNegAdvertisedMode(handle, &state->Reserved[0]) != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kUlvoLinkStatePrint, "Can't read AutoNegotiation mode.\n");
    state->SpeedDuplex = AccessSpeed((u8)hw->link_info.link_speed);
    state->MediaType = _ZelUlvoGetMediaType(handle);
    // Reserved[1] carries the FEC mode where the device offers it.
    ZelGetFecMode(handle, &state->Reserved[1]);
    static constexpr u32 kFlowControl[4] = {0, 2, 1, 3};
    state->FlowControl = kFlowControl[(info >> 5) & 3];
    _ZelUlvoReleaseToolsAq(handle);
    PrintState(state);
    return ZEL_SUCCESS;
}

void _ZelUlvoFillLinkSlots(ADAPTER_STRUCTURE *adapter)
{
    ADAPTER_FUNCTION_TABLE *table = &adapter->Functions;
    ZEL_SET_SLOT(table, GetLinkState, _ZelUlvoGetLinkState);
    ZEL_SET_SLOT(table, GetLinkSettings, _ZelUlvoGetLinkSettings);
    ZEL_SET_SLOT(table, GetMediaType, _ZelUlvoGetMediaType);
    ZEL_SET_SLOT(table, GetLinkCapabilities, _ZelUlvoGetLinkCapabilities);
    ZEL_SET_SLOT(table, ResetLink, _ZelUlvoResetLink);
    ZEL_SET_SLOT(table, GetLinkMode, _ZelUlvoGetLinkMode);
    ZEL_SET_SLOT(table, SetLinkMode, _ZelUlvoSetLinkMode);
    ZEL_SET_SLOT(table, GetSupportedLinkModes, _ZelUlvoGetSupportedLinkMode);
    ZEL_SET_SLOT(table, HasLinkChanged, _ZelUlvoHasLinkChanged);
    ZEL_SET_SLOT(table, SetLineLoopback, _ZelUlvoSetLineLoopback);
    ZEL_SET_SLOT(table, GetSupportedPhysicalLayerType, _ZelUlvoGetSupportedPhyLayerType);
    // Only the QSM PHY's ports offer the FEC mode to callers.
    if (_ZelUlvoDeviceHasRole(adapter->DeviceId, ULVO_DEV_QSM)) {
        ZEL_SET_SLOT(table, GetFecMode, _ZelUlvoGetFecMode);
        ZEL_SET_SLOT(table, GetFecCapabilities, _ZelUlvoGetFecCapabilities);
        ZEL_SET_SLOT(table, SetFecMode, _ZelUlvoSetFecMode);
    }
}
