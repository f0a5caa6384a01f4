// Cable quality of a 40-gigabit BASE-T port on the simulated function with
// its BASE-T PHY: the Nerida TDR over a table of cables through the node's
// table, the PHY interface held around it and given back on every path, and
// no PHY reset.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dorv_cable.h"
#include "dorv_register_tests.h"
#include "ulvo_port_support.h"

namespace {

constexpr u16 kBaseTA = 0x4E0E;

class UlvoCableTest : public zkt::test::UlvoPortFixture {
protected:
    static std::vector<u8> DebugModes() { return zkt::test::UlvoPhyDebugModes(Model()); }
};

TEST_F(UlvoCableTest, BaseTCablesThroughTheTable)
{
    const struct {
        const char *name;
        const char *pairs;
        STATUS_CODE answer;
        u32 quality, status, distance, faulty;
    } cables[] = {
        {"good", "good,good,good,good", ZEL_SUCCESS, 9, 0, 0, 0},
        {"open and short", "good,open@20,good,short@12", ZEL_SUCCESS, 0, 1, 12, 2},
        {"mismatch reads good", "mismatch@40,good,good,good", ZEL_SUCCESS, 9, 0, 0, 0},
        {"test error first", "good,good,good,error", DORV_CABLE_DIAGNOSTIC_FAILURE, 0, 3, 0, 1},
    };
    for (const auto &c : cables) {
        SCOPED_TRACE(c.name);
        _ADAPTER_NODE *node = OpenPort(kBaseTA, std::string("ext-phy baset1\ntdr-pairs ") + c.pairs + "\n");
        ASSERT_EQ(node->TestTable.GetCableQuality, DorvCableQualitySlot<_DorvUlvoGetCableQualityAq>);
        zkt::test::ClearUlvoCommandLogs(Model());
        const u32 resets = Model().mdio().nerida_resets();
        u32 quality = 77;
        _DORV_CABLE_QUALITY_RESULT result = {};
        EXPECT_EQ(DorvGetCableQuality(node, &quality, &result), c.answer);
        EXPECT_EQ(quality, c.quality);
        EXPECT_EQ(result.Status, c.status);
        EXPECT_EQ(result.Distance, c.distance);
        EXPECT_EQ(result.FaultyPairs, c.faulty);
        EXPECT_EQ(Model().mdio().nerida_resets(), resets) << "no PHY reset";
        const std::vector<u8> modes = DebugModes();
        ASSERT_FALSE(modes.empty());
        EXPECT_EQ(modes.back(), 0x00) << "the PHY interface is given back";
        TearDown();
    }
}

TEST_F(UlvoCableTest, UnfinishedMeasurementGivesThePhyBack)
{
    _ADAPTER_NODE *node = OpenPort(kBaseTA, "ext-phy baset1\ntdr-finish never\n");
    u32 quality = 77;
    _DORV_CABLE_QUALITY_RESULT result = {};
    EXPECT_EQ(_DorvUlvoGetCableQualityAq(node, &quality, &result), DORV_CABLE_DIAGNOSTIC_FAILURE);
    EXPECT_EQ(quality, 77u);
    EXPECT_EQ(DebugModes().back(), 0x00);
}

// A PHY that cannot be read gives no measurement, on either road to it: the
// controller's MDIO registers (a firmware before API 1.9 and 6.0) or the
// firmware's PHY-register command. Were a failed read taken for a finished
// frame answering 0, the TDR would read as done with four good pairs and
// such a PHY would pass as a good cable.
TEST_F(UlvoCableTest, UnreadablePhyIsNoGoodCable)
{
    using zkt::sim::Faults;
    constexpr u32 kCommand = zkt::sim::BrenmoorMdio::kCommand, kData = zkt::sim::BrenmoorMdio::kData;
    constexpr u16 kGetPhyRegister = 0x0629;
    constexpr u32 kFirmwareIoError = 5;
    const struct {
        const char *name;
        const char *firmware;
        bool mdio;
    } roads[] = {
        {"MDIO registers", "firmware-version 5.5\napi-version 1.8\n", true},
        {"firmware command", "", false},
    };
    for (const auto &r : roads) {
        SCOPED_TRACE(r.name);
        _ADAPTER_NODE *node =
            OpenPort(kBaseTA, std::string("ext-phy baset1\ntdr-pairs good,good,good,good\n") + r.firmware);
        Faults &faults = Model().injected_faults();
        if (r.mdio)
            faults.FailRegisters(0, kCommand, kData, Faults::Access::Read, Faults::kEvery);
        else
            faults.AnswerCommand("admin", kGetPhyRegister, kFirmwareIoError, Faults::kEvery);
        u32 quality = 77;
        _DORV_CABLE_QUALITY_RESULT result = {};
        EXPECT_EQ(DorvGetCableQuality(node, &quality, &result), DORV_CABLE_DIAGNOSTIC_FAILURE);
        EXPECT_EQ(quality, 77u);
        if (r.mdio) {
            EXPECT_LT(faults.RegisterFaultsLeft(0, kCommand), Faults::kEvery) << "the fault was not reached";
        }
        faults.Clear();
        EXPECT_EQ(DebugModes().back(), 0x00) << "the PHY interface is given back";
        TearDown();
    }
}

TEST_F(UlvoCableTest, OtherDevicesHaveNoCableSlot)
{
    _ADAPTER_NODE *node = OpenPort(kPlainDevice);
    EXPECT_EQ(node->TestTable.GetCableQuality, nullptr);
}

} // namespace
