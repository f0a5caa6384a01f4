// The agent program end to end on the simulated host: the command language
// over TCP (lists, LSORT, STRING, EXPR and operators, INCR, CLOCK, SOURCE,
// bad input), OUTFILE with the log file's exact bytes, and the serial channel
// on a pseudo-terminal pair made by socat.
#include <sys/resource.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <termios.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include "agent_process.h"

namespace {

using namespace agent_test;

// A fresh directory, removed with what the test put in it.
class TempDirectory {
public:
    TempDirectory() {
        char pattern[] = "/tmp/agent_commands_XXXXXX";
        if (mkdtemp(pattern)) {
            char resolved[PATH_MAX];
            path = realpath(pattern, resolved) ? resolved : pattern;
        }
    }
    ~TempDirectory() {
        for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
            if (unlink(it->c_str()) != 0) rmdir(it->c_str());
        }
        rmdir(path.c_str());
    }
    std::string Add(const std::string &name) {
        entries_.push_back(path + "/" + name);
        return entries_.back();
    }
    std::string Write(const std::string &name, const std::string &text) {
        std::string file = Add(name);
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }
    std::string Read(const std::string &name) const {
        std::ifstream file(path + "/" + name, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    std::string path;

private:
    std::vector<std::string> entries_;
};

class AgentCommands : public ::testing::Test {
protected:
    void StartAgent(const std::vector<std::string> &extra = {}) {
        for (int attempt = 0; attempt < 3; attempt++) {
            port = FreePort();
            agent = std::make_unique<ChildProcess>();
            agent->workingDirectory = dir.path;
            std::vector<std::string> args{"/TCP:127.0.0.1", "/PORT:" + std::to_string(port)};
            args.insert(args.end(), extra.begin(), extra.end());
            ASSERT_TRUE(agent->Start(AgentPath(), args));
            if (agent->WaitForOutput("TCP Socket open on 127.0.0.1:" + std::to_string(port))) return;
        }
        FAIL() << "the agent did not open its TCP channel: " << agent->Output();
    }

    TempDirectory dir;
    std::unique_ptr<ChildProcess> agent;
    int port = 0;
};

TEST_F(AgentCommands, LanguageOverTcp) {
    StartAgent();
    Client client;
    ASSERT_TRUE(client.Connect(port));
    struct Exchange {
        const char *line;
        const char *answer;
    } exchanges[] = {
        // Lists with braces, empty elements and escapes make the round trip.
        {"set l {}; lappend l {a b} {} {{c}} \"d\\te\"\r\n", "OK\r\n"},
        {"puts $l\r\n", "{A B} {} {{C}} D\tE\r\nOK\r\n"},
        {"puts [llength $l]-[lindex $l 0]-[lindex $l 2]-[lindex $l end]\r\n", "4-A B-{C}-D\tE\r\n"
                                                                              "OK\r\n"},
        {"puts [lrange {a b c} 1 end]; puts [lreplace {a b c} 0 end x]\r\n", "B C\r\nX\r\nOK\r\n"},
        {"puts [lsort {b a c}]; puts [lsort -decreasing {b a c}]; puts [lsort -unique {b a b}]\r\n",
         "A B C\r\nC B A\r\nA B\r\nOK\r\n"},
        // List data is sorted, never run: [sq] would end the agent.
        {"puts [lsort {b [sq] a}]\r\n", "A B [SQ]\r\nOK\r\n"},
        // Integer sorting is over signed 32-bit decimals, equal values in input order.
        {"puts [lsort -integer {10 -2147483648 +7 2147483647 007}]\r\n", "-2147483648 +7 007 10 2147483647\r\nOK\r\n"},
        {"catch {lsort -integer {1 2147483648}} m; puts $m\r\n", "expected integer but got \"2147483648\"\r\nOK\r\n"},
        // The register bit-field self-test.
        {"regtest\r\n",
         "Before = 0xffffffff\r\nVal = 0xffc5ffff\r\nBefore = 0xffc5ffff\r\nAfter = 0xffc5fffe\r\n"
         "After = 0x7fc5fffe\r\nNew Val = 0x3e\r\nVal = 0x7fc5ffff\r\nVal = 0xffc5ffff\r\nVal = 0xffc5fff0\r\n"
         "Val = 0xffc5ff00\r\nval reset\r\nVal = 0xffffffdf\r\nVal = 0xffffffff\r\nVal = 0xffffffdf\r\n"
         "Val = 0xffffffd0\r\n01010101010101010101010101010101\r\n10101010101010101010101010101010\r\n"
         "00 00000 00000 10000 01101 01011 01000\r\n0000 0000 0000 1000 0011 0101 0110 1000\r\nOK\r\n"},
        {"puts [string range abcdef 2 end]/[string first c abcabc]/[string last c abcabc]/[string index abc 7]\r\n",
         "CDEF/2/5/C\r\nOK\r\n"},
        {"puts [string length {a b}]/[string match a* abc]/[string reverse abc]/[string is int -12]\r\n",
         "3/1/CBA/1\r\nOK\r\n"},
        {"puts [expr 1 + 2 + 3]/[expr {2 * 4}]/[expr 5]\r\n", "6/8/5\r\nOK\r\n"},
        {"set a 5; puts [expr {$a + 1}]\r\n", "6\r\nOK\r\n"},
        {"puts [+ 1 2 3]/[- 10 1 2]/[+ 1.5 1]/[/ 7 2]/[< 1.0 2]/[** 2 10]/[<< 1 4]\r\n",
         "6/7/2.500000/3/1.000000/1024/16\r\nOK\r\n"},
        {"catch {expr 1 + 2 * 3} m; puts $m\r\n", "need equal operators\r\nOK\r\n"},
        {"catch {+ 12xyz 1} m; puts $m\r\n", "expected integer but got \"12XYZ\"\r\nOK\r\n"},
        {"catch {/ 7 0} m; puts $m\r\n", "divide by zero\r\nOK\r\n"},
        {"set h 0x10; incr h; puts $h; incr h 9223372036854775807; puts $h\r\n",
         "17\r\n-9223372036854775792\r\nOK\r\n"},
        {"puts [clock format 86400 -format %Y]\r\n", "1970\r\nOK\r\n"},
        {"catch {clock format} m; puts $m\r\n", "usage: clock format $t ?-format $fmt?\r\nOK\r\n"},
        // Bad input: each gives its error and the agent goes on.
        {"nosuch 1\r\n", "Error: NOSUCH is an invalid command!\r\nOK\r\n"},
        {"catch {llength} m; puts $m\r\n", "wrong # args: should be \"llength list\"\r\nOK\r\n"},
        {"puts [llength {a b}\r\n", "2\r\nOK\r\n"},
        {"puts {unclosed\r\n", "UNCLOSED\r\n\r\nOK\r\n"},
        // Caller text is never a format.
        {"puts %s%n%x; nosuch%n%s\r\n", "%S%N%X\r\nError: NOSUCH%N%S is an invalid command!\r\nOK\r\n"},
        {"catch {error %n%s} m; puts $m\r\n", "%N%S\r\nOK\r\n"},
        {"puts alive\r\n", "ALIVE\r\nOK\r\n"},
    };
    for (const Exchange &e : exchanges) EXPECT_EQ(client.Command(e.line), e.answer) << e.line;

    // CLOCK SECONDS and CLOCK TS answer whole numbers.
    for (const char *line : {"puts [clock seconds]\r\n", "puts [clock ts]\r\n"}) {
        std::string answer = client.Command(line);
        ASSERT_GT(answer.size(), 6u);
        std::string number = answer.substr(0, answer.size() - 6);
        EXPECT_EQ(number.find_first_not_of("0123456789"), std::string::npos) << answer;
        EXPECT_EQ(answer.substr(answer.size() - 6), "\r\nOK\r\n");
    }
}

TEST_F(AgentCommands, SourceScriptFilesAndTheirErrors) {
    dir.Write("SCRIPT.TCL", "proc twice {x} {return [* $x 2]}\nset s [twice 21]\nputs sourced$s\n");
    dir.Write("FAIL.TCL", "puts before\nerror {script failed}\nputs after\n");
    mkdir(dir.Add("DIR").c_str(), 0700);
    symlink((dir.path + "/LOOPB").c_str(), dir.Add("LOOPA").c_str());
    symlink((dir.path + "/LOOPA").c_str(), dir.Add("LOOPB").c_str());
    symlink((dir.path + "/SCRIPT.TCL").c_str(), dir.Add("LINK.TCL").c_str());
    StartAgent();
    Client client;
    ASSERT_TRUE(client.Connect(port));
    EXPECT_EQ(client.Command("source script.tcl\r\n"), "SOURCED42\r\nOK\r\n");
    EXPECT_EQ(client.Command("catch {source fail.tcl} m; puts $m\r\n"), "BEFORE\r\nSCRIPT FAILED\r\nOK\r\n");
    for (const char *name : {"NOFILE.TCL", "DIR", "LOOPA", "LOOPA/X", "LINK.TCL"}) {
        std::string line = std::string("catch {source ") + name + "} m; puts $m\r\n";
        EXPECT_EQ(client.Command(line), std::string("No such file or directory '") + name + "'\r\nOK\r\n");
    }
    EXPECT_EQ(client.Command("runtcl nofile.tcl\r\n"), "OK\r\n");
    EXPECT_TRUE(agent->WaitForOutput("Could not determine if 'NOFILE.TCL' is a regular file! errno = "));
    EXPECT_EQ(client.Command("puts [info script]-alive\r\n"), "-ALIVE\r\nOK\r\n");
}

// A script file that runs itself, through SOURCE or RUNTCL: the nesting of
// script files is bounded well inside the agent's stack, so the limit
// answers and the agent keeps serving.
TEST_F(AgentCommands, SelfSourcingScriptsStopAtTheNestingLimit) {
    dir.Write("SELF.TCL", "source self.tcl\n");
    dir.Write("SELFRUN.TCL", "runtcl selfrun.tcl\n");
    // The agent starts with a 1 MiB stack (its threads get the same), well
    // below the usual 8 MiB: the bound must hold there too.
    rlimit saved = {};
    ASSERT_EQ(getrlimit(RLIMIT_STACK, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 1u << 20;
    ASSERT_EQ(setrlimit(RLIMIT_STACK, &small), 0);
    StartAgent();
    ASSERT_EQ(setrlimit(RLIMIT_STACK, &saved), 0);
    Client client;
    ASSERT_TRUE(client.Connect(port));
    EXPECT_EQ(client.Command("catch {source self.tcl} m; puts $m\r\n"),
              "too many nested evaluations (infinite loop?)\r\nOK\r\n");
    client.Send("runtcl selfrun.tcl\r\n");
    const std::string answer = client.ReadUntil("OK\r\n", 60000);
    EXPECT_EQ(answer.substr(answer.size() - 4), "OK\r\n");
    EXPECT_EQ(client.Command("puts alive\r\n"), "ALIVE\r\nOK\r\n");
    EXPECT_TRUE(agent->Running());
}

// A log file name longer than 50 characters: the file named by its first 50.
TEST_F(AgentCommands, OutfileKeepsTheFirstFiftyCharactersOfALongName) {
    StartAgent();
    Client client;
    ASSERT_TRUE(client.Connect(port));
    const std::string name(60, 'L');
    const std::string kept(50, 'L');
    EXPECT_EQ(client.Command("outfile " + name + "\r\n"), "Enabled Logging to " + dir.path + "/" + kept + "\r\nOK\r\n");
    EXPECT_EQ(client.Command("outfile\r\n"), "Disabled Logging\r\nOK\r\n");
    dir.Add(kept);
    EXPECT_EQ(dir.Read(kept).rfind("Enabled Logging to ", 0), 0u);
}

TEST_F(AgentCommands, OutfileWritesTheLogFile) {
    StartAgent();
    Client client;
    ASSERT_TRUE(client.Connect(port));
    EXPECT_EQ(client.Command("outfile ?\r\n"), "OK\r\n");
    const std::string enabled = "Enabled Logging to " + dir.path + "/Zeroriz.are\r\n";
    EXPECT_EQ(client.Command("outfile\r\n"), enabled + "OK\r\n");
    EXPECT_EQ(client.Command("puts logged\r\n"), "LOGGED\r\nOK\r\n");
    EXPECT_EQ(client.Command("outfile\r\n"), "Disabled Logging\r\nOK\r\n");
    EXPECT_EQ(client.Command("puts {not logged}\r\n"), "NOT LOGGED\r\nOK\r\n");
    dir.Add("Zeroriz.are");
    // Everything the file channel's mask takes: results, "OK", echo and prompt.
    EXPECT_EQ(dir.Read("Zeroriz.are"), enabled + "OK\r\n\r\nCommand: PUTS LOGGED\r\n\r\nLOGGED\r\nOK\r\n\r\nCommand: "
                                                  "OUTFILE\r\n\r\n");
    EXPECT_EQ(client.Command("outfile ?\r\n"), "Disabled Logging\r\nOK\r\n");
    EXPECT_EQ(client.Command("sq\r\n"), "OK\r\n");
    EXPECT_EQ(agent->WaitForExit(), 0);
}

// socat makes the pseudo-terminal pair: the agent opens one end, the test
// talks on the other.
class SocatPair {
public:
    bool Start(const std::string &first, const std::string &second) {
        std::vector<std::string> words{"/usr/bin/socat", "pty,raw,echo=0,link=" + first,
                                       "pty,raw,echo=0,link=" + second};
        std::vector<char *> argv;
        for (std::string &w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) {
            pid_ = -1;
            return false;
        }
        auto deadline = Clock::now() + std::chrono::seconds(10);
        while (Clock::now() < deadline) {
            if (access(first.c_str(), F_OK) == 0 && access(second.c_str(), F_OK) == 0) return true;
            pollfd none{-1, 0, 0};
            poll(&none, 0, 10);
        }
        return false;
    }
    ~SocatPair() { Stop(); }
    void Stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
};

// The agent with its serial channel on one end of a socat pair.
class AgentOnSerialLine : public AgentCommands {
protected:
    void SetUp() override {
        ASSERT_EQ(access("/usr/bin/socat", X_OK), 0) << "socat is needed (scripts/deps.sh installs it)";
        const std::string agentEnd = dir.Add("agent-tty");
        clientEnd = dir.Add("client-tty");
        ASSERT_TRUE(socat.Start(agentEnd, clientEnd));
        StartAgent({"/SERIAL:" + agentEnd});
        ASSERT_TRUE(agent->WaitForOutput("Serial Port Successufully Initialized - Port: 1, Baud 115200"))
            << agent->Output();
    }

    std::string clientEnd;
    SocatPair socat;
};

TEST_F(AgentOnSerialLine, LinesAndAnswers) {
    int fd = open(clientEnd.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    termios tty{};
    ASSERT_EQ(tcgetattr(fd, &tty), 0);
    cfmakeraw(&tty);
    ASSERT_EQ(tcsetattr(fd, TCSANOW, &tty), 0);
    Client line;
    line.Adopt(fd);

    // Results and "OK" come back on the line, without echo or prompt; CR LF
    // ends one line only, so every answer holds exactly one "OK".
    EXPECT_EQ(line.Command("puts hello\r\n"), "HELLO\r\nOK\r\n");
    EXPECT_EQ(line.Command("set v 41; incr v\r\n"), "OK\r\n");
    EXPECT_EQ(line.Command("puts $v\r\n"), "42\r\nOK\r\n");
    EXPECT_EQ(line.Command(">>puts dropped\r"), "DROPPED\r\nOK\r\n");
    EXPECT_EQ(line.Command("@?!puts lf\n"), "LF\r\nOK\r\n");
    EXPECT_EQ(line.Command("\r"), "OK\r\n");
    // The TCP client and the serial line share one interpreter, and output
    // goes to every channel whose mask takes it.
    Client tcp;
    ASSERT_TRUE(tcp.Connect(port));
    EXPECT_EQ(tcp.Command("puts $v\r\n"), "42\r\nOK\r\n");
    EXPECT_EQ(line.ReadUntil("OK\r\n"), "42\r\nOK\r\n");
    EXPECT_EQ(line.Command("sq\r\n"), "OK\r\n");
    EXPECT_EQ(agent->WaitForExit(), 0);
}

TEST_F(AgentOnSerialLine, LineThatGoesAwayLeavesTheAgentIdle) {
    socat.Stop();
    Client client;
    ASSERT_TRUE(client.Connect(port));
    EXPECT_EQ(client.Command("puts alive\r\n"), "ALIVE\r\nOK\r\n");
    // The hung-up line is not waited on again: over a second with nothing
    // to do the agent uses next to no processor time (a loop on the dead
    // line would use most of that second).
    const long used = agent->ProcessorMillisecondsDuring([&] { EXPECT_TRUE(client.QuietFor(1000)); });
    EXPECT_GE(used, 0);
    EXPECT_LE(used, 100);
    EXPECT_EQ(client.Command("puts still\r\n"), "STILL\r\nOK\r\n");
}

TEST_F(AgentCommands, SerialDeviceMissingLeavesTheAgentRunning) {
    StartAgent({"/SERIAL:/nonexistent/ttyUSB9"});
    EXPECT_TRUE(agent->WaitForOutput("Serial Port Failed to Initialize - Port 1, Baud 115200"));
    Client client;
    ASSERT_TRUE(client.Connect(port));
    EXPECT_EQ(client.Command("puts fine\r\n"), "FINE\r\nOK\r\n");
}

} // namespace
