// Where a 10-gigabit adapter keeps its MAC addresses in the EEPROM (LAN,
// SAN, serial and alternate), reading and writing them, and carrying the
// adapter's addresses into a new EEPROM image.
#include <algorithm>
#include <vector>

#include "dulme_adapter.h"
#include "dulme_eeprom_image.h"
#include "first_failure.h"
#include "shared/dulme_api.h"
#include "zel_debug.h"
#include "zel_eeprom_calls.h"
#include "zel_status.h"

namespace {

using namespace zel::dulme;

constexpr u32 kLanPointer[2] = {9, 10};
constexpr u32 kSanPointer = 39, kAlternatePointer = 55, kPortBlockPointer = 40, kSerialPointer = 6;

bool DulmeMacAddressesUsable(u16 pointer)
{
    return pointer != 0 && pointer != 0xFFFF;
}

// The three words of a serial address, as offsets from its location, for
// bytes 0-1, 2-3 and 4-5.
const u32 *SerialLayout(u32 code)
{
    static constexpr u32 kWq72[3] = {3, 0, 1}, kInOrder[3] = {0, 1, 2};
    return code == 0x30004 ? kWq72 : kInOrder;
}

u16 WordOf(const u8 *mac, u32 pair)
{
    return (u16)(mac[2 * pair] | mac[2 * pair + 1] << 8);
}

void DulmeMacAddressesBytesOf(u16 word, u8 *mac, u32 pair)
{
    mac[2 * pair] = (u8)word;
    mac[2 * pair + 1] = (u8)(word >> 8);
}

// Three address words at `first` (+0, +1, +2) of the EEPROM.
STATUS_CODE ReadTriple(ADAPTER_HANDLE handle, u32 first, u8 *mac)
{
    for (u32 i = 0; i < 3; i++) {
        u16 word = 0;
        const STATUS_CODE status = ZelReadEeprom16(handle, first + i, &word);
        if (status != ZEL_SUCCESS)
            return status;
        DulmeMacAddressesBytesOf(word, mac, i);
    }
    return ZEL_SUCCESS;
}

// Three address words at `first` (+0, +1, +2): all are written, the first
// failure is the result (as the last word's success, an address with a word
// left old would pass for the one given).
STATUS_CODE WriteTriple(ADAPTER_HANDLE handle, u32 first, const u8 *mac)
{
    zel::FirstFailure result;
    for (u32 i = 0; i < 3; i++)
        result.Add(ZelWriteEeprom16(handle, first + i, WordOf(mac, i)));
    return result.status();
}

u32 FunctionOf(ADAPTER_STRUCTURE *adapter)
{
    return ZEL_LOCATION_FUNCTION(adapter->Location);
}

// The LAN function select of the EEPROM (word 1 bit 15 on the WQ72 family,
// the word 6 block's entry 5 on the others); a failed read is the result.
STATUS_CODE LanSelect(ADAPTER_HANDLE handle, u32 code, bool *select)
{
    u16 word = 0;
    STATUS_CODE status = ZEL_SUCCESS;
    if (code >= 0x30004) {
        status = ZelReadEeprom16(handle, 1, &word);
        *select = (word & 0x8000) != 0;
        return status;
    }
    u16 block = 0;
    if ((status = ZelReadEeprom16(handle, 6, &block)) != ZEL_SUCCESS ||
        (status = ZelReadEeprom16(handle, (u32)block + 5, &word)) != ZEL_SUCCESS)
        return status;
    *select = (word & (code == 0x30001 ? 0x400 : 0x8)) != 0;
    return ZEL_SUCCESS;
}

// The device's words from `device` on into the image from `target` on
// (those past the image's end left out); a failed read is the result.
STATUS_CODE CopyDeviceWords(ADAPTER_HANDLE handle, u16 *image, u32 words, u32 target, u32 device, u32 count)
{
    for (u32 i = 0; i < count; i++) {
        if (target + i >= words)
            continue;
        const STATUS_CODE status = ZelReadEeprom16(handle, device + i, &image[target + i]);
        if (status != ZEL_SUCCESS)
            return status;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE CarryAddresses(ADAPTER_HANDLE handle, u32 code, u16 *image, u32 words)
{
    // 1. The LAN addresses of both ports, from the device's blocks into the image's.
    STATUS_CODE status = ZEL_SUCCESS;
    if (words > 9) {
        for (u32 port = 0; port < 2 && (port == 0 || words > 10); port++) {
            u16 device = 0;
            if ((status = ZelReadEeprom16(handle, kLanPointer[port], &device)) != ZEL_SUCCESS)
                return status;
            const u16 target = image[kLanPointer[port]];
            if (!DulmeMacAddressesUsable(device) || !DulmeMacAddressesUsable(target))
                continue;
            if ((status = CopyDeviceWords(handle, image, words, target + 1u, device + 1u, 3)) != ZEL_SUCCESS)
                return status;
        }
    }
    if (code == 0x30001)
        return ZEL_SUCCESS;
    // 2. The alternate addresses are not carried: the image's are cleared.
    if (words > kAlternatePointer && DulmeMacAddressesUsable(image[kAlternatePointer])) {
        for (u32 i = 0; i < 6; i++) {
            if (image[kAlternatePointer] + i < words)
                image[image[kAlternatePointer] + i] = 0xFFFF;
        }
    }
    // 3. The serial address. An adapter without one (no usable pointer, or a
    // MAC type that has none) and an image without a place for it carry
    // nothing; a read that failed is the result.
    u8 serial[6];
    if (code <= 0x30004) {
        status = _ZelIDulmeReadSerialMacAddress(handle, serial);
        if (status == ZEL_SUCCESS)
            status = _ZelDulmeWriteSerialMacAddress(handle, image, words, serial);
        if (status != ZEL_SUCCESS && status != DULME_FEATURE_NOT_SUPPORTED && status != ZEL_CONFIGURATION_FAILED)
            return status;
    }
    // 4. The six words of the port block word 40 points at.
    if (words > kPortBlockPointer && DulmeMacAddressesUsable(image[kPortBlockPointer])) {
        u16 device = 0;
        if ((status = ZelReadEeprom16(handle, kPortBlockPointer, &device)) != ZEL_SUCCESS)
            return status;
        if (DulmeMacAddressesUsable(device))
            return CopyDeviceWords(handle, image, words, image[kPortBlockPointer], device, 6);
    }
    return ZEL_SUCCESS;
}

} // namespace

STATUS_CODE _ZelIDulmeGetSerialMacAddressLocation(ADAPTER_HANDLE handle, const u16 *image, u32 image_words,
                                                  u32 *location)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (image && image_words < 6)
        return ZEL_CONFIGURATION_FAILED;
    u32 limit = image_words;
    u16 pointer = 0;
    if (image && image_words > kSerialPointer) {
        pointer = image[kSerialPointer];
    } else {
        STATUS_CODE status = ZelGetEepromSize(handle, &limit);
        if (status == ZEL_SUCCESS && kSerialPointer >= limit)
            status = ZEL_INVALID_PARAMETER;
        if (status == ZEL_SUCCESS)
            status = ZelReadEeprom16(handle, kSerialPointer, &pointer);
        if (status != ZEL_SUCCESS)
            return status;
    }
    const u32 code = CodeOf(adapter);
    *location = pointer;
    if (code != 0x30002 && code != 0x30003 && code != 0x30004)
        return DULME_FEATURE_NOT_SUPPORTED;
    // A pointer of 0, 0xFFFF or past the EEPROM names no serial address (the
    // words it would give lie at the EEPROM's start, which must stay); nor
    // does one whose address would not fit whole: each of its three words,
    // the WQ72 layout's word + 3 included, must lie inside.
    const u32 at = pointer + (code == 0x30004 ? 4u : 17u);
    const u32 *layout = SerialLayout(code);
    const u32 last = std::max({layout[0], layout[1], layout[2]});
    if (!DulmeMacAddressesUsable(pointer) || at + last >= limit)
        return DULME_FEATURE_NOT_SUPPORTED;
    *location = at;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelIDulmeReadSerialMacAddress(ADAPTER_HANDLE handle, u8 *mac)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    u32 location = 0;
    STATUS_CODE status = _ZelIDulmeGetSerialMacAddressLocation(handle, nullptr, 0, &location);
    if (status != ZEL_SUCCESS)
        return status;
    const u32 *layout = SerialLayout(CodeOf(adapter));
    for (u32 i = 0; i < 3; i++) {
        u16 word = 0;
        status = ZelReadEeprom16(handle, location + layout[i], &word);
        if (status != ZEL_SUCCESS)
            return status;
        DulmeMacAddressesBytesOf(word, mac, i);
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelDulmeWriteSerialMacAddress(ADAPTER_HANDLE handle, u16 *image, u32 image_words, const u8 *mac)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    u32 location = 0;
    STATUS_CODE status = _ZelIDulmeGetSerialMacAddressLocation(handle, image, image_words, &location);
    if (status != ZEL_SUCCESS)
        return status;
    const u32 *layout = SerialLayout(CodeOf(adapter));
    for (u32 i = 0; i < 3; i++) {
        const u32 word = location + layout[i];
        if (image) {
            if (word < image_words)
                image[word] = WordOf(mac, i);
            continue;
        }
        status = ZelWriteEeprom16(handle, word, WordOf(mac, i));
        if (status != ZEL_SUCCESS)
            return status;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelDulmeReadMacAddressFromEeprom(ADAPTER_HANDLE handle, u32 kind, u8 *mac)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!mac)
        return ZEL_INVALID_PARAMETER;
    u16 pointer = 0;
    STATUS_CODE status = ZEL_SUCCESS;
    switch (kind) {
    case 0:
        status = ZelReadEeprom16(handle, kLanPointer[_ZelDulmeGetLanPort(handle) & 1], &pointer);
        return status != ZEL_SUCCESS ? status : ReadTriple(handle, pointer + 1u, mac);
    case 1:
        return dulme_get_san_mac_addr(HwOf(adapter), mac) == DULME_OK ? ZEL_SUCCESS : DULME_FEATURE_NOT_SUPPORTED;
    case 5:
        return _ZelIDulmeReadSerialMacAddress(handle, mac);
    case 6:
        status = ZelReadEeprom16(handle, kAlternatePointer, &pointer);
        return status != ZEL_SUCCESS ? status : ReadTriple(handle, pointer + (FunctionOf(adapter) == 0 ? 0u : 3u), mac);
    default:
        return DULME_FEATURE_NOT_SUPPORTED;
    }
}

STATUS_CODE _ZelDulmeWriteMacAddressToEeprom(ADAPTER_HANDLE handle, u32 kind, const u8 *mac)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!mac)
        return ZEL_INVALID_PARAMETER;
    const u32 code = CodeOf(adapter);
    if (kind == 1) {
        u8 copy[6];
        for (int i = 0; i < 6; i++)
            copy[i] = mac[i];
        if (dulme_set_san_mac_addr(HwOf(adapter), copy) != DULME_OK)
            return DULME_FEATURE_NOT_SUPPORTED;
        // A block pointer that cannot be read is the result: the copy in the
        // block would be left as it was while the write answered success.
        u16 pointer = 0;
        const STATUS_CODE status = ZelReadEeprom16(handle, kSanPointer, &pointer);
        if (status != ZEL_SUCCESS)
            return status;
        if (DulmeMacAddressesUsable(pointer))
            return WriteTriple(handle, pointer + (FunctionOf(adapter) == 1 ? 3u : 0u) + 1u, mac);
        return ZEL_SUCCESS;
    }
    if (kind == 5)
        return _ZelDulmeWriteSerialMacAddress(handle, nullptr, 0, mac);
    if (kind != 0)
        return DULME_FEATURE_NOT_SUPPORTED;
    const u32 port = _ZelDulmeGetLanPort(handle) & 1;
    u16 pointer = 0;
    STATUS_CODE status = ZelReadEeprom16(handle, kLanPointer[port], &pointer);
    if (status != ZEL_SUCCESS)
        return status;
    status = WriteTriple(handle, pointer + 1u, mac);
    if (code == 0x30001)
        return status;
    if (code == 0x30002 && status == ZEL_SUCCESS && port == 0)
        status = _ZelDulmeWriteSerialMacAddress(handle, nullptr, 0, mac);
    // The alternate slot of the port: a pointer or select word that cannot be
    // read is the result, before the slot is written (read as 0xFFFF the
    // select would send the address over the other port's slot).
    u16 alternate = 0;
    bool select = false;
    STATUS_CODE read = ZelReadEeprom16(handle, kAlternatePointer, &alternate);
    if (read == ZEL_SUCCESS && DulmeMacAddressesUsable(alternate))
        read = LanSelect(handle, code, &select);
    if (read != ZEL_SUCCESS)
        return read;
    // The slot's words are written even after a failure above, and their
    // failure is the result as the LAN words' is.
    zel::FirstFailure result;
    result.Add(status);
    if (DulmeMacAddressesUsable(alternate)) {
        const u32 slot = select ? (port != 1 ? 1u : 0u) : port;
        result.Add(WriteTriple(handle, alternate + 3 * slot, mac));
    }
    return result.status();
}

STATUS_CODE _ZelIDulmeReadMacAddressByIndex(ADAPTER_HANDLE handle, u32 kind, u8 *mac, u32)
{
    if (!OpenAdapter(handle))
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!mac)
        return ZEL_INVALID_PARAMETER;
    return kind == 5 ? _ZelIDulmeReadSerialMacAddress(handle, mac) : DULME_FEATURE_NOT_SUPPORTED;
}

STATUS_CODE _ZelDulmeWriteMacAddressToImage(ADAPTER_HANDLE handle, u16 *image, u32 words)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!image)
        return ZEL_INVALID_PARAMETER;
    // The carry works on a copy that becomes the image only once every device
    // word it needs was read: a word that could not be read would leave 0xFFFF
    // or the image's own words where the device's addresses belong, and the
    // image write would put them over the device's.
    std::vector<u16> copy(image, image + words);
    const STATUS_CODE status = CarryAddresses(handle, CodeOf(adapter), copy.data(), words);
    if (status == ZEL_SUCCESS)
        std::copy(copy.begin(), copy.end(), image);
    return status;
}
