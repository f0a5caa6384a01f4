// The agent program on a simulated host with the 40-gigabit adapter of the
// built-in machine: the device list names both ports, ADD ZERO reaches the
// registers directly, ADD UNLOAD opens with the admin queue (the firmware's
// log shows the start-up commands), RESET runs a PF reset with the queue
// back afterwards and DEL shuts the queue down; ADD EEP reads and writes
// shadow-RAM words, the checksum word matching one computed in Python.
#include <fstream>
#include <string>

#include "../families/brenmoor_tcp_support.h"

namespace {

using namespace agent_test;

// The built-in host's adapter; the second port's firmware writes its log
// for the checks below and takes the extra settings.
using AgentBrenmoorEndToEnd = brenmoor_tcp::BrenmoorFamilyEndToEnd;

TEST_F(AgentBrenmoorEndToEnd, ListAddRegistersResetAndDeleteOverTcp)
{
    ASSERT_NO_FATAL_FAILURE(Launch());
    const std::string console = agent_->Output();
    for (const char *piece : {"1 - 40-Gigabit Ethernet Adapter A4-Q2", "2 - 40-Gigabit Ethernet Adapter A4-Q2"})
        EXPECT_NE(console.find(piece), std::string::npos) << piece << "\n" << console;

    // Flags 0: no admin queue, so the family adapter's register access is
    // switched to the direct path; no admin command reaches the firmware.
    const std::string zero = Command("ADD 2 ZERO");
    EXPECT_NE(zero.find("Adapter Slot: 2 Added To Active List\r\n"), std::string::npos) << zero;
    EXPECT_EQ(Command("ADMINQ OFF"), "REGISTER_ACCESS_METHOD: ZKT\r\nOK\r\n");
    EXPECT_EQ(Command("RMAC 0x1C0480"), "00000001\r\nOK\r\n"); // port 1
    EXPECT_EQ(Command("WMAC 0x1000 12345678"), "OK\r\n");
    EXPECT_EQ(Command("RMAC 0x1000"), "12345678\r\nOK\r\n");
    EXPECT_EQ(Command("RMAC 0x400000").substr(0, 7), "Error: ");
    EXPECT_EQ(Command("DEL").find("Error"), std::string::npos);
    EXPECT_EQ(NewLog(), "");

    // With the admin queue: version, both capability lists, the switch
    // configuration and the main VSI's parameters.
    const std::string unload = Command("ADD 2 UNLOAD");
    EXPECT_NE(unload.find("Adapter Slot: 2 Added To Active List\r\n"), std::string::npos) << unload;
    const std::string opened = NewLog();
    for (const char *line : {"0 0x0001 0x0\n", "0 0x000b 0x0\n", "0 0x000a 0x0\n", "0 0x0200 0x0\n", "0 0x0212 0x0\n"})
        EXPECT_NE(opened.find(line), std::string::npos) << line << "\n" << opened;
    EXPECT_EQ(Command("RMAC 0x1C0480"), "00000001\r\nOK\r\n");

    // A PF reset, then the queue started again (its version command).
    const std::string reset = Command("RESET");
    EXPECT_EQ(reset.find("Error"), std::string::npos) << reset;
    const std::string after_reset = NewLog();
    const size_t pf_reset = after_reset.find("pf-reset\n");
    ASSERT_NE(pf_reset, std::string::npos) << after_reset;
    EXPECT_LT(after_reset.find("0 0x0003 0x0\n"), pf_reset) << after_reset;
    EXPECT_NE(after_reset.find("0 0x0001 0x0\n", pf_reset), std::string::npos) << after_reset;

    // DEL shuts the queue down.
    const std::string removed = Command("DEL");
    EXPECT_EQ(removed.find("Error"), std::string::npos) << removed;
    EXPECT_NE(NewLog().find("0 0x0003 0x0\n"), std::string::npos);
    EXPECT_EQ(Command("RMAC 8"), "Error: No Adapter Initialized. Please use the ADD command!\r\nOK\r\n");
    EXPECT_EQ(Command("sq"), "OK\r\n");
    EXPECT_EQ(agent_->WaitForExit(), 0);
}

TEST_F(AgentBrenmoorEndToEnd, AddStartsTheQueuesAndDelLeavesNoneBehind)
{
    ASSERT_NO_FATAL_FAILURE(Launch());
    // The default flags open and start the adapter: its LAN host memory
    // cache is backed (one segment) and queue 0 runs.
    const std::string added = Command("ADD 2");
    EXPECT_NE(added.find("Adapter Slot: 2 Added To Active List\r\n"), std::string::npos) << added;
    const std::string started = NewLog();
    EXPECT_NE(started.find("hmc-sd 0 valid\n"), std::string::npos) << started;
    EXPECT_EQ(Command("RMAC 0x100000"), "00000005\r\nOK\r\n") << "transmit queue 0 requested and enabled";
    EXPECT_EQ(Command("RMAC 0x120000"), "00000005\r\nOK\r\n");
    // DEL: the segment invalid again, every queue disabled.
    const std::string removed = Command("DEL");
    EXPECT_EQ(removed.find("Error"), std::string::npos) << removed;
    EXPECT_NE(NewLog().find("hmc-sd 0 invalid\n"), std::string::npos);
    ASSERT_NE(Command("ADD 2 ZERO").find("Added To Active List"), std::string::npos);
    Command("ADMINQ OFF");
    for (const char *queue : {"RMAC 0x100000", "RMAC 0x120000", "RMAC 0x100004", "RMAC 0x1200FC"})
        EXPECT_EQ(Command(queue), "00000000\r\nOK\r\n") << queue;
    EXPECT_EQ(Command("sq"), "OK\r\n");
    EXPECT_EQ(agent_->WaitForExit(), 0);
}

TEST_F(AgentBrenmoorEndToEnd, ShadowRamWordsOverTcp)
{
    // The second port's NVM from a file, so that an independent checksum can
    // be computed over the same words.
    const std::string image = scratch_.file("nvm.bin");
    {
        const std::vector<u16> words = zkt::sim::BrenmoorNvm::DefaultImage(2048);
        std::ofstream file(image, std::ios::binary);
        for (u16 word : words)
            file.put((char)(word & 0xFF)).put((char)(word >> 8));
    }
    ASSERT_NO_FATAL_FAILURE(Launch("  setting nvm-image " + image + "\n"));
    const std::string added = Command("ADD 2 EEP");
    EXPECT_NE(added.find("Adapter Slot: 2 Added To Active List\r\n"), std::string::npos) << added;
    EXPECT_EQ(Command("REEP 18"), "00000640\r\nOK\r\n");
    // A word of the VPD window, which the checksum leaves out.
    EXPECT_EQ(Command("WEEP 210 1234"), "OK\r\n");
    EXPECT_EQ(Command("REEP 210"), "00001234\r\nOK\r\n");
    EXPECT_NE(NewLog().find("1 0x0703 0x0\n"), std::string::npos) << "the update went on the tools queue";
    zkt::test::PythonProcess python;
    ASSERT_TRUE(python.Start("checksum.py", {image, "2048"}, "tests/zel/module5/"));
    std::string expected;
    for (char c; read(python.out, &c, 1) == 1;)
        expected += c;
    ASSERT_EQ(python.Wait(), 0);
    ASSERT_EQ(expected.size(), 7u) << expected;
    const unsigned long checksum = strtoul(expected.c_str(), nullptr, 16);
    char want[32];
    snprintf(want, sizeof(want), "%08lx\r\nOK\r\n", checksum);
    EXPECT_EQ(Command("REEP 3F"), want);
    EXPECT_EQ(Command("REEP 800").substr(0, 7), "Error: ") << "past the shadow RAM";
    EXPECT_EQ(Command("sq"), "OK\r\n");
    EXPECT_EQ(agent_->WaitForExit(), 0);
}

} // namespace
