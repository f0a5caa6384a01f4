// The statistics block (layout, accumulation, short buffers, clearing), the
// packet buffer and descriptor caches through the FIFO calls, and the receive
// filters and units.
#include "queue_test_support.h"
#include "zel_generic.h"

namespace zkt::test {
namespace {

using namespace zel::module0;

static_assert(sizeof(ADAPTER_STATISTICS) == 672, "84 counters of 8 bytes");

TEST_F(QueueTest, StatisticsBlockAccumulatesClearOnReadCounters)
{
    OpenLooped();
    ASSERT_EQ(ZelClearAdapterStatistics(handle_), ZEL_SUCCESS);
    const std::vector<u8> frame = Frame(1000, 1);
    std::vector<u8> back;
    for (u32 n = 0; n < 3; n++) {
        ASSERT_EQ(ZelTransmitDataAndConfirm(handle_, (void *)frame.data(), 1000, 0, nullptr), ZEL_SUCCESS);
        ASSERT_EQ(ReceiveOne(0, &back, nullptr), ZEL_SUCCESS);
    }
    // A short buffer is refused, but the counters were still gathered.
    std::vector<u8> short_buffer(671);
    EXPECT_EQ(ZelGetAdapterStatistics(handle_, short_buffer.data(), 671), ZEL_NOT_ENOUGH_SPACE);
    EXPECT_EQ(regs().Peek(0x4080), 0u) << "the hardware counter was read (and cleared)";
    ADAPTER_STATISTICS first = {}, second = {};
    ASSERT_EQ(ZelGetAdapterStatistics(handle_, &first, sizeof(first)), ZEL_SUCCESS);
    ASSERT_EQ(ZelGetAdapterStatistics(handle_, &second, sizeof(second)), ZEL_SUCCESS);
    EXPECT_EQ(memcmp(&first, &second, sizeof(first)), 0) << "no traffic, no change";
    struct Index {
        u32 index;
        u64 value;
    };
    const Index expected[] = {
        {29, 3}, {26, 3}, {42, 3}, {43, 3}, {31, 3 * 1004}, {30, 3 * 1004}, {40, 3 * 1004}, {41, 3 * 1004},
        {24, 3}, {48, 3}, {0, 0}, {4, 0},
    };
    for (const Index &e : expected)
        EXPECT_EQ(first.Counter[e.index], e.value) << e.index;
    for (u32 i = 54; i <= 62; i++)
        EXPECT_EQ(first.Counter[i], 0u) << i;
    for (u32 i = 77; i <= 83; i++)
        EXPECT_EQ(first.Counter[i], 0u) << i;
    // A receive without a free descriptor is a missed packet.
    regs().Poke(0x2818, regs().Peek(0x2810));
    ASSERT_EQ(ZelTransmitDataAndConfirm(handle_, (void *)frame.data(), 1000, 0, nullptr), ZEL_SUCCESS);
    ASSERT_EQ(ZelGetAdapterStatistics(handle_, &second, sizeof(second)), ZEL_SUCCESS);
    EXPECT_EQ(second.Counter[4], 1u) << "missed packets";
    EXPECT_EQ(second.Counter[32], 1u) << "no receive buffers";
    // Cleared, every accumulator reads zero.
    ASSERT_EQ(ZelClearAdapterStatistics(handle_), ZEL_SUCCESS);
    ASSERT_EQ(ZelGetAdapterStatistics(handle_, &second, sizeof(second)), ZEL_SUCCESS);
    EXPECT_EQ(second.Counter[29], 0u);
    EXPECT_EQ(std::count(std::begin(second.Counter), std::end(second.Counter), 0u), 84);
    EXPECT_EQ(ZelGetAdapterStatistics(handle_, nullptr, 672), ZEL_INVALID_PARAMETER);
}

TEST_F(QueueTest, PacketBufferThroughTheFifoCalls)
{
    OpenLooped();
    // Code 61: a 32 KiB receive and 20 KiB transmit partition; paged window.
    regs().Poke(0x1000, (20u << 16) | 32u);
    EXPECT_EQ(ZelGetFifoSize(handle_), 52u * 1024);
    u32 start = 0, end = 0;
    ASSERT_EQ(ZelGetFifoRange(handle_, 0, &start, &end), ZEL_SUCCESS);
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, 32u * 256);
    ASSERT_EQ(ZelGetFifoRange(handle_, 1, &start, &end), ZEL_SUCCESS);
    EXPECT_EQ(start, 32u * 256);
    EXPECT_EQ(end, 52u * 256);
    // The frame just received is at the start of the receive buffer.
    const std::vector<u8> frame = Frame(64, 8);
    ASSERT_EQ(ZelTransmitDataAndConfirm(handle_, (void *)frame.data(), 64, 0, nullptr), ZEL_SUCCESS);
    u32 word = 0;
    ASSERT_EQ(ZelReadFifo32(handle_, 1, &word), ZEL_SUCCESS);
    EXPECT_EQ(word, (u32)frame[4] | (u32)frame[5] << 8 | (u32)frame[6] << 16 | (u32)frame[7] << 24);
    // A write beyond the first page rewrites its 16-byte group.
    ASSERT_EQ(ZelWriteFifo32(handle_, 1026, 0xCAFEF00Du), ZEL_SUCCESS);
    EXPECT_EQ(regs().Peek(0x3400), 1u) << "page 1";
    ASSERT_EQ(ZelReadFifo32(handle_, 1026, &word), ZEL_SUCCESS);
    EXPECT_EQ(word, 0xCAFEF00Du);
    const u32 last = 52u * 256;
    EXPECT_EQ(ZelReadFifo32(handle_, last, &word), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelWriteFifo32(handle_, last, 0), ZEL_INVALID_PARAMETER);
    // Descriptor caches: 4 + 4 queues of 1 KiB.
    EXPECT_EQ(ZelGetDescriptorCacheSize(handle_), 8u * 1024);
    ASSERT_EQ(ZelGetDescriptorCacheRange(handle_, 0, &start, &end), ZEL_SUCCESS);
    EXPECT_EQ(end, 1024u);
    regs().Poke(0x7000 + 4 * 5, 0x11223344u);
    ASSERT_EQ(ZelReadDescriptorCache32(handle_, 1024 + 5, &word), ZEL_SUCCESS);
    EXPECT_EQ(word, 0x11223344u);
    EXPECT_EQ(ZelReadDescriptorCache32(handle_, 2048, &word), ZEL_INVALID_PARAMETER);
}

// Code 61 writes a dword by rewriting its 16-byte group: a neighbour that
// cannot be read would be written back as 0, so the write is refused with the
// read's failure and the group keeps what it held, whichever neighbour fails.
TEST_F(QueueTest, PagedFifoWriteThatCannotReadANeighbourWritesNothing)
{
    OpenLooped();
    regs().Poke(0x1000, (20u << 16) | 32u);
    for (const u32 neighbour : {0u, 2u, 3u}) {
        SCOPED_TRACE(neighbour);
        for (u32 k = 0; k < 4; k++)
            ASSERT_EQ(ZelWriteFifo32(handle_, 1024 + k, 0x11110000u | k), ZEL_SUCCESS);
        auto &faults = model().injected_faults();
        const u32 window = 0x10000 + 4 * neighbour; // on the page's window
        faults.FailRegisters(0, window, window, zkt::sim::Faults::Access::Read);
        EXPECT_NE(ZelWriteFifo32(handle_, 1025, 0xCAFEF00Du), ZEL_SUCCESS);
        EXPECT_EQ(faults.RegisterFaultsLeft(0, window), 0u) << "the fault was not reached";
        for (u32 k = 0; k < 4; k++) {
            u32 word = 0;
            ASSERT_EQ(ZelReadFifo32(handle_, 1024 + k, &word), ZEL_SUCCESS);
            EXPECT_EQ(word, 0x11110000u | k) << k;
        }
    }
}

// The base buffer's size is its two shares of the allocation register 0x1000,
// each read in turn. A share that could not be read counted as 0: the size
// came out smaller, the FIFO test patterned that part of the buffer only and
// passed, and the dword access bounded its index by it (an index in the rest
// refused as out of range). The buffer now has no size then, and an access
// answers the read's failure, writing nothing.
TEST_F(QueueTest, ABaseBufferWhoseSizeCannotBeReadHasNoSizeAndNoDwordToReach)
{
    OpenLooped();
    regs().Poke(0x1000, (20u << 16) | 32u);
    ASSERT_EQ(ZelGetFifoSize(handle_), 52u * 1024);
    const u32 index = 40u * 256; // in the transmit share, past either share alone
    ASSERT_EQ(ZelWriteFifo32(handle_, index, 0x11111111u), ZEL_SUCCESS);
    auto &faults = model().injected_faults();
    const auto fail_share = [&](u32 skip) {
        faults.FailRegisters(0, 0x1000, 0x1003, zkt::sim::Faults::Access::Read, 1, skip);
    };
    for (const u32 skip : {0u, 1u}) {
        SCOPED_TRACE(skip == 0 ? "receive share" : "transmit share");
        fail_share(skip);
        EXPECT_EQ(ZelGetFifoSize(handle_), 0u);
        EXPECT_EQ(faults.RegisterFaultsLeft(0, 0x1000), 0u) << "the fault was not reached";
        fail_share(skip);
        const STATUS_CODE write = ZelWriteFifo32(handle_, index, 0x22222222u);
        EXPECT_NE(write, ZEL_SUCCESS);
        EXPECT_NE(write, ZEL_INVALID_PARAMETER) << "the read's failure, not an index refused";
        fail_share(skip);
        u32 word = 0;
        const STATUS_CODE read = ZelReadFifo32(handle_, index, &word);
        EXPECT_NE(read, ZEL_SUCCESS);
        EXPECT_NE(read, ZEL_INVALID_PARAMETER) << "the read's failure, not an index refused";
        faults.Clear();
        ASSERT_EQ(ZelReadFifo32(handle_, index, &word), ZEL_SUCCESS);
        EXPECT_EQ(word, 0x11111111u) << "nothing was written";
    }
}

TEST_F(QueueTest, IndirectFifoFamiliesReachThePacketBuffer)
{
    OpenLooped();
    const u32 saved = (u32)adapter().MacType;
    struct Case {
        u32 code;
        u32 rx_register; // 0x2404
        u32 tx_register; // 0x3404
        u32 size;
    };
    const Case cases[] = {
        {62, 0x00200020u, 0x00140014u, (64 + 40) * 1024u},
        {64, 0, 0, (36 + 20) * 1024u},
        {68, 32u | (2u << 6), 8u | (4u << 24), (32 + 2 + 8 + 4) * 1024u},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        adapter().MacType = ZEL_MAC_TYPE_CODE(ZEL_MODULE_GIGABIT, c.code);
        _ZelKzq6xInitAdapterFunctions(&adapter(), adapter().InitFlags);
        regs().Poke(0x2404, c.rx_register);
        regs().Poke(0x3404, c.tx_register);
        regs().Poke(0x3004, 0);
        EXPECT_EQ(ZelGetFifoSize(handle_), c.size);
        for (u32 index : {0u, 5u, 2048u + 3u}) {
            ASSERT_EQ(ZelWriteFifo32(handle_, index, 0xA5000000u | index), ZEL_SUCCESS) << index;
            u32 word = 0;
            ASSERT_EQ(ZelReadFifo32(handle_, index, &word), ZEL_SUCCESS);
            EXPECT_EQ(word, 0xA5000000u | index) << index;
        }
        u32 word = 0;
        EXPECT_EQ(ZelReadFifo32(handle_, c.size / 4, &word), ZEL_INVALID_PARAMETER);
    }
    adapter().MacType = saved;
    _ZelKzq6xInitAdapterFunctions(&adapter(), adapter().InitFlags);
}

// The JQ40 buffer's size is the sum of four parts read from 0x2404 and
// 0x3404. A part whose register could not be read counted as 0: the size
// came out smaller, the FIFO test patterned that part of the buffer only and
// passed, and the dword access bounded its index by it. The buffer now has
// no size then, and an access answers the read's failure, writing nothing.
TEST_F(QueueTest, AJq40BufferWhoseSizeCannotBeReadHasNoSizeAndNoDwordToReach)
{
    OpenLooped();
    const u32 saved = (u32)adapter().MacType;
    adapter().MacType = ZEL_MAC_TYPE_CODE(ZEL_MODULE_GIGABIT, 68);
    _ZelKzq6xInitAdapterFunctions(&adapter(), adapter().InitFlags);
    regs().Poke(0x2404, 32u | (2u << 6));
    regs().Poke(0x3404, 8u | (4u << 24));
    ASSERT_EQ(ZelGetFifoSize(handle_), (32 + 2 + 8 + 4) * 1024u);
    ASSERT_EQ(ZelWriteFifo32(handle_, 5, 0x11111111u), ZEL_SUCCESS);
    auto &faults = model().injected_faults();
    // The receive register is read for the first two parts, the transmit
    // register for the last two: the first and the second read of each.
    for (const u32 reg : {0x2404u, 0x3404u}) {
        for (const u32 skip : {0u, 1u}) {
            SCOPED_TRACE(testing::Message() << std::hex << reg << " read " << skip);
            faults.FailRegisters(0, reg, reg + 3, zkt::sim::Faults::Access::Read, 1, skip);
            EXPECT_EQ(ZelGetFifoSize(handle_), 0u);
            EXPECT_EQ(faults.RegisterFaultsLeft(0, reg), 0u) << "the fault was not reached";
            faults.FailRegisters(0, reg, reg + 3, zkt::sim::Faults::Access::Read, 1, skip);
            const STATUS_CODE write = ZelWriteFifo32(handle_, 5, 0x22222222u);
            EXPECT_NE(write, ZEL_SUCCESS);
            EXPECT_NE(write, ZEL_INVALID_PARAMETER) << "the read's failure, not an index refused";
            faults.Clear();
            u32 word = 0;
            ASSERT_EQ(ZelReadFifo32(handle_, 5, &word), ZEL_SUCCESS);
            EXPECT_EQ(word, 0x11111111u);
        }
    }
    adapter().MacType = saved;
    _ZelKzq6xInitAdapterFunctions(&adapter(), adapter().InitFlags);
}

TEST_F(QueueTest, ReceiveFiltersAndUnits)
{
    OpenLooped();
    const u32 accept = 0x801Eu;
    EXPECT_EQ(regs().Peek(kRctl) & accept, accept);
    EXPECT_NE(regs().Peek(0x5404) & (1u << 31), 0u);
    // Only frames for this port, broadcast or multicast pass without promiscuous modes.
    ASSERT_EQ(ZelSetPromiscuousMode(handle_, 0), ZEL_SUCCESS);
    EXPECT_EQ(regs().Peek(kRctl) & ((1u << 3) | (1u << 4) | (1u << 15)), 0u);
    std::vector<u8> other = Frame(64, 1);
    other[5] = 0x77; // another station
    std::vector<u8> back;
    dma().Receive(other);
    EXPECT_EQ(ReceiveOne(0, &back, nullptr), ZEL_RESOURCE_UNAVAILABLE);
    dma().Receive(Frame(64, 1));
    EXPECT_EQ(ReceiveOne(0, &back, nullptr), ZEL_SUCCESS);
    std::vector<u8> broadcast = Frame(64, 1);
    std::fill(broadcast.begin(), broadcast.begin() + 6, 0xFF);
    dma().Receive(broadcast);
    EXPECT_EQ(ReceiveOne(0, &back, nullptr), ZEL_RESOURCE_UNAVAILABLE);
    ASSERT_EQ(ZelSetPromiscuousMode(handle_, 4 | 1), ZEL_SUCCESS);
    dma().Receive(broadcast);
    dma().Receive(other);
    u32 ready = 0;
    ASSERT_EQ(ZelGetReceiveResourceCount(handle_, &ready), ZEL_SUCCESS);
    EXPECT_EQ(ready, 2u);
    ASSERT_EQ(ZelFlushRxQueue(handle_, 0), ZEL_SUCCESS);
    // A second receive address.
    u8 address[6] = {0x02, 0x00, 0x00, 0x00, 0x00, 0x42};
    ASSERT_EQ(ZelSetRarEntry(handle_, address, 3), ZEL_SUCCESS);
    u8 read[6] = {};
    u64 pool = 9;
    u8 valid = 0;
    ZelGetRarEntry(handle_, 3, read, &pool, &valid);
    EXPECT_EQ(memcmp(read, address, 6), 0);
    EXPECT_EQ(valid, 1);
    // The receiver off: the valid bits of addresses 0-14 go, frames are dropped.
    ASSERT_EQ(ZelSetReceiveUnit(handle_, 0), ZEL_SUCCESS);
    EXPECT_EQ(regs().Peek(kRctl) & accept, 0u);
    EXPECT_EQ(regs().Peek(0x5404) & (1u << 31), 0u);
    EXPECT_EQ(regs().Peek(0x541C) & (1u << 31), 0u);
    dma().Receive(Frame(64, 1));
    EXPECT_EQ(ReceiveOne(0, &back, nullptr), ZEL_RESOURCE_UNAVAILABLE);
    // VMDq pools by MAC kind.
    u32 pools = 0, per_pool = 0;
    u8 multiply = 9;
    ASSERT_EQ(_ZelKzq6xGetNoOfVmdqPoolsSupported(handle_, &pools, &per_pool, &multiply), ZEL_SUCCESS);
    EXPECT_EQ(pools, 4u);
    EXPECT_EQ(per_pool, 1u);
    EXPECT_EQ(multiply, 1);
}

} // namespace
} // namespace zkt::test
