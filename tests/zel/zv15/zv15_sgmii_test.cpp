// The SGMII PHY of the ZV15 family reached over I2C on the simulated JQ80
// port (link mode SGMII, a 1000BASE-T module): the scan of addresses 1 to 7
// for the Quillon PHY, register access with its range check and the PHY
// semaphore, the PHY's hardware reset with the Quillon script, and the copper
// link over SGMII through the PHY's own routines, and the dual-media Quillon
// PHY's link check.
#include "zel/adapters/module0/shared/tavo_phy_copper.h"
#include "zv15_test_support.h"

namespace zkt::test {
namespace {

using zkt::sim::SfpModule;

constexpr u64 kMillisecond = 1000000ull;

class SgmiiPortTest : public FibrePortTest {
protected:
    void SetUp() override
    {
        FibrePortTest::SetUp();
        model().SetLinkMode(2); // SGMII, the PHY not on MDIO
        model().sfp().SetPresent(true);
        model().sfp().SetCompliance(SfpModule::k1000BaseT);
        model().phy().SetId(TAVO_ZV15_PHY_Q88E1512);
        model().phy().SetLink(true);
        model().phy().Settle();
    }
    u32 SyncBits() { return regs().Peek(TAVO_SW_FW_SYNC) & 0xFFFFu; }
};

TEST_F(SgmiiPortTest, TheScanFindsTheQuillonPhyAtItsAddress)
{
    struct Case {
        const char *name;
        u32 address; // where the PHY answers, 0 nowhere
        u32 id;
        s32 status;
        u32 phy_addr;
    };
    const Case cases[] = {
        {"at address 3", 3, TAVO_ZV15_PHY_Q88E1512, TAVO_OK, 3},
        {"at address 7", 7, TAVO_ZV15_PHY_M88_0DC0, TAVO_OK, 7},
        {"another maker's PHY only", 2, TAVO_ZV15_PHY_ZV20_A, TAVO_E_PHY, 0},
        {"nobody answers", 0, TAVO_ZV15_PHY_Q88E1512, TAVO_E_PHY, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        model().SetSgmiiPhyAddress(c.address);
        model().phy().SetId(c.id);
        model().SetLinkMode(2);
        FreshRecord();
        SetUpSharedCode(c.status);
        EXPECT_TRUE(hw_.family_data.zv15.sgmii_active);
        EXPECT_EQ(hw_.phy.media_type, tavo_media_type_copper);
        EXPECT_EQ(hw_.phy.ops.read_reg, tavo_read_phy_reg_sgmii_zv15);
        EXPECT_EQ(hw_.phy.ops.reset, tavo_phy_hw_reset_sgmii_zv15);
        EXPECT_EQ(hw_.phy.addr, c.phy_addr);
        if (c.status == TAVO_OK) {
            EXPECT_EQ(hw_.phy.id, c.id);
            EXPECT_EQ(hw_.phy.type, tavo_phy_m88);
            EXPECT_EQ(hw_.phy.ops.force_speed_duplex, tavo_phy_force_speed_duplex_m88);
        }
        EXPECT_EQ(SyncBits(), 0u) << "the PHY bit is given back after every access";

        // The scan powers the module for itself and puts the register back
        // as it found it, whatever it found.
        const u32 ctrl_ext = regs().Peek(TAVO_CTRL_EXT) | TAVO_CTRL_EXT_SDP3_DATA;
        regs().Poke(TAVO_CTRL_EXT, ctrl_ext);
        const u64 start = Now();
        EXPECT_EQ(tavo_get_phy_id_zv15(&hw_), c.status);
        EXPECT_GE(Now() - start, 300 * kMillisecond);
        EXPECT_EQ(hw_.phy.addr, c.phy_addr);
        EXPECT_EQ(regs().Peek(TAVO_CTRL_EXT), ctrl_ext);
    }
}

TEST_F(SgmiiPortTest, RegisterAccessIsRangeCheckedAndHeldUnderThePhySemaphore)
{
    SetUpSharedCode();
    ASSERT_EQ(hw_.phy.addr, 1u);

    // The value crosses the bus big-endian and lands as written.
    ASSERT_EQ(hw_.phy.ops.write_reg(&hw_, 18, 0x1234), TAVO_OK);
    EXPECT_EQ(model().phy().Peek(18), 0x1234);
    u16 value = 0;
    ASSERT_EQ(hw_.phy.ops.read_reg(&hw_, 2, &value), TAVO_OK);
    EXPECT_EQ(value, 0x0141);
    EXPECT_EQ(SyncBits(), 0u);

    // A register the command cannot carry: nothing goes out.
    const unsigned commands = model().sgmii_phy_commands();
    EXPECT_EQ(tavo_read_phy_reg_sgmii_zv15(&hw_, 256, &value), TAVO_E_PARAM);
    EXPECT_EQ(tavo_write_phy_reg_sgmii_zv15(&hw_, 300, 0), TAVO_E_PARAM);
    EXPECT_EQ(model().sgmii_phy_commands(), commands);

    // The firmware holds this port's PHY bit: the semaphore's time-out, and
    // the register is not touched.
    model().SetFirmwareSyncBits(0x2);
    value = 0xBEEF;
    EXPECT_EQ(hw_.phy.ops.read_reg(&hw_, 18, &value), TAVO_E_SWFW_SYNC);
    EXPECT_EQ(value, 0xBEEF);
    EXPECT_EQ(hw_.phy.ops.write_reg(&hw_, 18, 0x5678), TAVO_E_SWFW_SYNC);
    EXPECT_EQ(model().phy().Peek(18), 0x1234);
    EXPECT_EQ(model().sgmii_phy_commands(), commands);
    model().SetFirmwareSyncBits(0);

    // The module powered down: the PHY does not answer.
    regs().Poke(TAVO_CTRL_EXT, regs().Peek(TAVO_CTRL_EXT) | TAVO_CTRL_EXT_SDP3_DATA);
    EXPECT_EQ(hw_.phy.ops.read_reg(&hw_, 2, &value), TAVO_E_PHY);
    EXPECT_EQ(SyncBits(), 0u);
}

TEST_F(SgmiiPortTest, HardwareResetRunsTheQuillonScriptForItsPhyOnly)
{
    SetUpSharedCode();
    struct Case {
        u32 id;
        bool script;
    } cases[] = {{TAVO_ZV15_PHY_Q88E1512, true}, {TAVO_ZV15_PHY_M88_0DC0, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        hw_.phy.id = c.id;
        model().phy().Poke(27, 0);
        const u64 start = Now();
        ASSERT_EQ(tavo_phy_hw_reset(&hw_), TAVO_OK);
        EXPECT_EQ(model().phy().Peek(27), 0x8084);
        EXPECT_EQ(model().phy().Peek(22), 0) << "back on page 0";
        if (c.script) {
            EXPECT_EQ(model().phy().PeekPage(0xFB, 7), 0x000D);
            EXPECT_EQ(model().phy().PeekPage(0x12, 20), 0x8001);
            EXPECT_EQ(model().phy().PeekPage(0xFF, 16), 0x2159) << "the last EMI address";
            EXPECT_GE(Now() - start, 1000 * kMillisecond) << "the wait after the script's commit";
        } else {
            EXPECT_LT(Now() - start, 1000 * kMillisecond);
        }
        EXPECT_EQ(SyncBits(), 0u);
    }
    // Without a register writer there is nothing to reset.
    hw_.phy.ops.write_reg = nullptr;
    model().phy().Poke(27, 0);
    EXPECT_EQ(tavo_phy_hw_reset_sgmii_zv15(&hw_), TAVO_OK);
    EXPECT_EQ(model().phy().Peek(27), 0);
}

TEST_F(SgmiiPortTest, CopperLinkOverSgmiiNegotiatesAndForcesThroughThePhysOwnRoutines)
{
    SetUpSharedCode();
    hw_.fc.requested_mode = tavo_fc_full;
    hw_.mac.autoneg = true;
    hw_.phy.advertised_speeds = 0x2F;
    ASSERT_EQ(tavo_setup_link(&hw_), TAVO_OK);
    EXPECT_EQ(regs().Peek(TAVO_PCS_LCTL) & 0x00030000u, 0x00030000u) << "SGMII: the PCS negotiates";
    EXPECT_EQ(model().phy().Peek(27), 0x8084) << "the PHY was reset first";
    EXPECT_EQ(model().phy().Peek(zkt::sim::GbePhy::kGigabitControl) & 0x0200, 0x0200);
    EXPECT_EQ(model().phy().Peek(zkt::sim::GbePhy::kAdvertisement) & 0x0DE0, 0x0DE0) << "speeds and pause";
    EXPECT_EQ(model().phy().Peek(16) & 0x5800, 0x5800) << "the second generation's downshift set-up";
    sim().clock.Advance(3000 * kMillisecond);
    hw_.mac.get_link_status = true;
    ASSERT_EQ(tavo_check_for_link(&hw_), TAVO_OK);
    EXPECT_FALSE(hw_.mac.get_link_status);
    u16 speed = 0, duplex = 0;
    ASSERT_EQ(tavo_get_speed_and_duplex(&hw_, &speed, &duplex), TAVO_OK);
    EXPECT_EQ(speed, 1000);
    EXPECT_EQ(duplex, 2);

    // Forced 100 full: the M88 forcing over the same bus.
    hw_.mac.autoneg = false;
    hw_.mac.forced_speed_duplex = 0x08;
    ASSERT_EQ(tavo_setup_link(&hw_), TAVO_OK);
    EXPECT_EQ(model().phy().Peek(0) & 0x3140, 0x2100) << "100, full, no autonegotiation";
    EXPECT_EQ(model().phy().Peek(16) & 0x0060, 0) << "crossover forced to MDI";
    sim().clock.Advance(1000 * kMillisecond);
    EXPECT_TRUE(model().phy().link_up());
    EXPECT_EQ(model().phy().speed(), 100u);
    EXPECT_EQ(SyncBits(), 0u);
}

// The dual-media Quillon PHY: media mode 2 or 3 in page 2 register 16 makes
// the link check the media-swap one, which reads both sides, keeps the side
// with link (the fibre side first) and goes back to the copper side's page.
TEST_F(SgmiiPortTest, DualMediaPhyFollowsTheSideWithLink)
{
    zkt::sim::GbePhy &phy = model().phy();
    auto set_paged = [&phy](u16 page, u32 reg, u16 value) {
        phy.Write(22, page);
        phy.Write(reg, value);
        phy.Write(22, 0);
    };
    phy.SetId(TAVO_ZV15_PHY_M88_0C90);
    set_paged(2, 16, 1u << 7); // one medium only
    SetUpSharedCode();
    EXPECT_EQ(hw_.mac.ops.check_for_link, tavo_check_for_link_zv15);
    EXPECT_EQ(phy.Peek(22), 2) << "the page select is left at 2";

    phy.Write(22, 0);
    set_paged(2, 16, 2u << 7); // dual media
    FreshRecord();
    SetUpSharedCode();
    ASSERT_EQ(hw_.mac.ops.check_for_link, tavo_check_for_link_media_swap);

    struct Case {
        const char *name;
        bool fibre, copper;
        u8 port;
    } cases[] = {
        {"both sides: the fibre side", true, true, 2},
        {"the copper side", false, true, 1},
        {"the copper side again", false, true, 1},
        {"neither side", false, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        set_paged(1, 1, c.fibre ? 0x0004 : 0);
        phy.SetLink(c.copper);
        phy.Settle();
        phy.Write(22, 5); // whatever page was left selected
        const u8 before = hw_.family_data.zv15.media_port;
        hw_.family_data.zv15.media_changed = false;
        EXPECT_EQ(tavo_check_for_link(&hw_), TAVO_OK);
        EXPECT_EQ(hw_.family_data.zv15.media_port, c.port);
        EXPECT_EQ(hw_.family_data.zv15.media_changed, c.port != before);
        EXPECT_EQ(phy.Peek(22), 0) << "back on the copper side";
    }
    EXPECT_EQ(SyncBits(), 0u);
}

} // namespace
} // namespace zkt::test
