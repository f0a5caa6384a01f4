/* Little-endian fields of the 100-megabit command blocks and RFDs, and a
 * block image taken from the access layer's allocator for the whole-block
 * copies in and out of DMA memory. */
#ifndef ZEL_MODULE1_KZQ7X_BLOCKS_H
#define ZEL_MODULE1_KZQ7X_BLOCKS_H

#include "zel_generic.h"
#include "zel_types.h"

namespace zel::kzq7x {

inline u16 Get16(const u8 *block, u32 at)
{
    return (u16)(block[at] | block[at + 1] << 8);
}

inline void Put16(u8 *block, u32 at, u16 value)
{
    block[at] = (u8)value;
    block[at + 1] = (u8)(value >> 8);
}

inline u32 Get32(const u8 *block, u32 at)
{
    return (u32)block[at] | (u32)block[at + 1] << 8 | (u32)block[at + 2] << 16 | (u32)block[at + 3] << 24;
}

inline void Put32(u8 *block, u32 at, u32 value)
{
    for (u32 i = 0; i < 4; i++)
        block[at + i] = (u8)(value >> (8 * i));
}

// A block image of the access layer's allocator, freed on scope exit.
class Image {
public:
    explicit Image(u32 size) : data_(static_cast<u8 *>(_ZelAllocateMemory(size, __FILE__, __LINE__))) {}
    ~Image() { _ZelFreeMemory(data_, __FILE__, __LINE__); }
    Image(const Image &) = delete;
    Image &operator=(const Image &) = delete;
    u8 *get() const { return data_; }
    explicit operator bool() const { return data_ != nullptr; }

private:
    u8 *data_;
};

} // namespace zel::kzq7x

#endif
