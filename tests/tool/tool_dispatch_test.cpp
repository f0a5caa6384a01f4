// Passes over the adapters with scripted test runners: the order of the
// tests, the exit code of the first failure, adapters that cannot be opened
// or are in recovery mode, the stop rules, loops, user aborts and the link
// speed of the link tests.
#include <string>
#include <vector>

#include "scripted_runners.h"
#include "tool_test_support.h"

namespace zkt::test {
namespace {

// Runs the whole tool on a simulated host with three gigabit ports, while scripted runners stand
// in for the diagnostic tests. A test first queues answers by test name and card, or changes a
// port through Inject, then calls Run with the command line words. Afterwards it compares the exit
// code, the screen text, the log and the recorded runner calls. The recorded calls and the Global_
// values are shared by all runs in a test, so a test with several runs clears or checks them in
// between.
class ToolDispatchTest : public ToolFixture {
protected:
    void SetUp() override
    {
        ToolFixture::SetUp();
        StartHost();
    }
    // The index counts from 0 while cards count from 1, so Inject(1) changes card 2. The reference
    // lets a test set the fields, which has to happen before Run opens the adapters.
    static Injection &Inject(u32 function) { return GigabitInjections::injections()[function]; }
    // Counts the handles that are not null. After a run, 0 means that each adapter opened was also
    // released, on early exits too.
    static u32 OpenAdapters()
    {
        u32 count = 0;
        for (ADAPTER_HANDLE handle : Global_ZelAdapters)
            count += handle ? 1 : 0;
        return count;
    }
    ScriptedRunners runners_;
};

// Compared as a whole vector with the calls of one card, so a missing, repeated or reordered test
// fails the comparison.
const std::vector<std::string> kDefaultTests = {"register", "EEPROM", "FIFO", "internal loopback"};

TEST_F(ToolDispatchTest, NoTestOptionRunsTheDefaultTestsInOrderOnEveryAdapter)
{
    const ToolRun run = Run({});
    EXPECT_EQ(run.code, 0u);
    for (u32 card = 1; card <= 3; card++)
        EXPECT_EQ(ScriptedRunners::TestsOf(card), kDefaultTests) << "card " << card;
    EXPECT_EQ(Count(run.output, "\nTesting adapter...hit <ESC> to abort.\n"), 3u);
    EXPECT_EQ(Count(run.output, "Testing completed.\n"), 3u);
    EXPECT_NE(run.output.find("\nFound ZV15 Gigabit ET Server Adapter\nCard 2: Bus=1 Dev=0 Function=1 MAC "
                              "Address=025A1E000FFF IRQ=11\n"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(OpenAdapters(), 0u) << "every adapter is released";
}

// The full run's log: begin line, a header per adapter, every result and the
// exit status.
TEST_F(ToolDispatchTest, FullLogHoldsHeadersResultsAndExitStatus)
{
    const ToolRun run = Run({});
    ASSERT_EQ(run.code, 0u);
    const std::string log = File("TOVA.LOG");
    // Finding the text at position 0 means that the log starts with it.
    EXPECT_EQ(log.rfind("\n-------------------------- Begin Diagnostic Testing ---------------------------\n", 0), 0u);
    EXPECT_EQ(Count(log, "\nTOVA v1.35.50.00\nZV15 Gigabit ET Server Adapter, Network Addr="), 3u);
    EXPECT_NE(log.find("Card 1: Bus=1 Dev=0 Function=0\n"), std::string::npos);
    // One line for each of the four default tests.
    EXPECT_EQ(Count(log, "Pass 1 on Card 3 at "), 4u);
    EXPECT_NE(log.find(" Register test PASSED \n"), std::string::npos);
    // The exit status must be the last line, which is 21 characters long. The size check comes
    // first because size() - 21 would wrap around on a shorter log.
    EXPECT_TRUE(log.size() >= 21 && log.compare(log.size() - 21, 21, "TOVA exit status = 0\n") == 0) << log;
}

TEST_F(ToolDispatchTest, FirstFailureCodeSurvivesLaterAdaptersAndPasses)
{
    // Card 1 fails with 3 and card 2 later with 5. The run must return 3, the first code and not
    // the last or the highest.
    ScriptedRunners::Answer("register", 1, 3);
    ScriptedRunners::Answer("EEPROM", 2, 5);
    const ToolRun run = Run({});
    EXPECT_EQ(run.code, 3u);
    EXPECT_EQ(ScriptedRunners::TestsOf(3), kDefaultTests) << "a failure does not stop the run";
    EXPECT_EQ(ScriptedRunners::TestsOf(1), kDefaultTests) << "nor the adapter's other tests";
}

TEST_F(ToolDispatchTest, AdapterThatCannotBeOpenedSetsThirtySevenOverEarlierCode)
{
    // Card 1 has already failed with 3 when cards 2 and 3 fail to open. The 37 replaces that code,
    // unlike the code of a later test failure.
    ScriptedRunners::Answer("register", 1, 3);
    // The two status codes lead to different advice: the first to the text on the memory address,
    // the second to the general one.
    Inject(1).open_failure = 0xC86A800Eu;
    Inject(2).open_failure = 0xC86A0006u;
    const ToolRun run = Run({});
    EXPECT_EQ(run.code, 37u);
    EXPECT_NE(run.output.find("Card 2: FAILED init code c86a800e\nCard 2: Bus=1 Dev=0 Function=1\nThe memory address "
                              "for this adapter is invalid.\nThe system may need to be rebooted and/or this "
                              "adapter\nmay need to be enabled in the system BIOS\n"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("Card 3: FAILED init code c86a0006\nCard 3: Bus=1 Dev=0 Function=2\nThere was an error "
                              "initializing this device\nDiagnostic tests cannot be performed at this time\n"),
              std::string::npos)
        << run.output;
    EXPECT_TRUE(ScriptedRunners::TestsOf(2).empty());
    EXPECT_EQ(OpenAdapters(), 0u);
}

TEST_F(ToolDispatchTest, RecoveryModeSkipsTheAdapterAndRollbackModeTestsIt)
{
    // Firmware mode 2 is taken as recovery and mode 5 as rollback. Card 1 is therefore skipped and
    // card 2 gets the full battery.
    Inject(0).report_firmware_mode = true;
    Inject(0).firmware_mode = 2;
    Inject(1).report_firmware_mode = true;
    Inject(1).firmware_mode = 5;
    const ToolRun run = Run({});
    // A skipped adapter is not a failure, so the exit code stays 0.
    EXPECT_EQ(run.code, 0u);
    EXPECT_NE(run.output.find("Card 1: Bus=1 Dev=0 Function=0\nRecovery Mode detected. Diagnostics are not available "
                              "in this mode.\nSkipping adapter from tests.\n"),
              std::string::npos)
        << run.output;
    EXPECT_TRUE(ScriptedRunners::TestsOf(1).empty());
    EXPECT_NE(run.output.find("Rollback Mode detected. Some of the diagnostics may not be available in this mode.\n"),
              std::string::npos);
    EXPECT_EQ(ScriptedRunners::TestsOf(2), kDefaultTests);
    EXPECT_EQ(OpenAdapters(), 0u) << "the skipped adapter is released too";
}

TEST_F(ToolDispatchTest, StopFailEndsAtTheFirstFailureAfterReleasingTheAdapter)
{
    ScriptedRunners::Answer("EEPROM", 2, 5);
    const ToolRun run = Run({"/STOPFAIL"});
    EXPECT_EQ(run.code, 5u);
    // FIFO and internal loopback are missing: the stop takes effect inside the adapter's battery,
    // not only between adapters.
    EXPECT_EQ(ScriptedRunners::TestsOf(2), (std::vector<std::string>{"register", "EEPROM"}));
    EXPECT_TRUE(ScriptedRunners::TestsOf(3).empty());
    EXPECT_EQ(OpenAdapters(), 0u);
    EXPECT_NE(File("TOVA.LOG").find("TOVA exit status = 5\n"), std::string::npos);
}

TEST_F(ToolDispatchTest, LoopCountsPasses)
{
    struct LoopCase {
        std::vector<std::string> words;
        u32 passes;
    };
    // A count of 0 gives one pass, the same as no /LOOP at all.
    for (const LoopCase &c : std::vector<LoopCase>{{{"/LOOP", "3"}, 3}, {{"/LOOP", "0"}, 1}, {{}, 1}}) {
        SCOPED_TRACE(c.passes);
        // The record of calls is static. A new ScriptedRunners starts it empty, so the count below
        // covers this run alone.
        ScriptedRunners fresh;
        const ToolRun run = Run(c.words);
        EXPECT_EQ(run.code, 0u);
        // With /LOOP 3 this is 3 passes * 3 cards * 4 tests = 36 calls; the other two cases give
        // 12.
        EXPECT_EQ(ScriptedRunners::calls().size(), c.passes * 3 * kDefaultTests.size());
        EXPECT_EQ(ScriptedRunners::calls().back().pass, c.passes) << "log lines carry the pass number";
        if (!c.words.empty()) {
            EXPECT_NE(run.output.find("\nTest Pass " + std::to_string(c.passes) + ". Total failures so far: 0\n"),
                      std::string::npos);
        }
    }
}

// A loop without a count runs until ESC; the failure count shown counts
// adapters whose tests failed.
TEST_F(ToolDispatchTest, EndlessLoopStopsAtEscape)
{
    ScriptedRunners::Answer("FIFO", 3, 4);
    // Answers for the same test and card are used up one per call: register on card 2 passes in
    // passes 1 and 2, and ESC comes in pass 3.
    ScriptedRunners::Answer("register", 2, 0);
    ScriptedRunners::Answer("register", 2, 0);
    ScriptedRunners::Answer("register", 2, kPressEscape);
    const ToolRun run = Run({"/LOOP"});
    // The FIFO failure of pass 1 came before the abort, so its code 4 is kept. An abort without an
    // earlier failure gives 1.
    EXPECT_EQ(run.code, 4u);
    EXPECT_NE(run.output.find("\nTest Pass 3. Total failures so far: 1\n"), std::string::npos) << run.output;
    EXPECT_EQ(ScriptedRunners::calls().back().pass, 3u);
    // Card 3 is not reached again in pass 3.
    EXPECT_EQ(ScriptedRunners::calls().back().card, 2u);
}

TEST_F(ToolDispatchTest, EscapeAbortsTheAdapterAndTheRunWithOne)
{
    // The key is pressed while the EEPROM runner is at work, so that test is still recorded and
    // the next one, FIFO, is not started.
    ScriptedRunners::Answer("EEPROM", 1, kPressEscape);
    const ToolRun run = Run({});
    EXPECT_EQ(run.code, 1u);
    EXPECT_NE(run.output.find("\nAttempting abort at user request...\nTests stopped: user manually aborted "
                              "testing.\nTesting aborted.\n"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(ScriptedRunners::TestsOf(1), (std::vector<std::string>{"register", "EEPROM"}));
    EXPECT_TRUE(ScriptedRunners::TestsOf(2).empty());
    EXPECT_EQ(Global_StopTesting, 1u);
}

TEST_F(ToolDispatchTest, TimeoutAboveSixtyUsesSixty)
{
    const ToolRun run = Run({"/TIMEOUT", "120"});
    EXPECT_EQ(run.code, 0u);
    // Each run sets this value anew, so it is checked before the next Run.
    EXPECT_EQ(Global_TimeoutCmdLineValue, 60u);
    EXPECT_NE(run.output.find("Timeout value greater than maximum entered, using 60 seconds timeout.\n"),
              std::string::npos);
    const ToolRun none = Run({"/TIMEOUT", "0"});
    EXPECT_EQ(Global_TimeoutCmdLineValue, 0u);
    EXPECT_NE(none.output.find("Timeout value of 0 entered, timeout disabled\n"), std::string::npos) << none.output;
    const ToolRun value = Run({"/TIMEOUT=7"});
    EXPECT_EQ(Global_TimeoutCmdLineValue, 7u);
    EXPECT_NE(value.output.find("Using timeout value of 7 seconds for tests that support timeout.\n"),
              std::string::npos);
}

// A speed the adapter cannot run ends it with 18 and the text of its mode,
// before any test runs.
TEST_F(ToolDispatchTest, UnsupportedAdvertisedSpeedEndsTheAdapterWithEighteen)
{
    // All three ports get the same mask, so no adapter is left that could run the network test.
    for (u32 i = 0; i < 3; i++) {
        Inject(i).other_capabilities = true;
        // The mask also lacks 0x400, the bit for 2.5 Gb/s, so both command lines below ask for a
        // speed the port does not have.
        Inject(i).capabilities = 0x3E; // no 10 Mb/s half duplex
    }
    const struct {
        std::vector<std::string> words;
        const char *text;
    } cases[] = {
        {{"/AUTONEGSPEED", "2.5g", "/NWTEST"}, "Selected auto negotiated speed is not supported.\nTest aborted. \n"},
        {{"/FORCEDSPEED", "10h", "/NWTEST"}, "Selected forced speed is not supported.\nTest aborted.\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.words[0]);
        // Keeps a call wrongly made in the first case from failing the second one as well.
        ScriptedRunners::calls().clear();
        const ToolRun run = Run(c.words);
        EXPECT_EQ(run.code, 18u);
        EXPECT_NE(run.output.find(std::string(c.text) + "Test aborted due to Invalid command line parameters\n"),
                  std::string::npos)
            << run.output;
        EXPECT_TRUE(ScriptedRunners::calls().empty()) << "the network test does not run";
    }
}

TEST_F(ToolDispatchTest, EachAdapterLinksAtItsOwnFastestSpeed)
{
    Inject(0).other_capabilities = true;
    // 0x42F is 0x400 + 0x20 + 0x0F. The highest bit, 0x400, is the speed expected for card 1.
    Inject(0).capabilities = 0x42F; // up to 2.5 Gb/s
    Inject(2).other_capabilities = true;
    Inject(2).capabilities = 0x0F; // up to 100 Mb/s
    const ToolRun run = Run({"/LINK"});
    EXPECT_EQ(run.code, 0u) << run.output;
    // An ASSERT, because the lines below index three calls and must not run with fewer.
    ASSERT_EQ(ScriptedRunners::calls().size(), 3u);
    EXPECT_EQ(ScriptedRunners::calls()[0].advertised, 0x400u);
    // Card 2 keeps its own capabilities and links at 0x20. If that choice were carried over, card
    // 3 would be asked for a speed that its mask 0x0F does not hold.
    EXPECT_EQ(ScriptedRunners::calls()[1].advertised, 0x20u);
    EXPECT_EQ(ScriptedRunners::calls()[2].advertised, 0x8u);
    EXPECT_EQ(Global_SpeedDuplex, TOVA_NO_SPEED) << "a chosen speed lives for one adapter";
    EXPECT_EQ(Global_AutoNegSpeed, 0u);

    // A speed from the command line holds for every adapter.
    ScriptedRunners fresh;
    // 100F is bit 0x8, which both injected masks contain. Card 1 could link faster, but the speed
    // from the command line takes the place of its own choice.
    EXPECT_EQ(Run({"/AUTONEGSPEED", "100F", "/LINK"}).code, 0u);
    ASSERT_EQ(ScriptedRunners::calls().size(), 3u);
    for (const RunnerCall &call : ScriptedRunners::calls())
        EXPECT_EQ(call.advertised, 0x8u);
}

} // namespace
} // namespace zkt::test
