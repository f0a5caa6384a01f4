// ADMINQ over TCP, end to end: every sub-command on both ports of the
// built-in host's 40-gigabit adapter, the chipset (Drummet) and copper
// (Quenwick) families of the same controller, the functions whose family
// has no ADMINQ, the argument checks, the admin commands each sub-command
// sends (the firmware's log) and the firmware's refusals as the operations
// show them.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../families/drummet_family_support.h"
#include "../shell/agent_process.h"
#include "../../zel/zel_test_support.h"
#include "sim/core/topology.h"
#include "sim/halvik/copper_board_topology.h"

namespace {

using namespace agent_test;

constexpr const char *kAdminQueueRefused = "Error: ADMINQ command is not supported\r\n";

// One line and its answer: the whole answer before "OK" when `pieces` holds
// one text, else texts the answer holds in this order.
struct Exchange {
    std::string line;
    std::vector<std::string> pieces;
};

class AdminQueueEndToEnd : public ::testing::Test {
protected:
    // `simulation`: "default" or a topology text.
    void Start(const std::string &simulation)
    {
        std::string which = simulation;
        if (simulation != "default") {
            which = scratch_.file("host.topology");
            std::ofstream(which) << simulation;
        }
        ASSERT_TRUE(StartTcpAgent(agent_, &port_, which)) << (agent_ ? agent_->Output() : "");
        ASSERT_TRUE(client_.Connect(port_));
    }
    std::string Command(const std::string &line) { return client_.Command(line + "\r\n"); }
    void Add(int slot)
    {
        const std::string added = Command("ADD " + std::to_string(slot));
        ASSERT_NE(added.find("Added To Active List"), std::string::npos) << added;
    }
    void Expect(const Exchange &exchange, const std::string &where)
    {
        const std::string answer = Command(exchange.line);
        if (exchange.pieces.size() == 1) {
            EXPECT_EQ(answer, exchange.pieces[0] + "OK\r\n") << where << ": " << exchange.line;
            return;
        }
        size_t at = 0;
        for (const std::string &piece : exchange.pieces) {
            const size_t found = answer.find(piece, at);
            EXPECT_NE(found, std::string::npos) << where << ": " << exchange.line << " lacks " << piece << "\n" << answer;
            if (found != std::string::npos)
                at = found + piece.size();
        }
        EXPECT_EQ(answer.size() >= 4 ? answer.substr(answer.size() - 4) : answer, "OK\r\n") << exchange.line;
    }
    // The lines the file gained since the last call.
    std::string NewLines(const std::string &path)
    {
        std::stringstream text;
        text << std::ifstream(path).rdbuf();
        const std::string all = text.str();
        const std::string fresh = all.substr(seen_ < all.size() ? seen_ : all.size());
        seen_ = all.size();
        return fresh;
    }
    // The built-in host's text with settings for one of its 40-gigabit
    // functions (0005:01:00.0 or 0005:01:00.1).
    static std::string BuiltInWith(const std::string &function, const std::string &settings)
    {
        std::string text = zkt::sim::DefaultTopology();
        const size_t block = text.find("function " + function);
        const size_t next = text.find("\nfunction ", block + 1);
        text.insert(next == std::string::npos ? text.size() : next + 1, settings);
        return text;
    }

    zkt::test::ScratchDir scratch_;
    std::unique_ptr<ChildProcess> agent_;
    Client client_;
    int port_ = 0;
    size_t seen_ = 0;
};

// The sub-commands on each port of the 40-gigabit adapter: the register
// access method and the versions, firmware register access (WRITE takes
// decimal words, READ hexadecimal ones), the port's internal PHY data in its
// own cluster, abilities and link status, resets, link restart, link
// management, the queue's re-initialisation (the access layer keeps the
// queue the open started), the self-test and the words that do nothing.
TEST_F(AdminQueueEndToEnd, FortyGigabitPortsAnswerEverySubCommand)
{
    ASSERT_NO_FATAL_FAILURE(Start("default"));
    for (const int port : {0, 1}) {
        const int slot = 14 + port;
        ASSERT_NO_FATAL_FAILURE(Add(slot));
        const std::string cluster = "ClusterID: " + std::to_string(4 + port) + "\r\n";
        const std::string versions = "FW_Ver: 6.1\r\nAPI_Ver: 1.9\r\n";
        const Exchange exchanges[] = {
            {"ADMINQ", {versions + "ADMINQ:ON\r\n"}},
            {"ADMINQ OFF", {"REGISTER_ACCESS_METHOD: ZKT\r\n"}},
            {"ADMINQ", {versions + "ADMINQ:OFF\r\n"}},
            {"ADMINQ ON", {"REGISTER_ACCESS_METHOD: ADMINQ\r\n"}},
            {"ADMINQ", {versions + "ADMINQ:ON\r\n"}},
            {"ADMINQ VER", {versions}},
            {"ADMINQ READ 1C0480", {"0000000" + std::to_string(port) + "\r\n"}},
            {"ADMINQ WRITE 10 5", {""}},
            {"ADMINQ READ A", {"00000005\r\n"}},
            {"ADMINQ WRITE 10 4294967295", {""}},
            {"ADMINQ READ A", {"FFFFFFFF\r\n"}},
            {"ADMINQ MODPHY 256 1 1ABCD", {"Opcode(h): ff09\r\n", "ReturnValue(h): 0\r\n", cluster}},
            {"ADMINQ DUMPPHY 0 3",
             {"Opcode(h): ff08\r\n", cluster, "Opcode(h): ff08\r\n", cluster, "0: 0001\r\n1: cdab\r\n2: 0405\r\n"}},
            {"ADMINQ ABILITY", {"PhyAble_Type:40GBASE-SR4\r\n", "PhyAble_Speed:40Gb\r\n", "PhyAble_QualModuleCount:0X0\r\n"}},
            {"ADMINQ STATUS", {"PhyType:40GBASE-SR4\r\nSpeed:40Gb\r\nLink:Up\r\n", "Loopback:None\r\n"}},
            {"ADMINQ RESET", {"RESET:INTERNAL\r\n"}},
            {"ADMINQ RESET ON", {"RESET:INTERNAL\r\n"}},
            {"ADMINQ RESET HARD", {"RESET:EXTERNAL\r\n"}},
            {"ADMINQ RESET SOFT", {"RESET:EXTERNAL\r\n"}},
            {"ADMINQ LINK DISABLE", {""}},
            {"ADMINQ LINK", {""}},
            {"ADMINQ MANAGE", {""}},
            {"ADMINQ MANAGE OFF", {"PHY MANAGE OFF\r\n"}},
            {"ADMINQ MANAGE 0", {"PHY MANAGE OFF\r\n"}},
            {"ADMINQ MANAGE ON", {"PHY MANAGE ON\r\n"}},
            {"ADMINQ MANAGEALL", {""}},
            {"ADMINQ MANAGEALL OFF", {"PHY MANAGE OFF\r\n"}},
            {"ADMINQ MANAGEALL ON", {"PHY MANAGE ON\r\n"}},
            {"ADMINQ RESIZE 8", {"AQ Already Initialized\r\n"}},
            {"ADMINQ RESIZE 0", {""}},
            {"ADMINQ RESIZE", {""}},
            {"ADMINQ TEST",
             {"INT8 a = -8:-8\r\n", "UINT8 e = 8:8\r\n", "long double k = 456.789:456.789\r\n", "-8\r\n",
              "UINT8 e = 8:0X8\r\n", "UINT64 h= 64:0X40\r\n", "0X40\r\n45.54\r\n-3.1416\r\n456.789\r\n"}},
            {"ADMINQ DEVID", {""}},
            {"ADMINQ SETDBG 3", {""}},
            {"ADMINQ OPCODE 1", {""}},
            {"ADMINQ DISABLE", {""}},
            {"ADMINQ 1C", {""}},
        };
        for (const Exchange &exchange : exchanges)
            Expect(exchange, "slot " + std::to_string(slot));
    }
    EXPECT_EQ(Command("sq"), "OK\r\n");
    EXPECT_EQ(agent_->WaitForExit(), 0);
}

// The 40-gigabit register reads past the register space, as docs/limits.md
// gives them: over the admin queue (the state after ADD) the firmware's
// read answers what the bus gives, no address being checked on that path;
// through the access layer the address is refused past its window.
TEST_F(AdminQueueEndToEnd, FortyGigabitReadsPastTheRegisterSpace)
{
    ASSERT_NO_FATAL_FAILURE(Start("default"));
    ASSERT_NO_FATAL_FAILURE(Add(14));
    const Exchange exchanges[] = {
        {"RMAC 0x3FFFFC", {"00000000\r\n"}},
        {"RMAC 0x400000", {"ffffffff\r\n"}},
        {"ADMINQ OFF", {"REGISTER_ACCESS_METHOD: ZKT\r\n"}},
        {"RMAC 0x3FFFFC", {"00000000\r\n"}},
        {"RMAC 0x400000", {"Error: Invalid MAC register Status -932569082, 0xc86a2006\r\n"}},
    };
    for (const Exchange &exchange : exchanges)
        Expect(exchange, "slot 14");
}

// The admin command each sub-command sends, read from the firmware's log of
// the second port: opcode and return code, and the flags of the PHY-debug
// command (0x10 this port's link unmanaged, 0x30 all ports', 0x02 internal
// reset, 0x04 and 0x08 the external ones). ON, OFF, TEST and the operations
// the family does not have send nothing.
TEST_F(AdminQueueEndToEnd, EachSubCommandSendsItsAdminCommand)
{
    const std::string log = scratch_.file("admin.log");
    ASSERT_NO_FATAL_FAILURE(Start(BuiltInWith("0005:01:00.1", "  setting admin-log " + log + "\n")));
    ASSERT_NO_FATAL_FAILURE(Add(15));
    NewLines(log);
    const struct {
        const char *line;
        const char *sent;
    } cases[] = {
        {"ADMINQ VER", "0 0x0001 0x0\n"},
        {"ADMINQ READ 10", "0 0xff03 0x0\n"},
        {"ADMINQ WRITE 10 1", "0 0xff04 0x0\n"},
        {"ADMINQ DUMPPHY 0 1", "0 0xff08 0x0\n"},
        {"ADMINQ MODPHY 0 0 1", "0 0xff09 0x0\n"},
        {"ADMINQ ABILITY", "0 0x0600 0x0\n"},
        {"ADMINQ STATUS", "0 0x0607 0x0\n"},
        {"ADMINQ LINK", "0 0x0605 0x0\n"},
        {"ADMINQ RESET", "0 0x0622 0x0\n0 phy-debug 0x12\n"},
        {"ADMINQ RESET SOFT", "0 0x0622 0x0\n0 phy-debug 0x14\n"},
        {"ADMINQ RESET HARD", "0 0x0622 0x0\n0 phy-debug 0x18\n"},
        {"ADMINQ MANAGEALL OFF", "0 0x0622 0x0\n0 phy-debug 0x30\n"},
        {"ADMINQ MANAGEALL ON", "0 0x0622 0x0\n0 phy-debug 0x0\n"},
        {"ADMINQ OFF", ""},
        {"ADMINQ ON", ""},
        {"ADMINQ TEST", ""},
        {"ADMINQ DEVID", ""},
        {"ADMINQ SETDBG 1", ""},
        {"ADMINQ RESIZE 4", ""},
    };
    for (const auto &c : cases) {
        Command(c.line);
        EXPECT_EQ(NewLines(log), c.sent) << c.line;
    }
    // Link management of this port also switches the firmware's LESM, whose
    // state the module reads back through PHY-register commands.
    Command("ADMINQ MANAGE OFF");
    EXPECT_EQ(NewLines(log).rfind("0 0x0622 0x0\n0 phy-debug 0x10\n", 0), 0u);
    EXPECT_EQ(Command("sq"), "OK\r\n");
}

// The firmware refuses the first port's admin commands (return codes 5 I/O
// error, 10 permission denied, 3 bad opcode, 14 invalid argument, 2 no such
// element, 1 not permitted) but the version read: the operation shows the queue's status text and,
// where it reads the returned descriptor, the firmware's error text; the
// reports are built from what the refused command left.
TEST_F(AdminQueueEndToEnd, FirmwareRefusalsAreShownByTheOperations)
{
    std::string settings;
    for (const char *code :
         {"0xFF03:5", "0xFF04:10", "0xFF08:3", "0xFF09:3", "0x0600:14", "0x0607:2", "0x0605:1", "0x0622:5"})
        settings += std::string("  setting admin-return-code ") + code + "\n";
    ASSERT_NO_FATAL_FAILURE(Start(BuiltInWith("0005:01:00.0", settings)));
    ASSERT_NO_FATAL_FAILURE(Add(14));
    const char *failed = "AQ Command Failed\r\n";
    const Exchange exchanges[] = {
        // A register read or write the firmware refuses is reported, and
        // the read's line still comes.
        {"ADMINQ READ 1C0480", {std::string(failed) + "00000000\r\n"}},
        {"ADMINQ WRITE 10 5", {failed}},
        {"ADMINQ DUMPPHY 0 2",
         {"ReturnValue(h): 3\r\n", std::string("Error! AQ: Bad opcode!\r\n") + failed + "0: 0000\r\n1: 0000\r\n"}},
        {"ADMINQ MODPHY 0 0 1", {"ReturnValue(h): 3\r\n", std::string("Error! AQ: Bad opcode!\r\n") + failed}},
        {"ADMINQ ABILITY", {std::string(failed) + "PhyAble_Link:Disabled\r\n", "PhyAble_ModuleType0:0X0\r\n"}},
        {"ADMINQ STATUS", {std::string(failed) + "PhyType:SGMII\r\nSpeed:Undetermined\r\nLink:Down\r\n", "Loopback:None\r\n"}},
        {"ADMINQ LINK", {"Opcode(h): 605\r\n", "ReturnValue(h): 1\r\n", failed}},
        // The PHY-debug command shows both texts; the sub-command's own
        // line follows.
        {"ADMINQ RESET", {std::string(failed) + "Error! AQ: I/O error!\r\nRESET:INTERNAL\r\n"}},
        {"ADMINQ MANAGE ON", {std::string(failed) + "Error! AQ: I/O error!\r\nPHY MANAGE ON\r\n"}},
        {"ADMINQ MANAGEALL OFF", {std::string(failed) + "Error! AQ: I/O error!\r\nPHY MANAGE OFF\r\n"}},
        // The version read is not refused.
        {"ADMINQ VER", {"FW_Ver: 6.1\r\nAPI_Ver: 1.9\r\n"}},
    };
    for (const Exchange &exchange : exchanges)
        Expect(exchange, "refused");
    EXPECT_EQ(Command("sq"), "OK\r\n");
}

// Families other than the 40-gigabit one. The chipset family (MAC type
// 0x50003) has link management only: no word and the other sub-commands do
// nothing, ON and OFF are refused. The copper family shares the 40-gigabit
// MAC type but not its admin queue: the queue's sub-commands are refused,
// the others are the common adapter's answers (its version text is the
// not-implemented one). Every other family refuses every line that passes
// the checks.
TEST_F(AdminQueueEndToEnd, OtherFamilies)
{
    const std::vector<Exchange> refusedEverywhere = {
        {"ADMINQ", {kAdminQueueRefused}},          {"ADMINQ VER", {kAdminQueueRefused}},
        {"ADMINQ READ 10", {kAdminQueueRefused}},  {"ADMINQ MANAGE ON", {kAdminQueueRefused}},
        {"ADMINQ TEST", {kAdminQueueRefused}},     {"ADMINQ ON", {kAdminQueueRefused}},
        {"ADMINQ FOO", {"Error: FOO is an invalid parameter!\r\n"}},
    };
    const std::vector<Exchange> queueSubCommands = [] {
        std::vector<Exchange> list;
        for (const char *line : {"ADMINQ RESIZE 4", "ADMINQ ON", "ADMINQ OFF", "ADMINQ READ 10", "ADMINQ WRITE 10 1",
                                 "ADMINQ DUMPPHY 0 1", "ADMINQ MODPHY 0 0 1", "ADMINQ ABILITY", "ADMINQ STATUS",
                                 "ADMINQ RESET"})
            list.push_back({line, {kAdminQueueRefused}});
        return list;
    }();
    std::vector<Exchange> copper = queueSubCommands;
    copper.insert(copper.end(), {{"ADMINQ", {"Zel_Not_ImplementedADMINQ:OFF\r\n"}},
                                 {"ADMINQ VER", {"Zel_Not_Implemented"}},
                                 {"ADMINQ MANAGE ON", {"PHY MANAGE ON\r\n"}},
                                 {"ADMINQ MANAGEALL OFF", {"PHY MANAGE OFF\r\n"}},
                                 {"ADMINQ LINK", {""}},
                                 {"ADMINQ DEVID", {""}},
                                 {"ADMINQ TEST", {"INT8 a = -8:-8\r\n", "UINT8 e = 8:0X8\r\n"}}});
    const std::vector<Exchange> chipset = {
        {"ADMINQ", {""}},
        {"ADMINQ VER", {""}},
        {"ADMINQ READ 10", {""}},
        {"ADMINQ STATUS", {""}},
        {"ADMINQ TEST", {""}},
        {"ADMINQ MANAGE", {""}},
        {"ADMINQ MANAGE OFF", {"PHY MANAGE OFF\r\n"}},
        {"ADMINQ MANAGEALL ON", {"PHY MANAGE ON\r\n"}},
        {"ADMINQ ON", {"Error: ADMINQ ON/OFF command not supported\r\n"}},
        {"ADMINQ OFF", {"Error: ADMINQ ON/OFF command not supported\r\n"}},
        {"ADMINQ FOO", {"Error: FOO is an invalid parameter!\r\n"}},
    };
    const struct {
        const char *family;
        std::string host;
        std::vector<int> slots;
        const std::vector<Exchange> &exchanges;
    } families[] = {
        // Gigabit, its thin-copper JQ80, the chipset LAN, the 10-gigabit
        // ZV59 and WQ70, the 100-gigabit OKL-C.
        {"built-in host", "default", {1, 4, 8, 9, 11, 12}, refusedEverywhere},
        {"copper", zkt::sim::CopperBoardTopology(true), {2}, copper},
        {"chipset", zkt::test::DrummetTopology(), {1}, chipset},
    };
    for (const auto &family : families) {
        ASSERT_NO_FATAL_FAILURE(Start(family.host));
        for (const int slot : family.slots) {
            ASSERT_NO_FATAL_FAILURE(Add(slot));
            for (const Exchange &exchange : family.exchanges)
                Expect(exchange, std::string(family.family) + " slot " + std::to_string(slot));
        }
        EXPECT_EQ(Command("sq"), "OK\r\n");
        client_.Close();
        agent_.reset();
    }
}

// The checks before any family is asked: no adapter, an adapter not open,
// more than 16 words, and words that are neither valid words nor
// hexadecimal digits; the operands WRITE, DUMPPHY and RESIZE read as
// decimal numbers of 32 bits are refused when they are not.
TEST_F(AdminQueueEndToEnd, ArgumentChecks)
{
    ASSERT_NO_FATAL_FAILURE(Start("default"));
    const std::string noAdapter = "Error: No Adapter Initialized. Please use the ADD command!\r\n";
    EXPECT_EQ(Command("ADMINQ"), noAdapter + "OK\r\n");
    ASSERT_NO_FATAL_FAILURE(Add(14));
    std::string sixteen = "ADMINQ OPCODE", seventeen;
    for (int i = 1; i < 16; i++)
        sixteen += " " + std::to_string(i);
    seventeen = sixteen + " 16";
    const Exchange exchanges[] = {
        {"ADMINQ:15 VER", {noAdapter}},
        {seventeen, {"Error: AdminQ cannot have more than 16 parameters\r\n"}},
        {sixteen, {""}},
        {"ADMINQ FOO", {"Error: FOO is an invalid parameter!\r\n"}},
        {"ADMINQ READ 0X1C0480", {"Error: 0X1C0480 is an invalid parameter!\r\n"}},
        {"ADMINQ MANAGE YES", {"Error: YES is an invalid parameter!\r\n"}},
        {"ADMINQ WRITE 1A 5", {"Error: 1A is an invalid parameter!\r\n"}},
        {"ADMINQ WRITE 10 4294967296", {"Error: 4294967296 is an invalid parameter!\r\n"}},
        {"ADMINQ WRITE 10", {""}},
        {"ADMINQ DUMPPHY 0 1A", {"Error: 1A is an invalid parameter!\r\n"}},
        {"ADMINQ DUMPPHY 0", {""}},
        {"ADMINQ RESIZE 1F", {"Error: 1F is an invalid parameter!\r\n"}},
        {"ADMINQ MODPHY 1 2", {""}},
        {"ADMINQ READ", {""}},
    };
    for (const Exchange &exchange : exchanges)
        Expect(exchange, "checks");
    EXPECT_EQ(Command("sq"), "OK\r\n");
}

} // namespace
