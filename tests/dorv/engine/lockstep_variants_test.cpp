// The lock-step variants on the simulated gigabit ports in MAC loopback:
// bursts of copies per round, the transmit-offload road, its checksum
// insertion and its tolerance of missing packets apart from validation
// errors, the foreign frames both name, the management-tolerant round beside
// plain lock-step, and the incrementing-payload test stopped after good
// receives.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "traffic_test_support.h"
#include "zel_offload_calls.h"

namespace zkt::test {
namespace {

using VariantTest = TrafficFixture;

std::vector<u32> g_flags;
ZEL_SLOT_FUNCTION g_confirming_transmit;

// Records the flag word of every confirmed transmit, then sends.
STATUS_CODE RecordingTransmit(ADAPTER_HANDLE handle, u32 queue, void *packet, u32 size, u32 timeout, void *flags)
{
    g_flags.push_back(flags ? *static_cast<u32 *>(flags) : 0);
    using Send = STATUS_CODE (*)(ADAPTER_HANDLE, u32, void *, u32, u32, void *);
    return reinterpret_cast<Send>(g_confirming_transmit)(handle, queue, packet, size, timeout, flags);
}

TEST_F(VariantTest, BytesPerTransmitSendsCopiesAndWaitsForThemAll)
{
    struct Case {
        u32 bytes;
        std::vector<u32> flags; // of one round
    };
    const Case cases[] = {{3000, {3, 3, 1}}, {500, {1}}, {2500, {3, 3, 1}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bytes);
        if (&c != cases)
            TearDown();
        _ADAPTER_NODE *node = OpenLoopedPort();
        _DORV_TXRX_PARAMETERS p = LockStepParameters(6);
        p.PacketSize = 1000;
        p.BytesPerTransmit = c.bytes;
        StartLooped(node, &p);
        node->DiagsStats = {};
        ADAPTER_FUNCTION_TABLE *table = FunctionsOf(node);
        g_confirming_transmit = table->Slot[ZEL_SLOT_TransmitDataOnQueueAndConfirm];
        ZEL_SET_SLOT(table, TransmitDataOnQueueAndConfirm, RecordingTransmit);
        g_flags.clear();
        _DORV_EVENT stop = 0;
        // Reached through plain lock-step.
        EXPECT_EQ(_DorvGenericTestTransmitAndReceiveLockStep(node, &p, node->PermanentNetAddress, 0, nullptr, &stop),
                  ZEL_SUCCESS);
        const size_t per_round = c.flags.size();
        ASSERT_EQ(g_flags.size() % per_round, 0u);
        EXPECT_EQ(std::vector<u32>(g_flags.begin(), g_flags.begin() + per_round), c.flags);
        EXPECT_EQ(node->DiagsStats.PacketsReceived, g_flags.size()) << "every copy came back and was counted";
        EXPECT_GE(node->DiagsStats.PacketsSent, 6u);
    }
}

TEST_F(VariantTest, TransmitOffloadRoadAndItsMissingPackets)
{
    _ADAPTER_NODE *node = OpenLoopedPort();
    _DORV_TXRX_PARAMETERS p = LockStepParameters(5);
    StartLooped(node, &p);
    // IPv4 checksum offload on: plain lock-step takes the offload variant.
    ASSERT_EQ(ZelSetOffloadMode(node->AdapterHandle, 0x1), ZEL_SUCCESS);
    ASSERT_EQ(_DorvCheckIfTxOffloadIsRequired(node, &p), 1);
    ZelEnableDebugPrint(0x100000);
    _DORV_EVENT stop = 0;
    EXPECT_EQ(_DorvGenericTestTransmitAndReceiveLockStep(node, &p, node->PermanentNetAddress, 0, nullptr, &stop),
              ZEL_SUCCESS);
    EXPECT_NE(DebugText().find("Entering _DorvGenericTestTransmitAndReceiveLockStepWithTxOffload"), std::string::npos);
    // Every frame lost: ten missing packets are tolerated, the eleventh ends it.
    node->DiagsStats = {};
    p.PacketsToSend = 50;
    p.ContinueOnMissingPacket = 1;
    ZelSetReceiveUnit(node->AdapterHandle, 0);
    EXPECT_EQ(_DorvGenericTestTransmitAndReceiveLockStepWithTxOffload(node, &p, node->PermanentNetAddress, 0, nullptr,
                                                                      &stop),
              DORV_PACKET_NOT_RECEIVED);
    EXPECT_EQ(node->DiagsStats.PacketsSent, 11u);
    // Segmentation needs the software segments, which are not built yet.
    ZelSetReceiveUnit(node->AdapterHandle, 1);
    ASSERT_EQ(ZelSetOffloadMode(node->AdapterHandle, 0x2000), ZEL_SUCCESS);
    EXPECT_EQ(_DorvGenericTestTransmitAndReceiveLockStepWithTxOffload(node, &p, node->PermanentNetAddress, 0, nullptr,
                                                                      &stop),
              ZEL_INVALID_PARAMETER);
}

// TCP over IPv4 with TCP (0x4) or IPv4 and TCP (0x5) checksum insertion on
// the three gigabit kinds: the adapter fills the whole TCP checksum in where
// the packet carries the pseudo-header sum, so a port that inserts passes and
// one that does not fails the compare. The legacy descriptors the port uses
// otherwise ask for no insertion: the run sends on those that do, and goes
// back to the legacy ones. The SNAP frames (kind 7) are sent to the
// broadcast address: the round takes its own broadcast back as its frame
// though the record accepts no broadcasts.
TEST_F(VariantTest, TransmitOffloadTellsInsertionFromNone)
{
    struct Case {
        int port; // 0 the tests' port, 1 the JQ80, 2 the JQ40
        u32 mode;
        u64 format;
        bool inserting;
        STATUS_CODE result;
    };
    std::vector<Case> cases;
    for (int port = 0; port < 3; port++)
        for (u32 mode : {0x4u, 0x5u})
            for (u64 format : {0xFFFFFFFFFF060000ull, 0xFFFFFFFFFF070000ull}) // Ethernet II or SNAP / IPv4 / TCP
                for (bool inserting : {true, false})
                    cases.push_back({port, mode, format, inserting, inserting ? ZEL_SUCCESS : DORV_VALIDATION_FAILED});
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "port " << c.port << " mode " << c.mode << " kind "
                                        << DORV_FORMAT_HEADER(c.format)
                                        << (c.inserting ? " inserting" : " not inserting"));
        const std::string setting = c.inserting ? "" : "  setting checksum-insertion off\n";
        _ADAPTER_NODE *node = c.port == 0 ? OpenLoopedPort(setting) : c.port == 1 ? OpenJq80(setting) : OpenJq40(setting);
        _DORV_TXRX_PARAMETERS p = LockStepParameters(5);
        p.PacketSize = 300;
        p.PacketFormat = c.format;
        ASSERT_EQ(p.AcceptBroadcastPackets, 0u);
        StartLooped(node, &p);
        ASSERT_EQ(ZelSetOffloadMode(node->AdapterHandle, c.mode), ZEL_SUCCESS);
        ASSERT_EQ(ZelGetTxDescriptorType(node->AdapterHandle), 0u);
        node->DiagsStats = {};
        u8 broadcast[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
        u8 *to = DORV_FORMAT_HEADER(c.format) == 7 ? broadcast : node->PermanentNetAddress;
        _DORV_EVENT stop = 0;
        EXPECT_EQ(_DorvGenericTestTransmitAndReceiveLockStep(node, &p, to, 0, nullptr, &stop), c.result);
        EXPECT_EQ(node->DiagsStats.PacketsReceived, c.inserting ? 5u : 0u);
        EXPECT_EQ(ZelGetTxDescriptorType(node->AdapterHandle), 0u) << "the legacy descriptors are back";
        TearDown();
    }
}

// The IPv4 header checksum (bytes 24-25 of the frame) lies before the
// payload compare's first byte: with its insertion asked for (mode bit 0x1,
// alone or with TCP's) the round expects it as the port inserts it and
// compares the frame from its start, so a healthy port passes and one whose
// header checksum arrives wrong fails; with only TCP's insertion asked for,
// the header is not the port's work and is not compared. A tunnelled packet
// (NVGRE) has two IPv4 headers: which one the port fills is its own, so
// only the one header of a plain packet is expected filled.
TEST_F(VariantTest, TransmitOffloadJudgesTheInsertedIpv4Checksum)
{
    constexpr u64 kTcpOverIpv4 = 0xFFFFFFFFFF060000ull, kNvgre = 0xFFFFFFFFFF0D0000ull;
    struct Case {
        u32 mode;
        u64 format;
        const char *corrupt; // the second frame's byte inverted on the way, or none
        STATUS_CODE result;
    };
    const Case cases[] = {{0x1, kTcpOverIpv4, nullptr, ZEL_SUCCESS}, {0x1, kTcpOverIpv4, "2:24", DORV_VALIDATION_FAILED},
                          {0x5, kTcpOverIpv4, nullptr, ZEL_SUCCESS}, {0x5, kTcpOverIpv4, "2:25", DORV_VALIDATION_FAILED},
                          {0x4, kTcpOverIpv4, "2:24", ZEL_SUCCESS},  {0x1, kNvgre, nullptr, ZEL_SUCCESS}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " format " << std::hex << c.format << " "
                                        << (c.corrupt ? c.corrupt : "healthy"));
        _ADAPTER_NODE *node = OpenLoopedPort();
        _DORV_TXRX_PARAMETERS p = LockStepParameters(5);
        p.PacketSize = 300;
        p.PacketFormat = c.format;
        StartLooped(node, &p);
        ASSERT_EQ(ZelSetOffloadMode(node->AdapterHandle, c.mode), ZEL_SUCCESS);
        node->DiagsStats = {};
        if (c.corrupt)
            Fault("corrupt-frame", c.corrupt);
        _DORV_EVENT stop = 0;
        EXPECT_EQ(_DorvGenericTestTransmitAndReceiveLockStep(node, &p, node->PermanentNetAddress, 0, nullptr, &stop),
                  c.result);
        EXPECT_EQ(node->DiagsStats.PacketsReceived, c.result == ZEL_SUCCESS ? 5u : 1u);
        TearDown();
    }
}

// Gives the port, from the wire, the frame it sent last once the run has
// counted twelve validation errors: the lost frame of a round comes late.
struct LateFrame {
    _ADAPTER_NODE *node;
    bool given;
};
void GiveLostFrameLate(void *raw)
{
    auto *late = static_cast<LateFrame *>(raw);
    if (late->given || late->node->DiagsStats.VerificationErrors < 12)
        return;
    late->given = true;
    zkt::sim::GbeDmaEngine &engine =
        static_cast<zkt::sim::GigabitModel *>(zkt::sim::Current()->Function("01:00.2")->model())->dma();
    engine.Receive(engine.SentFrames().back());
}

// Under both continue flags: round 2 sees a foreign frame and loses its own
// until twelve later attempts have timed out, validation errors and not
// missing packets; rounds 4 and 6 lose theirs on the first attempt, two of
// the ten missing packets tolerated. The seventh round passes and the test
// with it.
TEST_F(VariantTest, TransmitOffloadCountsMissingPacketsApartFromValidationErrors)
{
    _DORV_TXRX_PARAMETERS p = LockStepParameters(7);
    p.ContinueOnMissingPacket = p.ContinueAfterVerifyError = 1;
    _ADAPTER_NODE *node = OpenLoopedPort();
    StartLooped(node, &p);
    ASSERT_EQ(ZelSetOffloadMode(node->AdapterHandle, 0x1), ZEL_SUCCESS);
    node->DiagsStats = {};
    Fault("foreign-frame", "2");
    Fault("drop-every", "2");
    LateFrame late = {node, false};
    ASSERT_EQ(DorvRegisterTxRxCallback(node, GiveLostFrameLate, 1, &late), ZEL_SUCCESS);
    _DORV_EVENT stop = 0;
    EXPECT_EQ(_DorvGenericTestTransmitAndReceiveLockStepWithTxOffload(node, &p, node->PermanentNetAddress, 0, nullptr,
                                                                      &stop),
              ZEL_SUCCESS);
    DorvUnregisterTxRxCallback(node);
    EXPECT_TRUE(late.given);
    EXPECT_EQ(node->DiagsStats.PacketsSent, 7u);
    EXPECT_EQ(node->DiagsStats.PacketsReceived, 5u);
    EXPECT_EQ(node->DiagsStats.VerificationErrors, 12u) << "round 2's later attempts";
}

// A broadcast of another station before the round's own, in both variants the
// plain lock-step hands over to: the variant says it is not ours, rejects it
// and receives its own frame, and the round passes. A frame of ours that
// fails the compare is rejected without that line.
TEST_F(VariantTest, VariantsNameAForeignFrame)
{
    constexpr const char *kForeignLine = "Packet is not destined for me or header is corrupted\n";
    struct Case {
        const char *variant;
        const char *fault, *value;
        size_t foreign_lines;
    };
    const Case cases[] = {{"bytes-per-transmit", "foreign-frame", "2:broadcast", 1},
                          {"transmit offload", "foreign-frame", "2:broadcast", 1},
                          {"bytes-per-transmit", "corrupt-frame", "2:100", 0},
                          {"transmit offload", "corrupt-frame", "2:100", 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.variant) + " with " + c.fault);
        _ADAPTER_NODE *node = OpenLoopedPort();
        _DORV_TXRX_PARAMETERS p = LockStepParameters(4);
        const bool offload = std::string(c.variant) == "transmit offload";
        if (!offload)
            p.BytesPerTransmit = 100;
        StartLooped(node, &p);
        ZelSetPromiscuousMode(node->AdapterHandle, 4);
        ASSERT_EQ(ZelSetOffloadMode(node->AdapterHandle, offload ? 0x1 : 0x0), ZEL_SUCCESS);
        Fault(c.fault, c.value);
        ZelEnableDebugPrint(0x100000);
        const size_t before = DebugText().size();
        _DORV_EVENT stop = 0;
        const STATUS_CODE status =
            _DorvGenericTestTransmitAndReceiveLockStep(node, &p, node->PermanentNetAddress, 0, nullptr, &stop);
        const std::string log = DebugText().substr(before);
        EXPECT_NE(log.find(offload ? "Entering _DorvGenericTestTransmitAndReceiveLockStepWithTxOffload"
                                   : "Entering _DorvGenericTestTransmitAndReceiveLockStepEx"),
                  std::string::npos);
        size_t lines = 0;
        for (size_t at = log.find(kForeignLine); at != std::string::npos; at = log.find(kForeignLine, at + 1))
            lines++;
        EXPECT_EQ(lines, c.foreign_lines);
        EXPECT_NE(log.find("Corrupted packet #"), std::string::npos) << "the frame was rejected";
        EXPECT_EQ(status, c.foreign_lines ? ZEL_SUCCESS : DORV_VALIDATION_FAILED)
            << "a foreign frame only delays the round's own; a corrupted one of ours fails it";
        TearDown();
    }
}

TEST_F(VariantTest, ManagementFramesBetweenTestFrames)
{
    // Rounds whose frame is lost while another station's broadcast arrives.
    struct Case {
        bool tolerant;
        STATUS_CODE result;
    };
    for (const Case &c : {Case{true, ZEL_SUCCESS}, Case{false, DORV_VALIDATION_FAILED}}) {
        SCOPED_TRACE(c.tolerant);
        if (!c.tolerant)
            TearDown();
        _ADAPTER_NODE *node = OpenLoopedPort();
        _DORV_TXRX_PARAMETERS p = LockStepParameters(6);
        StartLooped(node, &p);
        ZelSetPromiscuousMode(node->AdapterHandle, 4);
        node->DiagsStats = {};
        Fault("foreign-frame", "3:broadcast");
        Fault("drop-frame", "3");
        ZelEnableDebugPrint(0x100000);
        _DORV_EVENT stop = 0;
        const STATUS_CODE status =
            c.tolerant ? _DorvGenericTestTransmitAndReceiveLockStepWithMngTolerance(
                             node, &p, node->PermanentNetAddress, 0, nullptr, &stop)
                       : _DorvGenericTestTransmitAndReceiveLockStep(node, &p, node->PermanentNetAddress, 0, nullptr,
                                                                    &stop);
        EXPECT_EQ(status, c.result);
        const std::string log = DebugText();
        if (c.tolerant) {
            EXPECT_EQ(node->DiagsStats.PacketsSent, 6u);
            EXPECT_NE(log.find("Unexpected packet detected, possibly MNG packet. Ignoring"), std::string::npos);
        } else {
            EXPECT_EQ(node->DiagsStats.PacketsSent, 3u);
            EXPECT_NE(log.find("We'll attempt to receive again"), std::string::npos) << "it retried";
        }
    }
}

// Stops the incrementing-payload test once it received five frames.
struct StopAfter {
    _ADAPTER_NODE *node;
    _DORV_EVENT *stop;
};
void StopAfterFive(void *raw)
{
    auto *s = static_cast<StopAfter *>(raw);
    if (s->node->DiagsStats.PacketsReceived >= 5)
        *s->stop = 1;
}

TEST_F(VariantTest, IncrementingPayloadStoppedAfterGoodReceives)
{
    _ADAPTER_NODE *node = OpenLoopedPort();
    _DORV_TXRX_PARAMETERS p = LockStepParameters(0);
    p.MinRandomPacketSize = 64;
    p.MaxRandomPacketSize = 1500;
    StartLooped(node, &p);
    ZelSetPromiscuousMode(node->AdapterHandle, 4);
    node->DiagsStats = {};
    _DORV_EVENT stop = 0;
    StopAfter context = {node, &stop};
    ASSERT_EQ(DorvRegisterTxRxCallback(node, StopAfterFive, 1, &context), ZEL_SUCCESS);
    u8 destination[6] = {};
    EXPECT_EQ(_DorvGenericTestTransmitAndReceiveIncPayload(node, &p, destination, &stop), ZEL_SUCCESS);
    EXPECT_GE(node->DiagsStats.PacketsReceived, 5u);
    EXPECT_EQ(node->DiagsStats.VerificationErrors, 0u);
    EXPECT_EQ(destination[0], 0xFF) << "the destination becomes broadcast";
    EXPECT_EQ(p.PacketFormat, 0xFFFFFFFFFF010000ull);
    // A length field that grew on the way (up to 65,535) bounds nothing: the
    // compare stays inside the frame that arrived and the pattern.
    stop = 0;
    node->DiagsStats = {};
    Fault("corrupt-frame", "1:12");
    EXPECT_EQ(_DorvGenericTestTransmitAndReceiveIncPayload(node, &p, destination, &stop), ZEL_SUCCESS);
    EXPECT_GE(node->DiagsStats.PacketsReceived, 5u);
    // A payload byte changed on the way fails the test.
    stop = 0;
    node->DiagsStats = {};
    Fault("corrupt-frame", "1:50");
    EXPECT_EQ(_DorvGenericTestTransmitAndReceiveIncPayload(node, &p, destination, &stop), DORV_VALIDATION_FAILED);
    // Frames of 46 to 59 bytes arrive padded to the 60-byte minimum: the
    // padding is not counting payload (the length field ends the data), so
    // they pass; a byte changed inside their data still fails.
    p.MinRandomPacketSize = 46;
    p.MaxRandomPacketSize = 59;
    for (const char *corrupt : {static_cast<const char *>(nullptr), "1:45"}) {
        SCOPED_TRACE(corrupt ? corrupt : "short frames");
        stop = 0;
        node->DiagsStats = {};
        if (corrupt)
            Fault("corrupt-frame", corrupt);
        EXPECT_EQ(_DorvGenericTestTransmitAndReceiveIncPayload(node, &p, destination, &stop),
                  corrupt ? DORV_VALIDATION_FAILED : ZEL_SUCCESS);
        EXPECT_GE(node->DiagsStats.PacketsReceived, corrupt ? 1u : 5u);
    }
    DorvUnregisterTxRxCallback(node);
}

} // namespace
} // namespace zkt::test
