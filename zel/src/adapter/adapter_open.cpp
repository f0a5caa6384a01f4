// Opening and releasing adapters: the open resolves the location, takes an
// entry of the table of open adapters, lets the OS layer prepare the device
// and the claiming module open it; the release undoes all of it. Also the
// device questions that go to the modules, and the in-use mark.
#include <string.h>

#include "adapter_os.h"
#include "module_table.h"
#include "public_call.h"
#include "vf_slot_signatures.h"
#include "zel_debug.h"
#include "zel_offload_calls.h"
#include "zel_pci.h"

namespace {

constexpr u32 kInit = ZEL_DEBUG_INIT;

// What a freshly opened adapter's cached link settings hold.
constexpr LINK_SETTINGS kInitialLinkSettings = {
    sizeof(LINK_SETTINGS), 0, 0xFFFF, 0, 0xFFFF, 0xFFFF, 0, 0, 0,
};

STATUS_CODE OpenReturns(STATUS_CODE status)
{
    ZelMaskedDebugPrint(kInit, "ZelInitializeAdapter returning %x\n", status);
    return status;
}

// Gives the structure's entry back and frees it with its tables.
void FreeAdapterEntry(ADAPTER_STRUCTURE *adapter)
{
    ZelFreeSpinLock(&adapter->TxBufferPool.Lock);
    for (ADAPTER_HANDLE &entry : Global_ZelAdapters) {
        if (entry == adapter)
            entry = nullptr;
    }
    _ZelFreeOffloadTables(adapter);
    ZelFreeMemory(adapter->VfOperations);
    ZelFreeMemory(adapter);
}

// The module's release, when it installed one.
void ReleaseInModule(ADAPTER_STRUCTURE *adapter)
{
    if (const auto release = zel::core::GetSlot<ZEL_SLOT_ReleaseAdapter>(&adapter->Functions))
        release(adapter);
}

// An open that failed after it took an entry leaves nothing behind: the
// module's and the OS layer's work are undone, the entry is free again and
// the caller holds no handle.
STATUS_CODE DiscardFailedOpen(ADAPTER_STRUCTURE *adapter, ADAPTER_HANDLE *handle, bool os_prepared, STATUS_CODE status)
{
    ReleaseInModule(adapter);
    if (os_prepared)
        _ZelReleaseAdapterOs(adapter);
    FreeAdapterEntry(adapter);
    *handle = nullptr;
    return OpenReturns(status);
}

// Fills the new structure as the open finds it (the structure is zeroed).
void PrepareStructure(ADAPTER_STRUCTURE *adapter, const ZEL_DEVICE &device, INIT_FLAGS flags)
{
    adapter->ResetDelay = 0;
    adapter->InitFlags = flags;
    ZelMaskedDebugPrint(kInit, "InitFlags: 0x%08x\n", flags);
    adapter->MacType = 0;
    adapter->RegisterBase = nullptr;
    adapter->RegisterBasePhysical = 0;
    adapter->IoBase = 0;
    adapter->QueuesStarted = 0;
    adapter->FamilyState = 0;
    adapter->DeviceContext = nullptr;
    adapter->Validity = _ZelCountValidationMagicNumber(adapter);
    memset(adapter->FlashState, 0, sizeof(adapter->FlashState));
    adapter->VendorId = device.VendorId;
    adapter->DeviceId = device.DeviceId;
    adapter->SubsystemVendorId = device.SubsystemVendorId;
    adapter->SubsystemId = device.SubsystemId;
    adapter->RevisionId = device.RevisionId;
    adapter->LinkSettings = kInitialLinkSettings;
    _ZelInitAdapterDefaultFunctions(adapter);
    memset(&adapter->TxBufferPool, 0, sizeof(adapter->TxBufferPool));
    ZelInitializeSpinLock(&adapter->TxBufferPool.Lock);
}

} // namespace

STATUS_CODE ZelInitializeAdapter(DEVICE_LOCATION location, void *device, ADAPTER_HANDLE *handle, INIT_FLAGS flags)
{
    ZelMaskedDebugPrint(ZEL_DEBUG_SDK_TRACE | kInit, "Entering ZelInitializeAdapter\n");
    if (!handle) {
        ZelMaskedDebugPrint(kInit, "Returning early, parameter invalid\n");
        return OpenReturns(ZEL_INVALID_PARAMETER);
    }
    if ((flags & ZEL_INIT_TXRX) && _ZelIsDriverlessModeOs()) {
        ZelMaskedDebugPrint(kInit, "Adapter cannot be initialized in Driverless Mode and with TX/RX enabled.\n");
        return OpenReturns(ZEL_DRIVER_CONNECTION_FAILED);
    }

    // A full location record stands as it is; a scan location is looked up.
    DEVICE_LOCATION resolved = {};
    STATUS_CODE status = ZelGetDeviceLocationFromPciSlot(&location, &resolved);
    if (status != ZEL_SUCCESS)
        return OpenReturns(status);

    ZEL_DEVICE local = {};
    ZEL_DEVICE *record = &local;
    if (!device) {
        ZelMaskedDebugPrint(kInit, "DeviceInfo was NULL - read device from location.\n");
        ZelGetDeviceInformation(resolved, &local);
    } else if (ZelIsDeviceAZelDevice(device)) {
        ZelMaskedDebugPrint(kInit, "ZEL_DEVICE detected\n");
        record = static_cast<ZEL_DEVICE *>(device);
    } else {
        ZelMaskedDebugPrint(kInit, "PCI_DEVICE detected\n");
        ZelGetDeviceInformation(resolved, &local);
    }

    if (!ZelDoesAnyModuleSupportDevice(&resolved, nullptr)) {
        ZelMaskedDebugPrint(kInit, "Returning Early. Device is not supported; returns ZEL_WRONG_MODULE_FOR_DEVICE\n");
        return OpenReturns(ZEL_WRONG_MODULE_FOR_DEVICE);
    }

    ADAPTER_STRUCTURE *adapter = nullptr;
    if (_ZelFindAvailableAdapterStructure(&resolved, &adapter) != ZEL_SUCCESS || !adapter) {
        ZelMaskedDebugPrint(kInit, "Internal memory structures full, returning early code ZEL_NO_SLOT_AVAILABLE\n");
        return OpenReturns(ZEL_NO_SLOT_AVAILABLE);
    }
    *handle = adapter;
    PrepareStructure(adapter, *record, flags);

    // The OS network driver is never taken from a virtual function.
    INIT_FLAGS passed_flags = flags;
    if (ZelLocationIsVirtualFunction(&resolved))
        passed_flags &= ~ZEL_INIT_STOP_BASE_DRIVER;
    if (flags & ZEL_INIT_FORCE_DRIVERLESS) {
        ZelMaskedDebugPrint(kInit, "Forced base driver mode\n");
        _ZelForceDriverlessModeOs();
    }

    status = _ZelInitializeAdapterOs(resolved, record, adapter, passed_flags);
    if (status != ZEL_SUCCESS)
        return DiscardFailedOpen(adapter, handle, false, status);

    u8 exclusive = 0;
    status = _ZelIsMemoryBarExclusive(record, &exclusive);
    if (status == ZEL_NOT_SUPPORTED_IN_MODE)
        status = ZEL_SUCCESS; // the OS cannot tell
    if (status == ZEL_SUCCESS && exclusive) {
        adapter->MemoryBarExclusive = 1;
        if ((flags & (ZEL_INIT_FORCE_DRIVERLESS | ZEL_INIT_REFUSE_EXCLUSIVE_BAR)) == ZEL_INIT_REFUSE_EXCLUSIVE_BAR)
            status = ZEL_PCI_RESOURCES_EXCLUSIVE;
        if (!ZelIsZktDriverConnected())
            ZelDisableMapMemoryToUserSpace();
    }
    ZelMaskedDebugPrint(kInit, "Driver mode: %s\n", _ZelIsDriverlessModeOs() ? "ZKT driverless" : "ZKT driver");

    if (status == ZEL_SUCCESS) {
        s32 module = -1;
        if (!ZelDoesAnyModuleSupportDevice(&resolved, &module))
            status = ZEL_WRONG_MODULE_FOR_DEVICE;
        else
            status = ZelModuleInitializeAdapter(resolved, record, handle, passed_flags, (u32)module);
        if (status == ZEL_SUCCESS)
            status = _ZelPostInitializeAdapterOs(adapter);
        if (status == ZEL_SUCCESS)
            return OpenReturns(ZEL_SUCCESS);
    }
    return DiscardFailedOpen(adapter, handle, true, status);
}

STATUS_CODE ZelReleaseAdapter(ADAPTER_HANDLE handle)
{
    return ZEL_WITH_OPEN_ADAPTER(handle, ZEL_INVALID_ADAPTER_HANDLE, [](ADAPTER_STRUCTURE &adapter) {
        ReleaseInModule(&adapter);
        ZelMaskedDebugPrint(ZEL_DEBUG_RELEASE, "Starting _ZelReleaseAdapterOs\n");
        _ZelReleaseAdapterOs(&adapter);
        FreeAdapterEntry(&adapter);
        return ZEL_SUCCESS;
    });
}

STATUS_CODE ZelMarkAdapterNotInUse(ADAPTER_HANDLE handle)
{
    if (!_ZelIsHandleValid(handle)) {
        ZelDebugPrint("Invalid Adapter Handle - Couldnt mark adapter\n");
        return ZEL_INVALID_ADAPTER_HANDLE;
    }
    ADAPTER_STRUCTURE *adapter = zel::core::Adapter(handle);
    return _ZelMarkAdapterInUse(adapter, adapter->Location, 0) ? ZEL_SUCCESS : ZEL_ADAPTER_IN_USE;
}

u8 ZelIsSupportedDeviceLocation(const DEVICE_LOCATION *location)
{
    if (!location)
        return 0;
    return ZelDoesAnyModuleSupportDevice(location, nullptr);
}

u8 ZelIsSupportedDevice(const PCI_DEVICE *pci_device)
{
    if (!pci_device)
        return 0;
    DEVICE_LOCATION location = {};
    if (ZelGetDeviceLocationFromPciDevice(pci_device, &location) != ZEL_SUCCESS)
        return 0;
    return ZelIsSupportedDeviceLocation(&location);
}

u32 ZelGetDeviceFamily(const DEVICE_LOCATION *location)
{
    s32 module = -1;
    if (!location || !ZelDoesAnyModuleSupportDevice(location, &module))
        return 0xFFFFFFFFu;
    return (u32)module;
}

u8 ZelIsControlQSupported(ADAPTER_HANDLE handle)
{
    if (!_ZelIsHandleValid(handle)) {
        _ZelMaskedDebugPrintWithTrackFunction(ZEL_DEBUG_FAILURES, "ZelIsControlQSupported", __LINE__,
                                              "Adapter handle is invalid: %p\n", handle);
        return 0;
    }
    return ZEL_FORWARD(IsControlQSupported, zel::core::kBooleanQuery, handle);
}

STATUS_CODE _ZelGetOriginalETrackIdOffset(ADAPTER_HANDLE handle, u32 *offset)
{
    return ZEL_WITH_OPEN_ADAPTER(handle, ZEL_INVALID_ADAPTER_HANDLE, [&](ADAPTER_STRUCTURE &adapter) {
        const auto operation = zel::core::GetVfSlot<ZEL_VF_SLOT_GET_ORIGINAL_ETRACK_ID_OFFSET>(adapter.VfOperations);
        return operation ? operation(offset) : ZEL_NOT_IMPLEMENTED;
    });
}

STATUS_CODE _ZelPreserveFeatureConfig(ADAPTER_HANDLE handle, void *image, u32 argument)
{
    return ZEL_WITH_OPEN_ADAPTER(handle, ZEL_INVALID_ADAPTER_HANDLE, [&](ADAPTER_STRUCTURE &adapter) {
        const auto operation = zel::core::GetVfSlot<ZEL_VF_SLOT_PRESERVE_FEATURE_CONFIG>(adapter.VfOperations);
        return operation ? operation(handle, image, argument) : ZEL_NOT_IMPLEMENTED;
    });
}
