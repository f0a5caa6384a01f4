// One run of tova64e on the built-in simulated host (or a named machine) with
// settings (faults among them) added to one of its functions through a
// topology file that starts from that machine: the screen output, the exit status and
// the library's debug log (/DEBUGLOG), from which a test reads what the
// diagnostic judged. The fault-matrix tests run one test option a run.
#ifndef ZKT_TESTS_TOOL_FAULTED_HOST_RUN_H
#define ZKT_TESTS_TOOL_FAULTED_HOST_RUN_H

#include <fstream>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/nvm_images.h"
#include "tests/support/test_paths.h"
#include "tool_test_support.h"

namespace zkt::test {

struct FaultedHostRun {
    int status = -1;
    std::string screen;
    std::string debug; // TOVADBG.LOG
};

// The debug masks of the log: the tests' progress and results (0x100000),
// the link checks (0x2000) and the rest of the library's flow lines.
inline constexpr const char *kFaultedRunDebugMask = "/DEBUGLOG=0x1FF000";

// `tova64e <words> /LOGFILE=OFF /DEBUGLOG=...` with `settings` (one setting
// line each, "{dir}" standing for the run's scratch folder, which holds the
// NVM images of WriteNvmImages) on the function at `location` of the
// built-in host, or of the named machine given. A responder station's line
// ("responder <cable> ...") among them goes in as the host line it is, and a
// "function <location>" line moves the settings after it to that function.
inline FaultedHostRun RunToolWithSettings(const std::string &location, const std::vector<std::string> &settings,
                                          const std::string &words, const std::string &machine = "default")
{
    ScratchDir scratch;
    const std::string dir = scratch.path().string();
    WriteNvmImages(dir);
    std::string topology = "machine " + machine + "\nfunction " + location + "\n";
    for (std::string line : settings) {
        for (size_t at = line.find("{dir}"); at != std::string::npos; at = line.find("{dir}"))
            line.replace(at, 5, dir);
        const bool host_line = line.rfind("responder ", 0) == 0 || line.rfind("function ", 0) == 0;
        topology += (host_line ? "" : "  setting ") + line + "\n";
    }
    std::ofstream(scratch.file("host.topology")) << topology;
    std::vector<std::string> argv = {"/usr/bin/env", "-C", dir, "ZKT_SIMULATION=" + scratch.file("host.topology"),
                                     std::string(ZKT_BINARY_DIR) + "/bin/tova64e"};
    std::istringstream in(words);
    for (std::string word; in >> word;)
        argv.push_back(word);
    argv.push_back("/LOGFILE=OFF");
    argv.push_back(kFaultedRunDebugMask);
    FaultedHostRun run;
    run.status = RunProgram(argv, &run.screen);
    std::ifstream log(scratch.file("TOVADBG.LOG"));
    run.debug.assign(std::istreambuf_iterator<char>(log), {});
    return run;
}

// One row of a fault matrix: a test option with the fault it exists to find.
struct ToolFaultRow {
    const char *name;                 // the row's test name: port and option
    const char *location;             // the function on the host
    const char *words;                // the option (and its words)
    const char *finds;                // the fault the test exists to find
    std::vector<std::string> healthy; // settings a healthy run needs (a loopback plug)
    std::vector<std::string> fault;   // the settings that arm the fault (added to the healthy ones)
    const char *line;                 // the test's screen line, "%s" its outcome
    int code;                         // the exit code of its failure
    const char *judged;               // what a healthy run's screen or debug log shows it judged (a regular expression)
    const char *passed = "PASSED";    // the line's outcome on a pass
};

// The network test's rows of a port: a responder station on the port's
// cable (its host line beside the port's settings) answers on the healthy
// run, and its faults replace it: none answering, then every 100th echo
// lost. A pass has compared the echoes.
#define TOOL_NWTEST_ROWS(port, location, card)                                                                        \
    {port "_NWTEST_NoResponder", location, card " /NWTEST", "no responder answering on the cable",                   \
     {"cable station", "responder station"}, {"responder station silent"}, " -%s\n", 10,                              \
     "Verification Success: [1-9]"},                                                                                   \
    {port "_NWTEST_EchoesLost", location, card " /NWTEST", "every 100th echo lost on the way back",                   \
     {"cable station", "responder station"}, {"responder station drop-every 100"}, " -%s\n", 10,                      \
     "Verification Success: [1-9]"}

// The peer sender/responder test's rows of two ports on one cable (`pair`,
// the cards' numbers; `cabled`, the settings that join them where the
// machine does not): the frames of the port the last settings are on all
// lost, then every one corrupted on its way. A pass has made its round trips
// at a speed of the peer test's table (`judged`, its index's line).
#define TOOL_SENDRESP_ROWS(port, location, pair, cabled, judged)                                                     \
    {port "_SENDRESP_Lost", location, "/SENDRESP " pair, "every frame one port sends lost", cabled, {"drop-every 1"}, \
     "%s", 17, judged, "PASSED!"},                                                                                     \
    {port "_SENDRESP_Corrupted", location, "/SENDRESP " pair, "every frame corrupted on its way", cabled,            \
     {"corrupt-every 1:60"}, "%s", 17, judged, "PASSED!"}
// A speed's round trips ended well, by its index in the peer test's speed
// table: "1" is 100 Mb/s, "2" 1 Gb/s, "5" 10 Gb/s.
#define TOOL_PEER_ROUND_TRIPS(index) "Pass " index " of DorvTestDualAdapterSenderResponder returned code 0x00000000"

// A loopback option's two rows of a port: its frames lost (`lost`, said by
// `finds`) and one frame corrupted (`corrupted`); a pass has compared
// looped frames.
#define TOOL_LOOPBACK_ROWS(port, location, card, option, line, code, finds, lost, corrupted)                          \
    {port "_" option "_Lost", location, card " /" option, finds, {}, {lost}, line, code,                             \
     "Verification Success: [1-9]"},                                                                                   \
    {port "_" option "_Corrupted", location, card " /" option, "a looped frame corrupted in its payload", {},         \
     {corrupted}, line, code, "Verification Success: [1-9]"}

// A failing row names itself, not its bytes.
inline void PrintTo(const ToolFaultRow &row, std::ostream *out)
{
    *out << row.name;
}

inline std::string OutcomeLine(const ToolFaultRow &row, const char *outcome)
{
    std::string line = row.line;
    line.replace(line.find("%s"), 2, outcome);
    return line;
}

// Runs the row's option twice, alone: on the healthy port it passes, having
// judged an item; with the fault armed it fails with the row's exit code.
inline void ExpectPassesHealthyAndFailsItsFault(const ToolFaultRow &row, const std::string &machine = "default")
{
    SCOPED_TRACE(std::string(row.words) + ": " + row.finds);
    const FaultedHostRun healthy = RunToolWithSettings(row.location, row.healthy, row.words, machine);
    EXPECT_EQ(healthy.status, 0) << healthy.screen;
    EXPECT_NE(healthy.screen.find(OutcomeLine(row, row.passed)), std::string::npos) << healthy.screen;
    EXPECT_TRUE(std::regex_search(healthy.screen + healthy.debug, std::regex(row.judged)))
        << "the pass judged nothing: no \"" << row.judged << "\"";

    std::vector<std::string> faulted = row.healthy;
    faulted.insert(faulted.end(), row.fault.begin(), row.fault.end());
    const FaultedHostRun broken = RunToolWithSettings(row.location, faulted, row.words, machine);
    EXPECT_EQ(broken.status, row.code) << broken.screen;
    EXPECT_NE(broken.screen.find(OutcomeLine(row, "FAILED")), std::string::npos) << broken.screen;
}

// Runs the options a family's list leaves out, together: each answers its
// UNSUPPORTED line, none passes, and the run ends with exit 0.
inline void ExpectUnsupported(const std::string &location, const std::string &words, const std::string &machine,
                              const std::vector<std::string> &lines)
{
    const FaultedHostRun run = RunToolWithSettings(location, {}, words, machine);
    EXPECT_EQ(run.status, 0) << run.screen;
    for (const std::string &line : lines)
        EXPECT_NE(run.screen.find(line + "...UNSUPPORTED"), std::string::npos) << line << "\n" << run.screen;
    EXPECT_EQ(run.screen.find("PASSED"), std::string::npos) << run.screen;
}

} // namespace zkt::test

#endif
