// The register screens of the demo program under tmux, on the simulated
// host's gigabit adapter: a register table edited and written back (the
// device's registers read through the access layer afterwards), its dump
// file, and the raw PCI Express screen paging through 4 KiB and writing an
// edited dword.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "demo_session.h"

namespace orvu::test {
namespace {

class RegisterTerminal : public Terminal {
protected:
    void OpenRegisterMenu()
    {
        ASSERT_NO_FATAL_FAILURE(Launch());
        session->Keys({"r"});
        ASSERT_SHOWS(*session, "[ Register Screens ]");
    }
};

TEST_F(RegisterTerminal, ATableEditIsWrittenToTheDeviceAndDumped)
{
    ASSERT_NO_FATAL_FAILURE(OpenRegisterMenu());
    DemoSession &demo = *session;
    demo.Keys({"m"});
    ASSERT_SHOWS(demo, "[ Gigabit MAC Registers ]");
    ASSERT_SHOWS(demo, "Receive Address High 0  0x05404  8");
    // The whole register of the multicast table's first word.
    demo.Keys({"Down", "Down", "Enter"});
    ASSERT_SHOWS(demo, "[ENTER] on hex=save  [ESC]=quit no save");
    demo.Text("12345678");
    demo.Keys({"Enter"});
    ASSERT_SHOWS(demo, "Multicast Table 0       0x05200  12345678");
    // The one-bit field of the receive address's valid bit: cleared.
    demo.Keys({"Down", "Down", "Down", "Enter"});
    ASSERT_SHOWS(demo, "Hex: 00000001");
    demo.Keys({"BSpace"});
    demo.Text("00000000");
    demo.Keys({"Enter"});
    ASSERT_SHOWS(demo, "Receive Address 0 Valid 0x05404  00000000");
    // The edited row is painted as the editor closes; the rest of the table
    // follows when it is read again, so the whole register is waited for.
    ASSERT_SHOWS(demo, "Receive Address High 0  0x05404  0");
    std::string screen = demo.LastScreen();
    const size_t at = screen.find("Receive Address High 0  0x05404  ");
    ASSERT_NE(at, std::string::npos) << screen;
    const std::string high = screen.substr(at + 33, 8);
    EXPECT_EQ(high[0], '0') << "bit 31 cleared\n" << screen;

    const std::string file = (std::filesystem::temp_directory_path() /
                              ("orvu-register-dump-" + std::to_string(getpid()) + ".txt"))
                                 .string();
    demo.Keys({"F3"});
    ASSERT_SHOWS(demo, "Please enter filename to dump contents:");
    demo.Text(file);
    demo.Keys({"Enter", "Enter"});
    ASSERT_TRUE(demo.WaitFor([&](const std::string &) {
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        return text.str().find("Receive Address 0 Valid") != std::string::npos;
    }));
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    const std::string dump = text.str();
    EXPECT_EQ(dump.rfind("MAC Registers\nOffset   Value     Description\n0x00000  ", 0), 0u) << dump;
    EXPECT_NE(dump.find("\n0x05200  12345678  Multicast Table 0\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("\n0x05404  " + high + "  Receive Address High 0\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("\n0x05404  00000000  Receive Address 0 Valid\n"), std::string::npos) << dump;
    std::filesystem::remove(file);

    // Through the access layer once the table is left: the register written
    // whole, and only the field's bit of the other.
    demo.Keys({"Escape"});
    ASSERT_SHOWS(demo, "Last: Register table returned 0x00000000, MTA0 0x12345678 RAH0 0x" + high);
}

TEST_F(RegisterTerminal, TheRawPciExpressScreenPagesAndWritesADword)
{
    ASSERT_NO_FATAL_FAILURE(OpenRegisterMenu());
    DemoSession &demo = *session;
    demo.Keys({"e"});
    ASSERT_SHOWS(demo, "[ PCI Express Raw Display ]");
    ASSERT_SHOWS(demo, "0x0000 ");
    ASSERT_SHOWS(demo, "[PGDN] - Page Down     [PGUP] - Page Up");
    // Sixteen pages of 256 bytes. Page Up from the first page wraps to the
    // last, Page Down from the last back to the first; fifteen more reach the
    // last page again.
    demo.Keys({"PageUp"});
    ASSERT_SHOWS(demo, "0x0FF0 ");
    ASSERT_SHOWS(demo, "0FFC ");
    demo.Keys({"PageDown"});
    ASSERT_SHOWS(demo, "0x0000 ");
    for (int i = 0; i < 15; i++)
        demo.Keys({"PageDown"});
    ASSERT_SHOWS(demo, "0x0F00 ");
    demo.Keys({"PageDown"});
    ASSERT_SHOWS(demo, "0x0000 ");
    // Dword 15 (interrupt line and pin): fourth row, fourth field.
    demo.Keys({"Down", "Down", "Down", "Down", "Right", "Right", "Right", "Enter"});
    ASSERT_SHOWS(demo, "Hex: 0000030");
    demo.Keys({"BSpace"});
    demo.Text("0000030A");
    demo.Keys({"Enter"});
    ASSERT_SHOWS(demo, "003C 0000030A");
    demo.Keys({"F6"});
    ASSERT_SHOWS(demo, "Last: Raw PCI Express screen closed, dword 15 reads 0x0000030A");
}

TEST_F(RegisterTerminal, APhyTableEditReachesThePhy)
{
    ASSERT_NO_FATAL_FAILURE(OpenRegisterMenu());
    DemoSession &demo = *session;
    demo.Keys({"y"});
    ASSERT_SHOWS(demo, "[ PHY Registers ]");
    ASSERT_SHOWS(demo, "[PHY Details]");
    ASSERT_SHOWS(demo, "PHY Address:  0x");
    ASSERT_SHOWS(demo, "[F7] Set PHY Page  [F8] Set Phy Address [F9] Set Offset");
    // Register 4: the fifth row.
    demo.Keys({"Down", "Down", "Down", "Down", "Enter"});
    ASSERT_SHOWS(demo, "Hex: ");
    demo.Text("0DE1");
    demo.Keys({"Enter"});
    ASSERT_SHOWS(demo, "0x0004 0DE1");
    demo.Keys({"Escape"});
    ASSERT_SHOWS(demo, "Last: PHY table returned 0x00000000, PHY register 4 reads 0x0DE1");
}

} // namespace
} // namespace orvu::test
