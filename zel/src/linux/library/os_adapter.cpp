// Opening and releasing an adapter in the Linux OS layer. In kernel-driver
// mode the open gives the driver a small shared record for the adapter's
// interrupts, marks the adapter as used by this process when the open is
// exclusive, may take the device from the OS network driver, claims the
// device's memory regions and fills the device record; in driverless mode it
// connects to the OS network driver, enables the PCI function and fills the
// record. The release undoes what the open did. Also here: the in-use mark,
// the interrupt requests and DMA memory for an open adapter's device.
#include <string.h>

#include "driver_request.h"
#include "netdriver.h"
#include "os_adapter.h"
#include "os_driver.h"
#include "zel_debug.h"
#include "zel_pci.h"

namespace {

constexpr u32 kTrace = ZEL_DEBUG_SDK_TRACE;
constexpr u32 kOs = ZEL_DEBUG_OS;
constexpr u32 kOsInit = ZEL_DEBUG_OS | ZEL_DEBUG_INIT;
constexpr u32 kExclusiveFlags = ZEL_INIT_TXRX | ZEL_INIT_STOP_BASE_DRIVER;

// No OS network driver is looked for: the open goes on without one.
STATUS_CODE NoDriverName(DEVICE_LOCATION, char *name, u64 size)
{
    if (name && size)
        name[0] = '\0';
    return ZEL_UNKNOWN_BASE_DRIVER;
}
STATUS_CODE NoInterface(DEVICE_LOCATION, const char *, char *interface_name)
{
    if (interface_name)
        interface_name[0] = '\0';
    return ZEL_UNKNOWN_BASE_DRIVER;
}
u8 NotAvailable(const DEVICE_LOCATION *)
{
    return 0;
}
u8 NotBound(DEVICE_LOCATION, const char *)
{
    return 0;
}
STATUS_CODE NoDriverToSwitch(ADAPTER_STRUCTURE *)
{
    return ZEL_UNKNOWN_BASE_DRIVER;
}
STATUS_CODE NoConnection(ADAPTER_STRUCTURE *)
{
    return ZEL_DRIVER_CONNECTION_FAILED;
}
STATUS_CODE NothingToDisconnect(ADAPTER_STRUCTURE *)
{
    return ZEL_SUCCESS;
}

const zel::os::BaseDriverOperations kNoBaseDriver = {NoDriverName, NoInterface,        NotAvailable,
                                                     NotBound,     NoDriverToSwitch,   NoDriverToSwitch,
                                                     NoConnection, NothingToDisconnect};
// Null: the OS network driver found through sysfs and its requests.
const zel::os::BaseDriverOperations *g_installed = nullptr;

const zel::os::BaseDriverOperations &BaseDriver()
{
    return g_installed ? *g_installed : zel::os::OsNetworkDriver();
}

const char *StatusText(STATUS_CODE status)
{
    const char *text = ZelGetStatusCodeDescription(status);
    return text ? text : "Unknown status";
}

DEVICE_CONTEXT *ContextOf(const ADAPTER_STRUCTURE *adapter)
{
    return adapter ? static_cast<DEVICE_CONTEXT *>(adapter->DeviceContext) : nullptr;
}

// The shared record lives in kernel memory whatever the mapping mode: the
// driver reaches it by its kernel address, and so do the copies in and out.
void *AllocateKernelModeContext()
{
    u64 physical = 0;
    return _ZelAllocateMemoryNonPagedIoctl(sizeof(KERNEL_MODE_CONTEXT), 0, &physical);
}

void FreeKernelModeContext(DEVICE_CONTEXT *context)
{
    if (context->KernelModeContext)
        _ZelFreeMemoryNonPagedIoctl(context->KernelModeContext);
    context->KernelModeContext = nullptr;
}

// A virtual-function location names no function of the bus: a device record
// its module already made stands as it is.
bool ModuleMadeRecord(const DEVICE_LOCATION &location, const ZEL_DEVICE *device)
{
    return location.VirtualFunction == 1 && ZelIsDeviceAZelDevice(device);
}

} // namespace

namespace zel::os {

const BaseDriverOperations &NoBaseDriver()
{
    return kNoBaseDriver;
}

void SetBaseDriverOperations(const BaseDriverOperations *operations)
{
    g_installed = operations;
}

} // namespace zel::os

u8 _ZelMarkAdapterInUse(ADAPTER_STRUCTURE *adapter, DEVICE_LOCATION location, u8 flag)
{
    if (DEVICE_CONTEXT *context = ContextOf(adapter))
        context->InUse = flag;
    if (!zel::os::DriverConnected())
        return 0;
    return _ZelMarkAdapterInUseIoctl(location, flag);
}

STATUS_CODE _ZelOsSpecInitializeAdapterWithZktDriver(DEVICE_LOCATION location, ZEL_DEVICE *device,
                                                     ADAPTER_STRUCTURE *adapter, INIT_FLAGS flags)
{
    DEVICE_CONTEXT *context = ContextOf(adapter);
    if (!context || !device)
        return ZEL_INVALID_PARAMETER;
    const bool exclusive = (flags & kExclusiveFlags) != 0;
    const bool stop = (flags & ZEL_INIT_STOP_BASE_DRIVER) != 0;
    const bool has_interface = context->InterfaceName[0] != '\0';

    if (exclusive && _ZelIsAdapterInUse(location) == 1) {
        ZelMaskedDebugPrint(kOsInit, "_ZelInitializeAdapterOs: Adapter is already in use\n");
        return ZEL_ADAPTER_IN_USE;
    }
    context->KernelModeContext = AllocateKernelModeContext();
    if (!context->KernelModeContext) {
        ZelMaskedDebugPrint(kOsInit, "ERROR: Memory allocation for KernelModeContext failed.\n");
        return ZEL_RESOURCE_ALLOCATION_FAILED;
    }

    STATUS_CODE status = ZEL_SUCCESS;
    bool marked = false;
    bool stopped = false;
    bool claimed = false;
    if (exclusive) {
        marked = _ZelMarkAdapterInUse(adapter, location, 1) != 0;
        ZelMaskedDebugPrint(kOsInit, "Adapter Can be used: %s\n", marked ? "YES" : "NO");
        if (!marked) {
            status = ZEL_ADAPTER_IN_USE;
        } else if (stop) {
            if (has_interface && BaseDriver().is_available(&location)) {
                status = BaseDriver().stop(adapter);
                stopped = status == ZEL_SUCCESS;
            } else {
                ZelMaskedDebugPrint(kOsInit, "_ZelInitializeAdapterOs: Base driver not found, skipping stopping\n");
            }
        }
    }
    // A virtual function the access layer made claims no regions and keeps
    // the record the module built; the driver only lists the function's
    // regions, which hands over the device reference its DMA memory is
    // allocated against. Nothing is claimed, so the release gives nothing
    // back, and an open goes on without a reference.
    if (status == ZEL_SUCCESS && location.VirtualFunction == 1) {
        ZEL_DEVICE scratch = *device;
        if (_ZelFillDeviceResourceIoctl(context, location, &scratch) != ZEL_SUCCESS)
            ZelMaskedDebugPrint(ZEL_DEBUG_INIT, "No device reference for the virtual function.\n");
    }
    if (status == ZEL_SUCCESS && location.VirtualFunction == 0) {
        status = _ZelRequestDeviceResourceIoctl(context, location, device);
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(ZEL_DEBUG_INIT, "Failed for request resource.\n");
        } else {
            claimed = true;
            // Regions the OS network driver keeps stay its own at release.
            context->ResourcesRequested =
                stop || !has_interface || !BaseDriver().is_bound(location, context->BaseDriverName);
        }
    }
    if (status == ZEL_SUCCESS && !ModuleMadeRecord(location, device)) {
        status = _ZelFillDeviceStructure(&location, device);
        if (status != ZEL_SUCCESS)
            ZelMaskedDebugPrint(kOsInit, "_ZelOsSpecInitializeAdapterWithZktDriver: Cannot fill device structure\n");
    }
    if (status == ZEL_SUCCESS) {
        adapter->OsMode = ZEL_OS_MODE_ZKT_DRIVER;
        adapter->BaseDriverDescriptor = -1;
        return ZEL_SUCCESS;
    }

    // A failed open takes back what it did: the regions, the in-use mark
    // (which would refuse every later exclusive open) and the network driver.
    if (claimed && context->ResourcesRequested)
        _ZelReleaseDeviceResourceIoctl(context, location);
    context->ResourcesRequested = 0;
    if (marked)
        _ZelMarkAdapterInUse(adapter, location, 0);
    context->InUse = 0;
    if (stopped)
        BaseDriver().start(adapter);
    FreeKernelModeContext(context);
    return status;
}

STATUS_CODE _ZelOsSpecInitializeAdapterInDriverlessMode(DEVICE_LOCATION location, ZEL_DEVICE *device,
                                                        ADAPTER_STRUCTURE *adapter, INIT_FLAGS flags)
{
    if (!adapter || !device)
        return ZEL_INVALID_PARAMETER;
    STATUS_CODE status = BaseDriver().connect(adapter);
    const bool connected = status == ZEL_SUCCESS;
    if (!connected) {
        ZelMaskedDebugPrint(kOsInit, "_ZelOsSpecInitializeAdapterInDriverlessMode: Cannot connect to base driver\n");
        if (flags & (ZEL_INIT_REQUIRE_BASE_DRIVER | ZEL_INIT_REQUIRE_BASE_DRIVER_ALT))
            return status;
    }
    status = ModuleMadeRecord(location, device) ? ZEL_SUCCESS : _ZelOsPciDeviceEnableSysfs(location);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kOsInit, "_ZelOsSpecInitializeAdapterInDriverlessMode: Cannot enable SysFs\n");
    } else if (!ModuleMadeRecord(location, device)) {
        status = _ZelFillDeviceStructure(&location, device);
        if (status != ZEL_SUCCESS)
            ZelMaskedDebugPrint(kOsInit, "_ZelOsSpecInitializeAdapterInDriverlessMode: Cannot fill device structure\n");
    }
    if (status != ZEL_SUCCESS) {
        if (connected)
            BaseDriver().disconnect(adapter); // no socket outlives a failed open
        return status;
    }
    adapter->OsMode = connected ? ZEL_OS_MODE_DRIVERLESS : ZEL_OS_MODE_DRIVERLESS_ALONE;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelInitializeAdapterOs(DEVICE_LOCATION location, ZEL_DEVICE *device, ADAPTER_STRUCTURE *adapter,
                                    INIT_FLAGS flags)
{
    ZelMaskedDebugPrint(kTrace,
                        "ENTER _ZelInitializeAdapterOs: DeviceLocation: %d/%d/%d, DeviceInfo: %p, ZelAdapter: %p, "
                        "InitFlags: %#x\n",
                        location.Bus, ZEL_LOCATION_DEVICE(location), ZEL_LOCATION_FUNCTION(location), (void *)device,
                        (void *)adapter, flags);
    STATUS_CODE status = ZEL_SUCCESS;
    if (!_ZelIsAdapterStructureValid(adapter, __FILE__, __LINE__) || !device) {
        ZelMaskedDebugPrint(kOs, "_ZelInitializeAdapterOs: DeviceInfo = %p , ZelAdapter = %p\n", (void *)device,
                            (void *)adapter);
        status = ZEL_INVALID_PARAMETER;
    } else if (auto *context = static_cast<DEVICE_CONTEXT *>(ZelAllocateMemory(sizeof(DEVICE_CONTEXT)))) {
        memset(context, 0, sizeof(*context));
        adapter->DeviceContext = context;
        status = BaseDriver().find_name(location, context->BaseDriverName, sizeof(context->BaseDriverName));
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kOsInit, "_ZelInitializeAdapterOs: Base driver name not found, error: %s\n",
                                StatusText(status));
        } else {
            status = BaseDriver().find_interface(location, context->BaseDriverName, context->InterfaceName);
            if (status != ZEL_SUCCESS)
                ZelMaskedDebugPrint(kOsInit, "_ZelInitializeAdapterOs: Interface name not found, error: %s\n",
                                    StatusText(status));
            else
                adapter->BaseDriverFound = 1;
        }
        status = _ZelIsDriverlessModeOs()
                     ? _ZelOsSpecInitializeAdapterInDriverlessMode(location, device, adapter, flags)
                     : _ZelOsSpecInitializeAdapterWithZktDriver(location, device, adapter, flags);
        if (status != ZEL_SUCCESS) {
            ZelFreeMemory(context);
            adapter->DeviceContext = nullptr;
        }
    } else {
        ZelMaskedDebugPrint(kOsInit, "ERROR: Memory allocation for DeviceContext failed.\n");
        status = ZEL_RESOURCE_ALLOCATION_FAILED;
    }
    ZelMaskedDebugPrint(kTrace, "EXIT _ZelInitializeAdapterOs with status %#x\n", status);
    return status;
}

STATUS_CODE _ZelFillDeviceContext(ADAPTER_STRUCTURE *adapter, DEVICE_LOCATION location, DEVICE_CONTEXT *context)
{
    if (!adapter || !context)
        return ZEL_INVALID_PARAMETER;
    u32 dword15 = 0;
    ZelReadPciConfig32(location, 15, &dword15);
    KERNEL_MODE_CONTEXT image = {};
    image.FamilyPrivate = (u64)(uintptr_t)adapter->FamilyPrivate;
    image.InterruptLine = dword15 & 0xFF;
    image.MacType = (u32)adapter->MacType;
    if (!ZelUtoKMemcpy(context->KernelModeContext, &image, sizeof(image)))
        return ZEL_NOT_IMPLEMENTED;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelPostInitializeAdapterOs(ADAPTER_STRUCTURE *adapter)
{
    if (_ZelIsDriverlessModeOs())
        return ZEL_SUCCESS;
    DEVICE_CONTEXT *context = ContextOf(adapter);
    if (!context)
        return ZEL_INVALID_PARAMETER;
    return _ZelFillDeviceContext(adapter, adapter->Location, context);
}

STATUS_CODE _ZelOsSpecReleaseAdapterInDriverlessMode(ADAPTER_STRUCTURE *adapter)
{
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (adapter->BaseDriverDescriptor > 0)
        return BaseDriver().disconnect(adapter);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelOsSpecReleaseAdapterInZktMode(ADAPTER_STRUCTURE *adapter)
{
    DEVICE_CONTEXT *context = ContextOf(adapter);
    if (!context)
        return ZEL_INVALID_ADAPTER_HANDLE;
    STATUS_CODE status = ZEL_SUCCESS;
    if (context->ResourcesRequested == 1) {
        const STATUS_CODE released = _ZelReleaseDeviceResourceIoctl(context, adapter->Location);
        if (released != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kOs, "_ZelOsSpecReleaseAdapterInZktMode: Cannot release memory regions, Status = %#x\n",
                                released);
            status = released;
        }
    }
    if (context->InUse == 1 && _ZelMarkAdapterInUse(adapter, adapter->Location, 0) == 0)
        ZelMaskedDebugPrint(kOs, "_ZelOsSpecReleaseAdapterInZktMode: Cannot mark device as not used\n");
    // A failed restart is the answer; a restart that works leaves an earlier
    // failure standing.
    if ((adapter->InitFlags & ZEL_INIT_STOP_BASE_DRIVER) && context->BaseDriverName[0] != '\0') {
        const STATUS_CODE started = BaseDriver().start(adapter);
        if (started != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kOs, "_ZelOsSpecReleaseAdapterInZktMode: Starting base driver failed! Status = %#x\n",
                                started);
            status = started;
        }
    }
    FreeKernelModeContext(context);
    return status;
}

STATUS_CODE _ZelReleaseAdapterOs(ADAPTER_STRUCTURE *adapter)
{
    if (!adapter) {
        ZelMaskedDebugPrint(kOs, "_ZelReleaseAdapterOs: ERROR - ZelAdapter is NULL\n");
        return ZEL_INVALID_ADAPTER_HANDLE;
    }
    DEVICE_CONTEXT *context = ContextOf(adapter);
    if (!context) {
        ZelMaskedDebugPrint(kOs, "_ZelReleaseAdapterOs: ERROR - DeviceContext is NULL\n");
        return ZEL_INVALID_ADAPTER_HANDLE;
    }
    const STATUS_CODE status = adapter->OsMode != ZEL_OS_MODE_ZKT_DRIVER
                                   ? _ZelOsSpecReleaseAdapterInDriverlessMode(adapter)
                                   : _ZelOsSpecReleaseAdapterInZktMode(adapter);
    ZelFreeMemory(context);
    adapter->DeviceContext = nullptr;
    return status;
}

STATUS_CODE _ZelInitializeInterruptsOs(ADAPTER_STRUCTURE *adapter)
{
    DEVICE_CONTEXT *context = ContextOf(adapter);
    if (!context)
        return ZEL_INVALID_PARAMETER;
    return _ZelInitializeInterruptsIoctl(context->KernelModeContext);
}

STATUS_CODE _ZelUninitializeInterruptsOs(ADAPTER_STRUCTURE *adapter)
{
    DEVICE_CONTEXT *context = ContextOf(adapter);
    if (!context)
        return ZEL_INVALID_PARAMETER;
    return _ZelUninitializeInterruptsIoctl(context->KernelModeContext);
}

u8 _ZelHasInterruptOccurredOs(ADAPTER_STRUCTURE *adapter)
{
    DEVICE_CONTEXT *context = ContextOf(adapter);
    if (!context)
        return 0;
    KERNEL_MODE_CONTEXT copy = {};
    if (zel::os::DriverConnected() && context->KernelModeContext)
        ZelKtoUMemcpyIoctl(&copy, context->KernelModeContext, sizeof(copy));
    return copy.InterruptOccurred;
}

void *_ZelAllocateMemoryNonPagedOs(ADAPTER_STRUCTURE *adapter, u32 count, u32 alignment, u64 *physical_address)
{
    DEVICE_CONTEXT *context = ContextOf(adapter);
    if (!context)
        return nullptr;
    return _ZelAllocateMemoryNonPagedPci(context->KernelDeviceReference, count, alignment, physical_address, __FILE__,
                                         __LINE__);
}

void _ZelFreeMemoryNonPagedOs(ADAPTER_STRUCTURE *adapter, void *address)
{
    if (DEVICE_CONTEXT *context = ContextOf(adapter))
        _ZelFreeMemoryNonPagedPci(context->KernelDeviceReference, address);
}
