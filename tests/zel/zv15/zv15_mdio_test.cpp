// The PHY road of the ZV20 generation (ZV20, JQ80, JQ84) over MDIO on the
// simulated JQ80 port: plain transactions under the PHY semaphore, with no
// page select in front of registers 16-31 and MDICNFG left as the port's
// set-up wrote it.
#include "zv15_test_support.h"

namespace zkt::test {
namespace {

constexpr u32 kMdicnfg = zkt::sim::GbeZv15Model::kMdicnfg;

class MdioPortTest : public FibrePortTest {
protected:
    void SetUp() override
    {
        FibrePortTest::SetUp();
        model().phy().SetId(TAVO_ZV15_PHY_M88_0DC0);
    }
};

// Register 31 is a register of the PHY like any other on this road: an
// access of 16-31 must neither write it nor read back a page value from it
// (the internal PHY's cable length lives there).
TEST_F(MdioPortTest, RegistersAboveFifteenAreReachedWithoutAPageSelect)
{
    model().SetLinkMode(0);
    SetUpSharedCode();
    ASSERT_EQ(hw_.phy.ops.read_reg, tavo_read_phy_reg_zv20);
    model().phy().Write(31, 0x1234);
    u16 value = 0;
    for (u32 reg : {16u, 22u, 31u}) {
        SCOPED_TRACE(reg);
        ASSERT_EQ(hw_.phy.ops.read_reg(&hw_, reg, &value), TAVO_OK);
        EXPECT_EQ(model().phy().Peek(31), 0x1234) << "nothing written to register 31";
    }
    EXPECT_EQ(value, 0x1234) << "register 31 read as it stands";
    ASSERT_EQ(hw_.phy.ops.write_reg(&hw_, 18, 0x0042), TAVO_OK);
    EXPECT_EQ(model().phy().Peek(18), 0x0042);
    EXPECT_EQ(model().phy().Peek(31), 0x1234);
    EXPECT_EQ(regs().Peek(TAVO_SW_FW_SYNC) & 0xFFFFu, 0u) << "the PHY bit given back";

    // The firmware holds the PHY: the semaphore's time-out, the PHY untouched.
    model().SetFirmwareSyncBits(0x2);
    EXPECT_EQ(hw_.phy.ops.write_reg(&hw_, 18, 0x0099), TAVO_E_SWFW_SYNC);
    EXPECT_EQ(model().phy().Peek(18), 0x0042);
    model().SetFirmwareSyncBits(0);
}

// MDICNFG bit 31 says the SGMII PHY is reached over MDIO; the PHY accesses of
// the set-up must leave it, or the next open of the port takes the PHY for
// one behind the module's serial interface (and finds a fibre module).
TEST_F(MdioPortTest, SgmiiPhyOnMdioStaysOnMdioAcrossSetUps)
{
    model().SetLinkMode(2);
    regs().Poke(kMdicnfg, 0x80000000u | (1u << 21));
    for (int pass = 0; pass < 2; pass++) {
        SCOPED_TRACE(pass);
        FreshRecord();
        SetUpSharedCode();
        EXPECT_EQ(regs().Peek(kMdicnfg), 0x80200000u);
        EXPECT_TRUE(tavo_sgmii_uses_mdio_zv15(&hw_));
        EXPECT_EQ(hw_.phy.media_type, tavo_media_type_copper);
        EXPECT_TRUE(hw_.family_data.zv15.sgmii_active);
        EXPECT_EQ(hw_.phy.ops.read_reg, tavo_read_phy_reg_zv20);
        EXPECT_EQ(hw_.phy.id, TAVO_ZV15_PHY_M88_0DC0);
    }
}

} // namespace
} // namespace zkt::test
