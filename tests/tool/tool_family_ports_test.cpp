// The program tova64e on the 100-megabit machine and on a first 10-gigabit
// port of a topology file: the families' own register, EEPROM and interrupt
// tests and their loopback pass on every card; the tests these families do
// not offer answer UNSUPPORTED.
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/test_paths.h"
#include "tool_test_support.h"

namespace zkt::test {
namespace {

// Runs tova64e to its end and returns what RunProgram captured, with the exit status in *status,
// which must not be null. The simulation argument is either a machine's name or the path of a
// topology file.
std::string Tool(const ScratchDir &scratch, const std::string &simulation, const std::vector<std::string> &words,
                 int *status)
{
    // env sets the working directory and the variable for the child alone, so the test process
    // keeps its own.
    std::vector<std::string> argv = {"/usr/bin/env", "-C", scratch.path().string(), "ZKT_SIMULATION=" + simulation,
                                     std::string(ZKT_BINARY_DIR) + "/bin/tova64e", "/LOGFILE=OFF"};
    argv.insert(argv.end(), words.begin(), words.end());
    std::string output;
    *status = RunProgram(argv, &output);
    return output;
}

// Counts substring hits, not whole lines. The search resumes one character after each hit, so
// overlapping ones count too: "aa" is found twice in "aaa".
size_t Count(const std::string &text, const std::string &line)
{
    size_t n = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
        n++;
    return n;
}

TEST(ToolFamilyPorts, HundredMegabitMachine)
{
    ScratchDir scratch;
    int status = -1;
    const std::string output = Tool(scratch, "kzq7x", {"/REGS", "/EEPROM", "/IRQ", "/FIFOS", "/LB", "/LINK", "/TDR"},
                                    &status);
    EXPECT_EQ(status, 0) << output;
    // No /CARD word narrows the run, so each line is due once per card; the exact 3 catches a
    // skipped card as well as a repeated test. UNSUPPORTED answers leave the exit status at 0.
    for (const char *line : {"Device Registers...PASSED", "EEPROM Test...PASSED", "Interrupt Test...PASSED",
                             "Internal (Extended) Loopback Test...PASSED", "Link Test...PASSED",
                             "FIFO Test...UNSUPPORTED", "TDR Test...UNSUPPORTED"})
        EXPECT_EQ(Count(output, line), 3u) << line << "\n" << output;
    EXPECT_EQ(output.find("FAILED"), std::string::npos) << output;
}

TEST(ToolFamilyPorts, FirstTenGigabitPort)
{
    ScratchDir scratch;
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the tool starts.
    std::ofstream(scratch.file("kzv5x.topology"))
        << "function 0006:00:00.0\n  ids 0x1E5A 0x7B11 0x1E5A 0x0001\n  class 0x020000\n"
           "  bar 0 mem32 128K\n  bar 1 mem32 512K\n  bar 2 io 8\n  model kzv5x\n";
    int status = -1;
    const std::string output = Tool(scratch, scratch.file("kzv5x.topology"),
                                    {"/REGS", "/EEPROM", "/IRQ", "/FIFOS", "/LB", "/LINK"}, &status);
    EXPECT_EQ(status, 0) << output;
    // One function in the topology gives one of each line. The loopback label here lacks the
    // "(Extended)" of the 100-megabit cards, and neither label contains the other.
    for (const char *line : {"Device Registers...PASSED", "EEPROM Test...PASSED", "Interrupt Test...PASSED",
                             "Internal Loopback Test...PASSED", "Link Test...PASSED", "FIFO Test...UNSUPPORTED"})
        EXPECT_EQ(Count(output, line), 1u) << line << "\n" << output;
    // Catches a failure printed under a label the list above does not name.
    EXPECT_EQ(output.find("FAILED"), std::string::npos) << output;
}

} // namespace
} // namespace zkt::test
