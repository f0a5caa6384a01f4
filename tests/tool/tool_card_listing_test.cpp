// The card listing when a configuration read of a listed function fails:
// /CARD=n must test the card the listing shows as card n, or none. The
// listing numbers the adapters in PCI order. A function whose identifier the
// bus scan cannot read is no device to the scan, as a slot reading all ones
// is: it is not listed, the cards after it are, and /CARD=2 tests the one
// the listing calls card 2. A function the scan listed but whose record
// cannot be read must not drop out without a word, or /CARD=2 tested the
// built-in host's 01:00.2 while the listing had 01:00.1 as card 2.
#include "faulted_host_run.h"

namespace zkt::test {
namespace {

TEST(ToolCardListing, AFunctionThatCannotBeReadTestsNoCardButTheListedOne)
{
    const struct {
        const char *name;
        std::vector<std::string> faults;
        int status;
        const char *line; // what the screen must show
    } rows[] = {
        {"healthy", {}, 0, "Card 2: Bus=1 Dev=0 Function=1 "},
        // The bus scan's identifier probe, in both its passes (the count
        // query and the array): the healthy cards are listed and tested.
        {"scan probe", {"fault-read config:0-3:2"}, 0, "Card 2: Bus=1 Dev=0 Function=2 "},
        // The device record's subsystem dword, which the scan does not read.
        {"device record", {"fault-read config:0x2c-0x2f:1"}, 2, "Unable to locate any devices!\n"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const FaultedHostRun run = RunToolWithSettings("01:00.1", row.faults, "/CARD=2 /EEPROM");
        EXPECT_EQ(run.status, row.status) << run.screen;
        EXPECT_NE(run.screen.find(row.line), std::string::npos) << run.screen;
        if (row.status != 0)
            EXPECT_EQ(run.screen.find("Testing adapter"), std::string::npos) << "no card was tested";
        else
            EXPECT_NE(run.screen.find("Testing adapter"), std::string::npos) << run.screen;
    }
}

} // namespace
} // namespace zkt::test
