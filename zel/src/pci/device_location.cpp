// Device locations: scans as location lists, finding a location from a slot,
// a PCI Express slot value or a configuration image, comparing, formatting
// and parsing locations, and the device-ID substitution table.
#include <stdio.h>
#include <string.h>

#include "pci_internal.h"
#include "zel_pci.h"
#include "zel_pciexp.h"

SUBST_DEVICE_ENTRY Global_SubstDeviceTable[ZEL_SUBST_DEVICE_TABLE_SIZE];

namespace {

u16 g_maker_vendor_id = ZEL_MAKER_VENDOR_ID_DEFAULT;

using zel::pci::DeviceList;

} // namespace

namespace zel::pci {

void ApplySubstitution(const DEVICE_LOCATION &location, u8 *image)
{
    u16 substitute;
    if (ZelGetSubstitutedDeviceId(&location, &substitute) != ZEL_SUCCESS)
        return;
    const u16 vendor = ZelGetMakerVendorId();
    memcpy(image, &vendor, 2);
    memcpy(image + 2, &substitute, 2);
}

} // namespace zel::pci

u16 ZelGetMakerVendorId(void)
{
    return g_maker_vendor_id;
}

void ZelSetMakerVendorId(u16 vendor_id)
{
    g_maker_vendor_id = vendor_id;
}

STATUS_CODE ZelScanForDevices(DEVICE_LOCATION *locations, u32 *count)
{
    if (!count)
        return ZEL_INVALID_PARAMETER;
    const STATUS_CODE status = ZelScanPciBus(locations, count);
    // A count query that found devices is the normal answer, and so is an
    // array the scan filled to its capacity; otherwise the scan's answer.
    if (*count != 0 && status == ZEL_NOT_ENOUGH_SPACE)
        return ZEL_SUCCESS;
    return status;
}

STATUS_CODE ZelScanForPhysicalDevices(DEVICE_LOCATION *locations, u32 *count)
{
    return ZelScanForDevices(locations, count);
}

u32 ZelGetDeviceCount(void)
{
    u32 count = 0;
    return ZelScanPciBus(nullptr, &count) == ZEL_NOT_ENOUGH_SPACE ? count : 0;
}

u8 ZelDoDeviceLocationsMatch(const DEVICE_LOCATION *first, const DEVICE_LOCATION *second)
{
    return first && second && memcmp(first, second, 8) == 0 ? 1 : 0;
}

STATUS_CODE ZelGetDeviceLocationFromPciSlot(const DEVICE_LOCATION *location, DEVICE_LOCATION *found)
{
    if (!location || !found)
        return ZEL_INVALID_PARAMETER;
    // A full location record (a virtual function's, say) is what it says.
    if (ZelIsDeviceLocationAZelDeviceLocation(location)) {
        *found = *location;
        return ZEL_SUCCESS;
    }
    DeviceList devices;
    STATUS_CODE status;
    if (!devices.Scan({ZEL_PCI_NOT_VALID_SLOT, ZEL_PCI_NOT_VALID_SLOT, ZEL_PCI_NOT_VALID_SLOT}, &status))
        return status;
    for (u32 i = 0; i < devices.count(); i++) {
        if (zel::pci::SameFunction(devices[i], *location)) {
            *found = devices[i];
            return ZEL_SUCCESS;
        }
    }
    return ZEL_PCI_NOT_VALID_SLOT;
}

STATUS_CODE ZelGetDeviceLocationFromPciExpressSlot(u16 value, DEVICE_LOCATION *found)
{
    if (!found)
        return ZEL_INVALID_PARAMETER;
    DeviceList devices;
    STATUS_CODE status;
    if (!devices.Scan({ZEL_PCI_NOT_VALID_SLOT, DeviceList::kScanStatus, DeviceList::kScanStatus}, &status))
        return status;
    for (u32 i = 0; i < devices.count(); i++) {
        if (devices[i].Bus == (value & 0xFF) && devices[i].DeviceFunction == (value >> 8)) {
            *found = devices[i];
            return ZEL_SUCCESS;
        }
    }
    return ZEL_PCI_NOT_VALID_SLOT;
}

STATUS_CODE ZelGetDeviceLocationFromPciDevice(const PCI_DEVICE *image, DEVICE_LOCATION *found)
{
    if (!image || !found)
        return ZEL_INVALID_PARAMETER;
    DeviceList devices;
    STATUS_CODE status;
    if (!devices.Scan({ZEL_PCI_NOT_VALID_SLOT, ZEL_NOT_ENOUGH_SPACE, ZEL_PCI_NOT_VALID_SLOT}, &status))
        return status;
    for (u32 i = 0; i < devices.count(); i++) {
        ZEL_DEVICE device;
        const STATUS_CODE filled = ZelGetDeviceInformation(devices[i], &device);
        // A function that reads all ones (gone, or held in reset) has no
        // record and matches nothing; the devices after it are still searched.
        if (filled == ZEL_PCI_NOT_VALID_SLOT)
            continue;
        if (filled != ZEL_SUCCESS)
            break;
        if (device.DeviceId == image->DeviceId && device.VendorId == image->VendorId &&
            device.SubsystemVendorId == image->SubsystemVendorId && device.SubsystemId == image->SubsystemId &&
            device.RevisionId == image->RevisionId) {
            *found = devices[i];
            return ZEL_SUCCESS;
        }
    }
    return ZEL_PCI_NOT_VALID_SLOT;
}

STATUS_CODE ZelSubstituteDeviceId(const DEVICE_LOCATION *location, u16 device_id, void *record)
{
    if (!location || device_id == 0)
        return ZEL_INVALID_PARAMETER;
    SUBST_DEVICE_ENTRY *entry = nullptr;
    for (SUBST_DEVICE_ENTRY &candidate : Global_SubstDeviceTable) {
        if (candidate.DeviceId == 0 || zel::pci::SameFunction(candidate.Location, *location)) {
            entry = &candidate;
            break;
        }
    }
    if (!entry)
        return ZEL_NOT_ENOUGH_SPACE;
    entry->DeviceId = device_id;
    entry->Location = *location;

    const u16 vendor = ZelGetMakerVendorId();
    if (ZelIsDeviceAZelDevice(record)) {
        ZEL_DEVICE *device = (ZEL_DEVICE *)record;
        device->DeviceId = device_id;
        if (device->VendorId != ZEL_IWARP_CLUSTER_VENDOR_ID)
            device->VendorId = vendor;
    } else if (record) {
        PCI_DEVICE *image = (PCI_DEVICE *)record;
        image->DeviceId = device_id;
        image->VendorId = vendor;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE ZelGetSubstitutedDeviceId(const DEVICE_LOCATION *location, u16 *device_id)
{
    if (!location || !device_id)
        return ZEL_INVALID_PARAMETER;
    // One entry per function: found by bus, device, function and segment,
    // as it was registered, whether or not either location is tagged.
    for (const SUBST_DEVICE_ENTRY &entry : Global_SubstDeviceTable) {
        if (entry.DeviceId == 0)
            break;
        if (zel::pci::SameFunction(entry.Location, *location)) {
            *device_id = entry.DeviceId;
            return ZEL_SUCCESS;
        }
    }
    return ZEL_PCI_NOT_VALID_SLOT;
}

STATUS_CODE ZelFormatDeviceLocation(const DEVICE_LOCATION *location, char *buffer, u32 *size)
{
    if (!location || !size)
        return ZEL_INVALID_PARAMETER;
    char text[16];
    const int length = snprintf(text, sizeof(text), "%04x:%02x:%02x.%x", location->Segment, location->Bus,
                                ZEL_LOCATION_DEVICE(*location), ZEL_LOCATION_FUNCTION(*location));
    const u32 capacity = *size;
    *size = (u32)length;
    if (!buffer || capacity < (u32)length + 1) {
        if (buffer && capacity > 0) {
            memcpy(buffer, text, capacity - 1);
            buffer[capacity - 1] = '\0';
        }
        return ZEL_NOT_ENOUGH_SPACE;
    }
    memcpy(buffer, text, (size_t)length + 1);
    return ZEL_SUCCESS;
}

STATUS_CODE ZelParseDeviceLocation(const char *text, DEVICE_LOCATION *location)
{
    if (!text || !location)
        return ZEL_INVALID_PARAMETER;
    unsigned segment = 0, bus, device, function;
    int used = 0;
    const size_t length = strlen(text);
    // Hexadecimal digits only: no sign, blank or "0x" may slip through the scan.
    for (size_t i = 0; i < length; i++) {
        const char c = text[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':' || c == '.'))
            return ZEL_INVALID_PARAMETER;
    }
    const bool full = sscanf(text, "%x:%x:%x.%x%n", &segment, &bus, &device, &function, &used) == 4 &&
                      (size_t)used == length;
    if (!full) {
        segment = 0;
        used = 0;
        if (sscanf(text, "%x:%x.%x%n", &bus, &device, &function, &used) != 3 || (size_t)used != length)
            return ZEL_INVALID_PARAMETER;
    }
    if (segment > 0xFF || bus > 0xFF || device > 31 || function > 7)
        return ZEL_INVALID_PARAMETER;
    memset(location, 0, sizeof(*location));
    location->Bus = (u8)bus;
    location->DeviceFunction = ZEL_LOCATION_DEVICE_FUNCTION(device, function);
    location->Segment = (u8)segment;
    return ZEL_SUCCESS;
}

void _ZelClearPciTables(void)
{
    memset(Global_SubstDeviceTable, 0, sizeof(Global_SubstDeviceTable));
    _ZelClearConfigStore();
}
