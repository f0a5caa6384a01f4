// The public link and power-feature calls. Most forward to their slot; the
// link reset waits the adapter's reset delay, the link mode falls back to the
// media type when the family does not know it, the supported modes come in
// two calls (count, then array), and a mode is set only when the family
// lists it as supported.
#include <string.h>

#include "call_arguments.h"
#include "zel_debug.h"
#include "zel_link_calls.h"

using zel::calls::kHandleLikeNull;
using zel::core::CallAnswers;
using zel::core::kBooleanQuery;
using zel::core::kStatusCall;
using zel::core::Required;

namespace {

constexpr CallAnswers<u32> kMediaTypeQuery{ZEL_MEDIA_UNKNOWN, ZEL_MEDIA_UNKNOWN, ZEL_MEDIA_UNKNOWN};

LINK_MODE ModeOfMediaType(u32 media_type, LINK_MODE unknown)
{
    switch (media_type) {
    case ZEL_MEDIA_COPPER:
        return ZEL_LINK_MODE(COPPER);
    case ZEL_MEDIA_FIBER:
        return ZEL_LINK_MODE(FIBER);
    case ZEL_MEDIA_SERDES:
        return ZEL_LINK_MODE(SERDES);
    default:
        return unknown;
    }
}

} // namespace

// ---- Link state, settings and reset ----

STATUS_CODE ZelGetLinkState(ADAPTER_HANDLE handle, LINK_STATE *state)
{
    return ZEL_FORWARD(GetLinkState, kStatusCall, handle, Required(state));
}

STATUS_CODE ZelGetLinkSettings(ADAPTER_HANDLE handle, LINK_SETTINGS *settings)
{
    return ZEL_FORWARD(GetLinkSettings, kStatusCall, handle, Required(settings));
}

// The reset delay is waited whatever the family answered.
STATUS_CODE ZelResetLink(ADAPTER_HANDLE handle, LINK_SETTINGS *settings, LINK_STATE *state)
{
    ZelMaskedDebugPrint(ZEL_DEBUG_SDK_TRACE | ZEL_DEBUG_LINK_RESET, "Entering ZelResetLink\n");
    return ZEL_WITH_OPEN_ADAPTER(handle, ZEL_INVALID_ADAPTER_HANDLE, [&](ADAPTER_STRUCTURE &adapter) {
        const STATUS_CODE status = ZEL_FORWARD(ResetLink, kStatusCall, handle, settings, state);
        if (adapter.ResetDelay != 0) {
            ZelMaskedDebugPrint(ZEL_DEBUG_LINK_RESET, "Delaying %d milliseconds requested by ZelSetResetDelay\n",
                                (int)adapter.ResetDelay);
            ZelDelayMilliseconds(adapter.ResetDelay);
        }
        return status;
    });
}

STATUS_CODE ZelGetLinkCapabilities(ADAPTER_HANDLE handle, u32 *capabilities)
{
    return ZEL_FORWARD(GetLinkCapabilities, kHandleLikeNull, handle, Required(capabilities));
}

u8 ZelHasLinkChanged(ADAPTER_HANDLE handle)
{
    return ZEL_FORWARD(HasLinkChanged, kBooleanQuery, handle);
}

STATUS_CODE ZelGetFlowControlPauseTime(ADAPTER_HANDLE handle, u32 *pause_time)
{
    return ZEL_FORWARD(GetFlowControlPauseTime, kStatusCall, handle, Required(pause_time));
}

STATUS_CODE ZelSetFlowControlPauseTime(ADAPTER_HANDLE handle, u32 pause_time)
{
    return ZEL_FORWARD(SetFlowControlPauseTime, kStatusCall, handle, pause_time);
}

STATUS_CODE ZelSetLineLoopback(ADAPTER_HANDLE handle, u8 enable)
{
    return ZEL_FORWARD(SetLineLoopback, kStatusCall, handle, enable);
}

u32 ZelGetMediaType(ADAPTER_HANDLE handle)
{
    return ZEL_FORWARD(GetMediaType, kMediaTypeQuery, handle);
}

// ---- Forward error correction ----

STATUS_CODE ZelGetFecModeFromPhy(ADAPTER_HANDLE handle, u8 selector1, u8 selector2, u32 *fec_mode)
{
    return ZEL_FORWARD(GetFecModeFromPhy, kStatusCall, handle, selector1, selector2, fec_mode);
}

STATUS_CODE ZelSetFecModeToPhy(ADAPTER_HANDLE handle, u8 selector1, u8 selector2, u32 fec_mode)
{
    return ZEL_FORWARD(SetFecModeToPhy, kStatusCall, handle, selector1, selector2, fec_mode);
}

STATUS_CODE ZelGetFecCapabilities(ADAPTER_HANDLE handle, u32 *capabilities)
{
    return ZEL_FORWARD(GetFecCapabilities, kHandleLikeNull, handle, Required(capabilities));
}

STATUS_CODE ZelGetFecMode(ADAPTER_HANDLE handle, u32 *fec_mode)
{
    return ZEL_FORWARD(GetFecMode, kHandleLikeNull, handle, Required(fec_mode));
}

STATUS_CODE ZelSetFecMode(ADAPTER_HANDLE handle, u32 fec_mode)
{
    return ZEL_FORWARD(SetFecMode, kStatusCall, handle, fec_mode);
}

// ---- Link modes ----

LINK_MODE ZelGetLinkMode(ADAPTER_HANDLE handle)
{
    const LINK_MODE unknown = ZEL_LINK_MODE(UNKNOWN);
    if (!_ZelIsHandleValid(handle))
        return unknown;
    const LINK_MODE mode = ZEL_FORWARD(GetLinkMode, (CallAnswers<LINK_MODE>{unknown, unknown, unknown}), handle);
    if (mode != unknown)
        return mode;
    return ModeOfMediaType(ZelGetMediaType(handle), unknown);
}

// The family fills an array of this layer; the caller gets the modes only
// when its capacity is exactly their number.
STATUS_CODE ZelGetSupportedLinkModes(ADAPTER_HANDLE handle, u32 *modes, u32 *count)
{
    if (!count)
        return ZEL_NOT_ENOUGH_SPACE;
    if (!_ZelIsHandleValid(handle))
        return ZEL_INVALID_ADAPTER_HANDLE;
    const u32 capacity = *count;
    *count = 0;
    LINK_MODE supported[ZEL_SUPPORTED_LINK_MODES_MAX] = {};
    const STATUS_CODE status = ZEL_FORWARD(GetSupportedLinkModes, kStatusCall, handle, &supported[0], count);
    if (*count == capacity && modes && *count <= ZEL_SUPPORTED_LINK_MODES_MAX) {
        memcpy(modes, supported, *count * sizeof(LINK_MODE));
        return status;
    }
    return ZEL_NOT_ENOUGH_SPACE;
}

// A mode the family does not list is left alone, and that is no error.
STATUS_CODE ZelSetLinkMode(ADAPTER_HANDLE handle, LINK_MODE mode)
{
    if (!_ZelIsHandleValid(handle))
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (ZelGetLinkMode(handle) == mode)
        return ZEL_SUCCESS;
    u32 count = 0;
    ZelGetSupportedLinkModes(handle, nullptr, &count);
    if (count == 0 || count > ZEL_SUPPORTED_LINK_MODES_MAX)
        return ZEL_SUCCESS; // no list that could hold the mode
    auto *supported = static_cast<LINK_MODE *>(ZelAllocateMemory(count * (u32)sizeof(LINK_MODE)));
    if (!supported)
        return ZEL_INVALID_ADAPTER_HANDLE;
    STATUS_CODE result = ZEL_SUCCESS;
    u32 listed = count;
    if (ZelGetSupportedLinkModes(handle, supported, &listed) == ZEL_SUCCESS) {
        for (u32 i = 0; i < listed; i++) {
            if (supported[i] == mode) {
                result = ZEL_FORWARD(SetLinkMode, kStatusCall, handle, mode);
                break;
            }
        }
    }
    ZelFreeMemory(supported);
    return result;
}

// ---- Power and thermal features ----

STATUS_CODE ZelSetEeeParameter(ADAPTER_HANDLE handle, u32 parameter, u32 value)
{
    return ZEL_FORWARD(SetEeeParameter, kStatusCall, handle, parameter, value);
}

STATUS_CODE ZelGetEeeParameter(ADAPTER_HANDLE handle, u32 parameter, u32 *value)
{
    return ZEL_FORWARD(GetEeeParameter, kStatusCall, handle, parameter, value);
}

STATUS_CODE ZelGetEeeStatus(ADAPTER_HANDLE handle, u8 *status)
{
    return ZEL_FORWARD(GetEeeStatus, kStatusCall, handle, status);
}

STATUS_CODE ZelSetEeeParametersDefaults(ADAPTER_HANDLE handle)
{
    return ZEL_FORWARD(SetEeeParametersDefaults, kStatusCall, handle);
}

STATUS_CODE ZelSetEeeSupport(ADAPTER_HANDLE handle, u8 enable)
{
    return ZEL_FORWARD(SetEeeSupport, kStatusCall, handle, enable);
}

STATUS_CODE ZelConfigureK1(ADAPTER_HANDLE handle, u8 enable)
{
    return ZEL_FORWARD(ConfigureK1, kStatusCall, handle, enable);
}

STATUS_CODE ZelConfigureJumboFrames(ADAPTER_HANDLE handle, u8 enable)
{
    return ZEL_FORWARD(ConfigureJumboFrames, kStatusCall, handle, enable);
}

STATUS_CODE ZelCheckOverheating(ADAPTER_HANDLE handle, u8 *overheated)
{
    return ZEL_FORWARD(CheckOverheating, kStatusCall, handle, Required(overheated));
}

STATUS_CODE ZelGetOverheatingMitigation(ADAPTER_HANDLE handle, u32 *mitigation)
{
    return ZEL_FORWARD(GetOverheatingMitigation, kStatusCall, handle, mitigation);
}

// ---- Wake-up ----

STATUS_CODE ZelSetWakeUpFilters(ADAPTER_HANDLE handle, u32 filters)
{
    return ZEL_FORWARD(SetWakeUpFilters, kStatusCall, handle, filters);
}

STATUS_CODE ZelClearWakeUpStatus(ADAPTER_HANDLE handle)
{
    return ZEL_FORWARD(ClearWakeUpStatus, kStatusCall, handle);
}

STATUS_CODE ZelGetWakeUpStatus(ADAPTER_HANDLE handle, u32 *status)
{
    return ZEL_FORWARD(GetWakeUpStatus, kStatusCall, handle, status);
}
