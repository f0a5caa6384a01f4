// The cable test of the thin-copper machine's JQ80, whose copper PHY is of
// Lodric make: standby through register 18, the measurement started and
// judged through register 30 and the four pair words read in turn from
// register 31, ahead of the Stavenor registers behind the same PHY. A good
// cable passes; an open or shorted pair fails with the cable's state.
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
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pairs);
        std::string topology = "machine thin-copper\n";
        if (*c.pairs)
            topology += std::string("function 02:00.0\n  setting tdr-pairs ") + c.pairs + "\n";
        StartHost(topology);
        const ToolRun run = Run({"/CARD=1", "/TDR"});
        EXPECT_NE(run.output.find(c.expected), std::string::npos) << run.output;
        EXPECT_EQ(run.code, c.code) << run.output;
        StopHost();
    }
}

} // namespace
} // namespace zkt::test
