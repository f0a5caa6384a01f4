// The Kestrolm register block: both copies in device 0, each with its own
// link walk (the second port's restart leaves the first port's link alone),
// and a port held up ignoring restarts.
#include <gtest/gtest.h>

#include "sim/core/virtual_clock.h"
#include "sim/ravesk/kestrolm_block.h"

namespace {

using zkt::sim::KestrolmBlock;

TEST(KestrolmBlockTest, EachCopyWalksItsOwnLink)
{
    zkt::sim::VirtualClock clock;
    zkt::sim::RaveskTeskModel space;
    KestrolmBlock block(space, clock);
    auto &link = block.link();
    ASSERT_TRUE(link.Up(0));
    ASSERT_TRUE(link.Up(1));
    EXPECT_EQ(space.Peek(0, 0x8200) >> 24 & 3, 3u) << "10G on the second copy";
    EXPECT_EQ(space.Peek(0, 0x4200 + KestrolmBlock::kTxFfeInUse), 0xA0A10000u);

    space.WriteField(0, 0x820C, 31, 31, 1);
    EXPECT_EQ(space.Peek(0, 0x820C) >> 31, 0u) << "the restart bit clears itself";
    EXPECT_FALSE(link.Up(1));
    EXPECT_EQ(space.Peek(0, 0x8200) >> 27 & 1, 0u);
    EXPECT_TRUE(link.Up(0));
    clock.Advance(link.step_ns * link.steps);
    EXPECT_TRUE(link.Up(1));

    // Held up: the restart bit clears, the link stays.
    link.HoldUp(0, true);
    space.WriteField(0, 0x420C, 31, 31, 1);
    EXPECT_EQ(space.Peek(0, 0x420C) >> 31, 0u);
    EXPECT_TRUE(link.Up(0));
    // Writes below the first copy and to other devices are not the blocks'.
    space.WriteField(0, 0x020C, 31, 31, 1);
    space.WriteField(1, 0x820C, 31, 31, 1);
    EXPECT_EQ(space.Peek(1, 0x820C) >> 31, 1u);
    EXPECT_TRUE(link.Up(1));
}

} // namespace
