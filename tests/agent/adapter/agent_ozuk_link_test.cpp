// The agent on a simulated 100-gigabit port over TCP: BLINK lights the
// port's identify LED for five virtual seconds (seen in the firmware's
// command log), RI2C/WI2C read and write bytes of the plugged module, with
// page selection below device address 5, and RESET resets the function.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../../zel/zel_test_support.h"
#include "../shell/agent_process.h"
#include "sim/blocks/sfp_module.h"
#include "sim/ozuk/ozuk_model.h"

namespace {

using namespace agent_test;

class AgentOzukLink : public ::testing::Test {
protected:
    void SetUp() override
    {
        log_ = scratch_.file("commands.log");
        module_ = scratch_.file("module.bin");
        // A paged module: upper page 03h behind bytes 256-383 of the image.
        image_.resize(384);
        for (size_t i = 0; i < image_.size(); i++)
            image_[i] = (u8)(i * 5 + 3);
        std::ofstream(module_, std::ios::binary).write(reinterpret_cast<const char *>(image_.data()), image_.size());
        std::string text = zkt::sim::OzukDefaultTopology();
        const std::string port1 = "  setting pf 1\n";
        const size_t at = text.find(port1);
        ASSERT_NE(at, std::string::npos);
        text.insert(at + port1.size(), "  setting command-log " + log_ + "\n  setting module-image " + module_ + "\n");
        const std::string topology = scratch_.file("host.topology");
        std::ofstream(topology) << text;
        ASSERT_TRUE(StartTcpAgent(agent_, &port_, topology)) << (agent_ ? agent_->Output() : "");
        ASSERT_TRUE(client_.Connect(port_));
    }
    std::string Command(const std::string &line) { return client_.Command(line + "\r\n"); }
    std::vector<std::string> LogLines(const std::string &prefix)
    {
        std::ifstream file(log_);
        std::vector<std::string> lines;
        for (std::string line; std::getline(file, line);) {
            if (line.rfind(prefix, 0) == 0)
                lines.push_back(line);
        }
        return lines;
    }
    static std::string Hex8(u8 value)
    {
        char text[16];
        snprintf(text, sizeof(text), "%08x\r\n", value);
        return text;
    }

    zkt::test::ScratchDir scratch_;
    std::string log_, module_;
    std::vector<u8> image_;
    std::unique_ptr<ChildProcess> agent_;
    Client client_;
    int port_ = 0;
};

TEST_F(AgentOzukLink, BlinkAndModuleBytesOverTcp)
{
    const std::string added = Command("ADD 2 EEP");
    ASSERT_NE(added.find("Adapter Slot: 2 Added To Active List\r\n"), std::string::npos) << added;

    EXPECT_EQ(Command("BLINK"), "OK\r\n");
    const std::vector<std::string> led = LogLines("identify-led");
    ASSERT_EQ(led.size(), 2u) << agent_->Output();
    unsigned long long on_ms = 0, off_ms = 0;
    ASSERT_EQ(sscanf(led[0].c_str(), "identify-led on %llu ms", &on_ms), 1) << led[0];
    ASSERT_EQ(sscanf(led[1].c_str(), "identify-led off %llu ms", &off_ms), 1) << led[1];
    EXPECT_EQ(off_ms - on_ms, 5000u) << "five virtual seconds";

    // Lower page of the module at 0xA0, then upper page 3 selected by device 3.
    EXPECT_EQ(Command("RI2C A0 14"), Hex8(image_[0x14]) + "OK\r\n");
    EXPECT_EQ(Command("RI2C 3 82"), Hex8(image_[256 + 2]) + "OK\r\n");
    EXPECT_EQ(Command("RI2C 0 82"), Hex8(image_[0x82]) + "OK\r\n") << "page 0 selected again";
    // Device 0xA2: its own bus address, no page selection; it takes writes.
    EXPECT_EQ(Command("WI2C A2 80 6B"), "OK\r\n");
    EXPECT_EQ(Command("RI2C A2 80"), Hex8(0x6B) + "OK\r\n");
    EXPECT_EQ(Command("RI2C A2 81"), Hex8(0) + "OK\r\n") << "its neighbour untouched";
    // The serial-ID page stays write-protected, whatever page is selected.
    EXPECT_EQ(Command("WI2C 3 90 5A"), "OK\r\n");
    EXPECT_EQ(Command("RI2C 3 90"), Hex8(image_[256 + 0x10]) + "OK\r\n");

    const std::string removed = Command("DEL");
    EXPECT_EQ(removed.find("Error"), std::string::npos) << removed;
    EXPECT_EQ(Command("sq"), "OK\r\n");
    EXPECT_EQ(agent_->WaitForExit(), 0);
}

// RESET on a port opened for its EEPROM: the default reset of a
// single-port function is a PF reset, and the admin queue works after it.
TEST_F(AgentOzukLink, ResetOverTcp)
{
    const std::string added = Command("ADD 2 EEP");
    ASSERT_NE(added.find("Added To Active List"), std::string::npos) << added;
    EXPECT_EQ(Command("RESET"), "Adapter Reset Successfully.\r\nOK\r\n");
    EXPECT_EQ(LogLines("pf-reset").size(), 1u) << agent_->Output();
    EXPECT_EQ(Command("RI2C A0 14"), Hex8(image_[0x14]) + "OK\r\n") << "the firmware answers again";
    EXPECT_EQ(Command("sq"), "OK\r\n");
    EXPECT_EQ(agent_->WaitForExit(), 0);
}

} // namespace
