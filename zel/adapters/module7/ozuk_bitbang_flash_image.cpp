// The whole-flash operations of global blank flash mode: the image written
// in 32-byte pieces that skip erased runs, read and compared in pieces, the
// whole flash erased, and the shared-image write handed to the general one.
// Outside that mode each refuses and touches nothing.
#include "ozuk_ext_phy.h"
#include "zel_debug.h"
#include "zel_flash_calls.h"

namespace {

constexpr u32 kOzukBitbangFlashImageTrace = ZEL_DEBUG_SDK_TRACE;
constexpr u32 kOzukBitbangFlashImageError = ZEL_DEBUG_FLASH;
constexpr u32 kPiece = 32;

STATUS_CODE OzukBitbangFlashImageInvalid(const char *text)
{
    ZelMaskedDebugPrint(kOzukBitbangFlashImageError, "%s", text);
    return ZEL_INVALID_PARAMETER;
}

// The mode check and the flash size every operation starts with.
STATUS_CODE InGlobalBlankMode(ADAPTER_HANDLE handle, u32 *size, const char *size_failed)
{
    if (ZelGetFlashProgrammingMode(handle) != OZUK_GLOBAL_BLANK_FLASH_MODE) {
        ZelMaskedDebugPrint(kOzukBitbangFlashImageError, "ERROR: Not in global blank flash mode.\n");
        return OZUK_NOT_IN_GLOBAL_BLANK_MODE;
    }
    const STATUS_CODE status = ZelGetFlashSize(handle, size);
    if (status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kOzukBitbangFlashImageError, "%s", size_failed);
    return status;
}

// The bytes before the piece, in percent of the size.
void Progress(ZEL_PROGRESS_CALLBACK progress, u32 piece, u32 size)
{
    if (progress && size)
        progress((u8)((u64)piece * 3200 / size));
}

// Reads the flash piece by piece, handing each to the visitor (which may
// stop the walk with a status of its own).
template <typename Visit>
STATUS_CODE Pieces(ADAPTER_HANDLE handle, u32 size, ZEL_PROGRESS_CALLBACK progress, STATUS_CODE read_failed,
                   Visit visit)
{
    u8 piece[kPiece];
    for (u32 offset = 0, number = 0; offset < size; offset += kPiece, number++) {
        const u32 count = size - offset < kPiece ? size - offset : kPiece;
        const STATUS_CODE status = _ZelOzukBitBangRead(handle, offset, piece, count);
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kOzukBitbangFlashImageError, "ERROR while reading the page at offset: 0x%X\n", offset);
            return read_failed ? read_failed : status;
        }
        const STATUS_CODE visited = visit(offset, piece, count);
        if (visited != ZEL_SUCCESS)
            return visited;
        Progress(progress, number, size);
    }
    return ZEL_SUCCESS;
}

} // namespace

STATUS_CODE _ZelOzukBitBangWriteFlashImage(ADAPTER_HANDLE handle, u8 *image, u32 size,
                                           ZEL_PROGRESS_CALLBACK progress)
{
    ZelMaskedDebugPrint(kOzukBitbangFlashImageTrace, "Entering %s\n", __func__);
    if (!image)
        return OzukBitbangFlashImageInvalid("ERROR: Invalid parameter\n");
    u32 flash_size = 0;
    STATUS_CODE status = InGlobalBlankMode(handle, &flash_size, "ERROR: Failed to getting Flash Size\n");
    if (status != ZEL_SUCCESS)
        return status;
    if ((status = ZelEraseFlashImage(handle)) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kOzukBitbangFlashImageError, "ERROR: Could not erase the flash\n");
        return status;
    }
    if (progress)
        progress(0);
    const u32 total = size < flash_size ? size : flash_size;
    for (u32 offset = 0, number = 0; offset < total; offset += kPiece, number++) {
        const u32 count = total - offset < kPiece ? total - offset : kPiece;
        if ((status = _ZelOzukBitBangProgramBlank(handle, offset, image + offset, count)) != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kOzukBitbangFlashImageError, "ERROR while programming the page at offset: 0x%X\n", offset);
            return status;
        }
        Progress(progress, number, total);
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelOzukBitBangReadFlashImage(ADAPTER_HANDLE handle, u8 *buffer, u32 *size,
                                          ZEL_PROGRESS_CALLBACK progress)
{
    ZelMaskedDebugPrint(kOzukBitbangFlashImageTrace, "Entering %s\n", __func__);
    if (!buffer || !size)
        return OzukBitbangFlashImageInvalid("ERROR: Invalid parameters\n");
    u32 flash_size = 0;
    const STATUS_CODE status = InGlobalBlankMode(handle, &flash_size, "ERROR: Failed to getting Flash Size\n");
    if (status != ZEL_SUCCESS)
        return status;
    if (*size < flash_size) {
        *size = flash_size;
        ZelMaskedDebugPrint(kOzukBitbangFlashImageError, "ERROR: The buffer is smaller than the flash size\n");
        return OZUK_NOT_ENOUGH_SPACE;
    }
    return Pieces(handle, flash_size, progress, ZEL_SUCCESS, [&](u32 offset, const u8 *piece, u32 count) {
        for (u32 i = 0; i < count; i++)
            buffer[offset + i] = piece[i];
        return ZEL_SUCCESS;
    });
}

STATUS_CODE _ZelOzukBitBangEraseFlashImage(ADAPTER_HANDLE handle)
{
    ZelMaskedDebugPrint(kOzukBitbangFlashImageTrace, "Entering %s\n", __func__);
    u32 flash_size = 0;
    STATUS_CODE status = InGlobalBlankMode(handle, &flash_size, "ERROR: Get flash size failed.\n");
    if (status != ZEL_SUCCESS)
        return status;
    status = _ZelOzukBitBangErase(handle, 0, flash_size);
    ZelMaskedDebugPrint(kOzukBitbangFlashImageError, status != ZEL_SUCCESS ? "ERROR: Could not erase the flash\n" : "Flash erase done.\n");
    return status;
}

STATUS_CODE _ZelOzukBitBangVerifyFlash(ADAPTER_HANDLE handle, const u8 *image, u32 size, u32 *offset,
                                       ZEL_PROGRESS_CALLBACK progress)
{
    ZelMaskedDebugPrint(kOzukBitbangFlashImageTrace, "Entering %s\n", __func__);
    if (!image || !offset)
        return OzukBitbangFlashImageInvalid("ERROR: Invalid parameters\n");
    u32 flash_size = 0;
    const STATUS_CODE status = InGlobalBlankMode(handle, &flash_size, "ERROR: Failed to getting Flash Size\n");
    if (status != ZEL_SUCCESS)
        return status;
    if (size < flash_size) {
        ZelMaskedDebugPrint(kOzukBitbangFlashImageError, "ERROR: The buffer is smaller than the flash size\n");
        return OZUK_FLASH_IMAGE_BAD;
    }
    return Pieces(handle, flash_size, progress, OZUK_FLASH_READ_FAILED, [&](u32 at, const u8 *piece, u32 count) {
        for (u32 i = 0; i < count; i++) {
            if (piece[i] != image[at + i]) {
                *offset = at + i;
                return OZUK_FLASH_IMAGE_BAD;
            }
        }
        return ZEL_SUCCESS;
    });
}

// The general image write of the adapter's table (in this mode the
// bit-banged one); the flags ask for nothing a blank flash has.
STATUS_CODE _ZelOzukBitBangWriteSharedFlashImageEx(ADAPTER_HANDLE handle, u8 *image, u32 size, u32,
                                                   ZEL_PROGRESS_CALLBACK progress)
{
    ZelMaskedDebugPrint(kOzukBitbangFlashImageTrace, "Entering %s\n", __func__);
    if (!image)
        return OzukBitbangFlashImageInvalid("ERROR: Invalid parameter\n");
    return ZelWriteFlashImage(handle, image, size, progress);
}
