// The device-list source over the diagnostics library's adapter list: the
// devices a scan of the given class finds (with the user adapter filter
// applied), their device information records, the device-ID substitution
// and the driverless-mode flag. The access layer's OS layer must have been
// started by the program.
//
// Names are the access layer's branding names (the claiming family module's,
// or its generic table's; "Unknown Device" for a device nobody knows, so the
// list shows its PCI class) and the OS network-interface names. A device a
// module claims is a supported adapter: its node is opened for blinking its
// LEDs, and the virtual functions of an open adapter are those its module
// finds.
#include <string.h>

#include <vector>

#include "dorv.h"
#include "orvu_device.h"
#include "zel_adapter.h"
#include "module_table.h"
#include "zel_branding.h"
#include "zel_os.h"
#include "zel_pci.h"

static_assert(sizeof(DEVICE_LOCATION) == sizeof(ORVU_DEVICE_LOCATION), "both locations have one size");

namespace {

// Device families whose adapters open for blinking with these flags.
constexpr u32 kBlinkFlagsFamilies[] = {5, 7};
constexpr INIT_FLAGS kBlinkFlags = 0x60000000u;

// The list of the last DeviceSourceScanGenerate; its nodes are opened for blinking in place.
_ADAPTER_NODE_LIST *g_list;

_ADAPTER_NODE *NodeAt(u32 index)
{
    _ADAPTER_NODE_LIST *element = DorvGetNthAdapter(g_list, index);
    return element ? &element->Node : nullptr;
}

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

void IdsFrom(const ZEL_DEVICE &device, ORVU_DEVICE_IDS *ids)
{
    ids->VendorId = device.VendorId;
    ids->DeviceId = device.DeviceId;
    ids->BaseClass = (u8)device.BaseClass;
}

STATUS_CODE IdsAt(const DEVICE_LOCATION &location, ORVU_DEVICE_IDS *ids)
{
    if (!ids)
        return ORVU_INVALID_PARAMETER;
    ZEL_DEVICE device;
    const STATUS_CODE status = ZelGetDeviceInformation(location, &device);
    if (status != ZEL_SUCCESS)
        return status;
    IdsFrom(device, ids);
    return ORVU_SUCCESS;
}

void Free(void *)
{
    DorvFreeAdapterList(&g_list); // releases the nodes opened for blinking
}

STATUS_CODE DeviceSourceScanGenerate(void *, u32 scan_flags, u32 *count)
{
    Free(nullptr);
    *count = 0;
    // A scan that left out a function it could not read still lists the
    // others, each shown with its location; only an empty list fails.
    const STATUS_CODE status = DorvGenerateAdapterList(scan_flags, 0, &g_list);
    if (status != ZEL_SUCCESS && !g_list)
        return status;
    *count = DorvGetNumberOfAdaptersInList(g_list);
    return ORVU_SUCCESS;
}

STATUS_CODE GetLocation(void *, u32 index, ORVU_DEVICE_LOCATION *location)
{
    _ADAPTER_NODE *node = NodeAt(index);
    if (!node || !location)
        return ORVU_INVALID_PARAMETER;
    memcpy(location->Bytes, &node->DeviceLocation, sizeof(location->Bytes));
    return ORVU_SUCCESS;
}

STATUS_CODE GetIds(void *, u32 index, ORVU_DEVICE_IDS *ids)
{
    _ADAPTER_NODE *node = NodeAt(index);
    if (!node || !ids)
        return ORVU_INVALID_PARAMETER;
    IdsFrom(node->ZelDevice, ids);
    return ORVU_SUCCESS;
}

STATUS_CODE GetBrandingString(void *, u32 index, char *buffer, u32 *length)
{
    _ADAPTER_NODE *node = NodeAt(index);
    return node ? BrandingOf(node->DeviceLocation, buffer, length) : ORVU_INVALID_PARAMETER;
}

STATUS_CODE GetInterfaceName(void *, u32 index, char *buffer, u32 *length)
{
    _ADAPTER_NODE *node = NodeAt(index);
    if (!node || !buffer || !length || *length == 0)
        return ORVU_INVALID_PARAMETER;
    return ZelGetDeviceInterfaceNameString(&node->DeviceLocation, buffer, length);
}

u8 IsSupported(void *, u32 index)
{
    _ADAPTER_NODE *node = NodeAt(index);
    return node ? ZelIsSupportedDeviceLocation(&node->DeviceLocation) : 0;
}

ADAPTER_HANDLE HandleOf(u32 index)
{
    _ADAPTER_NODE *node = NodeAt(index);
    return node ? node->AdapterHandle : nullptr;
}

u8 IsOpen(void *, u32 index)
{
    return HandleOf(index) ? 1 : 0;
}

STATUS_CODE Open(void *, u32 index)
{
    _ADAPTER_NODE *node = NodeAt(index);
    if (!node)
        return ORVU_INVALID_PARAMETER;
    if (node->AdapterHandle)
        return ORVU_SUCCESS;
    const u32 family = ZelGetDeviceFamily(&node->DeviceLocation);
    INIT_FLAGS flags = 0;
    for (u32 blinking : kBlinkFlagsFamilies)
        flags = family == blinking ? kBlinkFlags : flags;
    return DorvInitializeAdapterNode(node->DeviceLocation, nullptr, 1, flags, node);
}

void Release(void *, u32 index)
{
    _ADAPTER_NODE *node = NodeAt(index);
    if (node && node->AdapterHandle)
        DorvReleaseAdapter(node);
}

u32 GetMacType(void *, u32 index)
{
    ADAPTER_HANDLE handle = HandleOf(index);
    return handle ? ZelGetMacType(handle) : 0;
}

u32 GetMediaType(void *, u32 index)
{
    ADAPTER_HANDLE handle = HandleOf(index);
    return handle ? ZelGetMediaType(handle) : 0xFFFF;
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
    // A scan that could not read every probe leaves out what sits there:
    // its answer is the list's, not a shorter list given as the whole one.
    u32 found = 0;
    STATUS_CODE scanned = ZelScanForDevices(nullptr, &found); // the count query
    if (scanned != ZEL_SUCCESS && scanned != ZEL_NOT_ENOUGH_SPACE) // the latter: a bus without devices
        return scanned;
    std::vector<DEVICE_LOCATION> all(found);
    if (found && (scanned = ZelScanForDevices(all.data(), &found)) != ZEL_SUCCESS)
        return scanned;
    all.resize(found);
    u32 matching = 0;
    for (const DEVICE_LOCATION &location : all) {
        if (!ZelLocationIsVirtualFunctionOf(&location, &parent))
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
    _ADAPTER_NODE *node = NodeAt(index);
    if (!node)
        return ORVU_INVALID_PARAMETER;
    return ZelSubstituteDeviceId(&node->DeviceLocation, device_id, &node->ZelDevice);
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

// Device IDs of the maker's common controllers, offered when a device is to
// be handled as another.
const char kSubstitutionHints[] = "Common device IDs:\n"
                                  " 12D0 ZV15 Gigabit    12E0 ZV16 Gigabit    12F0 ZV20 Gigabit\n"
                                  " 1300 JQ80 Gigabit    1310 JQ84 Gigabit    1320 JQ40 Gigabit\n"
                                  " 1340 JQ63 2.5 Gigabit";

ORVU_DEVICE_SOURCE MakeSource()
{
    ORVU_DEVICE_SOURCE source = {};
    source.SubstitutionHints = kSubstitutionHints;
    source.Generate = DeviceSourceScanGenerate;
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
    source.GetMediaType = GetMediaType;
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
