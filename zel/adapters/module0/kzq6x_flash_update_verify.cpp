// Checking the JQ40 and JQ63 flash against an image: the active shadow-RAM
// bank byte by byte without the words that legitimately differ between a
// device and its image (addresses, pointers, checksums, per-device areas),
// then the option ROM and firmware (JQ40) or the secured module (JQ63); and
// the operation table the filler finds this module's flash operations in.
#include <string.h>

#include "kzq6x_flash_modules.h"
#include "zel_debug.h"
#include "zel_eeprom_calls.h"
#include "zel_flash.h"
#include "zel_flash_calls.h"
#include "zel_generic.h"

using namespace zel::module0;

namespace {

constexpr u32 kKzq6xFlashUpdateVerifyFlash = ZEL_DEBUG_FLASH;
constexpr u32 kKzq6xFlashUpdateVerifyBanksEnd = 0x2000;
constexpr u32 kSignatureWordByte = 36;
constexpr u32 kMismatch = ZEL_INVALID_PARAMETER; // a module that differs

// Words of the bank a verification does not compare.
const u16 kJq40Skipped[] = {0, 1, 2, 10, 16, 17, 18, 48, 49, 55, 63, 64, 65};
const u16 kJq63Skipped[] = {0,  1,  2,  3,  8,  9,  13, 14, 16, 17, 18, 23, 32, 34, 35, 36,
                            37, 38, 39, 40, 42, 43, 44, 45, 47, 48, 49, 52, 53, 55, 56, 57,
                            58, 60, 61, 63, 64, 65, 68, 69, 70, 71, 72, 74, 80, 81,
                            // The secured module's own pointer when word 74 is empty: the
                            // device moves it with every update, as it does word 74.
                            0x7F0, 0x7F1};

struct BankSkips {
    const u16 *words;
    u32 count;
    bool byte_exceptions; // bytes 499 and 504
    u16 w47, w55;         // per-device areas: 1024 bytes at word 47's pointer, 6 at word 55's
};

bool Skipped(const BankSkips &skips, u32 j)
{
    for (u32 i = 0; i < skips.count; i++) {
        if (skips.words[i] == j / 2)
            return true;
    }
    if (skips.byte_exceptions && (j == 499 || j == 504))
        return true;
    if (skips.w47 != 0xFFFF && j >= 2u * skips.w47 && j < 2u * skips.w47 + 1024)
        return true;
    return skips.w55 != 0xFFFF && j >= 2u * skips.w55 && j < 2u * skips.w55 + 6;
}

void Kzq6xFlashUpdateVerifyReport(ZEL_PROGRESS_CALLBACK progress, u64 done, u64 total)
{
    if (progress)
        progress(total ? (u32)(done * 100 / total) : 100);
}

STATUS_CODE Fail(u32 *failing, u32 offset, const char *text, STATUS_CODE status)
{
    *failing = offset;
    ZelMaskedDebugPrint(kKzq6xFlashUpdateVerifyFlash, text, offset);
    return status;
}

// Device bytes from `device` against image bytes from `at` for `count`
// bytes; an image too short to hold them differs where it ends.
STATUS_CODE CompareRange(ADAPTER_HANDLE handle, u32 device, const u8 *image, u32 length, u32 at, u32 count,
                         u32 *failing, ZEL_PROGRESS_CALLBACK progress, u64 total)
{
    for (u32 j = 0; j < count; j++) {
        const u32 offset = device + j;
        if (offset % 1000 == 0)
            Kzq6xFlashUpdateVerifyReport(progress, offset, total);
        if ((u64)at + j >= length)
            return Fail(failing, offset, "Flash verify error at offset 0x%x\n", kMismatch);
        u8 value = 0;
        if (ZelReadFlash8(handle, offset, &value) != ZEL_SUCCESS)
            return Fail(failing, offset, "Flash read error at offset 0x%x\n", KZQ6X_FLASH_READ_FAILED);
        if (value != image[at + j])
            return Fail(failing, offset, "Flash verify error at offset 0x%x\n", kMismatch);
    }
    return ZEL_SUCCESS;
}

// Steps shared by both families: the per-device words, the bank size, the
// active banks of device and image, and the bank compared.
STATUS_CODE VerifyBank(ADAPTER_HANDLE handle, const u8 *image, u32 length, u32 *failing,
                       ZEL_PROGRESS_CALLBACK progress, BankSkips skips, const char *size_failure)
{
    if (ZelReadEeprom16(handle, 47, &skips.w47) != ZEL_SUCCESS)
        return Fail(failing, 47, "Flash read error at offset 0x%x\n", KZQ6X_FLASH_READ_FAILED);
    if (ZelReadEeprom16(handle, 55, &skips.w55) != ZEL_SUCCESS)
        return Fail(failing, 55, "Flash read error at offset 0x%x\n", KZQ6X_FLASH_READ_FAILED);
    u32 bank = 0;
    STATUS_CODE status = ZelGetFlashModuleSize(handle, KZQ6X_MODULE_SHADOW_RAM, &bank);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kKzq6xFlashUpdateVerifyFlash, "%s", size_failure);
        return status;
    }
    u16 signature = 0;
    if (ZelReadFlash16(handle, kSignatureWordByte, &signature) != ZEL_SUCCESS)
        return Fail(failing, kSignatureWordByte, "Flash read error at offset 0x%x\n", KZQ6X_FLASH_READ_FAILED);
    const u32 device = (signature & 0xC000) == 0x4000 ? 0 : bank;
    const u32 in_image = length > kSignatureWordByte + 1 && (image[kSignatureWordByte + 1] & 0xC0) == 0x40 ? 0 : bank;
    for (u32 j = 0; j < bank; j++) {
        if (j % 1000 == 0)
            Kzq6xFlashUpdateVerifyReport(progress, j, length);
        if (Skipped(skips, j))
            continue;
        // An image that ends inside the bank is a bank that differs.
        if ((u64)in_image + j >= length)
            return Fail(failing, device + j, "Flash verify error at offset 0x%x\n", KZQ6X_FLASH_READ_FAILED);
        u8 value = 0;
        if (ZelReadFlash8(handle, device + j, &value) != ZEL_SUCCESS)
            return Fail(failing, device + j, "Flash read error at offset 0x%x\n", KZQ6X_FLASH_READ_FAILED);
        if (value != image[in_image + j])
            return Fail(failing, device + j, "Flash verify error at offset 0x%x\n", KZQ6X_FLASH_READ_FAILED);
    }
    return ZEL_SUCCESS;
}

STATUS_CODE ReadPointer(ADAPTER_HANDLE handle, u32 word, u32 *offset, u32 *failing)
{
    u16 value = 0;
    if (ZelReadEeprom16(handle, word, &value) != ZEL_SUCCESS)
        return Fail(failing, word, "Eeprom read error at offset 0x%x\n", KZQ6X_FLASH_READ_FAILED);
    if (value == 0xFFFF) {
        *failing = word;
        ZelMaskedDebugPrint(kKzq6xFlashUpdateVerifyFlash, "Shadow RAM FW pointer corrupted!\n");
        return KZQ6X_FLASH_READ_FAILED;
    }
    *offset = _ZelKzq6xDecodeFlashPointer(value);
    return ZEL_SUCCESS;
}

STATUS_CODE VerifyJq40(ADAPTER_HANDLE handle, const u8 *image, u32 length, u32 *failing,
                       ZEL_PROGRESS_CALLBACK progress)
{
    STATUS_CODE status = VerifyBank(handle, image, length, failing, progress,
                                    {kJq40Skipped, sizeof(kJq40Skipped) / sizeof(kJq40Skipped[0]), true, 0, 0},
                                    "Error reading flash Shadow Ram module size\n");
    if (status != ZEL_SUCCESS)
        return status;
    u32 free_area = 0, firmware = 0;
    if ((status = ReadPointer(handle, KZQ6X_WORD_FREE_AREA_POINTER, &free_area, failing)) != ZEL_SUCCESS ||
        (status = ReadPointer(handle, KZQ6X_WORD_FIRMWARE_POINTER, &firmware, failing)) != ZEL_SUCCESS)
        return status;

    if (firmware == kKzq6xFlashUpdateVerifyBanksEnd || free_area == kKzq6xFlashUpdateVerifyBanksEnd) {
        ZelMaskedDebugPrint(kKzq6xFlashUpdateVerifyFlash, "Option ROM not present in Flash ");
    } else {
        u32 device_size = 0, image_size = 0;
        if ((status = ZelGetFlashModuleSize(handle, KZQ6X_MODULE_OPTION_ROM, &device_size)) != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kKzq6xFlashUpdateVerifyFlash, "Error reading flash module size!\n");
            return status;
        }
        if ((status = ZelGetFlashModuleSizeFromBuffer(handle, KZQ6X_MODULE_OPTION_ROM, const_cast<u8 *>(image),
                                                      length, &image_size)) != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kKzq6xFlashUpdateVerifyFlash, "Error reading flash module size from buffer!\n");
            return status;
        }
        if (image_size != 0 && image_size != device_size) {
            *failing = kKzq6xFlashUpdateVerifyBanksEnd;
            ZelMaskedDebugPrint(kKzq6xFlashUpdateVerifyFlash, "Option ROM in file has different size than Option ROM in NVM!\n");
            return kMismatch;
        }
        if ((status = CompareRange(handle, kKzq6xFlashUpdateVerifyBanksEnd, image, length, kKzq6xFlashUpdateVerifyBanksEnd, image_size, failing, progress,
                                   length)) != ZEL_SUCCESS)
            return status;
    }

    u16 image_pointer = 0xFFFF;
    if (length >= 2 * KZQ6X_WORD_FIRMWARE_POINTER + 2)
        image_pointer = (u16)(image[2 * KZQ6X_WORD_FIRMWARE_POINTER] | image[2 * KZQ6X_WORD_FIRMWARE_POINTER + 1] << 8);
    const u32 image_firmware = _ZelKzq6xDecodeFlashPointer(image_pointer);
    u32 firmware_size = 0;
    if ((status = ZelGetFlashModuleSize(handle, KZQ6X_MODULE_FIRMWARE, &firmware_size)) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kKzq6xFlashUpdateVerifyFlash, "Error reading FLASH FW module size");
        return status;
    }
    if ((status = CompareRange(handle, firmware, image, length, image_firmware, firmware_size, failing, progress,
                               (u64)firmware + firmware_size)) != ZEL_SUCCESS)
        return status;
    Kzq6xFlashUpdateVerifyReport(progress, 1, 1);
    return ZEL_SUCCESS;
}

STATUS_CODE VerifyJq63(ADAPTER_HANDLE handle, const u8 *image, u32 length, u32 *failing,
                       ZEL_PROGRESS_CALLBACK progress)
{
    STATUS_CODE status = VerifyBank(handle, image, length, failing, progress,
                                    {kJq63Skipped, sizeof(kJq63Skipped) / sizeof(kJq63Skipped[0]), false, 0, 0},
                                    "Error reading flash Shadow Ram module siz\n");
    if (status != ZEL_SUCCESS)
        return status;
    u32 device_offset = 0, image_offset = 0, device_size = 0, image_size = 0;
    u8 *bytes = const_cast<u8 *>(image);
    if ((status = ZelGetFlashModuleOffset(handle, KZQ6X_MODULE_SECURED, &device_offset)) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kKzq6xFlashUpdateVerifyFlash, "Could not get flash module offset from NVM on platform.\n");
        return status;
    }
    if ((status = _ZelJQ63GetFlashModuleOffsetFromBuffer(handle, KZQ6X_MODULE_SECURED, bytes,
                                                         length < 4096 ? length : 4096, &image_offset)) !=
        ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kKzq6xFlashUpdateVerifyFlash, "Could not get secured module offset from buffer.\n");
        return status;
    }
    if ((status = ZelGetFlashModuleSize(handle, KZQ6X_MODULE_SECURED, &device_size)) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kKzq6xFlashUpdateVerifyFlash, "Error reading FLASH secured module size");
        return status;
    }
    if ((status = _ZelJQ63GetFlashModuleSizeFromBuffer(handle, KZQ6X_MODULE_SECURED, bytes,
                                                       length < 2048 ? length : 2048, &image_size)) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kKzq6xFlashUpdateVerifyFlash, "Could not get secured module size from buffer.\n");
        return status;
    }
    // Modules of different sizes are not the same module: nothing verified.
    if (device_size != image_size) {
        *failing = device_offset;
        ZelMaskedDebugPrint(kKzq6xFlashUpdateVerifyFlash, "Secured module in Platform NVM is defferent from the NVM on the file.\n");
        return kMismatch;
    }
    if ((status = CompareRange(handle, device_offset, image, length, image_offset, device_size, failing, progress,
                               (u64)device_offset + device_size)) != ZEL_SUCCESS)
        return status;
    Kzq6xFlashUpdateVerifyReport(progress, 1, 1);
    return ZEL_SUCCESS;
}

STATUS_CODE Verify(ADAPTER_HANDLE handle, const u8 *image, u32 length, u32 *failing, ZEL_PROGRESS_CALLBACK progress,
                   bool jq63)
{
    if (!_ZelIsHandleValid(handle))
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!image || length == 0)
        return ZEL_INVALID_PARAMETER;
    u32 ignored = 0;
    if (!failing)
        failing = &ignored;
    return jq63 ? VerifyJq63(handle, image, length, failing, progress)
                : VerifyJq40(handle, image, length, failing, progress);
}

} // namespace

STATUS_CODE _ZelVerifyFlashJQ40(ADAPTER_HANDLE handle, u32, const u8 *image, u32 length, u32 *failing_offset,
                                ZEL_PROGRESS_CALLBACK progress)
{
    return Verify(handle, image, length, failing_offset, progress, false);
}

STATUS_CODE _ZelVerifyFlashJQ63(ADAPTER_HANDLE handle, u32, const u8 *image, u32 length, u32 *failing_offset,
                                ZEL_PROGRESS_CALLBACK progress)
{
    return Verify(handle, image, length, failing_offset, progress, true);
}

STATUS_CODE _ZelVerifyNvmJQ40(ADAPTER_HANDLE handle, const u8 *image, u32 length, u32 *, u32 *failing_offset,
                              ZEL_PROGRESS_CALLBACK progress)
{
    return _ZelVerifyFlashJQ40(handle, 0, image, length, failing_offset, progress);
}

STATUS_CODE _ZelVerifyNvmJQ63(ADAPTER_HANDLE handle, const u8 *image, u32 length, u32 *, u32 *failing_offset,
                              ZEL_PROGRESS_CALLBACK progress)
{
    return _ZelVerifyFlashJQ63(handle, 0, image, length, failing_offset, progress);
}

namespace {

#define KZQ6X_FLASH_MODULE_OPERATION(function) ZEL_NAMED_OPERATION(function)

const Operation kFlashModuleOperations[] = {
    KZQ6X_FLASH_MODULE_OPERATION(_ZelJQ40IsFlashModuleSupported),
    KZQ6X_FLASH_MODULE_OPERATION(_ZelJQ63IsFlashModuleSupported),
    KZQ6X_FLASH_MODULE_OPERATION(_ZelJQ40IsFlashModuleSigned),
    KZQ6X_FLASH_MODULE_OPERATION(_ZelJQ40GetFlashModuleSize),
    KZQ6X_FLASH_MODULE_OPERATION(_ZelJQ63GetFlashModuleSize),
    KZQ6X_FLASH_MODULE_OPERATION(_ZelJQ40GetFlashModuleSizeFromBuffer),
    KZQ6X_FLASH_MODULE_OPERATION(_ZelJQ63GetFlashModuleSizeFromBuffer),
    KZQ6X_FLASH_MODULE_OPERATION(_ZelJQ40GetModuleFromComboImage),
    KZQ6X_FLASH_MODULE_OPERATION(_ZelJQ63GetModuleFromComboImage),
    KZQ6X_FLASH_MODULE_OPERATION(_ZelJQ40GetFlashModulePointer),
    KZQ6X_FLASH_MODULE_OPERATION(_ZelJQ63GetFlashModulePointer),
    KZQ6X_FLASH_MODULE_OPERATION(_ZelJQ40GetFlashModuleOffset),
    KZQ6X_FLASH_MODULE_OPERATION(_ZelJQ63GetFlashModuleOffset),
    KZQ6X_FLASH_MODULE_OPERATION(_ZelJQ40ReadFlashModule),
    KZQ6X_FLASH_MODULE_OPERATION(_ZelJQ63ReadFlashModule),
    KZQ6X_FLASH_MODULE_OPERATION(_ZelJQ40WriteFlashRegionWithProtectionCheck),
    KZQ6X_FLASH_MODULE_OPERATION(_ZelJQ63WriteFlashRegionWithProtectionCheck),
    KZQ6X_FLASH_MODULE_OPERATION(_ZelJQ40AcquireFlashOwnership),
    KZQ6X_FLASH_MODULE_OPERATION(_ZelJQ40ReleaseFlashOwnership),
    KZQ6X_FLASH_MODULE_OPERATION(_ZelJQ40InitFlashFunctions),
    KZQ6X_FLASH_MODULE_OPERATION(_ZelJQ63InitFlashFunctions),
    KZQ6X_FLASH_MODULE_OPERATION(_ZelJQ40UpdateFlashModule),
    KZQ6X_FLASH_MODULE_OPERATION(_ZelJQ63UpdateFlashModule),
    KZQ6X_FLASH_MODULE_OPERATION(_ZelJQ40WriteSharedFlashImageEx),
    KZQ6X_FLASH_MODULE_OPERATION(_ZelJQ63WriteSharedFlashImageEx),
    KZQ6X_FLASH_MODULE_OPERATION(_ZelJQ40WriteFlashImageEx),
    KZQ6X_FLASH_MODULE_OPERATION(_ZelJQ40WriteFlashImage),
    KZQ6X_FLASH_MODULE_OPERATION(_ZelJQ40EraseFlashImage),
    KZQ6X_FLASH_MODULE_OPERATION(_ZelVerifyFlashJQ40),
    KZQ6X_FLASH_MODULE_OPERATION(_ZelVerifyFlashJQ63),
    KZQ6X_FLASH_MODULE_OPERATION(_ZelVerifyNvmJQ40),
    KZQ6X_FLASH_MODULE_OPERATION(_ZelVerifyNvmJQ63),
};

} // namespace

namespace zel::module0 {

const Operation *FindFlashModuleOperation(const char *name)
{
    for (const Operation &operation : kFlashModuleOperations) {
        if (name && strcmp(operation.name, name) == 0)
            return &operation;
    }
    return nullptr;
}

const char *FlashModuleOperationName(ZEL_SLOT_FUNCTION function)
{
    for (const Operation &operation : kFlashModuleOperations) {
        if (operation.function == function)
            return operation.name;
    }
    return nullptr;
}

} // namespace zel::module0
