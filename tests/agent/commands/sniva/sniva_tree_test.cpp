// The root of the structured command tree: its children per system type,
// checked against a Python transcription of the children table (creation
// order, byte order of the list, help texts), the answers to no word, "H" and
// unknown words, the adapter selector, and adapters without a system type.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "os_process.h"
#include "framework_commands.h"
#include "pcie_rxtx_commands.h"
#include "sniva_test_support.h"
#include "tx_commands.h"

namespace {

using namespace zkt::test;

// The children table per system type with each child's class, and the help
// text of each class; prints "type|name|help" per child in creation order,
// then "sorted|type|names" with the names in ascending byte order.
constexpr const char *kChildrenScript = R"PY(
import sys
ONDEL = "SUMMARY MODULE-INFO LINK LANE TX RX PCIE-LINK PCIE-SUMMARY PCIE-DEVICE PCIE-TX PCIE-RX LTSSM-LOGGER"
RAVESK73 = "LINK MODULE-INFO TX RX SUMMARY FW LANE"
ROWS = {
    1: ONDEL, 2: ONDEL, 3: ONDEL + " SYSTEM FW",
    4: "SUMMARY2 MODULE-INFO LINK TX RX LANE", 5: "SUMMARY2 MODULE-INFO LINK TX RX LANE",
    14: "LINK MODULE-INFO RX SUMMARY PCIE-LINK PCIE-SUMMARY PCIE-DEVICE PCIE-TX PCIE-RX LTSSM-LOGGER",
    15: "LINK MODULE-INFO PACKET TX RX SUMMARY SYSTEM",
    16: "SUMMARY ADMINQ PCIE-LINK* PCIE-TX* PCIE-RX* LTSSM-LOGGER* REG FW* LINK TX RX",
    17: "LINK RX TX PCIE-LINK* PCIE-TX* PCIE-RX* SUMMARY SYSTEM*",
    18: "TX", 19: "TX SUMMARY LINK REG FW* RX ADMINQ LANE", 20: "RX SUMMARY LINK TX",
}
for t in range(6, 14):
    ROWS[t] = RAVESK73
GIVES = "Gives information for Corvane Ethernet Lumivor "
TAB = " command gives information for Corvane Ethernet Lumivor "
HELP = {
    "SUMMARY": "Summary" + TAB + "Summary Tab",
    "SUMMARY2": "Summary command  gives information for Corvane Ethernet Lumivor Summary Tab",
    "MODULE-INFO": "Module for plugged-in hardware module related operations",
    "LINK": "Module for link related operations", "LANE": "Module for lane related operations",
    "TX": GIVES + "TX Tab", "RX": GIVES + "RX Tab",
    "PCIE-LINK": "PCIe link related operations e.g. get link status, retrain link etc.",
    "PCIE-SUMMARY": "PCIe summary related operations e.g. get status etc.",
    "PCIE-DEVICE": "PCIe device related operations e.g. get status etc.",
    "PCIE-TX": "PCIe Tx related operations e.g. get status etc.",
    "PCIE-RX": "PCIe Rx related operations e.g. get status etc.",
    "LTSSM-LOGGER": "PCIePHY LTSSM logger related operations",
    "SYSTEM": "System" + TAB + "System Tab", "FW": "FW" + TAB + "FW Tab",
    "PACKET": "PACKET" + TAB + "PACKET Tab", "ADMINQ": "Module for Admin Queue control and status",
    "PCIE-LINK*": "Module for control and status of PCIe link operations",
    "PCIE-TX*": "Module for control and status of PCIe TX operations",
    "PCIE-RX*": "Module for control and status of PCIe RX operations",
    "LTSSM-LOGGER*": "Module for control and status of LTSSM Logger",
    "REG": "Module for register read/write operations", "FW*": "Module for firmware related operations",
    "SYSTEM*": "Module for system related operations",
}
out = open(sys.argv[1], "w")
for t, row in sorted(ROWS.items()):
    names = []
    for cls in row.split():
        name = cls.rstrip("*").replace("SUMMARY2", "SUMMARY")
        names.append(name)
        out.write("%d|%s|%s\n" % (t, name, HELP[cls]))
    out.write("sorted|%d|%s\n" % (t, ",".join(sorted(set(names), key=lambda n: n.encode()))))
)PY";

struct Child {
    std::string name;
    std::string help;
};
struct Expected {
    std::map<u32, std::vector<Child>> children;  // creation order
    std::map<u32, std::string> sorted;           // "A,B,..."
};

Expected RunChildrenScript()
{
    const std::string script = json_check::TempPath("children_py_");
    const std::string out = json_check::TempPath("children_out_");
    std::ofstream(script) << kChildrenScript;
    EXPECT_EQ(zel::os::RunProgram(json_check::kPython, {script, out}), 0);
    Expected expected;
    std::ifstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t first = line.find('|');
        const size_t second = line.find('|', first + 1);
        const std::string head = line.substr(0, first);
        if (head == "sorted") {
            expected.sorted[std::stoul(line.substr(first + 1, second - first - 1))] = line.substr(second + 1);
        } else {
            expected.children[std::stoul(head)].push_back(
                {line.substr(first + 1, second - first - 1), line.substr(second + 1)});
        }
    }
    std::remove(script.c_str());
    std::remove(out.c_str());
    return expected;
}

// The compact JSON of a "VALID-COMMANDS" object with these names.
std::string ValidCommands(const std::string &joined)
{
    std::string quoted;
    std::stringstream names(joined);
    std::string name;
    while (std::getline(names, name, ','))
        quoted += (quoted.empty() ? "\"" : ",\"") + name + "\"";
    return "{\"VALID-COMMANDS\":[" + quoted + "]}";
}

class SnivaTreeTest : public SnivaTest {};

TEST_F(SnivaTreeTest, ChildrenOfEverySystemTypeFollowTheTable)
{
    const Expected expected = RunChildrenScript();
    ASSERT_EQ(expected.children.size(), 20u);
    // The table itself, type 20 included (no adapter has that type).
    for (u32 type = 1; type <= 20; type++) {
        const std::vector<Child> &want = expected.children.at(type);
        const std::vector<const SnivaChild *> &have = SnivaChildrenOf(type);
        ASSERT_EQ(have.size(), want.size()) << "type " << type;
        for (size_t i = 0; i < want.size(); i++) {
            EXPECT_EQ(have[i]->name, want[i].name) << "type " << type << " child " << i;
            EXPECT_EQ(have[i]->help, want[i].help) << "type " << type << " child " << i;
        }
    }
    EXPECT_TRUE(SnivaChildrenOf(0).empty());
    EXPECT_TRUE(SnivaChildrenOf(21).empty());

    // The tree of each adapter type: the root's list in byte order, and each
    // child's help object with its text.
    ScriptedAdapter *adapter = AddScripted(1);
    for (u32 type = 1; type <= 19; type++) {
        SCOPED_TRACE("type " + std::to_string(type));
        adapter->SetSystemType(type);
        ASSERT_EQ(adapter->getSystemType(), type);
        for (const std::vector<std::string> &words : {std::vector<std::string>{"H"}, {"NOSUCH"}}) {
            TreeAnswer answer = RunTree(words);
            ASSERT_EQ(answer.results.size(), 1u);
            EXPECT_EQ(Json(answer.results[0]), ValidCommands(expected.sorted.at(type)));
            EXPECT_TRUE(answer.errors.empty());
        }
        for (const Child &child : expected.children.at(type)) {
            // "H" gives exactly one help object on every node, the PCIe and
            // receive/transmit ones included: two objects in a row would not
            // be one JSON answer.
            TreeAnswer answer = RunTree({child.name, "H"});
            ASSERT_EQ(answer.results.size(), 1u) << child.name;
            const std::string json = Json(answer.results[0]);
            EXPECT_EQ(json.find("{\"DESCRIPTION\":\"" + child.help + "\",\"VALID-COMMANDS\":["), 0u) << json;
            // Children load without errors on the types that create them.
            EXPECT_TRUE(answer.errors.empty()) << child.name << ": " << answer.errors.front();
        }
    }
    // Spot checks of the list order that the Python derivation must agree with.
    EXPECT_EQ(expected.sorted.at(16), "ADMINQ,FW,LINK,LTSSM-LOGGER,PCIE-LINK,PCIE-RX,PCIE-TX,REG,RX,SUMMARY,TX");
    EXPECT_EQ(expected.sorted.at(18), "TX");
    EXPECT_EQ(expected.children.at(3).size(), 14u);
}

TEST_F(SnivaTreeTest, RootAnswersThroughTheInterpreter)
{
    // No word: the empty object; a group word that names no child on type 18
    // (only TX): the list; words are upper-cased by the agent, so a
    // lower-case group word names nothing.
    AddScripted(18);
    EXPECT_EQ(Run("SNIVA"), "{\r\n}\r\n");
    const std::string onlyTx = "{\r\n    \"VALID-COMMANDS\":\r\n\t[\r\n\t\t\"TX\"\r\n\t]\r\n}\r\n";
    EXPECT_EQ(Run("SNIVA LINK"), onlyTx);
    EXPECT_EQ(Run("SNIVA LINK GET-STATUS"), onlyTx);
    TreeAnswer lower = RunTree({"tx"});
    ASSERT_EQ(lower.results.size(), 1u);
    EXPECT_EQ(Json(lower.results[0]), "{\"VALID-COMMANDS\":[\"TX\"]}");
    // The root removes the group word before the child sees the words: TX
    // then "H" answers with TX's own help object (type 18: SET-PATTERN).
    TreeAnswer tx = RunTree({"TX", "H"});
    ASSERT_EQ(tx.results.size(), 1u);
    EXPECT_EQ(Json(tx.results[0]), "{\"DESCRIPTION\":\"Gives information for Corvane Ethernet Lumivor TX Tab\","
                                   "\"VALID-COMMANDS\":[\"SET-PATTERN\"]}");
}

TEST_F(SnivaTreeTest, SelectorChoosesTheAdapterOfEachCall)
{
    ScriptedAdapter *second = AddScripted(16, 1);
    AddScripted(18);  // slot 3, now the active adapter
    const std::string tx = "{\"VALID-COMMANDS\":[\"TX\"]}";
    const std::string sixteen = ValidCommands("ADMINQ,FW,LINK,LTSSM-LOGGER,PCIE-LINK,PCIE-RX,PCIE-TX,REG,RX,SUMMARY,TX");
    EXPECT_EQ(Json(RunTree({"H"}).results.at(0)), tx);
    EXPECT_EQ(Json(RunTree({"H"}, "1").results.at(0)), sixteen);
    EXPECT_EQ(Json(RunTree({"H"}, "3").results.at(0)), tx);

    // Through the interpreter: SNIVA:1 reaches slot 1; a slot that is not
    // open stops at the agent's common adapter check, with the text every
    // adapter command gives there, not a text of SNIVA's own, and no tree
    // is built.
    const std::string output = Run("SNIVA:1 H");
    ASSERT_EQ(output.substr(output.size() - 2), "\r\n");
    EXPECT_EQ(Json(output), sixteen);
    EXPECT_EQ(Run("SNIVA:7 H"), "Error: No Adapter Initialized. Please use the ADD command!\r\n");

    // Nothing is kept between calls: a changed system type shows at once.
    second->SetSystemType(18);
    EXPECT_EQ(Json(RunTree({"H"}, "1").results.at(0)), tx);
}

TEST_F(SnivaTreeTest, AdaptersWithoutStructuredCommands)
{
    // System type 0: no children; the answers come first, then the error.
    AddScripted(0);
    EXPECT_EQ(Run("SNIVA"), "{\r\n}\r\nError: Unable to identify system type.\r\n");
    const std::string empty = "{\r\n    \"VALID-COMMANDS\":\r\n\t[\r\n\t]\r\n}\r\n";
    EXPECT_EQ(Run("SNIVA H"), empty + "Error: Unable to identify system type.\r\n");
    EXPECT_EQ(Run("SNIVA LINK GET-STATUS"), empty + "Error: Unable to identify system type.\r\n");

    // An adapter node without an adapter object.
    ActiveAdapterNode *node = adapterList->FindAdapter(kGigabitSlot);
    CAdapter *kept = node->adapter;
    node->adapter = nullptr;
    TreeAnswer answer = RunTree({"LANE", "GET-STATUS"});
    node->adapter = kept;
    EXPECT_EQ(Json(answer.results.at(0)), "{\"VALID-COMMANDS\":[]}");
    EXPECT_EQ(answer.errors, std::vector<std::string>{"Unsupported Adapter."});
}

TEST_F(SnivaTreeTest, ChildLoadErrorsComeInCreationOrderAfterTheResults)
{
    // LANE on type 14 is not in LANE's mask: building it directly records
    // the type error, while a tree of type 14 has no LANE child at all.
    AddScripted(14);
    EXPECT_EQ(Json(RunTree({"LANE"}).results.at(0)),
              ValidCommands("LINK,LTSSM-LOGGER,MODULE-INFO,PCIE-DEVICE,PCIE-LINK,PCIE-RX,PCIE-SUMMARY,PCIE-TX,RX,"
                            "SUMMARY"));
    CFunctionInfo record;
    {
        LaneCommand lane("LANE", "Module for lane related operations", &record, nullptr, nullptr);
        PCIeRxCommand pcie("PCIE-RX", "", &record, nullptr, nullptr);  // type 14 is accepted: no error
        TxCommand tx("TX", "", &record, nullptr, nullptr);             // type 14 has no typed TX
        CommandWords words = {"GET-STATUS"};
        lane.Execute(words);
    }
    EXPECT_EQ(std::vector<std::string>(record.errors.begin(), record.errors.end()),
              (std::vector<std::string>{"Unable to identify system type.", "Unable to identify system type."}));
    ASSERT_EQ(record.valueTexts.size(), 1u);
    EXPECT_EQ(Json(record.valueTexts.front()),
              "{\"DESCRIPTION\":\"Module for lane related operations\",\"VALID-COMMANDS\":[]}");
}

} // namespace
