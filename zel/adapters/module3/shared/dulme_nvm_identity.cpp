// Identity and version records in the NVM: SAN MAC addresses, world-wide
// name prefixes, FCoE boot status, device capabilities, the part number
// (number, text and raw block), ETrack, option-ROM and OEM versions and the
// version record.
#include <string.h>

#include "../dulme_device_ids.h"
#include "dulme_api.h"
#include "dulme_osdep.h"

namespace {

constexpr u16 kPbaWord0 = 0x15, kPbaWord1 = 0x16, kPbaGuard = 0xFAFA, kIscsiPointer = 0x17, kVersionWord = 0x18,
              kSecondVersion = 0x19, kOemPointer = 0x1B, kAltSanPointer = 0x27, kSanPointer = 0x28,
              kStamp29 = 0x29, kStamp2A = 0x2A, kDeviceCaps = 0x2C, kEtrackLow = 0x2D, kEtrackHigh = 0x2E,
              kFcoeCaps = 0x33;
constexpr u32 kMinImageWords = 23;

bool Absent(u16 pointer)
{
    return pointer == 0 || pointer == 0xFFFF;
}

// A version pair that holds nothing: both 0, or either erased.
bool Unset(u16 first, u16 second)
{
    return (first == 0 && second == 0) || first == 0xFFFF || second == 0xFFFF;
}

// Reads a block pointer; false when the read fails or the block is absent.
bool BlockAt(dulme_hw *hw, u16 word, u16 *pointer)
{
    return dulme_read_eeprom(hw, word, pointer) == DULME_OK && !Absent(*pointer);
}

// A word, or 0xFFFF when its read fails.
u16 WordOr(dulme_hw *hw, u32 offset)
{
    u16 value = 0;
    return dulme_read_eeprom(hw, offset, &value) == DULME_OK ? value : 0xFFFF;
}

// The helpers' lines carry the name of the operation they serve, so the
// readers and the writer tell apart in a log.
s32 SanOffset(dulme_hw *hw, u16 *offset, const char *operation)
{
    const s32 status = dulme_read_eeprom(hw, kSanPointer, offset);
    if (status != DULME_OK)
        ZelMaskedDebugPrint(DULME_DEBUG_SHARED, "%s: eeprom at offset %d failed\n", operation, (int)kSanPointer);
    return status;
}

char Nibble(u16 value)
{
    value &= 0xF;
    return (char)(value < 10 ? '0' + value : 'A' + value - 10);
}

// The SAN MAC block's words for this port: port 1's follow port 0's.
u16 PortOffset(dulme_hw *hw, u16 offset)
{
    if (hw->mac.ops.set_lan_id)
        hw->mac.ops.set_lan_id(hw);
    return hw->bus.func ? (u16)(offset + 3) : offset;
}

// One word of the part number, a failure reported.
s32 ReadPbaWord(dulme_hw *hw, u16 word, u16 *value, const char *operation)
{
    const s32 status = dulme_read_eeprom(hw, word, value);
    if (status != DULME_OK)
        ZelMaskedDebugPrint(DULME_DEBUG_SHARED, "%s: NVM Read Error\n", operation);
    return status;
}

// Words 0x15 and 0x16 one by one, a failure reported.
s32 ReadPbaWords(dulme_hw *hw, u16 words[2], const char *operation)
{
    for (u16 i = 0; i < 2; i++) {
        const s32 status = ReadPbaWord(hw, (u16)(kPbaWord0 + i), &words[i], operation);
        if (status != DULME_OK)
            return status;
    }
    return DULME_OK;
}

s32 PbaWords(dulme_hw *hw, const u16 *image, u16 words[2])
{
    if (image) {
        words[0] = image[kPbaWord0];
        words[1] = image[kPbaWord1];
        return DULME_OK;
    }
    return dulme_read_eeprom_buffer(hw, kPbaWord0, 2, words);
}

} // namespace

s32 dulme_get_san_mac_addr_offset(dulme_hw *hw, u16 *offset)
{
    DULME_TRACE();
    return SanOffset(hw, offset, __func__);
}

s32 dulme_get_san_mac_addr_generic(dulme_hw *hw, u8 *addr)
{
    DULME_TRACE();
    memset(addr, 0xFF, 6);
    u16 offset = 0;
    if (SanOffset(hw, &offset, __func__) != DULME_OK || Absent(offset))
        return DULME_OK;
    offset = PortOffset(hw, offset);
    u8 bytes[6];
    for (u16 i = 0; i < 3; i++) {
        u16 word = 0;
        if (dulme_read_eeprom(hw, (u16)(offset + i), &word) != DULME_OK) {
            DULME_DEBUG("%s: eeprom read at offset %d failed\n", (int)(offset + i));
            return DULME_OK;
        }
        bytes[2 * i] = (u8)word;
        bytes[2 * i + 1] = (u8)(word >> 8);
    }
    memcpy(addr, bytes, 6);
    return DULME_OK;
}

s32 dulme_set_san_mac_addr_generic(dulme_hw *hw, u8 *addr)
{
    DULME_TRACE();
    u16 offset = 0;
    if (SanOffset(hw, &offset, __func__) != DULME_OK || Absent(offset))
        return DULME_ERR_NO_SAN_BLOCK;
    offset = PortOffset(hw, offset);
    // Every word is written; the first failed write is the result, so an
    // address with a word left old does not pass for the one given.
    s32 result = DULME_OK;
    for (u16 i = 0; i < 3; i++) {
        const s32 status = dulme_write_eeprom(hw, (u16)(offset + i), (u16)(addr[2 * i] | addr[2 * i + 1] << 8));
        if (result == DULME_OK)
            result = status;
    }
    return result;
}

s32 dulme_get_wwn_prefix_generic(dulme_hw *hw, u16 *wwnn, u16 *wwpn)
{
    DULME_TRACE();
    *wwnn = 0xFFFF;
    *wwpn = 0xFFFF;
    u16 block = 0, caps = 0;
    if (dulme_read_eeprom(hw, kAltSanPointer, &block) != DULME_OK) {
        DULME_DEBUG("%s: eeprom read at offset %d failed\n", (int)kAltSanPointer);
        return DULME_OK;
    }
    if (Absent(block))
        return DULME_OK;
    if (dulme_read_eeprom(hw, block, &caps) != DULME_OK) {
        DULME_DEBUG("%s: eeprom read at offset %d failed\n", (int)block);
        return DULME_OK;
    }
    if (!(caps & 0x1))
        return DULME_OK;
    const struct {
        u16 at;
        u16 *out;
    } prefixes[] = {{(u16)(block + 7), wwnn}, {(u16)(block + 8), wwpn}};
    for (const auto &prefix : prefixes) {
        if (dulme_read_eeprom(hw, prefix.at, prefix.out) != DULME_OK)
            DULME_DEBUG("%s: eeprom read at offset %d failed\n", (int)prefix.at);
    }
    return DULME_OK;
}

s32 dulme_get_fcoe_boot_status_generic(dulme_hw *hw, u16 *status)
{
    DULME_TRACE();
    *status = 0xFFFF;
    u16 word = 0;
    s32 result = dulme_read_eeprom(hw, kFcoeCaps, &word);
    if (result != DULME_OK || !(word & 0x20))
        return result;
    result = dulme_read_eeprom(hw, kIscsiPointer, &word);
    if (result != DULME_OK || Absent(word))
        return result;
    result = dulme_read_eeprom(hw, word, &word);
    if (result == DULME_OK)
        *status = word & 0x1;
    return result;
}

s32 dulme_get_device_caps_generic(dulme_hw *hw, u16 *caps)
{
    DULME_TRACE();
    (void)dulme_read_eeprom(hw, kDeviceCaps, caps);
    return DULME_OK;
}

s32 dulme_read_pba_num_generic(dulme_hw *hw, u32 *number)
{
    DULME_TRACE();
    // Word 0x16 is read only for a number: under the string marker it is
    // the string's pointer, and its read does not decide the answer.
    u16 high = 0, low = 0;
    s32 status = ReadPbaWord(hw, kPbaWord0, &high, __func__);
    if (status != DULME_OK)
        return status;
    if (high == kPbaGuard) {
        DULME_DEBUG("%s: NVM Not supported\n");
        return DULME_OP_ABSENT;
    }
    status = ReadPbaWord(hw, kPbaWord1, &low, __func__);
    if (status != DULME_OK)
        return status;
    *number = (u32)high << 16 | low;
    return DULME_OK;
}

s32 dulme_read_pba_string_generic(dulme_hw *hw, u8 *text, u32 size)
{
    DULME_TRACE();
    if (!text) {
        DULME_DEBUG("%s: PBA string buffer was null\n");
        return DULME_ERR_BAD_ARGUMENT;
    }
    u16 words[2] = {};
    s32 status = ReadPbaWords(hw, words, __func__);
    if (status != DULME_OK)
        return status;
    if (words[0] != kPbaGuard) {
        DULME_DEBUG("%s: NVM PBA number is not stored as string\n");
        if (size < 11) {
            DULME_DEBUG("%s: PBA string buffer too small\n");
            return DULME_ERR_NO_ROOM;
        }
        const char legacy[11] = {Nibble(words[0] >> 12), Nibble(words[0] >> 8), Nibble(words[0] >> 4),
                                 Nibble(words[0]),       Nibble(words[1] >> 12), Nibble(words[1] >> 8),
                                 '-',                    '0',                    Nibble(words[1] >> 4),
                                 Nibble(words[1]),       0};
        memcpy(text, legacy, sizeof(legacy));
        return DULME_OK;
    }
    u16 length = 0;
    status = dulme_read_eeprom(hw, words[1], &length);
    if (status != DULME_OK) {
        DULME_DEBUG("%s: NVM Read Error\n");
        return status;
    }
    if (Absent(length)) {
        DULME_DEBUG("%s: NVM PBA number section invalid length\n");
        return DULME_ERR_BAD_PBA_BLOCK;
    }
    if (size < 2u * length - 1) {
        DULME_DEBUG("%s: PBA string buffer too small\n");
        return DULME_ERR_NO_ROOM;
    }
    for (u16 i = 1; i < length; i++) {
        u16 word = 0;
        status = dulme_read_eeprom(hw, (u16)(words[1] + i), &word);
        if (status != DULME_OK) {
            DULME_DEBUG("%s: NVM Read Error\n");
            return status;
        }
        text[2 * (i - 1)] = (u8)(word >> 8);
        text[2 * (i - 1) + 1] = (u8)word;
    }
    text[2 * (length - 1)] = 0;
    return DULME_OK;
}

s32 dulme_get_pba_block_size(dulme_hw *hw, u16 *image, u32 size, u16 *block_size)
{
    DULME_TRACE();
    if (image && size < kMinImageWords)
        return DULME_ERR_RANGE;
    u16 words[2] = {};
    s32 status = PbaWords(hw, image, words);
    if (status != DULME_OK)
        return status;
    if (words[0] != kPbaGuard) {
        if (block_size)
            *block_size = 0;
        return DULME_OK;
    }
    u16 length = 0;
    if (image) {
        if (words[1] >= size)
            return DULME_ERR_RANGE;
        length = image[words[1]];
    } else {
        status = dulme_read_eeprom(hw, words[1], &length);
        if (status != DULME_OK)
            return status;
    }
    if (Absent(length))
        return DULME_ERR_BAD_PBA_BLOCK;
    if (block_size)
        *block_size = length;
    return DULME_OK;
}

s32 dulme_read_pba_raw(dulme_hw *hw, u16 *image, u32 size, u16 largest, dulme_pba *pba)
{
    DULME_TRACE();
    if (!pba || (image && size < kMinImageWords))
        return DULME_ERR_RANGE;
    s32 status = PbaWords(hw, image, pba->word);
    if (status != DULME_OK || pba->word[0] != kPbaGuard)
        return status;
    if (!pba->pba_block)
        return DULME_ERR_RANGE;
    u16 length = 0;
    status = dulme_get_pba_block_size(hw, image, size, &length);
    if (status != DULME_OK)
        return status;
    if (length > largest)
        return DULME_ERR_RANGE;
    if (!image)
        return dulme_read_eeprom_buffer(hw, pba->word[1], length, pba->pba_block);
    if ((u32)pba->word[1] + length >= size)
        return DULME_ERR_RANGE;
    memcpy(pba->pba_block, image + pba->word[1], length * sizeof(u16));
    return DULME_OK;
}

s32 dulme_write_pba_raw(dulme_hw *hw, u16 *image, u32 size, dulme_pba *pba)
{
    DULME_TRACE();
    if (!pba || (image && size < kMinImageWords))
        return DULME_ERR_RANGE;
    if (image) {
        image[kPbaWord0] = pba->word[0];
        image[kPbaWord1] = pba->word[1];
    } else {
        const s32 status = dulme_write_eeprom_buffer(hw, kPbaWord0, 2, pba->word);
        if (status != DULME_OK)
            return status;
    }
    if (pba->word[0] != kPbaGuard)
        return DULME_OK;
    if (!pba->pba_block)
        return DULME_ERR_RANGE;
    const u16 length = pba->pba_block[0];
    if (!image)
        return dulme_write_eeprom_buffer(hw, pba->word[1], length, pba->pba_block);
    if ((u32)pba->word[1] + length >= size)
        return DULME_ERR_RANGE;
    memcpy(image + pba->word[1], pba->pba_block, length * sizeof(u16));
    return DULME_OK;
}

void dulme_get_etk_id(dulme_hw *hw, dulme_nvm_version *version)
{
    DULME_TRACE();
    const u16 low = WordOr(hw, kEtrackLow);
    const u16 high = WordOr(hw, kEtrackHigh);
    version->etk_id = (high & 0x8000) ? (u32)high << 16 | low : (u32)low << 16 | high;
}

void dulme_get_orom_version(dulme_hw *hw, dulme_nvm_version *version)
{
    DULME_TRACE();
    version->or_valid = false;
    u16 pointer = 0;
    if (!BlockAt(hw, kIscsiPointer, &pointer))
        return;
    const u16 high = WordOr(hw, (u32)pointer + 0x84);
    const u16 low = WordOr(hw, (u32)pointer + 0x83);
    if (Unset(high, low))
        return;
    version->or_valid = true;
    version->or_major = (u8)(low >> 8);
    version->or_build = (u16)((low << 8) | (high >> 8));
    version->or_patch = (u8)high;
}

void dulme_get_oem_prod_version(dulme_hw *hw, dulme_nvm_version *version)
{
    DULME_TRACE();
    version->oem_valid = false;
    u16 pointer = 0;
    u16 block[4] = {};
    if (!BlockAt(hw, kOemPointer, &pointer) || dulme_read_eeprom_buffer(hw, pointer, 4, block) != DULME_OK)
        return;
    if (block[0] != 3 || (block[1] & 0xF) || Unset(block[2], block[3]))
        return;
    version->oem_valid = true;
    version->oem_major = (u8)(block[2] >> 8);
    version->oem_minor = (u8)block[2];
    version->oem_release = block[3];
}

void dulme_get_nvm_version(dulme_hw *hw, dulme_nvm_version *version)
{
    DULME_TRACE();
    memset(version, 0, sizeof(*version));
    auto split = [](u16 word, u8 *major, u16 *minor, u8 *id) {
        *major = (u8)(word >> 12);
        *minor = (u16)((word >> 4) & 0xFF);
        *id = (u8)(word & 0xF);
    };
    using namespace zel::dulme;
    if (hw->mac.type == kMacZv58)
        split(WordOr(hw, kStamp2A), &version->nvm_major, &version->nvm_minor, &version->nvm_id);
    else if (hw->mac.type == kMacWq70 || hw->mac.type == kMacWq72 || hw->mac.type == kMacWq72EmX ||
             hw->mac.type == kMacWq72EmA) {
        split(WordOr(hw, kVersionWord), &version->nvm_major, &version->nvm_minor, &version->nvm_id);
        split(WordOr(hw, kSecondVersion), &version->second_major, &version->second_minor, &version->second_id);
    }
    dulme_get_etk_id(hw, version);
    const u16 stamp = WordOr(hw, kStamp29);
    version->stamp29_major = (u8)(stamp >> 12);
    version->stamp29_minor = (u8)(stamp & 0xF);
    version->word_2a = WordOr(hw, kStamp2A);
    u16 phy = 0;
    if (dulme_get_phy_firmware_version(hw, &phy) != DULME_OK)
        phy = 0xFFFF;
    version->phy_fw_major = (u8)(phy >> 8);
    version->phy_fw_minor = (u8)phy;
    dulme_get_orom_version(hw, version);
}
