// The simulated Ravesk link on the virtual clock: a restart takes the link
// down, walks the autonegotiation states and brings the link back; a later
// restart starts the walk again; without autonegotiation the link stays
// down until forced; the firmware stand-in's execution tracker.
#include <gtest/gtest.h>

#include <iterator>
#include <vector>

#include "sim/core/virtual_clock.h"
#include "sim/ravesk/ravesk_link.h"
#include "sim/ravesk/ravesk_tracker.h"

namespace {

using zkt::sim::RaveskLinkModel;

class RaveskLinkTest : public ::testing::Test {
protected:
    u32 Link() { return space_.Peek(1, 0x4200); }
    void Write420C(u32 value) { space_.WriteField(1, 0x420C, 31, 0, value); }
    zkt::sim::VirtualClock clock_;
    zkt::sim::RaveskTeskModel space_;
    RaveskLinkModel link_{space_, clock_};
};

TEST_F(RaveskLinkTest, RestartWalksTheStatesAndBringsTheLinkBack)
{
    ASSERT_TRUE(link_.Up(1));
    EXPECT_EQ(Link() >> 24 & 7, 3u) << "10G";
    std::vector<u32> seen;
    link_.Listen([&](u32 port, u32 state) {
        if (port == 1)
            seen.push_back(state);
    });
    Write420C(space_.Peek(1, 0x420C) | 1u << 31);
    EXPECT_EQ(space_.Peek(1, 0x420C) >> 31, 0u) << "the restart bit clears itself";
    EXPECT_FALSE(link_.Up(1));
    EXPECT_EQ(Link() & 0xF, 0u);
    EXPECT_EQ(space_.Peek(1, 0x4204) & 1, 0u);
    EXPECT_TRUE(link_.Up(0)) << "other ports keep their link";
    clock_.Advance(link_.step_ns * 3);
    EXPECT_FALSE(link_.Up(1));
    EXPECT_EQ(Link() & 0xF, 6u);
    // A second restart in the middle starts over.
    Write420C(space_.Peek(1, 0x420C) | 1u << 31);
    clock_.Advance(link_.step_ns * (link_.steps - 1));
    EXPECT_FALSE(link_.Up(1));
    clock_.Advance(link_.step_ns);
    EXPECT_TRUE(link_.Up(1));
    EXPECT_EQ(Link() & 0xF, 9u);
    EXPECT_EQ(space_.Peek(1, 0x4B4C) >> 10 & 7, 7u);
    EXPECT_EQ(seen.back(), 9u);
    EXPECT_EQ(seen.front(), 0u);
}

TEST_F(RaveskLinkTest, WithoutAutonegotiationTheLinkWaitsForForcing)
{
    Write420C(1u << 31);  // AN disabled, restart
    clock_.Advance(link_.step_ns * 20);
    EXPECT_FALSE(link_.Up(1));
    Write420C(1u << 30);
    EXPECT_TRUE(link_.Up(1));
}

} // namespace

namespace {

class RaveskTrackerTest : public RaveskLinkTest {
protected:
    zkt::sim::RaveskTracker tracker_{space_, link_};
    // The code of a ring entry.
    u32 Entry(u32 entry)
    {
        const u32 reg = entry < 6 ? 0x4EBC : 0x4EC0 + 4 * ((entry - 6) / 8);
        const u32 shift = entry < 6 ? 4 * entry : 4 * ((entry - 6) % 8);
        return space_.Peek(1, reg) >> shift & 0xF;
    }
    u32 Pointer() { return space_.Peek(1, 0x4EBC) >> 24 & 0x1F; }
};

TEST_F(RaveskTrackerTest, RecordsTheWalkOnlyWhileEnabled)
{
    Write420C(space_.Peek(1, 0x420C) | 1u << 31);
    clock_.Advance(link_.step_ns * link_.steps);
    EXPECT_EQ(Pointer(), 0u) << "disabled: nothing recorded";
    space_.Poke(1, 0x5054, 2);
    Write420C(space_.Peek(1, 0x420C) | 1u << 31);
    clock_.Advance(link_.step_ns * link_.steps);
    ASSERT_TRUE(link_.Up(1));
    // Down (lane init), five autonegotiation states, the link up.
    const u32 expected[] = {0, 1, 1, 1, 1, 1, 15};
    ASSERT_EQ(Pointer(), std::size(expected));
    for (u32 i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(Entry(i), expected[i]) << i;
    EXPECT_EQ(space_.Peek(1, 0x5058) >> 12 & 0xF, 2u) << "two link-up waits";
}

TEST_F(RaveskTrackerTest, WrapsAroundOrStopsWhenFull)
{
    space_.Poke(1, 0x5054, 2);
    for (u32 i = 0; i < 31; ++i)
        tracker_.Record(1, i % 16);
    EXPECT_EQ(Pointer(), 1u) << "wrapped";
    EXPECT_EQ(Entry(0), 14u) << "the 31st code over the first";
    space_.Poke(1, 0x4EBC, 1u << 31);
    for (u32 i = 0; i < 40; ++i)
        tracker_.Record(1, 3);
    EXPECT_EQ(Pointer(), 30u);
    EXPECT_EQ(Entry(29), 3u);
}

// The block layout of the platform ports (device 1, the second port's copy
// at +0x4000): the restarted copy's walk lands in its own ring only.
TEST(RaveskTrackerBlocks, RecordsInTheRestartedCopy)
{
    zkt::sim::VirtualClock clock;
    zkt::sim::RaveskTeskModel space{0};
    space.DefineBlocks(1, 2);
    RaveskLinkModel link{space, clock, RaveskLinkModel::Blocks{1, 2}};
    zkt::sim::RaveskTracker tracker{space, link, 1};
    space.Poke(1, 0x5054, 2);
    space.Poke(1, 0x9054, 2);
    space.WriteField(1, 0x820C, 31, 0, space.Peek(1, 0x820C) | 1u << 31);
    clock.Advance(link.step_ns * link.steps);
    ASSERT_TRUE(link.Up(1));
    EXPECT_EQ(space.Peek(1, 0x8EBC) >> 24 & 0x1F, 7u) << "down, five autonegotiation states, up";
    EXPECT_EQ(space.Peek(1, 0x8EBC) & 0xF, 0u);
    EXPECT_EQ(space.Peek(1, 0x8EC0) & 0xF, 15u) << "entry 6: data mode";
    EXPECT_EQ(space.Peek(1, 0x4EBC), 0u) << "the first copy's ring untouched";
    EXPECT_EQ(space.Peek(0, 0x8EBC), 0u);
}

} // namespace
