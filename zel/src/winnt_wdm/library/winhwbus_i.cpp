// Device discovery on Windows: the device manager lists the present PCI
// functions, the registry's PCI enumeration tree gives each one's identity
// and resources, the PnP manager's resource map their translated form, and
// configuration space stands in when the registry holds no resources.
#include <stdio.h>
#include <string.h>

#include "pci_os_road.h"
#include "winnt_host.h"
#include "winnt_os.h"
#include "zel_debug.h"
#include "zel_os.h"
#include "zel_pci.h"

namespace {

using zel::winnt::Handle;

constexpr u32 kInstanceIdBytes = 256;
constexpr u32 kLocationTextBytes = 256;
constexpr u32 kCompatibleIdsBytes = 256;
constexpr u32 kWinhwbusIPathBytes = 256;
constexpr u32 kFirstConfigurationBytes = 1024;
constexpr u32 kMapValueBytes = 0x3FFF;
constexpr u32 kMapNameBytes = 256;
constexpr u32 kBuiltNameBytes = 512;
constexpr const char *kResourceMap = "Hardware\\Resourcemap\\PnP Manager\\PnpManager";

// Resource lists: a u32 count of full descriptors; each full descriptor a
// 16-byte header ending in its u32 count of 20-byte partial descriptors.
constexpr u32 kFullHeaderBytes = 16;
constexpr u32 kPartialBytes = 20;
constexpr u8 kPartialPort = 1;
constexpr u8 kPartialInterrupt = 2;
constexpr u8 kPartialMemory = 3;

u32 Read32(const u8 *at)
{
    u32 value;
    memcpy(&value, at, 4);
    return value;
}

u64 Read64(const u8 *at)
{
    u64 value;
    memcpy(&value, at, 8);
    return value;
}

u32 DecimalRun(const char *run)
{
    u32 value = 0;
    for (; *run; run++)
        value = value * 10 + (u32)(*run - '0');
    return value;
}

// Walks the PnP manager's resource map: for every entry whose raw and
// translated values both have a name, visit(raw name, translated name)
// decides whether the walk goes on. Nothing happens when the key is missing.
template <typename Visit> void WalkResourceMap(Visit visit)
{
    Handle key = 0;
    if (zel::winnt::RegistryOpen(kResourceMap, &key) != 0)
        return;
    char name[kMapNameBytes];
    for (u32 index = 0;; index++) {
        memset(name, 0, sizeof(name));
        u32 size = sizeof(name);
        const long answer = zel::winnt::RegistryValueName(key, index, name, &size);
        if (answer != 0 && answer != zel::winnt::kRegistryMoreData)
            break;
        name[sizeof(name) - 1] = 0;
        bool go_on = answer == 0;
        if (strstr(name, "NTPNP") && strstr(name, "Raw")) {
            const size_t length = strlen(name);
            size_t dot = 0;
            for (size_t at = length ? length - 1 : 0; at >= 1; at--)
                if (name[at] == '.') {
                    dot = at;
                    break;
                }
            if (dot != 0) {
                name[dot] = 0;
                char raw[kBuiltNameBytes], translated[kBuiltNameBytes];
                snprintf(raw, sizeof(raw), "%s.Raw", name);
                snprintf(translated, sizeof(translated), "%s.Translated", name);
                if (!visit(key, raw, translated))
                    go_on = false;
            }
        }
        if (!go_on)
            break;
    }
    zel::winnt::RegistryClose(key);
}

// A resource-map value into the buffer; false when it cannot be read.
bool ReadMapValue(Handle key, const char *name, u8 *buffer, u32 *length)
{
    memset(buffer, 0, kMapValueBytes);
    *length = kMapValueBytes;
    return zel::winnt::RegistryQuery(key, name, buffer, length) == 0 && *length <= kMapValueBytes;
}

} // namespace

u32 _ZelHexStringToValue(const char *text, u32 count)
{
    if (!text)
        return 0;
    u32 value = 0;
    for (u32 at = 0; at < count; at++) {
        const char c = text[at];
        u32 digit = 0;
        if (c >= '0' && c <= '9')
            digit = (u32)(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = (u32)(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = (u32)(c - 'A' + 10);
        else if (c == 0)
            break; // the text ends: what would follow counts as nothing
        // A digit shifted past the value's 32 bits adds nothing (a shift
        // that wide is not one the processor does).
        const u64 shift = 4ull * (count - 1 - at);
        if (shift < 32)
            value += digit << shift;
    }
    return value;
}

void _ZelParseLocationInformation(const char *text, DEVICE_LOCATION *location)
{
    ZelMaskedDebugPrint(0x4000, "LocationInformation from registry = '%s'\n", text);
    // Each run keeps its first three digits; the rest of a longer run is
    // passed over up to the character that ends it.
    char runs[4][4] = {};
    u32 found = 0;
    u32 kept = 0;
    bool in_run = false;
    for (const char *at = text; *at && found < 4; at++) {
        if (*at >= '0' && *at <= '9') {
            if (!in_run) {
                in_run = true;
                kept = 0;
            }
            if (kept < 3)
                runs[found][kept++] = *at;
        } else if (in_run) {
            in_run = false;
            found++;
        }
    }
    if (in_run && found < 4)
        found++;
    u32 segment = 0, bus, device, function;
    if (found == 4) {
        segment = DecimalRun(runs[0]);
        bus = DecimalRun(runs[1]);
        device = DecimalRun(runs[2]);
        function = DecimalRun(runs[3]);
    } else {
        bus = DecimalRun(runs[0]);
        device = DecimalRun(runs[1]);
        function = DecimalRun(runs[2]);
    }
    location->Bus = (u8)bus;
    location->DeviceFunction = (u8)((device & 0x1F) | (function & 0x7) << 5);
    location->Segment = (u8)segment;
}

void _ZelGetClassCodeFromCompatibleIds(ZEL_DEVICE *device, const u8 *bytes, u32 length)
{
    device->BaseClass = 0;
    device->SubClass = 0;
    if (length < 7)
        return;
    for (u32 at = 0; at + 8 <= length; at++) {
        if (bytes[at] == 'C' && bytes[at + 1] == 'C' && bytes[at + 2] == '_') {
            device->BaseClass = _ZelHexStringToValue((const char *)bytes + at + 3, 2);
            device->SubClass = (u8)_ZelHexStringToValue((const char *)bytes + at + 5, 2);
            return;
        }
    }
}

STATUS_CODE _ZelReadResourceConfiguration(ZEL_DEVICE *device, const char *instance_id, u8 *buffer, u32 *size)
{
    STATUS_CODE status = ZEL_OS_IO_FAILURE;
    const u32 capacity = *size;
    device->AllocatedConfiguration = 0;
    char path[kWinhwbusIPathBytes];
    Handle key = 0;
    snprintf(path, sizeof(path), "System\\CurrentControlSet\\Enum\\PCI\\%s\\Control", instance_id);
    if (zel::winnt::RegistryOpen(path, &key) == 0) {
        buffer[0] = 0;
        const long answer = zel::winnt::RegistryQuery(key, "AllocConfig", buffer, size);
        if (answer == zel::winnt::kRegistryMoreData) {
            status = ZEL_NOT_ENOUGH_SPACE;
        } else if (answer == 0) {
            status = ZEL_SUCCESS;
            device->AllocatedConfiguration = 1;
        }
        zel::winnt::RegistryClose(key);
    }
    if (!device->AllocatedConfiguration && status != ZEL_NOT_ENOUGH_SPACE) {
        snprintf(path, sizeof(path), "System\\CurrentControlSet\\Enum\\PCI\\%s\\LogConf", instance_id);
        if (zel::winnt::RegistryOpen(path, &key) == 0) {
            *size = capacity;
            buffer[0] = 0;
            const long answer = zel::winnt::RegistryQuery(key, "BootConfig", buffer, size);
            if (answer == zel::winnt::kRegistryMoreData)
                status = ZEL_NOT_ENOUGH_SPACE;
            else if (answer == 0)
                status = ZEL_SUCCESS;
            zel::winnt::RegistryClose(key);
        }
    }
    return status;
}

STATUS_CODE _ZelFillResourcesFromResourceList(ZEL_DEVICE *device, const u8 *list, u32 length)
{
    memset(device->Resources, 0, sizeof(device->Resources));
    device->ResourceCount = 0;
    device->FromConfigSpace = 0;
    device->InterruptLine = device->InterruptVector = device->InterruptLevel = device->InterruptAffinity = 0;
    device->Reserved = 0;
    device->Reserved1 = 0;
    if (length < 4)
        return ZEL_SUCCESS;
    const u32 full_count = Read32(list);
    u32 at = 4;
    for (u32 full = 0; full < full_count && at + kFullHeaderBytes <= length; full++) {
        const u32 partial_count = Read32(list + at + 12);
        at += kFullHeaderBytes;
        for (u32 partial = 0; partial < partial_count; partial++, at += kPartialBytes) {
            if (at + kPartialBytes > length)
                return ZEL_SUCCESS; // the list says more than its value holds
            const u8 *descriptor = list + at;
            switch (descriptor[0]) {
            case kPartialPort:
            case kPartialMemory:
                if (device->ResourceCount < ZEL_DEVICE_MAX_RESOURCES) {
                    ZEL_DEVICE_RESOURCE &resource = device->Resources[device->ResourceCount++];
                    resource.Type = descriptor[0] == kPartialPort ? ZEL_RESOURCE_IO : ZEL_RESOURCE_MEMORY;
                    resource.Address = Read64(descriptor + 4);
                }
                break;
            case kPartialInterrupt:
                device->InterruptLevel = Read32(descriptor + 4);
                device->InterruptVector = Read32(descriptor + 8);
                device->InterruptLine = device->InterruptVector;
                device->InterruptAffinity = Read32(descriptor + 12);
                device->Reserved = 0;
                device->Reserved1 = 0;
                device->FromConfigSpace = 1;
                break;
            default:
                break;
            }
        }
    }
    return ZEL_SUCCESS;
}

u8 _ZelDoResourcesMatch(const ZEL_DEVICE *a, const ZEL_DEVICE *b)
{
    if (a->ResourceCount > ZEL_DEVICE_MAX_RESOURCES || a->ResourceCount != b->ResourceCount)
        return 0;
    for (u32 i = 0; i < a->ResourceCount; i++) {
        bool partner = false;
        for (u32 j = 0; j < b->ResourceCount && !partner; j++)
            partner = b->Resources[j].Address == a->Resources[i].Address && a->InterruptVector == b->InterruptVector;
        if (!partner) {
            ZelMaskedDebugPrint(0x4000, "Resources differ Raw=%d, Trans=%d, Resource=%x\n", (int)i,
                                (int)b->ResourceCount, (unsigned)a->Resources[i].Address);
            return 0;
        }
    }
    return 1;
}

u8 _ZelIsSystemUsingTranslatedResources(void)
{
    u8 *raw = (u8 *)ZelAllocateMemory(kMapValueBytes);
    u8 *translated = (u8 *)ZelAllocateMemory(kMapValueBytes);
    ZEL_DEVICE *first = (ZEL_DEVICE *)ZelAllocateMemory(sizeof(ZEL_DEVICE));
    ZEL_DEVICE *second = (ZEL_DEVICE *)ZelAllocateMemory(sizeof(ZEL_DEVICE));
    u8 differ = 0;
    if (raw && translated && first && second) {
        WalkResourceMap([&](Handle key, const char *raw_name, const char *translated_name) {
            u32 raw_length = 0, translated_length = 0;
            if (!ReadMapValue(key, raw_name, raw, &raw_length) ||
                !ReadMapValue(key, translated_name, translated, &translated_length))
                return true;
            _ZelFillResourcesFromResourceList(first, raw, raw_length);
            _ZelFillResourcesFromResourceList(second, translated, translated_length);
            differ = !_ZelDoResourcesMatch(first, second);
            return !differ;
        });
    }
    ZelFreeMemory(second);
    ZelFreeMemory(first);
    ZelFreeMemory(translated);
    ZelFreeMemory(raw);
    return differ;
}

STATUS_CODE _ZelFindTranslatedResources(ZEL_DEVICE *device)
{
    STATUS_CODE status = ZEL_RESOURCE_UNAVAILABLE;
    u8 *raw = (u8 *)ZelAllocateMemory(kMapValueBytes);
    u8 *translated = (u8 *)ZelAllocateMemory(kMapValueBytes);
    ZEL_DEVICE *scratch = (ZEL_DEVICE *)ZelAllocateMemory(sizeof(ZEL_DEVICE));
    if (raw && translated && scratch) {
        WalkResourceMap([&](Handle key, const char *raw_name, const char *translated_name) {
            u32 length = 0;
            if (!ReadMapValue(key, raw_name, raw, &length))
                return true;
            _ZelFillResourcesFromResourceList(scratch, raw, length);
            if (!_ZelDoResourcesMatch(scratch, device))
                return true;
            if (ReadMapValue(key, translated_name, translated, &length)) {
                ZelMaskedDebugPrint(0x4000, "Found a matching translated resource. Filling\n");
                _ZelFillResourcesFromResourceList(device, translated, length);
                status = ZEL_SUCCESS;
            }
            return false;
        });
    }
    ZelFreeMemory(scratch);
    ZelFreeMemory(translated);
    ZelFreeMemory(raw);
    return status;
}

STATUS_CODE _ZelScanForDevices(DEVICE_LOCATION *locations, u32 *count)
{
    ZelMaskedDebugPrint(0x10000, "Entering _ZelScanForDevices\n");
    STATUS_CODE status = 1;
    if (count) {
        const u32 capacity = *count;
        *count = 0;
        zel::winnt::DeviceManager &devices = zel::winnt::CurrentDeviceManager();
        const Handle list = devices.OpenPciList();
        if (list != zel::winnt::kClosedHandle) {
            char id[kInstanceIdBytes];
            char text[kLocationTextBytes];
            for (u32 index = 0; devices.HasElement(list, index); index++) {
                memset(id, 0, sizeof(id));
                if (!devices.InstanceId(list, index, id, sizeof(id)))
                    continue;
                id[sizeof(id) - 1] = 0;
                if (!locations) {
                    (*count)++;
                    status = ZEL_NOT_ENOUGH_SPACE;
                    continue;
                }
                if (*count >= capacity) {
                    status = ZEL_NOT_ENOUGH_SPACE;
                    break;
                }
                DEVICE_LOCATION &entry = locations[*count];
                memset(&entry, 0, sizeof(entry));
                const size_t length = strlen(id);
                if (length > 4)
                    memcpy(entry.InstanceId, id + 4, length - 4);
                memset(text, 0, sizeof(text));
                if (!devices.LocationInformation(list, index, text, sizeof(text)))
                    continue;
                text[sizeof(text) - 1] = 0;
                _ZelParseLocationInformation(text, &entry);
                entry.Tag = ZEL_LOCATION_TAG;
                (*count)++;
                status = ZEL_SUCCESS;
            }
            devices.DestroyList(list);
        }
    }
    ZelMaskedDebugPrint(0x10000, "Exiting _ZelScanForDevices\n");
    return status;
}

// The core's scan pass: the device manager's scan with the capacity as count.
// The core sizes its array by the count query and takes every entry of it as
// filled, while a filling scan passes over devices whose location cannot be
// read: the query therefore counts what a filling scan stores, so no entry
// stays a zeroed location.
STATUS_CODE _ZelReadPciDevice(DEVICE_LOCATION *locations, u32 capacity, u32 *found)
{
    if (!found)
        return ZEL_INVALID_PARAMETER;
    u32 count = capacity;
    const STATUS_CODE status = _ZelScanForDevices(locations, &count);
    if (!locations && count != 0) {
        auto *stored = (DEVICE_LOCATION *)ZelAllocateMemory(count * (u32)sizeof(DEVICE_LOCATION));
        if (stored) {
            u32 filled = count;
            (void)_ZelScanForDevices(stored, &filled); // filled: what was stored, whatever the status
            count = filled;
            ZelFreeMemory(stored);
        }
    }
    *found = count;
    return status;
}

STATUS_CODE _ZelFillDeviceStructure(const DEVICE_LOCATION *location, ZEL_DEVICE *device)
{
    if (!location || !device)
        return ZEL_INVALID_PARAMETER;
    memset(device, 0, sizeof(*device));
    device->Tag = ZEL_DEVICE_TAG;
    STATUS_CODE status = ZEL_OS_IO_FAILURE;
    // The instance ID as a terminated text, whatever the location holds.
    char id[ZEL_LOCATION_INSTANCE_ID_BYTES];
    memcpy(id, location->InstanceId, sizeof(id));
    id[sizeof(id) - 1] = 0;
    device->VendorId = (u16)_ZelHexStringToValue(id + 4, 4);
    device->DeviceId = (u16)_ZelHexStringToValue(id + 13, 4);
    device->SubsystemId = (u16)_ZelHexStringToValue(id + 25, 4);
    device->SubsystemVendorId = (u16)_ZelHexStringToValue(id + 29, 4);
    device->RevisionId = (u8)_ZelHexStringToValue(id + 38, 2);

    char path[kWinhwbusIPathBytes];
    Handle key = 0;
    snprintf(path, sizeof(path), "System\\CurrentControlSet\\Enum\\PCI\\%s", id);
    long error = zel::winnt::RegistryOpen(path, &key);
    if (error != 0) {
        ZelMaskedDebugPrint(0x4000, "_ZelFillDeviceStructure: Fallback for WCOS\n");
        snprintf(path, sizeof(path), "Devices\\CurrentControlSet\\Enum\\PCI\\%s", id);
        error = zel::winnt::RegistryOpen(path, &key);
    }
    if (error != 0) {
        ZelMaskedDebugPrint(0x4000,
                            "_ZelFillDeviceStructure: Register open failed: %#x, KeyToOpen = %s, PrimaryKey = %s\n",
                            (unsigned)error, path, id);
        return ZEL_OS_IO_FAILURE;
    }

    u8 compatible[kCompatibleIdsBytes];
    u32 compatible_size = sizeof(compatible);
    // A value longer than the buffer leaves the class code 0.
    if (zel::winnt::RegistryQuery(key, "CompatibleIDs", compatible, &compatible_size) == 0 &&
        compatible_size <= sizeof(compatible))
        _ZelGetClassCodeFromCompatibleIds(device, compatible, compatible_size);

    u32 size = kFirstConfigurationBytes;
    u8 *buffer = (u8 *)ZelAllocateMemory(size);
    if (!buffer) {
        status = ZEL_RESOURCE_ALLOCATION_FAILED;
    } else {
        status = _ZelReadResourceConfiguration(device, id, buffer, &size);
        if (status == ZEL_NOT_ENOUGH_SPACE) {
            ZelFreeMemory(buffer);
            buffer = (u8 *)ZelAllocateMemory(size);
            if (!buffer)
                status = ZEL_RESOURCE_ALLOCATION_FAILED;
            else
                status = _ZelReadResourceConfiguration(device, id, buffer, &size);
        }
    }
    if (status == ZEL_SUCCESS) {
        status = _ZelFillResourcesFromResourceList(device, buffer, size);
    } else {
        ZelMaskedDebugPrint(0x4000, "Unable to read PCI resources from OS, use PCI Config Space instead\n");
        u32 first = 0xFFFFFFFFu;
        if (_ZelOSReadPciConfig32(*location, 0, &first) == ZEL_SUCCESS && first != 0xFFFFFFFFu)
            status = _ZelFillDeviceStructureFromPci(location, device);
        if (status == ZEL_SUCCESS)
            device->AllocatedConfiguration = 0;
    }
    if (status != ZEL_SUCCESS) {
        status = ZEL_SUCCESS;
        device->ResourceCount = 0;
    } else if (Global_ZelUseTranslatedResources == 1 && _ZelFindTranslatedResources(device) == ZEL_SUCCESS) {
        ZelMaskedDebugPrint(0x4000, "Resources for device %04x%04x at %d/%d/%d:\n", device->VendorId,
                            device->DeviceId, location->Bus, ZEL_LOCATION_DEVICE(*location),
                            ZEL_LOCATION_FUNCTION(*location));
        for (u32 i = 0; i < device->ResourceCount && i < ZEL_DEVICE_MAX_RESOURCES; i++)
            ZelMaskedDebugPrint(0x4000, "  Resource %d: %08X'%08X\n", (int)i,
                                (unsigned)(device->Resources[i].Address >> 32),
                                (unsigned)device->Resources[i].Address);
    }
    device->Location = *location;
    zel::winnt::RegistryClose(key);
    ZelFreeMemory(buffer);
    return status;
}

STATUS_CODE _ZelGetPciDeviceFromZelDevice(const ZEL_DEVICE *device, PCI_DEVICE *image)
{
    memset(image, 0, sizeof(*image));
    image->VendorId = device->VendorId;
    image->DeviceId = device->DeviceId;
    image->RevisionId = device->RevisionId;
    image->SubClass = device->SubClass;
    image->BaseClass = (u8)device->BaseClass;
    image->SubsystemVendorId = device->SubsystemVendorId;
    image->SubsystemId = device->SubsystemId;
    image->InterruptLine = device->FromConfigSpace == 1 ? (u8)device->InterruptLine : 0;
    const u32 count = device->ResourceCount < ZEL_DEVICE_MAX_RESOURCES ? device->ResourceCount
                                                                        : ZEL_DEVICE_MAX_RESOURCES;
    bool wide = false;
    for (u32 i = 0; i < count; i++)
        if (device->Resources[i].Type != 0 && device->Resources[i].Address > 0xFFFFFFFFull)
            wide = true;
    u16 command = 0x4;
    u32 bars[6] = {};
    for (u32 entry = 0, slot = 0; slot <= 5; entry++, slot++) {
        const ZEL_DEVICE_RESOURCE &resource = device->Resources[entry];
        if (resource.Type == ZEL_RESOURCE_MEMORY) {
            command |= 0x2;
            bars[slot] = (u32)resource.Address;
            if (wide) {
                bars[slot] |= 0x4;
                if (slot + 1 <= 5)
                    bars[slot + 1] = (u32)(resource.Address >> 32);
                slot++;
            }
        } else if (resource.Type == ZEL_RESOURCE_IO) {
            command |= 0x1;
            bars[slot] = (u32)resource.Address | 0x1;
            if (wide) {
                if (slot + 1 <= 5)
                    bars[slot + 1] = 0;
                slot++;
            }
        } else {
            bars[slot] = 0;
        }
    }
    image->Command = command;
    memcpy(image->BaseAddresses, bars, sizeof(bars));
    return ZEL_SUCCESS;
}
