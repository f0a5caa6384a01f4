// Writing EEPROM and shadow-RAM images to a 10-gigabit adapter: the firmware
// pointers a flash-backed shadow RAM keeps, the whole-image write (in one
// buffer, or word by word skipping unchanged words), the write into a caller's
// buffer, and the write that keeps the adapter's protected configuration
// blocks, fitted to the blocks the new image has.
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "dulme_adapter.h"
#include "dulme_eeprom_image.h"
#include "dulme_flash.h"
#include "shared/dulme_api.h"
#include "zel_debug.h"
#include "zel_eeprom_calls.h"
#include "zel_flash_calls.h"
#include "zel_status.h"

namespace {

using namespace zel::dulme;

constexpr u32 kNvm = 0x40000;

bool Usable(u16 word)
{
    return word != 0 && word != 0xFFFF;
}

// The image's word w takes the device's when the device has a usable one.
// A failed read is the result: the image would keep its own word and put it
// over the device's.
STATUS_CODE Keep(ADAPTER_HANDLE handle, u16 *image, u32 words, u32 w)
{
    if (w >= words)
        return ZEL_SUCCESS;
    u16 device = 0;
    const STATUS_CODE status = ZelReadEeprom16(handle, w, &device);
    if (status == ZEL_SUCCESS && Usable(device))
        image[w] = device;
    return status;
}

u32 EepromWords(ADAPTER_HANDLE handle)
{
    u32 size = 0;
    return ZelGetEepromSize(handle, &size) == ZEL_SUCCESS ? size : 0;
}

// The protected-block buffers this write gave out, handed back at the end;
// the list itself is freed only when this write allocated it.
struct BlockList {
    dulme_nvm_protected_block *blocks = nullptr;
    u16 count = 0;
    bool owned = false;
    std::vector<u16 *> given, original;

    ~BlockList()
    {
        for (u32 i = 0; i < given.size(); i++) {
            if (given[i]) {
                free(given[i]);
                blocks[i].buffer = original[i];
            }
        }
        if (owned)
            free(blocks);
    }
};

} // namespace

STATUS_CODE _ZelDulmeWriteFirmwarePointersToImage(ADAPTER_HANDLE handle, u16 *image, u32 words)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    u16 device0 = 0;
    // The first read settles the kind of EEPROM.
    const STATUS_CODE first = ZelReadEeprom16(handle, 0, &device0);
    if (HwOf(adapter)->eeprom.type != dulme_flash || !image || words == 0)
        return ZEL_SUCCESS;
    if (first != ZEL_SUCCESS)
        return first;
    // Every word is kept in a copy that becomes the image only when all of
    // them were read.
    std::vector<u16> copy(image, image + words);
    std::vector<u32> kept;
    const u32 code = CodeOf(adapter);
    if (code == 0x30003) {
        kept = {62, 15};
    } else if (code >= 0x30004) {
        for (u32 module : {29u, 20u}) {
            u32 pointer = 0;
            if (_ZelWQ72GetFlashModulePointer(handle, module, &pointer) == ZEL_SUCCESS)
                kept.push_back(pointer);
        }
    }
    if ((code == 0x30003 || code == 0x30004) && words >= 5)
        kept.push_back(4);
    if (words > 5)
        kept.push_back(5);
    for (u32 w : kept) {
        const STATUS_CODE status = Keep(handle, copy.data(), words, w);
        if (status != ZEL_SUCCESS)
            return status;
    }
    copy[0] = (u16)((copy[0] & 0xF8FF) | (device0 & 0x0700));
    std::copy(copy.begin(), copy.end(), image);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelDulmeWriteSharedEepromImage(ADAPTER_HANDLE handle, u16 *image, u32 words, u8 keep_nothing,
                                            u32 skip_firmware_pointers, void *previous)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!image)
        return DULME_EEPROM_IMAGE_BAD;
    const u32 mode = ZelGetFlashProgrammingMode(handle);
    const u32 size = EepromWords(handle);
    // A device word that could not be read for the image ends the write
    // before anything is written.
    STATUS_CODE status = keep_nothing ? ZEL_SUCCESS : _ZelDulmeWriteMacAddressToImage(handle, image, words);
    if (status != ZEL_SUCCESS)
        return status;
    if (size && words > size)
        words = size;
    if (mode != 0 || CodeOf(adapter) < 0x30005) {
        if (!skip_firmware_pointers &&
            (status = _ZelDulmeWriteFirmwarePointersToImage(handle, image, words)) != ZEL_SUCCESS)
            return status;
        ZelUpdateEepromSizeWord(handle, image, words, nullptr);
        if (ZelWriteEepromBuffer16(handle, 0, words, image) == ZEL_SUCCESS)
            return ZelUpdateEepromChecksumAndCrc(handle);
    }
    ZelMaskedDebugPrint(kNvm, "Writing EEPOM buffer did ont succeed, trying write by word");
    const u16 *before = static_cast<const u16 *>(previous);
    for (u32 w = 0; w < words; w++) {
        if (before && before[w] == image[w])
            continue;
        status = ZelWriteEeprom16(handle, w, image[w]);
        if (status != ZEL_SUCCESS) {
            // A partly written image gets no checksum over it: the failure is the result.
            ZelMaskedDebugPrint(0x840000, "Writing EEPOM word failed, terminating the loop.");
            return status;
        }
    }
    return ZelUpdateEepromChecksumAndCrc(handle);
}

STATUS_CODE _ZelDulmeWriteEepromImage(ADAPTER_HANDLE handle, u16 *image, u32 words, u8 keep_nothing, void *previous)
{
    return _ZelDulmeWriteSharedEepromImage(handle, image, words, keep_nothing, 0, previous);
}

STATUS_CODE _ZelDulmeWriteEepromImageToBuffer(ADAPTER_HANDLE handle, u16 *image, u32 words, u8 keep_nothing,
                                              u16 *buffer, u32 buffer_words)
{
    if (!OpenAdapter(handle))
        return ZEL_INVALID_PARAMETER;
    if (!image || !buffer)
        return DULME_EEPROM_IMAGE_BAD;
    if (!keep_nothing) {
        const STATUS_CODE status = _ZelDulmeWriteMacAddressToImage(handle, image, words);
        if (status != ZEL_SUCCESS)
            return status;
    }
    if (words > buffer_words)
        words = buffer_words;
    ZelUpdateEepromSizeWord(handle, image, words, nullptr);
    memcpy(buffer, image, (size_t)words * sizeof(u16));
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelDulmeFitProtectedBlocksToImage(ADAPTER_HANDLE handle, dulme_nvm_protected_block *list, u16 *count,
                                               u16 *image, u32 words)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    dulme_hw *hw = HwOf(adapter);
    u16 found = 0;
    if (dulme_get_protected_blocks(hw, nullptr, &found, 0xFFFFFFFFu, image, words) != DULME_OK)
        return ZEL_NOT_IMPLEMENTED;
    std::vector<dulme_nvm_protected_block> fresh(found ? found : 1);
    if (found && dulme_get_protected_blocks(hw, fresh.data(), &found, 0xFFFFFFFFu, image, words) != DULME_OK) {
        ZelMaskedDebugPrint(kNvm, "Error: Cannot read new EEPROM blocks!\n");
        return DULME_EEPROM_READ_FAILED;
    }
    for (u16 i = 0; i < *count;) {
        const dulme_nvm_protected_block *match = nullptr;
        for (u16 j = 0; j < found && !match; j++)
            match = fresh[j].word == list[i].word ? &fresh[j] : nullptr;
        if (match && match->length != list[i].length) {
            ZelMaskedDebugPrint(kNvm, "Cannot merge config data with new EEPROM image!\n");
            return DULME_CANNOT_MERGE_IMAGES;
        }
        if (match) {
            i++;
            continue;
        }
        // A block the new image lacks is dropped; the next one moves up.
        memmove(&list[i], &list[i + 1], (size_t)(*count - i - 1) * sizeof(list[0]));
        (*count)--;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelDulmeWriteEepromImageKeepConfig(ADAPTER_HANDLE handle, u16 *image, u32 words, u8 write,
                                                void *current, u32 kinds, void *list, u32 list_count)
{
    ZelMaskedDebugPrint(0x10000, "Entering ZelDulmeWriteEepromImageKeepConfig\n");
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!image)
        return DULME_EEPROM_IMAGE_BAD;
    dulme_hw *hw = HwOf(adapter);
    u16 *present = static_cast<u16 *>(current);
    const u32 present_words = present ? EepromWords(handle) : 0;
    BlockList blocks;
    if (list) {
        blocks.blocks = static_cast<dulme_nvm_protected_block *>(list);
        blocks.count = (u16)list_count;
    } else {
        if (dulme_get_protected_blocks(hw, nullptr, &blocks.count, kinds, present, present_words) != DULME_OK)
            return ZEL_NOT_IMPLEMENTED;
        blocks.blocks = static_cast<dulme_nvm_protected_block *>(
            calloc(blocks.count ? blocks.count : 1, sizeof(dulme_nvm_protected_block)));
        if (!blocks.blocks)
            return ZEL_NOT_ENOUGH_SPACE;
        blocks.owned = true;
        if (blocks.count &&
            dulme_get_protected_blocks(hw, blocks.blocks, &blocks.count, kinds, present, present_words) != DULME_OK) {
            ZelMaskedDebugPrint(kNvm, "Error: Cannot read current EEPROM blocks!\n");
            return DULME_EEPROM_READ_FAILED;
        }
        const STATUS_CODE fitted = _ZelDulmeFitProtectedBlocksToImage(handle, blocks.blocks, &blocks.count, image, words);
        if (fitted != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kNvm, "Cannot merge config data with new EEPROM image!\n");
            return fitted;
        }
    }
    blocks.given.assign(blocks.count, nullptr);
    blocks.original.assign(blocks.count, nullptr);
    for (u16 i = 0; i < blocks.count; i++) {
        blocks.original[i] = blocks.blocks[i].buffer;
        u16 *buffer = static_cast<u16 *>(calloc(blocks.blocks[i].length ? blocks.blocks[i].length : 1, sizeof(u16)));
        if (!buffer)
            return ZEL_NOT_ENOUGH_SPACE;
        blocks.given[i] = buffer;
        blocks.blocks[i].buffer = buffer;
    }
    if (blocks.count && dulme_read_protected_blocks(hw, blocks.blocks, blocks.count, present, present_words) != DULME_OK) {
        ZelMaskedDebugPrint(kNvm, "Error: Cannot read current EEPROM blocks content!\n");
        return DULME_EEPROM_READ_FAILED;
    }
    if (blocks.count && dulme_write_protected_blocks(hw, blocks.blocks, blocks.count, image, words) != DULME_OK) {
        ZelMaskedDebugPrint(kNvm, "Error: Cannot write current EEPROM blocks content!\n");
        return DULME_EEPROM_READ_FAILED;
    }
    if (!write)
        return ZEL_SUCCESS;
    return ZelWriteEepromImage(handle, image, words, 1, current);
}
