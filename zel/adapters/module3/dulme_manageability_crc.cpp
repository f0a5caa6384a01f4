// The manageability CRC walk of 10-gigabit NVM images and EEPROMs: the ASF
// CRCs of the firmware module (the WQ70's SMBus block with its CRC-8), and
// the firmware CRCs of the WQ72 family's pointer list.
#include "dulme.h"
#include "dulme_adapter.h"
#include "shared/dulme_api.h"
#include "zel_eeprom_calls.h"
#include "zel_flash.h"
#include "zel_flash_calls.h"
#include "zel_generic.h"

namespace {

using namespace zel::dulme;

constexpr u32 kBankWords = 2048, kModulePointer = 15;
constexpr u32 kAsfOffsets[] = {0, 5, 6, 7, 8, 10};
constexpr u32 kSmbusOffset = 6;

// A word of the image, or of the EEPROM without one.
STATUS_CODE DulmeManageabilityCrcWordOf(ADAPTER_HANDLE handle, const u16 *image, u32 image_words, u32 index, u16 *value)
{
    if (image) {
        if (index >= image_words)
            return ZEL_EEPROM_READ_FAILED;
        *value = image[index];
        return ZEL_SUCCESS;
    }
    return ZelReadEeprom16(handle, index, value);
}

// The firmware module's base from word 15: 0 when there is none.
u32 ModuleBase(u16 word)
{
    if (word == 0 || word == 0xFFFF)
        return 0;
    return (word & 0x8000) ? (u32)(word & 0x7FFF) * kBankWords : word;
}

STATUS_CODE AsfCrcs(ADAPTER_HANDLE handle, u16 *image, u32 image_words, u16 *bank, u32 base, bool wq70,
                    u8 update)
{
    for (u32 offset : kAsfOffsets) {
        const STATUS_CODE status =
            wq70 && offset == kSmbusOffset
                ? _ZelWQ70EvaluateSmbusAsf2Crc(handle, image, image_words, bank, base + offset, update)
                : _ZelEvaluateEepromAsf2Crc(handle, image, image_words, base + offset, update);
        if (status != ZEL_SUCCESS)
            return status;
    }
    return ZEL_SUCCESS;
}

bool BankValid(u16 word0)
{
    return (word0 & 0xC0) == 0x40;
}

// A WQ70 flash image: the valid bank's firmware module.
STATUS_CODE Wq70FlashImage(ADAPTER_HANDLE handle, u16 *image, u32 image_words, u8 update)
{
    if (image_words < 2 * kBankWords)
        return ZEL_EEPROM_IMAGE_BAD;
    u16 *bank = BankValid(image[0]) ? image : BankValid(image[kBankWords]) ? image + kBankWords : nullptr;
    if (!bank)
        return ZEL_EEPROM_IMAGE_BAD;
    const u16 pointer = bank[kModulePointer];
    if (!(pointer & 0x8000) || pointer == 0xFFFF)
        return ZEL_EEPROM_IMAGE_BAD;
    const u32 start = ((u32)pointer * kBankWords) & 0xFFFF;
    const u32 length = ((bank[0] >> 8) & 0x7) == 4 ? 0x10000 : 0x20000;
    if ((u64)start + length > image_words)
        return ZEL_FLASH_IMAGE_BAD;
    return AsfCrcs(handle, image + start, length, bank, 0, true, update);
}

// The firmware CRC of the section at word `entry`. The access layer's
// routine takes a 16-bit start and places the CRC word 16-bit too, while a
// module of a flash image may lie past word 0xFFFF: an image is handed over
// from the section on, so both stay where they are. The EEPROM calls reach no
// word past 0xFFFF.
STATUS_CODE FirmwareCrcAt(ADAPTER_HANDLE handle, u16 *image, u32 image_words, u32 entry, u8 update)
{
    if (image) {
        if (entry >= image_words)
            return ZEL_MANAGEABILITY_CRC_FAILED;
        return _ZelEvaluateEepromFwCrc(handle, image + entry, image_words - entry, 0, update);
    }
    if (entry > 0xFFFF)
        return ZEL_EEPROM_INDEX_BAD;
    return _ZelEvaluateEepromFwCrc(handle, nullptr, 0, (u16)entry, update);
}

} // namespace

STATUS_CODE _ZelWQ70CalculateSmbusAsf2Crc(ADAPTER_HANDLE handle, u16 *image, u32 image_words, u16 *bank, u32 word,
                                          u8 *crc, u16 *pointer_out)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter || !crc)
        return ZEL_INVALID_PARAMETER;
    u32 eeprom_words = 0;
    (void)ZelGetEepromSize(handle, &eeprom_words);
    const u32 length = image ? image_words : eeprom_words;
    if (length < 511)
        return ZEL_INVALID_PARAMETER;
    u16 pointer = 0;
    if (word < length) {
        if (DulmeManageabilityCrcWordOf(handle, image, image_words, word, &pointer) != ZEL_SUCCESS)
            return ZEL_MANAGEABILITY_CRC_FAILED;
    } else {
        u32 flash_size = 0;
        if (ZelGetFlashSize(handle, &flash_size) != ZEL_SUCCESS || word * 2 >= flash_size)
            return ZEL_INVALID_PARAMETER;
        if (ZelReadFlash16(handle, word * 2, &pointer) != ZEL_SUCCESS)
            return ZEL_MANAGEABILITY_CRC_FAILED;
        if (pointer >= length)
            pointer = 0;
    }
    if (pointer_out)
        *pointer_out = pointer;
    if (pointer == 0 || pointer == 0xFFFF)
        return ZEL_SUCCESS;
    const u16 *source = bank ? bank : image;
    const u32 bound = bank ? kBankWords : image_words; // a block past its bank or image fails to read
    u16 header = 0;
    if (DulmeManageabilityCrcWordOf(handle, source, bound, pointer, &header) != ZEL_SUCCESS)
        return ZEL_MANAGEABILITY_CRC_FAILED;
    u8 value = 0;
    const u32 block = header & 0xFF;
    for (u32 i = 0; i < block; i++) {
        u16 current = header;
        if (i && DulmeManageabilityCrcWordOf(handle, source, bound, pointer + i, &current) != ZEL_SUCCESS)
            return ZEL_MANAGEABILITY_CRC_FAILED;
        // The header's high byte holds the CRC: a zero byte stands in for it.
        const u8 bytes[2] = {(u8)current, i ? (u8)(current >> 8) : (u8)0};
        value = _ZelCrc8(value, bytes, 2);
    }
    *crc = value;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelWQ70EvaluateSmbusAsf2Crc(ADAPTER_HANDLE handle, u16 *image, u32 image_words, u16 *bank, u32 word,
                                         u8 update)
{
    u8 crc = 0;
    u16 pointer = 0;
    const STATUS_CODE status = _ZelWQ70CalculateSmbusAsf2Crc(handle, image, image_words, bank, word, &crc, &pointer);
    if (status != ZEL_SUCCESS || pointer == 0 || pointer == 0xFFFF)
        return status;
    u16 *target = bank ? bank : image;
    u16 header = 0;
    if (DulmeManageabilityCrcWordOf(handle, target, bank ? kBankWords : image_words, pointer, &header) != ZEL_SUCCESS)
        return ZEL_MANAGEABILITY_CRC_FAILED;
    if (update) {
        const u16 value = (u16)(crc << 8 | (header & 0xFF));
        if (target) {
            target[pointer] = value;
            return ZEL_SUCCESS;
        }
        return ZelWriteEeprom16(handle, pointer, value) == ZEL_SUCCESS ? ZEL_SUCCESS : ZEL_EEPROM_WRITE_FAILURE;
    }
    return (header >> 8) == crc ? ZEL_SUCCESS : ZEL_MANAGEABILITY_CRC_BAD;
}

STATUS_CODE _ZelDulmeEvaluateEepromManageabilityCrcs(ADAPTER_HANDLE handle, u16 *image, u32 image_words, u8 update)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    const u32 code = CodeOf(adapter);
    if (code == 0x30003 && image && image_words > kBankWords)
        return Wq70FlashImage(handle, image, image_words, update);
    u16 word = 0;
    STATUS_CODE status = DulmeManageabilityCrcWordOf(handle, image, image_words, kModulePointer, &word);
    if (status != ZEL_SUCCESS)
        return status;
    const u32 base = ModuleBase(word);
    if (base == 0)
        return ZEL_SUCCESS;
    if (code >= 0x30004) {
        const u32 entries = code == 0x30004 ? 8 : 9;
        for (u32 j = 0; j < entries; j++) {
            u32 entry = base;
            if (j) {
                u16 value = 0;
                status = DulmeManageabilityCrcWordOf(handle, image, image_words, base + j, &value);
                if (status != ZEL_SUCCESS)
                    return status;
                if (value == 0 || value == 0xFFFF)
                    continue;
                entry = base + j + value;
            }
            status = FirmwareCrcAt(handle, image, image_words, entry, update);
            if (status != ZEL_SUCCESS)
                return status;
        }
        return ZEL_SUCCESS;
    }
    return AsfCrcs(handle, image, image_words, image, base, code == 0x30003, update);
}
