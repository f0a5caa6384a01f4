// System queries and commands: driverless mode, CPU count, target OS check,
// administrator check, reboot and clearing the screen.
#include <unistd.h>

#include <string.h>

#include "os_platform.h"
#include "os_process.h"
#include "os_variables.h"
#include "zel_os.h"

u8 ZelIsDriverlessPossible(void)
{
    return 1;
}

u8 _ZelIsDriverlessModeOs(void)
{
    return Global_OsVariables.ZktDriverMode == 0;
}

void _ZelForceDriverlessModeOs(void)
{
    Global_OsVariables.ZktDriverMode = 0;
}

STATUS_CODE ZelDebugPrintSupport(u32 *supported)
{
    if (supported)
        *supported = 0x1B;
    return ZEL_SUCCESS;
}

u32 ZelGetLogicalCpuCount(void)
{
    static u32 count;
    if (count == 0) {
        const long configured = sysconf(_SC_NPROCESSORS_CONF);
        count = configured > 0 ? (u32)configured : 1;
    }
    return count;
}

u8 ZelIsTargetOperatingSystem(u32 *os_type)
{
    if (os_type)
        *os_type = ZEL_OS_TYPE_LINUX64E;
    zel::os::SystemIdentity identity;
    if (!zel::os::CurrentKernelPlatform().Identify(&identity))
        return 0;
    return identity.machine == "x86_64" ? 1 : 0;
}

STATUS_CODE ZelCheckSecurity(void)
{
    return zel::os::CurrentKernelPlatform().RealUserId() == 0 ? ZEL_SUCCESS : ZEL_OS_ACCESS_DENIED;
}

STATUS_CODE ZelRebootSystem(void)
{
    return (STATUS_CODE)zel::os::RunProgram("/sbin/reboot", {});
}

STATUS_CODE _ZelClearScreen(void)
{
    // Home the cursor and erase the display, as the terminal's clear does.
    static const char sequence[] = "\033[H\033[2J\033[3J";
    fflush(stdout);
    return write(STDOUT_FILENO, sequence, sizeof(sequence) - 1) < 0 ? ZEL_OS_IO_FAILURE : ZEL_SUCCESS;
}
