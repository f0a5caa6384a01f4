// The cable table and the family probes over the simulated cables.
#include <gtest/gtest.h>

#include <optional>

#include "jtag_test_support.h"
#include "sim/core/heap_shortage.h"

namespace zkt::test {
namespace {

class JtagCablesTest : public JtagHostTest {};

TEST_F(JtagCablesTest, ProbesRecordTheBoardOfTheFirstCable)
{
    struct Case {
        const char *lines;
        u32 cables, boards, family, deviceId, devices;
        const char *name;
    } cases[] = {
        {"", 0, 0, 0, 0, 0, ""},
        {"jtag-cable high\n", 1, 0, 0, 0, 0, ""},
        {"jtag-cable high brenmoor\n", 1, 1, JTAG_FAMILY_BRENMOOR, kBrenmoorJtagId, 4, "Brenmoor Based JTAG Adapter"},
        {"jtag-cable high wendrak\n", 1, 1, JTAG_FAMILY_WENDRAK, kWendrakJtagId, 2, "Wendrak Based JTAG Adapter"},
        {"jtag-cable high ondel\n", 1, 1, JTAG_FAMILY_ONDEL, kOndelJtagIds[0], 2, "Ondel Based JTAG Adapter"},
        {"jtag-cable high ondel\njtag-setting idcode 0xA013\n", 1, 1, JTAG_FAMILY_ONDEL, 0xA013, 2,
         "Ondel Based JTAG Adapter"},
        // The Calderwyn record carries the family's PCI device ID, not the ID code.
        {"jtag-cable high calderwyn\n", 1, 1, JTAG_FAMILY_CALDERWYN, kCalderwynDeviceId, 1,
         "Calderwyn Based JTAG Adapter"},
        {"jtag-cable high calderwyn\njtag-setting idcode 0x1A5B1013\n", 1, 1, JTAG_FAMILY_CALDERWYN,
         kCalderwynDeviceId, 1, "Calderwyn Based JTAG Adapter"},
        // No device answering reads all ones, which the rule refuses.
        {"jtag-cable high wendrak\njtag-setting idcode 0xFFFF\n", 1, 0, 0, 0, 0, ""},
        {"jtag-cable high wendrak\njtag-setting idcode 0x5A18\n", 1, 0, 0, 0, 0, ""},
        {"jtag-cable high brenmoor\njtag-setting idcode 0xFFFFFFFF\n", 1, 0, 0, 0, 0, ""},
        // Only the first cable is probed.
        {"jtag-cable high\njtag-cable low brenmoor\n", 2, 0, 0, 0, 0, ""},
        {"jtag-cable low brenmoor\njtag-cable high\n", 2, 0, 0, 0, 0, ""},
        // A chain two probes take is one board: the later probe's.
        {"jtag-cable high brenmoor\njtag-setting id-on-any 1\n", 1, 1, JTAG_FAMILY_BRENMOOR, kBrenmoorJtagId, 4,
         "Brenmoor Based JTAG Adapter"},
        // A failing read of the ID leaves 0, which no rule takes.
        {"jtag-cable high brenmoor\njtag-setting fail 13\n", 1, 0, 0, 0, 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lines);
        Install(c.lines);
        EXPECT_EQ(JtagCableCount, c.cables);
        EXPECT_EQ(JtagBoardCount, c.boards);
        for (u32 r = 0; r < JtagCableCount; r++)
            EXPECT_EQ(JtagCables[r].chainDevices != nullptr, r < c.boards) << r;
        if (c.boards) {
            const JTAG_CABLE &record = JtagCables[0];
            EXPECT_EQ(record.familyCode, c.family);
            EXPECT_EQ(record.deviceId, c.deviceId);
            ASSERT_EQ(record.chainDeviceCount, c.devices);
            for (u32 d = 0; d < c.devices; d++) {
                EXPECT_STREQ(record.chainDevices[d].name, c.name);
                EXPECT_EQ(record.chainDevices[d].position, d);
            }
        }
        TearDown();
    }
}

TEST_F(JtagCablesTest, EachKindOfCableIsOpenedAndInitialised)
{
    Install("jtag-cable low\njtag-setting name slow-one\njtag-cable high brenmoor\njtag-setting location 0x77\n");
    ASSERT_EQ(JtagCableCount, 2u);
    // High-speed cables come first.
    EXPECT_EQ(JtagCables[0].locationId, 0x77u);
    EXPECT_STREQ(JtagCables[0].channel, "A");
    EXPECT_STREQ(JtagCables[1].name, "slow-one");
    auto &high = *host().ByHandle(JtagCables[0].handle);
    auto &low = *host().ByHandle(JtagCables[1].handle);
    EXPECT_TRUE(high.high_speed);
    EXPECT_FALSE(low.high_speed);
    EXPECT_EQ(high.divisor, 1u);
    EXPECT_EQ(high.latency, 2u);
    EXPECT_TRUE(high.divide_by_five_off && high.adaptive_off);
    EXPECT_EQ(low.divisor, 480u);
    EXPECT_EQ(low.latency, 0u);
    EXPECT_FALSE(low.divide_by_five_off || low.adaptive_off);
    // The probes shift on the first cable only.
    for (const auto &call : host().CallsOf(12))
        EXPECT_EQ(call.handle, JtagCables[0].handle);
}

TEST_F(JtagCablesTest, AFailedInitialisationLetsTheOtherStepsRun)
{
    Install("jtag-cable high brenmoor\njtag-setting fail-init 1\n");
    auto &high = cable();
    EXPECT_EQ(high.divisor, 0u);
    EXPECT_EQ(high.latency, 2u);
    EXPECT_TRUE(high.divide_by_five_off && high.adaptive_off);
    EXPECT_EQ(JtagBoardCount, 1u);
}

// Each initialisation step that fails prints its own line and the scan goes
// on: the cable's remaining steps, the next cable and the probes still run.
TEST_F(JtagCablesTest, EachFailedInitialisationStepPrintsItsLine)
{
    struct Case {
        const char *fault;  // of the first (high-speed) cable, or of the low-speed one
        bool low;
        const char *line;
        u32 highDivisor, latency;
        bool divideByFiveOff, adaptiveOff;
        u32 lowDivisor;
    } cases[] = {
        {"fail-init 1", false, "Error: JTAG_InitDevice(...)", 0, 2, true, true, 480},
        {"fail 35", false, "Error: JTAG_SetDeviceLatencyTimer(...)", 1, 0, true, true, 480},
        {"fail 32", false, "Error: JTAG_TurnOffDivideByFiveClockingHiSpeedDevice(...)", 1, 2, false, true, 480},
        {"fail 34", false, "Error: JTAG_TurnOffAdaptiveClockingHiSpeedDevice(...)", 1, 2, true, false, 480},
        {"fail-init 1", true, "Error: JTAG_InitDevice(...)", 1, 2, true, true, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.fault << (c.low ? " (low-speed cable)" : ""));
        const std::string high = "jtag-cable high brenmoor\n", low = "jtag-cable low\n";
        const std::string setting = std::string("jtag-setting ") + c.fault + "\n";
        testing::internal::CaptureStdout();
        Install(c.low ? high + low + setting : high + setting + low);
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(printed, "Found 1 High Speed USB-JTAG device(s)\nFound 1 Low Speed USB-JTAG device(s)\n" +
                               std::string(c.line) + "\n");
        ASSERT_EQ(JtagCableCount, 2u);
        const auto &first = *host().ByHandle(JtagCables[0].handle);
        EXPECT_EQ(first.divisor, c.highDivisor);
        EXPECT_EQ(first.latency, c.latency);
        EXPECT_EQ(first.divide_by_five_off, c.divideByFiveOff);
        EXPECT_EQ(first.adaptive_off, c.adaptiveOff);
        EXPECT_EQ(host().ByHandle(JtagCables[1].handle)->divisor, c.lowDivisor);
        EXPECT_EQ(JtagBoardCount, 1u);
        TearDown();
    }
}

// Without a table no board can be found: the count stays, nothing is probed.
// A table that cannot be had ends the scan before any cable is described:
// a refused block, and counts whose sum or table does not fit a block size
// (records short of the cables the loops would describe).
TEST_F(JtagCablesTest, ATableThatCannotBeAllocatedEndsTheScan)
{
    struct Case {
        const char *name;
        const char *lines;
        bool shortage;
        u32 cableCount;
    } cases[] = {
        {"refused block", "jtag-cable high brenmoor\njtag-cable low\n", true, 2},
        {"sum past 32 bits",
         "jtag-cable high brenmoor\njtag-setting reported-count 0xFFFFFFFF\n"
         "jtag-cable low\njtag-setting reported-count 1\n",
         false, 0xFFFFFFFF},
        {"table past a block size", "jtag-cable high brenmoor\njtag-setting reported-count 0xE00000\njtag-cable low\n",
         false, 0xE00001},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Install(c.lines, false);
        {
            std::optional<sim::HeapShortage> shortage;
            if (c.shortage)
                shortage.emplace(2 * sizeof(JTAG_CABLE));
            EXPECT_EQ(InitJTAGDevices(), 1u);
        }
        EXPECT_EQ(JtagCableCount, c.cableCount);
        EXPECT_EQ(JtagCables, nullptr);
        EXPECT_EQ(JtagBoardCount, 0u);
        EXPECT_TRUE(host().CallsOf(28).empty());
        TearDown();
    }
}

TEST_F(JtagCablesTest, TopologyLinesAreChecked)
{
    struct Case {
        const char *lines;
        const char *problem;
    } cases[] = {
        {"jtag-setting idcode 1\n", "before any \"jtag-cable\""},
        {"jtag-cable middle\n", "needs high or low"},
        {"jtag-cable high fpga\n", "unknown JTAG board \"fpga\""},
        {"jtag-cable high\njtag-setting idcode 1\n", "a cable without a board"},
        {"jtag-cable high wendrak\njtag-setting eeprom-done-after soon\n", "eeprom-done-after"},
        {"jtag-cable high brenmoor\njtag-setting fail 36\n", "ordinal of 1 to 35"},
        {"jtag-cable high brenmoor\njtag-setting register 0x20\n", "<offset>:<32-bit value>"},
    };
    for (const Case &c : cases) {
        std::string error;
        EXPECT_EQ(sim::InstallTopology(c.lines, "jtag", &error), nullptr) << c.lines;
        EXPECT_NE(error.find(c.problem), std::string::npos) << error;
        EXPECT_NE(error.find("jtag:"), std::string::npos) << error;
    }
}

} // namespace
} // namespace zkt::test
