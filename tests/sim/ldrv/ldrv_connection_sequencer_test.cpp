// The copper PHY's connection-state sequencer: the walk after a restart by
// virtual time, the state before any restart, and the settings it refuses.
#include <gtest/gtest.h>

#include <string>

#include "sim/ldrv/ldrv_connection_sequencer.h"

namespace {

using zkt::sim::LdrvConnectionSequencer;

constexpr u64 kSequencerMs = 1000000;

TEST(LdrvConnectionSequencer, WalksTheScriptFromEachRestart)
{
    LdrvConnectionSequencer sequencer;
    std::string error;
    bool handled = false;
    ASSERT_TRUE(sequencer.Configure("connection-script", "2:5,3:0.5,4:1,0", &error, &handled)) << error;
    ASSERT_TRUE(handled);
    ASSERT_TRUE(sequencer.Configure("connection-initial", "7", &error, &handled));
    EXPECT_EQ(sequencer.State(100 * kSequencerMs), 7u);
    sequencer.Restart(10 * kSequencerMs);
    const struct {
        u64 at;
        u32 state;
    } walk[] = {{10 * kSequencerMs, 2},  {15 * kSequencerMs - 1, 2}, {15 * kSequencerMs, 3},           {15 * kSequencerMs + kSequencerMs / 2, 4},
                {16 * kSequencerMs + kSequencerMs / 2, 0}, {1000 * kSequencerMs, 0}};
    for (const auto &step : walk)
        EXPECT_EQ(sequencer.State(step.at), step.state) << step.at;
    // A second restart walks it again from there.
    sequencer.Restart(2000 * kSequencerMs);
    EXPECT_EQ(sequencer.State(2000 * kSequencerMs), 2u);
    EXPECT_EQ(sequencer.Restarts(), 2u);
}

TEST(LdrvConnectionSequencer, RefusesMalformedSettings)
{
    const std::pair<const char *, const char *> refused[] = {
        {"connection-script", ""},      {"connection-script", "32"},   {"connection-script", "2:"},
        {"connection-script", "2:-1"},  {"connection-script", "x:5"},  {"connection-script", "2:5,,4"},
        {"connection-script", "2:5ms"}, {"connection-initial", "32"}, {"connection-initial", "up"},
    };
    for (const auto &[key, value] : refused) {
        LdrvConnectionSequencer sequencer;
        std::string error;
        bool handled = false;
        EXPECT_FALSE(sequencer.Configure(key, value, &error, &handled)) << key << " " << value;
        EXPECT_TRUE(handled);
        EXPECT_FALSE(error.empty());
        EXPECT_FALSE(sequencer.Active());
    }
    LdrvConnectionSequencer sequencer;
    std::string error;
    bool handled = true;
    EXPECT_FALSE(sequencer.Configure("phy", "aq", &error, &handled));
    EXPECT_FALSE(handled);
}

} // namespace
