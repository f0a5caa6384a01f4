// EEE, flow control, low-power link-up, LEDs and the over-temperature stop
// of the MAC reset on the WQ72 family against the model: which parts touch
// which PHY's EEE capability, the pause advertisement in the internal PHY
// and its resolution from the backplane partner, LPLU dropping to the
// lowest common speed or powering the PHY down, the external PHY's LEDs, and
// what their registers that could not be read leave unwritten.
#include "dulme_phy_read_fault.h"
#include "dulme_test_support.h"
#include "zel/adapters/module3/shared/dulme_wq72em_api.h"

namespace zkt::test {
namespace {

constexpr u64 kFeatureMs = 1000000;
constexpr u8 kWq72Features = 3;
constexpr u32 kEeer = 0x43A0, kLinkControl1 = 0x420C;

class DulmeWq72FeatureTest : public DulmeHostTest {
protected:
    void OpenAs(u8 device, u16 id, const char *phy = nullptr)
    {
        sim_->Function(Address(device))->config().Set(0x02, 2, id);
        std::string error;
        if (phy) {
            ASSERT_TRUE(Model(device).Configure("phy", phy, &error)) << error;
        }
        Model(device).link().SetPartnerSpeeds(true, true);
        device_ = device;
        ASSERT_EQ(Open(device), ZEL_SUCCESS) << std::hex << id;
    }
    zkt::sim::DulmeSideBand &SideBand() { return Model(device_).side_band(); }
    zkt::sim::RegisterFile &Regs() { return Model(device_).registers(); }
    u8 device_ = 0;
};

TEST_F(DulmeWq72FeatureTest, EeeTouchesTheRightPhy)
{
    // WQ72: the external PHY's EEE advertisement follows EEER.
    OpenAs(kWq72Features, 0x2A50);
    ASSERT_EQ(dulme_setup_eee(&hw(), true), DULME_OK);
    EXPECT_EQ(Regs().Peek(kEeer) & 0x30000u, 0x30000u);
    EXPECT_EQ(Model(kWq72Features).phy().Peek(7, 0x3C) & 0xC, 0xC);
    ASSERT_EQ(dulme_setup_eee(&hw(), false), DULME_OK);
    EXPECT_EQ(Regs().Peek(kEeer) & 0x30000u, 0u);
    EXPECT_EQ(Model(kWq72Features).phy().Peek(7, 0x3C) & 0xC, 0);
    Release();

    struct Case {
        const char *name;
        u8 device;
        u16 id;
        bool enable;
        u32 before, after; // internal link control 1
    } cases[] = {
        {"first KR ID enabling: EEER only", kWq72EmXDevice, 0x2A60, true, 0x8000, 0x8000},
        {"first KR ID disabling: capability withdrawn", kWq72EmXDevice, 0x2A60, false, 0x5000000, 0x8000},
        {"second KR ID enabling", kWq72EmXDevice, 0x2A61, true, 0x8000, 0x5000000},
        {"WQ72EM_a KR enabling", kWq72EmADevice, 0x2A7C, true, 0x8000, 0x5000000},
        {"WQ72EM_a KR-L disabling", kWq72EmADevice, 0x2A7A, false, 0x5000000, 0x8000},
        {"XFI: EEER only", kWq72EmXDevice, 0x2A65, false, 0x5000000, 0x5000000},
    };
    for (const Case &c : cases) {
        OpenAs(c.device, c.id);
        SideBand().Set(0, kLinkControl1, c.before);
        Regs().Poke(kEeer, c.enable ? 0 : 0x30000);
        ASSERT_EQ(dulme_setup_eee(&hw(), c.enable), DULME_OK) << c.name;
        EXPECT_EQ(SideBand().Get(0, kLinkControl1), c.after) << c.name;
        EXPECT_EQ(Regs().Peek(kEeer) & 0x30000u, c.enable ? 0x30000u : 0u) << c.name;
        Release();
    }

    // A side-band failure is returned and EEER stays as it was.
    OpenAs(kWq72EmXDevice, 0x2A61);
    Regs().Poke(kEeer, 0);
    SideBand().FailNext(1, 0x5);
    EXPECT_EQ(dulme_setup_eee(&hw(), true), DULME_ERR_PHY);
    EXPECT_EQ(Regs().Peek(kEeer), 0u);
}

TEST_F(DulmeWq72FeatureTest, PauseAdvertisementAndResolution)
{
    OpenAs(kWq72EmXDevice, 0x2A60);
    struct Case {
        u32 mode;
        bool strict;
        s32 status;
        u32 bits;
    } cases[] = {
        {dulme_fc_none, false, DULME_OK, 0},
        {dulme_fc_tx_pause, false, DULME_OK, 0x20000000},
        {dulme_fc_rx_pause, false, DULME_OK, 0x30000000},
        {dulme_fc_default, false, DULME_OK, 0x30000000},
        {dulme_fc_rx_pause, true, DULME_ERR_BAD_FC_SETTINGS, 0x0F},
        {5, false, DULME_ERR_BAD_CONFIG, 0x0F},
    };
    for (const Case &c : cases) {
        SideBand().Set(0, 0x422C, 0x3000000F);
        hw().fc.requested_mode = c.mode;
        hw().fc.strict_ieee = c.strict;
        hw().fc.disable_fc_autoneg = 0;
        EXPECT_EQ(dulme_setup_fc(&hw()), c.status) << c.mode;
        EXPECT_EQ(SideBand().Get(0, 0x422C), c.status == DULME_OK ? (0xFu | c.bits) : 0x3000000Fu) << c.mode;
        EXPECT_EQ(hw().fc.disable_fc_autoneg, c.status == DULME_OK ? 1 : 0) << c.mode;
    }
    hw().fc.strict_ieee = false;
    Release();

    // WQ72EM_a backplane: the partner's base page resolves the mode once the link is up.
    OpenAs(kWq72EmADevice, 0x2A7C);
    hw().fc.requested_mode = dulme_fc_full;
    ASSERT_EQ(dulme_setup_fc(&hw()), DULME_OK);
    EXPECT_EQ(SideBand().Get(0, 0x422C) & 0x30000000u, 0x30000000u);
    SideBand().Set(0, 0x436C, 0x400);
    ASSERT_EQ(hw().mac.ops.fc_autoneg, &dulme_fc_autoneg_backplane_wq72em_a);
    hw().mac.ops.fc_autoneg(&hw());
    EXPECT_FALSE(hw().fc.fc_was_autonegged) << "the link is down";
    EXPECT_EQ(hw().fc.current_mode, (u32)dulme_fc_full);
    hw().phy.autoneg_advertised = DULME_LINK_SPEED_10GB_FULL;
    ASSERT_EQ(dulme_setup_kr_speed_wq72em(&hw(), DULME_LINK_SPEED_10GB_FULL), DULME_OK);
    sim_->clock.Advance(30 * kFeatureMs);
    hw().fc.disable_fc_autoneg = 0;
    hw().fc.requested_mode = dulme_fc_rx_pause;
    hw().mac.ops.fc_autoneg(&hw());
    EXPECT_TRUE(hw().fc.fc_was_autonegged);
    EXPECT_EQ(hw().fc.current_mode, (u32)dulme_fc_rx_pause);
    // Disabled autonegotiation keeps the requested mode.
    hw().fc.disable_fc_autoneg = 1;
    hw().fc.requested_mode = dulme_fc_tx_pause;
    hw().mac.ops.fc_autoneg(&hw());
    EXPECT_FALSE(hw().fc.fc_was_autonegged);
    EXPECT_EQ(hw().fc.current_mode, (u32)dulme_fc_tx_pause);
}

TEST_F(DulmeWq72FeatureTest, LowPowerLinkUpAndLeds)
{
    OpenAs(kWq72EmXDevice, 0x2A63, "ext_t");
    zkt::sim::DulmePhy &phy = Model(kWq72EmXDevice).phy();
    ASSERT_NE(hw().phy.ops.enter_lplu, nullptr) << "first silicon revision";
    zkt::sim::DulmeNvm &nvm = Model(kWq72EmXDevice).nvm();
    struct Case {
        const char *name;
        bool link;
        u16 word_38;
        bool wol;
        u16 partner; // 7.0xE820
        bool down;   // powered down
        u32 forced;  // internal forced speed after
    } cases[] = {
        {"link down", false, 0x8, true, 0x8000, true, 0},
        {"LPLU not enabled", true, 0x0, true, 0x8000, true, 0},
        {"nobody needs the link", true, 0x8, false, 0x8000, true, 0},
        {"no lowest common speed", true, 0x48, true, 0, true, 0},
        {"partner 1000BASE-T: 1G", true, 0x8, true, 0x8000, false, 0x200},
    };
    for (const Case &c : cases) {
        phy.Poke(30, 0, 0);
        phy.SetLink(c.link, false);
        phy.Poke(7, 0xE820, c.partner);
        nvm.eeprom().SetWord(0x38, c.word_38);
        hw().wol_enabled = c.wol;
        SideBand().Set(0, kLinkControl1, 0x20000000);
        hw().phy.autoneg_advertised = DULME_LINK_SPEED_10GB_FULL | DULME_LINK_SPEED_1GB_FULL;
        EXPECT_EQ(dulme_enter_lplu(&hw()), DULME_OK) << c.name;
        EXPECT_EQ(phy.powered_down(), c.down) << c.name;
        if (c.forced) {
            EXPECT_EQ(SideBand().Get(0, kLinkControl1) & 0x700, c.forced) << c.name;
        }
        EXPECT_EQ(hw().phy.autoneg_advertised, DULME_LINK_SPEED_10GB_FULL | DULME_LINK_SPEED_1GB_FULL) << c.name;
    }

    // LEDs: the PHY's manual bit, then the MAC's LED; index 3 is refused first.
    phy.Poke(30, 0xC431, 0x1);
    ASSERT_EQ(dulme_led_on(&hw(), 1), DULME_OK);
    EXPECT_EQ(phy.Peek(30, 0xC431), 0x101);
    ASSERT_EQ(dulme_led_off(&hw(), 1), DULME_OK);
    EXPECT_EQ(phy.Peek(30, 0xC431), 0x1);
    const u32 led = Regs().Peek(0x200);
    EXPECT_EQ(dulme_led_on(&hw(), 3), DULME_ERR_RANGE);
    EXPECT_EQ(phy.Peek(30, 0xC433), 0);
    EXPECT_EQ(Regs().Peek(0x200), led);
    Release();

    // A later silicon revision has no low-power link-up.
    std::string error;
    ASSERT_TRUE(Model(kWq72EmXDevice).Configure("fuse", "0x40", &error)) << error;
    ASSERT_EQ(Open(kWq72EmXDevice), ZEL_SUCCESS);
    EXPECT_EQ(hw().phy.ops.enter_lplu, nullptr);
}

// EEE, the LEDs and low-power link-up set bits in registers as read: a
// register that could not be read is not written (its other bits would be
// lost). EEER's read failure is the set-up's answer; the PHY LED and the
// WQ72's PHY advertisement leave the answer to the rest of the routine. A fuse
// register that could not be read tells no silicon revision: low-power
// link-up does nothing and answers the failure.
TEST_F(DulmeWq72FeatureTest, ARegisterItCouldNotReadIsNotWrittenOver)
{
    struct Case {
        const char *name;
        u8 device;
        u16 id;
        const char *phy;
        bool in_phy; // the register is the PHY's (device 7 or 30) or the MAC's
        u32 phy_device, reg;
        u16 held;
        s32 (*call)(dulme_hw *);
        s32 answer;
    } cases[] = {
        {"WQ72 EEE advertisement", kWq72Features, 0x2A50, nullptr, true, 7, 0x3C, 0x0101,
         [](dulme_hw *hw) { return dulme_setup_eee(hw, true); }, DULME_OK},
        {"EEER", kWq72EmXDevice, 0x2A61, nullptr, false, 0, kEeer, 0x0101,
         [](dulme_hw *hw) { return dulme_setup_eee(hw, true); }, (s32)ZEL_OS_IO_FAILURE},
        {"PHY LED on", kWq72EmXDevice, 0x2A63, "ext_t", true, 30, 0xC431, 0x0031,
         [](dulme_hw *hw) { return dulme_led_on(hw, 1); }, DULME_OK},
        {"PHY LED off", kWq72EmXDevice, 0x2A63, "ext_t", true, 30, 0xC431, 0x0131,
         [](dulme_hw *hw) { return dulme_led_off(hw, 1); }, DULME_OK},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OpenAs(c.device, c.id, c.phy);
        zkt::sim::DulmePhy &phy = Model(c.device).phy();
        if (c.in_phy) {
            phy.Poke(c.phy_device, c.reg, c.held);
            FailedPhyRead unread(hw(), c.phy_device, c.reg);
            EXPECT_EQ(c.call(&hw()), c.answer);
            EXPECT_EQ(phy.Peek(c.phy_device, c.reg), c.held);
        } else {
            SideBand().Set(0, kLinkControl1, 0x8000);
            Regs().Poke(c.reg, c.held);
            Model(c.device).injected_faults().FailRegisters(0, c.reg, c.reg + 3, zkt::sim::Faults::Access::Read,
                                                            zkt::sim::Faults::kEvery);
            EXPECT_EQ(c.call(&hw()), c.answer);
            Model(c.device).injected_faults().Clear();
            EXPECT_EQ(Regs().Peek(c.reg), c.held);
            EXPECT_EQ(SideBand().Get(0, kLinkControl1), 0x8000u) << "nothing done";
        }
        Release();
    }

    OpenAs(kWq72EmXDevice, 0x2A63, "ext_t");
    ASSERT_NE(hw().phy.ops.enter_lplu, nullptr);
    zkt::sim::DulmePhy &phy = Model(kWq72EmXDevice).phy();
    phy.Poke(30, 0, 0);
    phy.SetLink(false, false);
    Model(kWq72EmXDevice).injected_faults().FailRegisters(0, 0x11158, 0x1115B, zkt::sim::Faults::Access::Read,
                                                          zkt::sim::Faults::kEvery);
    EXPECT_EQ(dulme_enter_lplu(&hw()), (s32)ZEL_OS_IO_FAILURE);
    Model(kWq72EmXDevice).injected_faults().Clear();
    EXPECT_FALSE(phy.powered_down());
}

TEST_F(DulmeWq72FeatureTest, FirmwarePhyOverTemperatureEndsTheReset)
{
    OpenAs(kWq72EmADevice, 0x2A76);
    Model(kWq72EmADevice).fw_phy().SetOverTemperature(true);
    const u32 resets = Model(kWq72EmADevice).mac_resets() + Model(kWq72EmADevice).device_resets();
    EXPECT_EQ(dulme_reset_hw(&hw()), DULME_ERR_OVER_TEMPERATURE);
    EXPECT_EQ(Model(kWq72EmADevice).mac_resets() + Model(kWq72EmADevice).device_resets(), resets);
    Model(kWq72EmADevice).fw_phy().SetOverTemperature(false);
    EXPECT_EQ(dulme_reset_hw(&hw()), DULME_OK);
}

} // namespace
} // namespace zkt::test
