// Finding the OS network driver of a device and its network interface: the
// PCI driver directories of sysfs, the interfaces of the net class and the
// drivers' own answer (ethtool driver information) about their bus address;
// the interface name handed to callers; and the driverless connection, one
// datagram socket per adapter.
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>

#include <string>
#include <vector>

#include "device_context.h"
#include "netdriver.h"
#include "netdriver_internal.h"
#include "os_platform.h"
#include "os_settings.h"
#include "zel_debug.h"

namespace zel::os {

std::string PciAddressText(const DEVICE_LOCATION &location)
{
    char text[32];
    snprintf(text, sizeof(text), "%04x:%02x:%02x.%01x", location.Segment, location.Bus, ZEL_LOCATION_DEVICE(location),
             ZEL_LOCATION_FUNCTION(location));
    return text;
}

std::string SysfsShown(const std::string &path)
{
    const std::string &root = Settings().sysfs_root;
    return root.empty() || root.back() == '/' ? root + path : root + "/" + path;
}

bool ListDirectory(const std::string &path, std::vector<std::string> *names)
{
    return CurrentSysfs().List(path, names);
}

bool DirectoryExists(const std::string &path)
{
    std::vector<std::string> names;
    return ListDirectory(path, &names);
}

const char *StatusText(STATUS_CODE status)
{
    const char *text = ZelGetStatusCodeDescription(status);
    return text ? text : "Unknown status";
}

STATUS_CODE CopyText(char *buffer, u64 size, const std::string &text)
{
    ZelStringCopySafe(buffer, size, text.c_str(), text.size() + 1);
    // The terminator needs room too: a cut text is never a success.
    return size > text.size() ? ZEL_SUCCESS : ZEL_NOT_ENOUGH_SPACE;
}

Socket::Socket() : descriptor_(CurrentNetworkDriverTransport().Socket(AF_INET, SOCK_DGRAM, 0))
{
    if (descriptor_ == 0) { // never keep the standard input as the request socket
        CurrentNetworkDriverTransport().Close(0);
        descriptor_ = -1;
        errno = EBADF;
    }
}

Socket::~Socket()
{
    if (descriptor_ > 0)
        CurrentNetworkDriverTransport().Close(descriptor_);
}

int SendInterfaceRequest(int descriptor, const char *interface_name, unsigned long request, ZEL_INTERFACE_REQUEST *record)
{
    memset(record->Name, 0, sizeof(record->Name));
    if (interface_name)
        strncpy(record->Name, interface_name, sizeof(record->Name) - 1);
    errno = 0;
    if (CurrentNetworkDriverTransport().Ioctl(descriptor, request, record) == 0)
        return 0;
    return errno ? errno : EIO;
}

int SendEthtool(int descriptor, const char *interface_name, void *command)
{
    ZEL_INTERFACE_REQUEST record = {};
    record.Data = command;
    return SendInterfaceRequest(descriptor, interface_name, ZEL_SIOCETHTOOL, &record);
}

int QueryDriverInfo(int descriptor, const char *interface_name, ZEL_DRIVER_INFO *info)
{
    memset(info, 0, sizeof(*info));
    info->Command = ZEL_ETHTOOL_GET_DRIVER_INFO;
    const int error = SendEthtool(descriptor, interface_name, info);
    // The driver's texts are used as strings: never past their fields.
    info->Driver[sizeof(info->Driver) - 1] = '\0';
    info->Version[sizeof(info->Version) - 1] = '\0';
    info->FirmwareVersion[sizeof(info->FirmwareVersion) - 1] = '\0';
    info->BusInfo[sizeof(info->BusInfo) - 1] = '\0';
    info->ExpansionRomVersion[sizeof(info->ExpansionRomVersion) - 1] = '\0';
    return error;
}

int QueryDriverInfo(const std::string &interface_name, ZEL_DRIVER_INFO *info)
{
    Socket socket;
    if (!socket.open())
        return errno ? errno : EIO;
    return QueryDriverInfo(socket.descriptor(), interface_name.c_str(), info);
}

bool SameLocation(const DEVICE_LOCATION &a, const DEVICE_LOCATION &b)
{
    return a.Bus == b.Bus && a.DeviceFunction == b.DeviceFunction && a.Segment == b.Segment;
}

} // namespace zel::os

using namespace zel::os;

namespace {

constexpr u32 kOs = ZEL_DEBUG_OS;
constexpr const char *kDriversDirectory = "bus/pci/drivers";
constexpr const char *kNetClassDirectory = "class/net";
constexpr u32 kGuessedInterfaces = 128;

bool Hidden(const std::string &name)
{
    return name.empty() || name[0] == '.';
}

void CopyInterfaceName(char *interface_name, const std::string &name)
{
    memset(interface_name, 0, ZEL_INTERFACE_NAME_SIZE);
    strncpy(interface_name, name.c_str(), ZEL_INTERFACE_NAME_SIZE - 1);
}

} // namespace

STATUS_CODE _ZelOsSpecFindBaseDriverName(DEVICE_LOCATION location, char *buffer, u64 size)
{
    if (!buffer) {
        ZelMaskedDebugPrint(kOs, "_ZelOsSpecFindBaseDriverName: Destination buffer is NULL!\n");
        return ZEL_INVALID_PARAMETER;
    }
    if (size == 0) {
        ZelMaskedDebugPrint(kOs, "_ZelOsSpecFindBaseDriverName: Buffer size is 0!\n");
        return ZEL_INVALID_PARAMETER;
    }
    std::vector<std::string> drivers;
    if (!ListDirectory(kDriversDirectory, &drivers)) {
        ZelMaskedDebugPrint(kOs, "_ZelOsSpecFindBaseDriverName: Cannot open %s directory!\n",
                            SysfsShown(kDriversDirectory).c_str());
        return ZEL_PCI_CONFIG_NOT_AVAILABLE;
    }
    const std::string address = PciAddressText(location);
    STATUS_CODE result = ZEL_UNKNOWN_BASE_DRIVER;
    for (const std::string &driver : drivers) {
        std::vector<std::string> entries;
        // Files of the directory (and drivers that cannot be read) are skipped.
        if (Hidden(driver) || !ListDirectory(std::string(kDriversDirectory) + "/" + driver, &entries))
            continue;
        for (const std::string &entry : entries) {
            if (!Hidden(entry) && entry == address)
                result = CopyText(buffer, size, driver);
        }
        if (result == ZEL_SUCCESS)
            break;
    }
    return result;
}

u8 _ZelIsBaseDriverAvailable(const DEVICE_LOCATION *location)
{
    if (!location) {
        ZelMaskedDebugPrint(kOs, "_ZelIsBaseDriverAvailable: PciDevice is NULL\n");
        return 0;
    }
    char name[ZEL_BASE_DRIVER_NAME_SIZE] = {};
    const STATUS_CODE status = _ZelOsSpecFindBaseDriverName(*location, name, sizeof(name));
    if (status == ZEL_SUCCESS)
        return 1;
    ZelMaskedDebugPrint(kOs, "_ZelIsBaseDriverAvailable: Cannot find base driver name - %s\n", StatusText(status));
    return 0;
}

u8 _ZelIsBaseDriverBinded(DEVICE_LOCATION location, const char *driver_name)
{
    if (!driver_name) {
        ZelMaskedDebugPrint(kOs, "_ZelIsBaseDriverBinded: BaseDriverName is NULL!\n");
        return 0;
    }
    if (!*driver_name)
        return 0;
    const std::string name = driver_name;
    const std::string address = PciAddressText(location);
    if (DirectoryExists("module/" + name + "/drivers/pci:" + name + "/" + address))
        return 1;
    // A driver whose module has another name (or is built in) shows its
    // devices in its own driver directory only.
    return DirectoryExists(std::string(kDriversDirectory) + "/" + name + "/" + address) ? 1 : 0;
}

STATUS_CODE _ZelOsSpecGetDeviceLocationFromInterfaceName(const char *interface_name, DEVICE_LOCATION *location)
{
    if (!interface_name || !*interface_name) {
        ZelMaskedDebugPrint(kOs,
                            "_ZelOsSpecGetDeviceLocationFromInterfaceName: Interface name is NULL or empty!\n");
        return ZEL_INVALID_PARAMETER;
    }
    if (!location)
        return ZEL_INVALID_PARAMETER;
    Socket socket;
    if (!socket.open()) {
        ZelMaskedDebugPrint(kOs, "_ZelOsSpecGetDeviceLocationFromInterfaceName: Cannot open socket, errno %d\n",
                            errno);
        return ZEL_DRIVER_CONNECTION_FAILED;
    }
    ZEL_DRIVER_INFO info;
    const int error = QueryDriverInfo(socket.descriptor(), interface_name, &info);
    if (error != 0) {
        ZelMaskedDebugPrint(kOs, "_ZelOsSpecGetDeviceLocationFromInterfaceName: base driver ioctl error - errno %d\n",
                            error);
        return ZEL_PCI_INVALID_SLOT;
    }
    ZelMaskedDebugPrint(kOs, "_ZelOsSpecGetDeviceLocationFromInterfaceName: bus info string: '%s'\n", info.BusInfo);
    unsigned segment = 0, bus = 0, device = 0, function = 0;
    const int found = sscanf(info.BusInfo, "%x:%x:%x.%x", &segment, &bus, &device, &function);
    if (found < 1) {
        ZelMaskedDebugPrint(kOs, "_ZelOsSpecGetDeviceLocationFromInterfaceName: parsing BusInfo error - errno %d\n",
                            errno);
        return ZEL_PCI_INVALID_SLOT;
    }
    location->Bus = (u8)bus;
    location->DeviceFunction = ZEL_LOCATION_DEVICE_FUNCTION(device, function);
    location->Segment = (u8)segment;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelOsSpecFindInterfaceNameFromSysFs(DEVICE_LOCATION location, const char *driver_name,
                                                 char *interface_name)
{
    if (!interface_name) {
        ZelMaskedDebugPrint(kOs, "_ZelOsSpecFindInterfaceNameFromSysFs: InterfaceName is NULL!\n");
        return ZEL_INVALID_PARAMETER;
    }
    // The driver's directory of the device lists the interface it made.
    const std::string net = std::string(kDriversDirectory) + "/" + (driver_name ? driver_name : "") + "/" +
                            PciAddressText(location) + "/net";
    std::vector<std::string> entries;
    if (ListDirectory(net, &entries)) {
        for (const std::string &entry : entries) {
            if (Hidden(entry) || !DirectoryExists(net + "/" + entry))
                continue;
            CopyInterfaceName(interface_name, entry);
            break;
        }
        if (interface_name[0]) {
            ZelMaskedDebugPrint(kOs, "_ZelOsSpecFindInterfaceNameFromSysFs: Found interface name '%s' in the path '%s'\n",
                                interface_name, SysfsShown(net).c_str());
            return ZEL_SUCCESS;
        }
        ZelMaskedDebugPrint(kOs, "_ZelOsSpecFindInterfaceNameFromSysFs: Didn't found interface name in the path '%s'\n",
                            SysfsShown(net).c_str());
    } else {
        ZelMaskedDebugPrint(kOs, "_ZelOsSpecFindInterfaceNameFromSysFs: Cannot open interface path: '%s'\n",
                            SysfsShown(net).c_str());
    }

    // Otherwise every interface of the net class is asked for its bus address.
    const std::string shown = SysfsShown(kNetClassDirectory);
    if (!ListDirectory(kNetClassDirectory, &entries)) {
        ZelMaskedDebugPrint(kOs, "_ZelOsSpecFindInterfaceNameFromSysFs: Cannot open net class path: '%s'\n",
                            shown.c_str());
        memset(interface_name, 0, ZEL_INTERFACE_NAME_SIZE);
        return ZEL_INTERFACE_NAME_NOT_FOUND;
    }
    for (const std::string &entry : entries) {
        if (Hidden(entry) || !DirectoryExists(std::string(kNetClassDirectory) + "/" + entry))
            continue;
        CopyInterfaceName(interface_name, entry);
        DEVICE_LOCATION found = location;
        const STATUS_CODE status = _ZelOsSpecGetDeviceLocationFromInterfaceName(interface_name, &found);
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kOs,
                                "_ZelOsSpecFindInterfaceNameFromSysFs: Cannot get device location for interface '%s' "
                                "in path '%s' - error '0x%x'\n",
                                interface_name, shown.c_str(), status);
            continue;
        }
        if (SameLocation(found, location)) {
            ZelMaskedDebugPrint(kOs, "_ZelOsSpecFindInterfaceNameFromSysFs: Found interface name '%s' in the path '%s'\n",
                                interface_name, shown.c_str());
            return ZEL_SUCCESS;
        }
    }
    ZelMaskedDebugPrint(kOs, "_ZelOsSpecFindInterfaceNameFromSysFs: Didn't found interface name in the path '%s'\n",
                        shown.c_str());
    memset(interface_name, 0, ZEL_INTERFACE_NAME_SIZE);
    return ZEL_INTERFACE_NAME_NOT_FOUND;
}

STATUS_CODE _ZelOsSpecGuessInterfaceName(DEVICE_LOCATION location, const char *, char *interface_name)
{
    if (!interface_name) {
        ZelMaskedDebugPrint(kOs, "_ZelOsSpecGuessInterfaceName: InterfaceName is NULL\n");
        return ZEL_STATUS_NOT_SET;
    }
    for (u32 n = 0; n < kGuessedInterfaces; n++) {
        char name[ZEL_INTERFACE_NAME_SIZE];
        snprintf(name, sizeof(name), "eth%u", n);
        DEVICE_LOCATION found = location;
        if (_ZelOsSpecGetDeviceLocationFromInterfaceName(name, &found) == ZEL_SUCCESS && SameLocation(found, location)) {
            CopyInterfaceName(interface_name, name);
            return ZEL_SUCCESS;
        }
    }
    memset(interface_name, 0, ZEL_INTERFACE_NAME_SIZE);
    return ZEL_UNKNOWN_BASE_DRIVER;
}

STATUS_CODE _ZelOsSpecFindInterfaceName(DEVICE_LOCATION location, const char *driver_name, char *interface_name)
{
    if (!interface_name) {
        ZelMaskedDebugPrint(kOs, "_ZelOsSpecFindInterfaceName: InterfaceName is NULL!\n");
        return ZEL_INVALID_PARAMETER;
    }
    STATUS_CODE status = _ZelOsSpecFindInterfaceNameFromSysFs(location, driver_name, interface_name);
    if (status == ZEL_SUCCESS)
        return ZEL_SUCCESS;
    ZelMaskedDebugPrint(kOs, "_ZelOsSpecFindInterfaceName: Cannot find interface name via sysfs - %s\n",
                        StatusText(status));
    status = _ZelOsSpecGuessInterfaceName(location, driver_name, interface_name);
    if (status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kOs, "_ZelOsSpecFindInterfaceName: Cannot guess interface name - %s\n",
                            StatusText(status));
    return status;
}

STATUS_CODE ZelGetDeviceConnectionName(const DEVICE_LOCATION *location, char *buffer, u32 *size)
{
    if (!size || !location)
        return ZEL_INVALID_PARAMETER;
    char driver[ZEL_BASE_DRIVER_NAME_SIZE] = {};
    STATUS_CODE status = _ZelOsSpecFindBaseDriverName(*location, driver, sizeof(driver));
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kOs, "ZelGetDeviceConnectionName: Cannot read base driver name - %s\n",
                            StatusText(status));
        return status;
    }
    char name[ZEL_INTERFACE_NAME_SIZE] = {};
    status = _ZelOsSpecFindInterfaceName(*location, driver, name);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kOs, "ZelGetDeviceConnectionName: Cannot read interface name - %s\n", StatusText(status));
        return status;
    }
    const u32 length = (u32)strlen(name);
    // The terminator needs room too: a size equal to the length is too small.
    if (*size <= length) {
        if (buffer)
            ZelStringCopySafe(buffer, *size, name, length + 1);
        *size = length;
        return ZEL_NOT_ENOUGH_SPACE;
    }
    if (!buffer)
        return ZEL_INVALID_PARAMETER;
    ZelStringCopySafe(buffer, *size, name, length + 1);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelConnectToBaseDriver(ADAPTER_STRUCTURE *adapter)
{
    if (!_ZelIsAdapterStructureValid(adapter, __FILE__, __LINE__)) {
        ZelMaskedDebugPrint(kOs, "_ZelConnectToBaseDriver: Connection to base driver failed - adapter handle is not "
                                 "correct\n");
        return ZEL_INVALID_ADAPTER_HANDLE;
    }
    const DEVICE_LOCATION &location = adapter->Location;
    if (!_ZelIsBaseDriverAvailable(&location)) {
        ZelMaskedDebugPrint(kOs, "_ZelConnectToBaseDriver: WARNING - Base driver is not available for %d/%d/%d.%d\n",
                            location.Bus, ZEL_LOCATION_DEVICE(location), ZEL_LOCATION_FUNCTION(location),
                            location.Segment);
        // No driver owns the device: there is nobody to connect to, and the
        // open goes on without the connection (or fails when it needs one).
        adapter->BaseDriverDescriptor = -1;
        return ZEL_DRIVER_CONNECTION_FAILED;
    }
    Socket socket;
    if (!socket.open()) {
        ZelMaskedDebugPrint(kOs, "_ZelConnectToBaseDriver: Connection to base driver failed, errno: %#x\n", errno);
        adapter->BaseDriverDescriptor = -1;
        return ZEL_DRIVER_CONNECTION_FAILED;
    }
    adapter->BaseDriverDescriptor = socket.release();
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelDisconnectFromBaseDriver(ADAPTER_STRUCTURE *adapter)
{
    if (!_ZelIsAdapterStructureValid(adapter, __FILE__, __LINE__)) {
        ZelMaskedDebugPrint(kOs, "_ZelDisconnectFromBaseDriver: Disconnection to base driver failed - adapter handle "
                                 "is not correct\n");
        return ZEL_INVALID_ADAPTER_HANDLE;
    }
    if (adapter->BaseDriverDescriptor > 0) {
        if (CurrentNetworkDriverTransport().Close(adapter->BaseDriverDescriptor) != 0)
            ZelMaskedDebugPrint(kOs, "_ZelDisconnectFromBaseDriver: Disconnecting from base driver failed - errno: %#x\n",
                                errno);
    }
    adapter->BaseDriverDescriptor = -1;
    return ZEL_SUCCESS;
}
