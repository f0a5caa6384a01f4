// The kernel-driver connection on Windows: the OS check, the administrator
// check, the driver file and its version resource, the service's life cycle,
// opening and closing the driver's device, and the driver-management entry
// points of the OS-layer interface.
#include <stdio.h>
#include <string.h>

#include "winnt_os.h"
#include "zel_debug.h"

using namespace zel::winnt;

namespace {

constexpr u32 kServiceMask = 0x4000;
constexpr u32 kErrorServiceAlreadyRunning = 1056;

void NotImplemented(const char *name)
{
    ZelMaskedDebugPrint(kServiceMask, "%s: Function not implemented\n", name);
}

// The OS type code and whether the OS is supported; the code counts only for
// a supported OS.
u32 SupportedOsType(bool *supported)
{
    u32 code = 0;
    *supported = ZelIsTargetOperatingSystem(&code) != 0;
    return code;
}

// The driver file's path (the format's buffer: 260 or 280 bytes).
std::string BuildDriverPath(const std::string &folder, u32 code, bool supported, size_t buffer)
{
    const char *file = "ovksw32.sys";
    if (supported && code == ZEL_OS_TYPE_WINXP64E)
        file = "ovksw64e.sys";
    else if (supported && code == ZEL_OS_TYPE_WINXP64)
        file = "ovksw64.sys";
    char path[280];
    ZelPrintStringFormattedSafe(path, buffer < sizeof(path) ? buffer : sizeof(path), "%s\\Drivers\\%s", folder.c_str(),
                                file);
    return path;
}

} // namespace

namespace zel::winnt {

std::string DriverPath(const std::string &system_folder, u32 os_type, bool supported)
{
    return BuildDriverPath(system_folder, os_type, supported, 260);
}

bool DriverFileVersion(const char *path, u32 parts[4], STATUS_CODE *status)
{
    ServiceManager &services = CurrentServiceManager();
    const u32 size = services.VersionResourceSize(path);
    if (size == 0) {
        *status = ZEL_OS_INIT_FAILED;
        return false;
    }
    void *block = ZelAllocateMemory(size);
    if (!block) {
        *status = ZEL_NOT_ENOUGH_SPACE;
        return false;
    }
    u32 most = 0;
    u32 least = 0;
    const bool read = services.ReadVersionResource(path, block, size) && services.FixedFileVersion(block, &most, &least);
    ZelFreeMemory(block);
    if (!read) {
        *status = ZEL_OS_INIT_FAILED;
        return false;
    }
    parts[0] = most >> 16;
    parts[1] = most & 0xFFFF;
    parts[2] = least >> 16;
    parts[3] = least & 0xFFFF;
    *status = ZEL_SUCCESS;
    return true;
}

bool CheckDriverFileVersion(const char *path)
{
    ServiceManager &services = CurrentServiceManager();
    const u32 size = services.VersionResourceSize(path);
    if (size == 0)
        return false;
    void *block = ZelAllocateMemory(size);
    if (!block)
        return false;
    u32 most = 0;
    u32 least = 0;
    bool correct = false;
    if (services.ReadVersionResource(path, block, size) && services.FixedFileVersion(block, &most, &least)) {
        if ((most >> 16) == kRequiredMajor && (most & 0xFFFF) == kRequiredMinor) {
            correct = true;
        } else {
            printf("\nDriver Mismatch Error - please reinstall the driver.\nDriver version is v%d.%d.%d.%d - expected "
                   "v%d.%d.%d.%d\n",
                   (int)(most >> 16), (int)(most & 0xFFFF), (int)(least >> 16), (int)(least & 0xFFFF),
                   (int)kExpectedVersion[0], (int)kExpectedVersion[1], (int)kExpectedVersion[2],
                   (int)kExpectedVersion[3]);
            fflush(stdout);
        }
    }
    ZelFreeMemory(block);
    return correct;
}

bool IsUserAdmin()
{
    return CurrentIdentity().IsAdministrator();
}

bool InstallAndStartService()
{
    ServiceManager &services = CurrentServiceManager();
    ZelMaskedDebugPrint(kServiceMask, "InstallAndStartService - Starting the service.\n");
    const std::string folder = CurrentIdentity().SystemDirectory();
    ZelMaskedDebugPrint(kServiceMask, "System folder is %s\n", folder.c_str());
    bool supported = false;
    const u32 code = SupportedOsType(&supported);
    if (supported && code == ZEL_OS_TYPE_WINXP64)
        ZelMaskedDebugPrint(kServiceMask, "Loading Win64 driver\n");
    else if (supported && code == ZEL_OS_TYPE_WINXP64E)
        ZelMaskedDebugPrint(kServiceMask, "Loading Win64e driver\n");
    else
        ZelMaskedDebugPrint(kServiceMask, "Loading Win32 driver\n");
    const std::string path = BuildDriverPath(folder, code, supported, 280);
    ZelMaskedDebugPrint(kServiceMask, "%s\n", path.c_str());

    if (!CheckDriverFileVersion(path.c_str())) {
        ZelMaskedDebugPrint(kServiceMask, "Driver not found !!!\n");
        return false;
    }

    const Handle manager = services.OpenManager(kManagerAccess);
    if (!manager)
        return false;
    Handle service =
        services.CreateKernelService(manager, kServiceName, kServiceDisplayName, path.c_str(), kServiceAccess);
    if (!service) {
        ZelMaskedDebugPrint(kServiceMask, "ServiceHandle is NULL - create failed %d\n", (int)services.LastError());
        service = services.OpenKernelService(manager, kServiceName, kServiceAccess);
    }
    if (!service) {
        ZelMaskedDebugPrint(kServiceMask, "ServiceHandle is still NULL - failing to start driver\n");
        services.CloseServiceHandle(manager);
        return false;
    }

    bool running = false;
    ZelMaskedDebugPrint(kServiceMask, "Starting service\n");
    if (services.StartKernelService(service) || services.LastError() == kErrorServiceAlreadyRunning) {
        ZelMaskedDebugPrint(kServiceMask, "Service is running!\n");
        running = true;
    } else {
        // A service registered with another driver file: once more with ours.
        ZelMaskedDebugPrint(kServiceMask, "Service failed to start: %d\n", (int)services.LastError());
        services.StopKernelService(service);
        services.DeleteKernelService(service);
        services.CloseServiceHandle(service);
        service =
            services.CreateKernelService(manager, kServiceName, kServiceDisplayName, path.c_str(), kServiceAccess);
        if (!service) {
            ZelMaskedDebugPrint(kServiceMask, "Couldnt create the service the 2nd time either\n");
            ZelMaskedDebugPrint(kServiceMask, "ServiceHandle is NULL - create failed %d\n",
                                (int)services.LastError());
        } else if (services.StartKernelService(service) || services.LastError() == kErrorServiceAlreadyRunning) {
            ZelMaskedDebugPrint(kServiceMask, "Service is re-running!\n");
            running = true;
        }
    }
    if (service)
        services.CloseServiceHandle(service);
    services.CloseServiceHandle(manager);
    return running;
}

void StopAndRemoveService()
{
    ServiceManager &services = CurrentServiceManager();
    const Handle manager = services.OpenManager(kManagerAccess);
    if (!manager)
        return;
    const Handle service = services.OpenKernelService(manager, kServiceName, kServiceAccess);
    if (service) {
        services.StopKernelService(service);
        services.DeleteKernelService(service);
        services.CloseServiceHandle(service);
    }
    services.CloseServiceHandle(manager);
}

} // namespace zel::winnt

u8 ZelIsTargetOperatingSystem(u32 *os_type)
{
    u32 major = 0, minor = 0, platform = 0, error = 0;
    SystemIdentity &identity = CurrentIdentity();
    if (!identity.Version(&major, &minor, &platform, &error)) {
        ZelMaskedDebugPrint(kServiceMask, "Cannot get OS Version. Error code: %d\n", (int)error);
        return 0;
    }
    ZelMaskedDebugPrint(kServiceMask, "OsVersionInfo: %d, Minor: %d, Platform %d, WIN32_NT: %d\n", (int)major,
                        (int)minor, (int)platform, 2);
    const u16 architecture = identity.ProcessorArchitecture();
    u32 code = 0;
    bool supported = false;
    if (platform == 1) {
        code = ZEL_OS_TYPE_WIN9X;
    } else if (platform == 2) {
        if ((major == 5 && minor >= 1) || major >= 6) {
            if (architecture == 6) {
                code = ZEL_OS_TYPE_WINXP64;
                ZelMaskedDebugPrint(kServiceMask, "64 bit Windows Detected\n");
            } else if (architecture == 9 || architecture == 10) {
                code = ZEL_OS_TYPE_WINXP64E;
                supported = true;
                ZelMaskedDebugPrint(kServiceMask, "x86-64 processor on 64-bit Windows Detected\n");
            } else {
                code = ZEL_OS_TYPE_WINXP32;
                supported = true;
                ZelMaskedDebugPrint(kServiceMask, "32 bit Windows Detected\n");
            }
        } else if (major == 4) {
            code = ZEL_OS_TYPE_WINNT4;
        } else {
            code = ZEL_OS_TYPE_WIN2K;
            supported = true;
        }
    }
    if (os_type)
        *os_type = code;
    return supported ? 1 : 0;
}

STATUS_CODE ZelCheckSecurity(void)
{
    switch (CurrentIdentity().AdministratorsGroup()) {
    case AdminGroup::EnabledMember:
        return ZEL_SUCCESS;
    case AdminGroup::NoMemory:
        return ZEL_RESOURCE_ALLOCATION_FAILED;
    case AdminGroup::NotEnabled:
        break;
    }
    return ZEL_OS_ACCESS_DENIED;
}

STATUS_CODE _ZelOpenZktDriver(void)
{
    if (!IsUserAdmin())
        return ZEL_OS_ACCESS_DENIED;
    (void)InstallAndStartService(); // a driver started earlier may still be there
    Global_ZelDriverHandle = CurrentDriverPort().Open(kDevicePath);
    return DriverOpen() ? ZEL_SUCCESS : ZEL_DRIVER_CONNECTION_FAILED;
}

STATUS_CODE _ZelCloseZktDriver(void)
{
    if (!DriverOpen())
        return ZEL_INVALID_DRIVER_HANDLE;
    const u32 clients = _ZelGetZktDriverReferenceCounterIoctl();
    const bool closed = CurrentDriverPort().Close(Global_ZelDriverHandle);
    // The handle is this process's own even while other clients keep the
    // driver: it is closed either way, so that the next open does not leak
    // it; only the service stays for them.
    Global_ZelDriverHandle = kClosedHandle;
    if (clients > 1)
        return ZEL_INVALID_DRIVER_HANDLE;
    if (!closed)
        return ZEL_INVALID_DRIVER_HANDLE;
    StopAndRemoveService();
    return ZEL_SUCCESS;
}

STATUS_CODE ZelGetDriverVersion(char *destination)
{
    if (!destination)
        return ZEL_INVALID_PARAMETER;
    const std::string folder = CurrentIdentity().SystemDirectory();
    bool supported = false;
    const u32 code = SupportedOsType(&supported);
    if (!supported) {
        ZelMaskedDebugPrint(kServiceMask, "Incorrect OS\n");
        return ZEL_OS_INIT_FAILED;
    }
    const std::string path = DriverPath(folder, code, supported);
    u32 parts[4];
    STATUS_CODE status;
    if (!DriverFileVersion(path.c_str(), parts, &status)) {
        ZelMaskedDebugPrint(kServiceMask, status == ZEL_NOT_ENOUGH_SPACE ? "Cannot allocate memory\n"
                                          : CurrentServiceManager().VersionResourceSize(path.c_str())
                                              ? "Cannot get ZKT driver info\n"
                                              : "ZKT driver not found\n");
        return status;
    }
    ZelPrintStringFormattedSafe(destination, ZEL_DRIVER_VERSION_SIZE, "%d.%d.%d.%d", (int)parts[0], (int)parts[1],
                                (int)parts[2], (int)parts[3]);
    return ZEL_SUCCESS;
}

u8 ZelIsZktDriverInstalled(void)
{
    const std::string folder = CurrentIdentity().SystemDirectory();
    bool supported = false;
    const u32 code = SupportedOsType(&supported);
    if (!supported) {
        ZelMaskedDebugPrint(kServiceMask, "Incorrect OS\n");
        return 0;
    }
    const std::string path = DriverPath(folder, code, supported);
    if (CurrentServiceManager().VersionResourceSize(path.c_str()) != 0)
        return 1;
    ZelMaskedDebugPrint(kServiceMask, "%s: ZKT driver not found\n", "ZelIsZktDriverInstalled");
    return 0;
}

u8 ZelIsZktDriverLoaded(void)
{
    return 1;
}

u8 ZelIsZktDriverConnected(void)
{
    return DriverOpen() ? 1 : 0;
}

u8 _ZelIsZktDriverVersionCorrect(void)
{
    if (!ZelIsZktDriverLoaded())
        return 0;
    char found[ZEL_DRIVER_VERSION_SIZE] = {};
    const STATUS_CODE status = ZelGetDriverVersion(found);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kServiceMask, "_ZelIsZktDriverVersionCorrect: Cannot read driver version: 0x%x\n", status);
        return 0;
    }
    char required[ZEL_DRIVER_VERSION_SIZE];
    ZelPrintStringFormattedSafe(required, sizeof(required), "%d.%d", (int)kRequiredMajor, (int)kRequiredMinor);
    // Major and minor are compared as numbers: a prefix comparison of the
    // texts would take 1.40 for 1.4.
    unsigned major = 0, minor = 0;
    const bool parsed = sscanf(found, "%u.%u", &major, &minor) == 2;
    if (!parsed || major != kRequiredMajor || minor != kRequiredMinor) {
        ZelMaskedDebugPrint(kServiceMask, "_ZelIsZktDriverVersionCorrect: Version not correct - Required %s, Found %s\n",
                            required, found);
        return 0;
    }
    return 1;
}

STATUS_CODE ZelGetZktDriverVersionFromDriver(char *text, u32 size)
{
    u32 version = 0;
    if (!text || size == 0 || _ZelGetDriverVersion(&version) != ZEL_SUCCESS)
        return ZEL_NOT_IMPLEMENTED;
    const u8 *bytes = (const u8 *)&version;
    ZelPrintStringFormattedSafe(text, size, "%d.%d.%d.%d", bytes[0], bytes[1], bytes[2], bytes[3]);
    return ZEL_SUCCESS;
}

STATUS_CODE ZelGetZktDriverVersionFromService(char *destination)
{
    return ZelGetDriverVersion(destination);
}

STATUS_CODE _ZelEnableZktDriverLogs(void)
{
    if (!DriverOpen())
        return ZEL_DRIVER_NOT_CONNECTED;
    _ZelEnableDebugPrintIoctl(1);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelDisableZktDriverLogs(void)
{
    if (!DriverOpen())
        return ZEL_DRIVER_NOT_CONNECTED;
    _ZelEnableDebugPrintIoctl(0);
    return ZEL_SUCCESS;
}

u32 _ZelGetZktDriverReferenceCounter(void)
{
    return _ZelGetZktDriverReferenceCounterIoctl();
}

#define ZEL_WINNT_NOT_IMPLEMENTED(name)                                                                                \
    STATUS_CODE name(void)                                                                                             \
    {                                                                                                                  \
        NotImplemented(#name);                                                                                         \
        return ZEL_NOT_IMPLEMENTED;                                                                                    \
    }

ZEL_WINNT_NOT_IMPLEMENTED(_ZelLoadZktDriver)
ZEL_WINNT_NOT_IMPLEMENTED(_ZelUnloadZktDriver)
ZEL_WINNT_NOT_IMPLEMENTED(_ZelReloadZktDriver)
ZEL_WINNT_NOT_IMPLEMENTED(_ZelConnectToZktDriver)
ZEL_WINNT_NOT_IMPLEMENTED(_ZelDisconnectFromZktDriver)
ZEL_WINNT_NOT_IMPLEMENTED(_ZelPrintZktDriverLogs)
ZEL_WINNT_NOT_IMPLEMENTED(_ZelIncrementZktDriverReferenceCounter)
ZEL_WINNT_NOT_IMPLEMENTED(_ZelDecrementZktDriverReferenceCounter)
