// The iWARP cluster EEPROM: 1024 words through the EEPROM command (0x20)
// and data (0x24) registers, the section chain, signatures, the software
// checksum of section 2, the MAC address and whole images.
#include <string.h>

#include "first_failure.h"
#include "vanq_i.h"
#include "zel_debug.h"
#include "zel_eeprom_calls.h"
#include "zel_generic.h"
#include "zel_os.h"

using namespace zel::vanq;

namespace {

constexpr u32 kDebug = 0x40000u;
constexpr u32 kReadCommand = 0x10000u;
constexpr u32 kWriteCommand = 0x20000u;
constexpr u32 kPolls = 100000;
constexpr u16 kSignatures[5] = {0x5746, 0x5753, 0x414D, 0x4F52, 0x464E};
constexpr u32 kChecksumWords = 63;
constexpr u32 kMacWord = 5;

void Entering(const char *name)
{
    ZelMaskedDebugPrint(kDebug, "Entering function %s ...\n", name);
}

u16 ReadWord(ADAPTER_HANDLE handle, u32 offset)
{
    u16 word = 0;
    ZelReadEeprom16(handle, offset, &word);
    return word;
}

u16 Section2(ADAPTER_HANDLE handle)
{
    return _ZelVanqGetEepromSectionStartOffset(handle, 2);
}

// The adapter's current address words into an image of `words` words;
// positions past the image's end are left out. A word that cannot be read is
// the answer and leaves the image as it was: read as 0 it would go over the
// board's address when the image is written.
STATUS_CODE AddressIntoImage(ADAPTER_HANDLE handle, u16 *image, u32 words)
{
    const u16 s2 = Section2(handle);
    u16 address[3] = {};
    for (u32 i = 0; i < 3; i++) {
        const u32 index = (u16)(s2 + kMacWord + i);
        if (index >= words)
            continue;
        if (const STATUS_CODE status = ZelReadEeprom16(handle, index, &address[i]))
            return status;
    }
    for (u32 i = 0; i < 3; i++) {
        const u32 index = (u16)(s2 + kMacWord + i);
        if (index < words)
            image[index] = address[i];
    }
    return ZEL_SUCCESS;
}

// One word command: the offset check, the word to write (when writing), the
// command and the poll of its bit; a read then takes the word.
STATUS_CODE WordCommand(ADAPTER_HANDLE handle, u32 offset, u32 command, u16 *value)
{
    VANQ_ADAPTER *data = PrivateOfHandle(handle);
    if (!data)
        return ZEL_INVALID_ADAPTER_HANDLE;
    _ZelVanqInitializeEepromInfo(handle);
    if (offset >= data->EepromSize) {
        ZelMaskedDebugPrint(kDebug, "Invalid word offset: 0x%x\n", offset);
        return VANQ_EEPROM_BAD_INDEX;
    }
    // A command whose write never reached the device would find the last
    // command's bit clear and answer that command's word: its failure is
    // the answer, as is a word to write that was not written.
    STATUS_CODE written = ZEL_SUCCESS;
    if (command == kWriteCommand)
        written = ZelWriteMacRegister32(handle, VANQ_EEPROM_DATA, *value);
    if (written == ZEL_SUCCESS)
        written = ZelWriteMacRegister32(handle, VANQ_EEPROM_COMMAND, offset | command);
    if (written != ZEL_SUCCESS)
        return written;
    // A poll that could not be read would show the command's bit clear, and
    // a word that could not be read would pass for 0: either failure is the
    // answer, and the caller's word stays.
    u32 status = 0;
    for (u32 i = 0; i < kPolls; i++) {
        ZelDelayMicroseconds(10);
        if (const STATUS_CODE polled = ZelReadMacRegister32(handle, VANQ_EEPROM_COMMAND, &status))
            return polled;
        if (!(status & command)) {
            if (command != kReadCommand)
                return ZEL_SUCCESS;
            u32 word = 0;
            const STATUS_CODE read = ZelReadMacRegister32(handle, VANQ_EEPROM_DATA, &word);
            if (read == ZEL_SUCCESS)
                *value = (u16)word;
            return read;
        }
    }
    ZelMaskedDebugPrint(kDebug, "Eeprom command is in progress, Read Command: 0x%x\n", status);
    return ZEL_TIMEOUT_ERROR;
}

// Word 0 and the header words of sections 1 to 4: the words the section
// chain is computed from.
bool IsLayoutWord(const VANQ_ADAPTER *data, u32 offset)
{
    if (!data || !data->EepromLayoutValid)
        return false;
    if (offset == 0)
        return true;
    for (u32 k = 0; k < 4; k++) {
        if (offset == (u16)(data->SectionStart[k] + 1))
            return true;
    }
    return false;
}

} // namespace

STATUS_CODE _ZelVanqInitializeEepromInfo(ADAPTER_HANDLE handle)
{
    VANQ_ADAPTER *data = PrivateOfHandle(handle);
    if (!data || data->EepromLayoutValid)
        return ZEL_SUCCESS;
    // Valid and sized first, so that the header reads below pass the offset check.
    data->EepromLayoutValid = 1;
    data->EepromSize = (u16)kEepromWords;
    const u8 b = (u8)ReadWord(handle, 0);
    u16 v = b & 0x7F;
    if (b & 0x80)
        v = (u16)(v * 2);
    u16 *s = data->SectionStart;
    s[0] = (u16)(4 * v + 1);
    u16 low_sum = 0;
    for (int k = 0; k < 4; k++) {
        const u16 header = ReadWord(handle, (u16)(s[k] + 1));
        const u16 low = header & 0xFF, high = header >> 8;
        low_sum = (u16)(low_sum + low);
        // The last start counts the four low bytes without their high-byte
        // factors, unlike the others.
        s[k + 1] = k < 3 ? (u16)(s[k] + 4 * low * (high + 1)) : (u16)(s[k] + 4 * low_sum);
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelVanqReadEeprom16(ADAPTER_HANDLE handle, u32 offset, u16 *value)
{
    Entering("_ZelVanqReadEeprom16");
    if (!value)
        return ZEL_INVALID_PARAMETER;
    return WordCommand(handle, offset, kReadCommand, value);
}

STATUS_CODE _ZelVanqWriteEeprom16(ADAPTER_HANDLE handle, u32 offset, u16 value)
{
    Entering("_ZelVanqWriteEeprom16");
    const STATUS_CODE status = WordCommand(handle, offset, kWriteCommand, &value);
    // A write that may have reached word 0 or a section header moves the
    // sections: the layout is computed again on its next use.
    if (VANQ_ADAPTER *data = PrivateOfHandle(handle); IsLayoutWord(data, offset))
        data->EepromLayoutValid = 0;
    return status;
}

STATUS_CODE _ZelVanqGetEepromSize(ADAPTER_HANDLE handle, u32 *size)
{
    Entering("_ZelVanqGetEepromSize");
    VANQ_ADAPTER *data = PrivateOfHandle(handle);
    if (!data)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!size)
        return ZEL_INVALID_PARAMETER;
    if (!data->EepromSize)
        _ZelVanqInitializeEepromInfo(handle);
    *size = data->EepromSize;
    return ZEL_SUCCESS;
}

u16 _ZelVanqGetEepromSectionStartOffset(ADAPTER_HANDLE handle, u16 section)
{
    Entering("_ZelVanqGetEepromSectionStartOffset");
    VANQ_ADAPTER *data = PrivateOfHandle(handle);
    if (!data)
        return 0;
    _ZelVanqInitializeEepromInfo(handle);
    return section >= 1 && section <= 5 ? data->SectionStart[section - 1] : 0;
}

STATUS_CODE _ZelVanqVerifyEepromSignature(ADAPTER_HANDLE handle, u16 section)
{
    Entering("_ZelVanqVerifyEepromSignature");
    const u16 expected = section >= 1 && section <= 5 ? kSignatures[section - 1] : 0;
    const u16 start = _ZelVanqGetEepromSectionStartOffset(handle, section);
    // An unreadable word is no signature, not even the 0 expected outside 1 to 5.
    u16 word = 0;
    if (ZelReadEeprom16(handle, (u16)(start + 2), &word) != ZEL_SUCCESS)
        return VANQ_EEPROM_BAD_IMAGE;
    return word == expected ? ZEL_SUCCESS : VANQ_EEPROM_BAD_IMAGE;
}

STATUS_CODE _ZelVanqCalculateEepromSwChecksum(ADAPTER_HANDLE handle, u16 *sum)
{
    Entering("_ZelVanqCalculateEepromSwChecksum");
    const u16 s2 = Section2(handle);
    u16 total = 0;
    STATUS_CODE status = ZEL_SUCCESS;
    for (u32 i = 0; i < kChecksumWords; i++) {
        u16 word = 0;
        status = ZelReadEeprom16(handle, (u16)(s2 + i), &word);
        if (status != ZEL_SUCCESS)
            break;
        total = (u16)(total + word);
    }
    if (sum)
        *sum = total;
    return status;
}

STATUS_CODE _ZelVanqVerifyEepromSwChecksum(ADAPTER_HANDLE handle)
{
    Entering("_ZelVanqVerifyEepromChecksum");
    u16 word = 0;
    if (ZelReadEeprom16(handle, 0, &word) != ZEL_SUCCESS)
        return VANQ_EEPROM_READ_FAILED;
    // A word that cannot be read fails the check as a failed read: the sum
    // of the words before it, or a checksum word taken as 0, would pass for
    // the section's when the words left out are 0.
    u16 sum = 0, stored = 0;
    if (ZelCalculateEepromChecksum(handle, &sum) != ZEL_SUCCESS ||
        ZelReadEeprom16(handle, (u16)(Section2(handle) + kChecksumWords), &stored) != ZEL_SUCCESS)
        return VANQ_EEPROM_READ_FAILED;
    return stored == sum ? ZEL_SUCCESS : VANQ_CHECKSUM_FAILED;
}

STATUS_CODE _ZelVanqUpdateEepromSwSignature(ADAPTER_HANDLE handle)
{
    Entering("_ZelVanqUpdateEepromSwSignature");
    return _ZelVanqWriteEeprom16(handle, (u16)(Section2(handle) + 2), kSignatures[1]);
}

STATUS_CODE _ZelVanqUpdateEepromSwChecksum(ADAPTER_HANDLE handle)
{
    Entering("_ZelVanqUpdateEepromSwChecksum");
    _ZelVanqUpdateEepromSwSignature(handle);
    u16 word = 0;
    const STATUS_CODE status = ZelReadEeprom16(handle, 0, &word);
    if (status != ZEL_SUCCESS)
        return status;
    // A sum that stopped at a word it could not read is the sum of the words
    // before it: written as the checksum it would pass for the section's.
    // The read's failure is the answer and the checksum word stays.
    u16 sum = 0;
    if (const STATUS_CODE summed = ZelCalculateEepromChecksum(handle, &sum))
        return summed;
    return ZelWriteEeprom16(handle, (u16)(Section2(handle) + kChecksumWords), sum);
}

STATUS_CODE _ZelVanqReadAdapterMacAddress(ADAPTER_HANDLE handle, u8 *mac)
{
    VANQ_ADAPTER *data = PrivateOfHandle(handle);
    if (!data)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!mac)
        return ZEL_INVALID_PARAMETER;
    if (_ZelVanqVerifyEepromSignature(handle, 2) != ZEL_SUCCESS)
        return VANQ_EEPROM_BAD_IMAGE;
    // A word that cannot be read is the answer, the caller's bytes as they
    // were: read as 0 it would hand out an address the board does not have.
    const u16 s2 = Section2(handle);
    u16 words[3] = {};
    for (u32 i = 0; i < 3; i++) {
        if (const STATUS_CODE status = ZelReadEeprom16(handle, (u16)(s2 + kMacWord + i), &words[i]))
            return status;
    }
    for (u32 i = 0; i < 3; i++) {
        mac[2 * i] = (u8)(words[i] >> 8);
        mac[2 * i + 1] = (u8)words[i];
    }
    // Both ports share one address; port 1's last byte is one more, without
    // a carry into the fifth.
    mac[5] = (u8)(mac[5] + data->Port);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelVanqWriteMacAddressToEeprom(ADAPTER_HANDLE handle, u32 kind, const u8 *mac)
{
    Entering("_ZelVanqWriteMacAddressToEeprom");
    if (kind != 0)
        return ZEL_FEATURE_NOT_SUPPORTED;
    if (!mac)
        return ZEL_INVALID_PARAMETER;
    // All three words are written, but the first failure is the answer: as
    // the last word's success, an address with a word left old would pass
    // for the one given.
    const u16 s2 = Section2(handle);
    zel::FirstFailure result;
    for (u32 i = 0; i < 3; i++)
        result.Add(ZelWriteEeprom16(handle, (u16)(s2 + kMacWord + i), (u16)(mac[2 * i] << 8 | mac[2 * i + 1])));
    return result.status();
}

void _ZelVanqWriteMacAddressToImage(ADAPTER_HANDLE handle, u16 *image)
{
    Entering("_ZelVanqWriteMacAddressToImage");
    if (image)
        AddressIntoImage(handle, image, kEepromWords);
}

STATUS_CODE _ZelVanqWriteEepromImage(ADAPTER_HANDLE handle, u16 *image, u32 words, u8 keep_image_address,
                                     void *old_image)
{
    ZelMaskedDebugPrint(kDebug, "Entering function _ZelVanqWriteEepromImage\n");
    if (!image)
        return VANQ_EEPROM_BAD_IMAGE;
    if (!keep_image_address) {
        Entering("_ZelVanqWriteMacAddressToImage");
        if (const STATUS_CODE status = AddressIntoImage(handle, image, words))
            return status;
    }
    u32 size = 0;
    ZelGetEepromSize(handle, &size);
    const u32 count = words < size ? words : size;
    // The writes go on past a failed word, but the first failure is the
    // answer: reported as the checksum update's success, an image with a
    // word left old would pass for one written whole.
    const u16 *old = static_cast<const u16 *>(old_image);
    zel::FirstFailure result;
    for (u32 j = 0; j < count; j++) {
        if (old && old[j] == image[j])
            continue;
        result.Add(ZelWriteEeprom16(handle, j, image[j]));
    }
    // The image may place its sections elsewhere: its signature and checksum
    // go to its own section 2.
    if (VANQ_ADAPTER *data = PrivateOfHandle(handle))
        data->EepromLayoutValid = 0;
    result.Add(ZelUpdateEepromChecksum(handle));
    return result.status();
}

STATUS_CODE _ZelVanqWriteEepromImageToBuffer(ADAPTER_HANDLE handle, u16 *image, u32 image_words,
                                             u8 keep_image_address, u16 *buffer, u32 buffer_words)
{
    Entering("_ZelVanqWriteEepromImageToBuffer");
    if (!handle)
        return ZEL_INVALID_PARAMETER;
    if (!buffer || !image)
        return VANQ_EEPROM_BAD_IMAGE;
    if (!keep_image_address) {
        Entering("_ZelVanqWriteMacAddressToImage");
        if (const STATUS_CODE status = AddressIntoImage(handle, image, image_words))
            return status;
    }
    const u32 count = image_words < buffer_words ? image_words : buffer_words;
    memcpy(buffer, image, count * sizeof(u16));
    return ZEL_SUCCESS;
}
