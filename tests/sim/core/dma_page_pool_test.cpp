// The DMA blocks' storage: pages of their own mappings, given back to the
// system as a block is freed, zero when used again, and a refused mapping
// refused like a spent budget.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>
#if !defined(_WIN32)
#include <sys/mman.h>
#endif

#include "sim/core/address_sanitizer.h"
#include "sim/core/physical_memory.h"

namespace {

using zkt::sim::DmaPagePool;
using zkt::sim::PhysicalMemory;

constexpr u64 kPage = 4096;
// Past the largest block carved from a chunk: it has a mapping of its own.
constexpr u64 kOwnMappingBlock = (DmaPagePool::kLargestCarved + 1) * kPage;

bool AllZero(const u8 *bytes, u64 length)
{
    for (u64 i = 0; i < length; i++) {
        if (bytes[i] != 0)
            return false;
    }
    return true;
}

#if !defined(_WIN32)
// Pages of [start, start + length) the process holds in memory; a range no
// longer mapped holds none.
u64 ResidentPages(const u8 *start, u64 length)
{
    std::vector<unsigned char> resident(length / kPage);
    if (mincore((void *)start, length, resident.data()) != 0)
        return 0;
    u64 count = 0;
    for (unsigned char page : resident)
        count += page & 1;
    return count;
}
#endif

// A freed block's pages go back to the kernel: a heap block's would stay
// with the process, where page-aligned blocks among small allocations broke
// the heap up for good. A block that reuses them reads zero, so the storage
// is no longer cleared as a block is taken.
TEST(DmaStorage, FreedBlocksGiveTheirPagesBackAndReadZeroWhenReused)
{
    const struct {
        const char *name;
        u64 size;
    } cases[] = {{"carved from a chunk", 3 * kPage - 100}, {"mapping of its own", kOwnMappingBlock}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PhysicalMemory memory;
        const u64 neighbour = memory.Allocate(kPage); // keeps the chunk in use
        const u64 block = memory.Allocate(c.size);
        ASSERT_NE(block, 0u);
        u8 *storage = memory.Resolve(block, c.size);
        ASSERT_NE(storage, nullptr);
        EXPECT_TRUE(AllZero(storage, c.size));
        memset(storage, 0xA5, c.size);
        const u64 pages = (c.size + kPage - 1) / kPage;
#if !defined(_WIN32)
        EXPECT_EQ(ResidentPages(storage, pages * kPage), pages);
#endif
        const size_t mappings = memory.mappings();
        ASSERT_TRUE(memory.Free(block));
#if !defined(_WIN32)
        EXPECT_EQ(ResidentPages(storage, pages * kPage), 0u) << "pages kept after the free";
#endif
        EXPECT_EQ(memory.mappings(), c.size == kOwnMappingBlock ? mappings - 1 : mappings);
        const u64 again = memory.Allocate(c.size);
        ASSERT_NE(again, 0u);
        EXPECT_TRUE(AllZero(memory.Resolve(again, c.size), c.size)) << "a reused block kept old bytes";
        EXPECT_EQ(memory.used(), kPage + pages * kPage);
        EXPECT_TRUE(memory.Free(again));
        EXPECT_TRUE(memory.Free(neighbour));
        EXPECT_EQ(memory.used(), 0u);
    }
}

// Blocks pack into the chunks, an empty chunk other than the last goes, and
// many small blocks take few mappings.
TEST(DmaStorage, SmallBlocksShareChunksThatGoWhenEmpty)
{
    PhysicalMemory memory;
    const u64 per_chunk = DmaPagePool::kChunkPages;
    std::vector<u64> blocks;
    for (u64 i = 0; i < 2 * per_chunk; i++) {
        blocks.push_back(memory.Allocate(2048));
        ASSERT_NE(blocks.back(), 0u);
    }
    EXPECT_EQ(memory.mappings(), 2u);
    for (u64 i = 0; i < per_chunk; i++)
        EXPECT_TRUE(memory.Free(blocks[i]));
    EXPECT_EQ(memory.mappings(), 1u);
    for (u64 i = per_chunk; i < 2 * per_chunk; i++)
        EXPECT_TRUE(memory.Free(blocks[i]));
    EXPECT_EQ(memory.mappings(), 1u) << "the last chunk stays";
    EXPECT_EQ(memory.BlockCount(), 0u);
}

// A block whose storage needs a mapping past the limit (or one the system
// refuses) is refused as one past the budget is: no block, nothing counted,
// and the blocks that fit in the chunks held still come.
TEST(DmaStorage, AMappingPastTheLimitIsRefusedLikeASpentBudget)
{
    PhysicalMemory memory;
    const u64 first = memory.Allocate(kPage);
    ASSERT_NE(first, 0u);
    memory.SetMappingLimit(memory.mappings());
    const u64 used = memory.used();
    EXPECT_EQ(memory.Allocate(kOwnMappingBlock), 0u);
    EXPECT_EQ(memory.used(), used);
    EXPECT_EQ(memory.BlockCount(), 1u);
    // The rest of the first chunk, then no more.
    std::vector<u64> blocks;
    for (u64 i = 1; i < DmaPagePool::kChunkPages; i++) {
        blocks.push_back(memory.Allocate(kPage));
        ASSERT_NE(blocks.back(), 0u) << i;
    }
    EXPECT_EQ(memory.Allocate(kPage), 0u);
    EXPECT_EQ(memory.BlockCount(), DmaPagePool::kChunkPages);
    // A freed block makes room again.
    EXPECT_TRUE(memory.Free(blocks.back()));
    EXPECT_NE(memory.Allocate(kPage), 0u);
    memory.SetMappingLimit(DmaPagePool::kDefaultMappingLimit);
    const u64 big = memory.Allocate(kOwnMappingBlock);
    EXPECT_NE(big, 0u);
    EXPECT_TRUE(memory.Free(big));
}

#if defined(ZKT_ADDRESS_SANITIZER)
// Storage is not the heap, so the sanitizer's own check of freed blocks no
// longer covers it: the pool marks a freed block's pages, and a model or a
// driver that touches them is still caught.
TEST(DmaStorageDeathTest, TouchingAFreedBlockIsCaught)
{
    PhysicalMemory memory;
    const u64 neighbour = memory.Allocate(kPage);
    const u64 block = memory.Allocate(kPage);
    volatile u8 *storage = memory.Resolve(block, 1);
    ASSERT_TRUE(memory.Free(block));
    EXPECT_DEATH(storage[0] = 1, "use-after-poison");
    EXPECT_TRUE(memory.Free(neighbour));
}
#endif

} // namespace
