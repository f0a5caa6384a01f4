// The tool's run with no words on the built-in simulated host, made once per
// test process: the default battery (registers, EEPROM, FIFO, internal
// loopback) on every card is the longest run of the tool's tests, so the
// suites that read its results share the one run instead of each starting
// it again. Also each card's part of a run's output.
#ifndef ZKT_TESTS_TOOL_DEFAULT_RUN_H
#define ZKT_TESTS_TOOL_DEFAULT_RUN_H

#include <cstdio>
#include <map>
#include <sstream>
#include <string>

#include "tests/support/test_paths.h"
#include "tool_test_support.h"

namespace zkt::test {

struct ProgramRun {
    int status = -1;
    std::string output;
};

// `tova64e` with no words in a scratch folder, run the first time it is asked
// for.
inline const ProgramRun &DefaultRun()
{
    static const ProgramRun run = [] {
        ProgramRun made;
        ScratchDir scratch;
        made.status = RunProgram({"/usr/bin/env", "-C", scratch.path().string(), "ZKT_SIMULATION=default",
                                  std::string(ZKT_BINARY_DIR) + "/bin/tova64e"},
                                 &made.output);
        return made;
    }();
    return run;
}

// Each card's lines by its number, from its "Card n:" line up to the
// "Testing completed." that ends its tests.
inline std::map<int, std::string> CardParts(const std::string &output)
{
    std::map<int, std::string> parts;
    std::istringstream in(output);
    std::string line;
    int current = 0;
    while (std::getline(in, line)) {
        int number = 0;
        if (sscanf(line.c_str(), "Card %d:", &number) == 1)
            current = number;
        if (current == 0)
            continue;
        parts[current] += line + "\n";
        if (line.rfind("Testing completed.", 0) == 0)
            current = 0;
    }
    return parts;
}

} // namespace zkt::test

#endif
