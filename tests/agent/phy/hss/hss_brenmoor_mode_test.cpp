// The 40-gigabit HSS object's link modes, CAP, SetHSS and pattern on the
// simulated SerDes block: the admin-queue read-back, the lane register
// decode (and that every forced mode decodes as itself), the port
// configuration word, forcing with its lanes and enables, clearing, CAP
// with its bad values, the SetHSS report and dispatch, the IEEE hand-over.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "hss_brenmoor_test_support.h"
#include "traffic_library.h"
#include "zel_link_mode.h"

namespace hss_brenmoor_mode_test {

using zkt::test::BrenmoorHssFixture;
using Writes = std::vector<std::tuple<u32, u32, u32, u32>>;

// mux0 0x1B1B with everything enabled: with two ports, port 0 owns
// physical lanes 0-3 and port 1 lanes 4-7; with four ports of one lane
// (lanes 4-7 disabled) ports 0-3 get lanes 0, 4, 1 and 2.
constexpr u32 kMux0 = 0x1B1B;

struct TwoPorts : BrenmoorHssFixture {
    explicit TwoPorts(u32 port = 1) : BrenmoorHssFixture(kMux0, 0, 0, 0, 0x03, port) {}
};
struct OneLanePorts : BrenmoorHssFixture {
    explicit OneLanePorts(u32 port = 1) : BrenmoorHssFixture(kMux0, 0, 0, 0xF, 0x0F, port) {}
};

HSS_SETTING Mode(u32 mode, u8 lanes = 0x0F)
{
    HSS_SETTING setting;
    setting.hssMode = static_cast<_tdHSSMode>(mode);
    setting.laneMask = lanes;
    return setting;
}

TEST(BrenmoorLinkMode, AdminQueueReadBack)
{
    struct Case {
        u8 phyType, speed;
        u32 mode;
        const char *name;
        u32 speedCode;
    };
    const Case cases[] = {
        {7, 8, 10, "SFI10G", 3},   {7, 4, 8, "SFI1G", 2},    {3, 0x10, 11, "KR", 6},     {30, 0x20, 38, "KR2", 9},
        {12, 2, 10, "KR2", 1},     // no entry: mode 10, the name as it was
        {0, 0x40, 26, "SGMII", 1}, // an unknown speed code leaves the speed
        {7, 2, 10, "SGMII", 1},    // type 7 at another speed keeps the name too
    };
    TwoPorts f;
    HSS_Brenmoor &hss = f.Build();
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.phyType) + "/" + std::to_string(c.speed));
        f.adapter.model.linkStatus.phyType = c.phyType;
        f.adapter.model.linkStatus.speed = c.speed;
        f.adapter.model.linkStatus.linkInfo = c.phyType & 1;
        EXPECT_EQ(hss.GetLinkMode(), 0u);
        EXPECT_EQ(hss.hssMode, c.mode);
        EXPECT_EQ(hss.linkModeName, c.name);
        EXPECT_EQ(hss.speedCode, c.speedCode);
        EXPECT_EQ(f.adapter.linkUp, (c.phyType & 1) != 0);
    }
}

TEST(BrenmoorLinkMode, LaneRegisterDecode)
{
    struct Case {
        u32 value;
        u32 mode;
        const char *name;
        u32 linkMode;  // 0: the unknown mode stays registered
    };
    const Case cases[] = {
        {0x2484, 10, "SFI10G", 16}, {0x484, 11, "KR", 17},    {0x1484, 12, "XFI", 18}, {0x3484, 0, "None", 0},
        {0x248, 1, "XAUI", 6},      {0x4248, 4, "KX4", 12},   {0x8248, 2, "CX4", 7},   {0xC248, 0, "None", 0},
        {0x40020, 3, "KX", 0},      {0x20, 8, "SFI1G", 0},    {0x800, 22, "KR4", 0},   {0xA00, 21, "CR4", 0},
        {0xD90, 23, "XLAUI", 0},    {0x10D90, 24, "XLPPI", 0}, {0x20C00, 22, "KR4", 0}, {0x30C00, 21, "CR4", 0},
        {0x600, 0, "None", 0},      {0xE00, 0, "None", 0},
    };
    TwoPorts f;
    HSS_Brenmoor &hss = f.Build();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        f.adapter.model.Poke(0, 4 * 0x1000 + 0x814, c.value);
        const HssLaneMode mode = hss.GetLinkMode(0x01);
        EXPECT_EQ(mode.mode, c.mode);
        EXPECT_EQ(mode.name, c.name);
        EXPECT_EQ(hss.hssMode, c.mode);
        EXPECT_EQ(hss.linkMode, c.linkMode);
        if (c.linkMode) {
            EXPECT_NE(ZelGetLinkModeString(c.linkMode), nullptr) << "registered";
        }
    }
    // Not forced: the admin queue's read-back.
    f.adapter.model.Poke(0, 4 * 0x1000 + 0x814, 0);
    f.adapter.model.linkStatus.phyType = 8;
    const HssLaneMode fallback = hss.GetLinkMode(0x01);
    EXPECT_EQ(fallback.mode, HSS_MODE_XLAUI);
    EXPECT_EQ(fallback.name, "XLAUI");
}

// A port of two lanes asked about lane 2 uses its first lane.
TEST(BrenmoorLinkMode, UnselectedLaneFallsBackToTheFirst)
{
    BrenmoorHssFixture f(kMux0, 0, 0, 0xF, 0x03, 0);  // two ports of two lanes
    HSS_Brenmoor &hss = f.Build();
    ASSERT_EQ(hss.laneCount, 2);
    f.adapter.model.Poke(0, hss.physicalLanes[0] * 0x1000u + 0x814, 0x484);
    f.adapter.model.Poke(0, hss.physicalLanes[1] * 0x1000u + 0x814, 0xD90);
    EXPECT_EQ(hss.GetLinkMode(0x04).mode, HSS_MODE_KR);
    EXPECT_EQ(hss.GetLinkMode(0x02).mode, HSS_MODE_XLAUI);
}

TEST(BrenmoorLinkMode, PortConfigurationWord)
{
    struct Case {
        u32 mode, before, after;
    };
    const Case cases[] = {
        {11, 0, 0xC4040400},          // KR: exactly bits 31, 30, 26, 18 and 10
        {1, 0xFFFFFFFF, 0xD840DBCF},  // XAUI: bits 10:8 = 3, 5:4 = 0; bit 22 stays
        {0, 0xFFFFFFFF, 0xD840DFFF},  // no mode: only the fixed changes
        {4, 0, 0xC2020310},           // KX4
        {3, 0, 0xC1010240},           // KX
        {26, 0, 0xC0001200},          // SGMII
        {21, 0, 0xC0100503},          // CR4
        {24, 0, 0xC0000501},          // XLPPI
    };
    OneLanePorts f(2);
    HSS_Brenmoor &hss = f.Build();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        f.adapter.model.Poke(f.adapter.model.kMac, 0x8C268, c.before);
        EXPECT_EQ(hss.SetLinkMode(Mode(c.mode)), 0u);
        EXPECT_EQ(f.adapter.model.Peek(f.adapter.model.kMac, 0x8C268), c.after);
    }
}

// A configuration word that cannot be read is not rebuilt from a cleared one,
// which would clear every bit the mode does not set: the read's status, and
// the register as it was, for every mode.
TEST(BrenmoorLinkMode, UnreadableConfigurationWordIsNotWritten)
{
    OneLanePorts f(2);
    HSS_Brenmoor &hss = f.Build();
    f.adapter.model.Poke(f.adapter.model.kMac, 0x8C268, 0x12345678);
    f.adapter.failingReads = {{f.adapter.model.kMac, 0x8C268}};
    for (const u32 mode : {0u, 1u, 11u, 26u}) {
        SCOPED_TRACE(mode);
        EXPECT_EQ(hss.SetLinkMode(Mode(mode)), ZEL_HARDWARE_FAILURE);
        EXPECT_EQ(f.adapter.model.Peek(f.adapter.model.kMac, 0x8C268), 0x12345678u);
    }
}

TEST(BrenmoorLinkMode, ForcingAModeThatCannotBeForced)
{
    TwoPorts f;
    HSS_Brenmoor &hss = f.Build();
    EXPECT_EQ(hss.ForceLinkMode(Mode(5)), 0u);
    EXPECT_EQ(f.output.channel->All(), "Warning!!! Link Mode KR4AN is not currently supported!\r\n");
    EXPECT_EQ(f.adapter.ieeeSettings.LinkMode, 28u);
    EXPECT_EQ(f.adapter.linkManage, std::vector<bool>{false});
    for (const auto &w : f.adapter.model.writes())
        EXPECT_EQ(w.device, f.adapter.model.kMac) << std::hex << w.offset;  // the port word only
    EXPECT_EQ(f.adapter.model.writes().size(), 1u);

    f.adapter.model.ClearLog();
    EXPECT_EQ(hss.ForceLinkMode(Mode(30)), 0u);
    EXPECT_NE(f.output.channel->All().find("Link Mode NONE is not"), std::string::npos);
    EXPECT_EQ(f.adapter.ieeeSettings.LinkMode, 16u);
}

// Forced XLAUI on the lanes 4-7: override, enable bits of 0xC00C, the mode.
TEST(BrenmoorLinkMode, ForcingXlauiOnTheUpperLanes)
{
    TwoPorts f;
    HSS_Brenmoor &hss = f.Build();
    ASSERT_EQ(hss.physicalLanes, (std::vector<u8>{4, 5, 6, 7}));
    f.adapter.model.Poke(0, 0xC00C, 0xFF);
    EXPECT_EQ(hss.ForceLinkMode(Mode(23, 0x01)), 0u);  // the mask is not consulted
    Writes expected;
    for (u32 lane = 4; lane < 8; lane++) {
        expected.emplace_back(lane * 0x1000 + 0xA04, 0, 0, 1);
        expected.emplace_back(0xC00C, lane - 4, lane - 4, 0);
        expected.emplace_back(lane * 0x1000 + 0x814, 31, 0, 0xD90);
    }
    Writes serdes;
    for (const auto &w : f.adapter.model.writes()) {
        if (w.device == 0)
            serdes.emplace_back(w.offset, w.msb, w.lsb, w.value);
    }
    EXPECT_EQ(serdes, expected);
    EXPECT_EQ(f.adapter.model.Peek(0, 0xC00C), 0xF0u);
    EXPECT_EQ(f.adapter.ieeeSettings.LinkMode, 29u);
    EXPECT_EQ(f.output.channel->All(), "");
}

// Every mode that can be forced reads back as itself from its lanes.
TEST(BrenmoorLinkMode, ForcedModesDecodeAsThemselves)
{
    TwoPorts f(0);
    HSS_Brenmoor &hss = f.Build();
    for (u32 mode : {1u, 2u, 3u, 4u, 8u, 10u, 11u, 12u, 21u, 22u, 23u, 24u}) {
        SCOPED_TRACE(mode);
        hss.ForceLinkMode(Mode(mode));
        EXPECT_EQ(hss.GetLinkMode(0x0F).mode, mode);
    }
}

TEST(BrenmoorLinkMode, ClearTestSettingsOnTheNamedLanesOnly)
{
    TwoPorts f;
    HSS_Brenmoor &hss = f.Build();
    hss.ForceLinkMode(Mode(23));
    f.Writes();
    EXPECT_EQ(hss.ClearTestSettings(Mode(0, 0xF5)), 0u);  // lanes beyond the port's four are ignored
    EXPECT_EQ(f.Writes(), (Writes{{0x4A04, 0, 0, 0}, {0x4814, 18, 0, 0}, {0x6A04, 0, 0, 0}, {0x6814, 18, 0, 0}}));
    EXPECT_EQ(f.adapter.model.Peek(0, 0x5814), 0xD90u);
}

TEST(BrenmoorCap, OffValueAndModesWithoutACapBit)
{
    OneLanePorts f;
    HSS_Brenmoor &hss = f.Build();
    ASSERT_EQ(hss.physicalLanes, std::vector<u8>{4});
    f.adapter.model.Poke(0, 0x4814, 0x484);  // KR
    HSS_SETTING off = Mode(0, 0x01);
    off.cap = 0xFF;
    EXPECT_EQ(hss.SetCAP(off), 0u);
    EXPECT_EQ(f.Writes(), (Writes{{0x4878, 0, 0, 1}}));

    // A value: bit cleared, enable, then the 5-bit value, 100 ms apart. A
    // value past 31 is cut to its field and never reaches bits above 23.
    const u64 start = f.clock.Peek();
    f.adapter.model.Poke(0, 0x48AC, 0xFF000000);
    HSS_SETTING value = Mode(0, 0x01);
    value.cap = 200;
    EXPECT_EQ(hss.SetCAP(value), 0u);
    EXPECT_EQ(f.Writes(), (Writes{{0x4878, 0, 0, 0}, {0x48AC, 18, 18, 1}, {0x48AC, 23, 19, 200 & 0x1F}}));
    EXPECT_EQ(f.adapter.model.Peek(0, 0x48AC), 0xFF000000u | 1u << 18 | 8u << 19);
    EXPECT_GE(f.clock.Peek() - start, 200000000u);
    u8 caps[8];
    EXPECT_EQ(hss.GetCAP(0x01, caps), 0u);
    EXPECT_EQ(caps[0], 8);
    EXPECT_EQ(caps[1], 255);
    f.adapter.model.Poke(0, 0x4878, 1);
    hss.GetCAP(0x01, caps);
    EXPECT_EQ(caps[0], 239);

    // XFI has no CAP bit: its texts, nothing written.
    f.adapter.model.Poke(0, 0x4814, 0x1484);
    EXPECT_EQ(hss.SetCAP(off), 0u);
    EXPECT_EQ(hss.GetCAP(0x01, caps), 0u);
    EXPECT_EQ(caps[0], 255);
    EXPECT_EQ(f.Writes(), Writes{});
    EXPECT_EQ(f.output.channel->All(), "Set CAP not available for XFI \r\nCould not get CAP values for mode XFI\r\n");
}

TEST(BrenmoorSetHss, ReportOfEachLane)
{
    OneLanePorts f;
    HSS_Brenmoor &hss = f.Build();
    f.adapter.model.Poke(0, 0x4814, 0x484);                       // KR
    f.adapter.model.Poke(0, 0x4878, 1);                           // CAP off
    f.adapter.model.Poke(0, 0x482C, 1 | 2 << 7 | 3 << 14);        // KR's coefficients
    EXPECT_EQ(hss.SetHSS(HSS_SETTING{}, HSS_SET_CHK{}), 0u);
    EXPECT_EQ(f.output.channel->All(),
              "PORT: 1\r\nLane: 0\r\nPhysicalLane: 4\r\nMode: KR\r\nCm1: 1\r\nC0: 2\r\nC1: 3\r\nCAP: OFF\r\n");
    f.output.channel->sends.clear();
    f.adapter.model.Poke(0, 0x4814, 0x1484);                      // XFI: no CAP bit
    f.adapter.model.Poke(0, 0x4820, 5 << 7);
    hss.SetHSS(HSS_SETTING{}, HSS_SET_LANES);                     // a lane set alone still reports
    EXPECT_EQ(f.output.channel->All(), "PORT: 1\r\n");            // with an empty mask: no lane
    f.output.channel->sends.clear();
    HSS_SETTING lane0;
    lane0.laneMask = 0x01;
    hss.SetHSS(lane0, HSS_SET_LANES);
    EXPECT_EQ(f.output.channel->All(), "PORT: 1\r\nCould not get CAP values for mode XFI\r\nLane: 0\r\n"
                                       "PhysicalLane: 4\r\nMode: XFI\r\nCm1: 0\r\nC0: 5\r\nC1: 0\r\nCAP: NONE\r\n");
}

// The parts run in the order mode, coefficients, pattern, CAP, each with
// its own copy of the setting.
TEST(BrenmoorSetHss, DispatchOrderAndThePatternHandOver)
{
    OneLanePorts f;
    HSS_Brenmoor &hss = f.Build();
    static std::vector<std::string> *events;
    static IEEE_ADAPTER_SETTINGS seen;
    static u32 code;
    std::vector<std::string> log;
    events = &log;
    const TrafficLibrary saved = Traffic();
    Traffic().ieeeSetupTest = [](_ADAPTER_NODE *, u32 setting, IEEE_ADAPTER_SETTINGS *settings) -> STATUS_CODE {
        events->push_back("pattern");
        code = setting;
        seen = *settings;
        return 0;
    };
    HSS_SETTING setting = Mode(11, 0x01);
    setting.c0 = 40;
    setting.cap = 0xFF;
    setting.ieeeTest = static_cast<_DORV_IEEE_CONFORMANCE_TEST_SETTING>(68);
    setting.userPattern = {1, 2, 3, 4, 5, 6, 7};
    EXPECT_EQ(hss.SetHSS(setting, static_cast<HSS_SET_CHK>(0x01 | 0x02 | 0x08 | 0x80)), 0u);
    Traffic() = saved;
    EXPECT_EQ(log, std::vector<std::string>{"pattern"});
    EXPECT_EQ(code, 68u);
    EXPECT_EQ(seen.FifoPatternCount, 7);
    EXPECT_EQ(std::vector<u32>(seen.FifoPattern, seen.FifoPattern + 6), (std::vector<u32>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(seen.LinkMode, 17u);  // forced first
    EXPECT_EQ(f.output.channel->All(), "Writing C0:40 \r\nCalculated Coef addr: 482c \r\n");
    EXPECT_EQ(f.adapter.model.Peek(0, 0x4814), 0x484u);
    EXPECT_EQ(f.adapter.model.Peek(0, 0x482C), 40u << 7);
    EXPECT_EQ(f.adapter.model.Peek(0, 0x4878), 1u);  // CAP off on KR
}

} // namespace hss_brenmoor_mode_test
