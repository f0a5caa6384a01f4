// The kernel driver's FreeBSD requests for interrupts (group 2) and for the
// adapter bookkeeping (group 3): in-use marks and the claim, release and
// report of a device's PCI resources. Without a connection nothing is sent
// and each answers its presets.
#include <string.h>

#include "freebsd_os.h"
#include "freebsd_state.h"
#include "os_driver.h"

using zel::freebsd::SendBlock;

namespace {

constexpr u32 kInterrupts = 2;
constexpr u32 kManagement = 3;

#pragma pack(push, 1)
struct InterruptPayload {
    u32 Status;
    u32 Reserved;
    u64 KernelContext;
};

struct InUsePayload {
    DEVICE_LOCATION Location;
    u8 Answer;
    u8 Flag;
    u8 Reserved[6];
};

struct ResourcePayload {
    u32 Status;
    u32 Reserved;
    DEVICE_LOCATION Location;
    struct {
        u32 Type;
        u64 Address;
    } Resources[ZEL_OS_RESOURCE_COUNT];
    u64 DeviceHandle;
};
#pragma pack(pop)

static_assert(sizeof(InterruptPayload) == 16, "interrupt request is 16 bytes");
static_assert(sizeof(InUsePayload) == 24, "in-use request is 24 bytes");
static_assert(sizeof(ResourcePayload) == 104, "resource request is 104 bytes");

STATUS_CODE InterruptRequest(u64 function, void *kernel_mode_context)
{
    InterruptPayload payload = {1, 0, (u64)(uintptr_t)kernel_mode_context};
    SendBlock(Global_OsVariables.ZelDescriptor, kInterrupts, function, &payload, sizeof(payload));
    return payload.Status;
}

InUsePayload InUseRequest(u64 function, DEVICE_LOCATION location, u8 flag)
{
    InUsePayload payload = {};
    payload.Location = location;
    payload.Flag = flag;
    SendBlock(Global_OsVariables.ZelDescriptor, kManagement, function, &payload, sizeof(payload));
    return payload;
}

} // namespace

STATUS_CODE _ZelInitializeInterruptsIoctl(void *kernel_mode_context)
{
    return InterruptRequest(1, kernel_mode_context);
}

STATUS_CODE _ZelUninitializeInterruptsIoctl(void *kernel_mode_context)
{
    return InterruptRequest(3, kernel_mode_context);
}

u8 _ZelIsAdapterInUse(DEVICE_LOCATION location)
{
    return InUseRequest(1, location, 0).Answer;
}

u8 _ZelMarkAdapterInUseIoctl(DEVICE_LOCATION location, u8 flag)
{
    return InUseRequest(2, location, flag).Answer;
}

STATUS_CODE _ZelOsDeviceResourceIoctl(u64 function, DEVICE_LOCATION location, u64 *device_handle,
                                      ZEL_DEVICE_RESOURCE *resources)
{
    if (!device_handle || (function != 3 && function != 4 && function != 8))
        return ZEL_INVALID_PARAMETER;
    ResourcePayload payload = {};
    const bool release = function == 4;
    payload.Status = release ? ZEL_DRIVER_CONNECTION_FAILED : 1;
    payload.Location = location;
    payload.DeviceHandle = release ? *device_handle : 0;
    SendBlock(Global_OsVariables.ZelDescriptor, kManagement, function, &payload, sizeof(payload));
    if (!release)
        *device_handle = payload.DeviceHandle;
    if (resources) {
        for (u32 i = 0; i < ZEL_OS_RESOURCE_COUNT; i++) {
            resources[i].Type = payload.Resources[i].Type;
            resources[i].Address = payload.Resources[i].Address;
        }
    }
    return payload.Status;
}
