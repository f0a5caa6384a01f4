// The sweep over the diagnostics library: the short fixed subset CI runs,
// and the whole sweep a developer runs (ZKT_SWEEP_LIBRARY, scripts/sweep.sh -l).
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>

#include "library_calls.h"
#include "sweep_harness.h"

namespace zkt::sweep {
namespace {

// The entries CI sweeps, each failing at every site of one step of the
// test (the frame named): every failure reaches the verdict and the run
// leaves nothing behind.
struct LibrarySubsetCase {
    const char *family;
    const char *call;
    const char *within; // the step's frame; empty for every operation
};

const LibrarySubsetCase kLibrarySubset[] = {
    // The register test's read of the control word it sets the reset bit in:
    // a failed read once went on to a pass.
    {"gigabit", "test 3", "ZelReadMacRegister32 < _DorvKZV15TestAdapterRegisters"},
};

class SweepLibrarySubset : public ::testing::TestWithParam<LibrarySubsetCase> {};

TEST_P(SweepLibrarySubset, EveryFailureReachesTheVerdictAndLeavesNothing)
{
    const LibraryTarget *target = LibraryTargetOf(GetParam().family);
    ASSERT_NE(target, nullptr);
    const SweptCall call = LibraryCallNamed(*target, GetParam().call);
    ASSERT_TRUE(call.call);
    SweepOptions options;
    options.sites_within = GetParam().within;
    ExpectSweptClean(Sweep(target->target, call, options));
}

INSTANTIATE_TEST_SUITE_P(Entries, SweepLibrarySubset, ::testing::ValuesIn(kLibrarySubset), [](const auto &info) {
    return CaseName(info.param.family, info.param.call);
});

// The whole sweep: ZKT_SWEEP_LIBRARY names the families ("all", or names
// such as "gigabit,10-gigabit"), ZKT_SWEEP_CALLS narrows the entries
// ("test 3,DorvReleaseAdapter"); the list goes to standard output and to
// ZKT_SWEEP_REPORT when set.
TEST(SweepLibraryAll, ListsWhatFallsShort)
{
    const char *families = getenv("ZKT_SWEEP_LIBRARY");
    if (!families || !*families)
        GTEST_SKIP() << "the library's sweep runs with ZKT_SWEEP_LIBRARY set (scripts/sweep.sh -l)";
    std::string report;
    for (const LibraryTarget &target : LibraryTargets())
        if (ListNames(families, target.family)) {
            const std::string listed = ListedTestsLine(target);
            std::cout << listed << std::flush;
            report += listed;
            SweepNamedCalls(target.target, LibraryCalls(target), &report);
        }
    WriteSweepReport(report);
}

} // namespace
} // namespace zkt::sweep
