// Start-up: the command line, the ADD text for /ADAPTER:, opening the OS
// layer with its retries on the virtual clock, and the driver version check.
#include <gtest/gtest.h>

#include <cstring>

#include <string>
#include <vector>

#include "agent_startup.h"
#include "serial_channel.h"
#include "sim/core/simulation.h"
#include "sim/core/topology.h"
#include "zel_os.h"

namespace {

struct Parsed {
    bool ok;
    std::string address;
    s32 port;
    s32 serial;
    s32 adapter;
    std::string parameters;
};

Parsed Parse(std::vector<std::string> args, std::vector<std::string> *warnings = nullptr) {
    std::strcpy(IpAddress, "0.0.0.0");
    IpPort = 8086;
    SerialPort = 1;
    AdapterInitAtStart = 0;
    AdapterInitParams.clear();
    args.insert(args.begin(), "vexalink");
    std::vector<char *> argv;
    for (std::string &a : args) argv.push_back(a.data());
    std::string error;
    bool ok = ParseCommandLine(static_cast<int>(argv.size()), argv.data(), &error, warnings);
    return {ok, IpAddress, IpPort, SerialPort, AdapterInitAtStart, AdapterInitParams};
}

TEST(AgentCommandLine, Options) {
    struct Case {
        std::vector<std::string> args;
        std::string address;
        s32 port;
        s32 adapter;
        std::string parameters;
    } cases[] = {
        {{}, "0.0.0.0", 8086, 0, ""},
        {{"/tcp"}, "127.0.0.1", 8086, 0, ""},
        {{"/TCPX"}, "127.0.0.1", 8086, 0, ""},
        {{"/TCP:10.1.2.3"}, "10.1.2.3", 8086, 0, ""},
        {{"/TCP:"}, "", 8086, 0, ""},
        {{"/TCP:" + std::string(32, '1')}, "", 8086, 0, ""},
        {{"/PORT"}, "0.0.0.0", 8086, 0, ""},
        {{"/PORT:9000"}, "0.0.0.0", 9000, 0, ""},
        {{"/port:9000", "/PORT"}, "0.0.0.0", 8086, 0, ""},
        {{"/ADAPTER:2"}, "0.0.0.0", 8086, 2, ""},
        {{"/ADAPTER:12:FOO"}, "0.0.0.0", 8086, 12, "FOO"},
        {{"/ADAPTER"}, "0.0.0.0", 8086, 0, ""},
        {{"/ADAPTER:0"}, "0.0.0.0", 8086, 0, ""},
        {{"/ADAPTER:2147483647"}, "0.0.0.0", 8086, 2147483647, ""},
        // Past 32 bits a number names no adapter rather than wrapping to one.
        {{"/ADAPTER:4294967297:FOO"}, "0.0.0.0", 8086, 0, ""},
        {{"/ADAPTER:-4294967295"}, "0.0.0.0", 8086, 0, ""},
        {{"/SERIAL:3", "whatever"}, "0.0.0.0", 8086, 0, ""},
    };
    for (const Case &c : cases) {
        Parsed p = Parse(c.args);
        std::string label = c.args.empty() ? "(none)" : c.args[0];
        EXPECT_TRUE(p.ok) << label;
        EXPECT_EQ(p.address, c.address) << label;
        EXPECT_EQ(p.port, c.port) << label;
        EXPECT_EQ(p.adapter, c.adapter) << label;
        EXPECT_EQ(p.parameters, c.parameters) << label;
    }
    EXPECT_EQ(Parse({"/SERIAL:3"}).serial, 3);
}

TEST(AgentCommandLine, SerialOptionAsksForASerialChannel) {
    const std::string savedPath = SerialDevicePath();
    SerialRequested = 0;
    Parse({"/TCP"});
    EXPECT_EQ(SerialRequested, 0);
    EXPECT_EQ(Parse({"/SERIAL:2"}).serial, 2);
    EXPECT_EQ(SerialRequested, 1);
    EXPECT_EQ(SerialDevicePath(), "/dev/ttyUSB0");
    SerialRequested = 0;
    EXPECT_EQ(Parse({"/serial:/dev/pts/Mixed"}).serial, 1);
    EXPECT_EQ(SerialRequested, 1);
    EXPECT_EQ(SerialDevicePath(), "/dev/pts/Mixed");
    SerialDevicePath() = savedPath;
    SerialRequested = 0;
}

// An argument that does nothing is still ignored (the agent starts with the
// settings the others give) but named in one line: a help word, a typing
// slip, an /ADAPTER without a number. The options that work give no line.
TEST(AgentCommandLine, ArgumentsThatDoNothingAreNamed) {
    struct Case {
        std::string arg;
        std::string says;  // in the one line; empty: no line
    } cases[] = {
        {"/BOGUS", "'/BOGUS' is not an option and is ignored; the options are /TCP"},
        {"/?", "'/?' is not an option"},
        {"-h", "'-h' is not an option"},
        {"--help", "'--help' is not an option"},
        {"/PROT:9000", "'/PROT:9000' is not an option"},
        {"/SERIAL", "'/SERIAL' is not an option"},
        {"/ADAPTER", "'/ADAPTER' is ignored: /ADAPTER:<n>[:<text>] adds adapter n"},
        {"/ADAPTER:X", "'/ADAPTER:X' names no adapter"},
        {"/ADAPTER:4294967297", "'/ADAPTER:4294967297' names no adapter"},
        {"/ADAPTER:0", ""},
        {"/adapter:2:foo", ""},
        {"/TCP", ""},
        {"/tcpx", ""},
        {"/TCP:999.1.1.1", ""},  // what cannot be listened on is told when the channel is made
        {"/PORT", ""},
        {"/PORT:9000", ""},
        {"/SERIAL:3", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arg);
        std::vector<std::string> warnings;
        EXPECT_TRUE(Parse({c.arg}, &warnings).ok);
        if (c.says.empty()) {
            EXPECT_TRUE(warnings.empty()) << warnings.front();
        } else {
            ASSERT_EQ(warnings.size(), 1u);
            EXPECT_EQ(warnings[0].rfind("Warning: ", 0), 0u) << warnings[0];
            EXPECT_NE(warnings[0].find(c.says), std::string::npos) << warnings[0];
        }
    }
    // Ignored as before: the other arguments take effect, one line each.
    std::vector<std::string> warnings;
    Parsed p = Parse({"-h", "/TCP:10.1.2.3", "/BOGUS", "/PORT:9000"}, &warnings);
    EXPECT_EQ(p.address, "10.1.2.3");
    EXPECT_EQ(p.port, 9000);
    EXPECT_EQ(warnings.size(), 2u);
    SerialRequested = 0;
}

TEST(AgentCommandLine, UnusablePortsAreRefused) {
    for (const char *arg : {"/PORT:", "/PORT:0", "/PORT:65536", "/PORT:-1", "/PORT:12AB", "/PORT:99999999999"}) {
        EXPECT_FALSE(Parse({arg}).ok) << arg;
    }
    EXPECT_TRUE(Parse({"/PORT:65535"}).ok);
}

// A serial port number is read as strtol reads it, but one past 32 bits
// would wrap to some other port the agent then opens: it is refused.
TEST(AgentCommandLine, SerialPortsPast32BitsAreRefused) {
    const struct {
        const char *arg;
        bool ok;
        s32 serial;
    } cases[] = {
        {"/SERIAL:99999999999", false, 1}, {"/SERIAL:2147483648", false, 1}, {"/SERIAL:-2147483649", false, 1},
        {"/SERIAL:2147483647", true, 2147483647}, {"/SERIAL:7X", true, 7}, {"/SERIAL:X", true, 0},
    };
    for (const auto &c : cases) {
        const Parsed p = Parse({c.arg});
        EXPECT_EQ(p.ok, c.ok) << c.arg;
        EXPECT_EQ(p.serial, c.serial) << c.arg;
    }
    SerialRequested = 0;
}

TEST(AgentCommandLine, StartupAddText) {
    EXPECT_EQ(StartupAddCommand(2, ""), "ADD:2 \r\n");
    EXPECT_EQ(StartupAddCommand(2, "FOO"), "ADD:2 FOO\r\n");
    EXPECT_EQ(StartupAddCommand(12, "FOO"), "ADD:12 FOO\r\n");
    std::string cut = StartupAddCommand(3, std::string(40, 'P'));
    EXPECT_EQ(cut.size(), 31u);
    EXPECT_EQ(cut, "ADD:3 " + std::string(25, 'P'));
}

class AgentStartupOnSimulatedHost : public ::testing::Test {
protected:
    void SetUp() override { simulation = &zkt::sim::Install(); }
    void TearDown() override {
        ZelExitOs();
        zkt::sim::Uninstall();
    }
    zkt::sim::Simulation *simulation = nullptr;
};

TEST_F(AgentStartupOnSimulatedHost, OpensTheOsLayerWithItsWaitsOnTheVirtualClock) {
    u64 before = simulation->clock.Peek();
    zelZKTVersion = {};
    EXPECT_EQ(Initialize(), 1);
    EXPECT_GE(simulation->clock.Peek() - before, 1000000000ull);  // two waits of 500 ms
    EXPECT_EQ(zelZKTVersion.Major, 2u);
    EXPECT_EQ(zelZKTVersion.Minor, 35u);
    EXPECT_EQ(zelZKTVersion.Build, 23u);
    EXPECT_EQ(zelZKTVersion.Fix, 2u);
}

TEST_F(AgentStartupOnSimulatedHost, GivesUpAfterTheThirdAttempt) {
    simulation->kernel.user_id = 1000;  // not root: every opening fails
    u64 before = simulation->clock.Peek();
    testing::internal::CaptureStdout();
    EXPECT_EQ(Initialize(), 0);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_GE(simulation->clock.Peek() - before, 1500000000ull);  // three waits of 500 ms
    EXPECT_NE(out.find("Please Check That the Driver is properly installed and that Windows UAC is Disabled.\r\n"),
              std::string::npos);
}

TEST_F(AgentStartupOnSimulatedHost, DriverVersionCheck) {
    // The built-in host's driver is the version the agent expects: no warning.
    ASSERT_EQ(Initialize(), 1);
    testing::internal::CaptureStdout();
    CheckOVKVersion();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(ovkVersionExpected, "1.2.0.15");
    EXPECT_EQ(ovkVersionInstalled, "1.2.0.15");
    ZelExitOs();

    // A host whose topology names another driver version gets the warning.
    std::string error;
    simulation = zkt::sim::InstallTopology("driver-version 1.2.6.0\n" + zkt::sim::DefaultTopology(), "test", &error);
    ASSERT_NE(simulation, nullptr) << error;
    ASSERT_EQ(Initialize(), 1);
    testing::internal::CaptureStdout();
    CheckOVKVersion();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(ovkVersionInstalled, "1.2.6.0");
    // Off a terminal the console library clips its lines; the console test
    // under tmux shows the three warning lines whole.
    EXPECT_NE(out, "");
}

} // namespace
