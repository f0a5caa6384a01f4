// Receive-side checks of test frames: the sampled compares and their capture,
// is-my-packet with broadcast and the expected source, the carried CRC of
// built frames, validate-and-count, and receiving our next frame from a
// queue that holds foreign frames.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "traffic_test_support.h"
#include "zel_offload_calls.h"

namespace zkt::test {
namespace {

using RxCheckTest = TrafficFixture;

std::vector<u8> Pattern(u32 length)
{
    std::vector<u8> frame(length);
    for (u32 i = 0; i < length; i++)
        frame[i] = (u8)(i * 7 + 1);
    return frame;
}

TEST_F(RxCheckTest, SampledComparesAndTheCapture)
{
    _ADAPTER_NODE *node = OpenLoopedPort();
    const std::vector<u8> expected = Pattern(1000);
    struct Case {
        const char *name;
        u32 percent;
        u32 corrupt_at; // 0: none
        u32 received_length;
        bool header; // the compare from offset 0
        bool passes;
        u32 error_offset;
    };
    const Case cases[] = {
        {"0 percent compares every byte", 0, 101, 1000, false, false, 101},
        {"250 percent compares every byte", 250, 101, 1000, false, false, 101},
        {"50 percent skips odd offsets", 50, 101, 1000, false, true, 0},
        {"50 percent sees even offsets", 50, 102, 1000, false, false, 102},
        {"first compared byte", 100, 44, 1000, false, false, 44},
        {"bytes before 44 are not compared", 100, 43, 1000, false, true, 0},
        {"frames of 44 bytes pass", 100, 20, 44, false, true, 0},
        {"header variant from offset 0", 100, 0, 1000, true, false, 0},
        {"bounded by the shorter frame", 100, 900, 800, false, true, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<u8> received = expected;
        if (c.corrupt_at || c.header)
            received[c.corrupt_at] ^= 0xFF;
        node->DiagsStats = {};
        const u8 pass = c.header ? _DorvFastCheckPacketDataWithHeader(node, received.data(), c.received_length,
                                                                      expected.data(), 1000, c.percent)
                                 : _DorvFastCheckPacketData(node, received.data(), c.received_length,
                                                            expected.data(), 1000, c.percent);
        EXPECT_EQ(pass, c.passes ? 1 : 0);
        EXPECT_EQ(node->DiagsStats.VerificationSuccess, c.passes ? 1u : 0u);
        EXPECT_EQ(node->DiagsStats.VerificationErrors, c.passes ? 0u : 1u);
        EXPECT_EQ(node->CorruptedPacket.Stored, c.passes ? 0 : 1);
        if (!c.passes) {
            EXPECT_EQ(node->CorruptedPacket.ErrorOffset, c.error_offset);
            EXPECT_EQ(node->CorruptedPacket.CompareLength, std::min(c.received_length, 1000u));
            EXPECT_EQ(node->CorruptedPacket.ReceivedData[c.error_offset], received[c.error_offset]);
            EXPECT_EQ(node->CorruptedPacket.ExpectedData[c.error_offset], expected[c.error_offset]);
        }
    }
    // Every byte from a start offset; a start at or past the length passes.
    std::vector<u8> received = expected;
    received[500] ^= 1;
    EXPECT_EQ(_DorvFastCheckPacketDataStartingAt(node, received.data(), 1000, expected.data(), 1000, 499), 0);
    EXPECT_EQ(node->CorruptedPacket.ErrorOffset, 500u);
    EXPECT_EQ(_DorvFastCheckPacketDataStartingAt(node, received.data(), 1000, expected.data(), 1000, 501), 1);
    EXPECT_EQ(_DorvFastCheckPacketDataStartingAt(node, received.data(), 400, expected.data(), 1000, 400), 1);
}

TEST_F(RxCheckTest, WhoseFrameItIs)
{
    _ADAPTER_NODE *node = OpenLoopedPort();
    const u8 *own = node->PermanentNetAddress;
    const u8 broadcast[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const u8 other[6] = {0x02, 0x33, 0x33, 0x33, 0x33, 0x33};
    const u8 source[6] = {0x02, 0x44, 0x44, 0x44, 0x44, 0x44};
    const u8 zero[6] = {};
    struct Case {
        const char *name;
        const u8 *destination;
        bool accept_broadcast;
        bool restrict_source;
        const u8 *expected_source;
        u8 answer;
    };
    const Case cases[] = {
        {"to this port", own, false, false, zero, 1},
        {"to another station", other, false, false, zero, 0},
        {"broadcast without the flag", broadcast, false, false, zero, 0},
        {"broadcast with the flag", broadcast, true, false, zero, 1},
        {"all-zero expected source accepts any", own, false, true, zero, 1},
        {"from the expected source", own, false, true, source, 1},
        {"from an unknown source", own, false, true, other, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<u8> frame(64, 0);
        std::memcpy(frame.data(), c.destination, 6);
        std::memcpy(frame.data() + 6, source, 6);
        _DORV_TXRX_PARAMETERS p = {};
        p.AcceptBroadcastPackets = c.accept_broadcast ? 1 : 0;
        p.RestrictToExpectedSource = c.restrict_source ? 1 : 0;
        std::memcpy(p.ExpectedSourceAddress, c.expected_source, 6);
        EXPECT_EQ(_DorvIsPacketMyPacket(node, frame.data(), &p), c.answer);
    }
    // The signature is bytes 14-35 and nothing else.
    _DORV_TXRX_PARAMETERS p = LockStepParameters(1);
    std::vector<u8> built(16384, 0);
    const u32 length = _DorvBuildPacket(node, &p, node->PermanentNetAddress, 0, nullptr, built.data());
    ASSERT_GT(length, 36u);
    EXPECT_EQ(_DorvPacketHasDiagnosticSignature(built.data()), 1);
    built[35] ^= 1;
    EXPECT_EQ(_DorvPacketHasDiagnosticSignature(built.data()), 0);
}

TEST_F(RxCheckTest, CarriedCrcOfBuiltFrames)
{
    // The check hashes the frame over its own length with the stored value
    // taken out and reads that value big-endian, as the builder stores it: a
    // whole-frame hash in host order would fail every frame.
    _ADAPTER_NODE *node = OpenLoopedPort();
    _DORV_TXRX_PARAMETERS p = LockStepParameters(1);
    p.CalculatePacketDataCrc = 1;
    p.VerifyPacketDataCrc = 1;
    p.PacketFormat = 0xFFFFFFFFFF020001ull;
    node->DiagsStats = {};
    for (u32 size : {60u, 61u, 128u, 1514u, 9000u}) {
        SCOPED_TRACE(size);
        p.PacketSize = size;
        std::vector<u8> frame(16384, 0);
        const u32 length = _DorvBuildPacket(node, &p, node->PermanentNetAddress, 0, nullptr, frame.data());
        ASSERT_EQ(length, size);
        // As received: padding and the four FCS bytes behind it.
        EXPECT_EQ(_DorvCheckPacketDataCrc(node, p.PacketFormat, frame.data(), std::max(length, 60u) + 4), 1);
        EXPECT_EQ(_DorvValidatePacketAndIncrementStats(node, &p, frame.data(), length + 4, frame.data(), length), 1);
        frame[size - 1] ^= 0x10;
        EXPECT_EQ(_DorvCheckPacketDataCrc(node, p.PacketFormat, frame.data(), length), 0);
    }
    EXPECT_EQ(node->DiagsStats.GoodCrcs, 10u);
    EXPECT_EQ(node->DiagsStats.CrcErrors, 5u);
    EXPECT_EQ(node->DiagsStats.GoodPackets, 5u);
    // Formats without a carried CRC (header kind below 2) pass uncounted.
    EXPECT_EQ(_DorvCheckPacketDataCrc(node, 0xFFFFFFFFFF010000ull, Pattern(100).data(), 100), 1);
    EXPECT_EQ(node->DiagsStats.GoodCrcs + node->DiagsStats.CrcErrors, 15u);
    // A frame too short to carry the value fails.
    EXPECT_EQ(_DorvCheckPacketDataCrc(node, p.PacketFormat, Pattern(40).data(), 40), 0);
}

TEST_F(RxCheckTest, ReceivingPastForeignFrames)
{
    _ADAPTER_NODE *node = OpenLoopedPort();
    StartLooped(node);
    ADAPTER_HANDLE handle = node->AdapterHandle;
    ZelSetPromiscuousMode(handle, 4);
    _DORV_TXRX_PARAMETERS p = LockStepParameters(1);
    std::vector<u8> packet(16384, 0);
    const u32 length = _DorvBuildPacket(node, &p, node->PermanentNetAddress, 0, nullptr, packet.data());
    std::vector<u8> buffer(16384, 0);
    // Only a foreign (broadcast) frame on the queue.
    Fault("foreign-frame", "1:broadcast");
    Fault("drop-frame", "1");
    ASSERT_EQ(_DorvSendOnePacket(node, &p, 0, packet.data(), length, nullptr), ZEL_SUCCESS);
    u32 size = (u32)buffer.size();
    EXPECT_EQ(_DorvPollForAndReceivePacket(node, &p, 0, buffer.data(), &size, nullptr, nullptr),
              DORV_VALIDATION_FAILED);
    // A foreign frame, then ours: ours is taken, its length given back.
    Fault("foreign-frame", "1:broadcast");
    ASSERT_EQ(_DorvSendOnePacket(node, &p, 0, packet.data(), length, nullptr), ZEL_SUCCESS);
    const u64 received = node->DiagsStats.PacketsReceived;
    size = (u32)buffer.size();
    s32 word = -1;
    EXPECT_EQ(_DorvPollForAndReceivePacket(node, &p, 0, buffer.data(), &size, nullptr, &word), ZEL_SUCCESS);
    EXPECT_EQ(size, length) << "the frame as sent (the port strips the FCS)";
    EXPECT_EQ(std::memcmp(buffer.data(), packet.data(), length), 0);
    EXPECT_EQ(node->DiagsStats.PacketsReceived, received + 1);
    // Nothing at all: not received, after the 200 ms wait.
    const u64 start = Clock().Peek();
    size = (u32)buffer.size();
    EXPECT_EQ(_DorvPollForAndReceivePacket(node, &p, 0, buffer.data(), &size, nullptr, nullptr),
              DORV_PACKET_NOT_RECEIVED);
    EXPECT_GE(MsSince(start), 200u);
    EXPECT_EQ(_DorvPollForPendingRxResource(node, 0, 0, nullptr), 0u) << "a timeout of 0 answers at once";
    // A buffer smaller than the frame: the frame is cut to it.
    ASSERT_EQ(_DorvSendOnePacket(node, &p, 0, packet.data(), length, nullptr), ZEL_SUCCESS);
    size = 64;
    EXPECT_EQ(_DorvPollForAndReceivePacket(node, &p, 0, buffer.data(), &size, nullptr, nullptr), ZEL_SUCCESS);
    EXPECT_EQ(size, 64u);
}

} // namespace
} // namespace zkt::test
