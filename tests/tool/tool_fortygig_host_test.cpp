// The program tova64e on the built-in simulated host's 40-gigabit adapter:
// each port found by the device list, tested alone with the default battery.
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_paths.h"
#include "tool_test_support.h"

namespace zkt::test {
namespace {

std::string HostTool(const ScratchDir &scratch, const std::vector<std::string> &words, int *status)
{
    std::vector<std::string> argv = {"/usr/bin/env", "-C", scratch.path().string(), "ZKT_SIMULATION=default",
                                     std::string(ZKT_BINARY_DIR) + "/bin/tova64e"};
    argv.insert(argv.end(), words.begin(), words.end());
    std::string output;
    *status = RunProgram(argv, &output);
    return output;
}

// Both ports of the adapter have addresses of their own and pass the default
// battery's register, EEPROM and loopback tests; the family lists no FIFO
// test for this controller and no extended loopback, so those two answer
// UNSUPPORTED while the plain loopback runs.
TEST(ToolFortyGigabitHost, BothPortsPassTheDefaultBattery)
{
    ScratchDir scratch;
    int status = -1;
    const std::string devices = HostTool(scratch, {"/DEVICES"}, &status);
    ASSERT_EQ(status, 0) << devices;
    std::vector<std::string> cards;
    const std::regex row(R"( (\d+)\) 40-Gigabit Ethernet Adapter A4-Q2 )");
    for (std::sregex_iterator it(devices.begin(), devices.end(), row), end; it != end; ++it)
        cards.push_back((*it)[1]);
    ASSERT_EQ(cards.size(), 2u) << devices;

    std::map<std::string, std::string> addresses;
    for (const std::string &card : cards) {
        SCOPED_TRACE("card " + card);
        const std::string output = HostTool(scratch, {"/CARD=" + std::to_string(std::stoi(card))}, &status);
        EXPECT_EQ(status, 0) << output;
        std::smatch mac;
        ASSERT_TRUE(std::regex_search(output, mac, std::regex("MAC Address=([0-9A-F]{12})"))) << output;
        addresses[mac[1]] = card;
        for (const char *line : {"Device Registers...PASSED", "EEPROM Test...PASSED", "Internal Loopback Test...PASSED",
                                 "FIFO Test...UNSUPPORTED", "Extended Loopback Test...UNSUPPORTED"})
            EXPECT_NE(output.find(line), std::string::npos) << line << "\n" << output;
        EXPECT_EQ(output.find("FAILED"), std::string::npos) << output;
    }
    EXPECT_EQ(addresses.size(), 2u) << "each port has its own MAC address";
}

// The plug test names only the speeds it runs the plug at: a port that can
// link at 20 Gb/s still has its plug tested at 1, 10 and 40 Gb/s, so a plug
// that carries nothing at 20 Gb/s passes with those three named, while one
// that carries nothing at a named speed fails.
class ToolFortyGigabitPlug : public ToolFixture {};

TEST_F(ToolFortyGigabitPlug, NamesOnlyTheSpeedsItTests)
{
    const struct {
        const char *plug_speeds;
        const char *expected;
        u32 code;
    } cases[] = {
        {"1g,10g,40g", "External Loopback Test at speeds: 1000, 10000, 40000,...PASSED\n", 0},
        {"all", "External Loopback Test at speeds: 1000, 10000, 40000,...PASSED\n", 0},
        {"1g,20g,40g", "External Loopback Test at speeds: 1000, 10000, 40000,...FAILED\n", 11},
    };
    for (const auto &c : cases) {
        for (const char *port : {"0", "1"}) {
            SCOPED_TRACE(std::string(c.plug_speeds) + " on port " + port);
            StartHost(std::string("machine default\nfunction 0005:01:00.") + port +
                      "\n  setting cable loopback\n  setting loopback-plug-speeds " + c.plug_speeds + "\n");
            const ToolRun run = Run({port[0] == '0' ? "/CARD=12" : "/CARD=13", "/EXTLB"});
            EXPECT_NE(run.output.find(c.expected), std::string::npos) << run.output;
            EXPECT_EQ(run.code, c.code) << run.output;
            StopHost();
        }
    }
}

} // namespace
} // namespace zkt::test
