// The flash of a 40-gigabit adapter through its window in the register BAR:
// the busy test that guards window accesses, single reads of 8, 16 and 32
// bits, and the whole flash read dword by dword.
#include "ulvo_adapter.h"
#include "ulvo_flash.h"
#include "ulvo_glue.h"
#include "zel_debug.h"
#include "zel_flash.h"
#include "zel_flash_calls.h"
#include "zel_os.h"

namespace {

constexpr u32 kUlvoFlashWindowErrors = 0x80000;
constexpr u32 kUlvoFlashWindowFlashAccess = 0xB6108, kSpiStart = 0xB7020;
constexpr u32 kBusyBits = 0x40000030u; // busy, grant and request
constexpr u32 kDefaultTimeoutMs = 500, kDefaultIntervalMs = 10;
constexpr STATUS_CODE kUlvoFlashWindowReadFailed = 0xC86A2052u;
constexpr u32 kUlvoFlashWindowProgressStep = 10000;

template <typename T, STATUS_CODE (*Read)(ADAPTER_HANDLE, u32, T *)>
STATUS_CODE WindowRead(ADAPTER_HANDLE handle, u32 offset, T *value)
{
    if (_ZelUlvoIsFlashBusy(handle, 0, 0)) {
        ZelMaskedDebugPrint(kUlvoFlashWindowErrors, "FLASH mem-mapped read failed - it seems the FLASH is busy.\n");
        return kUlvoFlashWindowReadFailed;
    }
    return Read(handle, offset, value);
}

} // namespace

u8 _ZelUlvoIsFlashBusy(ADAPTER_HANDLE handle, u32 timeout_ms, u32 interval_ms)
{
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    if (!adapter)
        return 0;
    if (!timeout_ms)
        timeout_ms = kDefaultTimeoutMs;
    if (!interval_ms)
        interval_ms = kDefaultIntervalMs;
    // Later MAC types watch the SPI controller; the first one the access
    // register, busy only while busy, request and grant are all set.
    const bool controller = adapter->MacType > ULVO_MAC_TYPE_FIRST;
    for (u32 waited = 0;;) {
        // A reading that failed shows nothing of the flash: it counts as busy.
        u32 value = 0;
        const bool read =
            ZelReadMacRegister32(handle, controller ? kSpiStart : kUlvoFlashWindowFlashAccess, &value) == ZEL_SUCCESS;
        const bool busy = !read || (controller ? (value & 0x80000000u) != 0 : (value & kBusyBits) == kBusyBits);
        if (!busy)
            return 0;
        ZelDelayMilliseconds(interval_ms);
        waited += interval_ms;
        if (waited >= timeout_ms)
            return 1;
    }
}

STATUS_CODE _ZelUlvoMemReadFlash8(ADAPTER_HANDLE handle, u32 offset, u8 *value)
{
    return WindowRead<u8, ZelMemReadFlash8>(handle, offset, value);
}

STATUS_CODE _ZelUlvoMemReadFlash16(ADAPTER_HANDLE handle, u32 offset, u16 *value)
{
    return WindowRead<u16, ZelMemReadFlash16>(handle, offset, value);
}

STATUS_CODE _ZelUlvoMemReadFlash32(ADAPTER_HANDLE handle, u32 offset, u32 *value)
{
    return WindowRead<u32, ZelMemReadFlash32>(handle, offset, value);
}

STATUS_CODE _ZelUlvoReadFlashImage(ADAPTER_HANDLE handle, u8 *buffer, u32 *length, ZEL_PROGRESS_CALLBACK progress)
{
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    if (!adapter || !length)
        return ZEL_INVALID_PARAMETER;
    u32 size = 0;
    const STATUS_CODE sized = ZelGetFlashSize(handle, &size);
    if (sized != ZEL_SUCCESS)
        return sized;
    if (!buffer || *length < size) {
        *length = size;
        return ZEL_NOT_ENOUGH_SPACE;
    }
    if (!adapter->Flash.FlashMappedAddress) {
        ZelMaskedDebugPrint(kUlvoFlashWindowErrors, "FLASH mem-mapped read failed - it seems the FLASH in not MM.\n");
        return kUlvoFlashWindowReadFailed;
    }
    if (_ZelUlvoIsFlashBusy(handle, 0, 0)) {
        ZelMaskedDebugPrint(kUlvoFlashWindowErrors, "FLASH mem-mapped read failed - it seems the FLASH is busy.\n");
        return kUlvoFlashWindowReadFailed;
    }
    if (size == 0)
        return 0xC86A2001u;
    for (u32 offset = 0; offset + 4 <= size; offset += 4) {
        if (progress && offset % kUlvoFlashWindowProgressStep == 0)
            progress((u32)(100ull * offset / size));
        u32 dword = 0;
        const STATUS_CODE status = ZelReadFlash32(handle, offset, &dword);
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kUlvoFlashWindowErrors, "ERROR 0x%X: Read flash failed.\n", status);
            return status;
        }
        for (u32 i = 0; i < 4; i++)
            buffer[offset + i] = (u8)(dword >> (8 * i));
    }
    return ZEL_SUCCESS;
}
