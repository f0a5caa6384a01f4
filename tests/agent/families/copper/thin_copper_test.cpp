// The thin gigabit copper families (Hesrak, Stavenor, Calderwyn): each
// family's IEEE PHY-setting queries and settings against its register row,
// on adapters whose PHY and MAC registers are plain maps (a read of a
// register can be made to fail).
#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <set>
#include <tuple>
#include <utility>

#include "adapter_thin_copper.h"

namespace {

// Puts the register accessors of the family under test on maps, so the family's own queries and
// settings run against words a test seeds and inspects. PHY words are keyed by page and register,
// MAC words by register alone.
template <typename Family> struct OnMaps : Family {
    u32 ReadPhy(u32 page, u32 reg, u16 *value) override
    {
        // Returns before touching *value, so the caller is left with whatever it had there. Only
        // reads consult the set: a write to the same pair still succeeds.
        if (failing.count({page, reg}))
            return ZEL_HARDWARE_FAILURE;
        *value = phy[{page, reg}];
        return 0;
    }
    u32 WritePhy(u32 page, u32 reg, u16 value) override
    {
        phy[{page, reg}] = value;
        return 0;
    }
    u32 ReadMac(u32 reg, u32 *value) override
    {
        *value = mac[reg];
        return 0;
    }
    u32 WriteMac(u32 reg, u32 value) override
    {
        mac[reg] = value;
        return 0;
    }
    // A register nobody seeded reads 0, and the read itself leaves an entry behind through
    // operator[], so an empty map means neither a read nor a write got through.
    std::map<std::pair<u32, u32>, u16> phy;
    std::map<u32, u32> mac;
    std::set<std::pair<u32, u32>> failing;
};

TEST(ThinCopper, ClassNames)
{
    EXPECT_EQ(Adapter_Hesrak().GetClassName(), "Adapter_Hesrak");
    EXPECT_EQ(Adapter_Stavenor().GetClassName(), "Adapter_Stavenor");
    EXPECT_EQ(Adapter_Calderwyn().GetClassName(), "Adapter_Calderwyn");
}

TEST(ThinCopper, MdiBitMeaningPerFamily)
{
    OnMaps<Adapter_Hesrak> hesrak;
    OnMaps<Adapter_Calderwyn> calderwyn;
    OnMaps<Adapter_Stavenor> stavenor;
    // Hesrak and Calderwyn get the same word, bit 6 of register 17, and must answer opposite
    // types: 3 and 1. Stavenor has its flag in bit 9 of register 18.
    hesrak.phy[{0, 17}] = 0x0040;
    calderwyn.phy[{0, 17}] = 0x0040;
    stavenor.phy[{0, 18}] = 0x0200;
    EXPECT_EQ(hesrak.getMDI(), 0u);
    EXPECT_EQ(hesrak.ieeeSettings.MdiType, 3u);
    EXPECT_EQ(calderwyn.getMDI(), 0u);
    EXPECT_EQ(calderwyn.ieeeSettings.MdiType, 1u);
    EXPECT_EQ(stavenor.getMDI(), 0u);
    EXPECT_EQ(stavenor.ieeeSettings.MdiType, 1u);
    // A failed read counts as all bits clear and answers its status.
    hesrak.failing.insert({0, 17});
    EXPECT_EQ(hesrak.getMDI(), ZEL_HARDWARE_FAILURE);
    // The map still holds 0x0040, which gave 3 above; 1 is what a word of zero gives, so the
    // stored word was not used.
    EXPECT_EQ(hesrak.ieeeSettings.MdiType, 1u);
    EXPECT_EQ(hesrak.lastStatus, ZEL_HARDWARE_FAILURE);
}

// No family can change its MDI type: the setting touches no register and
// answers the last status as it stood, like the families' other settings
// given a value they do not know (not the "not implemented" of a family
// that lacks the operation).
TEST(ThinCopper, MdiSettingChangesNothing)
{
    OnMaps<Adapter_Hesrak> hesrak;
    OnMaps<Adapter_Stavenor> stavenor;
    OnMaps<Adapter_Calderwyn> calderwyn;
    for (Adapter_ThinCopper *adapter : std::initializer_list<Adapter_ThinCopper *>{&hesrak, &stavenor, &calderwyn}) {
        SCOPED_TRACE(adapter->GetClassName());
        for (u32 type : {1u, 3u}) {
            adapter->lastStatus = 0;
            EXPECT_EQ(adapter->setMDI(static_cast<_IEEE_MDI_TYPE>(type)), 0u);
            // A second, non-zero status tells handing back lastStatus apart from a plain 0.
            adapter->lastStatus = ZEL_HARDWARE_FAILURE;
            EXPECT_EQ(adapter->setMDI(static_cast<_IEEE_MDI_TYPE>(type)), ZEL_HARDWARE_FAILURE);
        }
    }
    // Covers reads as well, since a successful ReadPhy would have inserted its key.
    EXPECT_TRUE(hesrak.phy.empty() && stavenor.phy.empty() && calderwyn.phy.empty());
}

TEST(ThinCopper, ThermalReadings)
{
    const struct {
        u32 word;
        i32 reading;
        u32 status;
    } cases[] = {
        {0x80000035u, 53, 0}, {0x800001F0u, -16, 0}, {0x80000100u, 0, 0}, {0x000000FFu, 99, ZEL_NOT_IMPLEMENTED},
        {0x800000FFu, 255, 0},
    };
    for (const auto &c : cases) {
        OnMaps<Adapter_Stavenor> stavenor;
        // No valid case reads 99, so finding it afterwards means the old reading was kept.
        stavenor.thermalData = 99;
        stavenor.mac[Adapter_ThinCopper::kThermal] = c.word;
        EXPECT_EQ(stavenor.getThermalData(), c.status) << std::hex << c.word;
        EXPECT_EQ(stavenor.thermalData, c.reading) << std::hex << c.word;
    }
    OnMaps<Adapter_Hesrak> hesrak;
    EXPECT_EQ(hesrak.getThermalData(), ZEL_NOT_IMPLEMENTED);
}

TEST(ThinCopper, ForceLinkSmartSpeedAndPolarity)
{
    OnMaps<Adapter_Hesrak> hesrak;
    hesrak.phy[{0, 16}] = 1u << 10;
    EXPECT_EQ(hesrak.setForceLink(static_cast<_IEEE_FORCE_LINK>(1)), 0u);
    // The key is built with make_pair because the comma of a braced key would split the macro's
    // arguments. Force link lands in bit 6 of page 193, not in the page 0 word seeded above.
    EXPECT_EQ(hesrak.phy[std::make_pair(193u, 16u)], 0x40);
    EXPECT_EQ(hesrak.getForceLink(), 0u);
    EXPECT_EQ(hesrak.ieeeSettings.ForceLink, 1u);
    EXPECT_EQ(hesrak.getSmartSpeed(), ZEL_NOT_IMPLEMENTED);

    OnMaps<Adapter_Stavenor> stavenor;
    EXPECT_EQ(stavenor.setForceLink(static_cast<_IEEE_FORCE_LINK>(1)), 0u);
    EXPECT_EQ(stavenor.phy[std::make_pair(0u, 19u)], 0x1);
    EXPECT_EQ(stavenor.setForceLink(static_cast<_IEEE_FORCE_LINK>(2)), 0u);
    EXPECT_EQ(stavenor.phy[std::make_pair(0u, 19u)], 0x0);
    EXPECT_EQ(stavenor.setSmartSpeed(static_cast<_IEEE_SMART_SPEED>(2)), 0u);
    // Value 2 sets bits 10 and 11 together; value 1 further down clears both.
    EXPECT_EQ(stavenor.phy[std::make_pair(0u, 22u)], 0x0C00);
    // An arbitrary marker: a register access that stored its own status would replace the 7.
    stavenor.lastStatus = 7;
    EXPECT_EQ(stavenor.setSmartSpeed(static_cast<_IEEE_SMART_SPEED>(3)), 7u) << "unknown value: nothing written";
    EXPECT_EQ(stavenor.phy[std::make_pair(0u, 22u)], 0x0C00);
    stavenor.lastStatus = 0;
    EXPECT_EQ(stavenor.setSmartSpeed(static_cast<_IEEE_SMART_SPEED>(1)), 0u);
    EXPECT_EQ(stavenor.phy[std::make_pair(0u, 22u)], 0x0);
    // Bits 10 and 11 belong to pairs 0 and 1, so pairs 2 and 3 must read as not reversed.
    stavenor.phy[{0, 31}] = 0x3 << 10;
    EXPECT_EQ(stavenor.getPolarity(), 0u);
    EXPECT_TRUE(stavenor.pairPolarity[0] && stavenor.pairPolarity[1]);
    EXPECT_FALSE(stavenor.pairPolarity[2] || stavenor.pairPolarity[3]);

    OnMaps<Adapter_Calderwyn> calderwyn;
    // Here bit n stands for pair n: 0x0005 is binary 0101, so pairs 0 and 2 are reversed.
    calderwyn.phy[{5, 21}] = 0x0005;
    EXPECT_EQ(calderwyn.getPolarity(), 0u);
    EXPECT_TRUE(calderwyn.pairPolarity[0]);
    EXPECT_FALSE(calderwyn.pairPolarity[1]);
    EXPECT_TRUE(calderwyn.pairPolarity[2]);
    EXPECT_FALSE(calderwyn.pairPolarity[3]);
    EXPECT_EQ(calderwyn.setSmartSpeed(static_cast<_IEEE_SMART_SPEED>(2)), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(calderwyn.setForceLink(static_cast<_IEEE_FORCE_LINK>(1)), 0u);
    EXPECT_EQ(calderwyn.phy[std::make_pair(0u, 16u)], 0x400);
    // Replaces the 0x400 the force-link setting left in this same register. Calderwyn can report
    // smart speed, from bit 11, although setting it is refused above.
    calderwyn.phy[{0, 16}] = 1u << 11;
    EXPECT_EQ(calderwyn.getSmartSpeed(), 0u);
    EXPECT_EQ(calderwyn.ieeeSettings.SmartSpeed, 2u);
}

TEST(ThinCopper, MacFlagsAndEeeWithoutItsTest)
{
    OnMaps<Adapter_Calderwyn> calderwyn;
    calderwyn.mac[Adapter_ThinCopper::kSpd] = 1;
    EXPECT_EQ(calderwyn.getSPD(), 0u);
    EXPECT_TRUE(calderwyn.smartSpeedDownshift);
    EXPECT_EQ(calderwyn.set10BASETE(1), 0u);
    EXPECT_EQ(calderwyn.mac[Adapter_ThinCopper::kTenBaseTe], 0x2u);
    EXPECT_EQ(calderwyn.get10BaseTE(), 0u);
    EXPECT_TRUE(calderwyn.tenBaseTe);
    calderwyn.lastStatus = 5;
    // 2 is neither on nor off, so the seeded status comes back and the register keeps its 0x2.
    EXPECT_EQ(calderwyn.set10BASETE(2), 5u);
    EXPECT_EQ(calderwyn.mac[Adapter_ThinCopper::kTenBaseTe], 0x2u);
    // No diagnostics node lists test 48: not implemented, the flag kept.
    calderwyn.eeeEnabled = true;
    // The flag starts true so that clearing it would show.
    EXPECT_EQ(calderwyn.getEee(), ZEL_NOT_IMPLEMENTED);
    EXPECT_TRUE(calderwyn.eeeEnabled);
    OnMaps<Adapter_Hesrak> hesrak;
    EXPECT_EQ(hesrak.getSPD(), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(hesrak.getEee(), ZEL_NOT_IMPLEMENTED);
}

} // namespace
