// The link runners in whole runs of the tool on the simulated gigabit ports:
// external loopback over the speeds the port can do (with the family's
// plug test stood in), its time-out, the network test's speed check and
// its run against an empty wire, the time-to-link test with the partner
// plugged and unplugged, and the speed names.
#include <string>
#include <vector>

#include "family_tests_standin.h"
#include "tool_test_support.h"
#include "tova_link_runners.h"
#include "zel_os.h"

namespace zkt::test {
namespace {

class ToolLinkRunnersTest : public ToolFixture {
protected:
    void Start(const std::string &link = "1000-full")
    {
        std::string topology = ThreeGigabitTopology();
        for (size_t at = topology.find("setting link 1000-full"); at != std::string::npos;
             at = topology.find("setting link 1000-full", at + 1))
            topology.replace(at, 22, "setting link " + link);
        StartHost(topology);
        FamilyTestsStandIn::supported() = {8, 11, 12};
    }
    FamilyTestsStandIn family_;
};

TEST_F(ToolLinkRunnersTest, ExternalLoopbackRunsAtTheSpeedsOfTheCopperPort)
{
    Start();
    const ToolRun run = Run({"/EXTLB", "/CARD=1"});
    EXPECT_EQ(run.code, 0u) << run.output;
    EXPECT_NE(run.output.find("External Loopback Test at speeds: 10, 100, 1000,...PASSED\n"), std::string::npos)
        << run.output;
    // 10, 100 and 1000 Mb/s with their default counts; nothing at 5000 Mb/s.
    EXPECT_EQ(FamilyTestsStandIn::plug_counts(), (std::vector<u32>{500, 500, 5000, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Count(File("TOVA.LOG"), "External Loopback test PASSED"), 1u);
}

TEST_F(ToolLinkRunnersTest, ExternalLoopbackWithOnlySpeedsThePortLacksFailsWithoutRunning)
{
    Start();
    const ToolRun run = Run({"/EXTLB", "0", "0", "0", "1", "1", "0", "0", "0", "0", "1", "/CARD=1"});
    EXPECT_EQ(run.code, 11u) << run.output;
    EXPECT_NE(run.output.find("hit <ESC> to abort.\nFAILED\n"), std::string::npos) << run.output;
    EXPECT_TRUE(FamilyTestsStandIn::plug_counts().empty()) << "the test never ran";
}

TEST_F(ToolLinkRunnersTest, ExternalLoopbackTimesOutWithoutAPlug)
{
    Start();
    FamilyTestsStandIn::plug_status() = FamilyTestsStandIn::kWaitForStop;
    const u64 before = ZelGetTimeStamp();
    const ToolRun run = Run({"/EXTLB", "/TIMEOUT", "5", "/CARD=1"});
    const u64 elapsed_ms = (ZelGetTimeStamp() - before) / ZelGetTimeStampsPerMillisecond();
    EXPECT_EQ(run.code, 11u) << run.output;
    EXPECT_NE(run.output.find("...FAILED\nTime out occurred, aborting this test...\n"), std::string::npos)
        << run.output;
    EXPECT_GE(elapsed_ms, 5000u) << "five seconds of virtual time";
    EXPECT_LT(elapsed_ms, 8000u);
}

TEST_F(ToolLinkRunnersTest, NetworkTestRefusesTenGigabitOnAGigabitPort)
{
    Start();
    Injection &injection = GigabitInjections::injections()[0];
    injection.other_capabilities = true;
    injection.capabilities = 0xAF; // the port says it could, the family cannot
    const ToolRun run = Run({"/AUTONEGSPEED", "10G", "/NWTEST", "/CARD=1"});
    EXPECT_EQ(run.code, 18u) << run.output;
    EXPECT_NE(run.output.find("Network Test\n-ABORTED AutoNeg Speed at 10 Gb Full Duplex not supported on Gigabit "
                              "Adapters\n"),
              std::string::npos)
        << run.output;
}

TEST_F(ToolLinkRunnersTest, NetworkTestWithoutAResponderFails)
{
    Start();
    const ToolRun run = Run({"/NWTEST", "/CARD=1"});
    EXPECT_EQ(run.code, 10u) << run.output;
    EXPECT_NE(run.output.find(" -No responder was found\n -FAILED\n"), std::string::npos) << run.output;
    EXPECT_EQ(Count(File("TOVA.LOG"), "Card 1"), 2u) << File("TOVA.LOG");
}

TEST_F(ToolLinkRunnersTest, TimeToLinkWithThePartnerPlugged)
{
    Start();
    const ToolRun run = Run({"/TTL", "/CARD=1"});
    EXPECT_EQ(run.code, 0u) << run.output;
    EXPECT_NE(run.output.find("\nTTL Test\nAuto-negotiating speed at: 1 Gb Full Duplex PASSED\nLink established in "),
              std::string::npos)
        << run.output;
}

TEST_F(ToolLinkRunnersTest, TimeToLinkWithThePartnerUnplugged)
{
    Start("down");
    const ToolRun run = Run({"/TTL", "/CARD=1"});
    EXPECT_EQ(run.code, 22u) << run.output;
    EXPECT_NE(run.output.find("\nTTL Test\nAuto-negotiating speed at: 1 Gb Full Duplex FAILED\nCould not establish "
                              "link\n"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(Count(File("TOVA.LOG"), "Pass 1 on Card 1 at "), 1u) << "a failure line";
}

TEST_F(ToolLinkRunnersTest, ResponderModeReportsItsWaitUntilEscape)
{
    Start();
    // ESC comes two seconds (virtual) into the run.
    static u32 ticks;
    ticks = 0;
    u32 period = 1000, id = 0;
    ASSERT_EQ(ZelRegisterTimerCallback(
                  [](void *) {
                      if (++ticks == 2)
                          ScriptedKeys::Press(27);
                  },
                  &period, nullptr, &id),
              0u);
    const ToolRun run = Run({"/RESPONDER", "/CARD=1"});
    ZelUnregisterTimerCallback(id);
    EXPECT_EQ(run.code, 0u) << run.output;
    EXPECT_NE(run.output.find("Waiting for packets"), std::string::npos) << run.output;
    EXPECT_TRUE(run.output.find("Awaiting packets   ") != std::string::npos ||
                run.output.find("No Link            ") != std::string::npos)
        << "the activity line\n"
        << run.output;
    EXPECT_NE(run.output.find("Testing completed."), std::string::npos) << run.output;
}

TEST(ToolSpeedNames, ByTheAdvertisedOrForcedValue)
{
    const struct {
        u8 autoneg;
        u32 advertised, forced;
        const char *name;
    } cases[] = {
        {1, 0x20, 0x2, "1 Gb Full Duplex"},   {0, 0x20, 0x2, "10 Mb Full Duplex"}, {1, 0xAF, 0, "Default Speed"},
        {1, 0x4000, 0, "100 Gb Full Duplex"}, {0, 0, 0x400, "2.5 Gb Full Duplex"}, {1, 0x10, 0, "Unknown"},
    };
    for (const auto &c : cases) {
        LINK_SETTINGS settings = {};
        settings.AutoNegEnabled = c.autoneg;
        settings.AutoNegAdvertisedSpeedDuplex = c.advertised;
        settings.ForcedSpeedDuplex = c.forced;
        char text[TOVA_SPEED_TEXT_SIZE] = "";
        GetSpeedDuplexString(nullptr, &settings, text);
        EXPECT_STREQ(text, c.name);
    }
}

} // namespace
} // namespace zkt::test
