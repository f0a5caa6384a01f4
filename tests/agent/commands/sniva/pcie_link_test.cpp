// The PCIe link nodes on scripted adapters: the words per system type, the
// typed PCIE-LINK operations with their argument checks, texts and the
// LTSSM name lists, PCIE-SUMMARY, PCIE-DEVICE with its counter pairs, and
// the list-style PCIE-LINK with its second error line.
#include <gtest/gtest.h>

#include "node_words.h"
#include "pcie_rxtx_commands.h"
#include "sniva_test_support.h"
#include "zel_status.h"

namespace {

using namespace zkt::test;

// The text carries its own line breaks and indentation, and the tests compare it unparsed, so a
// node that reformatted or rebuilt the adapter's JSON would fail. It also stands in for help text
// where a help request is scripted.
const char kLinkReport[] = "{\r\n    \"LinkUp\":\"TRUE\"\r\n}";

// Most tests here are tables of words, expected adapter call and error texts; the fixture adds the
// one driver that runs a table row through several statuses. The adapter log and the recorded
// answer are checked together, so a right text with a wrong call still fails.
class PcieLinkTest : public SnivaTest {
protected:
    // Runs the group's words on the adapter with each status of outcomes
    // scripted for the call's operation; checks the call, the result and
    // the one error.
    void CheckOutcomes(ScriptedAdapter *adapter, const Words &words, const ScriptedCall &call, bool reading,
                       const std::vector<std::pair<u32, Words>> &outcomes)
    {
        for (const auto &[status, errors] : outcomes) {
            std::string trace;
            for (const std::string &word : words)
                trace += word + " ";
            // The trace holds the typed words and the status number, since one row runs several
            // times and a bare mismatch would not tell which status caused it.
            SCOPED_TRACE(trace + "status " + std::to_string(status));
            // The log keeps growing across runs, and the check below compares all of it, so the
            // calls of the previous status must go first.
            adapter->calls.clear();
            // The report text is scripted for failing statuses and for operations that only set
            // something too. An empty result list below therefore shows that the node dropped a
            // text it was given, not that there was none.
            adapter->Script(call.operation, status, kLinkReport);
            const TreeAnswer answer = RunTree(words);
            // Comparing the whole log demands exactly one call with exactly these arguments; a
            // repeated call or an extra argument fails as surely as a missing one.
            EXPECT_EQ(adapter->calls, std::vector<ScriptedCall>{call});
            // The condition groups as (status == 0 && reading). GET-STATUS with status 0 expects
            // the report, GET-STATUS with status 1 expects nothing, and RETRAIN with status 0
            // expects nothing, because success of a setting is silent.
            EXPECT_EQ(answer.results, status == 0 && reading ? Words{kLinkReport} : Words{});
            EXPECT_EQ(answer.errors, errors);
        }
    }
};

// One adapter is retyped from 0 to 19 and four node classes are built anew at each step. Their
// words are read straight after construction, before any operation runs, so this pins what the
// constructor makes of the system type.
TEST_F(PcieLinkTest, WordsPerSystemType)
{
    // The vectors are compared element by element, so order counts: the nodes list their words
    // alphabetically, and a new operation belongs at its sorted place in these lists.
    const Words typedLink = {"CLEAR-FRAMING-ERRORS", "CLEAR-LTSSM-ERRORS", "GET-ALL-EXIT-ARCS", "GET-ALL-MAIN-STATES",
                             "GET-ALL-SUB-STATES", "GET-FRAMING-ERRORS", "GET-LTSSM-ERRORS", "GET-STATUS",
                             "LINK-DISABLE", "PERFORM-EQ", "PM-ENABLE", "RESET-ADVERTIZED-CAPABILITY", "RETRAIN",
                             "SECONDARY-BUS-RESET", "SET-ADVERTIZED-CAPABILITY", "SET-ASPM-STATE",
                             "SET-CURRENT-SPEED", "SET-LINK-WIDTH"};
    const Words summary = {"CLEAR-ELASTIC-BUFFER", "GET-STATUS"};
    const Words device = {"CONFIGURE-COUNTERS", "GET-STATUS", "RESET-COUNTERS", "START-COUNTERS", "STOP-COUNTERS"};
    const Words copperLink = {"CLEAR-AER-ERRORS", "DISABLE-LB-ERROR-COUNT", "GET-STATUS", "RETRAIN",
                              "SET-ASPM-STATE", "SET-LINK-SPEED", "SET-LINK-WIDTH"};
    // Type 16 has the seven words of type 17 plus CLEAR and PERFORM-EQ; those two are the words
    // tried on type 17 after the loop.
    const Words controllerLink = {"CLEAR", "CLEAR-AER-ERRORS", "DISABLE-LB-ERROR-COUNT", "GET-STATUS", "PERFORM-EQ",
                                  "RETRAIN", "SET-ASPM-STATE", "SET-LINK-SPEED", "SET-LINK-WIDTH"};
    const Words noType = {"Unable to identify system type."};

    ScriptedAdapter *adapter = AddScripted(0);
    for (u32 type = 0; type <= 19; type++) {
        SCOPED_TRACE("type " + std::to_string(type));
        // The type has to be set before the LoadNode calls below, because each of them builds a
        // fresh node that reads it.
        adapter->SetSystemType(type);
        // These four types share the typed nodes. Types 16 and 17 do not count as typed here,
        // although the list-style link node serves them.
        const bool typed = type == 1 || type == 2 || type == 3 || type == 14;
        const NodeLoad link = LoadNode<PCIeLinkCommand>();
        EXPECT_EQ(link.operations, typed ? typedLink : Words{});
        // The typed link node records the type error on types 16 and 17 as well, for example,
        // since it knows only its own four types.
        EXPECT_EQ(link.errors, typed ? Words{} : noType);
        EXPECT_EQ(LoadNode<PCIeSummaryCommand>().operations, typed ? summary : Words{});
        EXPECT_EQ(LoadNode<PCIeDeviceCommand>().operations, typed ? device : Words{});
        const NodeLoad list = LoadNode<PCIeLinkCommandImproved>();
        // The conditionals chain: 16 expects nine words, 17 expects seven, and the other types, 1
        // and 14 among them, expect none.
        EXPECT_EQ(list.operations, type == 16 ? controllerLink : type == 17 ? copperLink : Words{});
        // Unlike the typed node, the list-style node stays silent on a type it does not serve; it
        // just has no words.
        EXPECT_TRUE(list.errors.empty());
    }
    // Type 17 has no PERFORM-EQ or CLEAR: the help object, no error, no call.
    adapter->SetSystemType(17);
    adapter->calls.clear();
    for (const char *word : {"PERFORM-EQ", "CLEAR"}) {
        // Both words are real operations on type 16, so this shows that the word set depends on
        // the type: on type 17 they are unknown words and get the help object.
        const TreeAnswer answer = RunTree({"PCIE-LINK", word, "GEN3"});
        // This must stop the test on failure, because the next line indexes the first result.
        ASSERT_EQ(answer.results.size(), 1u);
        // A position of 0 means that the compacted JSON starts with this text, so the check covers
        // the beginning of the description and leaves the rest open.
        EXPECT_EQ(Json(answer.results[0]).find("{\"DESCRIPTION\":\"Module for control and status of PCIe link"), 0u);
        EXPECT_TRUE(answer.errors.empty());
    }
    EXPECT_TRUE(adapter->calls.empty());
    Run("DEL");
    // Selector 9 names no adapter. Both node styles then record this one error, and the typed
    // device node does not add the type error to it.
    EXPECT_EQ(LoadNode<PCIeLinkCommandImproved>("9").errors, Words{"Unsupported Adapter."});
    EXPECT_EQ(LoadNode<PCIeDeviceCommand>("9").errors, Words{"Unsupported Adapter."});
}

// Fifteen of the eighteen typed words run here with four statuses each, sixty runs in all. The
// three GET-ALL words are left to the name list test, because their results are built by the node
// and not passed through.
TEST_F(PcieLinkTest, TypedLinkOperationsAndTheirTexts)
{
    // The three texts are spelled out per row because they follow no single pattern: some begin
    // with SNIVA and some with PCIE-LINK, and RETRAIN has the same text for a refused and a failed
    // call.
    struct Case {
        Words words;  // after "PCIE-LINK"
        // These are the arguments after the node's own translation, which may differ from the
        // typed words: RESET-ADVERTIZED-CAPABILITY 2.5 arrives as SetAdvertizedCapability with 2.5
        // and FALSE.
        ScriptedCall call;
        // True for the operations whose adapter text becomes a result on status 0.
        bool reading;
        const char *notImplemented;
        const char *invalid;
        const char *failed;
    };
    // Surplus words such as X after GET-STATUS or NOW after RETRAIN are dropped before the call.
    // The SET and RESET forms of the advertised capability share one adapter operation and differ
    // in its second argument. SET-LINK-WIDTH X4 is passed on as 0, not refused by the node.
    const Case cases[] = {
        {{"GET-STATUS", "X"}, {"PCIeLinkGetStatus", {}}, true, "SNIVA PCIE-LINK GET-STATUS command not implemented.",
         "SNIVA PCIE-LINK GET-STATUS command failed. Invalid input.", "SNIVA PCIE-LINK GET-STATUS command failed."},
        {{"RETRAIN", "NOW"}, {"RetrainPCIELink", {}}, false, "SNIVA PCIE-LINK RETRAIN command not implemented.",
         "SNIVA PCIE-LINK RETRAIN command failed.", "SNIVA PCIE-LINK RETRAIN command failed."},
        {{"SET-CURRENT-SPEED", "8.0", "X"}, {"SetCurrentPCIeLinkSpeed", {"8.0"}}, false,
         "SNIVA PCIE-LINK SET-CURRENT-SPEED command not implemented.",
         "SNIVA PCIE-LINK SET-CURRENT-SPEED command failed. Invalid input.",
         "SNIVA PCIE-LINK SET-CURRENT-SPEED command failed."},
        {{"SET-ADVERTIZED-CAPABILITY", "5.0"}, {"SetAdvertizedCapability", {"5.0", "TRUE"}}, false,
         "SNIVA PCIE-LINK SET-ADVERTIZED-CAPABILITY command not implemented.",
         "SNIVA PCIE-LINK SET-ADVERTIZED-CAPABILITY command failed. Invalid input.",
         "SNIVA PCIE-LINK SET-ADVERTIZED-CAPABILITY command failed."},
        {{"RESET-ADVERTIZED-CAPABILITY", "2.5"}, {"SetAdvertizedCapability", {"2.5", "FALSE"}}, false,
         "SNIVA PCIE-LINK RESET-ADVERTIZED-CAPABILITY command not implemented.",
         "SNIVA PCIE-LINK RESET-ADVERTIZED-CAPABILITY command failed. Invalid input.",
         "SNIVA PCIE-LINK RESET-ADVERTIZED-CAPABILITY command failed."},
        {{"SET-LINK-WIDTH", "X4"}, {"SetPCIeLinkWidth", {"0"}}, false,
         "SNIVA PCIE-LINK SET-LINK-WIDTH command not implemented.",
         "SNIVA PCIE-LINK SET-LINK-WIDTH command failed. Invalid input.",
         "SNIVA PCIE-LINK SET-LINK-WIDTH command failed."},
        {{"SECONDARY-BUS-RESET"}, {"PcieSecondaryBusReset", {}}, false,
         "PCIE-LINK SECONDARY-BUS-RESET command not implemented.",
         "PCIE-LINK SECONDARY-BUS-RESET command failed. Unable to locate parent bridge.",
         "PCIE-LINK SECONDARY-BUS-RESET command failed."},
        {{"LINK-DISABLE", "TRUE"}, {"PcieLinkDisable", {"TRUE"}}, false,
         "PCIE-LINK LINK-DISABLE command not implemented.",
         "PCIE-LINK LINK-DISABLE failed. Missing or invalid parameters.", "PCIE-LINK LINK-DISABLE command failed."},
        {{"PERFORM-EQ"}, {"PciePerformEq", {}}, false, "PCIE-LINK PERFORM-EQ command not implemented.",
         "PCIE-LINK PERFORM-EQ command failed. Config space access issues.", "PCIE-LINK PERFORM-EQ command failed."},
        {{"SET-ASPM-STATE", "L1"}, {"SetASPMState", {"L1"}}, false, "PCIE-LINK SET-ASPM-STATE command not implemented.",
         "PCIE-LINK SET-ASPM-STATE command failed. Missing or invalid inputs.",
         "PCIE-LINK SET-ASPM-STATE command failed."},
        {{"PM-ENABLE", "FALSE"}, {"PMEnable", {"FALSE"}}, false, "PCIE-LINK PM-ENABLE command not implemented.",
         "PCIE-LINK PM-ENABLE command failed. Missing or invalid inputs.", "PCIE-LINK PM-ENABLE command failed."},
        {{"GET-FRAMING-ERRORS"}, {"GetFramingErrors", {}}, true,
         "SNIVA PCIE-LINK GET-FRAMING-ERRORS command not implemented.",
         "SNIVA PCIE-LINK GET-FRAMING-ERRORS command failed. Invalid input.",
         "SNIVA PCIE-LINK GET-FRAMING-ERRORS command failed."},
        {{"GET-LTSSM-ERRORS"}, {"GetLTSSMErrors", {}}, true, "SNIVA PCIE-LINK GET-LTSSM-ERRORS command not implemented.",
         "SNIVA PCIE-LINK GET-LTSSM-ERRORS command failed. Invalid input.",
         "SNIVA PCIE-LINK GET-LTSSM-ERRORS command failed."},
        {{"CLEAR-FRAMING-ERRORS"}, {"ClearFramingErrors", {}}, false,
         "SNIVA PCIE-LINK CLEAR-FRAMING-ERRORS command not implemented.",
         "SNIVA PCIE-LINK CLEAR-FRAMING-ERRORS command failed. Invalid input.",
         "SNIVA PCIE-LINK CLEAR-FRAMING-ERRORS command failed."},
        {{"CLEAR-LTSSM-ERRORS"}, {"ClearLTSSMErrors", {}}, false,
         "SNIVA PCIE-LINK CLEAR-LTSSM-ERRORS command not implemented.",
         "SNIVA PCIE-LINK CLEAR-LTSSM-ERRORS command failed. Invalid input.",
         "SNIVA PCIE-LINK CLEAR-LTSSM-ERRORS command failed."},
    };
    ScriptedAdapter *adapter = AddScripted(14);
    for (const Case &c : cases) {
        Words words = {"PCIE-LINK"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        // Status 0 expects no error, 1 the invalid-input text and ZEL_NOT_IMPLEMENTED its own; the
        // timeout status is the sample for the remaining failures, which share the general text.
        CheckOutcomes(adapter, words, c.call, c.reading,
                      {{0, {}},
                       {ZEL_NOT_IMPLEMENTED, {c.notImplemented}},
                       {1, {c.invalid}},
                       {ZEL_TIMEOUT_ERROR, {c.failed}}});
    }
}

// Each row of the first table must end in the node: one error, no result and an empty adapter log.
// The later parts show the opposite case, where a doubtful value is passed on, and two selector
// words.
TEST_F(PcieLinkTest, TypedLinkArgumentsAreCheckedBeforeTheAdapter)
{
    struct Case {
        Words words;
        const char *error;
    };
    // Flags are compared as whole words, so TRUEX is refused just like YES. The text for a bad
    // flag equals the one used when the adapter itself answers 1, so only the empty call log tells
    // the two apart.
    const Case cases[] = {
        {{"SET-CURRENT-SPEED"}, "SNIVA PCIE-LINK SET-CURRENT-SPEED command is missing a parameter."},
        {{"SET-ADVERTIZED-CAPABILITY"}, "SNIVA PCIE-LINK SET-ADVERTIZED-CAPABILITY command is missing a parameter."},
        {{"RESET-ADVERTIZED-CAPABILITY"},
         "SNIVA PCIE-LINK RESET-ADVERTIZED-CAPABILITY command is missing a parameter."},
        {{"GET-ALL-SUB-STATES"}, "SNIVA PCIE-LINK GET-ALL-SUB-STATES command is missing a parameter."},
        {{"GET-ALL-EXIT-ARCS"}, "PCIE-LINK GET-ALL-EXIT-ARCS command is missing a parameter."},
        {{"SET-LINK-WIDTH"}, "SNIVA PCIE-LINK SET-LINK-WIDTH command is missing a parameter."},
        {{"LINK-DISABLE"}, "PCIE-LINK LINK-DISABLE command failed. Parameter Missing."},
        {{"LINK-DISABLE", "YES"}, "PCIE-LINK LINK-DISABLE failed. Missing or invalid parameters."},
        {{"LINK-DISABLE", "TRUEX"}, "PCIE-LINK LINK-DISABLE failed. Missing or invalid parameters."},
        {{"SET-ASPM-STATE"}, "PCIE-LINK SET-ASPM-STATE command failed. Parameter Missing."},
        {{"PM-ENABLE"}, "PCIE-LINK PM-ENABLE command failed. Parameter Missing."},
        {{"PM-ENABLE", "ON"}, "PCIE-LINK PM-ENABLE command failed. Missing or invalid inputs."},
        // An option after the operation is a selector, so nothing is left.
        {{"SET-ASPM-STATE", "L:2"}, "PCIE-LINK SET-ASPM-STATE command failed. Parameter Missing."},
    };
    ScriptedAdapter *adapter = AddScripted(1);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.error);
        adapter->calls.clear();
        Words words = {"PCIE-LINK"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        const TreeAnswer answer = RunTree(words);
        EXPECT_EQ(answer.errors, Words{c.error});
        EXPECT_TRUE(answer.results.empty());
        // The error text alone would not prove the order of the checks; an empty log does.
        EXPECT_TRUE(adapter->calls.empty());
    }

    // SET-LINK-WIDTH reads its word as a decimal number cut to 32 bits.
    const std::pair<const char *, const char *> widths[] = {
        {"4", "4"}, {"X4", "0"}, {"-1", "4294967295"}, {"8LANES", "8"}, {"+2", "2"}, {"4294967297", "1"}};
    // X4 has no leading digits and gives 0, 8LANES stops at the L and gives 8, -1 wraps to
    // 4294967295, and 4294967297 is 2^32 + 1, of which the low 32 bits are 1. The node refuses
    // none of them; judging the width is left to the adapter.
    for (const auto &[word, width] : widths) {
        adapter->calls.clear();
        adapter->Script("SetPCIeLinkWidth", 0);
        EXPECT_TRUE(RunTree({"PCIE-LINK", "SET-LINK-WIDTH", word}).errors.empty());
        EXPECT_EQ(adapter->calls, (std::vector<ScriptedCall>{{"SetPCIeLinkWidth", {width}}})) << word;
    }

    // A PHY that the adapter does not have ends the call before the status is read.
    adapter->calls.clear();
    const TreeAnswer missing = RunTree({"PCIE-LINK", "GET-STATUS", "PHY:X"});
    // This error goes straight to the output and is not recorded with the node's errors, so it has
    // to be looked for in the direct text.
    EXPECT_EQ(missing.direct, "Error: Invalid PHY NAME.\r\n");
    EXPECT_TRUE(missing.results.empty());
    // Only the status read is counted, so calls that the search for the PHY may log do not matter
    // here.
    EXPECT_EQ(adapter->Count("PCIeLinkGetStatus"), 0u);
    // An "L:" word only stores the lane text.
    adapter->Script("RetrainPCIELink", 0);
    EXPECT_TRUE(RunTree({"PCIE-LINK", "RETRAIN", "L:3"}).errors.empty());
    // The lane word is taken away as a selector and leaves its value on the adapter; RETRAIN still
    // runs, once, without it.
    EXPECT_EQ(adapter->laneArgument, "3");
    EXPECT_EQ(adapter->Count("RetrainPCIELink"), 1u);
}

// The adapter answers with names separated by spaces, and the node turns them into a JSON array
// under one key. The test covers that conversion, the choice of the key and the error texts, which
// differ among the three lists.
TEST_F(PcieLinkTest, LtssmNameLists)
{
    ScriptedAdapter *adapter = AddScripted(3);
    adapter->Script("GetPCIeLTSSMAllMainStates", 0, "DETECT POLLING CONFIG");
    const TreeAnswer main = RunTree({"PCIE-LINK", "GET-ALL-MAIN-STATES", "EXTRA"});
    ASSERT_EQ(main.results.size(), 1u);
    // The main states have a fixed key, since the operation takes no name; the word EXTRA leaves
    // no mark in the answer.
    EXPECT_EQ(Json(main.results[0]), "{\"LTSSM-Main-States\":[\"DETECT\",\"POLLING\",\"CONFIG\"]}");
    adapter->Script("GetPCIeLTSSMAllMainStates", 0, "");
    // An empty text must give an empty array, not an array holding one empty name. The at(0) call
    // throws if there is no result, so a missing answer fails the test instead of reading past the
    // end.
    EXPECT_EQ(Json(RunTree({"PCIE-LINK", "GET-ALL-MAIN-STATES"}).results.at(0)), "{\"LTSSM-Main-States\":[]}");

    // The key is the name as typed.
    adapter->Script("GetPCIeLTSSMAllSubStates", 0, "DET_QUIET_RST DET_QUIET");
    const TreeAnswer sub = RunTree({"PCIE-LINK", "GET-ALL-SUB-STATES", "DETECT"});
    EXPECT_EQ(Json(sub.results.at(0)), "{\"DETECT\":[\"DET_QUIET_RST\",\"DET_QUIET\"]}");
    // The log is not cleared in this part of the test, so the call just made is its last entry.
    EXPECT_EQ(adapter->calls.back(), (ScriptedCall{"GetPCIeLTSSMAllSubStates", {"DETECT"}}));
    adapter->Script("GetPCIeLTSSMAllExitArcs", 0, "RLCK_G1 RLCK_G3");
    EXPECT_EQ(Json(RunTree({"PCIE-LINK", "GET-ALL-EXIT-ARCS", "REC_COMPLETE"}).results.at(0)),
              "{\"REC_COMPLETE\":[\"RLCK_G1\",\"RLCK_G3\"]}");

    // Failures: the sub-states follow the usual texts, the exit arcs their own.
    CheckOutcomes(adapter, {"PCIE-LINK", "GET-ALL-SUB-STATES", "NOSUCH"}, {"GetPCIeLTSSMAllSubStates", {"NOSUCH"}},
                  true,
                  {{1, {"SNIVA PCIE-LINK GET-ALL-SUB-STATES command failed. Invalid input."}},
                   {ZEL_NOT_IMPLEMENTED, {"SNIVA PCIE-LINK GET-ALL-SUB-STATES command not implemented."}}});
    // The exit arcs answer a timeout with the not-implemented text; only status 1 has a text of
    // its own. The sub-states above keep the two apart.
    CheckOutcomes(adapter, {"PCIE-LINK", "GET-ALL-EXIT-ARCS", "NOSUCH"}, {"GetPCIeLTSSMAllExitArcs", {"NOSUCH"}},
                  true,
                  {{1, {"PCIE-LINK GET-ALL-EXIT-ARCS failed. Invalid Sub State."}},
                   {ZEL_NOT_IMPLEMENTED, {"Unsupported Adapter. PCIE-LINK GET-ALL-EXIT-ARCS not implemented."}},
                   {ZEL_TIMEOUT_ERROR, {"Unsupported Adapter. PCIE-LINK GET-ALL-EXIT-ARCS not implemented."}}});
    CheckOutcomes(adapter, {"PCIE-LINK", "GET-ALL-MAIN-STATES"}, {"GetPCIeLTSSMAllMainStates", {}}, true,
                  {{ZEL_TIMEOUT_ERROR, {"SNIVA PCIE-LINK GET-ALL-MAIN-STATES command failed."}}});

    // The common adapter has no name lists.
    Run("DEL");
    AddScripted(2);
    // Nothing is scripted on this new adapter, so its default answer leads to the not-implemented
    // text. Going through the interpreter also shows the final form: the prefix "Error: " and a
    // line end around the recorded text.
    EXPECT_EQ(Run("SNIVA PCIE-LINK GET-ALL-EXIT-ARCS REC_COMPLETE"),
              "Error: Unsupported Adapter. PCIE-LINK GET-ALL-EXIT-ARCS not implemented.\r\n");
    // The flag is checked before the adapter is asked, so an adapter without the operation still
    // gives the parameter error.
    EXPECT_EQ(Run("SNIVA PCIE-LINK LINK-DISABLE YES"),
              "Error: PCIE-LINK LINK-DISABLE failed. Missing or invalid parameters.\r\n");
}

// Both operations of the group run through the statuses, then a help request. GET-STATUS has one
// text for status 1 and for the timeout, while CLEAR-ELASTIC-BUFFER marks status 1 as invalid
// input.
TEST_F(PcieLinkTest, SummaryOperations)
{
    ScriptedAdapter *adapter = AddScripted(14);
    CheckOutcomes(adapter, {"PCIE-SUMMARY", "GET-STATUS", "EXTRA"}, {"GetPcieSummaryStatus", {}}, true,
                  {{0, {}},
                   {1, {"SNIVA PCIE-SUMMARY GET-STATUS command failed."}},
                   {ZEL_NOT_IMPLEMENTED, {"SNIVA PCIE-SUMMARY GET-STATUS command not implemented."}},
                   {ZEL_TIMEOUT_ERROR, {"SNIVA PCIE-SUMMARY GET-STATUS command failed."}}});
    // Its texts name the PCIE-LINK group.
    CheckOutcomes(adapter, {"PCIE-SUMMARY", "CLEAR-ELASTIC-BUFFER"}, {"ClearElasticBuffer", {}}, false,
                  {{0, {}},
                   {1, {"SNIVA PCIE-LINK CLEAR-ELASTIC-BUFFER command failed. Invalid input."}},
                   {ZEL_NOT_IMPLEMENTED, {"SNIVA PCIE-LINK CLEAR-ELASTIC-BUFFER command not implemented."}},
                   {ZEL_TIMEOUT_ERROR, {"SNIVA PCIE-LINK CLEAR-ELASTIC-BUFFER command failed."}}});
    // A help request asks the adapter for the group's key.
    adapter->calls.clear();
    adapter->Script("getHelp", 0, kLinkReport);
    // The help word turns the request into a help lookup: the status operation is not called, and
    // the help text comes back as the result, unchanged.
    EXPECT_EQ(RunTree({"PCIE-SUMMARY", "GET-STATUS", "-H"}).results, Words{kLinkReport});
    // The key is the group and the operation joined by a space, without the leading SNIVA and
    // without the help word.
    EXPECT_EQ(adapter->calls, (std::vector<ScriptedCall>{{"getHelp", {"PCIE-SUMMARY GET-STATUS"}}}));
}

// All five device operations run through the same four statuses as the typed link operations. Only
// GET-STATUS returns a text; the counter operations are silent on success.
TEST_F(PcieLinkTest, DeviceOperations)
{
    struct Case {
        Words words;
        ScriptedCall call;
        bool reading;
        const char *notImplemented;
        const char *invalid;
        const char *failed;
    };
    // CONFIGURE-COUNTERS rewrites its words on the way: I:1 reaches the adapter as I=1.
    // RESET-COUNTERS has the same text for status 1 and for other failures, and only the
    // GET-STATUS texts begin with SNIVA.
    const Case cases[] = {
        {{"GET-STATUS", "X"}, {"PCIeDeviceGetStatus", {}}, true, "SNIVA PCIE-DEVICE GET-STATUS command not implemented.",
         "SNIVA PCIE-DEVICE GET-STATUS command failed. Invalid input.", "SNIVA PCIE-DEVICE GET-STATUS command failed."},
        {{"START-COUNTERS"}, {"PCIeDeviceStartCounters", {}}, false, "PCIE-DEVICE START-COUNTERS not implemented.",
         "PCIE-DEVICE START-COUNTERS failed. Invalid input.", "PCIE-DEVICE START-COUNTERS failed."},
        {{"STOP-COUNTERS"}, {"PCIeDeviceStopCounters", {}}, false, "PCIE-DEVICE STOP-COUNTERS not implemented.",
         "PCIE-DEVICE STOP-COUNTERS failed. Invalid input.", "PCIE-DEVICE STOP-COUNTERS failed."},
        {{"RESET-COUNTERS"}, {"PCIeDeviceResetCounters", {}}, false, "PCIE-DEVICE RESET-COUNTERS not implemented.",
         "PCIE-DEVICE RESET-COUNTERS failed.", "PCIE-DEVICE RESET-COUNTERS failed."},
        {{"CONFIGURE-COUNTERS", "I:1", "T:CYCLES"}, {"PCIeDeviceConfigureCounters", {"I=1", "T=CYCLES"}}, false,
         "PCIE-DEVICE CONFIGURE-COUNTERS not implemented.", "PCIE-DEVICE CONFIGURE-COUNTERS failed. Invalid input.",
         "PCIE-DEVICE CONFIGURE-COUNTERS failed."},
    };
    ScriptedAdapter *adapter = AddScripted(1);
    for (const Case &c : cases) {
        Words words = {"PCIE-DEVICE"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        CheckOutcomes(adapter, words, c.call, c.reading,
                      {{0, {}},
                       {ZEL_NOT_IMPLEMENTED, {c.notImplemented}},
                       {1, {c.invalid}},
                       {ZEL_TIMEOUT_ERROR, {c.failed}}});
    }
}

// The words after CONFIGURE-COUNTERS are collected as key and value pairs before the single
// adapter call. The rows pin what happens to repeated keys, extra parts, empty values, the order
// of the pairs and words that are no pair.
TEST_F(PcieLinkTest, CounterPairs)
{
    struct Case {
        Words words;  // after CONFIGURE-COUNTERS
        Words pairs;  // what the adapter got; empty: not called
        const char *error;
    };
    // The first value of a repeated key wins, so I:1 I:2 gives I=1. A third part is dropped, and
    // an empty value is kept as E=. The pairs arrive sorted by key: W, I, E, THRES becomes E, I,
    // THRES, W. An L: word is a lane selector only directly after the operation; later it is an
    // ordinary pair.
    const Case cases[] = {
        {{"I:1", "I:2"}, {"I=1"}, nullptr},
        {{"I:1:X"}, {"I=1"}, nullptr},
        {{"E:"}, {"E="}, nullptr},
        {{"W:64", "I:3", "E:TRUE", "THRES:100"}, {"E=TRUE", "I=3", "THRES=100", "W=64"}, nullptr},
        {{"L:1", "I:0"}, {"I=0"}, nullptr},  // the lane selector comes first
        {{"I:0", "L:1"}, {"I=0", "L=1"}, nullptr},
        {{}, {}, "Parameters missing. PCIE-DEVICE CONFIGURE-COUNTERS expects atleast one parameter."},
        {{"L:1"}, {}, "Parameters missing. PCIE-DEVICE CONFIGURE-COUNTERS expects atleast one parameter."},
        // A word without a value is refused; no value is taken from the next word.
        {{"I"}, {}, "PCIE-DEVICE CONFIGURE-COUNTERS failed. Invalid input."},
        {{"I:1", "THRES", "5"}, {}, "PCIE-DEVICE CONFIGURE-COUNTERS failed. Invalid input."},
    };
    ScriptedAdapter *adapter = AddScripted(14);
    // One scripting serves all rows, as the status is always 0; the errors in the table come from
    // the node.
    adapter->Script("PCIeDeviceConfigureCounters", 0);
    for (const Case &c : cases) {
        Words words = {"PCIE-DEVICE", "CONFIGURE-COUNTERS"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        SCOPED_TRACE(::testing::PrintToString(words));
        adapter->calls.clear();
        const TreeAnswer answer = RunTree(words);
        EXPECT_EQ(answer.errors, c.error ? Words{c.error} : Words{});
        EXPECT_TRUE(answer.results.empty());
        // No pairs stands for no call at all, not for a call with an empty list.
        const std::vector<ScriptedCall> expected =
            c.pairs.empty() ? std::vector<ScriptedCall>{}
                            : std::vector<ScriptedCall>{{"PCIeDeviceConfigureCounters", c.pairs}};
        EXPECT_EQ(adapter->calls, expected);
    }
}

// The list-style node hands its words on without reading them, so most rows show the same words on
// both sides. The second half separates a help request from a setting that merely contains a help
// word.
TEST_F(PcieLinkTest, ListLinkOperations)
{
    struct Case {
        Words words;  // after "PCIE-LINK"
        ScriptedCall call;
        bool reading;
        // Set for the four setting operations: speed, width, ASPM state and the lane error count
        // switch.
        bool secondLine;  // status 1 adds the second error
    };
    // RETRAIN and CLEAR-AER-ERRORS call the adapter without arguments, so A:HOST is lost for
    // RETRAIN. In SET-ASPM-STATE L1 -H the help word does not follow the operation directly and is
    // therefore passed on as an ordinary word.
    const Case cases[] = {
        {{"GET-STATUS", "A:HOST"}, {"PCIeLinkGetStatus", {"A:HOST"}}, true, false},
        {{"SET-LINK-SPEED", "A:HOST", "PD:GEN3"}, {"PCIeLinkSetCurrentSpeed", {"A:HOST", "PD:GEN3"}}, false, true},
        {{"DISABLE-LB-ERROR-COUNT", "TRUE"}, {"PCIeDisableLBErrCnt", {"TRUE"}}, false, true},
        {{"RETRAIN", "A:HOST"}, {"PCIeLinkRetrain", {}}, false, false},
        {{"SET-LINK-WIDTH", "W:4"}, {"PCIeLinkSetCurrentWidth", {"W:4"}}, false, true},
        {{"SET-ASPM-STATE", "L1", "-H"}, {"PCIeLinkSetCurrentASPMState", {"L1", "-H"}}, false, true},
        {{"CLEAR-AER-ERRORS"}, {"PCIeClearAERErrors", {}}, false, false},
        {{"PERFORM-EQ", "GEN4"}, {"PciePerformEqImproved", {"GEN4"}}, false, false},
        {{"CLEAR", "CRC", "PHY"}, {"PCIeClear", {"CRC", "PHY"}}, false, false},
    };
    const char *description = ZelGetStatusCodeDescription(ZEL_TIMEOUT_ERROR);
    // The description is appended to a string below, and appending a null pointer is undefined, so
    // the test has to stop here if the status has no text.
    ASSERT_NE(description, nullptr);
    ScriptedAdapter *adapter = AddScripted(16);
    for (const Case &c : cases) {
        const std::string op = "SNIVA PCIE-LINK " + c.words[0];
        // The texts of this node are regular, so they are built from the operation word; the typed
        // node needs a table for them.
        Words invalid = {op + " failed. Invalid input parameters. Use -H for help."};
        if (c.secondLine)
            invalid.push_back("Invalid input parameters.Use -H for help.");
        Words words = {"PCIE-LINK"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        CheckOutcomes(adapter, words, c.call, c.reading,
                      {{0, {}},
                       {1, invalid},
                       {ZEL_NOT_IMPLEMENTED, {op + " not implemented."}},
                       {ZEL_TIMEOUT_ERROR, {op + " failed. " + description}}});
    }
    // A help word right after the operation asks the adapter's help only.
    adapter->calls.clear();
    adapter->Script("getHelp", 0, kLinkReport);
    EXPECT_EQ(RunTree({"PCIE-LINK", "SET-ASPM-STATE", "-H"}).results, Words{kLinkReport});
    // The log holds the help lookup alone; PCIeLinkSetCurrentASPMState must not appear, because a
    // help request may not change the link.
    EXPECT_EQ(adapter->calls, (std::vector<ScriptedCall>{{"getHelp", {"PCIE-LINK SET-ASPM-STATE"}}}));
    // A help request the adapter's help refuses names the operation it asked
    // for and is not a refused setting: no second line, no ASPM call.
    adapter->calls.clear();
    adapter->Script("getHelp", 1);
    const TreeAnswer refused = RunTree({"PCIE-LINK", "SET-ASPM-STATE", "-H"});
    EXPECT_EQ(adapter->calls, (std::vector<ScriptedCall>{{"getHelp", {"PCIE-LINK SET-ASPM-STATE"}}}));
    // Status 1 on the setting itself would add the second line; here the same status comes from
    // the help lookup, so the list must hold exactly one error.
    EXPECT_EQ(refused.errors,
              Words{"SNIVA PCIE-LINK SET-ASPM-STATE failed. Invalid input parameters. Use -H for help."});
    EXPECT_TRUE(refused.results.empty());

    // Through the interpreter on the common adapter of the copper type.
    Run("DEL");
    AddScripted(17);
    // Nothing is scripted on this adapter, so the default answer of the operation shows as the
    // not-implemented text.
    EXPECT_EQ(Run("SNIVA PCIE-LINK RETRAIN"), "Error: SNIVA PCIE-LINK RETRAIN not implemented.\r\n");
}

} // namespace
