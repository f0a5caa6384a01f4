// The RSS test on the simulated JQ80 port in MAC loopback (8 RSS queues, a
// 128-entry redirection table): the access layer's rows checked against an
// independent Python Toeplitz over the packets the builder makes, every row
// on its queue with its hash and type, and the failures: a frame the port
// puts elsewhere, a table that maps a hash otherwise, no RSS queue.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "traffic_test_support.h"
#include "dorv_packet.h"
#include "dorv_steering_tests.h"
#include "dorv_tests.h"
#include "function_table.h"
#include "zel_generic.h"
#include "tests/support/test_paths.h"
#include "zel_offload_calls.h"

namespace zkt::test {
namespace {

constexpr u32 kRssOffload = 0x1000000;
u32 g_queues = 0, g_table = 0;

class RssTest : public TrafficFixture {
protected:
    static _DORV_TXRX_PARAMETERS Parameters()
    {
        _DORV_TXRX_PARAMETERS p = LockStepParameters(1);
        p.EnableOffloads = kRssOffload;
        p.DontResetAdapter = 0;
        return p;
    }
    std::string Run(_ADAPTER_NODE *node, STATUS_CODE *status)
    {
        _DORV_TXRX_PARAMETERS p = Parameters();
        return RunLogged(_DorvGenericTestRssOffload, node, &p, status);
    }
    // The RSS capabilities the port reports, replaced.
    static void ReportSpecs(_ADAPTER_NODE *node, u32 queues, u32 table)
    {
        g_queues = queues;
        g_table = table;
        FunctionsOf(node)->Slot[ZEL_SLOT_GetRssHwSpecs] =
            reinterpret_cast<ZEL_SLOT_FUNCTION>(+[](ADAPTER_HANDLE, u32 *q, u32 *t) -> STATUS_CODE {
                *q = g_queues;
                *t = g_table;
                return ZEL_SUCCESS;
            });
    }
};

TEST_F(RssTest, ExpectedQueueTakesTheHashsLowByte)
{
    const struct {
        u32 hash, table, queues, queue;
    } rows[] = {
        {0x000001FFu, 128, 8, 7},     // mask 127: 0x7F mod 8
        {0x000001FFu, 128, 300, 127}, // mask 127 cuts bit 7
        {0x000001FFu, 512, 300, 255}, // mask 511, but only the low byte: 0xFF, not 0x1FF
        {0xABCDEF80u, 129, 200, 128}, // 129 entries already take mask 511
        {0x12345685u, 128, 1, 0},
    };
    for (const auto &row : rows)
        EXPECT_EQ(_DorvRssExpectedQueue(row.hash, row.table, row.queues), row.queue)
            << std::hex << row.hash << std::dec << " table " << row.table << " queues " << row.queues;
}

TEST_F(RssTest, RowsAgreeWithAToeplitzOverTheBuiltPackets)
{
    _ADAPTER_NODE *node = OpenJq80();
    ASSERT_EQ(ZelSetOffloadMode(node->AdapterHandle, kRssOffload), ZEL_SUCCESS);
    _DORV_TXRX_PARAMETERS p = Parameters();
    const std::string frames = UniqueTempPath("rss_frames.txt");
    {
        std::ofstream out(frames);
        std::vector<u8> buffer(DORV_PACKET_BUFFER_BYTES);
        for (u32 i = 0; i < ZEL_RSS_TEST_ROWS; i++) {
            u8 record[44];
            _DorvRssConnectionRecord(&Global_ZelRssTestTable[i], record);
            const u16 length = _DorvBuildCustomTcpIpPacket(node, &p, record, 0, nullptr, buffer.data());
            ASSERT_GT(length, 54u) << i;
            char hex[3];
            for (u16 b = 0; b < length; b++) {
                std::snprintf(hex, sizeof(hex), "%02x", buffer[b]);
                out << hex;
            }
            out << "\n";
        }
    }
    // The hash of each frame from its wire bytes: IPv4 or IPv6 addresses,
    // then the TCP ports when the frame carries TCP.
    const std::string script = std::string("import sys; sys.path.insert(0, '") + ZKT_SOURCE_DIR +
                               "/zel/src/calls'); from gen_rss_test_table import toeplitz\n"
                               "for line in open(sys.argv[1]):\n"
                               "    f = bytes.fromhex(line.strip()); t = f[12:14]\n"
                               "    if t == b'\\x08\\x00': a = f[26:34]; proto = f[23]; l4 = 14 + (f[14] & 15) * 4\n"
                               "    else: a = f[22:54]; proto = f[20]; l4 = 54\n"
                               "    kind = (1 if t == b'\\x08\\x00' else 3) if proto == 6 else (2 if t == b'\\x08\\x00' else 5)\n"
                               "    print('%08x %d' % (toeplitz(a + (f[l4:l4 + 4] if proto == 6 else b'')), kind))\n";
    const std::string output =
        ProgramOutput({"/usr/bin/python3", "-c", script, frames}, UniqueTempPath("rss_hashes.txt"));
    std::istringstream lines(output);
    u32 counts[6] = {};
    for (u32 i = 0; i < ZEL_RSS_TEST_ROWS; i++) {
        std::string hash;
        u32 kind = 0;
        ASSERT_TRUE(lines >> hash >> kind) << "python gave " << output;
        const ZEL_RSS_TEST_ROW &row = Global_ZelRssTestTable[i];
        EXPECT_EQ(std::stoul(hash, nullptr, 16), row.ExpectedHash) << "row " << i;
        EXPECT_EQ(kind, row.ExpectedHashType) << "row " << i;
        counts[row.ExpectedHashType % 6]++;
        EXPECT_EQ(i < 46, row.ExpectedHashType < 3) << "rows 0-45 are IPv4, " << i;
    }
    EXPECT_EQ(counts[1], 23u);
    EXPECT_EQ(counts[2], 23u);
    EXPECT_EQ(counts[3], 23u);
    EXPECT_EQ(counts[5], 19u);
}

TEST_F(RssTest, EveryRowLandsOnItsQueueWithItsHashAndType)
{
    const struct {
        const char *name;
        u32 table;      // 0: the port's own table size
        u64 packets;
    } rows[] = {
        {"the port's 128-entry table", 0, 128},
        // 512 entries: rows 0-87 repeated, mask 511 (the port's 128-entry
        // table maps the low 7 bits alike modulo 8 queues).
        {"a 512-entry table", 512, 512},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        _ADAPTER_NODE *node = OpenJq80();
        u32 queues = 0, table = 0;
        ASSERT_EQ(_ZelGetRssHwSpecs(node->AdapterHandle, &queues, &table), ZEL_SUCCESS);
        ASSERT_EQ(queues, 8u);
        ASSERT_EQ(table, 128u);
        if (row.table)
            ReportSpecs(node, queues, row.table);
        const u64 sent = Engine("02:00.0").sent_count();
        STATUS_CODE status = 1;
        const std::string log = Run(node, &status);
        EXPECT_EQ(status, ZEL_SUCCESS) << log;
        EXPECT_TRUE(Has(log, "_DorvGenericTestRssOffload: Starting RSS test\n")) << log;
        EXPECT_EQ(Engine("02:00.0").sent_count() - sent, row.packets);
        // RSS off and the adapter stopped afterwards.
        EXPECT_EQ(ZelGetOffloadMode(node->AdapterHandle) & kRssOffload, 0u);
        TearDown();
    }
}

TEST_F(RssTest, ThePublicEntryReachesTheFamilysTest)
{
    _ADAPTER_NODE *node = OpenJq80();
    ASSERT_EQ(node->TestTable.TestRssOffload, _DorvGenericTestRssOffload);
    _DORV_EVENT stop = 0;
    ZelEnableDebugPrint(0x800000);
    const size_t before = DebugText().size();
    EXPECT_EQ(DorvTestRss(node, nullptr, &stop), ZEL_SUCCESS);
    EXPECT_TRUE(Has(DebugText().substr(before), "_DorvGenericTestRssOffload: Starting RSS test\n"));
}

TEST_F(RssTest, FailuresAndRefusals)
{
    // Row 4's packet put on the queue after its own.
    const ZEL_RSS_TEST_ROW &fifth = Global_ZelRssTestTable[4];
    const u32 own = _DorvRssExpectedQueue(fifth.ExpectedHash, 128, 8);
    const std::string other = std::to_string((own + 1) % 8);
    const struct {
        const char *name;
        std::string misroute; // "misroute-frame" value, or empty
        int specs; // 1: no RSS queue; 2: a redirection table that maps otherwise; 3: no table entry
        STATUS_CODE status;
        u64 sent;
        std::string line;
    } rows[] = {
        {"a packet on another queue", "5:" + other, 0, 0x486B701Au, 5,
         "_DorvGenericTestRssOffload: Packet erroneously received in queue " + other + " in RSS test\n"},
        {"a redirection table that disagrees", "", 2, 0xC86B7024u, 0,
         "_DorvGenericTestRssOffload: RDTABLE did not get configured right"},
        // No queue: refused before any traffic (the queue arithmetic divides by it).
        {"no RSS queue", "", 1, 1, 0, "_DorvGenericTestRssOffload: Can't get parameters needed for RSS test\n"},
        // No redirection-table entry: no packet would go out, and the test
        // would pass having judged nothing.
        {"no redirection-table entry", "", 3, 1, 0,
         "_DorvGenericTestRssOffload: Can't get parameters needed for RSS test\n"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        _ADAPTER_NODE *node = OpenJq80();
        if (!row.misroute.empty()) {
            std::string error;
            ASSERT_TRUE(Model("02:00.0").Configure("misroute-frame", row.misroute, &error)) << error;
        }
        if (row.specs == 1)
            ReportSpecs(node, 0, 128);
        if (row.specs == 3)
            ReportSpecs(node, 8, 0);
        if (row.specs == 2)
            FunctionsOf(node)->Slot[ZEL_SLOT_GetQueueFromRDTable] = reinterpret_cast<ZEL_SLOT_FUNCTION>(
                +[](ADAPTER_HANDLE, u32 index) -> u32 { return (index + 1) % 8; });
        const u64 sent = Engine("02:00.0").sent_count();
        STATUS_CODE status = 0;
        const std::string log = Run(node, &status);
        EXPECT_EQ(status, row.status) << log;
        EXPECT_EQ(Engine("02:00.0").sent_count() - sent, row.sent);
        EXPECT_TRUE(Has(log, row.line)) << log;
        TearDown();
    }
}

// The RSS test sends its packets to the address it reads after the start.
// On the JQ40 copper port (02:00.1) a read of its low word (RAL0, 0x5400)
// that failed once left the address as 0 and the test (id 41) passed over
// it; it now ends with the read's failure before a packet. The reset before
// reads the word once.
TEST_F(RssTest, AnAddressThatCannotBeReadEndsTheTestBeforeAPacket)
{
    StartHost();
    _ADAPTER_NODE *node = OpenNode(Location(2, 0, 1), DORV_INIT_TXRX);
    zkt::sim::Faults &faults = zkt::sim::Current()->Function("02:00.1")->model()->injected_faults();
    faults.FailRegisters(0, 0x5400, 0x5400, zkt::sim::Faults::Access::Read, 1, 1);
    const u64 sent = node->DiagsStats.PacketsSent;
    EXPECT_EQ(DorvPerformDiagnosticTest(node, nullptr, 0, 41, nullptr, nullptr, nullptr), ZEL_OS_IO_FAILURE);
    EXPECT_EQ(faults.RegisterFaultsLeft(0, 0x5400), 0u) << "the fault was not reached";
    EXPECT_EQ(node->DiagsStats.PacketsSent, sent);
}

} // namespace
} // namespace zkt::test
