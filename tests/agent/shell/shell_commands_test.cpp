// The agent's shell commands: VEXASEND, FLUSHBUFFERS, SETBUFFER,
// SETINTERFACE, OUTFILE with the log file's exact bytes, PRINTTCL, and the
// file channel's safe creation; adapter selectors and test-mode names.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "adapter_selection.h"
#include "agent_startup.h"
#include "command_loop.h"
#include "file_channel.h"
#include "shell_test_support.h"
#include "vtcl_commands.h"

namespace {

std::string ReadFile(const std::string &path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// An interpreter and controller in a fresh working directory.
class ShellCommands : public InterpreterTest {
protected:
    void SetUp() override {
        InterpreterTest::SetUp();
        char pattern[] = "/tmp/shell_commands_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        ASSERT_NE(getcwd(saved, sizeof(saved)), nullptr);
        ASSERT_EQ(chdir(dir.c_str()), 0);
        interfaceFileOutput = -1;
        std::memset(currentLogMessage, 0, sizeof(currentLogMessage));
    }
    void TearDown() override {
        InterpreterTest::TearDown();  // closes the log files
        interfaceFileOutput = -1;
        EXPECT_EQ(chdir(saved), 0);
        std::string command = dir;
        for (const char *name : {"Zeroriz.are", "OTHER.LOG", "TARGET", "link", "fifo",
                                 "ABCDEFGHIJABCDEFGHIJABCDEFGHIJABCDEFGHIJABCDEFGHIJ", "script"}) {
            unlink((dir + "/" + name).c_str());
        }
        rmdir(dir.c_str());
    }
    RecordingChannel *AddChannel(u32 mask, u32 type) {
        auto *added = new RecordingChannel(mask, type);
        EXPECT_EQ(interfaces->AddInterface(added), 0);
        return added;
    }

    std::string dir;
    char saved[4096] = {};
};

TEST_F(ShellCommands, VexasendAndFlushing) {
    Run("VEXASEND A B");
    EXPECT_EQ(Output(), "A\r\n");
    setbuffers(INTERFACE_CONSOLE, 1, 0);
    Run("VEXASEND HELD");
    EXPECT_EQ(Output(), "");
    Run("VEXASEND");
    EXPECT_EQ(Output(), "HELD\r\n");
    Run("VEXASEND AGAIN; FLUSHBUFFERS");
    EXPECT_EQ(Output(), "AGAIN\r\n");
    EXPECT_EQ(Run("SJ 1 2; TIMER X"), "");
}

TEST_F(ShellCommands, SetbufferNamesTypesAndThresholds) {
    RecordingChannel *tcp = AddChannel(PRI_SILENT | PRI_ACK, INTERFACE_TCP);
    RecordingChannel *serial = AddChannel(PRI_SILENT | PRI_ACK, INTERFACE_SERIAL);
    Run("SETBUFFER TCP:0");
    EXPECT_EQ(tcp->buffering, 1);
    EXPECT_EQ(tcp->flushThreshold, 65535u);
    EXPECT_EQ(serial->buffering, 0);
    Run("SETBUFFER TCP:100");
    EXPECT_EQ(tcp->flushThreshold, 100u);
    Run("SETBUFFER OFF TCP");
    EXPECT_EQ(tcp->buffering, 0);
    EXPECT_EQ(tcp->flushThreshold, 100u);
    Run("SETBUFFER ALL:50");
    for (CInterface *channel : {static_cast<CInterface *>(channel), static_cast<CInterface *>(tcp),
                                static_cast<CInterface *>(serial)}) {
        EXPECT_EQ(channel->buffering, 1);
        EXPECT_EQ(channel->flushThreshold, 50u);
    }
    // A number is read up to its first other character; one past 32 bits,
    // a value that does not begin with a digit and unknown words are ignored.
    Run("SETBUFFER SERIAL:12AB CON:99999999999 TCP:X7 NONSENSE");
    EXPECT_EQ(serial->flushThreshold, 12u);
    EXPECT_EQ(channel->flushThreshold, 50u);
    EXPECT_EQ(tcp->flushThreshold, 50u);
    Run("SETBUFFER OFF ALL");
    EXPECT_EQ(serial->buffering, 0);
}

TEST_F(ShellCommands, SetinterfaceSwitchesTcpOutput) {
    Run("SETINTERFACE TCP:OFF");
    EXPECT_EQ(ioInterfaceMask, 0);
    Run("SETINTERFACE FOO:ON TCP");
    EXPECT_EQ(ioInterfaceMask, 0);
    Run("SETINTERFACE TCP:ONE");
    EXPECT_EQ(ioInterfaceMask, 1);
}

// The messages name the log by the path it has here: the working folder and
// the name joined by "/" (a backslash would name no file on this system).
TEST_F(ShellCommands, OutfileTogglesTheLogAndItsBytes) {
    Run("OUTFILE ?");
    EXPECT_EQ(Output(), "");
    Run("OUTFILE");
    const std::string enabled = "Enabled Logging to " + dir + "/Zeroriz.are\r\n";
    EXPECT_EQ(Output(), enabled);
    Run("PUTS {A B}");
    vexasend("OK\r\n", PRI_ACK);
    Run("OUTFILE ?");
    Run("OUTFILE");
    EXPECT_EQ(Output(), "A B\r\nOK\r\n" + enabled + "Disabled Logging\r\n");
    Run("PUTS AFTER");
    EXPECT_EQ(ReadFile(dir + "/Zeroriz.are"), enabled + "A B\r\nOK\r\n" + enabled);
    EXPECT_EQ(interfaceFileOutput, -1);

    // A third OUTFILE appends again; a named log takes another file.
    Run("OUTFILE");
    Run("OUTFILE");
    Run("OUTFILE OTHER.LOG");
    Run("PUTS NAMED");
    EXPECT_EQ(ReadFile(dir + "/OTHER.LOG"), "Enabled Logging to " + dir + "/OTHER.LOG\r\nNAMED\r\n");
    Run("OUTFILE");
    EXPECT_EQ(ReadFile(dir + "/Zeroriz.are"), enabled + "A B\r\nOK\r\n" + enabled + enabled);
}

TEST_F(ShellCommands, OutfileRefusesAPlantedLinkAndKeepsLoggingOff) {
    {
        std::ofstream(dir + "/TARGET") << "precious";
    }
    ASSERT_EQ(symlink((dir + "/TARGET").c_str(), (dir + "/Zeroriz.are").c_str()), 0);
    testing::internal::CaptureStdout();
    Run("OUTFILE");
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("Cannot open file 'Zeroriz.are': "), std::string::npos) << printed;
    EXPECT_EQ(Output().rfind("Error: Cannot open file 'Zeroriz.are': ", 0), 0u);
    EXPECT_NE(interfaceFileOutput, 0);
    Run("PUTS SECRET");
    EXPECT_EQ(ReadFile(dir + "/TARGET"), "precious");

    // A directory that does not exist: the error, and output goes on.
    testing::internal::CaptureStdout();
    Run("OUTFILE NODIR/LOG");
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(Output(), "SECRET\r\nError: Cannot open file 'NODIR/LOG': No such file or directory\r\n");
}

TEST_F(ShellCommands, FileChannelNamesAndKinds) {
    const std::string sixty = "ABCDEFGHIJABCDEFGHIJABCDEFGHIJABCDEFGHIJABCDEFGHIJ0123456789";
    {
        CFile file(sixty.c_str(), FILE_OUTPUT);
        EXPECT_TRUE(file.IsOpen());
        EXPECT_EQ(file.GetFilename(), sixty.substr(0, 50));
        file.SendCommand("X", 0, 1);
        EXPECT_EQ(file.StatusLines()[2], "FILENAME: " + sixty.substr(0, 50) + "\r\n");
    }
    EXPECT_EQ(ReadFile(dir + "/" + sixty.substr(0, 50)), "X");

    ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0600), 0);
    testing::internal::CaptureStdout();
    CFile fifo("fifo", FILE_OUTPUT);  // refused at once, without waiting for a reader
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(fifo.IsOpen());

    // The input kind reads a script file into the script buffer once.
    ASSERT_TRUE(CommandLoopBuffers());
    {
        std::ofstream(dir + "/script") << "puts hi\nset a 1\n";
    }
    CFile input("script", FILE_INPUT);
    EXPECT_TRUE(input.HasPendingInput());
    char line[64] = {};
    EXPECT_EQ(input.GetCommand(line, sizeof(line)), 16u);
    EXPECT_STREQ(scriptBuffer, "PUTS HI\nSET A 1\n");
    EXPECT_EQ(Output(), "Reading Script!\r\n");
    EXPECT_EQ(input.GetCommand(line, sizeof(line)), 0u);
    EXPECT_FALSE(input.HasPendingInput());
    testing::internal::CaptureStdout();
    CFile missing("none", FILE_INPUT);
    EXPECT_EQ(missing.GetCommand(line, sizeof(line)), 0u);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(Output(), "File not found!\r\n");
}

TEST_F(ShellCommands, PrinttclListsProcedures) {
    Run("PROC ONE {A} {RETURN $A}; PROC TWO {} {}");
    Run("PRINTTCL");
    EXPECT_EQ(Output(), "Registered TCL Proc's\r\nTWO\r\nONE\r\n");
    Run("PRINTTCL ONE");
    EXPECT_EQ(Output(), "PROC ONE {A} {RETURN $A}\r\n");
    testing::internal::CaptureStdout();
    Run("PRINTTCL SET");
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Error: Proc SET not found!"), std::string::npos);
    EXPECT_EQ(Output(), "");
}

TEST(AdapterSelection, SelectorsAndTestModeNames) {
    const std::string huge(300, '9');
    struct Case {
        const char *text;
        AdapterSelectorKind kind;
        u32 number;
    } cases[] = {
        {nullptr, AdapterSelectorKind::Active, 0},   {"0", AdapterSelectorKind::Active, 0},
        {"3", AdapterSelectorKind::Number, 3},       {"4294967295", AdapterSelectorKind::Number, 4294967295u},
        // Read as a decimal number up to the first other character: a text
        // that does not start with a digit reads as 0, the active adapter.
        {"X", AdapterSelectorKind::Active, 0},       {"1X", AdapterSelectorKind::Number, 1},
        {"0X5", AdapterSelectorKind::Active, 0},     {"+7", AdapterSelectorKind::Number, 7},
        {"-1", AdapterSelectorKind::Number, 0xFFFFFFFFu},
        // Past 32 bits no adapter is named.
        {"4294967296", AdapterSelectorKind::Invalid, 0},
        {"99999999999999999999", AdapterSelectorKind::Invalid, 0},
        // Below -0x80000000 the 32-bit form would wrap round to a small
        // positive number (-4294967295 to adapter 1).
        {"-2147483648", AdapterSelectorKind::Number, 0x80000000u},
        {"-2147483649", AdapterSelectorKind::Invalid, 0},
        {"-4294967295", AdapterSelectorKind::Invalid, 0},
        {huge.c_str(), AdapterSelectorKind::Invalid, 0},
    };
    for (const Case &c : cases) {
        AdapterSelector selector = ParseAdapterSelector(c.text);
        EXPECT_EQ(selector.kind, c.kind) << (c.text ? c.text : "(none)");
        EXPECT_EQ(selector.number, c.number) << (c.text ? c.text : "(none)");
    }
    const std::pair<u32, const char *> modes[] = {{9, "NONE"},  {10, "100M"}, {13, "100M"}, {16, "G"},
                                                  {20, "XG"},   {29, "XG"},   {30, "NONE"}, {31, "2P5G"},
                                                  {42, "5G"},   {51, "5G"},   {52, "NONE"}};
    for (const auto &mode : modes) EXPECT_STREQ(getRunningTestModeName(mode.first), mode.second) << mode.first;
}

} // namespace
