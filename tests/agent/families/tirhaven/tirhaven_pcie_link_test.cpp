// The second family's PCIe link control and status on a simulated WQ72
// function below a root port: speeds under each advertisement, exact speed
// texts, the advertisement table, appended speed texts, no reversal, the
// width sequence refusing a width before the override bit, the status keys
// in order and stopping at a failing step, power management writing Device
// Control alone, the bridge checks of all three root-port operations and a
// capability list that loops.
#include <string>
#include <vector>

#include "json_writer.h"
#include "ondel_trigger_cases.h"
#include "tirhaven_family_support.h"

namespace {

using zkt::test::ScriptedTirhaven;
using zkt::test::TirhavenFamilyTest;

class TirhavenPcieLinkTest : public TirhavenFamilyTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(Open());
        core().ClearLog();
    }
    std::vector<u32> LcbWritesTo(u32 address) { return zkt::test::LcbWrites(core(), address); }
};

TEST_F(TirhavenPcieLinkTest, SpeedsUnderTheAdvertisement)
{
    const struct {
        u32 limit;
        const char *speed;
        std::vector<u32> writes;
    } cases[] = {
        {0, "8.0", {0x130000}},       {2, "8.0", {2u << 28 | 0x120000}}, {3, "8.0", {3u << 28 | 0x110000}},
        {2, "5.0", {2u << 28 | 0x120000}}, {3, "2.5", {3u << 28 | 0x110000}},
        {0, "8.0 ", {}},              {0, "8", {}},                      {0, "", {}},
    };
    for (const auto &c : cases) {
        core().Poke(0, 0x7160, c.limit << 28 | 0xF0000);
        core().ClearLog();
        EXPECT_EQ(adapter_->SetCurrentPCIeLinkSpeed(c.speed), c.writes.empty() ? 1u : 0u) << c.speed;
        EXPECT_EQ(LcbWritesTo(0x7160), c.writes) << "'" << c.speed << "' under " << c.limit;
    }
}

TEST_F(TirhavenPcieLinkTest, AdvertisementTable)
{
    const struct {
        const char *speed;
        bool set;
        u32 limit;
        std::vector<std::string> listed;
    } cases[] = {
        {"2.5", true, 3, {"2.5"}},  {"2.5", false, 3, {"2.5"}}, {"5.0", true, 2, {"2.5", "5.0"}},
        {"5.0", false, 3, {"2.5"}}, {"8.0", true, 0, {"2.5", "5.0", "8.0"}}, {"8.0", false, 2, {"2.5", "5.0"}},
    };
    for (const auto &c : cases) {
        core().Poke(0, 0x7160, 1u << 28);
        EXPECT_EQ(adapter_->SetAdvertizedCapability(c.speed, c.set), 0u) << c.speed << c.set;
        EXPECT_EQ(core().Peek(0, 0x7160) >> 28 & 3, c.limit) << c.speed << c.set;
        std::vector<std::string> listed;
        EXPECT_EQ(adapter_->GetPCIeAdvertizedCapabilities(listed), 0u);
        EXPECT_EQ(listed, c.listed) << c.speed << c.set;
    }
    EXPECT_EQ(adapter_->SetAdvertizedCapability("4.0", true), 1u);
    // Code 01 advertises nothing the list can name.
    core().Poke(0, 0x7160, 1u << 28);
    std::vector<std::string> kept = {"x"};
    EXPECT_EQ(adapter_->GetPCIeAdvertizedCapabilities(kept), 0u);
    EXPECT_EQ(kept, std::vector<std::string>{"x"});

    function().config().Set(0xB2, 1, (function().config().Get(0xB2, 1) & 0xF0) | 2);
    std::string speed = "now ";
    EXPECT_EQ(adapter_->GetCurrentPCIeLinkSpeed(speed), 0u);
    EXPECT_EQ(speed, "now 5.0") << "appended";
    bool reversed = true;
    EXPECT_EQ(adapter_->IsPCIeLinkReversed(reversed), 0u);
    EXPECT_FALSE(reversed);
}

TEST_F(TirhavenPcieLinkTest, WidthSequence)
{
    EXPECT_EQ(adapter_->SetPCIeLinkWidth(1), 0u);
    EXPECT_EQ(LcbWritesTo(0x70B8), (std::vector<u32>{0x88, 0x82, 0x83, 0x02}))
        << "the core takes the apply bit back once the width is set";
    EXPECT_EQ(core().width(), 1u);
    u32 width = 0;
    EXPECT_EQ(adapter_->GetPCIeLinkWidth(width), 0u);
    EXPECT_EQ(width, 1u) << "Link Status follows the core";
    for (u32 refused : {2u, 8u, 0u}) {
        core().ClearLog();
        EXPECT_EQ(adapter_->SetPCIeLinkWidth(refused), 1u) << refused;
        EXPECT_TRUE(LcbWritesTo(0x70B8).empty()) << refused << ": refused before the override bit";
    }
}

TEST_F(TirhavenPcieLinkTest, StatusKeysAndPowerManagement)
{
    std::string json;
    ASSERT_EQ(adapter_->PCIeLinkGetStatus(json), 0u);
    size_t at = 0;
    for (const char *key : {"CurrentLinkSpeed", "AdvertizedCapabilities", "LinkUp", "LinkTrainingInProgress",
                            "Current-LTSSM-State", "Current-LTSSM-Sub-State", "Is-Link-Reversed", "Link-Width",
                            "ASPM-Capability", "Current-ASPM-State", "CURRENT-DE-EMPHASIS-LEVEL",
                            "LINK-EQUALIZATION-REQUEST"}) {
        const size_t found = json.find(std::string("\"") + key + "\"", at);
        ASSERT_NE(found, std::string::npos) << key << "\n" << json;
        at = found;
    }
    EXPECT_NE(json.find("\"Link-Width\":4"), std::string::npos) << json;

    // The Device Status half (write-one-to-clear) is not written back.
    function().config().Set(0xAA, 2, 0x000F);
    EXPECT_EQ(adapter_->PMEnable(true), 0u);
    EXPECT_EQ(function().config().Get(0xA8, 2) & 0x400, 0x400u);
    EXPECT_EQ(function().config().Get(0xAA, 2) & 0xF, 0xFu);
    std::string state = "kept";
    EXPECT_EQ(adapter_->GetPowerState(state), 0xC86A0003u);
    EXPECT_EQ(state, "kept");
}

TEST(TirhavenScriptedLinkTest, StatusStopsAtTheFirstFailingStep)
{
    ScriptedTirhaven adapter;
    adapter.failures[Adapter_Tirhaven::kLcbData] = -1;
    std::string json = "kept";
    EXPECT_NE(adapter.PCIeLinkGetStatus(json), 0u);
    EXPECT_EQ(json, "kept");
    EXPECT_EQ(adapter.GetPcieSummaryStatus(json), ScriptedTirhaven::kFailure);
    EXPECT_EQ(json, "kept");
}

TEST_F(TirhavenPcieLinkTest, BridgeChecksAndLoopingCapabilities)
{
    const u8 cap = port().config().FindCapability(0x10);
    ASSERT_NE(cap, 0);
    // A capability list whose last entry points back at the first: the walk
    // ends at the pointer seen before.
    ASSERT_TRUE(port().config().LoopCapabilities());
    EXPECT_EQ(adapter_->PcieLinkDisable(true), 0u);
    EXPECT_EQ(port().config().Get(cap + 0x10, 2) & 0x10, 0x10u);
    EXPECT_EQ(adapter_->PcieLinkDisable(false), 0u);
    // The extended list looping as well: the equalisation request still
    // reaches the Secondary PCI Express capability once and ends.
    const u16 secondary = port().config().FindExtendedCapability(zkt::sim::kExtCapSecondaryPcie);
    ASSERT_NE(secondary, 0);
    ASSERT_TRUE(port().config().LoopExtendedCapabilities());
    EXPECT_EQ(adapter_->PciePerformEq(), 0u);
    EXPECT_EQ(port().config().Get(secondary + 4, 4) & 1, 1u);
    EXPECT_EQ(port().config().Get(cap + 0x10, 2) & 0x10, 0u) << "the link stays enabled";

    // A bridge that reads as absent (vendor 0xFFFF): all three operations
    // refuse it, the reset included, and nothing is written.
    const u32 vendor = port().config().Get(0x00, 2);
    port().config().Set(0x00, 2, 0xFFFF);
    const u32 control = port().config().Get(cap + 0x10, 2), bridge = port().config().Get(0x3C, 4);
    EXPECT_EQ(adapter_->PcieSecondaryBusReset(), 1u);
    EXPECT_EQ(adapter_->PcieLinkDisable(true), 1u);
    EXPECT_EQ(adapter_->PciePerformEq(), 1u);
    EXPECT_EQ(port().config().Get(cap + 0x10, 2), control);
    EXPECT_EQ(port().config().Get(0x3C, 4), bridge);

    // No bridge above: 1 from all three.
    port().config().Set(0x00, 2, vendor);
    adapter_->location.Bus = 0;
    adapter_->location.DeviceFunction = 0x1C << 3;
    EXPECT_NE(adapter_->PcieSecondaryBusReset(), 0u);
    EXPECT_NE(adapter_->PcieLinkDisable(true), 0u);
    EXPECT_NE(adapter_->PciePerformEq(), 0u);
    EXPECT_EQ(port().config().Get(0x3C, 4), bridge);
}

} // namespace
