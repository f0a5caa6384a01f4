// The PHY builder against a golden table: for every type 0 to 17 through
// both builder calls the subclass and tag; per kind the class in each role,
// the creation order and the result objects in registration order (the
// kinds' table, phy_composition_golden.h); and the system-on-chip PHY's
// firmware interfaces wired into its components.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "adapter.h"
#include "jastro_bit_prog.h"
#include "jastro_test_support.h"
#include "json_writer.h"
#include "phy.h"
#include "phy_builder.h"
#include "phy_composition.h"
#include "phy_composition_golden.h"

namespace {

using zkt::test::BuilderClassOf;
using zkt::test::FilledRoles;
using zkt::test::KindGolden;

// What each builder call gives for types 0 to 17: subclass and tag.
struct TypeGolden {
    const char *internalClass, *internalTag, *externalClass, *externalTag;
};
const TypeGolden kTypes[18] = {
    {"Phy", "", "Phy", ""},
    {"PhyRavesk", "X", "Phy", ""},
    {"PhyMeroPhy", "X", "Phy", ""},
    {"PhyRavesk73", "X", "Phy", ""},
    {"PhyOndel", "X", "Phy", ""},
    {"Phy", "", "PhyOrrimoOR4223", "ORRIMO_OR4223"},
    {"Phy", "", "PhyOSML", "OSML"},
    {"Phy", "", "PhyLodrevan", "LDRV"},
    {"PhyRavesk73MLW", "X", "Phy", ""},
    {"PhyTRVQ", "X", "Phy", ""},
    {"Phy", "", "PhyQLLN", "QLLN"},
    {"Phy", "", "PhyOtherBaseT", "OTHER_BASET_PHY"},
    {"PhyOKL", "X", "Phy", ""},
    {"Phy", "", "PhyYSKA", "YSKA"},
    {"PhyM46K", "X", "Phy", ""},
    {"PhyPalmGateNS", "X", "Phy", ""},
    {"PhyPalmGateNS", "X", "Phy", ""},
    {"Phy", "", "Phy", ""},
};

class PhyBuilderTest : public ::testing::Test, protected zkt::test::VirtualClockTest {
protected:
    PhyBuilder builder_;
};

TEST_F(PhyBuilderTest, EveryTypeThroughBothCallsMatchesTheGoldenTable)
{
    for (u32 type = 0; type < 18; type++) {
        for (bool external : {false, true}) {
            CAdapter adapter;
            const auto pt = static_cast<PHY_TYPE>(type);
            Phy *phy = external ? builder_.createExternalPhy(&adapter, pt, "X") : builder_.createPhy(&adapter, pt, "X");
            adapter.addPhy(phy);
            const std::string where = (external ? "external " : "internal ") + std::to_string(type);
            const TypeGolden &g = kTypes[type];
            const std::string subclass = BuilderClassOf(phy);
            EXPECT_EQ(subclass, external ? g.externalClass : g.internalClass) << where;
            EXPECT_EQ(phy->getTag(), external ? g.externalTag : g.internalTag) << where;
            std::vector<std::string> writers;
            for (JSONWriter *w : adapter.getJsonObjectList())
                writers.push_back(w->getTag());
            if (subclass == "Phy") {
                EXPECT_TRUE(FilledRoles(*phy).empty()) << where;
                EXPECT_EQ(writers, std::vector<std::string>{"DEFAULT"}) << where;
                continue;
            }
            const KindGolden &kind = zkt::test::PhyCompositionGolden().at(subclass);
            EXPECT_EQ(FilledRoles(*phy), kind.roles) << where;
            std::vector<std::string> order;
            for (const PhyCompositionStep &step : PhyCompositionOf(kind.kind))
                order.push_back(step.name);
            EXPECT_EQ(order, kind.order) << where;
            writers.erase(writers.begin());
            EXPECT_EQ(writers, kind.writers) << where;
        }
    }
}

// The edge cases the table holds, spelled out.
TEST_F(PhyBuilderTest, NamedEdgeCases)
{
    CAdapter adapter;
    Phy *bare = builder_.createPhy(&adapter, PHY_TYPE_ORRIMO_OR4223, "ORRIMO_OR4223");
    adapter.addPhy(bare);
    EXPECT_EQ(bare->getTag(), "");
    EXPECT_EQ(adapter.setCurrentPhy("ORRIMO_OR4223"), 1u);
    Phy *ldrv = builder_.createExternalPhy(&adapter, PHY_TYPE_LDRV, "X");
    EXPECT_EQ(ldrv->getTag(), "LDRV");
    adapter.addPhy(ldrv);
    for (PHY_TYPE type : {PHY_TYPE_MEROPHY, PHY_TYPE_M46K}) {
        Phy *phy = builder_.createPhy(&adapter, type, "T");
        adapter.addPhy(phy);
        EXPECT_EQ(phy->getLinkCtrlObj(), nullptr);
        EXPECT_EQ(phy->getLinkStatusObj(), nullptr);
        EXPECT_EQ(phy->getTtlCtrlObj(), nullptr);
        EXPECT_EQ(phy->getMacLinkStatusObj(), nullptr);
    }
    Phy *yska = builder_.createExternalPhy(&adapter, PHY_TYPE_YSKA, "");
    adapter.addPhy(yska);
    EXPECT_EQ(yska->getLinkCtrlObj(), nullptr);
    EXPECT_EQ(yska->getTtlCtrlObj(), nullptr);
    EXPECT_NE(yska->getPCIeRxObj(), nullptr);
    Phy *okl = builder_.createPhy(&adapter, PHY_TYPE_OKL, "OKL");
    adapter.addPhy(okl);
    EXPECT_EQ(okl->getPCIeRxObj(), nullptr);
    for (PHY_TYPE type : {PHY_TYPE_ONDEL, PHY_TYPE_RAVESK73_MLW}) {
        Phy *phy = builder_.createPhy(&adapter, type, "T");
        adapter.addPhy(phy);
        EXPECT_EQ(phy->getFwStatusObj(), nullptr);
    }
}

// The system-on-chip PHY's components reach the firmware through the
// PHY's own command port and test programs.
TEST_F(PhyBuilderTest, PalmGateNsWiresItsFirmwareInterfaces)
{
    zkt::test::JastroAdapter adapter(&clock);
    adapter.lane = 2;
    Phy *phy = builder_.createPhy(&adapter, PHY_TYPE_PALMGATE_NS, "JASTRO");
    adapter.addPhy(phy);
    ASSERT_EQ(adapter.setCurrentPhy("JASTRO"), 0u);
    ASSERT_NE(phy->getCPIInterface(), nullptr);
    ASSERT_NE(phy->getBitProgInterface(), nullptr);
    EXPECT_EQ(phy->getRxLinkCtrlObj()->BERCounterStart(), 0u);
    EXPECT_EQ(adapter.firmware.Programs().back(), 0x80000000u | 0x124u << 21 | 2u << 14);
    clock.Advance(1000000000ull);
    EXPECT_EQ(phy->getPhyCtrlStatusObj()->SetDfxPattern(2, "PRBS7", 1), 0u);
    EXPECT_EQ(phy->getRxEyeCtrlObj()->runEhm(nullptr), 0u);
    u32 ttl = 0;
    adapter.firmware.PokeDram(2 * 0x800 + 0x4060, 99);
    EXPECT_EQ(phy->getBitProgInterface()->ReadTTLFromDram(&ttl), 0u);
    EXPECT_EQ(ttl, 99u);
}

} // namespace
