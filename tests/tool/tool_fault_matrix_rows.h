// A row of a tool fault matrix (one test option with the fault it exists to
// find) and the check every row makes: on the healthy port the option
// passes, having judged at least one item as its screen or debug log shows;
// with the fault armed it fails with the option's exit code.
#ifndef ZKT_TESTS_TOOL_TOOL_FAULT_MATRIX_ROWS_H
#define ZKT_TESTS_TOOL_TOOL_FAULT_MATRIX_ROWS_H

#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "faulted_host_run.h"

namespace zkt::test {

struct ToolFaultRow {
    const char *name;     // the row's test name: family and option
    const char *location; // the function on the built-in host
    const char *words;    // the option (and its words)
    const char *finds;    // the fault the test exists to find
    std::vector<std::string> healthy; // settings a healthy run needs (a loopback plug)
    std::vector<std::string> fault;   // the settings that arm the fault (added to the healthy ones)
    const char *line;     // the test's screen line, "%s" its outcome
    int code;             // the exit code of its failure
    const char *judged;   // what a healthy run's screen or debug log shows it judged (a regular expression)
};

// A failing row names itself, not its bytes.
inline void PrintTo(const ToolFaultRow &row, std::ostream *out)
{
    *out << row.name;
}

inline std::string ToolFaultLine(const ToolFaultRow &row, const char *outcome)
{
    std::string line = row.line;
    line.replace(line.find("%s"), 2, outcome);
    return line;
}

inline void ExpectPassesHealthyAndFailsItsFault(const ToolFaultRow &row)
{
    SCOPED_TRACE(std::string(row.words) + ": " + row.finds);
    const FaultedHostRun healthy = RunToolWithSettings(row.location, row.healthy, row.words);
    EXPECT_EQ(healthy.status, 0) << healthy.screen;
    EXPECT_NE(healthy.screen.find(ToolFaultLine(row, "PASSED")), std::string::npos) << healthy.screen;
    EXPECT_TRUE(std::regex_search(healthy.screen + healthy.debug, std::regex(row.judged)))
        << "the pass judged nothing: no \"" << row.judged << "\"";

    std::vector<std::string> faulted = row.healthy;
    faulted.insert(faulted.end(), row.fault.begin(), row.fault.end());
    const FaultedHostRun broken = RunToolWithSettings(row.location, faulted, row.words);
    EXPECT_EQ(broken.status, row.code) << broken.screen;
    EXPECT_NE(broken.screen.find(ToolFaultLine(row, "FAILED")), std::string::npos) << broken.screen;
}

} // namespace zkt::test

#endif
