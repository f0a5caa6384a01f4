// The TX nodes on scripted adapters: the operations per system type, the
// forced-coefficient words and the record they fill, the word counts and
// texts of the other typed operations, the pattern list as JSON, and the
// list operations with their labels.
#include <gtest/gtest.h>

#include "pcie_rxtx_commands.h"
#include "scripted_group_test.h"
#include "zel_status.h"

namespace {

using namespace zkt::test;

// Compared as raw text wherever a reading operation or a help request succeeds, so the nodes must
// pass it on unchanged.
const char kTxReport[] = "{\r\n    \"INVERT-POLARITY\":false\r\n}";

class TxCommandTest : public ScriptedGroupTest {
protected:
    // Runs one TX command after scripting the given operation with a status and kTxReport. With a
    // null operation the adapter keeps the scripts it already has. Successive runs find just their
    // own calls in the log; code that uses RunTree directly has to clear the log itself.
    TreeAnswer RunTx(ScriptedAdapter *adapter, const Words &words, const char *operation = nullptr, u32 status = 0)
    {
        return RunGroup("TX", adapter, words, operation, status, kTxReport);
    }
};

// Loads both TX nodes for types 0 to 19, then types words that the current type lacks.
TEST_F(TxCommandTest, OperationsPerSystemType)
{
    // The words common to the typed types. The full list adds ENABLE-TXFFE-FORCE,
    // GET-VALID-PATTERNS, SET-FORCE-MODE and SET-TXFFE-INITIAL; the third list adds SET-DFX-MODE.
    const Words small = {"GET-STATUS", "INVERT-POLARITY", "SET-PATTERN", "SET-TXFFE-FORCE"};
    const Words full = {"ENABLE-TXFFE-FORCE", "GET-STATUS", "GET-VALID-PATTERNS", "INVERT-POLARITY",
                        "SET-FORCE-MODE",     "SET-PATTERN", "SET-TXFFE-FORCE",    "SET-TXFFE-INITIAL"};
    const Words dfx = {"GET-STATUS", "INVERT-POLARITY", "SET-DFX-MODE", "SET-PATTERN", "SET-TXFFE-FORCE"};
    // Types that the typed node accepts. No type is in both maps, and types 0 and 14 are in
    // neither, so there the typed node reports the type and the list node offers nothing.
    const std::map<u32, Words> typed = {{1, full},  {2, full},  {3, full},  {4, small},  {5, small},
                                        {6, dfx},   {7, dfx},   {8, dfx},   {9, dfx},    {10, small},
                                        {11, small}, {12, small}, {13, small}, {15, full}};
    const Words controller = {"ENABLE-SERDES", "GET-STATUS", "SET-PATTERN", "SET-TXFFE-FORCE"};
    const std::map<u32, Words> list = {
        {16, controller},
        {17, {"GET-STATUS", "SET-IEEE-TEST-MODE", "SET-PATTERN", "SET-TXFFE-FORCE"}},
        {18, {"SET-PATTERN"}},
        {19, controller},
    };
    ScriptedAdapter *adapter = AddScripted(0);
    for (u32 type = 0; type <= 19; type++) {
        SCOPED_TRACE("type " + std::to_string(type));
        // Comes before both loads, since a node picks its words from the type at that moment.
        adapter->SetSystemType(type);
        const NodeLoad load = LoadNode<TxCommand>();
        const bool accepted = typed.count(type) != 0;
        // The count is tested first because at() throws for a missing key; the conditional
        // evaluates just the branch it picks.
        EXPECT_EQ(load.operations, accepted ? typed.at(type) : Words{});
        EXPECT_EQ(load.errors, accepted ? Words{} : Words{"Unable to identify system type."});
        const NodeLoad listLoad = LoadNode<TxCommandImproved>();
        EXPECT_EQ(listLoad.operations, list.count(type) ? list.at(type) : Words{});
        // The list node stays silent on a type it does not serve, for instance type 4, where it
        // has no words at all.
        EXPECT_TRUE(listLoad.errors.empty());
    }
    // Words that the type does not offer answer with the help object only.
    const struct {
        u32 type;
        Words words;
    } absent[] = {{4, {"SET-FORCE-MODE", "0", "TRUE"}},
                  {6, {"GET-VALID-PATTERNS"}},
                  {18, {"GET-STATUS", "0"}},
                  {16, {"INVERT-POLARITY", "0", "TRUE"}}};
    for (const auto &a : absent) {
        SCOPED_TRACE(a.words[0]);
        // The same adapter is switched from type to type; the command tree has to choose its node
        // and words anew for it.
        adapter->SetSystemType(a.type);
        const TreeAnswer answer = RunTx(adapter, a.words);
        ASSERT_EQ(answer.results.size(), 1u);
        // Position 0 means the help object starts with this text. Its remainder is not compared,
        // so the rows can share the check although their types offer different words.
        EXPECT_EQ(Json(answer.results[0]).find("{\"DESCRIPTION\":\"Gives information for Corvane Ethernet Lumivor TX"),
                  0u);
        EXPECT_TRUE(answer.errors.empty());
        // The help object for an unknown word is built without asking the adapter.
        EXPECT_TRUE(adapter->calls.empty());
    }
    Run("DEL");
    EXPECT_EQ(LoadNode<TxCommand>("9").errors, Words{"Unsupported Adapter."});
    EXPECT_EQ(LoadNode<TxCommandImproved>("9").errors, Words{"Unsupported Adapter."});
}

// Feeds parameter words to SET-TXFFE-FORCE and compares the record that reaches the adapter, or
// checks that a bad word stops the call.
TEST_F(TxCommandTest, ForcedCoefficientWordsFillTheRecord)
{
    // One text covers all the refused rows; it does not tell which word was at fault.
    const char *refused = "TX SET-TXFFE-FORCE failed. Missing or invalid input.";
    struct Case {
        Words words;
        // Unset values are lane 255, coefficients 127, mode NO_INPUT, code -1 and state FALSE. As
        // 127 lies above the largest accepted magnitude, 63, it can't be mistaken for a given
        // coefficient. {"L:0", "C0:20"} therefore gives 0, 127, 20, 127 and the other defaults.
        Words fields;  // lane, CM1, C0, C1, mode, balance-leg code and state; empty: refused, no call
    };
    // CM1 and C1 are typed as zero or negative and stored as magnitudes: -63 becomes 63, while -64
    // and 7 are refused. C0 is typed as 0 to 63, so 64 and -1 are refused. S: is checked but
    // leaves no trace in the record. T: keeps the text up to the next colon, and BLC: its leading
    // number, so 12X is 12 and X is 0. A repeated word overwrites the earlier one. One unknown
    // word refuses the whole command, even beside valid ones.
    const Case cases[] = {
        {{"L:0", "C0:20"}, {"0", "127", "20", "127", "NO_INPUT", "-1", "FALSE"}},
        {{"C0:10", "C1:-5"}, {"255", "127", "10", "5", "NO_INPUT", "-1", "FALSE"}},
        {{"L:1", "CM1:-63"}, {"1", "63", "127", "127", "NO_INPUT", "-1", "FALSE"}},
        {{"l:1", "cm1:-2"}, {"1", "2", "127", "127", "NO_INPUT", "-1", "FALSE"}},
        {{"L:1", "CM1:0", "C1:00", "C0:0"}, {"1", "0", "0", "0", "NO_INPUT", "-1", "FALSE"}},
        {{"L:1", "CM1:-0"}, {"1", "0", "127", "127", "NO_INPUT", "-1", "FALSE"}},
        {{"L:1", "S:HOST"}, {"1", "127", "127", "127", "NO_INPUT", "-1", "FALSE"}},
        {{"L:1", "S:LINE:X"}, {"1", "127", "127", "127", "NO_INPUT", "-1", "FALSE"}},
        {{"L:2", "T:10G-KR-PRESET:X", "BLC:12X", "BLS:TRUE"},
         {"2", "127", "127", "127", "10G-KR-PRESET", "12", "TRUE"}},
        {{"L:2", "BLC:-7", "BLS:FALSE"}, {"2", "127", "127", "127", "NO_INPUT", "-7", "FALSE"}},
        {{"L:2", "BLC:X"}, {"2", "127", "127", "127", "NO_INPUT", "0", "FALSE"}},
        {{"L:2", "C0:1", "L:3", "C0:2"}, {"3", "127", "2", "127", "NO_INPUT", "-1", "FALSE"}},
        {{"L:3", "T:"}, {"3", "127", "127", "127", "", "-1", "FALSE"}},
        // A lane above 255 is no lane (255) rather than a lane cut to 8 bits.
        {{"L:256", "C0:1"}, {"255", "127", "1", "127", "NO_INPUT", "-1", "FALSE"}},
        {{"L:1", "CM1:-64"}, {}},
        {{"L:1", "CM1:7"}, {}},
        // Fault mended: a positive "05" was read as the magnitude of -5.
        {{"L:1", "CM1:05"}, {}},
        {{"L:1", "C1:01"}, {}},
        {{"L:1", "CM1:--1"}, {}},
        {{"L:1", "CM1:-"}, {}},
        {{"L:1", "CM1:"}, {}},
        {{"L:1", "C0:64"}, {}},
        {{"L:1", "C0:-1"}, {}},
        {{"L:1", "S:BOTH"}, {}},
        {{"L:1:2", "C0:1"}, {}},
        {{"L:X", "C0:1"}, {}},
        {{"L:1", "BLS:YES"}, {}},
        {{"L:1", "X:5", "C0:1"}, {}},
        {{"C0:1", "LANE:1"}, {}},
    };
    ScriptedAdapter *adapter = AddScripted(4);
    for (const Case &c : cases) {
        SCOPED_TRACE(Trace(c.words));
        // The rows hold parameters without the operation word. They have at least two, so the
        // check for too few parameters never decides a row here.
        Words words = {"SET-TXFFE-FORCE"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        const TreeAnswer answer = RunTx(adapter, words, "SetTXFFEForce", 0);
        // The script would have returned success, so an error here comes from the node's own check
        // of the words.
        if (c.fields.empty()) {
            EXPECT_TRUE(adapter->calls.empty());
            EXPECT_EQ(answer.errors, Words{refused});
        } else {
            EXPECT_EQ(adapter->calls, (std::vector<ScriptedCall>{{"SetTXFFEForce", c.fields}}));
            EXPECT_TRUE(answer.errors.empty());
        }
        // Setting coefficients adds no result, accepted or not; success shows as the absence of
        // errors.
        EXPECT_TRUE(answer.results.empty());
    }
    // The words the record does not name keep their unset values.
    RunTx(adapter, {"SET-TXFFE-FORCE", "L:0", "C0:20"});
    // Reads the record of the latest call, so the run just above must come after the table, whose
    // last rows never reach the adapter.
    EXPECT_EQ(adapter->lastTxParam.patternCode, 0u);
    EXPECT_EQ(adapter->lastTxParam.prbsSelect, 0u);
}

// Separates errors found by counting words from those made out of the adapter's status.
TEST_F(TxCommandTest, ForcedCoefficientStatuses)
{
    ScriptedAdapter *adapter = AddScripted(6);
    const struct {
        // Includes the operation word, unlike the rows of the coefficient table.
        Words words;
        u32 status;
        const char *error;
    } cases[] = {
        {{"SET-TXFFE-FORCE"}, 0,
         "TX SET-TXFFE-FORCE command is missing input parameters. At least 2 parameters are necessary."},
        {{"SET-TXFFE-FORCE", "L:0"}, 0,
         "TX SET-TXFFE-FORCE command is missing input parameters. At least 2 parameters are necessary."},
        // No lane word: lane 255, which the families refuse with status 1.
        {{"SET-TXFFE-FORCE", "C0:10", "C1:-5"}, 1, "TX SET-TXFFE-FORCE failed. Missing or invalid LANE input."},
        {{"SET-TXFFE-FORCE", "L:0", "C0:10"}, ZEL_NOT_IMPLEMENTED, "TX SET-TXFFE-FORCE command not implemented."},
        {{"SET-TXFFE-FORCE", "L:0", "C0:10"}, ZEL_TIMEOUT_ERROR, "TX SET-TXFFE-FORCE failed."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(Trace(c.words) + " status " + std::to_string(c.status));
        const TreeAnswer answer = RunTx(adapter, c.words, "SetTXFFEForce", c.status);
        // With the operation word counted, a size below 3 means fewer than two parameters.
        // {"SET-TXFFE-FORCE", "L:0"} has size 2, so no call is made.
        EXPECT_EQ(adapter->Count("SetTXFFEForce"), c.words.size() < 3 ? 0u : 1u);
        EXPECT_EQ(answer.errors, Words{c.error});
    }
}

// A node's record must not change under the callee's hands. The scripted adapter alters what it
// receives, and the caller's copy is compared afterwards.
TEST_F(TxCommandTest, TheRecordTravelsByValue)
{
    ScriptedAdapter *adapter = AddScripted(4);
    PHY_PARAM mine;
    mine.lane = 2;
    mine.modeText = "SFI-10G-DA";
    // The call goes through the base class's signature. If that took the record by reference, the
    // callee's changes would show up in mine.
    CAdapter &asAdapter = *adapter;
    asAdapter.SetTXFFEForce(mine);  // the callee scribbles on its copy
    EXPECT_EQ(mine.lane, 2);
    EXPECT_EQ(mine.modeText, "SFI-10G-DA");
    // The adapter keeps the record as it arrived, from before it changed its copy; the other tests
    // rely on this to see what was sent.
    EXPECT_EQ(adapter->lastTxParam.modeText, "SFI-10G-DA");
}

// Covers the typed operations besides SET-TXFFE-FORCE, with a new adapter of the row's type for
// each row. The wording differs between operations, and often between no parameter and one, so the
// texts are compared exactly.
TEST_F(TxCommandTest, OtherTypedOperationsAndTheirTexts)
{
    // Marks rows in which the node must refuse the words itself. It sits in the status column, so
    // it must differ from any status scripted in the table.
    constexpr u32 kNoCall = ~0u;
    struct Case {
        u32 type;
        Words words;
        const char *operation;
        u32 status;
        // What the adapter receives after the node has prepared the words, which can differ from
        // what was typed.
        std::vector<std::string> logged;  // the call's words when it is made
        const char *error;                // null: success
    };
    // GET-STATUS strips an "L:" of either case and passes the rest on unchecked, even when it is
    // empty. INVERT-POLARITY hands the adapter the opposite of its word: TRUE is logged as
    // "FALSE". It also refuses the lane "A" before any call. Optional words left out are filled
    // with "NONE", so SET-FORCE-MODE 0 TRUE logs "0", "TRUE", "NONE". Words beyond the last known
    // one are dropped, such as the "4" after SET-TXFFE-INITIAL 0 1 2 3.
    const Case cases[] = {
        {1, {"GET-STATUS", "L:2"}, "TxGetStatus", 0, {"2"}, nullptr},
        {4, {"GET-STATUS", "l:2"}, "TxGetStatus", 0, {"2"}, nullptr},
        {4, {"GET-STATUS", "2"}, "TxGetStatus", 0, {"2"}, nullptr},
        {4, {"GET-STATUS", "L:"}, "TxGetStatus", 0, {""}, nullptr},
        {4, {"GET-STATUS"}, "TxGetStatus", kNoCall, {}, "TX GET-STATUS command is missing input parameters."},
        {4, {"GET-STATUS", "9"}, "TxGetStatus", 1, {"9"}, "TX GET-STATUS failed. Missing or invalid LANE input."},
        {4, {"GET-STATUS", "0"}, "TxGetStatus", ZEL_NOT_IMPLEMENTED, {"0"}, "TX GET-STATUS command not implemented."},
        {4, {"GET-STATUS", "0"}, "TxGetStatus", ZEL_TIMEOUT_ERROR, {"0"}, "TX GET-STATUS failed."},
        {5, {"INVERT-POLARITY", "1", "TRUE"}, "SetTxRxPolarity", 0, {"TX", "FALSE", "1"}, nullptr},
        {5, {"INVERT-POLARITY", "1", "FALSE"}, "SetTxRxPolarity", 0, {"TX", "TRUE", "1"}, nullptr},
        {5, {"INVERT-POLARITY", "A", "TRUE"}, "SetTxRxPolarity", kNoCall, {},
         "TX INVERT-POLARITY failed. Invalid input parameters."},
        {5, {"INVERT-POLARITY", "1", "YES"}, "SetTxRxPolarity", kNoCall, {},
         "TX INVERT-POLARITY failed. Invalid input parameters."},
        {5, {"INVERT-POLARITY", "1"}, "SetTxRxPolarity", kNoCall, {},
         "TX INVERT-POLARITY command requires at least 2 parameters."},
        {5, {"INVERT-POLARITY", "1", "TRUE"}, "SetTxRxPolarity", ZEL_TIMEOUT_ERROR, {"TX", "FALSE", "1"},
         "TX INVERT-POLARITY failed."},
        {1, {"SET-FORCE-MODE", "0", "TRUE"}, "TxSetForceMode", 0, {"0", "TRUE", "NONE"}, nullptr},
        {1, {"SET-FORCE-MODE", "0", "FALSE", "KX4", "X"}, "TxSetForceMode", 0, {"0", "FALSE", "KX4"}, nullptr},
        {1, {"SET-FORCE-MODE"}, "TxSetForceMode", kNoCall, {},
         "TX SET-FORCE-MODE command is missing input parameters. Atleast 2 parameters are necessary."},
        {1, {"SET-FORCE-MODE", "0"}, "TxSetForceMode", kNoCall, {},
         "TX SET-FORCE-MODE command requires atleast 2 parameters."},
        {1, {"SET-FORCE-MODE", "0", "ON", "KX"}, "TxSetForceMode", kNoCall, {},
         "TX SET-FORCE-MODE failed. Missing or invalid input parameters."},
        {1, {"SET-FORCE-MODE", "0", "TRUE"}, "TxSetForceMode", 1, {"0", "TRUE", "NONE"},
         "TX SET-FORCE-MODE failed. Missing or invalid input parameters."},
        {2, {"SET-TXFFE-INITIAL", "0", "1"}, "SetTXFFEInitial", 0, {"0", "1", "NONE", "NONE"}, nullptr},
        {2, {"SET-TXFFE-INITIAL", "0", "1", "2", "3", "4"}, "SetTXFFEInitial", 0, {"0", "1", "2", "3"}, nullptr},
        {2, {"SET-TXFFE-INITIAL"}, "SetTXFFEInitial", kNoCall, {},
         "TX SET-TXFFE-INITIAL command is missing input parameters. At least 2 parameters are necessary."},
        {2, {"SET-TXFFE-INITIAL", "0"}, "SetTXFFEInitial", kNoCall, {},
         "TX SET-TXFFE-INITIAL command needs at least 2 parameters."},
        {2, {"SET-TXFFE-INITIAL", "0", "1"}, "SetTXFFEInitial", 1, {"0", "1", "NONE", "NONE"},
         "TX SET-TXFFE-INITIAL failed. Missing or invalid inputs."},
        {3, {"ENABLE-TXFFE-FORCE", "0", "TRUE"}, "EnableForcedTXFFE", 0, {"0", "TRUE"}, nullptr},
        {3, {"ENABLE-TXFFE-FORCE"}, "EnableForcedTXFFE", kNoCall, {}, "Parameter(s) missing"},
        {3, {"ENABLE-TXFFE-FORCE", "0"}, "EnableForcedTXFFE", kNoCall, {},
         "TX ENABLE-TXFFE-FORCE is missing a parameter."},
        {3, {"ENABLE-TXFFE-FORCE", "0", "ON"}, "EnableForcedTXFFE", kNoCall, {},
         "TX ENABLE-TXFFE-FORCE failed. Invalid input."},
        {3, {"ENABLE-TXFFE-FORCE", "0", "TRUE"}, "EnableForcedTXFFE", ZEL_TIMEOUT_ERROR, {"0", "TRUE"},
         "TX ENABLE-TXFFE-FORCE failed"},
        {6, {"SET-DFX-MODE", "0", "NORMAL"}, "SetDfxMode", 0, {"0", "NORMAL"}, nullptr},
        {6, {"SET-DFX-MODE"}, "SetDfxMode", kNoCall, {},
         "TX SET-DFX-MODE <LANE> <DFX-MODE> command is missing input parameters. Atleast 2 parameters are necessary. "},
        {6, {"SET-DFX-MODE", "0"}, "SetDfxMode", kNoCall, {},
         "TX SET-DFX-MODE <LANE> <DFX-MODE> command requires 2 parameters."},
        {6, {"SET-DFX-MODE", "9", "NORMAL"}, "SetDfxMode", 1, {"9", "NORMAL"},
         "TX SET-DFX-MODE failed. Missing or invalid input."},
        {6, {"SET-DFX-MODE", "0", "NORMAL"}, "SetDfxMode", ZEL_NOT_IMPLEMENTED, {"0", "NORMAL"},
         "TX SET-DFX-MODE command not implemented."},
        {10, {"SET-PATTERN", "0", "PRBS31", "X"}, "TxSetPattern", 0, {"0", "PRBS31"}, nullptr},
        {10, {"SET-PATTERN"}, "TxSetPattern", kNoCall, {},
         "TX SET-PATTERN <LANE> <PATTERN> command is missing input parameters. Atleast 2 parameters are necessary. "},
        {10, {"SET-PATTERN", "0"}, "TxSetPattern", kNoCall, {},
         "TX SET-PATTERN <LANE> <PATTERN> command requires 2 parameters."},
        {10, {"SET-PATTERN", "0", "PRBS7"}, "TxSetPattern", 1, {"0", "PRBS7"},
         "TX SET-PATTERN failed. Missing or invalid input."},
        {10, {"SET-PATTERN", "0", "PRBS7"}, "TxSetPattern", ZEL_TIMEOUT_ERROR, {"0", "PRBS7"},
         "TX SET-PATTERN failed."},
        {15, {"GET-VALID-PATTERNS"}, "TxGetValidPatterns", 1, {},
         "TX GET-VALID-PATTERNS failed. Missing or invalid LANE input."},
        {15, {"GET-VALID-PATTERNS"}, "TxGetValidPatterns", ZEL_TIMEOUT_ERROR, {}, "TX GET-VALID-PATTERNS failed."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(Trace(c.words) + " type " + std::to_string(c.type) + " status " + std::to_string(c.status));
        ScriptedAdapter *adapter = AddScripted(c.type);
        // A row marked as no call is scripted with success, so its error can't stem from the
        // adapter.
        const TreeAnswer answer = RunTx(adapter, c.words, c.operation, c.status == kNoCall ? 0 : c.status);
        // Built as a whole log: empty for a refused row, otherwise exactly one call with its name
        // and words.
        const std::vector<ScriptedCall> expected =
            c.status == kNoCall ? std::vector<ScriptedCall>{} : std::vector<ScriptedCall>{{c.operation, c.logged}};
        EXPECT_EQ(adapter->calls, expected);
        EXPECT_EQ(answer.errors, c.error ? Words{c.error} : Words{});
        // GET-STATUS is the one reading operation that succeeds in this table. The others return a
        // report from the script too, and it must not turn up as a result.
        EXPECT_EQ(answer.results, !c.error && c.words[0] == "GET-STATUS" ? Words{kTxReport} : Words{});
        Run("DEL");
    }
}

// Calls the handlers on nodes whose selector, "9", finds no adapter.
TEST_F(TxCommandTest, NodesMadeWithoutAnAdapter)
{
    // Where each operation looks at the adapter decides the text: some
    // check their words first.
    const struct {
        // A pointer to the handler, because a node that loaded without an adapter is not asked by
        // word here.
        void (TxCommand::*handler)(CommandWords &);
        // Parameters alone, without the operation word. SET-FORCE-MODE shows the order of checks:
        // {"0"} fails on the word count first, but {"0", "ON"} reports the adapter, so the count
        // comes before the adapter and the mode word after it. GET-STATUS reports the adapter even
        // with no words.
        Words words;
        const char *error;
    } cases[] = {
        {&TxCommand::OperationGetStatus, {}, "Unsupported Adapter. TX GET-STATUS command not implemented."},
        {&TxCommand::OperationEnableForceTXFFE, {}, "Unsupported Adapter."},
        {&TxCommand::OperationTxGetValidPatterns, {},
         "Unsupported Adapter. TX GET-VALID-PATTERNS command not implemented."},
        {&TxCommand::OperationForceTXFFE, {"L:0"},
         "TX SET-TXFFE-FORCE command is missing input parameters. At least 2 parameters are necessary."},
        {&TxCommand::OperationForceTXFFE, {"L:0", "C0:1"},
         "Unsupported Adapter. TX SET-TXFFE-FORCE command not implemented."},
        {&TxCommand::OperationSetTXFFEInitial, {"0", "1"},
         "Unsupported Adapter. TX SET-TXFFE-INITIAL command not implemented."},
        {&TxCommand::OperationTxSetForceMode, {"0"}, "TX SET-FORCE-MODE command requires atleast 2 parameters."},
        {&TxCommand::OperationTxSetForceMode, {"0", "ON"},
         "Unsupported Adapter. TX SET-FORCE-MODE command not implemented."},
        {&TxCommand::OperationTxSetDfxMode, {"0", "X"},
         "Unsupported Adapter. TX SET-DFX-MODE command not implemented."},
        {&TxCommand::OperationTXSetPattern, {"0", "X"}, "Unsupported Adapter. TX SET-PATTERN command not implemented."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.error);
        // The first error comes from loading the node, the second from the handler; both stay in
        // the record in that order.
        EXPECT_EQ(RunHandler<TxCommand>(c.handler, c.words, "9").errors, (Words{"Unsupported Adapter.", c.error}));
    }
}

// Shows which words the typed nodes take for themselves and which they leave to the operation, and
// that a help word keeps the operation from running.
TEST_F(TxCommandTest, TypedSelectorsAndHelp)
{
    ScriptedAdapter *adapter = AddScripted(1);
    adapter->AddTaggedPhy("A");
    adapter->AddTaggedPhy("X");
    // A starts as the current PHY, so finding X afterwards shows that the selector did the
    // switching.
    adapter->setCurrentPhy("A");
    // The side is set through the adapter and has to succeed here for the command to go on to its
    // operation.
    adapter->Script("setPhySide", 0);
    // "PHY:" and "SIDE:" are selectors; "L:" is not one here and reaches
    // the handler, which reads it as GET-STATUS's lane word only.
    RunTx(adapter, {"GET-STATUS", "PHY:X", "SIDE:LINE", "L:1"});
    EXPECT_EQ(adapter->getCurrentPhy()->getTag(), "X");
    // The side is set before the operation runs. Selecting the PHY leaves no entry in the log, and
    // neither selector reaches TxGetStatus.
    EXPECT_EQ(adapter->calls, (std::vector<ScriptedCall>{{"setPhySide", {"LINE"}}, {"TxGetStatus", {"1"}}}));
    RunTx(adapter, {"SET-PATTERN", "L:0", "PRBS31"});
    // SET-PATTERN passes "L:0" on with its prefix, whereas GET-STATUS above turned "L:1" into "1".
    EXPECT_EQ(adapter->calls, (std::vector<ScriptedCall>{{"TxSetPattern", {"L:0", "PRBS31"}}}));
    // Stays empty because the typed node did not take "L:0" as a lane selector.
    EXPECT_EQ(adapter->laneArgument, "");
    // A help word asks the adapter under "TX <operation>" and runs nothing.
    const TreeAnswer help = RunTx(adapter, {"SET-TXFFE-FORCE", "-H"}, "getHelp", 0);
    EXPECT_EQ(adapter->calls, (std::vector<ScriptedCall>{{"getHelp", {"TX SET-TXFFE-FORCE"}}}));
    EXPECT_EQ(help.results, Words{kTxReport});
    // RX likewise, with its own prefix.
    adapter->calls.clear();
    // Uses RunTree because RunTx would put TX in front, hence the clearing by hand above.
    RunTree({"RX", "GET-VOM", "PHY:A", "-HELP"});
    EXPECT_EQ(adapter->calls, (std::vector<ScriptedCall>{{"getHelp", {"RX GET-VOM"}}}));
    // X was current until now, so the PHY selector takes effect on a help request as well.
    EXPECT_EQ(adapter->getCurrentPhy()->getTag(), "A");
}

// The adapter returns the pattern names as one text with spaces between them, and the node turns
// it into a JSON array.
TEST_F(TxCommandTest, ValidPatternsAsJson)
{
    ScriptedAdapter *adapter = AddScripted(2);
    adapter->Script("TxGetValidPatterns", 0, "SFI1G-PRBS9 1GKX-HF 10GKR-PRBS31");
    TreeAnswer answer = RunTx(adapter, {"GET-VALID-PATTERNS", "IGNORED", "WORDS"});
    // The extra words are not handed to the adapter, and they are no error either.
    EXPECT_EQ(adapter->calls, (std::vector<ScriptedCall>{{"TxGetValidPatterns", {}}}));
    ASSERT_EQ(answer.results.size(), 1u);
    EXPECT_EQ(Json(answer.results[0]), "{\"Patterns\":[\"SFI1G-PRBS9\",\"1GKX-HF\",\"10GKR-PRBS31\"]}");
    adapter->Script("TxGetValidPatterns", 0, "");
    answer = RunTx(adapter, {"GET-VALID-PATTERNS"});
    ASSERT_EQ(answer.results.size(), 1u);
    // An empty text gives an empty array, not an array holding one empty name.
    EXPECT_EQ(Json(answer.results[0]), "{\"Patterns\":[]}");
    // Removes the adapter together with its script, so the operations below fall back to their
    // defaults.
    Run("DEL");

    // A family without a pattern list, and SET-TXFFE-INITIAL, which no
    // family has: the common adapter's answers.
    adapter = AddScripted(1);
    answer = RunTx(adapter, {"GET-VALID-PATTERNS"});
    EXPECT_EQ(answer.errors, Words{"TX GET-VALID-PATTERNS command not implemented."});
    answer = RunTx(adapter, {"SET-TXFFE-INITIAL", "0", "1"});
    // The call is made with its optional words filled in; that the operation is missing is learned
    // from the status it returns.
    EXPECT_EQ(adapter->calls, (std::vector<ScriptedCall>{{"SetTXFFEInitial", {"0", "1", "NONE", "NONE"}}}));
    EXPECT_EQ(answer.errors, Words{"TX SET-TXFFE-INITIAL command not implemented."});
}

// Runs the list node's operations with three statuses each, then their help requests, and last the
// handlers that need to be called directly.
TEST_F(TxCommandTest, ListOperationsAndTheirLabels)
{
    struct Case {
        u32 type;
        const char *word;
        // The "(list)" ending keeps these apart in the log from the typed operations of the same
        // name, such as TxGetStatus.
        const char *operation;
        // Whether a success adds the adapter's text. This does not follow from the word:
        // SET-PATTERN and SET-IEEE-TEST-MODE add it, SET-TXFFE-FORCE does not.
        bool reading;
    };
    // SET-IEEE-TEST-MODE ends in the same adapter operation as SET-PATTERN, but its errors must
    // carry its own word.
    const Case cases[] = {
        {16, "GET-STATUS", "TxGetStatus(list)", true},         {18, "SET-PATTERN", "TxSetPattern(list)", true},
        {17, "SET-IEEE-TEST-MODE", "TxSetPattern(list)", true}, {19, "SET-TXFFE-FORCE", "SetTxffeForce(list)", false},
        {16, "ENABLE-SERDES", "TxEnableSerdes(list)", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.word);
        ScriptedAdapter *adapter = AddScripted(c.type);
        // The label used in the error texts; it comes from the typed word, not from the adapter
        // operation.
        const std::string op = std::string("SNIVA TX ") + c.word;
        const std::vector<std::pair<u32, Words>> outcomes = {
            {0, {}},
            {ZEL_NOT_IMPLEMENTED, {op + " not implemented."}},
            {1, {op + " failed. Invalid input parameters. Use -H for help."}},
        };
        for (const auto &[status, errors] : outcomes) {
            // The node selects nothing: PHY: and L: reach the adapter.
            const TreeAnswer answer = RunTx(adapter, {c.word, "PHY:A", "L:0", "-H"}, c.operation, status);
            EXPECT_EQ(adapter->calls, (std::vector<ScriptedCall>{{c.operation, {"PHY:A", "L:0", "-H"}}}));
            EXPECT_EQ(answer.errors, errors);
            EXPECT_EQ(answer.results, status == 0 && c.reading ? Words{kTxReport} : Words{});
        }
        // Scripted by hand, and the run below names no operation, so this script stays in force.
        adapter->Script("getHelp", 0, kTxReport);
        const TreeAnswer help = RunTx(adapter, {c.word, "-H", "0"});
        // The help is asked for under "TX" and the word, without the "SNIVA" that the error label
        // carries.
        EXPECT_EQ(adapter->calls, (std::vector<ScriptedCall>{{"getHelp", {std::string("TX ") + c.word}}}));
        EXPECT_EQ(help.results, Words{kTxReport});
        // A refused help request is named by the operation, as the node's
        // other errors are, not by "TX " alone ("SNIVA TX  failed.").
        adapter->Script("getHelp", 1);
        const TreeAnswer refused = RunTx(adapter, {c.word, "-H"});
        EXPECT_EQ(adapter->calls, (std::vector<ScriptedCall>{{"getHelp", {std::string("TX ") + c.word}}}));
        EXPECT_EQ(refused.errors, Words{op + " failed. Invalid input parameters. Use -H for help."});
        Run("DEL");
    }
    // A reading operation adds its text even when the adapter left it empty.
    ScriptedAdapter *adapter = AddScripted(16);
    // Calls RunGroup itself because RunTx would script kTxReport instead of the empty text.
    TreeAnswer answer = RunGroup("TX", adapter, {"GET-STATUS", "0"}, "TxGetStatus(list)", 0, "");
    // One empty entry, which differs from no entry: the node adds a result on success without
    // looking at its length.
    EXPECT_EQ(answer.results, Words{""});
    EXPECT_TRUE(answer.errors.empty());
    Run("DEL");
    // Type 20 exists in no adapter: its operations run as handlers.
    adapter = AddScripted(19);
    adapter->Script("SetTxInvertPolarity(list)", 0, kTxReport);
    // A direct call needs no type that offers the word. The script returns a text, yet this
    // writing handler adds no result.
    answer = RunHandler<TxCommandImproved>(&TxCommandImproved::OperationTxPolarityInvert, {"0", "TRUE"});
    EXPECT_TRUE(answer.results.empty());
    EXPECT_TRUE(answer.errors.empty());
    answer = RunHandler<TxCommandImproved>(&TxCommandImproved::OperationDFXErrorInject, {"0"});
    EXPECT_EQ(answer.errors, Words{"SNIVA TX DFX-ERROR-INJECT not implemented."});
    // The operation was left unscripted but is still called once; its default status leads to the
    // "not implemented" text above.
    EXPECT_EQ(adapter->Count("DFXInjectError(list)"), 1u);
    // Without an adapter: the load's error, then the not-implemented text
    // of the label.
    Run("DEL");
    // The list handler's second error names the operation by its label and does not repeat
    // "Unsupported Adapter.", as the typed handlers' texts do.
    answer = RunHandler<TxCommandImproved>(&TxCommandImproved::OperationGetStatus, {"0"}, "9");
    EXPECT_EQ(answer.errors, (Words{"Unsupported Adapter.", "SNIVA TX GET-STATUS not implemented."}));
}

} // namespace
