// The agent program end to end on the simulated host: a TCP client session
// with script mode and reconnects, bad input, descriptors, idling in poll,
// the command line's refusals, and the console under tmux.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <random>

#include "agent_process.h"
#include "sim/core/topology.h"

namespace {

using namespace agent_test;

class AgentEndToEnd : public ::testing::Test {
protected:
    // Starts the agent listening on a free loopback port.
    void StartAgent() {
        for (int attempt = 0; attempt < 3; attempt++) {
            port = FreePort();
            agent = std::make_unique<ChildProcess>();
            ASSERT_TRUE(agent->Start(AgentPath(), {"/TCP:127.0.0.1", "/PORT:" + std::to_string(port)}));
            std::string opened = "TCP Socket open on 127.0.0.1:" + std::to_string(port);
            if (agent->WaitForOutput(opened)) return;
        }
        FAIL() << "the agent did not open its TCP channel: " << agent->Output();
    }
    // The agent's descriptor count once it reaches the expected one, or after
    // a bounded wait (it reports a close just before it closes the socket).
    int WaitForDescriptors(int expected) {
        int count = agent->DescriptorCount();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (count != expected && std::chrono::steady_clock::now() < deadline) count = agent->DescriptorCount();
        return count;
    }
    // Waits until the agent has seen this many client disconnects.
    bool WaitForCloses(size_t count) { return agent->WaitForOutput("Socket closed by remote client", 10000, count); }

    std::unique_ptr<ChildProcess> agent;
    int port = 0;
};

TEST_F(AgentEndToEnd, TcpSessionScriptModeAndReconnect) {
    StartAgent();
    Client client;
    ASSERT_TRUE(client.Connect(port));
    EXPECT_EQ(client.Command("set a 5\r\n"), "OK\r\n");  // no echo, no prompt, no result
    EXPECT_EQ(client.Command("puts $a\r\n"), "5\r\nOK\r\n");
    EXPECT_EQ(client.Command("proc twice {x} {return [* $x 2]}\r\n"), "OK\r\n");
    EXPECT_EQ(client.Command("puts [twice 21]\r\n"), "42\r\nOK\r\n");
    EXPECT_EQ(client.Command("puts {mixed Case}\r\n"), "MIXED CASE\r\nOK\r\n");
    EXPECT_EQ(client.Command("nosuch 1\r\n"), "Error: NOSUCH is an invalid command!\r\nOK\r\n");

    EXPECT_EQ(client.Command("runtcl\r\n"), "Now in Set Script Mode!\r\nOK\r\n");
    client.Send("set total 0\r\n");
    client.Send("foreach v {1 2 3} {incr total $v}\r\n");
    EXPECT_EQ(client.Command("puts $total\r\nendscript\r\n"), "6\r\nOK\r\n");

    // A split command is answered once its line end arrives.
    client.Send("puts spl");
    EXPECT_EQ(client.Command("it\n"), "SPLIT\r\nOK\r\n");

    client.Close();
    ASSERT_TRUE(WaitForCloses(1));
    Client second;
    ASSERT_TRUE(second.Connect(port));
    EXPECT_EQ(second.Command("puts $a\r\n"), "5\r\nOK\r\n");
    EXPECT_TRUE(agent->WaitForOutput("Socket Connection Established", 5000, 2));
}

// A CR LF whose LF arrives in the next read (the CR is the last byte of a
// 1024-byte read, or ends the longest line the agent takes): the CR ended the
// line, so the LF ends nothing and no second "OK" puts later answers one line
// off. An empty command word ends its script without a word.
TEST_F(AgentEndToEnd, EveryLineGetsOneAnswer) {
    StartAgent();
    const std::string opened = "TCP Socket open on 127.0.0.1:" + std::to_string(port) + "\n";
    EXPECT_NE(agent->Output().find(opened), std::string::npos) << "a plain line on standard output";
    EXPECT_EQ(agent->Output().find(opened.substr(0, opened.size() - 1) + "\r"), std::string::npos);
    Client client;
    ASSERT_TRUE(client.Connect(port));
    for (size_t bytes : {1025u, 2049u, 3073u, 8193u, 65535u}) {
        SCOPED_TRACE(bytes);
        const std::string word(bytes - 11, 'F'); // "VEXASEND ", the word, CR LF
        EXPECT_EQ(client.Command("vexasend " + word + "\r\n"), word + "\r\nOK\r\n");
        EXPECT_EQ(client.Command("puts next\r\n"), "NEXT\r\nOK\r\n");
    }
    EXPECT_EQ(client.Command("set e {}\r\n"), "OK\r\n");
    EXPECT_EQ(client.Command("puts [catch {$e;puts after} m]\r\n"), "0\r\nOK\r\n");
    EXPECT_EQ(client.Command("puts $m\r\n"), "\r\nOK\r\n");
}

TEST_F(AgentEndToEnd, BadInputLeavesTheAgentUpWithoutLeaks) {
    StartAgent();
    Client probe;
    ASSERT_TRUE(probe.Connect(port));
    ASSERT_EQ(probe.Command("puts ready\r\n"), "READY\r\nOK\r\n");
    const int descriptors = agent->DescriptorCount() - 1; // without the client's socket
    probe.Close();
    ASSERT_TRUE(WaitForCloses(1));
    size_t closes = 1;

    // Binary garbage with NUL bytes, a very long line, thousands of brackets.
    std::mt19937 random(7);
    std::string garbage;
    for (int i = 0; i < 5000; i++) garbage.push_back(static_cast<char>(random() % 256));
    std::replace(garbage.begin(), garbage.end(), '\n', 'x');
    std::replace(garbage.begin(), garbage.end(), '\r', 'x');
    garbage[10] = '\0';
    for (const std::string &bad : {garbage + "\r\n", std::string(300000, 'y') + "\r\n",
                                   std::string(60000, '[') + "\r\n", std::string("\0\0\0\r\n", 5),
                                   std::string(5000, '{') + "\r\n", std::string("puts \"unclosed\r\n")}) {
        Client client;
        ASSERT_TRUE(client.Connect(port));
        std::string answer = client.Command(bad);
        EXPECT_TRUE(answer.size() >= 4 && answer.substr(answer.size() - 4) == "OK\r\n") << answer.substr(0, 200);
        EXPECT_EQ(client.Command("puts alive\r\n"), "ALIVE\r\nOK\r\n");
        client.Close();
        ASSERT_TRUE(WaitForCloses(++closes));
    }

    // Half lines followed by a disconnect, resets and bare connects, many times.
    for (int i = 0; i < 2000; i++) {
        Client client;
        ASSERT_TRUE(client.Connect(port));
        if (i % 3 == 1) client.Send("puts half a li");
        if (i % 3 == 2) {
            linger hard{1, 0};
            setsockopt(client.Fd(), SOL_SOCKET, SO_LINGER, &hard, sizeof(hard));
        }
        client.Close();
        ASSERT_TRUE(WaitForCloses(++closes)) << i;
    }
    Client last;
    ASSERT_TRUE(last.Connect(port));
    EXPECT_EQ(last.Command("puts {still here}\r\n"), "STILL HERE\r\nOK\r\n");
    last.Close();
    ASSERT_TRUE(WaitForCloses(++closes));
    // The agent reports the close just before it closes the socket: wait a
    // bounded time for the count to come back; a leaked descriptor never does.
    EXPECT_EQ(WaitForDescriptors(descriptors), descriptors);
    EXPECT_TRUE(agent->Running());
}

TEST_F(AgentEndToEnd, IdleAgentWaitsInPoll) {
    StartAgent();
    Client client;
    ASSERT_TRUE(client.Connect(port));
    ASSERT_EQ(client.Command("puts x\r\n"), "X\r\nOK\r\n");
    // A busy-looping agent uses most of a second of processor time in a
    // second; an idle one next to none, however loaded the machine.
    const long used = agent->ProcessorMillisecondsDuring([&] { EXPECT_TRUE(client.QuietFor(1000)); });
    EXPECT_GE(used, 0);
    EXPECT_LE(used, 100);
    // Seen between wake-ups: within a bounded time the agent sleeps in poll.
    bool inPoll = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!inPoll && std::chrono::steady_clock::now() < deadline)
        inPoll = agent->WaitChannel().find("poll") != std::string::npos;
    EXPECT_TRUE(inPoll) << agent->WaitChannel();
}

TEST_F(AgentEndToEnd, SqEndsTheAgent) {
    StartAgent();
    Client client;
    ASSERT_TRUE(client.Connect(port));
    EXPECT_EQ(client.Command("sq\r\n"), "OK\r\n");
    EXPECT_EQ(agent->WaitForExit(), 0);
}

TEST(AgentCommandLineEndToEnd, BadPortOrHostStopsAndBusyPortRunsWithoutTcp) {
    ChildProcess bad;
    ASSERT_TRUE(bad.Start(AgentPath(), {"/PORT:70000"}, false));
    EXPECT_EQ(bad.WaitForExit(), 2);
    EXPECT_NE(bad.Output().find("Error: Invalid TCP port '70000'"), std::string::npos);

    ChildProcess unknownHost;
    unknownHost.simulation = "/nonexistent/host.txt";
    ASSERT_TRUE(unknownHost.Start(AgentPath(), {}, false));
    EXPECT_EQ(unknownHost.WaitForExit(), 1);
    EXPECT_NE(unknownHost.Output().find("/nonexistent/host.txt"), std::string::npos) << unknownHost.Output();

    int port = FreePort();
    ChildProcess first;
    ASSERT_TRUE(first.Start(AgentPath(), {"/TCP:127.0.0.1", "/PORT:" + std::to_string(port)}));
    ASSERT_TRUE(first.WaitForOutput("Command: "));
    ChildProcess second;
    ASSERT_TRUE(second.Start(AgentPath(), {"/TCP:127.0.0.1", "/PORT:" + std::to_string(port)}));
    ASSERT_TRUE(second.WaitForOutput("Command: "));
    EXPECT_EQ(second.CountOutput("TCP Socket open"), 0u);
    EXPECT_EQ(second.CountOutput("Error: No TCP channel on 127.0.0.1 port " + std::to_string(port) +
                                 ": Address already in use;"),
              1u)
        << second.Output();
    EXPECT_TRUE(second.Running());
}

// Standard input a pipe, standard output a terminal: the console reads keys
// from a terminal only, so it reads nothing from the pipe (a read waited for
// the pipe's writer, and the TCP channel was never served) and says so in
// one line; piped lines do not run, the TCP client is served.
TEST(AgentCommandLineEndToEnd, PipedStandardInputIsSaidAndHoldsUpNoChannel) {
    ChildProcess agent;
    agent.pipedInput = true;
    const int port = FreePort();
    ASSERT_TRUE(agent.Start(AgentPath(), {"/TCP:127.0.0.1", "/PORT:" + std::to_string(port)}));
    ASSERT_TRUE(agent.WaitForOutput("TCP Socket open on 127.0.0.1:" + std::to_string(port))) << agent.Output();
    Client client;
    ASSERT_TRUE(client.Connect(port));
    EXPECT_EQ(client.Command("puts served\r\n"), "SERVED\r\nOK\r\n");
    EXPECT_TRUE(agent.WaitForOutput(
        "The console takes no keys: standard input is not a terminal. Send command lines over TCP or /SERIAL:"))
        << agent.Output();
    ASSERT_TRUE(agent.WriteInput("SQ\r\n"));
    EXPECT_EQ(client.Command("puts still\r\n"), "STILL\r\nOK\r\n");
    EXPECT_TRUE(agent.Running());
    // Off a screen it cannot drive, the console writes plain lines.
    EXPECT_TRUE(agent.WaitForOutput("\r\nCommand: ")) << agent.Output();
}

// The lines of a TCP answer, its closing "OK" left out.
std::vector<std::string> AnswerLines(const std::string &answer) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = answer.find("\r\n", start)) != std::string::npos; start = end + 2) {
        if (answer.compare(start, end - start, "OK") != 0) lines.push_back(answer.substr(start, end - start));
    }
    return lines;
}

// Started as a service is (no terminal, standard output to a file), the
// console writes plain lines: nothing of the banner, the device list, the
// prompt or a TCP client's command may be lost to a screen that is not there.
TEST(AgentConsoleToFile, BannerDeviceListAndRoutedOutputArePlainLines) {
    const std::string log = std::string(ZKT_BINARY_DIR) + "/tests/agent_console_" + std::to_string(getpid()) + ".log";
    ChildProcess agent;
    agent.simulation = "default";
    agent.outputFile = log;
    const int port = FreePort();
    ASSERT_TRUE(agent.Start(AgentPath(), {"/TCP:127.0.0.1", "/PORT:" + std::to_string(port)}, false));
    auto read = [&] {
        std::ifstream file(log, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    };
    auto waitFor = [&](const std::string &text) {
        const auto deadline = Clock::now() + std::chrono::seconds(60);
        while (read().find(text) == std::string::npos && Clock::now() < deadline && agent.Running()) {
        }
        return read().find(text) != std::string::npos;
    };
    ASSERT_TRUE(waitFor("\nCommand: ")) << read() << agent.Output();
    Client client;
    ASSERT_TRUE(client.Connect(port));
    const std::vector<std::string> devices = AnswerLines(client.Command("DEVLIST\r\n"));
    ASSERT_EQ(devices.size(), 15u);
    // The command's echo, its output and the next prompt.
    ASSERT_TRUE(waitFor("\nDEVLIST\n")) << read();
    ASSERT_TRUE(waitFor("\n" + devices.back() + "\nOK\n\nCommand: ")) << read();
    const std::string text = read();
    for (const char *line : {"Skerro Version 2020.5.12\n", "ZKT SDK Version 2.35.23.2\n", "Use 'H' command for Help\n",
                             "Retrieve previous commands (F2 & F3)\n", "1 - ZV15 DevID:12D1 RevID:1\n",
                             "***********************************************\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    // Each device line twice: the start-up list and the client's command.
    const size_t routed = text.find("\nDEVLIST\n");
    for (const std::string &line : devices) {
        EXPECT_LT(text.find("\n" + line + "\n"), routed) << line << "\n" << text;
        EXPECT_NE(text.find("\n" + line + "\n", routed), std::string::npos) << line << "\n" << text;
    }
    EXPECT_NE(text.find("\nThe console takes no keys: standard input is not a terminal."), std::string::npos) << text;
    EXPECT_EQ(text.find('\033'), std::string::npos) << text;
    EXPECT_EQ(text.find('\r'), std::string::npos) << text;
    std::remove(log.c_str());
}

// The console in a terminal: tmux runs the agent in an 80x50 pane.
class Tmux {
public:
    Tmux() : socket_("/tmp/vexalink-test-" + std::to_string(getpid()) + ".tmux") {}
    ~Tmux() {
        Run({"kill-server"});
        unlink(socket_.c_str());
    }
    static bool Available() { return access("/usr/bin/tmux", X_OK) == 0; }

    int Run(const std::vector<std::string> &args, std::string *out = nullptr) {
        std::vector<std::string> words{"/usr/bin/tmux", "-S", socket_, "-f", "/dev/null"};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char *> argv;
        for (std::string &w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        int pipeFds[2];
        if (pipe2(pipeFds, O_CLOEXEC) != 0) return -1;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = -1;
        int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(pipeFds[1]);
        std::string text;
        char chunk[4096];
        ssize_t got;
        while ((got = read(pipeFds[0], chunk, sizeof(chunk))) > 0) text.append(chunk, static_cast<size_t>(got));
        close(pipeFds[0]);
        if (rc != 0) return -1;
        int status = 0;
        waitpid(pid, &status, 0);
        if (out) *out = text;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::vector<std::string> Screen() {
        std::string text;
        Run({"capture-pane", "-p", "-t", "agent"}, &text);
        std::vector<std::string> lines;
        size_t start = 0;
        for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
            std::string line = text.substr(start, end - start);
            line.erase(line.find_last_not_of(' ') + 1);
            lines.push_back(line);
        }
        return lines;
    }
    // Polls the pane until the condition holds for its lines.
    bool WaitForScreen(const std::function<bool(const std::vector<std::string> &)> &condition, int ms = 10000) {
        auto deadline = Clock::now() + std::chrono::milliseconds(ms);
        do {
            if (condition(Screen())) return true;
        } while (Clock::now() < deadline);
        return false;
    }
    bool Keys(const std::string &key, bool literal = false) {
        std::vector<std::string> args{"send-keys", "-t", "agent"};
        if (literal) args.push_back("-l");
        args.push_back(key);
        return Run(args) == 0;
    }

private:
    std::string socket_;
};

bool HasLine(const std::vector<std::string> &lines, const std::string &line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

bool HasLineEnding(const std::vector<std::string> &lines, const std::string &end) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string &line) {
        return line.size() >= end.size() && line.compare(line.size() - end.size(), end.size(), end) == 0;
    });
}

size_t CountLines(const std::vector<std::string> &lines, const std::string &line) {
    return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
}

std::string ScreenText(const std::vector<std::string> &lines) {
    std::string text;
    for (const std::string &line : lines) text += line + "\n";
    return text;
}

std::string LastPromptLine(const std::vector<std::string> &lines) {
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        if (it->rfind("Command:", 0) == 0) return *it;
    }
    return "";
}

// Starts the agent in a pane of the size given, on the simulated host named,
// listening on the port, and waits for its first prompt.
bool StartAgentUnderTmux(Tmux &tmux, const std::string &columns, const std::string &rows,
                         const std::string &simulation, int port) {
    return tmux.Run({"new-session", "-d", "-s", "agent", "-x", columns, "-y", rows, "/usr/bin/env",
                     "ZKT_SIMULATION=" + simulation, AgentPath(), "/TCP:127.0.0.1", "/PORT:" + std::to_string(port)}) == 0 &&
           tmux.WaitForScreen([](const auto &lines) { return LastPromptLine(lines) == "Command:"; });
}

TEST(AgentConsoleEndToEnd, AnotherDriverVersionIsWarnedOfInTheBanner) {
    if (!Tmux::Available()) GTEST_SKIP() << "tmux is not installed";
    const std::string topology = std::string(ZKT_BINARY_DIR) + "/tests/old_driver_" + std::to_string(getpid()) + ".topology";
    std::ofstream(topology) << "driver-version 1.2.6.0\n" << zkt::sim::PlaceholderTopology();
    Tmux tmux;
    ASSERT_TRUE(StartAgentUnderTmux(tmux, "80", "50", topology, FreePort())) << ScreenText(tmux.Screen());
    std::vector<std::string> screen = tmux.Screen();
    for (const char *line : {"WARNING: UNSUPPORTED DRIVER VERSION DETECTED!", "Installed: 1.2.6.0", "Expected: 1.2.0.15"})
        EXPECT_TRUE(HasLine(screen, line)) << line << "\n" << ScreenText(screen);
    std::remove(topology.c_str());
}

TEST(AgentConsoleEndToEnd, BannerPromptEchoResultAndHistoryUnderTmux) {
    if (!Tmux::Available()) GTEST_SKIP() << "tmux is not installed";
    Tmux tmux;
    int port = FreePort();
    ASSERT_TRUE(StartAgentUnderTmux(tmux, "80", "50", "default", port)) << ScreenText(tmux.Screen());
    std::vector<std::string> screen = tmux.Screen();
    for (const char *line : {"Skerro Version 2020.5.12", "ZKT SDK Version 2.35.23.2", "Use 'H' command for Help",
                             "Retrieve previous commands (F2 & F3)"}) {
        EXPECT_TRUE(HasLine(screen, line)) << line;
    }
    // The built-in host's driver is the version the agent expects.
    EXPECT_FALSE(HasLine(screen, "WARNING: UNSUPPORTED DRIVER VERSION DETECTED!")) << ScreenText(screen);

    // Typed keys appear upper-cased; the line is echoed, run and answered.
    std::string typed;
    for (char c : std::string("puts 42")) {
        ASSERT_TRUE(tmux.Keys(std::string(1, c), true));
        typed.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
        std::string shown = "Command: " + typed;
        shown.erase(shown.find_last_not_of(' ') + 1);  // the screen's lines end without blanks
        ASSERT_TRUE(tmux.WaitForScreen([&](const auto &lines) { return LastPromptLine(lines) == shown; }))
            << ScreenText(tmux.Screen());
    }
    ASSERT_TRUE(tmux.Keys("Enter"));
    ASSERT_TRUE(tmux.WaitForScreen([](const auto &lines) { return CountLines(lines, "42") == 1 && HasLine(lines, "OK"); }));
    screen = tmux.Screen();
    auto echoed = std::find(screen.begin(), screen.end(), "Command: PUTS 42");
    ASSERT_NE(echoed, screen.end());
    ASSERT_LT(echoed + 2, screen.end());
    EXPECT_EQ(*(echoed + 1), "42");
    EXPECT_EQ(*(echoed + 2), "OK");

    // F2 brings the line back; Enter runs it again.
    ASSERT_TRUE(tmux.WaitForScreen([](const auto &lines) { return LastPromptLine(lines) == "Command:"; }));
    ASSERT_TRUE(tmux.Keys("F2"));
    ASSERT_TRUE(tmux.WaitForScreen([](const auto &lines) { return LastPromptLine(lines) == "Command: PUTS 42"; }));
    ASSERT_TRUE(tmux.Keys("Enter"));
    ASSERT_TRUE(tmux.WaitForScreen([](const auto &lines) { return CountLines(lines, "42") == 2; }));

    // Output from a TCP client's commands: a carriage return writes over the
    // same row; sixty lines scroll the banner away.
    Client client;
    ASSERT_TRUE(client.Connect(port));
    EXPECT_EQ(client.Command("puts \"abc\\rx\"\r\n"), "ABC\rX\r\nOK\r\n");
    ASSERT_TRUE(tmux.WaitForScreen([](const auto &lines) { return HasLine(lines, "XBC"); }));
    EXPECT_NE(client.Command("for {set i 0} {$i < 60} {incr i} {puts line$i}\r\n").find("LINE59\r\nOK\r\n"),
              std::string::npos);
    ASSERT_TRUE(tmux.WaitForScreen([](const auto &lines) { return HasLine(lines, "LINE59"); }));
    screen = tmux.Screen();
    EXPECT_FALSE(HasLine(screen, "Skerro Version 2020.5.12"));
    EXPECT_EQ(screen.size(), 50u);
    client.Close();
    ASSERT_TRUE(tmux.WaitForScreen(
        [](const auto &lines) { return HasLineEnding(lines, "Command: Socket closed by remote client"); }));

    // SQ ends the agent, and with it the tmux session.
    for (char c : std::string("sq")) ASSERT_TRUE(tmux.Keys(std::string(1, c), true));
    ASSERT_TRUE(tmux.WaitForScreen([](const auto &lines) { return HasLineEnding(lines, "SQ"); }));
    ASSERT_TRUE(tmux.Keys("Enter"));
    auto deadline = Clock::now() + std::chrono::seconds(10);
    while (tmux.Run({"has-session", "-t", "agent"}) == 0 && Clock::now() < deadline) {
    }
    EXPECT_NE(tmux.Run({"has-session", "-t", "agent"}), 0);
}

// What the command line asks for and the agent cannot do is said in one
// line each, on the screen after the banner, and the agent goes on with the
// rest: an address that cannot be listened on, help words, unknown options.
TEST(AgentCommandLineEndToEnd, UnusableAddressesAndUnknownOptionsAreSaidAndTheAgentGoesOn) {
    const int port = FreePort();
    const std::vector<std::string> args{"/TCP:999.1.1.1", "/PORT:" + std::to_string(port), "--help", "/BOGUS"};
    const std::string tcp = "Error: No TCP channel on 999.1.1.1 port " + std::to_string(port) +
                            ": not an IP address; the agent goes on without it";
    const std::string help = "Warning: '--help' is not an option and is ignored; the options are /TCP[:<address>] "
                             "/PORT:<1-65535> /ADAPTER:<n>[:<text>] /SERIAL:<n>|<device> (docs/agent.md)";
    const std::string bogus = "Warning: '/BOGUS' is not an option and is ignored; the options are";
    // Off a terminal each is one plain line.
    ChildProcess plain;
    ASSERT_TRUE(plain.Start(AgentPath(), args, false));
    ASSERT_TRUE(plain.WaitForOutput("Command: ")) << plain.Output();
    const std::string output = plain.Output();
    for (const std::string &line : {tcp, help, bogus})
        EXPECT_NE(output.find("\n" + line), std::string::npos) << line << "\n" << output;
    EXPECT_EQ(plain.CountOutput("TCP Socket open"), 0u);
    EXPECT_TRUE(plain.Running());

    // On a terminal, after the banner (which clears the screen), whole over
    // as many rows as they take.
    if (!Tmux::Available()) GTEST_SKIP() << "tmux is not installed";
    Tmux tmux;
    std::vector<std::string> command{"new-session", "-d", "-s", "agent", "-x", "80", "-y", "50", "/usr/bin/env",
                                     "ZKT_SIMULATION=default", AgentPath()};
    command.insert(command.end(), args.begin(), args.end());
    ASSERT_EQ(tmux.Run(command), 0);
    ASSERT_TRUE(tmux.WaitForScreen([](const auto &lines) { return LastPromptLine(lines) == "Command:"; }))
        << ScreenText(tmux.Screen());
    const std::string screen = ScreenText(tmux.Screen());
    std::string joined;  // the rows of the messages joined again by blanks
    for (size_t start = screen.find("Warning: '--help'"); start != std::string::npos && start < screen.size();) {
        const size_t end = screen.find('\n', start);
        joined += screen.substr(start, end - start) + " ";
        start = end + 1;
    }
    for (const std::string &line : {tcp, help, bogus}) EXPECT_NE(joined.find(line), std::string::npos) << line << "\n" << screen;
    EXPECT_LT(screen.find("For validation and diagnostics use only."), screen.find("Warning: '--help'")) << screen;
}

// Pasted into the console: a line past 160 characters runs nothing, not
// even its tail (a command of its own before), and its Enter gives a new
// prompt. Control keys typed into a word are ignored, not hidden in it.
TEST(AgentConsoleEndToEnd, PastedOverlongLineAndControlKeysRunNothingUnseen) {
    if (!Tmux::Available()) GTEST_SKIP() << "tmux is not installed";
    Tmux tmux;
    ASSERT_TRUE(StartAgentUnderTmux(tmux, "80", "50", "default", FreePort())) << ScreenText(tmux.Screen());
    const std::string warning = "Warning: Reached maximum length of console input. Clearing input buffer.";
    // The 161st key is the ";": before, the tail " puts tailran" ran.
    ASSERT_TRUE(tmux.Keys("set a " + std::string(154, 'x') + "; puts tailran", true));
    const std::string hint = " Hit 'Enter' to continue.";
    ASSERT_TRUE(tmux.WaitForScreen([&](const auto &lines) { return HasLine(lines, hint); })) << ScreenText(tmux.Screen());
    // The warning has a row of its own, not the typed line's full one.
    EXPECT_TRUE(HasLine(tmux.Screen(), warning)) << ScreenText(tmux.Screen());
    ASSERT_TRUE(tmux.Keys("Enter"));
    // The Enter's answer: OK after the warning, and the prompt.
    auto answered = [&](const std::vector<std::string> &lines) {
        auto shown = std::find(lines.begin(), lines.end(), hint);
        return shown != lines.end() && std::find(shown, lines.end(), "OK") != lines.end() &&
               LastPromptLine(lines) == "Command:";
    };
    ASSERT_TRUE(tmux.WaitForScreen(answered)) << ScreenText(tmux.Screen());
    EXPECT_FALSE(HasLine(tmux.Screen(), "TAILRAN")) << ScreenText(tmux.Screen());

    ASSERT_TRUE(tmux.Keys("puts", true));
    for (const char *key : {"C-a", "C-b", "C-d", "C-e"}) ASSERT_TRUE(tmux.Keys(key));
    ASSERT_TRUE(tmux.Keys(" afterctrl", true));
    ASSERT_TRUE(tmux.WaitForScreen([](const auto &lines) { return LastPromptLine(lines) == "Command: PUTS AFTERCTRL"; }))
        << ScreenText(tmux.Screen());
    ASSERT_TRUE(tmux.Keys("Enter"));
    ASSERT_TRUE(tmux.WaitForScreen([](const auto &lines) { return HasLine(lines, "AFTERCTRL") || HasLineEnding(lines, "invalid command!"); }))
        << ScreenText(tmux.Screen());
    EXPECT_TRUE(HasLine(tmux.Screen(), "AFTERCTRL")) << ScreenText(tmux.Screen());
}

// The start-up device list under a terminal: the TCP listener's line goes to
// standard output beside the console's lines, and each function's line still
// lands whole on its own row, also on a terminal taller than the console's
// 50 rows (where a line end on row 50 does not scroll).
TEST(AgentConsoleEndToEnd, StartupDeviceListRowsUnderTmux) {
    if (!Tmux::Available()) GTEST_SKIP() << "tmux is not installed";
    for (const char *rows : {"50", "60"}) {
        SCOPED_TRACE(std::string("rows ") + rows);
        Tmux tmux;
        int port = FreePort();
        ASSERT_TRUE(StartAgentUnderTmux(tmux, "80", rows, "default", port)) << ScreenText(tmux.Screen());
        const std::vector<std::string> screen = tmux.Screen();
        Client client;
        ASSERT_TRUE(client.Connect(port));
        const std::vector<std::string> devices = AnswerLines(client.Command("DEVLIST\r\n"));
        ASSERT_EQ(devices.size(), 15u);
        for (const std::string &line : devices) EXPECT_TRUE(HasLine(screen, line)) << line << "\n" << ScreenText(screen);
        for (const std::string &line : {std::string("1 - ZV15 DevID:12D1 RevID:1"),
                                        std::string("15 - 40-Gigabit Ethernet Adapter A4-Q2 DevID:4E00 RevID:2")})
            EXPECT_TRUE(HasLine(screen, line)) << line << "\n" << ScreenText(screen);
        // The listener's own line ends in a bare line feed: on a terminal of the
        // console's 50 rows it scrolls and stays above the list.
        if (std::string(rows) == "50") {
            EXPECT_TRUE(HasLine(screen, "TCP Socket open on 127.0.0.1:" + std::to_string(port))) << ScreenText(screen);
        }
    }
}

// An answer that ends in a terminal's last rows reaches the screen whole on
// a terminal shorter than the console's 50 rows: a line end on the
// terminal's last row scrolls, where placing the cursor on a row below it
// landed on that same row, so the next lines (and the OK) wrote over it.
TEST(AgentConsoleEndToEnd, AnswersEndingInTheLastRowsOfAShortTerminalReachTheScreenWhole) {
    if (!Tmux::Available()) GTEST_SKIP() << "tmux is not installed";
    Tmux tmux;
    int port = FreePort();
    ASSERT_TRUE(StartAgentUnderTmux(tmux, "120", "40", "default", port)) << ScreenText(tmux.Screen());
    auto type = [&](const std::string &line) {
        ASSERT_TRUE(tmux.Keys(line, true));
        ASSERT_TRUE(tmux.WaitForScreen([&](const auto &lines) { return LastPromptLine(lines) == "Command: " + line; }))
            << ScreenText(tmux.Screen());
        ASSERT_TRUE(tmux.Keys("Enter"));
    };
    // The answer's lines end the screen: each line in its order, then OK, an
    // empty row and the prompt.
    auto answerEndsTheScreen = [](const std::vector<std::string> &answer) {
        return [answer](const std::vector<std::string> &lines) {
            auto prompt = std::find(lines.rbegin(), lines.rend(), "Command:");
            if (prompt == lines.rend()) return false;
            size_t end = static_cast<size_t>(lines.rend() - prompt) - 1;  // the prompt's row
            if (end < 2 || lines[end - 1] != "" || lines[end - 2] != "OK") return false;
            size_t shown = std::min(answer.size(), end - 2);
            return std::equal(answer.end() - static_cast<std::ptrdiff_t>(shown), answer.end(),
                              lines.begin() + static_cast<std::ptrdiff_t>(end - 2 - shown));
        };
    };
    // After CLS the loop's echo is on row 3: 36 lines end on row 39, the
    // terminal's last; 37 and 38 scroll it by one and two.
    for (int count : {34, 35, 36, 37, 38, 39, 50}) {
        SCOPED_TRACE("lines " + std::to_string(count));
        type("CLS");
        ASSERT_TRUE(tmux.WaitForScreen([](const auto &lines) { return !lines.empty() && lines[0] == "OK"; }));
        type("FOR {SET I 0} {$I < " + std::to_string(count) + "} {INCR I} {PUTS L$I}");
        std::vector<std::string> answer;
        for (int i = 0; i < count; i++) answer.push_back("L" + std::to_string(i));
        EXPECT_TRUE(tmux.WaitForScreen(answerEndsTheScreen(answer))) << ScreenText(tmux.Screen());
    }
    // The 10-gigabit port's status, ending on the last row and past it.
    Client client;
    ASSERT_TRUE(client.Connect(port));
    client.Command("ADD 9\r\n");
    std::vector<std::string> status = AnswerLines(client.Command("STATUS:9\r\n"));
    ASSERT_GT(status.size(), 20u);
    for (size_t before : {36 - status.size(), 37 - status.size()}) {
        SCOPED_TRACE("lines before " + std::to_string(before));
        type("CLS");
        ASSERT_TRUE(tmux.WaitForScreen([](const auto &lines) { return !lines.empty() && lines[0] == "OK"; }));
        type("FOR {SET I 0} {$I < " + std::to_string(before) + "} {INCR I} {PUTS L$I}; STATUS:9");
        EXPECT_TRUE(tmux.WaitForScreen(answerEndsTheScreen(status))) << ScreenText(tmux.Screen());
    }
}

} // namespace
