// The Windows start-up on the simulated host's Windows stand-in: the
// command line, the OS layer's retries with their messages, the console
// sizes, the power request, the driver-version check, CLS, the exit code
// when the layer stays shut, the whole start-up in its order, the serial
// channel on ports that cannot open, and the measurement priority's system
// calls.
#include <gtest/gtest.h>
#include <winsock2.h>
#include <windows.h>

#include <string>
#include <vector>

#include "adapter_list.h"
#include "agent_startup.h"
#include "command_loop.h"
#include "console_channel.h"
#include "online_help.h"
#include "io_controller.h"
#include "measurement_priority.h"
#include "orvu.h"
#include "serial_channel.h"
#include "sim/windows/windows_standin.h"
#include "startup_windows.h"
#include "tests/agent/shell/function_info_capture.h"
#include "vtcl.h"
#include "zel_os.h"
#include "zel_status.h"

namespace {

// Records the start-up's system calls; the execution-state requests answer
// from a list (0: refused).
class RecordedCalls : public WindowsStartupCalls {
public:
    void SetScreenBufferSize(ConsoleBufferSize size) override
    {
        calls.push_back("buffer " + std::to_string(size.columns) + "x" + std::to_string(size.rows));
    }
    void SizeConsole(u16 lines, u16 columns) override
    {
        calls.push_back("console lines=" + std::to_string(lines) + " cols=" + std::to_string(columns));
    }
    u32 SetExecutionState(u32 flags) override
    {
        char text[32];
        snprintf(text, sizeof(text), "state %08X", flags);
        calls.push_back(text);
        const u32 answer = answers.empty() ? 1 : answers.front();
        if (!answers.empty())
            answers.erase(answers.begin());
        return answer;
    }
    std::vector<std::string> calls;
    std::vector<u32> answers;
};

class WindowsStartupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        standin = zkt::sim::InstallWindows(&error);
        ASSERT_NE(standin, nullptr) << error;
        saved_ = SetWindowsStartupCalls(&recorded);
    }
    void TearDown() override
    {
        SetWindowsStartupCalls(saved_);
        zkt::sim::UninstallWindows();
    }
    static void ResetSettings()
    {
        strcpy(IpAddress, "0.0.0.0");
        IpPort = 8086;
        SerialPort = 1;
        AdapterInitAtStart = 0;
        AdapterInitParams.clear();
    }

    zkt::sim::WindowsStandIn *standin = nullptr;
    RecordedCalls recorded;

private:
    WindowsStartupCalls *saved_ = nullptr;
};

TEST_F(WindowsStartupTest, OptionsAsOneTable)
{
    struct Case {
        std::vector<const char *> arguments;
        const char *address;
        int port;
        int serial;
        int adapter;
        const char *parameters;
    } cases[] = {
        {{}, "0.0.0.0", 8086, 1, 0, ""},
        {{"/tcp"}, "127.0.0.1", 8086, 1, 0, ""},
        {{"/TCP:10.1.2.3"}, "10.1.2.3", 8086, 1, 0, ""},
        {{"/TCPIP"}, "127.0.0.1", 8086, 1, 0, ""},
        {{"/PORT:9001", "/PORT"}, "0.0.0.0", 8086, 1, 0, ""},
        {{"/port:9001"}, "0.0.0.0", 9001, 1, 0, ""},
        {{"/ADAPTER:3:x"}, "0.0.0.0", 8086, 1, 3, "x"},
        // The parameters follow the colon after the number, however long.
        {{"/ADAPTER:12:x"}, "0.0.0.0", 8086, 1, 12, "x"},
        {{"/ADAPTER"}, "0.0.0.0", 8086, 1, 0, ""},
        {{"/SERIAL:2"}, "0.0.0.0", 8086, 2, 0, ""},
        {{"/SERIAL:x"}, "0.0.0.0", 8086, 0, 0, ""},
        // No device paths on Windows: a port number only.
        {{"/SERIAL:/dev/ttyS0"}, "0.0.0.0", 8086, 0, 0, ""},
        {{"/ZRF", "/SERIAL:7", "/zrf"}, "0.0.0.0", 8086, 7, 0, ""},
    };
    for (const Case &c : cases) {
        ResetSettings();
        std::vector<char *> argv = {const_cast<char *>("vexalinkw64e")};
        for (const char *argument : c.arguments)
            argv.push_back(const_cast<char *>(argument));
        std::string error;
        const std::string label = c.arguments.empty() ? "(none)" : c.arguments[0];
        ASSERT_TRUE(ParseCommandLine((int)argv.size(), argv.data(), &error)) << label << ": " << error;
        EXPECT_STREQ(IpAddress, c.address) << label;
        EXPECT_EQ(IpPort, c.port) << label;
        EXPECT_EQ(SerialPort, c.serial) << label;
        EXPECT_EQ(AdapterInitAtStart, c.adapter) << label;
        EXPECT_EQ(AdapterInitParams, c.parameters) << label;
    }
    ResetSettings();
}

// "/ZRF" is an option that does nothing, without a word; an argument that is
// no option is named with this build's options.
TEST_F(WindowsStartupTest, ZrfIsQuietAndOtherArgumentsAreNamed)
{
    ResetSettings();
    char *argv[] = {const_cast<char *>("vexalinkw64e"), const_cast<char *>("/zrf"), const_cast<char *>("-h")};
    std::string error;
    std::vector<std::string> warnings;
    ASSERT_TRUE(ParseCommandLine(3, argv, &error, &warnings));
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("'-h' is not an option"), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find("/SERIAL:<1-255> /ZRF"), std::string::npos) << warnings[0];
    ResetSettings();
}

TEST_F(WindowsStartupTest, OverlongAddressAndAddLineAreRefusedNotCut)
{
    ResetSettings();
    const std::string address = "/TCP:" + std::string(32, '1');
    char *argv[] = {const_cast<char *>("vexalinkw64e"), const_cast<char *>(address.c_str())};
    std::string error;
    EXPECT_FALSE(ParseCommandLine(2, argv, &error));
    EXPECT_NE(error.find("longer than 31 characters"), std::string::npos) << error;
    EXPECT_STREQ(IpAddress, "0.0.0.0");
    // 31 characters still fit.
    const std::string fits = "/TCP:" + std::string(31, '1');
    argv[1] = const_cast<char *>(fits.c_str());
    EXPECT_TRUE(ParseCommandLine(2, argv, &error));
    EXPECT_EQ(std::string(IpAddress), std::string(31, '1'));
    ResetSettings();

    bool cut = true;
    EXPECT_EQ(StartupAddCommand(6, std::string(23, 'P'), &cut), "ADD:6 " + std::string(23, 'P') + "\r\n");
    EXPECT_FALSE(cut);
    StartupAddCommand(6, std::string(24, 'P'), &cut);
    EXPECT_TRUE(cut);
}

TEST_F(WindowsStartupTest, OsLayerRetriesAndTheirMessages)
{
    struct Case {
        unsigned failing_opens;
        int result;
        bool messages;
    } cases[] = {
        {0, 1, false},
        {1, 1, false}, // the first opening's result does not count
        {2, 1, false}, // a failing try and a working one: no message
        {3, 0, true},
    };
    const std::string status = std::string(ZelGetStatusCodeDescription(ZEL_DRIVER_CONNECTION_FAILED)) + "\r\n";
    const std::string install = "Please Check That the Driver is properly installed and that Windows UAC is Disabled.\r\n";
    for (const Case &c : cases) {
        standin->failing_opens = c.failing_opens;
        recorded.calls.clear();
        testing::internal::CaptureStdout();
        const int result = Initialize();
        const std::string text = testing::internal::GetCapturedStdout();
        EXPECT_EQ(result, c.result) << c.failing_opens;
        const size_t at = text.find(status + install);
        EXPECT_EQ(at != std::string::npos, c.messages) << c.failing_opens << ": " << text;
        EXPECT_EQ(text.find(install) != std::string::npos, c.messages) << c.failing_opens << ": " << text;
        if (result == 1) {
            // The console is sized before the console library starts.
            EXPECT_EQ(recorded.calls, (std::vector<std::string>{"buffer 80x50", "console lines=50 cols=80"}));
            OrvuExitLibrary(0);
            ZelExitOs();
        } else {
            EXPECT_TRUE(recorded.calls.empty());
        }
    }
}

TEST_F(WindowsStartupTest, ProgramEndsNonZeroWhenTheLayerCannotStart)
{
    // A caller (a script, a service) must see that the agent never ran.
    standin->failing_opens = 3;
    char *argv[] = {const_cast<char *>("vexalinkw64e")};
    testing::internal::CaptureStdout();
    const int code = AgentMain(1, argv);
    testing::internal::GetCapturedStdout();
    EXPECT_NE(code, 0);
    EXPECT_EQ(interfaces, nullptr);
}

TEST_F(WindowsStartupTest, DriverVersionWarningOnTheConsoleOnly)
{
    struct Case {
        const char *installed;
        const char *shown;
    } cases[] = {
        {"1.4.0.11", nullptr},
        {"1.4.0.12", "1.4.0.12"},
        {"1.4.2.11", "1.4.2.11"},
        {"no version", "Unknown"},
    };
    for (const Case &c : cases) {
        // The layer starts on a driver of its own major and minor version;
        // the file then reports the case's version.
        standin->driver_files[standin->DriverFile()] = "1.4.0.11";
        ASSERT_EQ(ZelInitializeOsEx(), 0u) << c.installed;
        standin->driver_files[standin->DriverFile()] = c.installed;
        OutputCapture channels;
        testing::internal::CaptureStdout();
        CheckOVKVersion();
        const std::string console = testing::internal::GetCapturedStdout();
        EXPECT_EQ(ovkVersionExpected, "1.4.0.11");
        if (c.shown) {
            EXPECT_EQ(ovkVersionInstalled, c.shown);
            const std::string warning = std::string("WARNING: UNSUPPORTED DRIVER VERSION DETECTED!\nInstalled: ") +
                                        c.shown + "\nExpected: 1.4.0.11\n";
            EXPECT_EQ(console, warning) << c.installed;
        } else {
            EXPECT_EQ(console, "") << c.installed;
        }
        EXPECT_EQ(channels.Text(), "") << c.installed;
        ZelExitOs();
    }
}

TEST_F(WindowsStartupTest, PowerRequestFallsBackOnceWithoutAwayMode)
{
    struct Case {
        std::vector<u32> answers;
        std::vector<std::string> calls;
    } cases[] = {
        {{1}, {"state 80000041"}},
        {{0, 1}, {"state 80000041", "state 80000001"}},
        {{0, 0}, {"state 80000041", "state 80000001"}},
    };
    for (const Case &c : cases) {
        recorded.calls.clear();
        recorded.answers = c.answers;
        RequestSystemAwake();
        EXPECT_EQ(recorded.calls, c.calls);
    }
}

TEST_F(WindowsStartupTest, ClsSetsTheConsoleBufferBack)
{
    vtclInterp *interp = vtclCreateInterp();
    consoleBufferSize = {120, 30}; // the user resized the window
    EXPECT_EQ(vtclEval2(interp, "CLS", 1), 0);
    EXPECT_EQ(consoleBufferSize.columns, 80);
    EXPECT_EQ(consoleBufferSize.rows, 50);
    EXPECT_EQ(recorded.calls, std::vector<std::string>{"buffer 80x50"});
    vtclDeleteInterp(interp);
}

TEST_F(WindowsStartupTest, PortsThatCannotOpenLeaveAnInertChannel)
{
    // Port 0 and ports above 255 have no COM device name; a negative port
    // is named as the command line gave it, not as its unsigned pattern.
    for (s32 port : {0, 256, 1000, -1}) {
        testing::internal::CaptureStdout();
        CSerial serial(static_cast<u32>(port), 115200);
        const std::string text = testing::internal::GetCapturedStdout();
        EXPECT_EQ(text, "Serial Port Failed to Initialize - Port " + std::to_string(port) + ", Baud 115200\n");
        EXPECT_FALSE(serial.IsOpen());
        char line[64] = {};
        EXPECT_EQ(serial.GetCommand(line, sizeof(line)), 0u);
        EXPECT_EQ(serial.SendCommand("OK\r\n", 0, 1), 0);
        EXPECT_EQ(serial.StatusLines().at(1), "STATE: ERROR\r\n");
        EXPECT_EQ(serial.StatusLines().at(2), "PORT: COM" + std::to_string(port) + "\r\n");
    }
}

// The JTAG steps of start-up as markers on the console; the listing also
// ends the agent at once, so the whole start-up runs in the test.
std::vector<std::string> jtagSteps;
void MarkScan()
{
    jtagSteps.push_back("scan");
    ConsolePrintLine("<jtag scan>");
}
void MarkListing(AdapterList *list)
{
    jtagSteps.push_back(list == adapterList && interfaces && interfaces->Slot(2) ? "list" : "list too early");
    ConsolePrintLine("<jtag listing>");
    exitApp = 1;
}

// A port no one listens on, from the system.
int FreePort()
{
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    SOCKET probe = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(probe, (const sockaddr *)&address, sizeof(address));
    int length = sizeof(address);
    getsockname(probe, (sockaddr *)&address, &length);
    closesocket(probe);
    WSACleanup();
    return ntohs(address.sin_port);
}

TEST_F(WindowsStartupTest, StartupRunsItsStepsInOrder)
{
    JtagStartupSteps &steps = CurrentJtagStartupSteps();
    const JtagStartupSteps saved = steps;
    steps.scanCables = MarkScan;
    steps.listDevices = MarkListing;
    jtagSteps.clear();
    recorded.answers = {0, 1};
    const std::string port = std::to_string(FreePort());
    const std::string portOption = "/PORT:" + port;
    char *argv[] = {const_cast<char *>("vexalinkw64e"), const_cast<char *>("/SERIAL:x"), const_cast<char *>("/TCP"),
                    const_cast<char *>(portOption.c_str())};
    testing::internal::CaptureStdout();
    const int code = AgentMain(4, argv);
    const std::string console = testing::internal::GetCapturedStdout();
    steps = saved;
    EXPECT_EQ(code, 0);
    EXPECT_EQ(jtagSteps, (std::vector<std::string>{"scan", "list"}));
    // Console first, the serial channel between it and the TCP channel.
    ASSERT_NE(interfaces, nullptr);
    EXPECT_EQ(interfaces->Slot(0)->type, (u32)INTERFACE_CONSOLE);
    EXPECT_EQ(interfaces->Slot(1)->type, (u32)INTERFACE_SERIAL);
    EXPECT_EQ(interfaces->Slot(2)->type, (u32)INTERFACE_TCP);
    size_t at = 0;
    const std::string listening = "TCP Socket open on 127.0.0.1:" + port;
    for (const char *line : {"Skerro Version 2020.5.12\n", "<jtag scan>\n",
                             "Serial Port Failed to Initialize - Port 0, Baud 115200\n",
                             listening.c_str(), "<jtag listing>\n", "Device Id: 12D1  Slot 1 ", "1 - ZV15 DevID:12D1 RevID:1"}) {
        const size_t found = console.find(line, at);
        EXPECT_NE(found, std::string::npos) << line << "\n" << console;
        if (found != std::string::npos)
            at = found;
    }
    // Sized at start, awake without away mode after a refusal, tall again at exit.
    EXPECT_EQ(recorded.calls, (std::vector<std::string>{"buffer 80x50", "console lines=50 cols=80", "state 80000041",
                                                        "state 80000001", "console lines=300 cols=80"}));
    exitApp = 0;
    delete interfaces;
    interfaces = nullptr;
    delete adapterList;
    adapterList = nullptr;
    delete onlineHelp;
    onlineHelp = nullptr;
    vtclDeleteInterp(interp);
    interp = nullptr;
    ZelExitOs();
}

TEST(WindowsMeasurementPriorityTest, RaisedForTheMeasurementAndBackAfter)
{
    {
        ScopedMeasurementPriority raised;
        EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_TIME_CRITICAL);
        EXPECT_EQ(GetPriorityClass(GetCurrentProcess()), (DWORD)REALTIME_PRIORITY_CLASS);
    }
    EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_NORMAL);
    EXPECT_EQ(GetPriorityClass(GetCurrentProcess()), (DWORD)NORMAL_PRIORITY_CLASS);
}

} // namespace
