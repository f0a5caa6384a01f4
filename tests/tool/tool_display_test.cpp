// What the tool shows of each adapter before its tests: the link state with
// SHOWLINKINFO, the EEPROM and oNVM versions, and the note on adapters
// without OTP memory.
#include <string>

#include "scripted_runners.h"
#include "tool_test_support.h"

namespace zkt::test {
namespace {

class ToolDisplayTest : public ToolFixture {
protected:
    ScriptedRunners runners_;
};

TEST_F(ToolDisplayTest, ShowLinkInfoPrintsEachAdaptersLinkAndRunsTheDefaultTests)
{
    // The third port's partner offers nothing, so it never gets link.
    std::string ports = zkt::sim::GigabitDefaultTopology(0);
    const size_t third = ports.find("function 01:00.2");
    ports.replace(ports.find("setting link 1000-full", third), 22, "setting link down");
    StartHost(HostWithSlotOne(ports));
    const ToolRun run = Run({"/SHOWLINKINFO"});
    EXPECT_EQ(run.code, 0u);
    EXPECT_EQ(Count(run.output, "Link=Up Speed=1000 Mbps Duplex=Full\n\nTesting adapter"), 2u) << run.output;
    EXPECT_NE(run.output.find("IRQ=11\n -The adapter did not have link\n\nTesting adapter"), std::string::npos)
        << run.output;
    EXPECT_EQ(ScriptedRunners::TestsOf(1), (std::vector<std::string>{"register", "EEPROM", "FIFO",
                                                                     "internal loopback"}));
}

TEST_F(ToolDisplayTest, VersionOptionsShowVersionsAndRunNoTest)
{
    StartHost();
    const ToolRun run = Run({"/EEPROMVER", "/ONVMVERSION", "/CARD=1"});
    EXPECT_EQ(run.code, 0u);
    EXPECT_NE(run.output.find("EEPROM Image Version: "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("oNVM Version: "), std::string::npos) << run.output;
    EXPECT_TRUE(ScriptedRunners::calls().empty());
}

TEST_F(ToolDisplayTest, OnvmTestsNeedOtpMemory)
{
    StartHost();
    const ToolRun run = Run({"/ONVMISLOCKED", "/RESPONDER", "/CARD=2"});
    EXPECT_EQ(run.code, 0u);
    EXPECT_NE(run.output.find("ONVM memory is not present on this adapter. ONVM test can't be executed.\nTesting "
                              "completed.\n"),
              std::string::npos)
        << run.output;
    EXPECT_TRUE(ScriptedRunners::calls().empty()) << "the responder is skipped too";
}

} // namespace
} // namespace zkt::test
