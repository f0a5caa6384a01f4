// Sender and responder on two simulated gigabit ports joined by a cable: the
// command frames and what the responder does with them, the input it
// refuses, the responder search giving up, the quarter rule, and the plain
// and lock-step senders against a responder served on the virtual clock.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dorv_responder.h"
#include "packet_test_support.h"
#include "traffic_test_support.h"

namespace zkt::test {
namespace {

constexpr u64 kSignedFormat = 0xFFFFFFFFFF020000ull;
constexpr u64 kIeeeFirstCounter = 41;

STATUS_CODE FakeIeeeStats(_ADAPTER_NODE *, void *record)
{
    u64 counters[6] = {kIeeeFirstCounter, 2, 3, 4, 5, 6};
    std::memcpy(record, counters, sizeof(counters));
    return ZEL_SUCCESS;
}

u32 CodeOf(const Frame &frame)
{
    u32 code = 0;
    std::memcpy(&code, frame.data() + 26, 4);
    return code;
}

bool HasCommandWord(const Frame &frame)
{
    return frame.size() >= 30 && std::memcmp(frame.data() + 14, "DORV COMMAND", 12) == 0;
}

class CableFixture : public TrafficFixture {
protected:
    // Ports 01:00.1 (A) and 01:00.2 (B) on one cable, each with its pcap.
    void SetUpPair()
    {
        std::string text = PortsTopology();
        text = text.substr(0, text.find("\nfunction 01:00.2")) + zkt::sim::GigabitDefaultTopology(1);
        const std::string marker = "  model gigabit\n";
        const std::string files[2] = {scratch_.file("a.pcap"), scratch_.file("b.pcap")};
        size_t at = 0;
        for (const std::string &file : files) {
            at = text.find(marker, at) + marker.size();
            const std::string lines = "  setting cable wire\n  setting pcap " + file + "\n";
            text.insert(at, lines);
            at += lines.size();
        }
        StartHost(text);
        _DorvResetQueueRotation();
        DorvSeedRandomGenerator(11);
        a_ = OpenNode(Location(1, 0, 1), DORV_INIT_TXRX);
        b_ = OpenNode(Location(1, 0, 2), DORV_INIT_TXRX);
        b_->TestTable.GetIeeeStats = FakeIeeeStats;
        for (_ADAPTER_NODE *node : {a_, b_}) {
            _DorvStartAdapterForTest(node, nullptr, nullptr, 1);
            ASSERT_TRUE(_DorvPollForValidLinkState(node, nullptr, 0, 0));
        }
    }
    // The frames a port sent (its capture is closed first).
    std::vector<Frame> Sent(const char *where, const char *name)
    {
        std::string error;
        EXPECT_TRUE(Model(where).Configure("pcap", scratch_.file(std::string("closed-") + name), &error)) << error;
        return ReadPcap(scratch_.file(name));
    }
    std::vector<Frame> SentByA() { return Sent("01:00.1", "a.pcap"); }
    std::vector<Frame> SentByB() { return Sent("01:00.2", "b.pcap"); }

    // A raw frame from A.
    void SendFromA(const Frame &frame)
    {
        u32 flags = 1;
        Frame copy = frame;
        ASSERT_EQ(ZelTransmitDataOnQueueAndConfirm(a_->AdapterHandle, 0, copy.data(), (u32)copy.size(), 500, &flags),
                  ZEL_SUCCESS);
    }
    // A signed test frame from A to the destination.
    Frame SignedFrame(const u8 *destination)
    {
        _DORV_TXRX_PARAMETERS p = {};
        p.PacketFormat = kSignedFormat;
        p.PacketSize = 128;
        Frame frame(DORV_PACKET_BUFFER_BYTES);
        frame.resize(_DorvBuildPacket(a_, &p, destination, 0, nullptr, frame.data()));
        return frame;
    }

    // B's responder served every 100 microseconds of virtual time while the
    // test runs A, as a second station on the wire would.
    struct Served {
        DORV_RESPONDER responder = {};
        _DORV_TXRX_PARAMETERS parameters = {};
        _DORV_EVENT stop = 0;
        bool busy = false;
        std::shared_ptr<bool> alive = std::make_shared<bool>(true);
        ~Served() { *alive = false; }
    };
    static void Tick(Served *served)
    {
        Clock().ScheduleAfter(100000, [served, alive = served->alive] {
            if (!*alive || served->stop == 1)
                return;
            if (!served->busy) {
                served->busy = true;
                _DorvResponderServe(&served->responder);
                served->busy = false;
            }
            Tick(served);
        });
    }
    void Serve(Served *served)
    {
        ASSERT_EQ(_DorvResponderOpen(&served->responder, b_, &served->parameters, &served->stop), ZEL_SUCCESS);
        Tick(served);
    }

    _ADAPTER_NODE *a_ = nullptr;
    _ADAPTER_NODE *b_ = nullptr;
};

using ResponderTest = CableFixture;

TEST_F(ResponderTest, CommandsFromThePeer)
{
    SetUpPair();
    SendFromA(SignedFrame(b_->PermanentNetAddress)); // locks A as the peer
    ASSERT_EQ(DorvSendCommandPacket(a_, b_->PermanentNetAddress, DORV_COMMAND_GET_IEEE_STATS, nullptr, 0),
              ZEL_SUCCESS);
    ASSERT_EQ(DorvSendCommandPacket(a_, b_->PermanentNetAddress, 0x77, nullptr, 0), ZEL_SUCCESS);
    ASSERT_EQ(DorvSendCommandPacket(a_, b_->PermanentNetAddress, DORV_COMMAND_CLEAR_STATS, nullptr, 0), ZEL_SUCCESS);
    ASSERT_EQ(DorvSendCommandPacket(a_, b_->PermanentNetAddress, DORV_COMMAND_STOP, nullptr, 0), ZEL_SUCCESS);

    _DORV_TXRX_PARAMETERS p = {};
    _DORV_EVENT stop = 0;
    DORV_RESPONDER responder;
    ASSERT_EQ(_DorvResponderOpen(&responder, b_, &p, &stop), ZEL_SUCCESS);
    EXPECT_EQ(_DorvResponderServe(&responder), 5u);
    EXPECT_EQ(stop, 1u) << "the stop command sets the stop word";
    // The two echoes were counted, then the clear command wiped the counts:
    // nothing echoed since is too many missing.
    EXPECT_EQ(_DorvResponderClose(&responder), DORV_TOO_MANY_MISSING);

    const std::vector<Frame> sent = SentByB();
    ASSERT_EQ(sent.size(), 3u) << "the signed echo, the statistics answer, the echoed unknown command";
    for (const Frame &frame : sent) {
        EXPECT_EQ(std::memcmp(frame.data(), a_->PermanentNetAddress, 6), 0) << "to the requester";
        EXPECT_EQ(std::memcmp(frame.data() + 6, b_->PermanentNetAddress, 6), 0);
    }
    EXPECT_TRUE(_DorvPacketHasDiagnosticSignature(sent[0].data()));
    ASSERT_TRUE(HasCommandWord(sent[1]));
    EXPECT_EQ(sent[1].size(), DORV_COMMAND_FRAME_BYTES);
    EXPECT_EQ(sent[1][12], 0x64);
    EXPECT_EQ(sent[1][13], 0x00);
    EXPECT_EQ(CodeOf(sent[1]), DORV_COMMAND_GET_IEEE_STATS);
    u64 counters[6];
    std::memcpy(counters, sent[1].data() + 30, sizeof(counters));
    EXPECT_EQ(counters[0], kIeeeFirstCounter - 1) << "less the request itself";
    EXPECT_EQ(counters[5], 6u);
    ASSERT_TRUE(HasCommandWord(sent[2]));
    EXPECT_EQ(CodeOf(sent[2]), 0x77u);
}

TEST_F(ResponderTest, EchoesAndRefusals)
{
    // Each case: what A puts on the wire, B's record, then whether B echoed,
    // with which addresses, and whether it stopped.
    struct Case {
        const char *what;
        bool smart_echo_disabled;
        bool expected_other; // ExpectedSourceAddress is a station that is not A
        enum { Signed, SignedToOther, SignedFromGroup, SignedBroadcast, StopOnly } frame;
        bool echoed;
        bool keeps_addresses;
        bool stopped;
    };
    const Case cases[] = {
        {"signed frame to B is echoed back", false, false, Case::Signed, true, false, false},
        {"signed broadcast is echoed to its source", false, false, Case::SignedBroadcast, true, false, false},
        {"frame for another station is not echoed", false, false, Case::SignedToOther, false, false, false},
        {"group source is never answered", false, false, Case::SignedFromGroup, false, false, false},
        {"smart echo off keeps the addresses", true, false, Case::Signed, true, true, false},
        {"smart echo off never echoes a broadcast", true, false, Case::SignedBroadcast, false, false, false},
        {"a stop before any peer is locked is ignored", false, false, Case::StopOnly, false, false, false},
        {"a stop from a station that is not the expected one is ignored", false, true, Case::StopOnly, false, false,
         false},
    };
    const u8 other[6] = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
    const u8 broadcast[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    SetUpPair();
    u32 index = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh capture of B for each case.
        std::string error;
        const std::string name = "b" + std::to_string(index++) + ".pcap";
        ASSERT_TRUE(Model("01:00.2").Configure("pcap", scratch_.file(name), &error)) << error;
        Frame frame;
        switch (c.frame) {
        case Case::Signed:
        case Case::SignedFromGroup:
            frame = SignedFrame(b_->PermanentNetAddress);
            break;
        case Case::SignedToOther:
            frame = SignedFrame(other);
            break;
        case Case::SignedBroadcast:
            frame = SignedFrame(broadcast);
            break;
        case Case::StopOnly:
            break;
        }
        if (c.frame == Case::SignedFromGroup)
            frame[6] |= 1;
        if (c.frame == Case::StopOnly)
            ASSERT_EQ(DorvSendCommandPacket(a_, b_->PermanentNetAddress, DORV_COMMAND_STOP, nullptr, 0), ZEL_SUCCESS);
        else
            SendFromA(frame);
        _DORV_TXRX_PARAMETERS p = {};
        p.SmartEchoDisabled = c.smart_echo_disabled ? 1 : 0;
        if (c.expected_other)
            std::memcpy(p.ExpectedSourceAddress, other, 6);
        _DORV_EVENT stop = 0;
        DORV_RESPONDER responder;
        ASSERT_EQ(_DorvResponderOpen(&responder, b_, &p, &stop), ZEL_SUCCESS);
        EXPECT_EQ(_DorvResponderServe(&responder), 1u);
        EXPECT_EQ(stop == 1, c.stopped);
        _DorvResponderClose(&responder);
        ASSERT_TRUE(Model("01:00.2").Configure("pcap", scratch_.file("x" + name), &error)) << error;
        const std::vector<Frame> sent = ReadPcap(scratch_.file(name));
        ASSERT_EQ(sent.size(), c.echoed ? 1u : 0u);
        if (!c.echoed)
            continue;
        EXPECT_EQ(std::memcmp(sent[0].data(), c.keeps_addresses ? frame.data() : a_->PermanentNetAddress, 6), 0);
        EXPECT_EQ(std::memcmp(sent[0].data() + 6, c.keeps_addresses ? a_->PermanentNetAddress : b_->PermanentNetAddress,
                              6),
                  0);
    }
}

TEST_F(ResponderTest, CommandFrameLimits)
{
    SetUpPair();
    u8 data[DORV_COMMAND_DATA_MAX + 1];
    for (u32 i = 0; i < sizeof(data); i++)
        data[i] = (u8)(i + 1);
    // More than the frame holds would run past its 100 bytes.
    EXPECT_EQ(DorvSendCommandPacket(a_, b_->PermanentNetAddress, 5, data, DORV_COMMAND_DATA_MAX + 1),
              ZEL_INVALID_PARAMETER);
    EXPECT_EQ(DorvSendCommandPacket(a_, nullptr, 5, data, 8), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(DorvSendCommandPacket(nullptr, b_->PermanentNetAddress, 5, data, 8), ZEL_INVALID_PARAMETER);
    ASSERT_EQ(DorvSendCommandPacket(a_, b_->PermanentNetAddress, 5, data, DORV_COMMAND_DATA_MAX), ZEL_SUCCESS);
    const std::vector<Frame> sent = SentByA();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].size(), DORV_COMMAND_FRAME_BYTES);
    EXPECT_EQ(CodeOf(sent[0]), 5u);
    EXPECT_EQ(std::memcmp(sent[0].data() + 30, data, DORV_COMMAND_DATA_MAX), 0);
}

using SenderTest = CableFixture;

TEST_F(SenderTest, QuarterRule)
{
    struct Case {
        u64 sent, received;
        STATUS_CODE result;
    };
    const Case cases[] = {
        {100, 26, ZEL_SUCCESS}, {100, 25, DORV_TOO_MANY_MISSING}, {0, 0, DORV_TOO_MANY_MISSING},
        {3, 1, ZEL_SUCCESS},    {4, 1, DORV_TOO_MANY_MISSING},
    };
    _ADAPTER_NODE node = {};
    for (const Case &c : cases) {
        node.DiagsStats.PacketsSent = c.sent;
        node.DiagsStats.PacketsReceived = c.received;
        EXPECT_EQ(_DorvDetermineSenderResults(&node), c.result) << c.sent << " sent, " << c.received << " back";
    }
    EXPECT_EQ(_DorvDetermineSenderResults(nullptr), ZEL_INVALID_PARAMETER);
}

TEST_F(SenderTest, SilentResponderSearchGivesUpAfterNineAttempts)
{
    SetUpPair();
    _DORV_EVENT stop = 0;
    ZelDebugPrintPushMask(0x100000);
    // The lock-step sender ends with the search's status: no responder
    // address was learned, so there is nobody to send to.
    EXPECT_EQ(_DorvGenericTestSenderLockStep(a_, 100, nullptr, 0, nullptr, 0xFFFFFFFFFF020001ull, &stop),
              DORV_RESPONDER_NOT_FOUND);
    ZelDebugPrintPopMask();
    EXPECT_EQ(a_->CurrentTestStatus, 3u);
    const std::vector<Frame> sent = SentByA();
    EXPECT_EQ(sent.size(), 8u + 16 + 24 + 32 + 40 + 48 + 56 + 64 + 72);
    for (const Frame &frame : sent) {
        EXPECT_EQ(frame[0], 0xFF) << "broadcast";
        EXPECT_TRUE(_DorvPacketHasDiagnosticSignature(frame.data()));
    }
    EXPECT_NE(DebugText().find("Responder not found first try, resetting and trying again"), std::string::npos);
    EXPECT_EQ(_DorvGenericTestSender(nullptr, 1, nullptr, 0, nullptr, &stop), ZEL_INVALID_PARAMETER);
}

TEST_F(SenderTest, SenderPassesAgainstAServedResponder)
{
    SetUpPair();
    Served served;
    Serve(&served);
    _DORV_EVENT stop = 0;
    ASSERT_EQ(_DorvGenericTestSender(a_, 100, nullptr, 0, nullptr, &stop), ZEL_SUCCESS);
    EXPECT_EQ(a_->CurrentTestStatus, 5u);
    EXPECT_EQ(a_->DiagsStats.PacketsSent, 100u);
    EXPECT_GT(a_->DiagsStats.PacketsReceived, 25u);
    served.stop = 1;
    EXPECT_EQ(_DorvResponderClose(&served.responder), ZEL_SUCCESS);
    // B's echoes carry the addresses swapped.
    const std::vector<Frame> echoes = SentByB();
    ASSERT_GT(echoes.size(), 25u);
    for (const Frame &frame : echoes) {
        EXPECT_EQ(std::memcmp(frame.data(), a_->PermanentNetAddress, 6), 0);
        EXPECT_EQ(std::memcmp(frame.data() + 6, b_->PermanentNetAddress, 6), 0);
    }
}

TEST_F(SenderTest, LockStepSenderChecksEveryEcho)
{
    SetUpPair();
    Served served;
    Serve(&served);
    _DORV_EVENT stop = 0;
    ASSERT_EQ(_DorvGenericTestSenderLockStep(a_, 50, nullptr, 0, nullptr, 0xFFFFFFFFFF020001ull, &stop),
              ZEL_SUCCESS);
    EXPECT_EQ(a_->DiagsStats.PacketsSent, 50u);
    EXPECT_EQ(a_->DiagsStats.PacketsReceived, 50u);
    EXPECT_EQ(a_->DiagsStats.VerificationErrors, 0u);
    served.stop = 1;
    _DorvResponderClose(&served.responder);
}

} // namespace
} // namespace zkt::test
