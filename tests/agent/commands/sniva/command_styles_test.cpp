// The execution styles of the command nodes, on nodes with a recording
// handler and on the LANE node of a scripted adapter: the operation word,
// the option words of the typed style and their persistence, help requests
// and their failures, and the lane words of the PCIe receive and transmit
// nodes.
#include <gtest/gtest.h>

#include <memory>

#include "framework_commands.h"
#include "pcie_rxtx_commands.h"
#include "sniva_test_support.h"

namespace {

using namespace zkt::test;
using Words = std::vector<std::string>;

// The words each handler run received.
struct RunLog {
    std::vector<Words> runs;
};

// A node of the style, with the one operation GET-STATUS whose handler
// records its words.
#define RECORDING_NODE(Class, ...)                                                                                     \
    class Class : public __VA_ARGS__, public RunLog {                                                                  \
    public:                                                                                                            \
        Class(const std::string &name, CFunctionInfo *result, void *selector)                                         \
            : __VA_ARGS__(name, "recording node", result, nullptr, selector)                                          \
        {                                                                                                              \
            this->Register("GET-STATUS", &Class::Record);                                                              \
        }                                                                                                              \
        void Record(CommandWords &words) { runs.emplace_back(words.begin(), words.end()); }                           \
    };

RECORDING_NODE(TypedNode, TypedCommand<TypedNode>)
RECORDING_NODE(LaneSelectNode, TypedCommand<LaneSelectNode, LaneWords::Select>)
RECORDING_NODE(LaneAppendNode, TypedCommand<LaneAppendNode, LaneWords::Append>)
RECORDING_NODE(LaneCollectNode, TypedCommand<LaneCollectNode, LaneWords::CollectLE>)
RECORDING_NODE(ListNode, ListCommand<ListNode>)
RECORDING_NODE(SummaryNode, SummaryStyleCommand<SummaryNode>)
RECORDING_NODE(PlainNode, PlainCommand<PlainNode>)
RECORDING_NODE(PlainRemovingNode, PlainCommand<PlainRemovingNode, true>)

enum class Style { Typed, LaneSelect, LaneAppend, LaneCollect, List, Summary, Plain, PlainRemoving };

template <class Node> std::unique_ptr<ICommand> Make(const char *group, CFunctionInfo *result, RunLog **log)
{
    auto node = std::make_unique<Node>(group, result, const_cast<char *>("3"));
    *log = node.get();
    return node;
}

std::unique_ptr<ICommand> MakeNode(Style style, const char *group, CFunctionInfo *result, RunLog **log)
{
    switch (style) {
    case Style::Typed: return Make<TypedNode>(group, result, log);
    case Style::LaneSelect: return Make<LaneSelectNode>(group, result, log);
    case Style::LaneAppend: return Make<LaneAppendNode>(group, result, log);
    case Style::LaneCollect: return Make<LaneCollectNode>(group, result, log);
    case Style::List: return Make<ListNode>(group, result, log);
    case Style::Summary: return Make<SummaryNode>(group, result, log);
    case Style::Plain: return Make<PlainNode>(group, result, log);
    case Style::PlainRemoving: return Make<PlainRemovingNode>(group, result, log);
    }
    return nullptr;
}

const char kHelpObject[] = "{\"DESCRIPTION\":\"recording node\",\"VALID-COMMANDS\":[\"GET-STATUS\"]}";

class CommandStylesTest : public SnivaTest {
protected:
    void SetUp() override
    {
        SnivaTest::SetUp();
        adapter = AddScripted(1);
        for (const char *tag : {"ONDEL_BNQ", "OSML", "LDRV", "A"})
            adapter->AddTaggedPhy(tag);
        adapter->setCurrentPhy(std::string("ONDEL_BNQ"));
    }
    std::string CurrentTag() { return adapter->getCurrentPhy()->getTag(); }

    ScriptedAdapter *adapter = nullptr;
};

TEST_F(CommandStylesTest, WordsReachingTheHandler)
{
    struct Case {
        const char *what;
        Style style;
        Words words;
        std::vector<Words> runs;  // the handler's words per run
        Words errors;
        std::string direct;
        int helpObjects;  // help objects among the results
        std::string tag;   // current PHY afterwards
        std::string lane;  // the adapter's lane text afterwards
    };
    const Case cases[] = {
        // The common beginning of every style.
        {"no word", Style::Typed, {}, {}, {}, "", 1, "ONDEL_BNQ", ""},
        {"H alone, typed", Style::Typed, {"H"}, {}, {}, "", 1, "ONDEL_BNQ", ""},
        {"H alone, lane style", Style::LaneAppend, {"H"}, {}, {}, "", 1, "ONDEL_BNQ", ""},
        {"H alone, list", Style::List, {"H"}, {}, {}, "", 1, "ONDEL_BNQ", ""},
        {"lower case", Style::List, {"get-status"}, {}, {}, "", 1, "ONDEL_BNQ", ""},
        {"unknown word", Style::Summary, {"GET-STATE", "X"}, {}, {}, "", 1, "ONDEL_BNQ", ""},
        {"options first", Style::Typed, {"L:3", "GET-STATUS"}, {}, {}, "", 1, "ONDEL_BNQ", ""},
        // Typed options.
        {"arguments only", Style::Typed, {"GET-STATUS", "1", "2"}, {{"1", "2"}}, {}, "", 0, "ONDEL_BNQ", ""},
        {"PHY with two colons", Style::Typed, {"GET-STATUS", "PHY:A:B"}, {{}}, {"INVALID PHY INPUT."}, "", 0, "A", ""},
        {"PHY in lower case", Style::Typed, {"GET-STATUS", "phy:OSML", "X"}, {{"X"}}, {}, "", 0, "OSML", ""},
        {"empty PHY tag", Style::Typed, {"GET-STATUS", "PHY:", "X"}, {}, {}, "Error: Invalid PHY NAME.\r\n", 0,
         "ONDEL_BNQ", ""},
        {"unknown PHY after a good one", Style::Typed, {"GET-STATUS", "PHY:OSML", "PHY:NONE"}, {}, {},
         "Error: Invalid PHY NAME.\r\n", 0, "OSML", ""},
        {"host side on Ondel", Style::Typed, {"GET-STATUS", "SIDE:HOST"}, {}, {}, "Error: Invalid PHY SIDE.\r\n", 0,
         "ONDEL_BNQ", ""},
        {"host side on LDRV", Style::Typed, {"GET-STATUS", "PHY:LDRV", "SIDE:HOST", "7"}, {{"7"}}, {}, "", 0, "LDRV",
         ""},
        {"side with three parts", Style::Typed, {"GET-STATUS", "SIDE:LINE:X"}, {{}}, {"INVALID SIDE INPUT."}, "", 0,
         "ONDEL_BNQ", ""},
        {"option after an argument", Style::Typed, {"GET-STATUS", "X", "PHY:A", "-H"}, {{"X", "PHY:A", "-H"}}, {}, "",
         0, "ONDEL_BNQ", ""},
        {"no lane words: L reaches the handler", Style::Typed, {"GET-STATUS", "L:2"}, {{"L:2"}}, {}, "", 0,
         "ONDEL_BNQ", ""},
        {"lane select", Style::LaneSelect, {"GET-STATUS", "L:2", "X"}, {{"X"}}, {}, "", 0, "ONDEL_BNQ", "2"},
        {"lane with empty value", Style::LaneSelect, {"GET-STATUS", "L:"}, {{}}, {}, "", 0, "ONDEL_BNQ", ""},
        // The receive node's lane: the last one, appended once.
        {"two lanes appended once", Style::LaneAppend, {"GET-STATUS", "L:1", "L:4"}, {{"4"}}, {}, "", 0, "ONDEL_BNQ",
         "4"},
        {"lane appended after an argument", Style::LaneAppend, {"GET-STATUS", "L:3", "X"}, {{"X", "3"}}, {}, "", 0,
         "ONDEL_BNQ", "3"},
        {"lane after an argument is a word", Style::LaneAppend, {"GET-STATUS", "5", "L:3"}, {{"5", "L:3"}}, {}, "", 0,
         "ONDEL_BNQ", ""},
        {"lane with three parts", Style::LaneAppend, {"GET-STATUS", "L:2:9"}, {{"2"}}, {"INVALID LANE INPUT."}, "", 0,
         "ONDEL_BNQ", "2"},
        {"no append after a refused PHY", Style::LaneAppend, {"GET-STATUS", "L:2", "PHY:NONE"}, {}, {},
         "Error: Invalid PHY NAME.\r\n", 0, "ONDEL_BNQ", "2"},
        // The transmit node's lane and value words, collected in front.
        {"lane and value", Style::LaneCollect, {"ENABLE", "L:2", "E:TRUE"}, {}, {}, "", 1, "ONDEL_BNQ", ""},
        {"lane and value in front", Style::LaneCollect, {"GET-STATUS", "L:2", "E:TRUE", "X"}, {{"2", "TRUE", "X"}}, {},
         "", 0, "ONDEL_BNQ", "2"},
        {"value first", Style::LaneCollect, {"GET-STATUS", "e:TRUE", "L:2"}, {{"TRUE", "2"}}, {}, "", 0, "ONDEL_BNQ",
         "2"},
        {"value with three parts", Style::LaneCollect, {"GET-STATUS", "E:1:2"}, {{"1"}}, {"INVALID LANE INPUT."}, "", 0,
         "ONDEL_BNQ", ""},
        {"lane then argument", Style::LaneCollect, {"GET-STATUS", "L:3", "X"}, {{"3", "X"}}, {}, "", 0, "ONDEL_BNQ",
         "3"},
        // List, summary and plain styles leave every word to the handler.
        {"list keeps options", Style::List, {"GET-STATUS", "PHY:OSML", "SIDE:LINE"}, {{"PHY:OSML", "SIDE:LINE"}}, {},
         "", 0, "ONDEL_BNQ", ""},
        {"list help word after an argument", Style::List, {"GET-STATUS", "A", "-H"}, {{"A", "-H"}}, {}, "", 0,
         "ONDEL_BNQ", ""},
        {"summary keeps words", Style::Summary, {"GET-STATUS", "L:1"}, {{"L:1"}}, {}, "", 0, "ONDEL_BNQ", ""},
        {"plain keeps the operation word", Style::Plain, {"GET-STATUS", "PHY:A"}, {{"GET-STATUS", "PHY:A"}}, {}, "", 0,
         "ONDEL_BNQ", ""},
        {"plain removing the operation word", Style::PlainRemoving, {"GET-STATUS", "X"}, {{"X"}}, {}, "", 0,
         "ONDEL_BNQ", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        adapter->setCurrentPhy(std::string("ONDEL_BNQ"));
        adapter->laneArgument.clear();
        CFunctionInfo record;
        RunLog *log = nullptr;
        capture_->Clear();
        std::unique_ptr<ICommand> node = MakeNode(c.style, "PCIE-RX", &record, &log);
        CommandWords words(c.words.begin(), c.words.end());
        node->Execute(words);
        TreeAnswer answer = Collect(record);
        EXPECT_EQ(log->runs, c.runs);
        EXPECT_EQ(answer.errors, c.errors);
        EXPECT_EQ(answer.direct, c.direct);
        ASSERT_EQ(answer.results.size(), static_cast<size_t>(c.helpObjects));
        for (const std::string &result : answer.results)
            EXPECT_EQ(Json(result), kHelpObject);
        EXPECT_EQ(CurrentTag(), c.tag);
        EXPECT_EQ(adapter->laneArgument, c.lane);
    }
}

TEST_F(CommandStylesTest, HelpRequests)
{
    struct Case {
        const char *what;
        Style style;
        Words words;
        u32 helpStatus;  // 0: the adapter has a help text
        std::string result;
        Words errors;
        std::string direct;
    };
    const std::string help = "{\r\n    \"USAGE\":\"SNIVA PCIE-LINK GET-STATUS\"\r\n}";
    const Case cases[] = {
        {"typed", Style::Typed, {"GET-STATUS", "-H"}, 0, help, {}, ""},
        {"typed, any word starting -h", Style::LaneCollect, {"GET-STATUS", "L:1", "-help", "X"}, 0, help, {}, ""},
        {"typed, no help", Style::Typed, {"GET-STATUS", "-H"}, ZEL_NOT_IMPLEMENTED, "", {}, "Error: Invalid Input.\r\n"},
        {"summary, no help", Style::Summary, {"GET-STATUS", "-H"}, 1, "", {}, "Error: Invalid Input.\r\n"},
        {"list", Style::List, {"GET-STATUS", "-H", "MORE"}, 0, help, {}, ""},
        // A failed help request names the operation as the handlers do
        // ("group operation"), not the group word and a blank alone.
        {"list, not implemented", Style::List, {"GET-STATUS", "-H"}, ZEL_NOT_IMPLEMENTED, "",
         {"SNIVA PCIE-LINK GET-STATUS not implemented."}, ""},
        {"list, invalid input", Style::List, {"GET-STATUS", "-HX"}, 1, "",
         {"SNIVA PCIE-LINK GET-STATUS failed. Invalid input parameters. Use -H for help."}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        adapter->Script("getHelp", c.helpStatus, c.helpStatus == 0 ? help : "");
        adapter->calls.clear();
        CFunctionInfo record;
        RunLog *log = nullptr;
        capture_->Clear();
        std::unique_ptr<ICommand> node = MakeNode(c.style, "PCIE-LINK", &record, &log);
        CommandWords words(c.words.begin(), c.words.end());
        node->Execute(words);
        TreeAnswer answer = Collect(record);
        EXPECT_TRUE(log->runs.empty());
        EXPECT_EQ(adapter->calls, (std::vector<ScriptedCall>{{"getHelp", {"PCIE-LINK GET-STATUS"}}}));
        EXPECT_EQ(answer.results, c.result.empty() ? Words{} : Words{c.result});
        EXPECT_EQ(answer.errors, c.errors);
        EXPECT_EQ(answer.direct, c.direct);
    }
}

TEST_F(CommandStylesTest, AcceptedOptionsPersistOnTheAdapter)
{
    // LANE through the tree: the PHY and side options apply before the
    // handler and stay for the next call; a refused side ends the call.
    adapter->UseScriptedHss(true);
    adapter->Script("HSS::GetLaneSummary", 0, "{\r\n}");
    RunTree({"LANE", "GET-STATUS", "PHY:LDRV", "SIDE:HOST"});
    EXPECT_EQ(CurrentTag(), "LDRV");
    EXPECT_EQ(adapter->phySide, 1u);
    EXPECT_EQ(adapter->Count("HSS::GetLaneSummary"), 1u);
    EXPECT_EQ(adapter->GetPhyLaneCount(), 1u);  // the host side of LDRV

    TreeAnswer refused = RunTree({"LANE", "GET-STATUS", "PHY:OSML", "SIDE:HOST"});
    EXPECT_EQ(refused.direct, "Error: Invalid PHY SIDE.\r\n");
    EXPECT_TRUE(refused.results.empty());
    EXPECT_EQ(CurrentTag(), "OSML");  // the PHY option before it stays applied
    EXPECT_EQ(adapter->phySide, 0u);  // every side request clears the host side first
    EXPECT_EQ(adapter->Count("HSS::GetLaneSummary"), 1u);
    ASSERT_FALSE(adapter->calls.empty());
    EXPECT_EQ(adapter->calls.back(), (ScriptedCall{"setPhySide", {"HOST"}}));

    // "-H" on LANE asks the adapter for "LANE GET-STATUS".
    adapter->Script("getHelp", 0, "{\r\n    \"LANE\":\"help\"\r\n}");
    TreeAnswer help = RunTree({"LANE", "GET-STATUS", "-H"});
    ASSERT_EQ(help.results.size(), 1u);
    EXPECT_EQ(Json(help.results[0]), "{\"LANE\":\"help\"}");
    ASSERT_FALSE(adapter->calls.empty());
    EXPECT_EQ(adapter->calls.back(), (ScriptedCall{"getHelp", {"LANE GET-STATUS"}}));
    EXPECT_EQ(adapter->Count("HSS::GetLaneSummary"), 1u);
}

} // namespace
