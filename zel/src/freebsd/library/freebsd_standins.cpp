// Stand-ins: flash and register access through the OS network driver (the
// flash layout routines the Linux layer builds over its driver requests) are
// not offered on FreeBSD; each answers "not implemented".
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
ZEL_BSD_NO_BASE_DRIVER(_ZelBaseDriverReadFlashData, ADAPTER_HANDLE, u32, u32, u32 *, void (*)(u32))
ZEL_BSD_NO_BASE_DRIVER(_ZelBaseDriverVerifyFlash, ADAPTER_HANDLE, const u8 *, u32, u32 *, void (*)(u32))
