// The kernel driver's module: install and load checks, loading, the device
// node, unloading, the connection with its reference counter, the version,
// the run domain and the driver's own log. The platform is reached through
// the kernel-platform seam and the driver transport.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "driver_module_common.h"
#include "driver_request.h"
#include "os_driver.h"
#include "os_platform.h"
#include "os_process.h"
#include "os_settings.h"
#include "os_variables.h"
#include "zel_debug.h"

using zel::os::CurrentDriverTransport;
using zel::os::CurrentKernelPlatform;
using zel::os::GetField;
using zel::os::PrepareRequest;
using zel::os::PutField;
using zel::os::Settings;

namespace {

// The removal system call's flags: O_NONBLOCK | O_TRUNC (non-blocking, forced).
constexpr unsigned kDeleteModuleFlags = 2560;
constexpr size_t kProcDevicesLineLimit = 319;

std::string KernelRelease()
{
    zel::os::SystemIdentity identity;
    return CurrentKernelPlatform().Identify(&identity) ? identity.release : std::string();
}

bool IsKernel24()
{
    return KernelRelease().rfind("2.4", 0) == 0;
}

// The module file: the release stands in for the path's "%s".
std::string ModuleFilePath()
{
    zel::os::SystemIdentity identity;
    CurrentKernelPlatform().Identify(&identity);
    return zel::os::DriverModuleFilePath(identity);
}

const char *StatusText(STATUS_CODE status)
{
    const char *text = ZelGetStatusCodeDescription(status);
    return text ? text : "Unknown status";
}

// Opens the device file read-only for one management request.
int OpenManagementDescriptor()
{
    return CurrentDriverTransport().Open(Settings().driver_device.c_str(), O_RDONLY);
}

// Sends a driver-management request (group 0x804) on a descriptor of its own;
// the system call's result, or -2 when the device file cannot be opened.
int SendManagementRequest(DRIVER_REQUEST &request)
{
    const int descriptor = OpenManagementDescriptor();
    if (descriptor <= 0)
        return -2;
    const int result = zel::os::SendDriverRequestOn(descriptor, ZEL_GROUP_ADAPTER, request);
    const int saved = errno;
    CurrentDriverTransport().Close(descriptor);
    errno = saved;
    return result;
}

STATUS_CODE ChangeReferenceCounter(u64 function, const char *name)
{
    if (!ZelIsZktDriverLoaded())
        return ZEL_DRIVER_NOT_LOADED;
    DRIVER_REQUEST request;
    PrepareRequest(request, function, 4);
    return zel::os::ReferenceChangeStatus(SendManagementRequest(request), name);
}

int SendLogSwitch(u8 on)
{
    DRIVER_REQUEST request;
    PrepareRequest(request, 54, 1);
    PutField<u8>(request, 0, on ? 1 : 0);
    return zel::os::SendDriverRequest(ZEL_GROUP_OS, request);
}

} // namespace

u8 ZelIsZktDriverConnected(void)
{
    return Global_OsVariables.ZktDriverDescriptor > 0 ? 1 : 0;
}

u8 ZelIsZktDriverInstalled(void)
{
    if (IsKernel24())
        return 1;
    return CurrentKernelPlatform().FileExists(ModuleFilePath()) ? 1 : 0;
}

u8 ZelIsZktDriverLoaded(void)
{
    std::vector<std::string> lines;
    if (!CurrentKernelPlatform().LoadedModules(&lines))
        return 0;
    const std::string &name = Settings().driver_module_name;
    for (const std::string &line : lines) {
        if (line.find(name) != std::string::npos)
            return 1;
    }
    return 0;
}

STATUS_CODE _ZelMakeZktDriverNode(void)
{
    const std::string &device = Settings().driver_device;
    const int descriptor = CurrentDriverTransport().Open(device.c_str(), O_RDONLY);
    if (descriptor >= 0) {
        CurrentDriverTransport().Close(descriptor);
        return ZEL_SUCCESS;
    }
    std::vector<std::string> lines;
    if (!CurrentKernelPlatform().CharacterDevices(&lines))
        return ZEL_OS_LOAD_DRIVER_FAILED;
    for (std::string line : lines) {
        if (line.size() > kProcDevicesLineLimit)
            line.resize(kProcDevicesLineLimit);
        if (line.find(Settings().driver_proc_devices_name) == std::string::npos)
            continue;
        const unsigned major = (unsigned)strtoul(line.c_str(), nullptr, 10);
        return CurrentKernelPlatform().MakeCharacterNode(device, major, 0, 0600) == 0 ? ZEL_SUCCESS
                                                                                       : ZEL_OS_LOAD_DRIVER_FAILED;
    }
    return ZEL_OS_LOAD_DRIVER_FAILED;
}

STATUS_CODE _ZelLoadZktDriver(void)
{
    if (ZelIsZktDriverLoaded())
        return ZEL_SUCCESS;
    if (!ZelIsZktDriverInstalled())
        return ZEL_DRIVER_NOT_INSTALLED;

    zel::os::KernelPlatform &kernel = CurrentKernelPlatform();
    const std::string &name = Settings().driver_module_name;
    std::string command;
    int error;
    if (IsKernel24()) {
        command = "insmod -f -k -s " + name;
        error = kernel.ProbeModule(name);
    } else {
        const std::string path = ModuleFilePath();
        command = "insmod " + path;
        error = kernel.InsertModule(path);
    }
    if (error != 0) {
        ZelMaskedDebugPrint(ZEL_DEBUG_OS, "_ZelLoadZktDriver: %s command failed\n", command.c_str());
        command = "modprobe " + name;
        if (kernel.ProbeModule(name) != 0) {
            ZelMaskedDebugPrint(ZEL_DEBUG_OS, "_ZelLoadZktDriver: %s command failed\n", command.c_str());
            return ZEL_OS_LOAD_DRIVER_FAILED;
        }
    }
    return _ZelMakeZktDriverNode();
}

STATUS_CODE _ZelIncrementZktDriverReferenceCounter(void)
{
    return ChangeReferenceCounter(6, "_ZelIncrementZktDriverReferenceCounter");
}

STATUS_CODE _ZelDecrementZktDriverReferenceCounter(void)
{
    return ChangeReferenceCounter(7, "_ZelDecrementZktDriverReferenceCounter");
}

s32 _ZelGetZktDriverReferenceCounter(void)
{
    if (!ZelIsZktDriverLoaded()) {
        ZelMaskedDebugPrint(ZEL_DEBUG_OS, "_ZelGetZktDriverReferenceCounter: Driver is not loaded\n");
        return -1;
    }
    DRIVER_REQUEST request;
    PrepareRequest(request, 5, 4);
    const int result = SendManagementRequest(request);
    return zel::os::ReferenceCountAnswer(result, GetField<u32>(request, 0));
}

STATUS_CODE _ZelConnectToZktDriver(void)
{
    if (ZelIsZktDriverConnected())
        return ZEL_RESOURCE_UNAVAILABLE;
    if (!ZelIsZktDriverLoaded())
        return ZEL_DRIVER_NOT_LOADED;
    const int descriptor = CurrentDriverTransport().Open(Settings().driver_device.c_str(), O_RDWR);
    if (descriptor <= 0) {
        if (descriptor == 0)
            CurrentDriverTransport().Close(descriptor); // never keep standard input as the driver
        Global_OsVariables.ZktDriverDescriptor = -1;
        return ZEL_OS_ACCESS_DENIED;
    }
    Global_OsVariables.ZktDriverDescriptor = descriptor;
    // Without its reference the descriptor is given back: a connection kept
    // without one would later drop another process's reference.
    const STATUS_CODE status = _ZelIncrementZktDriverReferenceCounter();
    if (status != ZEL_SUCCESS) {
        CurrentDriverTransport().Close(descriptor);
        Global_OsVariables.ZktDriverDescriptor = -1;
    }
    return status;
}

STATUS_CODE _ZelDisconnectFromZktDriver(void)
{
    if (!ZelIsZktDriverConnected())
        return ZEL_SUCCESS;
    CurrentDriverTransport().Close(Global_OsVariables.ZktDriverDescriptor);
    Global_OsVariables.ZktDriverDescriptor = -1;
    return _ZelDecrementZktDriverReferenceCounter();
}

STATUS_CODE _ZelUnloadZktDriver(void)
{
    if (!ZelIsZktDriverLoaded())
        return ZEL_SUCCESS;
    STATUS_CODE status = _ZelDisconnectFromZktDriver();
    if (status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(ZEL_DEBUG_OS, "_ZelUnloadZktDriver: Error while disconnecting from ZKT driver: 0x%X\n",
                            status);
    const s32 references = _ZelGetZktDriverReferenceCounter();
    if (references > 0) {
        ZelMaskedDebugPrint(ZEL_DEBUG_OS, "_ZelUnloadZktDriver: Driver in use - reference counter = %d\n",
                            (int)references);
        return ZEL_DRIVER_IN_USE;
    }
    status = ZEL_SUCCESS;
    zel::os::KernelPlatform &kernel = CurrentKernelPlatform();
    int error = kernel.RemoveFile(Settings().driver_device);
    if (error != 0) {
        ZelMaskedDebugPrint(ZEL_DEBUG_OS, "_ZelUnloadZktDriver: Unlink failed: %s\n", strerror(error));
        status = ZEL_OS_UNLOAD_DRIVER_FAILED;
    }
    error = kernel.DeleteModule(Settings().driver_module_name, kDeleteModuleFlags);
    if (error != 0) {
        ZelMaskedDebugPrint(ZEL_DEBUG_OS, "_ZelUnloadZktDriver: delete_module failed: %s\n", strerror(error));
        return ZEL_OS_UNLOAD_DRIVER_FAILED;
    }
    return status;
}

STATUS_CODE ZelGetDriverVersion(char *destination)
{
    if (!destination)
        return ZEL_INVALID_PARAMETER;
    if (!ZelIsZktDriverLoaded())
        return ZEL_DRIVER_NOT_LOADED;
    DRIVER_REQUEST request;
    PrepareRequest(request, 9, ZEL_DRIVER_VERSION_SIZE);
    const int result = SendManagementRequest(request);
    if (result == -2) {
        ZelMaskedDebugPrint(ZEL_DEBUG_OS, "ZelGetDriverVersion: Cannot connect to the ZKT driver\n");
        return ZEL_DRIVER_CONNECTION_FAILED;
    }
    const char *text = (const char *)request.Payload;
    const STATUS_CODE status = zel::os::DriverVersionAnswer(result, text, ZEL_DRIVER_VERSION_SIZE);
    if (status != ZEL_SUCCESS)
        return status;
    const size_t length = strnlen(text, ZEL_DRIVER_VERSION_SIZE);
    ZelStringCopySafe(destination, ZEL_DRIVER_VERSION_SIZE, text, length + 1);
    return ZEL_SUCCESS;
}

u8 _ZelIsZktDriverVersionCorrect(void)
{
    return zel::os::DriverVersionMatches(Settings().driver_version_major, Settings().driver_version_minor);
}

STATUS_CODE _ZelOsSpecInitializeZktDriverConnection(u8 keep_version)
{
    STATUS_CODE status;
    if (ZelIsZktDriverLoaded() && !keep_version && !_ZelIsZktDriverVersionCorrect()) {
        status = _ZelUnloadZktDriver();
        if (status != ZEL_SUCCESS)
            ZelMaskedDebugPrint(ZEL_DEBUG_OS,
                                "_ZelOsSpecInitializeZktDriverConnection: Cannot unload old ZKT driver - %s\n",
                                StatusText(status));
    }
    if (!ZelIsZktDriverLoaded()) {
        status = _ZelLoadZktDriver();
        if (status != ZEL_SUCCESS)
            return status;
    }
    if (!keep_version && !_ZelIsZktDriverVersionCorrect())
        return ZEL_DRIVER_WRONG_VERSION;
    if (_ZelConnectToZktDriver() == ZEL_SUCCESS)
        return ZEL_SUCCESS;

    status = _ZelReloadZktDriver();
    if (status != ZEL_SUCCESS)
        return status;
    status = _ZelConnectToZktDriver();
    if (status == ZEL_SUCCESS)
        return ZEL_SUCCESS;
    status = _ZelMakeZktDriverNode();
    if (status != ZEL_SUCCESS)
        return status;
    return _ZelConnectToZktDriver();
}

STATUS_CODE ZelGetOsRunDomain(s32 *domain)
{
    if (!domain)
        return ZEL_INVALID_PARAMETER;
    if (!zel::os::DriverConnected())
        return ZEL_IOCTL_FAILED;
    DRIVER_REQUEST request;
    PrepareRequest(request, 14, 8);
    PutField<u32>(request, 0, ZEL_IOCTL_FAILED);
    zel::os::SendDriverRequest(ZEL_GROUP_ADAPTER, request);
    const STATUS_CODE status = GetField<u32>(request, 0);
    if (status == ZEL_SUCCESS)
        *domain = (s32)GetField<u32>(request, 4);
    return status;
}

STATUS_CODE ZelIsVirtualMachine(u8 *virtual_machine)
{
    if (!virtual_machine)
        return ZEL_INVALID_PARAMETER;
    if (!zel::os::DriverConnected()) {
        ZelMaskedDebugPrint(ZEL_DEBUG_OS, "ZelIsVirtualMachine: ZKT driver not connected\n");
        return ZEL_DRIVER_NOT_CONNECTED;
    }
    s32 domain = 0;
    const STATUS_CODE status = ZelGetOsRunDomain(&domain);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(ZEL_DEBUG_OS, "ZelIsVirtualMachine: IOCTL error. ZelStatus = %s\n", StatusText(status));
        return status;
    }
    if (domain == ZEL_RUN_DOMAIN_GUEST) {
        *virtual_machine = 1;
        ZelMaskedDebugPrint(ZEL_DEBUG_OS, "ZelIsVirtualMachine: Domain DomU\n");
    } else {
        *virtual_machine = 0;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelEnableDebugPrintIoctl(u8 on)
{
    return SendLogSwitch(on) == 0 ? ZEL_SUCCESS : ZEL_DRIVER_CONNECTION_FAILED;
}

STATUS_CODE _ZelEnableZktDriverLogs(void)
{
    return zel::os::SwitchDriverLogs(1, "_ZelEnableZktDriverLogs", zel::os::DriverConnected(), SendLogSwitch);
}

STATUS_CODE _ZelDisableZktDriverLogs(void)
{
    return zel::os::SwitchDriverLogs(0, "_ZelDisableZktDriverLogs", zel::os::DriverConnected(), SendLogSwitch);
}

STATUS_CODE _ZelPrintZktDriverLogs(void)
{
    // Follows the system log until the user interrupts it.
    zel::os::RunProgram("/usr/bin/tail", {"-f", "/var/log/messages"});
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelSilentCommand(const char *const *command, u32 failure_code)
{
    if (!command || !command[0]) {
        ZelMaskedDebugPrint(ZEL_DEBUG_OS, "_ZelSilentCommand: ERROR Command is NULL\n");
        return ZEL_INVALID_PARAMETER;
    }
    std::vector<std::string> arguments;
    std::string text = command[0];
    for (const char *const *argument = command + 1; *argument; argument++) {
        arguments.emplace_back(*argument);
        text += " ";
        text += *argument;
    }
    // Only a program named by its absolute path is run: the search path is
    // not consulted, so the environment cannot change which program runs.
    errno = 0;
    const int status = command[0][0] == '/' ? zel::os::RunProgramQuietly(command[0], arguments) : -1;
    if (status == 0)
        return ZEL_SUCCESS;
    ZelMaskedDebugPrint(ZEL_DEBUG_OS, "_ZelSilentCommand: Cannot execute command %s - errno %d\n", text.c_str(),
                        errno);
    return failure_code;
}
