// The start and the exit of the Windows layer: tables cleared, the debug
// settings from the environment and the registry, the OS check and the
// kernel-driver connection, with the start's messages.
#include <windows.h>

#include <stdio.h>
#include <string.h>

#include "winnt_os.h"
#include "zel_adapter.h"
#include "zel_debug.h"
#include "zel_pciexp.h"

using namespace zel::winnt;

namespace {

// Where the layer's settings live below HKEY_LOCAL_MACHINE.
constexpr const char *kSettingsKey = "Software\\Corvane\\SDK";

void Say(const char *text)
{
    fputs(text, stdout);
    fflush(stdout);
}

} // namespace

STATUS_CODE ZelInitializeOsEx(void)
{
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    ClearTimerSlots();
    memset(Global_ZelAdapters, 0, sizeof(Global_ZelAdapters));
    Global_ZelProcessId = CurrentIdentity().ProcessId();

    // The mask the settings enabled: its driver-output bit is asked of the
    // driver once the connection is open (before, the request reaches none).
    u32 enabled = 0;
    u32 mask = 0;
    if (_ZelCheckSystemVariableForDebugMask(&mask)) {
        ZelEnableDebugPrint(mask);
        enabled = mask;
        ZelMaskedDebugPrint(0x4000, "Debug print enabled by system variable\n");
    }
    u32 registry_mask = 0;
    if (CurrentIdentity().RegistryDword(kSettingsKey, "DebugPrint", &registry_mask) && registry_mask != 0) {
        ZelEnableDebugPrint(registry_mask);
        enabled = registry_mask;
        ZelMaskedDebugPrint(0x4000, "Debug print enabled by registry parameter\n");
    }

    Global_ZelUseTranslatedResources = _ZelIsSystemUsingTranslatedResources();
    ZelMaskedDebugPrint(0x4000, Global_ZelUseTranslatedResources ? "System uses translated resources\n"
                                                                 : "System can use raw resources\n");
    memset((void *)Global_SubstDeviceTable, 0, sizeof(Global_SubstDeviceTable));
    memset((void *)Global_PciExpConfigStore, 0, sizeof(Global_PciExpConfigStore));

    const STATUS_CODE status = ZelIsTargetOperatingSystem(nullptr) ? _ZelOpenZktDriver() : ZEL_OS_INCORRECT_OS;
    if (status == ZEL_SUCCESS && (enabled & ZEL_DEBUG_KERNEL))
        _ZelEnableDebugPrint();
    if (status == ZEL_DRIVER_CONNECTION_FAILED)
        Say("\nUnable to load the driver. Please close all other applications and try again\n");
    else if (status == ZEL_OS_INCORRECT_OS)
        Say("\nThis program was built for a different version of Windows\n");
    else if (status == ZEL_OS_ACCESS_DENIED)
        Say("\nInsufficient privileges. Please run this program from the Administrator account\n");
    return status;
}

STATUS_CODE ZelInitializeOs(void)
{
    return ZelInitializeOsEx();
}

STATUS_CODE ZelExitOs(void)
{
    (void)_ZelCloseZktDriver();
    return ZEL_SUCCESS;
}
