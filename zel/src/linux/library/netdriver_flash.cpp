// Flash and registers of an adapter reached through its OS network driver:
// the access layer's window, size and alignment rules in front of the
// driver's NVM requests (access type 9, module 0), busy retries for register
// accesses, and bulk read, whole-image read and verification on top.
#include <string.h>

#include <vector>

#include "netdriver.h"
#include "public_call.h"
#include "zel_flash_calls.h"
#include "zel_debug.h"

using namespace zel::os;

namespace {

constexpr u32 kFlash = ZEL_DEBUG_FLASH;
constexpr u32 kFlashFailures = ZEL_DEBUG_FLASH | ZEL_DEBUG_FAILURES;
constexpr u32 kSingleAccess = 9;
constexpr u32 kBusyAttempts = 1000;
constexpr u32 kBusyWaitMs = 10;
constexpr u32 kOwnershipUnits = 4096;
constexpr u32 kOwnershipPauseMs = 5;

// The flash chip's own size from the adapter's flash block.
STATUS_CODE FlashChipSize(ADAPTER_HANDLE handle, u32 *size)
{
    *size = zel::core::Adapter(handle)->Flash.FlashChipSize;
    return ZEL_SUCCESS;
}

const BaseDriverFlashCalls kPublicCalls = {ZelGetFlashSize,         ZelGetFlashOffset,        FlashChipSize,
                                           ZelAcquireFlashOwnership, ZelReleaseFlashOwnership, ZelReadFlash32,
                                           ZelReadFlash8};
const BaseDriverFlashCalls *g_calls = &kPublicCalls;

bool Owned(STATUS_CODE status)
{
    return status == ZEL_SUCCESS || status == ZEL_NOT_IMPLEMENTED; // a module without ownership is read without it
}

// The checks of a single flash access of the given width; the driver's
// address of the offset in *address.
STATUS_CODE CheckAccess(ADAPTER_HANDLE handle, u32 offset, u32 width, u32 *address)
{
    if (!_ZelIsHandleValid(handle))
        return ZEL_INVALID_ADAPTER_HANDLE;
    u32 window = 0;
    STATUS_CODE status = g_calls->get_flash_size(handle, &window);
    if (status != ZEL_SUCCESS)
        return status;
    if (window < width || offset > window - width)
        return ZEL_INVALID_PARAMETER;
    if ((width == 4 && offset % 4 != 0) || (width == 2 && offset % 4 == 3))
        return ZEL_FLASH_INDEX_OUT_OF_RANGE; // the access would cross a double word
    u32 flash_offset = 0;
    status = g_calls->get_flash_offset(handle, &flash_offset);
    if (status == ZEL_NOT_IMPLEMENTED)
        flash_offset = 0; // the flash starts the driver's NVM space
    else if (status != ZEL_SUCCESS)
        return status;
    if ((u64)offset + flash_offset > 0xFFFFFFFFull)
        return ZEL_INVALID_PARAMETER;
    *address = offset + flash_offset;
    return ZEL_SUCCESS;
}

template <typename T> STATUS_CODE ReadFlash(ADAPTER_HANDLE handle, u32 offset, T *value)
{
    u32 address = 0;
    const STATUS_CODE status = CheckAccess(handle, offset, sizeof(T), &address);
    if (status != ZEL_SUCCESS)
        return status;
    if (!value)
        return ZEL_INVALID_PARAMETER;
    return _ZelBaseDriverReadFlashEx(handle, kSingleAccess, 0, address, value, sizeof(T));
}

template <typename T> STATUS_CODE WriteFlash(ADAPTER_HANDLE handle, u32 offset, T value)
{
    u32 address = 0;
    const STATUS_CODE status = CheckAccess(handle, offset, sizeof(T), &address);
    if (status != ZEL_SUCCESS)
        return status;
    return _ZelBaseDriverWriteFlash(handle, kSingleAccess, 0, 0, address, &value, sizeof(T));
}

template <typename Attempt> STATUS_CODE RetryWhileBusy(Attempt attempt)
{
    for (u32 tries = 0; tries < kBusyAttempts; tries++) {
        const STATUS_CODE status = attempt();
        if (status != ZEL_FLASH_BUSY)
            return status;
        ZelDelayMilliseconds(kBusyWaitMs);
    }
    return ZEL_FLASH_BUSY;
}

// Gives read ownership up for a moment, letting firmware that shares the
// flash through; false (the reason in *status) when it cannot be had again.
bool PauseOwnership(ADAPTER_HANDLE handle, STATUS_CODE *status)
{
    g_calls->release_ownership(handle);
    ZelDelayMilliseconds(kOwnershipPauseMs);
    const STATUS_CODE taken = g_calls->acquire_ownership(handle, 0);
    if (Owned(taken))
        return true;
    ZelMaskedDebugPrint(kFlashFailures, "Lost flash access!\n");
    *status = taken;
    return false;
}

} // namespace

namespace zel::os {

const BaseDriverFlashCalls &PublicFlashCalls()
{
    return kPublicCalls;
}

void SetBaseDriverFlashCalls(const BaseDriverFlashCalls *calls)
{
    g_calls = calls ? calls : &kPublicCalls;
}

} // namespace zel::os

STATUS_CODE _ZelBaseDriverReadFlash8(ADAPTER_HANDLE handle, u32 offset, u8 *value)
{
    return ReadFlash(handle, offset, value);
}

STATUS_CODE _ZelBaseDriverReadFlash16(ADAPTER_HANDLE handle, u32 offset, u16 *value)
{
    return ReadFlash(handle, offset, value);
}

STATUS_CODE _ZelBaseDriverReadFlash32(ADAPTER_HANDLE handle, u32 offset, u32 *value)
{
    return ReadFlash(handle, offset, value);
}

STATUS_CODE _ZelBaseDriverWriteFlash8(ADAPTER_HANDLE handle, u32 offset, u8 value)
{
    return WriteFlash(handle, offset, value);
}

STATUS_CODE _ZelBaseDriverWriteFlash16(ADAPTER_HANDLE handle, u32 offset, u16 value)
{
    return WriteFlash(handle, offset, value);
}

STATUS_CODE _ZelBaseDriverWriteFlash32(ADAPTER_HANDLE handle, u32 offset, u32 value)
{
    return WriteFlash(handle, offset, value);
}

STATUS_CODE _ZelBaseDriverReadRegister32(ADAPTER_HANDLE handle, u32 offset, u32 *value)
{
    return RetryWhileBusy([&] { return _ZelBaseDriverReadFlashEx(handle, kSingleAccess, 0, offset, value, 4); });
}

STATUS_CODE _ZelBaseDriverWriteRegister32(ADAPTER_HANDLE handle, u32 offset, u32 value)
{
    return RetryWhileBusy([&] { return _ZelBaseDriverWriteFlash(handle, kSingleAccess, 0, 0, offset, &value, 4); });
}

STATUS_CODE _ZelBaseDriverReadFlashData(ADAPTER_HANDLE handle, u32 offset, u32 length, u32 *buffer,
                                        void (*progress)(u32 percent))
{
    ZelMaskedDebugPrint(kFlash, "Entering _ZelDulmeBaseDriverReadFlashData\n");
    if (!_ZelIsHandleValid(handle)) {
        ZelMaskedDebugPrint(kFlash, "Invalid adapter handle!");
        return ZEL_INVALID_PARAMETER;
    }
    u32 chip_size = 0;
    STATUS_CODE status = g_calls->get_flash_chip_size(handle, &chip_size);
    if (status != ZEL_SUCCESS)
        return status;
    const u64 end_wanted = (u64)offset + length;
    if (!buffer || end_wanted > chip_size) {
        ZelMaskedDebugPrint(kFlash, "Trying to read beyond flash size!");
        return ZEL_INVALID_PARAMETER;
    }
    u32 window = 0;
    status = g_calls->get_flash_size(handle, &window);
    if (status != ZEL_SUCCESS)
        return status;
    u64 end = end_wanted;
    if (end > window) {
        if (offset >= window) {
            ZelMaskedDebugPrint(kFlash, "FlashSize lower then offset");
            return ZEL_FLASH_INDEX_OUT_OF_RANGE;
        }
        ZelMaskedDebugPrint(kFlash, "FlashSize %x", window);
        end = window; // what lies past the window is not read, and not reported as read
    }
    status = g_calls->acquire_ownership(handle, 0);
    if (!Owned(status))
        return status;

    status = ZEL_SUCCESS;
    u8 *bytes = reinterpret_cast<u8 *>(buffer);
    const u64 dwords = (end - offset) / 4;
    for (u64 i = 0; i < dwords && status == ZEL_SUCCESS; i++) {
        status = g_calls->read_flash32(handle, (u32)(offset + i * 4), &buffer[i]);
        if (status == ZEL_SUCCESS && (i + 1) % kOwnershipUnits == 0 && i + 1 < dwords) {
            if (progress)
                progress((u32)((i + 1) * 400 / length));
            PauseOwnership(handle, &status);
        }
    }
    // A length that is not a whole number of double words ends in bytes.
    for (u64 at = offset + dwords * 4; at < end && status == ZEL_SUCCESS; at++)
        status = g_calls->read_flash8(handle, (u32)at, &bytes[at - offset]);
    g_calls->release_ownership(handle);
    if (status == ZEL_SUCCESS && end < end_wanted)
        status = ZEL_FLASH_INDEX_OUT_OF_RANGE;
    return status;
}

STATUS_CODE _ZelBaseDriverReadFlashImage(ADAPTER_HANDLE handle, u8 *image, u32 *length,
                                         void (*progress)(u32 percent))
{
    ZelMaskedDebugPrint(kFlash, "Entering _ZelDulmeBaseDriverReadFlashImage\n");
    if (!_ZelIsHandleValid(handle) || !image || !length) {
        ZelMaskedDebugPrint(kFlash, "Invalid adapter handle!");
        return ZEL_INVALID_PARAMETER;
    }
    u32 chip_size = 0;
    STATUS_CODE status = g_calls->get_flash_chip_size(handle, &chip_size);
    if (status != ZEL_SUCCESS)
        return status;
    if (*length > chip_size) {
        *length = chip_size;
        return ZEL_INVALID_PARAMETER;
    }
    u32 window = 0;
    status = g_calls->get_flash_size(handle, &window);
    if (status != ZEL_SUCCESS)
        return status;
    if (*length < window) {
        *length = window;
        ZelMaskedDebugPrint(kFlash, "Not enough space");
        return ZEL_NOT_ENOUGH_SPACE;
    }
    // The image is the window: that much is read, and the length says so.
    // The driver reads double words; the caller's bytes need not be aligned.
    // The words start as the caller's bytes, so that a read failing part-way
    // leaves what it read and the bytes it did not reach as they were.
    std::vector<u32> words((window + 3) / 4);
    memcpy(words.data(), image, window);
    status = _ZelBaseDriverReadFlashData(handle, 0, window, words.data(), progress);
    memcpy(image, words.data(), window);
    if (status == ZEL_SUCCESS)
        *length = window;
    return status;
}

STATUS_CODE _ZelBaseDriverVerifyFlash(ADAPTER_HANDLE handle, const u8 *image, u32 length, u32 *failed_offset,
                                      void (*progress)(u32 percent))
{
    if (!_ZelIsHandleValid(handle))
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!image)
        return ZEL_INVALID_PARAMETER;
    u32 window = 0;
    STATUS_CODE status = g_calls->get_flash_size(handle, &window);
    if (status != ZEL_SUCCESS)
        return status;
    u32 chip_size = 0;
    status = g_calls->get_flash_chip_size(handle, &chip_size);
    if (status != ZEL_SUCCESS)
        return status;
    if (length != window) {
        ZelMaskedDebugPrint(kFlashFailures, "There is a mismatch between flash and file sizes\n");
        return ZEL_INVALID_PARAMETER;
    }
    status = g_calls->acquire_ownership(handle, 0);
    if (!Owned(status))
        return status;
    status = ZEL_SUCCESS;
    for (u32 j = 0; j < window; j++) {
        if (progress && j % 1000 == 0)
            progress((u32)((u64)j * 100 / window));
        u8 byte = 0;
        if (g_calls->read_flash8(handle, j, &byte) != ZEL_SUCCESS)
            status = ZEL_FLASH_READ_FAILED;
        else if (byte != image[j])
            status = ZEL_FLASH_IMAGE_BAD;
        if (status != ZEL_SUCCESS) {
            if (failed_offset)
                *failed_offset = j;
            break;
        }
        if ((j + 1) % kOwnershipUnits == 0 && j + 1 < window && !PauseOwnership(handle, &status))
            break;
    }
    g_calls->release_ownership(handle);
    return status;
}
