// The preserved-field area of the shadow RAM (or of a shadow-RAM image in
// memory): the TLV search in a copy of the area, the word offset and length
// of a TLV, where each kind of MAC address lives, reading an address from
// the device, and copying the device's addresses into an image before it
// is written.
#include <string.h>

#include <optional>

#include "ozuk_common.h"
#include "ozuk_i_bracket.h"
#include "ozuk_i_ops.h"
#include "ozuk_i_update.h"
#include "zel_debug.h"
#include "zel_eeprom_calls.h"
#include "zel_flash_calls.h"

namespace {

using namespace zel::ozuk;

constexpr u32 kOzukIPfaTrace = 0x10000;
constexpr u32 kError = 0x80000;
constexpr u16 kPfaPointerWord = 0x40;
constexpr u32 kPieceBytes = 4096;
constexpr STATUS_CODE kOzukIPfaBadImage = 0xC86A200Bu;
constexpr STATUS_CODE kNoSpace = 0xC86A0002u;
constexpr STATUS_CODE kLegacyOnly = 0xC86A2026u;
constexpr STATUS_CODE kPfaReadFailed = 0xC86A2052u;

// Where each kind of MAC address lives: its TLV, the words of one entry and
// the highest index. Kinds 1 and 8 exist only in the legacy layout of older
// firmware, where kind 5 lives in the PCI serial-number area instead.
struct MacKind {
    u32 type;
    u16 tlv;
    u16 entry_words;
    u32 last_index;
    bool legacy_only;
};
const MacKind kMacKinds[] = {
    {0, 0x10F, 4, 20, false}, {1, 0x28, 3, 7, true},     {2, 0x110, 3, 31, false}, {3, 0x10F, 4, 20, false},
    {4, 0x10F, 4, 20, false}, {5, 0x133, 4, 0, false},   {7, 0x110, 3, 31, false}, {8, 0x39, 3, 7, true},
    {9, 0x11E, 3, 59, false},
};

const MacKind *FindKind(u32 type)
{
    for (const MacKind &kind : kMacKinds) {
        if (kind.type == type)
            return &kind;
    }
    return nullptr;
}

bool OzukIPfaPointerUnset(u16 pointer)
{
    return pointer == 0 || pointer == 0x7FFF || pointer == 0xFFFF;
}

// The area's pointer and length words, from the image or the device;
// unread says a failed read.
STATUS_CODE ReadPfaPlace(ADAPTER_HANDLE handle, const u16 *image, u32 image_words, u16 *pointer, u16 *length,
                         const char *unread = "Can't read PFA offset from device.\n")
{
    STATUS_CODE status = _ZelOzukReadWord(handle, kPfaPointerWord, pointer, image, image_words);
    if (status == ZEL_SUCCESS && !OzukIPfaPointerUnset(*pointer))
        status = _ZelOzukReadWord(handle, *pointer, length, image, image_words);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kError, "%s", unread);
        return status;
    }
    if (OzukIPfaPointerUnset(*pointer)) {
        ZelMaskedDebugPrint(kError, "ERROR: PFA pointer is not set\n");
        return kOzukIPfaBadImage;
    }
    if (*length == 0 || *length == 0xFFFF) {
        ZelMaskedDebugPrint(kError, "ERROR: PFA size is not set\n");
        return kOzukIPfaBadImage;
    }
    return ZEL_SUCCESS;
}

bool WordByWord(ADAPTER_HANDLE handle, const u16 *image)
{
    return image || _ZelOzukGetFlashProgrammingMode(handle) == 4;
}

STATUS_CODE ReadWords(ADAPTER_HANDLE handle, u32 start, u16 count, u16 *buffer, const u16 *image, u32 image_words)
{
    for (u32 i = 0; i < count; i++) {
        const STATUS_CODE status = _ZelOzukReadWord(handle, start + i, &buffer[i], image, image_words);
        if (status != ZEL_SUCCESS)
            return status;
    }
    return ZEL_SUCCESS;
}

// The area read through the firmware in pieces of at most 4 KiB.
STATUS_CODE ReadPfaPieces(ADAPTER_HANDLE handle, u16 pointer, u16 length, u16 *buffer)
{
    hw_100g *hw = HwOf(OpenAdapter(handle));
    OwnershipHold owner(handle, false);
    if (owner.status() != ZEL_SUCCESS)
        return owner.status();
    const u32 total = 2u * length;
    for (u32 done = 0; done < total;) {
        const u32 piece = total - done < kPieceBytes ? total - done : kPieceBytes;
        if (ozuk_aq_read_nvm(hw, 0, 2u * pointer + done, (u16)piece, reinterpret_cast<u8 *>(buffer) + done,
                             done + piece == total, true, nullptr) != OZUK_SUCCESS)
            return kPfaReadFailed;
        done += piece;
    }
    return ZEL_SUCCESS;
}

// A copy of the whole area; the caller frees it with ozuk_free.
STATUS_CODE CopyPfa(ADAPTER_HANDLE handle, const u16 *image, u32 image_words, u16 *pointer, u16 **copy,
                    u16 *length, bool pieces)
{
    STATUS_CODE status = ReadPfaPlace(handle, image, image_words, pointer, length);
    if (status != ZEL_SUCCESS)
        return status;
    hw_100g *hw = HwOf(OpenAdapter(handle));
    *copy = static_cast<u16 *>(ozuk_calloc(hw, *length, sizeof(u16)));
    if (!*copy)
        return kNoSpace;
    if (WordByWord(handle, image))
        status = ReadWords(handle, *pointer, *length, *copy, image, image_words);
    else if (pieces)
        status = ReadPfaPieces(handle, *pointer, *length, *copy);
    else
        status = ZelReadEepromBuffer16(handle, *pointer, *length, *copy);
    if (status != ZEL_SUCCESS) {
        ozuk_free(hw, *copy);
        *copy = nullptr;
    }
    return status;
}

// The legacy layout's PCI serial-number address: word 7 points at an area
// whose words 5 and 6 add up to the address's word offset.
STATUS_CODE SerialNumberOffset(ADAPTER_HANDLE handle, u32 *offset, u32 *last, const u16 *image, u32 image_words)
{
    u16 pointer = 0, low = 0, high = 0;
    STATUS_CODE status = _ZelOzukReadWord(handle, 7, &pointer, image, image_words);
    if (status != ZEL_SUCCESS)
        return status;
    if (OzukIPfaPointerUnset(pointer)) {
        ZelMaskedDebugPrint(kError, "ERROR: PCI serial MAC address pointer is not set\n");
        return kOzukIPfaBadImage;
    }
    status = _ZelOzukReadWord(handle, pointer + 5u, &low, image, image_words);
    if (status == ZEL_SUCCESS)
        status = _ZelOzukReadWord(handle, pointer + 6u, &high, image, image_words);
    if (status != ZEL_SUCCESS)
        return status;
    const u16 at = (u16)(low + high);
    u32 limit = image_words;
    if (!image && (status = ZelGetEepromSize(handle, &limit)) != ZEL_SUCCESS)
        return status;
    if (at > limit)
        return kOzukIPfaBadImage;
    *offset = at;
    if (last)
        *last = at + 2u;
    return ZEL_SUCCESS;
}

} // namespace

STATUS_CODE _ZelOzukFindPfaSubmoduleOffsetInBuffer(ADAPTER_HANDLE, u16 type, u16 *buffer, u16 words, u16 *index)
{
    ZelMaskedDebugPrint(kOzukIPfaTrace, "Entering %s SubmoduleId %X.\n", __func__, type);
    if (!buffer || words == 0 || !index)
        return ZEL_INVALID_PARAMETER;
    for (u32 start = 1; start + 1 < words; start += (u32)buffer[start + 1] + 2) {
        if (buffer[start] != type)
            continue;
        const u32 value = start + 2;
        if (value + buffer[start + 1] > words)
            return kOzukIPfaBadImage;
        *index = (u16)value;
        return ZEL_SUCCESS;
    }
    return kOzukIPfaBadImage;
}

STATUS_CODE _ZelOzukFindPfaSubmoduleInBuffer(ADAPTER_HANDLE handle, u16 type, u16 *buffer, u16 words, u16 **value,
                                             u16 *length)
{
    if (type == 0xFFFF) {
        ZelMaskedDebugPrint(kError, "Invalid argument\n");
        return ZEL_INVALID_PARAMETER;
    }
    if (!buffer || words == 0) {
        ZelMaskedDebugPrint(kError, "PFA buffer not provided\n");
        return ZEL_INVALID_PARAMETER;
    }
    if (!length)
        return ZEL_INVALID_PARAMETER;
    u16 index = 0;
    const STATUS_CODE status = ZelFindPfaSubmoduleOffsetInBuffer(handle, type, buffer, words, &index);
    if (status != ZEL_SUCCESS)
        return status;
    if (value)
        *value = buffer + index;
    *length = buffer[index - 1];
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelOzukGetTlvOffset(ADAPTER_HANDLE handle, u32 type, u16 *image, u32 image_words, u16 *offset)
{
    ZelMaskedDebugPrint(kOzukIPfaTrace, "Entering %s\n", __func__);
    hw_100g *hw = HwOf(OpenAdapter(handle));
    if (!hw || !offset)
        return ZEL_INVALID_PARAMETER;
    ToolsQueueHold tools(handle);
    if (tools.status() != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kError, "ERROR: Could not acquire Tools Q \n");
        return tools.status();
    }
    OwnershipHold owner(handle, false);
    if (owner.status() != ZEL_SUCCESS)
        return owner.status();
    u16 pointer = 0, length = 0, *copy = nullptr;
    STATUS_CODE status = CopyPfa(handle, image, image_words, &pointer, &copy, &length, false);
    if (status != ZEL_SUCCESS)
        return status;
    u16 index = 0;
    status = ZelFindPfaSubmoduleOffsetInBuffer(handle, (u16)type, copy, length, &index);
    if (status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kError, "There is no such section in PFA. \n");
    else if ((u32)pointer + index > 0xFFFF)
        status = kOzukIPfaBadImage; // beyond any shadow RAM the offset can name
    else
        *offset = (u16)(pointer + index);
    ozuk_free(hw, copy);
    ZelMaskedDebugPrint(kError, "Releasing FLASH ownership\n");
    ZelMaskedDebugPrint(kError, "Releasing Tools Q\n");
    return status;
}

STATUS_CODE _ZelOzukGetTlvSize(ADAPTER_HANDLE handle, u32 type, u16 *image, u32 image_words, u16 *length)
{
    if (!length)
        return ZEL_INVALID_PARAMETER;
    u16 offset = 0;
    STATUS_CODE status = _ZelOzukGetTlvOffset(handle, type, image, image_words, &offset);
    if (status == ZEL_SUCCESS)
        status = _ZelOzukReadWord(handle, offset - 1u, length, image, image_words);
    return status;
}

STATUS_CODE _ZelOzukGetMacAddressOffset(ADAPTER_HANDLE handle, u32 type, u32 index, u32 *offset, u32 *last,
                                        u16 *image, u32 image_words)
{
    ZelMaskedDebugPrint(kOzukIPfaTrace, "Entering %s Type %X Index %X.\n", __func__, type, index);
    hw_100g *hw = HwOf(OpenAdapter(handle));
    if (!hw || !offset)
        return ZEL_INVALID_PARAMETER;
    const MacKind *kind = FindKind(type);
    if (!kind) {
        ZelMaskedDebugPrint(kError, "ERROR: Invalid MAC address type\n");
        return ZEL_INVALID_PARAMETER;
    }
    if (index > kind->last_index) {
        ZelMaskedDebugPrint(kError, "ERROR: Invalid MAC address index\n");
        return ZEL_INVALID_PARAMETER;
    }
    const bool legacy = PrivateOf(OpenAdapter(handle))->LegacyLayout != 0;
    if (kind->legacy_only && !legacy)
        return kLegacyOnly;
    if (type == 5 && legacy)
        return SerialNumberOffset(handle, offset, last, image, image_words);
    std::optional<ToolsQueueHold> tools;
    if (!WordByWord(handle, image)) {
        tools.emplace(handle);
        if (tools->status() != ZEL_SUCCESS)
            return tools->status();
    }
    u16 pointer = 0, length = 0, *copy = nullptr;
    STATUS_CODE status = CopyPfa(handle, image, image_words, &pointer, &copy, &length, true);
    if (status == ZEL_SUCCESS) {
        u16 *value = nullptr, tlv_length = 0;
        status = ZelFindPfaSubmoduleInBuffer(handle, kind->tlv, copy, length, &value, &tlv_length);
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kError, "PFA has no submodule 0x%X.\n", kind->tlv);
        } else if (tlv_length < (index + 1) * kind->entry_words) {
            ZelMaskedDebugPrint(kError, "%s Offset not inside submodule.\n", __func__);
            status = kOzukIPfaBadImage;
        } else {
            *offset = pointer + (u32)(value - copy) + index * kind->entry_words;
            if (last)
                *last = *offset + 2;
        }
        ozuk_free(hw, copy);
    }
    return status;
}

STATUS_CODE _ZelOzukReadMacAddressByIndex(ADAPTER_HANDLE handle, u32 type, u8 *mac, u32 index)
{
    ZelMaskedDebugPrint(kOzukIPfaTrace, "Entering %s\n", __func__);
    if (!OpenAdapter(handle) || !mac)
        return ZEL_INVALID_PARAMETER;
    NvmBracket bracket(handle, false);
    if (bracket.status() != ZEL_SUCCESS)
        return bracket.status();
    // Kind 6 lives in the alternate RAM.
    if (type == 6)
        return _ZelOzukReadAltRamMacAddress(handle, mac);
    u32 offset = 0;
    STATUS_CODE status = _ZelOzukGetMacAddressOffset(handle, type, index, &offset, nullptr, nullptr, 0);
    if (status != ZEL_SUCCESS)
        return status;
    u16 words[3] = {};
    for (u32 j = 0; j < 3 && status == ZEL_SUCCESS; j++)
        status = _ZelOzukReadWord(handle, offset + j, &words[j], nullptr, 0);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kError, "Failed to read Shadow RAM\n");
        return status;
    }
    for (u32 j = 0; j < 3; j++) {
        const u8 low = (u8)words[j], high = (u8)(words[j] >> 8);
        if (type == 5) { // stored from the last byte on
            mac[5 - 2 * j] = low;
            mac[4 - 2 * j] = high;
        } else {
            mac[2 * j] = low;
            mac[2 * j + 1] = high;
        }
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelOzukWriteMacAddressToImageByIndex(ADAPTER_HANDLE handle, u32 type, u32 index, u16 *image,
                                                  u32 image_words)
{
    u32 offset = 0, last = 0;
    STATUS_CODE status = _ZelOzukGetMacAddressOffset(handle, type, index, &offset, &last, image, image_words);
    if (status != ZEL_SUCCESS)
        return status;
    if (OzukIPfaPointerUnset((u16)offset) || offset > 0xFFFF)
        return ZEL_SUCCESS;
    if (last >= image_words || offset + 1 >= image_words)
        return kOzukIPfaBadImage;
    u8 mac[6] = {};
    status = ZelReadMacAddressFromEepromByIndex(handle, type, mac, index);
    if (status != ZEL_SUCCESS)
        return status;
    // The kind-5 address keeps its stored order, last byte first, so that
    // the image holds the same words as the device.
    u16 words[3];
    for (u32 j = 0; j < 3; j++) {
        words[j] = type == 5 ? (u16)(mac[5 - 2 * j] | mac[4 - 2 * j] << 8) : (u16)(mac[2 * j] | mac[2 * j + 1] << 8);
    }
    image[offset] = words[0];
    image[offset + 1] = words[1];
    image[last] = words[2];
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelOzukWriteMacAddressToImage(ADAPTER_HANDLE handle, u16 *image, u32 image_words)
{
    // The kinds in order: the first failure of a kind ends that kind; the
    // PCIe serial-number and the HLP kinds also end the copy with it.
    static const struct {
        u32 type;
        u32 count;
        bool fatal;
        const char *message;
    } kCopies[] = {
        {5, 1, true, "Error: Failed to preserve PCIe Serial MAC Address.\n"},
        {4, 8, false, "Error: Failed to preserve Port/PF/LAN MAC Address.\n"},
        {7, 32, false, "Error: Failed to preserve MNG MAC Address.\n"},
        {9, 20, true, "Error: Failed to preserve HLP MAC Address.\n"},
    };
    if (!OpenAdapter(handle) || !image)
        return ZEL_INVALID_PARAMETER;
    for (const auto &copy : kCopies) {
        for (u32 index = 0; index < copy.count; index++) {
            const STATUS_CODE status = _ZelOzukWriteMacAddressToImageByIndex(handle, copy.type, index, image,
                                                                             image_words);
            if (status == ZEL_SUCCESS)
                continue;
            ZelMaskedDebugPrint(kError, "%s", copy.message);
            if (copy.fatal)
                return status;
            break;
        }
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelOzukGetPfa(ADAPTER_HANDLE handle, const u8 *image, u32 size, u16 *length, u16 *buffer)
{
    if (!length)
        return ZEL_INVALID_PARAMETER;
    const u16 *words = reinterpret_cast<const u16 *>(image);
    const u32 image_words = image ? size / 2 : 0;
    u16 pointer = 0;
    STATUS_CODE status = ReadPfaPlace(handle, words, image_words, &pointer, length, "Can't read PFA offset\n");
    if (status != ZEL_SUCCESS || !buffer)
        return status;
    return WordByWord(handle, words) ? ReadWords(handle, pointer, *length, buffer, words, image_words)
                                     : ZelReadEepromBuffer16(handle, pointer, *length, buffer);
}
