// SHOW's list over TCP names each open adapter's speed class from the family
// number of the module that drives it: the built-in host's gigabit, 10-gigabit,
// 40- and 100-gigabit functions, and a host with the 100-gigabit simulator
// model and a 100-megabit controller. Only the gigabit (0), 100-megabit (1)
// and 10-gigabit (2, 3) families have a class of their own; every other family
// number, the 40-gigabit module's 5 and the 100-gigabit modules' 7 and 8
// among them, is "(Unknown)".
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../../zel/zel_test_support.h"
#include "../shell/agent_process.h"
#include "sim/ozuk/ozuk_model.h"

namespace {

using namespace agent_test;

struct ShownAdapter {
    int slot;
    const char *line; // the list line after "Node:Slot <slot>; Adapter: "
};

class AgentShowEndToEnd : public ::testing::Test {
protected:
    void Start(const std::string &simulation)
    {
        ASSERT_TRUE(StartTcpAgent(agent_, &port_, simulation)) << (agent_ ? agent_->Output() : "");
        ASSERT_TRUE(client_.Connect(port_));
    }
    std::string Command(const std::string &line) { return client_.Command(line + "\r\n"); }

    // Adds every adapter of the table, oldest first, then checks the list:
    // newest first, each with its description, speed class and state.
    void ExpectListed(const std::vector<ShownAdapter> &adapters)
    {
        for (const ShownAdapter &adapter : adapters) {
            const std::string added = Command("ADD " + std::to_string(adapter.slot) + " ZERO");
            ASSERT_NE(added.find("Adapter Slot: " + std::to_string(adapter.slot) + " Added To Active List"),
                      std::string::npos)
                << added;
        }
        std::string expected = "Current Handle: " + std::to_string(adapters.back().slot) + "\r\n";
        for (auto it = adapters.rbegin(); it != adapters.rend(); ++it)
            expected += "Node:Slot " + std::to_string(it->slot) + "; Adapter: " + it->line + "; State: Stopped\r\n";
        EXPECT_EQ(Command("SHOW"), expected + "OK\r\n");
    }

    std::unique_ptr<ChildProcess> agent_;
    Client client_;
    int port_ = 0;
};

TEST_F(AgentShowEndToEnd, BuiltInHostListsEachFamilysSpeedClass)
{
    Start("default");
    ExpectListed({
        {1, "ZV15 Gigabit ET Server Adapter (1G)"},
        {2, "ZV15 Gigabit ET Server Adapter (1G)"},
        {3, "ZV15 Gigabit ET Server Adapter (1G)"},
        {4, "JQ80 Gigabit Server Adapter (1G)"},
        {5, "JQ40 Gigabit Server Adapter (1G)"},
        {8, "WKH TWQ Gigabit Network Connection (1G)"},
        // MAC type 0x30001 without a PHY identifier is the HSS form of the
        // 10-gigabit class.
        {9, "ZV59 10-Gigabit Server Adapter, board 1 (10GHSS)"},
        {10, "ZV59 10-Gigabit Server Adapter, board 1 (10GHSS)"},
        {11, "WQ70 10-Gigabit Server Adapter, board 1 (10G)"},
        {12, "OKL-C 100GbE Dual-Port Adapter (Unknown)"},
        {13, "OKL-C 100GbE Dual-Port Adapter (Unknown)"},
        {14, "40-Gigabit Ethernet Adapter A4-Q2 (Unknown)"},
        {15, "40-Gigabit Ethernet Adapter A4-Q2 (Unknown)"},
    });
    EXPECT_EQ(Command("sq"), "OK\r\n");
    EXPECT_EQ(agent_->WaitForExit(), 0);
}

TEST_F(AgentShowEndToEnd, SimulatorModelAndHundredMegabitFamilies)
{
    zkt::test::ScratchDir scratch;
    const std::string topology = scratch.file("host.topology");
    std::ofstream(topology) << zkt::sim::OzukTraximTopology()
                            << "\nfunction 0005:00:00.0\n  ids 0x1e5a 0x7A21 0x1e5a 0x0001\n  revision 0x08\n"
                               "  class 0x020000\n  bar 0 mem32 4K\n  bar 1 io 32\n  bar 2 mem32 128K\n  model kzq7x\n";
    Start(topology);
    const std::string console = agent_->Output();
    ASSERT_NE(console.find("1 - OKL 100GbE Simulator Model"), std::string::npos) << console;
    ExpectListed({
        {1, "OKL 100GbE Simulator Model (Unknown)"},
        {2, "KZQ7x 10/100 Desktop Adapter (10/100)"},
    });
    EXPECT_EQ(Command("sq"), "OK\r\n");
    EXPECT_EQ(agent_->WaitForExit(), 0);
}

} // namespace
