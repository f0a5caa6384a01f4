// Copies into and out of DMA memory (heap memory is in os_heap.cpp).
#include <stdlib.h>
#include <string.h>

#include "driver_request.h"
#include "os_driver.h"
#include "os_variables.h"
#include "zel_debug.h"
#include "zel_os.h"

namespace {

bool DirectAccessAllowed()
{
    return Global_OsVariables.UserSpaceMappingDisabled == 0;
}

} // namespace

void *ZelUtoKMemcpy(void *destination, const void *source, u64 length)
{
    if (!zel::os::DriverConnected()) {
        ZelMaskedDebugPrint(ZEL_DEBUG_OS, "ZelUtoKMemcpy: ZKT driver is not connected \n");
        return nullptr;
    }
    return ZelUtoKMemcpyIoctl(destination, source, length);
}

void *ZelKtoUMemcpy(void *destination, const void *source, u64 length)
{
    if (DirectAccessAllowed())
        return memcpy(destination, source, length);
    if (!zel::os::DriverConnected()) {
        ZelMaskedDebugPrint(ZEL_DEBUG_OS, "ZelKtoUMemcpy: Mapping to user space is disabled, but ZKT driver is not connected\n");
        return nullptr;
    }
    return ZelKtoUMemcpyIoctl(destination, source, length);
}

void *ZelKtoKMemcpy(void *destination, const void *source, u64 length)
{
    if (DirectAccessAllowed())
        return memcpy(destination, source, length);
    if (!zel::os::DriverConnected()) {
        ZelMaskedDebugPrint(ZEL_DEBUG_OS, "ZelKtoKMemcpy: Mapping to user space is disabled, but ZKT driver is not connected\n");
        return nullptr;
    }
    return ZelKtoKMemcpyIoctl(destination, source, length);
}

void *ZelKMemset(void *destination, u8 fill, u64 length)
{
    if (DirectAccessAllowed())
        return memset(destination, fill, length);
    if (!zel::os::DriverConnected()) {
        ZelMaskedDebugPrint(ZEL_DEBUG_OS, "ZelKMemset: Mapping to user space is disabled, but ZKT driver is not connected\n");
        return nullptr;
    }
    return ZelKMemsetIoctl(destination, fill, length);
}
