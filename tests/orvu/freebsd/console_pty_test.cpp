// The FreeBSD build of the console library on real pseudo-terminals: the
// probe program's screens rendered by pyte (through a Python script), key
// decoding and Ctrl-Break in tmux with typed bytes, and the answers when
// standard output is not a terminal.
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/orvu/demo_session.h"
#include "tests/support/test_paths.h"

namespace orvu::test {
namespace {

const char kPython[] = "/usr/bin/python3";

TEST(FreeBsdConsolePty, ScreensModesAndClearAsATerminalShowsThem)
{
    if (access(kPython, X_OK) != 0 || RunProgram({kPython, "-c", "import pyte"}).status != 0)
        GTEST_SKIP() << "python3-pyte is not installed";
    const std::string script = std::string(ZKT_SOURCE_DIR) + "/tests/orvu/freebsd/console_pty.py";
    // screen-*: cut text, box characters by TERM, cursor and colour statuses,
    // a repaint; modes: the raw settings and their restoring; clear: line
    // mode clears through the "clear" program's output.
    for (const char *check : {"screen-xterm", "screen-ansi", "modes", "clear"}) {
        const Result result = RunProgram(
            {kPython, script, zkt::test::OrvuFreeBsdProbePath(), zkt::test::PlaceholderTopologyFile(), check});
        EXPECT_EQ(result.status, 0) << check << ":\n" << result.output;
    }
}

TEST(FreeBsdConsolePty, WithoutATerminalNothingIsDrawnOrRead)
{
    const Result result = RunProgram({zkt::test::OrvuFreeBsdProbePath(), "notty"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, "full=C86C0002 line=00000000 pending=486C0003 "
                             "key=0000 wait=00000000 colour=00000000 "
                             "clear=00000000 exit=00000000\n");
}

class FreeBsdConsoleTmux : public Terminal {
protected:
    void Start(const std::vector<std::string> &arguments)
    {
        session = std::make_unique<DemoSession>(arguments, 25, "xterm", zkt::test::OrvuFreeBsdProbePath());
        ASSERT_TRUE(session->Started());
        ASSERT_SHOWS(*session, "ready");
    }
};

TEST_F(FreeBsdConsoleTmux, TypedSequencesDecodeToScanCodes)
{
    // Each key goes in its own write, hex bytes as the terminal would send them.
    const struct {
        std::vector<std::string> bytes;
        const char *shown;
    } keys[] = {
        {{"1b", "5b", "31", "35", "7e"}, "key 3F 0"}, // F5
        {{"1b", "5b", "35", "7e"}, "key 49 0"},       // PageUp
        {{"1b", "5b", "33", "7e"}, "key 1B 0"},       // Delete: not one of the keys
        {{"1b", "4f", "50"}, "key 3B 0"},             // F1
        {{"1b", "5b", "5b", "41"}, "key 3B 0"},       // F1, console form
        {{"1b"}, "key 1B 0"},                         // Escape alone
        {{"1b", "5b", "42"}, "key 50 0"},             // Down
        {{"61"}, "key 61 1"},
        {{"7f"}, "key 08 1"}, // DEL is backspace
    };
    ASSERT_NO_FATAL_FAILURE(Start({"keys", std::to_string(std::size(keys))}));
    DemoSession &probe = *session;
    size_t line = 1;
    for (const auto &key : keys) {
        std::vector<std::string> command = {"-H"};
        command.insert(command.end(), key.bytes.begin(), key.bytes.end());
        probe.Keys(command);
        ASSERT_TRUE(probe.WaitFor([&](const std::string &) {
            const std::vector<std::string> lines = probe.Lines();
            return lines.size() > line && lines[line].rfind("key", 0) == 0;
        })) << probe.LastScreen();
        EXPECT_EQ(probe.Lines()[line], key.shown) << "key " << line;
        line++;
    }
}

TEST_F(FreeBsdConsoleTmux, CtrlBreakSignalsSetTheFlagAndTheHandlerStays)
{
    ASSERT_NO_FATAL_FAILURE(Start({"break"}));
    DemoSession &probe = *session;
    probe.Keys({"C-c"});
    ASSERT_SHOWS(probe, "again");
    // The handler put itself back: a second interrupt is caught as well.
    probe.Keys({"C-c"});
    ASSERT_SHOWS(probe, "interrupt 2");
    ASSERT_SHOWS(probe, "default 111");
    const std::string screen = probe.LastScreen();
    EXPECT_NE(screen.find("interrupt 1"), std::string::npos) << screen;
    EXPECT_NE(screen.find("trap 1"), std::string::npos) << screen;
    EXPECT_NE(screen.find("abort 1"), std::string::npos) << screen;
}

} // namespace
} // namespace orvu::test
