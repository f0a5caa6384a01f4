// The tool's command line end to end: each line of the table ends the run
// with its code and its message, on a simulated host with three gigabit
// adapters.
#include <string>
#include <vector>

#include "scripted_runners.h"
#include "tool_test_support.h"
#include "tova_cmdparse.h"

namespace zkt::test {
namespace {

// Adds nothing of its own: StartHost, Run and File come from ToolFixture. Each test calls
// StartHost before its first Run, since the command lines are judged against the adapters of that
// simulated host.
class ToolOptionsTest : public ToolFixture {};

// One refused command line with the exit code and message it has to give. The text is looked for
// with find, so a row may hold the whole message or just a telling piece of it.
struct OptionCase {
    std::vector<std::string> words;
    u32 code;
    std::string text; // a part of the screen output
};

// Builds an /EXTLB list that is one value short. The usage text names ten values, A to J; the loop
// supplies nine and "/REGS" lands in the tenth place, so the row passes only if an option word is
// not taken as a packet count.
std::vector<std::string> ExtlbNineThenOption()
{
    std::vector<std::string> words = {"/EXTLB"};
    for (int i = 0; i < 9; i++)
        words.push_back("1");
    words.push_back("/REGS");
    return words;
}

// Each row is a Run of its own on the one host started here. The expected codes differ by kind of
// refusal: 18 for wrong usage of a word, 21 for options that conflict or lack their partner, and 2
// for a selection that matches no adapter.
TEST_F(ToolOptionsTest, EachWrongCommandLineEndsWithItsCodeAndText)
{
    StartHost();
    // Several rows depend on the host. Its three adapters sit at 1:00.0, 1:00.1 and 1:00.2, so
    // /NIC=4 is one past the last card, and /CARD 3 0 1 names a bus without an adapter. For
    // /SENDRESP both numbers must lie in 1 to 3 and differ, which is why 0 and 4 are tried as the
    // nearest values outside. In the /LOOP rows 4294967296 is 2 to the power 32, the first count
    // that no longer fits in a u32.
    const std::vector<OptionCase> cases = {
        {{"/FOO"}, 18, "\nERROR: Bad command line parameter = /FOO\n"},
        {{"/REGS", "-foo=1"}, 18, "\nERROR: Bad command line parameter = -foo=1\n"},
        {{"/LOOP=3"}, 18, "\nERROR: Invalid 'loop' argument usage.\n"},
        {{"/CARD=2", "/EXCLUDE=2"}, 21, "\nERROR: Cannot exclude the same device you select.\n"},
        {{"/CARD=0"}, 2, "Invalid adapter selected!\n"},
        {{"/NIC=4"}, 2, "Invalid adapter selected!\n"},
        {{"/CARD", "3", "0"}, 2, "Invalid adapter selected!\n"},
        {{"/CARD", "3", "0", "1"}, 2, "Invalid adapter selected!\n"},
        {{"/EXCLUDE", "1", "0"}, 2, "Invalid adapter selected!\n"},
        {{"/FORCEDSPEED", "10F", "/AUTONEGSPEED", "1000"},
         21,
         "\nERROR: Speed can either be FORCED or AUTONEG, not both. Please enter either one.\n"},
        {{"/ONVMVERIFY"}, 21, "\nERROR: FILE parameter should be defined right next to ONVMVERIFY.\n"},
        {{"/ONVMVERIFY", "/REGS", "/FILE=x.cfg"}, 21, "FILE parameter should be defined right next to ONVMVERIFY"},
        {ExtlbNineThenOption(), 18, "\nSyntax Error: /EXTLB [A B C D E F G H I J] - Test External Loopback"},
        {{"/EXTLB", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0"},
         18,
         "\nInvalid command line usage for EXTLB -\nat least one packet must be transmitted at each speed.\n"},
        {{"/SENDRESP", "1", "1"}, 18, "\nSyntax Error:   /SENDRESP [X Y]  - X and Y must be different\n"},
        {{"/SENDRESP", "1", "4"}, 18, "\nSyntax Error:   /SENDRESP [X Y]  - Y value out of range\n"},
        {{"/SENDRESP", "0", "2"}, 18, "\nSyntax Error:   /SENDRESP [X Y]  - X value out of range\n"},
        {{"/SENDRESP", "4", "1"}, 18, "\nSyntax Error:   /SENDRESP [X Y]  - X value out of range\n"},
        {{"/SENDRESP", "1"}, 18, "                                     Y = Second Adapter to test\n"},
        {{"/CARD=2", "/NIC=3"}, 18, "\nERROR: Cannot select multiple cards.\n"},
        {{"/CARD=2", "/NIC"}, 18, "\nERROR: Cannot select multiple cards.\n"},
        {{"/CARD=2", "-card=3"}, 18, "\nERROR: Cannot select multiple cards.\n"},
        {{"/EXCLUDE=2", "/EXCLUDE=3"}, 18, "\nERROR: Cannot exclude multiple cards.\n"},
        {{"/FAILNORESP"},
         18,
         "\nERROR: The \"/FAILNORESP\" parameter is no longer supported by TOVA. \nThe default behavior for TOVA is "
         "to fail the nwtest test if no responder\nis found. Please use the \"/PHYLB\" parameter to test the "
         "adapter's ability\nto send packets to itself.\n"},
        {{"/REGS", "/regs"}, 18, "\nERROR: Bad command line parameter = /regs\n"},
        {{"/LOOP", "12x"}, 18, "\nERROR: Bad command line parameter = 12x\n"},
        // A count past 32 bits is refused, not wrapped into a run of
        // billions of passes.
        {{"/LOOP", "99999999999999999999"}, 18, "\nERROR: Bad command line parameter = 99999999999999999999\n"},
        {{"/LOOP", "4294967296", "/REGS"}, 18, "\nERROR: Bad command line parameter = 4294967296\n"},
        {{"/CARD=1", "/CARD=2"}, 18, "\nERROR: Cannot select multiple cards.\n"},
        {{"/AUTONEGSPEED", "2.5Gf"}, 18, "Invalid command line usage for AUTONEG -\n"},
        {{"/AUTONEGSPEED", "/REGS"}, 18, "must be followed by one of: 10H, 10F, 100H, 100F, 1000, 2.5G"},
        {{"/FORCEDSPEED", "1000"}, 18, "Invalid command line usage for FORCEDSPEED -\n"},
        {{"/FORCEDSPEED"}, 18, "must be followed by one of: 10H, 10F, 100H, 100F \n"},
        {{"/ONVMTEST"}, 18, "\nONVMTEST defined without parameter\n"},
        {{"/ONVMTEST=12z"}, 18, "\nONVMTEST defined without parameter\n"},
        {{"/REGS", "/PRINT_STATS"}, 18, "\nERROR: Bad command line parameter = print_stats\n"},
        // PRINT_STATS without a loopback test is refused before any word
        // nobody used is looked for, wherever that word stands.
        {{"/REGS", "/PRINT_STATS", "/FOO"}, 18, "\nERROR: Bad command line parameter = print_stats\n"},
        {{"/FOO", "/EEPROM", "/PRINT_STATS"}, 18, "\nERROR: Bad command line parameter = print_stats\n"},
        // Without a test word the default battery holds the internal
        // loopback test, so PRINT_STATS stands and the unused word is named.
        {{"/PRINT_STATS", "/FOO"}, 18, "\nERROR: Bad command line parameter = /FOO\n"},
        {{"/MACADDR", "001122", "/FOO"}, 18, "\nERROR: Bad command line parameter = /FOO\n"},
        {{"/DEBUGLOG=0x12345678"}, 18, "\nERROR: Bad command line parameter = /DEBUGLOG=0x12345678\n"},
        {{"/BYPASS_TIMEOUT_VALUE"}, 18, "\nERROR: \bypass_timeout_value requires mode to be set!\n"},
        {{"/BYPASS_FORCE"}, 18, "\nError: BYPASS_FORCE requires mode to be set!\n"},
        {{"/BYPASS_FORCE=sideways"}, 18, "\nError: BYPASS_FORCE parameter value sideways incorrect!\n"},
    };
    for (const OptionCase &c : cases) {
        std::string line;
        for (const std::string &word : c.words)
            line += word + " ";
        // The rows share the same checks below, so without the trace a failure would not say which
        // command line caused it.
        SCOPED_TRACE(line);
        const ToolRun run = Run(c.words);
        EXPECT_EQ(run.code, c.code);
        EXPECT_NE(run.output.find(c.text), std::string::npos) << run.output;
        // The code and message alone would also fit a run that tested some adapters first and
        // complained afterwards. This check requires the refusal to come before the first adapter
        // test.
        EXPECT_EQ(run.output.find("Testing adapter"), std::string::npos) << "no adapter is tested";
    }
}

// Command lines the tool accepts: the adapters that get tested.
TEST_F(ToolOptionsTest, AcceptedSelectionsTestTheChosenAdapters)
{
    StartHost();
    // One accepted command line and the card numbers it should test, in the order they are tested.
    struct Accepted {
        std::vector<std::string> words;
        std::vector<u32> cards;
    };
    // The three-word form of /CARD and /EXCLUDE gives bus, device and function instead of a card
    // number. So "1a 0 2" reads as 1:00.2, which is card 3, and /EXCLUDE 1 0 1 drops 1:00.1, which
    // is card 2, leaving 1 and 3. A change to the host's layout changes these expectations too.
    const std::vector<Accepted> cases = {
        {{}, {1, 2, 3}},
        {{"/CARD=2"}, {2}},
        {{"-card=2"}, {2}},
        {{"/Card=2"}, {2}},
        {{"/NIC=3"}, {3}},
        {{"/CARD", "1", "0", "0"}, {1}},
        {{"/CARD", "1a", "0", "2"}, {3}}, // 1a reads as 1
        {{"/EXCLUDE=1"}, {2, 3}},
        {{"/EXCLUDE", "1", "0", "1"}, {1, 3}},
        {{"/SILENT", "/VERSION"}, {1, 2, 3}},
        {{"/DEBUGLOG=0x1234567"}, {1, 2, 3}},
        {{"/DEBUGLOG=3"}, {1, 2, 3}},
        {{"/MAXSPEED", "/STOPFAIL", "/VERBOSE"}, {1, 2, 3}},
        {{"/ONVMVERIFY", "/FILE=otp.cfg", "/REGS"}, {1, 2, 3}},
        {{"/LB", "/PRINT_STATS"}, {1, 2, 3}},
        {{"/PRINT_STATS"}, {1, 2, 3}}, // the default battery's internal loopback
        {{"/MACADDR", "001122", "334455"}, {1, 2, 3}},
        {{"/SENDRESP", "2", "3"}, {2}}, // only the sender runs the adapter tests
    };
    for (const Accepted &c : cases) {
        std::string line;
        for (const std::string &word : c.words)
            line += word + " ";
        SCOPED_TRACE(line);
        // Has to exist before Run so that the adapter tests go to the scripted runners. The calls
        // are read through a static function, so calls kept from an earlier row would show up as
        // extra cards in this one; hence a new object for each row.
        ScriptedRunners runners;
        const ToolRun run = Run(c.words);
        EXPECT_EQ(run.code, 0u) << run.output;
        std::vector<u32> cards;
        for (const RunnerCall &call : ScriptedRunners::calls()) {
            // A card gets one entry for a series of calls in a row: calls for cards 1, 1, 2, 2, 3
            // give {1, 2, 3}. Only neighbours are merged, so a return to an earlier card, as in 1,
            // 2, 1, stays visible and fails the comparison.
            if (cards.empty() || cards.back() != call.card)
                cards.push_back(call.card);
        }
        EXPECT_EQ(cards, c.cards);
    }
}

// With /SILENT in front, /VERSION does not end the run as it does alone in the next test.
TEST_F(ToolOptionsTest, SilentVersionPrintsNothingAndRunsTheTests)
{
    StartHost();
    const ToolRun run = Run({"/SILENT", "/VERSION"});
    EXPECT_EQ(run.code, 0u);
    EXPECT_EQ(run.output, "");
    // With an empty screen, the log is the only proof here that the run went on to the adapters.
    // The third card is looked for because its line shows that the listing reached the last one.
    EXPECT_NE(File("TOVA.LOG").find("Card 3: Bus=1 Dev=0 Function=2\n"), std::string::npos);
}

TEST_F(ToolOptionsTest, VersionPrintsTheBannerAndEnds)
{
    StartHost();
    const ToolRun run = Run({"/VERSION"});
    EXPECT_EQ(run.code, 0u);
    EXPECT_NE(run.output.find("\nUsing: ZKT SDK v2.35.50\nTOVA v1.35.50.00 \n"), std::string::npos) << run.output;
    // Exit code 0 does not tell an early end from a complete run, since the silent run above gives
    // 0 as well. The absence of the word "Found" is what separates the two.
    EXPECT_EQ(run.output.find("Found"), std::string::npos);
}

TEST_F(ToolOptionsTest, DevicesListsEveryAdapterWithPaddedNames)
{
    StartHost();
    const ToolRun run = Run({"/DEVICES"});
    EXPECT_EQ(run.code, 0u);
    // Compared as one string, so the column widths, the two-digit card numbers, the order of the
    // rows and the blank before each line end all count. A change to any of them in the tool's
    // listing has to be made here as well.
    const std::string table =
        "\n Num Description                                       Device-Id    Location\n"
        "----------------------------------------------------------------------------\n"
        " 01) ZV15 Gigabit ET Server Adapter                    1E5A-12D1    1:00.0 \n"
        " 02) ZV15 Gigabit ET Server Adapter                    1E5A-12D1    1:00.1 \n"
        " 03) ZV15 Gigabit ET Server Adapter                    1E5A-12D1    1:00.2 \n";
    EXPECT_NE(run.output.find(table), std::string::npos) << run.output;
}

// Without adapters the run ends with 2 and says so in the log too.
TEST_F(ToolOptionsTest, NoAdaptersEndsWithTwo)
{
    // Replaces the default host with one that has a single function. Its first id is 0x1e5a, the
    // same as in the Device-Id column of the listing above, so the test also shows that this id
    // alone does not make a function an adapter.
    StartHost(R"(function 00:00.0
  ids 0x1e5a 0x0c00 0x1e5a 0x0000
  class 0x060000
)");
    const ToolRun run = Run({});
    EXPECT_EQ(run.code, 2u);
    EXPECT_NE(run.output.find("Unable to locate any devices!\n\nNo valid Corvane(R) QEL adapters found!\n"),
              std::string::npos)
        << run.output;
    // The status line is expected right after the message, so the log must record the exit code
    // even when no adapter was opened.
    EXPECT_NE(File("TOVA.LOG").find("\nNo valid Corvane(R) QEL adapters found!\nTOVA exit status = 2\n"),
              std::string::npos);
}

} // namespace
} // namespace zkt::test
