// The program tova64e in a pseudo-terminal (through python3-pexpect), and
// the program's start when the OS layer cannot start.
#include <unistd.h>

#include <fstream>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/test_paths.h"
#include "tool_test_support.h"

namespace zkt::test {
namespace {

TEST(ToolProgram, UserSessionInAPseudoTerminal)
{
    ScratchDir scratch;
    std::ofstream(scratch.file("host.txt")) << ThreeGigabitTopology();
    std::string output;
    const int status = RunProgram({"/usr/bin/python3", std::string(ZKT_SOURCE_DIR) + "/tests/tool/tova_pty.py",
                                   std::string(ZKT_BINARY_DIR) + "/bin/tova64e", scratch.file("host.txt"),
                                   scratch.path().string()},
                                  &output);
    EXPECT_EQ(status, 0) << output;
}

// A start that fails is not a clean pass: the wrong machine or a user
// without rights ends with 1, the wrong-system code, instead of 0.
TEST(ToolProgram, OsLayerThatCannotStartEndsWithOne)
{
    struct StartCase {
        const char *machine;
        unsigned user;
    };
    for (const StartCase &c : {StartCase{"aarch64", 0}, StartCase{"x86_64", 1000}}) {
        SCOPED_TRACE(c.machine);
        zkt::sim::Simulation &simulation = zkt::sim::InstallPlaceholderHost();
        simulation.kernel.identity.machine = c.machine;
        simulation.kernel.user_id = c.user;
        std::string name = "tova64e";
        char *argv[] = {name.data(), nullptr};
        ::testing::internal::CaptureStdout();
        const u32 code = TovaProgramMain(1, argv);
        ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(code, 1u);
        zkt::sim::Uninstall();
    }
}

// Whatever a run throws ends the program with a message and 1, as a run
// that stops on a failure does, never with an abort.
TEST(ToolProgram, RunThatThrowsEndsWithItsMessageAndOne)
{
    struct Case {
        u32 (*run)(int, char **);
        u32 code;
        const char *message;
    };
    const Case cases[] = {
        {[](int, char **) -> u32 { return 25; }, 25, ""},
        {[](int, char **) -> u32 { throw std::out_of_range("stoul"); }, 1, "Error: the run stopped: stoul\n"},
        {[](int, char **) -> u32 { throw std::bad_alloc(); }, 1, "Error: not enough memory to go on with the run\n"},
        {[](int, char **) -> u32 { throw 7; }, 1, "Error: the run stopped\n"},
    };
    std::string name = "tova64e";
    char *argv[] = {name.data(), nullptr};
    for (const Case &c : cases) {
        ::testing::internal::CaptureStdout();
        const u32 code = TovaGuardedRun(c.run, 1, argv);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.message);
        EXPECT_EQ(code, c.code);
    }
}

} // namespace
} // namespace zkt::test
