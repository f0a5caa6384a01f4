// The command loop's text protocol and script mode, driven through a console
// channel (all output) and a TCP-like channel (results and "OK" only).
#include <cstring>
#include <new>
#include <stdexcept>

#include "command_loop.h"
#include "shell_test_support.h"

namespace {

class CommandLoopTest : public InterpreterTest {
protected:
    void SetUp() override {
        InterpreterTest::SetUp();
        tcp = new RecordingChannel(PRI_SILENT | PRI_ACK, INTERFACE_TCP);
        interfaces->AddInterface(tcp);
        ASSERT_TRUE(CommandLoopBuffers());
        std::memset(scriptBuffer, 0, SCRIPT_BUFFER_SIZE);
        std::memset(Command, 0, COMMAND_BUFFER_SIZE);
        setScriptMode = 0;
        exitApp = 0;
    }
    void TearDown() override {
        exitApp = 0;
        setScriptMode = 0;
        InterpreterTest::TearDown();
    }
    // Feeds lines on a channel and runs passes until they are used up.
    void Feed(RecordingChannel *from, std::initializer_list<std::string> lines) {
        for (const std::string &line : lines) from->lines.push_back(line);
        while (CommandLoopPass()) {
        }
    }
    RecordingChannel *tcp = nullptr;
};

TEST_F(CommandLoopTest, TcpClientSeesResultsAndOkOnly) {
    Feed(tcp, {"SET A 5\r\n"});
    EXPECT_EQ(tcp->Take(), "OK\r\n");  // the interpreter's result is not printed
    EXPECT_EQ(channel->Take(), "SET A 5\r\n\r\nOK\r\n\r\nCommand: ");
    Feed(tcp, {"PUTS $A\r\n"});
    EXPECT_EQ(tcp->Take(), "5\r\nOK\r\n");
    Feed(tcp, {"PUTS 1\r\nPUTS 2\r\n"});  // two commands in one delivery, one "OK"
    EXPECT_EQ(tcp->Take(), "1\r\n2\r\nOK\r\n");
    Feed(tcp, {"NOPE\r\n"});  // a failing command is still answered with "OK"
    EXPECT_EQ(tcp->Take(), "Error: NOPE is an invalid command!\r\nOK\r\n");
}

TEST_F(CommandLoopTest, ScriptModeFromTheConsole) {
    Feed(channel, {"RUNTCL"});
    EXPECT_EQ(channel->Take(), "RUNTCL\r\nNow in Set Script Mode!\r\nOK\r\n\r\nCommand: ");
    Feed(channel, {"PUTS A;", "ENDSCRIPT"});
    // The two echoes without a break, then the script's output once.
    EXPECT_EQ(channel->Take(), "PUTS A;ENDSCRIPTInitializing Script!\r\nA\r\nOK\r\n\r\nCommand: ");
    EXPECT_EQ(setScriptMode, 0);
}

TEST_F(CommandLoopTest, ScriptModeFromTcpCutsAtEndScript) {
    Feed(tcp, {"RUNTCL\r\n"});
    EXPECT_EQ(tcp->Take(), "Now in Set Script Mode!\r\nOK\r\n");
    Feed(tcp, {"SET X 1\r\n"});
    EXPECT_EQ(tcp->Take(), "");
    Feed(tcp, {"PUTS $X ENDSCRIPT PUTS NEVER\r\n"});
    EXPECT_EQ(tcp->Take(), "1\r\nOK\r\n");
    // A lower-case endscript outside script mode runs the last script text again.
    Feed(tcp, {"endscript"});
    EXPECT_EQ(tcp->Take(), "1\r\nOK\r\n");
}

TEST_F(CommandLoopTest, FailingAndOversizedScripts) {
    Feed(channel, {"RUNTCL", "NOPE", "ENDSCRIPT"});
    EXPECT_NE(channel->Take().find("Initializing Script!\r\nError: NOPE is an invalid command!\r\n"
                                   "Error: Failed to initialized script!\r\nOK\r\n"),
              std::string::npos);
    // A script beyond the interpreter's limit is refused with an error status.
    Feed(channel, {"RUNTCL", "SET Q 1;" + std::string(40000, ' '), std::string(40000, ' '), "ENDSCRIPT"});
    std::string out = channel->Take();
    EXPECT_NE(out.find("Error: Command input has exceeded buffer size of 65535.\r\n"
                       "Error: Failed to initialized script!\r\n"),
              std::string::npos);
    EXPECT_EQ(Var("Q"), "<missing>");
    // A line that would overflow the script buffer empties it; collecting goes on.
    std::string big(65534, ' ');
    Feed(channel, {"RUNTCL", "SET S 1;" + big.substr(8), big, big, "SET R 2;", "ENDSCRIPT"});
    EXPECT_EQ(Var("R"), "2");
    EXPECT_EQ(Var("S"), "<missing>");
}

// Commands that throw, as a fault deep in a command would.
int ThrowRange(vtclInterp *, int, char **, void *) { throw std::out_of_range("stoul"); }
int ThrowMemory(vtclInterp *, int, char **, void *) { throw std::bad_alloc(); }
int ThrowOther(vtclInterp *, int, char **, void *) { throw 7; }

// A throw out of a command ends that line only, wherever it came from (the
// line itself, a procedure, a CATCH body, a script): the channel that sent it
// gets the error line and "OK" as after any failed command, the interpreter is back at the top level
// with its globals, and the next line on every channel runs as before.
TEST_F(CommandLoopTest, ThrowingCommandEndsItsLineOnly) {
    vtclRegisterCmd(interp, "THROWRANGE", ThrowRange, nullptr);
    vtclRegisterCmd(interp, "THROWMEMORY", ThrowMemory, nullptr);
    vtclRegisterCmd(interp, "THROWOTHER", ThrowOther, nullptr);
    Feed(tcp, {"PROC DEEP {N} {IF {$N > 0} {DEEP [EXPR $N - 1]} ELSE {THROWRANGE}}\r\n"});
    tcp->Take();
    channel->Take();
    struct Case {
        const char *line;
        const char *error;
    };
    const Case cases[] = {
        {"THROWRANGE A:\r\n", "Error: THROWRANGE command failed: stoul\r\n"},
        {"THROWMEMORY\r\n", "Error: THROWMEMORY command failed: not enough memory\r\n"},
        {"THROWOTHER\r\n", "Error: THROWOTHER command failed: unknown failure\r\n"},
        {"SET G 1; DEEP 5; SET G 2\r\n", "Error: SET command failed: stoul\r\n"},
        {"CATCH {THROWOTHER} R\r\n", "Error: CATCH command failed: unknown failure\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        for (RecordingChannel *from : {tcp, channel}) {
            Feed(from, {c.line});
            const std::string out = from->Take();
            EXPECT_NE(out.find(std::string(c.error) + "OK\r\n"), std::string::npos) << out;
            (from == tcp ? channel : tcp)->Take();
            EXPECT_EQ(interp->level, 0);
            EXPECT_EQ(interp->callframe, interp->globalFrame);
            Feed(from, {"SET Z [EXPR 6 * 7]; PUTS $Z\r\n"});
            EXPECT_NE(from->Take().find("42\r\n"), std::string::npos);
        }
    }
    EXPECT_EQ(Var("G"), "1");
    EXPECT_EQ(Var("R"), "<missing>");
    EXPECT_EQ(Var("N"), "<missing>");  // the procedures' frames are gone
    // A script that throws ends as a failed script.
    Feed(channel, {"RUNTCL", "SET S 1; THROWRANGE; SET S 2", "ENDSCRIPT"});
    EXPECT_NE(channel->Take().find("Error: SET command failed: stoul\r\nError: Failed to initialized script!\r\nOK\r\n"),
              std::string::npos);
    EXPECT_EQ(Var("S"), "1");
    tcp->Take();
    Feed(tcp, {"DEEP 3\r\n"});
    EXPECT_EQ(tcp->Take(), "Error: DEEP command failed: stoul\r\nOK\r\n");
}

// Script mode belongs to the party that began it: when a TCP client leaves
// in the middle of a script, the lines it collected would otherwise hold
// every later client's commands unanswered until someone sent ENDSCRIPT.
TEST_F(CommandLoopTest, ScriptModeEndsWhenItsClientLeaves) {
    const std::string ended =
        "Script mode ended: the TCP client that began the script has gone; the lines collected were dropped.\r\n";
    struct Case {
        const char *how;
        bool atOnce;  // gone while its channel is not polled, or found by the poll
    };
    for (const Case &c : {Case{"seen at once", true}, Case{"found by the poll", false}}) {
        SCOPED_TRACE(c.how);
        Feed(tcp, {"RUNTCL\r\n", "SET X 1\r\n"});
        Feed(channel, {"SET Y 1;"});  // another channel's line joins the script meanwhile
        tcp->Take();
        channel->Take();
        if (c.atOnce) {
            tcp->Leave();
        } else {
            tcp->Replace();
        }
        CommandLoopPass();
        EXPECT_EQ(setScriptMode, 0);
        EXPECT_STREQ(scriptBuffer, "");
        EXPECT_EQ(channel->Take(), ended + "\r\nCommand: ");
        tcp->Replace();
        // The next client's commands are answered at once, and nothing of
        // the dropped script ran.
        Feed(tcp, {"PUTS 2\r\n"});
        EXPECT_EQ(tcp->Take(), "2\r\nOK\r\n");
        EXPECT_EQ(Var("X"), "<missing>");
        EXPECT_EQ(Var("Y"), "<missing>");
    }
    // A script the console began outlives a TCP client that leaves.
    Feed(channel, {"RUNTCL", "SET Z 3;"});
    tcp->Leave();
    tcp->Replace();
    CommandLoopPass();
    EXPECT_EQ(setScriptMode, 1);
    Feed(channel, {"ENDSCRIPT"});
    EXPECT_EQ(Var("Z"), "3");
}

TEST_F(CommandLoopTest, LoopEndsAfterSqWithOkAndPrompt) {
    channel->lines.push_back("SET B 1");
    channel->lines.push_back("SQ");
    channel->lines.push_back("SET C 1");
    CommandLoop(nullptr);
    EXPECT_EQ(exitApp, 1);
    std::string out = channel->Take();
    const std::string tail = "SET B 1\r\nOK\r\n\r\nCommand: SQ\r\nOK\r\n\r\nCommand: ";
    EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
    EXPECT_EQ(Var("C"), "<missing>");
}

} // namespace
