// The transmit-buffer pool on the simulated host: DMA buffers with bus
// addresses, the kept and freed outcomes of an allocation failing part way,
// hand-out with the next-search index, reference counts per queue, resets,
// growing the pool, and the generic descriptor moves through the kernel copy.
#include <string.h>

#include "generic_family.h"

namespace zkt::test {
namespace {

class TxPoolTest : public GenericFamilyTest {
protected:
    void SetUp() override
    {
        GenericFamilyTest::SetUp();
        handle_ = Open(Gigabit());
        ASSERT_NE(handle_, nullptr);
        adapter_ = GenericFamily::Adapter(handle_);
    }
    void TearDown() override
    {
        if (adapter_)
            _ZelFreeTransmitBuffers(adapter_);
        GenericFamilyTest::TearDown();
    }
    // The DMA memory has room for exactly n more buffers of a page.
    void RoomFor(u32 buffers) { sim().memory.SetBudget(sim().memory.used() + (u64)buffers * 4096); }

    const ZEL_TX_BUFFER_ENTRY &Entry(u32 index)
    {
        return static_cast<ZEL_TX_BUFFER_ENTRY *>(adapter_->TxBufferPool.Entries)[index];
    }

    ADAPTER_HANDLE handle_ = nullptr;
    ADAPTER_STRUCTURE *adapter_ = nullptr;
};

TEST_F(TxPoolTest, BuffersAreZeroedDmaMemoryWithBusAddresses)
{
    ASSERT_EQ(_ZelAllocateTransmitBuffers(adapter_, 4, 2048, 0), ZEL_SUCCESS);
    EXPECT_EQ(adapter_->TxBufferPool.Count, 4u);
    EXPECT_EQ(adapter_->TxBufferPool.BufferSize, 2048u);
    EXPECT_EQ(_ZelGetTransmitBufferCount(adapter_), 4u);
    for (u32 i = 0; i < 4; i++) {
        const ZEL_TX_BUFFER_ENTRY &entry = Entry(i);
        ASSERT_NE(entry.VirtualAddress, nullptr);
        // What the program writes into a buffer is what the device reads at its bus address.
        const u32 pattern = 0xC0DE0000u + i;
        ZelUtoKMemcpy(entry.VirtualAddress, &pattern, 4);
        u32 seen = 0;
        ASSERT_TRUE(sim().memory.Read(entry.PhysicalAddress, &seen, 4));
        EXPECT_EQ(seen, pattern);
        u8 tail = 0xFF;
        ASSERT_TRUE(sim().memory.Read(entry.PhysicalAddress + 2047, &tail, 1));
        EXPECT_EQ(tail, 0);
    }
    const size_t blocks = sim().memory.BlockCount();
    EXPECT_EQ(_ZelFreeTransmitBuffers(adapter_), ZEL_SUCCESS);
    EXPECT_EQ(sim().memory.BlockCount(), blocks - 4);
    EXPECT_EQ(adapter_->TxBufferPool.Entries, nullptr);
    EXPECT_EQ(_ZelFreeTransmitBuffers(nullptr), ZEL_INVALID_PARAMETER);
}

TEST_F(TxPoolTest, AnAllocationFailingPartWayKeepsEightOrMoreAndFreesFewer)
{
    struct Case {
        u32 room; // buffers the DMA memory can still give
        STATUS_CODE status;
        u32 kept;
    };
    for (const Case &c : {Case{8, ZEL_ALLOCATED_LESS_THAN_REQUESTED, 8}, Case{7, ZEL_RESOURCE_ALLOCATION_FAILED, 0},
                          Case{0, ZEL_RESOURCE_ALLOCATION_FAILED, 0}}) {
        SCOPED_TRACE(c.room);
        const size_t blocks = sim().memory.BlockCount();
        RoomFor(c.room);
        EXPECT_EQ(_ZelAllocateTransmitBuffers(adapter_, 64, 4096, 0), c.status);
        sim().memory.SetBudget(512ull << 20);
        EXPECT_EQ(adapter_->TxBufferPool.Count, c.kept);
        EXPECT_EQ(adapter_->TxBufferPool.NextSearch, 0u);
        EXPECT_EQ(adapter_->TxBufferPool.BufferSize, 4096u);
        EXPECT_EQ(sim().memory.BlockCount(), blocks + c.kept);
        EXPECT_EQ(_ZelGetTransmitBufferCount(adapter_), c.kept);
        if (c.kept) {
            // The kept buffers serve; the pool stops at them.
            for (u32 i = 0; i < c.kept; i++)
                EXPECT_EQ(_ZelGetNextAvailableTransmitBuffer(adapter_, 0), i);
            EXPECT_EQ(_ZelGetNextAvailableTransmitBuffer(adapter_, 0), ZEL_NO_TRANSMIT_BUFFER);
        } else {
            EXPECT_EQ(adapter_->TxBufferPool.Entries, nullptr);
        }
        _ZelFreeTransmitBuffers(adapter_);
        EXPECT_EQ(sim().memory.BlockCount(), blocks);
    }
}

TEST_F(TxPoolTest, GrowingThePoolGetsAnArrayOfTheNewCount)
{
    ASSERT_EQ(_ZelAllocateTransmitBuffers(adapter_, 2, 1024, 0), ZEL_SUCCESS);
    const size_t blocks = sim().memory.BlockCount();
    // Without freeing first: the two-entry array must not be reused for 16.
    ASSERT_EQ(_ZelAllocateTransmitBuffers(adapter_, 16, 1024, 0), ZEL_SUCCESS);
    EXPECT_EQ(adapter_->TxBufferPool.Count, 16u);
    EXPECT_EQ(sim().memory.BlockCount(), blocks + 14); // the old buffers went back
    for (u32 i = 0; i < 16; i++)
        EXPECT_NE(Entry(i).VirtualAddress, nullptr);
    // Shrinking keeps the array and gives the old buffers back.
    ASSERT_EQ(_ZelAllocateTransmitBuffers(adapter_, 3, 1024, 0), ZEL_SUCCESS);
    EXPECT_EQ(sim().memory.BlockCount(), blocks + 1);
    EXPECT_EQ(_ZelGetTransmitBufferCount(adapter_), 3u);
}

// A count whose entry array would not fit a block size must not wrap to a
// small array that the zeroing then runs past: it is an allocation failure
// and leaves no pool behind, fresh or in place of a smaller one.
TEST_F(TxPoolTest, ACountWhoseEntryArrayDoesNotFitFailsWithNothingAllocated)
{
    static_assert(sizeof(ZEL_TX_BUFFER_ENTRY) == 24, "the counts below wrap a 24-byte entry");
    const u32 counts[] = {0x0AAAAAABu, 0x0AAAAAACu, 0x15555556u};
    for (bool had_pool : {false, true}) {
        for (u32 count : counts) {
            SCOPED_TRACE(testing::Message() << count << (had_pool ? " over a pool" : " fresh"));
            if (had_pool) {
                ASSERT_EQ(_ZelAllocateTransmitBuffers(adapter_, 4, 2048, 0), ZEL_SUCCESS);
            }
            const size_t blocks = sim().memory.BlockCount();
            EXPECT_EQ(_ZelAllocateTransmitBuffers(adapter_, count, 16, 0), ZEL_RESOURCE_ALLOCATION_FAILED);
            EXPECT_EQ(adapter_->TxBufferPool.Entries, nullptr);
            EXPECT_EQ(adapter_->TxBufferPool.Count, 0u);
            EXPECT_EQ(sim().memory.BlockCount(), blocks - (had_pool ? 4 : 0));
        }
    }
}

TEST_F(TxPoolTest, HandOutFollowsTheNextSearchIndex)
{
    ASSERT_EQ(_ZelAllocateTransmitBuffers(adapter_, 4, 256, 0), ZEL_SUCCESS);
    ASSERT_EQ(_ZelGetNextAvailableTransmitBuffer(adapter_, 0), 0u); // entry 0 busy
    adapter_->TxBufferPool.NextSearch = 0;
    EXPECT_EQ(_ZelGetNextAvailableTransmitBuffer(adapter_, 1), 1u);
    EXPECT_EQ(adapter_->TxBufferPool.NextSearch, 1u);
    EXPECT_EQ(_ZelGetNextAvailableTransmitBuffer(adapter_, 1), 2u);
    EXPECT_EQ(adapter_->TxBufferPool.NextSearch, 2u);
    EXPECT_EQ(Entry(2).Owner, 2u);
    EXPECT_EQ(Entry(2).ReferenceCount, 1u);
    // Entry 3 alone is free: a bounded count stops at its limit, and one
    // above the free buffers gives them all.
    EXPECT_EQ(_ZelGetTransmitBufferCountUpTo(adapter_, 0), 0u);
    EXPECT_EQ(_ZelGetTransmitBufferCountUpTo(adapter_, 1), 1u);
    EXPECT_EQ(_ZelGetTransmitBufferCountUpTo(adapter_, 4), 1u);
    // The search wraps; the index advances from where it started.
    EXPECT_EQ(_ZelGetNextAvailableTransmitBuffer(adapter_, 1), 3u);
    EXPECT_EQ(adapter_->TxBufferPool.NextSearch, 3u);
    EXPECT_EQ(_ZelGetNextAvailableTransmitBuffer(adapter_, 1), ZEL_NO_TRANSMIT_BUFFER);
    EXPECT_EQ(_ZelGetTransmitBufferCount(adapter_), 0u);

    EXPECT_EQ(_ZelResetAllTransmitBuffers(adapter_), ZEL_SUCCESS);
    EXPECT_EQ(_ZelGetTransmitBufferCount(adapter_), 4u);
    EXPECT_EQ(adapter_->TxBufferPool.NextSearch, 0u);
    EXPECT_EQ(Entry(3).Owner, 0u);
}

TEST_F(TxPoolTest, ReferencesBelongToTheOwningQueue)
{
    ASSERT_EQ(_ZelAllocateTransmitBuffers(adapter_, 4, 256, 0), ZEL_SUCCESS);
    const u32 taken = _ZelGetNextAvailableTransmitBuffer(adapter_, 2);
    ASSERT_EQ(taken, 0u);

    u32 index = taken;
    EXPECT_EQ(_ZelReleaseTransmitBufferAt(adapter_, &index, 1), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(index, taken);
    EXPECT_EQ(Entry(0).ReferenceCount, 1u);
    EXPECT_EQ(_ZelIncrementTransmitBufferReferenceAt(adapter_, taken, 1), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(_ZelIncrementTransmitBufferReferenceAt(adapter_, 4, 2), ZEL_INVALID_PARAMETER);

    ASSERT_EQ(_ZelIncrementTransmitBufferReferenceAt(adapter_, taken, 2), ZEL_SUCCESS);
    EXPECT_EQ(_ZelReleaseTransmitBufferAt(adapter_, &index, 2), ZEL_SUCCESS);
    EXPECT_EQ(index, ZEL_NO_TRANSMIT_BUFFER);
    EXPECT_EQ(Entry(0).Owner, 3u);
    index = taken;
    EXPECT_EQ(_ZelReleaseTransmitBufferAt(adapter_, &index, 2), ZEL_SUCCESS);
    EXPECT_EQ(Entry(0).Owner, 0u);
    EXPECT_EQ(Entry(0).ReferenceCount, 0u);
    index = taken;
    EXPECT_EQ(_ZelReleaseTransmitBufferAt(adapter_, &index, 2), ZEL_INVALID_PARAMETER);
    u32 past = 9;
    EXPECT_EQ(_ZelReleaseTransmitBufferAt(adapter_, &past, 2), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(_ZelReleaseTransmitBufferAt(adapter_, nullptr, 2), ZEL_INVALID_PARAMETER);
}

TEST_F(TxPoolTest, AnEmptyPoolAnswersItsNeutralValues)
{
    EXPECT_EQ(_ZelResetAllTransmitBuffers(adapter_), ZEL_ADAPTER_START_REQUIRED);
    EXPECT_EQ(_ZelGetNextAvailableTransmitBuffer(adapter_, 0), ZEL_NO_TRANSMIT_BUFFER);
    EXPECT_EQ(_ZelGetTransmitBufferCount(adapter_), 0u);
    u32 index = 0;
    EXPECT_EQ(_ZelReleaseTransmitBufferAt(adapter_, &index, 0), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(_ZelAllocateTransmitBuffers(adapter_, 0, 256, 0), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(_ZelAllocateTransmitBuffers(nullptr, 4, 256, 0), ZEL_INVALID_PARAMETER);
}

TEST_F(TxPoolTest, DescriptorsMoveThroughTheKernelCopyAndPrintByType)
{
    u64 ring_physical = 0;
    auto *ring = static_cast<u8 *>(ZelAllocateDeviceDmaMemory(handle_, 64, 0, &ring_physical));
    ASSERT_NE(ring, nullptr);
    ASSERT_EQ(ZelCanMapMemoryToUserSpace(), 0); // the simulated driver cannot map into the process

    struct Case {
        u32 type;
        u32 bytes;
    };
    for (const Case &c : {Case{0, 16}, Case{3, 16}, Case{4, 32}}) {
        SCOPED_TRACE(c.type);
        ZelKMemset(ring, 0, 64);
        ZEL_DESCRIPTOR image = {};
        for (u32 i = 0; i < 8; i++)
            image.Dword[i] = 0x11111111u * (i + 1);
        _ZelReturnGenericDescriptor(ring, &image, c.type, 1);
        u8 device[64] = {};
        ASSERT_TRUE(sim().memory.Read(ring_physical, device, 64));
        EXPECT_EQ(memcmp(device, &image, c.bytes), 0);
        EXPECT_EQ(device[c.bytes], 0); // nothing past the descriptor's size

        ZEL_DESCRIPTOR back = {};
        EXPECT_EQ(_ZelFetchGenericDescriptor(ring, &back, c.type, 1), &back);
        EXPECT_EQ(memcmp(&back, &image, c.bytes), 0);
    }
    EXPECT_EQ(_ZelSwapGenericDescriptor(nullptr, 0), nullptr);

    ZEL_DESCRIPTOR image = {{1, 2, 3, 4, 5, 6, 7, 8}};
    const std::string small = DebugOutput(ZEL_DEBUG_TXRX_LOOP, [&] { _ZelDebugPrintDescriptor(&image, 1); });
    EXPECT_NE(small.find(" LowPart.LowDword:\t00000001 LowPart.HighDword:\t00000002\n"), std::string::npos);
    EXPECT_NE(small.find(" HighPart.LowDword:\t00000003 HighPart.HighDword:\t00000004\n"), std::string::npos);
    const std::string large = DebugOutput(ZEL_DEBUG_TXRX_LOOP, [&] { _ZelDebugPrintDescriptor(&image, 4); });
    EXPECT_NE(large.find(" PartFour.LowDword:\t00000007 PartFour.HighDword:\t00000008\n"), std::string::npos);
    ZelFreeDeviceDmaMemory(handle_, ring);
}

} // namespace
} // namespace zkt::test
