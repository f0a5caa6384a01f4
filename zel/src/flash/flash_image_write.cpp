// The generic image and region writers that families put in their write
// slots: the image or region is checked against the identified chip, erased,
// then programmed: old parallel chips by their command cycles, everything
// else byte by byte through the mapped flash window with read-back (under
// flash ownership when the family has it, else through its byte-write slot),
// and what the window cannot reach by bit-banged serial programming.
#include "flash_serial_internal.h"
#include "mapped_register.h"

using zel::flash::FlashBlock;
using zel::flash::ProgramByStrategy;
using zel::flash::Report;

namespace {

constexpr u32 kEraseAttempts = 10;
constexpr u32 kByteAttempts = 25;
constexpr u32 kOwnershipBreakBytes = 4096;

// The part of [offset, offset + length) inside a window of the given size.
u32 InsideWindow(u32 window, u32 offset, u32 length)
{
    if (offset >= window)
        return 0;
    return (u64)offset + length > window ? window - offset : length;
}

void WriteFailed(u32 offset)
{
    ZelMaskedDebugPrint(ZEL_DEBUG_FLASH, "_ZelSerialFlashUsingBarsWriteImage: Flash write failed for offset 0x%x\n",
                        offset);
}

} // namespace

STATUS_CODE _ZelSerialFlashUsingBarsWriteImageWithSemaphore(ADAPTER_HANDLE adapter, const u8 *data, u32 length,
                                                            u32 offset, ZEL_PROGRESS_CALLBACK progress)
{
    if (!adapter || !data)
        return ZEL_INVALID_PARAMETER;
    u8 *window = static_cast<u8 *>(FlashBlock(adapter).FlashMappedAddress);
    if (!window) {
        ZelMaskedDebugPrint(ZEL_DEBUG_FLASH, "Flash not mapped!");
        return ZEL_INVALID_PARAMETER;
    }
    u32 window_size = 0;
    STATUS_CODE status = ZelGetFlashSize(adapter, &window_size);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(ZEL_DEBUG_FLASH, "ZelGetFlashSize failed");
        return status;
    }
    const u32 count = InsideWindow(window_size, offset, length);
    status = ZelAcquireFlashOwnership(adapter, 1);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(ZEL_DEBUG_FLASH, "ZelAcquireFlashOwnership failed");
        return status;
    }
    for (u32 j = 0; j < count; j++) {
        if (j % 1024 == 0)
            Report(progress, (u64)j * 100 / length);
        if (j != 0 && j % kOwnershipBreakBytes == 0) {
            ZelReleaseFlashOwnership(adapter);
            ZelDelayMilliseconds(5);
            status = ZelAcquireFlashOwnership(adapter, 1);
            if (status != ZEL_SUCCESS) {
                ZelMaskedDebugPrint(ZEL_DEBUG_FLASH | ZEL_DEBUG_FAILURES, "Lost flash access!\n");
                if (status != ZEL_TIMEOUT_ERROR)
                    ZelReleaseFlashOwnership(adapter);
                return status;
            }
        }
        bool written = false;
        for (u32 attempt = 0; attempt < kByteAttempts && !written; attempt++) {
            ZelFlashWriteEnable(adapter);
            const STATUS_CODE put = zel::core::WriteMappedRegister(window + offset + j, data[j]);
            ZelDelayMicroseconds(20);
            ZelFlashWriteDisable(adapter);
            u8 back = 0;
            const STATUS_CODE read = zel::core::ReadMappedRegister(window + offset + j, &back);
            // A byte the OS layer could not write or read back is no byte
            // verified, even where the chip already held it.
            if (put != ZEL_SUCCESS || read != ZEL_SUCCESS) {
                WriteFailed(offset + j);
                ZelReleaseFlashOwnership(adapter);
                return put != ZEL_SUCCESS ? put : read;
            }
            written = back == data[j];
            if (!written)
                ZelDelayMicroseconds(100);
        }
        if (!written) {
            WriteFailed(offset + j);
            ZelReleaseFlashOwnership(adapter);
            return ZEL_FLASH_WRITE_FAILED;
        }
    }
    ZelReleaseFlashOwnership(adapter);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelSerialFlashUsingBarsWriteImage(ADAPTER_HANDLE adapter, const u8 *data, u32 length, u32 offset,
                                               ZEL_PROGRESS_CALLBACK progress)
{
    if (!adapter || !data)
        return ZEL_INVALID_PARAMETER;
    u32 window_size = 0;
    const STATUS_CODE status = ZelGetFlashSize(adapter, &window_size);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(ZEL_DEBUG_FLASH, "ZelGetFlashSize failed");
        return status;
    }
    const u32 count = InsideWindow(window_size, offset, length);
    for (u32 j = 0; j < count; j++) {
        if (j % 1024 == 0)
            Report(progress, (u64)j * 100 / length);
        bool written = false;
        for (u32 attempt = 0; attempt < kByteAttempts && !written; attempt++) {
            ZelFlashWriteEnable(adapter);
            ZelWriteFlash8(adapter, offset + j, data[j]);
            ZelDelayMicroseconds(15);
            ZelFlashWriteDisable(adapter);
            u8 value = 0;
            written = ZelReadFlash8(adapter, offset + j, &value) == ZEL_SUCCESS && value == data[j];
            if (!written)
                ZelDelayMicroseconds(100);
        }
        if (!written) {
            WriteFailed(offset + j);
            return ZEL_FLASH_WRITE_FAILED;
        }
    }
    return ZEL_SUCCESS;
}

// The window first; what lies past it (or all of it when the window cannot
// be written) by the chip's serial programming strategy.
STATUS_CODE _ZelWriteFlashVerifiedImage(ADAPTER_HANDLE adapter, const u8 *data, u32 length, u32 offset,
                                        ZEL_PROGRESS_CALLBACK progress)
{
    if (!adapter || !FlashBlock(adapter).FlashInformationValid)
        return ZEL_FLASH_ID_UNKNOWN;
    if (!data)
        return ZEL_INVALID_PARAMETER;
    STATUS_CODE status = _ZelSerialFlashUsingBarsWriteImageWithSemaphore(adapter, data, length, offset, progress);
    if (status == ZEL_NOT_IMPLEMENTED)
        status = _ZelSerialFlashUsingBarsWriteImage(adapter, data, length, offset, progress);
    const u32 window = FlashBlock(adapter).FlashSize;
    if (status != ZEL_SUCCESS) {
        status = ProgramByStrategy(adapter, data, length, offset);
    } else if ((u64)offset + length > window) {
        const u32 from = offset > window ? offset : window;
        status = ProgramByStrategy(adapter, data + (from - offset), (u32)((u64)offset + length - from), from);
    }
    if (status == ZEL_SUCCESS)
        Report(progress, 100);
    return status;
}

STATUS_CODE ZelGenericWriteFlashImageEx(ADAPTER_HANDLE adapter, u8 *image, u32 length, u32 flags,
                                        ZEL_PROGRESS_CALLBACK progress)
{
    if (!_ZelIsHandleValid(adapter)) {
        ZelMaskedDebugPrint(ZEL_DEBUG_FLASH, "ERROR: Invalid adapter handle.\n");
        return ZEL_INVALID_ADAPTER_HANDLE;
    }
    if (!(flags & ZEL_FLASH_WRITE_NO_MAC_PRESERVE)) {
        ZelMaskedDebugPrint(ZEL_DEBUG_FLASH, "MAC address preservation not supported in generic function.\n");
        return ZEL_NOT_IMPLEMENTED;
    }
    const ZEL_FLASH_INFORMATION &flash = FlashBlock(adapter);
    u32 capacity = 0;
    ZelGetFlashSize(adapter, &capacity);
    if (flash.FlashInformationValid)
        capacity = flash.FlashChipSize;
    if (!image || length > capacity) {
        ZelMaskedDebugPrint(ZEL_DEBUG_FLASH, "ERROR: Bad flash image.\n");
        return ZEL_FLASH_IMAGE_BAD;
    }
    // An image written back over bytes that already hold it reads back
    // right even where the erase or the programming never reached the chip:
    // an access the OS layer could not make on the way is the write's
    // failure, not a verified image.
    // A chip no method knows by its ID is programmed only by the verified
    // writer, which refuses a flash identification did not recognise: that
    // answer comes before the erase, not after it, so the refused image does
    // not cost the one the flash holds.
    const u32 method = _ZelParallelFlashMethod(flash.FlashId);
    if (method != 1 && method != 2 && method != 3 && !flash.FlashInformationValid)
        return ZEL_FLASH_ID_UNKNOWN;
    const zel::core::RegisterAccessWatch watch;
    STATUS_CODE status = ZEL_SUCCESS;
    if (!(flags & ZEL_FLASH_WRITE_ALREADY_ERASED)) {
        for (u32 attempt = 0; attempt < kEraseAttempts; attempt++) {
            status = ZelEraseSectorsForImage(adapter, length);
            if (status == ZEL_SUCCESS)
                break;
        }
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(ZEL_DEBUG_FLASH, "ERROR: Flash erase failed\n");
            return status;
        }
        ZelDelayMicroseconds(100);
    }
    u8 dummy = 0;
    ZelReadFlash8(adapter, 0, &dummy);
    ZelFlashWriteEnable(adapter);
    switch (method) {
    case 1:
        status = _ZelNonPollingFlashWriteImage(adapter, image, length, progress);
        break;
    case 2:
        status = _ZelPollingFlashWriteImage(adapter, image, length, progress);
        break;
    case 3:
        status = _ZelPageFlashWriteImage(adapter, image, length, progress);
        break;
    default:
        status = _ZelWriteFlashVerifiedImage(adapter, image, length, 0, progress);
        break;
    }
    ZelFlashWriteDisable(adapter);
    return watch.Checked(status);
}

STATUS_CODE ZelGenericWriteFlashImage(ADAPTER_HANDLE adapter, u8 *image, u32 length,
                                      ZEL_PROGRESS_CALLBACK progress)
{
    return ZelGenericWriteFlashImageEx(adapter, image, length, ZEL_FLASH_WRITE_NO_MAC_PRESERVE, progress);
}

STATUS_CODE ZelGenericWriteFlashRegionEx(ADAPTER_HANDLE adapter, const u8 *data, u32 length, u32 offset, u32 flags,
                                         ZEL_PROGRESS_CALLBACK progress)
{
    if (!_ZelIsHandleValid(adapter))
        return ZEL_INVALID_ADAPTER_HANDLE;
    const ZEL_FLASH_INFORMATION &flash = FlashBlock(adapter);
    if (!flash.FlashInformationValid)
        return ZEL_NOT_IMPLEMENTED;
    const u32 capacity = flash.FlashChipSize;
    if (offset > capacity) {
        ZelMaskedDebugPrint(ZEL_DEBUG_FLASH, "Incorrect Region Offset 0x%X\n", offset);
        return ZEL_FLASH_INDEX_OUT_OF_RANGE;
    }
    if (!data || length > capacity - offset)
        return ZEL_FLASH_IMAGE_BAD;
    const FLASH_CHIP_INFORMATION &chip = flash.ChipInformation;
    const u32 unit = chip.SectorSize != 0 ? chip.SectorSize : chip.BlockSize;
    if (unit == 0 && offset != 0) {
        ZelMaskedDebugPrint(ZEL_DEBUG_FLASH,
                            "Flash sector erase not supported on this hardware.  Unable to program flash at region "
                            "offset 0x%X\n",
                            offset);
        return ZEL_FLASH_INDEX_OUT_OF_RANGE;
    }
    if (unit != 0 && offset % unit != 0) {
        ZelMaskedDebugPrint(ZEL_DEBUG_FLASH,
                            "Flash region offset does not align to Flash sector size.  Sector size = 0x%X and "
                            "requested Region Offset = 0x%X\n",
                            unit, offset);
        return ZEL_FLASH_INDEX_OUT_OF_RANGE;
    }
    STATUS_CODE status = ZEL_SUCCESS;
    if (!(flags & ZEL_FLASH_WRITE_ALREADY_ERASED)) {
        for (u32 attempt = 0; attempt < kEraseAttempts; attempt++) {
            status = ZelEraseFlashRegion(adapter, offset, length);
            if (status == ZEL_SUCCESS)
                break;
        }
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(ZEL_DEBUG_FLASH, "Flash erase error\n");
            return status;
        }
        ZelDelayMicroseconds(100);
    }
    u8 dummy = 0;
    ZelReadFlash8(adapter, 0, &dummy);
    ZelFlashWriteEnable(adapter);
    status = _ZelWriteFlashVerifiedImage(adapter, data, length, offset, progress);
    ZelFlashWriteDisable(adapter);
    return status;
}

STATUS_CODE ZelGenericWriteFlashRegion(ADAPTER_HANDLE adapter, u8 *data, u32 length, u32 offset,
                                       ZEL_PROGRESS_CALLBACK progress)
{
    return ZelGenericWriteFlashRegionEx(adapter, data, length, offset, 0, progress);
}
