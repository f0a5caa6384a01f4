// The network test entry points on two cabled gigabit ports: the strict test
// against a served responder (directly and as test id 12), the search
// failing without one, the missing-packet retry, the multi-speed walk over
// the capability mask, the lock-step test with link, and the responder and
// sender entry points.
#include <gtest/gtest.h>

#include <functional>

#include "cable_test_support.h"
#include "dorv_network.h"
#include "dorv_tests.h"
#include "function_table.h"

namespace zkt::test {
namespace {

using NetworkTest = CableFixture;

TEST_F(NetworkTest, StrictTestAgainstAServedResponder)
{
    SetUpPair();
    Served served;
    Serve(&served);
    _DORV_EVENT stop = 0;
    ASSERT_EQ(DorvStrictNetworkTest(a_, nullptr, 1000, 1, &stop), ZEL_SUCCESS);
    EXPECT_EQ(a_->DiagsStats.PacketsSent, 1000u);
    EXPECT_EQ(a_->DiagsStats.PacketsReceived, 1000u);
    EXPECT_EQ(a_->DiagsStats.VerificationErrors, 0u);
    const std::vector<Frame> echoes = SentByB();
    EXPECT_EQ(echoes.size(), 1001u) << "the search frame and every test frame";
    ExpectEchoesToA(echoes, a_, b_);

    // The same as test id 12, with its 5000 packets.
    _DorvStartAdapterForTest(a_, nullptr, nullptr, 1);
    EXPECT_EQ(DorvPerformDiagnosticTest(a_, nullptr, 0, DORV_TEST_NETWORK, &stop, nullptr, nullptr), ZEL_SUCCESS);
    EXPECT_EQ(a_->DiagsStats.PacketsReceived, 5000u);
    served.stop = 1;
    _DorvResponderClose(&served.responder);
}

TEST_F(NetworkTest, NoResponder)
{
    SetUpPair();
    _DORV_EVENT stop = 0;
    EXPECT_EQ(DorvStrictNetworkTest(a_, nullptr, 0, 1, &stop), DORV_RESPONDER_NOT_FOUND);
    EXPECT_EQ(SentByA().size(), 360u);
    // The preconfigured test resets the adapter and searches three times.
    std::string error;
    ASSERT_TRUE(Model("01:00.1").Configure("pcap", scratch_.file("again.pcap"), &error)) << error;
    EXPECT_EQ(DorvPreconfiguredNetworkTest(a_, nullptr, &stop), DORV_RESPONDER_NOT_FOUND);
    ASSERT_TRUE(Model("01:00.1").Configure("pcap", scratch_.file("closed.pcap"), &error)) << error;
    EXPECT_EQ(ReadPcap(scratch_.file("again.pcap")).size(), 3u * 360);
    u8 responder[6] = {};
    EXPECT_EQ(DorvFindResponderOnNetwork(a_, responder, nullptr, &stop), DORV_RESPONDER_NOT_FOUND);
    EXPECT_EQ(DorvStrictNetworkTest(a_, nullptr, 10, 1, nullptr), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(DorvStrictNetworkTest(nullptr, nullptr, 10, 1, &stop), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(DorvFindResponderOnNetwork(a_, nullptr, nullptr, &stop), ZEL_INVALID_PARAMETER);
}

TEST_F(NetworkTest, MissingEchoIsRetriedOnlyWithTheRetryFlag)
{
    // B's second frame (the first echo after the search) is lost.
    for (const u8 retry : {0, 1}) {
        SCOPED_TRACE(retry);
        SetUpPair();
        Served served;
        Serve(&served);
        std::string error;
        ASSERT_TRUE(Model("01:00.2").Configure("drop-frame", "2", &error)) << error;
        _DORV_EVENT stop = 0;
        EXPECT_EQ(DorvStrictNetworkTest(a_, nullptr, 20, retry, &stop),
                  retry ? ZEL_SUCCESS : DORV_PACKET_NOT_RECEIVED);
        served.stop = 1;
        _DorvResponderClose(&served.responder);
        if (retry == 0)
            TearDown(); // a fresh pair for the next round
    }
}

TEST_F(NetworkTest, FindResponderAndSenderEntryPoints)
{
    SetUpPair();
    a_->TestTable.TestSender = _DorvGenericTestSender; // as every family installs it
    Served served;
    Serve(&served);
    _DORV_EVENT stop = 1; // cleared by the sender
    EXPECT_EQ(DorvTestSender(a_, 40, nullptr, 0, nullptr, &stop), ZEL_SUCCESS);
    EXPECT_EQ(stop, 0u);
    EXPECT_EQ(a_->CurrentTestStatus, 0u);
    u8 responder[6] = {};
    EXPECT_EQ(DorvFindResponderOnNetwork(a_, responder, nullptr, &stop), ZEL_SUCCESS);
    EXPECT_EQ(std::memcmp(responder, b_->PermanentNetAddress, 6), 0);
    served.stop = 1;
    _DorvResponderClose(&served.responder);
    EXPECT_EQ(DorvTestSender(nullptr, 40, nullptr, 0, nullptr, &stop), ZEL_INVALID_PARAMETER);
}

TEST_F(NetworkTest, ResponderEntryPointStopsOnTheStopCommand)
{
    SetUpPair();
    b_->TestTable.TestResponder = _DorvGenericTestResponder; // as every family installs it
    // A locks itself as B's peer and then stops it: both frames wait in B's
    // ring when the responder starts.
    _DORV_TXRX_PARAMETERS p = {};
    p.DontResetAdapter = 1;
    SendFromA(SignedFrame(b_->PermanentNetAddress));
    ASSERT_EQ(DorvSendCommandPacket(a_, b_->PermanentNetAddress, DORV_COMMAND_STOP, nullptr, 0), ZEL_SUCCESS);
    _DORV_EVENT stop = 0;
    EXPECT_EQ(DorvTestResponder(b_, nullptr, &stop, p), ZEL_SUCCESS) << "one frame echoed";
    EXPECT_EQ(stop, 1u);
    EXPECT_EQ(b_->CurrentTestStatus, 0u);
    EXPECT_EQ(SentByB().size(), 1u);
    EXPECT_EQ(DorvTestResponder(nullptr, nullptr, &stop, p), ZEL_INVALID_PARAMETER);
}

// A family may leave the sender or responder slot empty (the 40 GbE family
// has no responder on a partitioned function): the entry points answer "not
// implemented" with the node's status back at 0 and nothing on the wire,
// instead of running the generic test behind the family's back.
TEST_F(NetworkTest, EmptySenderAndResponderSlotsAreNotRun)
{
    SetUpPair();
    // Were B's responder run, the stop command waiting in its ring would end it.
    ASSERT_EQ(DorvSendCommandPacket(a_, b_->PermanentNetAddress, DORV_COMMAND_STOP, nullptr, 0), ZEL_SUCCESS);
    const size_t sent_by_a = SentByA().size();
    a_->TestTable.TestSender = nullptr;
    b_->TestTable.TestResponder = nullptr;
    _DORV_EVENT stop = 1;
    EXPECT_EQ(DorvTestSender(a_, 40, nullptr, 0, nullptr, &stop), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(stop, 0u);
    EXPECT_EQ(a_->CurrentTestStatus, 0u);
    EXPECT_EQ(SentByA().size(), sent_by_a) << "no responder search";
    _DORV_TXRX_PARAMETERS p = {};
    p.DontResetAdapter = 1;
    EXPECT_EQ(DorvTestResponder(b_, nullptr, &stop, p), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(b_->CurrentTestStatus, 0u);
    EXPECT_TRUE(SentByB().empty());
}

TEST_F(NetworkTest, LockStepWithLinkAnswersZeroWhenStopped)
{
    SetUpPair();
    _DORV_TXRX_PARAMETERS p = {};
    p.PacketsToSend = 5;
    p.PacketSize = 128;
    p.PacketFormat = 0xFFFFFFFFFF020000ull;
    p.DontResetAdapter = 1;
    _DORV_EVENT stop = 0;
    // Nobody answers on the cable: the round misses its packet.
    EXPECT_EQ(DorvTestTransmitAndReceiveLockStepWithLink(a_, nullptr, b_->PermanentNetAddress, 0, nullptr, &stop, p),
              ZEL_NOT_IMPLEMENTED)
        << "the port's table has no lock-step operation";
    a_->TestTable.TestTransmitAndReceiveLockStep = [](_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters,
                                                      u8 *destination, u16 length, u8 *data, _DORV_EVENT *stop) {
        const STATUS_CODE status =
            _DorvGenericTestTransmitAndReceiveLockStep(node, parameters, destination, length, data, stop);
        *stop = 1;
        return status;
    };
    EXPECT_EQ(DorvTestTransmitAndReceiveLockStepWithLink(a_, nullptr, b_->PermanentNetAddress, 0, nullptr, &stop, p),
              ZEL_SUCCESS);
    EXPECT_EQ(DorvTestTransmitAndReceiveLockStepWithLink(a_, nullptr, nullptr, 0, nullptr, nullptr, p),
              ZEL_INVALID_PARAMETER);
}

TEST_F(NetworkTest, MultiSpeedWalk)
{
    // The port's capabilities are 10 and 100 Mb/s half and full and 1 Gb/s
    // full; each speed is tried in table order with the caller's count. A
    // partner that stops at 100 Mb/s full makes the 1 Gb/s trial link at
    // another speed.
    struct Case {
        const char *partner;
        bool defaults;
        STATUS_CODE result;
        std::vector<std::string> lines;
    };
    const std::string trace = "Network test linking at ";
    const Case cases[] = {
        {"1000-full", true, ZEL_SUCCESS,
         {"10 mbit half", "10 mbit full", "100 mbit half", "100 mbit full", "1gb full"}},
        {"100-full", true, DORV_LINK_TEST_FAILED_STATUS,
         {"10 mbit half", "10 mbit full", "100 mbit half", "100 mbit full", "1gb full", "but expected 0x20"}},
        {"1000-full", false, ZEL_NOT_IMPLEMENTED, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.partner);
        SetUpPair();
        if (c.defaults)
            a_->TestTable.GetDefaultLinkSettings = [](_ADAPTER_NODE *, LINK_SETTINGS *settings) {
                *settings = LoopbackSettings(0);
                return (STATUS_CODE)ZEL_SUCCESS;
            };
        std::string error;
        ASSERT_TRUE(Model("01:00.1").Configure("link", c.partner, &error)) << error;
        Served served;
        Serve(&served);
        _DORV_EVENT stop = 0;
        const size_t before = DebugText().size();
        ZelDebugPrintPushMask(0x900000);
        EXPECT_EQ(DorvMultispeedStrictNetworkTest(a_, 20, 1, &stop), c.result);
        ZelDebugPrintPopMask();
        served.stop = 1;
        _DorvResponderClose(&served.responder);
        const std::string log = DebugText().substr(before);
        size_t at = 0;
        for (const std::string &line : c.lines) {
            at = log.find(line, at);
            ASSERT_NE(at, std::string::npos) << line;
        }
        if (c.lines.empty()) {
            EXPECT_EQ(log.find(trace), std::string::npos) << "no speed tried";
        }
        TearDown();
    }
    installed_ = false;
    EXPECT_EQ(DorvMultispeedStrictNetworkTest(nullptr, 0, 1, nullptr), ZEL_INVALID_PARAMETER);
}

// The 2.5 and 5 Gb/s trials force the speed they advertise; the others
// leave the default settings' forced speed (1 Gb/s here). One trial each: the
// caller's stop word ends the strict test at its link wait.
TEST_F(NetworkTest, MultiSpeedForcesTheTwoAndAHalfAndFiveGigabitTrials)
{
    struct Case {
        u32 bit;
        u32 forced;
    } cases[] = {{0x400, 0x400}, {0x800, 0x800}, {0x20, 0x20}, {0x80, 0x20}};
    static u32 mask;
    static std::vector<LINK_SETTINGS> applied;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.bit);
        SetUpPair();
        mask = c.bit;
        applied.clear();
        ZEL_SET_SLOT(FunctionsOf(a_), GetLinkCapabilities, [](ADAPTER_HANDLE, u32 *value) {
            *value = mask;
            return (STATUS_CODE)ZEL_SUCCESS;
        });
        ZEL_SET_SLOT(FunctionsOf(a_), ResetLink, [](ADAPTER_HANDLE, LINK_SETTINGS *settings, LINK_STATE *) {
            applied.push_back(*settings);
            return (STATUS_CODE)ZEL_SUCCESS;
        });
        a_->TestTable.GetDefaultLinkSettings = [](_ADAPTER_NODE *, LINK_SETTINGS *settings) {
            *settings = LoopbackSettings(0);
            return (STATUS_CODE)ZEL_SUCCESS;
        };
        _DORV_EVENT stop = 1;
        EXPECT_NE(DorvMultispeedStrictNetworkTest(a_, 0, 1, &stop), ZEL_SUCCESS);
        ASSERT_GE(applied.size(), 2u) << "the trial's settings and the saved ones put back";
        EXPECT_EQ(applied.front().AutoNegAdvertisedSpeedDuplex, c.bit);
        EXPECT_EQ(applied.front().ForcedSpeedDuplex, c.forced);
        TearDown();
    }
    installed_ = false;
}

TEST_F(NetworkTest, MultiSpeedMaskChoosesSpeedsAndDefaultCounts)
{
    // Mask 0x22: 10 Mb/s full with its 2000 packets, then 1 Gb/s with 15000,
    // each linking (both ends negotiate) at the speed tried. Mask 0xFFFF
    // counts as none: nothing runs and the default settings' status is the
    // answer. A mask that could not be read names no speed: nothing runs
    // and the read's status fails the test, which would otherwise pass
    // having tried nothing.
    struct Case {
        u32 mask;
        STATUS_CODE read;
        STATUS_CODE defaults_status;
        STATUS_CODE result;
        size_t frames_from_a; // test frames and one search frame per speed
        std::vector<u32> speeds;
    } cases[] = {
        {0x22, ZEL_SUCCESS, ZEL_SUCCESS, ZEL_SUCCESS, 2000 + 15000 + 2, {10, 1000}},
        {0xFFFF, ZEL_SUCCESS, 0x777, 0x777, 0, {}},
        {0x22, ZEL_HARDWARE_FAILURE, ZEL_SUCCESS, ZEL_HARDWARE_FAILURE, 0, {}},
        {0x22, ZEL_HARDWARE_FAILURE, 0x777, 0x777, 0, {}},
    };
    static u32 mask;
    static STATUS_CODE read;
    static STATUS_CODE defaults_status;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.mask << " read " << c.read);
        SetUpPair();
        mask = c.mask;
        read = c.read;
        defaults_status = c.defaults_status;
        ZEL_SET_SLOT(FunctionsOf(a_), GetLinkCapabilities, [](ADAPTER_HANDLE, u32 *value) {
            if (read == ZEL_SUCCESS)
                *value = mask;
            return read;
        });
        a_->TestTable.GetDefaultLinkSettings = [](_ADAPTER_NODE *, LINK_SETTINGS *settings) {
            *settings = LoopbackSettings(0);
            return defaults_status;
        };
        // B's link speed while a sender run is under way.
        std::vector<u32> speeds;
        Served served;
        Serve(&served);
        auto watch = std::make_shared<std::function<void()>>();
        u32 last_speed = 0;
        auto alive = std::make_shared<bool>(true);
        *watch = [&, alive] {
            if (!*alive)
                return;
            const auto &phy = Model("01:00.2").phy();
            if (phy.link_up() && a_->DiagsStats.PacketsSent >= 100 && phy.speed() != last_speed) {
                last_speed = phy.speed();
                speeds.push_back(last_speed);
            }
            Clock().ScheduleAfter(1000000, *watch);
        };
        Clock().ScheduleAfter(1000000, *watch);
        _DORV_EVENT stop = 0;
        EXPECT_EQ(DorvMultispeedStrictNetworkTest(a_, 0, 1, &stop), c.result);
        *alive = false;
        served.stop = 1;
        _DorvResponderClose(&served.responder);
        EXPECT_EQ(speeds, c.speeds);
        EXPECT_EQ(SentByA().size(), c.frames_from_a);
        TearDown();
    }
    installed_ = false;
}

} // namespace
} // namespace zkt::test
