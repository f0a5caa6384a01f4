// 16-bit configuration access at an open adapter's location.
#include "zel_adapter.h"
#include "zel_pciexp.h"

u16 _ZelReadPciExWord(void *handle, u32 offset)
{
    if (!_ZelIsHandleValid(handle))
        return 0;
    u8 bytes[2] = {0, 0};
    ZelReadPciExConfigspace(_ZelHandleToStructurePtr(handle)->Location, offset, 2, bytes);
    return (u16)(bytes[0] | (bytes[1] << 8));
}

STATUS_CODE _ZelWritePciExWord(void *handle, u32 offset, u16 value)
{
    if (!_ZelIsHandleValid(handle))
        return ZEL_INVALID_ADAPTER_HANDLE;
    return ZelWritePciExConfig16(_ZelHandleToStructurePtr(handle)->Location, offset, value);
}
