// The 100-megabit family's table on the simulated port: the supported ids by
// MAC type and flash, the cable slots of the two parts with a TDR PHY, the
// empty IP-security slot, defaults, the preferred loopback mode by PHY, the
// statistics counters and the byte totals.
#include <vector>

#include "dorv_cable.h"
#include "dorv_tests.h"
#include "kzq7x_port_support.h"

namespace zkt::test {
namespace {

using Kzq7xTableTest = Kzq7xPortTest;

// Opened with the flash identified (a port opened without it shows none).
constexpr u32 kFlash = DORV_INIT_TXRX | 0x40000000u;

// Each row opens a fresh port, asks its table for the ids and checks that the two cable slots are
// filled together or both left null. The lists differ only in their tail: 63 needs an identified
// flash and 13 a PHY that can run TDR, while the first eight ids are the same for every row.
TEST_F(Kzq7xTableTest, SupportedTestsByPartAndFlash)
{
    const struct {
        const char *name;
        u8 revision;
        const char *settings;
        // The "0x1000F" row passes plain DORV_INIT_TXRX and keeps the flash setting, so its list
        // lacks 63 because the flash was not identified at opening.
        u32 init_flags;
        u32 capacity;
        std::vector<u32> ids;
        // Kept apart from ids.size() because a short capacity cuts the list but not the count: the
        // first row gets 8 ids and a count of 10.
        u32 count;
        bool cable;
    } kCases[] = {
        // The list stops at the capacity, the count does not.
        {"capacity 8 without flash", 0x08, "  setting flash-part none\n", kFlash, 8,
         {1, 3, 4, 12, 6, 5, 18, 11}, 10, false},
        {"flash listed after the link test", 0x08, "", kFlash, 16, {1, 3, 4, 12, 6, 5, 18, 11, 63, 15, 8}, 11, false},
        {"0x1000F measures the cable", 0x08, "  setting phy sidrel2\n", DORV_INIT_TXRX, 16,
         {1, 3, 4, 12, 6, 5, 18, 11, 15, 8, 13}, 11, true},
        {"0x10010 lists the TDR test last", 0x10, "  setting flash-part none\n", kFlash, 16,
         {1, 3, 4, 12, 6, 5, 18, 11, 15, 8, 13}, 11, true},
        {"0x10011 has no cable routines", 0x11, "  setting flash-part none\n", kFlash, 16,
         {1, 3, 4, 12, 6, 5, 18, 11, 15, 8}, 10, false},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.name);
        _ADAPTER_NODE *node = OpenPort(c.revision, c.settings, c.init_flags);
        // Sixteen zeroed words leave room behind the longest list of 11, so the element just past
        // the expected ids can be read in each row and shows 0 unless the call wrote too far.
        u32 ids[16] = {};
        // Goes in as the capacity of ids and comes back as the number of tests the port supports,
        // so it has to be set again before each call.
        u32 count = c.capacity;
        EXPECT_EQ(node->TestTable.GetSupportedTests(node, &count, ids), ZEL_SUCCESS);
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(std::vector<u32>(ids, ids + c.ids.size()), c.ids);
        EXPECT_EQ(ids[c.ids.size()], 0u) << "nothing past the capacity or the list";
        EXPECT_EQ(node->TestTable.GetCableQuality != nullptr, c.cable);
        EXPECT_EQ(node->TestTable.TdrTest != nullptr, c.cable);
        // Ends this row's host so that the next OpenPort starts from nothing. The framework calls
        // TearDown once more after the body, so it must bear being repeated.
        TearDown();
    }
}

// The port is given a 3DES setting on purpose: even then the slot is null, and the public call
// answers ZEL_NOT_IMPLEMENTED.
TEST_F(Kzq7xTableTest, IpSecuritySlotStaysEmpty)
{
    _ADAPTER_NODE *node = OpenPort(0x0C, "  setting security 3des\n");
    EXPECT_EQ(node->TestTable.TestIPSecurity, nullptr);
    EXPECT_EQ(DorvTestIPSecurity(node, nullptr, nullptr), ZEL_NOT_IMPLEMENTED);
}

TEST_F(Kzq7xTableTest, DefaultsAndPreferredLoopbackByPhy)
{
    const struct {
        const char *phy;
        u32 init_flags;
        // 0 means that the init call left the field as the loop cleared it, which is what the row
        // with init flags 0 expects.
        u32 preferred;
    } kCases[] = {
        {"plain", DORV_INIT_TXRX, 2},
        // The integrated PHYs take MAC loopback.
        {"integrated", DORV_INIT_TXRX, 1},
        // Without traffic nothing is chosen.
        {"integrated", 0, 0},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.phy);
        _ADAPTER_NODE *node = OpenPort(0x08, std::string("  setting phy ") + c.phy + "\n", c.init_flags);
        // Cleared after opening, so that the value checked below can come only from the direct
        // AdapterSpecificInit call and not from OpenPort.
        node->PreferredLoopbackMode = 0;
        ASSERT_EQ(node->TestTable.AdapterSpecificInit(node, c.init_flags), ZEL_SUCCESS);
        EXPECT_EQ(node->PreferredLoopbackMode, c.preferred);
        // The defaults depend neither on the PHY nor on the init flags: the same values are
        // expected in all three rows, also without traffic.
        LINK_SETTINGS settings = {};
        ASSERT_EQ(node->TestTable.GetDefaultLinkSettings(node, &settings), ZEL_SUCCESS);
        EXPECT_EQ(settings.AutoNegEnabled, 1);
        EXPECT_EQ(settings.AutoNegAdvertisedSpeedDuplex, 0x0Fu);
        EXPECT_EQ(settings.AutoNegAdvertisedFlowControl, 1u);
        EXPECT_EQ(settings.ForcedSpeedDuplex, 0u);
        EXPECT_EQ(settings.LoopbackMode, 0u);
        TearDown();
    }
}

TEST_F(Kzq7xTableTest, StatisticsFromTheModuleCounters)
{
    _ADAPTER_NODE *node = OpenPort();
    ASSERT_NE(node->HardwareStats, nullptr);
    ASSERT_EQ(ZelStartAdapter(node->AdapterHandle), ZEL_SUCCESS);
    // Good frames received, CRC errors and overruns of the controller's dump.
    Model().SetDumpCounter(9, 7);
    Model().SetDumpCounter(10, 2);
    Model().SetDumpCounter(13, 1);
    // The three planted values differ, so a swapped slot shows: dump counter 9 must arrive in word
    // 0, counter 10 in word 1 and counter 13 in word 2.
    u64 ieee[3] = {};
    EXPECT_EQ(node->TestTable.GetIeeeStats(node, ieee), ZEL_SUCCESS);
    EXPECT_EQ(ieee[0], 7u);
    EXPECT_EQ(ieee[1], 2u);
    EXPECT_EQ(ieee[2], 1u);
    // A MAC loopback run: the transmitted count and both byte totals.
    _DORV_TXRX_PARAMETERS p = Packets(6);
    ASSERT_EQ(node->TestTable.TestMacLoopback(node, &p, nullptr, 0, nullptr, nullptr), ZEL_SUCCESS);
    EXPECT_EQ(node->TestTable.UpdateTxStats(node, nullptr), ZEL_SUCCESS);
    // Compared with the module's own record, not with the 6 packets asked for, so this checks the
    // copying of the counter rather than its size.
    EXPECT_EQ(node->DiagsStats.PacketsSent, Record(node).Statistics[0]);
    u64 sent = 0, received = 0;
    EXPECT_EQ(node->TestTable.GetTotalBytesTransmitted(node, &sent), ZEL_SUCCESS);
    EXPECT_EQ(node->TestTable.GetTotalBytesReceived(node, &received), ZEL_SUCCESS);
    EXPECT_EQ(sent, Record(node).Statistics[21]);
    // Only a lower bound of one 200-byte packet is set for the sent total, while the received
    // total must be exactly 6 * 200 = 1200 bytes.
    EXPECT_GE(sent, 200u);
    EXPECT_EQ(received, 6u * 200u);
}

// A fault on one pair is enough to fail the test, whichever pair it is: the open sits on the
// first, the short on the second. The message names the kind of fault but neither the pair nor the
// number after the @.
TEST_F(Kzq7xTableTest, CableOfTheTdrPhy)
{
    const struct {
        const char *pairs;
        STATUS_CODE status;
        const char *message;
    } kCases[] = {
        {"good,good,good,good", ZEL_SUCCESS, ""},
        {"open@24,good,good,good", DORV_CABLE_DIAGNOSTIC_FAILURE, "TDR Test located problem: Open\n"},
        {"good,short@12,good,good", DORV_CABLE_DIAGNOSTIC_FAILURE, "TDR Test located problem: Short\n"},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.pairs);
        _ADAPTER_NODE *node =
            OpenPort(0x08, std::string("  setting phy sidrel3\n  setting tdr-pairs ") + c.pairs + "\n");
        // Stops here if the PHY setting did not give the MAC type whose table has a TDR routine,
        // since the slot is called below without a null check.
        ASSERT_EQ(ZelGetMacType(node->AdapterHandle), 0x10010u);
        char message[DORV_TDR_MESSAGE_BYTES] = {};
        EXPECT_EQ(node->TestTable.TdrTest(node, message, nullptr), c.status);
        EXPECT_STREQ(message, c.message);
        TearDown();
    }
}

} // namespace
} // namespace zkt::test

namespace zkt::test {
namespace {

// The calls run while the table is being built, so all of them have finished before the loop
// compares the first status. A crash in one would therefore show no row name.
TEST_F(Kzq7xTableTest, NullNodeAndMissingArguments)
{
    _ADAPTER_NODE *node = OpenPort();
    u32 count = 4;
    u64 bytes = 0;
    // Like bytes above, a valid argument for a row whose missing pointer is another one, so that
    // the refusal can be put down to that pointer alone.
    u8 block[64] = {};
    const struct {
        const char *name;
        STATUS_CODE status;
    } kCases[] = {
        {"register test", _DorvKzq7xTestAdapterRegisters(nullptr, nullptr, nullptr)},
        {"interrupt test", _DorvKzq7xTestAdapterInterrupt(nullptr)},
        {"EEPROM test", _DorvKzq7xTestEeprom(nullptr)},
        {"modem check", _DorvKzq7xTestForModem(nullptr)},
        {"loopback engine", _DorvKzq7xLoopback(nullptr, nullptr, nullptr, 0, nullptr, nullptr)},
        {"engine without settings", _DorvKzq7xLoopback(node, nullptr, nullptr, 0, nullptr, nullptr)},
        {"MAC loopback", _DorvKzq7xTestMacLoopback(nullptr, nullptr, nullptr, 0, nullptr, nullptr)},
        {"preconfigured loopback", _DorvKzq7xPreconfiguredLoopbackTest(nullptr, 1, nullptr)},
        {"IP security", _DorvKzq7xTestIpSecurity(nullptr, nullptr)},
        {"supported tests without a count", _DorvKzq7xGetSupportedTests(node, nullptr, nullptr)},
        {"byte total without a word", _DorvKzq7xGetTotalBytesReceived(node, nullptr)},
        {"byte total of no node", _DorvKzq7xGetTotalBytesTransmitted(nullptr, &bytes)},
        {"frame copy without a frame", _DorvKzq7xTransmitIpSecFrame(node, block, nullptr, 10)},
        {"defaults without a record", _DorvKzq7xGetDefaultLinkSettings(node, nullptr)},
    };
    for (const auto &c : kCases)
        EXPECT_EQ(c.status, ZEL_INVALID_PARAMETER) << c.name;
    // External loopback needs a node and a stop word: every attempt fails.
    EXPECT_EQ(_DorvKzq7xPerformExternalLoopback(nullptr, 100, 5, nullptr, nullptr), DORV_ADAPTER_NOT_READY);
    // These two answer a null node with 0 instead of ZEL_INVALID_PARAMETER, so they cannot be rows
    // of the table.
    EXPECT_EQ(_DorvKzq7xIsDesSupported(nullptr, 1, 0, 0, 0, 0), 0u);
    EXPECT_EQ(_DorvKzq7xTestInterruptPropagation(nullptr), 0);
    EXPECT_EQ(count, 4u);
}

} // namespace
} // namespace zkt::test
