// The retrain timer of a restarted simulated link: down at once, back the
// down time later on the virtual clock; a later restart or a cancel
// overtakes a return still to come, and a set delay replaces the media's.
#include <gtest/gtest.h>

#include <vector>

#include "sim/blocks/link_retrain.h"
#include "sim/core/virtual_clock.h"

namespace zkt::sim {
namespace {

class LinkRetrainTest : public ::testing::Test {
protected:
    void SetUp() override { retrain.SetClock(&clock); }
    void Restart(LinkMedia media, u32 mbps)
    {
        retrain.Restart(media, mbps, [this](bool up) { changes.push_back({clock.Peek() - start, up}); });
    }
    struct Change {
        u64 at_ns;
        bool up;
        bool operator==(const Change &) const = default;
    };
    VirtualClock clock{0};
    const u64 start = 0;
    LinkRetrain retrain;
    std::vector<Change> changes;
};

TEST_F(LinkRetrainTest, TheLinkComesBackTheDownTimeLater)
{
    Restart(LinkMedia::Serdes, 40000);
    EXPECT_TRUE(retrain.pending());
    clock.Advance(199999999);
    EXPECT_EQ(changes, (std::vector<Change>{{0, false}}));
    clock.Advance(1);
    EXPECT_EQ(changes, (std::vector<Change>{{0, false}, {200000000, true}}));
    EXPECT_FALSE(retrain.pending());
}

// A second restart while the first return is pending: only the second
// return brings the link up; a cancelled one never comes.
TEST_F(LinkRetrainTest, ALaterRestartOrACancelOvertakesAPendingReturn)
{
    Restart(LinkMedia::Copper, 1000); // 350 ms
    clock.Advance(100000000);
    Restart(LinkMedia::Copper, 1000);
    clock.Advance(1000000000);
    EXPECT_EQ(changes, (std::vector<Change>{{0, false}, {100000000, false}, {450000000, true}}));

    changes.clear();
    Restart(LinkMedia::Copper, 100);
    retrain.Cancel();
    clock.Advance(1000000000);
    EXPECT_EQ(changes.size(), 1u) << "down, and never back";
    EXPECT_FALSE(retrain.pending());
}

TEST_F(LinkRetrainTest, ASetDelayReplacesTheMediaTimeAndZeroIsAtOnce)
{
    retrain.SetOverrideMs(35);
    EXPECT_EQ(retrain.DownMs(LinkMedia::Serdes, 100000), 35u);
    retrain.SetOverrideMs(0);
    Restart(LinkMedia::Serdes, 10000);
    EXPECT_EQ(changes, (std::vector<Change>{{0, false}, {0, true}}));
    EXPECT_FALSE(retrain.pending());
}

} // namespace
} // namespace zkt::sim
