// The agent program on a simulated host with 100-gigabit functions: ADD with
// UNLOAD opens on the full path through the admin queue and DEL shuts it
// down; ADD with EEP runs the tools ring on the alternate register set on a
// function of revision 0, and the register window between a claim and a
// give-back on one of revision 1. The firmware peer's command log shows
// which road each command took.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../../zel/zel_test_support.h"
#include "../shell/agent_process.h"
#include "zel/adapters/module7/ozuk_device_data.h"

namespace {

using namespace agent_test;

class AgentOzukQueues : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string text;
        for (int revision = 0; revision < 2; revision++) {
            char function[512];
            snprintf(function, sizeof(function),
                     "\nfunction 0004:00:00.%d\n  ids 0x%04x 0x1592 0x%04x 0x0001\n  class 0x020000\n"
                     "  revision 0x%02x\n  bar 0 mem64 32M\n  capability pm\n  model ozuk\n  setting pf %d\n"
                     "  setting command-log %s\n  setting nvm-read-only 0x3F0\n",
                     revision, zel::ozuk::kVendorId, zel::ozuk::kVendorId, revision, revision, Log(revision).c_str());
            text += function;
        }
        const std::string topology = scratch_.file("host.topology");
        std::ofstream(topology) << text;
        ASSERT_TRUE(StartTcpAgent(agent_, &port_, topology)) << (agent_ ? agent_->Output() : "");
        ASSERT_TRUE(client_.Connect(port_));
    }
    std::string Command(const std::string &line) { return client_.Command(line + "\r\n"); }
    std::string Log(int function) { return scratch_.file("commands" + std::to_string(function) + ".log"); }
    // The log's lines since the last call for that function.
    std::vector<std::string> NewLines(int function)
    {
        std::ifstream file(Log(function));
        std::vector<std::string> lines;
        for (std::string line; std::getline(file, line);)
            lines.push_back(line);
        std::vector<std::string> fresh(lines.begin() + (long)std::min(seen_[function], lines.size()), lines.end());
        seen_[function] = lines.size();
        return fresh;
    }
    static bool Has(const std::vector<std::string> &lines, const std::string &line)
    {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    zkt::test::ScratchDir scratch_;
    std::unique_ptr<ChildProcess> agent_;
    Client client_;
    int port_ = 0;
    size_t seen_[2] = {};
};

TEST_F(AgentOzukQueues, FullOpenAndToolsQueueOverTcp)
{
    const std::string added = Command("ADD 1 UNLOAD");
    ASSERT_NE(added.find("Adapter Slot: 1 Added To Active List"), std::string::npos) << added;
    std::vector<std::string> lines = NewLines(0);
    for (const char *line : {"admin 0x0001", "admin 0x000B", "admin 0x000A", "admin 0x0200"})
        EXPECT_TRUE(Has(lines, line)) << line;
    EXPECT_EQ(Command("RMAC 0x80200"), "80000020\r\nOK\r\n");
    const std::string removed = Command("DEL:1");
    EXPECT_EQ(removed.find("Error"), std::string::npos) << removed;
    EXPECT_EQ(NewLines(0), std::vector<std::string>{"admin 0x0003"});
    // Both length registers of the admin queue are 0 after the shutdown.
    ASSERT_NE(Command("ADD 1 ZERO").find("Added To Active List"), std::string::npos);
    EXPECT_EQ(Command("RMAC 0x80200"), "00000000\r\nOK\r\n");
    EXPECT_EQ(Command("RMAC 0x80280"), "00000000\r\nOK\r\n");
    Command("DEL:1");

    // Revision 0: the tools ring on the alternate register set.
    ASSERT_NE(Command("ADD 1 EEP").find("Added To Active List"), std::string::npos);
    lines = NewLines(0);
    ASSERT_FALSE(lines.empty());
    for (const std::string &line : lines)
        EXPECT_EQ(line.substr(0, 6), "tools ") << line;
    EXPECT_TRUE(Has(lines, "tools 0x0200"));
    Command("DEL:1");

    // Revision 1: every command through the window, each between a claim and
    // a give-back.
    ASSERT_NE(Command("ADD 2 EEP").find("Added To Active List"), std::string::npos);
    lines = NewLines(1);
    ASSERT_FALSE(lines.empty());
    bool held = false;
    for (const std::string &line : lines) {
        if (line == "claim") {
            EXPECT_FALSE(held);
            held = true;
        } else if (line == "give-back") {
            EXPECT_TRUE(held);
            held = false;
        } else {
            EXPECT_TRUE(held) << line;
            EXPECT_EQ(line.substr(0, 7), "window ") << line;
        }
    }
    EXPECT_FALSE(held);
    EXPECT_TRUE(Has(lines, "window 0x000B"));
    Command("DEL:2");
    EXPECT_EQ(Command("sq"), "OK\r\n");
    EXPECT_EQ(agent_->WaitForExit(), 0);
}

// The EEPROM and flash commands on a 100-gigabit function, through the
// firmware's NVM commands: the built image's ETrack words, a write read back,
// a read-only word refused with its text, a flash word.
TEST_F(AgentOzukQueues, EepromAndFlashWordsOverTcp)
{
    for (const char *slot : {"1", "2"}) {
        SCOPED_TRACE(slot);
        ASSERT_NE(Command(std::string("ADD ") + slot + " EEP").find("Added To Active List"), std::string::npos);
        EXPECT_EQ(Command("REEP 0x2D"), "00008001\r\nOK\r\n");
        EXPECT_EQ(Command("REEP 0x2E"), "00005a5a\r\nOK\r\n");
        EXPECT_EQ(Command("WEEP 0x100 0x1234"), "OK\r\n");
        EXPECT_EQ(Command("REEP 0x100"), "00001234\r\nOK\r\n");
        const std::string refused = Command("WEEP 0x3F0 0x1");
        EXPECT_NE(refused.find("Attempt to write RO word failed"), std::string::npos) << refused;
        const std::string flash = Command("RFLASH 0x10000");
        EXPECT_EQ(flash.substr(flash.size() - 4), "OK\r\n") << flash;
        EXPECT_EQ(flash.find("Error"), std::string::npos) << flash;
        // Bank 1's control word (an invalid bank: 0x80) in the low byte.
        EXPECT_NE(flash.find("80\r\nOK"), std::string::npos) << flash;
        Command(std::string("DEL:") + slot);
    }
}

} // namespace
