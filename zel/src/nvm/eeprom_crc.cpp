// Word access to an EEPROM image or the device, the CRC-8 and checksums that
// guard the firmware, side-band and manageability sections of an EEPROM,
// and the probe of an EEPROM's size by address aliasing.
#include "eeprom_slots.h"
#include "zel_debug.h"
#include "zel_flash.h"
#include "zel_flash_calls.h"

namespace {

using namespace zel::core;

// CRC-8, polynomial x^8 + x^2 + x + 1, no reflection.
constexpr u8 kPolynomial = 0x07;

struct CrcTable {
    u8 entry[256];
    constexpr CrcTable() : entry()
    {
        for (u32 i = 0; i < 256; i++) {
            u8 crc = (u8)i;
            for (u32 bit = 0; bit < 8; bit++)
                crc = (u8)((crc & 0x80) ? (crc << 1) ^ kPolynomial : crc << 1);
            entry[i] = crc;
        }
    }
};
constexpr CrcTable Global_CrcTable;

u8 CrcByte(u8 crc, u8 byte)
{
    return Global_CrcTable.entry[crc ^ byte];
}

// The size a calculation works on: the image's word count, or the EEPROM's.
u32 TargetSize(ADAPTER_HANDLE handle, const u16 *image, u32 count)
{
    if (image)
        return count;
    u32 size = 0;
    ZelGetEepromSize(handle, &size);
    return size;
}

STATUS_CODE Word(ADAPTER_HANDLE handle, u32 index, u16 *image, u32 count, u16 *value)
{
    return _ZelReadEepromBuffer16(handle, index, image, count, value);
}

// CRC of a run of words, each low byte first; a failed read ends it.
STATUS_CODE CrcOverWords(ADAPTER_HANDLE handle, u16 *image, u32 count, u32 first, u32 words, u8 *crc)
{
    u8 value = 0;
    for (u32 i = 0; i < words; i++) {
        u16 word = 0;
        const STATUS_CODE status = Word(handle, first + i, image, count, &word);
        if (status != ZEL_SUCCESS)
            return status;
        value = CrcByte(CrcByte(value, (u8)word), (u8)(word >> 8));
    }
    *crc = value;
    return ZEL_SUCCESS;
}

u16 Swap(u16 value)
{
    return (u16)((value << 8) | (value >> 8));
}

} // namespace

STATUS_CODE _ZelReadEepromBuffer16(ADAPTER_HANDLE handle, u32 index, u16 *image, u32 count, u16 *value)
{
    if (!image)
        return ZelReadEeprom16(handle, index, value);
    if (index >= count)
        return ZEL_EEPROM_INDEX_BAD;
    if (!value)
        return ZEL_INVALID_PARAMETER;
    *value = image[index];
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelWriteEepromBuffer16(ADAPTER_HANDLE handle, u32 index, u16 *image, u32 count, u16 value)
{
    if (!image)
        return ZelWriteEeprom16(handle, index, value);
    if (index >= count)
        return ZEL_EEPROM_INDEX_BAD;
    image[index] = value;
    return ZEL_SUCCESS;
}

u8 _ZelCrc8(u8 crc, const u8 *bytes, u32 count)
{
    for (u32 i = 0; bytes && i < count; i++)
        crc = CrcByte(crc, bytes[i]);
    return crc;
}

// ---- Firmware section ----

STATUS_CODE _ZelCalculateEepromFwCrc(ADAPTER_HANDLE handle, u16 *image, u32 count, u16 start, u8 *crc, u16 *crc_index)
{
    const u32 size = TargetSize(handle, image, count);
    if (!crc || !crc_index || start > size)
        return ZEL_INVALID_PARAMETER;
    u16 length = 0;
    STATUS_CODE status = Word(handle, start, image, count, &length);
    if (status != ZEL_SUCCESS)
        return status;
    status = CrcOverWords(handle, image, count, start, length, crc);
    if (status != ZEL_SUCCESS)
        return status;
    *crc_index = (u16)(start + length);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelEvaluateEepromFwCrc(ADAPTER_HANDLE handle, u16 *image, u32 count, u16 start, u8 write)
{
    u8 crc = 0;
    u16 index = 0;
    if (_ZelCalculateEepromFwCrc(handle, image, count, start, &crc, &index) != ZEL_SUCCESS)
        return ZEL_MANAGEABILITY_CRC_FAILED;
    if (index == 0)
        return ZEL_SUCCESS;
    u16 stored = 0;
    if (index == 0xFFFF || Word(handle, index, image, count, &stored) != ZEL_SUCCESS)
        return ZEL_EEPROM_READ_FAILED;
    const u16 expected = (u16)(crc << 8);
    if (write == 1)
        return _ZelWriteEepromBuffer16(handle, index, image, count, expected) == ZEL_SUCCESS ? ZEL_SUCCESS
                                                                                           : ZEL_EEPROM_WRITE_FAILURE;
    return stored == expected ? ZEL_SUCCESS : ZEL_FIRMWARE_CRC_BAD;
}

// ---- Side-band section ----

STATUS_CODE _ZelCalculateEepromSidebandCrc(ADAPTER_HANDLE handle, u16 *image, u32 count, u16 pointer_index, u8 *crc,
                                           u16 *section_start)
{
    const u32 size = TargetSize(handle, image, count);
    if (!crc || !section_start || size < 511)
        return ZEL_INVALID_PARAMETER;
    u16 pointer = 0;
    if (Word(handle, pointer_index, image, count, &pointer) != ZEL_SUCCESS)
        return ZEL_MANAGEABILITY_CRC_FAILED;
    *section_start = pointer;
    if (pointer == 0 || pointer == 0xFFFF)
        return ZEL_SUCCESS;
    u16 length = 0;
    if (Word(handle, pointer, image, count, &length) != ZEL_SUCCESS)
        return ZEL_MANAGEABILITY_CRC_FAILED;
    return CrcOverWords(handle, image, count, (u32)pointer + 2, length, crc);
}

STATUS_CODE _ZelEvaluateEepromSidebandCrc(ADAPTER_HANDLE handle, u16 *image, u32 count, u16 pointer_index, u8 write)
{
    u8 crc = 0;
    u16 pointer = 0;
    if (_ZelCalculateEepromSidebandCrc(handle, image, count, pointer_index, &crc, &pointer) != ZEL_SUCCESS)
        return ZEL_MANAGEABILITY_CRC_FAILED;
    if (pointer == 0)
        return ZEL_SUCCESS;
    u16 stored = 0;
    if (pointer == 0xFFFF || Word(handle, (u32)pointer + 1, image, count, &stored) != ZEL_SUCCESS)
        return ZEL_EEPROM_READ_FAILED;
    if (write == 1)
        return _ZelWriteEepromBuffer16(handle, (u32)pointer + 1, image, count, crc) == ZEL_SUCCESS
                   ? ZEL_SUCCESS
                   : ZEL_EEPROM_WRITE_FAILURE;
    return stored == crc ? ZEL_SUCCESS : ZEL_MANAGEABILITY_CRC_BAD;
}

// ---- ASF-2 structures ----

STATUS_CODE _ZelCalculateEepromAsf2Crc(ADAPTER_HANDLE handle, u16 *image, u32 count, u32 pointer_index, u8 *crc,
                                       u16 *section_start)
{
    u32 eeprom_size = 0;
    ZelGetEepromSize(handle, &eeprom_size);
    const u32 size = image ? count : eeprom_size;
    if (!crc || !section_start || size < 511)
        return ZEL_INVALID_PARAMETER;
    u16 pointer = 0;
    if (pointer_index < eeprom_size || image) {
        if (Word(handle, pointer_index, image, count, &pointer) != ZEL_SUCCESS)
            return ZEL_MANAGEABILITY_CRC_FAILED;
    } else {
        u32 flash_size = 0;
        ZelGetFlashSize(handle, &flash_size);
        if (pointer_index >= flash_size)
            return ZEL_INVALID_PARAMETER;
        if (ZelReadFlash16(handle, 2 * pointer_index, &pointer) != ZEL_SUCCESS)
            return ZEL_MANAGEABILITY_CRC_FAILED;
        if (pointer >= size)
            pointer = 0;
    }
    *section_start = pointer;
    if (pointer == 0 || pointer == 0xFFFF)
        return ZEL_SUCCESS;
    u16 first = 0;
    if (Word(handle, pointer, image, count, &first) != ZEL_SUCCESS)
        return ZEL_MANAGEABILITY_CRC_FAILED;
    const u32 length = first & 0xFF;
    u8 value = 0;
    for (u32 i = 0; i < length; i++) {
        u16 word = first;
        if (i > 0) {
            const STATUS_CODE status = Word(handle, pointer + i, image, count, &word);
            if (status != ZEL_SUCCESS)
                return status;
        }
        // The first word's high byte holds the CRC itself and counts as 0.
        value = CrcByte(CrcByte(value, (u8)word), i == 0 ? 0 : (u8)(word >> 8));
    }
    *crc = value;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelEvaluateEepromAsf2Crc(ADAPTER_HANDLE handle, u16 *image, u32 count, u32 pointer_index, u8 write)
{
    u8 crc = 0;
    u16 pointer = 0;
    if (_ZelCalculateEepromAsf2Crc(handle, image, count, pointer_index, &crc, &pointer) != ZEL_SUCCESS)
        return ZEL_MANAGEABILITY_CRC_FAILED;
    if (pointer == 0)
        return ZEL_SUCCESS;
    u16 stored = 0;
    if (pointer == 0xFFFF || Word(handle, pointer, image, count, &stored) != ZEL_SUCCESS)
        return ZEL_EEPROM_READ_FAILED;
    if (write == 1)
        return _ZelWriteEepromBuffer16(handle, pointer, image, count, (u16)((crc << 8) | (stored & 0xFF))) ==
                       ZEL_SUCCESS
                   ? ZEL_SUCCESS
                   : ZEL_EEPROM_WRITE_FAILURE;
    return (stored >> 8) == crc ? ZEL_SUCCESS : ZEL_MANAGEABILITY_CRC_BAD;
}

STATUS_CODE _ZelCalculateEepromAsf2Checksum(ADAPTER_HANDLE handle, u16 *image, u32 count, u16 section_start,
                                            u16 *checksum)
{
    const u32 size = TargetSize(handle, image, count);
    if (!checksum || size < 496)
        return ZEL_INVALID_PARAMETER;
    u16 sum = 0;
    auto add = [&](u32 index) {
        u16 word = 0;
        Word(handle, index, image, count, &word); // a failed read counts as 0
        sum = (u16)(sum + Swap(word));
    };
    for (u32 i = 256; i <= 400; i++)
        add(i);
    for (u32 i = section_start; i <= (u32)section_start + 91; i++)
        add(i);
    *checksum = (u16)(0 - sum);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelEvaluateEepromAsf2Checksum(ADAPTER_HANDLE handle, u16 *image, u32 count, u8 write)
{
    u16 pointer = 0;
    if (Word(handle, 248, image, count, &pointer) != ZEL_SUCCESS)
        return ZEL_EEPROM_READ_FAILED;
    if (pointer == 0)
        return ZEL_SUCCESS;
    if (pointer == 0xFFFF)
        return ZEL_EEPROM_READ_FAILED;
    const u16 start = Swap(pointer);
    if ((u32)start + 91 >= TargetSize(handle, image, count))
        return ZEL_EEPROM_INDEX_BAD;
    u16 checksum = 0;
    if (_ZelCalculateEepromAsf2Checksum(handle, image, count, start, &checksum) != ZEL_SUCCESS)
        return ZEL_MANAGEABILITY_CRC_FAILED;
    const u16 stored_form = Swap(checksum);
    if (write == 1)
        return _ZelWriteEepromBuffer16(handle, (u32)start + 92, image, count, stored_form);
    u16 stored = 0;
    if (Word(handle, (u32)start + 92, image, count, &stored) != ZEL_SUCCESS)
        return ZEL_EEPROM_READ_FAILED;
    return stored == stored_form ? ZEL_SUCCESS : ZEL_ASF2_CHECKSUM_BAD;
}

// ---- ASF-1 structure ----

STATUS_CODE _ZelCalculateEepromAsf1Crc(ADAPTER_HANDLE handle, u16 *image, u32 count, u32 start_byte, u8 *crc)
{
    const u32 size = TargetSize(handle, image, count);
    if (!crc || size < 256)
        return ZEL_INVALID_PARAMETER;
    u8 value = 0;
    for (u32 j = start_byte; j <= start_byte + 366; j += 2) {
        u16 word = 0;
        Word(handle, j / 2, image, count, &word); // a failed read counts as 0
        value = CrcByte(value, (u8)word);
        if (j + 2 <= start_byte + 366)
            value = CrcByte(value, (u8)(word >> 8));
    }
    *crc = value;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelEvaluateEepromAsf1Crc(ADAPTER_HANDLE handle, u16 *image, u32 count, u16 crc_index, u32 start_byte,
                                      u8 write)
{
    u16 stored = 0;
    STATUS_CODE status = Word(handle, crc_index, image, count, &stored);
    if (status != ZEL_SUCCESS)
        return status;
    u8 crc = 0;
    status = _ZelCalculateEepromAsf1Crc(handle, image, count, start_byte, &crc);
    if (status != ZEL_SUCCESS)
        return status;
    if (write == 1)
        return _ZelWriteEepromBuffer16(handle, crc_index, image, count, (u16)((crc << 8) | (stored & 0xFF)));
    return (stored >> 8) == crc ? ZEL_SUCCESS : ZEL_ASF1_CRC_BAD;
}

// ---- Size probe ----

void _ZelGenericDetectEepromSize(ADAPTER_HANDLE handle, u32 *size)
{
    constexpr u16 kMarker = 0xA5A5;
    ZelMaskedDebugPrint(0x50200u, "Entering _ZelGenericDetectEepromSize\n");
    if (!size || !_ZelIsHandleValid(handle))
        return;
    EEPROM_INFO *info = &Adapter(handle)->EepromInfo;
    u32 candidate = 32768;
    u32 recorded = 0;
    for (u32 pass = 0; pass < 9; pass++) {
        ZelMaskedDebugPrint(ZEL_DEBUG_EEPROM, "Testing for a %d word EEPROM\n", candidate);
        info->eeprom_size = candidate; // accesses up to the candidate are allowed
        u16 saved = 0;
        if (ZelReadEeprom16(handle, candidate - 1, &saved) != ZEL_SUCCESS) {
            // Without the word's content nothing may be written over it.
            recorded = recorded ? recorded : candidate;
            break;
        }
        const bool marked = ZelWriteEeprom16(handle, candidate - 1, kMarker) == ZEL_SUCCESS;
        recorded = 0;
        for (u32 n = candidate; marked && n >= 32; n /= 2) {
            u16 value = 0;
            if (ZelReadEeprom16(handle, n - 1, &value) != ZEL_SUCCESS || value != kMarker) {
                recorded = 2 * n;
                ZelMaskedDebugPrint(ZEL_DEBUG_EEPROM, "Size is %d word\n", recorded);
                break;
            }
        }
        if (marked && recorded == 0)
            recorded = 32; // the marker at every tested address: the smallest part
        // The marker sits where word candidate - 1 lands; the same address puts the word back.
        ZelWriteEeprom16(handle, candidate - 1, saved);
        if (!marked) {
            recorded = candidate;
            break;
        }
        if (recorded <= candidate || candidate <= 32)
            break;
        candidate /= 2;
    }
    info->eeprom_size = recorded;
    *size = recorded;
}
