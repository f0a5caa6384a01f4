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
    ExpectSweptClean(Sweep(LibrarySweepTarget(*target, GetParam().call), call, options));
}

INSTANTIATE_TEST_SUITE_P(Entries, SweepLibrarySubset, ::testing::ValuesIn(kLibrarySubset), [](const auto &info) {
    return CaseName(info.param.family, info.param.call);
});

// An entry run whole, unswept: its preparation, the call and what follows.
SweepStep WholeEntry(const SweptCall &call)
{
    return [&call](SweepFixture &f) {
        const STATUS_CODE prepared = call.prepare(f);
        const STATUS_CODE status = prepared != 0 ? prepared : call.call(f);
        if (call.after)
            call.after(f);
        return status;
    };
}

// The external loopback and the network test fail on the built-in host,
// which has no plug and no responder on its cables, and the flash-security
// test on its JQ40, whose flash is not secured; the sweep runs them on a
// host with the plug or the responder station on the function's cable, or
// with the flash secured, where they pass healthy, so that a failure the
// sweep arms is the one failure.
TEST(SweepLibraryHosts, TheirOwnHostsLetTheirEntriesPassHealthy)
{
    const LibraryTarget *target = LibraryTargetOf("gigabit");
    ASSERT_NE(target, nullptr);
    for (const char *entry : {"test 8", "test 12", "test 55"}) {
        const SweptCall call = LibraryCallNamed(*target, entry);
        ASSERT_TRUE(call.call) << entry;
        const SweepStep whole = WholeEntry(call);
        EXPECT_NE(RunUnswept(target->target, whole), 0u) << entry << " passed without what it needs";
        EXPECT_EQ(RunUnswept(LibrarySweepTarget(*target, entry), whole), 0u) << entry;
    }
    EXPECT_EQ(LibrarySweepTarget(*target, "test 3").machine, target->target.machine);
    // The secured flash is the JQ40's: another family's test 55 runs on its own host.
    const LibraryTarget *forty = LibraryTargetOf("40-gigabit");
    ASSERT_NE(forty, nullptr);
    EXPECT_EQ(LibrarySweepTarget(*forty, "test 55").machine, forty->target.machine);
}

// The switch host's flash test reads the flash through a node that has
// identified it, which only an opening in full does: opened as the other
// entries are, it answered 1 on the healthy host and was never swept.
TEST(SweepLibraryHosts, TheSwitchHostsFlashTestPassesHealthy)
{
    const LibraryTarget *target = LibraryTargetOf("switch-host");
    ASSERT_NE(target, nullptr);
    const SweptCall call = LibraryCallNamed(*target, "test 63");
    ASSERT_TRUE(call.call);
    EXPECT_EQ(RunUnswept(LibrarySweepTarget(*target, call.name), WholeEntry(call)), 0u);
}

// The 100-gigabit external loopback counts only the speeds from 10 Gb/s up:
// handed its frames at 1000 Mb/s, as the other families are, it refused to
// run (1) and was never swept. At 100 Gb/s it passes on the plug host.
TEST(SweepLibraryHosts, TheHundredGigabitExternalLoopbackRunsAtASpeedOfItsPort)
{
    const LibraryTarget *target = LibraryTargetOf("100-gigabit");
    ASSERT_NE(target, nullptr);
    const SweptCall call = LibraryCallNamed(*target, "test 8");
    ASSERT_TRUE(call.call);
    EXPECT_EQ(RunUnswept(LibrarySweepTarget(*target, call.name), WholeEntry(call)), 0u);
}

// A responder's command frame goes out from an adapter started for a test
// once it has link, on every family: as opened the node has no transmit
// running, and a frame sent at the start times out before the link is up.
TEST(SweepLibraryHosts, TheCommandFrameGoesOutHealthyOnEveryFamily)
{
    for (const LibraryTarget &target : LibraryTargets()) {
        const SweptCall call = LibraryCallNamed(target, "DorvSendCommandPacket");
        ASSERT_TRUE(call.call) << target.family;
        const SweepStep whole = WholeEntry(call);
        EXPECT_EQ(RunUnswept(LibrarySweepTarget(target, call.name), whole), 0u) << target.family;
    }
}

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
            for (const SweptCall &call : LibraryCalls(target))
                SweepNamedCalls(LibrarySweepTarget(target, call.name), {call}, &report);
        }
    WriteSweepReport(report);
}

} // namespace
} // namespace zkt::sweep
