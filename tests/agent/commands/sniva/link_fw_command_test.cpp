// The LINK and FW nodes on scripted adapters: their words per system type
// against a Python transcription of the tables, every typed word's call and
// texts for each status, the words they refuse themselves, the list-style
// words' calls and labels, the nodes that no tree builds, and the gigabit
// function's own answers.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

#include "../../shell/json_writer_check.h"
#include "framework_commands.h"
#include "scripted_group_test.h"
#include "tests/support/program_output.h"
#include "tests/support/test_paths.h"
#include "zel_status.h"

namespace {

using namespace zkt::test;

constexpr u32 kOther = ZEL_TIMEOUT_ERROR;  // a failure with its own text
const char kReport[] = "{\r\n    \"LINK\":\"UP\"\r\n}";

std::string Quoted(const Words &words)
{
    std::string text = "[";
    for (size_t i = 0; i < words.size(); i++)
        text += (i ? ", \"" : "\"") + words[i] + "\"";
    return text + "]";
}

class LinkFwTest : public ScriptedGroupTest {
public:
    TreeAnswer RunLine(const Words &line) { return RunTree(line); }
};

TEST_F(LinkFwTest, WordsPerSystemTypeFollowTheTables)
{
    ScriptedAdapter *adapter = AddScripted(0);
    std::string mine = "{";
    auto node = [&](const char *name, auto load) {
        mine += std::string(mine.size() > 1 ? ", " : "") + "\"" + name + "\": {";
        for (u32 type = 0; type <= 19; type++) {
            adapter->SetSystemType(type);
            mine += (type ? ", \"" : "\"") + std::to_string(type) + "\": " + Quoted(load());
        }
        mine += "}";
    };
    node("LinkCommand", [] { return LoadNode<LinkCommand>().operations; });
    node("LinkCommandImproved", [] { return LoadNode<LinkCommandImproved>().operations; });
    node("FWCommand", [] { return LoadNode<FWCommand>().operations; });
    node("FwCommandImproved", [] { return LoadNode<FwCommandImproved>().operations; });
    mine += "}";
    const std::string path = json_check::TempPath("link_fw_words_");
    std::ofstream(path) << mine;
    const std::string script = std::string(ZKT_SOURCE_DIR) + "/tests/agent/commands/sniva/link_fw_words.py";
    // The script's tables in a file, then compared with ours as JSON values.
    const std::string theirs = json_check::TempPath("link_fw_tables_");
    int status = zkt::test::RunWithOutputTo(theirs, json_check::kPython, {script}, "/dev/null");
    if (status == 0)
        status = zkt::test::RunWithOutputTo("/dev/null", json_check::kPython,
                                            {"-c",
                                             "import json,sys; a=json.load(open(sys.argv[1])); "
                                             "b=json.load(open(sys.argv[2])); sys.exit(0 if a==b else 1)",
                                             theirs, path});
    std::remove(theirs.c_str());
    std::remove(path.c_str());
    EXPECT_EQ(status, 0) << mine;

    // Load errors: the typed nodes name the type they refuse, the list nodes
    // say nothing; no adapter is refused by all.
    adapter->SetSystemType(16);
    EXPECT_EQ(LoadNode<LinkCommand>().errors, Words{"Unable to identify system type."});
    EXPECT_EQ(LoadNode<FWCommand>().errors, Words{"Unable to identify system type."});
    adapter->SetSystemType(3);
    EXPECT_TRUE(LoadNode<LinkCommandImproved>().errors.empty());
    EXPECT_TRUE(LoadNode<FwCommandImproved>().errors.empty());
    for (auto errors : {LoadNode<LinkCommand>("9").errors, LoadNode<LinkCommandImproved>("9").errors,
                        LoadNode<FWCommand>("9").errors, LoadNode<FwCommandImproved>("9").errors})
        EXPECT_EQ(errors, Words{"Unsupported Adapter."});

    // A word of another type is answered by the help and calls nothing.
    adapter->SetSystemType(14);
    adapter->UseScriptedHss(true);
    adapter->calls.clear();
    const TreeAnswer help = RunTree({"LINK", "FORCE-LINK-UP", "TRUE"});
    ASSERT_EQ(help.results.size(), 1u);
    EXPECT_NE(help.results[0].find("VALID-COMMANDS"), std::string::npos);
    EXPECT_TRUE(adapter->calls.empty());
}

// One typed word: the words after it, the call it makes, what status 0 adds,
// and its texts for status 1, not implemented and another failure.
struct TypedCase {
    Words words;
    ScriptedCall call;
    bool reading;
    const char *invalid;
    const char *notImplemented;
    const char *failed;
};

void RunTypedCases(LinkFwTest &test, ScriptedAdapter *adapter, const char *group, const std::vector<TypedCase> &cases)
{
    for (const TypedCase &c : cases) {
        SCOPED_TRACE(c.words[0]);
        const std::map<u32, const char *> failures = {
            {1, c.invalid}, {ZEL_NOT_IMPLEMENTED, c.notImplemented}, {kOther, c.failed}};
        adapter->calls.clear();
        adapter->Script(c.call.operation, 0, kReport);
        Words line = {group};
        line.insert(line.end(), c.words.begin(), c.words.end());
        TreeAnswer answer = test.RunLine(line);
        EXPECT_EQ(adapter->calls, std::vector<ScriptedCall>{c.call});
        EXPECT_EQ(answer.results, c.reading ? Words{kReport} : Words{});
        EXPECT_TRUE(answer.errors.empty());
        for (const auto &[status, text] : failures) {
            adapter->Script(c.call.operation, status, kReport);
            answer = test.RunLine(line);
            EXPECT_EQ(answer.errors, Words{text}) << std::hex << status;
            EXPECT_TRUE(answer.results.empty());
        }
    }
}

TEST_F(LinkFwTest, TypedLinkWordsCallAndReport)
{
    ScriptedAdapter *adapter = AddScripted(3);
    adapter->UseScriptedHss(true);
    const std::vector<TypedCase> cases = {
        {{"RESTART-AUTO-NEG"}, {"HSS::RestartAN", {}}, false, "LINK RESTART-AUTO-NEG failed.",
         "LINK RESTART-AUTO-NEG command not implemented.", "LINK RESTART-AUTO-NEG failed."},
        {{"RESET-HW"}, {"ResetHW", {}}, false, "SNIVA LINK RESET-HW command failed.",
         "SNIVA LINK RESET-HW command not implemented.", "SNIVA LINK RESET-HW command failed."},
        {{"RESET-SW"}, {"ResetSW", {}}, false, "SNIVA LINK RESET-SW command failed.",
         "SNIVA LINK RESET-SW command not implemented.", "SNIVA LINK RESET-SW command failed."},
        {{"EMP-RESET"}, {"EMPReset", {}}, false, "LINK EMP-RESET failed. Invalid input.",
         "LINK EMP-RESET command not implemented.", "LINK EMP-RESET failed."},
        {{"GLOBAL-RESET"}, {"GlobalReset", {}}, false, "LINK GLOBAL-RESET failed. Invalid input.",
         "LINK GLOBAL-RESET command not implemented.", "LINK GLOBAL-RESET failed."},
        {{"RESET-PCS"}, {"ResetPCS", {}}, false, "LINK RESET-PCS failed. Invalid input.",
         "LINK RESET-PCS command not implemented.", "LINK RESET-PCS failed."},
        {{"GET-BANDWIDTH", "EXTRA"}, {"GetTxRxBandwidth", {}}, true, "LINK GET-BANDWIDTH failed. Invalid input.",
         "LINK GET-BANDWIDTH command not implemented.", "LINK GET-BANDWIDTH failed."},
        {{"GET-STATS"}, {"LinkGetStats", {}}, true, "SNIVA LINK GET-STATS command failed.",
         "SNIVA LINK GET-STATS command not implemented.", "SNIVA LINK GET-STATS command failed."},
        {{"GET-STATUS"}, {"HSS::LinkGetStatus", {}}, true, "SNIVA LINK GET-STATUS command failed.",
         "SNIVA LINK GET-STATUS command not implemented.", "SNIVA LINK GET-STATUS command failed."},
        {{"FORCE-LINK-UP", "TRUE"}, {"HSS::ForceLinkUp", {"TRUE"}}, false, "LINK FORCE-LINK-UP failed. Invalid input.",
         "LINK FORCE-LINK-UP command not implemented.", "LINK FORCE-LINK-UP failed."},
        {{"AUTO-NEG-ENABLED", "FALSE"}, {"HSS::AutoNeg", {"FALSE"}}, false,
         "LINK AUTO-NEG-ENABLED failed. Invalid input.", "LINK AUTO-NEG-ENABLED command not implemented.",
         "LINK AUTO-NEG-ENABLED failed."},
        {{"FEC-REQUEST-ENABLED", "TRUE"}, {"HSS::LinkFECRequest", {"TRUE"}}, false,
         "LINK FEC-REQUEST-ENABLED failed. Invalid input.", "LINK FEC-REQUEST-ENABLED command not implemented.",
         "LINK FEC-REQUEST-ENABLED failed."},
        {{"FEC-CAPABILITY-ENABLED", "FALSE"}, {"HSS::LinkFECAbility", {"FALSE"}}, false,
         "LINK FEC-CAPABILITY-ENABLED failed. Invalid input.", "LINK FEC-CAPABILITY-ENABLED command not implemented.",
         "LINK FEC-CAPABILITY-ENABLED failed."},
        {{"CLAUSE-37-ENABLED", "TRUE"}, {"HSS::ANClause37", {"TRUE"}}, false,
         "LINK CLAUSE-37-ENABLED failed. Invalid input.", "LINK CLAUSE-37-ENABLED command not implemented.",
         "LINK CLAUSE-37-ENABLED failed."},
        {{"PCS-ENABLED", "TRUE"}, {"HSS::PCSEnabled", {"TRUE"}}, false, "LINK PCS-ENABLED failed. Invalid input.",
         "LINK PCS-ENABLED command not implemented.", "LINK PCS-ENABLED failed."},
        {{"ENABLE-TXRX", "FALSE"}, {"EnableTxRx", {"FALSE"}}, false, "LINK ENABLE-TXRX failed. Invalid input.",
         "LINK ENABLE-TXRX command not implemented.", "LINK ENABLE-TXRX failed."},
        {{"SET-SPEED", "25G", "X"}, {"HSS::SetSpeed", {"25G"}}, false, "LINK SET-SPEED failed. Missing or invalid inputs.",
         "LINK SET-SPEED command not implemented.", "LINK SET-SPEED failed."},
        {{"SET-PMD", "KR"}, {"HSS::SetPMD", {"KR"}}, false, "SNIVA LINK SET-PMD failed. Missing or invalid inputs.",
         "SNIVA LINK SET-PMD command not implemented.", "SNIVA LINK SET-PMD failed."},
        {{"SET-CAPABILITY", "10G"}, {"HSS::SetCapability", {"10G"}}, false,
         "LINK SET-CAPABILITY failed. Missing or invalid inputs.", "LINK SET-CAPABILITY command not implemented.",
         "LINK SET-CAPABILITY failed."},
        {{"RESET-CAPABILITY", "10G"}, {"HSS::ResetCapability", {"10G"}}, false,
         "LINK RESET-CAPABILITY failed. Missing or invalid inputs.", "LINK RESET-CAPABILITY command not implemented.",
         "LINK RESET-CAPABILITY failed."},
        {{"SET-CURRENT-SPEED", "1G"}, {"SetCurrentLinkSpeed", {"1G"}}, false,
         "LINK SET-CURRENT-SPEED failed. Missing or invalid inputs.", "LINK SET-CURRENT-SPEED command not implemented.",
         "LINK SET-CURRENT-SPEED failed."},
        {{"SET-LINK-MODE", "MODE"}, {"SetLinkModeZKT", {"MODE"}}, false,
         "SNIVA LINK SET-LINK-MODE failed. Missing or invalid inputs.",
         "SNIVA LINK SET-LINK-MODE command not implemented.", "SNIVA LINK SET-LINK-MODE failed."},
        {{"CLEAR-FEC-COUNTERS", "2"}, {"ClearFecCounters", {"2"}}, false,
         "LINK CLEAR-FEC-COUNTERS failed. Missing or invalid LANE input.",
         "LINK CLEAR-FEC-COUNTERS command not implemented.", "LINK CLEAR-FEC-COUNTERS failed."},
        {{"SET-FEC-REQUESTED", "RS", "TRUE"}, {"SetFecRequested", {"RS", "TRUE"}}, false,
         "SNIVA LINK SET-FEC-REQUESTED. Missing or invalid inputs.",
         "SNIVA LINK SET-FEC-REQUESTED command not implemented.", "SNIVA LINK SET-FEC-REQUESTED failed."},
        // A sixth word is ignored.
        {{"SET-PCS-CONFIG", "S", "T", "A", "F", "M", "SIX"}, {"SetPCSConfig", {"S", "T", "A", "F", "M"}}, false,
         "SNIVA LINK SET-PCS-CONFIG failed. Missing or invalid inputs.",
         "SNIVA LINK SET-PCS-CONFIG command not implemented.", "SNIVA LINK SET-PCS-CONFIG failed."},
    };
    RunTypedCases(*this, adapter, "LINK", cases);

    // Valid link modes as one JSON object, also when the list is empty.
    adapter->Script("HSS::GetValidLinkModes", 0, "10GBASE-KR 1000BASE-KX");
    TreeAnswer answer = RunTree({"LINK", "GET-VALID-LINK-MODES"});
    ASSERT_EQ(answer.results.size(), 1u);
    EXPECT_EQ(Json(answer.results[0]), "{\"Valid-Link-Modes\":[\"10GBASE-KR\",\"1000BASE-KX\"]}");
    adapter->Script("HSS::GetValidLinkModes", 0, "");
    answer = RunTree({"LINK", "GET-VALID-LINK-MODES"});
    ASSERT_EQ(answer.results.size(), 1u);
    EXPECT_EQ(Json(answer.results[0]), "{\"Valid-Link-Modes\":[]}");
    adapter->Script("HSS::GetValidLinkModes", 1, "");
    EXPECT_EQ(RunTree({"LINK", "GET-VALID-LINK-MODES"}).errors,
              Words{"SNIVA LINK GET-VALID-LINK-MODES failed. Missing or invalid inputs."});
}

TEST_F(LinkFwTest, TypedLinkRefusesWordsBeforeCalling)
{
    ScriptedAdapter *adapter = AddScripted(3);
    adapter->UseScriptedHss(true);
    const struct {
        Words words;
        const char *error;
    } cases[] = {
        {{"FORCE-LINK-UP"}, "Parameter Missing."},
        {{"FORCE-LINK-UP", "YES"}, "LINK FORCE-LINK-UP failed. Invalid input."},
        {{"PCS-ENABLED", "true"}, "LINK PCS-ENABLED failed. Invalid input."},
        {{"ENABLE-TXRX"}, "Parameter Missing."},
        {{"SET-SPEED"}, "LINK SET-SPEED command is missing a parameter."},
        {{"SET-PMD"}, "SNIVA LINK SET-PMD command is missing a parameter."},
        {{"SET-LINK-MODE"}, "SNIVA LINK SET-LINK-MODE command is missing a parameter."},
        {{"CLEAR-FEC-COUNTERS"}, "LINK CLEAR-FEC-COUNTERS command is missing input parameters."},
        {{"SET-FEC-REQUESTED", "RS"}, "SNIVA LINK SET-FEC-REQUESTED command requires at least 2 parameters."},
        {{"SET-FEC-REQUESTED", "RS", "MAYBE"}, "SNIVA LINK SET-FEC-REQUESTED. Invalid input parameters."},
        {{"SET-PCS-CONFIG", "S", "T", "A", "F"},
         "SNIVA LINK SET-PCS-CONFIG command is missing parameters. 5 parameters required in order: speed, "
         "termination, autoneg, fec, mode."},
        {{"GET-STATUS", "ADMIN"}, "SNIVA LINK GET-STATUS command failed. Invalid input parameter."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.words[0]);
        adapter->calls.clear();
        Words line = {"LINK"};
        line.insert(line.end(), c.words.begin(), c.words.end());
        const TreeAnswer answer = RunTree(line);
        EXPECT_EQ(answer.errors, Words{c.error});
        EXPECT_TRUE(adapter->calls.empty());
    }
    EXPECT_FALSE(adapter->adminqLinkStatus);

    // ADMINQ sets the adapter's flag for good.
    adapter->Script("HSS::LinkGetStatus", 0, kReport);
    EXPECT_EQ(RunTree({"LINK", "GET-STATUS", "ADMINQ", "MORE"}).results, Words{kReport});
    EXPECT_TRUE(adapter->adminqLinkStatus);
    EXPECT_EQ(RunTree({"LINK", "GET-STATUS"}).results, Words{kReport});
    EXPECT_TRUE(adapter->adminqLinkStatus);

    // Without a SerDes object: its words say the adapter is unsupported,
    // except that the capability words look at their word first.
    adapter->UseScriptedHss(false);
    const struct {
        Words words;
        const char *error;
    } withoutHss[] = {
        {{"SET-SPEED"}, "Unsupported Adapter."},
        {{"GET-STATUS"}, "Unsupported Adapter. SNIVA LINK GET-STATUS command not implemented."},
        {{"SET-CAPABILITY"}, "LINK SET-CAPABILITY command is missing a parameter."},
        {{"RESET-CAPABILITY"}, "LINK RESET-CAPABILITY command is missing a parameter."},
        {{"SET-CAPABILITY", "10G"}, "Unsupported Adapter."},
        {{"FORCE-LINK-UP", "TRUE"}, "Unsupported Adapter."},
    };
    for (const auto &c : withoutHss) {
        SCOPED_TRACE(c.words[0]);
        Words line = {"LINK"};
        line.insert(line.end(), c.words.begin(), c.words.end());
        EXPECT_EQ(RunTree(line).errors, Words{c.error});
    }
    // A plain SerDes object answers "not implemented" to everything.
    auto plain = std::make_unique<HSS_Base>();
    adapter->currentHss = plain.get();
    EXPECT_EQ(RunTree({"LINK", "SET-PMD", "KR"}).errors, Words{"SNIVA LINK SET-PMD command not implemented."});
    EXPECT_EQ(RunTree({"LINK", "RESTART-AUTO-NEG"}).errors, Words{"LINK RESTART-AUTO-NEG command not implemented."});
    adapter->currentHss = nullptr;
}

// Handlers of nodes made without an adapter report their own texts.
TEST_F(LinkFwTest, HandlersWithoutAnAdapter)
{
    const struct {
        void (LinkCommand::*handler)(CommandWords &);
        const char *error;
    } cases[] = {
        {&LinkCommand::OperationHardwareReset, "Unsupported Adapter. SNIVA LINK RESET-HW command not implemented."},
        {&LinkCommand::OperationEMPReset, "Unsupported Adapter. LINK EMP-RESET command not implemented."},
        {&LinkCommand::OperationGetBandwidth, "Unsupported Adapter. LINK GET-BANDWIDTH command not implemented."},
        {&LinkCommand::OperationClearFecCounters,
         "Unsupported Adapter. LINK CLEAR-FEC-COUNTERS command not implemented."},
        {&LinkCommand::OperationSetPCSConfig, "Unsupported Adapter."},
        {&LinkCommand::OperationReset, "Unsupported Adapter."},
        {&LinkCommand::OperationGetSupportedSpeeds, "Unsupported Adapter. LINK GET-SUPPORTED-SPEEDS not implemented."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(RunHandler<LinkCommand>(c.handler, {"S", "T", "A", "F", "M"}, "9").errors,
                  (Words{"Unsupported Adapter.", c.error}));
    }
    EXPECT_EQ(RunHandler<LinkCommandImproved>(&LinkCommandImproved::OperationGetStatus, {}, "9").errors,
              (Words{"Unsupported Adapter.", "SNIVA LINK GET-STATUS not implemented."}));
    EXPECT_EQ(RunHandler<FWCommand>(&FWCommand::OperationGetALEFData, {}, "9").errors,
              (Words{"Unsupported Adapter.", "Unsupported Adapter. SNIVA FW GET-ALEF-DATA command not implemented."}));
    EXPECT_EQ(RunHandler<FwCommandImproved>(&FwCommandImproved::OperationGetLesmStates, {}, "9").errors,
              (Words{"Unsupported Adapter.", "SNIVA FW GET-LESM-STATES not implemented."}));
}

// The typed handlers that no word reaches.
TEST_F(LinkFwTest, UnregisteredTypedHandlers)
{
    ScriptedAdapter *adapter = AddScripted(3);
    adapter->UseScriptedHss(true);
    adapter->Script("GetSupportedLinkSpeeds", 0, "1G 10G");
    TreeAnswer answer = RunHandler<LinkCommand>(&LinkCommand::OperationGetSupportedSpeeds, {});
    ASSERT_EQ(answer.results.size(), 1u);
    EXPECT_EQ(Json(answer.results[0]), "{\"supported-link-speeds\":[\"1G\",\"10G\"]}");
    adapter->Script("GetSupportedLinkSpeeds", 1, "");
    EXPECT_EQ(RunHandler<LinkCommand>(&LinkCommand::OperationGetSupportedSpeeds, {}).errors,
              Words{"Unsupported Adapter. LINK GET-SUPPORTED-SPEEDS not implemented."});
    const std::map<u32, const char *> reset = {{1, "LINK RESET failed. Invalid input."},
                                               {ZEL_NOT_IMPLEMENTED, "LINK RESET command not implemented."},
                                               {kOther, "LINK RESET failed."}};
    for (const auto &[status, text] : reset) {
        adapter->Script("HSS::resetLink", status, "");
        EXPECT_EQ(RunHandler<LinkCommand>(&LinkCommand::OperationReset, {}).errors, Words{text});
    }
}

// One list-style word: its type, the call, whether status 0 adds the answer,
// and the label of its error texts.
struct ListCase {
    u32 type;
    Words words;
    ScriptedCall call;
    bool reading;
    const char *label;
};

TEST_F(LinkFwTest, ListLinkWordsHandTheirWordsOver)
{
    ScriptedAdapter *adapter = AddScripted(16);
    auto list = [](const char *name) { return std::string(name) + "(list)"; };
    const Words args = {"PHY:OKL", "SIDE:LINE", "X"};
    const std::vector<ListCase> cases = {
        {17, args, {list("ClearEEEStat"), args}, false, "LINK CLEAR-EEE-STAT"},
        {16, args, {list("ClearFecCounters"), args}, false, "LINK CLEAR-FEC-COUNTERS"},
        {19, args, {list("EnableFWManagement"), args}, false, "LINK ENABLE-FW-MANAGEMENT"},
        {17, args, {list("EnableLinkManagement"), args}, false, "LINK ENABLE-LINK-MANAGEMENT"},
        {17, args, {list("SetPausedFrameMode"), args}, true, "LINK ENABLE-PAUSE-FRAME-MODE"},
        {17, args, {list("LinkGetAdvancedStatus"), args}, true, "LINK GET-ADVANCED-STATUS"},
        {16, args, {"GetTxRxBandwidth", {}}, true, "LINK GET-BANDWIDTH"},
        {16, args, {list("GetModuleInfo"), args}, true, "LINK GET-MODULE-INFO"},
        {19, args, {list("GetPhyAbilities"), args}, true, "LINK GET-PHY-ABILITIES"},
        {16, args, {list("GetPortOptions"), args}, true, "LINK GET-PORT-OPTIONS"},
        {17, args, {list("LinkGetStats"), args}, true, "LINK GET-STATS"},
        {16, {}, {list("LinkGetStatus"), {}}, true, "LINK GET-STATUS"},
        {19, args, {list("LinkGetStatusBar"), args}, true, "LINK GET-STATUS-BAR"},
        {16, args, {list("GetSystemTemperature"), args}, true, "LINK GET-TEMPERATURE"},
        {17, args, {list("LinkGetTTL"), args}, true, "LINK GET-TTL"},
        {19, args, {list("GetValidLinkModes"), args}, true, "LINK GET-VALID-LINK-MODES"},
        {16, args, {"GlobalReset", {}}, false, "LINK GLOBAL-RESET"},
        {17, args, {list("SoftReset"), args}, false, "LINK RESET-SW"},
        {17, args, {list("RestartLink"), args}, true, "LINK RESTART-AUTO-NEG"},
        {19, args, {list("RestoreFWDefault"), args}, false, "LINK RESTORE-FW-DEFAULT"},
        {17, args, {list("AdvertizedCapability"), args}, true, "LINK SET-CAPABILITY"},
        {17, args, {list("SetEEEMode"), args}, false, "LINK SET-EEE"},
        {19, args, {list("SetFecRequested"), args}, false, "LINK SET-FEC-REQUESTED"},
        {17, args, {list("SetJumboPkt"), args}, false, "LINK SET-JUMBO-PKT"},
        {17, args, {list("SetMDIX"), args}, false, "LINK SET-MDIX"},
        {17, args, {list("SetMSConfig"), args}, false, "LINK SET-MS-CONFIG"},
        {16, args, {list("SetPhyConfig"), args}, false, "LINK SET-PCS-CONFIG"},
        {19, args, {list("SetPhyConfigRaw"), args}, false, "LINK SET-PHY-CONFIG"},
        {19, args, {list("SetPhyLoopback"), args}, false, "LINK SET-PHY-LOOPBACK"},
        {16, args, {list("SetPortOption"), args}, false, "LINK SET-PORT-OPTIONS"},
    };
    const std::string description = ZelGetStatusCodeDescription(kOther) ? ZelGetStatusCodeDescription(kOther) : "";
    ASSERT_FALSE(description.empty());
    const Words operationWords = [] {
        Words w;
        for (const char *word :
             {"CLEAR-EEE-STAT", "CLEAR-FEC-COUNTERS", "ENABLE-FW-MANAGEMENT", "ENABLE-LINK-MANAGEMENT",
              "ENABLE-PAUSE-FRAME-MODE", "GET-ADVANCED-STATUS", "GET-BANDWIDTH", "GET-MODULE-INFO", "GET-PHY-ABILITIES",
              "GET-PORT-OPTIONS", "GET-STATS", "GET-STATUS", "GET-STATUS-BAR", "GET-TEMPERATURE", "GET-TTL",
              "GET-VALID-LINK-MODES", "GLOBAL-RESET", "RESET-SW", "RESTART-AUTO-NEG", "RESTORE-FW-DEFAULT",
              "SET-CAPABILITY", "SET-EEE", "SET-FEC-REQUESTED", "SET-JUMBO-PKT", "SET-MDIX", "SET-MS-CONFIG",
              "SET-PCS-CONFIG", "SET-PHY-CONFIG", "SET-PHY-LOOPBACK", "SET-PORT-OPTION"})
            w.push_back(word);
        return w;
    }();
    ASSERT_EQ(operationWords.size(), cases.size());
    for (size_t i = 0; i < cases.size(); i++) {
        const ListCase &c = cases[i];
        SCOPED_TRACE(operationWords[i]);
        adapter->SetSystemType(c.type);
        Words line = {"LINK", operationWords[i]};
        line.insert(line.end(), c.words.begin(), c.words.end());
        adapter->calls.clear();
        adapter->Script(c.call.operation, 0, kReport);
        TreeAnswer answer = RunTree(line);
        EXPECT_EQ(adapter->calls, std::vector<ScriptedCall>{c.call});
        EXPECT_EQ(answer.results, c.reading ? Words{kReport} : Words{});
        const std::map<u32, std::string> failures = {
            {1, std::string("SNIVA ") + c.label + " failed. Invalid input parameters. Use -H for help."},
            {ZEL_NOT_IMPLEMENTED, std::string("SNIVA ") + c.label + " not implemented."},
            {kOther, std::string("SNIVA ") + c.label + " failed. " + description},
        };
        for (const auto &[status, text] : failures) {
            adapter->Script(c.call.operation, status, kReport);
            answer = RunTree(line);
            EXPECT_EQ(answer.errors, Words{text});
            EXPECT_TRUE(answer.results.empty());
        }
    }

    // DNL-LOGGER hands over a copy: the callee's change stays with it.
    adapter->SetSystemType(16);
    adapter->calls.clear();
    adapter->Script("ConfigureAqFwLogForDNL(list)", 0, kReport);
    EXPECT_EQ(RunTree({"LINK", "DNL-LOGGER", "ON"}).results, Words{kReport});
    EXPECT_EQ(adapter->calls, (std::vector<ScriptedCall>{{"ConfigureAqFwLogForDNL(list)", {"ON", "CHANGED-BY-CALLEE"}}}));
    // SET-PMD adds the empty answer.
    adapter->SetSystemType(19);
    adapter->Script("SetPMD(list)", 0, "");
    EXPECT_EQ(RunTree({"LINK", "SET-PMD", "KR"}).results, Words{""});
    // Words of other types and the plural word give the help.
    adapter->calls.clear();
    for (const char *word : {"DNL-LOGGER", "SET-PORT-OPTIONS"}) {
        const TreeAnswer help = RunTree({"LINK", word});
        ASSERT_EQ(help.results.size(), 1u) << word;
        EXPECT_NE(help.results[0].find("VALID-COMMANDS"), std::string::npos);
    }
    EXPECT_TRUE(adapter->calls.empty());
}

// The list-style handlers that no word reaches, with their labels.
TEST_F(LinkFwTest, UnregisteredListHandlers)
{
    ScriptedAdapter *adapter = AddScripted(16);
    using L = LinkCommandImproved;
    const struct {
        void (L::*handler)(CommandWords &);
        const char *operation;
        bool reading;
        const char *label;
    } cases[] = {
        {&L::OperationEMPReset, "EMPReset", false, "LINK EMP-RESET"},
        {&L::OperationGetPacketConfig, "GetPacketConfig(list)", true, "LINK GET-PACKET-CONFIG"},
        {&L::OperationGetVoltage, "GetSystemVoltage(list)", true, "LINK GET-VOLTAGE"},
        {&L::OperationHardwareReset, "HardReset(list)", false, "LINK RESET-HW"},
        {&L::OperationReplaceLineFaults, "ReplaceLineFaults(list)", true, "LINK REPLACE-LINE-FAULTS"},
        {&L::OperationSetFRCapabilities, "SetFRCapabilities(list)", true, "LINK SET-FR-CAPABILITY"},
        {&L::OperationSetLimitedReachMode, "SetLimitedReachMode(list)", true, "LINK SET-LIMITED-REACH-ENABLE"},
        {&L::OperationSetMACLoopback, "SetMACLoopback(list)", false, "LINK SET-MAC-LOOPBACK"},
        {&L::OperationSetPCSLoopback, "SetPCSLoopback(list)", false, "LINK SET-PCS-LOOPBACK"},
        {&L::OperationSetPacketConfig, "SetPacketConfig(list)", false, "LINK SET-PACKET-CONFIG"},
        {&L::OperationSetSubLfRfStatus, "SetSubLfRfStatus(list)", false, "LINK SET-SUB-LF-RF-STATUS"},
        {&L::OperationTriggerFastRetrain, "TriggerFastRetrain(list)", false, "LINK TRIGGER-FAST-RETRAIN"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        adapter->Script(c.operation, 0, kReport);
        EXPECT_EQ(RunHandler<L>(c.handler, {"A"}).results, c.reading ? Words{kReport} : Words{});
        adapter->Script(c.operation, 1, kReport);
        EXPECT_EQ(RunHandler<L>(c.handler, {"A"}).errors,
                  Words{std::string("SNIVA ") + c.label + " failed. Invalid input parameters. Use -H for help."});
    }
}

TEST_F(LinkFwTest, TypedFwWordsCallAndReport)
{
    ScriptedAdapter *adapter = AddScripted(3);
    const auto fw = [](const std::string &word, const char *tail) { return "SNIVA FW " + word + tail; };
    std::vector<TypedCase> three = {
        {{"ENABLE-AUTOFEC", "TRUE"}, {"EnableAutoFec", {"TRUE"}}, false, "", "", ""},
        {{"ENABLE-LESM", "FALSE"}, {"EnableLESM", {"FALSE"}}, false, "", "", ""},
        {{"ENABLE-LESM-STATE", "TRAINING", "TRUE"}, {"EnableLESMState", {"TRAINING", "TRUE"}}, false, "", "", ""},
        {{"SET-LESM-TIMEOUT", "TRAINING", "2147483647"}, {"SetLesmTimeout", {"TRAINING", "2147483647"}}, false, "", "",
         ""},
        {{"GET-STATUS"}, {"FWGetStatus", {}}, true, "", "", ""},
        {{"GET-LESM-LOGGER"}, {"GetLesmLog", {}}, true, "", "", ""},
    };
    std::vector<TypedCase> tracker = {
        {{"GET-ALEF-DATA"}, {"GetALEFData", {}}, true, "", "", ""},
        {{"EXECUTION-TRACKER-CLEAR"}, {"ClearExecTracker", {}}, false, "", "", ""},
        {{"EXECUTION-TRACKER-CAPTURE-MODE", "WRAP-AROUND"}, {"ExecTrackerSetCaptureMode", {"FALSE"}}, false, "", "", ""},
        {{"EXECUTION-TRACKER-CAPTURE-MODE", "LOG-UNTIL-FULL"}, {"ExecTrackerSetCaptureMode", {"TRUE"}}, false, "", "",
         ""},
        {{"EXECUTION-TRACKER-ENABLE", "TRUE"}, {"EnableExecTracker", {"TRUE"}}, false, "", "", ""},
        {{"EXECUTION-TRACKER-CAPTURE"}, {"ExecTrackerOutput", {}}, true, "", "", ""},
        {{"EXECUTION-TRACKER-GET-STATUS"}, {"ExecTrackerGetStatus", {}}, true, "", "", ""},
    };
    // Texts: reading words fail as "command failed." (1 too), the clear as
    // "failed.", setters read 1 as invalid input.
    std::vector<std::string> texts;  // keeps the c_str()s alive
    texts.reserve(64);
    auto fill = [&](std::vector<TypedCase> &cases) {
        for (TypedCase &c : cases) {
            const std::string &word = c.words[0];
            const bool clear = word == "EXECUTION-TRACKER-CLEAR";
            texts.push_back(c.reading ? fw(word, " command failed.") : fw(word, clear ? " failed." : " failed. Invalid input."));
            c.invalid = texts.back().c_str();
            texts.push_back(fw(word, " command not implemented."));
            c.notImplemented = texts.back().c_str();
            texts.push_back(c.reading ? fw(word, " command failed.") : fw(word, " failed."));
            c.failed = texts.back().c_str();
        }
    };
    fill(three);
    fill(tracker);
    RunTypedCases(*this, adapter, "FW", three);
    adapter->SetSystemType(9);
    RunTypedCases(*this, adapter, "FW", tracker);

    // Words refused before any call.
    adapter->SetSystemType(3);
    const struct {
        Words words;
        const char *error;
    } refused[] = {
        {{"ENABLE-LESM"}, "SNIVA FW ENABLE-LESM failed. Invalid input."},
        {{"ENABLE-AUTOFEC", "TRUEX"}, "SNIVA FW ENABLE-AUTOFEC failed. Invalid input."},
        {{"ENABLE-LESM-STATE", "TRAINING"},
         "SNIVA FW ENABLE-LESM-STATE command is missing parameters. 2 parameters required in order: lesm-state, "
         "true/false"},
        {{"ENABLE-LESM-STATE", "TRAINING", "ON"}, "SNIVA FW ENABLE-LESM-STATE failed. Invalid input."},
        {{"SET-LESM-TIMEOUT", "TRAINING"},
         "SNIVA FW SET-LESM-TIMEOUT command is missing parameters. 2 parameters required in order: lesm-state, "
         "timeout value"},
        {{"SET-LESM-TIMEOUT", "TRAINING", "10A"}, "SNIVA FW SET-LESM-TIMEOUT failed. Invalid input."},
        {{"SET-LESM-TIMEOUT", "TRAINING", "-5"}, "SNIVA FW SET-LESM-TIMEOUT failed. Invalid input."},
        {{"SET-LESM-TIMEOUT", "TRAINING", "0x10"}, "SNIVA FW SET-LESM-TIMEOUT failed. Invalid input."},
        // Past the signed 32-bit range it would reach the adapter as another
        // number.
        {{"SET-LESM-TIMEOUT", "TRAINING", "2147483648"}, "SNIVA FW SET-LESM-TIMEOUT failed. Invalid input."},
        {{"SET-LESM-TIMEOUT", "TRAINING", "99999999999999999999999"}, "SNIVA FW SET-LESM-TIMEOUT failed. Invalid input."},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.words.back());
        adapter->calls.clear();
        Words line = {"FW"};
        line.insert(line.end(), c.words.begin(), c.words.end());
        EXPECT_EQ(RunTree(line).errors, Words{c.error});
        EXPECT_TRUE(adapter->calls.empty());
    }
}

TEST_F(LinkFwTest, ListFwWordsHandTheirWordsOver)
{
    ScriptedAdapter *adapter = AddScripted(16);
    adapter->Script("FwGetStatus(list)", 0, kReport);
    EXPECT_EQ(RunTree({"FW", "GET-STATUS", "PHY:OKL"}).results, Words{kReport});
    EXPECT_EQ(adapter->calls, (std::vector<ScriptedCall>{{"FwGetStatus(list)", {"PHY:OKL"}}}));
    adapter->Script("FwGetStatus(list)", 1, "");
    EXPECT_EQ(RunTree({"FW", "GET-STATUS"}).errors,
              Words{"SNIVA FW GET-STATUS failed. Invalid input parameters. Use -H for help."});

    adapter->SetSystemType(19);
    adapter->calls.clear();
    adapter->Script("DNLEngineReset(list)", 0, kReport);
    const TreeAnswer reset = RunTree({"FW", "DNL-RESET", "X"});
    EXPECT_TRUE(reset.results.empty());
    EXPECT_TRUE(reset.errors.empty());
    EXPECT_EQ(adapter->calls, (std::vector<ScriptedCall>{{"DNLEngineReset(list)", {"X"}}}));
    EXPECT_EQ(RunTree({"FW", "GET-LESM-STATES"}).errors, Words{"SNIVA FW GET-LESM-STATES not implemented."});

    // The handlers that no word reaches.
    using F = FwCommandImproved;
    const struct {
        void (F::*handler)(CommandWords &);
        const char *operation;
        bool reading;
        const char *label;
    } cases[] = {
        {&F::GetLog, "FwGetLog(list)", true, "FW GET-LOG"},
        {&F::StartLog, "FwStartLog(list)", false, "FW START-LOG"},
        {&F::StopLog, "FwStopLog(list)", false, "FW STOP-LOG"},
        {&F::OperationSetHealthConfig, "setHealthConfig(list)", false, "FW SET-HEALTH-CONFIG"},
        {&F::OperationGetHealthEvents, "getHealthEvents(list)", true, "FW GET-HEALTH-EVENTS"},
        {&F::OperationClearHealthEvents, "clearHealthEvents(list)", false, "FW CLEAR-HEALTH-EVENTS"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        adapter->Script(c.operation, 0, kReport);
        EXPECT_EQ(RunHandler<F>(c.handler, {}).results, c.reading ? Words{kReport} : Words{});
        adapter->Script(c.operation, ZEL_NOT_IMPLEMENTED, "");
        EXPECT_EQ(RunHandler<F>(c.handler, {}).errors, Words{std::string("SNIVA ") + c.label + " not implemented."});
    }
}

// The plain nodes: the fault reports print their own record; the MAC node
// has three words that do nothing.
TEST_F(LinkFwTest, PlainLinkAndMacNodes)
{
    ScriptedAdapter *adapter = AddScripted(5);
    EXPECT_TRUE(LoadNode<LinkANCommand>().operations.empty());
    EXPECT_EQ(LoadNode<LinkLocalFaultCommand>().operations, Words{"GET"});
    EXPECT_EQ(LoadNode<MacCommand>().operations, (Words{"GET", "GET-CHANGEPOINTS", "SET"}));
    adapter->Script("getRemoteFault", 0, "REMOTE-FAULT-SEEN");
    capture_->Clear();
    const TreeAnswer answer = RunHandler<LinkRemoteFaultCommand>(&LinkRemoteFaultCommand::OperationGet, {});
    EXPECT_TRUE(answer.results.empty());
    EXPECT_NE(capture_->Text().find("REMOTE-FAULT-SEEN"), std::string::npos) << capture_->Text();
    adapter->Script("getLocalFault", ZEL_NOT_IMPLEMENTED, "HIDDEN");
    capture_->Clear();
    RunHandler<LinkLocalFaultCommand>(&LinkLocalFaultCommand::OperationGet, {});
    EXPECT_EQ(capture_->Text().find("HIDDEN"), std::string::npos) << capture_->Text();
}

// On the simulated gigabit function, unscripted: the module leaves the EMP
// reset out; the statistics are the common adapter's JSON.
TEST_F(LinkFwTest, GigabitFunctionAnswers)
{
    ScriptedAdapter *adapter = AddScripted(1);
    EXPECT_EQ(RunTree({"LINK", "EMP-RESET"}).errors, Words{"LINK EMP-RESET command not implemented."});
    const TreeAnswer stats = RunTree({"LINK", "GET-STATS"});
    ASSERT_EQ(stats.results.size(), 1u) << (stats.errors.empty() ? "" : stats.errors[0]);
    EXPECT_NE(Json(stats.results[0]).find("\"CRC-ERRORS\""), std::string::npos) << stats.results[0];
    (void)adapter;
}

} // namespace
