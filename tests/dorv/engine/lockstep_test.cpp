// Lock-step traffic on the simulated gigabit port in MAC loopback: the road
// of one test by id with its capture checked by tshark, and the round rules
// (counts, lost, foreign and corrupted frames, stop word, queue rotation,
// 128-byte rounding) as a table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "traffic_test_support.h"
#include "zel_offload_calls.h"

namespace zkt::test {
namespace {

using LockStepTest = TrafficFixture;

std::vector<u64> g_callback_times;

void RecordCallback(void *)
{
    g_callback_times.push_back(zkt::sim::Current()->clock.Peek());
}

TEST_F(LockStepTest, MacLoopbackTestByIdSendsFiftyThousandCheckedFrames)
{
    const std::string pcap = scratch_.file("port.pcap");
    _ADAPTER_NODE *node = OpenLoopedPort("  setting pcap " + pcap + "\n");
    g_callback_times.clear();
    _DORV_EVENT stop = 0;
    ASSERT_EQ(DorvPerformDiagnosticTest(node, RecordCallback, 0, DORV_TEST_MAC_LOOPBACK, &stop, nullptr, nullptr),
              ZEL_SUCCESS);
    const _DIAG_STATS &stats = node->DiagsStats;
    EXPECT_EQ(stats.PacketsSent, 50000u);
    EXPECT_EQ(stats.PacketsReceived, 50000u);
    EXPECT_EQ(stats.VerificationSuccess, 50000u) << "every frame compared";
    EXPECT_EQ(stats.VerificationErrors, 0u);
    ASSERT_GE(g_callback_times.size(), 2u);
    for (size_t i = 1; i < g_callback_times.size(); i++)
        EXPECT_GE(g_callback_times[i] - g_callback_times[i - 1], 500000000ull) << i;
    // Pointing the port at another file closes the capture.
    Fault("pcap", scratch_.file("after.pcap"));

    // Frames on the wire: the signature at 18-35, 100 to 1024 bytes, the
    // sequence number at 40 rising by one.
    const std::string fields = ProgramOutput({"/usr/bin/tshark", "-r", pcap, "-Y", "eth.type==0x8887", "-T", "fields",
                                              "-e", "frame.len", "-e", "data.data"},
                                             scratch_.file("fields.txt"));
    u32 count = 0, previous = 0;
    bool lengths_ok = true, signature_ok = true, sequence_ok = true;
    size_t at = 0;
    while (at < fields.size()) {
        const size_t end = fields.find('\n', at);
        const std::string line = fields.substr(at, end - at);
        at = end == std::string::npos ? fields.size() : end + 1;
        const size_t tab = line.find('\t');
        if (tab == std::string::npos)
            continue;
        const u32 length = (u32)std::stoul(line.substr(0, tab));
        const std::string data = line.substr(tab + 1); // from byte 14
        lengths_ok = lengths_ok && length >= 100 && length <= 1024;
        std::string signature;
        for (size_t i = 4 * 2; i < 22 * 2 && i + 1 < data.size(); i += 2)
            signature += (char)std::stoi(data.substr(i, 2), nullptr, 16);
        signature_ok = signature_ok && signature == "ADAPTER DIAGNOSTIC";
        const u32 sequence = (u32)std::stoul(data.substr(26 * 2, 8), nullptr, 16);
        sequence_ok = sequence_ok && (count == 0 || sequence == previous + 1);
        previous = sequence;
        count++;
    }
    EXPECT_EQ(count, 50000u);
    EXPECT_TRUE(lengths_ok);
    EXPECT_TRUE(signature_ok);
    EXPECT_TRUE(sequence_ok);
}

TEST_F(LockStepTest, RoundRules)
{
    using Faults = std::vector<std::pair<std::string, std::string>>;
    struct Case {
        const char *name;
        Faults faults;
        bool verify;          // VerifyReceiveData
        bool ignore_link;     // IgnoreLinkStatus
        bool stop_at_entry;
        STATUS_CODE result;
        u64 sent;             // PacketsSent after the run
        u64 errors;           // VerificationErrors after the run
        u64 max_virtual_ms;   // upper bound of the run's virtual time, 0: none
    };
    const Case cases[] = {
        {"ten rounds", {}, true, false, false, ZEL_SUCCESS, 10, 0, 0},
        {"first frame lost", {{"drop-frame", "1"}}, true, false, false, DORV_PACKET_NOT_RECEIVED, 1, 0, 1350},
        {"foreign frame before the right one", {{"foreign-frame", "3"}}, true, false, false, ZEL_SUCCESS, 10, 0, 0},
        {"corrupted frame alone", {{"corrupt-frame", "2:60"}}, true, false, false, DORV_VALIDATION_FAILED, 2, 1, 0},
        {"only a foreign frame, no verification",
         {{"foreign-frame", "4:broadcast"}, {"drop-frame", "4"}},
         false, false, false, DORV_VALIDATION_FAILED, 4, 0, 0},
        {"stop word at entry", {}, true, false, true, DORV_NO_LINK, 0, 0, 0},
        {"stop word at entry, link ignored", {}, true, true, true, DORV_PACKET_NOT_RECEIVED, 0, 0, 0},
        {"CRC error in the write-back", {{"crc-error-frame", "2"}}, true, false, false, DORV_VALIDATION_FAILED, 2, 1,
         0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (&c != cases)
            TearDown();
        _ADAPTER_NODE *node = OpenLoopedPort();
        _DORV_TXRX_PARAMETERS p = LockStepParameters(10);
        p.VerifyReceiveData = c.verify ? 1 : 0;
        p.IgnoreLinkStatus = c.ignore_link ? 1 : 0;
        p.StopOnDescWbError = 1;
        StartLooped(node, &p);
        // Frames with errors are kept, so the write-back shows them.
        ZelSetStoreBadPacket(node->AdapterHandle, 1);
        // Broadcast frames pass the port's filter (the foreign ones).
        ZelSetPromiscuousMode(node->AdapterHandle, 4);
        std::memset(&node->DiagsStats, 0, sizeof(node->DiagsStats));
        for (const auto &[key, value] : c.faults)
            Fault(key, value);
        _DORV_EVENT stop = c.stop_at_entry ? 1 : 0;
        const u64 start = Clock().Peek();
        EXPECT_EQ(_DorvGenericTestTransmitAndReceiveLockStep(node, &p, node->PermanentNetAddress, 0, nullptr, &stop),
                  c.result);
        EXPECT_EQ(node->DiagsStats.PacketsSent, c.sent);
        EXPECT_EQ(node->DiagsStats.VerificationErrors, c.errors);
        if (c.max_virtual_ms) {
            // One link poll of 100 ms, the 1 s settle, then a single 200 ms
            // receive wait.
            EXPECT_GE(MsSince(start), 1300u);
            EXPECT_LE(MsSince(start), c.max_virtual_ms);
        }
        if (!c.faults.empty() && c.faults[0].second == "3") {
            // The foreign frame failed its compare and stays in the capture.
            EXPECT_EQ(node->CorruptedPacket.ErrorOffset, 44u);
            EXPECT_EQ(node->CorruptedPacket.ReceivedData[6], 0x02);
            EXPECT_EQ(node->CorruptedPacket.ReceivedData[7], 0x0F);
        }
    }
}

TEST_F(LockStepTest, RotatingTransmitQueuesAndRounding)
{
    _ADAPTER_NODE *node = OpenLoopedPort();
    ASSERT_GE(ZelGetTxQueueCount(node->AdapterHandle), 4u);
    _DORV_TXRX_PARAMETERS p = LockStepParameters(0);
    p.TxQueueNumber = 0xFFFFFFFFu;
    std::vector<u32> used;
    for (int round = 0; round < 5; round++) {
        _DorvSetTxRxQueue(node, &p, 1);
        used.push_back(ZelGetCurrentTxQueue(node->AdapterHandle));
    }
    const u32 count = ZelGetTxQueueCount(node->AdapterHandle);
    std::vector<u32> expected;
    for (u32 k = 1; k <= 5; k++)
        expected.push_back(k % count);
    EXPECT_EQ(used, expected);
    // An unknown queue keeps the current one.
    p.TxQueueNumber = 2;
    _DorvSetTxRxQueue(node, &p, 1);
    p.TxQueueNumber = 77;
    _DorvSetTxRxQueue(node, &p, 1);
    EXPECT_EQ(ZelGetCurrentTxQueue(node->AdapterHandle), 2u);
    p.RxQueueNumber = 77;
    const u32 rx = ZelGetCurrentRxQueue(node->AdapterHandle);
    _DorvSetTxRxQueue(node, &p, 0);
    EXPECT_EQ(ZelGetCurrentRxQueue(node->AdapterHandle), rx);
}

TEST_F(LockStepTest, Jq40PortSendsWholeUnitsOf128Bytes)
{
    StartHost();
    _ADAPTER_NODE *node = OpenNode(Location(2, 0, 1), DORV_INIT_TXRX);
    ASSERT_EQ(ZelGetMacType(node->AdapterHandle), 0x44u);
    StartLooped(node);
    auto &engine = static_cast<zkt::sim::GigabitModel *>(zkt::sim::Current()->Function("02:00.1")->model())->dma();
    engine.ClearSentFrames();
    _DORV_TXRX_PARAMETERS p = LockStepParameters(1);
    std::vector<u8> packet(16384, 0x5A);
    for (u32 length : {60u, 300u}) {
        ASSERT_EQ(_DorvSendOnePacket(node, &p, 0, packet.data(), length, nullptr), ZEL_SUCCESS);
    }
    const auto frames = engine.SentFrames();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].size(), 128u);
    EXPECT_EQ(frames[1].size(), 256u);
    // A packet whose checksum or CRC the adapter inserts or checks goes out
    // whole: cut short, the checksum the test expects over the packet it
    // built could never match on a healthy port.
    for (u32 mode : {0x1u, 0x5u, 0x200000u, 0x400000u}) {
        ZelSetOffloadMode(node->AdapterHandle, 0);
        ZelSetOffloadMode(node->AdapterHandle, mode);
        ASSERT_EQ(ZelGetOffloadMode(node->AdapterHandle), mode);
        ASSERT_EQ(_DorvSendOnePacket(node, &p, 0, packet.data(), 300, nullptr), ZEL_SUCCESS);
        EXPECT_EQ(engine.SentFrames().back().size(), 300u) << std::hex << mode;
    }
    ZelSetOffloadMode(node->AdapterHandle, 0);
    // An exempt adapter sends the length it is given.
    _ZelHandleToStructurePtr(node->AdapterHandle)->TxLengthRoundingExempt = 1;
    ASSERT_EQ(_DorvSendOnePacket(node, &p, 0, packet.data(), 60, nullptr), ZEL_SUCCESS);
    EXPECT_EQ(engine.SentFrames().back().size(), 60u);
}

} // namespace
} // namespace zkt::test
