// The interrupt test on the built-in host's 40- and 100-gigabit ports: each
// port has an MSI capability, so the test fires the software interrupt and
// judges its cause bits and its clearing; an interrupt that never fires, a
// cause register that a read does not clear, or a dynamic control register
// that cannot be written fails it. The software interrupt's message goes out
// as MSI only, so a port with MSI-X alone, or with no message interrupt at
// all, has nothing the test could judge: the test is not offered there.
#include <string>

#include "tool_test_support.h"

namespace zkt::test {
namespace {

class ToolBuiltInHostInterrupts : public ToolFixture {};

TEST_F(ToolBuiltInHostInterrupts, HealthyPortsPassAndEachFaultFails)
{
    struct Port {
        const char *card;
        const char *function;
        const char *dynamic_control; // the register the trigger is written to
    } ports[] = {
        {"10", "0004:01:00.0", "0x160000"},
        {"12", "0005:01:00.0", "0x38480"},
    };
    struct Case {
        const char *name;
        std::string setting; // empty: the healthy port
        const char *result;
    };
    for (const Port &port : ports) {
        const Case cases[] = {
            {"healthy", "", "Interrupt Test...PASSED"},
            {"an interrupt that never fires", "interrupt-silent yes", "Interrupt Test...FAILED"},
            {"a cause register that keeps its bits", "interrupt-cause-read-clears no", "Interrupt Test...FAILED"},
            {"a trigger that cannot be written", std::string("fault-write 0:") + port.dynamic_control + ":4000000000",
             "Interrupt Test...FAILED"},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string("card ") + port.card + ": " + c.name);
            std::string topology = "machine default\n";
            if (!c.setting.empty())
                topology += std::string("function ") + port.function + "\n  setting " + c.setting + "\n";
            StartHost(topology);
            const ToolRun run = Run({std::string("/CARD=") + port.card, "/IRQ"});
            EXPECT_NE(run.output.find(c.result), std::string::npos) << run.output;
            if (c.setting.empty())
                EXPECT_EQ(run.code, 0u) << run.output;
            else
                EXPECT_NE(run.code, 0u) << run.output;
            StopHost();
        }
    }
}

// One port of each family behind a root port: the first with MSI-X and no
// MSI, the second with neither.
std::string PortsWithoutMsi(const char *device, const char *model, const char *bars)
{
    std::string text = "function 00:1c.0 bridge\n  ids 0x1e5a 0x0c1c\n  class 0x060400\n  buses 0 1 1\n"
                       "  capability pcie root-port speed 3 width 8\n";
    const char *msix[] = {"  capability msix 129 3 0x0 3 0x1000\n", ""};
    for (int port = 0; port < 2; port++)
        text += std::string("function 01:00.") + std::to_string(port) + "\n  ids 0x1e5a " + device +
                " 0x1e5a 0x0001\n  class 0x020000\n" + bars + "  capability pm\n" + msix[port] +
                "  capability pcie endpoint speed 3 width 8\n  model " + model + "\n  setting pf " +
                std::to_string(port) + "\n";
    return text;
}

TEST_F(ToolBuiltInHostInterrupts, PortsWithoutMsiAnswerUnsupported)
{
    const struct {
        const char *name, *device, *model, *bars;
    } families[] = {
        {"40-gigabit", "0x4e00", "brenmoor", "  bar 0 mem64 4M\n  bar 3 mem64 32K\n"},
        {"100-gigabit", "0x1592", "ozuk", "  bar 0 mem64 32M\n"},
    };
    for (const auto &family : families) {
        StartHost(PortsWithoutMsi(family.device, family.model, family.bars));
        for (const char *card : {"1", "2"}) {
            SCOPED_TRACE(std::string(family.name) + " card " + card);
            const ToolRun run = Run({std::string("/CARD=") + card, "/IRQ"});
            EXPECT_NE(run.output.find("Interrupt Test...UNSUPPORTED"), std::string::npos) << run.output;
            EXPECT_EQ(run.code, 0u) << run.output;
        }
        StopHost();
    }
}

} // namespace
} // namespace zkt::test
