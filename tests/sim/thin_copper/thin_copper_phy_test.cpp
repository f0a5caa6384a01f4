// The thin copper families' PHY registers as the MAC's MDIO path reaches
// them: a page selected through register 31 for the one access after it,
// the MDI and polarity bits following the cable, other pages' registers
// empty, and the gigabit PHY's own registers for the rest.
#include <gtest/gtest.h>

#include "sim/gigabit/gbe_phy.h"
#include "sim/thin_copper/thin_copper_phy.h"

namespace {

using zkt::sim::ThinCopperPhy;

// The MDIO path's paged access: the page select, then the register.
u16 PagedRead(ThinCopperPhy &phy, u32 page, u32 reg, bool crossed = false, bool reversed = false)
{
    EXPECT_TRUE(phy.Write(ThinCopperPhy::kPageSelect, (u16)(page << 5 | reg)));
    u16 value = 0xDEAD;
    EXPECT_TRUE(phy.Read(reg, crossed, reversed, &value)) << page << "." << reg;
    return value;
}

TEST(ThinCopperPhy, PageHoldsForOneAccess)
{
    auto phy = ThinCopperPhy::For(ThinCopperPhy::kHesrakId);
    ASSERT_NE(phy, nullptr);
    ASSERT_TRUE(phy->Write(ThinCopperPhy::kPageSelect, 193u << 5 | 16));
    ASSERT_TRUE(phy->Write(16, 0x0040));
    EXPECT_EQ(phy->Peek(193, 16), 0x0040);
    EXPECT_EQ(phy->Peek(0, 16), 0u) << "the write went to page 193";
    // Without a new selection the next access is page 0's.
    ASSERT_TRUE(phy->Write(16, 0x0400));
    EXPECT_EQ(phy->Peek(0, 16), 0x0400);
    EXPECT_EQ(PagedRead(*phy, 193, 16), 0x0040);
    // A register of another page the set lacks reads 0; registers 0-15 of
    // page 0 are the gigabit PHY's own.
    EXPECT_EQ(PagedRead(*phy, 7, 20), 0u);
    u16 value = 0;
    EXPECT_FALSE(phy->Read(1, false, false, &value));
    EXPECT_FALSE(phy->Write(0, 0x1140));
    EXPECT_EQ(ThinCopperPhy::For(0x01410CC0), nullptr);
}

TEST(ThinCopperPhy, CableDrivesMdiAndPolarity)
{
    const struct {
        u32 id;
        u32 page, reg;
        bool crossed, reversed;
        u16 poked, expected;
    } cases[] = {
        // MDI: Hesrak reads bit 6 set for MDI, Calderwyn for MDI-X,
        // Stavenor register 18 bit 9 for MDI-X.
        {ThinCopperPhy::kHesrakId, 0, 17, false, false, 0, 0x0040},
        {ThinCopperPhy::kHesrakId, 0, 17, true, false, 0x0040, 0},
        {ThinCopperPhy::kCalderwynId, 0, 17, true, false, 0, 0x0040},
        {ThinCopperPhy::kCalderwynId, 0, 17, false, false, 0x0041, 0x0001},
        {ThinCopperPhy::kStavenorId, 0, 18, true, false, 0, 0x0200},
        // Polarity: a reversed cable sets all four pairs, else the stored bits.
        {ThinCopperPhy::kStavenorId, 0, 31, false, true, 0, 0x3C00},
        {ThinCopperPhy::kStavenorId, 0, 31, false, false, 0x0C00, 0x0C00},
        {ThinCopperPhy::kCalderwynId, 5, 21, false, false, 0x0005, 0x0005},
        {ThinCopperPhy::kCalderwynId, 5, 21, false, true, 0x0005, 0x000F},
        // Another family's status register is plain storage.
        {ThinCopperPhy::kHesrakId, 0, 18, true, true, 0x0001, 0x0001},
    };
    for (const auto &c : cases) {
        auto phy = ThinCopperPhy::For(c.id);
        ASSERT_NE(phy, nullptr);
        phy->Poke(c.page, c.reg, c.poked);
        EXPECT_EQ(PagedRead(*phy, c.page, c.reg, c.crossed, c.reversed), c.expected)
            << std::hex << c.id << " " << c.page << "." << c.reg;
    }
}

// Behind the gigabit PHY: the identifier brings the set in, the IEEE
// registers stay the PHY's.
TEST(ThinCopperPhy, BehindTheGigabitPhyByIdentifier)
{
    zkt::sim::GbePhy phy;
    phy.SetId(ThinCopperPhy::kStavenorId);
    ASSERT_NE(phy.thin_copper(), nullptr);
    phy.Write(ThinCopperPhy::kPageSelect, 19);
    phy.Write(19, 0x0001);
    EXPECT_EQ(phy.thin_copper()->Peek(0, 19), 0x0001);
    EXPECT_EQ(phy.Read(2), 0x03A1);
    EXPECT_EQ(phy.Read(3), 0xB620);
    phy.SetId(0x01410CC0);
    EXPECT_EQ(phy.thin_copper(), nullptr);
}

} // namespace
