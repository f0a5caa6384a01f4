// The simulated Ravesk link on the virtual clock: a restart takes the link
// down, walks the autonegotiation states and brings the link back; a later
// restart starts the walk again; without autonegotiation the link stays
// down until forced.
#include <gtest/gtest.h>

#include <vector>

#include "sim/core/virtual_clock.h"
#include "sim/ravesk/ravesk_link.h"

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
