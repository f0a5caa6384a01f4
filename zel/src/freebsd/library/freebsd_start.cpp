// Start-up and shut-down of the FreeBSD layer: the machine and user checks,
// kernel-driver or driverless mode, and the three device files /dev/io,
// /dev/mem and /dev/pci that both modes keep open.
#include <fcntl.h>
#include <stdio.h>
#include <string.h>

#include "freebsd_host.h"
#include "freebsd_os.h"
#include "freebsd_settings.h"
#include "freebsd_state.h"
#include "os_driver.h"
#include "zel_adapter.h"
#include "zel_debug.h"
#include "zel_pci.h"
#include "zel_pciexp.h"

using zel::freebsd::CurrentHost;
using zel::freebsd::IsOpen;
using zel::freebsd::Settings;
using zel::freebsd::StatusText;

#define ZEL_OS_TYPE_FREEBSD64 15u

namespace {

void Say(const char *text)
{
    fputs(text, stdout);
    fflush(stdout);
}

// One of the three device files: its descriptor and messages.
struct DeviceFile {
    s32 *descriptor;
    const std::string *path;
    const char *refusal;     // on standard output
    const char *log_line;    // with the status text
    const char *disconnect;  // with the status
};

DeviceFile IoFile()
{
    return {&Global_OsVariables.IoDescriptor, &Settings().io_device, "Cannot connect to /dev/io device.",
            "Cannot connect to io device, status code: %s\n", "Cannot disconnect from io driver: 0x%X\n"};
}

DeviceFile MemFile()
{
    return {&Global_OsVariables.MemDescriptor, &Settings().mem_device, "Cannot connect to /dev/mem device.",
            "Cannot connect to mem device, status code: %s\n", "Cannot disconnect from mem driver: 0x%X\n"};
}

DeviceFile PciFile()
{
    return {&Global_OsVariables.PciDescriptor, &Settings().pci_device, "Cannot connect to /dev/pci device.",
            "Cannot connect to pci device, status code: %s\n", "Cannot disconnect from pci driver: 0x%X\n"};
}

STATUS_CODE Connect(const DeviceFile &file)
{
    if (IsOpen(*file.descriptor))
        return ZEL_SUCCESS;
    const int descriptor = CurrentHost().Open(file.path->c_str(), O_RDWR);
    *file.descriptor = descriptor;
    return IsOpen(descriptor) ? ZEL_SUCCESS : ZEL_OS_ACCESS_DENIED;
}

// Closing: -1 is "not connected"; the memory file answers 0 for it. A
// descriptor of 0 (a file never opened since start-up zeroed the block) is
// not connected either: closing it would close the process's standard input.
STATUS_CODE Disconnect(const DeviceFile &file, STATUS_CODE when_closed)
{
    if (!IsOpen(*file.descriptor))
        return when_closed;
    const int result = CurrentHost().Close(*file.descriptor);
    *file.descriptor = -1;
    return result == 0 ? ZEL_SUCCESS : ZEL_OS_ACCESS_DENIED;
}

} // namespace

STATUS_CODE _ZelConnectToIoDriver(void)
{
    return Connect(IoFile());
}

STATUS_CODE _ZelConnectToMemDriver(void)
{
    return Connect(MemFile());
}

STATUS_CODE _ZelConnectToPciDriver(void)
{
    return Connect(PciFile());
}

STATUS_CODE _ZelDisconnectFromIoDriver(void)
{
    return Disconnect(IoFile(), ZEL_INVALID_DRIVER_HANDLE);
}

STATUS_CODE _ZelDisconnectFromMemDriver(void)
{
    return Disconnect(MemFile(), ZEL_SUCCESS);
}

STATUS_CODE _ZelDisconnectFromPciDriver(void)
{
    return Disconnect(PciFile(), ZEL_INVALID_DRIVER_HANDLE);
}

STATUS_CODE _ZelOsSpecInitializationSharedForAllModes(void)
{
    for (const DeviceFile &file : {IoFile(), MemFile(), PciFile()}) {
        if (Connect(file) != ZEL_SUCCESS) {
            puts(file.refusal);
            fflush(stdout);
            ZelMaskedDebugPrint(ZEL_DEBUG_OS, file.log_line, StatusText(ZEL_OS_ACCESS_DENIED));
            return ZEL_OS_ACCESS_DENIED;
        }
    }
    return ZEL_SUCCESS;
}

void _ZelOsSpecInitializeGlobalPointers(void)
{
    memset(&Global_OsVariables, 0, sizeof(Global_OsVariables));
    memset(Global_ZelAdapters, 0, sizeof(Global_ZelAdapters));
    memset(Global_SubstDeviceTable, 0, sizeof(Global_SubstDeviceTable));
    memset(Global_PciExpConfigStore, 0, sizeof(Global_PciExpConfigStore));
}

STATUS_CODE ZelInitializeZktDriverMode(u8 any_version)
{
    const STATUS_CODE status = _ZelOsSpecInitializeZktDriverConnection(any_version);
    if (status != ZEL_SUCCESS) {
        Say("Connection to ZKT driver failed - please reinstall it!\n");
        ZelMaskedDebugPrint(ZEL_DEBUG_OS, "ZelInitializeZktDriverMode: Connection to ZKT driver failed\n");
        return status;
    }
    u8 virtual_machine = 0;
    ZelIsVirtualMachine(&virtual_machine);
    const STATUS_CODE shared = _ZelOsSpecInitializationSharedForAllModes();
    if (shared != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(ZEL_DEBUG_OS, "ZelInitializeZktDriverMode: Fail during shared initialization - %s\n",
                            StatusText(shared));
        return shared;
    }
    Global_OsVariables.Mode = 1;
    return ZEL_SUCCESS;
}

STATUS_CODE ZelInitializeDriverlessMode(void)
{
    Global_OsVariables.Mode = 0;
    return _ZelOsSpecInitializationSharedForAllModes();
}

STATUS_CODE ZelInitializeOsEx(u32 flags)
{
    Global_QuietInitialization = (u8)(flags >> 24);
    const bool quiet = Global_QuietInitialization != 0;
    _ZelEnableDebugPrintFromEnvironment();

    std::string machine;
    if (!CurrentHost().MachineType(&machine) || machine != Settings().machine_type) {
        if (!quiet)
            Say("Attempt to Load on Incorrect OS\n");
        ZelMaskedDebugPrint(ZEL_DEBUG_OS, "Attempt to Load on Incorrect OS\n");
        return ZEL_OS_INCORRECT_OS;
    }
    if (ZelCheckSecurity() != ZEL_SUCCESS) {
        if (!quiet)
            Say("Insufficient security to access the ZEL APIs\n");
        ZelMaskedDebugPrint(ZEL_DEBUG_OS, "Insufficient security to access the ZEL APIs\n");
        return ZEL_OS_ACCESS_DENIED;
    }
    _ZelOsSpecInitializeGlobalPointers();

    if ((flags & 0xFF) == 0) {
        const STATUS_CODE status = ZelInitializeZktDriverMode((u8)(flags >> 16));
        if (status == ZEL_SUCCESS)
            return ZEL_SUCCESS;
        if ((flags & 0xFF00) == 0) {
            ZelMaskedDebugPrint(ZEL_DEBUG_OS, "ZelInitializeOsEx: Failed to connect with ZKT driver, status: 0x%x\n",
                                status);
            return status;
        }
    }
    const STATUS_CODE status = ZelInitializeDriverlessMode();
    if (status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(ZEL_DEBUG_OS, "ZelInitializeOsEx: Failed to initialize driverless mode, status: 0x%x\n",
                            status);
    return status;
}

STATUS_CODE ZelInitializeOs(void)
{
    return ZelInitializeOsEx(0x100);
}

STATUS_CODE ZelExitOs(void)
{
    STATUS_CODE answer = ZEL_SUCCESS;
    if (ZelIsZktDriverConnected()) {
        const STATUS_CODE status = _ZelUnloadZktDriver();
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(ZEL_DEBUG_OS, "ZelExitOs: Cannot unload ZKT driver - 0x%X\n", status);
            answer = status;
        }
    }
    for (const DeviceFile &file : {IoFile(), MemFile(), PciFile()}) {
        const bool memory = file.descriptor == &Global_OsVariables.MemDescriptor;
        const STATUS_CODE status = Disconnect(file, memory ? ZEL_SUCCESS : ZEL_INVALID_DRIVER_HANDLE);
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(ZEL_DEBUG_OS, file.disconnect, status);
            answer = status;
        }
    }
    return answer;
}

u8 _ZelIsDriverlessModeOs(void)
{
    return Global_OsVariables.Mode == 0 ? 1 : 0;
}

void _ZelForceDriverlessModeOs(void)
{
    Global_OsVariables.Mode = 0;
}

u8 ZelIsDriverlessPossible(void)
{
    return 1;
}

STATUS_CODE ZelIsVirtualMachine(u8 *virtual_machine)
{
    if (!virtual_machine)
        return ZEL_INVALID_PARAMETER;
    *virtual_machine = 0;
    ZelMaskedDebugPrint(ZEL_DEBUG_OS, "ZelIsVirtualMachine: Not implemented for the OS\n");
    return ZEL_SUCCESS;
}

STATUS_CODE ZelGetOsRunDomain(s32 *domain)
{
    if (!domain)
        return ZEL_INVALID_PARAMETER;
    *domain = 0;
    return ZEL_NOT_IMPLEMENTED;
}

u8 ZelIsTargetOperatingSystem(u32 *os_type)
{
    std::string machine;
    if (!CurrentHost().MachineType(&machine))
        return 0;
    if (os_type)
        *os_type = ZEL_OS_TYPE_FREEBSD64;
    return machine == Settings().machine_type ? 1 : 0;
}

STATUS_CODE ZelCheckSecurity(void)
{
    return CurrentHost().RealUserId() == 0 ? ZEL_SUCCESS : ZEL_OS_ACCESS_DENIED;
}
