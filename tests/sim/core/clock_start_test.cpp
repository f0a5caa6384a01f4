// Where the virtual clock starts: the texts a start is given in, the
// topology's line and the host-wide environment setting, and the device
// counters that follow it across their wraps.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "sim/brenmoor/brenmoor_model.h"
#include "sim/core/clock_start.h"
#include "sim/core/simulation.h"
#include "sim/core/virtual_clock.h"
#include "sim/gigabit/gbe_model.h"

namespace {

using namespace zkt::sim;

constexpr u64 kStartMs = 1000000ull, kStartS = 1000000000ull;

TEST(ClockStart, TextsGiveATimeOrAWrapLessItsLead)
{
    struct Case {
        const char *text;
        bool good;
        u64 start;
    };
    const Case cases[] = {
        {"1s", true, kStartS},
        {"4294966s", true, 4294966 * kStartS},
        {"us32-wrap", true, kMicrosecond32WrapNs - kStartS},
        {"us32-wrap-2500ms", true, kMicrosecond32WrapNs - 2500 * kStartMs},
        {"ms32-wrap-1s", true, kMillisecond32WrapNs - kStartS},
        {"us32-wrap-4294967296us", true, 0},         // a lead the whole way back to 0
        {"us32-wrap-4294967297us", false, 0},         // before 0
        {"us32-wrap-", false, 0},
        {"us32-wrap+1s", false, 0},
        {"us16-wrap", false, 0},
        {"5", false, 0},                              // a delay needs its unit
        {"", false, 0},
    };
    for (const Case &c : cases) {
        u64 start = 7;
        EXPECT_EQ(ParseClockStart(c.text, &start), c.good) << c.text;
        if (c.good) {
            EXPECT_EQ(start, c.start) << c.text;
        }
    }
}

// A model may schedule before its host's start is set: what it scheduled
// stays as far ahead of the new start as it was.
TEST(ClockStart, ScheduledEventsKeepTheirDistanceFromTheStart)
{
    VirtualClock clock;
    u64 ran_at = 0;
    clock.ScheduleAfter(5 * kStartMs, [&] { ran_at = clock.Peek(); });
    clock.StartAt(kMicrosecond32WrapNs - kStartMs);
    clock.Advance(4 * kStartMs);
    EXPECT_EQ(ran_at, 0u);
    clock.Advance(kStartMs);
    EXPECT_EQ(ran_at, kMicrosecond32WrapNs + 4 * kStartMs);
}

// Sets ZKT_SIM_CLOCK_START for the hosts built while it lives.
struct EnvironmentStart {
    explicit EnvironmentStart(const char *text) { setenv("ZKT_SIM_CLOCK_START", text, 1); }
    ~EnvironmentStart() { unsetenv("ZKT_SIM_CLOCK_START"); }
};

constexpr const char *kPlainFunction =
    "function 00:00.0\n  ids 0x1 0x2\n  bar 0 mem32 64K\n  model registers\n  setting fault-allocation 1@100\n";

// A host starts where its topology says, else where the environment says
// for every host, else at 1 s; the faults armed for a time count from there.
TEST(ClockStart, TheTopologyLineOverTheEnvironmentOverTheDefault)
{
    struct Case {
        const char *environment; // null: unset
        const char *line;        // null: none
        u64 start;
    };
    const Case cases[] = {
        {nullptr, nullptr, kDefaultClockStartNs},
        {"us32-wrap-2s", nullptr, kMicrosecond32WrapNs - 2 * kStartS},
        {nullptr, "clock-start ms32-wrap-3s\n", kMillisecond32WrapNs - 3 * kStartS},
        {"us32-wrap-2s", "clock-start 5s\n", 5 * kStartS},
    };
    for (const Case &c : cases) {
        unsetenv("ZKT_SIM_CLOCK_START");
        if (c.environment)
            setenv("ZKT_SIM_CLOCK_START", c.environment, 1);
        std::string error;
        Simulation *sim = InstallTopology(std::string(c.line ? c.line : "") + kPlainFunction, "t", &error);
        unsetenv("ZKT_SIM_CLOCK_START");
        ASSERT_NE(sim, nullptr) << error;
        EXPECT_EQ(sim->clock.Peek(), c.start);
        Faults &faults = sim->Function("00:00.0")->model()->injected_faults();
        EXPECT_FALSE(faults.TakeAllocation(c.start + 99 * kStartMs)) << "armed 100 ms after the start";
        EXPECT_TRUE(faults.TakeAllocation(c.start + 100 * kStartMs));
        Uninstall();
    }
}

TEST(ClockStart, BadStartsAreRefused)
{
    std::string error;
    EXPECT_EQ(InstallTopology("function 00:00.0\n  ids 0x1 0x2\n  clock-start 1s\n", "t", &error), nullptr);
    EXPECT_EQ(error, "t:3: \"clock-start\" belongs before the first \"function\" line");
    EXPECT_EQ(InstallTopology("clock-start soon\n", "t", &error), nullptr);
    EXPECT_EQ(error.rfind("t:1: \"clock-start\" needs one delay", 0), 0u) << error;
    {
        EnvironmentStart start("soon");
        EXPECT_EQ(InstallTopology(kPlainFunction, "t", &error), nullptr);
        EXPECT_EQ(error.rfind("ZKT_SIM_CLOCK_START: \"soon\"", 0), 0u) << error;
    }
    EXPECT_EQ(Current(), nullptr);
}

// The models' timer registers are the virtual time in their own units and
// width: the 40-gigabit microsecond timer and the gigabit RVM firmware's
// millisecond tick wrap to 0 where the 32 bits end.
TEST(ClockStart, DeviceTimersWrapInTheirOwnWidth)
{
    struct Case {
        const char *topology;
        u32 offset;
        const char *start;
        u64 unit_ns;
    };
    const Case cases[] = {
        {"function 00:00.0\n  ids 0x1e5a 0x4e30\n  bar 0 mem64 4M\n  model brenmoor\n", BrenmoorModel::kTimer,
         "us32-wrap-2s", 1000},
        {"function 00:00.0\n  ids 0x1e5a 0x10d3\n  bar 0 mem32 128K\n  model gigabit\n  setting rvm on\n",
         GbeRvm::kTick, "ms32-wrap-2s", kStartMs},
    };
    for (const Case &c : cases) {
        EnvironmentStart start(c.start);
        std::string error;
        Simulation *sim = InstallTopology(c.topology, "t", &error);
        ASSERT_NE(sim, nullptr) << error;
        DeviceModel &model = *sim->Function("00:00.0")->model();
        const u32 before = (u32)model.Read(0, c.offset, 4);
        EXPECT_EQ(before, (u32)(0u - (u32)(2 * kStartS / c.unit_ns))) << c.start;
        sim->clock.Advance(3 * kStartS);
        const u32 after = (u32)model.Read(0, c.offset, 4);
        EXPECT_EQ(after, (u32)(kStartS / c.unit_ns)) << c.start;
        EXPECT_EQ((u32)(after - before), (u32)(3 * kStartS / c.unit_ns)) << "the unsigned difference in 32 bits";
        Uninstall();
    }
}

} // namespace
