// The NVM configuration blocks that survive the writing of a new image: the
// built-in table, listing with sizes, saving a block's words and merging them
// back into an image or into the NVM.
#include <string.h>

#include "ulvo_glue.h"
#include "ulvo_nvm.h"
#include "ulvo_osdep.h"

namespace {

// (word, kind, is_pointer, pointer_offset, size, merge_mask, data)
constexpr ulvo_protected_block kTable[ULVO_PROTECTED_BLOCK_COUNT] = {
    {0x17, ULVO_PROTECTED_KIND_SECTION, 1, 0, 0, 0xFFFF, nullptr},
    {0x30, ULVO_PROTECTED_KIND_MODULE, 1, 0, 0, 0xFFFF, nullptr},
    {0x31, ULVO_PROTECTED_KIND_MODULE, 1, 0, 0, 0xFFFF, nullptr},
    {0x33, ULVO_PROTECTED_KIND_MODULE, 0, 0, 1, 0xFFFF, nullptr},
    {0x37, ULVO_PROTECTED_KIND_SETTINGS, 1, 0, 0, 0xFFFF, nullptr},
};

constexpr u16 kNoPointer = 0xFFFF;
constexpr u16 kEmptyPointer = 0x7FFF;

// A word from the image (inside it, else -5) or from the NVM.
constexpr u32 kLastWord = 0xFFFF;

s32 ReadWord(hw_40g *hw, const u16 *image, u32 image_words, u32 word, u16 *value)
{
    if (image) {
        if (word >= image_words)
            return ULVO_ERR_PARAM;
        *value = image[word];
        return ULVO_SUCCESS;
    }
    return ulvo_read_nvm_word_within(hw, word, value);
}

// The first word of a block: the pointer plus its offset, or the row's word.
s32 BlockStart(hw_40g *hw, const ulvo_protected_block *block, const u16 *image, u32 image_words, u32 *start,
               u16 *pointer)
{
    if (!block->is_pointer) {
        *start = block->word;
        return ULVO_SUCCESS;
    }
    const s32 status = ReadWord(hw, image, image_words, block->word, pointer);
    if (status)
        return status;
    *start = (u32)*pointer + block->pointer_offset;
    return ULVO_SUCCESS;
}

// Every row needs its data buffer before any is handled; then the rows in
// order, stopping at the first failure.
template <typename Fn> s32 EachBlock(ulvo_protected_block *blocks, u32 count, Fn &&handle)
{
    for (u32 i = 0; i < count; i++) {
        if (!blocks[i].data)
            return ULVO_ERR_PARAM;
    }
    for (u32 i = 0; i < count; i++) {
        const s32 status = handle(&blocks[i]);
        if (status)
            return status;
    }
    return ULVO_SUCCESS;
}

} // namespace

s32 ulvo_get_protected_block_size(hw_40g *hw, ulvo_protected_block *block, const u16 *image, u32 image_words)
{
    if (block->size)
        return ULVO_SUCCESS;
    u32 at = block->word;
    if (block->is_pointer) {
        u16 pointer = 0;
        const s32 status = ReadWord(hw, image, image_words, block->word, &pointer);
        if (status)
            return status;
        if (pointer == kEmptyPointer || pointer == kNoPointer) {
            block->size = 0;
            return ULVO_SUCCESS;
        }
        at = pointer;
    }
    u16 size_word = 0;
    s32 status;
    switch (block->kind) {
    case ULVO_PROTECTED_KIND_SECTION:
        status = ReadWord(hw, image, image_words, at + 1, &size_word);
        if (!status)
            block->size = size_word >> 1;
        return status;
    case ULVO_PROTECTED_KIND_MODULE:
    case ULVO_PROTECTED_KIND_SETTINGS:
        status = ReadWord(hw, image, image_words, at, &size_word);
        if (!status)
            block->size = size_word + 1u;
        return status;
    default:
        return ULVO_ERR_PARAM;
    }
}

s32 ulvo_get_protected_blocks_from_table(hw_40g *hw, const ulvo_protected_block *table, u32 table_rows,
                                         ulvo_protected_block *blocks, u32 *count, u32 kind_mask, const u16 *image,
                                         u32 image_words)
{
    if (!count)
        return ULVO_ERR_PARAM;
    u32 found = 0;
    for (u32 i = 0; i < table_rows; i++) {
        ulvo_protected_block row = table[i];
        if (!(row.kind & kind_mask))
            continue;
        if (row.is_pointer) {
            u16 pointer = 0;
            const s32 status = ulvo_read_nvm_word(hw, (u16)row.word, &pointer);
            if (status)
                return status;
            if (pointer == kNoPointer)
                continue;
        }
        if (blocks) {
            if (found >= *count)
                return ULVO_ERR_BUF_TOO_SHORT;
            const s32 status = ulvo_get_protected_block_size(hw, &row, image, image_words);
            blocks[found] = row;
            if (status)
                return status;
        }
        found++;
    }
    if (!blocks)
        *count = found;
    return ULVO_SUCCESS;
}

s32 ulvo_get_protected_blocks(hw_40g *hw, ulvo_protected_block *blocks, u32 *count, u32 kind_mask, const u16 *image,
                              u32 image_words)
{
    return ulvo_get_protected_blocks_from_table(hw, kTable, ULVO_PROTECTED_BLOCK_COUNT, blocks, count, kind_mask,
                                                image, image_words);
}

s32 ulvo_read_protected_block(hw_40g *hw, ulvo_protected_block *block, const u16 *image, u32 image_words)
{
    if (!block->data)
        return ULVO_ERR_PARAM;
    u32 start = 0;
    u16 pointer = 0;
    s32 status = BlockStart(hw, block, image, image_words, &start, &pointer);
    if (status)
        return status;
    if (image) {
        if ((u64)start + block->size > image_words)
            return ULVO_ERR_PARAM;
        memcpy(block->data, image + start, block->size * sizeof(u16));
        return ULVO_SUCCESS;
    }
    if (!block->size)
        return ULVO_SUCCESS;
    if ((u64)start + block->size - 1 > kLastWord)
        return ULVO_ERR_PARAM;
    u16 words = (u16)block->size;
    return ulvo_read_nvm_buffer(hw, (u16)start, &words, block->data);
}

s32 ulvo_write_protected_block(hw_40g *hw, ulvo_protected_block *block, u16 *image, u32 image_words)
{
    if (!block->data)
        return ULVO_ERR_PARAM;
    u32 start = 0;
    u16 pointer = 0;
    s32 status = BlockStart(hw, block, image, image_words, &start, &pointer);
    if (status)
        return status;
    if (block->is_pointer && pointer == kNoPointer) {
        ulvo_debug(hw, 0, "%s: Error. Cannot merge record %d", __func__, block->word);
        return ULVO_ERR_CONFIG;
    }
    if (image && (u64)start + block->size > image_words)
        return ULVO_ERR_PARAM;
    for (u32 i = 0; i < block->size; i++) {
        u16 current = 0;
        status = ReadWord(hw, nullptr, 0, start + i, &current);
        if (status)
            return status;
        u16 merged = (u16)((current & ~block->merge_mask) | (block->data[i] & block->merge_mask));
        if (image) {
            image[start + i] = merged;
        } else {
            status = __ulvo_write_nvm_word(hw, start + i, &merged);
            if (status)
                return status;
        }
    }
    return ULVO_SUCCESS;
}

s32 ulvo_read_protected_blocks(hw_40g *hw, ulvo_protected_block *blocks, u32 count, const u16 *image,
                               u32 image_words)
{
    return EachBlock(blocks, count, [&](ulvo_protected_block *block) {
        return ulvo_read_protected_block(hw, block, image, image_words);
    });
}

s32 ulvo_write_protected_blocks(hw_40g *hw, ulvo_protected_block *blocks, u32 count, u16 *image, u32 image_words)
{
    return EachBlock(blocks, count, [&](ulvo_protected_block *block) {
        return ulvo_write_protected_block(hw, block, image, image_words);
    });
}
