// The sweep over the agent's commands: the short fixed subset CI runs, and
// the whole sweep a developer runs (ZKT_SWEEP_AGENT, scripts/sweep.sh -a).
#include <gtest/gtest.h>

#include <cstdlib>

#include "agent_calls.h"
#include "kept_runs.h"
#include "sweep_harness.h"

namespace zkt::sweep {
namespace {

// The lines CI sweeps whole, each failing at every site: every failure
// shows as an error line and the run leaves nothing behind.
struct AgentSubsetCase {
    const char *family;
    const char *line;
};

const AgentSubsetCase kAgentSubset[] = {
    // A range stops at the read that failed with the error line.
    {"gigabit", "RMAC 0 E:C"},
    {"gigabit", "REEP 0 E:3"},
    {"40-gigabit", "RPCIE 0 E:C"},
    // The firmware register read and write: the admin-queue object's status
    // text is the only error line these commands show for a failed send.
    {"40-gigabit", "ADMINQ READ 0"},
    {"40-gigabit", "ADMINQ WRITE 16 5"},
};

class SweepAgentSubset : public ::testing::TestWithParam<AgentSubsetCase> {};

TEST_P(SweepAgentSubset, EveryFailureShowsAnErrorLineAndLeavesNothing)
{
    const AgentTarget *target = AgentTargetOf(GetParam().family);
    ASSERT_NE(target, nullptr);
    const SweptCall call = AgentCallNamed(*target, GetParam().line);
    ASSERT_TRUE(call.call);
    ExpectSweptClean(Sweep(target->target, call));
}

INSTANTIATE_TEST_SUITE_P(Lines, SweepAgentSubset, ::testing::ValuesIn(kAgentSubset), [](const auto &info) {
    return CaseName(info.param.family, info.param.line);
});

// The health search reads on past an event it drops: each failure of the
// reads after the first, the queue found empty where an event was announced
// among them, reaches the caller (the one tail write kept is named).
TEST(SweepAgentObjects, HealthSearchBehindALogEventAnswersEveryFailure)
{
    const AgentTarget *target = AgentTargetOf("100-gigabit");
    ASSERT_NE(target, nullptr);
    const SweptCall call = AgentCallNamed(*target, "SharedAQ GetHealthEvents behind a log event");
    ASSERT_TRUE(call.call);
    const KeptCatalogue &catalogue = SweepKeptCatalogue();
    ASSERT_TRUE(catalogue.problems.empty());
    SweepOptions options;
    options.kept = &catalogue;
    ExpectSweptClean(Sweep(target->target, call, options));
}

// Lines that show an error are told from those that show a value.
TEST(SweepAgentLines, ErrorLinesAreToldFromCounterNames)
{
    EXPECT_TRUE(IsErrorLine("Error: IO Failure Status -932544510, 0xc86a8002"));
    EXPECT_TRUE(IsErrorLine("ERROR: ADD ADAPTER FAILED. NO ADAPTER INITIALIZED."));
    EXPECT_TRUE(IsErrorLine("AQ Command Failed"));
    EXPECT_TRUE(IsErrorLine("Error! AQ: Bad opcode!"));
    EXPECT_FALSE(IsErrorLine("Transmit Errors: 0000000000000000X 0000000000000000d"));
    EXPECT_FALSE(IsErrorLine("TCP_SEG_CONTEXT_TX_FAIL: 0000000000000000X"));
    EXPECT_FALSE(IsErrorLine("CRC ERROR: 0000000000000000X"));
    EXPECT_FALSE(IsErrorLine("RECEIVE_ERROR_PACKETS_COUNT:0000000000000000X"));
    EXPECT_TRUE(IsErrorLine("Error: Not Implemented Status -932577277, 0xc86a0003"));
    EXPECT_TRUE(IsErrorLine("    \"CM1\":\"ERR\","));
    EXPECT_FALSE(IsErrorLine("    \"PCS-TYPE\":\"KR\","));
    EXPECT_FALSE(IsErrorLine("LINK:DOWN"));
}

// The whole sweep: ZKT_SWEEP_AGENT names the families ("all", or names such
// as "gigabit,40-gigabit"), ZKT_SWEEP_CALLS narrows the lines ("RMAC 0
// E:C,STATUS"); the list goes to standard output and to ZKT_SWEEP_REPORT
// when set.
TEST(SweepAgentAll, ListsWhatFallsShort)
{
    const char *families = getenv("ZKT_SWEEP_AGENT");
    if (!families || !*families)
        GTEST_SKIP() << "the agent's sweep runs with ZKT_SWEEP_AGENT set (scripts/sweep.sh -a)";
    std::string report;
    for (const AgentTarget &target : AgentTargets())
        if (ListNames(families, target.family))
            SweepNamedCalls(target.target, AgentCalls(target), &report);
    WriteSweepReport(report);
}

} // namespace
} // namespace zkt::sweep
