// Reading the flash of a 40-gigabit adapter whose firmware runs: bytes,
// words and dwords through the firmware's NVM read or the OS network
// driver, whole modules in page-sized pieces with the firmware's busy
// retries, and the whole flash through the driver.
#include <string.h>

#include "netdriver.h"
#include "ulvo_adapter.h"
#include "ulvo_base_driver.h"
#include "ulvo_common.h"
#include "ulvo_eeprom.h"
#include "ulvo_flash.h"
#include "ulvo_glue.h"
#include "zel_debug.h"
#include "zel_flash_calls.h"
#include "zel_os.h"

namespace {

constexpr u32 kUlvoFlashReadErrors = 0x80000;
constexpr u32 kUlvoFlashReadPage = 4096;
constexpr u32 kUlvoFlashReadKindSingle = 3;
constexpr STATUS_CODE kUlvoFlashReadReadFailed = 0xC86A2052u;
constexpr u32 kUlvoFlashReadBusyTries = 160, kUlvoFlashReadBusyPauseMs = 50;

// One read of module 0 through the firmware, under read ownership unless the
// caller holds it.
STATUS_CODE AqRead(ADAPTER_HANDLE handle, u32 offset, void *data, u16 length)
{
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    hw_40g *hw = _ZelUlvoHwFromHandle(handle);
    if (!adapter || !hw)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!data)
        return ZEL_INVALID_PARAMETER;
    const bool take = !adapter->Flash.ReadOwnershipHeld;
    if (take) {
        const STATUS_CODE owned = _ZelUlvoAcquireFlashOwnership(handle, 0);
        if (owned != ZEL_SUCCESS)
            return owned;
    }
    const s32 status = ulvo_aq_read_nvm(hw, 0, offset, length, data, true, nullptr);
    if (take)
        _ZelUlvoReleaseFlashOwnership(handle);
    if (status == ULVO_SUCCESS)
        return ZEL_SUCCESS;
    return status == ULVO_ERR_ADMIN_QUEUE_CRITICAL_ERROR ? 0xC86A0A06u : kUlvoFlashReadReadFailed;
}

// One read of module 0 through the OS driver, inside the flash.
STATUS_CODE DriverRead(ADAPTER_HANDLE handle, u32 offset, void *data, u32 length)
{
    if (!data)
        return ZEL_INVALID_PARAMETER;
    u32 size = 0;
    const STATUS_CODE sized = ZelGetFlashSize(handle, &size);
    if (sized != ZEL_SUCCESS)
        return sized;
    if ((u64)offset + length > size)
        return 0xC86A200Fu;
    return UlvoBaseDriverRetried([&] { return _ZelBaseDriverReadFlashEx(handle, kUlvoFlashReadKindSingle, 0, offset, data, length); });
}

} // namespace

STATUS_CODE _ZelUlvoAqReadFlash8(ADAPTER_HANDLE handle, u32 offset, u8 *value)
{
    return AqRead(handle, offset, value, 1);
}

STATUS_CODE _ZelUlvoAqReadFlash16(ADAPTER_HANDLE handle, u32 offset, u16 *value)
{
    return AqRead(handle, offset, value, 2);
}

STATUS_CODE _ZelUlvoAqReadFlash32(ADAPTER_HANDLE handle, u32 offset, u32 *value)
{
    return AqRead(handle, offset, value, 4);
}

STATUS_CODE _ZelUlvoBaseDriverReadFlash8(ADAPTER_HANDLE handle, u32 offset, u8 *value)
{
    return DriverRead(handle, offset, value, 1);
}

STATUS_CODE _ZelUlvoBaseDriverReadFlash16(ADAPTER_HANDLE handle, u32 offset, u16 *value)
{
    if (value && offset / kUlvoFlashReadPage != (offset + 1) / kUlvoFlashReadPage) {
        // The two bytes lie in different pages: two reads.
        u8 bytes[2] = {};
        STATUS_CODE status = DriverRead(handle, offset, &bytes[0], 1);
        if (status == ZEL_SUCCESS)
            status = DriverRead(handle, offset + 1, &bytes[1], 1);
        if (status == ZEL_SUCCESS)
            *value = (u16)(bytes[0] | bytes[1] << 8);
        return status;
    }
    return DriverRead(handle, offset, value, 2);
}

STATUS_CODE _ZelUlvoBaseDriverReadFlash32(ADAPTER_HANDLE handle, u32 offset, u32 *value)
{
    return DriverRead(handle, offset, value, 4);
}

STATUS_CODE _ZelUlvoBaseDriverReadFlashImage(ADAPTER_HANDLE handle, u8 *buffer, u32 *length,
                                             ZEL_PROGRESS_CALLBACK progress)
{
    if (!buffer || !length)
        return ZEL_INVALID_PARAMETER;
    u32 size = 0;
    const STATUS_CODE sized = ZelGetFlashSize(handle, &size);
    if (sized != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoFlashReadErrors, "Error: Can not retrieve flash size.\n");
        return sized;
    }
    if (*length < size) {
        ZelMaskedDebugPrint(kUlvoFlashReadErrors, "Error: Buffer is too small.\n");
        *length = size;
        return ZEL_NOT_ENOUGH_SPACE;
    }
    *length = size;
    const u32 pages = size / kUlvoFlashReadPage;
    for (u32 page = 0; page < pages; page++) {
        const STATUS_CODE read = UlvoBaseDriverRetried(
            [&] { return _ZelBaseDriverReadFlashEx(handle, kUlvoFlashReadKindSingle, 0, page * kUlvoFlashReadPage, buffer + page * kUlvoFlashReadPage, kUlvoFlashReadPage); });
        if (read != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kUlvoFlashReadErrors, "Error: Can not read Flash page %d (offset: %d).\n", page, page * kUlvoFlashReadPage);
            return read;
        }
        if (progress)
            progress(100 * page / pages);
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoReadFlashModule(ADAPTER_HANDLE handle, u32 module, u32 offset, u8 *buffer, u32 length)
{
    hw_40g *hw = _ZelUlvoHwFromHandle(handle);
    if (!hw)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!buffer || !_ZelUlvoIsFlashModuleSupported(handle, module))
        return ZEL_INVALID_PARAMETER;
    if (module == 37) {
        ZelMaskedDebugPrint(kUlvoFlashReadErrors, "Error: Read of RO Update Module from Flash not supported.\n");
        return 0xC86A0007u;
    }
    STATUS_CODE status = _ZelUlvoAquireToolsAq(handle, 1);
    if (status != ZEL_SUCCESS)
        return status;
    u32 size = 0, pointer = 0;
    status = _ZelUlvoGetFlashModuleSize(handle, module, &size);
    if (status == ZEL_SUCCESS && offset >= size) {
        _ZelUlvoReleaseToolsAq(handle);
        return ZEL_SUCCESS;
    }
    if (status == ZEL_SUCCESS && size - offset < length) {
        ZelMaskedDebugPrint(kUlvoFlashReadErrors, "Error: Requested Offset+BufferSize overlaps module size.\n");
        status = ZEL_INVALID_PARAMETER;
    }
    if (status == ZEL_SUCCESS) {
        if (module == 0) {
            u32 bank = 0;
            status = _ZelUlvoGetFlashModuleOffset(handle, 0, &bank);
            offset += bank;
        } else {
            status = _ZelUlvoGetFlashModulePointerOffset(handle, module, &pointer);
        }
    }
    if (status == ZEL_SUCCESS)
        memset(buffer, 0xFF, length);
    for (u32 done = 0; status == ZEL_SUCCESS && done < length;) {
        const u32 at = offset + done;
        const u32 room = kUlvoFlashReadPage - at % kUlvoFlashReadPage;
        const u32 piece = length - done < room ? length - done : room;
        const bool last = done + piece >= length;
        s32 read = ULVO_ERR_NOT_READY;
        u32 waits = 0;
        for (; read == ULVO_ERR_NOT_READY && waits <= kUlvoFlashReadBusyTries; waits++) {
            if (waits)
                ZelDelayMilliseconds(kUlvoFlashReadBusyPauseMs);
            if (_ZelUlvoAcquireFlashOwnership(handle, 0) != ZEL_SUCCESS) {
                status = ULVO_STATUS_TOOLS_AQ_TAKEN;
                break;
            }
            read = ulvo_aq_read_nvm(hw, (u8)pointer, at, (u16)piece, buffer + done, last, nullptr);
            _ZelUlvoReleaseFlashOwnership(handle);
        }
        if (status != ZEL_SUCCESS)
            break;
        if (waits > 1)
            ZelMaskedDebugPrint(kUlvoFlashReadErrors, "Device was busy for %d ms.\n", (waits - 1) * kUlvoFlashReadBusyPauseMs);
        if (read != ULVO_SUCCESS) {
            status = kUlvoFlashReadReadFailed;
            break;
        }
        done += piece;
    }
    _ZelUlvoReleaseToolsAq(handle);
    if (status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kUlvoFlashReadErrors, "Error: _ZelUlvoReadFlashModule returned %x\n", status);
    return status;
}
