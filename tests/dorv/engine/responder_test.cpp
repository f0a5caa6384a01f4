// Sender and responder on two simulated gigabit ports joined by a cable: the
// command frames and what the responder does with them, the input it
// refuses, the responder search giving up, the quarter rule, and the plain
// and lock-step senders against a responder served on the virtual clock.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "cable_test_support.h"

namespace zkt::test {
namespace {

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

// A responder that took its peer's frames but could not send one echo back
// (B's transmit unit hangs, so every confirmed echo times out) has
// served nobody: it must not pass because it counted what it received.
TEST_F(ResponderTest, ResponderWhoseEchoesCannotGoOutFails)
{
    SetUpPair();
    for (int i = 0; i < 3; i++)
        SendFromA(SignedFrame(b_->PermanentNetAddress));
    _DORV_TXRX_PARAMETERS p = {};
    p.ConfirmEveryTransmit = 1;
    _DORV_EVENT stop = 0;
    DORV_RESPONDER responder;
    ASSERT_EQ(_DorvResponderOpen(&responder, b_, &p, &stop), ZEL_SUCCESS);
    Fault("transmit-hang", "on");
    for (int round = 0; round < 3; round++)
        _DorvResponderServe(&responder);
    EXPECT_GT(b_->DiagsStats.TransmitErrors, 0u) << "the fault reached the echo";
    EXPECT_EQ(b_->DiagsStats.PacketsSent, 0u);
    EXPECT_EQ(_DorvResponderClose(&responder), DORV_TOO_MANY_MISSING);
    Fault("transmit-hang", "off");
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
    ExpectEchoesToA(echoes, a_, b_);
}

// A sender whose transmit unit hangs part-way through its count ends the
// pass there; the echoes of the few packets that went out are more than a
// quarter of them, but the count was never sent: the test fails with the
// transmit's status (both passes), not with the quarter rule's pass.
TEST_F(SenderTest, SenderCutShortByATransmitFailureFails)
{
    SetUpPair();
    Served served;
    Serve(&served);
    _DORV_TXRX_PARAMETERS p = {};
    p.PacketFormat = kSignedFormat;
    p.PacketSize = 1008;
    p.PacketsToSend = 100;
    p.ConfirmEveryTransmit = 1;
    _DORV_EVENT stop = 0;
    auto hang = [](const char *value) {
        std::string error;
        ASSERT_TRUE(Model("01:00.1").Configure("transmit-hang", value, &error)) << error;
    };
    // The unit hangs once 20 packets went out (watched every 100 us).
    auto alive = std::make_shared<bool>(true);
    std::function<void()> watch = [&, alive] {
        if (!*alive)
            return;
        if (a_->DiagsStats.PacketsSent >= 20)
            hang("on");
        else
            Clock().ScheduleAfter(100000, watch);
    };
    watch();
    ZelDebugPrintPushMask(0x100000);
    const STATUS_CODE result = _DorvTransmitToResponder(a_, &p, b_->PermanentNetAddress, nullptr, 0, nullptr, &stop);
    ZelDebugPrintPopMask();
    *alive = false;
    EXPECT_EQ(result, 0xC86A2024u) << "the transmit's own status: timed out";
    EXPECT_EQ(a_->DiagsStats.TransmitErrors, 1u) << "the second pass fails on its first packet";
    const std::string text = DebugText();
    const size_t first = text.find(" PacketsSent = ");
    ASSERT_NE(first, std::string::npos);
    const int sent = std::atoi(text.c_str() + first + 15);
    EXPECT_GT(sent, 4) << "the hang came part-way through the first pass";
    EXPECT_LT(sent, 100);
    hang("off");
    served.stop = 1;
    _DorvResponderClose(&served.responder);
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
