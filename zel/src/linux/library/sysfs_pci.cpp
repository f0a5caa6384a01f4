// PCI through the kernel's device file system: configuration files, the
// device directory as bus scan, device enabling and physical slot numbers.
#include <ctype.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "os_platform.h"
#include "os_settings.h"
#include "pci_internal.h"
#include "pci_os_road.h"
#include "zel_debug.h"
#include "zel_pci.h"

using zel::os::CurrentSysfs;
using zel::os::SysfsFile;

namespace {

const char kDevicesDirectory[] = "bus/pci/devices";
const char kSlotsDirectory[] = "bus/pci/slots";

std::string DevicePath(const DEVICE_LOCATION &location)
{
    char name[64];
    snprintf(name, sizeof(name), "%s/%04x:%02x:%02x.%x", kDevicesDirectory, location.Segment, location.Bus,
             ZEL_LOCATION_DEVICE(location), ZEL_LOCATION_FUNCTION(location));
    return name;
}

std::string ConfigPath(const DEVICE_LOCATION &location)
{
    return DevicePath(location) + "/config";
}

// The path as a message shows it, with the file system's root.
std::string Shown(const std::string &path)
{
    return zel::os::Settings().sysfs_root + "/" + path;
}

// The open configuration file when it holds the bytes [offset, offset + length).
std::unique_ptr<SysfsFile> OpenHolding(const DEVICE_LOCATION &location, bool write, u64 offset, u64 length)
{
    std::unique_ptr<SysfsFile> file = CurrentSysfs().Open(ConfigPath(location), write);
    u64 size = 0;
    if (!file || !file->Size(&size) || size < offset + length)
        return nullptr;
    return file;
}

} // namespace

STATUS_CODE _ZelOSReadPciConfig32Sysfs(DEVICE_LOCATION location, u32 dword_index, u32 *value)
{
    if (!value)
        return ZEL_INVALID_PARAMETER;
    *value = 0;
    std::unique_ptr<SysfsFile> file = OpenHolding(location, false, (u64)dword_index * 4, 4);
    u32 read = 0;
    if (!file || file->ReadAt((u64)dword_index * 4, &read, 4) != 4)
        return ZEL_PCI_INVALID_SLOT;
    *value = read;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelOSWritePciConfig32Sysfs(DEVICE_LOCATION location, u32 dword_index, u32 value)
{
    std::unique_ptr<SysfsFile> file = OpenHolding(location, true, (u64)dword_index * 4, 4);
    if (!file || file->WriteAt((u64)dword_index * 4, &value, 4) != 4)
        return ZEL_PCI_INVALID_SLOT;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelOSReadPciConfigSpaceSysfs(DEVICE_LOCATION location, u32 *buffer, u32 dword_count)
{
    if (!buffer || dword_count == 0)
        return ZEL_INVALID_PARAMETER;
    buffer[0] = 0;
    std::unique_ptr<SysfsFile> file = OpenHolding(location, false, 0, (u64)dword_count * 4);
    if (!file || file->ReadAt(0, buffer, (size_t)dword_count * 4) != (long)dword_count * 4)
        return ZEL_PCI_INVALID_SLOT;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelOSReadPciConfig8Sysfs(DEVICE_LOCATION location, u32 offset, u8 *value)
{
    if (!value)
        return ZEL_INVALID_PARAMETER;
    *value = 0;
    std::unique_ptr<SysfsFile> file = OpenHolding(location, false, offset, 1);
    if (!file || file->ReadAt(offset, value, 1) != 1)
        return ZEL_PCI_INVALID_SLOT;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelOSWritePciConfig8Sysfs(DEVICE_LOCATION location, u32 offset, u8 value)
{
    std::unique_ptr<SysfsFile> file = OpenHolding(location, true, offset, 1);
    if (!file || file->WriteAt(offset, &value, 1) != 1)
        return ZEL_PCI_INVALID_SLOT;
    return ZEL_SUCCESS;
}

namespace {

// A device directory's name, "ssss:bb:dd.f" with up to four, two, two and
// eight hexadecimal digits: true with its four numbers. (Every scan reads
// the whole directory, so this stays cheaper than a formatted read.)
bool ParseDeviceName(const std::string &name, unsigned fields[4])
{
    static const struct {
        size_t digits;
        char after;
    } kFields[] = {{4, ':'}, {2, ':'}, {2, '.'}, {8, '\0'}};
    size_t at = 0;
    for (int i = 0; i < 4; i++) {
        unsigned value = 0;
        size_t digits = 0;
        for (; digits < kFields[i].digits && at < name.size() && isxdigit((unsigned char)name[at]); digits++, at++) {
            const char c = (char)tolower((unsigned char)name[at]);
            value = value * 16 + (unsigned)(c <= '9' ? c - '0' : c - 'a' + 10);
        }
        if (digits == 0)
            return false;
        if (kFields[i].after ? at >= name.size() || name[at++] != kFields[i].after : at != name.size())
            return false;
        fields[i] = value;
    }
    return true;
}

// The functions the device directory names, in its order; false when it
// cannot be read.
bool ListedLocations(std::vector<DEVICE_LOCATION> *locations)
{
    std::vector<std::string> names;
    if (!CurrentSysfs().List(kDevicesDirectory, &names))
        return false;
    for (const std::string &name : names) {
        if (name.empty() || name[0] == '.')
            continue;
        unsigned fields[4];
        if (!ParseDeviceName(name, fields))
            continue;
        const unsigned segment = fields[0], bus = fields[1], device = fields[2], function = fields[3];
        if (bus > 0xFF || device > 31 || function > 7)
            continue;
        // A location holds the segment's low byte only; a higher segment would
        // alias a device of a low one, so it is left out.
        if (segment > 0xFF) {
            ZelMaskedDebugPrint(ZEL_DEBUG_BUS_SCAN, "Skipping %s: segment beyond the location's range\n", name.c_str());
            continue;
        }
        DEVICE_LOCATION location = {};
        location.Bus = (u8)bus;
        location.DeviceFunction = ZEL_LOCATION_DEVICE_FUNCTION(device, function);
        location.Segment = (u8)segment;
        locations->push_back(location);
    }
    return true;
}

} // namespace

STATUS_CODE _ZelReadPciDeviceSysfs(DEVICE_LOCATION *locations, u32 capacity, u32 *found)
{
    zel::pci::ScanRecorder recorder(locations, capacity, found);
    std::vector<DEVICE_LOCATION> listed;
    if (!ListedLocations(&listed))
        return ZEL_OS_INIT_FAILED;
    for (const DEVICE_LOCATION &location : listed) {
        if (!recorder.Add(location))
            break;
    }
    return ZEL_SUCCESS;
}

u8 _ZelSysfsPciSegments(u8 segments[ZEL_PCI_SCAN_SEGMENTS])
{
    std::vector<DEVICE_LOCATION> listed;
    if (!segments || !ListedLocations(&listed))
        return 0;
    for (const DEVICE_LOCATION &location : listed) {
        if (location.Segment < ZEL_PCI_SCAN_SEGMENTS)
            segments[location.Segment] = 1;
    }
    return 1;
}

namespace {

// The enable file of a device without a bound OS driver: "enable", else the
// older "enabled". Answers 0 with *skip set when a driver is bound.
STATUS_CODE EnableFile(const DEVICE_LOCATION &location, std::string *path, bool *skip)
{
    const std::string directory = DevicePath(location);
    std::vector<std::string> entries;
    *skip = false;
    if (CurrentSysfs().List(directory, &entries)) {
        for (const std::string &entry : entries) {
            // "driver" is the link to a bound driver ("driver_override" is not one).
            if (entry == "driver") {
                *skip = true;
                return ZEL_SUCCESS;
            }
        }
    }
    for (const char *name : {"enable", "enabled"}) {
        const std::string candidate = directory + "/" + name;
        if (CurrentSysfs().Accessible(candidate, true)) {
            *path = candidate;
            return ZEL_SUCCESS;
        }
    }
    return ZEL_PCI_CONFIG_NOT_AVAILABLE;
}

bool WriteText(const std::string &path, const char *text)
{
    std::unique_ptr<SysfsFile> file = CurrentSysfs().Open(path, true);
    const size_t length = strlen(text);
    return file && file->WriteAt(0, text, length) == (long)length;
}

} // namespace

STATUS_CODE _ZelOsPciDeviceEnableSysfs(DEVICE_LOCATION location)
{
    std::string path;
    bool skip;
    const STATUS_CODE status = EnableFile(location, &path, &skip);
    if (skip) {
        ZelMaskedDebugPrint(ZEL_DEBUG_OS, "_ZelOsPciDeviceEnableSysfs: Detected system driver - skipping device "
                                          "enabling through sysfs\n");
        return ZEL_SUCCESS;
    }
    if (status != ZEL_SUCCESS) {
        const std::string shown = Shown(DevicePath(location));
        ZelMaskedDebugPrint(ZEL_DEBUG_INIT,
                            "_ZelOsPciDeviceEnableSysfs: Could not enable device through sysfs (%s/enable and "
                            "%s/enabled not available)\n",
                            shown.c_str(), shown.c_str());
        return status;
    }
    ZelMaskedDebugPrint(ZEL_DEBUG_OS, "_ZelOsPciDeviceEnableSysfs: Enabling device through sysfs\n");
    errno = 0;
    if (!WriteText(path, "1")) {
        const std::string command = "write 1 to " + Shown(path);
        ZelMaskedDebugPrint(ZEL_DEBUG_OS, "_ZelOsPciDeviceEnableSysfs: Command '%s' failed - errno: %s\n",
                            command.c_str(), strerror(errno));
        return ZEL_PCI_CONFIG_NOT_AVAILABLE;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelOsPciDeviceDisableSysfs(DEVICE_LOCATION location)
{
    std::string path;
    bool skip;
    const STATUS_CODE status = EnableFile(location, &path, &skip);
    if (skip) {
        ZelMaskedDebugPrint(ZEL_DEBUG_INIT, "Detected system driver - skipping device disabling through sysfs\n");
        return ZEL_SUCCESS;
    }
    if (status == ZEL_SUCCESS) {
        ZelMaskedDebugPrint(ZEL_DEBUG_INIT, "Disabling device through sysfs\n");
        if (WriteText(path, "0"))
            return ZEL_SUCCESS;
    }
    ZelMaskedDebugPrint(ZEL_DEBUG_INIT, "Could not disable device through sysfs\n");
    return ZEL_PCI_CONFIG_NOT_AVAILABLE;
}

u32 ZelGetPhysicalSlotNumber(const DEVICE_LOCATION *location)
{
    if (!location)
        return ZEL_NO_SLOT_AVAILABLE;
    std::vector<std::string> names;
    if (!CurrentSysfs().List(kSlotsDirectory, &names)) {
        ZelMaskedDebugPrint(ZEL_DEBUG_OS, "Error: Could not open slots directory\n");
        return ZEL_NO_SLOT_AVAILABLE;
    }
    for (const std::string &name : names) {
        if (name.empty() || name[0] == '.')
            continue;
        const std::string path = std::string(kSlotsDirectory) + "/" + name + "/address";
        if (Shown(path).size() > 1023) {
            ZelMaskedDebugPrint(ZEL_DEBUG_OS, "Error: Too long slots directory\n");
            break;
        }
        std::unique_ptr<SysfsFile> file = CurrentSysfs().Open(path, false);
        if (!file) {
            ZelMaskedDebugPrint(ZEL_DEBUG_OS, "Error: Could not open slot file\n");
            continue;
        }
        char line[17] = {};
        const long length = file->ReadAt(0, line, 16);
        if (length <= 0) {
            ZelMaskedDebugPrint(ZEL_DEBUG_OS, "Error: Could not read slot file to buffer\n");
            break;
        }
        line[length] = '\0';
        unsigned segment, bus, device;
        if (sscanf(line, "%x:%x:%x", &segment, &bus, &device) < 3) {
            ZelMaskedDebugPrint(ZEL_DEBUG_OS, "Error: Incorrect slot file structure\n");
            break;
        }
        if (segment == location->Segment && bus == location->Bus && device == ZEL_LOCATION_DEVICE(*location))
            return (u32)strtoul(name.c_str(), nullptr, 0);
    }
    return ZEL_NO_SLOT_AVAILABLE;
}
