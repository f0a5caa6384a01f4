// Stand-ins, until the FreeBSD adapter set-up and the OS network driver
// pass-through are built: adapters are not prepared by this layer yet (their
// open answers "not implemented") and no OS network driver is reachable.
#include "adapter_os.h"
#include "freebsd_settings.h"
#include "netdriver.h"
#include "zel_debug.h"

namespace {

STATUS_CODE NotYet(const char *name)
{
    ZelMaskedDebugPrint(ZEL_DEBUG_OS, "%s: not available in this FreeBSD layer yet (stand-in)\n", name);
    return ZEL_NOT_IMPLEMENTED;
}

} // namespace

STATUS_CODE _ZelInitializeAdapterOs(DEVICE_LOCATION /*location*/, ZEL_DEVICE * /*device*/,
                                    ADAPTER_STRUCTURE * /*adapter*/, INIT_FLAGS /*flags*/)
{
    return NotYet("_ZelInitializeAdapterOs");
}

STATUS_CODE _ZelPostInitializeAdapterOs(ADAPTER_STRUCTURE * /*adapter*/)
{
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelReleaseAdapterOs(ADAPTER_STRUCTURE * /*adapter*/)
{
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelIsMemoryBarExclusive(ZEL_DEVICE * /*device*/, u8 *exclusive)
{
    if (exclusive)
        *exclusive = 0;
    return ZEL_SUCCESS;
}

u8 _ZelMarkAdapterInUse(ADAPTER_STRUCTURE * /*adapter*/, DEVICE_LOCATION /*location*/, u8 /*flag*/)
{
    return 0;
}

STATUS_CODE _ZelInitializeInterruptsOs(ADAPTER_STRUCTURE * /*adapter*/)
{
    return NotYet("_ZelInitializeInterruptsOs");
}

STATUS_CODE _ZelUninitializeInterruptsOs(ADAPTER_STRUCTURE * /*adapter*/)
{
    return NotYet("_ZelUninitializeInterruptsOs");
}

u8 _ZelHasInterruptOccurredOs(ADAPTER_STRUCTURE * /*adapter*/)
{
    return 0;
}

void *_ZelAllocateMemoryNonPagedOs(ADAPTER_STRUCTURE * /*adapter*/, u32 /*count*/, u32 /*alignment*/,
                                   u64 *physical_address)
{
    if (physical_address)
        *physical_address = 0;
    return nullptr;
}

void _ZelFreeMemoryNonPagedOs(ADAPTER_STRUCTURE * /*adapter*/, void * /*address*/)
{
}

u8 _ZelIsBaseDriverAvailable(const DEVICE_LOCATION * /*location*/)
{
    return 0;
}

STATUS_CODE ZelGetDeviceConnectionName(const DEVICE_LOCATION * /*location*/, char * /*buffer*/, u32 * /*size*/)
{
    return NotYet("ZelGetDeviceConnectionName");
}

STATUS_CODE ZelGetBaseDriverVersionById(u32 /*id*/, char * /*buffer*/, u32 /*size*/)
{
    return ZEL_NOT_IMPLEMENTED;
}

#define ZEL_BSD_NO_BASE_DRIVER(name, ...)                                                                              \
    STATUS_CODE name(__VA_ARGS__)                                                                                      \
    {                                                                                                                  \
        return NotYet(#name);                                                                                          \
    }

ZEL_BSD_NO_BASE_DRIVER(_ZelBaseDriverReadFlash8, ADAPTER_HANDLE, u32, u8 *)
ZEL_BSD_NO_BASE_DRIVER(_ZelBaseDriverReadFlash16, ADAPTER_HANDLE, u32, u16 *)
ZEL_BSD_NO_BASE_DRIVER(_ZelBaseDriverReadFlash32, ADAPTER_HANDLE, u32, u32 *)
ZEL_BSD_NO_BASE_DRIVER(_ZelBaseDriverWriteFlash8, ADAPTER_HANDLE, u32, u8)
ZEL_BSD_NO_BASE_DRIVER(_ZelBaseDriverWriteFlash16, ADAPTER_HANDLE, u32, u16)
ZEL_BSD_NO_BASE_DRIVER(_ZelBaseDriverWriteFlash32, ADAPTER_HANDLE, u32, u32)
ZEL_BSD_NO_BASE_DRIVER(_ZelBaseDriverReadRegister32, ADAPTER_HANDLE, u32, u32 *)
ZEL_BSD_NO_BASE_DRIVER(_ZelBaseDriverWriteRegister32, ADAPTER_HANDLE, u32, u32)
ZEL_BSD_NO_BASE_DRIVER(_ZelBaseDriverReadFlashImage, ADAPTER_HANDLE, u32 *, u32 *, void (*)(u32))
