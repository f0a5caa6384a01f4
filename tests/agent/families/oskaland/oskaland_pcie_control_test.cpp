// The 100-gigabit adapter's PCIe link control behind a simulated root port:
// the strict and lenient word rules, target speed and retrain on the root
// port, the width register, the order of the ASPM writes on both ends, the
// leaky-bucket count and the CLEAR list with its fixed order.
#include <gtest/gtest.h>

#include <list>
#include <string>

#include "oskaland_pcie_support.h"

namespace zkt::test {
namespace {

using Words = std::list<std::string>;
// Link Training in the root port's link status: a retrain started.
constexpr u32 kTraining = 0x0800u << 16;

class OskalandPcieControlTest : public OskalandRootedTest {
protected:
    void SetUp() override
    {
        OskalandRootedTest::SetUp();
        Root(4, 16, 3, 3, 8, 0);
    }
};

TEST_F(OskalandPcieControlTest, SpeedSetsTheRootTargetThenRetrains)
{
    const struct {
        Words words;
        u32 status, target;
    } kCases[] = {
        {{"SPD:8"}, 0, 3},          {{"A:HOST", "SPD:8.0"}, 0, 3}, {{"SPD:16"}, 0, 4},   {{"SPD:2.5"}, 0, 1},
        {{"SPD:6"}, 1, 0},          {{"SPD:0"}, 1, 0},             {{"SPD:32"}, 1, 0},   {{"SPD:8e"}, 1, 0},
        {{"SPD:8x"}, 1, 0},         {{"SPD:8:1"}, 1, 0},           {{}, 1, 0},           {{"A:HOST"}, 1, 0},
        {{"A:JTAG", "SPD:8"}, kNotImplemented, 0}, {{"AX", "SPD:8"}, 1, 0}, {{"A:X", "SPD:8"}, 1, 0},
        {{"SX:8"}, 1, 0},           {{"B:8"}, 1, 0},               {{"SPD:5", "SPD:8"}, 0, 3},
        // A repeated value word counts by its last one, even over a value
        // that is no number.
        {{"SPD:abc", "SPD:8"}, 0, 3}, {{"SPD:8", "SPD:abc"}, 1, 0},
    };
    for (const auto &c : kCases) {
        RootWord(12, 0);
        RootWord(4, 8u << 20 | 3u << 16);
        Words words = c.words;
        EXPECT_EQ(adapter_->PCIeLinkSetCurrentSpeed(words), c.status) << words.size() << " " << c.target;
        EXPECT_EQ(RootValue(12) & 0xF, c.target);
        // The retrain (link training) only after a written target.
        EXPECT_EQ((RootValue(4) & kTraining) != 0, c.status == 0);
    }
}

TEST_F(OskalandPcieControlTest, WidthWritesTheWidthFieldThenStartsTheChange)
{
    const struct {
        Words words;
        u32 status, after;
    } kCases[] = {
        {{"W:4"}, 0, 0x89},  {{"A:HOSTX", "W:16"}, 0, 0xA1}, {{"W:2"}, 1, 0x01},  {{"W:12"}, 1, 0x01},
        {{"W:0"}, 1, 0x01},  {{"W:-4"}, 1, 0x01},            {{"W:4.0"}, 1, 0x01}, {{}, 1, 0x01},
        {{"B:4"}, 1, 0x01},  {{"A:JTAG", "W:4"}, kNotImplemented, 0x01},
        {{"W:0000000004"}, 0, 0x89},  // leading zeros
        {{"W:4294967300"}, 1, 0x01},  // 2^32 + 4 is no width 4
        {{"W:-4294967300"}, 1, 0x01}, // nor is its negation
        {{"W:x", "W:4"}, 0, 0x89},     // the last value word counts
        {{"W:4", "W:x"}, 1, 0x01},
    };
    for (const auto &c : kCases) {
        Lcb(0xAB8, 0xFF00 | 0x7F);
        Words words = c.words;
        EXPECT_EQ(adapter_->PCIeLinkSetCurrentWidth(words), c.status) << c.after;
        EXPECT_EQ(LcbValue(0xAB8), c.status == 0 ? 0xFF00 | c.after : 0xFF7Fu);
    }
}

TEST_F(OskalandPcieControlTest, AspmChangesTheEndsInOrder)
{
    Words l0s = {"S:L0S"}, none = {"A:HOST"}, empty = {"S:"};
    Lcb(0x50, 3);
    RootWord(4, 8u << 20 | 3u << 16 | 3);
    for (Words *words : {&l0s, &none, &empty})
        EXPECT_EQ(adapter_->PCIeLinkSetCurrentASPMState(*words), 1u);
    EXPECT_EQ(LcbValue(0x50), 3u);
    EXPECT_EQ(RootValue(4) & 3, 3u);

    // L1 reaches the root port first: with the adapter's window broken the
    // root port is already changed.
    Words l1 = {"S:L1"};
    BreakWindow();
    EXPECT_NE(adapter_->PCIeLinkSetCurrentASPMState(l1), 0u);
    EXPECT_EQ(RootValue(4) & 3, 2u);
    // DISABLED reaches the adapter first: the root port stays as it was.
    Words disabled = {"A:HOST", "S:DISABLED"};
    EXPECT_NE(adapter_->PCIeLinkSetCurrentASPMState(disabled), 0u);
    EXPECT_EQ(RootValue(4) & 3, 2u);
    Window().SetStuckAddress(0xFFFFFFFFu);
    EXPECT_EQ(adapter_->PCIeLinkSetCurrentASPMState(disabled), 0u);
    EXPECT_EQ(LcbValue(0x50) & 3, 0u);
    EXPECT_EQ(RootValue(4) & 3, 0u);
    EXPECT_EQ(adapter_->PCIeLinkSetCurrentASPMState(l1), 0u);
    EXPECT_EQ(LcbValue(0x50) & 3, 2u);
}

TEST_F(OskalandPcieControlTest, LeakyBucketCountTakesOnlyItsWords)
{
    const struct {
        Words words;
        u32 status, after;
    } kCases[] = {
        {{}, 1, 0x80000001u},           {{"A:HOST"}, 1, 0x80000001u},     {{"X:1", "E:TRUE"}, 0, 0x00000001u},
        {{"", "EX", "E:FALSE"}, 0, 0x80000001u}, {{"E:YES"}, 1, 0x80000001u}, {{"A:JTAG", "E:TRUE"}, kNotImplemented, 0x80000001u},
    };
    for (const auto &c : kCases) {
        Lcb(0xB58, 0x80000001u);
        Words words = c.words;
        EXPECT_EQ(adapter_->PCIeDisableLBErrCnt(words), c.status) << words.size();
        EXPECT_EQ(LcbValue(0xB58), c.after);
    }
}

TEST_F(OskalandPcieControlTest, ClearRunsTheFlaggedClears)
{
    const struct {
        Words words;
        u32 status;
        bool crcCleared, aerCleared, recoveryCleared;
    } kCases[] = {
        {{"T:CRC,AER"}, 0, true, true, false},   {{"T:CRC,NONE"}, 0, false, false, false},
        {{"T:CRC,FOO"}, 1, false, false, false}, {{"T:CRC,"}, 1, false, false, false},
        {{}, 0, false, false, false},            {{"A:JTAG", "T:RECOVERY"}, 0, false, false, true},
        {{"T:CRC:AER"}, 1, false, false, false},
    };
    for (const auto &c : kCases) {
        Lcb(0x620, 0x7);
        Lcb(0x624, 5u << 16);
        function_->config().Set(0x110, 4, 1);
        Words words = c.words;
        EXPECT_EQ(adapter_->PCIeClear(words), c.status) << words.size();
        EXPECT_EQ(LcbValue(0x620) == 0, c.crcCleared);
        EXPECT_EQ(function_->config().Get(0x110, 4) == 0, c.aerCleared);
        EXPECT_EQ(LcbValue(0x624) == 0, c.recoveryCleared);
    }
}

// A failing clear is answered, not hidden behind 0, and the clears after it
// in the order still run.
TEST_F(OskalandPcieControlTest, ClearAnswersTheFirstFailureAfterTryingAll)
{
    function_->config().Set(0x110, 4, 1);
    BreakWindow();
    Words words = {"T:LB,AER,CRC"};
    EXPECT_NE(adapter_->PCIeClear(words), 0u);
    EXPECT_EQ(function_->config().Get(0x110, 4), 0u);
}

TEST_F(OskalandPcieControlTest, RetrainAndAerClearReachTheirRegisters)
{
    EXPECT_EQ(adapter_->PCIeLinkRetrain(), 0u);
    EXPECT_NE(RootValue(4) & kTraining, 0u);
    function_->config().Set(0x104, 4, 1u << 4);
    function_->config().Set(0x110, 4, 1u << 6);
    EXPECT_EQ(adapter_->PCIeClearAERErrors(), 0u);
    EXPECT_EQ(function_->config().Get(0x104, 4), 0u);
    EXPECT_EQ(function_->config().Get(0x110, 4), 0u);
}

TEST_F(OskalandPcieControlTest, PerformEqualisationOnTheRootPort)
{
    const struct {
        Words words;
        u32 maxSpeed, status, bit, target;
        bool waited;
    } kCases[] = {
        {{}, 4, 0, 0, 0, false},
        {{"EN:TRUE", "AX", "EX", ""}, 4, 0, 1, 0, false},
        {{"A:HOST", "EN:GEN4"}, 4, 0, 1, 4, true},
        {{"EN:GEN3"}, 4, 0, 1, 3, true},
        // A refused speed clears the request again, after the wait.
        {{"EN:GEN4"}, 3, 1, 0, 0, true},
        {{"EN:GEN5"}, 4, 1, 1, 0, false},
        {{"EN:GEN4:X"}, 4, 1, 1, 0, false},
        {{"A:JTAG", "EN:TRUE"}, 4, kNotImplemented, 1, 0, false},
        {{"A:HOST:X", "EN:TRUE"}, 4, 1, 1, 0, false},
    };
    const u32 control3 = root_->config().FindExtendedCapability(0x19) + 4;
    for (const auto &c : kCases) {
        Root(c.maxSpeed, 16, 3, 3, 8, 0);
        RootWord(12, 0);
        root_->config().Set(control3, 4, 1);
        const u64 before = sim::Current()->clock.Peek();
        Words words = c.words;
        EXPECT_EQ(adapter_->PciePerformEqImproved(words), c.status) << words.size() << " " << c.maxSpeed;
        EXPECT_EQ(LinkControl3() & 1, c.bit);
        EXPECT_EQ(RootValue(12) & 0xF, c.target);
        const u64 waited = sim::Current()->clock.Peek() - before;
        EXPECT_EQ(waited >= 100000000ull, c.waited) << waited;
    }
}

} // namespace
} // namespace zkt::test
