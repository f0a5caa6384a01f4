// The kernel driver module's steps that both OS layers share (see
// driver_module_common.h), with the reload and the service-version query.
#include "driver_module_common.h"

#include <errno.h>
#include <string.h>

#include "os_driver.h"
#include "zel_debug.h"

namespace zel::os {

STATUS_CODE ReferenceChangeStatus(int result, const char *name)
{
    if (result == -2)
        return ZEL_DRIVER_CONNECTION_FAILED;
    if (result != 0) {
        ZelMaskedDebugPrint(ZEL_DEBUG_OS, "%s: IOCTL command failed: Result = %d , errno = %d\n", name, result, errno);
        return ZEL_DRIVER_CONNECTION_FAILED;
    }
    return ZEL_SUCCESS;
}

s32 ReferenceCountAnswer(int result, u32 count)
{
    if (result == -2) {
        ZelMaskedDebugPrint(ZEL_DEBUG_OS, "_ZelGetZktDriverReferenceCounter: Cannot open zel device\n");
        return -1;
    }
    if (result != 0) {
        ZelMaskedDebugPrint(ZEL_DEBUG_OS, "_ZelGetZktDriverReferenceCounter: IOCTL command failed\n");
        return -1;
    }
    return (s32)count;
}

STATUS_CODE SwitchDriverLogs(u8 on, const char *name, bool connected, int (*send)(u8 on))
{
    if (!connected) {
        ZelMaskedDebugPrint(ZEL_DEBUG_OS, "%s: ZKT driver not connected!\n", name);
        return ZEL_DRIVER_NOT_CONNECTED;
    }
    const int result = send(on);
    if (result != 0) {
        ZelMaskedDebugPrint(ZEL_DEBUG_OS, "%s: Ioctl command failed: Result = %d , errno = 0x%x\n", name, result,
                            errno);
        return ZEL_DRIVER_CONNECTION_FAILED;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE DriverVersionAnswer(int result, const char *text, size_t size)
{
    if (result != 0) {
        ZelMaskedDebugPrint(ZEL_DEBUG_OS, "ZelGetDriverVersion: Ioctl command failed: Result = %d , errno = 0x%x\n",
                            result, errno);
        return ZEL_DRIVER_CONNECTION_FAILED;
    }
    if (strnlen(text, size) == 0) {
        ZelMaskedDebugPrint(ZEL_DEBUG_OS, "ZelGetDriverVersion: Version returned by the ZKT driver is empty\n");
        return ZEL_DRIVER_CONNECTION_FAILED;
    }
    return ZEL_SUCCESS;
}

u8 DriverVersionMatches(int major, int minor)
{
    if (!ZelIsZktDriverLoaded()) {
        ZelMaskedDebugPrint(ZEL_DEBUG_OS, "_ZelIsZktDriverVersionCorrect: Driver not loaded or not connected\n");
        return 0;
    }
    char version[ZEL_DRIVER_VERSION_SIZE] = {};
    const STATUS_CODE status = ZelGetDriverVersion(version);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(ZEL_DEBUG_OS, "_ZelIsZktDriverVersionCorrect: Cannot read driver version: 0x%x\n", status);
        return 0;
    }
    char required[32];
    ZelPrintStringFormattedSafe(required, sizeof(required), "%d.%d", major, minor);
    if (strncmp(version, required, strlen(required)) == 0)
        return 1;
    ZelMaskedDebugPrint(ZEL_DEBUG_OS, "_ZelIsZktDriverVersionCorrect: Version not correct - Required %s, Found %s\n",
                        required, version);
    return 0;
}

} // namespace zel::os

STATUS_CODE _ZelReloadZktDriver(void)
{
    const STATUS_CODE status = _ZelUnloadZktDriver();
    if (status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(ZEL_DEBUG_OS, "_ZelReloadZktDriver: Cannot unload ZKT driver - 0x%X\n", status);
    return _ZelLoadZktDriver();
}

STATUS_CODE ZelGetZktDriverVersionFromService(char * /*destination*/)
{
    ZelMaskedDebugPrint(ZEL_DEBUG_OS, "%s: Function not implemented\n", "ZelGetZktDriverVersionFromService");
    return ZEL_NOT_IMPLEMENTED;
}
