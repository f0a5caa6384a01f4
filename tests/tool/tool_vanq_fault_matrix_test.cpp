// The fault matrix of the tool's battery on the iWARP cluster family (the
// named machine vanq: the CX4 board's two ports, cards 1 and 2; the SR
// board, cards 3 and 4). Each row is one test option with the fault it
// exists to find. The test runs the option twice, alone: on the healthy port
// it passes, having judged at least one item (the checksum and the five
// section signatures, a looped frame compared, an address compared, echoes
// compared), as its debug log or its screen shows; with the fault armed it
// fails with the option's exit code. The internal loopback is the family's
// preconfigured loopback, which runs the PHY loopback; the loop sends a frame
// it missed again after a restart and the PHY loopback tries five times, so
// the lost-frame rows lose every frame; the compare covers the payload, so
// one corrupted frame fails at once. The second port's row shows that port's
// PHY answers where its EEPROM names it. The family lists no register,
// interrupt, FIFO, MAC loopback, link or cable test, and external loopback
// only on a SerDes port, which the tool cannot pass (the tests below). What
// cannot fail here is in docs/tool.md.
#include <string>
#include <vector>

#include "faulted_host_run.h"

namespace zkt::test {
namespace vanq_tool_matrix {

using FaultRow = ToolFaultRow;

constexpr const char *kMachine = "vanq";
constexpr const char *kCx4First = "0006:00:00.0";
constexpr const char *kCx4Second = "0006:00:00.1";
constexpr const char *kSrSecond = "0006:00:01.1";

constexpr const char *kLooped = "Verification Success: [1-9]";
constexpr const char *kEveryFrameLost = "drop-every 1";
constexpr const char *kPayloadCorrupted = "corrupt-frame 3:60";
constexpr const char *kSignatures = "EEPROM Signature check passed";

#define VANQ_LOOPBACK_ROWS(option, line, code)                                                                       \
    TOOL_LOOPBACK_ROWS("CX4", kCx4First, "/CARD=1", option, line, code, "every looped frame lost", kEveryFrameLost,   \
                       kPayloadCorrupted)

const FaultRow kRows[] = {
    // Word 30 lies in section 2, which its checksum word covers; word 15 is
    // section 1's signature.
    {"CX4_EEPROM_Checksum", kCx4First, "/CARD=1 /EEPROM", "a section-2 word that does not match its checksum", {},
     {"eeprom-word 30:0x1234"}, "EEPROM Test...%s", 5, kSignatures},
    {"CX4_EEPROM_Signature", kCx4First, "/CARD=1 /EEPROM", "a section whose signature is gone", {},
     {"eeprom-word 15:0x0000"}, "EEPROM Test...%s", 5, kSignatures},
    VANQ_LOOPBACK_ROWS("LB", "Internal Loopback Test...%s", 19),
    VANQ_LOOPBACK_ROWS("PHYLB", "Phy Loopback Test...%s", 8),
    {"CX4Second_PHYLB_Lost", kCx4Second, "/CARD=2 /PHYLB", "every looped frame lost", {}, {kEveryFrameLost},
     "Phy Loopback Test...%s", 8, kLooped},
    // The first port (card 1) sends, the second answers over their cable.
    TOOL_SENDRESP_ROWS("CX4", kCx4First, "1 2", {}, TOOL_PEER_ROUND_TRIPS("5")),
    TOOL_NWTEST_ROWS("CX4", kCx4First, "/CARD=1"),
    {"CX4_MACADDR", kCx4First, "/CARD=1 /MACADDR 001E5A", "an address outside the maker's prefix", {},
     {"mac 00:1e:5b:10:20:30"}, "%s MAC Address: 001E5A", 16, "PASSED MAC Address: 001E5A"},
};

#undef VANQ_LOOPBACK_ROWS

class ToolVanqFaultMatrix : public ::testing::TestWithParam<FaultRow> {};

TEST_P(ToolVanqFaultMatrix, PassesHealthyAndFailsItsFault)
{
    ExpectPassesHealthyAndFailsItsFault(GetParam(), kMachine);
}

INSTANTIATE_TEST_SUITE_P(Rows, ToolVanqFaultMatrix, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<FaultRow> &info) { return std::string(info.param.name); });

// The options the family's list leaves out answer UNSUPPORTED and exit 0,
// never a pass; the time-to-link test needs the link test the family does
// not list.
TEST(ToolVanqBattery, TestsTheFamilyDoesNotListAreUnsupported)
{
    ExpectUnsupported(kCx4First, "/CARD=1 /REGS /IRQ /FIFOS /MACLB /LINK /TTL /TDR /EXTLB", kMachine,
                      {"Register Test", "Interrupt Test", "FIFO Test", "MAC Loopback Test", "Link Test", "TDR Test",
                       "External Loopback Test"});
}

// A SerDes port (PHY type 1) lists the external loopback, but its only link
// capability is 10 Gb/s, so the tool hands the test the 10 Gb/s count alone,
// and the family's test runs its 1 Gb/s count only: with that count 0 it
// answers the bad-count status and the tool fails the option on a healthy
// port with its plug (docs/tool.md says so). The board's own ports (PHY type
// 9) do not list the test.
TEST(ToolVanqExternalLoopback, ASerdesPortFailsForWantOfItsOneGigabitCount)
{
    const FaultedHostRun plain = RunToolWithSettings(kSrSecond, {}, "/CARD=4 /EXTLB", kMachine);
    EXPECT_EQ(plain.status, 0) << plain.screen;
    EXPECT_NE(plain.screen.find("External Loopback Test...UNSUPPORTED"), std::string::npos) << plain.screen;

    const FaultedHostRun serdes = RunToolWithSettings(kSrSecond, {"phy-type 9:1"}, "/CARD=4 /EXTLB", kMachine);
    EXPECT_EQ(serdes.status, 11) << serdes.screen;
    EXPECT_NE(serdes.screen.find("External Loopback Test at speeds: 10000,...FAILED"), std::string::npos)
        << serdes.screen;
    EXPECT_NE(serdes.debug.find("Incorrect number of packets set for all supported speeds"), std::string::npos);
}

// The SPI flash has no address in a BAR, so the library's flash entry
// reports it not run and, the family having no flash test of its own,
// answers success: the tool's PASS judges nothing, flash fault or not
// (docs/tool.md says so).
TEST(ToolVanqFlash, PassesWithoutTesting)
{
    for (const std::vector<std::string> &settings :
         {std::vector<std::string>{}, std::vector<std::string>{"flash-fault fifo-never-ready"}}) {
        const FaultedHostRun run = RunToolWithSettings(kCx4First, settings, "/CARD=1 /FLASH", kMachine);
        EXPECT_EQ(run.status, 0);
        EXPECT_NE(run.screen.find("Flash Test...PASSED"), std::string::npos) << run.screen;
        EXPECT_NE(run.debug.find("FLASH test was not run"), std::string::npos);
    }
}

} // namespace vanq_tool_matrix
} // namespace zkt::test
