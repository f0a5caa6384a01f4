// The LTSSM-LOGGER, PCIE-RX and PCIE-TX nodes on scripted adapters of the
// system types that have them: the words each operation hands the adapter
// (from the call log), the calls it leaves out, its texts per status, help
// requests, and the operation sets of the list nodes per system type.
#include <gtest/gtest.h>

#include "pcie_rxtx_commands.h"
#include "sniva_test_support.h"
#include "zel_status.h"

namespace {

using namespace zkt::test;
using LaneWordList = std::vector<std::string>;
using CallLog = std::vector<ScriptedCall>;

// Adapter texts of the scripted reads: finished JSON, as the families send.
const char kLoggerStatusText[] = "{\r\n    \"LOGGER-STATUS\":1\r\n}";
// The status, record, lane and help texts all differ, so a result taken from the wrong adapter
// operation shows up in a comparison.
const char kLogRecordText[] = "{\r\n    \"RECORD-0\":\r\n    {\r\n        \"Main-State\":\"UP\"\r\n    }\r\n}";
const char kLaneText[] = "{\r\n    \"Common\":{},\r\n    \"Even-Bits\":{},\r\n    \"Odd-Bits\":{}\r\n}";
const char kHelpText[] = "{\r\n    \"USAGE\":\"help\"\r\n}";

// What one SNIVA call did: its answer and the adapter calls it made.
struct LaneOutcome {
    // Holds the results and errors the node recorded and the text sent directly to the output.
    TreeAnswer answer;
    // A copy of the adapter's log, so that a later run, which clears the log, does not change an
    // outcome already taken.
    CallLog calls;
};

// RunOn is the base: RunGroup puts the group word in front and calls it, and ValidCommandsOf uses
// it to ask for the help object. Every run through these helpers starts with an empty adapter log.
class PcieLoggerLaneTest : public SnivaTest {
protected:
    // Runs the words on the tree of the adapter (selector as RunTree); every
    // result must be one JSON object.
    LaneOutcome RunOn(ScriptedAdapter *adapter, const LaneWordList &words, const char *selector = nullptr)
    {
        adapter->calls.clear();
        // RunTree fills the answer while the calls start out empty; they can be copied only
        // afterwards, when the run has logged them.
        LaneOutcome outcome{RunTree(words, selector), {}};
        outcome.calls = adapter->calls;
        // Json is called for its check alone, and its return value is not needed. Every result of
        // every run is checked this way, also where a test compares just the errors.
        for (const std::string &result : outcome.answer.results)
            Json(result);
        return outcome;
    }
    // The group word, then the words.
    LaneOutcome RunGroup(ScriptedAdapter *adapter, const std::string &group, const LaneWordList &words)
    {
        // The group is the first word of the line, as the tree picks the node by it and the node
        // then sees the rest.
        LaneWordList line = {group};
        line.insert(line.end(), words.begin(), words.end());
        return RunOn(adapter, line);
    }
    // The calls, the results as sent and the errors; nothing sent directly.
    static void ExpectOutcome(const LaneOutcome &outcome, const CallLog &calls, const LaneWordList &results,
                              const LaneWordList &errors)
    {
        EXPECT_EQ(outcome.calls, calls);
        EXPECT_EQ(outcome.answer.results, results);
        EXPECT_EQ(outcome.answer.errors, errors);
        // Errors sent straight to the output would be missing from the recorded ones, so an empty
        // direct text rules out a second path.
        EXPECT_EQ(outcome.answer.direct, "");
    }
    // The "VALID-COMMANDS" of the group's help object.
    std::string ValidCommandsOf(ScriptedAdapter *adapter, const std::string &group, const char *selector = nullptr)
    {
        LaneOutcome outcome = RunOn(adapter, {group, "H"}, selector);
        // A stopping assertion needs a function that returns void, and this one returns a string;
        // hence a plain check followed by an early return.
        EXPECT_EQ(outcome.answer.results.size(), 1u) << group;
        if (outcome.answer.results.empty())
            return "";
        const std::string json = Json(outcome.answer.results[0]);
        // The description before the key is cut off and everything after it is kept, so the
        // expected texts end with the closing "]}". If the key were missing, substr would throw
        // and fail the test.
        return json.substr(json.find("\"VALID-COMMANDS\""));
    }
};

// The typed logger node is run with fourteen rows on each of the four system types it serves. The
// rows cover which words it passes on, which it replaces by fixed values, which it ignores, and
// when it does not call the adapter at all.
TEST_F(PcieLoggerLaneTest, TypedLoggerHandsItsWordsToTheAdapter)
{
    struct Case {
        const char *what;
        LaneWordList words;
        // An empty log means that the node answered on its own.
        CallLog calls;
        LaneWordList results;
        LaneWordList errors;
    };
    // The trigger operations always hand over three arguments: missing ones become NONE, a fourth
    // is dropped, and the typed order is kept without sorting MAIN-STATE first. Enable and disable
    // share one adapter operation with TRUE or FALSE. The external triggers pass FALSE whatever is
    // typed, so START-EXTERNAL-TRIGGER TRUE still sends FALSE.
    const Case cases[] = {
        {"stop trigger padded with NONE", {"SET-INTERNAL-STOP-TRIGGER", "MAIN-STATE:POLLING"},
         {{"StopPCIeLTSSMInternalTrigger", {"MAIN-STATE:POLLING", "NONE", "NONE"}}}, {}, {}},
        {"start trigger: three words in order, the fourth unread",
         {"SET-INTERNAL-START-TRIGGER", "EXIT-ARC:3", "MAIN-STATE:CONFIG", "SUB-STATE:CFG_IDLE", "X"},
         {{"SetPCIeLTSSMInternalTrigger", {"EXIT-ARC:3", "MAIN-STATE:CONFIG", "SUB-STATE:CFG_IDLE"}}}, {}, {}},
        {"two trigger words", {"SET-INTERNAL-START-TRIGGER", "SUB-STATE:POL_ACTIVE", "EXIT-ARC:1"},
         {{"SetPCIeLTSSMInternalTrigger", {"SUB-STATE:POL_ACTIVE", "EXIT-ARC:1", "NONE"}}}, {}, {}},
        {"a lane word is an ordinary word here", {"SET-INTERNAL-START-TRIGGER", "L:2"},
         {{"SetPCIeLTSSMInternalTrigger", {"L:2", "NONE", "NONE"}}}, {}, {}},
        {"start trigger without words", {"SET-INTERNAL-START-TRIGGER"}, {}, {},
         {"SNIVA LTSSM-LOGGER SET-INTERNAL-START-TRIGGER command is missing a parameter."}},
        {"stop trigger without words", {"SET-INTERNAL-STOP-TRIGGER"}, {}, {},
         {"SNIVA LTSSM-LOGGER SET-INTERNAL-STOP-TRIGGER command is missing a parameter."}},
        {"enable ignores its words", {"SET-ENABLED", "EXTRA"}, {{"SetPCIeLTSSMLoggerEnabled", {"TRUE"}}}, {}, {}},
        {"disable", {"SET-DISABLED"}, {{"SetPCIeLTSSMLoggerEnabled", {"FALSE"}}}, {}, {}},
        {"clear", {"CLEAR-LOG", "NOW"}, {{"ClearPCIeLTSSMLogger", {}}}, {}, {}},
        {"external start always false", {"START-EXTERNAL-TRIGGER", "TRUE"},
         {{"StartPCIeLTSSMLoggerTrigger", {"FALSE"}}}, {}, {}},
        {"external stop always false", {"STOP-EXTERNAL-TRIGGER"}, {{"StopPCIeLTSSMLoggerTrigger", {"FALSE"}}}, {}, {}},
        {"status", {"GET-STATUS"}, {{"LTSSMLoggerGetStatus", {}}}, {kLoggerStatusText}, {}},
        {"log records", {"GET-LOG-RECORD", "L:1"}, {{"GetPCIeLTSSMLogRecord", {}}}, {kLogRecordText}, {}},
        {"help of an operation", {"CLEAR-LOG", "-H"}, {{"getHelp", {"LTSSM-LOGGER CLEAR-LOG"}}}, {kHelpText}, {}},
    };
    ScriptedAdapter *adapter = AddScripted(1);
    adapter->Script("LTSSMLoggerGetStatus", 0, kLoggerStatusText);
    adapter->Script("GetPCIeLTSSMLogRecord", 0, kLogRecordText);
    // Only the two reads and the help get a text; the setting operations below are scripted with a
    // status alone.
    adapter->Script("getHelp", 0, kHelpText);
    for (const char *operation : {"SetPCIeLTSSMLoggerEnabled", "ClearPCIeLTSSMLogger", "StartPCIeLTSSMLoggerTrigger",
                                  "StopPCIeLTSSMLoggerTrigger", "SetPCIeLTSSMInternalTrigger",
                                  "StopPCIeLTSSMInternalTrigger"})
        adapter->Script(operation, 0);
    // The same node on every system type of the typed PCIe group.
    for (u32 type : {1u, 2u, 3u, 14u}) {
        // The type changes on the same adapter, so what was scripted above holds for all four
        // rounds.
        adapter->SetSystemType(type);
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", type " + std::to_string(type));
            ExpectOutcome(RunGroup(adapter, "LTSSM-LOGGER", c.words), c.calls, c.results, c.errors);
        }
    }
    // Asked once after the loop, when the adapter still has type 14, the last of the four. The
    // words come in alphabetical order, and the comparison depends on it.
    EXPECT_EQ(ValidCommandsOf(adapter, "LTSSM-LOGGER"),
              "\"VALID-COMMANDS\":[\"CLEAR-LOG\",\"GET-LOG-RECORD\",\"GET-STATUS\",\"SET-DISABLED\",\"SET-ENABLED\","
              "\"SET-INTERNAL-START-TRIGGER\",\"SET-INTERNAL-STOP-TRIGGER\",\"START-EXTERNAL-TRIGGER\","
              "\"STOP-EXTERNAL-TRIGGER\"]}");
}

// The first part picks single statuses that show where the texts differ; the second runs all nine
// operations against an adapter with nothing scripted.
TEST_F(PcieLoggerLaneTest, TypedLoggerTextsPerStatus)
{
    struct Case {
        const char *operation;  // the adapter operation scripted
        LaneWordList words;
        u32 status;
        const char *error;
    };
    // The same status gives the log read a text of its own but leaves GET-STATUS and the start
    // trigger with the general one. ZEL_TIMEOUT_ERROR also gets the general text on
    // STOP-EXTERNAL-TRIGGER. The trigger rows carry a word, because without one the node would
    // stop before the adapter.
    const Case cases[] = {
        // Only the log read has a timeout text of its own.
        {"GetPCIeLTSSMLogRecord", {"GET-LOG-RECORD"}, 0xC86B8013u,
         "Operation timed out. SNIVA LTSSM-LOGGER GET-LOG-RECORD failed."},
        {"LTSSMLoggerGetStatus", {"GET-STATUS"}, 0xC86B8013u, "SNIVA LTSSM-LOGGER GET-STATUS command failed."},
        {"SetPCIeLTSSMInternalTrigger", {"SET-INTERNAL-START-TRIGGER", "X"}, 0xC86B8013u,
         "SNIVA LTSSM-LOGGER SET-INTERNAL-START-TRIGGER command failed."},
        {"GetPCIeLTSSMLogRecord", {"GET-LOG-RECORD"}, 1,
         "SNIVA LTSSM-LOGGER GET-LOG-RECORD command failed. Invalid input."},
        {"StopPCIeLTSSMInternalTrigger", {"SET-INTERNAL-STOP-TRIGGER", "MAIN-STATE:NOWHERE"}, 1,
         "SNIVA LTSSM-LOGGER SET-INTERNAL-STOP-TRIGGER command failed. Invalid input."},
        {"SetPCIeLTSSMLoggerEnabled", {"SET-DISABLED"}, ZEL_NOT_IMPLEMENTED,
         "SNIVA LTSSM-LOGGER SET-DISABLED command not implemented."},
        {"StopPCIeLTSSMLoggerTrigger", {"STOP-EXTERNAL-TRIGGER"}, ZEL_TIMEOUT_ERROR,
         "SNIVA LTSSM-LOGGER STOP-EXTERNAL-TRIGGER command failed."},
    };
    ScriptedAdapter *adapter = AddScripted(14);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.error);
        // A text is scripted together with the failing status, so the empty results below show
        // that the node withheld it.
        adapter->Script(c.operation, c.status, kLoggerStatusText);
        LaneOutcome outcome = RunGroup(adapter, "LTSSM-LOGGER", c.words);
        // The next line reads the first call, so the test must stop here if none was made.
        ASSERT_EQ(outcome.calls.size(), 1u);
        EXPECT_EQ(outcome.calls[0].operation, c.operation);
        EXPECT_TRUE(outcome.answer.results.empty());  // a failed read adds no text
        EXPECT_EQ(outcome.answer.errors, LaneWordList{c.error});
    }

    // An adapter whose logger operations are the defaults: every operation
    // records its not-implemented text.
    AddScripted(1, 1);
    for (const char *operation :
         {"CLEAR-LOG", "GET-LOG-RECORD", "GET-STATUS", "SET-DISABLED", "SET-ENABLED", "SET-INTERNAL-START-TRIGGER",
          "SET-INTERNAL-STOP-TRIGGER", "START-EXTERNAL-TRIGGER", "STOP-EXTERNAL-TRIGGER"}) {
        // The extra word satisfies the two trigger operations, which would otherwise report a
        // missing parameter and never reach the adapter; the other operations ignore it. The
        // selector picks the adapter just added and not the one scripted before.
        TreeAnswer answer = RunTree({"LTSSM-LOGGER", operation, "MAIN-STATE:UP"}, "1");
        EXPECT_TRUE(answer.results.empty()) << operation;
        EXPECT_EQ(answer.errors,
                  LaneWordList{"SNIVA LTSSM-LOGGER " + std::string(operation) + " command not implemented."});
    }
}

// The list-style logger passes its words on as one list and reads none itself, apart from a help
// word in first place. The rows then follow the way from a status to its text, including statuses
// that have no description or a special one.
TEST_F(PcieLoggerLaneTest, ListLoggerHandsTheWholeListToTheAdapter)
{
    struct Case {
        const char *what;
        LaneWordList words;
        const char *operation;  // scripted with status
        u32 status;
        CallLog calls;
        LaneWordList results;
        LaneWordList errors;
    };
    // GET-LOG -H is a help request, while GET-LOG X -H hands both words to the adapter. A status
    // with a description appends it, as in "failed. Timeout Error"; one without ends at "failed.",
    // so no empty tail appears. The unsupported-adapter status replaces the whole text and does
    // not name the operation.
    const Case cases[] = {
        // The node passes the access word unread; the status is the adapter's.
        // The 100-gigabit family answers A:JTAG with not-implemented (its
        // logger has no JTAG path) and other "A:" values with 1, so the
        // refusal is scripted here.
        {"refused access word", {"GET-STATUS", "A:JTAG"}, "LTSSMLoggerGetStatus(list)", 1,
         {{"LTSSMLoggerGetStatus(list)", {"A:JTAG"}}}, {},
         {"SNIVA LTSSM-LOGGER GET-STATUS failed. Invalid input parameters. Use -H for help."}},
        {"status", {"GET-STATUS", "A:HOST"}, "LTSSMLoggerGetStatus(list)", 0,
         {{"LTSSMLoggerGetStatus(list)", {"A:HOST"}}}, {kLoggerStatusText}, {}},
        {"help right after the operation word", {"GET-LOG", "-H"}, "getHelp", 0,
         {{"getHelp", {"LTSSM-LOGGER GET-LOG"}}}, {kLoggerStatusText}, {}},
        {"help word after another word is passed on", {"GET-LOG", "X", "-H"}, "LTSSMLoggerGetLog(list)", 0,
         {{"LTSSMLoggerGetLog(list)", {"X", "-H"}}}, {kLoggerStatusText}, {}},
        // The family has no help for CLEAR-LOG; the text names the operation.
        {"no help entry", {"CLEAR-LOG", "-H"}, "getHelp", 1, {{"getHelp", {"LTSSM-LOGGER CLEAR-LOG"}}}, {},
         {"SNIVA LTSSM-LOGGER CLEAR-LOG failed. Invalid input parameters. Use -H for help."}},
        {"trigger adds nothing", {"SET-TRIGGER", "T:START", "MANUAL:TRUE"}, "LTSSMLoggerSetTrigger(list)", 0,
         {{"LTSSMLoggerSetTrigger(list)", {"T:START", "MANUAL:TRUE"}}}, {}, {}},
        {"clear with a status text", {"CLEAR-LOG"}, "LTSSMLoggerClearLog(list)", ZEL_TIMEOUT_ERROR,
         {{"LTSSMLoggerClearLog(list)", {}}}, {}, {"SNIVA LTSSM-LOGGER CLEAR-LOG failed. Timeout Error"}},
        {"status without a text", {"GET-LOG"}, "LTSSMLoggerGetLog(list)", 0x12345678u,
         {{"LTSSMLoggerGetLog(list)", {}}}, {}, {"SNIVA LTSSM-LOGGER GET-LOG failed."}},
        {"unsupported adapter status", {"SET-TRIGGER", "T:STOP"}, "LTSSMLoggerSetTrigger(list)", 0xC86A2001u,
         {{"LTSSMLoggerSetTrigger(list)", {"T:STOP"}}}, {}, {"Unsupported Adapter."}},
    };
    ScriptedAdapter *adapter = AddScripted(16);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The same text is scripted for every row, so a row that expects no result also shows that
        // a failure or a setting adds none.
        adapter->Script(c.operation, c.status, kLoggerStatusText);
        ExpectOutcome(RunGroup(adapter, "LTSSM-LOGGER", c.words), c.calls, c.results, c.errors);
    }
    // The list logger has four words, against nine on the typed one: a single SET-TRIGGER takes
    // the place of separate start and stop words.
    EXPECT_EQ(ValidCommandsOf(adapter, "LTSSM-LOGGER"),
              "\"VALID-COMMANDS\":[\"CLEAR-LOG\",\"GET-LOG\",\"GET-STATUS\",\"SET-TRIGGER\"]}");

    // Default list operations: the not-implemented text of each name.
    AddScripted(16, 1);
    for (const char *operation : {"CLEAR-LOG", "GET-LOG", "GET-STATUS", "SET-TRIGGER"}) {
        // The texts here lack the word "command", which the typed logger puts before "not
        // implemented"; the two styles must not share one format.
        TreeAnswer answer = RunTree({"LTSSM-LOGGER", operation}, "1");
        EXPECT_EQ(answer.errors, LaneWordList{"SNIVA LTSSM-LOGGER " + std::string(operation) + " not implemented."});
    }
}

// The rows are about where the lane comes from: a plain first word or an L: word directly after
// the operation. They also follow the lane text kept on the adapter, which an L: word changes and
// a plain lane does not.
TEST_F(PcieLoggerLaneTest, TypedReceiveReadsTheLaneOfItsWords)
{
    struct Case {
        const char *what;
        LaneWordList words;
        u32 status;
        CallLog calls;
        LaneWordList errors;
        std::string lane;  // the adapter's lane text afterwards
    };
    // L:1 L:4 makes one call with lane 4, so the last selector wins. For L:3 X the lane is put
    // behind the argument, so the adapter gets X as the lane and refuses it. L:2:9 records an
    // error, yet the read still runs with lane 2. In 5 L:3 the lane word comes too late to be a
    // selector, so the stored lane stays as it was.
    const Case cases[] = {
        {"no lane", {"GET-VOM"}, 0, {}, {"SNIVA PCIE-RX GET-VOM command is missing input parameters."}, "7"},
        {"lane word", {"GET-STATUS", "L:2"}, 0, {{"PcieRxGetStatus", {"2"}}}, {}, "2"},
        {"plain lane", {"GET-VOM", "3", "MORE"}, 0, {{"PcieRxGetVOM", {"3"}}}, {}, "7"},
        {"lane word with three parts", {"GET-STATUS", "L:2:9"}, 0, {{"PcieRxGetStatus", {"2"}}},
         {"INVALID LANE INPUT."}, "2"},
        {"the last lane word, once", {"GET-STATUS", "L:1", "L:4"}, 0, {{"PcieRxGetStatus", {"4"}}}, {}, "4"},
        {"lane appended after an argument", {"GET-STATUS", "L:3", "X"}, 1, {{"PcieRxGetStatus", {"X"}}},
         {"SNIVA PCIE-RX GET-STATUS failed. Missing or invalid LANE input."}, "3"},
        {"lane word after the lane", {"GET-VOM", "5", "L:3"}, 0, {{"PcieRxGetVOM", {"5"}}}, {}, "7"},
        {"not implemented", {"GET-VOM", "0"}, ZEL_NOT_IMPLEMENTED, {{"PcieRxGetVOM", {"0"}}},
         {"SNIVA PCIE-RX GET-VOM command not implemented."}, "7"},
        {"other status", {"GET-VOM", "0"}, ZEL_TIMEOUT_ERROR, {{"PcieRxGetVOM", {"0"}}},
         {"SNIVA PCIE-RX GET-VOM failed."}, "7"},
        {"help", {"GET-VOM", "L:1", "-H"}, 0, {{"getHelp", {"PCIE-RX GET-VOM"}}}, {}, "1"},
    };
    ScriptedAdapter *adapter = AddScripted(3);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (const char *operation : {"PcieRxGetStatus", "PcieRxGetVOM"})
            adapter->Script(operation, c.status, kLaneText);
        adapter->Script("getHelp", 0, kHelpText);
        // No row types a 7, so a 7 left at the end means that the lane text was not touched, and
        // each row starts from the same value.
        adapter->laneArgument = "7";
        LaneOutcome outcome = RunGroup(adapter, "PCIE-RX", c.words);
        EXPECT_EQ(outcome.calls, c.calls);
        EXPECT_EQ(outcome.answer.errors, c.errors);
        // Status 0 is not enough: the row without a lane has status 0 as well but makes no call,
        // and so expects no result.
        const bool read = c.status == 0 && !c.calls.empty();
        // The help row uses another text than the reads, so the first call decides which one to
        // expect.
        const bool help = read && c.calls[0].operation == "getHelp";
        EXPECT_EQ(outcome.answer.results, read ? LaneWordList{help ? kHelpText : kLaneText} : LaneWordList{});
        EXPECT_EQ(adapter->laneArgument, c.lane);  // the lane word's value stays for later commands
    }
    // The typed receive node has two words; GET-EYE belongs to the list-style node.
    EXPECT_EQ(ValidCommandsOf(adapter, "PCIE-RX"), "\"VALID-COMMANDS\":[\"GET-STATUS\",\"GET-VOM\"]}");

    // A help key the family does not know goes straight to the channels.
    adapter->Script("getHelp", 1);
    LaneOutcome unknown = RunOn(adapter, {"PCIE-RX", "GET-STATUS", "-H"});
    // The typed node does not record a refused help request but sends this error directly, so both
    // recorded lists stay empty. The list-style nodes record a text for the same refusal.
    EXPECT_EQ(unknown.answer.direct, "Error: Invalid Input.\r\n");
    EXPECT_TRUE(unknown.answer.errors.empty());
    EXPECT_TRUE(unknown.answer.results.empty());
}

// Three operations with different needs: forcing wants a lane and at least one coefficient,
// enabling wants a lane and a flag, and the status read wants a lane. The rows check the counting,
// the padding and the conversion of L: and E: words.
TEST_F(PcieLoggerLaneTest, TypedTransmitTakesLaneCoefficientsAndFlag)
{
    struct Case {
        const char *what;
        LaneWordList words;
        u32 status;
        CallLog calls;
        LaneWordList errors;
    };
    // Having no words and having only one give different texts; this is the longer one, for no
    // words.
    const char kMissingBoth[] =
        "SNIVA PCIE-TX SET-TXFFE-FORCE command is missing input parameters. At least 2 parameters are necessary.";
    // Forcing always hands over four arguments: 2 C0:40 becomes 2, C0:40, NONE, NONE, and a fifth
    // word is dropped. Coefficient values go through unread, so C0:64 is refused by the adapter,
    // not by the node. For enabling, E:TRUE L:2 becomes TRUE, 2 in typed order, so 2 stands where
    // the flag belongs and is refused. For L:3 X the lane goes in front, unlike on the receive
    // node.
    const Case cases[] = {
        {"force without words", {"SET-TXFFE-FORCE"}, 0, {}, {kMissingBoth}},
        {"force with the lane only", {"SET-TXFFE-FORCE", "2"}, 0, {},
         {"SNIVA PCIE-TX SET-TXFFE-FORCE command needs at least 2 parameters."}},
        {"one coefficient", {"SET-TXFFE-FORCE", "2", "C0:40"}, 0,
         {{"SetPCIeTXFFEForce", {"2", "C0:40", "NONE", "NONE"}}}, {}},
        {"three coefficients, the rest unread", {"SET-TXFFE-FORCE", "2", "C0:40", "CM1:-2", "C1:-3", "EXTRA"}, 0,
         {{"SetPCIeTXFFEForce", {"2", "C0:40", "CM1:-2", "C1:-3"}}}, {}},
        {"lane word in front", {"SET-TXFFE-FORCE", "L:2", "CM1:-4", "C1:-8"}, 0,
         {{"SetPCIeTXFFEForce", {"2", "CM1:-4", "C1:-8", "NONE"}}}, {}},
        {"coefficients refused", {"SET-TXFFE-FORCE", "2", "C0:64"}, 1,
         {{"SetPCIeTXFFEForce", {"2", "C0:64", "NONE", "NONE"}}},
         {"SNIVA PCIE-TX SET-TXFFE-FORCE failed. Missing or invalid LANE input."}},
        {"force not implemented", {"SET-TXFFE-FORCE", "2", "C0:1"}, ZEL_NOT_IMPLEMENTED,
         {{"SetPCIeTXFFEForce", {"2", "C0:1", "NONE", "NONE"}}},
         {"SNIVA PCIE-TX SET-TXFFE-FORCE command not implemented."}},
        {"flag other than TRUE or FALSE", {"ENABLE-TXFFE-FORCE", "2", "YES"}, 0, {},
         {"SNIVA PCIE-TX ENABLE-TXFFE-FORCE failed. Invalid input."}},
        {"lower-case flag", {"ENABLE-TXFFE-FORCE", "2", "true"}, 0, {},
         {"SNIVA PCIE-TX ENABLE-TXFFE-FORCE failed. Invalid input."}},
        {"values in the order typed", {"ENABLE-TXFFE-FORCE", "E:TRUE", "L:2"}, 0, {},
         {"SNIVA PCIE-TX ENABLE-TXFFE-FORCE failed. Invalid input."}},
        {"lane and value words", {"ENABLE-TXFFE-FORCE", "L:2", "E:TRUE"}, 0, {{"PCIeEnableForcedTXFFE", {"2", "TRUE"}}},
         {}},
        {"switch off", {"ENABLE-TXFFE-FORCE", "3", "FALSE", "X"}, 0, {{"PCIeEnableForcedTXFFE", {"3", "FALSE"}}}, {}},
        {"enable without a flag", {"ENABLE-TXFFE-FORCE", "2"}, 0, {},
         {"SNIVA PCIE-TX ENABLE-TXFFE-FORCE is missing a parameter."}},
        {"enable without words", {"ENABLE-TXFFE-FORCE"}, 0, {}, {"Parameter(s) missing"}},
        {"enable refused", {"ENABLE-TXFFE-FORCE", "9", "TRUE"}, 1, {{"PCIeEnableForcedTXFFE", {"9", "TRUE"}}},
         {"SNIVA PCIE-TX ENABLE-TXFFE-FORCE failed. Invalid input."}},
        {"enable failed, without a full stop", {"ENABLE-TXFFE-FORCE", "1", "TRUE"}, ZEL_TIMEOUT_ERROR,
         {{"PCIeEnableForcedTXFFE", {"1", "TRUE"}}}, {"SNIVA PCIE-TX ENABLE-TXFFE-FORCE failed"}},
        {"value word with three parts", {"GET-STATUS", "E:1:2"}, 0, {{"PCIeTxGetStatus", {"1"}}},
         {"INVALID LANE INPUT."}},
        {"lane in front of an argument", {"GET-STATUS", "L:3", "X"}, 0, {{"PCIeTxGetStatus", {"3"}}}, {}},
        {"status without a lane", {"GET-STATUS"}, 0, {},
         {"SNIVA PCIE-TX GET-STATUS command is missing input parameters."}},
        {"status refused", {"GET-STATUS", "8"}, 1, {{"PCIeTxGetStatus", {"8"}}},
         {"SNIVA PCIE-TX GET-STATUS failed. Missing or invalid LANE input."}},
        {"status failed", {"GET-STATUS", "0"}, 0xC86A2001u, {{"PCIeTxGetStatus", {"0"}}},
         {"SNIVA PCIE-TX GET-STATUS failed."}},
    };
    ScriptedAdapter *adapter = AddScripted(2);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // All three operations get the row's status and a text; which of them is called is then up
        // to the node alone.
        for (const char *operation : {"SetPCIeTXFFEForce", "PCIeEnableForcedTXFFE", "PCIeTxGetStatus"})
            adapter->Script(operation, c.status, kLaneText);
        LaneOutcome outcome = RunGroup(adapter, "PCIE-TX", c.words);
        EXPECT_EQ(outcome.calls, c.calls);
        EXPECT_EQ(outcome.answer.errors, c.errors);
        // Forcing and enabling were given the same text but must not return it; only the status
        // read does.
        const bool statusText = c.status == 0 && !c.calls.empty() && c.calls[0].operation == "PCIeTxGetStatus";
        EXPECT_EQ(outcome.answer.results, statusText ? LaneWordList{kLaneText} : LaneWordList{});
    }
    EXPECT_EQ(ValidCommandsOf(adapter, "PCIE-TX"),
              "\"VALID-COMMANDS\":[\"ENABLE-TXFFE-FORCE\",\"GET-STATUS\",\"SET-TXFFE-FORCE\"]}");
}

// Two adapters are active at once, type 16 in slot 1 and type 17 in the default slot. Each row
// runs on one of them, which shows that the words follow the selected adapter's type and not the
// node class alone.
TEST_F(PcieLoggerLaneTest, ListReceiveAndTransmitPerSystemType)
{
    ScriptedAdapter *hundred = AddScripted(16, 1);
    ScriptedAdapter *copper = AddScripted(17);
    // Both types use the same receive node, but only type 16 has GET-EYE. Selector 1 reaches the
    // first adapter; the calls for the copper one need no selector.
    EXPECT_EQ(ValidCommandsOf(hundred, "PCIE-RX", "1"), "\"VALID-COMMANDS\":[\"GET-EYE\",\"GET-STATUS\",\"GET-VOM\"]}");
    EXPECT_EQ(ValidCommandsOf(hundred, "PCIE-TX", "1"), "\"VALID-COMMANDS\":[\"GET-STATUS\"]}");
    EXPECT_EQ(ValidCommandsOf(copper, "PCIE-RX"), "\"VALID-COMMANDS\":[\"GET-STATUS\",\"GET-VOM\"]}");
    EXPECT_EQ(ValidCommandsOf(copper, "PCIE-TX"), "\"VALID-COMMANDS\":[\"GET-STATUS\"]}");

    struct Case {
        const char *what;
        bool onHundred;  // else the copper adapter
        // The group word comes first here, since the rows mix two groups.
        LaneWordList words;
        // The operation to script, also in rows that must not call it: the empty log then shows
        // that an unknown word was not passed on although the adapter would have answered.
        const char *operation;
        u32 status;
        CallLog calls;
        LaneWordList results;
        LaneWordList errors;
    };
    // GET-EYE on type 17 and SET-TXFFE-FORCE on the list-style transmit node are unknown words, so
    // the help object comes back as a result, with no error. The eye works on type 16 with the
    // same word, where its arguments pass unread.
    const Case cases[] = {
        {"eye with its words", true, {"PCIE-RX", "GET-EYE", "L:1", "X-RES:64"}, "PCIeRxGetEye(list)", 0,
         {{"PCIeRxGetEye(list)", {"L:1", "X-RES:64"}}}, {kLaneText}, {}},
        {"receive status", false, {"PCIE-RX", "GET-STATUS", "A:HOST", "L:0"}, "PCIeRxGetStatus(list)", 0,
         {{"PCIeRxGetStatus(list)", {"A:HOST", "L:0"}}}, {kLaneText}, {}},
        {"VOM refused", true, {"PCIE-RX", "GET-VOM", "MIN-DWELL:1E2"}, "PCIeRxGetVOM(list)", 1,
         {{"PCIeRxGetVOM(list)", {"MIN-DWELL:1E2"}}}, {},
         {"SNIVA PCIE-RX GET-VOM failed. Invalid input parameters. Use -H for help."}},
        {"transmit status", false, {"PCIE-TX", "GET-STATUS", "L:9"}, "PCIeTxGetStatus(list)", ZEL_TIMEOUT_ERROR,
         {{"PCIeTxGetStatus(list)", {"L:9"}}}, {}, {"SNIVA PCIE-TX GET-STATUS failed. Timeout Error"}},
        {"eye is no word on the copper family", false, {"PCIE-RX", "GET-EYE", "L:1"}, "PCIeRxGetEye(list)", 0, {},
         {"{\"DESCRIPTION\":\"Module for control and status of PCIe RX operations\","
          "\"VALID-COMMANDS\":[\"GET-STATUS\",\"GET-VOM\"]}"},
         {}},
        {"forcing is no list word", false, {"PCIE-TX", "SET-TXFFE-FORCE", "2", "C0:1"}, "SetPCIeTXFFEForce", 0, {},
         {"{\"DESCRIPTION\":\"Module for control and status of PCIe TX operations\","
          "\"VALID-COMMANDS\":[\"GET-STATUS\"]}"},
         {}},
        // The 100-gigabit family has no receive help; the text names the
        // operation.
        {"no receive help", true, {"PCIE-RX", "GET-EYE", "-H"}, "getHelp", 1, {{"getHelp", {"PCIE-RX GET-EYE"}}}, {},
         {"SNIVA PCIE-RX GET-EYE failed. Invalid input parameters. Use -H for help."}},
        {"transmit help", true, {"PCIE-TX", "GET-STATUS", "-H"}, "getHelp", 0, {{"getHelp", {"PCIE-TX GET-STATUS"}}},
         {kLaneText}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedAdapter *adapter = c.onHundred ? hundred : copper;
        adapter->Script(c.operation, c.status, kLaneText);
        // The selector has to name the adapter whose log RunOn clears and copies; otherwise the
        // calls would be looked for on the wrong one.
        LaneOutcome outcome = RunOn(adapter, c.words, c.onHundred ? "1" : nullptr);
        EXPECT_EQ(outcome.calls, c.calls);
        // Compared in compact form: the help objects are the node's own JSON.
        ASSERT_EQ(outcome.answer.results.size(), c.results.size());
        // The loop relies on the equal sizes asserted above, as it indexes both lists.
        for (size_t i = 0; i < c.results.size(); i++)
            EXPECT_EQ(Json(outcome.answer.results[i]), Json(c.results[i]));
        EXPECT_EQ(outcome.answer.errors, c.errors);
    }

    // Default list operations answer with their not-implemented texts.
    AddScripted(17, 2);
    // The third adapter has nothing scripted, so each read falls back to its default answer. The
    // text is put together from the group and operation words of the row.
    for (const LaneWordList &words : {LaneWordList{"PCIE-RX", "GET-STATUS"}, LaneWordList{"PCIE-RX", "GET-VOM"},
                                      LaneWordList{"PCIE-TX", "GET-STATUS"}}) {
        TreeAnswer answer = RunTree(words, "2");
        EXPECT_EQ(answer.errors, LaneWordList{"SNIVA " + words[0] + " " + words[1] + " not implemented."});
    }
}

// Builds the node class on the adapter of slot 3.
template <class Node> void BuildAndRunOnSlot3(CFunctionInfo *record, const LaneWordList &words)
{
    // The constructor takes a non-const selector, hence the cast on the literal. The record is
    // passed in by the caller and is read after this node is gone.
    Node node("NODE", "node", record, nullptr, const_cast<char *>("3"));
    // The words begin with the operation, not with a group: the node is built directly, so no tree
    // has to find it.
    CommandWords list(words.begin(), words.end());
    node.Execute(list);
}

// Seven pairs of node class and unserved type. The nodes are built by hand, because the question
// is what the class itself does on such a type, whether or not the tree would offer it there.
TEST_F(PcieLoggerLaneTest, NodesBuiltOnSystemTypesTheyDoNotServe)
{
    // The typed nodes refuse a type outside 1, 2, 3 and 14 with the type
    // error; the list nodes stay empty without one. Either way the help
    // object answers and the adapter is not asked.
    struct Case {
        const char *what;
        u32 type;
        // Each instance of the template has the same signature, so one table can hold different
        // node classes as plain function pointers.
        void (*build)(CFunctionInfo *record, const LaneWordList &words);
        bool typeError;
    };
    const Case cases[] = {
        {"typed logger on 4", 4, BuildAndRunOnSlot3<LTSSMLoggerCommand>, true},
        {"typed logger on 16", 16, BuildAndRunOnSlot3<LTSSMLoggerCommand>, true},
        {"typed receive on 15", 15, BuildAndRunOnSlot3<PCIeRxCommand>, true},
        {"typed transmit on 17", 17, BuildAndRunOnSlot3<PCIeTxCommand>, true},
        {"list logger on 17", 17, BuildAndRunOnSlot3<LTSSMLoggerCommandImproved>, false},
        {"list receive on 1", 1, BuildAndRunOnSlot3<PCIeRxCommandImproved>, false},
        {"list transmit on 19", 19, BuildAndRunOnSlot3<PCIeTxCommandImproved>, false},
    };
    ScriptedAdapter *adapter = AddScripted(1);
    // These reads would all succeed with a text if they were called, so a wrongly served
    // GET-STATUS would show both in the results and in the log.
    for (const char *operation : {"LTSSMLoggerGetStatus", "PcieRxGetStatus", "PCIeTxGetStatus",
                                  "PCIeRxGetStatus(list)", "PCIeTxGetStatus(list)", "LTSSMLoggerGetStatus(list)"})
        adapter->Script(operation, 0, kLaneText);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The type must be in place before the node is built, since the constructor takes its
        // words from it.
        adapter->SetSystemType(c.type);
        adapter->calls.clear();
        CFunctionInfo record;
        // GET-STATUS 0 is complete input for a served type, lane included, so a missing parameter
        // cannot be the reason for the help answer.
        c.build(&record, {"GET-STATUS", "0"});
        TreeAnswer answer = Collect(record);
        ASSERT_EQ(answer.results.size(), 1u);
        // The description is the help text given to the constructor, and the empty list shows that
        // no operation was loaded.
        EXPECT_EQ(Json(answer.results[0]), "{\"DESCRIPTION\":\"node\",\"VALID-COMMANDS\":[]}");
        EXPECT_EQ(answer.errors,
                  c.typeError ? LaneWordList{"Unable to identify system type."} : LaneWordList{});
        EXPECT_TRUE(adapter->calls.empty());
    }
}

// Builds the node on the adapter of slot 3, takes the adapter object away
// from its node, then runs the words: the handlers meet no adapter.
template <class Node> TreeAnswer RunWithoutAdapter(ActiveAdapterNode *slot, const LaneWordList &words);

// A node can be built while its slot holds an adapter and run when the slot holds none. Every
// handler must then record its own error instead of calling through the null pointer, and the
// texts differ by operation and node style.
TEST_F(PcieLoggerLaneTest, HandlersThatMeetNoAdapter)
{
    // Each operation checks in its own order: forcing coefficients counts its
    // words before it looks for the adapter, enabling the forced mode looks
    // first.
    struct Case {
        const char *what;
        u32 type;  // the system type the node is built on
        // Picks the node class, in the form of a template instance, as the test goes through one
        // table for five classes.
        TreeAnswer (*run)(ActiveAdapterNode *slot, const LaneWordList &words);
        LaneWordList words;  // the group word first
        const char *error;
    };
    // Forcing without words reports the missing parameters even with no adapter, because it counts
    // first. Enabling without words reports the unsupported adapter, although with an adapter the
    // same input gives "Parameter(s) missing". The logger and list-style nodes use their usual
    // not-implemented texts.
    const Case cases[] = {
        {"force, no words", 1, RunWithoutAdapter<PCIeTxCommand>, {"PCIE-TX", "SET-TXFFE-FORCE"},
         "SNIVA PCIE-TX SET-TXFFE-FORCE command is missing input parameters. At least 2 parameters are necessary."},
        {"force", 1, RunWithoutAdapter<PCIeTxCommand>, {"PCIE-TX", "SET-TXFFE-FORCE", "2", "C0:1"},
         "Unsupported Adapter. SNIVA PCIE-TX SET-TXFFE-FORCE command not implemented."},
        {"enable, no words", 1, RunWithoutAdapter<PCIeTxCommand>, {"PCIE-TX", "ENABLE-TXFFE-FORCE"},
         "Unsupported Adapter."},
        {"transmit status, no words", 1, RunWithoutAdapter<PCIeTxCommand>, {"PCIE-TX", "GET-STATUS"},
         "Unsupported Adapter. SNIVA PCIE-TX GET-STATUS command not implemented."},
        {"receive VOM", 1, RunWithoutAdapter<PCIeRxCommand>, {"PCIE-RX", "GET-VOM", "L:1"},
         "Unsupported Adapter. SNIVA PCIE-RX GET-VOM command not implemented."},
        {"typed logger", 1, RunWithoutAdapter<LTSSMLoggerCommand>, {"LTSSM-LOGGER", "GET-STATUS"},
         "SNIVA LTSSM-LOGGER GET-STATUS command not implemented."},
        {"list logger", 16, RunWithoutAdapter<LTSSMLoggerCommandImproved>, {"LTSSM-LOGGER", "CLEAR-LOG"},
         "SNIVA LTSSM-LOGGER CLEAR-LOG not implemented."},
        {"list receive", 16, RunWithoutAdapter<PCIeRxCommandImproved>, {"PCIE-RX", "GET-EYE"},
         "SNIVA PCIE-RX GET-EYE not implemented."},
    };
    AddScripted(16);
    // This must be the slot that selector 3 names in RunWithoutAdapter; emptying another one would
    // leave the node its adapter.
    ActiveAdapterNode *slot = adapterList->FindAdapter(kGigabitSlot);
    // The slot holds a base class pointer; the cast down is valid because AddScripted put a
    // ScriptedAdapter there.
    ScriptedAdapter *adapter = static_cast<ScriptedAdapter *>(slot->adapter);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Set while the adapter is still in its slot, so that the node built in the run loads the
        // operations the row asks for.
        adapter->SetSystemType(c.type);
        adapter->calls.clear();
        TreeAnswer answer = c.run(slot, c.words);
        EXPECT_TRUE(answer.results.empty());
        EXPECT_EQ(answer.errors, LaneWordList{c.error});
        // The adapter object still exists during the run, so a handler that had kept its own
        // pointer would leave a call in this log.
        EXPECT_TRUE(adapter->calls.empty());
        // The next row builds its node on the same slot, so the adapter must be back in place
        // after each run.
        EXPECT_EQ(slot->adapter, adapter);
    }
}

// Construction comes first, removal second and the run third. With the adapter gone before
// construction the node could not load its operations by system type, and the handlers under test
// would not be reached.
template <class Node> TreeAnswer RunWithoutAdapter(ActiveAdapterNode *slot, const LaneWordList &words)
{
    // Declared outside the inner block, so it outlives the node that writes to it and can be read
    // after the node's destruction.
    CFunctionInfo record;
    {
        Node node(words.front(), "node", &record, nullptr, const_cast<char *>("3"));
        CAdapter *kept = slot->adapter;
        // Only the pointer in the slot is cleared; the adapter object stays alive, and kept is the
        // way back to it.
        slot->adapter = nullptr;
        // The first word named the node, so the list starts at the second. The words must
        // therefore hold at least the group.
        CommandWords list(std::next(words.begin()), words.end());
        node.Execute(list);
        // Put back before the block ends, so the node's destructor and the later cleanup find the
        // slot as it was.
        slot->adapter = kept;
    }
    TreeAnswer answer;
    answer.results.assign(record.valueTexts.begin(), record.valueTexts.end());
    answer.errors.assign(record.errors.begin(), record.errors.end());
    return answer;
}

// The check goes through the interpreter, from ADD to the printed answer, with the simulated
// function in place of a scripted adapter. Three groups are tried, and all must give the same
// output.
TEST_F(PcieLoggerLaneTest, TypeWithoutThePcieGroup)
{
    // The simulated gigabit function, opened as ADD opens it, has system
    // type 0: no LTSSM-LOGGER, PCIE-RX or PCIE-TX node; the root's empty list
    // and the type error.
    ASSERT_NE(Run("ADD " + std::to_string(kGigabitSlot)).find("Added To Active List"), std::string::npos);
    // The rest depends on this type, so a change of the simulated function stops the test here and
    // not with a puzzling text mismatch below.
    ASSERT_EQ(Open(kGigabitSlot)->getSystemType(), 0u);
    // The answer has two parts: the list object, which is empty and keeps its own line layout, and
    // then the recorded error with its prefix. The comparison is exact, including tabs and line
    // ends.
    const std::string answer =
        "{\r\n    \"VALID-COMMANDS\":\r\n\t[\r\n\t]\r\n}\r\nError: Unable to identify system type.\r\n";
    for (const char *line :
         {"SNIVA PCIE-RX GET-STATUS 0", "SNIVA PCIE-TX GET-STATUS 0", "SNIVA LTSSM-LOGGER GET-STATUS"})
        EXPECT_EQ(Run(line), answer) << line;
}

} // namespace
