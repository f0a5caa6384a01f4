// The fault matrix of the tool's battery on the 100-megabit family (the
// named machine kzq7x: the copper board, card 1, revision 8; the
// hub-integrated part, card 2, revision 3; the fibre board, card 3). Each row
// is one test option with the fault it exists to find. The test runs the
// option twice, alone: on the healthy port it passes, having judged at least
// one item (a self-test result read back, the checksum word read, an
// interrupt seen, a looped frame compared, a link seen, an address
// compared), as its debug log or its screen shows; with the fault armed it
// fails with the option's exit code. The loopback tests run on past a
// missing frame and their last round decides, so their lost-frame rows lose
// the last of the 10,000 frames; their compare starts at byte 44, so the
// corrupted rows invert a payload byte; the external loopback tries each
// speed three times, so its faults last. The hub part's register test has no
// self-test (revision 7 or below) and judges nothing: no row. The flash
// test, which judges the flash's identification only, answers UNSUPPORTED
// where no known flash answers (its own test below). What cannot fail here
// is in docs/tool.md.
#include <string>
#include <vector>

#include "faulted_host_run.h"

namespace zkt::test {
namespace kzq7x_tool_matrix {

using FaultRow = ToolFaultRow;

constexpr const char *kMachine = "kzq7x";
constexpr const char *kCopper = "0005:00:00.0";
constexpr const char *kHub = "0005:00:01.0";
constexpr const char *kFibre = "0005:00:02.0";

constexpr const char *kSelfTested = "The RomSignature is 0x5A3C96E1 and Result is 0x0";
constexpr const char *kLooped = "Verification Success: [1-9]";
constexpr const char *kLastFrameLost = "drop-frame 10000";
constexpr const char *kPayloadCorrupted = "corrupt-frame 3:60";

#define LOOPBACK_ROWS(board, location, card, option, line, code)                                                     \
    TOOL_LOOPBACK_ROWS(board, location, card, option, line, code, "the last looped frame lost", kLastFrameLost,       \
                       kPayloadCorrupted)
#define ALL_LOOPBACK_ROWS(board, location, card)                                                                      \
    LOOPBACK_ROWS(board, location, card, "LB", "Internal (Extended) Loopback Test...%s", 19),                         \
    LOOPBACK_ROWS(board, location, card, "MACLB", "Mac Loopback Test...%s", 7),                                       \
    LOOPBACK_ROWS(board, location, card, "PHYLB", "Phy Loopback Test...%s", 8)
#define EXTLB_ROWS(board, location, card, speeds)                                                                     \
    {board "_EXTLB_Lost", location, card " /EXTLB", "frames lost on the way through the loopback plug",              \
     {"cable loopback"}, {"drop-every 1"}, "External Loopback Test at speeds: " speeds "...%s", 11, kLooped},         \
    {board "_EXTLB_Corrupted", location, card " /EXTLB", "frames corrupted on the way through the loopback plug",    \
     {"cable loopback"}, {"corrupt-every 1:60"}, "External Loopback Test at speeds: " speeds "...%s", 11, kLooped}
#define COMMON_ROWS(board, location, card)                                                                            \
    {board "_EEPROM", location, card " /EEPROM", "an EEPROM whose checksum does not hold", {},                        \
     {"eeprom-word 0x3f:0x1234"}, "EEPROM Test...%s", 5, "from word 0x003f"},                                         \
    {board "_IRQ", location, card " /IRQ", "a software interrupt that never raises its status bit", {},               \
     {"software-interrupt withheld"}, "Interrupt Test...%s", 6, "Interrupt has been registered by the adapter"},      \
    ALL_LOOPBACK_ROWS(board, location, card),                                                                         \
    TOOL_NWTEST_ROWS(board, location, card),                                                                          \
    {board "_LINK", location, card " /LINK", "no link (the cable pulled)", {}, {"fault-link 0:0:3600000"},            \
     "Link Test...%s", 9, "link: TRUE"},                                                                              \
    {board "_TTL", location, card " /TTL", "no link within the time (the cable pulled)", {},                          \
     {"fault-link 0:0:3600000"}, "Full Duplex %s", 22, "Link established in [0-9]+ ms"},                              \
    {board "_MACADDR", location, card " /MACADDR 001B21", "an address outside the maker's prefix", {},                \
     {"eeprom-word 0:0x1c00"}, "%s MAC Address: 001B21", 16, "PASSED MAC Address: 001B21"}

// The copper board and the hub part joined by a cable for the peer test;
// the faults go on the hub part, the responder.
const std::vector<std::string> kCopperHubPair = {"cable pair", "function 0005:00:01.0", "cable pair"};

const FaultRow kRows[] = {
    {"Copper_REGS", kCopper, "/CARD=1 /REGS", "a self-test that fails every attempt", {}, {"self-test-fails 100"},
     "Device Registers...%s", 3, kSelfTested},
    COMMON_ROWS("Copper", kCopper, "/CARD=1"),
    EXTLB_ROWS("Copper", kCopper, "/CARD=1", "10, 100,"),
    // The fast-Ethernet TDR leaves no trace of a good pair on the tool's
    // log: its pass is the line, and the library's matrix counts the PHY
    // readings it took (tests/dorv/hundredmeg/kzq7x_fault_matrix_test.cpp).
    {"Copper_TDR", kCopper, "/CARD=1 /TDR", "an open pair in the cable", {"phy sidrel2"},
     {"tdr-pairs open@10,good,good,good"}, "TDR Test...%s", 12, "TDR Test\\.\\.\\.PASSED"},

    TOOL_SENDRESP_ROWS("CopperHub", kCopper, "1 2", kCopperHubPair, TOOL_PEER_ROUND_TRIPS("1")),

    COMMON_ROWS("Hub", kHub, "/CARD=2"),
    EXTLB_ROWS("Hub", kHub, "/CARD=2", "10, 100,"),

    {"Fibre_REGS", kFibre, "/CARD=3 /REGS", "a self-test that fails every attempt", {}, {"self-test-fails 100"},
     "Device Registers...%s", 3, kSelfTested},
    COMMON_ROWS("Fibre", kFibre, "/CARD=3"),
    EXTLB_ROWS("Fibre", kFibre, "/CARD=3", "100,"),
};

#undef COMMON_ROWS
#undef EXTLB_ROWS
#undef ALL_LOOPBACK_ROWS
#undef LOOPBACK_ROWS

class ToolKzq7xFaultMatrix : public ::testing::TestWithParam<FaultRow> {};

TEST_P(ToolKzq7xFaultMatrix, PassesHealthyAndFailsItsFault)
{
    ExpectPassesHealthyAndFailsItsFault(GetParam(), kMachine);
}

INSTANTIATE_TEST_SUITE_P(Rows, ToolKzq7xFaultMatrix, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<FaultRow> &info) { return std::string(info.param.name); });

// The flash test judges the flash's identification: a known part passes
// with the part named in the log; a board where no known flash answers has
// nothing to test and the test says UNSUPPORTED (the family lists the flash
// test only for an identified flash) instead of a pass that judged nothing.
TEST(ToolKzq7xFlash, PassesAnIdentifiedFlashAndIsUnsupportedWithoutOne)
{
    const FaultedHostRun fitted = RunToolWithSettings(kCopper, {}, "/CARD=1 /FLASH", kMachine);
    EXPECT_EQ(fitted.status, 0);
    EXPECT_NE(fitted.screen.find("Flash Test...PASSED"), std::string::npos) << fitted.screen;
    EXPECT_NE(fitted.debug.find("FLASH test: flash 0xBFD5 identified"), std::string::npos);

    const FaultedHostRun missing = RunToolWithSettings(kCopper, {"flash-part none"}, "/CARD=1 /FLASH", kMachine);
    EXPECT_EQ(missing.status, 0);
    EXPECT_NE(missing.screen.find("Flash Test...UNSUPPORTED"), std::string::npos) << missing.screen;
    EXPECT_EQ(missing.screen.find("Flash Test...PASSED"), std::string::npos) << missing.screen;
}

} // namespace kzq7x_tool_matrix
} // namespace zkt::test
