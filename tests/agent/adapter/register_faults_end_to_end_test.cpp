// A register read that fails says so, over TCP: on a function whose
// register and configuration reads the simulated driver fails from a set
// virtual time on, every read command of every register space the family
// reaches answers an error line and no value, where the same command read a
// value before; a range stops at the address whose read failed and a read
// whose register failed leaves the interpreter no result. A write whose
// request fails answers its error the same way.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "../families/family_tcp_support.h"
#include "topology_only_families.h"
#include "sim/core/topology.h"
#include "sim/gigabit/gbe_model.h"
#include "tests/support/slot_one_host.h"
#include "tests/support/test_paths.h"

namespace zkt::test {
namespace {

// The faults are armed this long after the host's start (well after ADD);
// the test sleeps past it on the virtual clock.
constexpr const char *kArmedAfterMs = "30000";

// The function's settings put after its model line.
std::string WithSettings(const std::string &topology, const std::string &location,
                         const std::vector<std::string> &settings)
{
    std::istringstream in(topology);
    std::string out, line, function;
    bool done = false;
    while (std::getline(in, line)) {
        out += line + "\n";
        std::istringstream words(line);
        std::string first, second;
        words >> first >> second;
        if (first == "function")
            function = second;
        if (!done && function == location && first == "model") {
            for (const std::string &setting : settings)
                out += "  setting " + setting + "\n";
            done = true;
        }
    }
    EXPECT_TRUE(done) << "no model line for " << location;
    return out;
}

// Every BAR and the configuration space of the function fail every access
// of the fault's kind (fault-read, fault-write) from the armed time on.
std::vector<std::string> EveryAccessFails(const std::string &fault)
{
    std::vector<std::string> settings;
    for (const char *bar : {"0", "1", "2", "3", "4", "5", "config"})
        settings.push_back(fault + " " + bar + ":0x0-0xFFFFFFF:4000000000@" + kArmedAfterMs);
    return settings;
}

std::string Machine(const std::string &name)
{
    std::ifstream file(std::string(ZKT_SOURCE_DIR) + "/sim/machines/" + name + ".topology");
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

struct Family {
    const char *name;
    std::string topology;
    const char *location; // the function the faults are put on
    int slot;              // its LIST slot
    std::vector<const char *> commands; // the reads, or the writes
};

// A value line of a single read: eight hexadecimal digits.
bool HasValue(const std::string &answer)
{
    return std::regex_search(answer, std::regex("(^|\n)[0-9a-f]{8}\r\n"));
}

class RegisterReadFaultsTest : public FamilyTcpTest {
protected:
    // Each command answers without an error before the faults are armed and
    // with one after; a read shows its value before and none after.
    void Check(const Family &family, const std::string &fault = "fault-read")
    {
        SCOPED_TRACE(family.name);
        const bool reads = fault == "fault-read";
        ASSERT_NO_FATAL_FAILURE(StartOn(WithSettings(family.topology, family.location, EveryAccessFails(fault))));
        const std::string added = Command("ADD " + std::to_string(family.slot));
        ASSERT_NE(added.find("Added To Active List"), std::string::npos) << added;
        for (const char *command : family.commands) {
            const std::string answer = Command(command);
            EXPECT_TRUE((!reads || HasValue(answer)) && answer.find("Error") == std::string::npos)
                << command << ": " << answer;
        }
        Command(std::string("SLEEP ") + kArmedAfterMs);
        for (const char *command : family.commands) {
            const std::string answer = Command(command);
            EXPECT_NE(answer.find("Error"), std::string::npos) << command << ": " << answer;
            EXPECT_FALSE(reads && HasValue(answer)) << command << ": " << answer;
        }
        Quit();
    }
};

TEST_F(RegisterReadFaultsTest, GigabitFamiliesReportEveryFailedSpace)
{
    const std::string builtIn = sim::DefaultTopology();
    const Family families[] = {
        // The MAC registers, the PHY over the MDI control register, the EEPROM
        // over its read register, the serial flash behind the BAR 1 window.
        {"ZV15", builtIn, "01:00.0", 1, {"RMAC 0", "RMII 2", "REEP 0", "RFLASH 0", "RPCIE 0", "RTESK 1 2"}},
        {"JQ40, its flash behind the shadow RAM", builtIn, "02:00.1", 5,
         {"RMAC 0", "RMII 2", "REEP 0", "RFLASH 0", "RPCIE 0"}},
        {"chipset LAN, its flash in the register space", builtIn, "0001:00:19.0", 8,
         {"RMAC 0", "RMII 2", "REEP 0", "RFLASH 0"}},
        // The bit-banged roads: MDIO by the pins, the microwire EEPROM and
        // the flash's serial lines, each bit a register read.
        {"ZQ63", Machine("older-gigabit"), "01:00.0", 1, {"RMAC 0", "RMII 2", "REEP 0", "RFLASH 0"}},
        {"Stavenor", Machine("thin-copper"), "02:00.0", 1, {"RMAC 0", "RMII 2", "REEP 0", "RFLASH 0"}},
        {"100-megabit", Machine("kzq7x"), "0005:00:00.0", 1, {"RMAC 0", "RMII 2", "REEP 0", "RFLASH 0", "RPCIE 0"}},
    };
    for (const Family &family : families)
        Check(family);
}

TEST_F(RegisterReadFaultsTest, TenGigabitFamiliesReportEveryFailedSpace)
{
    const std::string builtIn = sim::DefaultTopology();
    const Family families[] = {
        {"ZV59", builtIn, "0002:00:00.0", 9, {"RMAC 0", "RMII 2", "REEP 0", "RPCIE 0", "RI2C A0 0", "RTESK 1 2"}},
        {"WQ70", builtIn, "0002:00:01.0", 11, {"RFLASH 0"}},
        // The analog window, the LCB window and the side-band TESK space.
        {"Tirhaven", Machine("tirhaven"), "0003:01:00.0", 1, {"RMII 2", "REEP 0", "RFLASH 0", "RAPCIE 0", "RLCB 0"}},
        {"KestrolmDE", Machine("kestrolm"), "0004:00:00.0", 1, {"RTESK 1 2"}},
        {"first 10-gigabit", TopologyOnlyFamilies(), "0006:00:00.0", 1,
         {"RMAC 0", "RMII 2", "REEP 0", "RFLASH 0", "RPCIE 0", "RTESK 1 2"}},
        {"iWARP cluster", TopologyOnlyFamilies(), "0007:00:00.0", 2, {"RMAC 0", "RMII 2", "REEP 0", "RFLASH 0"}},
    };
    for (const Family &family : families)
        Check(family);
}

TEST_F(RegisterReadFaultsTest, FortyAndHundredGigabitFamiliesReportEveryFailedSpace)
{
    const std::string builtIn = sim::DefaultTopology();
    const Family families[] = {
        {"40-gigabit", builtIn, "0005:01:00.0", 14,
         {"RMAC 0", "REEP 0", "RFLASH 0", "RAPCIE 0", "RI2C A0 0", "RLCB 0"}},
        {"Drummet", Machine("drummet"), "0005:01:00.0", 1, {"RI2C A0 0", "RTESK 1 2", "RCI2C A0 0"}},
        // The Halvik PHY over the admin queue or MDIO.
        {"Quenwick", Machine("quenwick"), "0005:01:00.1", 2, {"RMII 2", "RAPCIE 0", "RI2C A0 0", "RCI2C A0 0"}},
        {"100-gigabit", builtIn, "0004:01:00.0", 12, {"RMAC 0", "REEP 0", "RFLASH 0", "RI2C A0 0", "RLCB 0"}},
        {"system on chip", Machine("palmgate"), "0004:00:00.0", 1, {"RI2C A0 0", "RTESK 1 2", "ROXBR 0"}},
        {"100-gigabit simulator model", sim::TraximTopology(), "0004:00:01.0", 1, {"RMAC 0", "REEP 0", "RTESK 1 2"}},
        {"switch host interface", TopologyOnlyFamilies(), "0009:00:00.0", 3,
         {"RMAC 0", "RFLASH 0", "RPCIE 0", "RTESK 1 2"}},
        {"programmable", TopologyOnlyFamilies(), "000a:00:00.0", 4, {"RMAC 0", "RPCIE 0"}},
    };
    for (const Family &family : families)
        Check(family);
}

class RegisterWriteFaultsTest : public RegisterReadFaultsTest {};

// A write command whose road reports the failed request (the PHY and
// EEPROM over their control registers, configuration space, the I2C and
// TESK windows of the 10-gigabit part, the 40-gigabit MAC, analog and LCB
// windows) answers the error before its OK, never a plain OK. A posted write to a mapped register window has no answer
// to report, on the simulated host as on hardware.
TEST_F(RegisterWriteFaultsTest, WritesReportTheFailedRequest)
{
    const std::string builtIn = sim::DefaultTopology();
    const Family families[] = {
        {"ZV15", builtIn, "01:00.0", 1, {"WMII 0 1", "WEEP 10 1", "WPCIE 4 6"}},
        {"ZV59", builtIn, "0002:00:00.0", 9,
         {"WMAC 5400 1", "WMII 0 1", "WEEP 10 1", "WPCIE 4 6", "WI2C A0 0 1", "WTESK 1 2 3"}},
        // A queue the failed writes left enabled still goes with the
        // adapter when the agent quits: the run ends without a leak.
        {"40-gigabit", builtIn, "0005:01:00.0", 14,
         {"WMAC 0 1", "WEEP 10 1", "WAPCIE 0 1", "WPCIE 4 6", "WI2C A0 0 1", "WLCB 0 1"}},
        {"100-gigabit", builtIn, "0004:01:00.0", 12, {"WEEP 10 1", "WPCIE 4 6", "WI2C A0 0 1"}},
    };
    for (const Family &family : families)
        Check(family, "fault-write");
}

// One register fails: a single read shows the error and no value, a range
// lists the addresses before it and ends with the error line where the
// failed address would be, and the read leaves the interpreter no result for
// a script to take as the register's value. ADD, SHOW and DI, which read the
// station address from that register, show the error in place of the
// address.
TEST_F(RegisterReadFaultsTest, ARangeStopsAtTheFailedAddress)
{
    ASSERT_NO_FATAL_FAILURE(StartOn(HostWithSlotOne(WithSettings(
        sim::GigabitDefaultTopology(0), "01:00.0",
        {"fault-read 0:0x5404:4000000000", "fault-read 1:0x2:4000000000", "fault-read config:0x40:4000000000"}))));
    const std::string added = Command("ADD 1");
    ASSERT_NE(added.find("Added To Active List"), std::string::npos) << added;
    const std::string kAddressError = "Ethernet Address: Error: IO Failure Status -932544510, 0xc86a8002\r\n";
    EXPECT_NE(added.find("MacType: 0x0000003D\r\n" + kAddressError), std::string::npos) << added;
    EXPECT_NE(Command("SHOW 1").find(kAddressError + "Destination Address: "), std::string::npos);
    EXPECT_NE(Command("DI").find(kAddressError + "PHY ID: "), std::string::npos);
    struct Case {
        const char *read;
        const char *listed; // the lines before the failed address
    } cases[] = {
        {"RMAC 5404", ""},
        {"RMAC 5400 E:5408 W:4", "5400: 001e5a02\r\n"},
        {"RFLASH 0 E:4 W:2", "   0: 0000ffff\r\n"},
        {"RPCIE 3c E:44 W:4", "  3c: 0000010b\r\n"}, // interrupt pin 1, line 11
    };
    for (const Case &c : cases) {
        const std::string answer = Body(Command(c.read));
        const size_t error = answer.find("Error: IO");
        EXPECT_EQ(error, std::strlen(c.listed)) << c.read << ": " << answer;
        EXPECT_EQ(answer.substr(0, error), c.listed) << c.read << ": " << answer;
        EXPECT_EQ(answer.find("\r\n", error), answer.size() - 2) << c.read << ": the error line ends the answer";
    }
    EXPECT_NE(Command("RPCIE 40").find("Error: IOCTL to driver failed"), std::string::npos);
    Command("SET V [RMAC 5404]");
    EXPECT_EQ(Body(Command("PUTS \"V=$V\"")), "V=\r\n");
    EXPECT_EQ(Body(Command("RMAC 5400")), "001e5a02\r\n") << "its neighbours still read";
    Quit();
}

} // namespace
} // namespace zkt::test
