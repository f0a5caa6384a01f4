// The agent program on a simulated host with the 100-gigabit functions of the
// built-in machine: the device list names the adapter's ports and the
// simulator-model function, ADD opens a port on the 100-gigabit road, the
// register commands reach it within its 8 MiB window, and DEL releases it.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "../../zel/zel_test_support.h"
#include "../shell/agent_process.h"
#include "sim/ozuk/ozuk_model.h"

namespace {

using namespace agent_test;

class AgentOzukEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string topology = scratch_.file("host.topology");
        std::ofstream(topology) << zkt::sim::OzukDefaultTopology();
        ASSERT_TRUE(StartTcpAgent(agent_, &port_, topology)) << (agent_ ? agent_->Output() : "");
        ASSERT_TRUE(client_.Connect(port_));
    }
    std::string Command(const std::string &line) { return client_.Command(line + "\r\n"); }

    zkt::test::ScratchDir scratch_;
    std::unique_ptr<ChildProcess> agent_;
    Client client_;
    int port_ = 0;
};

TEST_F(AgentOzukEndToEnd, ListAddRegistersAndDeleteOverTcp)
{
    const std::string console = agent_->Output();
    for (const char *piece : {"1 - OKL-C 100GbE Dual-Port Adapter", "2 - OKL-C 100GbE Dual-Port Adapter",
                              "3 - OKL 100GbE Simulator Model"})
        EXPECT_NE(console.find(piece), std::string::npos) << piece << "\n" << console;

    const std::string added = Command("ADD 2 ZERO");
    EXPECT_NE(added.find("Adapter Slot: 2 Added To Active List\r\n"), std::string::npos) << added;
    EXPECT_NE(added.find("Oskaland identified using Device ID.\r\n"), std::string::npos) << added;
    // The identity block, then the family's line.
    EXPECT_NE(added.find("MacType: 0x00070002\r\n"), std::string::npos) << added;
    EXPECT_LT(added.find("MacType: "), added.find("Oskaland identified")) << added;
    const std::string shown = Command("SHOW");
    EXPECT_NE(shown.find("Node:Slot 2; Adapter: OKL-C 100GbE Dual-Port Adapter"), std::string::npos) << shown;
    // The second port is PF 1.
    EXPECT_EQ(Command("RMAC 0x9E880"), "00000001\r\nOK\r\n");
    EXPECT_EQ(Command("WMAC 0x1000 12345678"), "OK\r\n");
    EXPECT_EQ(Command("RMAC 0x1000"), "12345678\r\nOK\r\n");
    EXPECT_EQ(Command("RMAC 0x7FFFFC").size(), 14u);
    const std::string beyond = Command("RMAC 0x800000");
    EXPECT_EQ(beyond.substr(0, 7), "Error: ") << beyond;
    EXPECT_NE(beyond.find("Invalid MAC register"), std::string::npos) << beyond;

    const std::string removed = Command("DEL");
    EXPECT_EQ(removed.substr(removed.size() - 4), "OK\r\n") << removed;
    EXPECT_EQ(removed.find("Error"), std::string::npos) << removed;
    EXPECT_EQ(Command("RMAC 8"), "Error: No Adapter Initialized. Please use the ADD command!\r\nOK\r\n");
    EXPECT_EQ(Command("sq"), "OK\r\n");
    EXPECT_EQ(agent_->WaitForExit(), 0);
}

} // namespace
