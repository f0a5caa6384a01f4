// Rings of the gigabit module on the simulated port: sizes and defaults, the
// ring registers after start, queues built on first selection, freeing,
// descriptor types, resource methods and bad queue numbers.
#include <functional>

#include "queue_test_support.h"

namespace zkt::test {
namespace {

using namespace zel::module0;

TEST_F(QueueTest, StartLaysTheDefaultRings)
{
    ASSERT_EQ(Open(0x80000000u), ZEL_SUCCESS);
    ASSERT_EQ(ZelStartAdapter(handle_), ZEL_SUCCESS);
    ASSERT_EQ(ZelGetTxQueueCount(handle_), 4u);
    // The adapter-wide allocation: 32 descriptors on transmit queue 0, 8 on the others.
    for (u32 q = 0; q < 4; q++) {
        SCOPED_TRACE(q);
        const TX_QUEUE_CONTROL &t = tx(q);
        ASSERT_NE(t.Ring, nullptr);
        EXPECT_EQ(t.DescriptorCount, q == 0 ? 32u : 8u);
        EXPECT_EQ(t.RingPhysicalAddress % 4096, 0u);
        EXPECT_EQ(regs().Peek(TxBlock(q)), (u32)t.RingPhysicalAddress);
        EXPECT_EQ(regs().Peek(TxBlock(q) + 4), (u32)(t.RingPhysicalAddress >> 32));
        EXPECT_EQ(regs().Peek(TxBlock(q) + 8), t.DescriptorCount * 16);
        EXPECT_EQ(t.HeadRegister, TxBlock(q) + 0x10);
        EXPECT_EQ(t.TailRegister, TxBlock(q) + 0x18);
        EXPECT_NE(t.HeadWriteBack, nullptr) << "code 61 has head write-back areas";
        for (u32 i = 0; i < t.DescriptorCount; i++)
            EXPECT_EQ(t.BufferIndexes[i], ZEL_NO_TRANSMIT_BUFFER);
    }
    // Receive: queue 0 only, 64 descriptors, all but one given to the hardware.
    const RX_QUEUE_CONTROL &r = rx(0);
    ASSERT_NE(r.Ring, nullptr);
    EXPECT_EQ(r.DescriptorCount, 64u);
    EXPECT_EQ(r.BufferCount, 64u);
    EXPECT_EQ(regs().Peek(0x2818), 63u);
    EXPECT_EQ(regs().Peek(0x2810), 0u);
    EXPECT_NE(regs().Peek(0x2828) & (1u << 25), 0u) << "the queue is enabled";
    EXPECT_EQ(regs().Peek(0x280C) & 0x7F, 16u) << "16 KiB buffers in SRRCTL";
    EXPECT_NE(regs().Peek(0x280C) & (1u << 31), 0u) << "drop when no descriptor";
    EXPECT_EQ(rx(1).Ring, nullptr);
    EXPECT_EQ(adapter().TxBufferPool.Count, 64u);
    EXPECT_EQ(adapter().TxBufferPool.BufferSize, 16384u);
    // Receive defaults: strip CRC, long packets.
    EXPECT_EQ(regs().Peek(kRctl) & ((1u << 26) | (1u << 5)), (1u << 26) | (1u << 5));
    // Transmit defaults: pad, collision threshold and distance; copper gap.
    EXPECT_EQ(regs().Peek(kTctl) & 0x3F0F8u, 0x3F0F8u);
    EXPECT_EQ(regs().Peek(0x0410), 0x00602008u);
}

TEST_F(QueueTest, RequestedCountsAreRoundedUpToEight)
{
    ASSERT_EQ(Open(0x80000000u), ZEL_SUCCESS);
    ASSERT_EQ(ZelStartAdapter(handle_), ZEL_SUCCESS);
    struct Case {
        u32 requested;
        u32 transmit; // a transmit queue's ring
        u32 receive;  // receive queue 2's ring
    };
    const Case cases[] = {
        {30, 32, 32}, {8, 8, 8}, {1, 8, 8}, {0, 64, 16}, {0xFFFFFFFFu, 64, 16}, {65, 72, 72},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.requested);
        ASSERT_EQ(_ZelKzq6xFreeTransmitResourcesPerQueue(handle_, &tx(1)), ZEL_SUCCESS);
        EXPECT_EQ(tx(1).Ring, nullptr);
        ASSERT_EQ(_ZelKzq6xAllocateTransmitResourcesPerQueue(handle_, c.requested, 0, &tx(1)), ZEL_SUCCESS);
        EXPECT_EQ(tx(1).DescriptorCount, c.transmit);
        ASSERT_EQ(ZelReleaseReceiveResourcesPerQueue(handle_, 2), ZEL_SUCCESS);
        EXPECT_EQ(rx(2).Ring, nullptr);
        EXPECT_EQ(rx(2).BufferCount, 0u);
        ASSERT_EQ(_ZelKzq6xAllocateReceiveResourcesPerQueue(handle_, c.requested, 0, 2), ZEL_SUCCESS);
        EXPECT_EQ(rx(2).DescriptorCount, c.receive);
        EXPECT_EQ(rx(2).BufferCount, c.receive);
        for (u32 j = 0; j < rx(2).BufferCount; j++)
            EXPECT_NE(rx(2).Buffers[j], nullptr);
    }
    // An existing ring keeps its size: allocation does not resize.
    ASSERT_EQ(_ZelKzq6xAllocateTransmitResourcesPerQueue(handle_, 200, 0, &tx(1)), ZEL_SUCCESS);
    EXPECT_EQ(tx(1).DescriptorCount, 72u);
}

TEST_F(QueueTest, SelectingAQueueBuildsItsRing)
{
    ASSERT_EQ(Open(0x80000000u), ZEL_SUCCESS);
    ASSERT_EQ(ZelStartAdapter(handle_), ZEL_SUCCESS);
    ASSERT_EQ(rx(2).Ring, nullptr);
    ASSERT_EQ(ZelSetCurrentRxQueue(handle_, 2), ZEL_SUCCESS);
    EXPECT_EQ(ZelGetCurrentRxQueue(handle_), 2u);
    ASSERT_NE(rx(2).Ring, nullptr);
    EXPECT_EQ(rx(2).DescriptorCount, 16u);
    EXPECT_EQ(regs().Peek(RxBlock(2) + 0x18), 15u);
    EXPECT_EQ(regs().Peek(RxBlock(2)), (u32)rx(2).RingPhysicalAddress);
    u32 amount = 0;
    ASSERT_EQ(ZelGetRxResourceAllocationAmount(handle_, &amount), ZEL_SUCCESS);
    EXPECT_EQ(amount, 16u);
    // Transmit selection enables the queue in hardware.
    regs().Poke(TxBlock(3) + 0x28, 0);
    ASSERT_EQ(ZelSetCurrentTxQueue(handle_, 3), ZEL_SUCCESS);
    EXPECT_NE(regs().Peek(TxBlock(3) + 0x28) & (1u << 25), 0u);
    EXPECT_EQ(ZelIsQueueEnabled(handle_, 3, 1), 1);
    // Queue numbers past the count.
    EXPECT_EQ(ZelSetCurrentTxQueue(handle_, 4), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelSetCurrentRxQueue(handle_, 4), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelGetCurrentRxQueue(handle_), 2u) << "a refused selection changes nothing";
    TX_QUEUE_CONTROL copy = {};
    EXPECT_EQ(ZelGetTxControlStructureForQueue(handle_, 4, &copy), ZEL_INVALID_PARAMETER);
    ASSERT_EQ(ZelGetTxControlStructureForQueue(handle_, 3, &copy), ZEL_SUCCESS);
    EXPECT_EQ(copy.Ring, tx(3).Ring);
    // Disabling a receive queue clears its enable bit.
    ASSERT_EQ(ZelDisableRxQueue(handle_, 2), ZEL_SUCCESS);
    EXPECT_EQ(ZelIsQueueEnabled(handle_, 2, 0), 0);
    EXPECT_EQ(ZelDisableRxQueue(handle_, 4), ZEL_INVALID_PARAMETER);
}

TEST_F(QueueTest, FreeingTwiceIsHarmlessAndReleaseFreesEverything)
{
    ASSERT_EQ(Open(0x80000000u), ZEL_SUCCESS);
    ASSERT_EQ(ZelStartAdapter(handle_), ZEL_SUCCESS);
    auto &memory = sim().memory;
    const size_t with_rings = memory.BlockCount();
    ASSERT_EQ(ZelFreeTransmitResources(handle_), ZEL_SUCCESS);
    ASSERT_EQ(ZelFreeTransmitResources(handle_), ZEL_SUCCESS);
    EXPECT_EQ(tx(0).Ring, nullptr);
    EXPECT_EQ(tx(0).HeadWriteBack, nullptr);
    EXPECT_EQ(adapter().TxBufferPool.Count, 0u);
    ASSERT_EQ(ZelFreeReceiveResources(handle_), ZEL_SUCCESS);
    ASSERT_EQ(ZelFreeReceiveResources(handle_), ZEL_SUCCESS);
    // 4 rings, 4 write-back areas, 64 pool buffers, 1 receive ring, 64 receive buffers.
    EXPECT_EQ(with_rings - memory.BlockCount(), 4u + 4u + 64u + 1u + 64u);
    // Without rings the data path answers "resource unavailable", nothing written.
    std::vector<u8> frame = Frame(64, 1);
    EXPECT_EQ(ZelTransmitData(handle_, frame.data(), 64, nullptr), ZEL_RESOURCE_UNAVAILABLE);
    u32 size = 64;
    EXPECT_EQ(ZelReceiveData(handle_, frame.data(), &size, nullptr), ZEL_RESOURCE_UNAVAILABLE);
    // Start again lays new rings; release gives every block back.
    ASSERT_EQ(ZelStopAdapter(handle_), ZEL_SUCCESS);
    ASSERT_EQ(ZelAllocateTransmitResources(handle_, 0xFFFFFFFFu, 0), ZEL_SUCCESS);
    ASSERT_EQ(ZelAllocateReceiveResources(handle_, 0xFFFFFFFFu, 0), ZEL_SUCCESS);
    EXPECT_EQ(memory.BlockCount(), with_rings);
    Release();
    EXPECT_LT(memory.BlockCount(), with_rings - 100);
}

// A descriptor or buffer count whose ring or arrays would not fit a block
// size must not wrap to small blocks that the allocation then fills past the
// end: the port answers an allocation failure and keeps no ring for it.
TEST_F(QueueTest, CountsBeyondAnyBlockSizeFailWithNothingLaid)
{
    struct Road {
        const char *name;
        std::function<STATUS_CODE()> allocate;
        bool receive, pool;
    } roads[] = {
        {"transmit pool entries",
         [this] { return ZelAllocateTransmitResources(handle_, 0x0AAAAAABu, 0); }, false, true},
        // The pool is in place, so only the ring and its buffer indexes are sized by the count.
        {"transmit ring and indexes",
         [this] {
             _ZelAllocateTransmitBuffers(&adapter(), 8, 2048, 0);
             return _ZelKzq6xAllocateTransmitResourcesPerQueue(handle_, 0x40000008u, 0, &tx(0));
         },
         false, false},
        {"receive ring and buffer arrays",
         [this] { return ZelAllocateReceiveResources(handle_, 0x20000008u, 0); }, true, false},
    };
    for (const Road &road : roads) {
        SCOPED_TRACE(road.name);
        ASSERT_EQ(Open(0x80000000u), ZEL_SUCCESS);
        ASSERT_EQ(ZelStartAdapter(handle_), ZEL_SUCCESS);
        ASSERT_EQ(ZelStopAdapter(handle_), ZEL_SUCCESS);
        ASSERT_EQ(ZelFreeTransmitResources(handle_), ZEL_SUCCESS);
        ASSERT_EQ(_ZelFreeTransmitBuffers(&adapter()), ZEL_SUCCESS);
        ASSERT_EQ(ZelFreeReceiveResources(handle_), ZEL_SUCCESS);
        EXPECT_EQ(road.allocate(), ZEL_RESOURCE_ALLOCATION_FAILED);
        if (road.receive) {
            EXPECT_EQ(rx(0).Ring, nullptr);
            EXPECT_EQ(rx(0).Buffers, nullptr);
        } else {
            EXPECT_EQ(tx(0).Ring, nullptr);
            EXPECT_EQ(tx(0).BufferIndexes, nullptr);
        }
        // A count refused at the queue is not kept as the queue's: the
        // library sizes its packet loops by the allocation amount, and a
        // billion descriptors no ring holds would have it load packets for
        // ever.
        if (!road.pool) {
            u32 amount = 0xFFFFFFFFu;
            EXPECT_EQ(road.receive ? ZelGetRxResourceAllocationAmount(handle_, &amount)
                                   : ZelGetTxResourceAllocationAmount(handle_, &amount),
                      ZEL_SUCCESS);
            EXPECT_EQ(amount, 0u);
        }
        if (road.pool) {
            EXPECT_EQ(adapter().TxBufferPool.Entries, nullptr);
        }
        Release();
    }
}

TEST_F(QueueTest, DescriptorTypesAndResourceMethods)
{
    ASSERT_EQ(Open(0x80000000u), ZEL_SUCCESS);
    ASSERT_EQ(ZelStartAdapter(handle_), ZEL_SUCCESS);
    EXPECT_EQ(ZelGetTxDescriptorType(handle_), 0u);
    EXPECT_EQ(ZelSetTxDescriptorType(handle_, 2), ZEL_INVALID_PARAMETER);
    ASSERT_EQ(ZelSetTxDescriptorType(handle_, 1), ZEL_SUCCESS);
    for (u32 q = 0; q < 4; q++)
        EXPECT_EQ(tx(q).DescriptorType, 1u);
    // The receive type rewrites SRRCTL of the queues with rings; the same type again writes nothing.
    ASSERT_EQ(ZelSetRxDescriptorType(handle_, 1), ZEL_SUCCESS);
    EXPECT_EQ((regs().Peek(0x280C) >> 25) & 3u, 1u);
    regs().Poke(0x280C, 0x12345678u);
    ASSERT_EQ(ZelSetRxDescriptorType(handle_, 1), ZEL_SUCCESS);
    EXPECT_EQ(regs().Peek(0x280C), 0x12345678u);
    EXPECT_EQ(ZelGetRxDescriptorType(handle_), 1u);

    struct Case {
        u32 method;
        u8 transmit;
        STATUS_CODE status;
    };
    const Case cases[] = {
        {0, 1, ZEL_SUCCESS}, {1, 1, ZEL_SUCCESS}, {2, 0, ZEL_SUCCESS}, {4, 1, ZEL_SUCCESS},
        {4, 0, ZEL_INVALID_PARAMETER}, {3, 1, ZEL_INVALID_PARAMETER}, {8, 0, ZEL_INVALID_PARAMETER},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.method);
        const u32 before = ZelGetCurrentResourceMethod(handle_, c.transmit);
        EXPECT_EQ(ZelSetResourceCalculationMethod(handle_, c.method, c.transmit), c.status);
        EXPECT_EQ(ZelGetCurrentResourceMethod(handle_, c.transmit), c.status == ZEL_SUCCESS ? c.method : before);
    }
    EXPECT_EQ(ZelGetSupportedResourceMethods(handle_, 1), 7u);
    EXPECT_EQ(ZelGetSupportedResourceMethods(handle_, 0), 3u);
}

} // namespace
} // namespace zkt::test
