// Cable diagnostics of the fast-Ethernet PHY (gigabit PHY type 7) on the
// simulated YKH8 integrated LAN port with that PHY's identifier: the register-29
// TDR over a table of cables, a reading that never settles, both pairs,
// registers 0 and 28 put back, and the TDR test through the dispatcher.
#include <cstring>
#include <string>

#include "dorv_cable.h"
#include "dorv_register_tests.h"
#include "dorv_tests.h"
#include "kzq6x_d.h"
#include "sim/gigabit/gbe_chipset_model.h"
#include "traffic_test_support.h"

namespace zkt::test {
namespace {

constexpr const char *kFastEthernetId = "0x0e5a0d40";

class FastEthernetCableTest : public TrafficFixture {
protected:
    // A YKH8 integrated LAN with the fast-Ethernet PHY.
    _ADAPTER_NODE *OpenPort(const std::string &settings = "")
    {
        std::string topology = zkt::sim::ChipsetLanTopology(0x1230, kFastEthernetId);
        const std::string anchor = "  setting firmware present\n";
        topology.insert(topology.find(anchor) + anchor.size(), settings);
        StartHost(topology);
        return OpenNode(Location(0, 0x19, 0), DORV_INIT_TXRX);
    }
    static u16 Phy(_ADAPTER_NODE *node, u32 reg)
    {
        u16 value = 0;
        ZelReadPhyRegister16(node->AdapterHandle, reg, &value);
        return value;
    }
};

TEST_F(FastEthernetCableTest, TableInstallsTheFastEthernetRoutines)
{
    _ADAPTER_NODE *node = OpenPort();
    ASSERT_EQ(_DorvKzq6xPhyType(node), 7u);
    EXPECT_EQ(node->TestTable.GetCableQuality, DorvCableQualitySlot<_DorvFEGetCableQuality>);
    EXPECT_NE(node->TestTable.TdrTest, nullptr);
}

TEST_F(FastEthernetCableTest, CablesOnBothPairs)
{
    const struct {
        const char *name;
        const char *pairs;
        u32 quality, status, distance, faulty;
    } cables[] = {
        {"good", "good,good,good,good", 9, 0, 0, 0},
        {"open at 25 m", "open@25,good,good,good", 0, 2, 25, 1},
        {"short at 10 m", "short@10,good,good,good", 0, 1, 10, 1},
        // The first pair finds nothing, so the second is measured too.
        {"open on the second pair", "good,open@40,good,good", 0, 2, 40, 1},
        // Both bits (a test error) read as nothing found.
        {"test error", "error,good,good,good", 9, 0, 0, 0},
    };
    for (const auto &c : cables) {
        SCOPED_TRACE(c.name);
        _ADAPTER_NODE *node = OpenPort(std::string("  setting tdr-pairs ") + c.pairs + "\n");
        ZelWritePhyRegister16(node->AdapterHandle, 28, 0x1234);
        const u16 control = Phy(node, 0);
        u32 quality = 77;
        _DORV_CABLE_QUALITY_RESULT result = {};
        EXPECT_EQ(DorvGetCableQuality(node, &quality, &result), ZEL_SUCCESS);
        EXPECT_EQ(quality, c.quality);
        EXPECT_EQ(result.Status, c.status);
        EXPECT_EQ(result.Distance, c.distance);
        EXPECT_EQ(result.FaultyPairs, c.faulty);
        EXPECT_EQ(result.Pairs[0].PairStatus, c.status);
        EXPECT_EQ(result.Pairs[0].PairDistance, c.distance);
        // Registers 0 and 28 read as before.
        EXPECT_EQ(Phy(node, 28), 0x1234);
        EXPECT_EQ(Phy(node, 0), control);
        TearDown();
    }
}

TEST_F(FastEthernetCableTest, ReadingThatNeverSettlesIsTakenAfterAHundredReads)
{
    _ADAPTER_NODE *node = OpenPort("  setting tdr-pairs open@25,good,good,good\n  setting tdr-flicker on\n");
    u32 quality = 77;
    _DORV_CABLE_QUALITY_RESULT result = {};
    EXPECT_EQ(_DorvFEPerformTdrCheck(node, &quality, &result), ZEL_SUCCESS);
    // The count of 25 m is 32 (32 x 4 / 5 = 25); the hundredth reading is
    // odd and has its bit 0 flipped: 33 x 4 / 5 = 26.
    EXPECT_EQ(quality, 0u);
    EXPECT_EQ(result.Status, 2u);
    EXPECT_EQ(result.Distance, 26u);
}

// A PHY that cannot be read gives readings of 0, neither open nor short:
// the check fails as a test error rather than finding a good cable, and the
// TDR test says so.
TEST_F(FastEthernetCableTest, UnreadablePhyIsNoGoodCable)
{
    using Faults = zkt::sim::Faults;
    _ADAPTER_NODE *node = OpenPort("  setting tdr-pairs good,good,good,good\n");
    Faults &faults = zkt::sim::Current()->Function("00:19.0")->model()->injected_faults();
    faults.FailRegisters(0, 0x20, 0x20, Faults::Access::Read, Faults::kEvery); // no PHY read answered
    u32 quality = 77;
    _DORV_CABLE_QUALITY_RESULT result = {};
    EXPECT_EQ(DorvGetCableQuality(node, &quality, &result), DORV_CABLE_DIAGNOSTIC_FAILURE);
    EXPECT_EQ(quality, 0u);
    EXPECT_EQ(result.Status, (u32)DorvCableTestError);
    char message[DORV_TDR_MESSAGE_BYTES] = {};
    EXPECT_EQ(_DorvFETdrTest(node, message), DORV_CABLE_DIAGNOSTIC_FAILURE);
    faults.Clear();
    EXPECT_STREQ(message, "TDR Test located problem: Internal TDR Test Error\n");
}

TEST_F(FastEthernetCableTest, TdrTestMessagesAndNullArguments)
{
    const struct {
        const char *pairs;
        STATUS_CODE answer;
        const char *message;
    } rows[] = {
        {"good,good,good,good", ZEL_SUCCESS, ""},
        {"open@25,good,good,good", DORV_CABLE_DIAGNOSTIC_FAILURE, "TDR Test located problem: Open\n"},
        {"short@5,good,good,good", DORV_CABLE_DIAGNOSTIC_FAILURE, "TDR Test located problem: Short\n"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.pairs);
        _ADAPTER_NODE *node = OpenPort(std::string("  setting tdr-pairs ") + row.pairs + "\n");
        char message[DORV_TDR_MESSAGE_BYTES] = {};
        // Test 13 through the dispatcher reaches the table's TDR test.
        EXPECT_EQ(DorvPerformDiagnosticTest(node, nullptr, 0, 13, nullptr, nullptr, message), row.answer);
        EXPECT_STREQ(message, row.message);
        EXPECT_EQ(_DorvFETdrTest(node, nullptr), row.answer);
        TearDown();
    }
    _ADAPTER_NODE *node = OpenPort();
    _DORV_CABLE_QUALITY_RESULT result = {};
    u32 quality = 0;
    EXPECT_EQ(_DorvFEGetCableQuality(nullptr, &quality, &result), 1u);
    EXPECT_EQ(_DorvFEGetCableQuality(node, nullptr, &result), 1u);
    EXPECT_EQ(_DorvFETdrTest(nullptr, nullptr), 1u);
    // Without a record the check still answers.
    EXPECT_EQ(_DorvFEGetCableQuality(node, &quality, nullptr), ZEL_SUCCESS);
    EXPECT_EQ(quality, 9u);
}

} // namespace
} // namespace zkt::test
