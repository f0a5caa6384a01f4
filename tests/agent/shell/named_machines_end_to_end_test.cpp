// The named machines (sim/machines/, built into the programs) in the agent
// over TCP: ZKT_SIMULATION=<name> starts each; every function its LIST shows
// opens with ADD as its family's class and answers a register read, and the
// tool lists the same functions. A plain
// name is looked up among the machines only, never on the disk; a name that
// is no machine and a path that reads no file stop both programs with exit
// status 1 and a message saying what ZKT_SIMULATION can name.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "agent_process.h"
#include "sim/core/named_machines.h"

namespace {

using namespace agent_test;

std::string ToolPath() { return std::string(ZKT_BINARY_DIR) + "/bin/tova64e"; }

struct Machine {
    const char *name;
    // The class ADD builds on each slot, slot 1 first; LIST shows these alone.
    std::vector<const char *> classes;
};

const Machine kMachines[] = {
    {"bypass", {"CZKTAdapter", "CZKTAdapter"}},
    {"chipset-lan", std::vector<const char *>(5, "CZKTAdapter")},
    {"drummet", {"Adapter_Drummet", "Adapter_Drummet"}},
    {"gigabit-sriov", {"CZKTAdapter"}},
    {"kestrolm", {"Adapter_KestrolmDE", "Adapter_KestrolmDE", "Adapter_KestrolmDE", "Adapter_KestrolmDE"}},
    {"kzq7x", {"CZKTAdapter", "CZKTAdapter", "CZKTAdapter"}},
    {"kzv5x", std::vector<const char *>(4, "CZKTAdapter")},
    {"marlowen", {"Adapter_Marlowen", "Adapter_Marlowen", "Adapter_Marlowen", "Adapter_Marlowen"}},
    {"older-gigabit", std::vector<const char *>(7, "CZKTAdapter")},
    {"palmgate", {"Adapter_PalmgateNS", "Adapter_PalmgateNS", "Adapter_PalmgateNS"}},
    {"pn40r", std::vector<const char *>(5, "CZKTAdapter")},
    {"qdmx", {"CZKTAdapter", "CZKTAdapter"}},
    {"quenwick", {"Adapter_Brenmoor", "Adapter_Quenwick", "Adapter_Quenwick"}},
    {"thin-copper", {"Adapter_Stavenor", "Adapter_Yardmoss"}},
    {"tirhaven", {"Adapter_Tirhaven"}},
    {"vanq", std::vector<const char *>(4, "CZKTAdapter")},
    {"yrdc", {"CZKTAdapter", "CZKTAdapter"}},
};

// The slots of a LIST answer ("3 - <description> DevID:...").
std::vector<int> ListedSlots(const std::string &list) {
    std::vector<int> slots;
    const std::regex line("(^|\r\n)([0-9]+) - ");
    for (auto it = std::sregex_iterator(list.begin(), list.end(), line); it != std::sregex_iterator(); ++it)
        slots.push_back(std::stoi((*it)[2]));
    return slots;
}

TEST(NamedMachinesEndToEnd, TheTableHoldsEveryMachineBuiltIn) {
    std::set<std::string> built, tested;
    for (const zkt::sim::NamedMachine &machine : zkt::sim::NamedMachines()) built.insert(machine.name);
    for (const Machine &machine : kMachines) tested.insert(machine.name);
    EXPECT_EQ(built, tested);
    // The files of sim/machines/ are what the programs carry.
    std::set<std::string> files;
    for (const auto &entry : std::filesystem::directory_iterator(std::string(ZKT_SOURCE_DIR) + "/sim/machines"))
        if (entry.path().extension() == ".topology") files.insert(entry.path().stem().string());
    EXPECT_EQ(files, built);
}

TEST(NamedMachinesEndToEnd, EveryListedFunctionOpensAndAnswersARegister) {
    const std::regex registerValue("[0-9A-Fa-f]{8}\r\nOK\r\n");
    for (const Machine &machine : kMachines) {
        SCOPED_TRACE(machine.name);
        std::unique_ptr<ChildProcess> agent;
        int port = 0;
        ASSERT_TRUE(StartTcpAgent(agent, &port, machine.name)) << (agent ? agent->Output() : "");
        Client client;
        ASSERT_TRUE(client.Connect(port));
        const std::string list = client.Command("LIST\r\n");
        std::vector<int> expected;
        for (size_t slot = 1; slot <= machine.classes.size(); slot++) expected.push_back(static_cast<int>(slot));
        ASSERT_EQ(ListedSlots(list), expected) << list;
        for (int slot = 1; slot <= static_cast<int>(machine.classes.size()); slot++) {
            const std::string number = std::to_string(slot);
            SCOPED_TRACE("slot " + number);
            const std::string added = client.Command("ADD " + number + "\r\n");
            EXPECT_NE(added.find("Adapter Slot: " + number + " Added To Active List"), std::string::npos) << added;
            const std::string debug = client.Command("DI:" + number + "\r\n");
            EXPECT_NE(debug.find(std::string("\r\nClass Name: ") + machine.classes[slot - 1] + "\r\n"),
                      std::string::npos)
                << debug;
            EXPECT_EQ(client.Command("CHANGE " + number + "\r\n"), "Current Handle: " + number + "\r\nOK\r\n");
            const std::string value = client.Command("RMAC 0\r\n");
            EXPECT_TRUE(std::regex_match(value, registerValue)) << value;
        }
        EXPECT_EQ(client.Command("sq\r\n"), "OK\r\n");
        EXPECT_EQ(agent->WaitForExit(), 0);
    }
}

// What docs/families.md says ADD and LIST show on the machines whose rows
// name it: the quoted text must be what the agent prints for slot 1.
TEST(NamedMachinesEndToEnd, WhatAddShowsIsWhatTheFamiliesPageSays) {
    std::ifstream page(std::string(ZKT_SOURCE_DIR) + "/docs/families.md");
    std::stringstream text;
    text << page.rdbuf();
    const std::string families = text.str();
    const struct {
        const char *machine;
        const char *rowHolds;  // the part of the machine's row that names it
        const char *shown;     // the quoted text of the row, printed by ADD 1
    } cases[] = {
        {"yrdc", "`ZKT_SIMULATION=yrdc`", "Ethernet Address: Error: Not Implemented"},
        {"traxim", "`ZKT_SIMULATION=traxim`", "Ethernet Address: Error: Not Implemented"},
        {"palmgate", "(`palmgate`", "Unknown Device"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.machine);
        const size_t row = families.find(c.rowHolds);
        ASSERT_NE(row, std::string::npos);
        const std::string line = families.substr(row, families.find('\n', row) - row);
        EXPECT_NE(line.find(std::string("\"") + c.shown + "\""), std::string::npos) << line;
        std::unique_ptr<ChildProcess> agent;
        int port = 0;
        ASSERT_TRUE(StartTcpAgent(agent, &port, c.machine)) << (agent ? agent->Output() : "");
        Client client;
        ASSERT_TRUE(client.Connect(port));
        const std::string added = client.Command("ADD 1\r\n");
        EXPECT_NE(added.find(c.shown), std::string::npos) << added;
        EXPECT_EQ(client.Command("sq\r\n"), "OK\r\n");
        EXPECT_EQ(agent->WaitForExit(), 0);
    }
}

// The tool lists the same functions as the agent on every machine and ends
// with exit status 0: the machines whose ports share a cable (kzv5x, vanq)
// once ended both programs in a use after free, the cables' registry going
// at exit before the machine that unplugs its ports from it.
TEST(NamedMachinesEndToEnd, TheToolListsEveryFunctionAndEnds) {
    const std::regex row("(^|\n) ([0-9]{2})\\) ");
    for (const Machine &machine : kMachines) {
        SCOPED_TRACE(machine.name);
        ChildProcess tool;
        tool.simulation = machine.name;
        ASSERT_TRUE(tool.Start(ToolPath(), {"/DEVICES"}, false));
        EXPECT_EQ(tool.WaitForExit(), 0) << tool.Output();
        const std::string output = tool.Output();
        std::vector<int> rows, expected;
        for (auto it = std::sregex_iterator(output.begin(), output.end(), row); it != std::sregex_iterator(); ++it)
            rows.push_back(std::stoi((*it)[2]));
        for (size_t card = 1; card <= machine.classes.size(); card++) expected.push_back(static_cast<int>(card));
        EXPECT_EQ(rows, expected) << output;
    }
}

// The tool's battery on the machines of modules 2, 4, 6 and 9, as
// docs/families.md gives it: one board of each kind. Port 1 of an iWARP
// board passes the internal loopback only because the board's EEPROM names
// the PHY at bus address 1 where the PHY answers (with the model's default
// EEPROM the port's PHY loopback went to port 0's PHY and the test failed).
TEST(NamedMachinesEndToEnd, TheToolsBatteryOnTheFamiliesOfNoBuiltInFunction) {
    struct Case {
        const char *machine;
        const char *card;
        int exit;
        std::vector<const char *> results;
    };
    const std::vector<const char *> kzv5x = {
        "Device Registers...PASSED", "EEPROM Test...PASSED", "Interrupt Test...PASSED", "FIFO Test...UNSUPPORTED",
        "Flash Test...PASSED", "TDR Test...UNSUPPORTED", "Extended Loopback Test...UNSUPPORTED",
        "Internal Loopback Test...PASSED", "External Loopback Test...UNSUPPORTED", "Link Test...PASSED",
        "Auto-negotiating speed at: 10 Gb Full Duplex PASSED"};
    const std::vector<const char *> vanq = {
        "Register Test...UNSUPPORTED", "EEPROM Test...PASSED", "Interrupt Test...UNSUPPORTED",
        "FIFO Test...UNSUPPORTED", "Flash Test...PASSED", "TDR Test...UNSUPPORTED",
        "Extended Loopback Test...UNSUPPORTED", "Internal Loopback Test...PASSED",
        "External Loopback Test...UNSUPPORTED", "Link Test...UNSUPPORTED"};
    // The switch's flash starts with its base configuration, so the flash
    // test finds the active image's pointers and checksums.
    const std::vector<const char *> pn40r = {
        "Device Registers...PASSED", "EEPROM Test...UNSUPPORTED", "Interrupt Test...UNSUPPORTED",
        "FIFO Test...UNSUPPORTED", "Flash Test...PASSED", "TDR Test...UNSUPPORTED",
        "Extended Loopback Test...UNSUPPORTED", "Internal Loopback Test...PASSED",
        "External Loopback Test...UNSUPPORTED", "Link Test...PASSED",
        "Auto-negotiating speed at: 50 Gb Full Duplex PASSED"};
    // Its virtual function (card 2) reaches no flash of its own: the flash
    // test is not supported there.
    const std::vector<const char *> pn40r_vf = {
        "Device Registers...PASSED", "EEPROM Test...UNSUPPORTED", "Interrupt Test...UNSUPPORTED",
        "FIFO Test...UNSUPPORTED", "Flash Test...UNSUPPORTED", "TDR Test...UNSUPPORTED",
        "Extended Loopback Test...UNSUPPORTED", "Internal Loopback Test...PASSED",
        "External Loopback Test...UNSUPPORTED", "Link Test...PASSED",
        "Auto-negotiating speed at: 50 Gb Full Duplex PASSED"};
    // No link speed: the link test is refused as a bad parameter (exit 18).
    const std::vector<const char *> yrdc = {
        "Register Test...UNSUPPORTED", "EEPROM Test...UNSUPPORTED", "Interrupt Test...UNSUPPORTED",
        "FIFO Test...UNSUPPORTED", "Flash Test...PASSED", "TDR Test...UNSUPPORTED",
        "Extended Loopback Test...UNSUPPORTED", "Loopback Test...UNSUPPORTED",
        "Selected auto negotiated speed is not supported."};
    const Case cases[] = {
        {"kzv5x", "/CARD=1", 0, kzv5x}, {"kzv5x", "/CARD=4", 0, kzv5x}, {"vanq", "/CARD=2", 0, vanq},
        {"vanq", "/CARD=3", 0, vanq},   {"pn40r", "/CARD=1", 0, pn40r}, {"pn40r", "/CARD=2", 0, pn40r_vf},
        {"yrdc", "/CARD=1", 18, yrdc},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.machine) + " " + c.card);
        ChildProcess tool;
        tool.simulation = c.machine;
        ASSERT_TRUE(tool.Start(ToolPath(),
                               {c.card, "/REGS", "/EEPROM", "/IRQ", "/FIFOS", "/FLASH", "/TDR", "/LB", "/LINK", "/TTL",
                                "/EXTLB"},
                               false));
        EXPECT_EQ(tool.WaitForExit(), c.exit) << tool.Output();
        size_t from = 0;
        for (const char *result : c.results) {
            const size_t at = tool.Output().find(result, from);
            EXPECT_NE(at, std::string::npos) << result << "\n" << tool.Output();
            if (at != std::string::npos) from = at;
        }
    }
}

// A machine's name wins over a file of that name in the working directory:
// a name is never made into a path.
TEST(NamedMachinesEndToEnd, ANameIsNotReadFromTheWorkingDirectory) {
    const std::string folder = zkt::test::UniqueTempPath("named_machine_cwd");
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/tirhaven") << "function 00:19.0\n  ids 0x1e5a 0x12d1\n  model gigabit\n";
    std::unique_ptr<ChildProcess> agent;
    int port = 0;
    ASSERT_TRUE(StartTcpAgent(agent, &port, "tirhaven", {}, folder)) << (agent ? agent->Output() : "");
    Client client;
    ASSERT_TRUE(client.Connect(port));
    const std::string list = client.Command("LIST\r\n");
    EXPECT_NE(list.find("1 - WQ72 10-Gigabit Server Adapter, board 1 DevID:2A50"), std::string::npos) << list;
    EXPECT_EQ(list.find("DevID:12D1"), std::string::npos) << list;
    EXPECT_EQ(client.Command("sq\r\n"), "OK\r\n");
    EXPECT_EQ(agent->WaitForExit(), 0);
    std::filesystem::remove_all(folder);
}

TEST(NamedMachinesEndToEnd, WhatNamesNoMachineStopsBothPrograms) {
    const std::string known = "(the machines: default, traxim, bypass, chipset-lan, drummet, gigabit-sriov, kestrolm, "
                              "kzq7x, kzv5x, marlowen, older-gigabit, palmgate, pn40r, qdmx, quenwick, thin-copper, "
                              "tirhaven, vanq, yrdc; a topology file is named by a path with a '/' or a '.')";
    struct Case {
        const char *selection;
        std::string message;
    };
    const Case cases[] = {
        {"nosuch", "ZKT_SIMULATION: no machine is named \"nosuch\" " + known},
        // Names are matched as they stand.
        {"Drummet", "ZKT_SIMULATION: no machine is named \"Drummet\" " + known},
        // A value with path characters is a path, read from the working
        // directory (an empty one here); a machine's file name does not
        // reach the built-in machine, and the message says how to.
        {"../machines/drummet",
         "ZKT_SIMULATION: ../machines/drummet: cannot read the topology file; the machine of that name is "
         "selected by its name alone: ZKT_SIMULATION=drummet"},
        {"sim/machines/kzq7x.topology",
         "ZKT_SIMULATION: sim/machines/kzq7x.topology: cannot read the topology file; the machine of that name is "
         "selected by its name alone: ZKT_SIMULATION=kzq7x"},
        {"./nosuch.topology", "ZKT_SIMULATION: ./nosuch.topology: cannot read the topology file\n"},
    };
    const std::string folder = zkt::test::UniqueTempPath("named_machine_errors");
    std::filesystem::create_directories(folder);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.selection);
        for (const std::string &program : {AgentPath(), ToolPath()}) {
            SCOPED_TRACE(program);
            ChildProcess child;
            child.simulation = c.selection;
            child.workingDirectory = folder;
            ASSERT_TRUE(child.Start(program, {"/CARD=1", "/REGS"}, false));
            EXPECT_EQ(child.WaitForExit(), 1);
            EXPECT_NE(child.Output().find(c.message), std::string::npos) << child.Output();
        }
    }
    std::filesystem::remove_all(folder);
}

// The file of a machine, named by its path, builds the same machine.
TEST(NamedMachinesEndToEnd, AMachineFileNamedByItsPathIsTheSameMachine) {
    ChildProcess tool;
    tool.simulation = std::string(ZKT_SOURCE_DIR) + "/sim/machines/thin-copper.topology";
    ASSERT_TRUE(tool.Start(ToolPath(), {"/CARD=1", "/REGS"}, false));
    EXPECT_EQ(tool.WaitForExit(), 0) << tool.Output();
    EXPECT_NE(tool.Output().find("Device Registers...PASSED"), std::string::npos) << tool.Output();
}

} // namespace
