// The kernel driver's module on FreeBSD: installed and loaded queries, load,
// unload and reload with the module tools, the per-process reference count,
// the version check, the connection procedure and the driver's logging.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>

#include "driver_module_common.h"
#include "freebsd_host.h"
#include "freebsd_settings.h"
#include "freebsd_state.h"
#include "os_driver.h"
#include "zel_debug.h"

using zel::freebsd::CurrentHost;
using zel::freebsd::IsOpen;
using zel::freebsd::RunProgram;
using zel::freebsd::SendBlock;
using zel::freebsd::Settings;

namespace {

constexpr u32 kManagement = 3;
constexpr u64 kReferenceRead = 5;
constexpr u64 kReferenceIncrement = 6;
constexpr u64 kReferenceDecrement = 7;
constexpr u64 kVersion = 9;
constexpr u64 kLogSwitch = 54;

// Sends one reference-count request on a descriptor of its own; -1 when
// /dev/zel cannot be opened.
int ReferenceRequest(u64 function, u32 *count)
{
    const int descriptor = CurrentHost().Open(Settings().driver_device.c_str(), O_RDWR);
    if (!IsOpen(descriptor))
        return -2;
    u32 payload = 0;
    const int result = SendBlock(descriptor, kManagement, function, &payload, sizeof(payload));
    CurrentHost().Close(descriptor);
    if (count)
        *count = payload;
    return result;
}

STATUS_CODE ChangeReferences(u64 function, const char *name)
{
    if (!ZelIsZktDriverLoaded())
        return ZEL_DRIVER_NOT_LOADED;
    return zel::os::ReferenceChangeStatus(ReferenceRequest(function, nullptr), name);
}

int SendLogSwitch(u8 on)
{
    return SendBlock(Global_OsVariables.ZelDescriptor, 0, kLogSwitch, &on, 1);
}

STATUS_CODE SwitchLogs(u8 on, const char *name)
{
    return zel::os::SwitchDriverLogs(on, name, ZelIsZktDriverConnected() != 0, SendLogSwitch);
}

STATUS_CODE Run(std::initializer_list<std::string> argv, STATUS_CODE failure)
{
    std::vector<const char *> command;
    for (const std::string &arg : argv)
        command.push_back(arg.c_str());
    command.push_back(nullptr);
    return _ZelSilentCommand(command.data(), failure);
}

} // namespace

u8 ZelIsZktDriverInstalled(void)
{
    return Run({Settings().ls, Settings().ModuleFile()}, ZEL_STATUS_NOT_SET) == ZEL_SUCCESS ? 1 : 0;
}

u8 ZelIsZktDriverLoaded(void)
{
    // The module list is filtered here, not by a second program.
    std::string listing;
    if (RunProgram({Settings().kldstat}, &listing) != 0)
        return 0;
    return listing.find(Settings().module_name) != std::string::npos ? 1 : 0;
}

u8 ZelIsZktDriverConnected(void)
{
    return zel::freebsd::DriverConnectedNow() ? 1 : 0;
}

STATUS_CODE _ZelIncrementZktDriverReferenceCounter(void)
{
    return ChangeReferences(kReferenceIncrement, "_ZelIncrementZktDriverReferenceCounter");
}

STATUS_CODE _ZelDecrementZktDriverReferenceCounter(void)
{
    return ChangeReferences(kReferenceDecrement, "_ZelDecrementZktDriverReferenceCounter");
}

s32 _ZelGetZktDriverReferenceCounter(void)
{
    if (!ZelIsZktDriverLoaded())
        return -1;
    u32 count = 0;
    const int result = ReferenceRequest(kReferenceRead, &count);
    return zel::os::ReferenceCountAnswer(result, count);
}

STATUS_CODE _ZelConnectToZktDriver(void)
{
    if (ZelIsZktDriverConnected()) {
        ZelMaskedDebugPrint(ZEL_DEBUG_OS, "_ZelConnectToZktDriver: Driver already connected!\n");
        return ZEL_SUCCESS;
    }
    if (!ZelIsZktDriverLoaded())
        return ZEL_DRIVER_NOT_LOADED;
    const int descriptor = CurrentHost().Open(Settings().driver_device.c_str(), O_RDWR);
    Global_OsVariables.ZelDescriptor = descriptor;
    if (!IsOpen(descriptor))
        return ZEL_OS_ACCESS_DENIED;
    // Without its reference the descriptor is given back: a connection kept
    // without one would later drop another process's reference.
    const STATUS_CODE status = _ZelIncrementZktDriverReferenceCounter();
    if (status != ZEL_SUCCESS) {
        CurrentHost().Close(descriptor);
        Global_OsVariables.ZelDescriptor = -1;
    }
    return status;
}

STATUS_CODE _ZelDisconnectFromZktDriver(void)
{
    if (!ZelIsZktDriverConnected())
        return ZEL_SUCCESS;
    CurrentHost().Close(Global_OsVariables.ZelDescriptor);
    Global_OsVariables.ZelDescriptor = -1;
    return _ZelDecrementZktDriverReferenceCounter();
}

STATUS_CODE _ZelLoadZktDriver(void)
{
    if (ZelIsZktDriverLoaded())
        ZelMaskedDebugPrint(ZEL_DEBUG_OS, "_ZelLoadZktDriver: ZKT driver is loaded - loading anyway\n");
    if (!ZelIsZktDriverInstalled())
        return ZEL_DRIVER_NOT_INSTALLED;
    return Run({Settings().kldload, Settings().ModuleFile()}, ZEL_OS_LOAD_DRIVER_FAILED);
}

STATUS_CODE _ZelUnloadZktDriver(void)
{
    if (!ZelIsZktDriverLoaded())
        ZelMaskedDebugPrint(ZEL_DEBUG_OS, "_ZelUnloadZktDriver: ZKT driver is not loaded. Unloading anyway\n");
    if (ZelIsZktDriverConnected()) {
        const STATUS_CODE status = _ZelDisconnectFromZktDriver();
        if (status != ZEL_SUCCESS)
            ZelMaskedDebugPrint(ZEL_DEBUG_OS, "_ZelUnloadZktDriver: Error while disconnecting from ZKT driver: 0x%X\n",
                                status);
    }
    const s32 references = _ZelGetZktDriverReferenceCounter();
    if (references < 0) {
        ZelMaskedDebugPrint(ZEL_DEBUG_OS,
                            "_ZelUnloadZktDriver: Cannot unload ZKT driver - cannot get reference counter.\n");
        return ZEL_DRIVER_CONNECTION_FAILED;
    }
    if (references > 0)
        return ZEL_DRIVER_IN_USE;
    return Run({Settings().kldunload, Settings().module_name}, ZEL_OS_UNLOAD_DRIVER_FAILED);
}

STATUS_CODE ZelGetDriverVersion(char *version)
{
    if (!version)
        return ZEL_INVALID_PARAMETER;
    if (!ZelIsZktDriverLoaded())
        return ZEL_DRIVER_NOT_LOADED;
    const int descriptor = CurrentHost().Open(Settings().driver_device.c_str(), O_RDWR);
    if (!IsOpen(descriptor)) {
        ZelMaskedDebugPrint(ZEL_DEBUG_OS, "ZelGetDriverVersion: Cannot connect to the ZKT driver\n");
        return ZEL_DRIVER_CONNECTION_FAILED;
    }
    char text[ZEL_DRIVER_VERSION_SIZE] = {};
    const int result = SendBlock(descriptor, kManagement, kVersion, text, sizeof(text));
    CurrentHost().Close(descriptor);
    const STATUS_CODE status = zel::os::DriverVersionAnswer(result, text, sizeof(text));
    if (status != ZEL_SUCCESS)
        return status;
    text[ZEL_DRIVER_VERSION_SIZE - 1] = '\0';
    memcpy(version, text, strlen(text) + 1);
    return ZEL_SUCCESS;
}

u8 _ZelIsZktDriverVersionCorrect(void)
{
    return zel::os::DriverVersionMatches(Settings().driver_version_major, Settings().driver_version_minor);
}

STATUS_CODE _ZelOsSpecInitializeZktDriverConnection(u8 any_version)
{
    if (!any_version && ZelIsZktDriverLoaded() && !_ZelIsZktDriverVersionCorrect()) {
        const STATUS_CODE status = _ZelUnloadZktDriver();
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(ZEL_DEBUG_OS,
                                "_ZelOsSpecInitializeZktDriverConnection: Cannot unload old ZKT driver - %s\n",
                                zel::freebsd::StatusText(status));
            return ZEL_DRIVER_WRONG_VERSION;
        }
    }
    if (!ZelIsZktDriverLoaded()) {
        const STATUS_CODE status = _ZelLoadZktDriver();
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(ZEL_DEBUG_OS, "_ZelOsSpecInitializeZktDriverConnection: Cannot load ZKT driver\n");
            return status;
        }
    }
    if (!any_version && !_ZelIsZktDriverVersionCorrect()) {
        ZelMaskedDebugPrint(ZEL_DEBUG_OS, "_ZelOsSpecInitializeZktDriverConnection: ZKT driver version is not correct\n");
        return ZEL_DRIVER_WRONG_VERSION;
    }
    STATUS_CODE status = _ZelConnectToZktDriver();
    if (status == ZEL_SUCCESS) {
        ZelMaskedDebugPrint(ZEL_DEBUG_OS,
                            "_ZelOsSpecInitializeZktDriverConnection: Connection to ZKT driver success\n");
        return ZEL_SUCCESS;
    }
    ZelMaskedDebugPrint(ZEL_DEBUG_OS, "_ZelOsSpecInitializeZktDriverConnection: Connection to ZKT driver failed: %s\n",
                        zel::freebsd::StatusText(status));
    status = _ZelReloadZktDriver();
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(ZEL_DEBUG_OS, "_ZelOsSpecInitializeZktDriverConnection: Reload ZKT driver failed\n");
        return status;
    }
    return _ZelConnectToZktDriver();
}

STATUS_CODE _ZelEnableZktDriverLogs(void)
{
    return SwitchLogs(1, "_ZelEnableZktDriverLogs");
}

STATUS_CODE _ZelDisableZktDriverLogs(void)
{
    return SwitchLogs(0, "_ZelDisableZktDriverLogs");
}

STATUS_CODE _ZelPrintZktDriverLogs(void)
{
    // Follows the system log until interrupted; the filter runs here.
    CurrentHost().RunFollowed({Settings().tail, "-f", "/var/log/messages"}, [](const std::string &line) {
        if (line.find("ovk") != std::string::npos) {
            printf("%s\n", line.c_str());
            fflush(stdout);
        }
    });
    return ZEL_SUCCESS;
}
