// What ends a command that would run for ever: the console's break key and
// a channel whose party has gone, seen at the next turn of a loop or call
// of a procedure, with one error line; the agent then goes on serving.
#include <csignal>
#include <cstring>

#include "command_loop.h"
#include "orvu_screen.h"
#include "shell_test_support.h"

namespace {

RecordingChannel *leaving = nullptr;  // the channel LEAVE makes gone

int Leave(vtclInterp *, int, char **, void *) {
    leaving->Leave();
    return VTCL_OK;
}
int BreakKey(vtclInterp *, int, char **, void *) {
    std::raise(SIGINT);  // what Ctrl-C on the console does
    return VTCL_OK;
}

class StopTest : public InterpreterTest {
protected:
    void SetUp() override {
        InterpreterTest::SetUp();
        tcp = new RecordingChannel(PRI_SILENT | PRI_ACK, INTERFACE_TCP);
        interfaces->AddInterface(tcp);
        leaving = tcp;
        ASSERT_TRUE(CommandLoopBuffers());
        std::memset(scriptBuffer, 0, SCRIPT_BUFFER_SIZE);
        setScriptMode = 0;
        vtclRegisterCmd(in, "LEAVE", Leave, nullptr);
        vtclRegisterCmd(in, "BREAKKEY", BreakKey, nullptr);
        OrvuEnableOrvuCtrlBreakHandling(1);
    }
    void TearDown() override {
        OrvuEnableOrvuCtrlBreakHandling(0);
        setScriptMode = 0;
        leaving = nullptr;
        InterpreterTest::TearDown();
    }
    void Feed(RecordingChannel *from, const std::string &line) {
        from->lines.push_back(line);
        while (CommandLoopPass()) {
        }
    }
    RecordingChannel *tcp = nullptr;
};

constexpr const char *kGoneLine = "Error: Stopped: the channel that sent the command has gone.\r\n";
constexpr const char *kBreakLine = "Error: Stopped by the break key.\r\n";

// Every loop is bounded, so that one the stop misses ends with its count
// at the bound instead of hanging the test.
TEST_F(StopTest, ALoopProcedureOrScriptEndsAtItsNextTurn) {
    struct Case {
        const char *what;
        bool fromTcp;
        std::vector<std::string> lines;
        const char *count;  // I when it ended
        const char *errorLine;
    };
    const Case cases[] = {
        {"WHILE, its client gone", true, {"SET I 0; WHILE {$I < 100000} {INCR I; IF {$I == 5} LEAVE}\r\n"}, "5",
         kGoneLine},
        {"FOR, the break key", false, {"SET I 0; FOR {} {$I < 100000} {} {INCR I; IF {$I == 7} BREAKKEY}"}, "7",
         kBreakLine},
        {"FOREACH, the break key", false,
         {"SET I 0; FOREACH X {1 2 3 4 5 6 7 8 9} {INCR I; IF {$I == 3} BREAKKEY}"}, "3", kBreakLine},
        {"a procedure calling itself, the break key", false,
         {"SET I 0; PROC F {} {GLOBAL I; INCR I; IF {$I == 4} BREAKKEY; F}; F"}, "4", kBreakLine},
        {"a loop with an empty body, its client gone", true, {"SET I 0; LEAVE; WHILE {$I < 100000} {INCR I}\r\n"}, "0",
         kGoneLine},
        {"a script, its client gone", true,
         {"RUNTCL\r\n", "SET I 0\r\n", "WHILE {$I < 100000} {INCR I; IF {$I == 3} LEAVE}\r\n", "ENDSCRIPT\r\n"},
         "3", kGoneLine},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        tcp->Replace();
        channel->Take();
        for (const std::string &line : c.lines) Feed(c.fromTcp ? tcp : channel, line);
        EXPECT_EQ(Var("I"), c.count);
        const std::string console = channel->Take();
        const size_t at = console.find(c.errorLine);
        EXPECT_NE(at, std::string::npos) << console;
        EXPECT_EQ(console.find(c.errorLine, at + 1), std::string::npos) << "one error line";
        // The agent goes on serving, and the stop was that command's only.
        tcp->Replace();
        tcp->Take();
        Feed(tcp, "FOR {SET K 0} {$K < 10} {INCR K} {}; PUTS $K\r\n");
        EXPECT_EQ(tcp->Take(), "10\r\nOK\r\n");
    }
}

// A CATCH does not keep a stopped command running: every later loop turn
// of the same command ends too.
TEST_F(StopTest, AStoppedCommandCannotCatchItsWayOn) {
    Feed(channel, "SET I 0; SET J 0; CATCH {WHILE {$I < 100000} {INCR I; IF {$I == 2} BREAKKEY}}; "
                  "FOR {} {$J < 100000} {} {INCR J}");
    EXPECT_EQ(Var("I"), "2");
    EXPECT_EQ(Var("J"), "0");
}

// A break pressed while no command runs ends nothing.
TEST_F(StopTest, ABreakBeforeTheCommandEndsNothing) {
    std::raise(SIGINT);
    Feed(channel, "SET I 0; WHILE {$I < 50} {INCR I}");
    EXPECT_EQ(Var("I"), "50");
    EXPECT_EQ(channel->Take().find("Error: Stopped"), std::string::npos);
}

} // namespace
