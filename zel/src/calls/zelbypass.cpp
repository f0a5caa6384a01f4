// The bypass controller operations: each forwards to its slot of the adapter's
// function table after the handle check.
#include "public_call.h"
#include "zel_bypass.h"

using zel::core::kStatusCall;

STATUS_CODE ZelSetBypassMode(ADAPTER_HANDLE handle, u32 event, u32 mode)
{
    return ZEL_FORWARD(SetBypassMode, kStatusCall, handle, event, mode);
}

STATUS_CODE ZelSetBypassWatchdogTimer(ADAPTER_HANDLE handle, u32 timeout_index)
{
    return ZEL_FORWARD(SetBypassWatchdogTimer, kStatusCall, handle, timeout_index);
}

STATUS_CODE ZelEnableBypassWatchdogTimer(ADAPTER_HANDLE handle, u8 enable)
{
    return ZEL_FORWARD(EnableBypassWatchdogTimer, kStatusCall, handle, enable);
}

STATUS_CODE ZelGetBypassMode(ADAPTER_HANDLE handle, u32 event, u32 *mode)
{
    return ZEL_FORWARD(GetBypassMode, kStatusCall, handle, event, mode);
}

STATUS_CODE ZelGetBypassWatchdogSettings(ADAPTER_HANDLE handle, u8 *enabled, u32 *timeout_index)
{
    return ZEL_FORWARD(GetBypassWatchdogSettings, kStatusCall, handle, enabled, timeout_index);
}

STATUS_CODE ZelClearBypassLog(ADAPTER_HANDLE handle)
{
    return ZEL_FORWARD(ClearBypassLog, kStatusCall, handle);
}
