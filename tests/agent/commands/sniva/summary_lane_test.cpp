// The SUMMARY and LANE nodes on scripted adapters: the report added as the
// one result, the texts of each failing status, where LANE takes its lane
// summary from, and which system types LANE offers its operation on.
#include <gtest/gtest.h>

#include "framework_commands.h"
#include "sniva_test_support.h"

namespace {

using namespace zkt::test;

// LaneWords and line breaks inside this text matter: tests compare it byte for byte, so a node has
// to hand the adapter's report on unchanged. PORT stands before LANES here while the Json helper's
// text has LANES first, so the raw and the parsed comparison can't be mixed up.
const char kReport[] = "{\r\n    \"PORT\":\"0\",\r\n    \"LANES\":\r\n\t[\r\n\t\t\"0\"\r\n\t]\r\n}";

class SummaryLaneTest : public SnivaTest {};

// Table test in which a row adds its own adapter, runs GET-STATUS once and deletes the adapter
// again, so no script or system type carries over from one row to the next.
TEST_F(SummaryLaneTest, StatusesOfBothReports)
{
    struct Case {
        const char *group;
        u32 systemType;
        // Also the name whose call is counted after the run. LANE reaches "HSS::GetLaneSummary" on
        // types 3, 5, 7 and 13, but "GetLaneSummary" on type 19.
        const char *scripted;  // the operation given the status
        bool script;           // false: the operation keeps its default
        u32 status;
        std::string error;  // empty: the report is the result
    };
    // Status 1 and a timeout share the "failed" text. An operation left at its default and one
    // scripted with ZEL_NOT_IMPLEMENTED both give the "not implemented" text.
    const Case cases[] = {
        {"SUMMARY", 1, "GetSummaryStatus", true, 0, ""},
        {"SUMMARY", 16, "GetSummaryStatus", false, 0, "SNIVA SUMMARY GET-STATUS command not implemented."},
        {"SUMMARY", 19, "GetSummaryStatus", true, 1, "SNIVA SUMMARY GET-STATUS command failed."},
        {"SUMMARY", 4, "GetSummaryStatus", true, ZEL_TIMEOUT_ERROR, "SNIVA SUMMARY GET-STATUS command failed."},
        {"LANE", 19, "GetLaneSummary", true, 0, ""},
        {"LANE", 19, "GetLaneSummary", false, 0, "SNIVA LANE GET-STATUS command not implemented."},
        {"LANE", 19, "GetLaneSummary", true, 1, "SNIVA LANE GET-STATUS command failed."},
        {"LANE", 3, "HSS::GetLaneSummary", true, 0, ""},
        {"LANE", 13, "HSS::GetLaneSummary", false, 0, "SNIVA LANE GET-STATUS command not implemented."},
        {"LANE", 5, "HSS::GetLaneSummary", true, 1, "SNIVA LANE GET-STATUS command failed."},
        {"LANE", 7, "HSS::GetLaneSummary", true, ZEL_NOT_IMPLEMENTED, "SNIVA LANE GET-STATUS command not implemented."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.group) + " type " + std::to_string(c.systemType) + " status " +
                     std::to_string(c.status));
        ScriptedAdapter *adapter = AddScripted(c.systemType);
        // Calls to the SerDes object land in the adapter's own call log, which is what lets one
        // count below cover both lane sources.
        adapter->UseScriptedHss(true);
        if (c.script) {
            adapter->Script(c.scripted, c.status, kReport);
            // The other lane source is scripted to succeed with a different text. If LANE asked
            // it, the result would be "wrong source" or an error row would suddenly succeed. The
            // std::string is needed because == on two char pointers compares addresses, not text.
            adapter->Script(c.scripted == std::string("GetLaneSummary") ? "HSS::GetLaneSummary" : "GetLaneSummary",
                            0, "wrong source");
        }
        // Words after the operation word change nothing.
        TreeAnswer answer = RunTree({c.group, "GET-STATUS", "EXTRA", "WORDS"});
        if (c.error.empty()) {
            EXPECT_EQ(answer.results, std::vector<std::string>{kReport});
            EXPECT_TRUE(answer.errors.empty());
        } else {
            EXPECT_TRUE(answer.results.empty());
            EXPECT_EQ(answer.errors, std::vector<std::string>{c.error});
        }
        // Holds for unscripted rows too: the node asks the adapter and learns from its status that
        // the operation is missing.
        EXPECT_EQ(adapter->Count(c.scripted), 1u);
        EXPECT_EQ(adapter->calls.size(), 1u);  // LANE on type 19 never asks the SerDes object
        // The adapter pointer is not used after this; the next row gets a new one.
        Run("DEL");
    }
}

TEST_F(SummaryLaneTest, LaneWithoutSerDesObjectAndWithoutAdapter)
{
    // Type 6 offers GET-STATUS, so the handler does run and finds no SerDes object, which adds the
    // "Unsupported Adapter." prefix to the usual text.
    AddScripted(6)->UseScriptedHss(false);
    TreeAnswer answer = RunTree({"LANE", "GET-STATUS"});
    EXPECT_EQ(answer.errors,
              std::vector<std::string>{"Unsupported Adapter. SNIVA LANE GET-STATUS command not implemented."});

    // Nodes built for a selector that names no open adapter.
    CFunctionInfo record;
    {
        // The record is declared outside this scope because it has to outlive the nodes that write
        // to it. The cast is there because the constructor takes a plain char pointer for the
        // selector.
        LaneCommand lane("LANE", "Module for lane related operations", &record, nullptr, const_cast<char *>("9"));
        SummaryCommand summary("SUMMARY", "summary", &record, nullptr, const_cast<char *>("9"));
        CommandWords laneWords = {"GET-STATUS"};
        lane.Execute(laneWords);
        CommandWords summaryWords = {"GET-STATUS"};
        summary.Execute(summaryWords);
    }
    // LANE gives the bare text, as it has no operation to run. SUMMARY still runs its GET-STATUS
    // and gives the longer text.
    EXPECT_EQ(std::vector<std::string>(record.errors.begin(), record.errors.end()),
              (std::vector<std::string>{"Unsupported Adapter.",
                                        "Unsupported Adapter. SNIVA SUMMARY GET-STATUS command not implemented."}));
    // An ASSERT, since front() on an empty container is undefined.
    ASSERT_EQ(record.valueTexts.size(), 1u);
    EXPECT_EQ(Json(record.valueTexts.front()),
              "{\"DESCRIPTION\":\"Module for lane related operations\",\"VALID-COMMANDS\":[]}");
}

TEST_F(SummaryLaneTest, LaneOperationBySystemType)
{
    // GET-STATUS on types 1 to 13 and 19; SUMMARY has it on every type.
    ScriptedAdapter *adapter = AddScripted(0);
    for (u32 type = 0; type <= 19; type++) {
        SCOPED_TRACE("type " + std::to_string(type));
        // Set before the nodes are built, because LANE chooses its operations from the type. Fresh
        // nodes and a fresh record per pass keep one type's errors out of the next.
        adapter->SetSystemType(type);
        const bool offered = (type >= 1 && type <= 13) || type == 19;
        CFunctionInfo record;
        {
            LaneCommand lane("LANE", "lane", &record, nullptr, nullptr);
            SummaryCommand summary("SUMMARY", "summary", &record, nullptr, nullptr);
            EXPECT_EQ(lane.GetOperationHelpString(), offered ? std::vector<std::string>{"GET-STATUS"}
                                                             : std::vector<std::string>{});
            EXPECT_EQ(summary.GetOperationHelpString(), std::vector<std::string>{"GET-STATUS"});
        }
        // A single error on a refused type also shows that SUMMARY added none of its own.
        EXPECT_EQ(std::vector<std::string>(record.errors.begin(), record.errors.end()),
                  offered ? std::vector<std::string>{} : std::vector<std::string>{"Unable to identify system type."});
    }
}

TEST_F(SummaryLaneTest, ReportThroughTheInterpreter)
{
    ScriptedAdapter *adapter = AddScripted(2);
    adapter->Script("GetSummaryStatus", 0, kReport);
    const std::string output = Run("SNIVA SUMMARY GET-STATUS");
    EXPECT_EQ(output, std::string(kReport) + "\r\n");
    EXPECT_EQ(Json(output), "{\"LANES\":[\"0\"],\"PORT\":\"0\"}");
    // Scripting an operation again replaces its earlier status and text, so the same command now
    // fails.
    adapter->Script("GetSummaryStatus", 1, "");
    EXPECT_EQ(Run("SNIVA SUMMARY GET-STATUS"), "Error: SNIVA SUMMARY GET-STATUS command failed.\r\n");
    // The summary node answers a failing help request directly.
    EXPECT_EQ(Run("SNIVA SUMMARY GET-STATUS -H"), "Error: Invalid Input.\r\n");
}

} // namespace
