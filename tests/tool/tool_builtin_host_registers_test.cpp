// The register test on the built-in host's ports: the 100-gigabit device
// answers its status rows as a running port does (port and function
// enabled, the MAC receiving, the vendor-ID mirror), so both ports pass; a
// gigabit port whose register cannot be read fails.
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

} // namespace
} // namespace zkt::test
