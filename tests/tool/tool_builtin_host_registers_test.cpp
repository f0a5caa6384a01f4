// The register test on the built-in host's ports: the 100-gigabit device
// answers its status rows as a running port does (port and function
// enabled, the MAC receiving, the vendor-ID mirror), so both ports pass; a
// gigabit port whose register cannot be read fails, and the gigabit tests
// fail on the stuck bits they look at.
#include <string>

#include "sim/core/topology.h"
#include "tool_test_support.h"

namespace zkt::test {
namespace {

class ToolBuiltInHost : public ToolFixture {};

TEST_F(ToolBuiltInHost, HundredGigabitPortsPassTheRegisterTest)
{
    StartHost(zkt::sim::DefaultTopology());
    for (const char *card : {"10", "11"}) {
        SCOPED_TRACE(card);
        const ToolRun run = Run({std::string("/CARD=") + card, "/REGS"});
        EXPECT_NE(run.output.find("Found OKL-C 100GbE"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find(std::string("Card ") + card + ":"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("Device Registers...PASSED"), std::string::npos) << run.output;
        EXPECT_EQ(run.code, 0u) << run.output;
        EXPECT_NE(File("TOVA.LOG").find("Register test PASSED"), std::string::npos) << File("TOVA.LOG");
    }
}

// A register of the gigabit reset matrix that reads 0 after the reset fails
// the test when its read fails: the value a failed read leaves is no
// register's, even where it is the one expected.
TEST_F(ToolBuiltInHost, AGigabitRegisterThatCannotBeReadFailsTheRegisterTest)
{
    std::string topology = zkt::sim::DefaultTopology();
    const size_t model = topology.find("  model gigabit\n", topology.find("function 01:00.0"));
    ASSERT_NE(model, std::string::npos);
    topology.insert(model + 16, "  setting fault-read 0:0x170:4000000000\n");
    StartHost(topology);
    const ToolRun run = Run({"/CARD=1", "/REGS"});
    EXPECT_NE(run.output.find("Device Registers...FAILED"), std::string::npos) << run.output;
    EXPECT_NE(run.code, 0u) << run.output;
    // Its neighbour, without the fault, passes.
    const ToolRun neighbour = Run({"/CARD=2", "/REGS"});
    EXPECT_NE(neighbour.output.find("Device Registers...PASSED"), std::string::npos) << neighbour.output;
}

// A station address the adapter cannot read fails the adapter's start, so
// the tool's open of the card fails and says so: no register test passes
// on an adapter whose reads failed. Its neighbour, without the fault,
// passes.
TEST_F(ToolBuiltInHost, AStationAddressThatCannotBeReadFailsTheRun)
{
    StartHost("machine default\nfunction 01:00.0\n  setting fault-read 0:0x5404:4000000000\n");
    const ToolRun run = Run({"/CARD=1", "/REGS"});
    EXPECT_NE(run.output.find("Card 1: FAILED init code c86a8002"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("PASSED"), std::string::npos) << run.output;
    EXPECT_EQ(run.code, 37u) << run.output;
    const ToolRun neighbour = Run({"/CARD=2", "/REGS"});
    EXPECT_NE(neighbour.output.find("Device Registers...PASSED"), std::string::npos) << neighbour.output;
    EXPECT_EQ(neighbour.code, 0u) << neighbour.output;
}

// What the gigabit register tests judge. The ZV15's (card 1) compares each
// register of its list with its value after a reset, under a mask, and
// writes none: a bit stuck away from its reset level fails it, one stuck at
// that level, or in a register outside the list (0x2808), passes it. The
// chipset LAN's (card 6) writes patterns and reads them back, so a stuck bit
// of 0x2808 fails it. docs/tool.md says what each covers.
TEST_F(ToolBuiltInHost, TheGigabitRegisterTestsCatchTheStuckBitsTheyLookAt)
{
    struct Case {
        const char *card;
        const char *function;
        const char *stuck; // offset:bit:level
        const char *result;
    } cases[] = {
        {"1", "01:00.0", "0x38:8:0", "FAILED"},
        {"1", "01:00.0", "0x38:8:1", "PASSED"}, // 0x38 resets to 0x81008100
        {"1", "01:00.0", "0x2808:7:1", "PASSED"},
        {"6", "0001:00:19.0", "0x2808:7:1", "FAILED"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.card) + " " + c.stuck);
        StartHost(std::string("machine default\nfunction ") + c.function + "\n  setting register-stuck-bit " +
                  c.stuck + "\n");
        const ToolRun run = Run({std::string("/CARD=") + c.card, "/REGS"});
        EXPECT_NE(run.output.find(std::string("Device Registers...") + c.result), std::string::npos) << run.output;
        EXPECT_EQ(run.code == 0, std::string(c.result) == "PASSED") << run.output;
        StopHost();
    }
}

// The 40- and 100-gigabit register tests fail on a register whose read or
// write fails: a register the test cannot reach is never one that passed.
// (Faults armed by time must come before the test's end, about 50 ms of
// virtual time into the tool's run, or they catch nothing of it.)
TEST_F(ToolBuiltInHost, FortyAndHundredGigabitRegistersThatCannotBeReachedFailTheRegisterTest)
{
    struct Case {
        const char *card;
        const char *function;
        const char *fault; // on a register the open does not touch
    } cases[] = {
        {"12", "0005:01:00.0", "fault-read 0:0x104000"},
        {"12", "0005:01:00.0", "fault-write 0:0x104000"},
        {"10", "0004:01:00.0", "fault-read 0:0x88000"},
        {"10", "0004:01:00.0", "fault-write 0:0x88000"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.card) + " " + c.fault);
        StartHost(std::string("machine default\nfunction ") + c.function + "\n  setting " + c.fault +
                  ":4000000000\n");
        const ToolRun run = Run({std::string("/CARD=") + c.card, "/REGS"});
        EXPECT_NE(run.output.find("Device Registers...FAILED"), std::string::npos) << run.output;
        EXPECT_NE(run.code, 0u) << run.output;
        StopHost();
    }
}

} // namespace
} // namespace zkt::test
