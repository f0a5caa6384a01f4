// Switch host interface packets on the simulated PEP: frames through switch
// loopback in pull and push mode (byte for byte, and the capture read by
// tshark), RSS picking the receive queue, runs of preloaded descriptors
// sharing pool buffers, the free-descriptor rules of a single transmit, the
// confirmation and the buffer it releases, the counts by resource method
// with their reclaim, the push window, and receiving: the flag word from the
// write-back and the length cuts.
#include <cstring>
#include <functional>

#include "../frame_echo_support.h"
#include "../tshark_fields.h"
#include "pn40r_txrx_test_support.h"
#include "sim/blocks/toeplitz.h"
#include "zel_offload_calls.h"
#include "zel_rss_data.h"

namespace {

using namespace zkt::test;

class Pn40rPackets : public Pn40rTxRxTest {
protected:
    // A write-back of a received frame: status, length, VLAN tag, RSS type
    // and hash, header word.
    static ZEL_DESCRIPTOR WriteBack(u16 status, u16 length, u16 vlan = 0, u32 rss_type = 0, u32 hash = 0,
                                    u16 header_word = 0)
    {
        ZEL_DESCRIPTOR d = {};
        d.Dword[0] = rss_type | (u32)header_word << 16;
        d.Dword[1] = hash;
        d.Dword[2] = status;
        d.Dword[3] = length | (u32)vlan << 16;
        return d;
    }
};

// ---- Loopback ----

struct LoopCase {
    const char *name;
    u32 tx_mode;
};

class Pn40rLoopback : public Pn40rPackets, public ::testing::WithParamInterface<LoopCase> {};

TEST_P(Pn40rLoopback, FramesComeBackByteIdenticalAndTsharkDecodesTheCapture)
{
    ScratchDir scratch;
    const std::string path = scratch.file("sent.pcap");
    std::string error;
    ASSERT_TRUE(model().Configure("pcap", path, &error)) << error;
    if (GetParam().tx_mode) {
        // Push mode reaches the queues through a reset's new set-up.
        ASSERT_EQ(ZelSetTxMode(handle_, 1), ZEL_SUCCESS);
        ASSERT_EQ(ZelResetAdapter(handle_), ZEL_SUCCESS);
        EXPECT_EQ(model().reg(PN40R_TX_REG(0, 6)), PN40R_TX_PUSH_MODE | PN40R_TX_ENABLE);
    }
    ASSERT_NO_FATAL_FAILURE(SwitchLoopback());
    const std::vector<u8> udp = Pn40rUdpFrame();
    // More frames than the 32-descriptor ring holds, so the ring wraps.
    for (u32 i = 0; i < 40; i++) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(FrameComesBack(handle_, i == 0 ? udp : PatternFrame(i % 2 ? 1514 : 64, (u8)i)));
    }
    EXPECT_EQ(FreePoolBuffers(), adapter().TxBufferPool.Count);
    // Pull mode moves the tail; push mode leaves it and the head follows
    // the window.
    EXPECT_EQ(model().reg(PN40R_TX_REG(0, 5)), GetParam().tx_mode ? 0u : 40u % 32);
    EXPECT_EQ(model().reg(PN40R_TX_REG(0, 4)), 40u % 32);
    EXPECT_EQ(model().reg(PN40R_TX_REG(0, 9)), 40u);  // packets sent by queue 0
    EXPECT_EQ(model().reg(PN40R_RX_REG(0, 0xA)), 40u); // and received by queue 0
    const std::vector<std::string> lines =
        TsharkFields(path, {"frame.len", "ip.src", "ip.dst", "udp.dstport", "ip.checksum.status"});
    ASSERT_EQ(lines.size(), 40u);
    EXPECT_EQ(Split(lines[0]), (std::vector<std::string>{"60", "10.0.0.1", "10.0.0.2", "5000", "1"}));
    EXPECT_EQ(Split(lines[1])[0], "1514");
}

INSTANTIATE_TEST_SUITE_P(Modes, Pn40rLoopback, ::testing::Values(LoopCase{"Pull", 0}, LoopCase{"Push", 1}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Pn40rPackets, RssPicksTheReceiveQueueAndReportsTypeAndHash)
{
    ASSERT_NO_FATAL_FAILURE(SwitchLoopback());
    ASSERT_EQ(ZelSetOffloadMode(handle_, ZelGetOffloadMode(handle_) | 0x01000000), ZEL_SUCCESS);
    for (u8 host = 2; host < 6; host++) {
        SCOPED_TRACE(host);
        std::vector<u8> frame = Pn40rUdpFrame(host);
        // The hash over the addresses and ports under the programmed key
        // names the queue through the identity redirection table.
        const u8 input[] = {10, 0, 0, 1, 10, 0, 0, host, 0x0F, 0xA0, 0x13, 0x88};
        const u32 hash = zkt::sim::ToeplitzHash(ZelRssRandomKey, 40, input, sizeof(input));
        const u32 queue = hash & 127;
        ASSERT_EQ(ZelSetCurrentRxQueue(handle_, queue), ZEL_SUCCESS);
        ASSERT_EQ(ZelTransmitDataAndConfirm(handle_, frame.data(), (u32)frame.size(), 0, nullptr), ZEL_SUCCESS);
        std::vector<u8> back(2048);
        u32 size = (u32)back.size();
        s32 flags = 0;
        ASSERT_EQ(ZelReceiveDataOnQueue(handle_, queue, back.data(), &size, &flags), ZEL_SUCCESS);
        back.resize(size);
        EXPECT_EQ(back, frame);
        EXPECT_EQ((u32)flags, 1u + (7u << 23)); // UDP over IPv4
        EXPECT_EQ(adapter().LastRssHash, hash);
    }
}

TEST_F(Pn40rPackets, AVlanTagGoesOnTheWireAndComesBackInTheFlagWord)
{
    ASSERT_NO_FATAL_FAILURE(SwitchLoopback());
    const std::vector<u8> frame = PatternFrame(100, 7);
    struct Case {
        u16 vlan;
        bool passes; // VLAN filtering leaves 32 to 63 off
    } cases[] = {{0x0064, true}, {40, false}};
    ASSERT_EQ(ZelSetupVlanFiltering(handle_, 1), ZEL_SUCCESS);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.vlan);
        std::vector<u8> sent = frame;
        u32 word = 0x4 | (u32)c.vlan << 16;
        ASSERT_EQ(ZelTransmitDataAndConfirm(handle_, sent.data(), (u32)sent.size(), 0, &word), ZEL_SUCCESS);
        EXPECT_EQ(model().rings().sent().back().size(), frame.size() + 4);
        std::vector<u8> back(2048);
        u32 size = (u32)back.size();
        s32 flags = 0;
        const STATUS_CODE status = ZelReceiveDataOnQueue(handle_, 0, back.data(), &size, &flags);
        if (!c.passes) {
            EXPECT_EQ(status, ZEL_RESOURCE_UNAVAILABLE);
            continue;
        }
        ASSERT_EQ(status, ZEL_SUCCESS);
        back.resize(size);
        EXPECT_EQ(back, frame);
        EXPECT_EQ((u32)flags, 1u | (u32)c.vlan << 16);
    }
    EXPECT_EQ(model().reg(PN40R_RX_REG(0, 0xB)), 1u); // the filtered frame counts as a drop
}

// ---- Runs of packets ----

TEST_F(Pn40rPackets, FourPacketsInTenDescriptorsShareTheirBuffers)
{
    std::vector<u8> packets(4 * 64);
    for (size_t i = 0; i < packets.size(); i++)
        packets[i] = (u8)(i / 64 + 1);
    u32 count = 10;
    ASSERT_EQ(ZelLoadPackets(handle_, 0, packets.data(), (u32)packets.size(), 64, &count), ZEL_SUCCESS);
    EXPECT_EQ(count, 10u);
    std::vector<u32> order;
    for (u32 slot = 0; slot < 10; slot++) {
        order.push_back(Tx(0).buffer_indexes[slot]);
        const ZEL_DESCRIPTOR d = TxSlot(0, slot);
        EXPECT_EQ(ZelDescriptorQword(&d, 0), Pool(order.back()).PhysicalAddress);
        EXPECT_EQ(d.Dword[3] >> 24, 0xE4u) << "template flags, marked done";
        EXPECT_EQ(d.Dword[2] & 0xFFFF, 64u);
    }
    const std::vector<u32> buffers(order.begin(), order.begin() + 4);
    for (u32 k = 0; k < 10; k++)
        EXPECT_EQ(order[k], buffers[k % 4]) << k;
    EXPECT_EQ(Pool(buffers[0]).ReferenceCount, 3u);
    EXPECT_EQ(Pool(buffers[1]).ReferenceCount, 3u);
    EXPECT_EQ(Pool(buffers[2]).ReferenceCount, 2u);
    EXPECT_EQ(Pool(buffers[3]).ReferenceCount, 2u);
    // Neither the software tail nor the register moved.
    EXPECT_EQ(Tx(0).next, 0u);
    EXPECT_EQ(model().reg(PN40R_TX_REG(0, 5)), 0u);
}

TEST_F(Pn40rPackets, AllDescriptorsAskedForFillTheRing)
{
    std::vector<u8> packets(2 * 64, 0x11);
    u32 count = 0xFFFFFFFF;
    ASSERT_EQ(ZelLoadPackets(handle_, 0, packets.data(), (u32)packets.size(), 64, &count), ZEL_SUCCESS);
    EXPECT_EQ(count, 32u);
    for (u32 slot = 0; slot < 32; slot++)
        EXPECT_NE(Tx(0).buffer_indexes[slot], ZEL_NO_TRANSMIT_BUFFER) << slot;
    EXPECT_EQ(FreePoolBuffers(), adapter().TxBufferPool.Count - 2);
}

// A slot sent singly keeps its buffer until a count reclaims it. A load
// that writes its descriptor over such a slot gives that buffer back first:
// recording the load's buffer over it used to lose it from the pool for
// good, one buffer per slot, since no count could find it again.
TEST_F(Pn40rPackets, ALoadOverSlotsStillHoldingBuffersGivesThemBack)
{
    const std::vector<u8> frame = PatternFrame(64, 4);
    for (int i = 0; i < 5; i++) {
        std::vector<u8> sent = frame;
        ASSERT_EQ(ZelTransmitData(handle_, sent.data(), (u32)sent.size(), nullptr), ZEL_SUCCESS);
    }
    ASSERT_NE(Tx(0).buffer_indexes[4], ZEL_NO_TRANSMIT_BUFFER) << "the last single send's buffer is still held";
    std::vector<u8> packet = PatternFrame(64, 5);
    u32 count = 0xFFFFFFFF;
    ASSERT_EQ(ZelTransmitPackets(handle_, 0, packet.data(), (u32)packet.size(), 64, &count), ZEL_SUCCESS);
    EXPECT_EQ(count, 31u);
    EXPECT_EQ(model().rings().sent().size(), 36u);
    // Once everything is done the count reclaims every slot, and the whole
    // pool is free again.
    u32 free = 0;
    ASSERT_EQ(_ZelPn40rGetTransmitDescriptorCountOnQueue(handle_, 0, &free), ZEL_SUCCESS);
    for (u32 slot = 0; slot < 32; slot++)
        EXPECT_EQ(Tx(0).buffer_indexes[slot], ZEL_NO_TRANSMIT_BUFFER) << slot;
    EXPECT_EQ(FreePoolBuffers(), adapter().TxBufferPool.Count);
}

// More packets than descriptors asked for: the packets without a
// descriptor used to keep the buffers they were copied into, lost to the
// pool; they go back at the end of the load.
TEST_F(Pn40rPackets, PacketsBeyondTheDescriptorsLoadedGiveTheirBuffersBack)
{
    std::vector<u8> packets(4 * 64, 0x11);
    u32 queue = 0;
    for (const u32 asked : {2u, 0u}) {
        SCOPED_TRACE(asked);
        const u32 before = FreePoolBuffers();
        u32 count = asked;
        ASSERT_EQ(ZelLoadPackets(handle_, queue++, packets.data(), (u32)packets.size(), 64, &count), ZEL_SUCCESS);
        EXPECT_EQ(count, asked);
        EXPECT_EQ(FreePoolBuffers(), before - asked);
    }
}

TEST_F(Pn40rPackets, ALoadOfMorePacketsThanThePoolHoldsTakesWhatItHas)
{
    // A total of 2^30 one-byte packets: only the pool's 128 get a buffer,
    // and the load's own bookkeeping never grows with the count asked for.
    std::vector<u8> packets(256, 0x42);
    u32 count = 0xFFFFFFFF;
    ASSERT_EQ(ZelLoadPackets(handle_, 0, packets.data(), 0x40000000u, 1, &count), ZEL_SUCCESS);
    EXPECT_EQ(count, 32u);
    // The packets beyond the 32 descriptors hand their buffers back.
    EXPECT_EQ(FreePoolBuffers(), adapter().TxBufferPool.Count - 32);
    // With every buffer taken, the next load has none to give.
    while (_ZelGetNextAvailableTransmitBuffer(&adapter(), 2) != ZEL_NO_TRANSMIT_BUFFER) {
    }
    ASSERT_EQ(FreePoolBuffers(), 0u);
    count = 4;
    EXPECT_EQ(ZelLoadPackets(handle_, 1, packets.data(), 64, 64, &count), ZEL_RESOURCE_UNAVAILABLE);
}

TEST_F(Pn40rPackets, AFullRingRequestedSendsOneLessAndRearmsOnTheNextCall)
{
    std::vector<u8> packet = PatternFrame(128, 3);
    u32 count = 0xFFFFFFFF; // fill every descriptor
    ASSERT_EQ(ZelTransmitPackets(handle_, 0, packet.data(), (u32)packet.size(), 128, &count), ZEL_SUCCESS);
    EXPECT_EQ(count, 31u);
    EXPECT_EQ(Tx(0).next, 31u);
    EXPECT_EQ(model().reg(PN40R_TX_REG(0, 5)), 31u);
    EXPECT_EQ(model().rings().sent().size(), 31u);
    // Without packets the preloaded descriptors go again once done.
    count = 8;
    ASSERT_EQ(ZelTransmitPackets(handle_, 0, nullptr, 0, 0, &count), ZEL_SUCCESS);
    EXPECT_EQ(count, 8u);
    EXPECT_EQ(model().rings().sent().size(), 39u);
    EXPECT_EQ(model().rings().sent().back(), packet);
}

// In pull mode a run goes out on its one tail write. A write the register
// never took once answered success with every frame still in the ring; its
// failure is the answer, and the run stays as loaded so the next call
// without packets sends it.
TEST_F(Pn40rPackets, ARunWhoseTailWriteFailedIsNotReportedSentAndGoesNextTime)
{
    using Access = zkt::sim::Faults::Access;
    constexpr u32 kTail = PN40R_TX_REG(0, 5) * 4;
    std::vector<u8> packet = PatternFrame(128, 5);
    model().injected_faults().FailRegisters(0, kTail, kTail + 3, Access::Write, 1);
    u32 count = 4;
    EXPECT_NE(ZelTransmitPackets(handle_, 0, packet.data(), (u32)packet.size(), 128, &count), ZEL_SUCCESS);
    EXPECT_TRUE(model().rings().sent().empty());
    EXPECT_EQ(model().reg(PN40R_TX_REG(0, 5)), 0u);
    EXPECT_EQ(Tx(0).next, 0u) << "the next index stays at the hardware's tail";
    count = 4;
    ASSERT_EQ(ZelTransmitPackets(handle_, 0, nullptr, 0, 0, &count), ZEL_SUCCESS);
    EXPECT_EQ(count, 4u);
    ASSERT_EQ(model().rings().sent().size(), 4u);
    EXPECT_EQ(model().rings().sent().back(), packet);
    EXPECT_EQ(model().reg(PN40R_TX_REG(0, 5)), 4u);
}

// ---- Single transmits ----

TEST_F(Pn40rPackets, ThreeFreeDescriptorsTakeOnlyADescriptorWithFlagBit6)
{
    ASSERT_EQ(ZelSetResourceCalculationMethod(handle_, 2, 1), ZEL_SUCCESS);
    model().rings().SetTxDelay(zkt::sim::Pn40rRings::kNever);
    struct Case {
        u8 flags;
        STATUS_CODE expected;
    } cases[] = {{0x00, ZEL_RESOURCE_UNAVAILABLE}, {0x20, ZEL_RESOURCE_UNAVAILABLE}, {0x40, ZEL_SUCCESS}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.flags);
        // Head 4 past the tail: 3 descriptors free.
        const u32 tail = Tx(0).next;
        model().SetReg(PN40R_TX_REG(0, 5), tail);
        model().SetReg(PN40R_TX_REG(0, 4), (tail + 4) % 32);
        ZEL_DESCRIPTOR d = {};
        d.Dword[3] = (u32)c.flags << 24;
        EXPECT_EQ(ZelTransmitDescriptorOnQueue(handle_, 0, &d), c.expected);
        EXPECT_EQ(Tx(0).free_count, 3u);
        EXPECT_EQ(Tx(0).next, c.expected == ZEL_SUCCESS ? (tail + 1) % 32 : tail);
    }
}

TEST_F(Pn40rPackets, ConfirmationReleasesTheLastWrittenSlotsBuffer)
{
    // Each confirmed send must give back the buffer of its own slot, the
    // last one written, under the done-bit methods (not slot 0's) and under
    // the head write-back (not the tail's): the whole pool is free again
    // after every confirmation only when that slot's buffer was released.
    std::vector<u8> frame = PatternFrame(64, 1);
    u32 slot = 0;
    for (u32 method : {0u, 4u}) {
        ASSERT_EQ(ZelSetResourceCalculationMethod(handle_, method, 1), ZEL_SUCCESS);
        for (u32 i = 0; i < 2; i++, slot++) {
            SCOPED_TRACE(slot);
            ASSERT_EQ(ZelTransmitDataAndConfirm(handle_, frame.data(), (u32)frame.size(), 0, nullptr), ZEL_SUCCESS);
            EXPECT_EQ(Tx(0).buffer_indexes[slot], ZEL_NO_TRANSMIT_BUFFER);
            EXPECT_EQ(FreePoolBuffers(), adapter().TxBufferPool.Count);
        }
    }
    // The head written back is the one the count reads.
    u32 head = 0, count = 0;
    ZelKtoUMemcpy(&head, Tx(0).head_write_back, 4);
    EXPECT_EQ(head, 4u);
    ASSERT_EQ(_ZelPn40rGetTransmitDescriptorCountOnQueue(handle_, 0, &count), ZEL_SUCCESS);
    EXPECT_EQ(count, 31u);
}

// The tail is what the head write-back is compared with: only that method
// reads it, and a tail that cannot be read fails its confirmation. The
// done-bit methods watch the descriptor and confirm without it.
TEST_F(Pn40rPackets, OnlyTheHeadWriteBackConfirmationReadsTheTail)
{
    using Access = zkt::sim::Faults::Access;
    const u64 tail = 4ull * PN40R_TX_REG(0, 5);
    std::vector<u8> frame = PatternFrame(64, 1);
    const struct {
        u32 method;
        STATUS_CODE expected;
        u32 faults_left;
    } cases[] = {{0, ZEL_SUCCESS, 1}, {1, ZEL_SUCCESS, 1}, {4, ZEL_OS_IO_FAILURE, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.method);
        ASSERT_EQ(ZelSetResourceCalculationMethod(handle_, c.method, 1), ZEL_SUCCESS);
        ASSERT_EQ(ZelTransmitData(handle_, frame.data(), (u32)frame.size(), nullptr), ZEL_SUCCESS);
        model().injected_faults().FailRegisters(0, tail, tail, Access::Read);
        EXPECT_EQ(_ZelPn40rConfirmTransmit(handle_, &Tx(0), 500, 0), c.expected);
        EXPECT_EQ(model().injected_faults().RegisterFaultsLeft(0, tail), c.faults_left);
        model().injected_faults().Clear();
    }
}

TEST_F(Pn40rPackets, ConfirmationTimesOut)
{
    std::vector<u8> frame = PatternFrame(64, 1);
    // No tries at all: answered at once.
    EXPECT_EQ(_ZelPn40rConfirmTransmit(handle_, &Tx(0), 0, 0), PN40R_TRANSMIT_TIMED_OUT);
    // A queue that never completes: the public call's 500 tries run out and
    // the buffer stays with the packet until a later count.
    model().rings().SetTxDelay(zkt::sim::Pn40rRings::kNever);
    EXPECT_EQ(ZelTransmitDataAndConfirm(handle_, frame.data(), (u32)frame.size(), 0, nullptr),
              PN40R_TRANSMIT_TIMED_OUT);
    EXPECT_NE(Tx(0).buffer_indexes[0], ZEL_NO_TRANSMIT_BUFFER);
}

TEST_F(Pn40rPackets, ALateCompletionIsWaitedFor)
{
    std::vector<u8> frame = PatternFrame(64, 1);
    model().rings().SetTxDelay(100 * 1000); // 100 µs
    EXPECT_EQ(ZelTransmitDataAndConfirm(handle_, frame.data(), (u32)frame.size(), 50, nullptr),
              PN40R_TRANSMIT_TIMED_OUT);
    EXPECT_EQ(ZelTransmitDataAndConfirm(handle_, frame.data(), (u32)frame.size(), 0, nullptr), ZEL_SUCCESS);
}

TEST_F(Pn40rPackets, ThePushWindowTakesSlotsBelow256)
{
    ZEL_DESCRIPTOR d = {};
    d.Dword[0] = 0x11111111;
    d.Dword[1] = 0x22222222;
    d.Dword[2] = 0x33333333;
    d.Dword[3] = 0x44444444;
    EXPECT_EQ(_ZelPn40rPushDescriptor(handle_, 3, 256, &d), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(model().reg(PN40R_PUSH_WINDOW(4, 0, 0)), 0u) << "slot 256 would be queue 4's slot 0";
    EXPECT_EQ(_ZelPn40rPushDescriptor(handle_, 3, 255, &d), ZEL_SUCCESS);
    for (u32 k = 0; k < 4; k++)
        EXPECT_EQ(model().reg(PN40R_PUSH_WINDOW(3, 255, k)), d.Dword[k]);
}

// The queues are set up for push only under mode 1; any other mode leaves
// them pulling from the tail. A single transmit under such a mode used to go
// through the push window alone, so the queue never saw it while the call
// answered success; it now moves the tail, as the runs of packets do.
TEST_F(Pn40rPackets, ATransmitModeOtherThanPushMovesTheTail)
{
    ASSERT_EQ(ZelSetTxMode(handle_, 2), ZEL_SUCCESS);
    ASSERT_EQ(ZelResetAdapter(handle_), ZEL_SUCCESS);
    EXPECT_EQ(model().reg(PN40R_TX_REG(0, 6)) & PN40R_TX_PUSH_MODE, 0u);
    ASSERT_NO_FATAL_FAILURE(SwitchLoopback());
    const std::vector<u8> frame = PatternFrame(64, 9);
    std::vector<u8> sent = frame;
    ASSERT_EQ(ZelTransmitData(handle_, sent.data(), (u32)sent.size(), nullptr), ZEL_SUCCESS);
    EXPECT_EQ(model().reg(PN40R_TX_REG(0, 5)), 1u);
    ASSERT_EQ(model().rings().sent().size(), 1u);
    EXPECT_EQ(model().rings().sent().back(), frame);
    EXPECT_EQ(model().reg(PN40R_PUSH_WINDOW(0, 0, 3)), 0u) << "nothing went through the window";
}

// In push mode the tail register never moves, so a load placed from it
// used to fill the slots from 0 while the run armed the ones from the
// queue's next index on: the loaded packets stayed behind and whatever the
// armed slots held went instead. The load starts at the next index.
TEST_F(Pn40rPackets, APushModeRunSendsThePacketsItLoaded)
{
    ASSERT_EQ(ZelSetTxMode(handle_, 1), ZEL_SUCCESS);
    ASSERT_EQ(ZelResetAdapter(handle_), ZEL_SUCCESS);
    const std::vector<u8> single = PatternFrame(64, 7);
    for (int i = 0; i < 3; i++) {
        std::vector<u8> sent = single;
        ASSERT_EQ(ZelTransmitData(handle_, sent.data(), (u32)sent.size(), nullptr), ZEL_SUCCESS);
    }
    ASSERT_EQ(model().reg(PN40R_TX_REG(0, 5)), 0u) << "push mode leaves the tail";
    std::vector<u8> packet = PatternFrame(128, 8);
    u32 count = 2;
    ASSERT_EQ(ZelTransmitPackets(handle_, 0, packet.data(), (u32)packet.size(), 128, &count), ZEL_SUCCESS);
    const auto &sent = model().rings().sent();
    ASSERT_EQ(sent.size(), 5u);
    EXPECT_EQ(sent[3], packet);
    EXPECT_EQ(sent[4], packet);
    EXPECT_EQ(Tx(0).next, 5u);
}

// In push mode the tail register is never written: what the hardware has
// been given ends at the queue's next index. The counts and the
// confirmation used to take the register's 0 for the tail, so under head and
// tail math a few sends left one free descriptor and then refused every
// transmit, and a run was cut to the head's position. They take the next
// index for the tail in push mode.
TEST_F(Pn40rPackets, PushModeCountsTakeTheNextIndexForTheTail)
{
    ASSERT_EQ(ZelSetTxMode(handle_, 1), ZEL_SUCCESS);
    ASSERT_EQ(ZelResetAdapter(handle_), ZEL_SUCCESS);
    const std::vector<u8> frame = PatternFrame(64, 2);
    u32 sent = 0;
    for (const u32 method : {0u, 2u, 4u}) {
        SCOPED_TRACE(method);
        ASSERT_EQ(ZelSetResourceCalculationMethod(handle_, method, 1), ZEL_SUCCESS);
        for (int i = 0; i < 3; i++, sent++) {
            std::vector<u8> copy = frame;
            ASSERT_EQ(ZelTransmitDataAndConfirm(handle_, copy.data(), (u32)copy.size(), 0, nullptr), ZEL_SUCCESS);
        }
        ASSERT_EQ(model().reg(PN40R_TX_REG(0, 5)), 0u);
        ASSERT_EQ(model().reg(PN40R_TX_REG(0, 4)), sent % 32) << "the head followed the window";
        u32 resources = 0, descriptors = 0;
        ASSERT_EQ(ZelGetTransmitResourceCountOnQueue(handle_, 0, &resources), ZEL_SUCCESS);
        ASSERT_EQ(_ZelPn40rGetTransmitDescriptorCountOnQueue(handle_, 0, &descriptors), ZEL_SUCCESS);
        EXPECT_EQ(resources, 32u);
        EXPECT_EQ(descriptors, 31u);
    }
    ASSERT_EQ(ZelSetResourceCalculationMethod(handle_, 0, 1), ZEL_SUCCESS);
    std::vector<u8> packet = PatternFrame(64, 3);
    u32 count = 8;
    ASSERT_EQ(ZelTransmitPackets(handle_, 0, packet.data(), (u32)packet.size(), 64, &count), ZEL_SUCCESS);
    EXPECT_EQ(count, 8u);
    EXPECT_EQ(model().rings().sent().size(), sent + 8);
}

// In push mode a ring longer than the 256-slot window cannot push its
// later descriptors. A run reaching past slot 255 used to answer success
// with every descriptor counted although only the first 256 went; it now
// answers the push's refusal, as a single transmit does.
TEST_F(Pn40rPackets, ARunPushedPastTheWindowIsNotReportedSent)
{
    ASSERT_EQ(ZelSetTxMode(handle_, 1), ZEL_SUCCESS);
    ASSERT_EQ(ZelResetAdapter(handle_), ZEL_SUCCESS);
    ASSERT_EQ(_ZelPn40rFreeTransmitResourcesPerQueue(handle_, 1), ZEL_SUCCESS);
    ASSERT_EQ(_ZelPn40rAllocateTransmitResourcesPerQueue(handle_, 512, 1), ZEL_SUCCESS);
    ASSERT_EQ(_ZelPn40rSetupTransmitStructuresPerQueue(handle_, 1), ZEL_SUCCESS);
    ASSERT_EQ(model().reg(PN40R_TX_REG(1, 6)) & PN40R_TX_PUSH_MODE, PN40R_TX_PUSH_MODE);
    std::vector<u8> packet = PatternFrame(64, 6);
    u32 count = 200;
    EXPECT_EQ(ZelTransmitPackets(handle_, 1, packet.data(), (u32)packet.size(), 64, &count), ZEL_SUCCESS);
    EXPECT_EQ(model().rings().sent().size(), 200u);
    count = 100;
    EXPECT_EQ(ZelTransmitPackets(handle_, 1, packet.data(), (u32)packet.size(), 64, &count), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(model().rings().sent().size(), 256u) << "slots 200 to 255 went";
}

// ---- Counts ----

TEST_F(Pn40rPackets, HeadTailCountsOfASixteenDescriptorRing)
{
    ASSERT_EQ(_ZelPn40rFreeTransmitResourcesPerQueue(handle_, 1), ZEL_SUCCESS);
    ASSERT_EQ(_ZelPn40rAllocateTransmitResourcesPerQueue(handle_, 16, 1), ZEL_SUCCESS);
    ASSERT_EQ(_ZelPn40rSetupTransmitStructuresPerQueue(handle_, 1), ZEL_SUCCESS);
    ASSERT_EQ(ZelSetResourceCalculationMethod(handle_, 2, 1), ZEL_SUCCESS);
    model().SetReg(PN40R_TX_REG(1, 4), 5);
    model().SetReg(PN40R_TX_REG(1, 5), 10);
    // Slots 3 and 4 (behind the head) hold buffers the count gives back.
    const u32 b3 = _ZelGetNextAvailableTransmitBuffer(&adapter(), 1);
    const u32 b4 = _ZelGetNextAvailableTransmitBuffer(&adapter(), 1);
    Tx(1).buffer_indexes[3] = b3;
    Tx(1).buffer_indexes[4] = b4;
    u32 descriptors = 0, resources = 0;
    ASSERT_EQ(_ZelGetTransmitDescriptorCountOnQueue(handle_, 1, &descriptors), ZEL_SUCCESS);
    ASSERT_EQ(ZelGetTransmitResourceCountOnQueue(handle_, 1, &resources), ZEL_SUCCESS);
    EXPECT_EQ(descriptors, 10u);
    EXPECT_EQ(resources, 11u);
    EXPECT_EQ(Tx(1).buffer_indexes[3], ZEL_NO_TRANSMIT_BUFFER);
    EXPECT_EQ(Tx(1).buffer_indexes[4], ZEL_NO_TRANSMIT_BUFFER);
    EXPECT_EQ(Pool(b3).ReferenceCount + Pool(b4).ReferenceCount, 0u);
    EXPECT_EQ(_ZelPn40rGetTransmitDescriptorCountOnQueue(handle_, 1, nullptr), ZEL_INVALID_PARAMETER);
}

TEST_F(Pn40rPackets, HeadWriteBackBeyondTheRingCountsNothing)
{
    ASSERT_EQ(ZelSetResourceCalculationMethod(handle_, 4, 1), ZEL_SUCCESS);
    const u32 heads[] = {32, 0x1000};
    for (u32 head : heads) {
        ZelUtoKMemcpy(Tx(0).head_write_back, &head, 4);
        u32 count = 99;
        ASSERT_EQ(_ZelGetTransmitDescriptorCountOnQueue(handle_, 0, &count), ZEL_SUCCESS);
        EXPECT_EQ(count, 0u) << head;
    }
}

// A head or tail register that cannot be read gives no position. The counts
// answer the read's failure and give back no buffer: read as 0, a head
// behind a wrapped tail counted the descriptors still queued as free and
// returned their buffers to the pool, for the next transmits to reuse
// before the hardware had sent them.
TEST_F(Pn40rPackets, AHeadOrTailThatCannotBeReadCountsNothing)
{
    using Access = zkt::sim::Faults::Access;
    ASSERT_EQ(ZelSetResourceCalculationMethod(handle_, 2, 1), ZEL_SUCCESS);
    model().rings().SetTxDelay(zkt::sim::Pn40rRings::kNever);
    // The hardware has sent up to slot 10, the tail has wrapped to 2: slots
    // 10 to 1 are queued, each with its buffer.
    model().SetReg(PN40R_TX_REG(0, 5), 2);
    model().SetReg(PN40R_TX_REG(0, 4), 10);
    for (u32 i = 10; i < 34; i++)
        Tx(0).buffer_indexes[i % 32] = _ZelGetNextAvailableTransmitBuffer(&adapter(), 0);
    Tx(0).next = 2;
    const u32 free_buffers = FreePoolBuffers();
    struct Case {
        const char *what;
        u32 reg;
        std::function<STATUS_CODE()> call;
    };
    u32 count = 0;
    std::vector<u8> frame(60, 0x22);
    const auto descriptors = [&] { return _ZelGetTransmitDescriptorCountOnQueue(handle_, 0, &count); };
    const auto resources = [&] { return ZelGetTransmitResourceCountOnQueue(handle_, 0, &count); };
    const auto transmit = [&] { return ZelTransmitDataOnQueue(handle_, 0, frame.data(), 60, nullptr); };
    const auto received = [&] { return ZelGetReceiveResourceCountOnQueue(handle_, 0, &count); };
    const Case cases[] = {
        {"descriptor count, head", PN40R_TX_REG(0, 4), descriptors},
        {"descriptor count, tail", PN40R_TX_REG(0, 5), descriptors},
        {"resource count, head", PN40R_TX_REG(0, 4), resources},
        {"resource count, tail", PN40R_TX_REG(0, 5), resources},
        {"transmit", PN40R_TX_REG(0, 4), transmit},
        {"receive count, head", PN40R_RX_REG(0, 4), received},
        {"receive count, tail", PN40R_RX_REG(0, 5), received},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        model().injected_faults().FailRegisters(0, 4ull * c.reg, 4ull * c.reg, Access::Read);
        count = 99;
        EXPECT_EQ(c.call(), ZEL_OS_IO_FAILURE);
        EXPECT_EQ(model().injected_faults().RegisterFaultsLeft(0, 4ull * c.reg), 0u) << "the fault was not reached";
        model().injected_faults().Clear();
        EXPECT_EQ(count, 99u) << "no count is given";
        EXPECT_EQ(FreePoolBuffers(), free_buffers) << "no queued descriptor's buffer is given back";
        EXPECT_EQ(Tx(0).next, 2u);
    }
    // Read again, the head and tail give the true count and reclaim nothing.
    ASSERT_EQ(_ZelGetTransmitDescriptorCountOnQueue(handle_, 0, &count), ZEL_SUCCESS);
    EXPECT_EQ(count, 7u);
    EXPECT_EQ(FreePoolBuffers(), free_buffers);
}

TEST_F(Pn40rPackets, TheWriteBackScanStopsAtABusyDescriptorAndReclaimsDoneOnes)
{
    // Slots 0 and 1 done with buffers, slot 2 handed over and not done.
    u32 buffers[2];
    for (u32 slot = 0; slot < 3; slot++) {
        ZEL_DESCRIPTOR d = {};
        d.Dword[2] = 64;
        d.Dword[3] = (slot < 2 ? 0xE4u : 0x64u) << 24;
        PutTxSlot(0, slot, d);
        if (slot < 2)
            Tx(0).buffer_indexes[slot] = buffers[slot] = _ZelGetNextAvailableTransmitBuffer(&adapter(), 0);
    }
    // The free resources: by head and tail (both still 0: the whole ring)
    // under method 0, by the same scan under method 1.
    struct Case {
        u32 method;
        u32 resources;
    } cases[] = {{0, 32}, {1, 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.method);
        ASSERT_EQ(ZelSetResourceCalculationMethod(handle_, c.method, 1), ZEL_SUCCESS);
        u32 count = 0;
        ASSERT_EQ(_ZelGetTransmitDescriptorCountOnQueue(handle_, 0, &count), ZEL_SUCCESS);
        EXPECT_EQ(count, 1u); // two clean, less one
        EXPECT_EQ(Pool(buffers[0]).ReferenceCount + Pool(buffers[1]).ReferenceCount, 0u);
        ASSERT_EQ(_ZelPn40rGetTransmitResourceCountOnQueue(handle_, 0, &count), ZEL_SUCCESS);
        EXPECT_EQ(count, c.resources);
    }
}

TEST_F(Pn40rPackets, ReceiveCountsByMethod)
{
    // Head/tail after set-up: head 0, tail 127, nothing written back (the
    // descriptor at the tail stays with software and is not counted; an
    // empty ring read as one pending packet would keep a wait for a lost
    // packet from ever waiting).
    u32 count = 0;
    ASSERT_EQ(ZelGetReceiveResourceCountOnQueue(handle_, 0, &count), ZEL_SUCCESS);
    EXPECT_EQ(count, 0u);
    model().SetReg(PN40R_RX_REG(0, 4), 5);
    model().SetReg(PN40R_RX_REG(0, 5), 2);
    ASSERT_EQ(ZelGetReceiveResourceCountOnQueue(handle_, 0, &count), ZEL_SUCCESS);
    EXPECT_EQ(count, 2u) << "slots 3 and 4";
    model().SetReg(PN40R_RX_REG(0, 4), 2);
    ASSERT_EQ(ZelGetReceiveResourceCountOnQueue(handle_, 0, &count), ZEL_SUCCESS);
    EXPECT_EQ(count, 127u) << "head at the tail: every slot but the tail's written back";
    // Descriptor write-back: consecutive done descriptors from next.
    ASSERT_EQ(ZelSetResourceCalculationMethod(handle_, 1, 0), ZEL_SUCCESS);
    for (u32 slot = 0; slot < 2; slot++)
        PutRxWriteBack(0, slot, WriteBack(0x3, 60));
    ASSERT_EQ(ZelGetReceiveResourceCountOnQueue(handle_, 0, &count), ZEL_SUCCESS);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(Rx(0).last_count, 2u);
    EXPECT_EQ(_ZelPn40rGetReceiveResourceCountOnQueue(handle_, 0, nullptr), ZEL_INVALID_PARAMETER);
}

// ---- Receiving ----

TEST_F(Pn40rPackets, TheReceiveFlagWordFollowsTheWriteBack)
{
    struct Case {
        const char *what;
        u16 status;
        u16 vlan;
        u32 rss_type;
        u32 expected;
    } cases[] = {
        {"status 0 and 1, RSS 3, VLAN 0x64", 0x3, 0x64, 3, 1 + (3u << 23) + (0x64u << 16)},
        {"no end-of-packet bit", 0x1, 0, 3, 0},
        {"no end-of-packet bit, VLAN kept", 0x1, 0x64, 0, 0x64u << 16},
        {"status bit 13", 0x2003, 0, 0, 1 + 0x100000},
        {"status bit 10", 0x403, 0, 0, 1 + 0x400000},
        {"status bit 15", 0x8003, 0, 0, 1 + 0x40},
        {"status bit 12", 0x1003, 0, 0, 1 + 0x40},
        {"status bits 12 and 15 add once", 0x9003, 0, 0, 1 + 0x40},
        {"status bit 11", 0x803, 0, 0, 1 + 0x20},
        {"status bit 14", 0x4003, 0, 0, 1 + 0x20},
    };
    u32 slot = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        adapter().LastRssHash = 0;
        PutRxWriteBack(0, slot, WriteBack(c.status, 60, c.vlan, c.rss_type, 0x5EED1234));
        std::vector<u8> back(64);
        u32 size = (u32)back.size();
        s32 flags = -1;
        ASSERT_EQ(ZelReceiveDataOnQueue(handle_, 0, back.data(), &size, &flags), ZEL_SUCCESS);
        EXPECT_EQ((u32)flags, c.expected);
        EXPECT_EQ(adapter().LastRssHash, c.rss_type && (c.status & 2) ? 0x5EED1234u : 0u);
        // The descriptor went back to the hardware in read form.
        EXPECT_EQ(model().reg(PN40R_RX_REG(0, 5)), slot);
        slot++;
        EXPECT_EQ(Rx(0).next, slot);
    }
}

TEST_F(Pn40rPackets, ReceivedLengthsAreCut)
{
    std::vector<u8> data(16384);
    for (size_t i = 0; i < data.size(); i++)
        data[i] = (u8)(i * 7);
    struct Case {
        const char *what;
        u16 length;
        u16 header_word;
        u32 requested;
        u32 delivered;
    } cases[] = {
        {"9000 bytes asked as 2048", 9000, 0, 2048, 2048},
        {"a small packet delivers its 60-byte header", 1000, (u16)(0x8000 | 60 << 5), 2048, 60},
        {"a small header longer than the request", 1000, (u16)(0x8000 | 100 << 5), 80, 80},
        {"a length beyond the buffers stops at 15,360", 0xFFFF, 0, 16384, 15360},
        {"asked for nothing", 500, 0, 0, 0},
    };
    u32 slot = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PutRxWriteBack(0, slot, WriteBack(0x3, c.length, 0, 0, 0, c.header_word), data);
        std::vector<u8> back(16384, 0xEE);
        u32 size = c.requested;
        u8 descriptor[32] = {};
        ASSERT_EQ(ZelReceiveDataAndDescriptorOnQueue(handle_, 0, back.data(), &size, nullptr, descriptor),
                  ZEL_SUCCESS);
        EXPECT_EQ(size, c.delivered);
        EXPECT_TRUE(std::equal(back.begin(), back.begin() + c.delivered, data.begin()));
        EXPECT_EQ(back[c.delivered], 0xEE) << "nothing beyond the delivered length";
        EXPECT_EQ(descriptor[12] | descriptor[13] << 8, c.length) << "the copy is the write-back as it was";
        EXPECT_EQ(memcmp(static_cast<u8 *>(Rx(0).shadow) + 32 * slot, descriptor, 32), 0);
        slot++;
    }
}

// A frame taken whose descriptor could not be handed back (the receive
// tail write failed) was once answered as a clean receive, the queue a
// descriptor short without a word: the write's failure is the answer, the
// frame is still the caller's and the ring moves on to the next slot.
TEST_F(Pn40rPackets, AReceiveWhoseTailWriteFailedAnswersTheFailure)
{
    using Access = zkt::sim::Faults::Access;
    constexpr u32 kTail = PN40R_RX_REG(0, 5) * 4;
    const std::vector<u8> frame = PatternFrame(90, 7);
    PutRxWriteBack(0, 0, WriteBack(0x3, (u16)frame.size()), frame);
    model().injected_faults().FailRegisters(0, kTail, kTail + 3, Access::Write, 1);
    std::vector<u8> back(2048);
    u32 size = (u32)back.size();
    EXPECT_NE(ZelReceiveDataOnQueue(handle_, 0, back.data(), &size, nullptr), ZEL_SUCCESS);
    back.resize(size);
    EXPECT_EQ(back, frame) << "the frame is the caller's all the same";
    EXPECT_EQ(Rx(0).next, 1u);
    EXPECT_EQ(model().reg(PN40R_RX_REG(0, 5)), 127u) << "the tail was not written";
}

TEST_F(Pn40rPackets, NothingWaitingLeavesTheRingAlone)
{
    std::vector<u8> back(64);
    u32 size = (u32)back.size();
    EXPECT_EQ(ZelReceiveDataOnQueue(handle_, 0, back.data(), &size, nullptr), ZEL_RESOURCE_UNAVAILABLE);
    EXPECT_EQ(Rx(0).next, 0u);
    EXPECT_EQ(model().reg(PN40R_RX_REG(0, 5)), 127u);
}

} // namespace

namespace {

using namespace zkt::test;

TEST_F(Pn40rPackets, NothingIsWrittenBeyondAPoolBuffer)
{
    // A packet longer than a pool buffer, sent alone or as a run.
    std::vector<u8> big(adapter().TxBufferPool.BufferSize + 1, 0x5A);
    EXPECT_EQ(ZelTransmitData(handle_, big.data(), (u32)big.size(), nullptr), ZEL_INVALID_PARAMETER);
    u32 count = 1;
    EXPECT_EQ(ZelLoadPackets(handle_, 0, big.data(), (u32)big.size(), (u32)big.size(), &count),
              ZEL_INVALID_PARAMETER);
    EXPECT_EQ(Tx(0).next, 0u);
    EXPECT_EQ(FreePoolBuffers(), adapter().TxBufferPool.Count);
    const ZEL_DESCRIPTOR slot0 = TxSlot(0, 0);
    EXPECT_EQ(slot0.Dword[0] | slot0.Dword[1] | slot0.Dword[2] | slot0.Dword[3], 0u);
}

// Before the first start of a transmit/receive opening the queues have no
// rings: every packet call and count answers that the resource is
// unavailable, and nothing reaches the device.
class Pn40rUnstartedPackets : public Pn40rHostTest {};

TEST_F(Pn40rUnstartedPackets, CallsOnQueuesWithoutRingsAnswerUnavailable)
{
    open_flags_ = ZEL_INIT_TXRX;
    const ADAPTER_HANDLE handle = Open(kPf);
    u8 frame[64] = {};
    u8 packets[128] = {};
    ZEL_DESCRIPTOR descriptor = {};
    u32 count = 0;
    u32 length = sizeof(frame);
    s32 flags = 0;
    struct Case {
        const char *call;
        STATUS_CODE status;
    } cases[] = {
        {"TransmitDataOnQueue", ZelTransmitDataOnQueue(handle, 0, frame, sizeof(frame), nullptr)},
        {"TransmitDataAndDescriptorOnQueue",
         ZelTransmitDataAndDescriptorOnQueue(handle, 0, frame, sizeof(frame), nullptr, &descriptor)},
        {"LoadPackets", ZelLoadPackets(handle, 0, packets, sizeof(packets), 64, &count)},
        {"TransmitPackets", ZelTransmitPackets(handle, 0, packets, 2, 64, &count)},
        {"GetTransmitResourceCountOnQueue", ZelGetTransmitResourceCountOnQueue(handle, 0, &count)},
        {"GetTransmitDescriptorCountOnQueue", _ZelPn40rGetTransmitDescriptorCountOnQueue(handle, 0, &count)},
        {"GetReceiveResourceCountOnQueue", ZelGetReceiveResourceCountOnQueue(handle, 0, &count)},
        {"ReceiveDataAndDescriptorOnQueue",
         ZelReceiveDataAndDescriptorOnQueue(handle, 0, frame, &length, &flags, &descriptor)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.status, ZEL_RESOURCE_UNAVAILABLE) << c.call;
    EXPECT_EQ(Model(kPf).rings().sent().size(), 0u);
}

// A VF PEP has rings of its own and loops its frames back as the PF does.
class Pn40rVfPackets : public Pn40rHostTest {};

TEST_F(Pn40rVfPackets, AVfLoopsItsFramesBack)
{
    open_flags_ = ZEL_INIT_TXRX;
    ADAPTER_HANDLE vf = Open(kVf0);
    ASSERT_EQ(ZelStartAdapter(vf), ZEL_SUCCESS);
    LINK_SETTINGS settings = _ZelHandleToStructurePtr(vf)->LinkSettings;
    settings.LoopbackMode = 6;
    ZelResetLink(vf, &settings, nullptr);
    EXPECT_TRUE(FrameComesBack(vf, PatternFrame(200, 9)));
    EXPECT_EQ(Model(kVf0).rings().sent().size(), 1u);
    EXPECT_EQ(Model(kPf).rings().sent().size(), 0u);
}

} // namespace

namespace {

using namespace zkt::test;

TEST_F(Pn40rPackets, TheStatisticsCountTheLoopedTraffic)
{
    ASSERT_NO_FATAL_FAILURE(SwitchLoopback());
    // The first refresh binds the counters to their owners; traffic after
    // it is counted by the next.
    ASSERT_EQ(ZelUpdateTxRxStatistics(handle_, 1, 1), ZEL_SUCCESS);
    for (u32 i = 0; i < 3; i++)
        ASSERT_TRUE(FrameComesBack(handle_, PatternFrame(100, (u8)i)));
    ASSERT_EQ(ZelUpdateTxRxStatistics(handle_, 1, 1), ZEL_SUCCESS);
    const queue_stats &q0 = Family(kPf).stats.queues[0];
    EXPECT_EQ(q0.tx_packets.count, 3u);
    EXPECT_EQ(q0.tx_bytes.count, 300u);
    EXPECT_EQ(q0.rx_packets.count, 3u);
    EXPECT_EQ(q0.rx_bytes.count, 300u);
    EXPECT_EQ(q0.rx_drops.count, 0u);
    // A frame the full receive ring cannot take is a drop of its queue.
    model().SetReg(PN40R_RX_REG(0, 5), model().reg(PN40R_RX_REG(0, 4)));
    std::vector<u8> frame = PatternFrame(100, 9);
    ASSERT_EQ(ZelTransmitDataAndConfirm(handle_, frame.data(), (u32)frame.size(), 0, nullptr), ZEL_SUCCESS);
    ASSERT_EQ(ZelUpdateTxRxStatistics(handle_, 1, 1), ZEL_SUCCESS);
    EXPECT_EQ(q0.rx_drops.count, 1u);
    EXPECT_EQ(q0.tx_packets.count, 4u);
}

} // namespace
