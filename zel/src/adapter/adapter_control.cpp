// Public calls that start, stop and reset an open adapter, blink its LEDs,
// keep the application's event callbacks and context, and answer questions
// about the adapter's identity and the layer's driver mode.
#include <string.h>

#include "public_call.h"
#include "zel_debug.h"
#include "zel_pci.h"

using zel::core::CallAnswers;
using zel::core::kBooleanQuery;
using zel::core::kParameterCall;
using zel::core::kStatusCall;
using zel::core::Required;

namespace {

constexpr u32 kResetTrace = ZEL_DEBUG_SDK_TRACE | ZEL_DEBUG_RESET;
constexpr CallAnswers<u32> kFamilyQuery{0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};

// Device IDs of the maker's on-board controllers.
constexpr u16 kEmbeddedDeviceIds[] = {0x0F80, 0x0F81, 0x0F82, 0x0F83, 0x0F84};

// The event callback of a type, when one is registered; it runs after the
// action it follows succeeded.
void RunEventCallback(ADAPTER_STRUCTURE &adapter, u32 event, const char *announcement)
{
    const ZEL_EVENT_CALLBACK_ENTRY &entry = adapter.EventCallbacks[event];
    if (!entry.Callback)
        return;
    ZelMaskedDebugPrint(kResetTrace, "%s", announcement);
    entry.Callback(entry.Context);
}

// The adapter reset calls: the slot, the reset callback on success, and the
// reset delay whatever the slot answered.
template <u32 Slot, typename... Args>
STATUS_CODE Reset(const zel::core::CallSite &site, const char *name, ADAPTER_HANDLE handle, Args... args)
{
    ZelMaskedDebugPrint(kResetTrace, "Entering %s\n", name);
    STATUS_CODE status = ZEL_INVALID_ADAPTER_HANDLE;
    if (_ZelIsHandleValidFunc(handle, site.file, site.line)) {
        ADAPTER_STRUCTURE &adapter = *zel::core::Adapter(handle);
        status = zel::core::Forward<Slot>(site, kStatusCall, handle, args...);
        if (status == ZEL_SUCCESS)
            RunEventCallback(adapter, ZEL_EVENT_RESET, "Calling user-registered reset event callback.\n");
        ZelDelayMilliseconds(adapter.ResetDelay);
    }
    ZelMaskedDebugPrint(kResetTrace, "%s completed\n", name);
    return status;
}

} // namespace

STATUS_CODE ZelStartAdapter(ADAPTER_HANDLE handle)
{
    const STATUS_CODE status = ZEL_FORWARD(StartAdapter, kStatusCall, handle);
    if (status != ZEL_SUCCESS)
        return status;
    RunEventCallback(*zel::core::Adapter(handle), ZEL_EVENT_START, "Calling user-registered start event callback.\n");
    return ZEL_SUCCESS;
}

STATUS_CODE ZelStopAdapter(ADAPTER_HANDLE handle)
{
    return ZEL_FORWARD(StopAdapter, kStatusCall, handle);
}

STATUS_CODE ZelResetAdapter(ADAPTER_HANDLE handle)
{
    return Reset<ZEL_SLOT_ResetAdapter>(ZEL_CALL_SITE, "ZelResetAdapter", handle);
}

STATUS_CODE ZelResetAdapterEx(ADAPTER_HANDLE handle, u32 reset_kind)
{
    return Reset<ZEL_SLOT_ResetAdapterEx>(ZEL_CALL_SITE, "ZelResetAdapterEx", handle, reset_kind);
}

STATUS_CODE ZelResetPhy(ADAPTER_HANDLE handle)
{
    ZelMaskedDebugPrint(kResetTrace, "Entering ZelResetPhy\n");
    const STATUS_CODE status = ZEL_FORWARD(ResetPhy, kStatusCall, handle);
    if (status == ZEL_SUCCESS) {
        ZelDelayMilliseconds(zel::core::Adapter(handle)->ResetDelay);
        ZelMaskedDebugPrint(kResetTrace, "ZelResetPhy completed\n");
    }
    return status;
}

STATUS_CODE ZelSetIoMode(ADAPTER_HANDLE handle, u32 register_access_type, u32 access_path)
{
    return ZEL_FORWARD(SetIoMode, kStatusCall, handle, register_access_type, access_path);
}

STATUS_CODE ZelToggleAdapterLed(ADAPTER_HANDLE handle, u8 on)
{
    return ZEL_FORWARD(ToggleAdapterLed, kStatusCall, handle, on);
}

STATUS_CODE ZelBlinkAdapterLed(ADAPTER_HANDLE handle, u32 seconds, u32 interval_ms)
{
    if (!_ZelIsHandleValid(handle))
        return ZEL_INVALID_PARAMETER;
    STATUS_CODE status = ZEL_FORWARD(BlinkAdapterLed, kParameterCall, handle, seconds, interval_ms);
    if (status != ZEL_NOT_IMPLEMENTED)
        return status;
    // The family has no blink of its own: toggle the LED in software.
    if (seconds != 0 && interval_ms != 0) {
        const u64 duration_ms = (u64)seconds * 1000;
        u64 elapsed_ms = 0;
        for (u32 count = 0; elapsed_ms < duration_ms; count++) {
            ZelToggleAdapterLed(handle, (u8)(count & 1));
            ZelDelayMilliseconds(interval_ms);
            elapsed_ms += interval_ms;
        }
        status = ZEL_SUCCESS;
    }
    ZelToggleAdapterLed(handle, 0);
    return status;
}

STATUS_CODE ZelBlinkAdapterLeds(ADAPTER_HANDLE handle, u32 seconds, u32 interval_ms)
{
    return ZEL_FORWARD(BlinkAdapterLeds, kParameterCall, handle, seconds, interval_ms);
}

u8 ZelIsDeviceDriverLoaded(ADAPTER_HANDLE handle)
{
    return ZEL_FORWARD(IsDeviceDriverLoaded, kBooleanQuery, handle);
}

STATUS_CODE ZelUnloadDeviceDriver(ADAPTER_HANDLE handle)
{
    return ZEL_FORWARD(UnloadDeviceDriver, kStatusCall, handle);
}

STATUS_CODE ZelReloadDeviceDriver(ADAPTER_HANDLE handle)
{
    return ZEL_FORWARD(ReloadDeviceDriver, kStatusCall, handle);
}

STATUS_CODE ZelGetUltData(ADAPTER_HANDLE handle, ZEL_ULT_DATA *data)
{
    if (_ZelIsHandleValid(handle) && data)
        memset(data, 0, sizeof(*data));
    return ZEL_FORWARD(GetUltData, kParameterCall, handle, Required(data));
}

STATUS_CODE ZelReadThermalData(ADAPTER_HANDLE handle, void *data)
{
    ZelMaskedDebugPrint(ZEL_DEBUG_SDK_TRACE, "Enter ZelReadThermalData function\n");
    return ZEL_FORWARD(ReadThermalData, kParameterCall, handle, Required(data));
}

STATUS_CODE ZelGetBaseDriverFeatures(ADAPTER_HANDLE handle, void *buffer, u32 *size)
{
    return ZEL_FORWARD(GetBaseDriverFeatures, kStatusCall, handle, Required(buffer), Required(size));
}

u32 ZelGetAdapterFamily(ADAPTER_HANDLE handle)
{
    return ZEL_FORWARD(GetAdapterFamily, kFamilyQuery, handle);
}

u32 ZelGetLanPort(ADAPTER_HANDLE handle)
{
    return ZEL_WITH_OPEN_ADAPTER(handle, 0u, [handle](ADAPTER_STRUCTURE &adapter) -> u32 {
        if (const auto slot = zel::core::SlotOf<ZEL_SLOT_GetLanPort>(handle))
            return slot(handle);
        return ZEL_LOCATION_FUNCTION(adapter.Location);
    });
}

STATUS_CODE ZelRegisterEventCallback(ADAPTER_HANDLE handle, ZEL_EVENT_CALLBACK callback, u32 event_type, void *context)
{
    return ZEL_WITH_OPEN_ADAPTER(handle, ZEL_INVALID_ADAPTER_HANDLE, [&](ADAPTER_STRUCTURE &adapter) {
        if (!callback || event_type >= ZEL_EVENT_TYPE_COUNT)
            return ZEL_INVALID_PARAMETER;
        adapter.EventCallbacks[event_type] = ZEL_EVENT_CALLBACK_ENTRY{callback, context};
        return ZEL_SUCCESS;
    });
}

STATUS_CODE ZelUnregisterEventCallback(ADAPTER_HANDLE handle, u32 event_type)
{
    return ZEL_WITH_OPEN_ADAPTER(handle, ZEL_INVALID_ADAPTER_HANDLE, [&](ADAPTER_STRUCTURE &adapter) {
        if (event_type >= ZEL_EVENT_TYPE_COUNT)
            return ZEL_INVALID_PARAMETER;
        adapter.EventCallbacks[event_type] = ZEL_EVENT_CALLBACK_ENTRY{nullptr, nullptr};
        return ZEL_SUCCESS;
    });
}

STATUS_CODE ZelSetResetDelay(ADAPTER_HANDLE handle, u32 milliseconds)
{
    return ZEL_WITH_OPEN_ADAPTER(handle, ZEL_INVALID_PARAMETER, [&](ADAPTER_STRUCTURE &adapter) {
        adapter.ResetDelay = milliseconds;
        return ZEL_SUCCESS;
    });
}

// Checked like every other call: a handle that is not open is ignored.
void ZelSetSkipFifoPartitionOnReset(ADAPTER_HANDLE handle, u32 value)
{
    ZEL_WITH_OPEN_ADAPTER(handle, 0, [&](ADAPTER_STRUCTURE &adapter) {
        adapter.SkipFifoPartition = value;
        return 0;
    });
}

void *ZelGetAdapterAppContext(ADAPTER_HANDLE handle)
{
    return ZEL_WITH_OPEN_ADAPTER(handle, (void *)nullptr,
                                 [](ADAPTER_STRUCTURE &adapter) { return adapter.AppContext; });
}

void ZelSetAdapterAppContext(ADAPTER_HANDLE handle, void *context)
{
    ZEL_WITH_OPEN_ADAPTER(handle, 0, [&](ADAPTER_STRUCTURE &adapter) {
        adapter.AppContext = context;
        return 0;
    });
}

void *ZelGetAdapterInterface(ADAPTER_HANDLE handle)
{
    return ZEL_WITH_OPEN_ADAPTER(handle, (void *)nullptr,
                                 [](ADAPTER_STRUCTURE &adapter) { return adapter.FamilyPrivate; });
}

STATUS_CODE ZelGetZelInitFlags(ADAPTER_HANDLE handle, u32 *flags)
{
    return ZEL_WITH_OPEN_ADAPTER(handle, ZEL_INVALID_PARAMETER, [&](ADAPTER_STRUCTURE &adapter) {
        if (!flags)
            return ZEL_INVALID_PARAMETER;
        *flags = adapter.InitFlags;
        return ZEL_SUCCESS;
    });
}

STATUS_CODE ZelGetAdapterLocation(ADAPTER_HANDLE handle, DEVICE_LOCATION *location)
{
    return ZEL_WITH_OPEN_ADAPTER(handle, ZEL_INVALID_ADAPTER_HANDLE, [&](ADAPTER_STRUCTURE &adapter) {
        if (!location)
            return ZEL_INVALID_PARAMETER;
        *location = adapter.Location;
        return ZEL_SUCCESS;
    });
}

STATUS_CODE ZelGetVendorInformation(ADAPTER_HANDLE handle, VENDOR_INFORMATION *information)
{
    return ZEL_WITH_OPEN_ADAPTER(handle, ZEL_INVALID_ADAPTER_HANDLE, [&](ADAPTER_STRUCTURE &adapter) {
        if (!information)
            return ZEL_INVALID_PARAMETER;
        *information = VENDOR_INFORMATION{adapter.VendorId, adapter.DeviceId, adapter.SubsystemVendorId,
                                          adapter.SubsystemId, adapter.RevisionId};
        return ZEL_SUCCESS;
    });
}

STATUS_CODE ZelGetVendorInformationFromZelDevice(const ZEL_DEVICE *device, VENDOR_INFORMATION *information)
{
    if (!device || !information)
        return ZEL_INVALID_PARAMETER;
    *information = VENDOR_INFORMATION{device->VendorId, device->DeviceId, device->SubsystemVendorId,
                                      device->SubsystemId, device->RevisionId};
    return ZEL_SUCCESS;
}

u32 ZelGetMacType(ADAPTER_HANDLE handle)
{
    return ZEL_WITH_OPEN_ADAPTER(handle, 0u, [](ADAPTER_STRUCTURE &adapter) { return (u32)adapter.MacType; });
}

u8 ZelIsSocDevice(ADAPTER_HANDLE handle)
{
    return ZEL_WITH_OPEN_ADAPTER(handle, (u8)0, [](ADAPTER_STRUCTURE &adapter) { return adapter.SocDevice; });
}

u8 ZelIsFpgaDevice(ADAPTER_HANDLE handle)
{
    return ZEL_FORWARD(IsFpgaDevice, kBooleanQuery, handle);
}

STATUS_CODE ZelReadSerialNumber(ADAPTER_HANDLE handle, u64 *serial)
{
    return ZEL_FORWARD(ReadSerialNumber, kParameterCall, handle, Required(serial));
}

u8 ZelIsEmbeddedDevice(const PCI_DEVICE *pci_device)
{
    if (!pci_device)
        return 0;
    for (u16 embedded : kEmbeddedDeviceIds) {
        if (pci_device->DeviceId == embedded)
            return 1;
    }
    return 0;
}

u8 ZelIsAsfDevice(void)
{
    return 0;
}

STATUS_CODE ZelModifyPciDeviceStructure(PCI_DEVICE *pci_device, const PCI_OVERRIDE *override_ids)
{
    if (!pci_device || !override_ids)
        return ZEL_INVALID_PARAMETER;
    const auto replace = [](u16 &field, u16 value) {
        if (value != 0xFFFF)
            field = value;
    };
    replace(pci_device->VendorId, override_ids->VendorId);
    replace(pci_device->DeviceId, override_ids->DeviceId);
    if (override_ids->RevisionId != 0xFF)
        pci_device->RevisionId = override_ids->RevisionId;
    replace(pci_device->SubsystemVendorId, override_ids->SubsystemVendorId);
    replace(pci_device->SubsystemId, override_ids->SubsystemId);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelSetAdapterDriverMode(ADAPTER_STRUCTURE *adapter, u32 mode)
{
    if (!_ZelIsAdapterStructureValid(adapter, __FILE__, __LINE__))
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (mode != ZEL_OS_MODE_ZKT_DRIVER && mode != ZEL_OS_MODE_DRIVERLESS && mode != ZEL_OS_MODE_DRIVERLESS_ALONE)
        return ZEL_INVALID_PARAMETER;
    adapter->OsMode = mode;
    return ZEL_SUCCESS;
}

STATUS_CODE ZelReadAdapterDriverMode(ADAPTER_STRUCTURE *adapter, u32 *mode)
{
    if (!_ZelIsAdapterStructureValid(adapter, __FILE__, __LINE__))
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!mode)
        return ZEL_INVALID_PARAMETER;
    *mode = adapter->OsMode;
    return ZEL_SUCCESS;
}

u8 ZelIsDriverlessMode(void)
{
    return _ZelIsDriverlessModeOs();
}

STATUS_CODE _ZelSetUpCommandRegister(const DEVICE_LOCATION *location, u8 enable_io_space)
{
    if (!location)
        return ZEL_INVALID_PARAMETER;
    u32 value = 0;
    if (ZelReadPciConfig32(*location, 1, &value) != ZEL_SUCCESS)
        return ZEL_SUCCESS;
    // Only the command word is written: the status word beside it holds
    // write-one-to-clear error bits that writing the dword back would clear.
    const u16 command = (u16)value;
    u16 wanted = command | 0x6; // memory space and bus master
    if (enable_io_space == 1)
        wanted |= 0x1;
    if (wanted != command) {
        ZelMaskedDebugPrint(ZEL_DEBUG_BUS_SCAN | ZEL_DEBUG_INIT, "Updating PCI command register to %04X.\n", wanted);
        ZelWritePciConfigVariable(*location, 1, 0x3, wanted);
    }
    return ZEL_SUCCESS;
}
