// The demo program on a real pseudo-terminal: each test starts it in its own
// detached tmux server (its own socket), types with send-keys, reads the
// screen with capture-pane and polls until the screen shows what it waits
// for, within a deadline. Also: the demo without any terminal.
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

#include "demo_session.h"
#include "tests/support/test_paths.h"

namespace orvu::test {
namespace {

TEST_F(Terminal, AMenuItemChosenWithArrowsAndEnterAndAScrollingList)
{
    ASSERT_NO_FATAL_FAILURE(Launch());
    DemoSession &demo = *session;
    ASSERT_SHOWS(demo, "Long list");
    demo.Keys({"Down", "Down", "Down", "Down", "Down"});
    ASSERT_SHOWS(demo, "A list of thirty items that scrolls");
    demo.Keys({"Enter"});
    ASSERT_SHOWS(demo, "[ Long List ]");
    ASSERT_SHOWS(demo, "List item 09");
    std::string screen = demo.LastScreen();
    EXPECT_EQ(screen.find("List item 10"), std::string::npos) << screen;
    EXPECT_NE(screen.find("---"), std::string::npos) << "the first item shows: dashes on top\n" << screen;
    EXPECT_NE(screen.find(" \\/"), std::string::npos) << "more below\n" << screen;
    EXPECT_EQ(screen.find(" /\\"), std::string::npos) << screen;

    for (int i = 0; i < 10; i++)
        demo.Keys({"Down"});
    ASSERT_TRUE(demo.WaitFor([](const std::string &s) {
        return s.find("List item 10") != std::string::npos && s.find("List item 00") == std::string::npos;
    })) << demo.LastScreen();
    screen = demo.LastScreen();
    EXPECT_NE(screen.find(" /\\"), std::string::npos) << "more above\n" << screen;
    EXPECT_NE(screen.find(" \\/"), std::string::npos) << screen;
    demo.Keys({"Enter"});
    ASSERT_SHOWS(demo, "Last: Long list returned 10");
}

TEST_F(Terminal, AHotKeyOpensAMessageBoxInTheMiddleOfTheScreen)
{
    ASSERT_NO_FATAL_FAILURE(Launch());
    DemoSession &demo = *session;
    demo.Keys({"m"});
    ASSERT_SHOWS(demo, "Hello");
    // Five characters, one OK button, 50 rows: box rows 21 to 27, columns 32
    // to 46, the text at row 23 column 34, the button at row 25 column 34.
    const std::vector<std::string> lines = demo.Lines();
    ASSERT_GE(lines.size(), 28u);
    EXPECT_EQ(lines[23].find("Hello"), 34u) << demo.Screen();
    EXPECT_EQ(lines[25].find("OK"), 38u) << "    OK    from column 34";
    EXPECT_EQ(lines[21][32], 'l') << "upper left corner in line drawing";
    EXPECT_EQ(lines[21][46], 'k');
    EXPECT_EQ(lines[27][32], 'm');
    EXPECT_EQ(lines[27][46], 'j');
    EXPECT_EQ(lines[22][32], 'x');
    demo.Keys({"Enter"});
    ASSERT_SHOWS(demo, "Last: Message box returned 0");
    EXPECT_EQ(demo.LastScreen().find("Hello"), std::string::npos) << "the screen under the box is back";

    demo.Keys({"m"});
    ASSERT_SHOWS(demo, "Hello");
    demo.Keys({"Escape"});
    ASSERT_SHOWS(demo, "Last: Message box returned 11");

    demo.Keys({"q"});
    ASSERT_SHOWS(demo, "Keep the changes?");
    demo.Keys({"Right", "Enter"});
    ASSERT_SHOWS(demo, "Last: Question box returned 8");
}

TEST_F(Terminal, EscapeLeavesTheMenuWithItsCodeAndCtrlCOnlySetsTheFlag)
{
    ASSERT_NO_FATAL_FAILURE(Launch());
    DemoSession &demo = *session;
    demo.Keys({"Escape"});
    ASSERT_SHOWS(demo, "Last: Menu returned 255");
    demo.Keys({"C-c"});
    demo.Keys({"Escape"});
    ASSERT_SHOWS(demo, "Last: Menu returned 255, Ctrl-Break was pressed");
    demo.Keys({"x"});
    ASSERT_SHOWS(demo, "wrapper: exit 0 signal 0 icanon 1 echo 1 opost 1");
}

TEST_F(Terminal, AnInputBoxIsEditedAndConfirmed)
{
    ASSERT_NO_FATAL_FAILURE(Launch());
    DemoSession &demo = *session;
    demo.Keys({"i"});
    ASSERT_SHOWS(demo, "Enter a name:");
    ASSERT_SHOWS(demo, "CANCEL");
    demo.Text("Adx");
    ASSERT_SHOWS(demo, "Adx");
    demo.Keys({"BSpace"});
    demo.Text("a");
    ASSERT_SHOWS(demo, "Ada");
    demo.Keys({"Enter"}); // from the field to OK
    demo.Keys({"Enter"});
    ASSERT_SHOWS(demo, "Last: Input box returned 'Ada'");

    demo.Keys({"i"});
    ASSERT_SHOWS(demo, "Enter a name:");
    demo.Text("Bob");
    demo.Keys({"Escape"});
    ASSERT_SHOWS(demo, "Last: Input box returned ''");
}

TEST_F(Terminal, TheDeviceSelectionScreenOverTheFixtureList)
{
    ASSERT_NO_FATAL_FAILURE(Launch({"-devices=20"}));
    DemoSession &demo = *session;
    demo.Keys({"d"});
    ASSERT_SHOWS(demo, "[Select a Device (20 found)]");
    ASSERT_SHOWS(demo, "Num Description");
    std::string screen = demo.LastScreen();
    EXPECT_NE(screen.find(" 01) ZQ62 Gigabit Network Connection"), std::string::npos) << screen;
    EXPECT_NE(screen.find(" 03) Unsupported Bridge Device"), std::string::npos) << screen;
    EXPECT_NE(screen.find(" Select = Up/Down/[Enter]   Exit = X    Blink Adapter = B   Impersonate = I"),
              std::string::npos)
        << screen;
    EXPECT_EQ(screen.find(" 18) "), std::string::npos) << "17 rows at a time\n" << screen;
    demo.Keys({"PageDown", "Down", "Enter"});
    ASSERT_SHOWS(demo, "Last: Device selected at 6:00.1");

    demo.Keys({"d"});
    ASSERT_SHOWS(demo, "[Select a Device (20 found)]");
    demo.Keys({"x"});
    ASSERT_SHOWS(demo, "Last: Device selection returned 0x486C2000");
}

TEST_F(Terminal, TheDeviceSelectionScreenOverTheAccessLayersScan)
{
    ASSERT_NO_FATAL_FAILURE(Launch({"-scan"}));
    DemoSession &demo = *session;
    demo.Keys({"d"});
    ASSERT_SHOWS(demo, "[Select a Device]");
    ASSERT_SHOWS(demo, "ZK Network Function Evaluation Board");
    EXPECT_NE(demo.LastScreen().find("Unsupported Bridge Device"), std::string::npos) << demo.LastScreen();
    demo.Keys({"b"});
    ASSERT_SHOWS(demo, "This device is not a supported network adapter");
    demo.Keys({"Enter", "Enter"});
    ASSERT_SHOWS(demo, "Last: Device selected at 0:00.0");
}

TEST_F(Terminal, TheFileDialogPicksAFile)
{
    struct Folder {
        fs::path path = fs::temp_directory_path() / ("orvu-tmux-files-" + std::to_string(getpid()));
        Folder()
        {
            fs::remove_all(path);
            fs::create_directories(path / "folder");
            std::ofstream(path / "alpha.txt") << "a";
            std::ofstream(path / "folder" / "inside.dat") << "b";
        }
        ~Folder() { fs::remove_all(path); }
    } root;
    ASSERT_NO_FATAL_FAILURE(Launch({"-dir=" + root.path.string()}));
    DemoSession &demo = *session;
    demo.Keys({"f"});
    ASSERT_SHOWS(demo, "[ Open File... ]");
    ASSERT_SHOWS(demo, "alpha.txt");
    ASSERT_SHOWS(demo, "[F8] Manual Entry");
    demo.Keys({"Enter"}); // the folder comes first
    ASSERT_SHOWS(demo, "inside.dat");
    demo.Keys({"Enter"});
    ASSERT_SHOWS(demo, "Last: File dialog returned " + fs::canonical(root.path).string() + "/folder/inside.dat");
}

TEST_F(Terminal, AnAnsiTerminalGetsPlainBoxCharacters)
{
    ASSERT_NO_FATAL_FAILURE(Launch({}, 25, "ansi"));
    DemoSession &demo = *session;
    const std::string screen = demo.LastScreen();
    EXPECT_NE(screen.find("-[ Console Demo ]-"), std::string::npos) << screen;
    EXPECT_NE(screen.find("|Message box"), std::string::npos) << screen;
    EXPECT_EQ(demo.Lines().size(), 25u) << "25 rows on a 25-row terminal";
}

TEST_F(Terminal, TheModesAreGivenBackWhenASignalEndsTheProgram)
{
    ASSERT_NO_FATAL_FAILURE(Launch());
    DemoSession &demo = *session;
    const pid_t pid = demo.DemoPid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    ASSERT_SHOWS(demo, "wrapper: exit -1 signal 15 icanon 1 echo 1 opost 1");
}

TEST(OrvuDemoWithoutTerminal, SaysSoAndEnds)
{
    const auto start = std::chrono::steady_clock::now();
    Result full = RunProgram({ORVU_DEMO_PATH});
    EXPECT_EQ(full.status, 1);
    EXPECT_NE(full.output.find("no terminal"), std::string::npos) << full.output;
    EXPECT_NE(full.output.find("ORVU library initialization failed (0xC86C0002)"), std::string::npos)
        << full.output;
    Result line = RunProgram({ORVU_DEMO_PATH, "-line"});
    EXPECT_EQ(line.status, 1);
    EXPECT_NE(line.output.find("no terminal"), std::string::npos) << line.output;
    Result bad = RunProgram({ORVU_DEMO_PATH, "-rows=60"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.output.find("ORVU Out of range error (0xC86C0006) at '60'"), std::string::npos) << bad.output;
    EXPECT_LT(std::chrono::steady_clock::now() - start, kDeadline) << "never waits for keys";
}

} // namespace
} // namespace orvu::test
