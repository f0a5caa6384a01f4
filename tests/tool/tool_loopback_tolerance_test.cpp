// How many lost frames each family's loopback options let pass, on the
// built-in host: each row runs one option with the most lost frames it
// tolerates (it passes) and with one more, or a loss that goes on (it fails
// with the option's exit code). The reasons are in docs/tool.md's table of
// what the loopback tests tolerate.
#include <string>
#include <vector>

#include "faulted_host_run.h"

namespace zkt::test {
namespace loopback_tolerance {

struct ToleranceRow {
    const char *name;
    const char *location;
    const char *words;
    const char *line; // the test's screen line, "%s" its outcome
    int code;
    std::vector<std::string> tolerated; // settings the test passes with
    std::vector<std::string> too_many;  // settings it fails with
};

void PrintTo(const ToleranceRow &row, std::ostream *out)
{
    *out << row.name;
}

constexpr const char *kOzuk = "0004:01:00.0";
constexpr const char *kBrenmoor = "0005:01:00.0";
constexpr const char *kWq70 = "0002:00:01.0";

// Ten frames lost apart from each other in the 5000 the 40- and 100-gigabit
// loop sends: it restarts after each and sends the frame again; its restart
// limit comes from the 50000 frames asked (one restart per 5000), so the
// eleventh lost frame fails it.
std::vector<std::string> LostFrames(int count)
{
    std::vector<std::string> lines;
    for (int i = 0; i < count; i++)
        lines.push_back("lose-frame " + std::to_string(100 + 450 * i));
    return lines;
}

std::string Line(const ToleranceRow &row, const char *outcome)
{
    std::string line = row.line;
    line.replace(line.find("%s"), 2, outcome);
    return line;
}

const ToleranceRow kRows[] = {
    {"A4Q2_LB", kBrenmoor, "/CARD=12 /LB", "Internal Loopback Test...%s", 19, LostFrames(10), LostFrames(11)},
    {"A4Q2_MACLB", kBrenmoor, "/CARD=12 /MACLB", "Mac Loopback Test...%s", 7, LostFrames(10), LostFrames(11)},
    {"OKLC_LB", kOzuk, "/CARD=10 /LB", "Internal Loopback Test...%s", 19, LostFrames(10), LostFrames(11)},
    {"OKLC_MACLB", kOzuk, "/CARD=10 /MACLB", "Mac Loopback Test...%s", 7, LostFrames(10), LostFrames(11)},
    // Two in a row: the restart brought nothing back.
    {"A4Q2_LB_InARow", kBrenmoor, "/CARD=12 /LB", "Internal Loopback Test...%s", 19, {"lose-frame 3"},
     {"lose-frame 3", "lose-frame 4"}},
    // The 10-gigabit MAC and PHY loops restart and send the frame again,
    // so one lost frame passes; a loss that goes on outlasts the restarts.
    {"WQ70_MACLB", kWq70, "/CARD=9 /MACLB", "Mac Loopback Test...%s", 7, {"drop-frame 30000"},
     {"loopback-drop-every 1"}},
    {"WQ70_PHYLB", kWq70, "/CARD=9 /PHYLB", "Phy Loopback Test...%s", 8, {"drop-frame 100"},
     {"loopback-drop-every 1"}},
};

class ToolLoopbackTolerance : public ::testing::TestWithParam<ToleranceRow> {};

TEST_P(ToolLoopbackTolerance, PassesWhatItToleratesAndFailsOneMore)
{
    const ToleranceRow &row = GetParam();
    const FaultedHostRun tolerated = RunToolWithSettings(row.location, row.tolerated, row.words);
    EXPECT_EQ(tolerated.status, 0) << tolerated.screen;
    EXPECT_NE(tolerated.screen.find(Line(row, "PASSED")), std::string::npos) << tolerated.screen;
    const FaultedHostRun failed = RunToolWithSettings(row.location, row.too_many, row.words);
    EXPECT_EQ(failed.status, row.code) << failed.screen;
    EXPECT_NE(failed.screen.find(Line(row, "FAILED")), std::string::npos) << failed.screen;
}

INSTANTIATE_TEST_SUITE_P(Rows, ToolLoopbackTolerance, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<ToleranceRow> &info) { return std::string(info.param.name); });

} // namespace loopback_tolerance
} // namespace zkt::test
