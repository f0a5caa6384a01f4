// The agent over TCP on WQ72 functions added to the simulated host: the
// WQ72 port's EEPROM commands reach the shadow RAM through the firmware (one
// read command a word, one write command, as the firmware's command log
// shows), and the WQ72EM_x SFP port's retimer
// answers the combined I2C read with the hand-shake value the open left.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "../../zel/zel_test_support.h"
#include "../shell/agent_process.h"
#include "sim/dulme/dulme_model.h"
#include "tests/support/log_tail.h"

namespace {

using namespace agent_test;

std::string Wq72Function(const char *location, const char *id, const std::string &settings)
{
    return std::string("\nfunction ") + location + "\n  ids 0x1e5a " + id +
           " 0x1e5a 0x0001\n  class 0x020000\n  revision 0x01\n  bar 0 mem64 256K\n  bar 2 io 32\n"
           "  bar 3 mem32 16K\n  capability pm\n  capability msix 64 3 0x0 3 0x2000\n  model dulme\n" +
           settings;
}

class AgentDulmeWq72EndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string text = zkt::sim::DulmeDefaultTopology();
        text += Wq72Function("0002:00:03.0", "0x2a50", "  setting hostif-log " + log_.path() + "\n");
        text += Wq72Function("0002:00:04.0", "0x2a64", "  setting module da-passive\n");
        const std::string topology = scratch_.file("host.topology");
        std::ofstream(topology) << text;
        ASSERT_TRUE(StartTcpAgent(agent_, &port_, topology)) << (agent_ ? agent_->Output() : "");
        ASSERT_TRUE(client_.Connect(port_));
    }
    std::string Command(const std::string &line) { return client_.Command(line + "\r\n"); }
    // Whether the console's list shows the device ID at this slot.
    bool Listed(const std::string &slot, const std::string &id)
    {
        const std::string console = agent_->Output();
        const size_t at = console.find(slot + " - ");
        if (at == std::string::npos)
            return false;
        const std::string line = console.substr(at, console.find('\n', at) - at);
        return line.find("DevID:" + id) != std::string::npos;
    }
    std::string NewLog() { return log_.Next(); }
    static size_t Count(const std::string &text, const std::string &piece)
    {
        size_t count = 0;
        for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
            count++;
        return count;
    }

    zkt::test::ScratchDir scratch_;
    zkt::test::LogTail log_{scratch_.file("hostif.log")};
    std::unique_ptr<ChildProcess> agent_;
    Client client_;
    int port_ = 0;
};

TEST_F(AgentDulmeWq72EndToEnd, ShadowRamThroughTheFirmwareAndTheRetimerOverTcp)
{
    // The three built-in functions come first.
    const std::string wq72 = "4", sfp = "5";
    ASSERT_TRUE(Listed(wq72, "2A50")) << agent_->Output();
    ASSERT_TRUE(Listed(sfp, "2A64")) << agent_->Output();

    const std::string added = Command("ADD " + wq72 + " EEP");
    EXPECT_NE(added.find("Added To Active List"), std::string::npos) << added;
    NewLog();
    // Words 0xE (a pointer left blank) and 0xF of the default image.
    EXPECT_EQ(Command("REEP E E:F"), "   e: 0000ffff\r\n   f: 000010ff\r\nOK\r\n");
    const std::string reads = NewLog();
    EXPECT_EQ(Count(reads, "0x31 "), 2u) << "one read command a word\n" << reads;
    EXPECT_EQ(Command("WEEP 30 4321"), "OK\r\n");
    EXPECT_EQ(Command("REEP 30"), "00004321\r\nOK\r\n");
    const std::string writes = NewLog();
    EXPECT_EQ(writes, "0x33 14\n0x31 10\n");

    const std::string sfp_added = Command("ADD " + sfp);
    EXPECT_NE(sfp_added.find("Added To Active List"), std::string::npos) << sfp_added;
    EXPECT_EQ(Command("RCI2C BE 2"), "00005aa5\r\nOK\r\n");
    EXPECT_EQ(Command("sq"), "OK\r\n");
    EXPECT_EQ(agent_->WaitForExit(), 0);
}

} // namespace
