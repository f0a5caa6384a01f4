// A whole image written by the host onto a blank 40-gigabit flash through
// the firmware's byte-write registers: the device's addresses carried into
// the image when the flash held one, the bulk erase, every byte but the
// erased value, and the checksum of the raw flash rewritten in its sector.
#include <string.h>

#include <vector>

#include "ulvo_adapter.h"
#include "ulvo_blank_flash.h"
#include "ulvo_dnh_flash.h"
#include "ulvo_flash_registers.h"
#include "ulvo_nvm_mac.h"
#include "zel_debug.h"
#include "zel_flash.h"
#include "zel_flash_calls.h"
#include "zel_os.h"

namespace {

constexpr u32 kUlvoBlankFlashImageErrors = 0x80000;
constexpr u32 kSector = 4096, kChecksumByte = 126, kUlvoBlankFlashImageBankBytes = 0x10000;
constexpr u32 kEraseAttempts = 10, kProgressStep = 10000;
constexpr u32 kNoErase = 0x1, kNoAddresses = 0x2;

} // namespace

bool UlvoBlankImagePresent(ADAPTER_HANDLE handle)
{
    u8 all = 0xFF;
    for (u32 i = 0; i < 10; i++) {
        u8 byte = 0xFF;
        ZelReadFlash8(handle, i, &byte);
        all &= byte;
    }
    return all != 0xFF;
}

STATUS_CODE UlvoCarryAddressesIntoImage(ADAPTER_HANDLE handle, u8 *image, u32 size)
{
    // The image's valid bank: the module lookups of a running firmware are
    // not there in blank mode.
    u8 *bank = nullptr;
    for (u32 start : {0u, kUlvoBlankFlashImageBankBytes})
        if (!bank && (u64)start + kUlvoBlankFlashImageBankBytes <= size && (image[start] & 0xC0) == 0x40)
            bank = image + start;
    if (!bank) {
        ZelMaskedDebugPrint(kUlvoBlankFlashImageErrors, "ERROR: Problem geting SR module pointer\n");
        return 0xC86A2010u;
    }
    // The module's words, little-endian in the image.
    std::vector<u16> words(kUlvoBlankFlashImageBankBytes / 2);
    memcpy(words.data(), bank, kUlvoBlankFlashImageBankBytes);
    const STATUS_CODE status = _ZelUlvoWriteMacAddressToImage(handle, words.data(), (u32)words.size());
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoBlankFlashImageErrors, "ERROR: Can not update image to write");
        return status;
    }
    memcpy(bank, words.data(), kUlvoBlankFlashImageBankBytes);
    return ZEL_SUCCESS;
}

STATUS_CODE UlvoBlankFlashReplaceSector(ADAPTER_HANDLE handle, u32 sector, const u8 *data)
{
    const ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    return adapter->MacType < 0x50002 ? _ZelUlvoBlankFlashWriteSector(handle, sector, data, kSector)
                                      : _ZelDnhWriteFlashSector(handle, sector, data, kSector);
}

STATUS_CODE _ZelUlvoBlankFlashUpdateChecksum(ADAPTER_HANDLE handle)
{
    const ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    u32 bank = 0;
    u16 checksum = 0;
    STATUS_CODE status = _ZelUlvoBlankFlashGetShadowRamPointer(handle, &bank);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoBlankFlashImageErrors, "ERROR: Failed to get ShadowRam pointer\n");
        return status;
    }
    if ((status = _ZelUlvoBlankFlashCalculateChecksum(handle, &checksum)) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoBlankFlashImageErrors, "ERROR: Failed calculate checksum\n");
        return status;
    }
    const u32 at = bank + kChecksumByte;
    std::vector<u8> sector(kSector);
    u32 length = kSector;
    if ((status = _ZelUlvoBlankFlashReadSector(handle, at / kSector, sector.data(), &length)) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoBlankFlashImageErrors, "ERROR: Failed to read flash sector\n");
        return status;
    }
    sector[at % kSector] = (u8)checksum;
    sector[at % kSector + 1] = (u8)(checksum >> 8);
    status = UlvoBlankFlashReplaceSector(handle, at / kSector, sector.data());
    if (status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kUlvoBlankFlashImageErrors, "ERROR: Failed to write new checksum\n");
    return status;
}

STATUS_CODE _ZelUlvoWriteFlashImageEx(ADAPTER_HANDLE handle, u8 *image, u32 size, u32 flags,
                                      ZEL_PROGRESS_CALLBACK progress)
{
    const ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    if (!adapter || !image)
        return ZEL_INVALID_PARAMETER;
    ZelMaskedDebugPrint(kUlvoBlankFlashImageErrors, "Entering %s\n", __func__);
    const bool carry = UlvoBlankImagePresent(handle) && !(flags & kNoAddresses);
    STATUS_CODE status = carry ? UlvoCarryAddressesIntoImage(handle, image, size) : ZEL_SUCCESS;
    if (status != ZEL_SUCCESS)
        return status;
    if (adapter->MacType == ULVO_MAC_TYPE_FIRST)
        _ZelUlvoUnprotectFlash(handle);
    if (!(flags & kNoErase)) {
        u32 attempt = 0;
        for (; attempt < kEraseAttempts; attempt++)
            if ((status = ZelEraseFlashImage(handle)) == ZEL_SUCCESS)
                break;
        if (attempt == kEraseAttempts) {
            ZelMaskedDebugPrint(kUlvoBlankFlashImageErrors, "ERROR: Flash erase failed\n");
            return status;
        }
        ZelDelayMicroseconds(100);
    }
    u8 first = 0;
    ZelReadFlash8(handle, 0, &first);
    ZelFlashWriteEnable(handle);
    STATUS_CODE written = ZEL_SUCCESS;
    for (u32 j = 0; j < size && written == ZEL_SUCCESS; j++) {
        if (progress && j % kProgressStep == 0)
            progress((u32)(100ull * j / size));
        if (image[j] != 0xFF)
            written = UlvoByteWrite(handle, j, image[j], nullptr);
    }
    ZelFlashWriteDisable(handle);
    // The carried addresses changed the image's words: a flash left with the
    // image's old checksum holds an invalid shadow RAM, so a checksum that
    // cannot be rewritten fails the write (as the SPI-controller writer does).
    if (carry) {
        const STATUS_CODE checksum = _ZelUlvoBlankFlashUpdateChecksum(handle);
        if (checksum != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kUlvoBlankFlashImageErrors, "ERROR: Failed to update checksum\n");
            if (written == ZEL_SUCCESS)
                written = checksum;
        }
    }
    return written;
}

STATUS_CODE _ZelUlvoWriteFlashImage(ADAPTER_HANDLE handle, u8 *image, u32 size, ZEL_PROGRESS_CALLBACK progress)
{
    return _ZelUlvoWriteFlashImageEx(handle, image, size, 0, progress);
}
