// Start and stop of the OS layer: kernel-driver or driverless mode, the
// memory device, the IOMMU and virtual-machine checks, and the decision
// whether device memory may be mapped into the process.
#include <fcntl.h>
#include <stdio.h>
#include <string.h>

#include "driver_request.h"
#include "os_driver.h"
#include "os_platform.h"
#include "os_settings.h"
#include "os_variables.h"
#include "zel_adapter.h"
#include "zel_debug.h"
#include "zel_pci.h"

using zel::os::CurrentDriverTransport;
using zel::os::CurrentKernelPlatform;
using zel::os::Settings;

namespace {

const char *StatusText(STATUS_CODE status)
{
    const char *text = ZelGetStatusCodeDescription(status);
    return text ? text : "Unknown status";
}

// A message both on standard output and in the debug log.
void Announce(const char *text)
{
    fputs(text, stdout);
    fflush(stdout);
    ZelMaskedDebugPrint(ZEL_DEBUG_OS, "%s", text);
}

void Say(const char *text)
{
    fputs(text, stdout);
    fflush(stdout);
}

bool ContainsXen(const std::string &release)
{
    return release.find("xen") != std::string::npos || release.find("Xen") != std::string::npos ||
           release.find("XEN") != std::string::npos;
}

void PrintIommu(bool enabled)
{
    ZelMaskedDebugPrint(ZEL_DEBUG_INIT, "Corvane-IOMMU %s\n", enabled ? "enabled" : "disabled");
}

} // namespace

void _ZelOsSpecInitializeGlobalPointers(void)
{
    // The access layer's own tables (open adapters, device-ID substitutions,
    // the PCI Express configuration store) are zeroed here as well once they
    // exist.
    memset(&Global_OsVariables, 0, sizeof(Global_OsVariables));
    _ZelResetAdapterTable();
    _ZelClearPciTables();
}

u8 _ZelIsIommuEnabled(void)
{
    if (zel::os::DriverConnected()) {
        DRIVER_REQUEST request;
        zel::os::PrepareRequest(request, 15, 4);
        zel::os::PutField<u32>(request, 0, 2);
        zel::os::SendDriverRequest(ZEL_GROUP_ADAPTER, request);
        const u32 answer = zel::os::GetField<u32>(request, 0);
        if (answer == 1) {
            ZelMaskedDebugPrint(ZEL_DEBUG_INIT, "Driver returned that IOMMU is enabled.\n");
            PrintIommu(true);
            return 1;
        }
        if (answer != 2) {
            PrintIommu(false);
            return 0;
        }
    }
    ZelMaskedDebugPrint(ZEL_DEBUG_INIT, "Driver can't detect if IOMMU is enabled, try to use old method.\n");
    std::string log;
    const bool enabled =
        !CurrentKernelPlatform().KernelLog(&log) || log.find(Settings().iommu_banner) != std::string::npos;
    PrintIommu(enabled);
    return enabled ? 1 : 0;
}

u8 _ZelOsSpecIsMappingByZktDriverPossible(void)
{
    if (!zel::os::DriverConnected()) {
        ZelMaskedDebugPrint(ZEL_DEBUG_OS, "_ZelOsSpecIsMappingByZktDriverPossible: Zkt driver not connected - mapping "
                                          "with /dev/zel is not possible!\n");
        return 0;
    }
    zel::os::SystemIdentity identity;
    CurrentKernelPlatform().Identify(&identity);
    int major = 0, minor = 0, third = 0, fourth = 0;
    sscanf(identity.release.c_str(), "%d.%d.%d.%d", &major, &minor, &third, &fourth);
    if (ContainsXen(identity.release) && (major <= 2 || (major == 3 && minor <= 15))) {
        Global_OsVariables.UserSpaceMappingDisabled = 1;
        ZelMaskedDebugPrint(ZEL_DEBUG_OS, "_ZelOsSpecIsMappingByZktDriverPossible: Memory mapping not supported - Xen "
                                          "with ZKT driver\n");
        return 0;
    }
    if (_ZelIsIommuEnabled()) {
        Global_OsVariables.UserSpaceMappingDisabled = 1;
        ZelMaskedDebugPrint(ZEL_DEBUG_OS, "_ZelOsSpecIsMappingByZktDriverPossible: Memory mapping not supported - "
                                          "IOMMU with ZKT driver\n");
        return 0;
    }
    zel::os::DriverTransport &transport = CurrentDriverTransport();
    void *mapping = transport.Map(Global_OsVariables.ZktDriverDescriptor, 1, 0);
    if (!mapping) {
        ZelMaskedDebugPrint(ZEL_DEBUG_OS, "_ZelOsSpecIsMappingByZktDriverPossible: Map memory failure - (old ZKT "
                                          "driver version?)\n");
        return 0;
    }
    ZelMaskedDebugPrint(ZEL_DEBUG_OS, "_ZelOsSpecIsMappingByZktDriverPossible: Memory mapping supported - /dev/zel\n");
    transport.Unmap(mapping, 1);
    return 1;
}

STATUS_CODE _ZelConnectToMemDriver(void)
{
    if (Global_OsVariables.MemDescriptor > 0)
        return ZEL_RESOURCE_UNAVAILABLE;
    // A failed open leaves -1: the start goes on and later mappings fail.
    Global_OsVariables.MemDescriptor = CurrentDriverTransport().Open(Settings().memory_device.c_str(), O_RDWR);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelDisconnectFromMemDriver(void)
{
    const s32 descriptor = Global_OsVariables.MemDescriptor;
    Global_OsVariables.MemDescriptor = -1;
    // 0 means never opened (the block is zeroed at start): nothing to close.
    if (descriptor <= 0 || descriptor == Global_OsVariables.ZktDriverDescriptor)
        return ZEL_SUCCESS;
    return CurrentDriverTransport().Close(descriptor) == 0 ? ZEL_SUCCESS : ZEL_OS_ACCESS_DENIED;
}

STATUS_CODE _ZelOsSpecInitializationSharedForAllModes(void)
{
    if (_ZelOsSpecIsMappingByZktDriverPossible()) {
        Global_OsVariables.MemDescriptor = Global_OsVariables.ZktDriverDescriptor;
        return ZEL_SUCCESS;
    }
    const STATUS_CODE status = _ZelConnectToMemDriver();
    if (status != ZEL_SUCCESS) {
        Say("Cannot connect to /dev/mem device.\n");
        ZelMaskedDebugPrint(ZEL_DEBUG_OS, "Cannot connect to mem device, status code: %s\n", StatusText(status));
    }
    return status;
}

STATUS_CODE ZelInitializeZktDriverMode(u8 keep_version)
{
    STATUS_CODE status = _ZelOsSpecInitializeZktDriverConnection(keep_version);
    if (status != ZEL_SUCCESS) {
        Say("Connection to ZKT driver failed - please reinstall it!\n");
        ZelMaskedDebugPrint(ZEL_DEBUG_OS, "ZelInitializeZktDriverMode: Connection to ZKT driver failed\n");
        return status;
    }
    u8 virtual_machine = 0;
    status = ZelIsVirtualMachine(&virtual_machine);
    if (status != ZEL_SUCCESS) {
        Say("Cannot verify OS domain. Please try to reinstall ZKT driver\n");
        return status;
    }
    if (virtual_machine) {
        Say("Virtual machine detected - it is not supported.\n");
        return ZEL_OS_INCORRECT_OS;
    }
    status = _ZelOsSpecInitializationSharedForAllModes();
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(ZEL_DEBUG_OS, "ZelInitializeZktDriverMode: Fail during shared initialization - %s\n",
                            StatusText(status));
        return status;
    }
    Global_OsVariables.ZktDriverMode = 1;
    return ZEL_SUCCESS;
}

STATUS_CODE ZelInitializeDriverlessMode(void)
{
    Global_OsVariables.ZktDriverMode = 0;
    return _ZelOsSpecInitializationSharedForAllModes();
}

STATUS_CODE ZelInitializeOsEx(ZEL_OS_START_OPTIONS options)
{
    _ZelEnableDebugPrintFromEnvironment();
    if (!ZelIsTargetOperatingSystem(nullptr)) {
        Announce("Attempt to Load on Incorrect OS\n");
        return ZEL_OS_INCORRECT_OS;
    }
    const STATUS_CODE security = ZelCheckSecurity();
    if (security != ZEL_SUCCESS) {
        Announce("Insufficient security to access the ZEL APIs\n");
        return security;
    }
    _ZelOsSpecInitializeGlobalPointers();

    STATUS_CODE status;
    if (!options.DriverlessOnly) {
        status = ZelInitializeZktDriverMode(options.KeepVersion);
        if (status == ZEL_SUCCESS) {
            ZelMaskedDebugPrint(ZEL_DEBUG_OS, "ZelInitializeOsEx: ZKT driver mode initialized\n");
            return ZEL_SUCCESS;
        }
        if (!options.FallBack) {
            ZelMaskedDebugPrint(ZEL_DEBUG_OS, "ZelInitializeOsEx: Failed to connect with ZKT driver, status: 0x%x\n",
                                status);
            return status;
        }
    }
    status = ZelInitializeDriverlessMode();
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(ZEL_DEBUG_OS, "ZelInitializeOsEx: Failed to initialize driverless mode, status: 0x%x\n",
                            status);
        return status;
    }
    ZelMaskedDebugPrint(ZEL_DEBUG_OS, "ZelInitializeOsEx: Driverless mode initialized\n");
    return ZEL_SUCCESS;
}

STATUS_CODE ZelInitializeOs(void)
{
    ZEL_OS_START_OPTIONS options = {0, 1, 0};
    return ZelInitializeOsEx(options);
}

STATUS_CODE ZelExitOs(void)
{
    STATUS_CODE status = _ZelDisconnectFromMemDriver();
    if (status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(ZEL_DEBUG_OS, "Cannot disconnect from mem driver: 0x%X\n", status);
    status = ZEL_SUCCESS;
    if (ZelIsZktDriverConnected()) {
        status = _ZelUnloadZktDriver();
        if (status != ZEL_SUCCESS)
            ZelMaskedDebugPrint(ZEL_DEBUG_OS, "ZelExitOs: Cannot unload ZKT driver - 0x%X\n", status);
    }
    return status;
}
