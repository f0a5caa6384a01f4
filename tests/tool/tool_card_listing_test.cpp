// The card listing when a configuration read of a listed function fails:
// /CARD=n must test the card the listing shows as card n, or none. The
// listing numbers the adapters in PCI order. A function whose identifier the
// bus scan cannot read is no device to the scan, as a slot reading all ones
// is: it is not listed, the cards after it are, and /CARD=2 tests the one
// the listing calls card 2. A function the scan listed but whose record
// cannot be read must not drop out without a word, or /CARD=2 tested the
// built-in host's 01:00.2 while the listing had 01:00.1 as card 2: the
// cards that were read are still there to test (the run must not claim
// there are none), a warning says the list misses one, and a card number,
// which counts without the missing one, is refused while bus, device and
// function still choose a card.
#include "faulted_host_run.h"

namespace zkt::test {
namespace {

TEST(ToolCardListing, AFunctionThatCannotBeReadTestsNoCardButTheListedOne)
{
    const char *const kMissing = "Warning: a device could not be read (status 0x";
    const struct {
        const char *name;
        std::vector<std::string> faults;
        const char *words;
        int status;
        const char *line; // what the screen must show
        bool tested;      // a card was tested
        bool warned;      // the list-misses-a-device warning
    } rows[] = {
        {"healthy", {}, "/CARD=2 /EEPROM", 0, "Card 2: Bus=1 Dev=0 Function=1 ", true, false},
        // The bus scan's identifier probe, in both its passes (the count
        // query and the array): the healthy cards are listed and tested.
        {"scan probe", {"fault-read config:0-3:2"}, "/CARD=2 /EEPROM", 0, "Card 2: Bus=1 Dev=0 Function=2 ", true,
         false},
        // The device record's subsystem dword, which the scan does not read.
        {"device record, by number", {"fault-read config:0x2c-0x2f:1"}, "/CARD=2 /EEPROM", 2,
         "Adapter numbers are not those of a whole list: select the adapter by bus, device and function.\n"
         "Invalid adapter selected!\n",
         false, true},
        {"device record, excluded by number", {"fault-read config:0x2c-0x2f:1"}, "/EXCLUDE=2 /EEPROM", 2,
         "Invalid adapter selected!\n", false, true},
        {"device record, by location", {"fault-read config:0x2c-0x2f:1"}, "/CARD 1 0 2 /EEPROM", 0,
         "Card 2: Bus=1 Dev=0 Function=2 ", true, true},
        {"device record, the table", {"fault-read config:0x2c-0x2f:1"}, "/DEVICES", 0,
         " 02) ZV15 Gigabit ET Server Adapter                    1E5A-12D1    1:00.2 \n", false, true},
        {"device record, the pair by number", {"fault-read config:0x2c-0x2f:1"}, "/SENDRESP 1 2", 18,
         "Invalid adapter selected!\n", false, true},
        {"device record, the bypass table", {"fault-read config:0x2c-0x2f:1"}, "/BYPASS_DEVICES", 0,
         "Bypass functionality\n", false, true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const FaultedHostRun run = RunToolWithSettings("01:00.1", row.faults, row.words);
        EXPECT_EQ(run.status, row.status) << run.screen;
        EXPECT_NE(run.screen.find(row.line), std::string::npos) << run.screen;
        EXPECT_EQ(run.screen.find("Unable to locate any devices!"), std::string::npos) << "the list holds cards";
        EXPECT_EQ(run.screen.find(kMissing) != std::string::npos, row.warned) << run.screen;
        EXPECT_EQ(run.screen.find("Testing adapter") != std::string::npos, row.tested) << run.screen;
    }
}

} // namespace
} // namespace zkt::test
