// The SYSTEM and REG nodes on scripted adapters: the words each system type
// offers, the adapter operation and register space or write flag each word
// reaches, what a reading and a writing operation add, the texts of failing
// statuses, and the handlers that no word reaches.
#include <gtest/gtest.h>

#include "framework_commands.h"
#include "node_words.h"
#include "sniva_test_support.h"
#include "zel_status.h"

namespace {

using namespace zkt::test;

// Scripted for writing operations and failing statuses as well, so an empty result list shows that
// the node dropped the text, not that there was none.
const char kRegisterReport[] = "{\r\n    \"VALUE\":\"0x1\"\r\n}";

class SystemRegTest : public SnivaTest {};

// The SYSTEM word is served by two node classes, a typed one and a list one, and this test loads
// them separately. "SYSTEM-LIST" is just this table's label for the second.
TEST_F(SystemRegTest, WordsPerSystemType)
{
    struct Case {
        const char *node;
        u32 type;
        Words operations;
        Words errors;
    };
    // Operation lists are compared in order, and the expected ones are alphabetical; a word added
    // to a node has to be put in its sorted place here.
    const Words regController = {"RDNLPSTORE", "RETHW", "RETHW-SERDES", "RI2C",
                                 "RPCIE",      "RPCIEW-PCS", "RPCIEW-SERDES", "WPCIE"};
    const Words noType = {"Unable to identify system type."};
    // The typed SYSTEM node reports a type it does not serve, while the list nodes stay silent and
    // offer nothing. On type 17 the typed node gives the error and the list node the two words; on
    // types 3 and 15 it is the typed node that has the word and the list node that is empty.
    const Case cases[] = {
        {"SYSTEM", 3, {"GET-INTERRUPTS"}, {}},
        {"SYSTEM", 15, {"GET-INTERRUPTS"}, {}},
        {"SYSTEM", 17, {}, noType},
        {"SYSTEM", 1, {}, noType},
        {"SYSTEM-LIST", 17, {"ENABLE-IEEE-1588", "GET-STATUS"}, {}},
        {"SYSTEM-LIST", 3, {}, {}},
        {"SYSTEM-LIST", 15, {}, {}},
        {"REG", 16, regController, {}},
        {"REG", 19, {"RDNLPSTORE", "RGPIO", "WGPIO"}, {}},
        {"REG", 17, {}, {}},
        {"REG", 3, {}, {}},
    };
    ScriptedAdapter *adapter = AddScripted(0);
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.node) + " type " + std::to_string(c.type));
        // The type must be set before LoadNode, which builds the node and reads its words for that
        // type.
        adapter->SetSystemType(c.type);
        const std::string node = c.node;
        const NodeLoad load = node == "SYSTEM"        ? LoadNode<SystemCommand>()
                              : node == "SYSTEM-LIST" ? LoadNode<SystemCommandImproved>()
                                                      : LoadNode<RegCommand>();
        EXPECT_EQ(load.operations, c.operations);
        EXPECT_EQ(load.errors, c.errors);
    }
    // Without an adapter: the typed node's and the list nodes' texts.
    Run("DEL");
    // A missing adapter is reported by the list nodes too, unlike a type they have no words for.
    EXPECT_EQ(LoadNode<SystemCommand>("9").errors, Words{"Unsupported Adapter."});
    EXPECT_EQ(LoadNode<SystemCommandImproved>("9").errors, Words{"Unsupported Adapter."});
    EXPECT_EQ(LoadNode<RegCommand>("9").errors, Words{"Unsupported Adapter."});
}

// A word known to the group but not offered on the current type is no error: the answer is one
// help object listing the words that are offered.
TEST_F(SystemRegTest, WordOfAnotherTypeIsAnsweredWithHelp)
{
    struct Case {
        u32 type;
        Words words;
        const char *help;
    };
    // The description tells which node class answered: type 17 gets the list node's text and type
    // 3 the typed node's, for the same SYSTEM word.
    const Case cases[] = {
        {17, {"SYSTEM", "GET-INTERRUPTS"},
         "{\"DESCRIPTION\":\"Module for system related operations\",\"VALID-COMMANDS\":[\"ENABLE-IEEE-1588\","
         "\"GET-STATUS\"]}"},
        {3, {"SYSTEM", "GET-STATUS"},
         "{\"DESCRIPTION\":\"System command gives information for Corvane Ethernet Lumivor System Tab\","
         "\"VALID-COMMANDS\":[\"GET-INTERRUPTS\"]}"},
        {19, {"REG", "RETHW", "A:0"},
         "{\"DESCRIPTION\":\"Module for register read/write operations\",\"VALID-COMMANDS\":[\"RDNLPSTORE\","
         "\"RGPIO\",\"WGPIO\"]}"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.words[1]);
        ScriptedAdapter *adapter = AddScripted(c.type);
        TreeAnswer answer = RunTree(c.words);
        // Stops the test before results[0] is read from an empty list.
        ASSERT_EQ(answer.results.size(), 1u);
        EXPECT_EQ(Json(answer.results[0]), c.help);
        EXPECT_TRUE(answer.errors.empty());
        // The adapter may be asked for help text while the object is built, so getHelp is allowed
        // in the log; an empty log passes as well.
        for (const ScriptedCall &call : adapter->calls)
            EXPECT_EQ(call.operation, "getHelp") << "no operation runs";
        Run("DEL");
    }
}

// Runs the typed SYSTEM operation with a PHY selector for several statuses, then on an adapter
// without the operation, then with no adapter.
TEST_F(SystemRegTest, InterruptMonitor)
{
    struct Case {
        u32 status;
        const char *error;  // null: the report is the result
    };
    const Case cases[] = {
        {0, nullptr},
        {ZEL_NOT_IMPLEMENTED, "SNIVA SYSTEM GET-INTERRUPTS command not implemented."},
        {1, "SNIVA SYSTEM GET-INTERRUPTS command failed."},
        {ZEL_TIMEOUT_ERROR, "SNIVA SYSTEM GET-INTERRUPTS command failed."},
    };
    ScriptedAdapter *adapter = AddScripted(15);
    adapter->AddTaggedPhy("OSML");
    adapter->AddTaggedPhy("QLLN");
    adapter->setCurrentPhy(std::string("OSML"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        // One adapter serves the whole table, so without this the count of one call below would
        // fail from the second row on.
        adapter->calls.clear();
        adapter->Script("GetInterruptMonitor", c.status, kRegisterReport);
        // A PHY word ahead selects the PHY; words after the operation's are ignored.
        TreeAnswer answer = RunTree({"SYSTEM", "GET-INTERRUPTS", "PHY:QLLN", "EXTRA"});
        EXPECT_EQ(answer.results, c.error ? Words{} : Words{kRegisterReport});
        EXPECT_EQ(answer.errors, c.error ? Words{c.error} : Words{});
        EXPECT_EQ(adapter->Count("GetInterruptMonitor"), 1u);
        // The selected PHY stays current after the command, whatever status the operation
        // returned.
        EXPECT_EQ(adapter->getCurrentPhy()->getTag(), "QLLN");
        // Back to the first PHY; otherwise QLLN would already be current in the next row and the
        // check above would prove nothing.
        adapter->setCurrentPhy(std::string("OSML"));
    }
    // The common adapter has no interrupt monitor.
    AddScripted(3);
    // The last status scripted on the type 15 adapter gave the "failed" text, so this answer comes
    // from the adapter just added.
    EXPECT_EQ(RunTree({"SYSTEM", "GET-INTERRUPTS"}).errors,
              Words{"SNIVA SYSTEM GET-INTERRUPTS command not implemented."});
    // Two errors: the first from loading the node, the second from the handler itself.
    EXPECT_EQ(RunHandler(&SystemCommand::OperationGetInterruptMonitor, {}, "9").errors,
              (Words{"Unsupported Adapter.", "Unsupported Adapter. SNIVA SYSTEM GET-INTERRUPTS command not implemented."}));
}

// One list-style operation: the words that reach it, what it logs, and
// whether a success adds the text.
struct ListCase {
    u32 type;
    // At least two words are needed, since the group and the operation word form the label in the
    // error texts.
    Words words;        // the group word first
    // Its name is what gets scripted, and the whole call is compared with the log, including a
    // register space or write flag that the node puts in front of the typed words.
    ScriptedCall call;  // what the adapter was asked
    bool reading;
};

// Holds the check shared by the list nodes. It lives in a fixture so that it can use RunTree, and
// returns void because ASSERT macros need that.
class SystemRegRun : public SystemRegTest {
protected:
    // Every kind of status on the operation: the result or the error text.
    void CheckListOperation(ScriptedAdapter *adapter, const ListCase &c)
    {
        const std::string op = c.words[0] + " " + c.words[1];
        const char *description = ZelGetStatusCodeDescription(ZEL_TIMEOUT_ERROR);
        // A null description would be undefined when joined to a string below. The ASSERT leaves
        // this helper alone; the calling test goes on with its next row.
        ASSERT_NE(description, nullptr);
        // For REG RETHW, status 1 gives "SNIVA REG RETHW failed. Invalid input parameters. Use -H
        // for help." A timeout gets the status library's own description after "failed.", and an
        // invalid adapter handle gives a text without the label.
        const std::pair<u32, std::string> outcomes[] = {
            {0, ""},
            {1, "SNIVA " + op + " failed. Invalid input parameters. Use -H for help."},
            {ZEL_NOT_IMPLEMENTED, "SNIVA " + op + " not implemented."},
            {ZEL_TIMEOUT_ERROR, "SNIVA " + op + " failed. " + description},
            {ZEL_INVALID_ADAPTER_HANDLE, "Unsupported Adapter."},
        };
        for (const auto &[status, error] : outcomes) {
            SCOPED_TRACE(op + " status " + std::to_string(status));
            adapter->calls.clear();
            adapter->Script(c.call.operation, status, kRegisterReport);
            TreeAnswer answer = RunTree(c.words);
            // Compares the complete log, so an extra call, a missing word or a changed word order
            // fails here.
            EXPECT_EQ(adapter->calls, std::vector<ScriptedCall>{c.call});
            if (status == 0) {
                // A writing operation that succeeds adds nothing, although the adapter returned a
                // text.
                EXPECT_EQ(answer.results, c.reading ? Words{kRegisterReport} : Words{});
                EXPECT_TRUE(answer.errors.empty());
            } else {
                EXPECT_TRUE(answer.results.empty()) << "a failed read adds no result";
                EXPECT_EQ(answer.errors, Words{error});
            }
        }
    }
};

TEST_F(SystemRegRun, ListOperationsReachTheirAdapterOperation)
{
    // RETHW-SERDES, RETHW, RPCIEW-SERDES and RPCIEW-PCS share RegRead and differ in the first
    // word, "0", "1", "2" and "3". For PCIe and GPIO access the first word is the write flag,
    // "FALSE" or "TRUE". The typed words follow in the order given, as in B:3 before A:10. PHY:
    // and SIDE: are passed on like the rest, whereas the typed SYSTEM node takes PHY: as a
    // selector.
    const ListCase cases[] = {
        {17, {"SYSTEM", "GET-STATUS", "PHY:YSKA", "SIDE:LINE"}, {"SystemGetStatus", {"PHY:YSKA", "SIDE:LINE"}}, true},
        {17, {"SYSTEM", "ENABLE-IEEE-1588", "PHY:YSKA", "EN:TRUE"}, {"SystemSet1588Mode", {"PHY:YSKA", "EN:TRUE"}},
         false},
        {16, {"REG", "RETHW", "A:10", "E:20"}, {"RegRead", {"1", "A:10", "E:20"}}, true},
        {16, {"REG", "RETHW-SERDES", "A:10", "B:1"}, {"RegRead", {"0", "A:10", "B:1"}}, true},
        {16, {"REG", "RPCIEW-SERDES", "A:10", "B:2"}, {"RegRead", {"2", "A:10", "B:2"}}, true},
        {16, {"REG", "RPCIEW-PCS", "B:3", "A:10"}, {"RegRead", {"3", "B:3", "A:10"}}, true},
        {16, {"REG", "RI2C", "A:A0", "O:ALL"}, {"ReadI2C", {"A:A0", "O:ALL"}}, true},
        {16, {"REG", "RPCIE", "C:RAW", "O:0", "S:DOWN"}, {"AccessPCIe", {"FALSE", "C:RAW", "O:0", "S:DOWN"}}, true},
        {16, {"REG", "WPCIE", "C:RAW", "O:1", "V:5", "S:UP"}, {"AccessPCIe", {"TRUE", "C:RAW", "O:1", "V:5", "S:UP"}},
         false},
        {16, {"REG", "RDNLPSTORE", "C:PORT", "A:ALL"}, {"ReadDNLpStore", {"C:PORT", "A:ALL"}}, true},
        {19, {"REG", "RDNLPSTORE", "C:GLOBAL", "A:48"}, {"ReadDNLpStore", {"C:GLOBAL", "A:48"}}, true},
        {19, {"REG", "RGPIO", "P:ALL", "T:IO"}, {"AccessGPIO", {"FALSE", "P:ALL", "T:IO"}}, true},
        {19, {"REG", "WGPIO", "P:3", "T:IO", "V:1"}, {"AccessGPIO", {"TRUE", "P:3", "T:IO", "V:1"}}, false},
    };
    for (const ListCase &c : cases) {
        ScriptedAdapter *adapter = AddScripted(c.type);
        CheckListOperation(adapter, c);
        // Removes the row's adapter, so the next row's type is the one the commands meet.
        Run("DEL");
    }
}

// Follows two statuses up to the printed text: a failing read prints its error without the partial
// report.
TEST_F(SystemRegTest, FailingReadThroughTheInterpreter)
{
    ScriptedAdapter *adapter = AddScripted(16);
    adapter->Script("AccessPCIe", 1, "{\r\n    \"PARTIAL\":\"1\"\r\n}");
    // The node does not check for missing words itself; the command reaches the adapter, whose
    // status 1 makes the error.
    EXPECT_EQ(Run("SNIVA REG RPCIE C:RAW"),
              "Error: SNIVA REG RPCIE failed. Invalid input parameters. Use -H for help.\r\n");
    // RPCIE and WPCIE both end in AccessPCIe, so this one script also serves the write below.
    adapter->Script("AccessPCIe", 0, "{\r\n    \"PARTIAL\":\"1\"\r\n}");
    EXPECT_EQ(Run("SNIVA REG WPCIE C:RAW O:0 V:1 S:UP"), "") << "a write adds nothing, whatever its text";
    // The common adapter has none of the register operations.
    AddScripted(19);
    EXPECT_EQ(Run("SNIVA REG RGPIO P:1 T:IO"), "Error: SNIVA REG RGPIO not implemented.\r\n");
}

// These handlers are public but not offered by the lists above, so they are called through member
// pointers instead of typed words.
TEST_F(SystemRegTest, HandlersThatNoWordReaches)
{
    struct Case {
        // Exactly one of the two pointers is set in a row; the other is null and decides below
        // which node class is built.
        void (RegCommand::*reg)(CommandWords &);
        void (SystemCommandImproved::*system)(CommandWords &);
        ScriptedCall call;
        bool reading;
    };
    // The writing handlers use the same register space numbers as their readers: "1" goes with
    // RETHW here as well, and "3" with RPCIEW-PCS. The EEPROM pair shares one adapter operation
    // and differs in the flag.
    const Case cases[] = {
        {&RegCommand::OperationWriteDirectAddrEthWrapper, nullptr, {"RegWrite", {"1", "A:1", "V:2"}}, false},
        {&RegCommand::OperationWriteSerdesEthWrapper, nullptr, {"RegWrite", {"0", "A:1", "V:2"}}, false},
        {&RegCommand::OperationWritePCSPCIeWrapper, nullptr, {"RegWrite", {"3", "A:1", "V:2"}}, false},
        {&RegCommand::OperationWriteSerdesPCIeWrapper, nullptr, {"RegWrite", {"2", "A:1", "V:2"}}, false},
        {&RegCommand::OperationWriteI2C, nullptr, {"WriteI2C", {"A:1", "V:2"}}, false},
        {&RegCommand::OperationReadEEPROM, nullptr, {"AccessEEPROM", {"FALSE", "A:1", "V:2"}}, true},
        {&RegCommand::OperationWriteEEPROM, nullptr, {"AccessEEPROM", {"TRUE", "A:1", "V:2"}}, false},
        {nullptr, &SystemCommandImproved::OperationSetLowTempWarning, {"SystemSetLowTempWarning", {"A:1", "V:2"}},
         false},
        {nullptr, &SystemCommandImproved::OperationSetHighTempWarning,
         {"SystemSetUpperTempWarning", {"A:1", "V:2"}}, false},
    };
    // Both node classes load without an error on type 16, so the number of errors counted below is
    // the handler's alone.
    ScriptedAdapter *adapter = AddScripted(16);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.call.operation + " " + c.call.words[0]);
        // One success and one failure are enough here, as the exact texts per status are checked
        // with the operations that words reach.
        for (u32 status : {0u, 1u}) {
            adapter->calls.clear();
            adapter->Script(c.call.operation, status, kRegisterReport);
            const Words words = {"A:1", "V:2"};
            TreeAnswer answer = c.reg ? RunHandler(c.reg, words) : RunHandler(c.system, words);
            EXPECT_EQ(adapter->calls, std::vector<ScriptedCall>{c.call});
            // Reads as (status == 0 && c.reading) ? report : nothing, so a writing handler has no
            // result in either pass.
            EXPECT_EQ(answer.results, status == 0 && c.reading ? Words{kRegisterReport} : Words{});
            EXPECT_EQ(answer.errors.size(), status == 0 ? 0u : 1u);
        }
    }
    // Without an adapter a handler calls nothing (the first error is the
    // node's, while loading).
    Run("DEL");
    // The handler names the missing operation by its label, REG RETHW, without the adapter text
    // that the typed SYSTEM handler puts in front.
    EXPECT_EQ(RunHandler(&RegCommand::OperationReadDirectAddrEthWrapper, {"A:1"}, "9").errors,
              (Words{"Unsupported Adapter.", "SNIVA REG RETHW not implemented."}));
    EXPECT_EQ(RunHandler(&SystemCommandImproved::OperationGetStatus, {}, "9").errors,
              (Words{"Unsupported Adapter.", "SNIVA SYSTEM GET-STATUS not implemented."}));
}

} // namespace
