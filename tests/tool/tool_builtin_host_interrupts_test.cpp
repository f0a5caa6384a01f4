// The interrupt test on the built-in host's 40- and 100-gigabit ports: each
// port has an MSI capability, so the test fires the software interrupt and
// judges its cause bits and its clearing; an interrupt that never fires, a
// cause register that a read does not clear, or a dynamic control register
// that cannot be written fails it.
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

} // namespace
} // namespace zkt::test
