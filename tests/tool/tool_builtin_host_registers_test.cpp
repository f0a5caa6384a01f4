// The register test on the built-in host's 100-gigabit ports: the device
// answers its status rows as a running port does (port and function
// enabled, the MAC receiving, the vendor-ID mirror), so both ports pass.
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

} // namespace
} // namespace zkt::test
