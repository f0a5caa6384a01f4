// The kernel driver's PCI-configuration requests (group 0x802) and its
// interrupt requests (group 0x803). Without a connection nothing is sent and
// the presets answer.
#include <string.h>

#include "driver_request.h"
#include "os_driver.h"

using zel::os::GetField;
using zel::os::PrepareRequest;
using zel::os::PutField;
using zel::os::PutLocation;
using zel::os::SendDriverRequest;
using zel::os::SendForStatus;

namespace {

// A configuration request: status at 0 (preset 0; a request the driver
// failed answers ZEL_IOCTL_FAILED), the location at 8, the dword index at 24,
// then the function's own fields.
void PrepareConfigRequest(DRIVER_REQUEST &request, u64 function, u32 size, const DEVICE_LOCATION &location,
                          u32 dword_index)
{
    PrepareRequest(request, function, size);
    PutLocation(request, 8, location);
    PutField<u32>(request, 24, dword_index);
}

STATUS_CODE InterruptRequest(u64 function, void *kernel_mode_context)
{
    DRIVER_REQUEST request;
    PrepareRequest(request, function, 16);
    PutField<u32>(request, 0, 1);
    PutField<u64>(request, 8, (u64)(uintptr_t)kernel_mode_context);
    SendDriverRequest(ZEL_GROUP_INTERRUPT, request);
    return GetField<u32>(request, 0);
}

} // namespace

u16 _ZelReadPciDeviceCountIoctl(void)
{
    DRIVER_REQUEST request;
    PrepareRequest(request, 1, 2);
    SendDriverRequest(ZEL_GROUP_PCI, request);
    return GetField<u16>(request, 0);
}

STATUS_CODE _ZelReadPciDeviceIoctl(DEVICE_LOCATION *locations, u16 *count)
{
    if (!locations || !count)
        return ZEL_INVALID_PARAMETER;
    DRIVER_REQUEST request;
    PrepareRequest(request, 2, ZEL_DRIVER_PAYLOAD_SIZE);
    const u16 capacity = *count < ZEL_MAX_DRIVER_DEVICE_LIST ? *count : ZEL_MAX_DRIVER_DEVICE_LIST;
    PutField<u16>(request, 4, capacity);
    SendDriverRequest(ZEL_GROUP_PCI, request);
    const STATUS_CODE status = GetField<u32>(request, 0);
    if (status != ZEL_SUCCESS)
        return status;
    u16 listed = GetField<u16>(request, 4);
    // The record holds at most 255 locations whatever the driver claims.
    if (listed > ZEL_MAX_DRIVER_DEVICE_LIST)
        listed = ZEL_MAX_DRIVER_DEVICE_LIST;
    if (listed < *count)
        *count = listed;
    memcpy(locations, request.Payload + 8, (size_t)*count * sizeof(DEVICE_LOCATION));
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelFillPciConfigSpecIoctl(DEVICE_LOCATION location, u32 argument, u8 *buffer)
{
    if (!buffer)
        return ZEL_INVALID_PARAMETER;
    DRIVER_REQUEST request;
    PrepareConfigRequest(request, 3, 288, location, argument);
    const STATUS_CODE status = SendForStatus(ZEL_GROUP_PCI, request);
    if (status == ZEL_SUCCESS)
        memcpy(buffer, request.Payload + 28, 256);
    return status;
}

STATUS_CODE _ZelOSReadPciConfig32Ioctl(DEVICE_LOCATION location, u32 dword_index, u32 *value)
{
    if (!value)
        return ZEL_INVALID_PARAMETER;
    DRIVER_REQUEST request;
    PrepareConfigRequest(request, 4, 32, location, dword_index);
    const STATUS_CODE status = SendForStatus(ZEL_GROUP_PCI, request);
    *value = status == ZEL_SUCCESS ? GetField<u32>(request, 28) : 0xFFFFFFFFu;
    return status;
}

STATUS_CODE _ZelOSWritePciConfig32Ioctl(DEVICE_LOCATION location, u32 dword_index, u32 value)
{
    DRIVER_REQUEST request;
    PrepareConfigRequest(request, 5, 32, location, dword_index);
    PutField<u32>(request, 28, value);
    return SendForStatus(ZEL_GROUP_PCI, request);
}

STATUS_CODE _ZelOSWritePciConfigVariableIoctl(DEVICE_LOCATION location, u32 dword_index, u8 byte_mask, u32 value)
{
    DRIVER_REQUEST request;
    PrepareConfigRequest(request, 6, 40, location, dword_index);
    PutField<u8>(request, 28, byte_mask);
    PutField<u32>(request, 32, value);
    return SendForStatus(ZEL_GROUP_PCI, request);
}

STATUS_CODE _ZelEnablePciDeviceIoctl(DEVICE_LOCATION location)
{
    DRIVER_REQUEST request;
    PrepareRequest(request, 7, 24);
    PutField<u32>(request, 0, ZEL_IOCTL_FAILED);
    PutLocation(request, 8, location);
    SendDriverRequest(ZEL_GROUP_PCI, request);
    return GetField<u32>(request, 0);
}

STATUS_CODE _ZelInitializeInterruptsIoctl(void *kernel_mode_context)
{
    return InterruptRequest(1, kernel_mode_context);
}

STATUS_CODE _ZelUninitializeInterruptsIoctl(void *kernel_mode_context)
{
    return InterruptRequest(3, kernel_mode_context);
}
