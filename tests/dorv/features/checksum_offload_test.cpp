// The checksum offload tests on the simulated gigabit port in MAC loopback:
// transmit insertion over its three phases, receive checking judged by a
// small family hook over the receive status word.
#include <gtest/gtest.h>

#include "dorv_offload_tests.h"
#include "sim/core/operation_faults.h"
#include "traffic_test_support.h"
#include "zel_generic.h"
#include "zel_offload_calls.h"
#include "zel_txrx_calls.h"

namespace zkt::test {
namespace {

// The family's receive-and-check entry as the gigabit family reads it: the
// legacy receive descriptor's IP-checksum-checked status bit and its IPv4
// checksum error bit.
STATUS_CODE ReadIpv4ChecksumBits(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *, _DORV_EVENT *stop, u8 *good)
{
    const u32 queue = ZelGetCurrentRxQueue(node->AdapterHandle);
    if (_DorvPollForPendingRxResource(node, queue, DORV_RECEIVE_TIMEOUT_MS, stop) == 0)
        return DORV_PACKET_NOT_RECEIVED;
    std::vector<u8> buffer(DORV_PACKET_BUFFER_BYTES);
    u32 size = (u32)buffer.size();
    s32 status = 0;
    ZEL_DESCRIPTOR descriptor = {};
    if (ZelReceiveDataAndDescriptorOnQueue(node->AdapterHandle, queue, buffer.data(), &size, &status, &descriptor) !=
        ZEL_SUCCESS)
        return DORV_PACKET_NOT_RECEIVED;
    const u32 state = descriptor.Dword[3] & 0xFF, errors = (descriptor.Dword[3] >> 8) & 0xFF;
    if (!(state & 0x40))
        return DORV_VALIDATION_FAILED;
    *good = (errors & 0x40) ? 0 : 1;
    return ZEL_SUCCESS;
}

class ChecksumOffload : public TrafficFixture {
protected:
    static _DORV_TXRX_PARAMETERS Parameters(u64 packets, u32 offloads = 0)
    {
        _DORV_TXRX_PARAMETERS p = LockStepParameters(packets);
        p.PacketFormat = 0xFFFFFFFFFF060001ull;
        p.EnableOffloads = offloads;
        return p;
    }
    std::string RunTx(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, STATUS_CODE *status)
    {
        return RunLogged(_DorvGenericTestTxChecksumOffload, node, p, status);
    }
    std::string RunRx(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, STATUS_CODE *status)
    {
        return RunLogged(_DorvGenericTestRxChecksumOffload, node, p, status);
    }
};

TEST_F(ChecksumOffload, TransmitInsertionPassesItsThreePhases)
{
    _ADAPTER_NODE *node = OpenLoopedPort();
    _DORV_TXRX_PARAMETERS p = Parameters(3);
    STATUS_CODE status = 1;
    const std::string log = RunTx(node, &p, &status);
    EXPECT_EQ(status, ZEL_SUCCESS) << log;
    for (const char *line : {"Testing IPv4 TX checksum offload.\n", "Testing IPv4/TCP TX checksum offload.\n",
                             "Testing IPv4/UDP TX checksum offload.\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
    EXPECT_EQ(ZelGetOffloadMode(node->AdapterHandle), 0u) << "the test ends with no offload";
    EXPECT_EQ(p.PacketFormat, 0xFFFFFFFFFF060001ull) << "the caller's format is kept";
}

TEST_F(ChecksumOffload, TransmitWithoutInsertionFailsWithItsLines)
{
    // Phase 0 clears the IPv4 checksum bytes: a port that inserts nothing
    // sends them as zeros.
    _ADAPTER_NODE *node = OpenLoopedPort("  setting checksum-insertion off\n");
    _DORV_TXRX_PARAMETERS p = Parameters(2);
    STATUS_CODE status = 0;
    const std::string log = RunTx(node, &p, &status);
    EXPECT_EQ(status, 0x486B701Au);
    EXPECT_TRUE(Has(log, "TX Checksum offload failure.\n")) << log;
    EXPECT_TRUE(Has(log, "Checksum = 0x0000.  Expected checksum = 0x")) << log;
    EXPECT_FALSE(Has(log, "Testing IPv4/TCP TX checksum offload.\n")) << "the first failing phase ends the test";
    EXPECT_EQ(ZelGetOffloadMode(node->AdapterHandle), 0u);
}

ZEL_SLOT_FUNCTION g_set_offload_mode = nullptr;

// A port that refuses the TCP and UDP insertion modes. The packets of those
// phases are then built for an adapter without offloads and carry the
// checksums the builder computed, so a port that inserts nothing would
// match them: the phase fails with the refusal instead.
TEST_F(ChecksumOffload, AnInsertionModeThePortRefusesFailsItsPhase)
{
    _ADAPTER_NODE *node = OpenLoopedPort();
    ADAPTER_FUNCTION_TABLE *table = FunctionsOf(node);
    g_set_offload_mode = table->Slot[ZEL_SLOT_SetOffloadMode];
    ZEL_SET_SLOT(table, SetOffloadMode, [](ADAPTER_HANDLE h, u32 mode) {
        if (mode & 0xC)
            return 0xC86A0003u;
        return reinterpret_cast<STATUS_CODE (*)(ADAPTER_HANDLE, u32)>(g_set_offload_mode)(h, mode);
    });
    _DORV_TXRX_PARAMETERS p = Parameters(3);
    STATUS_CODE status = 0;
    const u64 sent = Engine().sent_count();
    const std::string log = RunTx(node, &p, &status);
    EXPECT_EQ(status, 0xC86A0003u) << log;
    EXPECT_TRUE(Has(log, "Testing IPv4/TCP TX checksum offload.\n")) << log;
    EXPECT_FALSE(Has(log, "Testing IPv4/UDP TX checksum offload.\n")) << "the failing phase ends the test";
    EXPECT_EQ(Engine().sent_count() - sent, 3u) << "only the IPv4 phase's packets went out";
    EXPECT_EQ(ZelGetOffloadMode(node->AdapterHandle), 0u);
}

// This port has IPv4 and TCP checksum insertion but no UDP one (its
// capabilities lack 0x8): the UDP phase is skipped, its packets unsent,
// and the test answers the two phases it could judge.
TEST_F(ChecksumOffload, APhaseTheAdapterCannotOffloadIsSkipped)
{
    _ADAPTER_NODE *node = OpenLoopedPort();
    ASSERT_EQ(ZelGetOffloadCapabilities(node->AdapterHandle) & 0xD, 0x5u);
    _DORV_TXRX_PARAMETERS p = Parameters(3);
    STATUS_CODE status = 1;
    const u64 sent = Engine().sent_count();
    const std::string log = RunTx(node, &p, &status);
    EXPECT_EQ(status, ZEL_SUCCESS) << log;
    EXPECT_TRUE(Has(log, "The adapter has no offload 0x00000008: phase skipped.\n")) << log;
    EXPECT_EQ(Engine().sent_count() - sent, 6u);
}

TEST_F(ChecksumOffload, ReceiveCheckingSeesGoodThenCorruptedChecksums)
{
    _ADAPTER_NODE *node = OpenLoopedPort();
    node->TestTable.ReceiveAndCheckIpv4Checksum = ReadIpv4ChecksumBits;
    _DORV_TXRX_PARAMETERS p = Parameters(3, 0x11); // IPv4 insertion and checking
    // Transmit descriptors that carry the insertion request.
    ZelSetTxDescriptorType(node->AdapterHandle, 1);
    STATUS_CODE status = 1;
    const std::string log = RunRx(node, &p, &status);
    // Phase 1 passes only when the corrupted checksum reached the wire (the
    // transmit flag 0x10 keeps the port's insertion off it).
    EXPECT_EQ(status, ZEL_SUCCESS) << log;
    EXPECT_EQ(Engine().sent_count(), 6u);
    EXPECT_EQ(ZelGetOffloadMode(node->AdapterHandle), 0u);
}

TEST_F(ChecksumOffload, ReceiveCheckingFailures)
{
    struct Row {
        const char *name;
        bool hook;
        u32 offloads;
        STATUS_CODE status;
        const char *line;
    } rows[] = {
        // Without the family entry the checksum-good byte stays 0.
        {"no entry", false, 0x11, 0x486B701Au, "IPv4 valid checksum set IPE bit in RX descriptor incorrectly.\n"},
        // Receive checksum checking off: the descriptor shows nothing checked.
        {"not checked", true, 0, 0x486B701Au, "IPv4 checksum test failed to set IPCS in RX descriptor.\n"},
    };
    for (const Row &row : rows) {
        _ADAPTER_NODE *node = OpenLoopedPort();
        if (row.hook)
            node->TestTable.ReceiveAndCheckIpv4Checksum = ReadIpv4ChecksumBits;
        _DORV_TXRX_PARAMETERS p = Parameters(3, row.offloads);
        STATUS_CODE status = 0;
        const std::string log = RunRx(node, &p, &status);
        EXPECT_EQ(status, row.status) << row.name;
        EXPECT_TRUE(Has(log, row.line)) << row.name << log;
        EXPECT_EQ(Engine().sent_count(), 1u) << row.name << ": the first packet ends the test";
        TearDown();
    }
}

// Both tests reset the adapter first. On the JQ40 copper port (02:00.1) a
// reset that failed (its first heap block, a receive ring's bookkeeping,
// refused) once let the packets run over the adapter as the reset left it
// and the tests (ids 20 and 21) pass; each now ends with the reset's
// failure before a packet.
TEST_F(ChecksumOffload, AResetThatFailsEndsTheTestBeforeAPacket)
{
    using zkt::sim::OperationFaults;
    for (const u32 id : {20u, 21u}) {
        SCOPED_TRACE(id);
        StartHost();
        _ADAPTER_NODE *node = OpenNode(Location(2, 0, 1), DORV_INIT_TXRX);
        const u64 sent = node->DiagsStats.PacketsSent;
        OperationFaults::FailNth(1, zkt::sim::OperationKind::Heap);
        const STATUS_CODE status = DorvPerformDiagnosticTest(node, nullptr, 0, id, nullptr, nullptr, nullptr);
        const bool failed = OperationFaults::Failed();
        OperationFaults::Stop();
        ASSERT_TRUE(failed) << "the fault was not reached";
        EXPECT_NE(status, ZEL_SUCCESS);
        EXPECT_EQ(node->DiagsStats.PacketsSent, sent);
        TearDown();
    }
}

TEST_F(ChecksumOffload, NoPacketsToSendPassesWithoutSending)
{
    _ADAPTER_NODE *node = OpenLoopedPort();
    _DORV_TXRX_PARAMETERS p = Parameters(0, 1);
    STATUS_CODE status = 1;
    RunTx(node, &p, &status);
    EXPECT_EQ(status, ZEL_SUCCESS);
    RunRx(node, &p, &status);
    EXPECT_EQ(status, ZEL_SUCCESS);
    EXPECT_EQ(Engine().sent_count(), 0u);
}

} // namespace
} // namespace zkt::test
