// The feature tests' public entry points: the capability check before any
// adapter access, the defaults each hands its operation, the runs over the
// fabric-tag capabilities, and the offload mode put back.
#include "zel_generic.h"
#include <gtest/gtest.h>

#include <cstring>

#include "dorv_filter_tests.h"
#include "dorv_tests.h"
#include "traffic_test_support.h"
#include "zel_offload_calls.h"
#include "zel_txrx_calls.h"

namespace zkt::test {
namespace {

// What an operation was handed, run by run.
struct Call {
    u32 offloads;
    u64 packets;
    u64 format;
    u32 min_size, max_size;
    u8 broadcast;
};
// Record only appends, so SetUp empties this before each test, and a test that loops over rows
// must empty it again before each run or the counts add up.
std::vector<Call> g_calls;

// Fits the MACsec, IPsec, SCTP and checksum slots alike. It copies the values out of the
// parameters instead of keeping the pointer, and it succeeds on each call, so an error status seen
// by a test comes from the entry point itself.
STATUS_CODE Record(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, void *, _DORV_EVENT *)
{
    g_calls.push_back({p->EnableOffloads, p->PacketsToSend, p->PacketFormat, p->MinRandomPacketSize,
                       p->MaxRandomPacketSize, p->AcceptBroadcastPackets});
    ZelSetOffloadMode(node->AdapterHandle, 0x1); // an operation that leaves an offload on
    return ZEL_SUCCESS;
}

class FeatureEntries : public TrafficFixture {
protected:
    void SetUp() override { g_calls.clear(); }
    // ORs the bits into the adapter's capability word, so what the opened port already offers
    // stays; RscAndTupleEntries assigns the word instead, to be sure that bits are absent.
    static void AddCapabilities(_ADAPTER_NODE *node, u32 bits)
    {
        _ZelHandleToStructurePtr(node->AdapterHandle)->OffloadCapabilities |= bits;
    }
};

TEST_F(FeatureEntries, MissingCapabilityRefusesBeforeTheAdapter)
{
    _ADAPTER_NODE *node = OpenLoopedPort(); // a ZV15: no MACsec, IPsec, CM tag or SCTP
    // With Record in the slots, an entry that got past its capability check would leave a call in
    // g_calls, which the emptiness check below would catch.
    node->TestTable.TestMacSecOffload = Record;
    node->TestTable.TestIpSecOffload = Record;
    node->TestTable.TestSctpTxCrcOffload = Record;
    _DORV_EVENT stop = 0;
    EXPECT_EQ(DorvTestMacSecOffload(node, nullptr, &stop), 0xC86B8014u);
    EXPECT_EQ(DorvTestIpSecOffload(node, nullptr, &stop), 0xC86B8014u);
    EXPECT_EQ(DorvTestSctpTxCrcOffload(node, nullptr, &stop), 0xC86A0003u) << "the SCTP entries answer so";
    // For the SCTP entry a null node gives the same answer as a missing capability, whereas the
    // VLAN entry below answers 1 for it.
    EXPECT_EQ(DorvTestSctpTxCrcOffload(nullptr, nullptr, &stop), 0xC86A0003u);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(Engine().sent_count(), 0u);
    EXPECT_EQ(DorvTestVlan(nullptr, nullptr, &stop), 1u);
}

TEST_F(FeatureEntries, ReceiveChecksumRunsByTaggingCapability)
{
    const struct {
        const char *name;
        // The tagged runs need bits 28, 29 and 30 together: 0x30000000 lacks bit 30 and still
        // gives one run of 15000 packets, while 0x70000000 gives four runs of 3500, or 14000 in
        // all.
        u32 tags;
        size_t runs;
        u64 packets;
    } rows[] = {
        {"no tags", 0, 1, 15000},
        {"two of three tags", 0x30000000, 1, 15000},
        {"all three tags", 0x70000000, 4, 3500},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        _ADAPTER_NODE *node = OpenLoopedPort();
        AddCapabilities(node, row.tags);
        node->TestTable.TestRxChecksumOffload = Record;
        g_calls.clear();
        _DORV_EVENT stop = 0;
        EXPECT_EQ(DorvTestRxChecksumOffload(node, nullptr, &stop), ZEL_SUCCESS);
        // Has to be an ASSERT: it leaves the test when the count is wrong, before g_calls[0] and
        // g_calls[3] are indexed.
        ASSERT_EQ(g_calls.size(), row.runs);
        for (const Call &call : g_calls)
            EXPECT_EQ(call.packets, row.packets);
        EXPECT_EQ(g_calls[0].offloads, 0x10u);
        EXPECT_EQ(g_calls[0].format, 0xFFFFFFFFFF1F0001ull);
        if (row.runs == 4) {
            // The last run differs from the first in bits 16 to 23 of the format, 0x2F instead of
            // 0x1F, which shows that the four runs do not simply repeat one format.
            EXPECT_EQ(g_calls[3].format, 0xFFFFFFFFFF2F0001ull);
        }
        // Called by hand so that each row opens its port on a fresh host. The framework calls it
        // once more after the test, so the fixture's TearDown must bear being run twice.
        TearDown();
    }
}

TEST_F(FeatureEntries, DefaultsAndTheOffloadModePutBack)
{
    _ADAPTER_NODE *node = OpenZv16();
    node->TestTable.TestIpSecOffload = Record;
    node->TestTable.TestTxChecksumOffload = Record;
    _DORV_EVENT stop = 0;
    ASSERT_EQ(DorvTestIpSecOffload(node, nullptr, &stop), ZEL_SUCCESS);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].min_size, 91u);
    EXPECT_EQ(g_calls[0].max_size, 1842u);
    EXPECT_EQ(ZelGetOffloadMode(node->AdapterHandle), 0x1u) << "the IPsec entry keeps what its operation left";
    // Record has left the mode at 0x1, the very value it sets again in the next run. Without this
    // reset, a mode put back to 0x1 could not be told from one left behind by the operation.
    ZelSetOffloadMode(node->AdapterHandle, 0);
    ASSERT_EQ(DorvTestTxChecksumOffload(node, nullptr, &stop), ZEL_SUCCESS);
    // g_calls is not emptied between the two entries, so index 0 is still the IPsec run and index
    // 1 the transmit checksum run.
    EXPECT_EQ(g_calls[1].offloads, 0x1u);
    EXPECT_EQ(g_calls[1].packets, 15000u);
    EXPECT_EQ(ZelGetOffloadMode(node->AdapterHandle), 0u) << "the transmit checksum entry puts the mode back";
}

// Kept at namespace scope because the lambda put into the slot captures nothing and needs
// somewhere to leave the sub-test numbers.
std::vector<u32> g_subtests;

TEST_F(FeatureEntries, BcnReceiveSubTests)
{
    const struct {
        const char *name;
        u32 mode;
        STATUS_CODE status;
        std::vector<u32> subtests;
    } rows[] = {
        {"short filters", 1, 0x486B701Au, {4}},
        // An earlier failure does not end the loop: the eighth answer counts.
        {"full filters", 2, ZEL_SUCCESS, {0, 1, 2, 3, 4, 5, 6, 7}},
        {"no such mode", 3, 1, {}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        _ADAPTER_NODE *node = OpenZv16();
        node->PreferredLoopbackMode = 1;
        // Fails for each sub-test except 7. Mode 1 runs only sub-test 4 and so returns the
        // failure, while mode 2 fails seven times and still ends in success; a loop that stopped
        // at the first failure would have recorded {0}.
        node->TestTable.TestBcnRx = [](_ADAPTER_NODE *, _DORV_TXRX_PARAMETERS *p, u32 sub, _DORV_EVENT *) {
            g_subtests.push_back(sub);
            EXPECT_EQ(p->PacketSize, 60u);
            return sub == 7 ? ZEL_SUCCESS : 0x486B701Au;
        };
        g_subtests.clear();
        // Starts nonzero so that the zero expected afterwards proves a write. The check also
        // covers mode 3, where the word is cleared although no sub-test runs.
        _DORV_EVENT stop = 1;
        EXPECT_EQ(DorvTestBcnRx(node, nullptr, row.mode, &stop), row.status);
        EXPECT_EQ(g_subtests, row.subtests);
        EXPECT_EQ(stop, 0u) << "the stop word is cleared first";
        TearDown();
    }
    // An adapter without Ethertype filters answers "not implemented" at once.
    _ADAPTER_NODE *node = OpenLoopedPort();
    _DORV_EVENT stop = 0;
    EXPECT_EQ(DorvTestBcnRx(node, nullptr, 2, &stop), 0xC86A0003u);
}

} // namespace
} // namespace zkt::test

namespace zkt::test {
namespace {

// Reads one 32-bit word of an association in host byte order: word 11 of record 2 lies 44 bytes
// into that record. The memcpy avoids an unaligned or wrongly typed read from the byte table.
// Nothing checks the bounds, so callers must stay within the table's 256 records.
u32 Word(const std::vector<u8> &table, u32 record, u32 word)
{
    u32 value;
    std::memcpy(&value, &table[record * ZEL_IPSEC_SA_BYTES + 4 * word], 4);
    return value;
}

TEST_F(FeatureEntries, SecurityAssociationsGrowAndShrink)
{
    _ADAPTER_NODE *node = OpenZv16();
    // The 0xEE fill makes untouched bytes differ from cleared ones, and the room for 256 records
    // lets a write past the ten requested land inside the vector, where the check on record 10 can
    // see it.
    std::vector<u8> table(256 * ZEL_IPSEC_SA_BYTES, 0xEE);
    ZEL_IPSEC_PARAMETERS record = {};
    record.SecurityAssociations = table.data();
    // Flags[0] carries the number of associations wanted in total, including those the adapter
    // already holds, so 10 here means nine new records.
    record.Flags[0] = 10;
    // The adapter holds its one default association from the open: the
    // new ones are 1 to 9.
    ASSERT_EQ(_ZelHandleToStructurePtr(node->AdapterHandle)->IpSec.Flags[0], 1);
    ASSERT_EQ(DorvInitMultipleIpSecSa(node, &record), ZEL_SUCCESS);
    EXPECT_EQ(table[0], 0xEE) << "the association the adapter holds is not written";
    for (u32 j = 1; j < 10; j++) {
        // Word 10 cycles through 0, 1 and 2 while words 11 and 12 hold the index itself: record 5
        // has 2, 5 and 5.
        EXPECT_EQ(Word(table, j, 10), j % 3) << j;
        EXPECT_EQ(Word(table, j, 11), j);
        EXPECT_EQ(Word(table, j, 12), j);
        EXPECT_EQ(table[j * ZEL_IPSEC_SA_BYTES + 52], 0);
    }
    EXPECT_EQ(table[10 * ZEL_IPSEC_SA_BYTES], 0xEE) << "past the request nothing is written";
    // The test does not predict word 9, so it saves the value from record 2, which survives the
    // cut to four, and compares it after the second call to show that the record was not filled
    // anew.
    const u32 kept = Word(table, 2, 9);
    // Fewer than the adapter holds: the surplus is cleared, none refilled.
    record.Flags[0] = 4;
    ASSERT_EQ(DorvInitMultipleIpSecSa(node, &record), ZEL_SUCCESS);
    EXPECT_EQ(Word(table, 2, 9), kept);
    // The surplus is records 4 to 9. Word 11 held the nonzero index in each of them, so a zero now
    // can only come from the clearing.
    for (u32 j = 4; j < 10; j++)
        EXPECT_EQ(Word(table, j, 11), 0u) << j;
    ZEL_IPSEC_PARAMETERS empty = {};
    EXPECT_EQ(DorvInitMultipleIpSecSa(node, &empty), 1u) << "no table";
    EXPECT_EQ(DorvInitMultipleIpSecSa(node, nullptr), 1u);
}

TEST_F(FeatureEntries, TupleFiltersGrowAndShrink)
{
    _ADAPTER_NODE *node = OpenJq80();
    const u32 supported = ZelGetFilterCount(node->AdapterHandle, ZEL_FILTER_KIND_TUPLE);
    // The vector is sized by the adapter's own filter count, and the loops below index up to
    // filters[7], so a smaller count has to end the test here.
    ASSERT_GE(supported, 8u);
    std::vector<ZEL_TUPLE_FILTER> filters(supported);
    ZEL_TUPLE_PARAMETERS record = {};
    record.Filters = filters.data();
    record.FilterCount = 8;
    ASSERT_EQ(DorvInitMultiple5TupleFilters(node, &record), ZEL_SUCCESS);
    for (u32 j = 0; j < 8; j++) {
        EXPECT_EQ(filters[j].Protocol, j % 3) << j;
        // Flags run from 1 to 7 and then wrap, so filter 6 has 7 and filter 7 has 1 again. They
        // are never 0 for a filled filter, which lets the shrinking check below read 0 as cleared.
        EXPECT_EQ(filters[j].Flags, j % 7 + 1);
    }
    record.FilterCount = 3;
    ASSERT_EQ(DorvInitMultiple5TupleFilters(node, &record), ZEL_SUCCESS);
    for (u32 j = 3; j < 8; j++)
        EXPECT_EQ(filters[j].Flags, 0u) << j;
    EXPECT_EQ(filters[1].Flags, 2u) << "kept";
    EXPECT_EQ(DorvInitMultiple5TupleFilters(node, nullptr), 1u);
}

// The RSC and 5-tuple entries: capability first (either tuple bit will do),
// then their records, and without link settings the family's default link
// in the preferred loopback mode.
struct LinkCall {
    u32 offloads, packet_size, min_size;
    u8 dont_reset, verify, random_size;
    u32 loopback;
    bool given; // the caller's own settings arrived
};
std::vector<LinkCall> g_link_calls;
LINK_SETTINGS g_given = {};

// Records 99 as the loopback mode when no settings arrive, a value no row expects. Whether the
// caller's settings came through is judged by address, so an equal copy would not count as given.
STATUS_CODE RecordLink(_ADAPTER_NODE *, _DORV_TXRX_PARAMETERS *p, LINK_SETTINGS *settings, _DORV_EVENT *)
{
    g_link_calls.push_back({p->EnableOffloads, p->PacketSize, p->MinRandomPacketSize, p->DontResetAdapter,
                            p->VerifyReceiveData, p->GenerateRandomPacketSize, settings ? settings->LoopbackMode : 99,
                            settings == &g_given});
    return ZEL_SUCCESS;
}

// Answers with loopback mode 0, so that the 2 expected in the rows must have been put in by the
// entry from the node's preferred mode.
STATUS_CODE DefaultLink(_ADAPTER_NODE *, LINK_SETTINGS *settings)
{
    *settings = LoopbackSettings(0);
    return ZEL_SUCCESS;
}

TEST_F(FeatureEntries, RscAndTupleEntries)
{
    const struct {
        const char *name;
        bool rsc;
        // The capability that admits a test need not be the offload it asks for: RSC uses 0x20000
        // for both, but the tuple entry admitted by 0x40000 requests 0x4000000.
        u32 capabilities;
        bool given;
        STATUS_CODE status;
        LinkCall call;
    } rows[] = {
        {"RSC without the capability", true, 0, false, 0xC86B8014u, {}},
        {"RSC on its defaults", true, 0x20000, false, ZEL_SUCCESS, {0x20000, 1800, 0, 1, 0, 0, 2, false}},
        {"RSC with the caller's link", true, 0x20000, true, ZEL_SUCCESS, {0x20000, 1800, 0, 1, 0, 0, 1, true}},
        {"tuple without either bit", false, 0, false, 0xC86B8014u, {}},
        {"tuple by the older bit", false, 0x40000, false, ZEL_SUCCESS, {0x4000000, 1008, 74, 0, 1, 1, 2, false}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        _ADAPTER_NODE *node = OpenLoopedPort();
        _ZelHandleToStructurePtr(node->AdapterHandle)->OffloadCapabilities = row.capabilities;
        node->TestTable.TestRscOffload = RecordLink;
        node->TestTable.TestTupleOffload = RecordLink;
        node->TestTable.GetDefaultLinkSettings = DefaultLink;
        // Each source of the link has its own number: 0 from the family's default, 1 from the
        // caller, 2 from this preference. The third row expects 1, so the preference must not
        // override settings the caller gave.
        node->PreferredLoopbackMode = 2;
        g_link_calls.clear();
        g_given = LoopbackSettings(1);
        _DORV_EVENT stop = 0;
        LINK_SETTINGS *given = row.given ? &g_given : nullptr;
        EXPECT_EQ(row.rsc ? DorvTestRscOffload(node, given, &stop) : DorvTest5TupleOffload(node, given, &stop),
                  row.status);
        if (row.status != ZEL_SUCCESS) {
            EXPECT_TRUE(g_link_calls.empty());
        } else {
            ASSERT_EQ(g_link_calls.size(), 1u);
            const LinkCall &c = g_link_calls[0];
            EXPECT_EQ(c.offloads, row.call.offloads);
            EXPECT_EQ(c.packet_size, row.call.packet_size);
            EXPECT_EQ(c.min_size, row.call.min_size);
            EXPECT_EQ(c.dont_reset, row.call.dont_reset);
            EXPECT_EQ(c.verify, row.call.verify);
            EXPECT_EQ(c.random_size, row.call.random_size);
            EXPECT_EQ(c.loopback, row.call.loopback);
            EXPECT_EQ(c.given, row.call.given);
        }
        TearDown();
    }
    _DORV_EVENT stop = 0;
    // A null node is answered with 1, not with the missing-capability status 0xC86B8014 that the
    // refused rows expect.
    EXPECT_EQ(DorvTestRscOffload(nullptr, nullptr, &stop), 1u);
    EXPECT_EQ(DorvTestTupleOffload(nullptr, nullptr, &stop), 1u);
}

} // namespace
} // namespace zkt::test
