// The card listing when a configuration read of a listed function fails:
// /CARD=n must test the card the user named or none. The listing numbers the
// adapters in PCI order; a function the scan or the record read could not
// read dropped out without a word, the cards after it moved up one, and
// /CARD=2 tested the built-in host's 01:00.2 in place of 01:00.1 and passed.
#include "faulted_host_run.h"

namespace zkt::test {
namespace {

TEST(ToolCardListing, AFunctionThatCannotBeReadTestsNoOtherCard)
{
    const struct {
        const char *name;
        std::vector<std::string> faults;
        int status;
        const char *line; // what the screen must show
    } rows[] = {
        {"healthy", {}, 0, "Card 2: Bus=1 Dev=0 Function=1 "},
        // The bus scan's identifier probe, in both its passes (the count
        // query and the array).
        {"scan probe", {"fault-read config:0-3:2"}, 2, "Unable to locate any devices!\n"},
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
    }
}

} // namespace
} // namespace zkt::test
