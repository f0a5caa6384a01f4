// The program tova64e in a pseudo-terminal (through python3-pexpect), and
// the program's start when the OS layer cannot start.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/support/test_paths.h"
#include "tool_test_support.h"

extern char **environ;

namespace zkt::test {
namespace {

// Runs a program with its arguments (no shell) and gives back what it
// wrote on standard output and error, and its exit status.
int RunProgram(std::vector<std::string> words, std::string *output)
{
    int ends[2];
    if (pipe(ends) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 2);
    posix_spawn_file_actions_addclose(&actions, ends[0]);
    std::vector<char *> argv;
    for (std::string &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(ends[1]);
    char buffer[4096];
    ssize_t count;
    while ((count = read(ends[0], buffer, sizeof(buffer))) > 0)
        output->append(buffer, static_cast<size_t>(count));
    close(ends[0]);
    int status = 0;
    if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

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

} // namespace
} // namespace zkt::test
