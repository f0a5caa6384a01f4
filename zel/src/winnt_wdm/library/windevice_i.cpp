// The network-driver operations on Windows and the adapter binding over
// them. An adapter's LAN driver is found through its element of the NDIS LAN
// interface class (its network configuration ID names the NDIS device); its
// private stop and start requests travel as OID queries, with its WMI
// methods in root\wmi as the second road. An exclusive open marks the
// adapter in use in the kernel driver and stops the LAN driver; the close
// undoes both.
#include "windevice_i.h"

#include <stdio.h>
#include <string.h>

#include "adapter_os.h"
#include "netdriver.h"
#include "windevice_host.h"
#include "winnt_os.h"
#include "zel_debug.h"
#include "zel_pci.h"

using zel::winnt::Handle;
using zel::winnt::kClosedHandle;

namespace {

constexpr u32 kNet = 0x4000;
constexpr u32 kOpen = 0x200;
constexpr u32 kClose = 0x400;
constexpr u32 kTextBytes = 260;
constexpr u32 kPathBytes = 1024;
constexpr u32 kValueBytes = 256;
constexpr u32 kObjectPathChars = 259;
// The kernel driver's answer for a device it does not serve.
constexpr STATUS_CODE kDeviceNotSupportedByDriver = 0xC86A8029u;

// Copies a text into a buffer of size bytes, cut to fit and terminated.
void CopyText(char *buffer, u32 size, const char *text)
{
    if (!buffer || size == 0)
        return;
    const size_t length = strnlen(text, size - 1);
    memcpy(buffer, text, length);
    buffer[length] = 0;
}

// The location's instance ID as a terminated text.
void InstanceIdOf(const DEVICE_LOCATION &location, char (&id)[ZEL_LOCATION_INSTANCE_ID_BYTES])
{
    memcpy(id, location.InstanceId, sizeof(id));
    id[sizeof(id) - 1] = 0;
}

void LowerAscii(char *text)
{
    for (; *text; text++)
        if (*text >= 'A' && *text <= 'Z')
            *text = (char)(*text - 'A' + 'a');
}

// The element of the list whose instance ID is "PCI\\" and the given one,
// letter case aside: 0 with its index, 1 at the end of the list.
STATUS_CODE _ZelFindDeviceInfoByInstanceId(const char *instance_id, u32 instance_id_size, Handle list, u32 *index)
{
    zel::winnt::LanClassDevices &devices = zel::winnt::CurrentLanClassDevices();
    char wanted[kTextBytes];
    const size_t length = strnlen(instance_id, instance_id_size < 255 ? instance_id_size : 255);
    memcpy(wanted, "PCI\\", 4);
    memcpy(wanted + 4, instance_id, length);
    wanted[4 + length] = 0;
    LowerAscii(wanted);
    char id[kTextBytes];
    for (u32 at = 0; devices.HasElement(list, at); at++) {
        memset(id, 0, sizeof(id));
        if (!devices.InstanceId(list, at, id, sizeof(id)))
            continue;
        id[sizeof(id) - 1] = 0;
        LowerAscii(id);
        if (strcmp(id, wanted) == 0) {
            *index = at;
            return ZEL_SUCCESS;
        }
    }
    return 1;
}

STATUS_CODE ReadDriverRegistryValueString(Handle list, u32 index, const char *name, u32 size, char *buffer)
{
    memset(buffer, 0, size);
    u32 bytes = size;
    const long answer = zel::winnt::CurrentLanClassDevices().DriverKeyValue(list, index, name, buffer, &bytes);
    ZelMaskedDebugPrint(kNet, "_ZelReadDriverRegistryValueString: RegQuaeryValueEx returned %x\n", (unsigned)answer);
    buffer[size - 1] = 0; // a value without its end is cut at the buffer's
    const STATUS_CODE status = answer == 0 ? ZEL_SUCCESS : ZEL_ADAPTER_INIT_FAILED;
    ZelMaskedDebugPrint(kNet, "_ZelReadDriverRegistryValueString: returning %x\n", status);
    return status;
}

// An OID query; *reached tells whether a device of the LAN driver answered
// it at all (a device that opens nowhere counts as success to the caller of
// the query, but not as a LAN driver that was reached).
STATUS_CODE IssueOid(ADAPTER_STRUCTURE *adapter, const char *name, u32 oid, u32 *answer, bool *reached)
{
    zel::winnt::NetworkDevices &devices = zel::winnt::CurrentNetworkDevices();
    u64 value = 0;
    STATUS_CODE status = ZEL_SUCCESS;
    *reached = false;
    char id[ZEL_LOCATION_INSTANCE_ID_BYTES];
    InstanceIdOf(adapter->Location, id);
    const char *device_name = name ? name : "";
    Handle device = kClosedHandle;
    if (id[0]) {
        char netcfg[kTextBytes] = {};
        if (_ZelGetAdapterNetCfgInstanceFromRegistry(id, sizeof(id), netcfg, sizeof(netcfg), nullptr, 0, nullptr,
                                                     0) == ZEL_SUCCESS) {
            char path[264];
            snprintf(path, sizeof(path), "\\\\.\\%s", netcfg);
            ZelMaskedDebugPrint(kNet, "Opening driver with string '%s'.\n", path);
            device = devices.OpenDevice(path);
        }
    }
    if (device == kClosedHandle) {
        ZelMaskedDebugPrint(kNet, "Driver FAILED to open using GUID, code %d.\n", (int)devices.LastError());
        status = ZEL_INVALID_DRIVER_HANDLE;
        if (device_name[0]) {
            ZelMaskedDebugPrint(kNet, "Driver Name: '%s'\n", device_name);
            device = devices.OpenDevice(device_name);
        }
    }
    if (device == kClosedHandle) {
        ZelMaskedDebugPrint(kNet, "Driver FAILED to open using name, code %d.\n", (int)devices.LastError());
        ZelMaskedDebugPrint(kNet, "DriverName is nothing. Returning success on driver stop\n");
        status = ZEL_SUCCESS;
    } else {
        status = ZEL_SUCCESS;
        bool answered = devices.Control(device, zel::winnt::kNdisQueryGlobalStats, &oid, 4, &value, 8);
        if (!answered) {
            ZelMaskedDebugPrint(kNet,
                                "_ZelIssueWindowsOid: DeviceIoControl Ist method Failed Error %d, OID: 0x%x sizeof "
                                "output buffer %d\n",
                                (int)devices.LastError(), oid, 8);
            status = ZEL_IOCTL_FAILED;
            char private_name[256] = "\\\\.\\";
            const u32 name_oid = zel::winnt::kLanDeviceNameOid;
            if (!devices.Control(device, zel::winnt::kNdisQueryGlobalStats, &name_oid, 4, private_name + 4,
                                 sizeof(private_name) - 4)) {
                ZelMaskedDebugPrint(kNet,
                                    "_ZelIssueWindowsOid: DeviceIoControl Failed Error %d, OID: 0x%xm sizeof output "
                                    "buffer %d\n",
                                    (int)devices.LastError(), name_oid, 8);
            } else {
                private_name[sizeof(private_name) - 1] = 0; // a name without its end stays in the buffer
                const Handle control = devices.OpenDevice(private_name);
                if (control == kClosedHandle) {
                    ZelMaskedDebugPrint(kNet, "Driver FAILED to open code %d.\n", (int)devices.LastError());
                    status = ZEL_INVALID_DRIVER_HANDLE;
                } else {
                    auto *info = (zel::winnt::OID_INFO *)ZelAllocateMemory(sizeof(zel::winnt::OID_INFO));
                    if (!info) {
                        ZelMaskedDebugPrint(kNet, "Unable to allocate memory for OID_INFO.\n");
                        status = ZEL_NOT_ENOUGH_SPACE;
                    } else {
                        memset(info, 0, sizeof(*info));
                        info->Oid = oid;
                        if (devices.Control(control, zel::winnt::kLanPrivateControl, info, sizeof(*info), info,
                                            sizeof(*info))) {
                            memcpy(&value, info->Answer, sizeof(value));
                            status = ZEL_SUCCESS;
                            answered = true;
                        } else {
                            ZelMaskedDebugPrint(kNet,
                                                "_ZelIssueWindowsOid: DeviceIoControl Failed Error %d, OID: 0x%xm "
                                                "sizeof output buffer %d\n",
                                                (int)devices.LastError(), oid, 8);
                            status = ZEL_IOCTL_FAILED;
                        }
                        ZelFreeMemory(info);
                    }
                    devices.CloseDevice(control);
                }
            }
        }
        if (answered) {
            ZelMaskedDebugPrint(kNet, "_ZelIssueWindowsOid: Success in oid call\n");
            if (answer)
                *answer = (u32)value;
            *reached = true;
        }
        devices.CloseDevice(device);
    }
    if (!id[0] && !device_name[0]) {
        status = ZEL_SUCCESS;
        ZelMaskedDebugPrint(kNet, "DriverName is nothing. Returning success on driver stop\n");
    }
    return status;
}

// Stops or starts the LAN driver: its private request first, its WMI method
// when the request fails or reaches no device of the driver.
STATUS_CODE StopOrStart(ADAPTER_STRUCTURE *adapter, OsDeviceDetails *details, bool stop)
{
    bool reached = false;
    STATUS_CODE status = IssueOid(adapter, details->DeviceName, stop ? zel::winnt::kLanStopOid
                                                                     : zel::winnt::kLanStartOid,
                                  nullptr, &reached);
    if (status != ZEL_SUCCESS || !reached)
        status = _ZelWmiStopStartDriver(adapter, stop ? 1 : 0);
    return status;
}

// Frees the OS context of an adapter and gives its device context back.
void FreeDetails(ADAPTER_STRUCTURE *adapter)
{
    OsDeviceDetails *details = static_cast<OsDeviceDetails *>(adapter->DeviceContext);
    _ZelReleaseDeviceContextIoctl(details ? details->DeviceContext : 0);
    ZelFreeMemory(details);
    adapter->DeviceContext = nullptr;
}

} // namespace

STATUS_CODE _ZelIssueWindowsOid(ADAPTER_STRUCTURE *adapter, const char *name, u32 oid, u32 *answer)
{
    if (!adapter)
        return 1;
    bool reached = false;
    return IssueOid(adapter, name, oid, answer, &reached);
}

STATUS_CODE _ZelGetAdapterNetCfgInstanceFromRegistry(const char *instance_id, u32 instance_id_size, char *netcfg,
                                                     u32 netcfg_size, char *description, u32 description_size,
                                                     char *friendly_name, u32 friendly_name_size)
{
    if (!instance_id || !netcfg)
        return 1;
    zel::winnt::LanClassDevices &devices = zel::winnt::CurrentLanClassDevices();
    const Handle list = devices.OpenLanList();
    if (list == kClosedHandle)
        return 1;
    u32 index = 0;
    STATUS_CODE status = _ZelFindDeviceInfoByInstanceId(instance_id, instance_id_size, list, &index);
    if (status == ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kNet, "_ZelGetAdapterNetCfgInstanceFromRegistry: looking for NetCfgInstance\n");
        char value[kTextBytes];
        status = ReadDriverRegistryValueString(list, index, "NetCfgInstanceId", sizeof(value), value);
        if (status == ZEL_SUCCESS)
            CopyText(netcfg, netcfg_size, value);
        if (description) {
            status = ReadDriverRegistryValueString(list, index, "DriverDesc", sizeof(value), value);
            if (status == ZEL_SUCCESS)
                CopyText(description, description_size, value);
        }
        if (friendly_name) {
            memset(value, 0, sizeof(value));
            if (devices.FriendlyName(list, index, value, sizeof(value))) {
                value[sizeof(value) - 1] = 0;
                CopyText(friendly_name, friendly_name_size, value);
            }
        }
    }
    devices.DestroyList(list);
    return status;
}

u8 _ZelIsDeviceDisabled(ADAPTER_STRUCTURE *adapter)
{
    if (!adapter)
        return 0;
    zel::winnt::LanClassDevices &devices = zel::winnt::CurrentLanClassDevices();
    const Handle list = devices.OpenLanList();
    if (list == kClosedHandle)
        return 0;
    char id[ZEL_LOCATION_INSTANCE_ID_BYTES];
    InstanceIdOf(adapter->Location, id);
    u32 index = 0;
    u8 disabled = 0;
    if (_ZelFindDeviceInfoByInstanceId(id, sizeof(id), list, &index) == ZEL_SUCCESS) {
        u32 status = 0, problem = 0;
        disabled = devices.DevNodeStatus(list, index, &status, &problem) && (status & zel::winnt::kDevNodeHasProblem) &&
                   problem == zel::winnt::kProblemDisabled;
    }
    devices.DestroyList(list);
    return disabled;
}

void _ZelWmiObjectPath(const char *class_name, const char *instance_name, char *path, u32 size)
{
    if (!path || size == 0)
        return;
    const u32 limit = size - 1 < kObjectPathChars ? size - 1 : kObjectPathChars;
    u32 length = 0;
    auto append = [&](char c, u32 until) {
        if (length < until)
            path[length++] = c;
    };
    // The closing quote always has its place, so a cut path stays one text.
    const u32 open_limit = limit ? limit - 1 : 0;
    for (const char *at = class_name; *at; at++)
        append(*at, open_limit);
    for (const char *at = ".InstanceName=\""; *at; at++)
        append(*at, open_limit);
    // The instance name is a quoted text of the path: its quotes and
    // backslashes are escaped, so a name cannot end the text early or name
    // another instance. An escape that does not fit is left out whole.
    for (const char *at = instance_name ? instance_name : ""; *at && length < open_limit; at++) {
        if (*at == '"' || *at == '\\') {
            if (length + 2 > open_limit)
                break;
            append('\\', open_limit);
        }
        append(*at, open_limit);
    }
    append('"', limit);
    path[length] = 0;
}

STATUS_CODE _ZelWmiStopStartDriver(ADAPTER_STRUCTURE *adapter, u8 stop)
{
    ZelMaskedDebugPrint(0x10000, "Entering %s\n", "_ZelWmiStopStartDriver");
    if (!adapter)
        return 1;
    STATUS_CODE status = ZEL_IOCTL_FAILED;
    long last = 0;
    const char *class_name = stop ? zel::winnt::kWmiStopClass : zel::winnt::kWmiStartClass;
    const char *method = stop ? zel::winnt::kWmiStopMethod : zel::winnt::kWmiStartMethod;
    char id[ZEL_LOCATION_INSTANCE_ID_BYTES];
    InstanceIdOf(adapter->Location, id);
    char netcfg[kTextBytes] = {}, description[kTextBytes] = {}, friendly[kTextBytes] = {};
    const STATUS_CODE found = _ZelGetAdapterNetCfgInstanceFromRegistry(
        id, sizeof(id), netcfg, sizeof(netcfg), description, sizeof(description), friendly, sizeof(friendly));
    if (found != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kNet, "_ZelWmiStopStartDriver: error - 0x%x\n", found);
        return found;
    }
    ZelMaskedDebugPrint(kNet, "_ZelWmiStopStartDriver: _ZelGetAdapterNetCfgInstanceFromRegistry success\n");
    const char *instance = friendly[0] ? friendly : description;
    char path[kObjectPathChars + 1];
    _ZelWmiObjectPath(class_name, instance, path, sizeof(path));
    wchar_t wide_path[kObjectPathChars + 1], wide_class[64], wide_method[64];
    zel::winnt::Utf8ToUtf16(path, wide_path, kObjectPathChars + 1);
    zel::winnt::Utf8ToUtf16(class_name, wide_class, 64);
    zel::winnt::Utf8ToUtf16(method, wide_method, 64);

    zel::winnt::WmiMethods &wmi = zel::winnt::CurrentWmiMethods();
    const u32 connected = wmi.Connect();
    if (connected != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kNet, "_ZelWmiStopStartDriver: connect namespace error, 0x%x\n", connected);
        return connected;
    }
    Handle object = 0, input_class = 0, input = 0;
    if ((last = wmi.GetClass(wide_class, &object)) < 0) {
        ZelMaskedDebugPrint(kNet, "ERROR - WMI call build failed. Cannot get instance\n");
    } else if ((last = wmi.GetMethod(object, wide_method, &input_class)) < 0) {
        ZelMaskedDebugPrint(kNet, "ERROR - WMI call build failed. Unable to get STOP/START method\n");
    } else if ((last = wmi.SpawnInstance(input_class, &input)) < 0) {
        ZelMaskedDebugPrint(kNet, "ERROR - WMI call build failed. InParams SpawnInstance failed\n");
    } else {
        static const wchar_t *const kNames[3] = {L"Type", L"Version", L"Size"};
        const u32 values[3] = {1, 1, 4};
        wchar_t texts[3][16] = {};
        bool as_text[3] = {};
        for (u32 at = 0; at < 3; at++) {
            if (!wmi.ChangeToText(values[at], texts[at], 16)) {
                ZelMaskedDebugPrint(kNet, "ERROR - WMI call build failed. Cannot create parameter %d\n", (int)at);
                break;
            }
            as_text[at] = true;
        }
        bool put = true;
        for (u32 at = 0; at < 3 && put; at++) {
            if ((last = wmi.Put(input, kNames[at], as_text[at] ? texts[at] : nullptr, values[at])) < 0) {
                ZelMaskedDebugPrint(kNet, "ERROR - WMI call build failed. Cannot put parameter %d\n", (int)at);
                put = false;
            }
        }
        if (put) {
            last = wmi.ExecMethod(wide_path, wide_method, input);
            if (last < 0)
                ZelMaskedDebugPrint(kNet,
                                    "ERROR - Failed to %s device driver via WMI (Istance ID: \"%s\", Instance name: "
                                    "\"%s\")\n",
                                    stop ? "STOP" : "START", netcfg, instance);
            else
                ZelMaskedDebugPrint(kNet, "Device driver %s via WMI (Istance ID: \"%s\", Instance name: \"%s\")\n",
                                    stop ? "STOPED" : "STARTED", netcfg, instance);
            status = ZEL_SUCCESS;
        }
    }
    if (input)
        wmi.Release(input);
    if (input_class)
        wmi.Release(input_class);
    if (object)
        wmi.Release(object);
    wmi.Disconnect();
    if (last < 0)
        status = ZEL_IOCTL_FAILED;
    return status;
}

STATUS_CODE _ZelReadRegistryStringValue(const char *path, const char *name, char *buffer, u32 size)
{
    if (!path || !name || !buffer)
        return 1;
    return zel::winnt::RegistryText(path, name, buffer, size) ? ZEL_SUCCESS : 1;
}

STATUS_CODE ZelGetDeviceConnectionName(const DEVICE_LOCATION *location, char *text, u32 *length)
{
    if (!location || !text || !length || *length == 0)
        return 1;
    char id[ZEL_LOCATION_INSTANCE_ID_BYTES];
    InstanceIdOf(*location, id);
    ZelMaskedDebugPrint(kNet, "DeviceRegKey: %s\n", id);
    char path[kPathBytes], driver[kValueBytes], netcfg[kValueBytes], name[kValueBytes];
    snprintf(path, sizeof(path), "System\\CurrentControlSet\\Enum\\PCI\\%s", id);
    if (_ZelReadRegistryStringValue(path, "Driver", driver, sizeof(driver)) != ZEL_SUCCESS)
        return 1;
    ZelMaskedDebugPrint(kNet, "Driver: %s\n", driver);
    snprintf(path, sizeof(path), "System\\CurrentControlSet\\Control\\Class\\%s", driver);
    if (_ZelReadRegistryStringValue(path, "NetCfgInstanceId", netcfg, sizeof(netcfg)) != ZEL_SUCCESS)
        return 1;
    ZelMaskedDebugPrint(kNet, "Driver GUID [NetCfgInstanceId]: %s\n", netcfg);
    snprintf(path, sizeof(path), "System\\CurrentControlSet\\Control\\Network\\%s\\%s\\Connection\\",
             zel::winnt::kNetworkAdapterClass, netcfg);
    ZelMaskedDebugPrint(kNet, "Opening: %s\n", path);
    if (_ZelReadRegistryStringValue(path, "Name", name, sizeof(name)) != ZEL_SUCCESS)
        return 1;
    const u32 needed = (u32)strlen(name) + 1;
    const u32 capacity = *length;
    STATUS_CODE status = ZEL_SUCCESS;
    if (capacity < needed) {
        *length = needed;
        status = ZEL_NOT_ENOUGH_SPACE;
    } else {
        memcpy(text, name, needed);
    }
    // The caller's buffer is shown only as far as it reaches.
    ZelMaskedDebugPrint(kNet, "ConnectionName: %.*s\n", (int)strnlen(text, capacity), text);
    return status;
}

STATUS_CODE _ZelGetDeviceSymbolicLinkFromRegistry(DEVICE_LOCATION location, char *text)
{
    if (!text || location.Tag != ZEL_LOCATION_TAG)
        return 1;
    char id[ZEL_LOCATION_INSTANCE_ID_BYTES];
    InstanceIdOf(location, id);
    char path[kPathBytes], driver[kValueBytes], netcfg[kValueBytes];
    snprintf(path, sizeof(path), "System\\CurrentControlSet\\Enum\\PCI\\%s", id);
    if (_ZelReadRegistryStringValue(path, "Driver", driver, sizeof(driver)) != ZEL_SUCCESS)
        return 1;
    ZelMaskedDebugPrint(kNet, "Driver: %s\n", driver);
    snprintf(path, sizeof(path), "System\\CurrentControlSet\\Control\\Class\\%s", driver);
    if (_ZelReadRegistryStringValue(path, "NetCfgInstanceId", netcfg, sizeof(netcfg)) != ZEL_SUCCESS)
        return 1;
    ZelMaskedDebugPrint(kNet, "Driver GUID: %s\n", netcfg);
    char key[ZEL_LOCATION_INSTANCE_ID_BYTES];
    memcpy(key, id, sizeof(key));
    ZelMaskedDebugPrint(kNet, "DeviceRegKey: %s\n", key);
    if (char *slash = strchr(key, '\\'))
        *slash = '#';
    ZelMaskedDebugPrint(kNet, "DeviceRegKey MOd: %s\n", key);
    snprintf(path, sizeof(path), "System\\CurrentControlSet\\Control\\DeviceClasses\\%s\\##?#PCI#%s#%s\\#%s",
             zel::winnt::kNdisLanClass, key, zel::winnt::kNdisLanClass, netcfg);
    const STATUS_CODE status = _ZelReadRegistryStringValue(path, "SymbolicLink", text, kValueBytes);
    ZelMaskedDebugPrint(kNet, "SL: %s\n", status == ZEL_SUCCESS ? text : "");
    return status;
}

STATUS_CODE _ZelGetOsDeviceDetails(DEVICE_LOCATION location, OsDeviceDetails *details)
{
    if (!details)
        return 1;
    details->DeviceContext = _ZelCreateDeviceContextIoctl();
    if (location.Tag == ZEL_LOCATION_TAG) {
        char link[kValueBytes] = {};
        if (_ZelGetDeviceSymbolicLinkFromRegistry(location, link) == ZEL_SUCCESS)
            CopyText(details->DeviceName, sizeof(details->DeviceName), link);
    } else {
        _ZelSetDeviceContextLocationIoctl(details->DeviceContext, &location);
        // The kernel driver's name may fill its whole field without an end:
        // it is read as far as the field goes.
        char name[264] = {};
        _ZelGetDeviceNameIoctl(details->DeviceContext, name, sizeof(name));
        if (strlen(name) > 3) {
            CopyText(details->DeviceName, sizeof(details->DeviceName), name);
            details->DeviceName[0] = '\\';
            details->DeviceName[1] = '\\';
        } else {
            details->DeviceName[0] = 0;
        }
    }
    details->InUseByLibrary = 0;
    return ZEL_SUCCESS;
}

namespace {

// A stop leaves the device the library's whatever it answered; a start gives
// it back only when the driver started.
STATUS_CODE StopOrStartMarked(ADAPTER_STRUCTURE *adapter, OsDeviceDetails *details, bool stop)
{
    if (!adapter || !details)
        return 1;
    const STATUS_CODE status = StopOrStart(adapter, details, stop);
    details->InUseByLibrary = stop || status != ZEL_SUCCESS ? 1 : 0;
    return status;
}

} // namespace

STATUS_CODE _ZelStopLanDriver(ADAPTER_STRUCTURE *adapter, OsDeviceDetails *details)
{
    return StopOrStartMarked(adapter, details, true);
}

STATUS_CODE _ZelStartLanDriver(ADAPTER_STRUCTURE *adapter, OsDeviceDetails *details)
{
    return StopOrStartMarked(adapter, details, false);
}

// The adapter hooks of the core.

STATUS_CODE _ZelInitializeAdapterOs(DEVICE_LOCATION location, ZEL_DEVICE *device, ADAPTER_STRUCTURE *adapter,
                                    INIT_FLAGS flags)
{
    ZelMaskedDebugPrint(0x10200, "Entering Windows _ZelInitializeAdapterOs\n");
    if (!adapter)
        return ZEL_INVALID_PARAMETER;
    const STATUS_CODE permit = _ZelPermitPciDevice(location);
    if (permit == kDeviceNotSupportedByDriver) {
        ZelMaskedDebugPrint(kOpen, "_ZelInitializeAdapterOs error: Device is not supported in the ZKT driver\n");
        return permit;
    }
    if (permit == ZEL_PCI_IO_DRIVER_CALL_FAILED) {
        ZelMaskedDebugPrint(kOpen, "_ZelInitializeAdapterOs error: ZKT driver failure at _ZelPermitPciDevice\n");
        return permit;
    }
    adapter->BaseDriverDescriptor = -1;
    if ((flags & (ZEL_INIT_TXRX | ZEL_INIT_STOP_BASE_DRIVER)) && _ZelIsAdapterInUse(location) == 1) {
        ZelMaskedDebugPrint(kOpen, "_ZelInitializeAdapterOs failing - early adapter already in use\n");
        return ZEL_ADAPTER_IN_USE;
    }
    if (_ZelIsDeviceDisabled(adapter)) {
        ZelMaskedDebugPrint(kOpen, "_ZelInitializeAdapterOs failing - This device is disabled. (Code 22)\n");
        return ZEL_OS_MAPPING_FAILED;
    }
    auto *details = (OsDeviceDetails *)ZelAllocateMemory(sizeof(OsDeviceDetails));
    if (!details)
        return ZEL_RESOURCE_ALLOCATION_FAILED;
    memset(details, 0, sizeof(*details));
    adapter->DeviceContext = details;
    _ZelGetOsDeviceDetails(location, details);
    if (!(flags & ZEL_INIT_STOP_BASE_DRIVER))
        return ZEL_SUCCESS;

    // From here a failed open leaves nothing of its own behind: the core
    // does not release what this hook made when the hook fails.
    STATUS_CODE status = ZEL_SUCCESS;
    if (!ZelIsDeviceAZelDevice(device)) {
        ZelMaskedDebugPrint(kOpen, "_ZelInitializeAdapterOs error - given device is not a ZEL device ");
        status = ZEL_OS_INIT_FAILED;
    } else if (!_ZelMarkAdapterInUse(adapter, location, 1)) {
        status = ZEL_ADAPTER_IN_USE;
    } else if (!device->AllocatedConfiguration) {
        ZelMaskedDebugPrint(kOpen, "NDIS device driver not detected. No need to stop it\n");
        details->InUseByLibrary = 1;
        return ZEL_SUCCESS;
    } else {
        ZelMaskedDebugPrint(kOpen, "Detected NDIS driver running. Stopping the driver\n");
        status = _ZelStopLanDriver(adapter, details);
        if (status == ZEL_SUCCESS) {
            details->StoppedLanDriver = 1;
            return ZEL_SUCCESS;
        }
        ZelMaskedDebugPrint(kOpen, "Could not stop NDIS. Failing init and marking adapter not in use.\n");
        _ZelMarkAdapterInUse(adapter, location, 0);
    }
    FreeDetails(adapter);
    return status;
}

STATUS_CODE _ZelPostInitializeAdapterOs(ADAPTER_STRUCTURE *)
{
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelReleaseAdapterOs(ADAPTER_STRUCTURE *adapter)
{
    if (!adapter)
        return ZEL_SUCCESS;
    // The LAN driver is started again exactly when this library's open
    // stopped it; the record read anew at close could say otherwise.
    OsDeviceDetails *details = static_cast<OsDeviceDetails *>(adapter->DeviceContext);
    if (details && details->InUseByLibrary == 1) {
        ZelMaskedDebugPrint(kClose, "Mark adapter available for use\n");
        _ZelMarkAdapterInUse(adapter, adapter->Location, 0);
        if (details->StoppedLanDriver) {
            ZelMaskedDebugPrint(kClose, "Start the windows driver\n");
            _ZelStartLanDriver(adapter, details);
            details->StoppedLanDriver = 0;
        } else {
            details->InUseByLibrary = 0;
        }
    }
    ZelMaskedDebugPrint(kClose, "Free device context and OsDeviceDetails structures\n");
    FreeDetails(adapter);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelIsMemoryBarExclusive(ZEL_DEVICE *device, u8 *exclusive)
{
    if (!device || !exclusive)
        return ZEL_INVALID_PARAMETER;
    return ZEL_NOT_SUPPORTED_IN_MODE;
}

u8 _ZelMarkAdapterInUse(ADAPTER_STRUCTURE *, DEVICE_LOCATION location, u8 flag)
{
    return _ZelMarkAdapterInUseIoctl(location, flag);
}

STATUS_CODE _ZelInitializeInterruptsOs(ADAPTER_STRUCTURE *)
{
    return ZEL_NOT_IMPLEMENTED;
}

STATUS_CODE _ZelUninitializeInterruptsOs(ADAPTER_STRUCTURE *)
{
    return ZEL_NOT_IMPLEMENTED;
}

u8 _ZelHasInterruptOccurredOs(ADAPTER_STRUCTURE *)
{
    return 0;
}

void *_ZelAllocateMemoryNonPagedOs(ADAPTER_STRUCTURE *, u32 count, u32 alignment, u64 *physical_address)
{
    return _ZelAllocateMemoryNonPagedPci(0, count, alignment, physical_address, __FILE__, __LINE__);
}

void _ZelFreeMemoryNonPagedOs(ADAPTER_STRUCTURE *, void *address)
{
    _ZelFreeMemoryNonPagedPci(0, address);
}
