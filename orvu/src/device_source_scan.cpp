// The device-list source over the access layer's bus scan: the devices the
// scan finds, their device information records, the device-ID substitution
// and the driverless-mode flag. The access layer's OS layer must have been
// started by the program.
//
// Branding names, interface names, adapter opening and LED blinking come from
// the access layer's family modules; until those answer, every device is
// described as the access layer describes devices nobody knows ("Unknown
// Device", so the list shows its PCI class) and none is a supported adapter.
#include <string.h>

#include <vector>

#include "orvu_device.h"
#include "zel_os.h"
#include "zel_pci.h"

static_assert(sizeof(DEVICE_LOCATION) == sizeof(ORVU_DEVICE_LOCATION), "both locations are 16 bytes");

namespace {

const char kUnknownDevice[] = "Unknown Device";

std::vector<DEVICE_LOCATION> g_devices;

DEVICE_LOCATION ToZel(const ORVU_DEVICE_LOCATION &location)
{
    DEVICE_LOCATION converted;
    memcpy(&converted, location.Bytes, sizeof(converted));
    return converted;
}

STATUS_CODE CopyName(const char *name, char *buffer, u32 *length)
{
    if (!buffer || !length || *length == 0)
        return ORVU_INVALID_PARAMETER;
    const u32 size = (u32)strlen(name);
    ZelStringCopySafe(buffer, *length, name, size + 1);
    const bool fits = size < *length;
    *length = size;
    return fits ? ORVU_SUCCESS : ZEL_NOT_ENOUGH_SPACE;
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
    *count = (u32)g_devices.size();
    return ORVU_SUCCESS;
}

void Free(void *)
{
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
    return CopyName(kUnknownDevice, buffer, length);
}

u8 IsSupported(void *, u32)
{
    return 0;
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
    return CopyName(kUnknownDevice, buffer, length);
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
    source.IsSupported = IsSupported;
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
