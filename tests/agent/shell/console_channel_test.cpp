// The console channel's line editor and history, driven by the console
// library's key-stroke playback (keys come from a script file; on the
// simulated host its pauses are virtual), and the "BUFFER" variable.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "console_channel.h"
#include "documented_line_limits.h"
#include "orvu.h"
#include "shell_test_support.h"
#include "sim/core/simulation.h"

namespace {

constexpr int kEnter = 13 + 256;
constexpr int kBackspace = 8 + 256;
constexpr int kF2 = 0x3C;
constexpr int kF3 = 0x3D;
constexpr int kUp = 0x48;

std::vector<int> Typed(const std::string &text) {
    std::vector<int> keys;
    for (char c : text) keys.push_back(static_cast<unsigned char>(c) + 256);
    return keys;
}

class ConsoleEditing : public InterpreterTest {
protected:
    void SetUp() override {
        InterpreterTest::SetUp();
        zkt::sim::InstallPlaceholderHost();
        consoleEditor = {};
        char path[] = "/tmp/console_keys_XXXXXX";
        int fd = mkstemp(path);
        close(fd);
        keyFile = path;
    }
    void TearDown() override {
        _OrvuStopKeystrokeRecordingAndReading();
        unlink(keyFile.c_str());
        zkt::sim::Uninstall();
        InterpreterTest::TearDown();
    }
    // Queues the keys for the console to read.
    void Load(const std::vector<int> &keys) {
        FILE *file = std::fopen(keyFile.c_str(), "w");
        for (int key : keys) std::fprintf(file, "%d\n", key);
        std::fclose(file);
        EXPECT_EQ(OrvuPlayBackKeyStrokeScript(keyFile.c_str()), 0u);
    }
    // Plays the keys to the console and returns the lines it delivered.
    std::vector<std::string> Play(const std::vector<int> &keys) {
        Load(keys);
        std::vector<std::string> lines;
        char buffer[256];
        for (size_t i = 0; i < keys.size(); i++) {
            std::snprintf(buffer, sizeof(buffer), "LEFT");
            u32 length = console.GetCommand(buffer, sizeof(buffer));
            if (length != 0) lines.push_back(buffer);
        }
        return lines;
    }
    std::vector<int> Then(std::vector<int> keys, const std::vector<int> &more) {
        keys.insert(keys.end(), more.begin(), more.end());
        return keys;
    }

    CConsole console;
    std::string keyFile;
};

// A buffer without room for the NUL takes no key: the typed line is
// delivered whole to the next call that has room.
TEST_F(ConsoleEditing, AZeroSizedBufferTakesNoLine) {
    const std::vector<int> keys = Then(Typed("ab"), {kEnter});
    Load(keys);
    char guard[8];
    std::memset(guard, 'x', sizeof(guard));
    for (size_t i = 0; i < keys.size(); i++) EXPECT_EQ(console.GetCommand(guard, 0), 0u);
    EXPECT_EQ(std::string(guard, sizeof(guard)), std::string(8, 'x'));
    char buffer[64];
    std::vector<std::string> lines;
    for (size_t i = 0; i < keys.size(); i++) {
        if (console.GetCommand(buffer, sizeof(buffer)) != 0) lines.push_back(buffer);
    }
    EXPECT_EQ(lines, std::vector<std::string>{"AB"});
}

TEST_F(ConsoleEditing, TypedLineIsUpperCasedAndRecalled) {
    EXPECT_EQ(Play(Then(Typed("rmac 0x0"), {kEnter})), std::vector<std::string>{"RMAC 0X0"});
    EXPECT_EQ(Play({kF2, kEnter}), std::vector<std::string>{"RMAC 0X0"});
    // A recalled line goes back to its entry: F2 brings the same line again.
    EXPECT_EQ(Play({kF3, kEnter}), std::vector<std::string>{"RMAC 0X0"});
}

TEST_F(ConsoleEditing, SevenLinesRecalledNewestFirstWrapping) {
    std::vector<int> keys;
    for (int i = 1; i <= 7; i++) keys = Then(Then(keys, Typed("L" + std::to_string(i))), {kEnter});
    ASSERT_EQ(Play(keys).size(), 7u);
    std::vector<std::string> recalled;
    for (int press = 1; press <= 7; press++) {
        Play({kF2});
        recalled.emplace_back(consoleEditor.line, static_cast<size_t>(consoleEditor.length));
    }
    EXPECT_EQ(recalled, (std::vector<std::string>{"L7", "L6", "L5", "L4", "L3", "L2", "L7"}));
}

TEST_F(ConsoleEditing, BackspaceSpecialKeysAndEmptyLines) {
    EXPECT_EQ(Play({kBackspace, kUp, 'a' + 256, 'b' + 256, kBackspace, 'c' + 256, kEnter}),
              std::vector<std::string>{"AC"});
    EXPECT_EQ(Play({kEnter}), std::vector<std::string>{});  // nothing delivered ...
    EXPECT_EQ(Play({kF2, kEnter}), std::vector<std::string>{});  // ... yet it took a history entry
    EXPECT_EQ(Play({kF2, kF2, kEnter}), std::vector<std::string>{"AC"});
}

TEST_F(ConsoleEditing, PercentSignsSurviveRecall) {
    EXPECT_EQ(Play(Then(Typed("puts 50%"), {kEnter})), std::vector<std::string>{"PUTS 50%"});
    EXPECT_EQ(Play({kF2, kEnter}), std::vector<std::string>{"PUTS 50%"});
}

// A line past the limit runs nothing: the 161st key drops it with a warning,
// the rest of it up to its Enter is dropped too (the tail of a pasted line
// would run as a command of its own), and that Enter delivers an empty
// command whatever the loop's buffer held (in script mode the line collected
// last, which would be collected again). The next line is taken as usual.
TEST_F(ConsoleEditing, LengthLimits) {
    const std::string warning =
        "Warning: Reached maximum length of console input. Clearing input buffer.\r\n Hit 'Enter' to continue.\r\n";
    std::vector<int> pasted = Then(Typed(std::string(161, 'x') + "; puts tailran"), {kEnter});
    EXPECT_EQ(Play(Then(pasted, Then(Typed("puts next"), {kEnter}))), (std::vector<std::string>{"", "PUTS NEXT"}));
    EXPECT_EQ(Output(), warning);
    EXPECT_EQ(consoleEditor.length, 0);
    // A tail longer than a line of its own warns once and drops it all.
    EXPECT_EQ(Play(Then(Typed(std::string(161 + 200, 'z')), Then({kEnter}, Then(Typed("ok"), {kEnter})))),
              (std::vector<std::string>{"", "OK"}));
    EXPECT_EQ(Output(), warning);
    // Keys after the warning do nothing: no recall, no backspace over the
    // screen's text.
    Play(Then(Typed("puts kept"), {kEnter}));
    EXPECT_EQ(Play(Then(Typed(std::string(161, 'w')), {kF2, kBackspace, kEnter})), std::vector<std::string>{""});
    EXPECT_EQ(consoleEditor.length, 0);
    Output();
    // Enter after exactly 160 characters: an error, and an empty command.
    EXPECT_EQ(Play(Then(Typed(std::string(160, 'y')), {kEnter})), std::vector<std::string>{""});
    EXPECT_EQ(Output(), "\r\nError: Reached maximum length of console input. Clearing input buffer.\r\n");
    EXPECT_EQ(consoleEditor.length, 0);
}

// A key the line editor does not handle is never hidden inside a word: the
// control characters (Ctrl-A, B, D, E, a line feed, a bare escape byte
// typed as a character) are ignored, a tab is typed as a blank.
TEST_F(ConsoleEditing, ControlCharactersGoNowhereUnseen) {
    struct Case {
        std::vector<int> keys;
        std::string line;
    } cases[] = {
        {Then(Typed("puts"), Then({1 + 256, 2 + 256, 4 + 256, 5 + 256}, Typed(" afterctrl"))), "PUTS AFTERCTRL"},
        {Then(Typed("pu"), Then({10 + 256, 27 + 256, 127 + 256, 31 + 256}, Typed("ts x"))), "PUTS X"},
        {Then(Typed("puts"), Then({9 + 256}, Typed("tab"))), "PUTS TAB"},
        {Then({3 + 256, 26 + 256}, Typed("l")), "L"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        consoleEditor = {};
        EXPECT_EQ(Play(Then(c.keys, {kEnter})), std::vector<std::string>{c.line});
        EXPECT_EQ(std::string(consoleEditor.history[0]), c.line);
    }
    // Ignored keys do not count towards the length limit.
    consoleEditor = {};
    std::vector<int> keys;
    for (int i = 0; i < 159; i++) keys = Then(keys, {'q' + 256, 1 + 256});
    EXPECT_EQ(Play(Then(keys, {kEnter})), std::vector<std::string>{std::string(159, 'Q')});
    EXPECT_EQ(Output(), "");
}

// The console's row of docs/protocol.md's line lengths: a line of that many
// characters runs, one more is answered with the page's error at Enter.
TEST_F(ConsoleEditing, TheDocumentedLineLengthHolds) {
    const DocumentedLineLimit limit = DocumentedLineLimitOf("console");
    ASSERT_GT(limit.characters, 0) << "docs/protocol.md gives no line length for the console";
    const size_t longest = static_cast<size_t>(limit.characters);
    EXPECT_EQ(Play(Then(Typed(std::string(longest, 'x')), {kEnter})), std::vector<std::string>{std::string(longest, 'X')});
    EXPECT_EQ(Output(), "");
    EXPECT_EQ(Play(Then(Typed(std::string(longest + 1, 'y')), {kEnter})), std::vector<std::string>{""});
    EXPECT_EQ(Output(), "\r\n" + limit.refusal + "\r\n");
}

TEST_F(ConsoleEditing, OutputPublishesTheBufferVariable) {
    testing::internal::CaptureStdout();
    console.SendCommand("OK\r\n", 0, 1);
    EXPECT_EQ(Var("BUFFER"), "OK\r\n");
    console.SendCommand("\r\n", 0, 1);
    EXPECT_EQ(Var("BUFFER"), "OK\r\n");
    console.buffering = 1;
    console.SendCommand("A%B", 0, 0);
    EXPECT_EQ(Var("BUFFER"), "OK\r\n");  // held in the buffer
    console.SendCommand("", 0, 1);
    EXPECT_EQ(Var("BUFFER"), "A%B");
    testing::internal::GetCapturedStdout();  // rendering is checked on a terminal, under tmux
}

} // namespace
