// Simulated DMA memory: ordinary blocks lie above 4 GiB so 32-bit truncation
// shows, while blocks for 32-bit devices come from below 4 GiB.
#include <gtest/gtest.h>

#include "sim/core/physical_memory.h"

namespace {

using zkt::sim::PhysicalMemory;

TEST(PhysicalMemoryRanges, LowBlocksStayBelowFourGiB)
{
    PhysicalMemory memory;
    const u64 high = memory.Allocate(4096);
    EXPECT_GE(high, PhysicalMemory::kFirstBusAddress);
    const u64 low = memory.Allocate(2048, 4096, 7, true);
    ASSERT_NE(low, 0u);
    EXPECT_GE(low, PhysicalMemory::kFirstLowBusAddress);
    EXPECT_LT(low + 2048, PhysicalMemory::kFirstBusAddress);
    EXPECT_EQ(memory.OwnerOf(low), 7u);
    const u32 value = 0xA5A5A5A5;
    EXPECT_TRUE(memory.Write(low + 4, &value, sizeof(value)));
    u32 back = 0;
    EXPECT_TRUE(memory.Read(low + 4, &back, sizeof(back)));
    EXPECT_EQ(back, value);
    EXPECT_TRUE(memory.Free(low));
}

} // namespace
