// The link runners in whole runs of the tool on the simulated gigabit ports:
// external loopback over the speeds the port can do (with the family's
// plug test stood in), its time-out, and the speeds of 10-gigabit copper and
// fibre ports, of 40-gigabit ports and of 100-gigabit ports by their plug; the network test's speed check and its run against an empty
// wire; the time-to-link test with the partner plugged and unplugged; the
// peer sender/responder test over a cable and without one; the pair's
// possible speeds; and the speed names.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dorv.h"
#include "dorv_link.h"
#include "dorv_responder.h"
#include "sim/core/simulation.h"
#include "sim/brenmoor/brenmoor_model.h"
#include "sim/dulme/dulme_model.h"
#include "sim/ozuk/ozuk_model.h"
#include "family_tests_standin.h"
#include "tool_test_support.h"
#include "tova_link_runners.h"
#include "zel_link_calls.h"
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

// The time-to-link test asks for the fastest speed the port can do, while
// the link test takes whatever the partner links at: against a partner that
// links at 100 Mb/s only the link test passes and the time-to-link test
// fails, naming the speed it tried; asked for 100 Mb/s it passes.
TEST_F(ToolLinkRunnersTest, TimeToLinkNamesTheSpeedItCouldNotLinkAt)
{
    Start("100-full");
    const struct {
        std::vector<std::string> words;
        u32 code;
        const char *expected;
    } cases[] = {
        {{"/LINK"}, 0, "Link Test...PASSED\n"},
        {{"/TTL"}, 22, "1 Gb Full Duplex FAILED\nCould not establish link\n -The adapter can not link at 1 Gbps \n"},
        {{"/AUTONEGSPEED", "100F", "/TTL"}, 0, "100 Mb Full Duplex PASSED\nLink established in "},
    };
    for (const auto &c : cases) {
        std::vector<std::string> words = c.words;
        words.push_back("/CARD=1");
        const ToolRun run = Run(words);
        EXPECT_EQ(run.code, c.code) << run.output;
        EXPECT_NE(run.output.find(c.expected), std::string::npos) << run.output;
    }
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

// The first two ports joined by a cable.
std::string CabledPairTopology()
{
    std::string topology = ThreeGigabitTopology();
    const std::string marker = "  model gigabit\n";
    size_t at = 0;
    for (int port = 0; port < 2; port++) {
        at = topology.find(marker, at) + marker.size();
        topology.insert(at, "  setting cable pair\n");
    }
    return topology;
}

TEST_F(ToolLinkRunnersTest, PeerSenderResponderPassesOverTheCable)
{
    const struct {
        std::vector<std::string> words;
        const char *verdict;
    } cases[] = {
        {{"/SENDRESP", "1", "2"}, "Transmitting And Receiving...\nPASSED!\n"},
        {{"/SENDRESP", "2", "1", "/VERBOSE"}, "Transmitting And Receiving...\nCARD2_PASSED!\n"},
    };
    StartHost(CabledPairTopology());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.words[1]);
        const ToolRun run = Run(c.words);
        EXPECT_EQ(run.code, 0u) << run.output;
        // The progress lines of each speed come between the title and the verdict.
        EXPECT_NE(run.output.find("Peer Sender/Responder Test\n Linking At 10 mbit"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find(c.verdict), std::string::npos) << run.output;
        EXPECT_EQ(Count(File("TOVA.LOG"), "Pass 1 on Card"), 0u) << "a pass logs nothing";
    }
}

TEST_F(ToolLinkRunnersTest, PeerSenderResponderWithoutACableFailsAndLogs)
{
    StartHost(CabledPairTopology());
    const ToolRun run = Run({"/SENDRESP", "1", "3"}); // port 3 is on no cable
    EXPECT_EQ(run.code, 17u) << run.output;
    EXPECT_NE(run.output.find("Peer Sender/Responder Test\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("FAILED\nError: "), std::string::npos) << run.output;
    EXPECT_EQ(Count(File("TOVA.LOG"), "Pass 1 on Card 1 at "), 1u) << File("TOVA.LOG");
}

// Port 2 answers as another host's responder would: its responder is
// served every 100 us of virtual time while the tool tests port 1.
TEST_F(ToolLinkRunnersTest, NetworkTestPassesAgainstAResponderOnTheCable)
{
    StartHost(CabledPairTopology());
    FamilyTestsStandIn::supported() = {12};
    _ADAPTER_NODE_LIST *list = nullptr;
    ASSERT_EQ(DorvGenerateAdapterList(DORV_CLASS_SUPPORTED, 0, &list), 0u);
    _ADAPTER_NODE *peer = &DorvGetNthAdapter(list, 1)->Node;
    ASSERT_EQ(DorvInitializeAdapter(DORV_INIT_TXRX, peer), 0u);
    _DorvStartAdapterForTest(peer, nullptr, nullptr, 1);
    struct Served {
        DORV_RESPONDER responder = {};
        _DORV_TXRX_PARAMETERS parameters = {};
        _DORV_EVENT stop = 0;
        bool busy = false;
    };
    auto served = std::make_shared<Served>();
    ASSERT_EQ(_DorvResponderOpen(&served->responder, peer, &served->parameters, &served->stop), ZEL_SUCCESS);
    static std::function<void(std::shared_ptr<Served>)> tick;
    tick = [](std::shared_ptr<Served> s) {
        zkt::sim::Current()->clock.ScheduleAfter(100000, [s] {
            if (s->stop == 1)
                return;
            if (!s->busy) {
                s->busy = true;
                _DorvResponderServe(&s->responder);
                s->busy = false;
            }
            tick(s);
        });
    };
    tick(served);
    const ToolRun run = Run({"/NWTEST", "/CARD=1"});
    served->stop = 1;
    EXPECT_EQ(run.code, 0u) << run.output;
    EXPECT_NE(run.output.find(" -Packets successfully received and validated\n -PASSED\n"), std::string::npos)
        << run.output;
    _DorvResponderClose(&served->responder);
    DorvFreeAdapterList(&list);
}

TEST_F(ToolLinkRunnersTest, PossibleSpeedsNeedTwoCopperPorts)
{
    StartHost();
    _ADAPTER_NODE_LIST *list = nullptr;
    ASSERT_EQ(DorvGenerateAdapterList(DORV_CLASS_SUPPORTED, 0, &list), 0u);
    _ADAPTER_NODE *first = &DorvGetNthAdapter(list, 0)->Node;
    _ADAPTER_NODE *second = &DorvGetNthAdapter(list, 1)->Node;
    for (_ADAPTER_NODE *node : {first, second})
        ASSERT_EQ(DorvInitializeAdapter(0, node), 0u);
    auto pci = [](_ADAPTER_NODE *node) { return reinterpret_cast<PCI_DEVICE *>(node->DeviceInfo); };
    u8 speeds[4] = {9, 9, 9, 9};
    EXPECT_EQ(_TovaFillPossibleSpeedArray(first, second, speeds), 3u);
    EXPECT_EQ(std::vector<u8>(speeds, speeds + 4), (std::vector<u8>{1, 1, 0, 1}));
    // A 100-megabit device counts as copper by its family alone.
    const PCI_DEVICE gigabit = *pci(second);
    pci(second)->DeviceId = 0x7A21;
    EXPECT_EQ(_TovaFillPossibleSpeedArray(first, second, speeds), 3u);
    // A device of neither family does not.
    pci(second)->DeviceId = 0x0001;
    EXPECT_EQ(_TovaFillPossibleSpeedArray(first, second, speeds), 1u);
    EXPECT_EQ(std::vector<u8>(speeds, speeds + 4), (std::vector<u8>{0, 0, 0, 1}));
    *pci(second) = gigabit;
    DorvFreeAdapterList(&list);
}

// The 10-gigabit functions after the gigabit ones: card 4 is a ZV59 fibre
// port, card 6 the WQ70's copper port. A copper 10-gigabit port runs the
// plug at 10 Gb/s only, whatever else it can link at; a fibre one at what
// its link capabilities say.
TEST_F(ToolLinkRunnersTest, ExternalLoopbackOnTenGigabitPorts)
{
    StartHost(ThreeGigabitTopology() + zkt::sim::DulmeDefaultTopology());
    FamilyTestsStandIn::supported() = {8};
    _ADAPTER_NODE_LIST *list = nullptr;
    ASSERT_EQ(DorvGenerateAdapterList(DORV_CLASS_SUPPORTED, 0, &list), 0u);
    ASSERT_EQ(DorvGetNumberOfAdaptersInList(list), 6u);
    auto capabilities = [&](u32 index) {
        _ADAPTER_NODE *node = &DorvGetNthAdapter(list, index)->Node;
        EXPECT_EQ(DorvInitializeAdapter(0, node), 0u);
        u32 value = 0;
        EXPECT_EQ(ZelGetLinkCapabilities(DorvGetAdapterHandle(node), &value), 0u);
        EXPECT_EQ(ZelGetMediaType(DorvGetAdapterHandle(node)), index == 5 ? 0u : 1u) << index;
        DorvReleaseAdapter(node);
        return value;
    };
    const u32 copper = capabilities(5), fibre = capabilities(3);
    DorvFreeAdapterList(&list);
    ASSERT_NE(copper & 0x80, 0u);
    EXPECT_NE(copper & ~0x80u, 0u) << "the copper port can link below 10 Gb/s too";

    const ToolRun on_copper = Run({"/EXTLB", "/CARD=6"});
    EXPECT_EQ(on_copper.code, 0u) << on_copper.output;
    EXPECT_NE(on_copper.output.find("External Loopback Test at speeds: 10000,...PASSED\n"), std::string::npos)
        << on_copper.output;
    EXPECT_EQ(FamilyTestsStandIn::plug_counts(), (std::vector<u32>{0, 0, 0, 0, 0, 5000, 0, 0, 0, 0, 0}));

    const ToolRun on_fibre = Run({"/EXTLB", "/CARD=4"});
    EXPECT_EQ(on_fibre.code, 0u) << on_fibre.output;
    std::string speeds;
    for (const auto &[bits, text] : std::vector<std::pair<u32, const char *>>{
             {0x3, " 10,"}, {0xC, " 100,"}, {0x20, " 1000,"}, {0x400, " 2500,"}, {0x80, " 10000,"}})
        speeds += (fibre & bits) ? text : "";
    EXPECT_NE(on_fibre.output.find("External Loopback Test at speeds:" + speeds + "...PASSED\n"), std::string::npos)
        << on_fibre.output;
}

// The 40-gigabit family: the device whose plug runs at 10 Gb/s (port 1,
// card 5) against another of the family (port 0, card 4), whose 20 Gb/s the
// family's plug test never runs and so is not named.
TEST_F(ToolLinkRunnersTest, ExternalLoopbackOnFortyGigabitPorts)
{
    std::string forty = zkt::sim::BrenmoorDefaultTopology();
    const size_t second = forty.find("0x4e00", forty.find("0x4e00") + 1);
    ASSERT_NE(second, std::string::npos);
    forty.replace(second, 6, "0x4e14");
    StartHost(ThreeGigabitTopology() + forty);
    FamilyTestsStandIn::supported() = {8};
    const ToolRun ten_only = Run({"/EXTLB", "/CARD=5"});
    EXPECT_NE(ten_only.output.find("External Loopback Test at speeds: 10000,...PASSED\n"), std::string::npos)
        << ten_only.output;
    const ToolRun other = Run({"/EXTLB", "/CARD=4"});
    EXPECT_NE(other.output.find("External Loopback Test at speeds: 1000, 10000, 40000,...PASSED\n"), std::string::npos)
        << other.output;
}

// The 100-gigabit family (port 0 is card 4): the plug never runs at
// 1 Gb/s, and a QSFP28 plug (identifier 0x11) not at 10 Gb/s either; a plug
// whose type cannot be read fails the test before it runs. With 100 Gb/s
// among the PHY types the module itself leaves only that speed.
TEST_F(ToolLinkRunnersTest, ExternalLoopbackOnHundredGigabitPortsFollowsThePlug)
{
    const struct {
        const char *settings;
        u32 code;
        const char *expected;
    } cases[] = {
        // 1, 10 and 25 Gb/s PHY types, an SFP in the cage.
        {"  setting phy-types 0x81004\n  setting port-module 0:17:0x10\n", 0,
         "External Loopback Test at speeds: 10000, 25000,...PASSED\n"},
        // The same with a QSFP28 plug.
        {"  setting phy-types 0x81004\n  setting port-module 0:19:0x10\n", 0,
         "External Loopback Test at speeds: 25000,...PASSED\n"},
        // The default 100 Gb/s port.
        {"", 0, "External Loopback Test at speeds: 100000,...PASSED\n"},
        // The plug's identifier cannot be read.
        {"  setting port-module 0:17:0x10\n  setting port-module-fail 0:0\n", 11, "Could not read dongle type...\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.settings);
        std::string hundred = zkt::sim::OzukDefaultTopology();
        const size_t port0 = hundred.find("  setting pf 0\n");
        ASSERT_NE(port0, std::string::npos);
        hundred.insert(port0, c.settings);
        StartHost(ThreeGigabitTopology() + hundred);
        FamilyTestsStandIn::supported() = {8};
        FamilyTestsStandIn::plug_counts().clear();
        const ToolRun run = Run({"/EXTLB", "/CARD=4"});
        EXPECT_EQ(run.code, c.code) << run.output;
        EXPECT_NE(run.output.find(c.expected), std::string::npos) << run.output;
        if (c.code != 0) {
            EXPECT_TRUE(FamilyTestsStandIn::plug_counts().empty()) << "the test never ran";
        }
        StopHost();
    }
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
