// The node contract: the error text rule, the byte order and first-wins
// insertion of the tree's maps, the base node's help word, the four checks,
// and the loading errors of the group nodes.
#include <gtest/gtest.h>

#include "framework_commands.h"
#include "pcie_rxtx_commands.h"
#include "sniva_test_support.h"

namespace {

using namespace zkt::test;

TEST(CommandNodeRules, ErrorTextOfAFailedOperation)
{
    struct Case {
        u32 status;
        const char *op;
        const char *text;
    };
    const Case cases[] = {
        {ZEL_NOT_IMPLEMENTED, "LINK SET-FEC-REQUESTED", "SNIVA LINK SET-FEC-REQUESTED not implemented."},
        {0xC86A2001u, "LINK GET-STATUS", "Unsupported Adapter."},
        {0xC86A2001u, "NONE", "Unsupported Adapter."},
        {0xC86A2001u, "", "Unsupported Adapter."},
        {1, "LINK GET-STATUS", "SNIVA LINK GET-STATUS failed. Invalid input parameters. Use -H for help."},
        {ZEL_TIMEOUT_ERROR, "REG READ", "SNIVA REG READ failed. Timeout Error"},
        {0x12345678u, "REG READ", "SNIVA REG READ failed."},
        {1, "PCIE-LINK ", "SNIVA PCIE-LINK  failed. Invalid input parameters. Use -H for help."},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ICommand::GetCmdErrorMessage(c.status, c.op), c.text) << std::hex << c.status << " " << c.op;
}

TEST(CommandNodeRules, ByteOrderOfTheMaps)
{
    const ByteOrder less;
    // '-' before digits and letters, a prefix before its longer keys, and
    // bytes above 0x7F after every ASCII byte (compared unsigned).
    const std::vector<std::string> ascending = {"",   "-",     "-H",   "0",      "9",        "A",
                                                "AB", "LANE",  "LINK", "LTSSM-LOGGER", "PCIE-DEVICE", "Z",
                                                "a",  "\x7F", "\x80", "\xC3\xA9"};
    for (size_t i = 0; i < ascending.size(); i++) {
        for (size_t j = 0; j < ascending.size(); j++)
            EXPECT_EQ(less(ascending[i], ascending[j]), i < j) << i << " " << j;
    }
    std::map<std::string, int, ByteOrder> map;
    map.emplace("PCIE-LINK", 1);
    map.emplace("PCIE-LINK", 2);
    map.emplace("PCIE-", 3);
    map.emplace("PCIE0", 4);
    EXPECT_EQ(map.at("PCIE-LINK"), 1);  // the first insertion under a key stays
    EXPECT_EQ(map.begin()->first, "PCIE-");
    EXPECT_EQ(map.rbegin()->first, "PCIE0");
}

class CommandNodeTest : public SnivaTest {};

// A node that answers "H" with a marker, to show the base behaviour.
class MarkerNode : public ICommand {
public:
    using ICommand::ICommand;
    void printHelpMsg() override { GetResult()->AddResult("help"); }
};

TEST_F(CommandNodeTest, BaseNodeAndChecks)
{
    CFunctionInfo record;
    MarkerNode node("NODE", "text", &record, nullptr, nullptr, nullptr);
    for (const CommandWords &words : {CommandWords{"H"}, CommandWords{"H", "X"}, CommandWords{"h"}, CommandWords{},
                                      CommandWords{"HELP"}}) {
        CommandWords list = words;
        node.Execute(list);
        EXPECT_EQ(list, words);  // the base consumes nothing
    }
    EXPECT_EQ(std::vector<std::string>(record.valueTexts.begin(), record.valueTexts.end()),
              (std::vector<std::string>{"help", "help"}));
    EXPECT_TRUE(node.GetOperationHelpString().empty());

    CommandWords words = {"A"};
    EXPECT_TRUE(node.PopCommand(words));
    EXPECT_FALSE(node.PopCommand(words));
    EXPECT_FALSE(node.CheckCmdQueue(words, "ignored"));
    EXPECT_TRUE(node.CheckCmdQueue({"A"}, "ignored"));
    EXPECT_FALSE(node.CheckAdapter(nullptr, "ignored"));
    EXPECT_TRUE(node.CheckAdapter(AddScripted(1), "ignored"));
    node.CheckStatus(0, "ignored");
    node.CheckStatus(1, "ignored");
    EXPECT_EQ(std::vector<std::string>(record.errors.begin(), record.errors.end()),
              (std::vector<std::string>{"Command Queue is empty", "Adapter is not initialized or unsupported",
                                        "Invalid status"}));
}

TEST_F(CommandNodeTest, GroupNodesLoadingErrors)
{
    // Typed group nodes refuse the types they do not accept; list nodes only
    // a missing adapter.
    struct Case {
        const char *what;
        u32 systemType;
        ICommand *(*make)(CFunctionInfo *record, void *selector);
        bool error;
    };
#define MAKER(Class) [](CFunctionInfo *r, void *s) -> ICommand * { return new Class(#Class, "", r, nullptr, s); }
    const Case cases[] = {
        {"PCIe typed, type 1", 1, MAKER(PCIeLinkCommand), false},
        {"PCIe typed, type 3", 3, MAKER(PCIeSummaryCommand), false},
        {"PCIe typed, type 14", 14, MAKER(PCIeDeviceCommand), false},
        {"PCIe typed, type 4", 4, MAKER(PCIeTxCommand), true},
        {"PCIe typed, type 13", 13, MAKER(PCIeRxCommand), true},
        {"PCIe typed, type 15", 15, MAKER(LTSSMLoggerCommand), true},
        {"PCIe typed, type 16", 16, MAKER(PCIeLinkCommand), true},
        {"RX typed, type 15", 15, MAKER(RxCommand), false},
        {"RX typed, type 16", 16, MAKER(RxCommand), true},
        {"TX typed, type 13", 13, MAKER(TxCommand), false},
        {"TX typed, type 14", 14, MAKER(TxCommand), true},
        {"TX typed, type 15", 15, MAKER(TxCommand), false},
        {"list, type 1", 1, MAKER(PCIeLinkCommandImproved), false},
        {"list, type 0", 0, MAKER(RxCommandImproved), false},
        {"ADMINQ, type 16", 16, MAKER(AdminQCommand), false},
    };
#undef MAKER
    ScriptedAdapter *adapter = AddScripted(1);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        adapter->SetSystemType(c.systemType);
        CFunctionInfo record;
        delete c.make(&record, nullptr);
        EXPECT_EQ(std::vector<std::string>(record.errors.begin(), record.errors.end()),
                  c.error ? std::vector<std::string>{"Unable to identify system type."} : std::vector<std::string>{});
        // Without an adapter, both kinds say so.
        CFunctionInfo none;
        delete c.make(&none, const_cast<char *>("9"));
        EXPECT_EQ(std::vector<std::string>(none.errors.begin(), none.errors.end()),
                  std::vector<std::string>{"Unsupported Adapter."});
    }
}

TEST_F(CommandNodeTest, EveryStructuredAnswerIsOneJsonObject)
{
    // Whatever the words, each result is one JSON object and the errors
    // follow the results in the printed answer.
    ScriptedAdapter *adapter = AddScripted(3);
    adapter->UseScriptedHss(true);
    const std::vector<std::vector<std::string>> lines = {
        {}, {"H"}, {"ADMINQ"}, {"LANE"}, {"LANE", "H"}, {"LANE", "GET-STATUS"}, {"PCIE-TX", "H", "H"},
        {"SUMMARY", "GET-STATUS"}, {"SYSTEM", "-"}, {"RX", "GET-STATUS", "-H"},
    };
    for (const std::vector<std::string> &words : lines) {
        TreeAnswer answer = RunTree(words);
        EXPECT_LE(answer.results.size(), 1u);
        for (const std::string &result : answer.results)
            Json(result);
    }
}

} // namespace
