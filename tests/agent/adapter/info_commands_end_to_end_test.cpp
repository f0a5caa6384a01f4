// The information and output commands over TCP on the tests' machine: the
// summary and versions of its gigabit port (slot 3, 01:00.2), its EEPROM
// record, the chipset LAN's flash record, ADMINQ refusals, the channel
// report and switching the TCP output off and on again; and, on the built-in
// machine, the flash record of its first gigabit port and the class name DI
// gives on each of its functions, line for line.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "../shell/agent_process.h"

namespace {

using namespace agent_test;

class InfoCommandsEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(StartTcpAgent(agent_, &port_)) << (agent_ ? agent_->Output() : "");
        ASSERT_TRUE(client_.Connect(port_));
    }
    std::string Command(const std::string &line) { return client_.Command(line + "\r\n"); }
    static bool Has(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

    std::unique_ptr<ChildProcess> agent_;
    Client client_;
    int port_ = 0;
};

TEST_F(InfoCommandsEndToEnd, GigabitPortSummaryRecordsAndOutputSwitch)
{
    EXPECT_EQ(Command("PCI"), "OK\r\n");
    EXPECT_EQ(Command("ADMINQ"), "Error: No Adapter Initialized. Please use the ADD command!\r\nOK\r\n");
    ASSERT_TRUE(Has(Command("ADD 3"), "Added To Active List"));

    const std::string summary = Command("DI");
    EXPECT_TRUE(Has(summary, "Ethernet Address: 025A1E001000\r\nPHY ID: ")) << summary;
    EXPECT_TRUE(Has(summary, "\r\nClass Name: CZKTAdapter\r\nOK\r\n")) << summary;
    EXPECT_EQ(Command("VER"), "Skerro Version 2020.5.12\r\nZKT Version 2.35.23.2\r\nOK\r\n");

    const std::string header = Command("PCI");
    EXPECT_EQ(header.find("PCI Configuration Space Data:\r\n"), 0u) << header;
    EXPECT_TRUE(Has(header, "(Multi-Function)")) << header;
    EXPECT_EQ(Command("PCI ALIGN"), "PCI ALIGN\r\nOK\r\n");

    const std::string eeprom = Command("EEPINFO");
    EXPECT_TRUE(Has(eeprom, "Type: SPI\r\n")) << eeprom;
    // The gigabit port's flash is not found at open: no flash lines.
    EXPECT_EQ(Command("FLASHINFO"), "No NVM Present!\r\nOK\r\n");
    // The chipset LAN keeps its flash in the register space.
    ASSERT_TRUE(Has(Command("ADD 6"), "Added To Active List"));
    const std::string flash = Command("FLASHINFO:6");
    EXPECT_EQ(flash.find("Size: 0x2000\r\nActual Flash Size: 0x"), 0u) << flash;
    EXPECT_EQ(std::count(flash.begin(), flash.end(), '\n'), 10) << flash;
    EXPECT_LT(flash.find("Name: "), flash.find("Flash Write %%: ")) << flash;
    EXPECT_LT(flash.find("Flash Write %%: "), flash.find("Old Expansion ROM Bar: 0x")) << flash;

    for (const char *line : {"ADMINQ", "ADMINQ VER"})
        EXPECT_EQ(Command(line), "Error: ADMINQ command is not supported\r\nOK\r\n") << line;
    EXPECT_EQ(Command("ADMINQ READ 0X1C0480"), "Error: 0X1C0480 is an invalid parameter!\r\nOK\r\n");
    EXPECT_EQ(Command("ADMINQ FOO"), "Error: FOO is an invalid parameter!\r\nOK\r\n");

    const std::string channels = Command("IOSTATUS TCP FILE");
    EXPECT_TRUE(Has(channels, "INTERFACE: TCP")) << channels;
    EXPECT_LT(channels.find("INTERFACE: TCP"), channels.find("INTERFACE: File")) << channels;
    EXPECT_EQ(Command("IOSTATUS USB"), "Error: USB is an invalid parameter!\r\nOK\r\n");

    // Disabled, the client hears nothing, not even the acknowledgement;
    // any second word but one beginning DI switches it on again.
    ASSERT_TRUE(client_.Send("SETOUTPUT TCP DISABLE\r\n"));
    EXPECT_TRUE(client_.QuietFor(300));
    EXPECT_EQ(Command("SETOUTPUT TCP OFF"), "OK\r\n");
    EXPECT_EQ(Command("VER"), "Skerro Version 2020.5.12\r\nZKT Version 2.35.23.2\r\nOK\r\n");
    EXPECT_EQ(Command("sq"), "OK\r\n");
    EXPECT_EQ(agent_->WaitForExit(), 0);
}

// On the built-in machine the first gigabit port carries a serial flash:
// after a plain ADD 1 its record gives the nine lines.
TEST(InfoCommandsOnTheDefaultHost, FlashRecordOfTheFirstGigabitPort)
{
    ChildProcess agent;
    agent.simulation = "default";
    const int port = FreePort();
    ASSERT_TRUE(agent.Start(AgentPath(), {"/TCP:127.0.0.1", "/PORT:" + std::to_string(port)}));
    ASSERT_TRUE(agent.WaitForOutput("TCP Socket open on 127.0.0.1:" + std::to_string(port)));
    Client client;
    ASSERT_TRUE(client.Connect(port));
    ASSERT_NE(client.Command("ADD 1\r\n").find("Added To Active List"), std::string::npos);
    const std::string flash = client.Command("FLASHINFO\r\n");
    EXPECT_EQ(std::count(flash.begin(), flash.end(), '\n'), 10) << flash;
    for (const char *line : {"Actual Flash Size: 0x100000\r\n", "Flash ID: 0xEF40\r\n", "Serial Flash: True\r\n"})
        EXPECT_NE(flash.find(line), std::string::npos) << line << flash;
    EXPECT_LT(flash.find("Name: "), flash.find("Flash Write %%: ")) << flash;
    EXPECT_LT(flash.find("Flash Write %%: "), flash.find("Old Expansion ROM Bar: 0x")) << flash;
    EXPECT_EQ(client.Command("sq\r\n"), "OK\r\n");
    EXPECT_EQ(agent.WaitForExit(), 0);
}

// DI on every function of the built-in machine, line for line: the MAC
// address and PHY identifier the simulated device holds, the class of the
// adapter that ADD built for the function (the one that answers its
// commands: a family class where the family has one, the common class where
// it has none) and, where that adapter holds PHY objects, the current PHY's
// link-status record. No link-status component fills that record, so it is
// the empty object whatever the link; adapters without PHY objects end after
// the class name. A function the module does not support opens no adapter,
// and DI then refuses.
TEST(InfoCommandsOnTheDefaultHost, DebugInfoNamesTheAdapterClassOfEveryFunction)
{
    constexpr const char *kNoRecord = "";
    constexpr const char *kEmptyRecord = "{\r\n}\r\n";
    struct Function {
        int slot;
        const char *className; // nullptr: ADD opens nothing
        const char *macAddress;
        const char *phyId;
        const char *linkRecord;
    };
    const Function functions[] = {
        {1, "CZKTAdapter", "025A1E000FFE", "1410CC0", kNoRecord},
        {2, "CZKTAdapter", "025A1E000FFF", "1410CC0", kNoRecord},
        {3, "CZKTAdapter", "025A1E001000", "1410CC0", kNoRecord},
        {4, "Adapter_Stavenor", "025A1E002000", "0", kNoRecord},
        {5, "CZKTAdapter", "025A1E002100", "E5A0DB0", kNoRecord},
        {6, nullptr, nullptr, nullptr, nullptr},
        {7, nullptr, nullptr, nullptr, nullptr},
        {8, "CZKTAdapter", "025A1E001900", "E5A0D90", kNoRecord},
        {9, "CZKTAdapter", "025A1E2A1000", "0", kNoRecord},
        {10, "CZKTAdapter", "025A1E2A1001", "0", kNoRecord},
        {11, "Adapter_Orvenhal", "025A1E2A4000", "3A1B420", kNoRecord},
        {12, "Adapter_Oskaland", "020F00000001", "0", kEmptyRecord},
        {13, "Adapter_Oskaland", "020F00000101", "0", kEmptyRecord},
        {14, "Adapter_Brenmoor", "021E5A4E0000", "0", kEmptyRecord},
        {15, "Adapter_Brenmoor", "021E5A4E0001", "0", kEmptyRecord},
    };
    std::unique_ptr<ChildProcess> agent;
    int port = 0;
    ASSERT_TRUE(StartTcpAgent(agent, &port, "default")) << (agent ? agent->Output() : "");
    Client client;
    ASSERT_TRUE(client.Connect(port));
    const std::string list = client.Command("LIST\r\n");
    EXPECT_NE(list.find("\r\n15 - "), std::string::npos) << list;
    EXPECT_EQ(list.find("\r\n16 - "), std::string::npos) << list;
    for (const Function &function : functions) {
        const std::string slot = std::to_string(function.slot);
        SCOPED_TRACE("function " + slot);
        const std::string added = client.Command("ADD " + slot + "\r\n");
        const std::string debug = client.Command("DI:" + slot + "\r\n");
        if (!function.className) {
            EXPECT_EQ(added.find("Added To Active List"), std::string::npos) << added;
            EXPECT_EQ(debug, "Error: No Adapter Initialized. Please use the ADD command!\r\nOK\r\n");
            continue;
        }
        ASSERT_NE(added.find("Added To Active List"), std::string::npos) << added;
        EXPECT_EQ(debug, std::string("Ethernet Address: ") + function.macAddress + "\r\nPHY ID: " + function.phyId +
                             "\r\nClass Name: " + function.className + "\r\n" + function.linkRecord + "OK\r\n");
        client.Command("DEL " + slot + "\r\n");
    }
    EXPECT_EQ(client.Command("sq\r\n"), "OK\r\n");
    EXPECT_EQ(agent->WaitForExit(), 0);
}

} // namespace
