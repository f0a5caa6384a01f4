// A frame lost in the gigabit family's segmentation loopback: the packet
// comes back as several frames, and a lost one is a lost frame wherever in
// the packet it falls: the port restarts, keeps segmenting and sends the
// packet again, and the run goes on to its whole count; a run that goes on
// past a missing packet takes it as one.
#include <gtest/gtest.h>

#include <string>

#include "dorv.h"
#include "dorv_internal.h"
#include "dorv_test_support.h"
#include "kzq6x_d.h"
#include "traffic_test_support.h"
#include "zel/adapters/module0/kzq6x_adapter.h"
#include "zel_offload_calls.h"

namespace {

class Kzq6xSegmentedLossTest : public zkt::test::TrafficFixture {
protected:
    // The segmentation pass's run (offload mode 0x2000, advanced
    // descriptors, the TCP format) with a given count.
    static _DORV_TXRX_PARAMETERS Segmenting(_ADAPTER_NODE *node, u64 packets)
    {
        ADAPTER_HANDLE handle = node->AdapterHandle;
        _DORV_TXRX_PARAMETERS p = _DorvKzq6xPreconfiguredParameters(nullptr, 0);
        p.PacketsToSend = packets;
        p.PacketFormat = 0xFFFFFFFFFF060001ull;
        p.DontResetAdapter = 1;
        ZelResetAdapter(handle);
        EXPECT_EQ(ZelSetOffloadMode(handle, 0x2000), ZEL_SUCCESS);
        ZelSetTxDescriptorType(handle, 1);
        return p;
    }
};

// Packets of one size, each cut into the same number of segments: the lost
// frame is the first, a middle or the last segment of a packet early in the
// run, or one late enough that the frames received outnumber the packets to
// send. Each time the packet is sent again whole and the run sends every
// packet segmented: the frames on the wire are the count's segments and the
// lost packet's once more.
TEST_F(Kzq6xSegmentedLossTest, LostSegmentIsSentAgainAndTheRunGoesOnToItsCount)
{
    constexpr u64 kPackets = 10000; // two rounds: room for one restart
    _ADAPTER_NODE *node = OpenLoopedPort();
    _DorvInitFuncPointers(node->DeviceLocation, node);
    _DORV_TXRX_PARAMETERS p = Segmenting(node, 20);
    p.GenerateRandomPacketSize = 0;
    p.PacketSize = 1500;
    _DORV_EVENT stop = 0;
    Engine().ClearSentFrames();
    u64 before = Engine().sent_count();
    ASSERT_EQ(DorvTestMacLoopback(node, nullptr, 0, nullptr, &stop, p), ZEL_SUCCESS);
    const u64 per_packet = (Engine().sent_count() - before) / 20;
    ASSERT_GE(per_packet, 3u) << "a packet is cut into several segments";
    const struct {
        const char *name;
        u64 frame;
    } rows[] = {
        {"first segment", per_packet + 1},
        {"middle segment", per_packet + 2},
        {"last segment", 2 * per_packet},
        {"past the count", kPackets + 1},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        p = Segmenting(node, kPackets);
        p.GenerateRandomPacketSize = 0;
        p.PacketSize = 1500;
        std::string error;
        ASSERT_TRUE(Model().Configure("drop-frame", std::to_string(row.frame), &error)) << error;
        Engine().ClearSentFrames();
        before = Engine().sent_count();
        EXPECT_EQ(DorvTestMacLoopback(node, nullptr, 0, nullptr, &stop, p), ZEL_SUCCESS);
        EXPECT_EQ(node->DiagsStats.VerificationErrors, 0u) << "a lost frame is no data error";
        EXPECT_EQ(node->DiagsStats.PacketsSent, kPackets);
        EXPECT_EQ(Engine().sent_count() - before, (kPackets + 1) * per_packet);
    }
}

// A run that goes on past a missing packet (the 10-gigabit segmentation
// loopback's parameters) counts a lost segment as that missing packet,
// whichever segment it is: the run goes on to its count without sending the
// packet again, with no data error, where a lost segment used to end it as
// a validation failure.
TEST_F(Kzq6xSegmentedLossTest, RunThatGoesOnPastAMissingPacketTakesALostSegmentAsOne)
{
    _ADAPTER_NODE *node = OpenLoopedPort();
    _DorvInitFuncPointers(node->DeviceLocation, node);
    _DORV_EVENT stop = 0;
    for (u64 frame : {4u, 5u, 6u}) { // the second packet's first, middle and last of three segments
        SCOPED_TRACE(frame);
        _DORV_TXRX_PARAMETERS p = Segmenting(node, 30);
        p.GenerateRandomPacketSize = 0;
        p.PacketSize = 1500;
        p.ContinueOnMissingPacket = 1;
        std::string error;
        ASSERT_TRUE(Model().Configure("drop-frame", std::to_string(frame), &error)) << error;
        Engine().ClearSentFrames();
        const u64 before = Engine().sent_count();
        EXPECT_EQ(DorvTestMacLoopback(node, nullptr, 0, nullptr, &stop, p), ZEL_SUCCESS);
        EXPECT_EQ(node->DiagsStats.VerificationErrors, 0u);
        EXPECT_EQ(node->DiagsStats.PacketsSent, 30u);
        EXPECT_EQ(Engine().sent_count() - before, 90u) << "no packet sent again";
        EXPECT_EQ(node->DiagsStats.PacketsReceived, 87u + (frame - 4))
            << "all but the lost packet's segments from the lost one on";
    }
    // A segment corrupted on its way is no lost frame, though the packet's
    // later segments follow it: the run fails on its data.
    _DORV_TXRX_PARAMETERS p = Segmenting(node, 30);
    p.GenerateRandomPacketSize = 0;
    p.PacketSize = 1500;
    p.ContinueOnMissingPacket = 1;
    std::string error;
    ASSERT_TRUE(Model().Configure("drop-frame", "1000", &error)) << error;
    ASSERT_TRUE(Model().Configure("corrupt-frame", "4:60", &error)) << error;
    EXPECT_EQ(DorvTestMacLoopback(node, nullptr, 0, nullptr, &stop, p), DORV_PACKET_FAILED_VALIDATION);
}

// The preconfigured extended test on a port that sends 500 packets a pass
// (one round, so a lost frame fails the pass), the frame lost in its
// segmentation pass, ten times in one process: the random sizes differ from
// run to run and the lost frame falls on first and later segments, yet the
// verdict is the same every time, the lost frame's.
TEST_F(Kzq6xSegmentedLossTest, LostFrameInTheSegmentationPassGivesOneVerdictRunAfterRun)
{
    _ADAPTER_NODE *node = OpenLoopedPort();
    _DorvInitFuncPointers(node->DeviceLocation, node);
    zel::module0::HwOf(_ZelHandleToStructurePtr(node->AdapterHandle))->mac.special_platform = true;
    ASSERT_NE(ZelGetOffloadCapabilities(node->AdapterHandle) & 0x2000, 0u) << "the port segments";
    _DORV_EVENT stop = 0;
    for (int run = 0; run < 10; run++) {
        SCOPED_TRACE(run);
        std::string error;
        // 500 plain frames in the first pass, then the segmented ones.
        ASSERT_TRUE(Model().Configure("drop-frame", std::to_string(500 + 700 + 37 * run), &error)) << error;
        EXPECT_EQ(_DorvKzq6xPreconfiguredExtendedLoopbackTest(node, 0, &stop), DORV_PACKET_NOT_RECEIVED);
        EXPECT_EQ(node->DiagsStats.VerificationErrors, 0u);
    }
}

} // namespace
