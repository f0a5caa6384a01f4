// The bit-error pair and the blast test on two cabled gigabit ports: the
// plain transmitter and receiver on the virtual clock, the smart pair's
// count and stop commands (each side against a scripted partner), the link
// settings per speed code, and the blast list filled from built packets and
// from a packet file.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "cable_test_support.h"
#include "dorv_pair_tests.h"
#include "dorv_txrx_tests.h"
#include "function_table.h"
#include "zel_txrx_calls.h"

namespace zkt::test {
namespace {

constexpr u64 kBerFormat = 0xFFFFFFFFFF010001ull;
constexpr u8 kAllOnes[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
constexpr u64 kMs = 1000000ull;

class BerTest : public CableFixture {
protected:
    static _DORV_TXRX_PARAMETERS BerParameters()
    {
        _DORV_TXRX_PARAMETERS p = {};
        p.PacketSize = 1024;
        p.PacketFormat = kBerFormat;
        p.AcceptBroadcastPackets = 1;
        p.DontResetAdapter = 1;
        return p;
    }
    // From `after_ms` on, A sends `count` 802.3 frames to B in batches of
    // 50 a millisecond, then (with stop) the stop command; the virtual time
    // of the last one lands in *last_ns.
    void ScriptFramesFromA(u64 after_ms, u32 count, bool stop, u64 *last_ns)
    {
        auto left = std::make_shared<u32>(count);
        auto step = std::make_shared<std::function<void()>>();
        *step = [this, left, stop, last_ns, step] {
            _DORV_TXRX_PARAMETERS p = BerParameters();
            Frame frame(DORV_PACKET_BUFFER_BYTES);
            for (u32 i = 0; i < 50 && *left > 0; i++, (*left)--) {
                frame.resize(DORV_PACKET_BUFFER_BYTES);
                frame.resize(_DorvBuildPacket(a_, &p, b_->PermanentNetAddress, 0, nullptr, frame.data()));
                SendFromA(frame);
                *last_ns = Clock().Peek();
            }
            if (*left > 0) {
                Clock().ScheduleAfter(kMs, *step);
            } else {
                if (stop)
                    _DorvSendCommandPacket(a_, kAllOnes, DORV_COMMAND_STOP, nullptr, 0);
                *step = nullptr; // ends the cycle
            }
        };
        Clock().ScheduleAfter(after_ms * kMs, *step);
    }
};

TEST_F(BerTest, PlainTransmitSendsItsCountAfterThePartnersPause)
{
    struct Case {
        u64 packets;
        size_t frames;
    } cases[] = {{0, 0}, {10, 10}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.packets);
        SetUpPair();
        _DORV_TXRX_PARAMETERS p = BerParameters();
        p.PacketsToSend = c.packets;
        _DORV_EVENT stop = 0;
        const u64 start = Clock().Peek();
        EXPECT_EQ(_DorvGenericPerformBerTransmit(a_, nullptr, &p, &stop), ZEL_SUCCESS);
        EXPECT_GE(MsSince(start), 6000u) << "5 s for the partner, 1 s at the end";
        EXPECT_EQ(stop, DORV_STOP_REQUESTED);
        const std::vector<Frame> sent = SentByA();
        ASSERT_EQ(sent.size(), c.frames);
        for (const Frame &frame : sent) {
            EXPECT_EQ(frame.size(), 1024u);
            EXPECT_EQ(std::memcmp(frame.data(), kAllOnes, 6), 0);
        }
        EXPECT_EQ(a_->DiagsStats.PacketsSent, c.packets);
        TearDown();
    }
    installed_ = false;
}

TEST_F(BerTest, NoLinkEndsBothTransmittersWithStopWordOne)
{
    SetUpPair();
    std::string error;
    ASSERT_TRUE(Model("01:00.1").Configure("link", "down", &error)) << error;
    _DORV_TXRX_PARAMETERS p = BerParameters();
    p.PacketsToSend = 5;
    _DORV_EVENT stop = 0;
    EXPECT_EQ(_DorvGenericPerformBerTransmit(a_, nullptr, &p, &stop), DORV_NO_LINK);
    EXPECT_EQ(stop, DORV_STOP_REQUESTED);
    stop = 0;
    EXPECT_EQ(_DorvGenericPerformSmartBerTransmit(a_, nullptr, &p, &stop), DORV_NO_LINK);
    EXPECT_EQ(stop, DORV_STOP_REQUESTED);
    u64 stats[6] = {};
    EXPECT_EQ(_DorvGenericPerformSmartBerReceive(a_, nullptr, &p, &stop, stats), DORV_NO_LINK);
    EXPECT_TRUE(SentByA().empty());
    EXPECT_EQ(_DorvGenericPerformBerTransmit(nullptr, nullptr, &p, &stop), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(_DorvGenericPerformSmartBerReceive(a_, nullptr, &p, &stop, nullptr), ZEL_INVALID_PARAMETER);
}

TEST_F(BerTest, PlainReceiveEndsOneSecondAfterItsLastFrame)
{
    SetUpPair();
    u64 last_ns = 0;
    ScriptFramesFromA(1000, 100, false, &last_ns);
    _DORV_TXRX_PARAMETERS p = BerParameters();
    p.PacketsToReceive = 100;
    _DORV_EVENT stop = 0;
    EXPECT_EQ(_DorvGenericPerformBerReceive(b_, nullptr, &p, &stop), ZEL_SUCCESS);
    EXPECT_EQ(b_->DiagsStats.PacketsReceived, 100u);
    EXPECT_EQ(stop, DORV_STOP_REQUESTED);
    const u64 after_ms = (Clock().Peek() - last_ns) / kMs;
    // One second of settling, then the port's own 500 ms to stop.
    EXPECT_GE(after_ms, 1500u);
    EXPECT_LT(after_ms, 1510u);
}

TEST_F(BerTest, SmartReceiverCountsTheStopAsTheLastPacket)
{
    SetUpPair();
    u64 last_ns = 0;
    ScriptFramesFromA(4000, 999, true, &last_ns);
    _DORV_TXRX_PARAMETERS p = BerParameters();
    p.PacketsToReceive = p.PacketsToSend = 1000;
    _DORV_EVENT stop = 0;
    u64 stats[6] = {};
    EXPECT_EQ(_DorvGenericPerformSmartBerReceive(b_, nullptr, &p, &stop, stats), ZEL_SUCCESS);
    EXPECT_EQ(b_->DiagsStats.PacketsReceived, 1000u);
    EXPECT_EQ(stats[0], kIeeeFirstCounter);
    EXPECT_EQ(stats[3], 1000u);
    // B told the count first: code 5 to everyone with 1000 at offset 30.
    const std::vector<Frame> sent = SentByB();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(HasCommandWord(sent[0]));
    EXPECT_EQ(CodeOf(sent[0]), DORV_COMMAND_PACKET_COUNT);
    u64 count = 0;
    std::memcpy(&count, sent[0].data() + 30, 8);
    EXPECT_EQ(count, 1000u);
    EXPECT_EQ(std::memcmp(sent[0].data(), kAllOnes, 6), 0);
}

TEST_F(BerTest, SmartTransmitterTakesItsCountFromThePeerOnly)
{
    // B tells the count 4 s in; the transmitter sends count - 1 frames and
    // the stop command. A count from another station than the expected one
    // is ignored (the run then ends by the stop word); a huge count is
    // capped.
    struct Case {
        const char *name;
        u64 count;
        bool other_peer;
        u64 stop_after_ms; // 0: never stopped by the caller
        size_t frames;     // test frames before the stop command
    } cases[] = {
        {"a thousand", 1000, false, 0, 999},
        {"one: only the stop", 1, false, 0, 0},
        {"not the peer", 50, true, 8000, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUpPair();
        _DORV_TXRX_PARAMETERS p = BerParameters();
        p.ConfirmEveryTransmit = 1;
        if (c.other_peer)
            std::memcpy(p.ExpectedSourceAddress, "\x02\x00\x00\x00\x00\x99", 6);
        _DORV_EVENT stop = 0;
        Clock().ScheduleAfter(4000 * kMs, [this, count = c.count] {
            _DorvSendCommandPacket(b_, kAllOnes, DORV_COMMAND_PACKET_COUNT, &count, sizeof(count));
        });
        if (c.stop_after_ms)
            Clock().ScheduleAfter(c.stop_after_ms * kMs, [&stop] { stop = 1; });
        EXPECT_EQ(_DorvGenericPerformSmartBerTransmit(a_, nullptr, &p, &stop), ZEL_SUCCESS);
        const std::vector<Frame> sent = SentByA();
        ASSERT_EQ(sent.size(), c.frames + 1);
        EXPECT_EQ(CodeOf(sent.back()), DORV_COMMAND_STOP);
        if (c.frames) {
            EXPECT_EQ(sent.front().size(), 1024u);
        }
        EXPECT_EQ(p.PacketsToSend, c.other_peer ? 0u : c.count);
        TearDown();
    }
    // A count beyond the cap is cut to it (the caller stops the run).
    SetUpPair();
    _DORV_TXRX_PARAMETERS p = BerParameters();
    _DORV_EVENT stop = 0;
    Clock().ScheduleAfter(4000 * kMs, [this] {
        const u64 count = 1ull << 40;
        _DorvSendCommandPacket(b_, kAllOnes, DORV_COMMAND_PACKET_COUNT, &count, sizeof(count));
    });
    Clock().ScheduleAfter(4100 * kMs, [&stop] { stop = 1; });
    EXPECT_EQ(_DorvGenericPerformSmartBerTransmit(a_, nullptr, &p, &stop), ZEL_SUCCESS);
    EXPECT_EQ(p.PacketsToSend, DORV_SMART_BER_MAX_PACKETS);
}

TEST_F(BerTest, SmartEntryPointsLinkAtTheSpeedCode)
{
    // The transmitter advertises 100 Mb/s full for code 8 and links so with
    // B; the receiver takes its count and reports it in the fourth counter.
    SetUpPair();
    u32 speed_while_sending = 0;
    Clock().ScheduleAfter(8000 * kMs, [this, &speed_while_sending] {
        speed_while_sending = Model("01:00.1").phy().speed();
        const u64 count = 3;
        _DorvSendCommandPacket(b_, kAllOnes, DORV_COMMAND_PACKET_COUNT, &count, sizeof(count));
    });
    _DORV_EVENT stop = 0;
    EXPECT_EQ(DorvTestPeformSmartBerTransmit(a_, 8, &stop), ZEL_SUCCESS);
    EXPECT_EQ(speed_while_sending, 100u);
    EXPECT_EQ(a_->CurrentTestStatus, 0u);
    std::vector<Frame> sent = SentByA();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].size(), 1024u);
    EXPECT_EQ(CodeOf(sent[2]), DORV_COMMAND_STOP);
    TearDown();

    SetUpPair();
    u64 last_ns = 0;
    ScriptFramesFromA(8000, 5, false, &last_ns);
    u64 stats[6] = {};
    stop = 0;
    EXPECT_EQ(DorvTestPeformSmartBerReceive(b_, 32, 5, &stop, stats), ZEL_SUCCESS);
    EXPECT_EQ(b_->DiagsStats.PacketsReceived, 5u);
    EXPECT_EQ(stats[3], 5u);
}

// The smart pair on its own two threads, the transmitter on A and the
// receiver on B, each waiting on the one virtual clock: the receiver tells
// the count, the transmitter sends count - 1 frames and the stop, the
// receiver counts the stop as the last packet. Nothing here depends on how
// the two threads are scheduled: the transmitter waits for the count
// without a time limit, and with pause advertised by both ends a full ring
// at B pauses the wire, so every frame A sends waits for room in B's ring
// however late B's thread runs (a ring that dropped what it had no room for
// lost frames whenever A's thread ran ahead).
TEST_F(BerTest, SmartPairOnTwoThreadsHoldsWhateverTheScheduling)
{
    SetUpPair();
    constexpr u64 kCount = 1000;
    _DORV_TXRX_PARAMETERS sender = BerParameters(), receiver = BerParameters();
    receiver.PacketsToReceive = kCount;
    _DORV_EVENT sender_stop = 0, receiver_stop = 0;
    // Both ends advertise pause in both directions.
    LINK_SETTINGS link_a = {}, link_b = {};
    ASSERT_EQ(ZelGetLinkSettings(a_->AdapterHandle, &link_a), ZEL_SUCCESS);
    ASSERT_EQ(ZelGetLinkSettings(b_->AdapterHandle, &link_b), ZEL_SUCCESS);
    link_a.AutoNegAdvertisedFlowControl = link_b.AutoNegAdvertisedFlowControl = 3;
    // Negotiated once here, so that pause holds whichever end's start
    // negotiates last in the run.
    for (auto [node, link] : {std::pair{a_, &link_a}, std::pair{b_, &link_b}}) {
        LINK_STATE state = {};
        ZelResetLink(node->AdapterHandle, link, &state); // answers "no link" until it is negotiated
    }
    for (_ADAPTER_NODE *node : {a_, b_})
        ASSERT_TRUE(_DorvPollForValidLinkState(node, nullptr, 0, 0));
    ASSERT_NE(Model("01:00.2").registers().Peek(0) & (1u << 28), 0u) << "B pauses its partner when full";
    STATUS_CODE sent_status = 1;
    std::thread transmitter(
        [&] { sent_status = _DorvGenericPerformSmartBerTransmit(a_, &link_a, &sender, &sender_stop); });
    // The receiver tells its count once: it starts when the transmitter has
    // its link and listens (its stop word says running), as an operator
    // starts the transmitting side first.
    while (std::atomic_ref<_DORV_EVENT>(sender_stop).load() != DORV_BER_RUNNING)
        std::this_thread::yield();
    u64 stats[6] = {};
    const STATUS_CODE received_status =
        _DorvGenericPerformSmartBerReceive(b_, &link_b, &receiver, &receiver_stop, stats);
    transmitter.join();
    EXPECT_EQ(sent_status, ZEL_SUCCESS);
    EXPECT_EQ(received_status, ZEL_SUCCESS);
    EXPECT_EQ(sender.PacketsToSend, kCount);
    EXPECT_EQ(b_->DiagsStats.PacketsReceived, kCount);
    EXPECT_EQ(stats[3], kCount);
    const std::vector<Frame> frames = SentByA();
    ASSERT_EQ(frames.size(), kCount);
    EXPECT_EQ(CodeOf(frames.back()), DORV_COMMAND_STOP);
}

// What a bit-error entry point handed its operation.
struct Seen {
    LINK_SETTINGS settings;
    _DORV_TXRX_PARAMETERS parameters;
    u32 status_during;
};
Seen g_seen;
STATUS_CODE Capture(_ADAPTER_NODE *node, LINK_SETTINGS *settings, _DORV_TXRX_PARAMETERS *p, _DORV_EVENT *)
{
    g_seen = {*settings, *p, node->CurrentTestStatus};
    return 0x12345u;
}

TEST_F(BerTest, EntryPointsSetTheLinkPerSpeedCode)
{
    SetUpPair();
    a_->TestTable.PerformBerTransmit = Capture;
    a_->TestTable.PerformBerReceive = Capture;
    struct Case {
        u32 code;
        bool transmit;
        u8 autoneg;
        u32 advertised, forced, pacing;
    } cases[] = {
        {2, true, 0, 2, 2, 500},   {1, false, 0, 1, 1, 0},    {8, true, 1, 8, 0, 300},
        // A 100 Mb/s receiver listens at half duplex (code 4), whichever of the
        // two 100 Mb/s codes the sender was given.
        {8, false, 1, 4, 4, 0},
        {4, false, 1, 4, 4, 0},    {32, true, 1, 32, 0, 2},   {32, false, 1, 32, 32, 0},
        {16, false, 1, 32, 32, 0}, {1024, true, 1, 1024, 0, 2}, {7, true, 1, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.code << (c.transmit ? " transmit" : " receive"));
        g_seen = {};
        _DORV_EVENT stop = 0;
        const STATUS_CODE status = c.transmit ? DorvTestPerformBerTransmit(a_, c.code, 77, &stop)
                                              : DorvTestPerformBerReceive(a_, c.code, 77, &stop);
        EXPECT_EQ(status, 0x12345u);
        EXPECT_EQ(g_seen.status_during, 1u);
        EXPECT_EQ(a_->CurrentTestStatus, 0u);
        EXPECT_EQ(g_seen.settings.AutoNegEnabled, c.autoneg);
        if (c.advertised) {
            EXPECT_EQ(g_seen.settings.AutoNegAdvertisedSpeedDuplex, c.advertised);
        }
        EXPECT_EQ(g_seen.settings.ForcedSpeedDuplex, c.forced);
        EXPECT_EQ(g_seen.parameters.PacketPacingMicrosecondValue, c.pacing);
        EXPECT_EQ(c.transmit ? g_seen.parameters.PacketsToSend : g_seen.parameters.PacketsToReceive, 77u);
        if (c.transmit) {
            EXPECT_EQ(g_seen.parameters.PacketSize, 1024u);
            EXPECT_EQ(g_seen.parameters.PacketFormat, kBerFormat);
        }
    }
    b_->TestTable.PerformBerTransmit = nullptr;
    _DORV_EVENT stop = 0;
    EXPECT_EQ(DorvTestPerformBerTransmit(b_, 32, 1, &stop), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(DorvTestPerformBerReceive(nullptr, 32, 1, &stop), ZEL_INVALID_PARAMETER);
    u64 stats[6] = {};
    EXPECT_EQ(DorvTestPeformSmartBerReceive(a_, 32, 1, &stop, nullptr), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(DorvTestPeformSmartBerReceive(nullptr, 32, 1, &stop, stats), ZEL_INVALID_PARAMETER);
}

// ---- Blast ----

std::vector<u32> g_loaded;
u32 g_blast_calls = 0;
_DORV_EVENT *g_blast_stop = nullptr;

class BlastTest : public TrafficFixture {
protected:
    _ADAPTER_NODE *OpenBlastPort()
    {
        _ADAPTER_NODE *node = OpenLoopedPort();
        g_loaded.clear();
        g_blast_calls = 0;
        ZEL_SET_SLOT(FunctionsOf(node), LoadBlastPacket, [](ADAPTER_HANDLE, void *, u32 size) {
            g_loaded.push_back(size);
            return (STATUS_CODE)ZEL_SUCCESS;
        });
        // Every queue sends three packets; the sixth call stops the run and
        // the fourth fails (the pass starts again at queue 0).
        ZEL_SET_SLOT(FunctionsOf(node), BlastTransmitPackets, [](ADAPTER_HANDLE, u32, s32 *sent) {
            g_blast_calls++;
            if (g_blast_calls == 6 && g_blast_stop)
                *g_blast_stop = 1;
            if (g_blast_calls == 4)
                return (STATUS_CODE)ZEL_NOT_IMPLEMENTED;
            *sent = 3;
            return (STATUS_CODE)ZEL_SUCCESS;
        });
        node->TestTable.CustomBlastTransmit = _DorvCustomBlastTransmit;
        node->TestTable.TestBlastTransmit = _DorvGenericTestBlastTransmit;
        return node;
    }
};

TEST_F(BlastTest, BuiltPacketsAreLoadedAndBlastedOverTheQueues)
{
    _ADAPTER_NODE *node = OpenBlastPort();
    _DORV_TXRX_PARAMETERS p = {};
    p.PacketsToSend = 4;
    p.PacketSize = 200;
    p.PacketFormat = 0xFFFFFFFFFF020000ull;
    p.DontResetAdapter = 1;
    _DORV_EVENT stop = 0;
    g_blast_stop = &stop;
    EXPECT_EQ(DorvTestBlastTransmit(node, nullptr, nullptr, nullptr, &stop, p), ZEL_SUCCESS);
    g_blast_stop = nullptr;
    EXPECT_EQ(g_loaded, std::vector<u32>(4, 200u));
    EXPECT_EQ(g_blast_calls, 6u);
    EXPECT_EQ(node->DiagsStats.PacketsSent, 5u * 3) << "five calls sent, one failed";
    EXPECT_EQ(node->CurrentTestStatus, 0u);

    // Without link the blast does not start, unless the link is ignored.
    std::string error;
    ASSERT_TRUE(Model().Configure("link", "down", &error)) << error;
    stop = 0;
    g_blast_calls = 0;
    EXPECT_EQ(_DorvCustomBlastTransmit(node, &p, nullptr, &stop), DORV_NO_LINK);
    EXPECT_EQ(g_blast_calls, 0u);
    p.IgnoreLinkStatus = 1;
    g_blast_stop = &stop;
    EXPECT_EQ(_DorvCustomBlastTransmit(node, &p, nullptr, &stop), ZEL_SUCCESS);
    g_blast_stop = nullptr;
    EXPECT_EQ(g_blast_calls, 6u);

    node->TestTable.CustomBlastTransmit = nullptr;
    EXPECT_EQ(DorvTestBlastTransmit(node, nullptr, nullptr, nullptr, &stop, p), ZEL_NOT_IMPLEMENTED);
    node->TestTable.TestBlastTransmit = nullptr;
    EXPECT_EQ(DorvTestBlastTransmit(node, nullptr, nullptr, nullptr, &stop, p), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(DorvTestBlastTransmit(nullptr, nullptr, nullptr, nullptr, &stop, p), ZEL_INVALID_PARAMETER);
}

TEST_F(BlastTest, PacketFileLoadsItsPacketsNeverShorterThanAHeader)
{
    // Raw frames (no header) from the file: three bytes, then sixteen, then
    // the file starts again. A PacketSize below the header size reads no
    // data at all.
    const std::string file = WriteScratchFile("blast.txt", "0a1b2c;000102030405060708090a0b0c0d0e0f;");
    struct Case {
        const char *name;
        u64 format;
        u32 size;
        const char *path;
        std::vector<u32> loaded;
    } cases[] = {
        {"raw frames", 0xFFFFFFFFFF000003ull, 100, nullptr, {14, 16, 14}},
        {"802.3 header, size below it", 0xFFFFFFFFFF010003ull, 10, nullptr, {14, 14, 14}},
        {"no such file", 0xFFFFFFFFFF000003ull, 100, "/nonexistent/blast.txt", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        _ADAPTER_NODE *node = OpenBlastPort();
        node->TestTable.CustomBlastTransmit = [](_ADAPTER_NODE *, _DORV_TXRX_PARAMETERS *, u8 *, _DORV_EVENT *) {
            return (STATUS_CODE)ZEL_SUCCESS;
        };
        _DORV_TXRX_PARAMETERS p = {};
        p.PacketsToSend = 3;
        p.PacketSize = c.size;
        p.PacketFormat = c.format;
        p.DontResetAdapter = 1;
        _DORV_EVENT stop = 0;
        std::string path = c.path ? c.path : file;
        EXPECT_EQ(_DorvGenericTestBlastTransmit(node, &p, nullptr, nullptr, path.data(), &stop), ZEL_SUCCESS);
        EXPECT_EQ(g_loaded, c.loaded);
        EXPECT_EQ(p.PacketSize, c.size) << "restored";
        TearDown();
    }
    // The entry point refuses user data without a file.
    _ADAPTER_NODE *node = OpenBlastPort();
    _DORV_TXRX_PARAMETERS p = {};
    p.PacketFormat = 0xFFFFFFFFFF000003ull;
    _DORV_EVENT stop = 1;
    EXPECT_EQ(DorvTestBlastTransmit(node, nullptr, nullptr, nullptr, &stop, p), ZEL_INVALID_PARAMETER);
    EXPECT_TRUE(g_loaded.empty());
}

} // namespace
} // namespace zkt::test
