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

} // namespace
} // namespace zkt::test
