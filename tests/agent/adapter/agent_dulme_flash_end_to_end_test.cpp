// The agent over TCP on the flash of 10-gigabit functions added to the
// simulated host with the flash flag: a WQ70 reads its flash through the
// window above its registers, a WQ72 through the firmware (its read command
// in the firmware's log).
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "../../zel/zel_test_support.h"
#include "../shell/agent_process.h"
#include "sim/dulme/dulme_model.h"
#include "tests/support/log_tail.h"
#include "zel/adapters/module3/dulme_device_ids.h"

namespace {

using namespace agent_test;

std::string DulmeFlashFunction(const char *location, u16 id, const char *bar, const std::string &settings)
{
    char ids[64];
    snprintf(ids, sizeof(ids), "  ids 0x1e5a 0x%04x 0x1e5a 0x0001\n", id);
    return std::string("\nfunction ") + location + "\n" + ids + "  class 0x020000\n  revision 0x01\n  bar 0 mem64 " +
           bar + "\n  bar 2 io 32\n  bar 3 mem32 16K\n  capability pm\n  capability msix 64 3 0x0 3 0x2000\n"
           "  model dulme\n" + settings;
}

class AgentDulmeFlashEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string text = zkt::sim::DulmeDefaultTopology();
        text += DulmeFlashFunction("0002:00:03.0", 0x2A50, "256K", "  setting hostif-log " + log_.path() + "\n");
        text += DulmeFlashFunction("0002:00:04.0", zel::dulme::kDefaultWq70Id, "4M", "");
        const std::string topology = scratch_.file("host.topology");
        std::ofstream(topology) << text;
        ASSERT_TRUE(StartTcpAgent(agent_, &port_, topology)) << (agent_ ? agent_->Output() : "");
        ASSERT_TRUE(client_.Connect(port_));
    }
    std::string Command(const std::string &line) { return client_.Command(line + "\r\n"); }

    zkt::test::ScratchDir scratch_;
    zkt::test::LogTail log_{scratch_.file("hostif.log")};
    std::unique_ptr<ChildProcess> agent_;
    Client client_;
    int port_ = 0;
};

TEST_F(AgentDulmeFlashEndToEnd, FlashWordsThroughTheWindowAndThroughTheFirmware)
{
    // The three built-in functions come first: the WQ72 is 4, the wide WQ70 5.
    std::string added = Command("ADD 5 FLASH");
    ASSERT_NE(added.find("Added To Active List"), std::string::npos) << added;
    log_.Next();
    // The WQ70's flash through its window; the firmware is not asked. Its
    // first bank holds the shadow RAM (word 0 0x1440, word 1 0x1011); past
    // the two 4 KB banks the chip is erased.
    EXPECT_EQ(Command("RFLASH 0 E:1"), "   0: 00001440\r\n   1: 00001114\r\nOK\r\n");
    EXPECT_EQ(Command("RFLASH 2000 E:2001"), "2000: 0000ffff\r\n2001: 0000ffff\r\nOK\r\n");
    Command("DEL:5");

    // The WQ72, past its two 0x4000-byte banks.
    added = Command("ADD 4 FLASH");
    ASSERT_NE(added.find("Added To Active List"), std::string::npos) << added;
    EXPECT_EQ(Command("WFLASH 8002 1234"), "OK\r\n");
    log_.Next();
    EXPECT_EQ(Command("RFLASH 8000 E:8003"),
              "8000: 0000ffff\r\n8001: 000034ff\r\n8002: 00001234\r\n8003: 0000ff12\r\nOK\r\n");
    // One firmware read a word.
    EXPECT_EQ(log_.Next(), "0x30 10\n0x30 10\n0x30 10\n0x30 10\n");
    EXPECT_EQ(Command("sq"), "OK\r\n");
    EXPECT_EQ(agent_->WaitForExit(), 0);
}

} // namespace
