// The sweep over the diagnostics tool's battery: the whole sweep a developer
// runs (ZKT_SWEEP_TOOL, scripts/sweep.sh -t).
#include <gtest/gtest.h>

#include <cstdlib>

#include "sweep_harness.h"
#include "tool_calls.h"

namespace zkt::sweep {
namespace {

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
            SweepNamedCalls(target.target, ToolCalls(target), &report);
    WriteSweepReport(report);
}

} // namespace
} // namespace zkt::sweep
