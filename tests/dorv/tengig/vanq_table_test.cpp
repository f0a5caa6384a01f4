// The iWARP cluster family's table on the simulated board: the supported
// lists by PHY, interface kind and flash, the PHY-loopback slot and the
// preferred loopback mode by the init flags, the statistics buffer and the
// byte totals read from the module's counters, the EEPROM checksum and
// signature test, and the link check of the XAUI status.
#include <string>
#include <vector>

#include "sim/vanq/vanq_eeprom.h"

#include "vanq_port_support.h"
#include "dorv_internal.h"
#include "dorv_tests.h"

namespace {

using namespace zkt::test;
using VanqTable = VanqPortTest;

TEST_F(VanqTable, SupportedListsByPhyKindAndFlash)
{
    struct Case {
        const char *name;
        std::string settings;
        u32 flags;
        std::vector<u32> ids;
    } cases[] = {
        // The 10-gigabit PHY loops back; kind 9 has no external loopback.
        {"ten-gigabit PHY", "", kVanqTraffic, {6, 17, 1, 12}},
        // Kind 1, the SerDes interface, has no PHY of its own.
        {"SerDes", "  setting phy-type 1\n", kVanqTraffic, {8, 1, 12}},
        {"SerDes with flash", "  setting phy-type 1\n", kVanqTraffic | kVanqFlash, {8, 63, 1, 12}},
        // A PHY never set up is not known to be there.
        {"PHY not set up", "", DORV_INIT_TXRX, {1, 12}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        _ADAPTER_NODE *node = OpenPort(0, c.settings, c.flags);
        u32 ids[16] = {};
        u32 count = 16;
        ASSERT_EQ(DORV_CALL_SLOT(node, GetSupportedTests, &count, ids), ZEL_SUCCESS);
        EXPECT_EQ(count, 16u); // the capacity stays
        EXPECT_EQ(std::vector<u32>(ids, ids + c.ids.size()), c.ids);
        EXPECT_EQ(ids[c.ids.size()], 0u);
        TearDown();
    }
}

TEST_F(VanqTable, ACapacityBelowTheListWritesOnlyWhatFits)
{
    _ADAPTER_NODE *node = OpenPort();
    u32 ids[4] = {};
    u32 count = 2;
    ASSERT_EQ(DORV_CALL_SLOT(node, GetSupportedTests, &count, ids), ZEL_SUCCESS);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(std::vector<u32>(ids, ids + 4), (std::vector<u32>{6, 17, 0, 0}));
}

// The PHY-loopback slot needs a port opened for traffic; the preferred mode
// is PHY loopback where test 6 is listed, else external loopback, and a port
// not opened for traffic keeps a new node's 0.
TEST_F(VanqTable, PhyLoopbackSlotAndPreferredModeByInitFlags)
{
    struct Case {
        const char *name;
        std::string settings;
        u32 flags;
        bool phy_slot;
        u32 preferred;
    } cases[] = {
        {"traffic with the PHY", "", kVanqTraffic, true, 2},
        {"traffic without a PHY", "  setting phy-type 1\n", kVanqTraffic, true, 4},
        {"not for traffic", "", 0x20000000u, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        _ADAPTER_NODE *node = OpenPort(0, c.settings, c.flags);
        EXPECT_EQ(node->TestTable.TestPhyLoopback != nullptr, c.phy_slot);
        EXPECT_EQ(node->PreferredLoopbackMode, c.preferred);
        // The family has no MAC loopback.
        EXPECT_EQ(node->TestTable.TestMacLoopback, nullptr);
        EXPECT_NE(node->TestTable.TransmitAndReceiveSamePacket, nullptr);
        TearDown();
    }
}

// The byte totals are the module's counters 13 and 5 as they stand; the
// packet count refresh takes the transmitted total, counter 12.
TEST_F(VanqTable, StatisticsComeFromTheModulesCounters)
{
    _ADAPTER_NODE *node = OpenPort();
    ASSERT_NE(node->HardwareStats, nullptr);
    _DORV_EVENT stop = 0;
    ASSERT_EQ(DorvTestPhyLoopback(node, nullptr, 0, nullptr, &stop, Packets(20, 500)), ZEL_SUCCESS);
    // The engine left the module's block in the node's 152-byte buffer.
    const u64 *buffer = static_cast<const u64 *>(node->HardwareStats);
    EXPECT_EQ(buffer[13], 20u * 500);
    EXPECT_EQ(buffer[5], 20u * 500);
    u64 sent = 0, received = 0;
    ASSERT_EQ(DORV_CALL_SLOT(node, GetTotalBytesTransmitted, &sent), ZEL_SUCCESS);
    ASSERT_EQ(DORV_CALL_SLOT(node, GetTotalBytesReceived, &received), ZEL_SUCCESS);
    EXPECT_EQ(sent, Record(node).Statistics[13]);
    EXPECT_EQ(received, Record(node).Statistics[5]);
    EXPECT_EQ(sent, 20u * 500);
    // Counted but not yet read into the block: the totals do not refresh.
    Record(node).Statistics[13] = 7;
    ASSERT_EQ(DORV_CALL_SLOT(node, GetTotalBytesTransmitted, &sent), ZEL_SUCCESS);
    EXPECT_EQ(sent, 7u);

    _DORV_TXRX_PARAMETERS p = Packets(3, 100);
    node->DiagsStats.PacketsSent = 0;
    Record(node).Statistics[12] = 40;
    ASSERT_EQ(DORV_CALL_SLOT(node, UpdateTxStats, &p), ZEL_SUCCESS);
    EXPECT_EQ(node->DiagsStats.PacketsSent, 40u);

    EXPECT_EQ(_DorvVanqAllocateHwStats(nullptr), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(_DorvVanqGetTotalBytesReceived(node, nullptr), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(_DorvVanqUpdateTxStats(nullptr, &p), ZEL_INVALID_PARAMETER);
}

// A sum that does not match fails before any signature is read; a bad
// signature of any section fails with the signature line.
TEST_F(VanqTable, EepromChecksumAndSectionSignatures)
{
    std::vector<u16> image = zkt::sim::VanqEepromImage(zkt::sim::VanqEepromDescription{});
    u16 starts[5] = {};
    zkt::sim::VanqSectionStarts(image, starts);
    auto word = [](u32 index, u16 value) {
        return "  setting eeprom-word " + std::to_string(index) + ":" + std::to_string(value) + "\n";
    };
    struct Case {
        const char *name;
        std::string settings;
        STATUS_CODE status;
        bool checksum_passed;
        bool signature_failed;
    } cases[] = {
        {"good image", "", ZEL_SUCCESS, true, false},
        {"a word under the sum changed", word(starts[1] + 10, 0x1234), VANQ_D_EEPROM_FAILED, false, false},
        {"the sum itself wrong", word(starts[1] + 63, 0), VANQ_D_EEPROM_FAILED, false, false},
        {"section 1 signature", word(starts[0] + 2, 0), VANQ_D_EEPROM_FAILED, true, true},
        {"section 5 signature", word(starts[4] + 2, 0x1111), VANQ_D_EEPROM_FAILED, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        _ADAPTER_NODE *node = OpenPort(0, c.settings);
        STATUS_CODE status = 0;
        const std::string log = Logged([&] { status = DORV_CALL_SLOT(node, TestEeprom); });
        EXPECT_EQ(status, c.status);
        EXPECT_TRUE(Has(log, "Verifying EEPROM Checksum\n"));
        EXPECT_EQ(Has(log, "EEPROM Checksum check passed\n"), c.checksum_passed);
        EXPECT_EQ(Has(log, "EEPROM Signature check failed\n"), c.signature_failed);
        EXPECT_EQ(Has(log, "EEPROM Signature check passed\n"), c.status == ZEL_SUCCESS);
        TearDown();
    }
}

// Both XAUI checks read the port's own bank.
TEST_F(VanqTable, LinkCheckReadsTheXauiStatusOfThePortsBank)
{
    struct Case {
        const char *name;
        std::string settings;
        u8 port0, port1;
    } cases[] = {
        {"aligned and in sync", "", 1, 1},
        {"link down", "  setting link down\n", 0, 0},
        {"a lane not aligned on port 1", "  setting xaui-lanes 0xF:0x7\n", 1, 0},
        {"a lane out of sync on port 0", "  setting xaui-sync 0x0F070000:0x0F0F0000\n", 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        StartHost(VanqBoardText(c.settings));
        EXPECT_EQ(_DorvVanqPollForValidLink(OpenNode(At(0), kVanqTraffic)), c.port0);
        EXPECT_EQ(_DorvVanqPollForValidLink(OpenNode(At(1), kVanqTraffic)), c.port1);
        TearDown();
    }
    EXPECT_EQ(_DorvVanqPollForValidLink(nullptr), 0u);
}

} // namespace
