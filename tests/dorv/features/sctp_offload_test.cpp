// The SCTP CRC-32c offload tests on the simulated JQ80 port in MAC loopback,
// with a family hook that reads the advanced receive descriptor: the layer-4
// checked status bit and the layer-4 error bit, and for insertion the CRC
// the packet arrived with.
#include <gtest/gtest.h>

#include <vector>

#include "dorv_offload_tests.h"
#include "dorv_packet.h"
#include "sim/gigabit/gbe_zv15_model.h"
#include "traffic_test_support.h"
#include "zel_offload_calls.h"

namespace zkt::test {
namespace {

constexpr u32 kL4Checked = 0x20;
constexpr u32 kL4Error = 1u << 29;

u32 g_validations = 0;

// Pass 0 wants a checked, good CRC; pass 1 a checked, bad one. With an
// expected CRC the packet must carry it.
STATUS_CODE ValidateSctpBits(_ADAPTER_NODE *, u64 low, u64 high, u32 expected, u8 *packet, u32 pass)
{
    (void)low;
    g_validations++;
    const u32 status = (u32)high;
    if (!(status & kL4Checked))
        return DORV_VALIDATION_FAILED;
    if (((status & kL4Error) != 0) != (pass == 1))
        return DORV_VALIDATION_FAILED;
    const u32 carried = (u32)packet[42] << 24 | (u32)packet[43] << 16 | (u32)packet[44] << 8 | packet[45];
    return expected == 0 || carried == expected ? ZEL_SUCCESS : DORV_VALIDATION_FAILED;
}

u32 Be32At(const u8 *p)
{
    return (u32)p[0] << 24 | (u32)p[1] << 16 | (u32)p[2] << 8 | p[3];
}

// A port that checks the CRC wherever the packet's SCTP header lies: the
// header's offset is taken from the stack the packet was built with (the
// lengths of the entries outside the SCTP entry, tag header and its VLAN
// tags included), the CRC-32c recomputed over the SCTP packet up to the
// IPv4 header's end. Pass 0 wants it good, pass 1 broken.
STATUS_CODE ValidateCrcItself(_ADAPTER_NODE *node, u64, u64, u32, u8 *packet, u32 pass)
{
    g_validations++;
    const auto *info = static_cast<const _DORV_PACKET_INFO *>(node->PacketInfo);
    u32 at = 0;
    bool outside = false;
    for (const _DORV_PROTOCOL_INFO &entry : info->ProtocolInfo) {
        if (outside)
            at += entry.HeaderLength;
        outside = outside || entry.HeaderType == DORV_HDR_SCTP;
    }
    const u32 ip = at - 20;
    const u32 end = ip + ((u32)packet[ip + 2] << 8 | packet[ip + 3]);
    if (!outside || end < at + 12)
        return DORV_VALIDATION_FAILED;
    std::vector<u8> sctp(packet + at, packet + end);
    sctp[8] = sctp[9] = sctp[10] = sctp[11] = 0;
    const bool good = _DorvSctpCrc32Calculate(sctp.data(), (u32)sctp.size()) == Be32At(packet + at + 8);
    return good == (pass == 0) ? ZEL_SUCCESS : DORV_VALIDATION_FAILED;
}

class SctpOffload : public TrafficFixture {
protected:
    _ADAPTER_NODE *OpenJq80WithHook(const std::string &settings = "")
    {
        _ADAPTER_NODE *node = OpenJq80(settings);
        node->TestTable.ValidateSctpTxRxOffload = ValidateSctpBits;
        g_validations = 0;
        return node;
    }
    static _DORV_TXRX_PARAMETERS Parameters(u64 packets, u32 offloads)
    {
        _DORV_TXRX_PARAMETERS p = LockStepParameters(packets);
        p.EnableOffloads = offloads;
        p.AcceptBroadcastPackets = 1; // the packets go to the default (broadcast) address
        return p;
    }
};

TEST_F(SctpOffload, ReceiveCheckingGoodThenCorruptedPass)
{
    _ADAPTER_NODE *node = OpenJq80WithHook();
    _DORV_TXRX_PARAMETERS p = Parameters(5, 0x400000);
    STATUS_CODE status = 1;
    const std::string log = RunLogged(_DorvGenericTestSctpRxCrcOffload, node, &p, &status);
    EXPECT_EQ(status, ZEL_SUCCESS) << log;
    // Each pass sends its 100 packets whatever the record's packet count:
    // the public entry sets none, and a count of 0 would judge nothing.
    EXPECT_EQ(g_validations, 200u);
    EXPECT_TRUE(Has(log, "Testing SCTP RX CRC offload: Test Pass - 1.\n"));
    EXPECT_EQ(ZelGetOffloadMode(node->AdapterHandle), 0u);
}

// The broken-CRC pass breaks the CRC behind whatever tag header the packet
// was built with. Each build draws the header's VLAN tags (0 to 2) anew, so
// the CRC's offset is the one of the packet just built: one worked out
// before the build broke a byte of the headers and left the CRC good.
TEST_F(SctpOffload, TheBrokenPassBreaksTheCrcBehindEachHeader)
{
    const struct {
        const char *name;
        u32 offloads;
    } rows[] = {
        {"plain", 0x400000},
        {"CTS layer 2", 0x10400000},
        {"SIA", 0x40400000},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        _ADAPTER_NODE *node = OpenJq80WithHook();
        node->TestTable.ValidateSctpTxRxOffload = ValidateCrcItself;
        _DORV_TXRX_PARAMETERS p = Parameters(5, row.offloads);
        STATUS_CODE status = 1;
        const std::string log = RunLogged(_DorvGenericTestSctpRxCrcOffload, node, &p, &status);
        EXPECT_EQ(status, ZEL_SUCCESS);
        EXPECT_EQ(g_validations, 200u) << "both passes judged every packet";
        TearDown();
    }
}

TEST_F(SctpOffload, TransmitInsertionCarriesTheExpectedCrc)
{
    _ADAPTER_NODE *node = OpenJq80WithHook();
    _DORV_TXRX_PARAMETERS p = Parameters(5, 0x600001); // insertion and checking
    STATUS_CODE status = 1;
    const std::string log = RunLogged(_DorvGenericTestSctpTxCrcOffload, node, &p, &status);
    EXPECT_EQ(status, ZEL_SUCCESS) << log;
    EXPECT_EQ(g_validations, 100u);
    EXPECT_TRUE(Has(log, "ExpectedChecksum = 0x")) << log;
}

TEST_F(SctpOffload, TransmitWithoutInsertionFails)
{
    // The test clears the CRC field: a port that inserts nothing sends 0.
    _ADAPTER_NODE *node = OpenJq80WithHook("  setting checksum-insertion off\n");
    _DORV_TXRX_PARAMETERS p = Parameters(5, 0x600001);
    STATUS_CODE status = 0;
    RunLogged(_DorvGenericTestSctpTxCrcOffload, node, &p, &status);
    EXPECT_EQ(status, DORV_VALIDATION_FAILED);
    EXPECT_EQ(g_validations, 1u);
}

TEST_F(SctpOffload, FailuresEndTheTest)
{
    struct Row {
        const char *name;
        u32 offloads;
        bool hook;
        STATUS_CODE status;
        u32 validations;
    } rows[] = {
        // Receive checking off: pass 0 fails at its first packet and pass 1
        // never runs.
        {"not checked", 0, true, DORV_VALIDATION_FAILED, 1},
        // No family entry.
        {"no entry", 0x400000, false, ZEL_NOT_IMPLEMENTED, 0},
    };
    for (const Row &row : rows) {
        _ADAPTER_NODE *node = OpenJq80WithHook();
        if (!row.hook)
            node->TestTable.ValidateSctpTxRxOffload = nullptr;
        _DORV_TXRX_PARAMETERS p = Parameters(5, row.offloads);
        STATUS_CODE status = 0;
        const std::string log = RunLogged(_DorvGenericTestSctpRxCrcOffload, node, &p, &status);
        EXPECT_EQ(status, row.status) << row.name;
        EXPECT_EQ(g_validations, row.validations) << row.name;
        EXPECT_FALSE(Has(log, "Test Pass - 1.")) << row.name;
        TearDown();
    }
}

// Both SCTP tests send their packets to the address they read after the
// start. On the JQ40 copper port (02:00.1) a read of its low word (RAL0,
// 0x5400) that failed once left the address as 0 and the tests (ids 33 and
// 40) passed over it; each now ends with the read's failure before a
// packet. The reset before reads the word once.
TEST_F(SctpOffload, AnAddressThatCannotBeReadEndsTheTestBeforeAPacket)
{
    for (const u32 id : {33u, 40u}) {
        SCOPED_TRACE(id);
        StartHost();
        _ADAPTER_NODE *node = OpenNode(Location(2, 0, 1), DORV_INIT_TXRX);
        zkt::sim::Faults &faults = zkt::sim::Current()->Function("02:00.1")->model()->injected_faults();
        faults.FailRegisters(0, 0x5400, 0x5400, zkt::sim::Faults::Access::Read, 1, 1);
        const u64 sent = node->DiagsStats.PacketsSent;
        EXPECT_EQ(DorvPerformDiagnosticTest(node, nullptr, 0, id, nullptr, nullptr, nullptr), ZEL_OS_IO_FAILURE);
        EXPECT_EQ(faults.RegisterFaultsLeft(0, 0x5400), 0u) << "the fault was not reached";
        EXPECT_EQ(node->DiagsStats.PacketsSent, sent);
        TearDown();
    }
}

} // namespace
} // namespace zkt::test
