// The fault matrix of the tool's battery on the first 10-gigabit family (the
// named machine kzv5x; its four boards share one MAC type, 0x20001, and one
// test list, so the LR board, card 1, stands for them). Each row is one test
// option with the fault it exists to find. The test runs the option twice,
// alone: on the healthy port it passes, having judged at least one item (a
// register pattern written and read back, the checksum word read, every
// interrupt cause raised and read back, a looped frame compared, a link seen,
// an address compared, echoes compared), as its debug log or its screen
// shows; with the fault armed it fails with the option's exit code. The MAC
// loopback's lock-step runs on past a missing frame and its last frame
// decides, so the lost-frame rows lose the last of the 50,000; its compare
// starts past the headers, so the corrupted rows invert a payload byte. The
// family lists no FIFO, PHY loopback, cable or external loopback test
// (UNSUPPORTED), and its flash test judges only the identification (its own
// test below). What cannot fail here is in docs/tool.md.
#include <string>
#include <vector>

#include "faulted_host_run.h"

namespace zkt::test {
namespace kzv5x_tool_matrix {

using FaultRow = ToolFaultRow;

constexpr const char *kMachine = "kzv5x";
constexpr const char *kLr = "0006:00:00.0";

constexpr const char *kLastFrameLost = "drop-frame 50000";
constexpr const char *kPayloadCorrupted = "corrupt-frame 3:60";
// The last of the eight causes of this MAC type read back: every cause was.
constexpr const char *kEveryCause = "Pass 9, Read ICR: 200";

#define KZV5X_LOOPBACK_ROWS(option, line, code)                                                                      \
    TOOL_LOOPBACK_ROWS("LR", kLr, "/CARD=1", option, line, code, "the last looped frame lost", kLastFrameLost,       \
                       kPayloadCorrupted)

const FaultRow kRows[] = {
    {"LR_REGS", kLr, "/CARD=1 /REGS", "a receive-head bit that writes leave as it is", {},
     {"stuck-bits 0x0128:0x0100"}, "Device Registers...%s", 3, "Running pattern test with pattern"},
    // The checksum word read is the test's last step before it ends well.
    {"LR_EEPROM", kLr, "/CARD=1 /EEPROM", "an EEPROM whose checksum does not hold", {}, {"eeprom-word 0x3f:0x1234"},
     "EEPROM Test...%s", 5, "from word 0x003f\n[^\n]*EEPROM Test ending returning 00000000"},
    {"LR_IRQ", kLr, "/CARD=1 /IRQ", "a cause the cause-set register never sets", {}, {"withhold-cause 6"},
     "Interrupt Test...%s", 6, kEveryCause},
    // Bit 9 is the cause only this MAC type adds to the seven of the others.
    {"LR_IRQ_Cause9", kLr, "/CARD=1 /IRQ", "the MAC type's own cause never set", {}, {"withhold-cause 9"},
     "Interrupt Test...%s", 6, kEveryCause},
    KZV5X_LOOPBACK_ROWS("LB", "Internal Loopback Test...%s", 19),
    KZV5X_LOOPBACK_ROWS("MACLB", "Mac Loopback Test...%s", 7),
    {"LR_LINK", kLr, "/CARD=1 /LINK", "no link (the cable pulled)", {}, {"fault-link 0:0:3600000"}, "Link Test...%s",
     9, "link: TRUE"},
    {"LR_TTL", kLr, "/CARD=1 /TTL", "no link within the time (the cable pulled)", {}, {"fault-link 0:0:3600000"},
     "Full Duplex %s", 22, "Link didn't flop"},
    // The LR board (card 1) sends, the XPAK board answers over their cable.
    TOOL_SENDRESP_ROWS("LR", kLr, "1 2", {}, TOOL_PEER_ROUND_TRIPS("5")),
    TOOL_NWTEST_ROWS("LR", kLr, "/CARD=1"),
    // Word 0 holds the address's first two bytes (02 5A).
    {"LR_MACADDR", kLr, "/CARD=1 /MACADDR 025A1E", "an address outside the maker's prefix", {},
     {"eeprom-word 0:0x5b02"}, "%s MAC Address: 025A1E", 16, "PASSED MAC Address: 025A1E"},
};

#undef KZV5X_LOOPBACK_ROWS

class ToolKzv5xFaultMatrix : public ::testing::TestWithParam<FaultRow> {};

TEST_P(ToolKzv5xFaultMatrix, PassesHealthyAndFailsItsFault)
{
    ExpectPassesHealthyAndFailsItsFault(GetParam(), kMachine);
}

INSTANTIATE_TEST_SUITE_P(Rows, ToolKzv5xFaultMatrix, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<FaultRow> &info) { return std::string(info.param.name); });

// The options the family's list leaves out answer UNSUPPORTED and exit 0,
// never a pass: there is nothing of theirs to judge on these boards (the SR
// board's loopback plug among them, card 3).
TEST(ToolKzv5xBattery, TestsTheFamilyDoesNotListAreUnsupported)
{
    ExpectUnsupported("0006:00:02.0", "/CARD=3 /FIFOS /PHYLB /TDR /EXTLB", kMachine,
                      {"FIFO Test", "PHY Loopback Test", "TDR Test", "External Loopback Test"});
}

// The family has no flash test of its own: the library's flash entry judges
// that the access layer identified the flash behind BAR 1, and a flash it
// does not know leaves no flash information, which that entry answers as not
// run with success. So the tool's PASS here covers the identification only,
// and an unknown chip passes too (docs/tool.md says so).
TEST(ToolKzv5xFlash, JudgesOnlyTheIdentification)
{
    const FaultedHostRun known = RunToolWithSettings(kLr, {}, "/CARD=1 /FLASH", kMachine);
    EXPECT_EQ(known.status, 0);
    EXPECT_NE(known.screen.find("Flash Test...PASSED"), std::string::npos) << known.screen;
    EXPECT_EQ(known.debug.find("FLASH test was not run"), std::string::npos) << "a known flash is identified";

    const FaultedHostRun unknown = RunToolWithSettings(kLr, {"flash-part 0x1234:128K"}, "/CARD=1 /FLASH", kMachine);
    EXPECT_EQ(unknown.status, 0);
    EXPECT_NE(unknown.debug.find("Flash ID 0x1234 not recognized"), std::string::npos);
    EXPECT_NE(unknown.debug.find("FLASH test was not run"), std::string::npos);
}

} // namespace kzv5x_tool_matrix
} // namespace zkt::test
