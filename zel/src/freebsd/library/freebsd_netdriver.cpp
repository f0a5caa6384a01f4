// The OS network driver of an adapter port on FreeBSD: finding the driver and
// interface of a PCI function through /dev/pci and the system variables,
// whether the interface is there, the per-adapter request socket, stopping
// and starting the driver (driver request, then ifconfig or devctl), and the
// interface name the access layer shows. Names that come from the system
// reach the programs as single arguments, never through a shell.
#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "freebsd_adapter.h"
#include "freebsd_host.h"
#include "freebsd_records.h"
#include "freebsd_settings.h"
#include "freebsd_state.h"
#include "netdriver.h"
#include "zel_debug.h"

using zel::freebsd::CurrentHost;
using zel::freebsd::IsOpen;
using zel::freebsd::RunProgram;
using zel::freebsd::Settings;

namespace {

constexpr u32 kLog = ZEL_DEBUG_OS;
constexpr STATUS_CODE kUnknownDriverName = 0xC86A2048u;
constexpr u32 kMatchBufferLength = 12288;


// The driver bound to a function: its record, or the failure status.
STATUS_CODE LookUpDriver(const char *caller, const DEVICE_LOCATION &location, BSD_PCI_CONF *found)
{
    const s32 descriptor = Global_OsVariables.PciDescriptor;
    if (!IsOpen(descriptor))
        return ZEL_PCI_CONFIG_NOT_AVAILABLE;
    BSD_PCI_MATCH_PATTERN pattern = {};
    pattern.Selector.pc_domain = location.Segment;
    pattern.Selector.pc_bus = location.Bus;
    pattern.Selector.pc_dev = ZEL_LOCATION_DEVICE(location);
    pattern.Selector.pc_func = ZEL_LOCATION_FUNCTION(location);
    pattern.Flags = ZEL_BSD_MATCH_LOCATION;
    std::vector<BSD_PCI_CONF> matches(kMatchBufferLength / sizeof(BSD_PCI_CONF));
    BSD_PCI_CONF_IO io = {};
    io.pat_buf_len = sizeof(pattern);
    io.num_patterns = 1;
    io.patterns = &pattern;
    io.match_buf_len = kMatchBufferLength;
    io.matches = matches.data();
    if (CurrentHost().Ioctl(descriptor, BSD_PCIOCGETCONF, &io) != 0) {
        ZelMaskedDebugPrint(kLog, "%s: ioctl error: %s\n", caller, strerror(errno));
        return ZEL_OS_ACCESS_DENIED;
    }
    if (io.status == BSD_PCI_GETCONF_ERROR) {
        ZelMaskedDebugPrint(kLog, "%s: Error fetching PCI device list from kernel.\n", caller);
        return ZEL_CONFIGURATION_FAILED;
    }
    if (io.num_matches != 1) {
        ZelMaskedDebugPrint(kLog, "%s: Error num_matches = %d\n", caller, (int)io.num_matches);
        return ZEL_PCI_INVALID_SLOT;
    }
    *found = matches[0];
    if (found->pd_name[0] == 0) {
        ZelMaskedDebugPrint(kLog, "%s: The base driver name was not found\n", caller);
        return kUnknownDriverName;
    }
    return ZEL_SUCCESS;
}

// The drivers that leave by detach and come back by attach.
bool LeavesByDetach(const char *name, bool prefix)
{
    for (const std::string *driver : {&Settings().hundred_gigabit_driver, &Settings().forty_gigabit_driver}) {
        if (prefix ? strncmp(name, driver->c_str(), driver->size()) == 0 : *driver == name)
            return true;
    }
    return false;
}

// A system variable's value, read through the sysctl tool with the name as
// its one argument and the line "name: value" scanned with the format.
bool ReadVariable(const std::string &name, std::string *line)
{
    std::string output;
    if (RunProgram({Settings().sysctl, name}, &output) != 0)
        return false;
    const size_t end = output.find('\n');
    *line = output.substr(0, end);
    return !line->empty();
}

// Runs one interface tool; a missing driver (ENOENT) counts as done.
STATUS_CODE RunInterfaceTool(const char *caller, const std::vector<std::string> &argv, STATUS_CODE failure)
{
    errno = 0;
    const int status = RunProgram(argv, nullptr);
    if (status == 0)
        return ZEL_SUCCESS;
    std::string command;
    for (const std::string &word : argv)
        command += (command.empty() ? "" : " ") + word;
    if (errno == ENOENT) {
        ZelMaskedDebugPrint(kLog, "%s: command %s failed, but errno is ENOENT - no such file or directory. Driver does not exist\n",
                            caller, command.c_str());
        return ZEL_SUCCESS;
    }
    ZelMaskedDebugPrint(kLog, "%s: Error while command execution (status returned: %#x,errno: %d), command: %s\n", caller,
                        (unsigned)status, errno, command.c_str());
    return failure;
}

STATUS_CODE SendControl(ADAPTER_STRUCTURE *adapter, u64 command)
{
    if (!adapter) {
        ZelMaskedDebugPrint(kLog, "Error: Invalid driver file descriptor. Adapter is NULL\n");
        return ZEL_INVALID_DRIVER_HANDLE;
    }
    if (adapter->BaseDriverDescriptor < 0) {
        ZelMaskedDebugPrint(kLog, "Error: Invalid driver file descriptor.\n");
        return ZEL_INVALID_DRIVER_HANDLE;
    }
    BSD_DEVICE_CONTEXT *context = (BSD_DEVICE_CONTEXT *)adapter->DeviceContext;
    BSD_DRIVER_REQUEST request = {};
    if (context)
        memcpy(request.InterfaceName, context->InterfaceName, ZEL_BSD_NAME_SIZE);
    request.Command = command;
    if (CurrentHost().Ioctl(adapter->BaseDriverDescriptor, ZEL_BSD_SIOCSDRVSPEC, &request) == 0)
        return ZEL_SUCCESS;
    const int error = errno;
    if (command == ZEL_BSD_DRIVER_START)
        ZelMaskedDebugPrint(kLog, "_ZelFreebsdBaseDriverStartCommand: Error %d: Can not start driver.\n", error);
    else
        ZelMaskedDebugPrint(kLog, "_ZelOsSpecSendBaseDriverStopCommand: Error %d: Can not stop driver.\n", error);
    return _ZelOsSpecIoctlResultToZelErrorCode(error, ZEL_BASE_DRIVER_CANNOT_UNLOAD);
}

BSD_DEVICE_CONTEXT *ContextOf(const char *caller, ADAPTER_STRUCTURE *adapter, STATUS_CODE *status)
{
    if (!_ZelIsAdapterStructureValid(adapter, __FILE__, __LINE__)) {
        *status = ZEL_INVALID_ADAPTER_HANDLE;
        return nullptr;
    }
    BSD_DEVICE_CONTEXT *context = (BSD_DEVICE_CONTEXT *)adapter->DeviceContext;
    if (!context) {
        ZelMaskedDebugPrint(kLog, "%s: Device Context is NULL!\n", caller);
        *status = ZEL_INVALID_ADAPTER_HANDLE;
    }
    return context;
}

} // namespace

STATUS_CODE _ZelOsSpecFindBaseDriverName(DEVICE_LOCATION location, char *buffer, u64 size)
{
    if (!buffer) {
        ZelMaskedDebugPrint(kLog, "_ZelOsSpecFindBaseDriverName: Destination buffer is NULL!\n");
        return ZEL_INVALID_PARAMETER;
    }
    if (size == 0) {
        ZelMaskedDebugPrint(kLog, "_ZelOsSpecFindBaseDriverName: Buffer size is 0!\n");
        return ZEL_INVALID_PARAMETER;
    }
    BSD_PCI_CONF match = {};
    const STATUS_CODE status = LookUpDriver("_ZelFreebsdFindDriverName", location, &match);
    if (status != ZEL_SUCCESS)
        return status;
    snprintf(buffer, size, "%s", match.pd_name);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelOsSpecFindInterfaceNameAndNode(DEVICE_LOCATION location, char *interface_name, char *driver_node)
{
    static const char *const kCaller = "_ZelOsSpecFindInterfaceName";
    if (!interface_name && !driver_node)
        return ZEL_INVALID_PARAMETER;
    BSD_PCI_CONF match = {};
    const STATUS_CODE status = LookUpDriver(kCaller, location, &match);
    if (status != ZEL_SUCCESS)
        return status;
    char name[ZEL_BSD_NAME_SIZE];
    char default_interface[ZEL_BSD_NAME_SIZE];
    char node[ZEL_BSD_NAME_SIZE];
    snprintf(name, sizeof(name), "%s", match.pd_name);
    snprintf(default_interface, sizeof(default_interface), "%s%lu", name, (unsigned long)match.pd_unit);
    snprintf(node, sizeof(node), "%s.%lu", name, (unsigned long)match.pd_unit);
    std::string line;
    if (LeavesByDetach(name, false)) {
        char skipped[64] = "";
        int domain = 0, bus = 0, device = 0, function = 0;
        const std::string variable = std::string("dev.") + node + ".%location";
        if (!ReadVariable(variable, &line) ||
            sscanf(line.c_str(), "%63[^p]pci%d:%d:%d:%d", skipped, &domain, &bus, &device, &function) != 5) {
            ZelMaskedDebugPrint(kLog, "%s: Reading device location via sysctl was not possible: %s\n", kCaller,
                                variable.c_str());
            domain = bus = device = function = 0;
        }
        if (bus != location.Bus || device != ZEL_LOCATION_DEVICE(location) ||
            function != ZEL_LOCATION_FUNCTION(location)) {
            ZelMaskedDebugPrint(kLog, "%s: Trying to link with wrong device. Bus: %d, dev: %d, func: %d\n", kCaller, bus,
                                device, function);
            return ZEL_INTERFACE_NAME_NOT_FOUND;
        }
    }
    char read_name[ZEL_BSD_NAME_SIZE] = "";
    const std::string variable = std::string("dev.") + node + ".iface_name";
    char variable_read[128] = "";
    if (!ReadVariable(variable, &line) ||
        sscanf(line.c_str(), "%127s %15s", variable_read, read_name) != 2) {
        ZelMaskedDebugPrint(kLog, "%s: Reading interface name via sysctl was not possible: %s\n", kCaller,
                            variable.c_str());
        read_name[0] = 0;
    } else {
        ZelMaskedDebugPrint(kLog, "%s: Reading interface name via sysctl returned: '%s' (Command = '%s'), Temp = '%s'\n",
                            kCaller, read_name, variable.c_str(), variable_read);
    }
    if (interface_name) {
        if (read_name[0] && strcmp(read_name, default_interface) != 0) {
            ZelMaskedDebugPrint(kLog, "%s: Found ifname by sysctl. Using: %s\n", kCaller, read_name);
            memcpy(interface_name, read_name, ZEL_BSD_NAME_SIZE);
        } else {
            ZelMaskedDebugPrint(kLog, "%s: Using: %s\n", kCaller, default_interface);
            memcpy(interface_name, default_interface, ZEL_BSD_NAME_SIZE);
        }
    }
    if (driver_node)
        memcpy(driver_node, node, ZEL_BSD_NAME_SIZE);
    return ZEL_SUCCESS;
}

u8 _ZelIsBaseDriverAvailable(const DEVICE_LOCATION *location)
{
    if (!location) {
        ZelMaskedDebugPrint(kLog, "_ZelIsBaseDriverAvailable: Cannot check if base driver available - PciDevice is NULL\n");
        return 0;
    }
    char interface_name[ZEL_BSD_NAME_SIZE] = "";
    const STATUS_CODE status = _ZelOsSpecFindInterfaceNameAndNode(*location, interface_name, nullptr);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kLog, "_ZelIsBaseDriverAvailable: Base driver not available - cannot find base driver name - %s\n",
                            zel::freebsd::StatusText(status));
        return 0;
    }
    if (RunProgram({Settings().ifconfig, interface_name}, nullptr) == 0)
        return 1;
    ZelMaskedDebugPrint(kLog, "_ZelIsBaseDriverAvailable: interface %s not found in ifconfig - base driver is not available\n",
                        interface_name);
    return 0;
}

STATUS_CODE _ZelConnectToBaseDriver(ADAPTER_STRUCTURE *adapter)
{
    if (!_ZelIsAdapterStructureValid(adapter, __FILE__, __LINE__)) {
        ZelMaskedDebugPrint(kLog, "_ZelConnectToBaseDriver: Connection to base driver failed - adapter handle is not correct\n");
        return ZEL_INVALID_ADAPTER_HANDLE;
    }
    const DEVICE_LOCATION &at = adapter->Location;
    if (!_ZelIsBaseDriverAvailable(&at))
        ZelMaskedDebugPrint(kLog, "_ZelConnectToBaseDriver: WARNING - Base driver is not available for %d/%d/%d.%d\n", at.Bus,
                            ZEL_LOCATION_DEVICE(at), ZEL_LOCATION_FUNCTION(at), at.Segment);
    const int descriptor = CurrentHost().DatagramSocket();
    adapter->BaseDriverDescriptor = descriptor > 0 ? descriptor : -1;
    if (descriptor <= 0) {
        ZelMaskedDebugPrint(kLog, "_ZelConnectToBaseDriver: Connection to base driver failed, errno: %#x\n", errno);
        return ZEL_DRIVER_CONNECTION_FAILED;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelDisconnectFromBaseDriver(ADAPTER_STRUCTURE *adapter)
{
    if (!_ZelIsAdapterStructureValid(adapter, __FILE__, __LINE__)) {
        ZelMaskedDebugPrint(kLog, "_ZelDisconnectFromBaseDriver: Disconnection to base driver failed - adapter handle is not correct\n");
        return ZEL_INVALID_ADAPTER_HANDLE;
    }
    if (adapter->BaseDriverDescriptor >= 0 && CurrentHost().Close(adapter->BaseDriverDescriptor) != 0)
        ZelMaskedDebugPrint(kLog, "_ZelDisconnectFromBaseDriver: Disconnecting from base driver failed - errno: %#x\n", errno);
    adapter->BaseDriverDescriptor = -1;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelOsSpecSendBaseDriverStartCommand(ADAPTER_STRUCTURE *adapter)
{
    return SendControl(adapter, ZEL_BSD_DRIVER_START);
}

STATUS_CODE _ZelOsSpecSendBaseDriverStopCommand(ADAPTER_STRUCTURE *adapter)
{
    return SendControl(adapter, ZEL_BSD_DRIVER_STOP);
}

STATUS_CODE _ZelOsSpecUpBaseDriver(const char *interface_name)
{
    if (!interface_name)
        return ZEL_INVALID_PARAMETER;
    return RunInterfaceTool("_ZelOsSpecUpBaseDriver", {Settings().ifconfig, interface_name, "up"},
                            ZEL_BASE_DRIVER_CANNOT_LOAD);
}

STATUS_CODE _ZelOsSpecDownBaseDriver(const char *interface_name)
{
    if (!interface_name)
        return ZEL_INVALID_PARAMETER;
    return RunInterfaceTool("_ZelOsSpecDownBaseDriver", {Settings().ifconfig, interface_name, "down"},
                            ZEL_BASE_DRIVER_CANNOT_UNLOAD);
}

STATUS_CODE _ZelOsSpecUpBaseDriverByAttach(const char *interface_name, ADAPTER_STRUCTURE *adapter)
{
    ZelMaskedDebugPrint(ZEL_DEBUG_SDK_TRACE, "Entering %s\n", "_ZelOsSpecUpBaseDriverByAttach");
    if (!interface_name || !adapter)
        return ZEL_INVALID_PARAMETER;
    const DEVICE_LOCATION &at = adapter->Location;
    char device[32];
    snprintf(device, sizeof(device), "pci%d:%d:%d:%d", at.Segment, at.Bus, ZEL_LOCATION_DEVICE(at),
             ZEL_LOCATION_FUNCTION(at));
    return RunInterfaceTool("_ZelOsSpecUpBaseDriverByAttach", {Settings().devctl, "attach", device},
                            ZEL_BASE_DRIVER_CANNOT_LOAD);
}

STATUS_CODE _ZelOsSpecDownBaseDriverByDetach(const char *interface_name)
{
    ZelMaskedDebugPrint(ZEL_DEBUG_SDK_TRACE, "Entering %s\n", "_ZelOsSpecDownBaseDriverByDetach");
    if (!interface_name)
        return ZEL_INVALID_PARAMETER;
    return RunInterfaceTool("_ZelOsSpecDownBaseDriverByDetach", {Settings().devctl, "detach", interface_name},
                            ZEL_BASE_DRIVER_CANNOT_UNLOAD);
}

STATUS_CODE _ZelStartBaseDriver(ADAPTER_STRUCTURE *adapter)
{
    STATUS_CODE status = ZEL_SUCCESS;
    BSD_DEVICE_CONTEXT *context = ContextOf("_ZelStartBaseDriver", adapter, &status);
    if (!context)
        return status;
    if (_ZelIsBaseDriverAvailable(&adapter->Location) && _ZelOsSpecSendBaseDriverStartCommand(adapter) != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kLog, "%s: Error when try to start base driver via IOCTL (Base driver name - '%s')\n",
                            "_ZelStartBaseDriver", context->InterfaceName);
    // The drivers that left by detach come back by attach, also when the
    // system gave their interface another name: the node names the driver.
    if (LeavesByDetach(context->InterfaceName, true) || LeavesByDetach(context->DriverNode, true))
        return _ZelOsSpecUpBaseDriverByAttach(context->InterfaceName, adapter);
    return _ZelOsSpecUpBaseDriver(context->InterfaceName);
}

// Stops only after the lookup found exactly one function: with none or
// several there is no driver of this adapter to stop. (The driver's name
// itself is not needed: an unnamed one is brought down by interface.)
STATUS_CODE _ZelStopBaseDriver(ADAPTER_STRUCTURE *adapter)
{
    static const char *const kCaller = "_ZelStopBaseDriver";
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    BSD_PCI_CONF match = {};
    STATUS_CODE status = LookUpDriver(kCaller, adapter->Location, &match);
    if (status != ZEL_SUCCESS && status != kUnknownDriverName)
        return status;
    BSD_DEVICE_CONTEXT *context = ContextOf(kCaller, adapter, &status);
    if (!context)
        return status;
    if (_ZelIsBaseDriverAvailable(&adapter->Location) && _ZelOsSpecSendBaseDriverStopCommand(adapter) != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kLog, "%s: Error when try to stop base driver via IOCTL (Base driver name - '%s')\n", kCaller,
                            match.pd_name);
    if (LeavesByDetach(match.pd_name, true))
        return _ZelOsSpecDownBaseDriverByDetach(context->InterfaceName);
    return _ZelOsSpecDownBaseDriver(context->InterfaceName);
}

u8 _ZelIsBaseDriverStopped(ADAPTER_STRUCTURE *adapter)
{
    if (!_ZelIsAdapterStructureValid(adapter, __FILE__, __LINE__)) {
        ZelMaskedDebugPrint(kLog, "%s: ERROR - adapter handle is not correct\n", "_ZelIsBaseDriverStopped");
        return 0;
    }
    const BSD_DEVICE_CONTEXT *context = (const BSD_DEVICE_CONTEXT *)adapter->DeviceContext;
    if (!context) {
        ZelMaskedDebugPrint(kLog, "_ZelIsBaseDriverStopped: Device Context is NULL!\n");
        return 0;
    }
    if (!context->InterfaceName[0]) {
        ZelMaskedDebugPrint(kLog, "_ZelIsBaseDriverStopped: Interface name is empty!\n");
        return 0;
    }
    std::string listing;
    RunProgram({Settings().ifconfig, std::string(context->InterfaceName, strnlen(context->InterfaceName, ZEL_BSD_NAME_SIZE))},
               &listing);
    return listing.find("UP") == std::string::npos ? 1 : 0;
}

STATUS_CODE ZelGetDeviceConnectionName(const DEVICE_LOCATION *location, char *name, u32 *size)
{
    if (!location || !size)
        return ZEL_INVALID_PARAMETER;
    char interface_name[ZEL_BSD_NAME_SIZE + 1] = "";
    const STATUS_CODE status = _ZelOsSpecFindInterfaceNameAndNode(*location, interface_name, nullptr);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kLog, "ZelGetDeviceConnectionName: Error while getting connection name: %s\n",
                            zel::freebsd::StatusText(status));
        return status;
    }
    const u32 length = (u32)strnlen(interface_name, ZEL_BSD_NAME_SIZE);
    if (length < 1 || length > 15) {
        ZelMaskedDebugPrint(kLog, "%s: The driver name: '%s' is not correct. NameLength is out of range: %u\n",
                            "ZelGetDeviceConnectionName", interface_name, length);
        return kUnknownDriverName;
    }
    if (name && *size > length) {
        memcpy(name, interface_name, length + 1);
        return ZEL_SUCCESS;
    }
    *size = length;
    return ZEL_NOT_ENOUGH_SPACE;
}
