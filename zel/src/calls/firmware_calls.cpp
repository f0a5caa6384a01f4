// The public firmware-queue, host-interface and firmware-state calls. They
// forward to their slots after checking that a command descriptor is given
// and that a data buffer and its size agree; the firmware-state reads log
// their outcome.
#include "call_arguments.h"
#include "zel_debug.h"
#include "zel_firmware_calls.h"

using zel::calls::Accepted;
using zel::calls::NonZero;
using zel::core::kStatusCall;
using zel::core::Required;

namespace {

// A data buffer comes with its size, or neither is given.
zel::calls::CheckedValue<u8 *> BufferWithSize(u8 *buffer, u32 size)
{
    return Accepted(buffer, (buffer != nullptr) == (size != 0));
}

// The firmware-state reads: the outcome goes to the log either way.
template <u32 Slot, typename T>
STATUS_CODE ReadFirmwareState(const zel::core::CallSite &site, ADAPTER_HANDLE handle, T *out, const char *success,
                              const char *failure)
{
    if (!_ZelIsHandleValidFunc(handle, site.file, site.line))
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!out)
        return ZEL_INVALID_PARAMETER;
    const STATUS_CODE status = zel::core::Forward<Slot>(site, kStatusCall, handle, out);
    if (status == ZEL_SUCCESS) {
        ZelMaskedDebugPrint(ZEL_DEBUG_SDK_TRACE, "%s", success);
    } else {
        const char *text = ZelGetStatusCodeDescription(status);
        ZelMaskedDebugPrint(ZEL_DEBUG_SDK_TRACE | ZEL_DEBUG_FAILURES, failure, (int)status, text ? text : "");
    }
    return status;
}

} // namespace

// ---- Admin queue ----

STATUS_CODE ZelInitializeAdminQ(ADAPTER_HANDLE handle, u32 length)
{
    return ZEL_FORWARD(InitializeAdminQ, kStatusCall, handle, NonZero(length));
}

STATUS_CODE ZelShutdownAdminQ(ADAPTER_HANDLE handle)
{
    return ZEL_FORWARD(ShutdownAdminQ, kStatusCall, handle);
}

STATUS_CODE ZelClearSendAdminQ(ADAPTER_HANDLE handle)
{
    return ZEL_FORWARD(ClearSendAdminQ, kStatusCall, handle);
}

// The buffer is passed on as given; the family returns the completed
// descriptor in place.
STATUS_CODE ZelSendAdminQCmd(ADAPTER_HANDLE handle, void *descriptor, u32 descriptor_size, u8 *buffer,
                             u32 buffer_size, s32 flags)
{
    return ZEL_FORWARD(SendAdminQCmd, kStatusCall, handle, Required(descriptor), NonZero(descriptor_size), buffer,
                       buffer_size, flags);
}

STATUS_CODE ZelReceiveAdminQCmd(ADAPTER_HANDLE handle, void *descriptor, u32 descriptor_size, u8 *buffer,
                                u32 buffer_size, s32 *pending_events)
{
    return ZEL_FORWARD(ReceiveAdminQCmd, kStatusCall, handle, Required(descriptor), NonZero(descriptor_size),
                       BufferWithSize(buffer, buffer_size), buffer_size, pending_events);
}

// ---- Control queues ----

STATUS_CODE ZelInitializeControlQ(ADAPTER_HANDLE handle, u32 queue_type, u32 length)
{
    return ZEL_FORWARD(InitializeControlQ, kStatusCall, handle, queue_type, NonZero(length));
}

STATUS_CODE ZelShutdownControlQ(ADAPTER_HANDLE handle, u32 queue_type)
{
    return ZEL_FORWARD(ShutdownControlQ, kStatusCall, handle, queue_type);
}

STATUS_CODE ZelClearSendControlQ(ADAPTER_HANDLE handle, u32 queue_type)
{
    return ZEL_FORWARD(ClearSendControlQ, kStatusCall, handle, queue_type);
}

STATUS_CODE ZelSendControlQCmd(ADAPTER_HANDLE handle, u32 queue_type, void *descriptor, u32 descriptor_size,
                               u8 *buffer, u32 buffer_size, s32 flags)
{
    return ZEL_FORWARD(SendControlQCmd, kStatusCall, handle, queue_type, Required(descriptor),
                       NonZero(descriptor_size), BufferWithSize(buffer, buffer_size), buffer_size, flags);
}

STATUS_CODE ZelReceiveControlQCmd(ADAPTER_HANDLE handle, u32 queue_type, void *descriptor, u32 descriptor_size,
                                  u8 *buffer, u32 buffer_size, s32 *pending_events)
{
    return ZEL_FORWARD(ReceiveControlQCmd, kStatusCall, handle, queue_type, Required(descriptor),
                       NonZero(descriptor_size), BufferWithSize(buffer, buffer_size), buffer_size, pending_events);
}

// ---- Host interface ----

// Commands are whole double words.
STATUS_CODE ZelSendHostInterfaceCmd(ADAPTER_HANDLE handle, void *buffer, u32 size)
{
    ZelMaskedDebugPrint(ZEL_DEBUG_SDK_TRACE, "Enter ZelSendHostInterfaceCmd function\n");
    return ZEL_FORWARD(SendHostInterfaceCmd, kStatusCall, handle, Required(buffer),
                       Accepted(size, size != 0 && size % 4 == 0));
}

// ---- Firmware state ----

STATUS_CODE ZelGetFirmwareVersion(ADAPTER_HANDLE handle, char *version)
{
    return ReadFirmwareState<ZEL_SLOT_GetFirmwareVersion>(ZEL_CALL_SITE, handle, version,
                                                          "Firmware version read successfully\n",
                                                          "Firmware version read failed with status code %d: %s\n");
}

STATUS_CODE ZelGetFirmwareStatus(ADAPTER_HANDLE handle, u32 *status)
{
    return ReadFirmwareState<ZEL_SLOT_GetFirmwareStatus>(ZEL_CALL_SITE, handle, status,
                                                         "Firmware status read successfully.\n",
                                                         "Firmware status read failed with status code %d: %s\n");
}

STATUS_CODE ZelGetFirmwareRecoveryMode(ADAPTER_HANDLE handle, u32 *recovery_mode)
{
    return ReadFirmwareState<ZEL_SLOT_GetFirmwareRecoveryMode>(
        ZEL_CALL_SITE, handle, recovery_mode, "Firmware recovery mode read successfully.\n",
        "Firmware recovery mode read failed with status code %d: %s\n");
}

STATUS_CODE ZelGetFwLockdownSupport(ADAPTER_HANDLE handle, u8 *supported)
{
    return ReadFirmwareState<ZEL_SLOT_GetFwLockdownSupport>(
        ZEL_CALL_SITE, handle, supported, "Firmware lockdown support read successfully.\n",
        "Firmware lockdown support read failed with status code %d: %s\n");
}

STATUS_CODE ZelGetFwLockdownStatus(ADAPTER_HANDLE handle, u8 *status)
{
    return ReadFirmwareState<ZEL_SLOT_GetFwLockdownStatus>(
        ZEL_CALL_SITE, handle, status, "Firmware lockdown status read successfully.\n",
        "Firmware lockdown status read failed with status code %d: %s\n");
}
