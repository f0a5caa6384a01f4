// The agent program on a simulated host with the 100-gigabit functions of the
// built-in machine: the device list names the adapter's ports, ADD opens a port on the 100-gigabit road, the
// register commands reach it within its 8 MiB window, and DEL releases it;
// ADD TXRX opens and starts the data path, RESET starts it again and DEL
// stops it (the firmware's command log shows each).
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

class AgentOzukEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string topology = scratch_.file("host.topology");
        log_ = scratch_.file("commands.log");
        std::string text = zkt::sim::OzukDefaultTopology();
        const size_t pf1 = text.find("  setting pf 1\n");
        ASSERT_NE(pf1, std::string::npos);
        text.insert(pf1, "  setting command-log " + log_ + "\n");
        std::ofstream(topology) << text;
        ASSERT_TRUE(StartTcpAgent(agent_, &port_, topology)) << (agent_ ? agent_->Output() : "");
        ASSERT_TRUE(client_.Connect(port_));
    }
    std::string Command(const std::string &line) { return client_.Command(line + "\r\n"); }
    // The opcodes of the command log since the last call, in order.
    std::vector<std::string> NewCommands()
    {
        std::ifstream file(log_);
        std::vector<std::string> opcodes;
        size_t line_number = 0;
        for (std::string line; std::getline(file, line); line_number++) {
            const size_t at = line.find(" 0x");
            if (line_number >= seen_ && at != std::string::npos)
                opcodes.push_back(line.substr(at + 1, 6));
        }
        seen_ = line_number;
        return opcodes;
    }
    static long Position(const std::vector<std::string> &opcodes, const std::string &opcode, long from = 0)
    {
        for (size_t i = (size_t)from; i < opcodes.size(); i++)
            if (opcodes[i] == opcode)
                return (long)i;
        return -1;
    }

    zkt::test::ScratchDir scratch_;
    std::unique_ptr<ChildProcess> agent_;
    Client client_;
    int port_ = 0;
    std::string log_;
    size_t seen_ = 0;
};

TEST_F(AgentOzukEndToEnd, ListAddRegistersAndDeleteOverTcp)
{
    const std::string console = agent_->Output();
    for (const char *piece : {"1 - OKL-C 100GbE Dual-Port Adapter", "2 - OKL-C 100GbE Dual-Port Adapter"})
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

TEST_F(AgentOzukEndToEnd, AddTxRxStartsTheDataPathAndDelStopsIt)
{
    const std::string added = Command("ADD 2 TXRX");
    EXPECT_NE(added.find("Adapter Slot: 2 Added To Active List\r\n"), std::string::npos) << added;
    // LLDP stop, VSI parameters, default VSI rules, queue add, MAC
    // configuration, then the promiscuous rules.
    const std::vector<std::string> opened = NewCommands();
    long at = 0;
    for (const char *opcode : {"0x0A05", "0x0212", "0x0211", "0x02A0", "0x0C30", "0x0603", "0x02A0"}) {
        const long found = Position(opened, opcode, at);
        ASSERT_GE(found, 0) << opcode;
        at = found + 1;
    }
    EXPECT_EQ(Command("RMAC 0x120000"), "00000005\r\nOK\r\n") << "receive queue 0 requested and enabled";

    // RESET stops, resets and starts again: the queue leaves and comes back.
    const std::string reset = Command("RESET");
    EXPECT_EQ(reset.find("Error"), std::string::npos) << reset;
    const std::vector<std::string> restarted = NewCommands();
    const long disabled = Position(restarted, "0x0C31");
    ASSERT_GE(disabled, 0);
    EXPECT_GT(Position(restarted, "0x0C30", disabled), disabled);
    EXPECT_EQ(Command("RMAC 0x120000"), "00000005\r\nOK\r\n");

    const std::string removed = Command("DEL");
    EXPECT_EQ(removed.find("Error"), std::string::npos) << removed;
    // Promiscuous rules removed, the queue disabled, the LAN configuration
    // removed, the link event mask set back.
    const std::vector<std::string> closed = NewCommands();
    at = 0;
    for (const char *opcode : {"0x02A2", "0x0C31", "0x0613"}) {
        const long found = Position(closed, opcode, at);
        ASSERT_GE(found, 0) << opcode;
        at = found + 1;
    }
    ASSERT_NE(Command("ADD 2 ZERO").find("Added To Active List"), std::string::npos);
    EXPECT_EQ(Command("RMAC 0x120000"), "00000000\r\nOK\r\n");
    EXPECT_EQ(Command("sq"), "OK\r\n");
    EXPECT_EQ(agent_->WaitForExit(), 0);
}

} // namespace
