// The RX nodes on scripted adapters: the operations per system type, the
// lane words of the typed queries, the eye-height margining record and its
// selectors, the flag and lane checks of the switches and INVERT-POLARITY,
// every status text, and the list operations with GET-EYE-SCORE's own scan.
#include <gtest/gtest.h>

#include "pcie_rxtx_commands.h"
#include "scripted_group_test.h"
#include "zel_status.h"

namespace {

using namespace zkt::test;

// Raw text an adapter hands back when scripted through RunRx. The line breaks and indentation
// matter: results are compared with it byte for byte, while Json() reduces it to {"LANE":"2"} for
// comparing content.
const char kRxReport[] = "{\r\n    \"LANE\":\"2\"\r\n}";

class RxCommandTest : public ScriptedGroupTest {
protected:
    // Fixes the group word to RX and the report to kRxReport, so a test names just its words, the
    // adapter call to script and that call's status. Without an operation no call is scripted;
    // such tests look at the recorded calls or at refusals that come before a call.
    TreeAnswer RunRx(ScriptedAdapter *adapter, const Words &words, const char *operation = nullptr, u32 status = 0)
    {
        return RunGroup("RX", adapter, words, operation, status, kRxReport);
    }
};

// Sweeps the system types over both node classes, then checks what a word outside the type's list
// does, and last how loading fails when no adapter answers.
TEST_F(RxCommandTest, OperationsPerSystemType)
{
    const Words polarityKx = {"GET-STATUS", "GET-VOM", "INVERT-POLARITY", "SET-FORCE-KX", "SET-FORCE-KX4"};
    const Words withLogs = {"GET-STATUS", "GET-TRAINING-COEFF-LOGS", "GET-VOM", "INVERT-POLARITY", "SET-FORCE-KX",
                            "SET-FORCE-KX4"};
    const Words ehm = {"GET-EHM", "GET-STATUS", "GET-TRAINING-COEFF-LOGS", "INVERT-POLARITY"};
    const Words eyeScore = {"GET-EHM", "GET-EYE-SCORE", "GET-STATUS", "GET-TRAINING-COEFF-LOGS", "INVERT-POLARITY"};
    const Words loopback = {"GET-STATUS", "GET-TRAINING-COEFF-LOGS", "GET-VOM", "INVERT-POLARITY", "SET-LOOPBACK"};
    // Types the typed node accepts, with the operations expected in this order. The keys run from
    // 1 to 15 without a gap; type 5, for instance, adds GET-EYE-SCORE to what type 4 has. A type
    // that is absent here, such as 0 or 16, must load with an error and no operations.
    const std::map<u32, Words> typed = {
        {1, polarityKx}, {2, polarityKx}, {3, withLogs}, {4, ehm},        {5, eyeScore},
        {6, ehm},        {7, eyeScore},   {8, ehm},      {9, ehm},        {10, ehm},
        {11, eyeScore},  {12, ehm},       {13, ehm},     {14, {"GET-STATUS"}}, {15, loopback},
    };
    // Types of the list node. Type 18 lies between two served types but has no entry, so it must
    // load empty on this node and also be refused by the typed one.
    const std::map<u32, Words> list = {
        {16, {"GET-STATUS"}},
        {17, {"GET-SNR", "GET-STATUS", "GET-VOM"}},
        {19, {"DFX-BER-TEST", "GET-EHM", "GET-EYE-SCORE", "GET-STATUS", "GET-VOM", "MEASURE-BER"}},
    };
    ScriptedAdapter *adapter = AddScripted(0);
    for (u32 type = 0; type <= 19; type++) {
        SCOPED_TRACE("type " + std::to_string(type));
        // The same adapter is retyped in each round, so both nodes have to be loaded after this
        // line: their operations depend on the type found at load time.
        adapter->SetSystemType(type);
        const NodeLoad load = LoadNode<RxCommand>();
        const bool accepted = typed.count(type) != 0;
        // The accepted test must come first, because at() throws on a type that has no entry.
        EXPECT_EQ(load.operations, accepted ? typed.at(type) : Words{});
        EXPECT_EQ(load.errors, accepted ? Words{} : Words{"Unable to identify system type."});
        const NodeLoad listLoad = LoadNode<RxCommandImproved>();
        EXPECT_EQ(listLoad.operations, list.count(type) ? list.at(type) : Words{});
        // The two nodes differ on a type they do not serve. For type 0 the typed node reports
        // "Unable to identify system type.", while the list node just ends up with no operations
        // and no error.
        EXPECT_TRUE(listLoad.errors.empty());
    }
    // On type 14 GET-VOM is no operation: the help object, nothing called.
    adapter->SetSystemType(14);
    const TreeAnswer answer = RunRx(adapter, {"GET-VOM", "0"});
    // An ASSERT rather than an EXPECT, since the next check indexes results[0] and must not run on
    // an empty list.
    ASSERT_EQ(answer.results.size(), 1u);
    EXPECT_EQ(Json(answer.results[0]),
              "{\"DESCRIPTION\":\"Gives information for Corvane Ethernet Lumivor RX Tab\","
              "\"VALID-COMMANDS\":[\"GET-STATUS\"]}");
    EXPECT_TRUE(answer.errors.empty());
    EXPECT_TRUE(adapter->calls.empty());

    Run("DEL");
    EXPECT_EQ(LoadNode<RxCommand>("9").errors, Words{"Unsupported Adapter."});
    EXPECT_EQ(LoadNode<RxCommandImproved>("9").errors, Words{"Unsupported Adapter."});
}

// No adapter is added in this test, and the handlers are called directly through member pointers.
// That reaches the check inside the handler itself, which a refusal at load time would otherwise
// hide.
TEST_F(RxCommandTest, NodesMadeWithoutAnAdapter)
{
    // Each handler's own text follows the load's "Unsupported Adapter.".
    const struct {
        void (RxCommand::*handler)(CommandWords &);
        // The second error expected, after the one from loading. The force-KX and loopback
        // handlers add no operation name, so for them the same bare "Unsupported Adapter." appears
        // twice.
        const char *error;
    } cases[] = {
        {&RxCommand::OperationGetStatus, "Unsupported Adapter. SNIVA RX GET-STATUS command not implemented."},
        {&RxCommand::OperationGetVOM, "Unsupported Adapter. RX GET-VOM command not implemented."},
        {&RxCommand::OperationGetEyeScore, "Unsupported Adapter. RX GET-EYE-SCORE command not implemented."},
        {&RxCommand::OperationGetTrainingCoeffLogs,
         "Unsupported Adapter. RX GET-TRAINING-COEFF-LOGS command not implemented."},
        {&RxCommand::OperationGetEHM, "Unsupported Adapter. RX GET-EHM command not implemented."},
        {&RxCommand::OperationSetForceKX, "Unsupported Adapter."},
        {&RxCommand::OperationSetLoopback, "Unsupported Adapter."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.error);
        // Two words are given so that the switches, which want a lane and a flag, are not refused
        // for missing parameters; the adapter error is the one under test.
        EXPECT_EQ(RunHandler<RxCommand>(c.handler, {"0", "TRUE"}, "9").errors,
                  (Words{"Unsupported Adapter.", c.error}));
    }
    // The list node's eye-score handler gives the same text as the typed node's.
    EXPECT_EQ(RunHandler<RxCommandImproved>(&RxCommandImproved::OperationGetEyeScore, {"0"}, "9").errors,
              (Words{"Unsupported Adapter.", "Unsupported Adapter. RX GET-EYE-SCORE command not implemented."}));
    // This list handler has another wording: it starts with "SNIVA RX" and does not repeat
    // "Unsupported Adapter." in its own text.
    EXPECT_EQ(RunHandler<RxCommandImproved>(&RxCommandImproved::OperationGetVOM, {"0"}, "9").errors,
              (Words{"Unsupported Adapter.", "SNIVA RX GET-VOM not implemented."}));
}

// Checks which string reaches the adapter as the lane. The typed queries here pass text on and
// leave judging it to the adapter.
TEST_F(RxCommandTest, LaneQueriesTakeTheirLaneWord)
{
    struct Case {
        u32 type;
        Words words;
        // Serves twice: its operation name is what gets scripted, and the whole call, arguments
        // included, is what must be recorded. A node that called something else would fail on the
        // recorded calls.
        ScriptedCall call;
    };
    // GET-STATUS takes the piece after the first colon, up to the next one: "L:2:5" gives "2", and
    // "L:" gives an empty lane that is still passed on instead of being refused as missing. The
    // prefix is matched in either case. Words after the lane are dropped, so "2", "EXTRA" also
    // gives "2".
    const Case cases[] = {
        {14, {"GET-STATUS", "L:2"}, {"RxGetStatus", {"2"}}},
        {14, {"GET-STATUS", "l:2"}, {"RxGetStatus", {"2"}}},
        {14, {"GET-STATUS", "2", "EXTRA"}, {"RxGetStatus", {"2"}}},
        {14, {"GET-STATUS", "L:"}, {"RxGetStatus", {""}}},
        {14, {"GET-STATUS", "L:2:5"}, {"RxGetStatus", {"2"}}},
        // Only GET-STATUS reads "L:"; the others pass the word as it is.
        {1, {"GET-VOM", "L:3"}, {"RxGetVOM", {"L:3"}}},
        {5, {"GET-EYE-SCORE", "1"}, {"RxGetEyeScore", {"1"}}},
        {3, {"GET-TRAINING-COEFF-LOGS", "0", "1"}, {"GetTrainingCoeffLogs", {"0"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.words[0] + " " + c.words[1]);
        ScriptedAdapter *adapter = AddScripted(c.type);
        const TreeAnswer answer = RunRx(adapter, c.words, c.call.operation.c_str(), 0);
        EXPECT_EQ(adapter->calls, std::vector<ScriptedCall>{c.call});
        ASSERT_EQ(answer.results, Words{kRxReport});
        EXPECT_EQ(Json(answer.results[0]), "{\"LANE\":\"2\"}");
        EXPECT_TRUE(answer.errors.empty());
        Run("DEL");
    }
}

// Pairs adapter statuses with exact error texts. The general pattern is: 1 means bad input,
// ZEL_NOT_IMPLEMENTED has its own text, and another nonzero status falls to a plain "failed". The
// rows also pin the exceptions to it.
TEST_F(RxCommandTest, TextsOfEveryOutcome)
{
    // status ~0u: the words are refused before any call.
    constexpr u32 kNoCall = ~0u;
    // Just GET-TRAINING-COEFF-LOGS turns this status into a text of its own. GET-EHM, SET-FORCE-KX
    // and INVERT-POLARITY report it as an ordinary failure.
    constexpr u32 kNoLink = 0xC86A2008u;
    struct Case {
        u32 type;
        Words words;
        // Also filled in for refused rows, because the test then counts this operation's calls and
        // expects zero.
        const char *operation;
        u32 status;
        const char *error;  // null: success
    };
    // The texts are compared whole, so prefix and punctuation count: GET-STATUS errors start with
    // "SNIVA RX", the other operations' with "RX" or, for a bare SET-LOOPBACK, with neither.
    // GET-EHM without a further word is a valid request, whereas the lane queries refuse to run
    // without one. For SET-FORCE-KX a lane without a flag is missing parameters, but a flag of
    // "ON" is invalid input.
    const Case cases[] = {
        {1, {"GET-STATUS"}, "RxGetStatus", kNoCall, "SNIVA RX GET-STATUS command is missing input parameters."},
        {1, {"GET-STATUS", "9"}, "RxGetStatus", 1, "SNIVA RX GET-STATUS failed. Missing or invalid LANE input."},
        {1, {"GET-STATUS", "0"}, "RxGetStatus", ZEL_NOT_IMPLEMENTED, "SNIVA RX GET-STATUS command not implemented."},
        {1, {"GET-STATUS", "0"}, "RxGetStatus", ZEL_TIMEOUT_ERROR, "SNIVA RX GET-STATUS failed."},
        {1, {"GET-VOM"}, "RxGetVOM", kNoCall, "RX GET-VOM command is missing input parameters."},
        {2, {"GET-VOM", "9"}, "RxGetVOM", 1, "RX GET-VOM failed. Missing or invalid LANE input."},
        {15, {"GET-VOM", "0"}, "RxGetVOM", ZEL_NOT_IMPLEMENTED, "RX GET-VOM command not implemented."},
        {7, {"GET-EYE-SCORE"}, "RxGetEyeScore", kNoCall, "RX GET-EYE-SCORE command is missing input parameters."},
        {11, {"GET-EYE-SCORE", "0"}, "RxGetEyeScore", ZEL_TIMEOUT_ERROR, "RX GET-EYE-SCORE failed."},
        {3, {"GET-TRAINING-COEFF-LOGS"}, "GetTrainingCoeffLogs", kNoCall,
         "RX GET-TRAINING-COEFF-LOGS command is missing input parameters."},
        // Status 1 has no text of its own here.
        {4, {"GET-TRAINING-COEFF-LOGS", "0"}, "GetTrainingCoeffLogs", 1, "RX GET-TRAINING-COEFF-LOGS failed."},
        {4, {"GET-TRAINING-COEFF-LOGS", "0"}, "GetTrainingCoeffLogs", kNoLink,
         "RX GET-TRAINING-COEFF-LOGS failed. No Link Was Detected."},
        {15, {"GET-TRAINING-COEFF-LOGS", "0"}, "GetTrainingCoeffLogs", ZEL_NOT_IMPLEMENTED,
         "RX GET-TRAINING-COEFF-LOGS command not implemented."},
        {6, {"GET-EHM"}, "RxGetEHM", 1, "RX GET-EHM failed. Missing or invalid LANE input."},
        {6, {"GET-EHM"}, "RxGetEHM", ZEL_NOT_IMPLEMENTED, "RX GET-EHM command not implemented."},
        {6, {"GET-EHM", "NEG"}, "RxGetEHM", kNoLink, "RX GET-EHM failed."},
        {6, {"GET-EHM"}, "RxGetEHM", 0, nullptr},
        {1, {"SET-FORCE-KX"}, "SetForceKX", kNoCall, "RX SET-FORCE-KX is missing parameters."},
        {1, {"SET-FORCE-KX", "0"}, "SetForceKX", kNoCall, "RX SET-FORCE-KX is missing parameters."},
        {1, {"SET-FORCE-KX", "0", "ON"}, "SetForceKX", kNoCall, "RX SET-FORCE-KX failed. Invalid input."},
        {1, {"SET-FORCE-KX", "0", "TRUE"}, "SetForceKX", 1, "RX SET-FORCE-KX failed. Invalid input."},
        {1, {"SET-FORCE-KX", "0", "TRUE"}, "SetForceKX", kNoLink, "RX SET-FORCE-KX failed"},
        {1, {"SET-FORCE-KX", "0", "TRUE"}, "SetForceKX", 0, nullptr},
        {2, {"SET-FORCE-KX4", "0"}, "SetForceKX4", kNoCall, "RX SET-FORCE-KX4 is missing parameters."},
        {2, {"SET-FORCE-KX4", "0", "FALSE"}, "SetForceKX4", ZEL_NOT_IMPLEMENTED,
         "RX SET-FORCE-KX4 command not implemented."},
        {15, {"SET-LOOPBACK"}, "SetLoopback", kNoCall, "Parameter(s) missing"},
        {15, {"SET-LOOPBACK", "XGMII"}, "SetLoopback", kNoCall, "RX SET-LOOPBACK is missing a parameter."},
        {15, {"SET-LOOPBACK", "XGMII", "YES"}, "SetLoopback", kNoCall, "RX SET-LOOPBACK failed. Invalid input."},
        {15, {"SET-LOOPBACK", "PMA", "TRUE"}, "SetLoopback", ZEL_NOT_IMPLEMENTED,
         "RX SET-LOOPBACK command not implemented."},
        {15, {"SET-LOOPBACK", "XGMII", "TRUE"}, "SetLoopback", ZEL_TIMEOUT_ERROR, "RX SET-LOOPBACK failed"},
        {15, {"SET-LOOPBACK", "XGMII", "FALSE"}, "SetLoopback", 0, nullptr},
        {4, {"INVERT-POLARITY", "1"}, "SetTxRxPolarity", kNoCall,
         "RX INVERT-POLARITY command requires at least 2 parameters."},
        {4, {"INVERT-POLARITY", "1", "TRUE"}, "SetTxRxPolarity", 1,
         "RX INVERT-POLARITY failed. Invalid input parameters."},
        {4, {"INVERT-POLARITY", "1", "TRUE"}, "SetTxRxPolarity", ZEL_NOT_IMPLEMENTED,
         "RX INVERT-POLARITY command not implemented."},
        {4, {"INVERT-POLARITY", "1", "TRUE"}, "SetTxRxPolarity", kNoLink, "RX INVERT-POLARITY failed."},
        {4, {"INVERT-POLARITY", "1", "TRUE"}, "SetTxRxPolarity", 0, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(Trace(c.words) + " type " + std::to_string(c.type) + " status " + std::to_string(c.status));
        ScriptedAdapter *adapter = AddScripted(c.type);
        // For a row that must be refused, the call is scripted to succeed. Should the node make
        // the call after all, the count becomes 1 and the expected error is absent, so the mistake
        // cannot pass as a failure of the adapter.
        const TreeAnswer answer = RunRx(adapter, c.words, c.operation, c.status == kNoCall ? 0 : c.status);
        EXPECT_EQ(adapter->Count(c.operation), c.status == kNoCall ? 0u : 1u);
        EXPECT_EQ(answer.errors, c.error ? Words{c.error} : Words{});
        // Queries add the report on success; the switches add nothing.
        const bool reading = c.words[0].rfind("GET-", 0) == 0;
        // Searching backwards from position 0 can match only at the start, which makes it a prefix
        // test. A successful GET-EHM therefore expects the report, while a successful
        // INVERT-POLARITY expects no result although the script held one.
        EXPECT_EQ(answer.results, !c.error && reading ? Words{kRxReport} : Words{});
        Run("DEL");
    }
}

// GET-EHM takes a selector where other queries take a lane: the lane sent is "0" throughout, and
// the selector travels as the second argument and in the parameter record.
TEST_F(RxCommandTest, EyeHeightMarginingRunsOnLaneZero)
{
    ScriptedAdapter *adapter = AddScripted(8);
    // A fresh record each time, whatever the adapter did to the last one.
    const TreeAnswer plain = RunRx(adapter, {"GET-EHM"}, "RxGetEHM", 0);
    EXPECT_EQ(adapter->calls, (std::vector<ScriptedCall>{{"RxGetEHM", {"0", "NONE"}}}));
    EXPECT_EQ(plain.results, Words{kRxReport});
    // Refers to the record the adapter keeps of its latest GET-EHM call, so these checks have to
    // stand before the runs below, which replace it.
    const _EHM_PARAMS &record = adapter->lastEhm;
    EXPECT_EQ(record.mode, "NONE");
    EXPECT_EQ(record.format, "JSON");
    EXPECT_EQ(record.polls, 20u);
    EXPECT_FALSE(record.verbose);
    // In order: start 80, end 200, min 13, max 20, error 100. One vector comparison shows the five
    // values together when one of them is off.
    EXPECT_EQ((std::vector<u32>{record.start, record.end, record.min, record.max, record.error}),
              (std::vector<u32>{80, 200, 13, 20, 100}));

    for (const char *selector : {"NEG", "POS", "NEG-CF", "POS-CF", "NEG-E", "POS-E", "VTQM-TOOLS-JSON", "VTQM-TOOLS",
                                 "MONCAL-DATA", "0"}) {
        SCOPED_TRACE(selector);
        RunRx(adapter, {"GET-EHM", selector, "EXTRA"});
        // "0" names the lane explicitly and selects nothing, so it must act like the bare command
        // and send "NONE". The selector is wrapped in std::string because comparing two char
        // pointers would compare addresses.
        const std::string results = std::string(selector) == "0" ? "NONE" : selector;
        // Expecting exactly one call relies on RunRx starting with an empty call list, as the same
        // adapter serves the whole loop.
        EXPECT_EQ(adapter->calls, (std::vector<ScriptedCall>{{"RxGetEHM", {"0", results}}}));
        EXPECT_EQ(adapter->lastEhm.polls, 20u);
    }
    // Another lane, or a selector in part, runs nothing.
    for (const char *word : {"1", "NEG-", "MONCAL", ""}) {
        SCOPED_TRACE(word);
        const TreeAnswer answer = RunRx(adapter, {"GET-EHM", word});
        EXPECT_TRUE(adapter->calls.empty());
        EXPECT_EQ(answer.errors, Words{"RX GET-EHM failed. Missing or invalid LANE input."});
        EXPECT_TRUE(answer.results.empty());
    }
}

// Checks how the switches turn their words into call arguments, and that a refused word leaves the
// adapter untouched.
TEST_F(RxCommandTest, FlagsAndLanesOfTheSwitches)
{
    struct Case {
        Words words;
        std::vector<ScriptedCall> calls;  // none: refused with error
        const char *error;
    };
    const char *invalid = "RX INVERT-POLARITY failed. Invalid input parameters.";
    // INVERT-POLARITY reads its lane as a number and writes it back, so "007" arrives as "7",
    // while "A" and "-1" are refused. With lane and flag both wrong there is still a single error.
    // The oversized lane ends at 2147483647, the largest signed 32-bit value.
    const Case cases[] = {
        // The flag passed on is the opposite of the word: TRUE inverts.
        {{"INVERT-POLARITY", "1", "TRUE"}, {{"SetTxRxPolarity", {"RX", "FALSE", "1"}}}, nullptr},
        {{"INVERT-POLARITY", "1", "FALSE"}, {{"SetTxRxPolarity", {"RX", "TRUE", "1"}}}, nullptr},
        {{"INVERT-POLARITY", "007", "FALSE", "X"}, {{"SetTxRxPolarity", {"RX", "TRUE", "7"}}}, nullptr},
        {{"INVERT-POLARITY", "A", "TRUE"}, {}, invalid},
        {{"INVERT-POLARITY", "-1", "TRUE"}, {}, invalid},
        {{"INVERT-POLARITY", "1", "YES"}, {}, invalid},
        {{"INVERT-POLARITY", "A", "YES"}, {}, invalid},
        // A lane beyond 32 bits stays beyond every lane instead of wrapping.
        {{"INVERT-POLARITY", "99999999999", "TRUE"}, {{"SetTxRxPolarity", {"RX", "FALSE", "2147483647"}}}, nullptr},
        // The switches pass the word's own value and the first word as it is.
        {{"SET-FORCE-KX", "L:1", "TRUE"}, {{"SetForceKX", {"L:1", "TRUE"}}}, nullptr},
        {{"SET-FORCE-KX4", "3", "FALSE"}, {{"SetForceKX4", {"3", "FALSE"}}}, nullptr},
    };
    // Type 3 offers the three switches in the table; SET-LOOPBACK needs type 15 and is checked
    // after the loop.
    ScriptedAdapter *adapter = AddScripted(3);
    for (const Case &c : cases) {
        // Indexes three words without a check, so a new row needs at least an operation, a lane
        // and a flag.
        SCOPED_TRACE(c.words[0] + " " + c.words[1] + " " + c.words[2]);
        const TreeAnswer answer = RunRx(adapter, c.words);
        // Unscripted calls keep the common adapter's not-implemented answer.
        EXPECT_EQ(adapter->calls, c.calls);
        // Rows without an error text still expect one error, because the call went out unscripted.
        // Its wording is left to the test of the texts.
        if (c.error)
            EXPECT_EQ(answer.errors, Words{c.error});
        else
            EXPECT_EQ(answer.errors.size(), 1u);
        EXPECT_TRUE(answer.results.empty());
    }
    adapter->SetSystemType(15);
    RunRx(adapter, {"SET-LOOPBACK", "XGMII", "TRUE"});
    // The flag arrives as typed here: TRUE stays TRUE, unlike in INVERT-POLARITY, where it is
    // reversed.
    EXPECT_EQ(adapter->calls, (std::vector<ScriptedCall>{{"SetLoopback", {"XGMII", "TRUE"}}}));
}

// The list node does not interpret the words of these operations; it passes them on in order and
// turns the returned status into a text.
TEST_F(RxCommandTest, ListOperationsHandTheirWordsOn)
{
    struct Case {
        u32 type;
        const char *word;
        // The "(list)" suffix separates the calls that take the word list from the lane queries of
        // the same name, so "RxGetVOM(list)" and "RxGetVOM" are recorded as different operations.
        const char *operation;
        bool reading;
    };
    const Case cases[] = {
        {16, "GET-STATUS", "RxGetStatus(list)", true},    {17, "GET-SNR", "RxGetSNRMarginStatus(list)", true},
        {17, "GET-VOM", "RxGetVOM(list)", true},          {19, "GET-EHM", "RxGetEHM(list)", true},
        {19, "DFX-BER-TEST", "DFXTestBitErrorRate(list)", true}, {19, "MEASURE-BER", "DFXMeasureBER(list)", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.word);
        ScriptedAdapter *adapter = AddScripted(c.type);
        const std::string op = std::string("SNIVA RX ") + c.word;
        // The texts are built from the operation name, e.g. "SNIVA RX GET-SNR not implemented.".
        // Unlike the typed node's, they leave out the word "command".
        const std::vector<std::pair<u32, Words>> outcomes = {
            {0, {}},
            {ZEL_NOT_IMPLEMENTED, {op + " not implemented."}},
            {1, {op + " failed. Invalid input parameters. Use -H for help."}},
        };
        for (const auto &[status, errors] : outcomes) {
            // "-H" stands last here and must reach the adapter as an ordinary word. It asks for
            // help only when it directly follows the operation word.
            const TreeAnswer answer = RunRx(adapter, {c.word, "PHY:A", "L:0", "-H"}, c.operation, status);
            EXPECT_EQ(adapter->calls, (std::vector<ScriptedCall>{{c.operation, {"PHY:A", "L:0", "-H"}}}));
            EXPECT_EQ(answer.errors, errors);
            EXPECT_EQ(answer.results, status == 0 ? Words{kRxReport} : Words{});
        }
        // A help word right after the operation word asks the adapter's help.
        // A refused help request is named by the operation, as every other
        // error of the node is, rather than by "RX " alone, which would read
        // "SNIVA RX  failed." with no word of what was asked.
        adapter->Script("getHelp", 1);
        const TreeAnswer help = RunRx(adapter, {c.word, "-H"});
        // The help key is group and operation, such as "RX GET-SNR". Being the only call recorded,
        // it also shows that the operation itself did not run.
        EXPECT_EQ(adapter->calls, (std::vector<ScriptedCall>{{"getHelp", {std::string("RX ") + c.word}}}));
        EXPECT_EQ(help.errors, Words{op + " failed. Invalid input parameters. Use -H for help."});
        Run("DEL");
    }
    // Type 20 exists in no adapter: its operations run as handlers.
    ScriptedAdapter *adapter = AddScripted(19);
    // Both handlers are scripted with the same report, yet just the PPM query may show it; the
    // polarity switch succeeds silently.
    const struct {
        void (RxCommandImproved::*handler)(CommandWords &);
        const char *operation;
        Words results;
    } handlers[] = {
        {&RxCommandImproved::OperationGetPPM, "GetRxPPM(list)", {kRxReport}},
        {&RxCommandImproved::OperationRxPolarityInvert, "SetRxInvertPolarity(list)", {}},
    };
    for (const auto &h : handlers) {
        // Cleared by hand because this path uses RunHandler instead of RunRx, and the second
        // handler would otherwise see the first one's call as well.
        adapter->calls.clear();
        adapter->Script(h.operation, 0, kRxReport);
        // The handler gets its words without a leading operation word, so both of them belong to
        // the adapter call.
        const TreeAnswer answer = RunHandler<RxCommandImproved>(h.handler, {"0", "TRUE"});
        EXPECT_EQ(adapter->calls, (std::vector<ScriptedCall>{{h.operation, {"0", "TRUE"}}}));
        EXPECT_EQ(answer.results, h.results);
        EXPECT_TRUE(answer.errors.empty());
    }
    adapter->calls.clear();
    // With no words and nothing scripted for this operation, the answer is the not-implemented
    // text; an empty list is not reported as missing parameters.
    EXPECT_EQ(RunHandler<RxCommandImproved>(&RxCommandImproved::OperationDFXMeasureBER, {}).errors,
              Words{"SNIVA RX MEASURE-BER not implemented."});
}

// GET-EYE-SCORE of the list node picks PHY and lane out of its words itself, then makes the plain
// lane query.
TEST_F(RxCommandTest, ListEyeScoreScansItsWords)
{
    const char *invalid = "SNIVA RX GET-EYE-SCORE failed. Invalid input parameters. Use -H for help.";
    struct Case {
        Words words;
        const char *lane;  // null: no query
        // Can be 1 even when the query runs: a bad word and a missing lane are reported
        // separately.
        int errors;        // invalid-input errors
        // A PHY chosen by the command stays current after it ends, so "PHY:X" leaves X selected.
        const char *phy;   // the current PHY afterwards
    };
    // The words are read left to right, and a later plain word replaces the lane: "0", "2" queries
    // lane 2. A malformed PHY or SIDE word ends the scan with one error. In "1", "PHY:A:B" the
    // lane is already known, so the query still runs; in "PHY:A:B", "1" the lane is never reached,
    // which adds a second error for the missing lane. "L:1" is passed over as a colon word and so
    // supplies no lane.
    const Case cases[] = {
        {{"0", "2"}, "2", 0, "A"},
        {{"PHY:X", "1"}, "1", 0, "X"},
        {{"1", "PHY:A:B"}, "1", 1, "A"},
        {{"PHY:A:B", "1"}, nullptr, 2, "A"},
        {{"L:1"}, nullptr, 1, "A"},
        {{}, nullptr, 1, "A"},
        {{"SIDE:HOST", "1"}, "1", 0, "A"},
        {{"SIDE:A:B", "1"}, nullptr, 2, "A"},
        {{"PHY:NONE", "1"}, nullptr, 2, "A"},  // no PHY tagged NONE
        {{"1", ""}, nullptr, 1, "A"},           // an empty word empties the lane
        {{"phy:X", "3"}, "3", 0, "A"},          // "PHY:" only in capitals; a colon word is passed over
    };
    ScriptedAdapter *adapter = AddScripted(19);
    adapter->AddTaggedPhy("A");
    adapter->AddTaggedPhy("X");
    for (const Case &c : cases) {
        SCOPED_TRACE(Trace(c.words));
        // Needed before each row because the "PHY:X" row leaves X current, and the next row
        // expects to find A.
        adapter->setCurrentPhy("A");
        Words words = {"GET-EYE-SCORE"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        const TreeAnswer answer = RunRx(adapter, words, "RxGetEyeScore", 0);
        // The expected call is the lane query without the "(list)" suffix, carrying the lane alone
        // and none of the PHY or SIDE words.
        const std::vector<ScriptedCall> expected =
            c.lane ? std::vector<ScriptedCall>{{"RxGetEyeScore", {c.lane}}} : std::vector<ScriptedCall>{};
        EXPECT_EQ(adapter->calls, expected);
        // Parentheses pick the constructor that makes c.errors copies of the text: 0 gives an
        // empty list, 2 gives the same message twice.
        EXPECT_EQ(answer.errors, Words(c.errors, invalid));
        EXPECT_EQ(answer.results, c.lane ? Words{kRxReport} : Words{});
        EXPECT_EQ(adapter->getCurrentPhy()->getTag(), c.phy);
    }
    // The lane query's own texts.
    const std::vector<std::pair<u32, const char *>> statuses = {
        {1, "RX GET-EYE-SCORE failed. Missing or invalid LANE input."},
        {ZEL_NOT_IMPLEMENTED, "RX GET-EYE-SCORE command not implemented."},
        {ZEL_TIMEOUT_ERROR, "RX GET-EYE-SCORE failed."},
    };
    for (const auto &[status, error] : statuses) {
        const TreeAnswer answer = RunRx(adapter, {"GET-EYE-SCORE", "5"}, "RxGetEyeScore", status);
        EXPECT_EQ(answer.errors, Words{error});
        EXPECT_TRUE(answer.results.empty());
    }
}

} // namespace
