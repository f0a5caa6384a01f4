// Protected blocks: the EEPROM regions an image update keeps, their sizes,
// reading, merging (on the device or into an image), the signature test and
// the selection of a MAC type's table by kind.
#include "dulme_api.h"
#include "dulme_osdep.h"

namespace {

constexpr u32 kKindLengthWord = 0x200, kKindSigned = 0x1000, kKindHalfSize = 0x80;
constexpr u16 kSignature = 0x4C56;

// The word at an index, from the image (inside it, else -32) or the EEPROM.
s32 WordAt(dulme_hw *hw, u32 index, const u16 *image, u32 size, u16 *value)
{
    if (image) {
        if (index >= size)
            return DULME_ERR_BAD_ARGUMENT;
        *value = image[index];
        return DULME_OK;
    }
    return dulme_read_eeprom(hw, index, value);
}

// The first word of a record's region: the word itself, or the pointer (from
// the image or the EEPROM) plus the offset; *pointer gets the pointer read.
s32 RegionStart(dulme_hw *hw, const dulme_nvm_protected_block *block, const u16 *image, u32 size, u32 *start,
                u16 *pointer)
{
    *start = block->word;
    *pointer = 0;
    if (!block->pointer)
        return DULME_OK;
    const s32 status = WordAt(hw, block->word, image, size, pointer);
    *start = (u32)*pointer + block->offset;
    return status;
}

} // namespace

s32 dulme_get_protected_block_size_generic(dulme_hw *hw, dulme_nvm_protected_block *block, u16 *image, u32 size)
{
    DULME_TRACE();
    if (!block)
        return DULME_ERR_BAD_ARGUMENT;
    if (block->length)
        return DULME_OK;
    u16 pointer = 0;
    if (block->pointer) {
        const s32 status = WordAt(hw, block->word, image, size, &pointer);
        if (status != DULME_OK)
            return status;
        if (pointer == 0xFFFF) {
            block->length = 0;
            return DULME_OK;
        }
    }
    u16 word = 0;
    s32 status = DULME_OK;
    switch (block->kind) {
    case kKindLengthWord:
        status = WordAt(hw, pointer, image, size, &word);
        if (status == DULME_OK)
            block->length = (u32)word + 1;
        return status;
    case kKindSigned:
    case kKindHalfSize:
        status = WordAt(hw, (u32)pointer + 1, image, size, &word);
        if (status == DULME_OK)
            block->length = block->kind == kKindSigned ? word >> 9 : word >> 1;
        return status;
    default:
        return DULME_ERR_BAD_ARGUMENT;
    }
}

s32 dulme_read_eeprom_protected_block_generic(dulme_hw *hw, dulme_nvm_protected_block *block, u16 *image, u32 size)
{
    DULME_TRACE();
    if (!block || !block->buffer)
        return DULME_ERR_BAD_ARGUMENT;
    u32 start = 0;
    u16 pointer = 0;
    const s32 status = RegionStart(hw, block, image, size, &start, &pointer);
    if (status != DULME_OK)
        return status;
    if (!image)
        return dulme_read_eeprom_buffer(hw, start, block->length, block->buffer);
    if ((u64)start + block->length > size)
        return DULME_ERR_BAD_ARGUMENT;
    for (u32 i = 0; i < block->length; i++)
        block->buffer[i] = image[start + i];
    return DULME_OK;
}

s32 dulme_write_eeprom_protected_block_generic(dulme_hw *hw, dulme_nvm_protected_block *block, u16 *image,
                                               u32 size)
{
    DULME_TRACE();
    if (!block || !block->buffer)
        return DULME_ERR_BAD_ARGUMENT;
    u32 start = 0;
    u16 pointer = 0;
    const s32 found = RegionStart(hw, block, image, size, &start, &pointer);
    if (found != DULME_OK)
        return found;
    if (block->pointer && pointer == 0xFFFF) {
        DULME_DEBUG("%s: Cannot merge record %d", (int)block->word);
        return DULME_OK;
    }
    const u32 end = start + block->length;
    if (image && end > size)
        return DULME_ERR_BAD_ARGUMENT;
    for (u32 j = start; j < end; j++) {
        u16 current = 0;
        s32 status = dulme_read_eeprom(hw, j, &current);
        if (status != DULME_OK)
            return status;
        const u16 merged = (u16)((current & ~block->mask) | (block->buffer[j - start] & block->mask));
        if (image) {
            image[j] = merged;
            continue;
        }
        status = dulme_write_eeprom(hw, j, merged);
        if (status != DULME_OK)
            return status;
    }
    return DULME_OK;
}

namespace {

using BlockOp = s32 (*)(dulme_hw *, dulme_nvm_protected_block *, u16 *, u32);

s32 EachBlock(dulme_hw *hw, dulme_nvm_protected_block *blocks, u16 count, u16 *image, u32 size, BlockOp op)
{
    if (!blocks)
        return DULME_ERR_BAD_ARGUMENT;
    for (u16 i = 0; i < count; i++) {
        if (!blocks[i].buffer)
            return DULME_ERR_BAD_ARGUMENT;
    }
    for (u16 i = 0; i < count; i++) {
        const s32 status = op(hw, &blocks[i], image, size);
        if (status != DULME_OK)
            return status;
    }
    return DULME_OK;
}

} // namespace

s32 dulme_read_protected_blocks_generic(dulme_hw *hw, dulme_nvm_protected_block *blocks, u16 count, u16 *image,
                                        u32 size)
{
    DULME_TRACE();
    return EachBlock(hw, blocks, count, image, size, dulme_read_eeprom_protected_block_generic);
}

s32 dulme_write_protected_blocks_generic(dulme_hw *hw, dulme_nvm_protected_block *blocks, u16 count, u16 *image,
                                         u32 size)
{
    DULME_TRACE();
    return EachBlock(hw, blocks, count, image, size, dulme_write_eeprom_protected_block_generic);
}

s32 dulme_validate_protected_block(dulme_hw *hw, dulme_nvm_protected_block *block, u16 *image, u32 size,
                                   bool *invalid)
{
    DULME_TRACE();
    *invalid = false;
    if (block->kind != kKindSigned)
        return DULME_OK;
    u16 signature = 0;
    dulme_nvm_protected_block copy = *block;
    copy.length = 1;
    copy.buffer = &signature;
    const s32 status = dulme_read_protected_blocks(hw, &copy, 1, image, size);
    if (status != DULME_OK)
        return status;
    *invalid = signature != kSignature;
    return DULME_OK;
}

s32 dulme_get_protected_blocks_from_table(dulme_hw *hw, const dulme_nvm_protected_block *table, u16 rows,
                                          dulme_nvm_protected_block *blocks, u16 *count, u32 kinds, u16 *image,
                                          u32 size)
{
    DULME_TRACE();
    u16 found = 0;
    for (u16 i = 0; i < rows; i++) {
        dulme_nvm_protected_block row = table[i];
        if (!(row.kind & kinds))
            continue;
        if (row.pointer) {
            u16 pointer = 0;
            const s32 status = dulme_read_eeprom(hw, row.word, &pointer);
            if (status != DULME_OK)
                return status;
            if (pointer == 0xFFFF)
                continue;
        }
        bool invalid = false;
        s32 status = dulme_validate_protected_block(hw, &row, image, size, &invalid);
        if (status != DULME_OK)
            return status;
        if (invalid)
            continue;
        if (blocks) {
            if (found >= *count)
                return DULME_ERR_NO_ROOM;
            status = dulme_get_protected_block_size(hw, &row, image, size);
            blocks[found] = row;
            if (status != DULME_OK)
                return status;
        }
        found++;
    }
    *count = found;
    return DULME_OK;
}
