// The iWARP cluster transmit and receive on the simulated board: frames
// looped back byte for byte and read by tshark from the capture, frames over
// the cable to the other port, packet runs loaded on one pool buffer and
// posted (never a full ring), single sends refused without a buffer or with
// a full send queue, receive lengths, receive buffers taken again after a
// free, counting receive completions, the current queues, and the statistics
// refresh fed by the traffic.
#include <cstring>

#include "../frame_echo_support.h"
#include "../tshark_fields.h"
#include "sim/core/heap_shortage.h"
#include "vanq_queue_test_support.h"
#include "zel_generic.h"
#include "zel_txrx_calls.h"

namespace {

using namespace zkt::test;
using VanqTxRx = VanqQueueTest;

// A UDP datagram from 10.0.0.1 to 10.0.0.2, port 4000 to 5000, 60 bytes.
std::vector<u8> UdpFrame()
{
    std::vector<u8> frame = {0x02, 0x5A, 0x1E, 0x00, 0x00, 0x02, 0x02, 0x5A, 0x1E, 0x7C, 0x40, 0x00, 0x08, 0x00};
    const u8 ip[] = {0x45, 0, 0, 28, 0, 1, 0, 0, 64, 17, 0x66, 0xCE, 10, 0, 0, 1, 10, 0, 0, 2};
    const u8 udp[] = {0x0F, 0xA0, 0x13, 0x88, 0, 8, 0, 0};
    frame.insert(frame.end(), ip, ip + sizeof(ip));
    frame.insert(frame.end(), udp, udp + sizeof(udp));
    frame.resize(60, 0);
    return frame;
}

std::vector<u8> Dma(const void *address, size_t length)
{
    std::vector<u8> bytes(length);
    ZelKtoUMemcpy(bytes.data(), address, length);
    return bytes;
}

u32 Dword(const std::vector<u8> &b, size_t at)
{
    return (u32)b[at] | (u32)b[at + 1] << 8 | (u32)b[at + 2] << 16 | (u32)b[at + 3] << 24;
}

class VanqLooped : public VanqQueueTest {
protected:
    // Started with the board's 10-gigabit PHY (type 9) in PHY loopback, which
    // it enters through an adapter reset, and both units on: the frames it
    // sends come back.
    void Loop(u32 port = 0)
    {
        ASSERT_EQ(Open(port, kVanqTxRx), ZEL_SUCCESS);
        ASSERT_EQ(_ZelVanqIdentifyPhy(handle(port)), ZEL_SUCCESS);
        ASSERT_EQ(ZelStartAdapter(handle(port)), ZEL_SUCCESS);
        LINK_SETTINGS settings = adapter(port).LinkSettings;
        settings.LoopbackMode = 2;
        ASSERT_EQ(ZelResetLink(handle(port), &settings, nullptr), ZEL_SUCCESS);
        ASSERT_TRUE(Model(port).PhyLoopback());
        ASSERT_EQ(ZelSetTransmitUnit(handle(port), 1), ZEL_SUCCESS);
        ASSERT_EQ(ZelSetReceiveUnit(handle(port), 1), ZEL_SUCCESS);
    }
};

TEST_F(VanqLooped, AFrameComesBackByteIdenticalAndTsharkReadsTheCapture)
{
    ASSERT_NO_FATAL_FAILURE(Loop());
    const std::string path = scratch_.file("sent.pcap");
    std::string error;
    ASSERT_TRUE(Model(0).Configure("pcap", path, &error)) << error;
    const std::vector<u8> frame = UdpFrame();
    EXPECT_TRUE(FrameComesBack(handle(0), frame));
    EXPECT_TRUE(FrameComesBack(handle(0), PatternFrame(1514, 3)));
    // The buffers go back and the queues move on by one each.
    EXPECT_EQ(FreePoolBuffers(), 32u);
    EXPECT_EQ(Qp().SendCompletionIndex, 2u);
    EXPECT_EQ(Qp().ReceiveConsumerIndex, 2u);
    EXPECT_EQ(Engine(0).posted_receives(), 30u);
    const std::vector<std::string> lines =
        TsharkFields(path, {"frame.len", "eth.src", "ip.src", "ip.dst", "udp.dstport", "ip.checksum.status"});
    ASSERT_EQ(lines.size(), 2u);
    // Status 1: tshark found the IPv4 header checksum good.
    EXPECT_EQ(Split(lines[0]),
              (std::vector<std::string>{"60", "02:5a:1e:7c:40:00", "10.0.0.1", "10.0.0.2", "5000", "1"}));
}

TEST_F(VanqLooped, ManyRoundTripsWrapEveryRing)
{
    ASSERT_NO_FATAL_FAILURE(Loop());
    // More than the 32 send and receive WQEs, the 32 CE entries and the 66
    // NIC CQEs.
    for (u32 i = 0; i < 100; i++) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(FrameComesBack(handle(0), PatternFrame(64 + i, (u8)i)));
    }
    EXPECT_EQ(Engine(0).dropped_completions(), 0u);
    EXPECT_EQ(Engine(0).dropped_events(), 0u);
    EXPECT_EQ(Engine(0).missed_frames(), 0u);
}

TEST_F(VanqTxRx, ALoopbackPlugSendsTheFrameBack)
{
    OpenStarted(1);
    std::string error;
    ASSERT_TRUE(Model(1).Configure("cable", "loopback", &error)) << error;
    ASSERT_EQ(ZelSetTransmitUnit(handle(1), 1), ZEL_SUCCESS);
    ASSERT_EQ(ZelSetReceiveUnit(handle(1), 1), ZEL_SUCCESS);
    EXPECT_TRUE(FrameComesBack(handle(1), PatternFrame(200, 4)));
    // Without the receive unit the frame is missed and the wait fails.
    ASSERT_EQ(ZelSetReceiveUnit(handle(1), 0), ZEL_SUCCESS);
    EXPECT_FALSE(FrameComesBack(handle(1), PatternFrame(200, 5)));
    EXPECT_EQ(Engine(1).missed_frames(), 1u);
}

// A board whose EEPROM or flash was never programmed opens with transmit
// and receive use off: its start and its reset build nothing.
TEST_F(VanqTxRx, ABlankBoardsStartBuildsNothing)
{
    struct Case {
        bool blank_eeprom, blank_flash;
    } cases[] = {{true, false}, {false, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.blank_eeprom << c.blank_flash);
        zkt::sim::VanqBoard &board = Model(0).board();
        board.eeprom.SetWord(0, c.blank_eeprom ? 0xFFFF : 0x0003);
        for (u32 i = 0; i < 8; i++)
            board.flash.bytes()[i] = c.blank_flash ? 0xFF : (u8)(0x55 + i);
        ASSERT_EQ(Open(0, kVanqTxRx), ZEL_SUCCESS);
        EXPECT_EQ(ZelStartAdapter(handle(0)), ZEL_SUCCESS);
        EXPECT_EQ(ZelResetAdapter(handle(0)), ZEL_SUCCESS);
        EXPECT_TRUE(Log(0).empty());
        EXPECT_EQ(data(0).QpContexts, nullptr);
        EXPECT_EQ(adapter(0).QueuesStarted, 0);
        u8 frame[64] = {};
        EXPECT_EQ(ZelTransmitData(handle(0), frame, sizeof(frame), nullptr), 0xC86A2014u);
        Release(0);
        EXPECT_EQ(DmaBlocks(), blocks_at_start_);
    }
}

TEST_F(VanqTxRx, AFrameCrossesTheCableToTheOtherPort)
{
    OpenStarted(0);
    OpenStarted(1);
    for (u32 port : {0u, 1u}) {
        std::string error;
        ASSERT_TRUE(Model(port).Configure("cable", "wire", &error)) << error;
        ASSERT_EQ(ZelSetTransmitUnit(handle(port), 1), ZEL_SUCCESS);
        ASSERT_EQ(ZelSetReceiveUnit(handle(port), 1), ZEL_SUCCESS);
    }
    const std::vector<u8> frame = PatternFrame(300, 9);
    std::vector<u8> sent = frame;
    ASSERT_EQ(ZelTransmitDataAndConfirm(handle(0), sent.data(), (u32)sent.size(), 0, nullptr), ZEL_SUCCESS);
    std::vector<u8> back(2048);
    u32 length = (u32)back.size();
    ASSERT_EQ(ZelReceiveData(handle(1), back.data(), &length, nullptr), ZEL_SUCCESS);
    back.resize(length);
    EXPECT_EQ(back, frame);
    // Nothing came back to the sender.
    length = 2048;
    EXPECT_EQ(ZelReceiveData(handle(0), back.data(), &length, nullptr), 0xC86A8001u);
}

TEST_F(VanqLooped, ThirtyTwoRequestedPostsThirtyOne)
{
    ASSERT_NO_FATAL_FAILURE(Loop());
    const std::vector<u8> packet = PatternFrame(128, 5);
    u32 count = 32;
    ASSERT_EQ(ZelTransmitPackets(handle(0), 0, (void *)packet.data(), 128, 128, &count), ZEL_SUCCESS);
    EXPECT_EQ(count, 32u);
    ASSERT_EQ(Model(0).sent().size(), 31u);
    EXPECT_EQ(Qp().OutstandingSends, 31u);
    // The load moved the producer over all 32; the posts move nothing.
    EXPECT_EQ(Qp().SendProducerIndex, 0u);
    EXPECT_EQ(Model(0).sent()[30], packet);
}

TEST_F(VanqTxRx, ThreePacketsLoadedIntoFiveEntriesShareOneBuffer)
{
    OpenStarted();
    std::vector<u8> packets(300);
    for (u32 i = 0; i < 300; i++)
        packets[i] = (u8)(i / 100 + 1); // packet k holds k + 1
    u32 count = 5;
    ASSERT_EQ(ZelLoadPackets(handle(0), 0, packets.data(), 300, 100, &count), ZEL_SUCCESS);
    EXPECT_EQ(count, 5u);
    const u32 index = Qp().TxBufferSlots[0];
    ASSERT_NE(index, ZEL_NO_TRANSMIT_BUFFER);
    const ZEL_TX_BUFFER_ENTRY &entry = static_cast<ZEL_TX_BUFFER_ENTRY *>(adapter(0).TxBufferPool.Entries)[index];
    EXPECT_EQ(entry.ReferenceCount, 5u);
    EXPECT_EQ(FreePoolBuffers(), 31u);
    // Offsets 0, 100, 200, 0, 100: the buffer holds the second packet.
    EXPECT_EQ(Dma(entry.VirtualAddress, 100), std::vector<u8>(100, 2));
    const std::vector<u8> ring = Dma(Qp().SendRing, 6 * VANQ_WQE_BYTES);
    for (u32 k = 0; k < 5; k++) {
        SCOPED_TRACE(k);
        EXPECT_EQ(Qp().TxBufferSlots[k], index);
        EXPECT_EQ(Dword(ring, k * 64), 0x80000000u);
        EXPECT_EQ(Dword(ring, k * 64 + 4), 100u);
        EXPECT_EQ(Dword(ring, k * 64 + 12), 100u << 16);
        EXPECT_EQ((u64)Dword(ring, k * 64 + 24) | (u64)Dword(ring, k * 64 + 28) << 32, entry.PhysicalAddress);
    }
    EXPECT_EQ(Dword(ring, 5 * 64 + 4), 0u);
    EXPECT_EQ(Qp().SendProducerIndex, 5u);
    // Loading posts nothing.
    EXPECT_EQ(Engine(0).pending_sends(), 0u);
    EXPECT_EQ(Qp().OutstandingSends, 0u);
}

// With no free pool buffer a load writes nothing and leaves the count; it
// answers 0xC86A2014 rather than success. A run transmitted then sends
// nothing, says so and comes back with a count of 0: posting the caller's
// count would send the entries of an earlier run again, on buffers that may
// already be given back.
TEST_F(VanqTxRx, WithNoFreePoolBufferALoadLeavesTheCountAndARunPostsNothing)
{
    OpenStarted();
    for (u32 i = 0; i < 32; i++)
        ASSERT_NE(_ZelGetNextAvailableTransmitBuffer(&adapter(0), 0), ZEL_NO_TRANSMIT_BUFFER);
    u8 packets[64] = {};
    u32 count = 7;
    EXPECT_EQ(ZelLoadPackets(handle(0), 0, packets, 64, 64, &count), 0xC86A2014u);
    EXPECT_EQ(count, 7u);
    EXPECT_EQ(Qp().SendProducerIndex, 0u);
    EXPECT_EQ(ZelTransmitPackets(handle(0), 0, packets, 64, 64, &count), 0xC86A2014u);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(Engine(0).pending_sends(), 0u) << "nothing posted";
    EXPECT_EQ(Qp().OutstandingSends, 0u);
}

// A run whose packets cannot be loaded (sizes the load refuses) answers the
// load's refusal and posts nothing: posting the count would send the entries
// an earlier run left in the ring again.
TEST_F(VanqTxRx, ARunWhosePacketsCannotBeLoadedPostsNothing)
{
    OpenStarted();
    std::vector<u8> packets(256, 0x5A);
    u32 count = 3;
    ASSERT_EQ(ZelLoadPackets(handle(0), 0, packets.data(), 192, 64, &count), ZEL_SUCCESS);
    const u32 producer = Qp().SendProducerIndex;
    const u32 free = FreePoolBuffers();
    struct Case {
        const char *name;
        u32 total;
        s32 packet_size;
    } cases[] = {
        {"a size that does not divide the total", 100, 64},
        {"a packet larger than the total", 64, 128},
        {"a negative size", 64, -1},
    };
    for (const Case &c : cases) {
        u32 run = 3;
        EXPECT_EQ(ZelTransmitPackets(handle(0), 0, packets.data(), c.total, c.packet_size, &run), ZEL_INVALID_PARAMETER)
            << c.name;
        EXPECT_EQ(Engine(0).pending_sends(), 0u) << c.name << ": nothing posted";
        EXPECT_EQ(Qp().OutstandingSends, 0u) << c.name;
        EXPECT_EQ(Qp().SendProducerIndex, producer) << c.name;
        EXPECT_EQ(FreePoolBuffers(), free) << c.name;
    }
}

// The per-send buffer slots are what a confirmation gives back by: a slot
// array that cannot be had fails the transmit allocation (and so the start)
// instead of passing, and a run transmitted without slots is refused like a
// single send instead of posting empty entries.
// A slot or receive-buffer count whose arrays would not fit a block size
// must not wrap to small arrays that their filling then runs past: the
// allocation fails and leaves the queue without them.
TEST_F(VanqTxRx, CountsBeyondAnyBlockSizeFailWithoutArrays)
{
    OpenStarted();
    ASSERT_EQ(_ZelVanqFreeTransmitResourcesPerQueue(handle(0), &Qp()), ZEL_SUCCESS);
    ASSERT_EQ(_ZelVanqFreeReceiveResourcesPerQueue(handle(0), 0), ZEL_SUCCESS);
    // The pool stays in place, so the transmit count sizes only the slots.
    for (u32 count : {0x40000001u, 0x80000000u}) {
        SCOPED_TRACE(count);
        EXPECT_EQ(ZelAllocateTransmitResources(handle(0), count, 0), ZEL_RESOURCE_ALLOCATION_FAILED);
        EXPECT_EQ(Qp().TxBufferSlots, nullptr);
    }
    for (u32 count : {0x20000001u, 0x80000000u}) {
        SCOPED_TRACE(count);
        EXPECT_EQ(ZelAllocateReceiveResources(handle(0), count, 0), ZEL_RESOURCE_ALLOCATION_FAILED);
        EXPECT_EQ(Qp().ReceiveBuffers, nullptr);
        EXPECT_EQ(Qp().ReceiveBufferPhysical, nullptr);
    }
}

TEST_F(VanqTxRx, WithoutBufferSlotsTransmitAllocationAndRunsFail)
{
    OpenStarted();
    ASSERT_EQ(_ZelVanqFreeTransmitResourcesPerQueue(handle(0), &Qp()), ZEL_SUCCESS);
    u8 packets[64] = {};
    u32 count = 3;
    EXPECT_EQ(ZelTransmitPackets(handle(0), 0, packets, 64, 64, &count), 0xC86A2014u);
    EXPECT_EQ(Engine(0).pending_sends(), 0u);
    EXPECT_EQ(Qp().OutstandingSends, 0u);
    {
        zkt::sim::HeapShortage shortage(100 * sizeof(u32));
        EXPECT_EQ(ZelAllocateTransmitResources(handle(0), 100, 0), ZEL_RESOURCE_ALLOCATION_FAILED);
        EXPECT_GT(shortage.refused(), 0u);
    }
    EXPECT_EQ(Qp().TxBufferSlots, nullptr);
    EXPECT_EQ(ZelSetCurrentTxQueue(handle(0), 0), ZEL_SUCCESS) << "the slots come with a later allocation";
    EXPECT_NE(Qp().TxBufferSlots, nullptr);
}

// A single send has no way to carry a WQE without a pool buffer behind it:
// with every buffer in use or all 32 WQEs outstanding it is refused with
// 0xC86A2014 before anything is written or posted, and nothing is waited
// for or given back.
TEST_F(VanqTxRx, ASingleSendWithoutABufferOrWithAFullQueueIsRefused)
{
    OpenStarted();
    ASSERT_EQ(ZelSetTransmitUnit(handle(0), 1), ZEL_SUCCESS);
    u8 frame[64] = {0x02};
    {
        SCOPED_TRACE("every pool buffer in use");
        u32 taken[32];
        for (u32 &index : taken)
            index = _ZelGetNextAvailableTransmitBuffer(&adapter(0), 0);
        const u64 before = Now();
        EXPECT_EQ(ZelTransmitData(handle(0), frame, sizeof(frame), nullptr), 0xC86A2014u);
        EXPECT_EQ(ZelTransmitDataAndConfirm(handle(0), frame, sizeof(frame), 0, nullptr), 0xC86A2014u);
        EXPECT_LT(Now() - before, 1000000ull); // no completion wait
        EXPECT_EQ(Qp().SendProducerIndex, 0u);
        EXPECT_EQ(Qp().OutstandingSends, 0u);
        EXPECT_EQ(Dma(Qp().SendRing, 64), std::vector<u8>(64, 0));
        EXPECT_TRUE(Model(0).sent().empty());
        for (u32 &index : taken)
            ASSERT_EQ(_ZelReleaseTransmitBufferAt(&adapter(0), &index, 0), ZEL_SUCCESS);
    }
    {
        SCOPED_TRACE("32 WQEs outstanding");
        ASSERT_EQ(ZelSetTransmitUnit(handle(0), 0), ZEL_SUCCESS);
        u32 count = 31;
        ASSERT_EQ(ZelTransmitPackets(handle(0), 0, frame, 64, 64, &count), ZEL_SUCCESS);
        count = 1;
        ASSERT_EQ(ZelTransmitPackets(handle(0), 0, frame, 64, 64, &count), ZEL_SUCCESS);
        ASSERT_EQ(Qp().OutstandingSends, 32u);
        const u32 producer = Qp().SendProducerIndex;
        EXPECT_EQ(ZelTransmitData(handle(0), frame, sizeof(frame), nullptr), 0xC86A2014u);
        EXPECT_EQ(Qp().SendProducerIndex, producer);
        EXPECT_EQ(Qp().OutstandingSends, 32u);
        EXPECT_EQ(Engine(0).pending_sends(), 32u);
    }
}

TEST_F(VanqTxRx, ReceiveLengths)
{
    OpenStarted();
    ASSERT_EQ(ZelSetReceiveUnit(handle(0), 1), ZEL_SUCCESS);
    struct Case {
        u32 frame;
        u32 requested;
        u32 delivered;
    } cases[] = {
        {1500, 4000, 1500},
        {3000, 4000, 2048}, // the adapter's largest packet
        {60, 10, 10},
        {64, 0, 0}, // nothing asked for: nothing copied
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.frame);
        const u32 i = Qp().ReceiveConsumerIndex;
        const std::vector<u8> frame = PatternFrame(c.frame, (u8)c.frame);
        Model(0).InjectFrame(frame);
        std::vector<u8> buffer(4096, 0xEE);
        u32 length = c.requested;
        ASSERT_EQ(ZelReceiveData(handle(0), buffer.data(), &length, nullptr), ZEL_SUCCESS);
        EXPECT_EQ(length, c.delivered);
        EXPECT_TRUE(std::equal(frame.begin(), frame.begin() + c.delivered, buffer.begin()));
        EXPECT_EQ(buffer[c.delivered], 0xEE);
        if (c.requested) {
            EXPECT_EQ(Dma(Qp().ReceiveBuffers[i], 4096), std::vector<u8>(4096, 0));
        }
        EXPECT_EQ(Qp().ReceiveConsumerIndex, i + 1);
        // The WQE went back to the adapter.
        EXPECT_EQ(Engine(0).posted_receives(), 30u);
    }
}

TEST_F(VanqTxRx, CountingReceiveCompletionsAddsToTheCallersCount)
{
    OpenStarted();
    ASSERT_EQ(ZelSetReceiveUnit(handle(0), 1), ZEL_SUCCESS);
    Model(0).InjectFrame(PatternFrame(64, 1));
    Model(0).InjectFrame(PatternFrame(64, 2));
    u32 count = 5;
    EXPECT_EQ(ZelGetReceiveResourceCount(handle(0), &count), ZEL_SUCCESS);
    EXPECT_EQ(count, 7u);
    // The entries stay for the receive.
    EXPECT_EQ(ZelGetReceiveResourceCountOnQueue(handle(0), 0, &count), ZEL_SUCCESS);
    EXPECT_EQ(count, 9u);
}

TEST_F(VanqTxRx, CurrentQueuesAndAmounts)
{
    ASSERT_EQ(Open(0, kVanqTxRx), ZEL_SUCCESS);
    u32 amount = 7;
    // Before the start there are no queue pair records.
    EXPECT_EQ(_ZelVanqSetCurrentTxQueue(handle(0), 0), 1u);
    EXPECT_EQ(_ZelVanqSetCurrentRxQueue(handle(0), 0), 0xC86A2001u);
    EXPECT_EQ(_ZelVanqGetTxResourceAllocationAmount(handle(0), &amount), 0xC86A2014u);
    EXPECT_EQ(amount, 0u);
    ASSERT_EQ(ZelStartAdapter(handle(0)), ZEL_SUCCESS);
    EXPECT_EQ(_ZelVanqSetCurrentTxQueue(handle(0), 1), 1u);
    EXPECT_EQ(_ZelVanqSetCurrentRxQueue(handle(0), 1), 0xC86A2001u);
    EXPECT_EQ(_ZelVanqSetCurrentTxQueue(handle(0), 0), ZEL_SUCCESS);
    EXPECT_EQ(_ZelVanqSetCurrentRxQueue(handle(0), 0), ZEL_SUCCESS);
    EXPECT_EQ(ZelGetTxResourceAllocationAmount(handle(0), &amount), ZEL_SUCCESS);
    EXPECT_EQ(amount, 32u);
    EXPECT_EQ(ZelGetTxQueueCount(handle(0)), 1u);
    EXPECT_EQ(ZelGetRxQueueCount(handle(0)), 1u);
    u32 free_count = 0;
    EXPECT_EQ(ZelGetTransmitResourceCount(handle(0), &free_count), ZEL_SUCCESS);
    EXPECT_EQ(free_count, 32u);
}

TEST_F(VanqTxRx, ResourcesAllocatedAndFreedThroughThePublicCalls)
{
    ASSERT_EQ(Open(0, kVanqTxRx), ZEL_SUCCESS);
    // Before the start only the pool exists; receive buffers need the queue pair.
    EXPECT_EQ(ZelAllocateTransmitResources(handle(0), 12, 0), ZEL_SUCCESS);
    EXPECT_EQ(adapter(0).TxBufferPool.Count, 12u);
    EXPECT_EQ(adapter(0).TxBufferPool.BufferSize, 4096u);
    EXPECT_EQ(ZelAllocateReceiveResources(handle(0), 0, 0), ZEL_SUCCESS);
    EXPECT_EQ(ZelFreeTransmitResources(handle(0)), ZEL_SUCCESS);
    EXPECT_EQ(adapter(0).TxBufferPool.Entries, nullptr);
    ASSERT_EQ(ZelStartAdapter(handle(0)), ZEL_SUCCESS);
    EXPECT_EQ(adapter(0).TxBufferPool.Count, 32u);
    EXPECT_EQ(Qp().ReceiveBufferCount, 32u);
    EXPECT_EQ(ZelFreeReceiveResources(handle(0)), ZEL_SUCCESS);
    EXPECT_EQ(Qp().ReceiveBuffers, nullptr);
    EXPECT_EQ(Qp().ReceiveBufferCount, 0u);
    // A receive buffer that cannot be had fails the allocation and frees the rest.
    Model(0).injected_faults().RefuseAllocations(1);
    const size_t blocks = DmaBlocks();
    EXPECT_EQ(ZelAllocateReceiveResources(handle(0), 0, 0), ZEL_RESOURCE_ALLOCATION_FAILED);
    EXPECT_EQ(Qp().ReceiveBuffers, nullptr);
    EXPECT_EQ(DmaBlocks(), blocks);
    EXPECT_EQ(ZelAllocateReceiveResources(handle(0), 0, 0), ZEL_SUCCESS);
    EXPECT_EQ(Qp().ReceiveBufferCount, 32u);
    // The buffer slots are indexed by the send WQE: a smaller amount sizes
    // the pool, but the slots stay one per WQE of the send queue.
    ASSERT_EQ(ZelFreeTransmitResources(handle(0)), ZEL_SUCCESS);
    EXPECT_EQ(ZelAllocateTransmitResources(handle(0), 12, 0), ZEL_SUCCESS);
    EXPECT_EQ(adapter(0).TxBufferPool.Count, 12u);
    EXPECT_EQ(Qp().TxBufferSlotCount, 32u);
}

// The receive WQEs are posted once at the start and stay posted: receive
// buffers freed and taken again while the queue pair stands must land in
// those WQEs, one buffer per WQE even when fewer were asked for, or the
// adapter writes the next frames into the freed buffers.
TEST_F(VanqTxRx, ReceiveBuffersTakenAgainAfterAFreeReceiveTheNextFrames)
{
    OpenStarted();
    ASSERT_EQ(ZelSetReceiveUnit(handle(0), 1), ZEL_SUCCESS);
    for (u32 amount : {8u, 0u, 40u}) {
        SCOPED_TRACE(amount);
        ASSERT_EQ(ZelFreeReceiveResources(handle(0)), ZEL_SUCCESS);
        ASSERT_EQ(ZelAllocateReceiveResources(handle(0), amount, 0), ZEL_SUCCESS);
        ASSERT_GE(Qp().ReceiveBufferCount, Qp().ReceiveQueueSize);
        const std::vector<u8> ring = Dma(Qp().ReceiveRing, (size_t)Qp().ReceiveQueueSize * VANQ_WQE_BYTES);
        for (u32 j = 0; j < Qp().ReceiveQueueSize; j++) {
            const size_t at = (size_t)j * VANQ_WQE_BYTES + 8;
            EXPECT_EQ((u64)Dword(ring, at) | (u64)Dword(ring, at + 4) << 32, Qp().ReceiveBufferPhysical[j]) << j;
        }
        // More frames than 8 buffers, so the later WQEs are reached too.
        for (u32 k = 0; k < 10; k++) {
            const std::vector<u8> frame = PatternFrame(100, (u8)(k + 1));
            Model(0).InjectFrame(frame);
            std::vector<u8> buffer(4096, 0xEE);
            u32 length = 4000;
            ASSERT_EQ(ZelReceiveData(handle(0), buffer.data(), &length, nullptr), ZEL_SUCCESS) << k;
            EXPECT_EQ(length, 100u);
            EXPECT_TRUE(std::equal(frame.begin(), frame.end(), buffer.begin())) << k;
        }
    }
    EXPECT_EQ(Engine(0).missed_frames(), 0u);
}

TEST_F(VanqTxRx, TheStatisticsRefreshReadsOnlyTheSidesAsked)
{
    ASSERT_EQ(Open(1), ZEL_SUCCESS);
    const u32 bank = 0x200;
    const u32 tx[] = {0x2108, 0x210C, 0x2118, 0x2138};
    const u32 rx[] = {0x2144, 0x2148, 0x2154, 0x217C, 0x2180, 0x2184, 0x2188};
    for (u32 reg : tx)
        Model(1).SetIndexed(reg + bank, reg & 0xFF);
    for (u32 reg : rx)
        Model(1).SetIndexed(reg + bank, reg & 0xFF);
    ASSERT_EQ(ZelUpdateTxRxStatistics(handle(1), 1, 0), ZEL_SUCCESS);
    const u64 *c = data(1).Statistics;
    EXPECT_EQ(c[14], 0x08u + (0x0Cull << 32));
    EXPECT_EQ(c[18], 0x18u);
    EXPECT_EQ(c[15], 0x38u);
    EXPECT_EQ(c[12], 0x08u + (0x0Cull << 32) + 0x18 + 0x38);
    // The transmit registers were read (and cleared), the receive ones not.
    for (u32 reg : tx)
        EXPECT_EQ(Model(1).Indexed(reg + bank), 0u);
    for (u32 reg : rx)
        EXPECT_EQ(Model(1).Indexed(reg + bank), reg & 0xFF);
    ASSERT_EQ(ZelUpdateTxRxStatistics(handle(1), 2, 1), ZEL_SUCCESS);
    EXPECT_EQ(c[2], 0x44u + (0x48ull << 32));
    EXPECT_EQ(c[9], 0x54u);
    EXPECT_EQ(c[7], 0x7Cu);
    EXPECT_EQ(c[0], 0x80u);
    EXPECT_EQ(c[1], 0x84u);
    EXPECT_EQ(c[10], 0x88u);
    EXPECT_EQ(c[11], 0x44u + (0x48ull << 32) + 0x54 + 0x7C + 0x80 + 0x84 + 0x88);
    EXPECT_EQ(c[14], 0x08u + (0x0Cull << 32)); // transmit = 2 skipped its side
    // Port 0's bank was not touched.
    EXPECT_EQ(Model(0).Indexed(0x2144), 0u);
}

TEST_F(VanqLooped, TrafficFeedsTheCounters)
{
    ASSERT_NO_FATAL_FAILURE(Loop());
    u32 cleared = 0;
    ASSERT_EQ(ZelUpdateTxRxStatistics(handle(0), 1, 1), ZEL_SUCCESS);
    std::memset(data(0).Statistics, 0, sizeof(data(0).Statistics));
    for (u8 i = 0; i < 3; i++)
        ASSERT_TRUE(FrameComesBack(handle(0), PatternFrame(100, i)));
    std::vector<u8> broadcast = PatternFrame(80, 7);
    std::fill(broadcast.begin(), broadcast.begin() + 6, 0xFF);
    ASSERT_TRUE(FrameComesBack(handle(0), broadcast));
    ASSERT_EQ(ZelUpdateTxRxStatistics(handle(0), 1, 1), ZEL_SUCCESS);
    const u64 *c = data(0).Statistics;
    EXPECT_EQ(c[14], 3u); // unicast sent
    EXPECT_EQ(c[18], 1u); // broadcast sent
    EXPECT_EQ(c[2], 3u);  // unicast received
    EXPECT_EQ(c[9], 1u);  // broadcast received
    EXPECT_EQ(c[12], 4u);
    EXPECT_EQ(c[11], 4u);
    (void)cleared;
}

TEST_F(VanqTxRx, OperationsBeforeTheStartHaveNoQueues)
{
    ASSERT_EQ(Open(0, kVanqTxRx), ZEL_SUCCESS);
    u8 frame[64] = {};
    u32 length = sizeof(frame);
    u32 count = 3;
    EXPECT_EQ(ZelTransmitData(handle(0), frame, sizeof(frame), nullptr), 0xC86A2014u);
    EXPECT_EQ(ZelReceiveData(handle(0), frame, &length, nullptr), 0xC86A2014u);
    EXPECT_EQ(ZelTransmitPackets(handle(0), 0, frame, 64, 64, &count), 0xC86A2014u);
    EXPECT_EQ(ZelLoadPackets(handle(0), 0, frame, 64, 64, &count), ZEL_SUCCESS);
    EXPECT_EQ(count, 3u);
    count = 2;
    EXPECT_EQ(ZelGetReceiveResourceCount(handle(0), &count), ZEL_SUCCESS);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(_ZelVanqCheckCompletionForNICWqe(handle(0), 16, 1), 0xC86A8001u);
    EXPECT_TRUE(Log(0).empty());
}

} // namespace

// Buffers go only once their unit is stopped: the posted WQEs still hold
// their addresses, and a running unit would read frames from them or write
// frames into them after they went. The free stops the unit first; an
// enable that cannot be read does not show the unit stopped, so the buffers
// stay and the free fails. A unit the free stopped runs again once its
// buffers are taken again; one that was stopped before stays stopped.
TEST_F(VanqTxRx, AUnitIsStoppedBeforeItsBuffersGo)
{
    enum Before { kRunning, kStopped, kUnreadable };
    for (bool transmit : {true, false}) {
        for (Before before : {kRunning, kStopped, kUnreadable}) {
            SCOPED_TRACE(testing::Message() << (transmit ? "transmit " : "receive ") << before);
            OpenStarted();
            const u32 enable = transmit ? VANQ_TX_ENABLE : VANQ_RX_ENABLE;
            auto has_buffers = [&] {
                return transmit ? Qp().TxBufferSlots != nullptr && adapter(0).TxBufferPool.Entries != nullptr
                                : Qp().ReceiveBuffers != nullptr;
            };
            ASSERT_EQ(transmit ? ZelSetTransmitUnit(handle(0), 1) : ZelSetReceiveUnit(handle(0), 1), ZEL_SUCCESS);
            if (before == kStopped) {
                ASSERT_EQ(ZelStopAdapter(handle(0)), ZEL_SUCCESS);
            }
            if (before == kUnreadable)
                Model(0).injected_faults().FailRegisters(0, 0x54, 0x57, zkt::sim::Faults::Access::Read, 1);
            const STATUS_CODE status =
                transmit ? ZelFreeTransmitResources(handle(0)) : ZelFreeReceiveResources(handle(0));
            Model(0).injected_faults().Clear();
            const bool kept = before == kUnreadable;
            EXPECT_EQ(status == ZEL_SUCCESS, !kept) << status;
            EXPECT_EQ(has_buffers(), kept) << "a unit that may still reach its buffers keeps them";
            EXPECT_EQ(Model(0).Indexed(enable) != 0, kept) << "stopped before its buffers went";
            ASSERT_EQ(transmit ? ZelAllocateTransmitResources(handle(0), 0, 0)
                               : ZelAllocateReceiveResources(handle(0), 0, 0),
                      ZEL_SUCCESS);
            EXPECT_TRUE(has_buffers());
            EXPECT_EQ(Model(0).Indexed(enable) != 0, before != kStopped) << "runs again as it ran before the free";
            Release(0);
        }
    }
    // The adapter goes away: its buffers go even over enables never read.
    OpenStarted();
    Model(0).injected_faults().FailRegisters(0, 0x54, 0x57, zkt::sim::Faults::Access::Read, zkt::sim::Faults::kEvery);
    Release(0);
    Model(0).injected_faults().Clear();
    EXPECT_EQ(DmaBlocks(), blocks_at_start_) << "the release frees whatever the units answered";
}
