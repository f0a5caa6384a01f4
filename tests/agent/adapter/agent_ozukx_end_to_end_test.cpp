// The agent program on the 100-gigabit simulator model's machine over TCP: the device list names it, ADD EEP opens it through module 8 (the
// firmware's first command is the version query on the simulator's admin
// queue) and reports its MAC type, SHOW lists it, shadow-RAM words round-trip with the
// write waiting for its completion event, RESET resets it, and ADD ZERO
// serves registers but neither the admin queue nor the shadow RAM.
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

class AgentOzukxEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string topology = scratch_.file("host.topology");
        log_ = scratch_.file("commands.log");
        std::string text = zkt::sim::OzukTraximTopology();
        const std::string model = "  model ozuk-traxim\n";
        const size_t at = text.find(model);
        ASSERT_NE(at, std::string::npos);
        text.insert(at + model.size(), "  setting command-log " + log_ + "\n");
        std::ofstream(topology) << text;
        ASSERT_TRUE(StartTcpAgent(agent_, &port_, topology)) << (agent_ ? agent_->Output() : "");
        ASSERT_TRUE(client_.Connect(port_));
    }
    std::string Command(const std::string &line) { return client_.Command(line + "\r\n"); }
    std::vector<std::string> LoggedLines()
    {
        std::ifstream file(log_);
        std::vector<std::string> lines;
        for (std::string line; std::getline(file, line);)
            lines.push_back(line);
        return lines;
    }

    zkt::test::ScratchDir scratch_;
    std::unique_ptr<ChildProcess> agent_;
    Client client_;
    int port_ = 0;
    std::string log_;
};

TEST_F(AgentOzukxEndToEnd, SimulatorModelOverTcp)
{
    const std::string console = agent_->Output();
    EXPECT_NE(console.find("1 - OKL 100GbE Simulator Model"), std::string::npos) << console;

    const std::string added = Command("ADD 1 EEP");
    EXPECT_NE(added.find("Adapter Slot: 1 Added To Active List\r\n"), std::string::npos) << added;
    const std::vector<std::string> opened = LoggedLines();
    ASSERT_FALSE(opened.empty());
    EXPECT_EQ(opened.front(), "admin 0x0001");
    // The identity block of ADD carries the MAC type; SHOW lists the adapter.
    EXPECT_NE(added.find("MacType: 0x00080001\r\n"), std::string::npos) << added;
    const std::string shown = Command("SHOW");
    EXPECT_NE(shown.find("Node:Slot 1; Adapter: OKL 100GbE Simulator Model"), std::string::npos) << shown;

    EXPECT_EQ(Command("REEP 0x2D"), "00008001\r\nOK\r\n");
    EXPECT_EQ(Command("WEEP 0x100 0x55AA"), "OK\r\n");
    EXPECT_EQ(Command("REEP 0x100"), "000055aa\r\nOK\r\n");
    const std::vector<std::string> written = LoggedLines();
    EXPECT_NE(std::find(written.begin() + (long)opened.size(), written.end(), "admin 0x0703"), written.end());

    const std::string reset = Command("RESET");
    EXPECT_NE(reset.find("Adapter Reset Successfully."), std::string::npos) << reset;
    const std::vector<std::string> after = LoggedLines();
    EXPECT_NE(std::find(after.begin() + (long)written.size(), after.end(), "pf-reset"), after.end());
    EXPECT_EQ(Command("REEP 0x100"), "000055aa\r\nOK\r\n") << "the admin queue is up again";

    EXPECT_EQ(Command("DEL").find("Error"), std::string::npos);
    ASSERT_NE(Command("ADD 1 ZERO").find("Added To Active List"), std::string::npos);
    EXPECT_EQ(Command("WMAC 0x1000 12345678"), "OK\r\n");
    EXPECT_EQ(Command("RMAC 0x1000"), "12345678\r\nOK\r\n");
    const std::string refused = Command("REEP 0x2D");
    EXPECT_EQ(refused.substr(0, 7), "Error: ") << refused;
    EXPECT_EQ(Command("sq"), "OK\r\n");
    EXPECT_EQ(agent_->WaitForExit(), 0);
}

} // namespace
