// The gigabit module's open when memory runs out: each block the open asks
// for, refused in turn, fails the open with the allocation status, and a
// failed open leaves nothing behind that keeps the next open from working.
#include "kzq6x_test_support.h"
#include "sim/core/heap_shortage.h"
#include "zel_generic.h"
#include "zel_txrx_calls.h"

namespace zkt::test {
namespace {

using namespace zel::module0;

using GbeOpenFailures = GbeAdapterTest;

TEST_F(GbeOpenFailures, EachRefusedBlockFailsTheOpenAndTheNextOpenWorks)
{
    ASSERT_EQ(Open(), ZEL_SUCCESS);
    const u32 tx_queues = PrivateOf(&adapter())->TxQueueCount;
    const u32 rx_queues = PrivateOf(&adapter())->RxQueueCount;
    Release();
    const struct {
        const char *name;
        u32 size;
    } cases[] = {
        {"private block", (u32)sizeof(KZQ6X_PRIVATE)},
        {"transmit queue records", tx_queues * (u32)sizeof(TX_QUEUE_CONTROL)},
        {"receive queue records", rx_queues * (u32)sizeof(RX_QUEUE_CONTROL)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        {
            zkt::sim::HeapShortage shortage(c.size);
            EXPECT_EQ(Open(), ZEL_RESOURCE_ALLOCATION_FAILED);
            EXPECT_GE(shortage.refused(), 1u);
        }
        EXPECT_EQ(handle_, nullptr) << "no handle for a failed open";
        handle_ = nullptr;
        ASSERT_EQ(Open(), ZEL_SUCCESS);
        Release();
    }
}

// A start whose rings cannot get their DMA memory fails with that status and
// leaves the adapter stopped; what the transmit side already took is given
// back by the release, and a later start works.
TEST_F(GbeOpenFailures, StartWithoutRingMemoryStaysStopped)
{
    const size_t blocks = sim().memory.BlockCount();
    ASSERT_EQ(Open(KZQ6X_FLAG_TXRX), ZEL_SUCCESS);
    const size_t opened = sim().memory.BlockCount();
    ASSERT_EQ(ZelStartAdapter(handle_), ZEL_SUCCESS);
    const size_t tx_and_rx = sim().memory.BlockCount() - opened;
    ASSERT_EQ(ZelStopAdapter(handle_), ZEL_SUCCESS);
    Release();
    ASSERT_EQ(sim().memory.BlockCount(), blocks);
    ASSERT_GE(tx_and_rx, 2u);
    const struct {
        const char *name;
        u32 spared; // DMA blocks let through before the refusal
    } cases[] = {
        {"transmit side", 0},
        {"receive side", (u32)tx_and_rx - 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Open(KZQ6X_FLAG_TXRX), ZEL_SUCCESS);
        model().injected_faults().RefuseAllocations(1, c.spared);
        EXPECT_NE(ZelStartAdapter(handle_), ZEL_SUCCESS);
        EXPECT_EQ(Stopped(&adapter()), 1) << "not started";
        model().injected_faults().Clear();
        EXPECT_EQ(ZelStartAdapter(handle_), ZEL_SUCCESS);
        Release();
        EXPECT_EQ(sim().memory.BlockCount(), blocks) << "every ring block given back";
    }
}

// Every ring block the start asks for, refused in turn, fails the start: a
// ring of an early transmit queue that gets no memory is not hidden by the
// later queues that get theirs, and the adapter stays stopped with nothing
// kept that the release does not give back. (The transmit-buffer pool is made
// first, so that only ring blocks are counted.)
TEST_F(GbeOpenFailures, EveryRefusedRingBlockFailsTheStart)
{
    const size_t blocks = sim().memory.BlockCount();
    ASSERT_EQ(Open(KZQ6X_FLAG_TXRX), ZEL_SUCCESS);
    const KZQ6X_PRIVATE &block = *PrivateOf(&adapter());
    ASSERT_GE(block.TxQueueCount, 2u) << "the port needs more than one transmit queue";
    const u32 per_tx_queue = CodeOf(&adapter()) >= 61 ? 2 : 1; // ring, head write-back area
    const u32 ring_blocks = block.TxQueueCount * per_tx_queue + 1 + 64; // receive queue 0: ring and buffers
    Release();
    for (u32 spared = 0; spared < ring_blocks; spared++) {
        SCOPED_TRACE(testing::Message() << "refused ring block " << spared);
        ASSERT_EQ(Open(KZQ6X_FLAG_TXRX), ZEL_SUCCESS);
        ASSERT_EQ(_ZelAllocateTransmitBuffers(&adapter(), 64, 2048, 0), ZEL_SUCCESS);
        model().injected_faults().RefuseAllocations(1, spared);
        EXPECT_EQ(ZelStartAdapter(handle_), ZEL_RESOURCE_ALLOCATION_FAILED);
        EXPECT_EQ(Stopped(&adapter()), 1) << "not started";
        model().injected_faults().Clear();
        Release();
        EXPECT_EQ(sim().memory.BlockCount(), blocks) << "every ring block given back";
    }
}
// A receive queue first selected when its ring or one of its buffers gets no
// memory answers the allocation failure and is left with nothing allocated;
// selecting it again later builds it.
TEST_F(GbeOpenFailures, SelectingAReceiveQueueWithoutMemoryAnswersTheFailure)
{
    const size_t blocks = sim().memory.BlockCount();
    ASSERT_EQ(Open(KZQ6X_FLAG_TXRX), ZEL_SUCCESS);
    ASSERT_EQ(ZelStartAdapter(handle_), ZEL_SUCCESS);
    const RX_QUEUE_CONTROL &queue = PrivateOf(&adapter())->RxQueues[1];
    ASSERT_GE(PrivateOf(&adapter())->RxQueueCount, 2u);
    const struct {
        const char *name;
        u32 spared;
    } cases[] = {{"ring", 0}, {"first buffer", 1}, {"last buffer", 16}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        model().injected_faults().RefuseAllocations(1, c.spared);
        EXPECT_EQ(ZelSetCurrentRxQueue(handle_, 1), ZEL_RESOURCE_ALLOCATION_FAILED);
        EXPECT_EQ(queue.Ring, nullptr);
        EXPECT_EQ(queue.Buffers, nullptr);
        EXPECT_EQ(queue.BufferCount, 0u);
        model().injected_faults().Clear();
    }
    EXPECT_EQ(ZelSetCurrentRxQueue(handle_, 1), ZEL_SUCCESS);
    EXPECT_NE(queue.Ring, nullptr);
    EXPECT_EQ(queue.BufferCount, 16u);
    Release();
    EXPECT_EQ(sim().memory.BlockCount(), blocks);
}

// A queue first selected whose ring base the device did not take is not a
// queue ready for traffic: the selection answers the failed register write
// (it once answered success, and the frames then went to a ring the device
// never knew) and gives the ring up, so that the next selection lays it
// again, and a transmit queue is not enabled over it.
TEST_F(GbeOpenFailures, AQueueWhoseRingTheDeviceDidNotTakeIsLaidAgainNextTime)
{
    ASSERT_EQ(Open(KZQ6X_FLAG_TXRX), ZEL_SUCCESS);
    ASSERT_EQ(ZelStartAdapter(handle_), ZEL_SUCCESS);
    KZQ6X_PRIVATE *block = PrivateOf(&adapter());
    ASSERT_GE(block->TxQueueCount, 2u);
    ASSERT_GE(block->RxQueueCount, 2u);
    const struct {
        const char *name;
        bool transmit;
    } cases[] = {{"receive queue 1", false}, {"transmit queue 1", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.transmit) {
            ASSERT_EQ(_ZelKzq6xFreeTransmitResourcesPerQueue(handle_, &block->TxQueues[1]), ZEL_SUCCESS);
        }
        const u32 base = c.transmit ? TxBlock(1) : RxBlock(1);
        const auto select = [&] { return c.transmit ? ZelSetCurrentTxQueue(handle_, 1) : ZelSetCurrentRxQueue(handle_, 1); };
        const auto ring = [&] { return c.transmit ? block->TxQueues[1].Ring : block->RxQueues[1].Ring; };
        auto &faults = model().injected_faults();
        faults.FailRegisters(0, base, base + 3, zkt::sim::Faults::Access::Write);
        regs().Poke(base, 0);
        EXPECT_NE(select(), ZEL_SUCCESS);
        EXPECT_EQ(faults.RegisterFaultsLeft(0, base), 0u) << "the fault was not reached";
        EXPECT_EQ(ring(), nullptr) << "the ring is given up";
        if (c.transmit) {
            EXPECT_EQ(ZelIsQueueEnabled(handle_, 1, 1), 0) << "no queue enabled without its ring";
        }
        faults.Clear();
        ASSERT_EQ(select(), ZEL_SUCCESS);
        ASSERT_NE(ring(), nullptr);
        const u64 physical =
            c.transmit ? block->TxQueues[1].RingPhysicalAddress : block->RxQueues[1].RingPhysicalAddress;
        EXPECT_EQ(regs().Peek(base), (u32)physical) << "laid the second time";
    }
    Release();
}

// The start's ring set-up answers a ring the device did not take (it once
// answered success over it, and the start went on with a queue that had
// no ring in the device); with every write made it answers success.
TEST_F(GbeOpenFailures, TheRingSetUpAnswersARingTheDeviceDidNotTake)
{
    ASSERT_EQ(Open(KZQ6X_FLAG_TXRX), ZEL_SUCCESS);
    ASSERT_EQ(ZelStartAdapter(handle_), ZEL_SUCCESS);
    ASSERT_EQ(_ZelKzq6xSetupTxRxResources(handle_), ZEL_SUCCESS);
    for (const u32 base : {RxBlock(0), TxBlock(0)}) {
        SCOPED_TRACE(base);
        auto &faults = model().injected_faults();
        faults.FailRegisters(0, base, base + 3, zkt::sim::Faults::Access::Write);
        EXPECT_NE(_ZelKzq6xSetupTxRxResources(handle_), ZEL_SUCCESS);
        EXPECT_EQ(faults.RegisterFaultsLeft(0, base), 0u) << "the fault was not reached";
        faults.Clear();
    }
    Release();
}

} // namespace
} // namespace zkt::test
