// Traffic over several ports on the cabled pair: the dual-adapter round
// trip with its failures, the peer test over every common speed (with the
// test status while linking, a speed that never links, no common speed and
// an early stop), and the multi-adapter runs over the transmit/receive list
// (free-running with sliced packets, lock-step external loopback).
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include <functional>

#include "cable_test_support.h"
#include "dorv_pair_tests.h"
#include "dorv_txrx_tests.h"
#include "function_table.h"
#include "zel_txrx_calls.h"

namespace zkt::test {
namespace {

constexpr u64 kMillisecondNs = 1000000ull;

class PairTrafficTest : public CableFixture {
protected:
    static _DORV_TXRX_PARAMETERS RoundTrip(u64 packets)
    {
        _DORV_TXRX_PARAMETERS p = LockStepParameters(packets);
        p.PacketSize = 256;
        p.PacketFormat = 0xFFFFFFFFFF020001ull;
        p.RestrictToExpectedSource = 1;
        return p;
    }
    static void Set(const char *where, const char *key, const char *value)
    {
        std::string error;
        ASSERT_TRUE(Model(where).Configure(key, value, &error)) << error;
    }
    // Samples A's test status every 10 ms of virtual time: each new value
    // with A's link speed at that moment.
    struct Sampler {
        std::vector<std::pair<u32, u32>> seen;
        std::shared_ptr<bool> alive = std::make_shared<bool>(true);
        ~Sampler() { Stop(); }
        void Stop() { *alive = false; }
    };
    void Sample(Sampler *sampler)
    {
        Clock().ScheduleAfter(10 * kMillisecondNs, [this, sampler, alive = sampler->alive] {
            if (!*alive)
                return;
            const u32 status = a_->CurrentTestStatus;
            if (sampler->seen.empty() || sampler->seen.back().first != status)
                sampler->seen.push_back({status, Model("01:00.1").phy().speed()});
            Sample(sampler);
        });
    }
};

TEST_F(PairTrafficTest, DualRoundTripAndItsFailures)
{
    struct Case {
        const char *name;
        const char *where, *key, *value; // a data-path fault, or none
        bool continue_after_error;
        STATUS_CODE result;
        u64 received, verification_errors;
    } cases[] = {
        {"clean", nullptr, nullptr, nullptr, false, ZEL_SUCCESS, 20, 0},
        {"B's echo corrupted", "01:00.2", "corrupt-frame", "3:60", false, DORV_VALIDATION_FAILED, 3, 1},
        {"corrupted, going on", "01:00.2", "corrupt-frame", "3:60", true, ZEL_SUCCESS, 20, 1},
        {"A's frame lost", "01:00.1", "drop-frame", "2", false, DORV_PACKET_NOT_RECEIVED, 1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUpPair();
        if (c.key)
            Set(c.where, c.key, c.value);
        _DORV_TXRX_PARAMETERS p = RoundTrip(20);
        p.ContinueAfterVerifyError = c.continue_after_error ? 1 : 0;
        _DORV_EVENT stop = 0;
        EXPECT_EQ(DorvTestDualAdapterSenderResponder(a_, b_, &p, nullptr, 0, nullptr, &stop), c.result);
        EXPECT_EQ(a_->DiagsStats.PacketsReceived, c.received);
        EXPECT_EQ(a_->DiagsStats.VerificationErrors, c.verification_errors);
        const std::vector<Frame> echoes = SentByB();
        ExpectEchoesToA(echoes, a_, b_);
        TearDown();
    }
    installed_ = false;
    _DORV_TXRX_PARAMETERS p = RoundTrip(1);
    EXPECT_EQ(_DorvGenericTestDualAdapterSenderResponder(nullptr, nullptr, &p, nullptr, 0, nullptr, nullptr),
              ZEL_INVALID_PARAMETER);
}

// Both targets count from A's counts at the start: echoes A took in an
// earlier run (its statistics kept) do not meet this run's receive target,
// so five packets to send and eight to receive take eight round trips.
TEST_F(PairTrafficTest, DualRoundTripCountsItsOwnEchoes)
{
    SetUpPair();
    _DORV_TXRX_PARAMETERS p = RoundTrip(5);
    p.ClearStatsCounts = 0;
    p.PacketsToReceive = 8;
    a_->DiagsStats.PacketsReceived = 100;
    a_->DiagsStats.PacketsSent = 100;
    _DORV_EVENT stop = 0;
    EXPECT_EQ(DorvTestDualAdapterSenderResponder(a_, b_, &p, nullptr, 0, nullptr, &stop), ZEL_SUCCESS);
    EXPECT_EQ(a_->DiagsStats.PacketsSent, 108u);
    EXPECT_EQ(a_->DiagsStats.PacketsReceived, 108u);
    EXPECT_EQ(SentByB().size(), 8u) << "every round trip has its echo";
}

TEST_F(PairTrafficTest, PeerTestRunsEveryCommonSpeed)
{
    SetUpPair();
    Sampler sampler;
    Sample(&sampler);
    // The entry point opens B's port as a node of its own.
    DorvReleaseAdapter(b_);
    DEVICE_LOCATION b_location = Location(1, 0, 2);
    _DORV_EVENT stop = 0;
    EXPECT_EQ(DorvTestPeerSenderResponder(a_, &b_location, &stop), ZEL_SUCCESS);
    // 10, 100 and 1000 Mb/s with 500, 5000 and 15000 round trips.
    EXPECT_EQ(SentByA().size(), 500u + 5000 + 15000);
    // Each linking status, and the speed of the round trips that follow it.
    std::vector<std::pair<u32, u32>> linking_then_running;
    u32 linking = 0;
    for (const auto &[status, speed] : sampler.seen) {
        if (status >= 8)
            linking = status;
        if (status == 7 && linking) {
            linking_then_running.push_back({linking, speed});
            linking = 0;
        }
    }
    const std::vector<std::pair<u32, u32>> expected = {{8, 10}, {9, 100}, {10, 1000}};
    EXPECT_EQ(linking_then_running, expected);
    EXPECT_EQ(DorvTestPeerSenderResponder(a_, nullptr, &stop), ZEL_INVALID_PARAMETER);
}

// The peer's node was filled from a header that was not read, opened
// anyway and the test run over a node of IDs 0. The peer is not opened and
// the read's failure is the answer, with the line of a failed opening.
TEST_F(PairTrafficTest, APeerWhoseHeaderCannotBeReadIsNotOpened)
{
    SetUpPair();
    DorvReleaseAdapter(b_);
    const u32 opened = OpenCount();
    DEVICE_LOCATION b_location = Location(1, 0, 2);
    zkt::sim::Current()->Function("0000:01:00.2")->injected_faults().FailRegisters(
        zkt::sim::Faults::kConfigSpace, 0x2C, 0x2F, zkt::sim::Faults::Access::Read, 1);
    _DORV_EVENT stop = 0;
    const size_t before = DebugText().size();
    ZelDebugPrintPushMask(0x10000);
    EXPECT_EQ(DorvTestPeerSenderResponder(a_, &b_location, &stop), ZEL_IOCTL_FAILED);
    ZelDebugPrintPopMask();
    EXPECT_EQ(Count(DebugText().substr(before), "Error: adapter initialization failed\n"), 1u);
    EXPECT_TRUE(SentByA().empty());
    EXPECT_EQ(OpenCount(), opened);
}

TEST_F(PairTrafficTest, PeerTestWithoutALinkableSpeed)
{
    // B offers nothing A can do; B never links at 10 Mb/s; the operator
    // stopped the test before it began; B's capabilities are unreadable.
    struct Case {
        const char *name;
        u32 b_capabilities; // 0: B's own
        STATUS_CODE b_capability_status;
        const char *knob;
        _DORV_EVENT stop;
        STATUS_CODE result;
        size_t resets;
    } cases[] = {
        {"no common speed", 0x400, ZEL_SUCCESS, "none", 0, DORV_NO_COMPATIBLE_PARTNER, 0},
        {"10 Mb/s never links", 0, ZEL_SUCCESS, "10", 0, DORV_NO_LINK, 15},
        {"stopped first", 0, ZEL_SUCCESS, "none", 1, DORV_PEER_TEST_STOPPED, 0},
        {"capabilities unreadable", 0x2F, ZEL_NOT_IMPLEMENTED, "none", 0, DORV_HW_CONFIGURATION_FAILURE, 0},
    };
    static u32 capabilities;
    static STATUS_CODE capability_status;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUpPair();
        Set("01:00.2", "no-link-at", c.knob);
        capabilities = c.b_capabilities;
        capability_status = c.b_capability_status;
        if (c.b_capabilities)
            ZEL_SET_SLOT(FunctionsOf(b_), GetLinkCapabilities, [](ADAPTER_HANDLE, u32 *value) {
                *value = capabilities;
                return capability_status;
            });
        Sampler sampler;
        Sample(&sampler);
        _DORV_TXRX_PARAMETERS p = RoundTrip(0);
        _DORV_EVENT stop = c.stop;
        const size_t before = DebugText().size();
        ZelDebugPrintPushMask(0x100000);
        EXPECT_EQ(_DorvGenericTestPeerSenderResponder(a_, b_, &p, &stop), c.result);
        ZelDebugPrintPopMask();
        EXPECT_EQ(Count(DebugText().substr(before), "Resetting both adapters"), c.resets);
        EXPECT_TRUE(SentByA().empty());
        for (const auto &[status, speed] : sampler.seen)
            EXPECT_TRUE(status == 0 || status == 8) << status << " at " << speed;
        sampler.Stop();
        TearDown();
    }
    installed_ = false;
}

TEST_F(PairTrafficTest, PeerTestRetriesATransientMiss)
{
    // Only 10 Mb/s in common; A's tenth frame is lost, so the first pass
    // misses a packet and the second runs all 500.
    SetUpPair();
    ZEL_SET_SLOT(FunctionsOf(b_), GetLinkCapabilities, [](ADAPTER_HANDLE, u32 *value) {
        *value = 0x3;
        return (STATUS_CODE)ZEL_SUCCESS;
    });
    Set("01:00.1", "drop-frame", "10");
    _DORV_TXRX_PARAMETERS p = RoundTrip(0);
    _DORV_EVENT stop = 0;
    const size_t before = DebugText().size();
    ZelDebugPrintPushMask(0x900000);
    EXPECT_EQ(_DorvGenericTestPeerSenderResponder(a_, b_, &p, &stop), ZEL_SUCCESS);
    ZelDebugPrintPopMask();
    EXPECT_EQ(Count(DebugText().substr(before), "on pass 0. Retrying"), 1u);
    EXPECT_EQ(SentByA().size(), 10u + 500);
}

// The loopback mode of the first link reset a peer test makes on A.
u32 g_first_mode = 0xFFFFFFFFu;
_DORV_EVENT *g_peer_stop = nullptr;

TEST_F(PairTrafficTest, PeerTestLoopsPortsOfOneSharedDeviceExternally)
{
    // A and B are functions 1 and 2 of one device: with the MAC type that
    // shares its ports, the peer settings ask for external loopback.
    struct Case {
        MAC_TYPE_CODE mac_type;
        u32 mode;
    } cases[] = {{0x30002, 4}, {0, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mac_type);
        SetUpPair();
        if (c.mac_type)
            _ZelHandleToStructurePtr(a_->AdapterHandle)->MacType = c.mac_type;
        g_first_mode = 0xFFFFFFFFu;
        _DORV_EVENT stop = 0;
        g_peer_stop = &stop;
        // The first reset is noted and ends the test.
        ZEL_SET_SLOT(FunctionsOf(a_), ResetLink, [](ADAPTER_HANDLE, LINK_SETTINGS *settings, LINK_STATE *) {
            if (g_first_mode == 0xFFFFFFFFu)
                g_first_mode = settings->LoopbackMode;
            *g_peer_stop = 1;
            return (STATUS_CODE)ZEL_SUCCESS;
        });
        _DORV_TXRX_PARAMETERS p = RoundTrip(0);
        _DorvGenericTestPeerSenderResponder(a_, b_, &p, &stop);
        g_peer_stop = nullptr;
        EXPECT_EQ(g_first_mode, c.mode);
        TearDown();
    }
    installed_ = false;
}

// ---- Multi-adapter ----

struct Piece {
    u32 size;
    u32 flags;
};
std::vector<Piece> g_pieces;
// The port's own transmit, behind the spy.
ZEL_SLOT_FUNCTION g_transmit = nullptr;

class MultiAdapterTest : public PairTrafficTest {
protected:
    void SetUp() override
    {
        DorvClearTxRxList();
        g_pieces.clear();
    }
    void TearDown() override
    {
        DorvClearTxRxList();
        PairTrafficTest::TearDown();
    }
    // Records the pieces A transmits, then sends them.
    void SpyOnA()
    {
        ADAPTER_FUNCTION_TABLE *table = FunctionsOf(a_);
        g_transmit = table->Slot[ZEL_SLOT_TransmitDataOnQueue];
        ZEL_SET_SLOT(table, TransmitDataOnQueue, [](ADAPTER_HANDLE h, u32 queue, void *packet, u32 size, void *flags) {
            g_pieces.push_back({size, *static_cast<u32 *>(flags)});
            using Transmit = STATUS_CODE (*)(ADAPTER_HANDLE, u32, void *, u32, void *);
            return reinterpret_cast<Transmit>(g_transmit)(h, queue, packet, size, flags);
        });
    }
    static _DORV_TXRX_PARAMETERS Sliced(u64 packets, u32 size)
    {
        _DORV_TXRX_PARAMETERS p = {};
        p.PacketsToSend = packets;
        p.PacketSize = size;
        p.PacketFormat = 0xFFFFFFFFFF020000ull;
        p.VerifyReceiveData = 1;
        p.PacketVerifyPercentage = 100;
        p.TxPacketPacingDisabled = 1;
        return p;
    }
};

TEST_F(MultiAdapterTest, TwoPortsAlternateAndLongPacketsGoOutInSlices)
{
    SetUpPair();
    SpyOnA();
    _ADAPTER_NODE idle = {}; // mode 0: never touched
    ASSERT_EQ(DorvAddAdapterToTxRxList(a_, b_->PermanentNetAddress, 1), ZEL_SUCCESS);
    ASSERT_EQ(DorvAddAdapterToTxRxList(&idle, a_->PermanentNetAddress, 0), ZEL_SUCCESS);
    ASSERT_EQ(DorvAddAdapterToTxRxList(b_, a_->PermanentNetAddress, 1), ZEL_SUCCESS);
    _DORV_TXRX_PARAMETERS p = Sliced(10, 3000);
    _DORV_EVENT stop = 0;
    EXPECT_EQ(DorvTestMultipleAdapterTransmitAndReceive(&p, nullptr, 0, nullptr, &stop), ZEL_SUCCESS);
    // A sent first and ended the run with its tenth packet, before B could
    // take it.
    EXPECT_EQ(a_->DiagsStats.PacketsSent, 10u);
    EXPECT_EQ(b_->DiagsStats.PacketsSent, 9u);
    EXPECT_EQ(b_->DiagsStats.PacketsReceived, 9u);
    EXPECT_EQ(a_->DiagsStats.PacketsReceived, 9u);
    EXPECT_EQ(a_->DiagsStats.BadPackets + b_->DiagsStats.BadPackets, 0u) << "every packet arrived whole";
    ASSERT_EQ(g_pieces.size(), 20u);
    for (size_t i = 0; i < g_pieces.size(); i += 2) {
        EXPECT_EQ(g_pieces[i].size, 2048u);
        EXPECT_EQ(g_pieces[i].flags & 1, 0u);
        EXPECT_EQ(g_pieces[i + 1].size, 952u);
        EXPECT_EQ(g_pieces[i + 1].flags & 1, 1u);
    }
    for (const Frame &frame : SentByA())
        EXPECT_EQ(frame.size(), 3000u);
    EXPECT_EQ(idle.CurrentTestStatus, 0u);
    EXPECT_EQ(idle.DiagsStats.PacketsSent, 0u);

    // A size beyond the largest packet is cut, in the caller's record.
    p = Sliced(2, 16000);
    EXPECT_EQ(DorvTestMultipleAdapterTransmitAndReceive(&p, nullptr, 0, nullptr, &stop), ZEL_SUCCESS);
    EXPECT_EQ(p.PacketSize, DORV_MULTI_MAX_PACKET);
    EXPECT_EQ(b_->DiagsStats.BadPackets, 0u);
    EXPECT_EQ(DorvTestMultipleAdapterTransmitAndReceive(nullptr, nullptr, 0, nullptr, &stop), ZEL_INVALID_PARAMETER);

    // A transmits only, B receives only.
    DorvClearTxRxList();
    ASSERT_EQ(DorvAddAdapterToTxRxList(a_, b_->PermanentNetAddress, 2), ZEL_SUCCESS);
    ASSERT_EQ(DorvAddAdapterToTxRxList(b_, a_->PermanentNetAddress, 3), ZEL_SUCCESS);
    p = Sliced(5, 500);
    EXPECT_EQ(DorvTestMultipleAdapterTransmitAndReceive(&p, nullptr, 0, nullptr, &stop), ZEL_SUCCESS);
    EXPECT_EQ(a_->DiagsStats.PacketsSent, 5u);
    EXPECT_EQ(a_->DiagsStats.PacketsReceived, 0u);
    EXPECT_EQ(b_->DiagsStats.PacketsSent, 0u);
    EXPECT_EQ(b_->DiagsStats.PacketsReceived, 4u);
    DorvClearTxRxList();
    EXPECT_EQ(DorvTestMultipleAdapterTransmitAndReceive(&p, nullptr, 0, nullptr, &stop), DORV_TXRX_LIST_EMPTY);
}

STATUS_CODE LoopInMac(_ADAPTER_NODE *node, u32, _DORV_TXRX_PARAMETERS *p)
{
    LINK_SETTINGS settings = LoopbackSettings(1);
    _DorvStartAdapterForTest(node, p, &settings, 1);
    return ZEL_SUCCESS;
}

TEST_F(MultiAdapterTest, LockStepExternalLoopbackOverTheList)
{
    // Both ports loop their own packets (A, first in the list, ends the run
    // with its tenth round, B has had nine); B's second frame arrives
    // corrupted, or is lost (a miss fails the run even when the last round
    // got its frame); B without link.
    struct Case {
        const char *name;
        const char *fault_key, *fault_value;
        bool b_set_up;
        STATUS_CODE result;
        u64 b_received, b_bad;
        u32 b_no_link;
    } cases[] = {
        {"clean", nullptr, nullptr, true, ZEL_SUCCESS, 9, 0, 0},
        {"corrupted", "corrupt-frame", "2:60", true, DORV_VALIDATION_FAILED, 9, 1, 0},
        {"one lost, later ones fine", "drop-frame", "2", true, DORV_PACKET_NOT_RECEIVED, 8, 0, 0},
        {"B without link", "link", "down", false, DORV_NO_LINK, 0, 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUpPair();
        a_->TestTable.SetupExternalLoopback = LoopInMac;
        if (c.b_set_up)
            b_->TestTable.SetupExternalLoopback = LoopInMac;
        else
            b_->TestTable.SetupExternalLoopback = [](_ADAPTER_NODE *, u32, _DORV_TXRX_PARAMETERS *) {
                return (STATUS_CODE)ZEL_SUCCESS;
            };
        DorvClearTxRxList();
        ASSERT_EQ(DorvAddAdapterToTxRxList(a_, a_->PermanentNetAddress, 1), ZEL_SUCCESS);
        ASSERT_EQ(DorvAddAdapterToTxRxList(b_, b_->PermanentNetAddress, 1), ZEL_SUCCESS);
        if (c.fault_key)
            Set("01:00.2", c.fault_key, c.fault_value);
        for (_ADAPTER_NODE *node : {a_, b_})
            DorvClearAdapterStatistics(node);
        _DORV_TXRX_PARAMETERS p = Sliced(10, 128);
        p.PacketsToReceive = 10;
        _DORV_EVENT stop = 1; // cleared by the entry point
        EXPECT_EQ(DorvTestMultipleAdapterExternalLoopback(4, &stop, p), c.result);
        EXPECT_EQ(b_->DiagsStats.PacketsReceived + b_->DiagsStats.BadPackets, c.b_received);
        EXPECT_EQ(b_->DiagsStats.BadPackets, c.b_bad);
        EXPECT_EQ(DorvGetAdapterMultiTxrxList()[1].NoLink, c.b_no_link);
        TearDown();
    }
    installed_ = false;
    // The first set-up failure is the answer.
    _DORV_TXRX_PARAMETERS p = Sliced(1, 128);
    _ADAPTER_NODE empty = {};
    const u8 nowhere[6] = {0x02, 0, 0, 0, 0, 1};
    ASSERT_EQ(DorvAddAdapterToTxRxList(&empty, nowhere, 1), ZEL_SUCCESS);
    _DORV_EVENT stop = 0;
    EXPECT_EQ(DorvTestMultipleAdapterExternalLoopback(4, &stop, p), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(_DorvLaunchMultipleAdapterExternalLoopback(&p, 4, nullptr), ZEL_INVALID_PARAMETER);
}

TEST_F(MultiAdapterTest, LockStepWithNoPortTakingPartReturnsAtOnce)
{
    // Every entry in mode 0: there is no round to run, so the run answers as
    // an empty one instead of cycling over the list until a stop arrives.
    SetUpPair();
    ASSERT_EQ(DorvAddAdapterToTxRxList(a_, b_->PermanentNetAddress, 0), ZEL_SUCCESS);
    ASSERT_EQ(DorvAddAdapterToTxRxList(b_, a_->PermanentNetAddress, 0), ZEL_SUCCESS);
    _DORV_TXRX_PARAMETERS p = Sliced(1, 128);
    _DORV_EVENT stop = 0;
    auto run = std::async(std::launch::async, [&] { return _DorvGenericMultiTransmitAndReceiveLockStep(&p, &stop); });
    // Only a run that never returns is waited for; it is then stopped.
    const bool returned = run.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    if (!returned)
        stop = 1;
    EXPECT_TRUE(returned) << "the run cycled over entries that take no part";
    EXPECT_EQ(run.get(), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(a_->DiagsStats.PacketsSent + b_->DiagsStats.PacketsSent, 0u);
}

} // namespace
} // namespace zkt::test
