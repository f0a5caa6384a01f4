// Bypass control end to end: the support table, status, changes, restore and
// the watchdog, over gigabit adapters whose bypass operations a test
// provides over a control word, and over the 10-gigabit bypass adapter of
// the documented bypass topology, whose controller the module drives on its
// pins; and the access layer's bypass calls.
#include <string>
#include <vector>

#include "sim/core/named_machines.h"
#include "sim/dulme/dulme_model.h"
#include "tests/support/test_paths.h"
#include "tool_test_support.h"
#include "tova_bypass.h"
#include "zel_bypass.h"

namespace zkt::test {
namespace {

// Control words are keyed by a function index that counts from 0, while the tool's cards count
// from 1, so index 1 here is card 2 in the tool's output and in /CARD.
class ToolBypassTest : public ToolFixture {
protected:
    // Bypass controllers on the given functions, with their control words.
    static void Controllers(const std::map<u32, u32> &words)
    {
        for (const auto &[function, word] : words) {
            GigabitInjections::injections()[function].bypass = true;
            GigabitInjections::control_words()[function] = word;
        }
    }
    // Reads the control word back after a run. Comparing it with the word set by Controllers shows
    // whether the tool wrote anything, whatever its output says.
    static u32 Word(u32 function) { return GigabitInjections::control_words()[function]; }
};

constexpr u32 kChanged = 0; // "\nBypass configuration changed..." and 0

// None of the three ports has a controller here. A change request then warns once for each port
// and still ends with 0, since an adapter without bypass is not an error.
TEST_F(ToolBypassTest, GigabitAdaptersDoNotSupportBypassing)
{
    StartHost();
    const ToolRun table = Run({"/BYPASS_DEVICES"});
    EXPECT_EQ(table.code, 0u);
    EXPECT_NE(table.output.find("\nThis table shows which devicess supports Bypass functionality\n\nPort Network "
                                "Address ENA Branding string\n==== =============== === "
                                "=======================================\n"
                                " 1   025A1E000FFE    NO  ZV15 Gigabit ET Server Adapter\n"
                                " 2   025A1E000FFF    NO  ZV15 Gigabit ET Server Adapter\n"
                                " 3   025A1E001000    NO  ZV15 Gigabit ET Server Adapter\n"),
              std::string::npos)
        << table.output;

    const ToolRun change = Run({"/BYPASS_FORCE=normal"});
    EXPECT_EQ(change.code, 0u);
    // Three warnings for three ports: the first one does not stop the loop over the adapters.
    EXPECT_EQ(Count(change.output, "does not support bypassing.\n"), 3u);
    EXPECT_NE(change.output.find("\nWarning: Device number: 2 does not support bypassing.\n"), std::string::npos);
}

TEST_F(ToolBypassTest, SupportTableShowsYesForBypassAdapters)
{
    StartHost();
    // Index 1 is the second port, so row 2 turns to YES while row 1 must stay NO. The support
    // column is therefore decided for each port, not for the device as a whole.
    Controllers({{1, 0}});
    const ToolRun table = Run({"/BYPASS_DEVICES"});
    EXPECT_NE(table.output.find(" 2   025A1E000FFF    YES ZV15 Gigabit ET Server Adapter\n"), std::string::npos)
        << table.output;
    EXPECT_NE(table.output.find(" 1   025A1E000FFE    NO  ZV15"), std::string::npos);
}

// Each change on the one bypass adapter (card 2): the code and the control
// word afterwards. Event fields: 0 bits 1-0, 1 bits 5-4, 2 bits 7-6, 3 bits
// 9-8, 4 bits 11-10, 5 bits 13-12; watchdog bit 14, time-out bits 18-16.
TEST_F(ToolBypassTest, ChangesWriteTheControlWordOrChangeNothing)
{
    StartHost();
    struct ChangeCase {
        std::vector<std::string> words;
        u32 before;
        u32 code;
        u32 after;
    };
    // The word a restore leaves: current action normal (1), auxiliary-off and watchdog time-out
    // actions bypass (2 in fields 4 and 5), time-out index 7, which is 32 seconds, and bit 14
    // clear, so the watchdog is off. Together that is 0x72801.
    const u32 kDefaults = 1 | 2u << 10 | 2u << 12 | 7u << 16;
    // Actions are stored as auto 0, normal 1, bypass 2 and isolate 3. Keep parses to 4 but leaves
    // 0 in its field, so MAIN_OFF=normalkeep takes 2 in bits 9-8 down to 0. Values match as
    // substrings in either case: xnormalx counts as normal, giving 1 in bits 7-6. Disabling the
    // watchdog clears bit 14 alone: 0x77FF3 less 0x4000 is 0x73FF3. A refused value (18 or 36)
    // must leave the word as it was.
    const std::vector<ChangeCase> cases = {
        {{"/BYPASS_FORCE=auto"}, 0x1, kChanged, 0x0},
        {{"/BYPASS_FORCE=Isolate"}, 0x0, kChanged, 0x3},
        {{"/BYPASS_AUX_ON=auto"}, 0x10, 18, 0x10},
        {{"/BYPASS_FORCE=keep"}, 0x1, 18, 0x1},
        {{"/BYPASS_MAIN_ON=xnormalx"}, 0x0, kChanged, 1u << 6},
        {{"/BYPASS_MAIN_OFF=normalkeep"}, 2u << 8, kChanged, 0x0},
        {{"/bypass_wd_timeout=BYPASS"}, 0x0, kChanged, 2u << 12},
        {{"/BYPASS_AUX_OFF=isolate", "/BYPASS_FORCE=bypass"}, 0x0, kChanged, 3u << 10 | 2},
        {{"/BYPASS_TIMEOUT_VALUE=1.5"}, 0x0, kChanged, 1u << 16},
        {{"/BYPASS_TIMEOUT_VALUE=32"}, 0x0, kChanged, 7u << 16},
        {{"/BYPASS_TIMEOUT_VALUE=5"}, 3u << 16, 36, 3u << 16},
        {{"/BYPASS_ENABLE_WD"}, 0x0, kChanged, 1u << 14},
        {{"/BYPASS_DISABLE_WD"}, 0x77FF3, kChanged, 0x73FF3},
        {{"/BYPASS_RESTORE"}, 0x77FF3, kChanged, kDefaults},
    };
    for (const ChangeCase &c : cases) {
        SCOPED_TRACE(c.words[0]);
        // The host keeps running across the cases, so the word is set afresh each time; otherwise
        // a case would start from what the previous one wrote.
        Controllers({{1, c.before}});
        // One run may carry several bypass options. AUX_OFF=isolate with FORCE=bypass must apply
        // both, giving 3 in bits 11-10 and 2 in bits 1-0.
        const ToolRun run = Run(c.words);
        EXPECT_EQ(run.code, c.code) << run.output;
        EXPECT_EQ(Word(1), c.after);
        const bool changed = run.output.find("\nBypass configuration changed. \nRun tova without /bypass_ flags to "
                                             "perform tests.\n") != std::string::npos;
        // The closing text belongs to success only; a refused value must not claim that the
        // configuration changed.
        EXPECT_EQ(changed, c.code == 0);
        // A bypass option replaces the adapter tests for that run: the tool changes the
        // configuration and ends without testing a card.
        EXPECT_EQ(run.output.find("Testing adapter"), std::string::npos);
    }
}

TEST_F(ToolBypassTest, WrongValuesGetTheirTexts)
{
    StartHost();
    Controllers({{0, 0}});
    struct TextCase {
        std::string word;
        u32 code;
        std::string text;
    };
    // A bad action word ends with 18 and a bad time-out with 36. Auto is accepted only by the
    // force option and keep only by the others, so each of those mismatches has a text of its own,
    // apart from the one for an unknown word such as off.
    const std::vector<TextCase> cases = {
        {"/BYPASS_AUX_ON=auto", 18,
         "\nError: Auto is valid only fo \bypass_force.\n Use one of: Normal, Bypass, Isolate, Keep.\n"},
        {"/BYPASS_FORCE=keep", 18, "\nError: \bypass_force supports only: Auto, Normal, Bypass and Isolate options.\n"},
        {"/BYPASS_TIMEOUT_VALUE=5", 36, "\nERROR: \bypass_timeout_value parameter value  5 incorrect\n"},
        {"/BYPASS_MAIN_ON=off", 18, "\nError: BYPASS_MAIN_ON parameter value off incorrect!\n"},
    };
    for (const TextCase &c : cases) {
        SCOPED_TRACE(c.word);
        const ToolRun run = Run({c.word});
        EXPECT_EQ(run.code, c.code);
        EXPECT_NE(run.output.find(c.text), std::string::npos) << run.output;
        // The controller is present and could be written, so a word still at 0 shows that the
        // value was refused before any write.
        EXPECT_EQ(Word(0), 0u);
    }
}

// An adapter that cannot be opened ends each operation with 36; adapters
// without a controller are warned about, except by the restore.
TEST_F(ToolBypassTest, AdapterThatCannotBeOpenedEndsWithThirtySix)
{
    StartHost();
    Controllers({{0, 0}});
    // Makes the open of card 2 fail. Card 1 has a controller and opens, so each operation gets
    // past it and meets the failure on the second adapter.
    GigabitInjections::injections()[1].open_failure = 0xC86A0006u;
    struct OpenCase {
        std::string word;
        std::string text;
    };
    // The wording differs by operation: status and restore print the number without a colon before
    // it, the changes print one.
    const std::vector<OpenCase> cases = {
        {"/BYPASS_STATUS", "\nError: Unable to initialize adapter number 2\n"},
        {"/BYPASS_RESTORE", "\nError: Unable to initialize adapter number 2\n"},
        {"/BYPASS_FORCE=normal", "\nError: Unable to initialize adapter number: 2\n"},
        {"/BYPASS_DISABLE_WD", "\nError: Unable to initialize adapter number: 2\n"},
        {"/BYPASS_TIMEOUT_VALUE=2", "\nError: Unable to initialize adapter number: 2"},
    };
    for (const OpenCase &c : cases) {
        SCOPED_TRACE(c.word);
        const ToolRun run = Run({c.word});
        EXPECT_EQ(run.code, 36u);
        EXPECT_NE(run.output.find(c.text), std::string::npos) << run.output;
        // Card 1 has already been handled by now, but a run that ends on a failed open must not
        // announce success.
        EXPECT_EQ(run.output.find("Bypass configuration changed"), std::string::npos);
        // Card 1 went before the failing card 2; card 3 is never reached.
        EXPECT_EQ(run.output.find("Device number: 3"), std::string::npos);
    }
    // Excluding card 2 keeps the tool from opening it, so the run gets through and ends with 0. It
    // now also passes card 3, which has no controller, and the restore must skip that one without
    // a warning.
    const ToolRun restore = Run({"/BYPASS_RESTORE", "/EXCLUDE=2"});
    EXPECT_EQ(restore.code, 0u);
    EXPECT_EQ(restore.output.find("does not support"), std::string::npos) << restore.output;
    EXPECT_NE(restore.output.find("\nRestoring default bypass modes for:\n ZV15 Gigabit ET Server Adapter\n"),
              std::string::npos);
}

TEST_F(ToolBypassTest, StatusShowsEveryEventAndTheWatchdog)
{
    StartHost();
    // Traced by field: 1 in bits 1-0 is NORMAL, 2 in bits 5-4 BYPASS, 3 in bits 7-6 ISOLATE.
    // Fields 3 to 5 hold 0 and print as NOP. Bit 14 shows the watchdog as enabled, and time-out
    // index 1 reads 1.5s.
    Controllers({{2, 1 | 2u << 4 | 3u << 6 | 1u << 14 | 1u << 16}});
    const ToolRun run = Run({"/BYPASS_STATUS", "/CARD=3"});
    EXPECT_EQ(run.code, 0u);
    EXPECT_NE(run.output.find("\n\nBypass status:\nAdapter: ZV15 Gigabit ET Server Adapter\n"
                              "  Current action         : NORMAL\n"
                              "  Auxiliary ON action    : BYPASS\n"
                              "  Main ON action         : ISOLATE\n"
                              "  Main OFF action        : NOP\n"
                              "  Auxiliary OFF action   : NOP\n"
                              "  Watchdog Timeout action: NOP\n"
                              "  Watchdog Timer status  : Enabled\n"
                              "  Watchdog timeout       : 1.5s\n"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("does not support"), std::string::npos) << "only card 3 is looked at";
}

// With the only adapter excluded, every operation touches nothing and ends
// with 0 after its own checks.
TEST_F(ToolBypassTest, ExcludingTheOnlyAdapterTouchesNothing)
{
    // One gigabit adapter, the first function of its device.
    std::string gigabit = zkt::sim::GigabitDefaultTopology(2);
    // Both names are seven characters long, so the rest of the topology text keeps its place. The
    // search has to succeed, because replace throws std::out_of_range for a position of npos.
    gigabit.replace(gigabit.find("01:00.2"), 7, "01:00.0");
    StartHost(HostWithSlotOne(gigabit));
    for (const std::string word : {"/BYPASS_STATUS", "/BYPASS_RESTORE", "/BYPASS_FORCE=bypass", "/BYPASS_ENABLE_WD",
                                    "/BYPASS_TIMEOUT_VALUE=8"}) {
        SCOPED_TRACE(word);
        // Bits 0 and 2 are set so that a write shows: a restore, a forced bypass, the watchdog bit
        // or a new time-out would each give a word other than 0x5.
        Controllers({{0, 0x5}});
        const ToolRun run = Run({word, "/EXCLUDE=1"});
        EXPECT_EQ(run.code, 0u) << run.output;
        EXPECT_EQ(Word(0), 0x5u);
        // The status operation writes nothing, so the unchanged word says little about it; the
        // missing Adapter line shows that it skipped the card too.
        EXPECT_EQ(run.output.find("Adapter:"), std::string::npos);
    }
}

// The access layer's calls: the handle check, an empty slot, and the
// module's own answer passed through.
TEST_F(ToolBypassTest, AccessLayerCallsCheckTheHandleAndTheSlot)
{
    StartHost();
    Controllers({{1, 0}});
    u32 mode = 0;
    u8 enabled = 0;
    u32 index = 0;
    // Its address stands in for a handle that is not null but was never opened. It must get the
    // same answer as a null handle.
    int not_open = 0;
    EXPECT_EQ(ZelSetBypassMode(&not_open, 0, 1), 0xC86A2001u);
    EXPECT_EQ(ZelGetBypassMode(nullptr, 0, &mode), 0xC86A2001u);
    EXPECT_EQ(ZelClearBypassLog(nullptr), 0xC86A2001u);

    _ADAPTER_NODE_LIST *list = nullptr;
    ASSERT_EQ(DorvGenerateAdapterList(DORV_CLASS_SUPPORTED, 0, &list), 0u);
    // List positions count from 0 like the function indexes, so entry 0 has no controller and
    // entry 1 is the one set up above.
    _ADAPTER_NODE *plain = &DorvGetNthAdapter(list, 0)->Node;
    _ADAPTER_NODE *bypass = &DorvGetNthAdapter(list, 1)->Node;
    // Both adapters must be initialized before their handles are fetched. ASSERT ends the test
    // here on failure, since every later check would work on an adapter that is not open.
    ASSERT_EQ(DorvInitializeAdapter(TOVA_BYPASS_INIT_FLAGS, plain), 0u);
    ASSERT_EQ(DorvInitializeAdapter(TOVA_BYPASS_INIT_FLAGS, bypass), 0u);
    const ADAPTER_HANDLE p = DorvGetAdapterHandle(plain);
    const ADAPTER_HANDLE b = DorvGetAdapterHandle(bypass);
    EXPECT_FALSE(TovaIsBypassSupported(p));
    EXPECT_TRUE(TovaIsBypassSupported(b));
    EXPECT_FALSE(TovaIsBypassSupported(nullptr));
    // The handle is valid here but the module has no bypass operation behind it, so the code
    // differs from the one for a bad handle: 0xC86A0003, not 0xC86A2001.
    EXPECT_EQ(ZelSetBypassWatchdogTimer(p, 1), 0xC86A0003u);
    EXPECT_EQ(ZelGetBypassWatchdogSettings(p, &enabled, &index), 0xC86A0003u);
    // Events run from 0 to 5, so 6 is refused by the module itself. Its plain 1 must reach the
    // caller and not be turned into one of the access layer's codes.
    EXPECT_EQ(ZelSetBypassMode(b, 6, 1), 1u) << "the module's answer comes back unchanged";
    EXPECT_EQ(ZelSetBypassMode(b, 3, 2), 0u);
    EXPECT_EQ(ZelGetBypassMode(b, 3, &mode), 0u);
    EXPECT_EQ(mode, 2u);
    // The enable flag and the time-out index are set by separate calls but read back by one, so
    // both are checked after both were set.
    EXPECT_EQ(ZelEnableBypassWatchdogTimer(b, 1), 0u);
    EXPECT_EQ(ZelSetBypassWatchdogTimer(b, 6), 0u);
    EXPECT_EQ(ZelGetBypassWatchdogSettings(b, &enabled, &index), 0u);
    EXPECT_EQ(enabled, 1u);
    EXPECT_EQ(index, 6u);
    // Comes last because plain and bypass point into the list's entries.
    DorvFreeAdapterList(&list);
}

// The named machine with a bypass adapter: the 10-gigabit module fills
// the bypass slots of its first port, the tool's options reach the
// controller through them, and the second port has no controller.
class ToolBypassAdapterTopology : public ToolFixture {
protected:
    void SetUp() override
    {
        ToolFixture::SetUp();
        StartHost(zkt::sim::FindNamedMachine("bypass")->topology);
    }
    // Looks the model up anew on each call, so it needs the simulation to be running. The cast is
    // unchecked and holds because the bypass machine has this model at 01:00.0.
    zkt::sim::DulmeBypass &controller()
    {
        return static_cast<zkt::sim::DulmeModel *>(zkt::sim::Current()->Function("01:00.0")->model())->bypass();
    }
    std::string Status()
    {
        const ToolRun run = Run({"/BYPASS_STATUS"});
        EXPECT_EQ(run.code, 0u) << run.output;
        // Cuts off what the tool prints before the status block, so callers can compare the rest
        // exactly, up to the end of the output. Without a block the whole output comes back, and
        // the failed comparison then shows it.
        const size_t at = run.output.find("\n\nBypass status:\n");
        return at == std::string::npos ? run.output : run.output.substr(at);
    }
    // The text ends with the warning for card 2 because Status asks about both ports and the
    // second one has no controller.
    static std::string StatusText(const char *actions, const char *watchdog, const char *timeout)
    {
        return std::string("\n\nBypass status:\nAdapter: ZV59 10-Gigabit Server Adapter, board 1\n") + actions +
               "  Watchdog Timer status  : " + watchdog + "\n  Watchdog timeout       : " + timeout +
               "\n\nWarning: Device number: 2 does not support bypassing.\n";
    }
};

TEST_F(ToolBypassAdapterTopology, OptionsReachTheControllerOfTheFirstPort)
{
    const ToolRun table = Run({"/BYPASS_DEVICES"});
    EXPECT_EQ(table.code, 0u);
    EXPECT_NE(table.output.find(" 1   025A1E2A5000    YES ZV59 10-Gigabit Server Adapter, board 1\n"
                                " 2   025A1E2A5001    NO  ZV59 10-Gigabit Server Adapter, board 1\n"),
              std::string::npos)
        << table.output;

    // Each change in turn, on the controller that keeps them.
    for (const char *word : {"/BYPASS_FORCE=bypass", "/BYPASS_AUX_ON=normal", "/BYPASS_MAIN_OFF=isolate",
                             "/BYPASS_ENABLE_WD", "/BYPASS_TIMEOUT_VALUE=1.5"}) {
        SCOPED_TRACE(word);
        // Counted before the run so that the check afterwards sees this run's commands only. A
        // success text alone would not show that the controller was reached.
        const u32 commands = controller().commands();
        const ToolRun run = Run({word});
        EXPECT_EQ(run.code, 0u) << run.output;
        EXPECT_NE(run.output.find("\nBypass configuration changed. \n"), std::string::npos) << run.output;
        EXPECT_GT(controller().commands(), commands) << "through the controller's pins";
    }
    // Checks the changes from five separate runs at once: they add up in the controller, and no
    // later change may disturb an earlier one. Main ON, auxiliary OFF and the watchdog action were
    // never set and stay NOP.
    EXPECT_EQ(Status(), StatusText("  Current action         : BYPASS\n"
                                   "  Auxiliary ON action    : NORMAL\n"
                                   "  Main ON action         : NOP\n"
                                   "  Main OFF action        : ISOLATE\n"
                                   "  Auxiliary OFF action   : NOP\n"
                                   "  Watchdog Timeout action: NOP\n",
                                   "Enabled", "1.5s"));

    const ToolRun restore = Run({"/BYPASS_RESTORE"});
    EXPECT_EQ(restore.code, 0u) << restore.output;
    EXPECT_NE(restore.output.find("\nRestoring default bypass modes for:\n ZV59 10-Gigabit Server Adapter, board 1\n"),
              std::string::npos)
        << restore.output;
    // These are the same defaults the gigabit control word gets. The restore also has to undo what
    // was set above: auxiliary ON and main OFF return to NOP, and the watchdog is switched off.
    EXPECT_EQ(Status(), StatusText("  Current action         : NORMAL\n"
                                   "  Auxiliary ON action    : NOP\n"
                                   "  Main ON action         : NOP\n"
                                   "  Main OFF action        : NOP\n"
                                   "  Auxiliary OFF action   : BYPASS\n"
                                   "  Watchdog Timeout action: BYPASS\n",
                                   "Disabled", "32s"));
}

// A controller that stops answering on its pins: the module's failure ends
// each change with 36 and its text, and the restore says it failed.
TEST_F(ToolBypassAdapterTopology, SilentControllerEndsChangesWithThirtySix)
{
    // Silenced only after the host has started, so the tool still finds and opens the adapter, and
    // the failure comes from the operation itself.
    controller().SetPresent(false);
    struct Case {
        const char *word;
        const char *text;
    };
    // The restore prints its heading before it works on the controller, so that text appears in a
    // failed run as well; code 36 is what tells the two apart.
    const Case cases[] = {
        {"/BYPASS_FORCE=bypass", "\nError: Unable to change bypass mode for adapter number: 1\n"},
        {"/BYPASS_ENABLE_WD", "\nError: Unable to enable bypass watchdog for adapter number: 1\n"},
        {"/BYPASS_TIMEOUT_VALUE=8", "\nError: Unable to change bypass watchdog timeout for adapter number: 1\n"},
        {"/BYPASS_RESTORE", "\nRestoring default bypass modes for:\n ZV59 10-Gigabit Server Adapter, board 1\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.word);
        const ToolRun run = Run({c.word});
        EXPECT_EQ(run.code, 36u) << run.output;
        EXPECT_NE(run.output.find(c.text), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("Bypass configuration changed"), std::string::npos);
    }
}

// The program itself on the named machine, as a user runs it.
TEST(ToolBypassAdapterProgram, SupportTableOfTheNamedMachine)
{
    ScratchDir scratch;
    std::string output;
    // Runs as a separate process, so the machine is chosen through the environment and not by a
    // fixture. The -C option starts the tool in the scratch directory, which keeps files it writes
    // to its working directory out of the source and build trees.
    const int status = RunProgram({"/usr/bin/env", "-C", scratch.path().string(),
                                   "ZKT_SIMULATION=bypass",
                                   std::string(ZKT_BINARY_DIR) + "/bin/tova64e", "/BYPASS_DEVICES"},
                                  &output);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find(" 1   025A1E2A5000    YES ZV59"), std::string::npos) << output;
}

TEST(ToolBypassWords, ParsersAndTexts)
{
    struct Word {
        const char *text;
        u32 (*parse)(char *, u32 *);
        u32 status;
        u32 value;
    };
    // Event and action names are found anywhere in the text, in either case, so
    // x/BYPASS_WD_TIMEOUTy is event 5. With two actions in one word the order does not decide:
    // keepnormal gives keep, just as normalkeep does in the change test. Time-outs must match a
    // listed spelling exactly, so 1.5 is index 1 but 1.50 is refused.
    const Word words[] = {
        {"bypass_aux_off", TovaBypassGetEventFromStr, 0, 4},
        {"x/BYPASS_WD_TIMEOUTy", TovaBypassGetEventFromStr, 0, 5},
        {"BYPASS", TovaBypassGetEventFromStr, 36, 99},
        {"Normal", TovaParseBypassPowerAction, 0, 1},
        {"keepnormal", TovaParseBypassPowerAction, 0, 4},
        {"isolateauto", TovaParseBypassPowerAction, 0, 3},
        {"autO", TovaParseBypassPowerAction, 0, 0},
        {"", TovaParseBypassPowerAction, 36, 99},
        {"1.5", TovaParseBypassTimeoutValue, 0, 1},
        {"16", TovaParseBypassTimeoutValue, 0, 6},
        {"1.50", TovaParseBypassTimeoutValue, 36, 99},
        {"5", TovaParseBypassTimeoutValue, 36, 99},
    };
    for (const Word &word : words) {
        SCOPED_TRACE(word.text);
        // The parsers take a char pointer that is not const, so each word is copied into a
        // writable buffer first.
        char text[64];
        snprintf(text, sizeof(text), "%s", word.text);
        // No parser returns 99, so finding it afterwards shows that a failed parse left the
        // caller's value alone.
        u32 value = 99;
        EXPECT_EQ(word.parse(text, &value), word.status);
        EXPECT_EQ(value, word.value);
    }
    // Eight bytes hold the longest names, Unknown and ISOLATE, with their terminator.
    char buffer[8];
    TovaBypassModeToStr(4, buffer, sizeof(buffer));
    EXPECT_STREQ(buffer, "NOP");
    TovaBypassModeToStr(5, buffer, sizeof(buffer));
    EXPECT_STREQ(buffer, "Unknown");
    // A size of 4 leaves room for three characters and the terminator, so ISOLATE is cut to ISO
    // and the string still ends properly.
    TovaBypassModeToStr(3, buffer, 4);
    EXPECT_STREQ(buffer, "ISO") << "bounded by the size";
}

} // namespace
} // namespace zkt::test
