// What the shared code reads out of a gigabit NVM, from the adapter or from
// an NVM image in memory: the part number (PBA) in its two formats, the
// protected blocks an image update must keep, and the version words.
#include <string.h>

#include "tavo_api.h"
#include "tavo_osdep.h"

namespace {

constexpr u16 kNvmVersion = 0x05;
constexpr u16 kNvmPba0 = 0x08;
constexpr u16 kNvmPba1 = 0x09;
constexpr u16 kNvmOptionRomPointer = 0x3D;
constexpr u16 kNvmEtrackLow = 0x42;
constexpr u16 kNvmEtrackHigh = 0x43;
constexpr u16 kOptionRomLow = 0x83;
constexpr u16 kOptionRomHigh = 0x84;
constexpr u32 kLegacyPbaLength = 11; // "123456-078" and its terminator
constexpr u32 kPbaImageMinimum = 10;

bool Valid(u16 word)
{
    return word != 0x0000 && word != 0xFFFF;
}

char Nibble(u32 value)
{
    value &= 0xF;
    return (char)(value < 10 ? '0' + value : 'A' + value - 10);
}

// A word of the image (bounds checked, `outside` when past its end) or of the NVM.
s32 ReadWord(tavo_hw *hw, const u16 *image, u32 image_size_words, u32 offset, u16 *word, s32 outside)
{
    if (image) {
        if (offset >= image_size_words)
            return outside;
        *word = image[offset];
        return TAVO_OK;
    }
    if (offset > 0xFFFF)
        return TAVO_E_NVM;
    return tavo_read_nvm(hw, (u16)offset, 1, word);
}

// The two PBA words and, in string format, the section pointer.
s32 ReadPbaWords(tavo_hw *hw, const u16 *image, u32 image_size_words, u16 words[2])
{
    if (image) {
        if (image_size_words < kPbaImageMinimum)
            return TAVO_E_PARAM;
        words[0] = image[kNvmPba0];
        words[1] = image[kNvmPba1];
        return TAVO_OK;
    }
    s32 status = tavo_read_nvm(hw, kNvmPba0, 1, &words[0]);
    if (status == TAVO_OK)
        status = tavo_read_nvm(hw, kNvmPba1, 1, &words[1]);
    return status;
}

// The two PBA words of the adapter and, in string format, the length of the
// section (0 in the legacy format); failures are logged for the routine.
s32 PbaLayout(tavo_hw *hw, u16 words[2], u16 *length, const char *routine)
{
    *length = 0;
    s32 status = ReadPbaWords(hw, nullptr, 0, words);
    if (status == TAVO_OK && words[0] == TAVO_NVM_PBA_GUARD)
        status = tavo_read_nvm(hw, words[1], 1, length);
    if (status != TAVO_OK) {
        TAVO_DEBUGOUT_AS(routine, "%s: NVM Read Error\n");
        return status;
    }
    if (words[0] == TAVO_NVM_PBA_GUARD && (*length == 0 || *length == 0xFFFF)) {
        TAVO_DEBUGOUT_AS(routine, "%s: NVM PBA number section invalid length\n");
        return TAVO_E_PBA_SECTION;
    }
    return TAVO_OK;
}

// The first word of a block: its word, or its pointer plus the pointer offset.
// 1 (and *absent) for a pointer of 0xFFFF.
s32 BlockStart(tavo_hw *hw, const tavo_nvm_protected_block *block, const u16 *image, u32 image_size_words,
               u32 *start, bool *absent)
{
    *absent = false;
    if (!block->is_pointer) {
        *start = block->word_offset;
        return TAVO_OK;
    }
    u16 pointer = 0;
    const s32 status =
        ReadWord(hw, image, image_size_words, block->word_offset, &pointer, TAVO_E_INVALID_ARGUMENT);
    if (status != TAVO_OK)
        return status;
    if (pointer == 0xFFFF) {
        *absent = true;
        return TAVO_OK;
    }
    *start = (u32)pointer + block->pointer_offset;
    return TAVO_OK;
}

} // namespace

s32 tavo_read_pba_num_generic(tavo_hw *hw, u32 *pba_num)
{
    TAVO_DEBUGFUNC();
    if (!pba_num)
        return TAVO_E_INVALID_ARGUMENT;
    u16 words[2] = {};
    s32 status = tavo_read_nvm(hw, kNvmPba0, 1, &words[0]);
    if (status != TAVO_OK) {
        TAVO_DEBUGOUT("%s: NVM Read Error\n");
        return status;
    }
    if (words[0] == TAVO_NVM_PBA_GUARD) {
        TAVO_DEBUGOUT("%s: NVM Not Supported\n");
        return TAVO_E_NOT_IMPLEMENTED;
    }
    status = tavo_read_nvm(hw, kNvmPba1, 1, &words[1]);
    if (status != TAVO_OK) {
        TAVO_DEBUGOUT("%s: NVM Read Error\n");
        return status;
    }
    *pba_num = ((u32)words[0] << 16) | words[1];
    return TAVO_OK;
}

s32 tavo_read_pba_length_generic(tavo_hw *hw, u32 *pba_num_size)
{
    TAVO_DEBUGFUNC();
    if (!pba_num_size) {
        TAVO_DEBUGOUT("%s: PBA buffer size was null\n");
        return TAVO_E_INVALID_ARGUMENT;
    }
    u16 words[2] = {};
    u16 length = 0;
    const s32 status = PbaLayout(hw, words, &length, __func__);
    if (status != TAVO_OK)
        return status;
    *pba_num_size = words[0] == TAVO_NVM_PBA_GUARD ? 2u * length - 1 : kLegacyPbaLength;
    return TAVO_OK;
}

s32 tavo_read_pba_string_generic(tavo_hw *hw, u8 *pba_num, u32 pba_num_size)
{
    TAVO_DEBUGFUNC();
    if ((hw->mac.type == tavo_jq40 || hw->mac.type == tavo_jq41) && !tavo_get_flash_presence_jq40(hw)) {
        TAVO_DEBUGOUT("%s: Flashless no PBA string\n");
        return TAVO_E_PBA_SECTION;
    }
    if (!pba_num) {
        TAVO_DEBUGOUT("%s: PBA string buffer was null\n");
        return TAVO_E_INVALID_ARGUMENT;
    }
    u16 words[2] = {};
    u16 length = 0;
    s32 status = PbaLayout(hw, words, &length, __func__);
    if (status != TAVO_OK)
        return status;
    if (words[0] != TAVO_NVM_PBA_GUARD) {
        TAVO_DEBUGOUT("%s: NVM PBA number is not stored as string\n");
        if (pba_num_size < kLegacyPbaLength) {
            TAVO_DEBUGOUT("%s: PBA string buffer too small\n");
            return TAVO_E_NO_SPACE;
        }
        pba_num[0] = (u8)Nibble(words[0] >> 12);
        pba_num[1] = (u8)Nibble(words[0] >> 8);
        pba_num[2] = (u8)Nibble(words[0] >> 4);
        pba_num[3] = (u8)Nibble(words[0]);
        pba_num[4] = (u8)Nibble(words[1] >> 12);
        pba_num[5] = (u8)Nibble(words[1] >> 8);
        pba_num[6] = '-';
        pba_num[7] = '0';
        pba_num[8] = (u8)Nibble(words[1] >> 4);
        pba_num[9] = (u8)Nibble(words[1]);
        pba_num[10] = '\0';
        return TAVO_OK;
    }
    if (pba_num_size < 2u * length - 1) {
        TAVO_DEBUGOUT("%s: PBA string buffer too small\n");
        return TAVO_E_NO_SPACE;
    }
    u32 out = 0;
    for (u32 i = 1; i < length; i++) {
        u16 word = 0;
        status = tavo_read_nvm(hw, (u16)(words[1] + i), 1, &word);
        if (status != TAVO_OK) {
            TAVO_DEBUGOUT("%s: NVM Read Error\n");
            return status;
        }
        pba_num[out++] = (u8)(word >> 8);
        pba_num[out++] = (u8)word;
    }
    pba_num[out] = '\0';
    return TAVO_OK;
}

s32 tavo_get_pba_block_size(tavo_hw *hw, u16 *image, u32 image_size_words, u16 *size)
{
    TAVO_DEBUGFUNC();
    u16 words[2] = {};
    s32 status = ReadPbaWords(hw, image, image_size_words, words);
    if (status != TAVO_OK)
        return status;
    u16 length = 0;
    if (words[0] == TAVO_NVM_PBA_GUARD) {
        status = ReadWord(hw, image, image_size_words, words[1], &length, TAVO_E_PARAM);
        if (status != TAVO_OK)
            return status;
        if (length == 0 || length == 0xFFFF)
            return TAVO_E_PBA_SECTION;
    }
    if (size)
        *size = length;
    return TAVO_OK;
}

s32 tavo_read_pba_raw(tavo_hw *hw, u16 *image, u32 image_size_words, u16 pba_block_max, tavo_pba *pba)
{
    TAVO_DEBUGFUNC();
    if (!pba)
        return TAVO_E_PARAM;
    s32 status = ReadPbaWords(hw, image, image_size_words, pba->word);
    if (status != TAVO_OK || pba->word[0] != TAVO_NVM_PBA_GUARD)
        return status;
    u16 length = 0;
    status = tavo_get_pba_block_size(hw, image, image_size_words, &length);
    if (status != TAVO_OK)
        return status;
    if (!pba->pba_block || pba_block_max < length)
        return TAVO_E_PARAM;
    const u16 pointer = pba->word[1];
    if (image) {
        if ((u32)pointer + length >= image_size_words)
            return TAVO_E_PARAM;
        memcpy(pba->pba_block, image + pointer, (size_t)length * 2);
        return TAVO_OK;
    }
    return tavo_read_nvm(hw, pointer, length, pba->pba_block);
}

s32 tavo_write_pba_raw(tavo_hw *hw, u16 *image, u32 image_size_words, tavo_pba *pba)
{
    TAVO_DEBUGFUNC();
    if (!pba)
        return TAVO_E_PARAM;
    const bool string_format = pba->word[0] == TAVO_NVM_PBA_GUARD;
    if (string_format && (!pba->pba_block || pba->pba_block[0] == 0))
        return TAVO_E_PARAM;
    const u16 pointer = pba->word[1];
    if (image) {
        if (image_size_words < kPbaImageMinimum)
            return TAVO_E_PARAM;
        image[kNvmPba0] = pba->word[0];
        image[kNvmPba1] = pba->word[1];
        if (string_format) {
            const u16 length = pba->pba_block[0];
            if ((u32)pointer + length >= image_size_words)
                return TAVO_E_PARAM;
            memcpy(image + pointer, pba->pba_block, (size_t)length * 2);
        }
        return TAVO_OK;
    }
    s32 status = tavo_write_nvm(hw, kNvmPba0, 2, pba->word);
    if (status == TAVO_OK && string_format)
        status = tavo_write_nvm(hw, pointer, pba->pba_block[0], pba->pba_block);
    return status;
}

s32 tavo_get_protected_block_size_generic(tavo_hw *hw, tavo_nvm_protected_block *block, u16 *image,
                                          u32 image_size_words)
{
    TAVO_DEBUGFUNC();
    if (!block)
        return TAVO_E_INVALID_ARGUMENT;
    if (block->size != 0)
        return TAVO_OK;
    u16 pointer = 0;
    if (block->is_pointer) {
        const s32 status =
            ReadWord(hw, image, image_size_words, block->word_offset, &pointer, TAVO_E_INVALID_ARGUMENT);
        if (status != TAVO_OK)
            return status;
        if (pointer == 0xFFFF) {
            block->size = 0; // the block is not there
            return TAVO_OK;
        }
    }
    u16 word = 0;
    const s32 status = ReadWord(hw, image, image_size_words, (u32)pointer + 1, &word, TAVO_E_INVALID_ARGUMENT);
    if (status != TAVO_OK)
        return status;
    switch (block->type) {
    case TAVO_PROTECTED_BLOCK_SECTION:
        block->size = word / 2u;
        return TAVO_OK;
    case TAVO_PROTECTED_BLOCK_MODULE:
        block->size = (word >> 9) & 0x7F;
        return TAVO_OK;
    default:
        return TAVO_E_INVALID_ARGUMENT;
    }
}

s32 tavo_read_protected_block_generic(tavo_hw *hw, tavo_nvm_protected_block *block, u16 *image, u32 image_size_words)
{
    TAVO_DEBUGFUNC();
    if (!block || !block->buffer)
        return TAVO_E_INVALID_ARGUMENT;
    u32 start = 0;
    bool absent = false;
    s32 status = BlockStart(hw, block, image, image_size_words, &start, &absent);
    if (status != TAVO_OK)
        return status;
    if (absent || block->size == 0)
        return TAVO_OK; // nothing to read
    if (image) {
        if (start + block->size > image_size_words)
            return TAVO_E_INVALID_ARGUMENT;
        memcpy(block->buffer, image + start, (size_t)block->size * 2);
        return TAVO_OK;
    }
    if (start + block->size > 0x10000u || block->size > 0xFFFFu)
        return TAVO_E_NVM;
    return tavo_read_nvm(hw, (u16)start, (u16)block->size, block->buffer);
}

s32 tavo_write_protected_block_generic(tavo_hw *hw, tavo_nvm_protected_block *block, u16 *image,
                                       u32 image_size_words)
{
    TAVO_DEBUGFUNC();
    if (!block || !block->buffer)
        return TAVO_E_INVALID_ARGUMENT;
    u32 start = 0;
    bool absent = false;
    s32 status = BlockStart(hw, block, image, image_size_words, &start, &absent);
    if (status != TAVO_OK)
        return status;
    if (absent) {
        TAVO_DEBUGOUT("%s: Error. Cannot merge record %d", (int)block->word_offset);
        return TAVO_E_NVM;
    }
    if (image && start + block->size > image_size_words)
        return TAVO_E_INVALID_ARGUMENT;
    for (u32 i = 0; i < block->size; i++) {
        if (start + i > 0xFFFF)
            return TAVO_E_NVM;
        u16 current = 0;
        status = tavo_read_nvm(hw, (u16)(start + i), 1, &current);
        if (status != TAVO_OK)
            return status;
        u16 merged = (u16)((current & ~block->mask) | (block->buffer[i] & block->mask));
        if (image) {
            image[start + i] = merged;
        } else {
            status = tavo_write_nvm(hw, (u16)(start + i), 1, &merged);
            if (status != TAVO_OK)
                return status;
        }
    }
    return TAVO_OK;
}

namespace {

s32 EachBlock(tavo_hw *hw, tavo_nvm_protected_block *blocks, u16 count, u16 *image, u32 image_size_words,
              s32 (*operation)(tavo_hw *, tavo_nvm_protected_block *, u16 *, u32))
{
    if (!blocks)
        return TAVO_E_INVALID_ARGUMENT;
    for (u16 i = 0; i < count; i++) {
        if (!blocks[i].buffer)
            return TAVO_E_INVALID_ARGUMENT; // before any access
    }
    for (u16 i = 0; i < count; i++) {
        const s32 status = operation(hw, &blocks[i], image, image_size_words);
        if (status != TAVO_OK)
            return status;
    }
    return TAVO_OK;
}

} // namespace

s32 tavo_read_protected_blocks_generic(tavo_hw *hw, tavo_nvm_protected_block *blocks, u16 count, u16 *image,
                                       u32 image_size_words)
{
    TAVO_DEBUGFUNC();
    return EachBlock(hw, blocks, count, image, image_size_words, tavo_read_protected_block_generic);
}

s32 tavo_write_protected_blocks_generic(tavo_hw *hw, tavo_nvm_protected_block *blocks, u16 count, u16 *image,
                                        u32 image_size_words)
{
    TAVO_DEBUGFUNC();
    return EachBlock(hw, blocks, count, image, image_size_words, tavo_write_protected_block_generic);
}

s32 tavo_validate_protected_block(tavo_hw *hw, tavo_nvm_protected_block *block, u16 *image, u32 image_size_words,
                                  bool *invalid)
{
    TAVO_DEBUGFUNC();
    if (!block || !invalid)
        return TAVO_E_INVALID_ARGUMENT;
    *invalid = false;
    if (block->type != TAVO_PROTECTED_BLOCK_MODULE)
        return TAVO_OK;
    u16 marker = 0;
    tavo_nvm_protected_block first = *block;
    first.size = 1;
    first.buffer = &marker;
    const s32 status = tavo_read_protected_block_generic(hw, &first, image, image_size_words);
    if (status != TAVO_OK)
        return status;
    *invalid = marker != TAVO_PROTECTED_MODULE_MARKER;
    return TAVO_OK;
}

s32 tavo_get_protected_blocks_from_table(tavo_hw *hw, tavo_nvm_protected_block *table, u16 table_count,
                                         tavo_nvm_protected_block *blocks, u16 *count, u32 type_mask, u16 *image,
                                         u32 image_size_words)
{
    TAVO_DEBUGFUNC();
    if (!table || !count)
        return TAVO_E_INVALID_ARGUMENT;
    u16 found = 0;
    for (u16 i = 0; i < table_count; i++) {
        tavo_nvm_protected_block &entry = table[i];
        if (!(entry.type & type_mask))
            continue;
        if (entry.is_pointer) {
            u16 pointer = 0;
            const s32 status = tavo_read_nvm(hw, entry.word_offset, 1, &pointer);
            if (status != TAVO_OK)
                return status;
            if (pointer == 0xFFFF)
                continue;
        }
        bool invalid = false;
        const s32 status = tavo_validate_protected_block(hw, &entry, image, image_size_words, &invalid);
        if (status != TAVO_OK)
            return status;
        if (invalid)
            continue;
        if (blocks) {
            if (found >= *count)
                return TAVO_E_NO_SPACE;
            const s32 size_status = tavo_get_protected_block_size(hw, &entry, image, image_size_words);
            blocks[found] = entry;
            if (size_status != TAVO_OK)
                return size_status;
        }
        found++;
    }
    *count = found;
    return TAVO_OK;
}

s32 tavo_get_fw_version(tavo_hw *hw, tavo_fw_version *version)
{
    TAVO_DEBUGFUNC();
    if (!version)
        return TAVO_E_INVALID_ARGUMENT;
    memset(version, 0, sizeof(*version));
    u16 etrack_high = 0;
    s32 status = tavo_read_nvm(hw, kNvmEtrackHigh, 1, &etrack_high);
    const tavo_mac_type type = hw->mac.type;
    if (type < tavo_zv15 || type > tavo_jq63)
        return status;
    const bool etrack_high_first = (etrack_high & 0xF000) == 0x8000;

    bool common_step = true;
    if (type == tavo_zv15 || type == tavo_zv16 || type == tavo_zv20 || type == tavo_jq84) {
        if (!etrack_high_first) {
            u16 word = 0;
            status = tavo_read_nvm(hw, kNvmVersion, 1, &word);
            version->eeprom_major = (u16)(word >> 12);
            version->eeprom_minor = (u16)((word >> 4) & 0xFF);
            version->eeprom_build = (u16)(word & 0xF);
            common_step = false;
        }
    } else if ((type == tavo_jq40 && !tavo_get_flash_presence_jq40(hw)) || type == tavo_jq41) {
        return tavo_read_onvm_version(hw, version);
    } else {
        u16 pointer = 0;
        status = tavo_read_nvm(hw, kNvmOptionRomPointer, 1, &pointer);
        if (status == TAVO_OK && Valid(pointer)) {
            u16 high = 0, low = 0;
            tavo_read_nvm(hw, (u16)(pointer + kOptionRomHigh), 1, &high);
            tavo_read_nvm(hw, (u16)(pointer + kOptionRomLow), 1, &low);
            if (Valid(high) && Valid(low)) {
                version->or_valid = true;
                version->option_rom_major = (u16)(low >> 8);
                version->option_rom_build = (u16)((low << 8) | (high >> 8));
                version->option_rom_patch = (u16)(high & 0xFF);
            }
        }
    }
    if (common_step) {
        u16 word = 0;
        status = tavo_read_nvm(hw, kNvmVersion, 1, &word);
        version->eeprom_major = (u16)(word >> 12);
        const u16 minor = (word & 0x0F00) ? (u16)((word >> 4) & 0xFF) : (u16)(word & 0xFF);
        version->eeprom_minor = (u16)((minor >> 4) * 10 + (minor & 0xF));
    }
    u16 etrack_low = 0;
    tavo_read_nvm(hw, kNvmEtrackLow, 1, &etrack_low);
    if (etrack_high_first)
        version->etrack_id = ((u32)etrack_high << 16) | etrack_low;
    else if (!(etrack_high & 0x8000))
        version->etrack_id = ((u32)etrack_low << 16) | etrack_high;
    return status;
}
