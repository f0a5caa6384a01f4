// The PHY objects the family adapters build on simulated functions: the
// adapter ADD opens holds the PHY kinds of its family with their tags and
// its current PHY, and every role of each PHY holds the class of the kind's
// composition (the builder's golden table); on the built-in host function
// by function, on the families' own hosts one case each. Beside them the
// receive placeholders, made next to a live adapter, leave its result
// objects and its PHYs as they were.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "../../phy/phy_composition_golden.h"
#include "brenmoor_family_support.h"
#include "drummet_family_support.h"
#include "json_writer.h"
#include "kestrolm_config.h"
#include "kestrolm_family_support.h"
#include "marlowen_family_support.h"
#include "palmgate_family_support.h"
#include "sim/core/topology.h"
#include "sim/halvik/copper_board_topology.h"
#include "tirhaven_family_support.h"

namespace zkt::test {
namespace {

using PhyNames = std::vector<std::pair<std::string, std::string>>; // subclass, tag

struct Holding {
    PhyNames phys; // in the adapter's list order
    std::string current; // the current PHY's tag, "-" for none
};

// The adapter's PHYs with their tags and its current PHY's tag; each PHY's
// roles checked against its kind's composition on the way.
Holding HeldBy(CAdapter &adapter)
{
    Holding held;
    for (Phy *phy : adapter.phyList) {
        const std::string subclass = BuilderClassOf(phy);
        held.phys.emplace_back(subclass, phy->getTag());
        const auto &golden = PhyCompositionGolden();
        const auto kind = golden.find(subclass);
        if (kind == golden.end())
            EXPECT_TRUE(FilledRoles(*phy).empty()) << subclass << " " << phy->getTag();
        else
            EXPECT_EQ(FilledRoles(*phy), kind->second.roles) << subclass << " " << phy->getTag();
    }
    Phy *current = adapter.getCurrentPhy();
    held.current = current ? current->getTag() : "-";
    return held;
}

void ExpectHolding(CAdapter *adapter, const Holding &want)
{
    ASSERT_NE(adapter, nullptr);
    const Holding held = HeldBy(*adapter);
    EXPECT_EQ(held.phys, want.phys);
    EXPECT_EQ(held.current, want.current);
}

const PhyNames kNoPhy = {};
const PhyNames kOkl = {{"PhyOKL", "OKL"}};
const PhyNames kOndel = {{"PhyOndel", "ONDEL_BNQ"}};

class PhyOnTheDefaultHost : public AgentAdapterTest {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(StartAgent(zkt::sim::DefaultTopology())); }
    CAdapter *Add(u32 slot)
    {
        Run("ADD " + std::to_string(slot));
        return Open(slot);
    }
};

// The built-in host's 100-gigabit and 40-gigabit functions hold their
// families' internal PHYs; the gigabit, chipset and 10-gigabit functions,
// whose adapters build none, hold no PHY object.
TEST_F(PhyOnTheDefaultHost, EveryFunctionHoldsItsFamilysPhys)
{
    const Holding none = {kNoPhy, "-"};
    const Holding expected[15] = {
        none, none, none, none, none, none, none, none, none, none, none,
        {kOkl, "OKL"}, {kOkl, "OKL"}, {kOndel, "ONDEL_BNQ"}, {kOndel, "ONDEL_BNQ"},
    };
    for (u32 slot = 1; slot <= 15; slot++) {
        SCOPED_TRACE("function " + std::to_string(slot));
        CAdapter *adapter = Add(slot);
        if (slot == 6 || slot == 7) // no module claims them
            continue;
        ExpectHolding(adapter, expected[slot - 1]);
    }
}

// No PHY kind creates the receive equaliser control, pattern checker or MAC
// receive status: made beside an adapter they register no result object,
// fill no role, and every PHY's pattern-checker role stays empty.
TEST_F(PhyOnTheDefaultHost, ReceivePlaceholdersLeaveTheAdapterAsItWas)
{
    for (u32 slot : {12u, 14u}) {
        SCOPED_TRACE("function " + std::to_string(slot));
        CAdapter *adapter = Add(slot);
        ASSERT_NE(adapter, nullptr);
        const auto tags = [&] {
            std::vector<std::string> list;
            for (JSONWriter *writer : adapter->getJsonObjectList())
                list.push_back(writer->getTag());
            return list;
        };
        const std::vector<std::string> tagsBefore = tags();
        const Holding before = HeldBy(*adapter);
        {
            RxEqCtrl equaliser;
            RxPatChk checker;
            RxStatusMac macStatus;
            delete new RxEqCtrl();
            delete new RxPatChk();
            delete new RxStatusMac();
        }
        EXPECT_EQ(tags(), tagsBefore);
        const Holding after = HeldBy(*adapter);
        EXPECT_EQ(after.phys, before.phys);
        EXPECT_EQ(after.current, before.current);
        for (Phy *phy : adapter->phyList)
            EXPECT_EQ(phy->getRxPatChkObj(), nullptr) << phy->getTag();
    }
}

// The families' own hosts: one function each, with the PHYs its adapter
// builds (an external PHY where the board has one the adapter detects; the
// 40-gigabit adapter's probe knows the LDRV PHY by its identifier in
// 1.0002/1.0003, which the simulated LDRV PHY shows).
struct FamilyHost {
    const char *name;
    std::string (*topology)();
    u32 slot;
    PhyNames phys;
    const char *current;
};

std::string BrenmoorWith(const char *externalPhy)
{
    return zkt::sim::BrenmoorDefaultTopology() + "  setting ext-phy " + externalPhy + "\n  setting mdio-interface 1\n";
}
std::string PalmgateWithPhyNode(const char *node)
{
    return PalmgateBoard(0, {"port-module 0:18:0x1B", std::string("phy-node ") + node});
}

const FamilyHost kFamilyHosts[] = {
    {"KestrolmMeroPhy", [] { return KestrolmTopology(kestrolm_config::kMeroPhyDeviceId); }, 1,
     {{"PhyMeroPhy", "MEROPHY"}}, "MEROPHY"},
    {"KestrolmRavesk", [] { return KestrolmTopology(0x2A60); }, 1, {{"PhyRavesk", "RAVESK"}}, "RAVESK"},
    {"Marlowen", [] { return MarlowenTopology(); }, 1, {{"PhyRavesk73MLW", "RAVESK73_MLW"}}, "RAVESK73_MLW"},
    {"Drummet", [] { return DrummetTopology(); }, 1, {{"PhyRavesk73", "RAVESK73"}}, "RAVESK73"},
    {"Tirhaven", [] { return TirhavenTopology(); }, 1, {{"PhyTRVQ", "TRVQ"}}, "TRVQ"},
    {"QuenwickCopper", [] { return zkt::sim::CopperBoardTopology(true); }, 2,
     {{"PhyOndel", "ONDEL_BNQ"}, {"PhyYSKA", "YSKA"}}, "YSKA"},
    {"BrenmoorOsml", [] { return BrenmoorWith("osml"); }, 2, {{"PhyOndel", "ONDEL_BNQ"}, {"PhyOSML", "OSML"}}, "OSML"},
    {"BrenmoorLdrv", [] { return BrenmoorWith("ldrv"); }, 2, {{"PhyOndel", "ONDEL_BNQ"}, {"PhyLodrevan", "LDRV"}}, "LDRV"},
    {"Palmgate", [] { return PalmgateBoard(0, {"port-module 0:18:0x1B"}); }, 1, {{"PhyPalmGateNS", "JASTRO"}},
     "JASTRO"},
    {"PalmgateLdrv", [] { return PalmgateWithPhyNode("0x11:0x32"); }, 1,
     {{"PhyPalmGateNS", "JASTRO"}, {"PhyLodrevan", "LDRV"}}, "JASTRO"},
    {"PalmgateQlln", [] { return PalmgateWithPhyNode("0x10:0x31"); }, 1,
     {{"PhyPalmGateNS", "JASTRO"}, {"PhyQLLN", "QLLN"}}, "JASTRO"},
};

class PhyOnFamilyHosts : public AgentAdapterTest, public ::testing::WithParamInterface<FamilyHost> {};

TEST_P(PhyOnFamilyHosts, TheAdapterHoldsItsFamilysPhys)
{
    const FamilyHost &host = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartAgent(host.topology()));
    const std::string added = Run("ADD " + std::to_string(host.slot));
    SCOPED_TRACE(added);
    ExpectHolding(Open(host.slot), {host.phys, host.current});
}

INSTANTIATE_TEST_SUITE_P(Families, PhyOnFamilyHosts, ::testing::ValuesIn(kFamilyHosts),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace zkt::test
