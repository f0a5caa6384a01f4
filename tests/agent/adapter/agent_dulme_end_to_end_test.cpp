// The agent program on a simulated host with the 10-gigabit functions of the
// built-in machine: the device list names them, ADD opens a ZV59 port and
// shows its MAC type and address, and the register commands, RESET and DEL
// work on them over TCP.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../../zel/zel_test_support.h"
#include "../shell/agent_process.h"
#include "sim/dulme/dulme_model.h"

namespace {

using namespace agent_test;

class AgentDulmeEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string topology = scratch_.file("host.topology");
        std::string text = zkt::sim::DulmeDefaultTopology();
        // The second ZV59 port's EEC does not report its EEPROM: manual detection.
        const size_t second = text.find("function 0002:00:00.1");
        const size_t model = text.find("  model dulme\n", second);
        if (second != std::string::npos && model != std::string::npos)
            text.insert(model + 14, "  setting eeprom-present off\n");
        // The WQ70's LED control writes go to a log the test reads.
        const size_t wq70 = text.find("  model dulme\n", text.find("function 0002:00:01.0"));
        if (wq70 != std::string::npos)
            text.insert(wq70 + 14, "  setting led-log " + led_log_ + "\n");
        std::ofstream(topology) << text;
        ASSERT_TRUE(StartTcpAgent(agent_, &port_, topology)) << (agent_ ? agent_->Output() : "");
        ASSERT_TRUE(client_.Connect(port_));
    }
    std::string Command(const std::string &line) { return client_.Command(line + "\r\n"); }

    zkt::test::ScratchDir scratch_;
    const std::string led_log_ = scratch_.file("led.log");
    std::unique_ptr<ChildProcess> agent_;
    Client client_;
    int port_ = 0;
};

TEST_F(AgentDulmeEndToEnd, ListAddRegistersResetAndDeleteOverTcp)
{
    const std::string console = agent_->Output();
    for (const char *piece : {"1 - ZV59 10-Gigabit Server Adapter, board 1 DevID:2A10",
                              "2 - ZV59 10-Gigabit Server Adapter, board 1 DevID:2A10",
                              "3 - WQ70 10-Gigabit Server Adapter, board 1 DevID:2A40"})
        EXPECT_NE(console.find(piece), std::string::npos) << piece << "\n" << console;

    const std::string added = Command("ADD 1");
    EXPECT_NE(added.find("Adapter Slot: 1 Added To Active List\r\n"), std::string::npos) << added;
    EXPECT_NE(added.find("Adapter Description: ZV59 10-Gigabit Server Adapter, board 1"), std::string::npos)
        << added;
    EXPECT_NE(added.find("MacType: 0x00030002\r\n"), std::string::npos) << added;
    EXPECT_NE(added.find("Ethernet Address: 025A1E2A1000\r\n"), std::string::npos) << added;
    EXPECT_EQ(Command("WMAC 5400 12345678"), "OK\r\n");
    EXPECT_EQ(Command("RMAC 5400"), "12345678\r\nOK\r\n");

    // The second port: LAN id 1 in STATUS bits 3:2.
    EXPECT_NE(Command("ADD 2").find("Adapter Slot: 2 Added To Active List"), std::string::npos);
    const std::string status = Command("RMAC 0x8");
    ASSERT_EQ(status.size(), 14u) << status;
    EXPECT_EQ((std::stoul(status.substr(0, 8), nullptr, 16) >> 2) & 0x3, 1u) << status;

    // The WQ70's register space ends at 0x20000.
    EXPECT_NE(Command("ADD 3").find("MacType: 0x00030003"), std::string::npos);
    EXPECT_EQ(Command("RMAC 0x1FFFC").size(), 14u);
    const std::string beyond = Command("RMAC 0x20000");
    EXPECT_EQ(beyond.substr(0, 7), "Error: ") << beyond;
    EXPECT_NE(beyond.find("Invalid MAC register"), std::string::npos) << beyond;

    // RESET on the first port runs its device reset; the port answers afterwards.
    EXPECT_EQ(Command("RESET:1"), "Adapter Reset Successfully.\r\nOK\r\n");
    EXPECT_EQ(Command("RMAC:1 5400").size(), 14u);

    for (int slot = 3; slot >= 1; slot--) {
        const std::string removed = Command("DEL:" + std::to_string(slot));
        EXPECT_EQ(removed.substr(removed.size() - 4), "OK\r\n") << removed;
        EXPECT_EQ(removed.find("Error"), std::string::npos) << removed;
    }
    EXPECT_EQ(Command("RMAC 8"), "Error: No Adapter Initialized. Please use the ADD command!\r\nOK\r\n");
    EXPECT_EQ(Command("sq"), "OK\r\n");
    EXPECT_EQ(agent_->WaitForExit(), 0);
}

// EEPROM words over TCP with the NVM flag: through the read register on the
// first ZV59 port, by bit-banged SPI after manual detection on the second,
// and on the WQ70; a write reads back.
// BLINK on the WQ70: blink mode 0x4E in LED 0's field, LED 2 toggled every
// 500 ms of virtual time for 5 s, then off and the register restored.
TEST_F(AgentDulmeEndToEnd, BlinkTogglesLed2InVirtualTimeAndRestoresTheRegister)
{
    ASSERT_NE(Command("ADD 3").find("MacType: 0x00030003"), std::string::npos);
    const std::string before = Command("RMAC 200");
    EXPECT_EQ(Command("BLINK"), "OK\r\n");
    std::ifstream in(led_log_);
    std::vector<std::pair<unsigned long long, unsigned>> writes;
    unsigned long long time = 0;
    unsigned value = 0;
    while (in >> time >> std::hex >> value >> std::dec)
        writes.emplace_back(time, value);
    ASSERT_GE(writes.size(), 13u);
    const unsigned saved = (unsigned)std::stoul(before.substr(0, 8), nullptr, 16);
    // The first write is the blink mode; then the toggles, on first.
    size_t at = 0;
    while (at < writes.size() && (writes[at].second & 0xFF) != 0x4E)
        at++;
    ASSERT_LT(at, writes.size());
    EXPECT_EQ(writes[at].second, (saved & ~0xFFu) | 0x4E);
    for (size_t i = 1; i <= 10; i++) {
        EXPECT_EQ((writes[at + i].second >> 16) & 0xFF, i % 2 ? 0x0Eu : 0x0Fu) << i;
        if (i > 1) {
            const unsigned long long gap = writes[at + i].first - writes[at + i - 1].first;
            EXPECT_GE(gap, 500000000ull) << i;
            EXPECT_LT(gap, 501000000ull) << i;
        }
    }
    EXPECT_EQ((writes[at + 11].second >> 16) & 0xFF, 0x0Fu) << "switched off";
    EXPECT_EQ(writes[at + 12].second, saved) << "restored";
    EXPECT_EQ(Command("RMAC 200"), before);
}

TEST_F(AgentDulmeEndToEnd, EepromWordsOverTcp)
{
    for (const char *slot : {"1", "2", "3"}) {
        const std::string added = Command(std::string("ADD ") + slot + " EEP");
        ASSERT_NE(added.find("Added To Active List"), std::string::npos) << slot << added;
        const std::string range = Command("REEP 0 E:3F");
        EXPECT_EQ(std::count(range.begin(), range.end(), '\n'), 65) << slot << range;
        EXPECT_EQ(range.find("   0: 00001440\r\n"), 0u) << slot << range;
        // The WQ70's word 62 points at its free provisioning area.
        const char *word62 = std::string(slot) == "3" ? "  3e: 000080c0\r\n" : "  3e: 0000141e\r\n";
        EXPECT_NE(range.find(word62), std::string::npos) << slot << range;
        EXPECT_EQ(Command("WEEP 30 1234"), "OK\r\n") << slot;
        EXPECT_EQ(Command("REEP 30"), "00001234\r\nOK\r\n") << slot;
    }
}

// The module in the first ZV59 port's cage answers its identifier over
// bit-banged I2C, and the WQ70's integrated PHY its identifier over MDIO.
TEST_F(AgentDulmeEndToEnd, ModuleAndPhyRegistersOverTcp)
{
    ASSERT_NE(Command("ADD 1").find("Added To Active List"), std::string::npos);
    const std::string module = Command("RI2C A0 0");
    EXPECT_EQ(module, "00000003\r\nOK\r\n");
    ASSERT_NE(Command("ADD 3").find("Added To Active List"), std::string::npos);
    const std::string phy = Command("RMII 2 D:1");
    EXPECT_EQ(phy, "000003a1\r\nOK\r\n") << "the identifier's high word";
}

} // namespace
