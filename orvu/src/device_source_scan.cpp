// The device-list source over the access layer's bus scan: the devices the
// scan finds, their device information records, the device-ID substitution
// and the driverless-mode flag. The access layer's OS layer must have been
// started by the program.
//
// Names are the access layer's branding names (the claiming family module's,
// or its generic table's; "Unknown Device" for a device nobody knows, so the
// list shows its PCI class) and the OS network-interface names. A device a
// module claims is a supported adapter: it is opened for blinking its LEDs,
// and the virtual functions of an open adapter are those its module finds.
#include <string.h>

#include <vector>

#include "orvu_device.h"
#include "zel_adapter.h"
#include "module_table.h"
#include "zel_branding.h"
#include "zel_os.h"
#include "zel_pci.h"

static_assert(sizeof(DEVICE_LOCATION) == sizeof(ORVU_DEVICE_LOCATION), "both locations are 16 bytes");

namespace {

std::vector<DEVICE_LOCATION> g_devices;
// The adapters opened for blinking, by list index (null: not open).
std::vector<ADAPTER_HANDLE> g_handles;

DEVICE_LOCATION ToZel(const ORVU_DEVICE_LOCATION &location)
{
    DEVICE_LOCATION converted;
    memcpy(&converted, location.Bytes, sizeof(converted));
    return converted;
}

STATUS_CODE BrandingOf(const DEVICE_LOCATION &location, char *buffer, u32 *length)
{
    if (!buffer || !length || *length == 0)
        return ORVU_INVALID_PARAMETER;
    return ZelGetDeviceBrandingString(&location, buffer, length);
}

void ReleaseAll()
{
    for (ADAPTER_HANDLE &handle : g_handles) {
        if (handle)
            ZelReleaseAdapter(handle);
        handle = nullptr;
    }
}

STATUS_CODE IdsAt(const DEVICE_LOCATION &location, ORVU_DEVICE_IDS *ids)
{
    if (!ids)
        return ORVU_INVALID_PARAMETER;
    ZEL_DEVICE device;
    const STATUS_CODE status = ZelGetDeviceInformation(location, &device);
    if (status != ZEL_SUCCESS)
        return status;
    ids->VendorId = device.VendorId;
    ids->DeviceId = device.DeviceId;
    ids->BaseClass = (u8)device.BaseClass;
    return ORVU_SUCCESS;
}

STATUS_CODE Generate(void *, u32, u32 *count)
{
    ReleaseAll();
    g_handles.clear();
    g_devices.clear();
    *count = 0;
    u32 found = 0;
    STATUS_CODE status = ZelScanForDevices(nullptr, &found);
    if (status != ZEL_SUCCESS || found == 0)
        return status != ZEL_SUCCESS ? status : ZEL_PCI_NOT_VALID_SLOT;
    g_devices.resize(found);
    status = ZelScanForDevices(g_devices.data(), &found);
    if (status != ZEL_SUCCESS) {
        g_devices.clear();
        return status;
    }
    if (found < g_devices.size())
        g_devices.resize(found);
    g_handles.assign(g_devices.size(), nullptr);
    *count = (u32)g_devices.size();
    return ORVU_SUCCESS;
}

void Free(void *)
{
    ReleaseAll();
    g_handles.clear();
    g_devices.clear();
}

STATUS_CODE GetLocation(void *, u32 index, ORVU_DEVICE_LOCATION *location)
{
    if (index >= g_devices.size() || !location)
        return ORVU_INVALID_PARAMETER;
    memcpy(location->Bytes, &g_devices[index], sizeof(location->Bytes));
    return ORVU_SUCCESS;
}

STATUS_CODE GetIds(void *, u32 index, ORVU_DEVICE_IDS *ids)
{
    if (index >= g_devices.size())
        return ORVU_INVALID_PARAMETER;
    return IdsAt(g_devices[index], ids);
}

STATUS_CODE GetBrandingString(void *, u32 index, char *buffer, u32 *length)
{
    if (index >= g_devices.size())
        return ORVU_INVALID_PARAMETER;
    return BrandingOf(g_devices[index], buffer, length);
}

STATUS_CODE GetInterfaceName(void *, u32 index, char *buffer, u32 *length)
{
    if (index >= g_devices.size() || !buffer || !length || *length == 0)
        return ORVU_INVALID_PARAMETER;
    return ZelGetDeviceInterfaceNameString(&g_devices[index], buffer, length);
}

u8 IsSupported(void *, u32 index)
{
    return index < g_devices.size() ? ZelIsSupportedDeviceLocation(&g_devices[index]) : 0;
}

ADAPTER_HANDLE HandleOf(u32 index)
{
    return index < g_handles.size() ? g_handles[index] : nullptr;
}

u8 IsOpen(void *, u32 index)
{
    return HandleOf(index) ? 1 : 0;
}

STATUS_CODE Open(void *, u32 index)
{
    if (index >= g_devices.size())
        return ORVU_INVALID_PARAMETER;
    if (g_handles[index])
        return ORVU_SUCCESS;
    return ZelInitializeAdapter(g_devices[index], nullptr, &g_handles[index], 0);
}

void Release(void *, u32 index)
{
    if (ADAPTER_HANDLE handle = HandleOf(index)) {
        ZelReleaseAdapter(handle);
        g_handles[index] = nullptr;
    }
}

u32 GetMacType(void *, u32 index)
{
    ADAPTER_HANDLE handle = HandleOf(index);
    return handle ? ZelGetMacType(handle) : 0;
}

STATUS_CODE BlinkLed(void *, u32 index, u32 seconds, u32 interval_ms)
{
    ADAPTER_HANDLE handle = HandleOf(index);
    return handle ? ZelBlinkAdapterLed(handle, seconds, interval_ms) : ORVU_INVALID_PARAMETER;
}

STATUS_CODE BlinkLeds(void *, u32 index, u32 seconds, u32 interval_ms)
{
    ADAPTER_HANDLE handle = HandleOf(index);
    return handle ? ZelBlinkAdapterLeds(handle, seconds, interval_ms) : ORVU_INVALID_PARAMETER;
}

// The virtual functions of an open adapter: its module adds them to the
// access layer's device list, where they name the adapter as their parent.
STATUS_CODE ScanVirtualDevices(void *, u64 adapter, ORVU_DEVICE_LOCATION *locations, u32 *count)
{
    if (!count)
        return ORVU_INVALID_PARAMETER;
    DEVICE_LOCATION parent = {};
    if (ZelGetAdapterLocation(reinterpret_cast<ADAPTER_HANDLE>((uintptr_t)adapter), &parent) != ZEL_SUCCESS)
        return ORVU_INVALID_PARAMETER;
    ZelModuleScanForVirtualDevices(&parent);
    u32 found = 0;
    ZelScanForDevices(nullptr, &found); // the count query
    std::vector<DEVICE_LOCATION> all(found);
    if (found && ZelScanForDevices(all.data(), &found) != ZEL_SUCCESS)
        found = 0;
    all.resize(found);
    u32 matching = 0;
    for (const DEVICE_LOCATION &location : all) {
        if (!location.VirtualFunction || memcmp(location.ParentLocation, &parent, sizeof(location.ParentLocation)))
            continue;
        if (locations && matching < *count)
            memcpy(locations[matching].Bytes, &location, sizeof(locations[matching].Bytes));
        matching++;
    }
    const bool fits = !locations || matching <= *count;
    *count = locations && !fits ? *count : matching;
    return ORVU_SUCCESS;
}

STATUS_CODE SubstituteDeviceId(void *, u32 index, u16 device_id)
{
    if (index >= g_devices.size())
        return ORVU_INVALID_PARAMETER;
    ZEL_DEVICE device;
    if (ZelGetDeviceInformation(g_devices[index], &device) != ZEL_SUCCESS)
        return ZelSubstituteDeviceId(&g_devices[index], device_id, nullptr);
    return ZelSubstituteDeviceId(&g_devices[index], device_id, &device);
}

u8 IsDriverlessMode(void *)
{
    return _ZelIsDriverlessModeOs();
}

STATUS_CODE GetLocationBrandingString(void *, const ORVU_DEVICE_LOCATION *location, char *buffer, u32 *length)
{
    if (!location)
        return ORVU_INVALID_PARAMETER;
    return BrandingOf(ToZel(*location), buffer, length);
}

STATUS_CODE GetLocationIds(void *, const ORVU_DEVICE_LOCATION *location, ORVU_DEVICE_IDS *ids)
{
    if (!location)
        return ORVU_INVALID_PARAMETER;
    return IdsAt(ToZel(*location), ids);
}

ORVU_DEVICE_SOURCE MakeSource()
{
    ORVU_DEVICE_SOURCE source = {};
    source.SubstitutionHints = "";
    source.Generate = Generate;
    source.Free = Free;
    source.GetLocation = GetLocation;
    source.GetIds = GetIds;
    source.GetBrandingString = GetBrandingString;
    source.GetInterfaceName = GetInterfaceName;
    source.IsSupported = IsSupported;
    source.IsOpen = IsOpen;
    source.Open = Open;
    source.Release = Release;
    source.GetMacType = GetMacType;
    source.BlinkLed = BlinkLed;
    source.BlinkLeds = BlinkLeds;
    source.ScanVirtualDevices = ScanVirtualDevices;
    source.SubstituteDeviceId = SubstituteDeviceId;
    source.IsDriverlessMode = IsDriverlessMode;
    source.GetLocationBrandingString = GetLocationBrandingString;
    source.GetLocationIds = GetLocationIds;
    return source;
}

ORVU_DEVICE_SOURCE g_source = MakeSource();

} // namespace

const ORVU_DEVICE_SOURCE *OrvuGetAccessLayerDeviceSource(void)
{
    // The maker's vendor ID is a setting of the access layer: read it now.
    g_source.MakerVendorId = ZelGetMakerVendorId();
    return &g_source;
}
