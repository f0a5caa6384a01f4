// Each older family's adapter end to end on the simulated host: it opens
// through the module, reads its PHY through its own road (bit-banged frames
// on the ZQ63), resets and links, and reads and clears its statistics.
#include "oldmac_test_support.h"

namespace zkt::test {
namespace {

constexpr u32 kGoodPacketsReceived = 0x04074;
constexpr u32 kFamilyCounter = 0x0405C; // the first counter of the families' own list

TEST(OldMacFamilies, EachOlderMacTypeHasItsFamilyInstaller)
{
    const struct {
        tavo_mac_type first, last;
        tavo_family_installer installer;
    } kFamilies[] = {
        {tavo_zq63, tavo_zq64, tavo_init_function_pointers_zq63},
        {tavo_zq60, tavo_zq66_b, tavo_init_function_pointers_zq60},
        {tavo_zq61, tavo_zq67_b, tavo_init_function_pointers_zq61},
        {tavo_zv11, tavo_zv14_b, tavo_init_function_pointers_zv11},
        {tavo_tv3lan, tavo_tv3lan, tavo_init_function_pointers_tv3lan},
    };
    for (const auto &family : kFamilies) {
        for (u32 type = family.first; type <= family.last; type++)
            EXPECT_EQ(tavo_get_family_installer((tavo_mac_type)type), family.installer) << type;
    }
    // An installer leaves a record of another family's type alone.
    tavo_hw hw = {};
    hw.mac.type = tavo_zv15;
    for (const auto &family : kFamilies)
        family.installer(&hw);
    EXPECT_EQ(hw.mac.ops.init_params, nullptr);
}

TEST_F(OldMacTest, EachCopperAdapterOpensReadsItsPhyLinksAndCounts)
{
    struct Case {
        Port port;
        tavo_mac_type type;
        u32 phy_id;
        s32 (*read_reg)(tavo_hw *, u32, u16 *);
    };
    const Case kCases[] = {
        {Port::Zq63Copper, tavo_zq63, 0x01410C50u, tavo_read_phy_reg_zq63},
        {Port::Zq66, tavo_zq66, 0x01410C20u, tavo_read_phy_reg_m88},
        {Port::Zq61, tavo_zq61, TAVO_PHY_ID_ZGQ_2, tavo_read_phy_reg_zgq},
        {Port::Zv11Copper, tavo_zv11, TAVO_ZV11_FIXED_PHY_ID, tavo_read_phy_reg_zgq},
        {Port::Tv3lan, tavo_tv3lan, TAVO_PHY_ID_ZQ83, tavo_read_phy_reg_ggzq83_tv3lan},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(AddressOf(c.port));
        ASSERT_EQ(Open(c.port), ZEL_SUCCESS);
        tavo_hw &record = hw(c.port);
        EXPECT_EQ(record.mac.type, c.type);
        EXPECT_EQ(record.phy.media_type, tavo_media_type_copper);
        EXPECT_EQ(record.phy.id, c.phy_id);
        EXPECT_EQ(record.phy.ops.read_reg, c.read_reg);

        // The PHY's identity through the public call and the family's road.
        model(c.port).oldmac().mdio().ClearFrames();
        u16 id1 = 0;
        ASSERT_EQ(ZelReadPhyRegister16(handle(c.port), 2, &id1), ZEL_SUCCESS);
        EXPECT_EQ(id1, (u16)(model(c.port).phy().id() >> 16));

        // Reset and initialisation set the link up; autonegotiation ends in
        // virtual time.
        ASSERT_EQ(ZelResetAdapter(handle(c.port)), ZEL_SUCCESS);
        Wait(3 * kSecond);
        LINK_STATE state = {};
        state.Size = sizeof(state);
        ASSERT_EQ(ZelGetLinkState(handle(c.port), &state), ZEL_SUCCESS);
        EXPECT_EQ(state.LinkEstablished, 1);
        EXPECT_EQ(state.SpeedDuplex, 0x20u) << "1000 full";

        // Statistics count in the model, read back through the access layer,
        // and the family's clear reads them to zero.
        model(c.port).Count(kGoodPacketsReceived, 7);
        model(c.port).Count(kFamilyCounter, 3);
        u32 value = 0;
        ASSERT_EQ(ZelReadMacRegister32(handle(c.port), kGoodPacketsReceived, &value), ZEL_SUCCESS);
        EXPECT_EQ(value, 7u);
        tavo_clear_hw_cntrs(&record);
        EXPECT_EQ(regs(c.port).Peek(kFamilyCounter), 0u);
    }
}

TEST_F(OldMacTest, Zq63PhyRegistersTravelAsBitBangedFrames)
{
    ASSERT_EQ(Open(Port::Zq63Copper), ZEL_SUCCESS);
    zkt::sim::GbeMdioBitBang &bus = model(Port::Zq63Copper).oldmac().mdio();
    bus.ClearFrames();
    u16 value = 0;
    ASSERT_EQ(tavo_read_phy_reg(&hw(Port::Zq63Copper), 3, &value), TAVO_OK);
    EXPECT_EQ(value, (u16)0x0C50);
    ASSERT_EQ(tavo_write_phy_reg(&hw(Port::Zq63Copper), 18, 0xBEEF), TAVO_OK);
    EXPECT_EQ(model(Port::Zq63Copper).phy().Peek(18), 0xBEEF);
    ASSERT_EQ(bus.frames().size(), 2u);
    const auto &read = bus.frames()[0];
    EXPECT_EQ(read.preamble, 32u);
    EXPECT_TRUE(read.read);
    EXPECT_EQ(read.phy, 1u);
    EXPECT_EQ(read.reg, 3u);
    EXPECT_TRUE(read.answered);
    const auto &write = bus.frames()[1];
    EXPECT_EQ(write.preamble, 32u);
    EXPECT_FALSE(write.read);
    EXPECT_EQ(write.reg, 18u);
    EXPECT_EQ(write.data, 0xBEEF);
    // Nothing of it went through the MDI control register.
    EXPECT_EQ(regs(Port::Zq63Copper).Peek(TAVO_MDIC), 0u);
}

} // namespace
} // namespace zkt::test
