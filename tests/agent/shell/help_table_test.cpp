// Consistency of the help table with the interpreter's commands: every
// registered command has a help row (or is one the table does not describe),
// and every help row names a command, Tcl command, option or parameter that
// exists.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "agent_startup.h"
#include "help_table.h"
#include "vtcl.h"
#include "vtcl_commands.h"

namespace {

// Commands of the agent that the help table does not describe.
const std::set<std::string> kUndescribed = {
    "ARRAY", "EXIT", "EXP", "FLOOR", "FMOD", "HEX", "LOG10", "POW", "PRINT", "TIMESTAMP", "_L", "ROXBR",
    "WOXBR", "RUNTCL", "VEXASEND", "2P5G1", "2P5G2", "2P5G3", "2P5G4DT1", "2P5G4DT2", "2P5G4DT3", "2P5G4DT4",
    "2P5G4DT5", "2P5G5", "2P5G6", "2P5G7", "5G1", "5G2", "5G3", "5G4DT1", "5G4DT2", "5G4DT3", "5G4DT4",
    "5G4DT5", "5G5", "5G6", "5G7", "STATUSBASET", "IOSTATUS", "SETOUTPUT", "LISTPHY", "TIMER", "TXFFE",
    "PCIVOM", "LBC", "SNIVA", "RLCB", "WLCB", "HOSTINFO", "RROOT", "WROOT", "ADMINQ", "DI", "EHM", "REGTEST",
    "JSONTEST", "HAL", "SETINTERFACE", "SUB", "SETPHY"};
// Commands of the JTAG cable boards, which only the Windows build has.
const std::set<std::string> kJtagOnly = {"DELFILE", "DIR", "GETFILE", "RUNEXEC", "RUNZOLBE", "SENDFILE"};
// Tcl core commands the table lists but the interpreter does not have.
const std::set<std::string> kTclNotInInterpreter = {"APPEND", "CLOSE", "EOF",  "EXEC", "FILE",
                                                    "INTERP", "OPEN",  "READ", "SEEK", "TELL"};

std::set<std::string> CategoryWords(const char *category)
{
    std::set<std::string> words;
    for (u32 row = 1; row + 1 < kHelpRowCount; ++row) {
        if (std::strcmp(help[row].text[HELP_CATEGORY], category) == 0) {
            words.insert(help[row].text[HELP_WORD]);
        }
    }
    return words;
}

bool IsOperator(const std::string &name)
{
    return name.find_first_of("+-*/%<>=!&|") == 0;
}

TEST(HelpTable, EveryRegisteredCommandHasAHelpRow)
{
    const std::set<std::string> commands = CategoryWords("CMD");
    const std::set<std::string> tcl = CategoryWords("TCL");
    vtclInterp *in = vtclCreateInterp();
    ASSERT_NE(in, nullptr);
    int registered = 0;
    for (vtclCommandEntry *entry = in->commands; entry != nullptr; entry = entry->next) {
        const std::string &name = entry->name;
        ++registered;
        if (IsOperator(name)) {
            continue;
        }
        bool described = commands.count(name) != 0 || tcl.count(name) != 0;
        EXPECT_TRUE(described || kUndescribed.count(name) != 0) << name << " is registered without a help row";
    }
    EXPECT_GT(registered, 19);
    EXPECT_NE(vtclGetCmd(in, "H"), nullptr);
    EXPECT_NE(vtclGetCmd(in, "HOSTINFO"), nullptr);
    vtclDeleteInterp(in);

    // The list of undescribed commands holds agent commands without help rows only.
    const std::vector<std::string> names = vtclCommandNames();
    const std::set<std::string> table(names.begin(), names.end());
    for (const std::string &name : kUndescribed) {
        EXPECT_EQ(table.count(name), 1u) << name;
        EXPECT_EQ(commands.count(name) + tcl.count(name), 0u) << name;
    }
}

TEST(HelpTable, EveryHelpRowNamesSomethingThatExists)
{
    const std::vector<std::string> names = vtclCommandNames();
    const std::set<std::string> table(names.begin(), names.end());
    const std::set<std::string> commands = CategoryWords("CMD");
    const std::set<std::string> options = CategoryWords("ARGV");

    for (u32 row = 1; row + 1 < kHelpRowCount; ++row) {
        const std::string word = help[row].text[HELP_WORD];
        const std::string category = help[row].text[HELP_CATEGORY];
        const std::string parent = help[row].text[HELP_PARENT];
        if (category == "CMD") {
            EXPECT_TRUE(table.count(word) != 0 || kJtagOnly.count(word) != 0) << "row " << row << " " << word;
        } else if (category == "TCL") {
            EXPECT_TRUE(table.count(word) != 0 || kTclNotInInterpreter.count(word) != 0) << "row " << row << " " << word;
        } else if (category == "PARAM") {
            EXPECT_TRUE(commands.count(parent) != 0 || options.count(parent) != 0) << "row " << row << " " << word;
        } else {
            EXPECT_EQ(category, "ARGV") << "row " << row;
        }
        if (category != "PARAM") {
            EXPECT_EQ(parent, "NO") << "row " << row;
        }
    }
}

TEST(HelpTable, OptionRowsAreOptionsOfTheProgram)
{
    // Each option row's example line parses as the agent's command line and sets its value.
    const s32 savedAdapter = AdapterInitAtStart;
    const std::string savedParams = AdapterInitParams;
    const s32 savedSerial = SerialPort;
    char savedAddress[sizeof(IpAddress)];
    std::memcpy(savedAddress, IpAddress, sizeof(IpAddress));

    std::string error;
    const std::string adapter = std::string(help[1].text[HELP_EXAMPLE]).substr(17);
    const std::string serial = std::string(help[2].text[HELP_EXAMPLE]).substr(17);
    const std::string tcp = std::string(help[3].text[HELP_EXAMPLE]).substr(17);
    EXPECT_EQ(adapter, "/ADAPTER:2");
    std::vector<std::string> words = {"vexalink", adapter, serial, tcp};
    std::vector<char *> argv;
    for (std::string &word : words) {
        argv.push_back(word.data());
    }
    ASSERT_TRUE(ParseCommandLine(static_cast<int>(argv.size()), argv.data(), &error)) << error;
    EXPECT_EQ(AdapterInitAtStart, 2);
    EXPECT_EQ(SerialPort, 1);
    EXPECT_STREQ(IpAddress, "192.168.0.1");

    AdapterInitAtStart = savedAdapter;
    AdapterInitParams = savedParams;
    SerialPort = savedSerial;
    std::memcpy(IpAddress, savedAddress, sizeof(IpAddress));
}

} // namespace
