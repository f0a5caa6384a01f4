// Test support for driving the demo program on a real pseudo-terminal: each
// session starts it in its own detached tmux server (its own socket), types
// with send-keys, reads the screen with capture-pane and polls until the
// screen shows what it waits for, within a deadline.
#ifndef TESTS_ORVU_DEMO_SESSION_H
#define TESTS_ORVU_DEMO_SESSION_H

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include "tests/support/test_paths.h"

extern char **environ;

namespace orvu::test {
namespace {

namespace fs = std::filesystem;

const char kTmux[] = "/usr/bin/tmux";
constexpr auto kDeadline = std::chrono::seconds(20);

struct Result {
    int status = -1;
    std::string output;
};

// Runs a program by absolute path with an argument vector; standard input
// from /dev/null, standard output and error collected, or thrown away when
// the program leaves something running that would keep them open (a tmux
// server started by new-session).
Result RunProgram(const std::vector<std::string> &arguments, bool collect = true)
{
    Result result;
    int pipe_ends[2] = {-1, -1};
    if (collect && pipe(pipe_ends) != 0)
        return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (collect) {
        posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 1);
        posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 2);
        posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    std::vector<char *> argv;
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (collect) {
        close(pipe_ends[1]);
        char buffer[4096];
        for (ssize_t count; spawned == 0 && (count = read(pipe_ends[0], buffer, sizeof(buffer))) != 0;) {
            if (count > 0)
                result.output.append(buffer, (size_t)count);
            else if (errno != EINTR)
                break;
        }
        close(pipe_ends[0]);
    }
    if (spawned != 0)
        return result;
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// One demo program in its own tmux server.
class DemoSession {
public:
    // program: another program than the demo (same wrapper, same server).
    DemoSession(const std::vector<std::string> &demo_arguments, int rows = 50, const char *term = nullptr,
                const char *program = nullptr)
    {
        static std::atomic<int> counter;
        const std::string id = std::to_string(getpid()) + "-" + std::to_string(counter++);
        socket_ = "orvu-test-" + id;
        pid_file_ = (fs::temp_directory_path() / ("orvu-demo-pid-" + id)).string();
        config_ = (fs::temp_directory_path() / ("orvu-tmux-" + id + ".conf")).string();
        std::ofstream(config_) << "set -g remain-on-exit on\nset -g status off\n";
        std::vector<std::string> command = {kTmux,  "-L",          socket_, "-f", config_, "new-session", "-d",
                                            "-x",   "80",          "-y",    std::to_string(rows),
                                            "-s",   "demo",        "-e",    std::string("ZKT_SIMULATION=") + zkt::test::PlaceholderTopologyFile(),
                                            ORVU_WRAPPER_PATH,     pid_file_};
        if (term) {
            command.push_back("/usr/bin/env");
            command.push_back(std::string("TERM=") + term);
        }
        command.push_back(program ? program : ORVU_DEMO_PATH);
        command.insert(command.end(), demo_arguments.begin(), demo_arguments.end());
        started_ = RunProgram(command, false).status == 0;
    }

    ~DemoSession()
    {
        RunProgram({kTmux, "-L", socket_, "kill-server"}, false);
        fs::remove(pid_file_);
        fs::remove(config_);
    }

    bool Started() const { return started_; }

    void Keys(const std::vector<std::string> &keys)
    {
        std::vector<std::string> command = {kTmux, "-L", socket_, "send-keys", "-t", "demo"};
        command.insert(command.end(), keys.begin(), keys.end());
        RunProgram(command);
    }

    // The typed text as it is, not as key names.
    void Text(const std::string &text) { Keys({"-l", text}); }

    std::vector<std::string> Lines()
    {
        std::istringstream stream(RunProgram({kTmux, "-L", socket_, "capture-pane", "-p", "-t", "demo"}).output);
        std::vector<std::string> lines;
        for (std::string line; std::getline(stream, line);)
            lines.push_back(line);
        return lines;
    }

    std::string Screen()
    {
        std::string all;
        for (const std::string &line : Lines())
            all += line + "\n";
        return all;
    }

    // Polls the screen until the condition holds or the deadline passes.
    bool WaitFor(const std::function<bool(const std::string &)> &condition)
    {
        const auto end = std::chrono::steady_clock::now() + kDeadline;
        while (std::chrono::steady_clock::now() < end) {
            last_screen_ = Screen();
            if (condition(last_screen_))
                return true;
        }
        return false;
    }

    bool WaitForText(const std::string &text)
    {
        return WaitFor([&](const std::string &screen) { return screen.find(text) != std::string::npos; });
    }

    // The character at a cell of the last screen read (blank when empty).
    char At(u_int row, u_int column)
    {
        const std::vector<std::string> lines = Lines();
        if (row >= lines.size() || column >= lines[row].size())
            return ' ';
        return lines[row][column];
    }

    pid_t DemoPid()
    {
        pid_t pid = 0;
        WaitFor([&](const std::string &) {
            std::ifstream file(pid_file_);
            return (bool)(file >> pid) && pid > 0;
        });
        return pid;
    }

    const std::string &LastScreen() const { return last_screen_; }

private:
    std::string socket_, pid_file_, config_, last_screen_;
    bool started_ = false;
};

#define ASSERT_SHOWS(session, text) ASSERT_TRUE((session).WaitForText(text)) << (session).LastScreen()

class Terminal : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (access(kTmux, X_OK) != 0)
            GTEST_SKIP() << "tmux is not installed";
    }

    // Starts the demo and waits for its menu.
    void Launch(const std::vector<std::string> &arguments = {}, int rows = 50, const char *term = nullptr)
    {
        session = std::make_unique<DemoSession>(arguments, rows, term);
        ASSERT_TRUE(session->Started());
        ASSERT_SHOWS(*session, "[ Console Demo ]");
    }

    std::unique_ptr<DemoSession> session;
};

} // namespace
} // namespace orvu::test

#endif
