// The first road through the whole agent: the agent program on a simulated
// host with gigabit ports lists the devices at start-up, adds an adapter and
// reads and writes its registers for a TCP client.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>

#include "../../zel/zel_test_support.h"
#include "../shell/agent_process.h"
#include "os_process.h"
#include "sim/gigabit/gbe_model.h"

namespace {

using namespace agent_test;

// A host bridge, a root port and gigabit ports behind it at 01:00.0, 01:00.1, ...
std::string GigabitHost(int ports)
{
    std::string text = R"(
function 00:00.0
  ids 0x1e5a 0x0c00 0x1e5a 0x0000
  class 0x060000
function 00:1c.0 bridge
  ids 0x1e5a 0x0c1c
  class 0x060400
  buses 0 1 1
  capability pm
  capability pcie root-port speed 4 width 8 slot 1
  extended aer
)";
    for (int port = 0; port < ports; port++) {
        std::string gigabit = zkt::sim::GigabitDefaultTopology(2);
        gigabit.replace(gigabit.find("01:00.2"), 7, "01:00." + std::to_string(port));
        const size_t mac = gigabit.find("02:5a:1e:00:10:00");
        if (mac != std::string::npos)
            gigabit.replace(mac, 17, "02:5a:1e:00:10:0" + std::to_string(port));
        text += gigabit;
    }
    return text;
}

class AgentAdapterEndToEnd : public ::testing::Test {
protected:
    void StartAgent(int ports, const std::vector<std::string> &extra = {})
    {
        const std::string topology = scratch_.file("host.topology");
        std::ofstream(topology) << GigabitHost(ports);
        ASSERT_TRUE(StartTcpAgent(agent_, &port_, topology, extra)) << (agent_ ? agent_->Output() : "");
        ASSERT_TRUE(client_.Connect(port_));
    }
    std::string Command(const std::string &line) { return client_.Command(line + "\r\n"); }
    // The value of a single register read ("%08x\r\nOK\r\n"); -1 for another answer.
    long long Read(const std::string &line)
    {
        const std::string reply = Command(line);
        if (reply.size() != 14 || reply.compare(8, 6, "\r\nOK\r\n") != 0)
            return -1;
        return std::stoll(reply.substr(0, 8), nullptr, 16);
    }

    zkt::test::ScratchDir scratch_;
    std::unique_ptr<ChildProcess> agent_;
    Client client_;
    int port_ = 0;
};

constexpr const char *kNoAdapter = "Error: No Adapter Initialized. Please use the ADD command!\r\n";

TEST_F(AgentAdapterEndToEnd, AddReadWriteAndDeleteOverTcp)
{
    StartAgent(1);
    // The start-up listing on the console.
    const std::string console = agent_->Output();
    for (const char *piece : {"Slot 1 ", "Bus:Dev.Func   1:00.0 ", "Network Controller: Ethernet"})
        EXPECT_NE(console.find(piece), std::string::npos) << piece << "\n" << console;
    EXPECT_NE(console.find("********** Device List ************************"), std::string::npos);
    EXPECT_NE(console.find("1 - ZV15 DevID:"), std::string::npos) << console;

    EXPECT_EQ(Command("RMAC 8"), std::string(kNoAdapter) + "OK\r\n");
    const std::string added = Command("ADD 1");
    EXPECT_NE(added.find("Adapter Slot: 1 Added To Active List\r\n"), std::string::npos) << added;
    EXPECT_NE(added.find("Adapter Description: ZV15 "), std::string::npos) << added;
    EXPECT_NE(added.find("Ethernet Address: 025A1E001000\r\n"), std::string::npos) << added;
    // The detail form shows the adapter's own station address: the identity
    // block of ADD read it on the probe, not on the adapter that was kept.
    const std::string shown = Command("SHOW 1");
    EXPECT_NE(shown.find("Ethernet Address: 025A1E001000 Destination Address: 000000000000\r\n"),
              std::string::npos)
        << shown;

    // The device status register: bus master enabled, function number 0 in
    // bits 2-3 (the link bits follow autonegotiation); a write read back; a range.
    const long long status = Read("RMAC 0x8");
    ASSERT_GE(status, 0);
    EXPECT_EQ(status & 0x8000C, 0x80000);
    EXPECT_EQ(Command("WMAC 5400 12345678"), "OK\r\n");
    EXPECT_EQ(Command("RMAC 5400"), "12345678\r\nOK\r\n");
    EXPECT_EQ(Command("puts [RMAC 5400]"), "12345678\r\n0x12345678\r\nOK\r\n");
    const std::string range = Command("RMAC 0 E:1C");
    EXPECT_EQ(std::count(range.begin(), range.end(), '\n'), 30) << range;
    EXPECT_EQ(range.find("   0: "), 0u) << range;
    EXPECT_NE(range.find("  1c: "), std::string::npos) << range;
    // The first EEPROM word holds the first two bytes of the MAC address.
    EXPECT_EQ(Command("REEP 0"), "00005a02\r\nOK\r\n");
    // The PHY identifier of logical PHY 1; the upstream bridge's link status.
    EXPECT_EQ(Command("RMII 2 P:1"), "00000141\r\nOK\r\n");
    // A read option reaches that PHY for one command; the next plain read
    // reaches the same PHY. The adapter keeps the PHY address the access layer
    // reported at construction (not 0): the option puts that address back, and
    // an address of 0 would move every later PHY command off the PHY.
    EXPECT_EQ(Command("RMII 2"), "00000141\r\nOK\r\n");
    const std::string root = Command("RROOT 10 4");
    EXPECT_EQ(root.size(), std::string("30840000\r\nOK\r\n").size()) << root;
    // Past the register window: the module's status, nothing else.
    EXPECT_EQ(Command("RMAC 30000").substr(0, 7), "Error: ");
    EXPECT_EQ(Command("RMAC 5400"), "12345678\r\nOK\r\n");

    const std::string removed = Command("DEL");
    EXPECT_EQ(removed, "Adapter Slot: 1 Removed from list\r\nCurrent Adapter is now NULL\r\nOK\r\n");
    EXPECT_EQ(Command("RMAC 8"), std::string(kNoAdapter) + "OK\r\n");
    EXPECT_EQ(Command("sq"), "OK\r\n");
    EXPECT_EQ(agent_->WaitForExit(), 0);
}

// Whether jq parses the text and finds the filter true of it.
bool JqHolds(const std::string &path, const std::string &text, const std::string &filter)
{
    std::ofstream(path) << text;
    return zel::os::RunProgramQuietly("/usr/bin/jq", {"-e", filter, path}) == 0;
}

TEST_F(AgentAdapterEndToEnd, MacStatusAsTextAndJsonOverTcp)
{
    StartAgent(1);
    ASSERT_NE(Command("ADD 1").find("Added To Active List"), std::string::npos);
    Command("SLEEP 3000");  // ADD restarted autonegotiation: let it finish
    const std::string text = Command("STATUS");
    const size_t mode = text.find("MODE:");
    ASSERT_NE(mode, std::string::npos) << text;
    const std::string modeName = text.substr(mode + 5, text.find("\r\n", mode) - mode - 5);
    EXPECT_FALSE(modeName.empty());
    EXPECT_EQ(text, "LINK:UP\r\nSPEED:1000\r\nMODE:" + modeName + "\r\nTYPE:1000 Mbps FULL Duplex\r\nOK\r\n");
    EXPECT_EQ(Command("STATUS SPEED LINK"), "SPEED:1000\r\nLINK:UP\r\nOK\r\n");
    EXPECT_EQ(Command("STATUS FOO"), "\r\nOK\r\n");

    // JSON once asked for, and from then on: the keys in report order.
    const std::string expected = "keys_unsorted == [\"LINK\", \"SPEED\", \"MODE\", \"TYPE\"] and . == "
                                 "{\"LINK\": \"UP\", \"SPEED\": \"1000\", \"MODE\": \"" +
                                 modeName + "\", \"TYPE\": \"1000 Mbps FULL Duplex\"}";
    for (const char *line : {"STATUS JSON", "STATUS"}) {
        const std::string json = Command(line);
        ASSERT_GE(json.size(), 6u) << json;
        EXPECT_EQ(json.substr(json.size() - 6), "\r\nOK\r\n") << line;
        EXPECT_TRUE(JqHolds(scratch_.file("status.json"), json.substr(0, json.size() - 6), expected))
            << line << "\n" << json;
    }

    // The PHY powered down: no link, no speed.
    EXPECT_EQ(Command("WMII 0 0800"), "OK\r\n");
    Command("SLEEP 100");
    const std::string down = Command("STATUS LINK SPEED TYPE");
    ASSERT_GE(down.size(), 6u) << down;
    EXPECT_TRUE(JqHolds(scratch_.file("down.json"), down.substr(0, down.size() - 6),
                        "keys_unsorted == [\"LINK\", \"SPEED\", \"TYPE\"] and "
                        ". == {\"LINK\": \"DOWN\", \"SPEED\": \"NA\", \"TYPE\": \"NA\"}"))
        << down;
    EXPECT_EQ(Command("sq"), "OK\r\n");
    EXPECT_EQ(agent_->WaitForExit(), 0);
}

TEST_F(AgentAdapterEndToEnd, SelectorReachesTheSecondAdapterAndStartUpAdds)
{
    StartAgent(2, {"/ADAPTER:2"});
    // /ADAPTER:2 added the second port at start-up, shown on the console.
    EXPECT_TRUE(agent_->WaitForOutput("Adapter Slot: 2 Added To Active List")) << agent_->Output();
    EXPECT_NE(Command("ADD 1").find("Adapter Slot: 1 Added To Active List"), std::string::npos);
    EXPECT_EQ(Command("WMAC:1 5400 AAAA"), "OK\r\n");
    EXPECT_EQ(Command("WMAC:2 5400 BBBB"), "OK\r\n");
    EXPECT_EQ(Command("RMAC:2 5400"), "0000bbbb\r\nOK\r\n");
    EXPECT_EQ(Command("RMAC:1 5400"), "0000aaaa\r\nOK\r\n");
    // The status register tells the function: 1 for the second port.
    EXPECT_EQ(Read("RMAC:2 0x8") & 0xC, 0x4);
    EXPECT_EQ(Read("RMAC:1 0x8") & 0xC, 0x0);
    EXPECT_EQ(Read("RMAC 0x8") & 0xC, 0x0);  // the active adapter: the one added last
    EXPECT_EQ(Command("RMAC:3 0x8"), std::string(kNoAdapter) + "OK\r\n");
    // A selector that is not a number names the active adapter, as :0 does.
    EXPECT_EQ(Read("RMAC:Q 0x8") & 0xC, 0x0);
    EXPECT_EQ(Command("RMAC 5400 E:ZZ"), "Error: E:ZZ is an invalid parameter!\r\nOK\r\n");
    EXPECT_EQ(Command("sq"), "OK\r\n");
    EXPECT_EQ(agent_->WaitForExit(), 0);
}

} // namespace

namespace {

// The library's IEEE test modes behind the agent's words: gigabit test
// mode 1 on the port's Quillon PHY sets the 1000BASE-T control register's
// test bits over its low byte, and XX clears them.
TEST_F(AgentAdapterEndToEnd, GigabitTestModeOneAndStopOverTcp)
{
    StartAgent(1);
    ASSERT_NE(Command("ADD 1").find("Added To Active List"), std::string::npos);
    const long long before = Read("RMII 9");
    ASSERT_GE(before, 0);
    const std::string started = Command("G1");
    EXPECT_EQ(started.substr(started.size() - 4), "OK\r\n") << started;
    EXPECT_EQ(Read("RMII 9"), (before & 0xFF) | 0x3B00);
    EXPECT_EQ(Command("XX").substr(0, 2), "OK");
    const long long after = Read("RMII 9");
    ASSERT_GE(after, 0);
    EXPECT_EQ(after & 0xE000, 0);
    EXPECT_EQ(Command("sq"), "OK\r\n");
    EXPECT_EQ(agent_->WaitForExit(), 0);
}

} // namespace
