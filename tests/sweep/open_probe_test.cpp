// The open's claim probes under a failing lower operation, on the first
// 10-gigabit function (module 2, so that modules 0 and 1 are asked first):
// a probe answers only whether its module claims the device, so a failed
// configuration read or scratch allocation in the probe of a module that
// does not claim it leaves the open as it was, while one in the owner's
// probe that hides the device's IDs makes the open answer that no module
// claims it, and either way nothing is left behind.
#include <gtest/gtest.h>

#include "sweep_calls.h"
#include "sweep_harness.h"

namespace zkt::sweep {
namespace {

SweepResult SweepOpenWithin(const std::string &probe)
{
    const SweepTarget *target = TargetOfModule(2);
    const SweptCall *call = CallNamed("ZelInitializeAdapter");
    EXPECT_TRUE(target && call);
    if (!target || !call)
        return {};
    SweepOptions options;
    options.sites_within = probe;
    return Sweep(*target, *call, options);
}

TEST(SweepOpenProbes, AFailureInTheProbeOfAModuleThatDoesNotClaimTheDeviceLeavesTheOpenAsItWas)
{
    for (const char *probe : {"_ZelIsSupportedDeviceModule0", "_ZelIsSupportedDeviceModule1"}) {
        SCOPED_TRACE(probe);
        const SweepResult result = SweepOpenWithin(probe);
        ASSERT_TRUE(result.problem.empty()) << result.problem;
        EXPECT_GE(result.runs, 2u) << "both rounds of asking the modules";
        EXPECT_EQ(result.reached, 0u) << Describe(result);
        for (const SweepFinding &finding : result.findings) {
            EXPECT_TRUE(finding.answered_success) << Describe(result);
            EXPECT_TRUE(finding.left.empty()) << Describe(result);
            EXPECT_TRUE(finding.reopen.empty()) << Describe(result);
        }
    }
}

TEST(SweepOpenProbes, AFailureThatHidesTheDeviceFromItsOwnersProbeReachesTheCaller)
{
    const SweepResult result = SweepOpenWithin("_ZelIsSupportedDeviceModule2");
    ASSERT_TRUE(result.problem.empty()) << result.problem;
    // The identifier dword of each round and the probe's scratch blocks.
    EXPECT_GE(result.reached, 2u) << Describe(result);
    for (const SweepFinding &finding : result.findings) {
        EXPECT_TRUE(finding.left.empty()) << Describe(result);
        EXPECT_TRUE(finding.reopen.empty()) << Describe(result);
    }
}

} // namespace
} // namespace zkt::sweep
