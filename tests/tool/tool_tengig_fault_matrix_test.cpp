// The fault matrix of the tool's battery on the built-in host's 10-gigabit
// families (ZV59, card 7, and WQ70, card 9): each row is one test option with
// the fault it exists to find. The test runs the option twice, alone: on the
// healthy port it passes, having judged at least one item (a register
// written and read back, a checksum, a FIFO pattern, an interrupt message, a
// looped frame compared, a link seen, an address compared), as its debug log
// or its screen shows; with the fault armed it fails with the option's exit
// code. What cannot fail here (the ZV59's PHY loopback and both families' TDR,
// which the family's table does not offer; the flash test, which the family
// leaves to the library's identification) is in docs/tool.md.
#include <string>
#include <vector>

#include "faulted_host_run.h"

namespace zkt::test {
namespace tengig_matrix {

using FaultRow = ToolFaultRow;

constexpr const char *kZv59 = "0002:00:00.0";
constexpr const char *kWq70 = "0002:00:01.0";
constexpr const char *kLooped = "Verification Success: [1-9]";
// The ZV59's two ports on one cable for the peer test.
const std::vector<std::string> kZv59Pair = {"cable pair", "function 0002:00:00.1", "cable pair"};

const FaultRow kRows[] = {
    {"ZV59_REGS", kZv59, "/CARD=7 /REGS", "a register bit stuck at 0", {}, {"stuck-bits 0x810:0x1"},
     "Device Registers...%s", 3, "Comparing value 0xaaaaaaaa against 0xaaaaaaaa"},
    {"WQ70_REGS", kWq70, "/CARD=9 /REGS", "a register bit stuck at 0", {}, {"stuck-bits 0x810:0x1"},
     "Device Registers...%s", 3, "Comparing value 0xaaaaaaaa against 0xaaaaaaaa"},
    {"ZV59_EEPROM", kZv59, "/CARD=7 /EEPROM", "an EEPROM whose checksum does not hold", {},
     {"eeprom-image {dir}/blank.eeprom"}, "EEPROM Test...%s", 5, "EEPROM Checksum check passed"},
    {"WQ70_EEPROM", kWq70, "/CARD=9 /EEPROM", "a shadow RAM whose checksum does not hold", {},
     {"eeprom-image {dir}/blank.eeprom"}, "EEPROM Test...%s", 5, "EEPROM Checksum check passed"},
    {"ZV59_FIFOS", kZv59, "/CARD=7 /FIFOS", "two packet-FIFO bits shorted together", {}, {"fifo-shorted-bits 0:0x3"},
     "FIFO Test...%s", 4, "Starting ECC test"},
    {"WQ70_FIFOS", kWq70, "/CARD=9 /FIFOS", "two packet-FIFO bits shorted together", {}, {"fifo-shorted-bits 0:0x3"},
     "FIFO Test...%s", 4, "Starting ECC test"},
    {"ZV59_IRQ", kZv59, "/CARD=7 /IRQ", "an interrupt that never fires", {}, {"lost-interrupts 0x1"},
     "Interrupt Test...%s", 6, "MSI-X Interrupt Test: OK"},
    {"WQ70_IRQ", kWq70, "/CARD=9 /IRQ", "an interrupt that never fires", {}, {"lost-interrupts 0x1"},
     "Interrupt Test...%s", 6, "MSI-X Interrupt Test: OK"},
    {"ZV59_IRQ_EICS", kZv59, "/CARD=7 /IRQ", "a cause-set register whose writes fail", {},
     {"fault-write 0:0x808:100000"}, "Interrupt Test...%s", 6, "MSI-X Interrupt Test: OK"},
    {"WQ70_IRQ_EICS", kWq70, "/CARD=9 /IRQ", "a cause-set register whose writes fail", {},
     {"fault-write 0:0x808:100000"}, "Interrupt Test...%s", 6, "MSI-X Interrupt Test: OK"},
    {"ZV59_LB", kZv59, "/CARD=7 /LB", "looped frames lost", {}, {"loopback-drop-every 1"},
     "Internal (Extended) Loopback Test...%s", 19, kLooped},
    {"WQ70_LB", kWq70, "/CARD=9 /LB", "looped frames lost", {}, {"loopback-drop-every 1"},
     "Internal (Extended) Loopback Test...%s", 19, kLooped},
    {"ZV59_MACLB", kZv59, "/CARD=7 /MACLB", "looped frames lost", {}, {"loopback-drop-every 1"},
     "Mac Loopback Test...%s", 7, kLooped},
    {"WQ70_MACLB", kWq70, "/CARD=9 /MACLB", "looped frames lost", {}, {"loopback-drop-every 1"},
     "Mac Loopback Test...%s", 7, kLooped},
    {"WQ70_PHYLB", kWq70, "/CARD=9 /PHYLB", "looped frames lost", {}, {"loopback-drop-every 1"},
     "Phy Loopback Test...%s", 8, kLooped},
    // The compare covers the payload: one frame corrupted there fails.
    {"ZV59_LB_Corrupted", kZv59, "/CARD=7 /LB", "a looped segment corrupted in its payload", {},
     {"corrupt-frame 3:60"}, "Internal (Extended) Loopback Test...%s", 19, kLooped},
    {"WQ70_LB_Corrupted", kWq70, "/CARD=9 /LB", "a looped segment corrupted in its payload", {},
     {"corrupt-frame 3:60"}, "Internal (Extended) Loopback Test...%s", 19, kLooped},
    {"ZV59_MACLB_Corrupted", kZv59, "/CARD=7 /MACLB", "a looped frame corrupted in its payload", {},
     {"corrupt-frame 3:60"}, "Mac Loopback Test...%s", 7, kLooped},
    {"WQ70_MACLB_Corrupted", kWq70, "/CARD=9 /MACLB", "a looped frame corrupted in its payload", {},
     {"corrupt-frame 3:60"}, "Mac Loopback Test...%s", 7, kLooped},
    {"WQ70_PHYLB_Corrupted", kWq70, "/CARD=9 /PHYLB", "a looped frame corrupted in its payload", {},
     {"corrupt-frame 3:60"}, "Phy Loopback Test...%s", 8, kLooped},
    {"ZV59_LINK", kZv59, "/CARD=7 /LINK", "no link (the cable pulled)", {}, {"fault-link 0:0:3600000"},
     "Link Test...%s", 9, "link: TRUE"},
    {"WQ70_LINK", kWq70, "/CARD=9 /LINK", "no link (the cable pulled)", {}, {"fault-link 0:0:3600000"},
     "Link Test...%s", 9, "link: TRUE"},
    TOOL_NWTEST_ROWS("ZV59", kZv59, "/CARD=7"),
    TOOL_NWTEST_ROWS("WQ70", kWq70, "/CARD=9"),
    {"ZV59_TTL", kZv59, "/CARD=7 /TTL", "no link within the time (the cable pulled)", {},
     {"fault-link 0:0:3600000"}, "Full Duplex %s", 22, "Link didn't flop"},
    {"WQ70_TTL", kWq70, "/CARD=9 /TTL", "no link within the time (the cable pulled)", {},
     {"fault-link 0:0:3600000"}, "Full Duplex %s", 22, "Link didn't flop"},
    {"ZV59_EXTLB", kZv59, "/CARD=7 /EXTLB", "frames lost on the way through the loopback plug", {"cable loopback"},
     {"loopback-drop-every 1"}, "External Loopback Test at speeds: 1000,...%s", 11, kLooped},
    {"WQ70_EXTLB", kWq70, "/CARD=9 /EXTLB", "frames lost on the way through the loopback plug", {"cable loopback"},
     {"loopback-drop-every 1"}, "External Loopback Test at speeds: 10000,...%s", 11, kLooped},
    {"ZV59_EXTLB_Corrupted", kZv59, "/CARD=7 /EXTLB", "frames corrupted on the way through the loopback plug",
     {"cable loopback"}, {"corrupt-every 1:60"}, "External Loopback Test at speeds: 1000,...%s", 11, kLooped},
    {"WQ70_EXTLB_Corrupted", kWq70, "/CARD=9 /EXTLB", "frames corrupted on the way through the loopback plug",
     {"cable loopback"}, {"corrupt-every 1:60"}, "External Loopback Test at speeds: 10000,...%s", 11, kLooped},
    // The ZV59's two ports joined by a cable; the faults go on the second,
    // the responder: its echoes lost or changed on the cable, or no link.
    TOOL_SENDRESP_ROWS("ZV59", kZv59, "7 8", kZv59Pair, TOOL_PEER_ROUND_TRIPS("2")),
    {"ZV59_SENDRESP_NoLink", kZv59, "/SENDRESP 7 8", "a partner port without link", kZv59Pair,
     {"fault-link 0:0:3600000"}, "%s", 17, TOOL_PEER_ROUND_TRIPS("2"), "PASSED!"},
    {"ZV59_MACADDR", kZv59, "/CARD=7 /MACADDR 025A1E", "an address outside the maker's prefix", {},
     {"mac-address 02:5b:1e:2a:10:00"}, "%s MAC Address: 025A1E", 16, "PASSED MAC Address: 025A1E"},
    {"WQ70_MACADDR", kWq70, "/CARD=9 /MACADDR 025A1E", "an address outside the maker's prefix", {},
     {"mac-address 02:5b:1e:2a:40:00"}, "%s MAC Address: 025A1E", 16, "PASSED MAC Address: 025A1E"},
};

class ToolTengigFaultMatrix : public ::testing::TestWithParam<FaultRow> {};

TEST_P(ToolTengigFaultMatrix, PassesHealthyAndFailsItsFault)
{
    ExpectPassesHealthyAndFailsItsFault(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Rows, ToolTengigFaultMatrix, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<FaultRow> &info) { return std::string(info.param.name); });

} // namespace tengig_matrix
} // namespace zkt::test
