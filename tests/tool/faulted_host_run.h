// One run of tova64e on the built-in simulated host with settings (faults
// among them) added to one of its functions through a topology file that
// starts from the built-in machine: the screen output, the exit status and
// the library's debug log (/DEBUGLOG), from which a test reads what the
// diagnostic judged. The fault-matrix tests run one test option a run.
#ifndef ZKT_TESTS_TOOL_FAULTED_HOST_RUN_H
#define ZKT_TESTS_TOOL_FAULTED_HOST_RUN_H

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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

// A 2048-byte EEPROM image of zero words, whose checksum does not hold,
// written beside the topology as blank.eeprom; a setting names it with
// "{dir}/blank.eeprom".
inline void WriteBlankEeprom(const std::string &path)
{
    std::ofstream(path, std::ios::binary) << std::string(2048, '\0');
}

// `tova64e <words> /LOGFILE=OFF /DEBUGLOG=...` with `settings` (one setting
// line each, "{dir}" standing for the run's scratch folder) on the built-in
// host's function at `location`.
inline FaultedHostRun RunToolWithSettings(const std::string &location, const std::vector<std::string> &settings,
                                          const std::string &words)
{
    ScratchDir scratch;
    const std::string dir = scratch.path().string();
    WriteBlankEeprom(scratch.file("blank.eeprom"));
    std::string topology = "machine default\nfunction " + location + "\n";
    for (std::string line : settings) {
        for (size_t at = line.find("{dir}"); at != std::string::npos; at = line.find("{dir}"))
            line.replace(at, 5, dir);
        topology += "  setting " + line + "\n";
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

} // namespace zkt::test

#endif
