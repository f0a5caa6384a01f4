// The kernel driver's adapter-management requests (group 0x804): in-use
// marks, device resources, device DMA memory and the 4 KiB configuration
// space byte by byte. The driver-management functions of the group (reference
// counter, version text, run domain, IOMMU) live with the connection code.
#include <string.h>

#include "driver_request.h"
#include "os_driver.h"
#include "zel_debug.h"

using zel::os::GetField;
using zel::os::PrepareRequest;
using zel::os::PutField;
using zel::os::PutLocation;
using zel::os::SendDriverRequest;
using zel::os::SendForStatus;

namespace {

// The resource record: six 12-byte resources from payload offset 24, the
// kernel device reference at 96.
constexpr u32 kResourceOffset = 24;
constexpr u32 kResourceSize = 12;
constexpr u32 kReferenceOffset = 96;

} // namespace

u8 _ZelIsAdapterInUse(DEVICE_LOCATION location)
{
    DRIVER_REQUEST request;
    PrepareRequest(request, 1, 24);
    PutLocation(request, 0, location);
    SendDriverRequest(ZEL_GROUP_ADAPTER, request);
    return GetField<u8>(request, 16);
}

u8 _ZelMarkAdapterInUseIoctl(DEVICE_LOCATION location, u8 flag)
{
    DRIVER_REQUEST request;
    PrepareRequest(request, 2, 24);
    PutLocation(request, 0, location);
    PutField<u8>(request, 17, flag);
    SendDriverRequest(ZEL_GROUP_ADAPTER, request);
    return GetField<u8>(request, 16);
}

STATUS_CODE _ZelDeviceResourceIoctl(u64 function, DEVICE_CONTEXT *context, DEVICE_LOCATION location,
                                    ZEL_DEVICE *device)
{
    if (!device) {
        ZelMaskedDebugPrint(ZEL_DEBUG_FAILURES | ZEL_DEBUG_INIT, "ERROR: Device is NULL\n");
        return ZEL_INVALID_PARAMETER;
    }
    if (!context) {
        ZelMaskedDebugPrint(ZEL_DEBUG_FAILURES | ZEL_DEBUG_INIT, "ERROR: DeviceContext is NULL\n");
        return ZEL_INVALID_PARAMETER;
    }
    DRIVER_REQUEST request;
    PrepareRequest(request, function, 104);
    PutField<u32>(request, 0, 1);
    PutLocation(request, 8, location);
    SendDriverRequest(ZEL_GROUP_ADAPTER, request);

    const STATUS_CODE status = GetField<u32>(request, 0);
    for (u32 i = 0; i < ZEL_DEVICE_MAX_RESOURCES; i++) {
        const u32 type = GetField<u32>(request, kResourceOffset + i * kResourceSize);
        const u64 address = GetField<u64>(request, kResourceOffset + i * kResourceSize + 4);
        ZelMaskedDebugPrint(ZEL_DEBUG_INIT, "The Ioresource returned %08x'%08x, of type %d\n", (u32)(address >> 32),
                            (u32)address, (int)type);
    }
    ZelMaskedDebugPrint(ZEL_DEBUG_INIT, "The Status from the ioctl returned  %d\n", (int)status);
    if (status != ZEL_SUCCESS)
        return status;

    u32 count = 0;
    for (u32 i = 0; i < ZEL_DEVICE_MAX_RESOURCES; i++) {
        const u32 type = GetField<u32>(request, kResourceOffset + i * kResourceSize);
        const u64 address = GetField<u64>(request, kResourceOffset + i * kResourceSize + 4);
        if (address == 0)
            continue;
        device->Resources[count].Type = type;
        device->Resources[count].Address = address;
        count++;
    }
    if (count != device->ResourceCount) {
        ZelMaskedDebugPrint(ZEL_DEBUG_FAILURES,
                            "The PCi BAR resource count and the system resource count do not match\n");
        device->ResourceCount = count;
    }

    const u64 reference = GetField<u64>(request, kReferenceOffset);
    if (reference == 0) {
        ZelMaskedDebugPrint(ZEL_DEBUG_FAILURES, "Did not received pDev pointer to device in kernel.\n");
        return ZEL_PCI_CONFIG_NOT_AVAILABLE;
    }
    context->KernelDeviceReference = reference;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelRequestDeviceResourceIoctl(DEVICE_CONTEXT *context, DEVICE_LOCATION location, ZEL_DEVICE *device)
{
    ZelMaskedDebugPrint(ZEL_DEBUG_INIT, "Request pci memory regions.\n");
    return _ZelDeviceResourceIoctl(3, context, location, device);
}

STATUS_CODE _ZelFillDeviceResourceIoctl(DEVICE_CONTEXT *context, DEVICE_LOCATION location, ZEL_DEVICE *device)
{
    ZelMaskedDebugPrint(ZEL_DEBUG_INIT, "Get pci memory regions.\n");
    return _ZelDeviceResourceIoctl(8, context, location, device);
}

STATUS_CODE _ZelReleaseDeviceResourceIoctl(DEVICE_CONTEXT *context, DEVICE_LOCATION location)
{
    if (!zel::os::DriverConnected())
        return ZEL_DRIVER_CONNECTION_FAILED;
    if (!context)
        return ZEL_INVALID_PARAMETER;
    DRIVER_REQUEST request;
    PrepareRequest(request, 4, 104);
    PutField<u32>(request, 0, ZEL_DRIVER_CONNECTION_FAILED);
    PutLocation(request, 8, location);
    PutField<u64>(request, kReferenceOffset, context->KernelDeviceReference);
    SendDriverRequest(ZEL_GROUP_ADAPTER, request);
    return GetField<u32>(request, 0);
}

void *_ZelAllocateMemoryNonPagedPciIoctl(u64 device_reference, u32 count, u32 alignment, u64 *physical_address)
{
    DRIVER_REQUEST request;
    PrepareRequest(request, 10, 40);
    PutField<u64>(request, 0, device_reference);
    PutField<u32>(request, 16, count);
    PutField<u32>(request, 20, alignment);
    SendDriverRequest(ZEL_GROUP_ADAPTER, request);
    if (physical_address)
        *physical_address = GetField<u64>(request, 24);
    return (void *)(uintptr_t)GetField<u64>(request, 8);
}

void _ZelFreeMemoryNonPagedPciIoctl(u64 device_reference, void *kernel_address, u64 physical_address, u32 count)
{
    DRIVER_REQUEST request;
    PrepareRequest(request, 11, 32);
    PutField<u64>(request, 0, device_reference);
    PutField<u64>(request, 8, (u64)(uintptr_t)kernel_address);
    PutField<u64>(request, 16, physical_address);
    PutField<u32>(request, 24, count);
    SendDriverRequest(ZEL_GROUP_ADAPTER, request);
}

STATUS_CODE _ZelOsSpecReadPciExByteIoctl(DEVICE_LOCATION location, u32 offset, u8 *value)
{
    if (!value)
        return ZEL_INVALID_PARAMETER;
    DRIVER_REQUEST request;
    PrepareRequest(request, 12, 32);
    PutLocation(request, 8, location);
    PutField<u32>(request, 24, offset);
    ZelMaskedDebugPrint(ZEL_DEBUG_DIAG, "calling the Ioctl for Config space\n");
    const STATUS_CODE status = SendForStatus(ZEL_GROUP_ADAPTER, request);
    ZelMaskedDebugPrint(ZEL_DEBUG_DIAG, "back from the Ioctl for Config space 1\n");
    if (status == ZEL_SUCCESS)
        *value = GetField<u8>(request, 28);
    ZelMaskedDebugPrint(ZEL_DEBUG_DIAG, "bact from the Ioctl for Config space\n");
    return status;
}

STATUS_CODE _ZelOsWritePciExByteIoctl(DEVICE_LOCATION location, u32 offset, u8 value)
{
    if (offset >= 4096)
        return ZEL_INVALID_PARAMETER;
    DRIVER_REQUEST request;
    PrepareRequest(request, 13, 32);
    PutLocation(request, 8, location);
    PutField<u32>(request, 24, offset);
    PutField<u8>(request, 28, value);
    return SendForStatus(ZEL_GROUP_ADAPTER, request);
}
