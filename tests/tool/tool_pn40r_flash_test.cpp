// The tool's flash test on the switch host interface (the named machine
// pn40r, card 1, the PF of the dual 100G adapter): the healthy PEP's flash
// holds its base configuration and passes; a flash whose active pointer
// names the bank not selected, or that was left erased, fails with the flash
// option's exit code; its VF (card 2) reaches no flash.
#include <string>

#include "faulted_host_run.h"

namespace zkt::test {
namespace {

constexpr const char *kMachine = "pn40r";
constexpr const char *kPf = "0009:00:00.0";

TEST(ToolPn40rFlash, PassesTheBaseConfigurationAndFailsAFaultedOne)
{
    const FaultedHostRun healthy = RunToolWithSettings(kPf, {}, "/CARD=1 /FLASH", kMachine);
    EXPECT_EQ(healthy.status, 0) << healthy.screen;
    EXPECT_NE(healthy.screen.find("Flash Test...PASSED"), std::string::npos) << healthy.screen;

    for (const char *layout : {"flash-layout stale-pointer", "flash-layout blank"}) {
        SCOPED_TRACE(layout);
        const FaultedHostRun faulted = RunToolWithSettings(kPf, {layout}, "/CARD=1 /FLASH", kMachine);
        EXPECT_EQ(faulted.status, 24);
        EXPECT_NE(faulted.screen.find("Flash Test...FAILED"), std::string::npos) << faulted.screen;
    }
}

// A VF (card 2) has no window into the switch's registers and so reaches no
// flash: the test is not supported there, neither passed nor failed.
TEST(ToolPn40rFlash, IsUnsupportedOnAVirtualFunction)
{
    const FaultedHostRun vf = RunToolWithSettings(kPf, {}, "/CARD=2 /FLASH", kMachine);
    EXPECT_EQ(vf.status, 0) << vf.screen;
    EXPECT_NE(vf.screen.find("Flash Test...UNSUPPORTED"), std::string::npos) << vf.screen;
}

} // namespace
} // namespace zkt::test
