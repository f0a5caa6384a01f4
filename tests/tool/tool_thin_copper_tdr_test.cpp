// The cable tests of the thin-copper machine's ports. The JQ80's copper PHY
// is of Lodric make: standby through register 18, the measurement started
// and judged through register 30 and the four pair words read in turn from
// register 31, ahead of the Stavenor registers behind the same PHY. The
// JQ63's PHY keeps the JQ40's cable page, which its driver reaches as MMD
// device 7. On both a good cable passes; an open or shorted pair fails.
#include <string>

#include "tool_test_support.h"

namespace zkt::test {
namespace {

class ToolThinCopperTdr : public ToolFixture {};

TEST_F(ToolThinCopperTdr, GoodCablePassesAndAFaultyPairFails)
{
    const struct {
        const char *pairs; // empty: the machine's good cable
        const char *expected;
        u32 code;
    } cases[] = {
        {"", "TDR Test...PASSED\n", 0},
        {"open@10,good,good,good", "TDR Test...FAILED\n Cable is OPEN", 12},
        {"good,short@20,good,good", "TDR Test...FAILED\n", 12},
    };
    const struct {
        const char *card, *function;
    } ports[] = {{"/CARD=1", "02:00.0"}, {"/CARD=2", "03:00.0"}};
    for (const auto &port : ports) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(port.card) + " " + c.pairs);
            std::string topology = "machine thin-copper\n";
            if (*c.pairs)
                topology += std::string("function ") + port.function + "\n  setting tdr-pairs " + c.pairs + "\n";
            StartHost(topology);
            const ToolRun run = Run({port.card, "/TDR"});
            EXPECT_NE(run.output.find(c.expected), std::string::npos) << run.output;
            EXPECT_EQ(run.code, c.code) << run.output;
            StopHost();
        }
    }
}

} // namespace
} // namespace zkt::test
