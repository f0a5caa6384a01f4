// The simulated cable's TDR engine on its own: its settings and their
// refusals, the virtual time a measurement takes, and the encodings of each
// PHY kind for one cable.
#include <gtest/gtest.h>

#include "sim/core/virtual_clock.h"
#include "sim/blocks/cable_tdr.h"

namespace zkt::sim {
namespace {

TEST(CableTdrModel, SettingsAndRefusals)
{
    CableTdr tdr;
    std::string error;
    bool mine = false;
    EXPECT_TRUE(tdr.Configure("link", "down", &error, &mine));
    EXPECT_FALSE(mine);
    const struct {
        const char *key, *value;
        bool accepted;
    } kCases[] = {
        {"tdr-pairs", "good,open@20,short@0,mismatch@175", true},
        {"tdr-pairs", "error,busy,good,good", true},
        {"tdr-pairs", "good,good,good", false},              // three pairs
        {"tdr-pairs", "good,good,good,good,good", false},    // five
        {"tdr-pairs", "good,open,good,good", false},         // open without a distance
        {"tdr-pairs", "good@3,good,good,good", false},       // good with one
        {"tdr-pairs", "good,open@176,good,good", false},     // past the count's reach
        {"tdr-pairs", "good,broken@3,good,good", false},
        {"tdr-finish", "never", true},
        {"tdr-finish", "sometimes", false},
    };
    for (const auto &c : kCases) {
        error.clear();
        EXPECT_EQ(tdr.Configure(c.key, c.value, &error, &mine), c.accepted) << c.value;
        EXPECT_TRUE(mine);
        EXPECT_EQ(error.empty(), c.accepted) << c.value;
    }
}

TEST(CableTdrModel, MeasurementTimeAndEncodings)
{
    VirtualClock clock;
    CableTdr tdr;
    tdr.SetClock(&clock);
    std::string error;
    bool mine = false;
    ASSERT_TRUE(tdr.Configure("tdr-pairs", "good,open@20,short@12,mismatch@40", &error, &mine)) << error;
    tdr.Start();
    EXPECT_TRUE(tdr.running());
    clock.Advance(CableTdr::kMeasureNs - 1);
    EXPECT_TRUE(tdr.running());
    clock.Advance(1);
    EXPECT_TRUE(tdr.done());

    // M88 words: state bits 14:13 and the smallest count that gives the metres.
    EXPECT_EQ(tdr.M88Word(0), 0x0000);
    EXPECT_EQ(tdr.M88Word(1), 0x4000 | 61);
    EXPECT_EQ(tdr.M88Word(2), 0x2000 | 51);
    EXPECT_EQ(tdr.M88Word(3), 86) << "a mismatch is no fault to the M88 kinds";
    EXPECT_EQ(tdr.Jq40Codes(), 0x5321);
    EXPECT_EQ(tdr.EkwSkarnStatus(1), 0x0200 | 20);
    EXPECT_EQ(tdr.EkwSkarnStatus(2), 0x0100 | 12);
    EXPECT_EQ(tdr.LodricWord(1), 0x8000 | 20 << 2 | 1);
    EXPECT_EQ(tdr.LodricWord(2), 0x8000 | 12 << 2 | 2);
    EXPECT_EQ(tdr.LodricWord(3), 0x4000 | 40 << 2 | 3);
    EXPECT_EQ(tdr.YskCodes(), 0x1321);
    EXPECT_EQ(tdr.YskMetres(3), 40);

    // Invalid data: every pair a test error; never: it keeps running.
    ASSERT_TRUE(tdr.Configure("tdr-finish", "invalid", &error, &mine));
    EXPECT_EQ(tdr.M88Word(0) & 0x6000, 0x6000);
    EXPECT_EQ(tdr.LodricWord(0) >> 14, 3);
    EXPECT_EQ(tdr.YskCodes(), 0);
    ASSERT_TRUE(tdr.Configure("tdr-finish", "never", &error, &mine));
    clock.Advance(3600ull * 1000000000ull);
    EXPECT_TRUE(tdr.running());
    tdr.Clear();
    EXPECT_FALSE(tdr.started());
}

} // namespace
} // namespace zkt::sim
