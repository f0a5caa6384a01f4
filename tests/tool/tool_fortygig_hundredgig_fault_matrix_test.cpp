// The fault matrix of the tool's battery on the built-in host's 100-gigabit
// port (OKL-C, card 10) and 40-gigabit port (A4-Q2, card 12): each row is one
// test option with the fault it exists to find, run alone on the healthy
// port (it passes, having judged an item) and with the fault armed (it fails
// with the option's exit code). The register and EEPROM tests of these
// families log no item at the battery's debug masks: their faulted rows (a
// stuck bit of the register the test writes, a checksum that does not hold)
// show what they judge. What cannot fail here (the FIFO, PHY loopback
// and TDR tests, which these tables do not offer, the flash
// test, which the families leave to the library's identification, and the
// MAC address test, whose address no setting changes) is in docs/tool.md.
#include <string>

#include "faulted_host_run.h"

namespace zkt::test {
namespace fortygig_hundredgig_matrix {

constexpr const char *kOzuk = "0004:01:00.0";
constexpr const char *kBrenmoor = "0005:01:00.0";
constexpr const char *kLooped = "Verification Success: [1-9]";

// The family's loop sends a frame it missed once more after a restart, and
// gives up when the restart brings nothing: two frames lost in a row fail it.
const std::vector<std::string> kTwoLost = {"lose-frame 3", "lose-frame 4"};
const std::vector<std::string> kTwoCrcBad = {"crc-error-frame 3", "crc-error-frame 4"};
const std::vector<std::string> kDamaged = {"damage-frame 3"};
// The external loopback makes five attempts at a speed, each from the start:
// a frame lost in each of them fails it.
const std::vector<std::string> kFiveAttemptsLost = {"lose-frame 3", "lose-frame 4", "lose-frame 5", "lose-frame 6",
                                                    "lose-frame 7"};
const std::vector<std::string> kPlug = {"cable loopback"};
// The port's DMA memory used up from 40 ms of virtual time on: the tool has
// opened the port by then (a refusal from the start fails the open) and the
// test's own blocks come after.
const std::vector<std::string> kMemoryUsedUpAfterOpen = {"fault-allocation 1000000@40"};

const ToolFaultRow kRows[] = {
    {"OKLC_REGS", kOzuk, "/CARD=10 /REGS", "a register bit stuck at its reset value", {}, {"stuck-bit 0x88000:0"},
     "Device Registers...%s", 3, "Register Test ending returning 00000000"},
    {"OKLC_REGS_STUCK_HIGH", kOzuk, "/CARD=10 /REGS", "a vendor-ID bit stuck at 1", {},
     {"register-stuck-bit 0x9DEC8:15:1"}, "Device Registers...%s", 3, "Register Test ending returning 00000000"},
    {"OKLC_EEPROM", kOzuk, "/CARD=10 /EEPROM", "an NVM whose checksum does not hold", {}, {"nvm-checksum bad"},
     "EEPROM Test...%s", 5, "FLASH ownership succesfully acquired"},
    {"OKLC_IRQ", kOzuk, "/CARD=10 /IRQ", "an interrupt that never fires", {}, {"interrupt-silent yes"},
     "Interrupt Test...%s", 6, "Enabled MSI in PCI Express"},
    {"OKLC_MACLB_LOST", kOzuk, "/CARD=10 /MACLB", "looped frames lost", {}, kTwoLost, "Mac Loopback Test...%s", 7,
     kLooped},
    {"OKLC_MACLB_DAMAGED", kOzuk, "/CARD=10 /MACLB", "a looped frame corrupted", {}, kDamaged,
     "Mac Loopback Test...%s", 7, kLooped},
    {"OKLC_MACLB_CRC", kOzuk, "/CARD=10 /MACLB", "looped frames with a failing CRC", {}, kTwoCrcBad,
     "Mac Loopback Test...%s", 7, kLooped},
    {"OKLC_MACLB_ALL_DROPPED", kOzuk, "/CARD=10 /MACLB", "every looped frame lost", {}, {"drop-every 1"},
     "Mac Loopback Test...%s", 7, kLooped},
    {"OKLC_MACLB_NO_MEMORY", kOzuk, "/CARD=10 /MACLB", "no DMA memory left after the open", {},
     kMemoryUsedUpAfterOpen, "Mac Loopback Test...%s", 7, kLooped},
    {"OKLC_LB_LOST", kOzuk, "/CARD=10 /LB", "looped frames lost", {}, kTwoLost, "Internal Loopback Test...%s", 19,
     kLooped},
    {"OKLC_LB_DAMAGED", kOzuk, "/CARD=10 /LB", "a looped frame corrupted", {}, kDamaged,
     "Internal Loopback Test...%s", 19, kLooped},
    {"OKLC_LB_CRC", kOzuk, "/CARD=10 /LB", "looped frames with a failing CRC", {}, kTwoCrcBad,
     "Internal Loopback Test...%s", 19, kLooped},
    {"OKLC_EXTLB", kOzuk, "/CARD=10 /EXTLB", "frames lost through the loopback plug", kPlug, kTwoLost,
     "External Loopback Test at speeds: 100000,...%s", 11, kLooped},
    {"OKLC_LINK", kOzuk, "/CARD=10 /LINK", "no link (the cable pulled)", {}, {"fault-link 0:0:3600000"},
     "Link Test...%s", 9, "link: TRUE"},
    {"OKLC_TTL", kOzuk, "/CARD=10 /TTL", "no link within the time (the cable pulled)", {}, {"fault-link 0:0:3600000"},
     "100 Gb Full Duplex %s", 22, "link: TRUE"},
    {"A4Q2_REGS", kBrenmoor, "/CARD=12 /REGS", "a register bit stuck at its reset value", {},
     {"stuck-bit 0x38000:1"}, "Device Registers...%s", 3, "Register Test ending returning 00000000"},
    {"A4Q2_EEPROM", kBrenmoor, "/CARD=12 /EEPROM", "an NVM whose checksum does not hold", {},
     {"nvm-image {dir}/blank.eeprom"}, "EEPROM Test...%s", 5, "EEPROM Test ending returning 00000000"},
    {"A4Q2_IRQ", kBrenmoor, "/CARD=12 /IRQ", "an interrupt that never fires", {}, {"interrupt-silent yes"},
     "Interrupt Test...%s", 6, "Enabled MSI in PCI Express"},
    {"A4Q2_MACLB_LOST", kBrenmoor, "/CARD=12 /MACLB", "looped frames lost", {}, kTwoLost, "Mac Loopback Test...%s",
     7, kLooped},
    {"A4Q2_MACLB_DAMAGED", kBrenmoor, "/CARD=12 /MACLB", "a looped frame corrupted", {}, kDamaged,
     "Mac Loopback Test...%s", 7, kLooped},
    {"A4Q2_MACLB_CRC", kBrenmoor, "/CARD=12 /MACLB", "looped frames with a failing CRC", {}, kTwoCrcBad,
     "Mac Loopback Test...%s", 7, kLooped},
    {"A4Q2_MACLB_NO_MEMORY", kBrenmoor, "/CARD=12 /MACLB", "no DMA memory left after the open", {},
     kMemoryUsedUpAfterOpen, "Mac Loopback Test...%s", 7, kLooped},
    {"A4Q2_LB_LOST", kBrenmoor, "/CARD=12 /LB", "looped frames lost", {}, kTwoLost, "Internal Loopback Test...%s",
     19, kLooped},
    {"A4Q2_LB_DAMAGED", kBrenmoor, "/CARD=12 /LB", "a looped frame corrupted", {}, kDamaged,
     "Internal Loopback Test...%s", 19, kLooped},
    {"A4Q2_EXTLB_LOST", kBrenmoor, "/CARD=12 /EXTLB", "frames lost through the loopback plug", kPlug,
     kFiveAttemptsLost, "External Loopback Test at speeds: 1000, 10000, 40000,...%s", 11, kLooped},
    {"A4Q2_EXTLB_DAMAGED", kBrenmoor, "/CARD=12 /EXTLB", "a frame corrupted through the loopback plug", kPlug,
     kDamaged, "External Loopback Test at speeds: 1000, 10000, 40000,...%s", 11, kLooped},
    {"A4Q2_LINK", kBrenmoor, "/CARD=12 /LINK", "no link (the cable pulled)", {}, {"fault-link 0:0:3600000"},
     "Link Test...%s", 9, "link: TRUE"},
    {"A4Q2_TTL", kBrenmoor, "/CARD=12 /TTL", "no link within the time (the cable pulled)", {},
     {"fault-link 0:0:3600000"}, "40 Gb Full Duplex %s", 22, "link: TRUE"},
};

class ToolFortygigHundredgigFaultMatrix : public ::testing::TestWithParam<ToolFaultRow> {};

TEST_P(ToolFortygigHundredgigFaultMatrix, PassesHealthyAndFailsItsFault)
{
    ExpectPassesHealthyAndFailsItsFault(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Rows, ToolFortygigHundredgigFaultMatrix, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<ToolFaultRow> &info) { return std::string(info.param.name); });

// The families' loop restarts the port after a frame it expected did not
// come and sends that frame again: one lost frame (or one its CRC made the
// receiver discard) is no failure, as docs/tool.md says.
TEST(ToolFortygigHundredgigLoopback, OneLostFrameIsSentAgainAndPasses)
{
    for (const auto &[card, location] : {std::pair{"10", kOzuk}, std::pair{"12", kBrenmoor}}) {
        for (const char *fault : {"lose-frame 3", "crc-error-frame 3"}) {
            SCOPED_TRACE(std::string("card ") + card + ": " + fault);
            const FaultedHostRun run = RunToolWithSettings(location, {fault}, std::string("/CARD=") + card + " /MACLB");
            EXPECT_EQ(run.status, 0) << run.screen;
            EXPECT_NE(run.debug.find("Resetting and continuing"), std::string::npos) << "the loop restarted";
            EXPECT_NE(run.screen.find("Mac Loopback Test...PASSED"), std::string::npos) << run.screen;
        }
    }
}

} // namespace fortygig_hundredgig_matrix
} // namespace zkt::test
