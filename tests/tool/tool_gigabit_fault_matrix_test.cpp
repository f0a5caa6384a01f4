// The fault matrix of the tool's battery on the built-in host's gigabit
// family: the ZV15 (card 1), the JQ80 fibre port (card 4), the JQ40 copper
// port (card 5) and the chipset LAN (card 6), one MAC-type group each. Each
// row is one test option with the fault it exists to find. The test runs the
// option twice, alone: on the healthy port it passes, having judged at least
// one item (a register checked, a checksum, a FIFO pattern, an interrupt
// cause read back, a looped frame compared, a link seen, a flash identified,
// an address compared, the flash programming mode or the OTP's records read,
// frames counted through the circuit breaker's filters), as its debug log or
// its screen shows; with the fault armed it fails with the option's exit
// code. The JQ40's NVM security and OTP rows arm their healthy state (a
// secured flash, a locked OTP image), which the built-in port lacks. The
// JQ40's and the chipset LAN's emulated EEPROMs (shadow RAM over flash) are
// loaded from their flash, which carries the eeprom-image and mac-address
// settings. A stuck flash controller on the chipset LAN fails that card's
// open within seconds. What cannot fail here is in docs/tool.md.
#include <string>
#include <vector>

#include "faulted_host_run.h"

namespace zkt::test {
namespace gigabit_matrix {

using FaultRow = ToolFaultRow;

constexpr const char *kZv15 = "01:00.0";
constexpr const char *kJq80 = "02:00.0";
constexpr const char *kJq40 = "02:00.1";
constexpr const char *kChipset = "0001:00:19.0";

constexpr const char *kResetChecked = "Checking register set after reset for expected values";
constexpr const char *kLooped = "Verification Success: [1-9]";
constexpr const char *kChecksum = "EEPROM Checksum check passed";
constexpr const char *kCauseRead = "Read ICR: [1-9]";
constexpr const char *kLinkSeen = "link: TRUE";
constexpr const char *kNoFlop = "Link didn't flop";
constexpr const char *kPrefix = "PASSED MAC Address: 025A1E";
constexpr const char *kExtLooped = "External Loopback success - 0 data verify failure, [1-9]";

// A looped frame corrupted past the bytes the compare leaves out (14 to 43).
#define CORRUPTED_ROW(port, location, card, option, line, code)                                                      \
    {port "_" option "_Corrupted", location, card " /" option, "a looped frame corrupted in its payload", {},         \
     {"corrupt-frame 100:50"}, line, code, kLooped}
#define LB_ROWS(port, location, card)                                                                                 \
    {port "_LB", location, card " /LB", "looped frames lost", {}, {"drop-every 1"},                                    \
     "Internal (Extended) Loopback Test...%s", 19, kLooped},                                                           \
    {port "_MACLB", location, card " /MACLB", "looped frames lost", {}, {"drop-every 1"}, "Mac Loopback Test...%s",   \
     7, kLooped},                                                                                                      \
    {port "_PHYLB", location, card " /PHYLB", "looped frames lost", {}, {"drop-every 1"}, "Phy Loopback Test...%s",   \
     8, kLooped},                                                                                                      \
    CORRUPTED_ROW(port, location, card, "LB", "Internal (Extended) Loopback Test...%s", 19),                         \
    CORRUPTED_ROW(port, location, card, "MACLB", "Mac Loopback Test...%s", 7),                                       \
    CORRUPTED_ROW(port, location, card, "PHYLB", "Phy Loopback Test...%s", 8)
#define EEPROM_ROW(port, location, card)                                                                              \
    {port "_EEPROM", location, card " /EEPROM", "an EEPROM whose checksum does not hold", {},                         \
     {"eeprom-image {dir}/blank.eeprom"}, "EEPROM Test...%s", 5, kChecksum}
// An NVM with its signature whose checksum word is off by one: the checksum
// alone is what fails.
#define EEPROM_CHECKSUM_ROW(port, location, card)                                                                     \
    {port "_EEPROM_Checksum", location, card " /EEPROM", "a signed NVM whose checksum is off by one", {},              \
     {"eeprom-image {dir}/bad-checksum.eeprom"}, "EEPROM Test...%s", 5, kChecksum}
#define MACADDR_ROW(port, location, card, mac)                                                                        \
    {port "_MACADDR", location, card " /MACADDR 025A1E", "an address outside the maker's prefix", {},                 \
     {"mac-address " mac}, "%s MAC Address: 025A1E", 16, kPrefix}
#define TTL_ROW(port, location, card)                                                                                 \
    {port "_TTL", location, card " /TTL", "no link within the time (the cable pulled)", {},                           \
     {"fault-link 0:0:3600000"}, "Full Duplex %s", 22, kNoFlop}
// The rows every port has.
#define COMMON_ROWS(port, location, card)                                                                             \
    {port "_IRQ", location, card " /IRQ", "an interrupt cause that cannot be raised", {}, {"ics-ignores 0xFFFFFFFF"}, \
     "Interrupt Test...%s", 6, kCauseRead},                                                                            \
    TOOL_NWTEST_ROWS(port, location, card),                                                                                 \
    LB_ROWS(port, location, card)
#define LINK_ROW(port, location, card)                                                                                \
    {port "_LINK", location, card " /LINK", "no link (the cable pulled)", {}, {"fault-link 0:0:3600000"},             \
     "Link Test...%s", 9, kLinkSeen}
#define EXTLB_ROW(port, location, card)                                                                               \
    {port "_EXTLB", location, card " /EXTLB", "frames lost on the way through the loopback plug", {"cable loopback"}, \
     {"drop-every 1"}, "External Loopback Test at speeds: 10, 100, 1000,...%s", 11, kExtLooped},                     \
    {port "_EXTLB_Corrupted", location, card " /EXTLB", "frames corrupted on the way through the loopback plug",      \
     {"cable loopback"}, {"corrupt-every 1:60"}, "External Loopback Test at speeds: 10, 100, 1000,...%s", 11,        \
     kExtLooped}
#define TDR_ROW(port, location, card)                                                                                 \
    {port "_TDR", location, card " /TDR", "an open pair in the cable", {}, {"tdr-pairs open@10,good,good,good"},      \
     "TDR Test...%s", 12, "TDR test results"}
#define FIFO_ROW(port, location, card)                                                                                \
    {port "_FIFOS", location, card " /FIFOS", "a packet-buffer cell stuck at 1", {}, {"fifo-stuck-bit 0:0:1"},        \
     "FIFO Test...%s", 4, "Running pattern test with pattern"}

// The ZV15's first two ports joined by a cable for the peer test; the
// faults go on the second, the responder.
const std::vector<std::string> kZv15Pair = {"cable pair", "function 01:00.1", "cable pair"};

const FaultRow kRows[] = {
    {"ZV15_REGS", kZv15, "/CARD=1 /REGS", "a register bit stuck away from its reset value", {},
     {"register-stuck-bit 0x0038:8:0"}, "Device Registers...%s", 3, kResetChecked},
    COMMON_ROWS("ZV15", kZv15, "/CARD=1"),
    EEPROM_ROW("ZV15", kZv15, "/CARD=1"),
    MACADDR_ROW("ZV15", kZv15, "/CARD=1", "02:5b:1e:00:0f:fe"),
    TTL_ROW("ZV15", kZv15, "/CARD=1"),
    FIFO_ROW("ZV15", kZv15, "/CARD=1"),
    LINK_ROW("ZV15", kZv15, "/CARD=1"),
    EXTLB_ROW("ZV15", kZv15, "/CARD=1"),
    TOOL_SENDRESP_ROWS("ZV15", kZv15, "1 2", kZv15Pair, TOOL_PEER_ROUND_TRIPS("2")),
    {"ZV15_FLASH", kZv15, "/CARD=1 /FLASH", "a flash chip that answers no identification", {},
     {"mac-flash-jedec none"}, "Flash Test...%s", 24, "Flash ID: EF40"},

    {"JQ80_REGS", kJq80, "/CARD=4 /REGS", "a register bit stuck away from its reset value", {},
     {"register-stuck-bit 0x0038:8:0"}, "Device Registers...%s", 3, kResetChecked},
    COMMON_ROWS("JQ80", kJq80, "/CARD=4"),
    EEPROM_ROW("JQ80", kJq80, "/CARD=4"),
    EEPROM_CHECKSUM_ROW("JQ80", kJq80, "/CARD=4"),
    MACADDR_ROW("JQ80", kJq80, "/CARD=4", "02:5b:1e:00:20:00"),
    TTL_ROW("JQ80", kJq80, "/CARD=4"),

    {"JQ40_REGS", kJq40, "/CARD=5 /REGS", "a register bit stuck away from its reset value", {},
     {"register-stuck-bit 0x0038:8:0"}, "Device Registers...%s", 3, kResetChecked},
    COMMON_ROWS("JQ40", kJq40, "/CARD=5"),
    EEPROM_ROW("JQ40", kJq40, "/CARD=5"),
    EEPROM_CHECKSUM_ROW("JQ40", kJq40, "/CARD=5"),
    MACADDR_ROW("JQ40", kJq40, "/CARD=5", "02:5b:1e:00:21:00"),
    TTL_ROW("JQ40", kJq40, "/CARD=5"),
    // The JQ40's packet buffer (60 KiB by its size registers) behind the
    // indirect access window.
    FIFO_ROW("JQ40", kJq40, "/CARD=5"),
    {"JQ40_FLASH", kJq40, "/CARD=5 /FLASH", "a flash chip that answers no identification", {},
     {"mac-flash-jedec none"}, "Flash Test...%s", 24, "Flash ID: EF40 Size: 00200000"},
    LINK_ROW("JQ40", kJq40, "/CARD=5"),
    TDR_ROW("JQ40", kJq40, "/CARD=5"),
    EXTLB_ROW("JQ40", kJq40, "/CARD=5"),
    // The flash programming mode: 0 (secured) passes; the built-in port's
    // flash is not secured, so the healthy run secures it.
    {"JQ40_NVMSECURITY", kJq40, "/CARD=5 /NVMSECURITY", "a flash that is not secured", {"mac-flash-secured yes"},
     {"mac-flash-secured no"}, "NVM Security Test...%s", 35, "FLASH Security test returning 00000000"},
    // The OTP's lock word (bit 15 of word 0x0A) read from its records; the
    // built-in port's OTP is blank, unlocked.
    {"JQ40_ONVMISLOCKED", kJq40, "/CARD=5 /ONVMISLOCKED", "an OTP whose lock word is clear",
     {"otp-image {dir}/locked.otp"}, {"otp-image {dir}/unlocked.otp"}, "ONVM IS LOCKED test...%s", 31,
     "_ZelJQ40ReadOtp32"},
    {"JQ40_ONVMVERIFY", kJq40, "/CARD=5 /ONVMVERIFY /FILE=locked.conf", "an OTP record that differs from the file",
     {"otp-image {dir}/locked.otp"}, {"otp-image {dir}/unlocked.otp"}, "Records added:\n%s", 31, "_ZelJQ40ReadOtp32"},
    // A blank OTP has its 240 bytes free; one with 16 bytes programmed has
    // not.
    {"JQ40_ONVMTEST", kJq40, "/CARD=5 /ONVMTEST=240", "an OTP without the free bytes asked for", {},
     {"otp-image {dir}/locked.otp"}, "ONVM FREE test...%s", 31, "Enter ZelGetOtpSize function"},

    {"Chipset_REGS", kChipset, "/CARD=6 /REGS", "a register bit stuck at 1", {}, {"register-stuck-bit 0x2808:3:1"},
     "Device Registers...%s", 3, "Testing register 0000"},
    COMMON_ROWS("Chipset", kChipset, "/CARD=6"),
    {"Chipset_EEPROM", kChipset, "/CARD=6 /EEPROM", "an NVM whose checksum does not hold", {},
     {"eeprom-image {dir}/fixed-up-blank.eeprom"}, "EEPROM Test...%s", 5, kChecksum},
    MACADDR_ROW("Chipset", kChipset, "/CARD=6", "02:5b:1e:00:19:00"),
    TTL_ROW("Chipset", kChipset, "/CARD=6"),
    FIFO_ROW("Chipset", kChipset, "/CARD=6"),
    LINK_ROW("Chipset", kChipset, "/CARD=6"),
    // The chipset LAN's cable test (its PHY's cable quality) logs no
    // result line of a healthy pair; its entry is what the log shows, and
    // the open pair's failure shows the pairs are read.
    {"Chipset_TDR", kChipset, "/CARD=6 /TDR", "an open pair in the cable", {}, {"tdr-pairs open@10,good,good,good"},
     "TDR Test...%s", 12, "In _DorvEkwLodricGetCableQuality"},
    EXTLB_ROW("Chipset", kChipset, "/CARD=6"),
    // Three rounds: the transmit filter holds back what it matches, the
    // receive filter diverts; a pass has counted frames through them.
    {"Chipset_BREAKER", kChipset, "/CARD=6 /BREAKER", "filters that compare no address bit and match every frame", {},
     {"cb-ignore-prefix on"}, "Circuit Breaker Packet Filter Test...%s", 26,
     "Circuit breaker round 2: status 0x00000000, sent [1-9]", "PASS"},
};

#undef LB_ROWS
#undef CORRUPTED_ROW
#undef EEPROM_ROW
#undef EEPROM_CHECKSUM_ROW
#undef MACADDR_ROW
#undef TTL_ROW
#undef COMMON_ROWS
#undef LINK_ROW
#undef EXTLB_ROW
#undef TDR_ROW
#undef FIFO_ROW

class ToolGigabitFaultMatrix : public ::testing::TestWithParam<FaultRow> {};

TEST_P(ToolGigabitFaultMatrix, PassesHealthyAndFailsItsFault)
{
    ExpectPassesHealthyAndFailsItsFault(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Rows, ToolGigabitFaultMatrix, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<FaultRow> &info) { return std::string(info.param.name); });

// A flash controller that never finishes a cycle: the chipset LAN's open
// reads its NVM from that flash, so the card fails its open within the
// flash waits' ten seconds of waiting (virtual time, seconds of real time)
// instead of hanging the start-up; the other cards are still tested.
TEST(ToolGigabitStuckFlash, ChipsetLanFailsItsOpenInsteadOfHanging)
{
    const FaultedHostRun run = RunToolWithSettings(kChipset, {"flash-stuck yes"}, "/CARD=6 /FLASH");
    EXPECT_NE(run.screen.find("Card 6: FAILED init code c86a2002"), std::string::npos) << run.screen;
    EXPECT_EQ(run.screen.find("Flash Test...PASSED"), std::string::npos) << run.screen;
    EXPECT_NE(run.status, 0);
}

// An NVM with no valid bank stops the shared code's set-up before the PHY's:
// the card fails its open with that, rather than open with a PHY never set
// up (the register test would then fail on the PHY, the flash test pass).
TEST(ToolGigabitNoValidBank, ChipsetLanFailsItsOpen)
{
    const FaultedHostRun run = RunToolWithSettings(kChipset, {"flash-valid-bank none"}, "/CARD=6 /EEPROM");
    EXPECT_NE(run.screen.find("Card 6: FAILED init code c86a2002"), std::string::npos) << run.screen;
    EXPECT_EQ(run.screen.find("EEPROM Test...PASSED"), std::string::npos) << run.screen;
    EXPECT_NE(run.status, 0);
}

// The chipset LAN's flash is the platform's: of no listed identity, it is
// taken for a generic flash of the size its controller gives, and the flash
// test judges that identification only (the access layer answers its
// information with a notice, so the library's entry logs it as not run and
// the family's step passes it). Every fault of that flash fails the card's
// open first, its NVM living there (the test above), so no row fails the
// flash test itself.
TEST(ToolGigabitChipsetFlash, JudgesTheControllersIdentificationOnly)
{
    const FaultedHostRun run = RunToolWithSettings(kChipset, {}, "/CARD=6 /FLASH");
    EXPECT_EQ(run.status, 0) << run.screen;
    EXPECT_NE(run.screen.find("Flash Test...PASSED"), std::string::npos) << run.screen;
    EXPECT_TRUE(std::regex_search(run.debug, std::regex("Flash ID not found, assuming generic flash\n[^\n]*FLASH "
                                                        "test was not run")))
        << "the identification read in the test";
}

} // namespace gigabit_matrix
} // namespace zkt::test
