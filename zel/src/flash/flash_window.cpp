// Flash reached through the memory-mapped window a family maps into
// FlashMappedAddress: single reads and writes of 8, 16 and 32 bits checked
// against the window, their variants wrapped in flash ownership, the bulk
// read that takes the window for what it covers and the bit-banged serial
// lines for the rest, and the whole-image read.
#include "flash_serial_internal.h"
#include "mapped_register.h"
#include "zel_flash_calls.h"

using zel::flash::FlashBlock;
using zel::flash::Report;

namespace {

constexpr u32 kFlashWindowFlash = ZEL_DEBUG_FLASH;
constexpr u32 kOwnershipStep = 4096; // bytes read before ownership is given up for a while
constexpr u32 kOwnershipPauseMs = 5;

// The mapped address of an access of `width` bytes at `offset`, or null when
// the window is not mapped or the access does not lie wholly inside it. The
// window's size is the flash size the family answers (its status is not
// needed here); the sum is taken in 64 bits so no offset wraps around.
u8 *WindowAddress(ADAPTER_HANDLE adapter, u32 offset, u32 width)
{
    u8 *base = static_cast<u8 *>(FlashBlock(adapter).FlashMappedAddress);
    u32 window = 0;
    ZelGetFlashSize(adapter, &window);
    if (!base || (u64)offset + width > window)
        return nullptr;
    return base + offset;
}

// A read of the window; `misaligned` marks an offset the width cannot be
// read at (checked after the window).
template <typename T> STATUS_CODE WindowRead(ADAPTER_HANDLE adapter, u32 offset, T *value, bool misaligned)
{
    if (!_ZelIsHandleValid(adapter))
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!value)
        return ZEL_INVALID_PARAMETER;
    u8 *address = WindowAddress(adapter, offset, sizeof(T));
    if (!address)
        return ZEL_INVALID_PARAMETER;
    if (misaligned)
        return ZEL_FLASH_INDEX_OUT_OF_RANGE;
    return zel::core::ReadMappedRegister(address, value);
}

// A write of the window; one the OS layer could not make is its failure,
// counted as a failed register write for the operation it is part of.
template <typename T> STATUS_CODE WindowWrite(ADAPTER_HANDLE adapter, u32 offset, T value)
{
    if (!_ZelIsHandleValid(adapter))
        return ZEL_INVALID_ADAPTER_HANDLE;
    u8 *address = WindowAddress(adapter, offset, sizeof(T));
    if (!address)
        return ZEL_INVALID_PARAMETER;
    ZelDelayMicroseconds(2);
    return zel::core::CountedWrite(zel::core::WriteMappedRegister(address, value));
}

// A single access inside the ownership of its kind, unless the caller holds
// that already. Write ownership serves a read too: taking read ownership
// would first give the caller's write ownership away, and the release after
// the read would leave the caller holding nothing.
template <typename Access> STATUS_CODE WithOwnership(ADAPTER_HANDLE adapter, bool writing, Access access)
{
    if (!_ZelIsHandleValid(adapter))
        return ZEL_INVALID_ADAPTER_HANDLE;
    const ZEL_FLASH_INFORMATION &flash = FlashBlock(adapter);
    if (flash.WriteOwnershipHeld == 1 || (!writing && flash.ReadOwnershipHeld == 1))
        return access();
    const STATUS_CODE taken = ZelAcquireFlashOwnership(adapter, writing ? 1 : 0);
    if (taken != ZEL_SUCCESS)
        return taken;
    const STATUS_CODE status = access();
    ZelReleaseFlashOwnership(adapter);
    return status;
}

u32 FlashWindowPercent(u64 done, u64 total)
{
    return total ? (u32)(done * 100 / total) : 100;
}

} // namespace

STATUS_CODE ZelMemReadFlash8(ADAPTER_HANDLE adapter, u32 offset, u8 *value)
{
    return WindowRead(adapter, offset, value, false);
}

// A word whose two bytes straddle a double word (offset mod 4 = 3) is refused.
STATUS_CODE ZelMemReadFlash16(ADAPTER_HANDLE adapter, u32 offset, u16 *value)
{
    return WindowRead(adapter, offset, value, (offset & 3) == 3);
}

STATUS_CODE ZelMemReadFlash32(ADAPTER_HANDLE adapter, u32 offset, u32 *value)
{
    return WindowRead(adapter, offset, value, (offset & 3) != 0);
}

STATUS_CODE ZelMemWriteFlash8(ADAPTER_HANDLE adapter, u32 offset, u8 value)
{
    return WindowWrite(adapter, offset, value);
}

STATUS_CODE ZelMemWriteFlash16(ADAPTER_HANDLE adapter, u32 offset, u16 value)
{
    return WindowWrite(adapter, offset, value);
}

STATUS_CODE ZelMemWriteFlash32(ADAPTER_HANDLE adapter, u32 offset, u32 value)
{
    return WindowWrite(adapter, offset, value);
}

STATUS_CODE ZelMemReadFlash8WithSemaphore(ADAPTER_HANDLE adapter, u32 offset, u8 *value)
{
    return WithOwnership(adapter, false, [&] { return ZelMemReadFlash8(adapter, offset, value); });
}

STATUS_CODE ZelMemReadFlash16WithSemaphore(ADAPTER_HANDLE adapter, u32 offset, u16 *value)
{
    return WithOwnership(adapter, false, [&] { return ZelMemReadFlash16(adapter, offset, value); });
}

STATUS_CODE ZelMemReadFlash32WithSemaphore(ADAPTER_HANDLE adapter, u32 offset, u32 *value)
{
    return WithOwnership(adapter, false, [&] { return ZelMemReadFlash32(adapter, offset, value); });
}

STATUS_CODE ZelMemWriteFlash8WithSemaphore(ADAPTER_HANDLE adapter, u32 offset, u8 value)
{
    return WithOwnership(adapter, true, [&] { return ZelMemWriteFlash8(adapter, offset, value); });
}

STATUS_CODE ZelMemWriteFlash16WithSemaphore(ADAPTER_HANDLE adapter, u32 offset, u16 value)
{
    return WithOwnership(adapter, true, [&] { return ZelMemWriteFlash16(adapter, offset, value); });
}

STATUS_CODE ZelMemWriteFlash32WithSemaphore(ADAPTER_HANDLE adapter, u32 offset, u32 value)
{
    return WithOwnership(adapter, true, [&] { return ZelMemWriteFlash32(adapter, offset, value); });
}

STATUS_CODE ZelMemReadFlashData(ADAPTER_HANDLE adapter, u32 offset, u32 length, u8 *buffer,
                                ZEL_PROGRESS_CALLBACK progress)
{
    ZelMaskedDebugPrint(kFlashWindowFlash, "Entering ZelMemReadFlashData\n");
    if (!_ZelIsHandleValid(adapter)) {
        ZelMaskedDebugPrint(kFlashWindowFlash, "Invalid adapter handle!");
        return ZEL_INVALID_ADAPTER_HANDLE;
    }
    ZEL_FLASH_INFORMATION &flash = FlashBlock(adapter);
    if (!buffer || (u64)offset + length > flash.FlashChipSize) {
        ZelMaskedDebugPrint(kFlashWindowFlash, "Trying to read beyond flash size!");
        return ZEL_INVALID_PARAMETER;
    }
    u32 window = 0;
    const STATUS_CODE sized = ZelGetFlashSize(adapter, &window);
    if (sized != ZEL_SUCCESS)
        return sized;
    // Nothing to read: no ownership, no serial frame, no percentage of zero.
    if (length == 0)
        return ZEL_SUCCESS;
    if (!flash.FlashMappedAddress) {
        ZelMaskedDebugPrint(kFlashWindowFlash, "Flash not mapped! Using bit-banging.");
        return ZelSerialReadFlashImageFromOffset(adapter, length, buffer, offset, progress, FlashWindowPercent(offset, length));
    }

    const u64 end = (u64)offset + length;
    const u64 mapped_end = end <= window ? end : (offset < window ? window : offset);
    u32 done = 0;
    // Read ownership is taken whether or not the range reaches into the
    // window: a module without flash ownership reads nothing. A caller that
    // holds ownership of either kind reads under its own, without breaks:
    // taking and giving back here would leave it holding nothing.
    {
        const bool callers = flash.ReadOwnershipHeld == 1 || flash.WriteOwnershipHeld == 1;
        const auto give_back = [&] {
            if (!callers)
                ZelReleaseFlashOwnership(adapter);
        };
        STATUS_CODE status = callers ? ZEL_SUCCESS : ZelAcquireFlashOwnership(adapter, 0);
        if (status != ZEL_SUCCESS)
            return status;
        for (u64 at = offset; at < mapped_end; at++, done++) {
            if (done > 0 && done % kOwnershipStep == 0) {
                Report(progress, FlashWindowPercent(done, length));
                if (!callers) {
                    ZelReleaseFlashOwnership(adapter);
                    ZelDelayMilliseconds(kOwnershipPauseMs);
                    status = ZelAcquireFlashOwnership(adapter, 0);
                    if (status != ZEL_SUCCESS) {
                        ZelMaskedDebugPrint(kFlashWindowFlash | ZEL_DEBUG_FAILURES, "Lost flash access!\n");
                        ZelReleaseFlashOwnership(adapter);
                        return status;
                    }
                }
            }
            status = ZelMemReadFlash8(adapter, (u32)at, &buffer[done]);
            if (status != ZEL_SUCCESS) {
                give_back();
                return status;
            }
        }
        give_back();
    }
    if (done < length)
        return ZelSerialReadFlashImageFromOffset(adapter, length - done, buffer + done, offset + done, progress,
                                                 FlashWindowPercent(done, length));
    return ZEL_SUCCESS;
}

STATUS_CODE ZelMemReadFlashImageWithSemaphore(ADAPTER_HANDLE adapter, u8 *buffer, u32 *length,
                                              ZEL_PROGRESS_CALLBACK progress)
{
    ZelMaskedDebugPrint(kFlashWindowFlash, "Entering ZelMemReadFlashImageWithSemaphore\n");
    if (!_ZelIsHandleValid(adapter) || !FlashBlock(adapter).FlashMappedAddress || !length) {
        ZelMaskedDebugPrint(kFlashWindowFlash, "Flash not mapped!");
        return ZEL_INVALID_PARAMETER;
    }
    u32 window = 0;
    ZelGetFlashSize(adapter, &window);
    if (!buffer || *length < window) {
        *length = window;
        return ZEL_NOT_ENOUGH_SPACE;
    }
    const u32 chip = FlashBlock(adapter).FlashChipSize;
    if (*length > chip) {
        *length = chip;
        return ZEL_INVALID_PARAMETER;
    }
    return ZelMemReadFlashData(adapter, 0, *length, buffer, progress);
}
