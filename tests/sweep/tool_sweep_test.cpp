// The sweep over the diagnostics tool's battery: the short fixed subset CI
// runs, and the whole sweep a developer runs (ZKT_SWEEP_TOOL,
// scripts/sweep.sh -t).
#include <gtest/gtest.h>

#include <cstdlib>

#include "sweep_harness.h"
#include "tool_calls.h"

namespace zkt::sweep {
namespace {

// The options CI sweeps, each failing at every site of one step (the frame
// named): every failure ends in the test's failure line and exit code, the
// run leaving nothing behind.
struct ToolSubsetCase {
    const char *family;
    const char *option;
    const char *within; // the step's frame
};

const ToolSubsetCase kToolSubset[] = {
    // The EEPROM test's word reads: a failed read is a failed test, not a
    // word of zeros in the checksum.
    {"gigabit", "/EEPROM", "(in _DorvKzq6xTestEeprom) (from ZelReadEeprom16)"},
};

class SweepToolSubset : public ::testing::TestWithParam<ToolSubsetCase> {};

TEST_P(SweepToolSubset, EveryFailureEndsInTheFailureCodeAndLeavesNothing)
{
    const ToolTarget *target = ToolTargetOf(GetParam().family);
    ASSERT_NE(target, nullptr);
    const SweptCall call = ToolCallNamed(*target, GetParam().option);
    ASSERT_TRUE(call.call);
    SweepOptions options;
    options.sites_within = GetParam().within;
    ExpectSweptClean(Sweep(ToolSweepTarget(*target, GetParam().option), call, options));
}

INSTANTIATE_TEST_SUITE_P(Options, SweepToolSubset, ::testing::ValuesIn(kToolSubset), [](const auto &info) {
    return CaseName(info.param.family, info.param.option);
});

// The external loopback and the network test fail on the built-in host,
// which has no plug and no responder on its cables; the sweep runs them on
// a host with the plug or the responder station on the card's cable, where
// they pass healthy, so that a failure the sweep arms is the one failure.
TEST(SweepToolHosts, ThePlugAndTheResponderLetTheirTestsPassHealthy)
{
    const ToolTarget *target = ToolTargetOf("gigabit");
    ASSERT_NE(target, nullptr);
    for (const char *option : {"/EXTLB", "/NWTEST"}) {
        const SweptCall call = ToolCallNamed(*target, option);
        ASSERT_TRUE(call.call) << option;
        EXPECT_NE(RunUnswept(target->target, call.call), 0u) << option << " passed without what it needs";
        EXPECT_EQ(RunUnswept(ToolSweepTarget(*target, option), call.call), 0u) << option;
    }
    EXPECT_EQ(ToolSweepTarget(*target, "/REGS").machine, target->target.machine);
}

// The gigabit FIFO test over its 60 KiB makes a million operations, more
// than the sweep keeps the sites of, so that its later steps would never
// fail; on its sweep's host, with smaller buffers, it still passes and all
// of its operations come inside the sites kept.
TEST(SweepToolHosts, TheGigabitFifoTestFitsInsideTheSitesKept)
{
    const ToolTarget *target = ToolTargetOf("gigabit");
    ASSERT_NE(target, nullptr);
    const SweptCall call = ToolCallNamed(*target, "/FIFOS");
    ASSERT_TRUE(call.call);
    u64 operations = 0;
    const SweepStep counted = [&](SweepFixture &fixture) {
        zkt::sim::OperationFaults::Count();
        const STATUS_CODE status = call.call(fixture);
        zkt::sim::OperationFaults::Stop();
        operations = zkt::sim::OperationFaults::CountedOfAll();
        return status;
    };
    EXPECT_EQ(RunUnswept(ToolSweepTarget(*target, "/FIFOS"), counted), 0u);
    EXPECT_GT(operations, 20000u) << "the patterns went through the buffers";
    EXPECT_LT(operations, zkt::sim::OperationFaults::kMaxSites);
    EXPECT_EQ(RunUnswept(target->target, counted), 0u);
    EXPECT_GT(operations, zkt::sim::OperationFaults::kMaxSites) << "the built-in host's buffers are the larger";
}

// The whole sweep: ZKT_SWEEP_TOOL names the families ("all", or names such
// as "gigabit,40-gigabit"), ZKT_SWEEP_CALLS narrows the options
// ("/REGS,/LB"); the list goes to standard output and to ZKT_SWEEP_REPORT
// when set.
TEST(SweepToolAll, ListsWhatFallsShort)
{
    const char *families = getenv("ZKT_SWEEP_TOOL");
    if (!families || !*families)
        GTEST_SKIP() << "the tool's sweep runs with ZKT_SWEEP_TOOL set (scripts/sweep.sh -t)";
    std::string report;
    for (const ToolTarget &target : ToolTargets())
        if (ListNames(families, target.family))
            for (const SweptCall &call : ToolCalls(target))
                SweepNamedCalls(ToolSweepTarget(target, call.name), {call}, &report);
    WriteSweepReport(report);
}

} // namespace
} // namespace zkt::sweep
