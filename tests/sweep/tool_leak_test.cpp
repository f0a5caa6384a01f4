// What a failed lower operation of the tool's run once left on the heap:
// each case fails the operations of one step and holds every run to the
// heap the run without a failure leaves. (The card listing's case comes
// first: the other's runs would grow the DMA index's buckets before it.)
#include <gtest/gtest.h>

#include "sweep_harness.h"
#include "tool_calls.h"

namespace zkt::sweep {
namespace {

struct ToolLeakCase {
    const char *name;
    const char *family;
    const char *option;
    const char *within; // the step's frame
    // Up to this many of the step's operations are each failed; past it,
    // each distinct site once.
    u64 every_up_to = 0;
};

const ToolLeakCase kToolLeaks[] = {
    // A failed configuration read of the card listing's bus scan drops the
    // device it probed, so that card 5 is a 10-gigabit port, whose open
    // holds some 450 DMA blocks at once: the index of those blocks kept the
    // buckets it grew for them (2,272 bytes) after the last was given back.
    {"card_listing_scan_read", "gigabit", "/MACADDR", "< ZelScanForDevices <", 100},
    // A failed read of the external loopback's receive-unit switch: the
    // test fails, and a frame then reaches the receive ring with its check
    // sequence kept, which no run without a failure does; the simulated
    // host's check-sequence table, made on the heap for the first such
    // frame, was counted as 1,024 bytes the run left.
    {"receive_unit_read", "gigabit", "/EXTLB", "ZelSetReceiveUnit"},
};

class SweepToolLeaks : public ::testing::TestWithParam<ToolLeakCase> {};

TEST_P(SweepToolLeaks, AFailedStepLeavesNoHeapBehind)
{
    SweepOptions options;
    options.sites_within = GetParam().within;
    options.every_operation_up_to = GetParam().every_up_to;
    const SweepResult result = SweepToolOption(GetParam().family, GetParam().option, options);
    ASSERT_TRUE(result.problem.empty()) << result.problem;
    ASSERT_GE(result.runs, 1u);
    for (const SweepFinding &finding : result.findings)
        EXPECT_EQ(finding.left.find("heap bytes"), std::string::npos) << Describe(result);
}

INSTANTIATE_TEST_SUITE_P(Steps, SweepToolLeaks, ::testing::ValuesIn(kToolLeaks),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace zkt::sweep
