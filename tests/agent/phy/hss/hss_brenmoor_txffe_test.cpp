// The 40-gigabit HSS object's transmit FFE on the simulated SerDes block:
// the coefficient register of each mode and of each reported mode name,
// the per-lane reads and the report, and the writes with their override
// and load bits.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "function_info.h"
#include "hss_brenmoor_test_support.h"

namespace hss_brenmoor_txffe_test {

using zkt::test::BrenmoorHssFixture;
using Writes = std::vector<std::tuple<u32, u32, u32, u32>>;

// Two ports: port 1 owns physical lanes 4-7.
struct UpperLanes : BrenmoorHssFixture {
    UpperLanes() : BrenmoorHssFixture(0x1B1B, 0, 0, 0, 0x03, 1) {}
};

TEST(BrenmoorTxffe, CoefficientRegisterOfEachMode)
{
    struct Case {
        u32 laneMode;   // lane 4's mode register; 0: the admin queue's
        u8 phyType;
        u32 offset;
    };
    const Case cases[] = {
        {0xD90, 0, 0x824},   // XLAUI
        {0x20910, 0, 0x82C}, // KR4
        {0x484, 0, 0x82C},   // KR
        {0x248, 0, 0x828},   // XAUI
        {0x40020, 0, 0x828}, // KX
        {0x8248, 0, 0x818},  // CX4
        {0x1484, 0, 0x820},  // XFI has no entry
        {0, 0, 0x820},       // SGMII from the admin queue
        {0, 22, 0x81C},      // SFPCU
        {0x600, 0, 0x820},   // no mode
    };
    UpperLanes f;
    HSS_Brenmoor &hss = f.Build();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.laneMode);
        f.adapter.model.Poke(0, 0x4814, c.laneMode);
        f.adapter.model.linkStatus.phyType = c.phyType;
        EXPECT_EQ(hss.GetTxffeAddress(0x01u), c.offset);
    }
}

TEST(BrenmoorTxffe, AddressOfAReportedModeName)
{
    struct Case {
        const char *lane;
        const char *mode;  // null: the adapter fails
        u32 status, offset;
        bool flag;
    };
    const Case cases[] = {
        {"1", "KR", 0, 0x82C, true},       {"0", "CR4/KR4", 0, 0x82C, true}, {"2", "CR1", 0, 0x820, true},
        {"3", "KX4", 0, 0x818, false},     {"1", "XLAUI", 0, 0x824, false},  {"1", "SGMII", 0, 0x820, false},
        {"1", "SOMETHING", 0, 0x820, false},
        {"7", "KR", 1, 0xABC, true},       // beyond the port's four lanes
        {"X", "KR", 1, 0xABC, true},       {"-1", "KR", 1, 0xABC, true},
        {"99999999999999999999", "KR", 1, 0xABC, true},
        {"2", nullptr, 1, 0xABC, true},
    };
    UpperLanes f;
    HSS_Brenmoor &hss = f.Build();
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.lane) + " " + (c.mode ? c.mode : "fails"));
        f.adapter.laneModes.clear();
        if (c.mode)
            f.adapter.laneModes[c.lane] = c.mode;
        u32 offset = 0xABC;
        bool flag = true;
        EXPECT_EQ(hss.GetTxffeAddress(std::string(c.lane), offset, flag), c.status);
        EXPECT_EQ(offset, c.offset);
        EXPECT_EQ(flag, c.flag);
    }
}

TEST(BrenmoorTxffe, EachLaneReadsItsOwnRegisterAndTheReportUsesTheFirstLanesMode)
{
    UpperLanes f;
    HSS_Brenmoor &hss = f.Build();
    for (u32 lane = 4; lane < 8; lane++) {
        f.adapter.model.Poke(0, lane * 0x1000 + 0x814, lane == 4 ? 0xD90 : 0x484);
        f.adapter.model.Poke(0, lane * 0x1000 + 0x824, lane | (lane + 10) << 7 | (lane + 20) << 14);
    }
    CFunctionInfo record;
    EXPECT_EQ(hss.GetTXFFE(&record, 1), 0u);
    const std::vector<std::string> lines = zkt::test::ResultLines(record);
    std::vector<std::string> expected;
    for (u32 j = 0; j < 4; j++) {
        const u32 lane = 4 + j;
        for (const std::string &line :
             {"Lane:" + std::to_string(j), "PhysicalLane:" + std::to_string(lane), std::string("Mode:XLAUI"),
              "Cm1:" + std::to_string(lane), "C0:" + std::to_string(lane + 10), "C1:" + std::to_string(lane + 20)})
            expected.push_back(line);
    }
    EXPECT_EQ(lines, expected);
    EXPECT_TRUE(record.errors.empty());
}

TEST(BrenmoorTxffe, WritesOnlyTheNamedCoefficientsWithOverrideAndLoad)
{
    UpperLanes f;
    HSS_Brenmoor &hss = f.Build();
    f.adapter.model.Poke(0, 0x5814, 0x20910);                // lane 5: KR4
    f.adapter.model.Poke(0, 0x582C, 7 | 9 << 7 | 11 << 14);
    HSS_SETTING setting;
    setting.laneMask = 0xF2;                                // lane 1 (physical 5); the rest are not the port's
    setting.cm1 = 1;
    setting.c0 = 0x85;                                      // wider than 7 bits: cut to the field
    setting.c1 = 3;
    EXPECT_EQ(hss.SetTXFFE(setting, HSS_SET_C0), 0u);
    EXPECT_EQ(f.Writes(), (Writes{{0x5A04, 0, 0, 1}, {0x582C, 13, 7, 5}, {0x58A0, 7, 7, 1}}));
    EXPECT_EQ(f.adapter.model.Peek(0, 0x582C), 7u | 5u << 7 | 11u << 14);
    EXPECT_EQ(f.output.channel->All(), "Writing C0:133 \r\nCalculated Coef addr: 582c \r\n");
}

// The command's form: all three on every lane of the port, at each lane's
// register for the mode of the port's first lane.
TEST(BrenmoorTxffe, CommandFormWritesEveryLane)
{
    UpperLanes f;
    HSS_Brenmoor &hss = f.Build();
    f.adapter.model.Poke(0, 0x4814, 0xD90);
    EXPECT_EQ(hss.SetTXFFE(0x101, 2, 3), 0u);
    for (u32 lane = 4; lane < 8; lane++) {
        EXPECT_EQ(f.adapter.model.Peek(0, lane * 0x1000 + 0x824), 1u | 2u << 7 | 3u << 14) << lane;
        EXPECT_EQ(f.adapter.model.Peek(0, lane * 0x1000 + 0xA04), 1u) << lane;
        EXPECT_EQ(f.adapter.model.Peek(0, lane * 0x1000 + 0x8A0), 0x80u) << lane;
    }
    EXPECT_EQ(f.output.channel->All().substr(0, 24), "Writing Cm1:1 C0:2 C1:3 ");
}

} // namespace hss_brenmoor_txffe_test
