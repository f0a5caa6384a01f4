// The agent program with a board on a simulated USB-JTAG cable beside three
// PCI functions, driven by a client over TCP.
#include <gtest/gtest.h>

#include <regex>

#include "../../../support/slot_one_host.h"
#include "../family_tcp_support.h"
#include "sim/gigabit/gbe_model.h"

namespace zkt::test {
namespace {

std::string Host(const std::string &cables) { return HostWithSlotOne(sim::GigabitDefaultTopology(0) + cables); }

class JtagEndToEndTest : public FamilyTcpTest {
protected:
    // The console's text without its cursor and colour sequences.
    std::string Console() { return std::regex_replace(agent_->Output(), std::regex("\x1b\\[[0-9;]*[A-Za-z]"), ""); }
};

TEST_F(JtagEndToEndTest, BoardSlotsFollowThePciSlotsAndAnswerTheirRegisters)
{
    ASSERT_NO_FATAL_FAILURE(StartOn(Host("jtag-cable high brenmoor\njtag-setting register 0x5400:0x13579bdf\n")));
    const std::string start = Console();
    const size_t found = start.find("Found 1 High Speed USB-JTAG device(s)");
    ASSERT_NE(found, std::string::npos) << start;
    size_t last = found;
    for (u32 slot = 4; slot <= 7; slot++) {
        const std::string line =
            "Device Id: 4E5A013  Slot " + std::to_string(slot) + " USB-JTAG Handle: 0A10";
        const size_t at = start.find(line);
        ASSERT_NE(at, std::string::npos) << line << start;
        EXPECT_GT(at, last);
        last = at;
    }
    // The PCI functions are listed after the boards.
    EXPECT_GT(start.find("Slot 1 Bus:Dev.Func"), last) << start;

    const std::string added = Command("ADD 6");
    EXPECT_NE(added.find("Adapter Slot: 6 Added To Active List\r\n"), std::string::npos) << added;
    EXPECT_NE(added.find("Adapter Description: Brenmoor Based JTAG Adapter \r\n"), std::string::npos) << added;
    EXPECT_EQ(Body(Command("RMAC 0x5400")), "13579bdf\r\n");
    const std::string list = Command("LIST");
    EXPECT_NE(list.find("6 - Brenmoor Based JTAG Adapter Handle: 0A10 DevID:4E5A013 RevID:0\r\n"), std::string::npos)
        << list;
    EXPECT_NE(Command("DEVLIST").find("Slot 7 Bus:Dev.Func   0:00.0 Network Controller: USB-JTAG\r\n"),
              std::string::npos);

    // The gigabit slot answers its own model's register, not the board's.
    Command("ADD 1");
    EXPECT_EQ(Body(Command("RMAC 0x5400")), "001e5a02\r\n"); // its station address
    EXPECT_EQ(Body(Command("RMAC:6 0x5400")), "13579bdf\r\n");
    // A JTAG slot number past the board's devices is refused.
    EXPECT_NE(Command("ADD 8").find("Error: Adapter is not in Device List."), std::string::npos);
    Quit();
}

// The pin commands reach a board's pin register 0x20: RSDP reads its low
// byte, WSDP sets the direction and value bytes and keeps the upper half. A
// board family without pins answers "not implemented"; a PCI adapter's pins
// stay out of reach (RSDP reads 0, WSDP does nothing).
TEST_F(JtagEndToEndTest, PinCommandsReachTheBoardsPinRegister)
{
    struct Case {
        const char *board;
        const char *read;    // RSDP's answer
        const char *written; // register 0x20 after WSDP AB CD
    } cases[] = {
        {"brenmoor", "00000078\r\n", "1234abcd\r\n"},
        {"wendrak", "00000078\r\n", "1234abcd\r\n"},
        {"calderwyn", "Error: Not Implemented Status", "12345678\r\n"},
    };
    for (const Case &c : cases) {
        ASSERT_NO_FATAL_FAILURE(StartOn(Host(std::string("jtag-cable high ") + c.board +
                                             "\njtag-setting register 0x20:0x12345678\n")));
        EXPECT_NE(Command("ADD 4").find("Added To Active List"), std::string::npos) << c.board;
        EXPECT_EQ(Body(Command("RSDP 0")).find(c.read), 0u) << c.board << Command("RSDP 0");
        Command("WSDP AB CD");
        EXPECT_EQ(Body(Command("RMAC 0x20")), c.written) << c.board;
        // The gigabit slot: no pins.
        Command("ADD 1");
        EXPECT_EQ(Body(Command("RSDP 0")), "00000000\r\n") << c.board;
        Command("WSDP AB CD");
        EXPECT_EQ(Body(Command("RMAC:4 0x20")), c.written) << c.board;
        Quit();
    }
}

TEST_F(JtagEndToEndTest, NoCableListsNoBoard)
{
    ASSERT_NO_FATAL_FAILURE(StartOn(Host("")));
    EXPECT_EQ(Console().find("USB-JTAG"), std::string::npos);
    EXPECT_EQ(Command("DEVLIST").find("USB-JTAG"), std::string::npos);
    Quit();
}

TEST_F(JtagEndToEndTest, AFailingInitialisationIsReportedAndTheBoardStillFound)
{
    ASSERT_NO_FATAL_FAILURE(StartOn(Host("jtag-cable high wendrak\njtag-setting fail-init 1\njtag-cable low\n")));
    const std::string start = Console();
    EXPECT_NE(start.find("Found 1 High Speed USB-JTAG device(s)"), std::string::npos) << start;
    EXPECT_NE(start.find("Found 1 Low Speed USB-JTAG device(s)"), std::string::npos) << start;
    EXPECT_NE(start.find("Error: JTAG_InitDevice(...)"), std::string::npos) << start;
    EXPECT_EQ(start.find("Error: JTAG_SetDeviceLatencyTimer(...)"), std::string::npos) << start;
    EXPECT_NE(start.find("Device Id: 5A17  Slot 5 USB-JTAG Handle: 0A10"), std::string::npos) << start;
    EXPECT_NE(Command("ADD 5").find("Wendrak Based JTAG Adapter"), std::string::npos);
    Quit();
}

} // namespace
} // namespace zkt::test
