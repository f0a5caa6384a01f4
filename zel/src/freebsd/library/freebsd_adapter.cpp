// Adapter set-up and release on FreeBSD: the adapter's OS context, the port's
// OS network interface, and then either the kernel driver's claim (in-use
// mark, stopping the OS network driver, PCI resources, the kernel-side
// context for interrupts) or, driverless, the request socket towards the OS
// network driver; the adapter-level interrupt operations.
#include <stdlib.h>
#include <string.h>

#include "adapter_os.h"
#include "freebsd_adapter.h"
#include "freebsd_os.h"
#include "freebsd_state.h"
#include "netdriver.h"
#include "os_driver.h"
#include "zel_debug.h"
#include "zel_os.h"
#include "zel_pci.h"

using zel::freebsd::DriverConnectedNow;
using zel::freebsd::StatusText;

namespace {

constexpr u32 kLog = ZEL_DEBUG_OS;
constexpr u32 kExclusive = 0x80000000u;
constexpr u32 kStopDriver = 0x10000000u;
constexpr u32 kSocketRequired = 0x8u | 0x800u;
constexpr STATUS_CODE kNoKernelDevice = ZEL_PCI_CONFIG_NOT_AVAILABLE;

bool IsVirtualFunction(const DEVICE_LOCATION &location)
{
    return location.VirtualFunction == 1;
}

bool DriverlessMode()
{
    return Global_OsVariables.Mode == 0;
}

// The kernel context is DMA memory: the kernel driver knows it by its kernel
// address, the process reaches it by its mapping (the same address while
// mapping to user space is off).
u64 KernelAddressOf(void *process)
{
    for (const BSD_DMA_ENTRY &entry : Global_OsVariables.Dma) {
        if (entry.InUse && entry.ProcessAddress == (u64)(uintptr_t)process)
            return entry.KernelAddress;
    }
    return (u64)(uintptr_t)process;
}

void FreeKernelContext(BSD_DEVICE_CONTEXT *context)
{
    void *process = (void *)(uintptr_t)context->KernelContext;
    for (const BSD_DMA_ENTRY &entry : Global_OsVariables.Dma) {
        if (entry.InUse && entry.KernelAddress == context->KernelContext)
            process = (void *)(uintptr_t)entry.ProcessAddress;
    }
    ZelFreeMemoryNonPaged(process);
    context->KernelContext = 0;
}

void DropContext(ADAPTER_STRUCTURE *adapter)
{
    free(adapter->DeviceContext);
    adapter->DeviceContext = nullptr;
}

// The claim (3) or report (8) of the device's PCI resources: the non-zero
// ones copied into the device record without gaps, the count corrected and
// the kernel's device handle kept.
STATUS_CODE DeviceResourceRequest(u32 function, BSD_DEVICE_CONTEXT *context, DEVICE_LOCATION location,
                                    ZEL_DEVICE *device)
{
    ZelMaskedDebugPrint(ZEL_DEBUG_MEMORY, function == 3 ? "Request pci memory regions.\n" : "Get PCI memory regions.\n");
    if (!device) {
        ZelMaskedDebugPrint(kLog, "ERROR: Device is NULL\n");
        return ZEL_INVALID_PARAMETER;
    }
    if (!context) {
        ZelMaskedDebugPrint(kLog, "ERROR: DeviceContext is NULL\n");
        return ZEL_INVALID_PARAMETER;
    }
    ZEL_DEVICE_RESOURCE resources[ZEL_OS_RESOURCE_COUNT] = {};
    u64 handle = 0;
    const STATUS_CODE status = _ZelOsDeviceResourceIoctl(function, location, &handle, resources);
    for (const ZEL_DEVICE_RESOURCE &resource : resources) {
        const u64 address = resource.Address;
        ZelMaskedDebugPrint(kLog, "The Ioresource returned %08x'%08x, of type %d\n", (u32)(address >> 32), (u32)address,
                            (int)resource.Type);
    }
    ZelMaskedDebugPrint(kLog, "The Status from the ioctl returned  %d\n", (int)status);
    if (status != ZEL_SUCCESS)
        return status;
    u32 copied = 0;
    for (const ZEL_DEVICE_RESOURCE &resource : resources) {
        if (resource.Address != 0 && copied < ZEL_DEVICE_MAX_RESOURCES)
            device->Resources[copied++] = resource;
    }
    if (copied != device->ResourceCount) {
        ZelMaskedDebugPrint(kLog, "The PCi BAR resource count and the system resource count do not match\n");
        device->ResourceCount = copied;
    }
    if (handle == 0) {
        ZelMaskedDebugPrint(kLog, "Did not received pDev pointer to device in kernel.\n");
        return kNoKernelDevice;
    }
    context->KernelDeviceHandle = handle;
    return ZEL_SUCCESS;
}

STATUS_CODE ClaimResources(BSD_DEVICE_CONTEXT *context, DEVICE_LOCATION location, ZEL_DEVICE *device)
{
    return DeviceResourceRequest(3, context, location, device);
}

[[maybe_unused]] STATUS_CODE ReportResources(BSD_DEVICE_CONTEXT *context, DEVICE_LOCATION location, ZEL_DEVICE *device)
{
    return DeviceResourceRequest(8, context, location, device);
}

STATUS_CODE ReleaseResources(BSD_DEVICE_CONTEXT *context, DEVICE_LOCATION location)
{
    u64 handle = context ? context->KernelDeviceHandle : 0;
    return _ZelOsDeviceResourceIoctl(4, location, &handle, nullptr);
}

STATUS_CODE InitializeDriverless(ADAPTER_STRUCTURE *adapter, const DEVICE_LOCATION &location, ZEL_DEVICE *device,
                                 INIT_FLAGS flags)
{
    const STATUS_CODE connected = _ZelConnectToBaseDriver(adapter);
    if (connected != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kLog, "_ZelOsSpecInitializeAdapterInDriverlessMode: Cannot connect to base driver\n");
        if (flags & kSocketRequired)
            return connected;
    }
    const STATUS_CODE filled = _ZelFillDeviceStructure(&location, device);
    if (filled != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kLog, "_ZelOsSpecInitializeAdapterInDriverlessMode: Cannot fill device structure\n");
        return filled;
    }
    adapter->OsMode = adapter->BaseDriverDescriptor >= 0 ? ZEL_BSD_ACCESS_NETWORK_DRIVER : ZEL_BSD_ACCESS_NO_DRIVER;
    return ZEL_SUCCESS;
}

// What an open with the kernel driver took, for a failed open to give back.
struct Taken {
    bool driver_stopped = false;
    bool resources_claimed = false;
};

STATUS_CODE InitializeWithDriverSteps(ADAPTER_STRUCTURE *adapter, BSD_DEVICE_CONTEXT *context,
                                      const DEVICE_LOCATION &location, ZEL_DEVICE *device, INIT_FLAGS flags,
                                      Taken *taken)
{
    if (flags & (kExclusive | kStopDriver)) {
        const bool marked = _ZelMarkAdapterInUse(adapter, location, 1) == 1;
        ZelMaskedDebugPrint(kLog, "Adapter Can be used: %s\n", marked ? "YES" : "NO");
        if (!marked)
            return ZEL_ADAPTER_IN_USE;
    }
    if (flags & kStopDriver) {
        if (context->InterfaceName[0] && _ZelIsBaseDriverAvailable(&location)) {
            const STATUS_CODE stopped = _ZelStopBaseDriver(adapter);
            if (stopped != ZEL_SUCCESS)
                return stopped;
            taken->driver_stopped = true;
        } else {
            ZelMaskedDebugPrint(kLog, "_ZelInitializeAdapterOs: Base driver not found, skipping stopping\n");
        }
    }
    if (!IsVirtualFunction(location)) {
        const STATUS_CODE claimed = ClaimResources(context, location, device);
        if (claimed != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kLog, "Failed for request resource.\n");
            return claimed;
        }
        taken->resources_claimed = true;
    }
    const STATUS_CODE filled = _ZelFillDeviceStructure(&location, device);
    if (filled != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kLog, "_ZelOsSpecInitializeAdapterWithZktDriver: Cannot fill device structure\n");
        return filled;
    }
    adapter->OsMode = ZEL_BSD_ACCESS_KERNEL_DRIVER;
    adapter->BaseDriverDescriptor = -1;
    return ZEL_SUCCESS;
}

STATUS_CODE InitializeWithDriver(ADAPTER_STRUCTURE *adapter, BSD_DEVICE_CONTEXT *context,
                                 const DEVICE_LOCATION &location, ZEL_DEVICE *device, INIT_FLAGS flags)
{
    if ((flags & (kExclusive | kStopDriver)) && _ZelIsAdapterInUse(location) == 1) {
        ZelMaskedDebugPrint(kLog, "_ZelInitializeAdapterOs: Adapter is already in use\n");
        return ZEL_ADAPTER_IN_USE;
    }
    void *kernel = ZelAllocateMemoryNonPaged(sizeof(BSD_KERNEL_CONTEXT), 0, nullptr);
    if (!kernel) {
        ZelMaskedDebugPrint(kLog, "ERROR: Memory allocation for KernelModeContext failed.\n");
        return ZEL_RESOURCE_ALLOCATION_FAILED;
    }
    context->KernelContext = KernelAddressOf(kernel);
    Taken taken;
    const STATUS_CODE status = InitializeWithDriverSteps(adapter, context, location, device, flags, &taken);
    if (status != ZEL_SUCCESS) {
        // A failed open gives back what it took, the PCI resources, its
        // in-use mark and the OS network driver it stopped: nobody releases
        // it later.
        if (taken.resources_claimed && ReleaseResources(context, location) != ZEL_SUCCESS)
            ZelMaskedDebugPrint(kLog, "_ZelInitializeAdapterOs: Cannot release memory regions\n");
        if (context->MarkedInUse)
            _ZelMarkAdapterInUse(adapter, location, 0);
        if (taken.driver_stopped && _ZelStartBaseDriver(adapter) != ZEL_SUCCESS)
            ZelMaskedDebugPrint(kLog, "_ZelInitializeAdapterOs: Cannot start the base driver again\n");
        FreeKernelContext(context);
    }
    return status;
}

STATUS_CODE ReleaseWithDriver(ADAPTER_STRUCTURE *adapter, BSD_DEVICE_CONTEXT *context)
{
    STATUS_CODE status = ZEL_SUCCESS;
    if (!IsVirtualFunction(adapter->Location)) {
        status = ReleaseResources(context, adapter->Location);
        if (status != ZEL_SUCCESS)
            ZelMaskedDebugPrint(kLog, "_ZelOsSpecReleaseAdapterInZktMode: Cannot release memory regions, Status = %#x\n",
                                status);
    }
    if (context->MarkedInUse && _ZelMarkAdapterInUse(adapter, adapter->Location, 0) != 1)
        ZelMaskedDebugPrint(kLog, "_ZelOsSpecReleaseAdapterInZktMode: Cannot mark device as not used\n");
    // A failed restart is the answer; a restart that works leaves an earlier
    // failure standing.
    if (adapter->InitFlags & kStopDriver) {
        const STATUS_CODE started = _ZelStartBaseDriver(adapter);
        if (started != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kLog, "_ZelOsSpecReleaseAdapterInZktMode: Starting base driver failed! Status = %#x\n",
                                started);
            status = started;
        }
    }
    FreeKernelContext(context);
    return status;
}

} // namespace

BSD_DEVICE_CONTEXT *_ZelOsSpecGetAdapterOsContextFunction(const ADAPTER_STRUCTURE *adapter, const char *file, u32 line)
{
    if (!_ZelIsAdapterStructureValid(adapter, file, line)) {
        ZelMaskedDebugPrint(kLog, "_ZelOsSpecGetAdapterOsContext: ZelAdapter is not correct! Assertion failed in: %s:%d\n",
                            file, (int)line);
        return nullptr;
    }
    if (!adapter->DeviceContext) {
        ZelMaskedDebugPrint(kLog, "_ZelOsSpecGetAdapterOsContext: DeviceContext is NULL! Assertion failed in: %s:%d\n",
                            file, (int)line);
        return nullptr;
    }
    return (BSD_DEVICE_CONTEXT *)adapter->DeviceContext;
}

STATUS_CODE _ZelInitializeAdapterOs(DEVICE_LOCATION location, ZEL_DEVICE *device, ADAPTER_STRUCTURE *adapter,
                                    INIT_FLAGS flags)
{
    ZelMaskedDebugPrint(ZEL_DEBUG_OS | ZEL_DEBUG_SDK_TRACE,
                        "ENTER _ZelInitializeAdapterOs: %d/%d/%d, DeviceInfo = %p, ZelAdapter = %p, flags = %#x\n",
                        location.Bus, ZEL_LOCATION_DEVICE(location), ZEL_LOCATION_FUNCTION(location), (void *)device,
                        (void *)adapter, (unsigned)flags);
    if (!device || !_ZelIsAdapterStructureValid(adapter, __FILE__, __LINE__)) {
        ZelMaskedDebugPrint(kLog, "_ZelInitializeAdapterOs: DeviceInfo = %p , ZelAdapter = %p\n", (void *)device,
                            (void *)adapter);
        return ZEL_INVALID_PARAMETER;
    }
    BSD_DEVICE_CONTEXT *context = (BSD_DEVICE_CONTEXT *)calloc(1, sizeof(BSD_DEVICE_CONTEXT));
    if (!context) {
        ZelMaskedDebugPrint(kLog, "ERROR: Memory allocation for DeviceContext failed.\n");
        return ZEL_RESOURCE_ALLOCATION_FAILED;
    }
    adapter->DeviceContext = context;
    const STATUS_CODE found = _ZelOsSpecFindInterfaceNameAndNode(location, context->InterfaceName, context->DriverNode);
    if (found != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kLog, "_ZelInitializeAdapterOs: Base driver name not found, error: %s\n", StatusText(found));
        if (DriverlessMode()) {
            DropContext(adapter);
            return found;
        }
    }
    adapter->BaseDriverFound = 1;
    const STATUS_CODE status = DriverlessMode() ? InitializeDriverless(adapter, location, device, flags)
                                                : InitializeWithDriver(adapter, context, location, device, flags);
    if (status != ZEL_SUCCESS)
        DropContext(adapter);
    ZelMaskedDebugPrint(kLog, "EXIT _ZelInitializeAdapterOs with status %#x\n", status);
    return status;
}

STATUS_CODE _ZelFillDeviceContext(ADAPTER_STRUCTURE *adapter, BSD_DEVICE_CONTEXT *context)
{
    if (adapter->OsMode != ZEL_BSD_ACCESS_KERNEL_DRIVER)
        return ZEL_SUCCESS;
    u32 dword = 0;
    ZelReadPciConfig32(adapter->Location, 15, &dword);
    BSD_KERNEL_CONTEXT kernel = {};
    kernel.RegisterBase = (u64)(uintptr_t)adapter->RegisterBase;
    kernel.InterruptLine = dword & 0xFF;
    kernel.MacType = (u32)adapter->MacType;
    return ZelUtoKMemcpy((void *)(uintptr_t)context->KernelContext, &kernel, sizeof(kernel)) ? ZEL_SUCCESS
                                                                                          : ZEL_NOT_IMPLEMENTED;
}

STATUS_CODE _ZelPostInitializeAdapterOs(ADAPTER_STRUCTURE *adapter)
{
    BSD_DEVICE_CONTEXT *context = _ZelOsSpecGetAdapterOsContext(adapter);
    if (!context)
        return ZEL_INVALID_ADAPTER_HANDLE;
    return _ZelFillDeviceContext(adapter, context);
}

STATUS_CODE _ZelReleaseAdapterOs(ADAPTER_STRUCTURE *adapter)
{
    if (!adapter) {
        ZelMaskedDebugPrint(kLog, "_ZelReleaseAdapterOs: ERROR - ZelAdapter is NULL\n");
        return ZEL_INVALID_ADAPTER_HANDLE;
    }
    BSD_DEVICE_CONTEXT *context = (BSD_DEVICE_CONTEXT *)adapter->DeviceContext;
    if (!context) {
        ZelMaskedDebugPrint(kLog, "_ZelReleaseAdapterOs: ERROR - DeviceContext is NULL\n");
        return ZEL_INVALID_ADAPTER_HANDLE;
    }
    STATUS_CODE status = ZEL_SUCCESS;
    if (adapter->OsMode != ZEL_BSD_ACCESS_KERNEL_DRIVER) {
        if (adapter->BaseDriverDescriptor >= 0) {
            status = _ZelDisconnectFromBaseDriver(adapter);
            if (status != ZEL_SUCCESS)
                ZelMaskedDebugPrint(kLog, "_ZelOsSpecReleaseAdapterInDriverlessMode: Cannot disconnect from base driver\n");
        }
    } else {
        status = ReleaseWithDriver(adapter, context);
    }
    DropContext(adapter);
    return status;
}

u8 _ZelMarkAdapterInUse(ADAPTER_STRUCTURE *adapter, DEVICE_LOCATION location, u8 flag)
{
    BSD_DEVICE_CONTEXT *context = adapter ? (BSD_DEVICE_CONTEXT *)adapter->DeviceContext : nullptr;
    if (context)
        context->MarkedInUse = flag;
    return _ZelMarkAdapterInUseIoctl(location, flag);
}

STATUS_CODE _ZelIsMemoryBarExclusive(ZEL_DEVICE * /*device*/, u8 * /*exclusive*/)
{
    return ZEL_NOT_SUPPORTED_IN_MODE;
}

STATUS_CODE _ZelInitializeInterruptsOs(ADAPTER_STRUCTURE *adapter)
{
    const BSD_DEVICE_CONTEXT *context = adapter ? (const BSD_DEVICE_CONTEXT *)adapter->DeviceContext : nullptr;
    return _ZelInitializeInterruptsIoctl(context ? (void *)(uintptr_t)context->KernelContext : nullptr);
}

STATUS_CODE _ZelUninitializeInterruptsOs(ADAPTER_STRUCTURE *adapter)
{
    const BSD_DEVICE_CONTEXT *context = adapter ? (const BSD_DEVICE_CONTEXT *)adapter->DeviceContext : nullptr;
    return _ZelUninitializeInterruptsIoctl(context ? (void *)(uintptr_t)context->KernelContext : nullptr);
}

u8 _ZelHasInterruptOccurredOs(ADAPTER_STRUCTURE *adapter)
{
    const BSD_DEVICE_CONTEXT *context = adapter ? (const BSD_DEVICE_CONTEXT *)adapter->DeviceContext : nullptr;
    if (!context || !DriverConnectedNow())
        return 0;
    BSD_KERNEL_CONTEXT copy = {};
    if (!ZelKtoUMemcpyIoctl(&copy, (const void *)(uintptr_t)context->KernelContext, sizeof(copy)))
        return 0;
    return copy.InterruptOccurred;
}

void *_ZelAllocateMemoryNonPagedOs(ADAPTER_STRUCTURE *adapter, u32 count, u32 alignment, u64 *physical_address)
{
    const BSD_DEVICE_CONTEXT *context = adapter ? (const BSD_DEVICE_CONTEXT *)adapter->DeviceContext : nullptr;
    return _ZelAllocateMemoryNonPagedPci(context ? context->KernelDeviceHandle : 0, count, alignment, physical_address,
                                         "freebsdlibrarymemory_i", 1102);
}

void _ZelFreeMemoryNonPagedOs(ADAPTER_STRUCTURE *adapter, void *address)
{
    const BSD_DEVICE_CONTEXT *context = adapter ? (const BSD_DEVICE_CONTEXT *)adapter->DeviceContext : nullptr;
    _ZelFreeMemoryNonPagedPci(context ? context->KernelDeviceHandle : 0, address);
}
