// The 10-gigabit rings at their edges: default and rounded descriptor
// counts, the free-descriptor rule for end of packet, the counts of an empty
// ring, receives without a done descriptor, cut lengths, the security
// results of the status word, the offload descriptors, batch loading, blast
// slots, the complemented descriptors of a ZV58 of revision 0, moving
// receive resources between queues, and the refusals of bad arguments.
#include <string.h>

#include <numeric>
#include <vector>

#include "../debug_capture_support.h"
#include "dulme_queue_support.h"
#include "zel_offload_calls.h"

namespace zkt::test {
namespace dulme_queue {

constexpr STATUS_CODE kUnavailable = 0xC86A2014u;

// A descriptor count whose ring or buffer arrays would not fit a block size
// must not wrap to small blocks that are then filled past their end: the
// allocation fails and the queue keeps no ring, nor the refused count that
// the allocation amounts would report and the packet loops size by.
TEST_F(DulmeQueueTest, CountsBeyondAnyBlockSizeFailWithNoRing)
{
    OpenWithTraffic(0);
    ASSERT_EQ(ZelFreeTransmitResources(handle_), ZEL_SUCCESS);
    ASSERT_EQ(ZelFreeReceiveResources(handle_), ZEL_SUCCESS);
    // A pool in place leaves the count to size only the rings and their indexes.
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle_);
    if (!adapter->TxBufferPool.Entries) {
        ASSERT_EQ(_ZelAllocateTransmitBuffers(adapter, 8, 2048, 0), ZEL_SUCCESS);
    }
    for (u32 count : {0x40000008u, 0xC0000008u}) {
        SCOPED_TRACE(count);
        EXPECT_EQ(ZelAllocateTransmitResources(handle_, count, 0), ZEL_RESOURCE_ALLOCATION_FAILED);
        EXPECT_EQ(ZelAllocateReceiveResources(handle_, count, 0), ZEL_RESOURCE_ALLOCATION_FAILED);
        EXPECT_EQ(Tx(0).Ring, nullptr);
        EXPECT_EQ(Tx(0).BufferIndexes, nullptr);
        EXPECT_EQ(Rx(0).Ring, nullptr);
        EXPECT_EQ(Rx(0).Buffers, nullptr);
        u32 tx_amount = 1, rx_amount = 1;
        EXPECT_EQ(ZelGetTxResourceAllocationAmount(handle_, &tx_amount), ZEL_SUCCESS);
        EXPECT_EQ(ZelGetRxResourceAllocationAmount(handle_, &rx_amount), ZEL_SUCCESS);
        EXPECT_EQ(tx_amount, 0u);
        EXPECT_EQ(rx_amount, 0u);
    }
}

TEST_F(DulmeQueueTest, DefaultAndRoundedDescriptorCounts)
{
    OpenWithTraffic(0);
    struct Case {
        u32 requested, tx0, tx_other, rx0, rx_other;
    } const cases[] = {{0xFFFFFFFFu, 32, 8, 64, 8}, {10, 16, 16, 16, 8}};
    for (const Case &c : cases) {
        ASSERT_EQ(ZelFreeTransmitResources(handle_), ZEL_SUCCESS);
        ASSERT_EQ(ZelFreeReceiveResources(handle_), ZEL_SUCCESS);
        ASSERT_EQ(ZelAllocateTransmitResources(handle_, c.requested, 0), ZEL_SUCCESS);
        ASSERT_EQ(ZelAllocateReceiveResources(handle_, c.requested, 0), ZEL_SUCCESS);
        EXPECT_EQ(Tx(0).DescriptorCount, c.tx0);
        EXPECT_EQ(Tx(5).DescriptorCount, c.tx_other);
        EXPECT_EQ(Rx(0).DescriptorCount, c.rx0);
        EXPECT_EQ(Rx(0).BufferCount, c.rx0) << "a buffer per descriptor";
        // Receive queue 1 gets its ring with the defaults when it is made current.
        ASSERT_EQ(ZelSetCurrentRxQueue(handle_, 1), ZEL_SUCCESS);
        EXPECT_EQ(Rx(1).DescriptorCount, c.rx_other);
        ASSERT_EQ(ZelSetCurrentRxQueue(handle_, 0), ZEL_SUCCESS);
        // Every array entry is reachable (the set-up walks them all under ASan).
        for (u32 q : {0u, 5u})
            ASSERT_EQ(_ZelDulmeSetupTransmitStructuresPerQueue(handle_, q), ZEL_SUCCESS);
        const TX_QUEUE_CONTROL tx = Tx(0);
        EXPECT_EQ(tx.BufferIndexes[tx.DescriptorCount - 1], ZEL_NO_TRANSMIT_BUFFER);
        const RX_QUEUE_CONTROL rx = Rx(0);
        EXPECT_NE(rx.Buffers[rx.BufferCount - 1], nullptr);
    }
}

// With the head/tail method and the queue stopped in the model, the free
// count is head - tail - 1.
TEST_F(DulmeQueueTest, ThreeFreeDescriptorsSendOnlyAnEndOfPacket)
{
    OpenWithTraffic(0);
    ASSERT_EQ(ZelSetResourceCalculationMethod(handle_, 2, 1), ZEL_SUCCESS);
    Poke(0, 0x6028, 0); // the queue stopped: nothing moves the head
    ZEL_DESCRIPTOR end = {}, middle = {};
    end.Dword[2] = 0x0B000000u;
    middle.Dword[2] = 0x0A000000u;
    Poke(0, 0x6010, 4); // head 4, tail 0: 3 free
    EXPECT_EQ(ZelTransmitDescriptorOnQueue(handle_, 0, &end), ZEL_SUCCESS);
    EXPECT_EQ(Reg(0, 0x6018), 1u);
    Poke(0, 0x6010, 5); // head 5, tail 1: 3 free
    EXPECT_EQ(ZelTransmitDescriptorOnQueue(handle_, 0, &middle), kUnavailable);
    EXPECT_EQ(Reg(0, 0x6018), 1u) << "nothing written";
    Poke(0, 0x6010, 6); // 4 free
    EXPECT_EQ(ZelTransmitDescriptorOnQueue(handle_, 0, &middle), ZEL_SUCCESS);
}

TEST_F(DulmeQueueTest, CountsOfAnEmptyRing)
{
    OpenWithTraffic(0);
    u32 free = 0, ready = 99;
    ASSERT_EQ(_ZelDulmeGetTransmitDescriptorCountOnQueue(handle_, 0, &free), ZEL_SUCCESS);
    EXPECT_EQ(free, Tx(0).DescriptorCount - 1) << "descriptor write-back";
    ASSERT_EQ(ZelGetReceiveResourceCountOnQueue(handle_, 0, &ready), ZEL_SUCCESS);
    EXPECT_EQ(ready, 0u);
    // Head write-back: the word the model keeps.
    ASSERT_EQ(ZelSetResourceCalculationMethod(handle_, 4, 1), ZEL_SUCCESS);
    ASSERT_EQ(_ZelDulmeSetupTransmitStructuresPerQueue(handle_, 0), ZEL_SUCCESS);
    EXPECT_EQ(Reg(0, 0x6038) & 1u, 1u) << "head write-back on";
    ASSERT_EQ(_ZelDulmeGetTransmitDescriptorCountOnQueue(handle_, 0, &free), ZEL_SUCCESS);
    EXPECT_EQ(free, Tx(0).DescriptorCount - 1);
    EXPECT_EQ(ZelSetResourceCalculationMethod(handle_, 4, 0), 1u) << "no head write-back for receive";
    EXPECT_EQ(ZelGetSupportedResourceMethods(handle_, 1), 7u);
    EXPECT_EQ(ZelGetSupportedResourceMethods(handle_, 0), 3u);
}

TEST_F(DulmeQueueTest, ReceiveWithoutDoneChangesNothing)
{
    OpenWithTraffic(0);
    const RX_QUEUE_CONTROL before = Rx(0);
    const ZEL_DESCRIPTOR first = At(before.Ring, 0);
    std::vector<u8> buffer(2048, 0x5A);
    u32 length = (u32)buffer.size();
    s32 status = 7;
    EXPECT_EQ(ZelReceiveDataOnQueue(handle_, 0, buffer.data(), &length, &status), kUnavailable);
    EXPECT_EQ(length, 2048u);
    EXPECT_EQ(status, 7);
    EXPECT_EQ(Rx(0).NextToCheck, before.NextToCheck);
    EXPECT_EQ(memcmp(At(before.Ring, 0).Dword, first.Dword, 16), 0);
    EXPECT_EQ(Reg(0, 0x1018), before.DescriptorCount - 1) << "tail untouched";
}

TEST_F(DulmeQueueTest, LongPacketsAreCutToBufferAndMaximumSize)
{
    OpenWithTraffic(0);
    MacLoopback();
    const std::vector<u8> frame = PatternFrame(3000, 9);
    struct Case {
        u32 asked, maximum, expected;
    } const cases[] = {{1000, 0x3E00, 1000}, {8000, 500, 500}, {8000, 0x3E00, 3000}};
    for (const Case &c : cases) {
        std::vector<u8> sent = frame;
        ASSERT_EQ(ZelTransmitDataAndConfirm(handle_, sent.data(), (u32)sent.size(), 0, nullptr), ZEL_SUCCESS);
        adapter().MaxPacketSize = c.maximum;
        std::vector<u8> back(8000);
        u32 length = c.asked;
        s32 status = 0;
        ASSERT_EQ(ZelReceiveDataOnQueue(handle_, 0, back.data(), &length, &status), ZEL_SUCCESS);
        EXPECT_EQ(length, c.expected);
        EXPECT_TRUE(std::equal(back.begin(), back.begin() + length, frame.begin()));
        EXPECT_EQ(status & 1, 1) << "end of packet";
    }
}

// A frame taken whose descriptor could not be handed back (the tail write
// failed) was once answered as a clean receive: the failure is the answer,
// the frame is still copied out and the ring moves on, so the next frame
// comes from the next descriptor.
TEST_F(DulmeQueueTest, AReceiveWhoseTailWriteFailedAnswersTheFailure)
{
    OpenWithTraffic(0);
    MacLoopback();
    const u32 tail = Rx(0).TailRegister;
    for (u8 seed : {1, 2}) {
        std::vector<u8> sent = PatternFrame(200, seed);
        ASSERT_EQ(ZelTransmitDataAndConfirm(handle_, sent.data(), (u32)sent.size(), 0, nullptr), ZEL_SUCCESS);
    }
    Model(0).injected_faults().FailRegisters(0, tail, tail + 3, zkt::sim::Faults::Access::Write);
    std::vector<u8> back(2048);
    u32 length = (u32)back.size();
    s32 status = 0;
    EXPECT_EQ(ZelReceiveDataOnQueue(handle_, 0, back.data(), &length, &status), ZEL_OS_IO_FAILURE);
    EXPECT_EQ(length, 200u);
    EXPECT_TRUE(std::equal(back.begin(), back.begin() + 200, PatternFrame(200, 1).begin()));
    length = (u32)back.size();
    ASSERT_EQ(ZelReceiveDataOnQueue(handle_, 0, back.data(), &length, &status), ZEL_SUCCESS);
    EXPECT_TRUE(std::equal(back.begin(), back.begin() + 200, PatternFrame(200, 2).begin()));
}

// An advanced write-back through the security unit: result code 3 in bits
// 27-28 is IPsec's 0x80000 with a security protocol in the packet info,
// else LinkSec's 0x8000; the RSS type and the EtherType filter index follow.
TEST_F(DulmeQueueTest, SecurityResultsInTheStatusWord)
{
    OpenWithTraffic(0);
    ASSERT_EQ(ZelSetRxDescriptorType(handle_, 1), ZEL_SUCCESS);
    struct Case {
        u32 info, status_error;
        s32 expected;
    } const cases[] = {
        {0x1000, 0x3 | 1u << 17 | 3u << 27, 0x80001},
        {0x0000, 0x3 | 1u << 17 | 3u << 27, 0x8001},
        {0x2000, 0x3 | 1u << 17, 0x10001},
        {0x0000, 0x3 | 1u << 24 | 1u << 31, 0x43},
        {0x8000 | 5u << 4 | 2, 0x3, 0x1 | 5 << 20 | 2 << 23},
        {0x0000, 0x1, 0},
    };
    for (const Case &c : cases) {
        const RX_QUEUE_CONTROL rx = Rx(0);
        ZEL_DESCRIPTOR d = {};
        d.Dword[0] = c.info;
        d.Dword[1] = 0x1234;
        d.Dword[2] = c.status_error;
        d.Dword[3] = 64;
        Put(rx.Ring, rx.NextToCheck, d);
        s32 status = -1;
        u32 length = 0;
        ASSERT_EQ(ZelReceiveDataOnQueue(handle_, 0, nullptr, &length, &status), ZEL_SUCCESS);
        EXPECT_EQ(status, c.expected) << std::hex << c.info << " " << c.status_error;
    }
}

// The ZV59 and the ZV58 alike: the ZV58's descriptors carry segmentation and
// the checksums it offers (without them its segmentation test sends the
// frame whole), while an offload only later MACs have (SCTP CRC) leaves its
// data descriptor plain and sends no context.
TEST_F(DulmeQueueTest, SegmentationSendsTheContextFirstAndUdpTakesTheChecksumBranch)
{
    struct Case {
        u8 device;
        u32 mode;
        u16 flags, l4_type;
        bool context_first;
        u32 data_d2_bits, data_d3_bits;
    } const cases[] = {
        {0, 0x2004, 0x11, 1, true, 0x82000000u, 0x300u},
        {0, 0x2008, 0x21, 0, true, 0x02000000u, 0x200u},
        {2, 0x2004, 0x11, 1, true, 0x82000000u, 0x300u},
        {2, 0x2008, 0x21, 0, true, 0x02000000u, 0x200u},
        {2, 0x200000, 0x11, 2, false, 0x02000000u, 0},
    };
    std::vector<u8> frame = PatternFrame(200, 4);
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "device " << (int)c.device << " mode " << std::hex << c.mode);
        OpenWithTraffic(c.device);
        ASSERT_EQ(ZelSetTxDescriptorType(handle_, 1), ZEL_SUCCESS);
        Poke(c.device, 0x6028, 0); // keep the ring as written
        adapter().OffloadMode = c.mode;
        DULME_PACKET_CONTEXT context = {};
        context.Flags = c.flags;
        context.L4Type = c.l4_type;
        context.MacHeaderLength = 14;
        context.IpHeaderLength = 20;
        context.IpVersion4 = 1;
        context.L4HeaderLength = 20;
        context.MaximumSegmentSize = 100;
        context.PayloadLength = 146;
        ASSERT_EQ(ZelUpdatePacketContextInfo(handle_, &context), ZEL_SUCCESS);
        const u32 at = Tx(0).NextToUse;
        ASSERT_EQ(ZelTransmitDataOnQueue(handle_, 0, frame.data(), (u32)frame.size(), nullptr), ZEL_SUCCESS);
        const TX_QUEUE_CONTROL tx = Tx(0);
        const ZEL_DESCRIPTOR first = At(tx.Ring, at), second = At(tx.Ring, at + 1);
        const ZEL_DESCRIPTOR data = c.context_first ? second : first;
        if (c.context_first) {
            EXPECT_EQ(first.Dword[2] & 0x20F00000u, 0x20200000u) << "context first";
            EXPECT_EQ(first.Dword[0], 14u << 9 | 20u);
        }
        EXPECT_EQ(tx.NextToUse - at, c.context_first ? 2u : 1u);
        EXPECT_EQ(data.Dword[2] & 0x20F00000u, 0x20300000u) << "then data";
        EXPECT_EQ(data.Dword[2] & 0x82000000u, c.data_d2_bits);
        EXPECT_EQ(data.Dword[3] & 0x300u, c.data_d3_bits);
        EXPECT_EQ(data.Dword[2] & 0xFFFF, 200u);
        adapter().OffloadMode = 0;
        Release();
    }
}

TEST_F(DulmeQueueTest, AModeChangeRunsOnlyTheStepsOfTheChangedBits)
{
    OpenWithTraffic(0);
    ASSERT_EQ(ZelSetOffloadMode(handle_, 0x2000), ZEL_SUCCESS);
    EXPECT_EQ(Reg(0, 0x4240) & 0x401u, 0x401u) << "segmentation on";
    Poke(0, 0x4240, 0);
    ZelSetOffloadMode(handle_, 0x1002000);
    EXPECT_EQ(Reg(0, 0x4240), 0u) << "the segmentation step did not run again";
}

// Segmentation and the checksums are switched on in the MAC control: when
// that access fails the switch answers it and the offload mode stays as it
// was, so the descriptors do not ask for an offload the MAC was never told of.
TEST_F(DulmeQueueTest, AnOffloadWhoseMacControlWasNotSetIsNotOn)
{
    struct Case {
        const char *name;
        u32 mode;
        zkt::sim::Faults::Access access;
    } const cases[] = {
        {"segmentation, the write", 0x2000, zkt::sim::Faults::Access::Write},
        {"IP checksum, the read", 0x1, zkt::sim::Faults::Access::Read},
    };
    OpenWithTraffic(0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto &faults = Model(0).injected_faults();
        faults.FailRegisters(0, 0x4240, 0x4240, c.access);
        EXPECT_NE(ZelSetOffloadMode(handle_, c.mode), ZEL_SUCCESS);
        EXPECT_EQ(faults.RegisterFaultsLeft(0, 0x4240), 0u) << "the fault was not reached";
        EXPECT_EQ(adapter().OffloadMode, 0u);
    }
    ASSERT_EQ(ZelSetOffloadMode(handle_, 0x2000), ZEL_SUCCESS);
    EXPECT_EQ(Reg(0, 0x4240) & 0x401u, 0x401u);
}

TEST_F(DulmeQueueTest, LoadingTenPacketsIntoTwentyFiveDescriptors)
{
    OpenWithTraffic(0);
    Poke(0, 0x6028, 0);
    std::vector<u8> packets(10 * 64);
    std::iota(packets.begin(), packets.end(), 0);
    u32 count = 25;
    ASSERT_EQ(ZelLoadPackets(handle_, 0, packets.data(), (u32)packets.size(), 64, &count), ZEL_SUCCESS);
    EXPECT_EQ(count, 25u);
    const TX_QUEUE_CONTROL tx = Tx(0);
    const auto *pool = static_cast<const ZEL_TX_BUFFER_ENTRY *>(adapter().TxBufferPool.Entries);
    u32 references = 0;
    for (u32 i = 0; i < adapter().TxBufferPool.Count; i++)
        references += pool[i].ReferenceCount;
    EXPECT_EQ(references, 25u) << "10 buffers and 15 extra references";
    for (u32 i = 0; i < 25; i++) {
        const ZEL_DESCRIPTOR d = At(tx.Ring, i);
        EXPECT_EQ(d.Dword[2], 0x0B000000u | 64) << i;
        EXPECT_EQ(d.Dword[3] & 1u, 1u) << i;
        EXPECT_EQ(tx.BufferIndexes[i], tx.BufferIndexes[i % 10]) << "cycling through the loaded buffers";
    }
    EXPECT_EQ(Reg(0, 0x6018), 0u) << "the tail is not moved";
    // A packet larger than a pool buffer is refused before any copy.
    count = 1;
    std::vector<u8> huge(0x8000);
    EXPECT_EQ(ZelLoadPackets(handle_, 0, huge.data(), (u32)huge.size(), (u32)huge.size(), &count), 1u);
}

TEST_F(DulmeQueueTest, BatchTransmitSendsTheLoadedPackets)
{
    OpenWithTraffic(0);
    MacLoopback();
    std::vector<u8> packets(5 * 80);
    for (u32 i = 0; i < packets.size(); i++)
        packets[i] = (u8)(i * 7 + 1);
    for (u32 i = 0; i < 5; i++)
        packets[i * 80] = 0x02;
    u32 count = 5;
    ASSERT_EQ(ZelTransmitPackets(handle_, 0, packets.data(), (u32)packets.size(), 80, &count), ZEL_SUCCESS);
    EXPECT_EQ(count, 5u);
    for (u32 i = 0; i < 5; i++) {
        std::vector<u8> back(256);
        u32 length = (u32)back.size();
        s32 status = 0;
        ASSERT_EQ(ZelReceiveDataOnQueue(handle_, 0, back.data(), &length, &status), ZEL_SUCCESS) << i;
        ASSERT_EQ(length, 80u);
        EXPECT_TRUE(std::equal(back.begin(), back.begin() + 80, packets.begin() + 80 * i)) << i;
    }
    // A tail register past the ring stays inside it.
    Poke(0, 0x6028, 0);
    Poke(0, 0x6018, 1000);
    count = 3;
    EXPECT_EQ(ZelTransmitPackets(handle_, 0, nullptr, 0, 0, &count), ZEL_SUCCESS);
    EXPECT_LT(Reg(0, 0x6018), Tx(0).DescriptorCount);
}

// A batch whose tail register could not be read or moved answers that
// failure. The diagnostics' transmit counts what the batch transmit reports
// sent: a lost tail write handed nothing to the device yet counted every
// descriptor, and a lost tail read laid or handed over descriptors from a
// position the ring was not at. A load that fails gives its buffers back.
TEST_F(DulmeQueueTest, ABatchWhoseTailCannotBeReadOrMovedIsNotReportedSent)
{
    struct Case {
        const char *name;
        bool load; // the load fails, else the transmit of what was loaded
        zkt::sim::Faults::Access access;
    } const cases[] = {
        {"load: the tail read", true, zkt::sim::Faults::Access::Read},
        {"transmit: the tail read", false, zkt::sim::Faults::Access::Read},
        {"transmit: the tail write", false, zkt::sim::Faults::Access::Write},
    };
    const auto references = [this] {
        const auto *pool = static_cast<const ZEL_TX_BUFFER_ENTRY *>(adapter().TxBufferPool.Entries);
        u32 total = 0;
        for (u32 i = 0; i < adapter().TxBufferPool.Count; i++)
            total += pool[i].ReferenceCount;
        return total;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OpenWithTraffic(0);
        MacLoopback();
        std::vector<u8> packets(5 * 80, 0x5A);
        for (u32 i = 0; i < 5; i++)
            packets[i * 80] = 0x02;
        const u32 tail = Tx(0).TailRegister;
        auto &faults = Model(0).injected_faults();
        u32 count = 5;
        if (c.load) {
            faults.FailRegisters(0, tail, tail, c.access);
            EXPECT_NE(ZelLoadPackets(handle_, 0, packets.data(), (u32)packets.size(), 80, &count), ZEL_SUCCESS);
            EXPECT_EQ(references(), 0u) << "the copied packets gave their buffers back";
        } else {
            ASSERT_EQ(ZelLoadPackets(handle_, 0, packets.data(), (u32)packets.size(), 80, &count), ZEL_SUCCESS);
            faults.FailRegisters(0, tail, tail, c.access);
            EXPECT_NE(ZelTransmitPackets(handle_, 0, nullptr, 0, 0, &count), ZEL_SUCCESS);
            EXPECT_EQ(count, 0u) << "nothing is reported sent";
        }
        EXPECT_EQ(faults.RegisterFaultsLeft(0, tail), 0u) << "the fault was not reached";
        std::vector<u8> back(256);
        u32 length = (u32)back.size();
        s32 status = 0;
        EXPECT_NE(ZelReceiveDataOnQueue(handle_, 0, back.data(), &length, &status), ZEL_SUCCESS)
            << "no frame went out";
        Release();
    }
}

TEST_F(DulmeQueueTest, BlastSlotsAndRefusals)
{
    OpenWithTraffic(0);
    u32 descriptors = 64 * 128;
    ASSERT_EQ(ZelAllocateTxBlastResources(handle_, 100, &descriptors), ZEL_SUCCESS);
    EXPECT_EQ(descriptors, 64u * 128) << "64 a queue";
    std::vector<u8> packet(100, 0x33);
    ASSERT_EQ(ZelLoadBlastPacket(handle_, packet.data(), 100), ZEL_SUCCESS);
    ASSERT_EQ(ZelLoadBlastPacket(handle_, packet.data(), 100), ZEL_SUCCESS);
    const TX_QUEUE_CONTROL tx = Tx(0);
    const u64 first = (u64)At(tx.Ring, 0).Dword[1] << 32 | At(tx.Ring, 0).Dword[0];
    const u64 second = (u64)At(tx.Ring, 1).Dword[1] << 32 | At(tx.Ring, 1).Dword[0];
    EXPECT_EQ(second - first, 128u) << "slots of 128 bytes";
    std::vector<u8> long_packet(129);
    EXPECT_EQ(ZelLoadBlastPacket(handle_, long_packet.data(), 129), 1u) << "longer than its slot";
    // Slot sizes of 0 or beyond a buffer divide nothing.
    for (u32 slot : {0u, 0x4001u}) {
        descriptors = 64;
        EXPECT_EQ(ZelAllocateTxBlastResources(handle_, slot, &descriptors), 1u) << slot;
    }
}

// A blast transmit whose tail write did not come through handed no
// descriptor to the device: it answers the failure and reports nothing
// queued, so the blast round does not count a ring of frames never sent.
TEST_F(DulmeQueueTest, ABlastWhoseTailWriteFailedQueuesNothing)
{
    OpenWithTraffic(0);
    u32 descriptors = 64 * 128;
    ASSERT_EQ(ZelAllocateTxBlastResources(handle_, 100, &descriptors), ZEL_SUCCESS);
    std::vector<u8> packet(100, 0x33);
    ASSERT_EQ(ZelLoadBlastPacket(handle_, packet.data(), 100), ZEL_SUCCESS);
    const TX_QUEUE_CONTROL before = Tx(0);
    auto &faults = Model(0).injected_faults();
    faults.FailRegisters(0, before.TailRegister, before.TailRegister, zkt::sim::Faults::Access::Write);
    s32 queued = -1;
    EXPECT_NE(ZelBlastTransmitPackets(handle_, 0, &queued), ZEL_SUCCESS);
    EXPECT_EQ(faults.RegisterFaultsLeft(0, before.TailRegister), 0u) << "the fault was not reached";
    EXPECT_EQ(queued, 0);
    EXPECT_EQ(Tx(0).NextToUse, before.NextToUse) << "the software tail stays with the device's";
    ASSERT_EQ(ZelBlastTransmitPackets(handle_, 0, &queued), ZEL_SUCCESS);
    EXPECT_EQ(queued, 63) << "a ring of 64 less one";
}

// A blast allocation refused for more descriptors a queue than a ring may
// hold has freed the rings already: it puts the default rings back and lays
// them in the queue registers, so frames still go out and come back.
TEST_F(DulmeQueueTest, ARefusedBlastAllocationLeavesWorkingDefaultRings)
{
    OpenWithTraffic(0);
    MacLoopback();
    ASSERT_TRUE(FrameComesBack(handle_, PatternFrame(80, 1)));
    u32 descriptors = 128 * 9000;
    ASSERT_EQ(ZelAllocateTxBlastResources(handle_, 64, &descriptors), 0xC86A0002u);
    const TX_QUEUE_CONTROL tx = Tx(0);
    ASSERT_NE(tx.Ring, nullptr);
    EXPECT_EQ(tx.DescriptorCount, 32u) << "the default ring is back";
    EXPECT_EQ((u64)Reg(0, 0x6004) << 32 | Reg(0, 0x6000), tx.RingPhysicalAddress) << "and laid in the registers";
    EXPECT_EQ(Reg(0, 0x6008), 32u * 16);
    for (u32 i = 0; i < 5; i++)
        ASSERT_TRUE(FrameComesBack(handle_, PatternFrame(64 + 10 * i, (u8)(i + 2)))) << i;
}

// A ZV58 of revision 0: rings hold complemented descriptors and frames still
// come back through MAC loopback.
TEST_F(DulmeQueueTest, Zv58RevisionZeroComplementsItsDescriptors)
{
    std::string error;
    ASSERT_TRUE(Model(2).Configure("revision", "0", &error)) << error;
    OpenWithTraffic(2);
    const RX_QUEUE_CONTROL rx = Rx(0);
    for (u32 j = 0; j < rx.DescriptorCount; j++) {
        const ZEL_DESCRIPTOR d = At(rx.Ring, j);
        EXPECT_EQ(~d.Dword[0], (u32)rx.BufferPhysicalAddresses[j]) << j;
        EXPECT_EQ(d.Dword[2] & d.Dword[3], 0xFFFFFFFFu) << j;
    }
    Poke(2, 0x4240, Reg(2, 0x4240) | 0x8000);
    for (u32 i = 0; i < 10; i++)
        ASSERT_TRUE(FrameComesBack(handle_, PatternFrame(64 + 50 * i, (u8)(i + 1)))) << i;
    // Each descriptor a receive gives back is complemented again, its
    // written-back status gone.
    for (u32 j = 0; j < 10; j++) {
        const ZEL_DESCRIPTOR back = At(rx.Ring, j);
        EXPECT_EQ(~back.Dword[0], (u32)rx.BufferPhysicalAddresses[j]) << j;
        EXPECT_EQ(back.Dword[2] & back.Dword[3], 0xFFFFFFFFu) << j;
    }
    // A receive descriptor starting 0xFF is complemented before its done bit is tested.
    ZEL_DESCRIPTOR d = {};
    d.Dword[0] = (u32)rx.BufferPhysicalAddresses[Rx(0).NextToCheck];
    d.Dword[2] = 60;
    d.Dword[3] = 0x3;
    for (u32 &w : d.Dword)
        w = ~w;
    ASSERT_EQ(d.Dword[1] >> 24, 0xFFu);
    Put(rx.Ring, Rx(0).NextToCheck, d);
    u32 ready = 0;
    ASSERT_EQ(ZelGetReceiveResourceCountOnQueue(handle_, 0, &ready), ZEL_SUCCESS);
    EXPECT_EQ(ready, 1u);
    s32 status = 0;
    u32 length = 0;
    EXPECT_EQ(ZelReceiveDataOnQueue(handle_, 0, nullptr, &length, &status), ZEL_SUCCESS);
    EXPECT_EQ(status, 1);
}

// A receive with nothing ready: revision 0 names the descriptor's address
// and its 32-bit bus address and closes with the descriptor it read, later
// silicon gives the full bus address only.
TEST_F(DulmeQueueTest, NothingReadyLogsTheRevisionsOwnLines)
{
    const struct {
        const char *revision;
        bool zero;
    } kCases[] = {{"0", true}, {"1", false}};
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.revision);
        std::string error;
        ASSERT_TRUE(Model(2).Configure("revision", c.revision, &error)) << error;
        OpenWithTraffic(2);
        u32 length = 0;
        s32 status = 0;
        const std::string log = CaptureDebug(0x20, [&] {
            EXPECT_EQ(ZelReceiveDataOnQueue(handle_, 0, nullptr, &length, &status), kUnavailable);
        });
        EXPECT_NE(log.find("Resource not available.  Queue = 0\n"), std::string::npos) << log;
        EXPECT_EQ(log.find("Descriptor V-Address: ") != std::string::npos, c.zero) << log;
        EXPECT_EQ(log.find("Receive Descriptor (Queue 0):\n") != std::string::npos, c.zero) << log;
        const size_t physical = log.find("Descriptor Physical:  ");
        ASSERT_NE(physical, std::string::npos) << log;
        EXPECT_EQ(log.substr(physical + 22, 18).find('\''), c.zero ? std::string::npos : 8u) << log;
        Release();
    }
}

// Receive resources move onto a queue without a ring only from a queue that
// has buffers: an empty source is refused and the current queue stays (taken,
// its empty record would make a queue without a ring the one that receives).
TEST_F(DulmeQueueTest, MovingReceiveResourcesNeedsTheSourcesBuffers)
{
    OpenWithTraffic(0);
    EXPECT_EQ(ZelMoveAndSetupRxResourcesToQueue(handle_, 2, 3), ZEL_RESOURCE_ALLOCATION_FAILED);
    EXPECT_EQ(ZelGetCurrentRxQueue(handle_), 0u);
    EXPECT_EQ(Rx(2).Ring, nullptr);
    void *const ring = Rx(0).Ring;
    void *const buffer = Rx(0).Buffers[0];
    ASSERT_EQ(ZelMoveAndSetupRxResourcesToQueue(handle_, 2, 0), ZEL_SUCCESS);
    EXPECT_EQ(ZelGetCurrentRxQueue(handle_), 2u);
    EXPECT_EQ(Rx(2).Ring, ring);
    EXPECT_EQ(Rx(2).Buffers[0], buffer);
    EXPECT_EQ(Rx(0).Ring, nullptr);
}

// A queue whose ring base the device did not take is not a queue ready for
// traffic: selecting it (or laying the rings again for a new descriptor
// type, or moving receive resources onto it) answers the failed register
// write, where it once answered success and the frames then went missing on
// a ring the device never knew. A selection that failed lays the ring again
// the next time.
TEST_F(DulmeQueueTest, ARingTheDeviceDidNotTakeIsNotReportedReady)
{
    enum class Call { SelectRx, SelectTx, RxType, Move };
    struct Case {
        const char *name;
        Call call;
        u32 base; // the ring base register whose write fails
    } const cases[] = {
        {"receive queue 1 selected", Call::SelectRx, 0x1040},
        {"transmit queue 1 selected", Call::SelectTx, 0x6040},
        {"receive rings laid for a new type", Call::RxType, 0x1000},
        {"receive resources moved to queue 2", Call::Move, 0x1080},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OpenWithTraffic(0);
        if (c.call == Call::SelectTx) {
            ASSERT_EQ(ZelFreeTransmitResources(handle_), ZEL_SUCCESS);
        }
        const auto run = [&] {
            switch (c.call) {
            case Call::SelectRx:
                return ZelSetCurrentRxQueue(handle_, 1);
            case Call::SelectTx:
                return ZelSetCurrentTxQueue(handle_, 1);
            case Call::RxType:
                return ZelSetRxDescriptorType(handle_, 1);
            case Call::Move:
                return ZelMoveAndSetupRxResourcesToQueue(handle_, 2, 0);
            }
            return ZEL_SUCCESS;
        };
        auto &faults = Model(0).injected_faults();
        faults.FailRegisters(0, c.base, c.base, zkt::sim::Faults::Access::Write);
        EXPECT_NE(run(), ZEL_SUCCESS);
        EXPECT_EQ(faults.RegisterFaultsLeft(0, c.base), 0u) << "the fault was not reached";
        if (c.call == Call::SelectRx || c.call == Call::SelectTx) {
            ASSERT_EQ(run(), ZEL_SUCCESS);
            const u64 ring = c.call == Call::SelectRx ? Rx(1).RingPhysicalAddress : Tx(1).RingPhysicalAddress;
            EXPECT_EQ((u64)Reg(0, c.base + 4) << 32 | Reg(0, c.base), ring) << "laid the second time";
        }
        Release();
    }
}

// The promiscuous bits and the store-bad-packets bit share the filter
// control: a filter control that could not be read is not written back with
// the other bits cleared (a lost store-bad bit drops the bad frames a
// receive test counts), and the failed read is the answer.
TEST_F(DulmeQueueTest, FilterBitsOverAnUnreadFilterControlKeepTheOthers)
{
    struct Case {
        const char *name;
        STATUS_CODE (*set)(ADAPTER_HANDLE);
    } const cases[] = {
        {"promiscuous modes", [](ADAPTER_HANDLE h) { return ZelSetPromiscuousMode(h, 7); }},
        {"store bad packets off", [](ADAPTER_HANDLE h) { return ZelSetStoreBadPacket(h, 0); }},
    };
    OpenWithTraffic(0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Poke(0, 0x5080, 0x702);
        auto &faults = Model(0).injected_faults();
        faults.FailRegisters(0, 0x5080, 0x5080, zkt::sim::Faults::Access::Read);
        EXPECT_NE(c.set(handle_), ZEL_SUCCESS);
        EXPECT_EQ(faults.RegisterFaultsLeft(0, 0x5080), 0u) << "the fault was not reached";
        EXPECT_EQ(Reg(0, 0x5080), 0x702u);
    }
    ASSERT_EQ(ZelSetPromiscuousMode(handle_, 4), ZEL_SUCCESS);
    EXPECT_EQ(Reg(0, 0x5080), 0x402u) << "broadcast only, store-bad kept";
    ASSERT_EQ(ZelSetStoreBadPacket(handle_, 0), ZEL_SUCCESS);
    EXPECT_EQ(Reg(0, 0x5080), 0x400u);
}

TEST_F(DulmeQueueTest, BadArguments)
{
    OpenWithTraffic(0);
    TX_QUEUE_CONTROL tx = {};
    EXPECT_EQ(ZelGetTxControlStructureForQueue(handle_, 128, &tx), 1u);
    EXPECT_EQ(ZelSetCurrentTxQueue(handle_, 128), 1u);
    EXPECT_EQ(ZelDisableRxQueue(handle_, 128), 1u);
    EXPECT_EQ(ZelSetResourceCalculationMethod(handle_, 3, 1), 1u);
    EXPECT_EQ(ZelSetTxDescriptorType(handle_, 2), 1u);
    u32 count = 5;
    std::vector<u8> packets(32);
    EXPECT_EQ(ZelLoadPackets(handle_, 0, packets.data(), 32, 64, &count), 1u) << "no whole packet";
    // Queue 7's receive ring is missing: receive answers "unavailable".
    u32 length = 0;
    s32 status = 0;
    EXPECT_EQ(ZelReceiveDataOnQueue(handle_, 7, nullptr, &length, &status), kUnavailable);
    // A transmit longer than a pool buffer copies nothing.
    std::vector<u8> huge(0x4001);
    EXPECT_EQ(ZelTransmitDataAndConfirm(handle_, huge.data(), (u32)huge.size(), 0, nullptr), 1u);
    EXPECT_EQ(Tx(0).NextToUse, 0u);
}

} // namespace dulme_queue
} // namespace zkt::test

namespace zkt::test {
namespace dulme_queue {

// A queue's rings go only once the queue is stopped: its ring registers still
// point at them, and a running queue fetches descriptors and writes frames
// there. The free stops each queue first; a queue control that cannot be
// read does not show the queue stopped, so that queue keeps its ring and the
// free fails. A free after the units' stop works as ever.
TEST_F(DulmeQueueTest, AQueueIsStoppedBeforeItsRingGoes)
{
    for (bool transmit : {true, false}) {
        const u32 control = transmit ? zel::dulme::TxBlock(0) + 0x28 : zel::dulme::RxBlock(0) + 0x28;
        auto free_side = transmit ? ZelFreeTransmitResources : ZelFreeReceiveResources;
        auto unit = transmit ? ZelSetTransmitUnit : ZelSetReceiveUnit;
        enum Before { kRunning, kStopped, kUnreadable };
        for (Before before : {kRunning, kStopped, kUnreadable}) {
            SCOPED_TRACE(testing::Message() << (transmit ? "transmit " : "receive ") << before);
            OpenWithTraffic(0);
            auto ring = [&] { return transmit ? Tx(0).Ring : Rx(0).Ring; };
            ASSERT_NE(ring(), nullptr);
            ASSERT_NE(Model(0).registers().Peek(control) & DULME_QUEUE_ENABLE, 0u) << "the queue runs";
            if (before == kStopped) {
                ASSERT_EQ(unit(handle_, 0), ZEL_SUCCESS);
            }
            if (before == kUnreadable)
                Model(0).injected_faults().FailRegisters(0, control, control + 3,
                                                         zkt::sim::Faults::Access::Read, 1);
            const STATUS_CODE status = free_side(handle_);
            Model(0).injected_faults().Clear();
            if (before == kUnreadable) {
                EXPECT_NE(status, ZEL_SUCCESS);
                EXPECT_NE(ring(), nullptr) << "the queue may still reach it";
            } else {
                EXPECT_EQ(status, ZEL_SUCCESS);
                EXPECT_EQ(ring(), nullptr);
                EXPECT_EQ(Model(0).registers().Peek(control) & DULME_QUEUE_ENABLE, 0u)
                    << "stopped before its ring went";
            }
            Release();
        }
    }
}

} // namespace dulme_queue
} // namespace zkt::test
