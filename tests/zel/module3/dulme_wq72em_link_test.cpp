// Links of the embedded WQ72 variants against the model: each personality's
// link comes up through its own set-up (KR, KX4, SFI through the retimer,
// native SFI, SGMII, the external 10GBASE-T PHY, the firmware's 1G PHY) with
// the media, capabilities and physical layers its device role gives; the
// set-ups' register rules (KX4's forced 2.5G, iXFI refused on WQ72EM_a,
// SGMII and loopback fields), the retimer's scratch hand-shake, the Orrimo
// PHY found at the retimer and the firmware PHY's identification.
#include "dulme_test_support.h"
#include "zel/adapters/module3/shared/dulme_wq72em_api.h"
#include "zel_eeprom_calls.h"
#include "zel_phy_calls.h"

namespace zkt::test {
namespace {

constexpr u64 kMs = 1000000;
constexpr u32 k10G = DULME_LINK_SPEED_10GB_FULL, k1G = DULME_LINK_SPEED_1GB_FULL;

class DulmeWq72EmLinkTest : public DulmeHostTest {
protected:
    // Opens a function as the device ID of a role, its partner offering 10G and 1G.
    void OpenAs(u8 device, u16 id, const char *module = "none", const char *phy = nullptr)
    {
        sim_->Function(Address(device))->config().Set(0x02, 2, id);
        zkt::sim::DulmeModel &model = Model(device);
        ASSERT_TRUE(model.i2c().SetModule(module, "corvane"));
        std::string error;
        if (phy) {
            ASSERT_TRUE(model.Configure("phy", phy, &error)) << error;
        }
        model.link().SetPartnerSpeeds(true, true);
        device_ = device;
        ASSERT_EQ(Open(device), ZEL_SUCCESS) << std::hex << id;
    }
    zkt::sim::DulmeSideBand &SideBand() { return Model(device_).side_band(); }
    u8 device_ = 0;
};

TEST_F(DulmeWq72EmLinkTest, LinksComeUpPerPersonality)
{
    enum class Setup { Phy, Mac };
    struct Case {
        const char *name;
        u8 device;
        u16 id;
        const char *module, *phy;
        Setup setup;
        u32 speed;
        u32 media;
        u32 caps;
        bool autoneg;
        u64 layers;
    } cases[] = {
        {"KR", kWq72EmXDevice, 0x2A60, "none", nullptr, Setup::Phy, k10G, dulme_media_backplane, k10G | k1G, true,
         0xA00},
        {"KX4", kWq72EmXDevice, 0x2A62, "none", nullptr, Setup::Phy, k10G, dulme_media_backplane, 0x4A0, true, 0x280},
        {"SFI through the retimer", kWq72EmXDevice, 0x2A64, "sr", nullptr, Setup::Mac, k10G, dulme_media_fiber, k10G,
         false, DULME_PHYSICAL_LAYER_10GBASE_SR},
        {"native SFI", kWq72EmADevice, 0x2A71, "sr", nullptr, Setup::Mac, k10G, dulme_media_fiber, k10G, false,
         DULME_PHYSICAL_LAYER_10GBASE_SR},
        {"SGMII", kWq72EmADevice, 0x2A72, "none", nullptr, Setup::Mac, k1G, dulme_media_backplane, k1G, true,
         DULME_PHYSICAL_LAYER_1000BASE_KX},
        {"external 10GBASE-T", kWq72EmXDevice, 0x2A63, "none", "ext_t", Setup::Mac, k10G, dulme_media_copper,
         k10G | k1G, true, 0x3},
        {"firmware 1G PHY", kWq72EmADevice, 0x2A76, "none", nullptr, Setup::Mac, k1G, dulme_media_copper,
         0x2 | 0x8 | k1G, true, 0x8000 | 0x4 | 0x2},
    };
    for (const Case &c : cases) {
        OpenAs(c.device, c.id, c.module, c.phy);
        if (c.phy)
            Model(c.device).phy().SetLink(true, false);
        EXPECT_EQ(dulme_get_media_type(&hw()), c.media) << c.name;
        u32 caps = 0;
        bool autoneg = false;
        ASSERT_EQ(dulme_get_link_capabilities(&hw(), &caps, &autoneg), DULME_OK) << c.name;
        EXPECT_EQ(caps, c.caps) << c.name;
        EXPECT_EQ(autoneg, c.autoneg) << c.name;
        EXPECT_EQ(dulme_get_supported_physical_layer(&hw()), c.layers) << c.name;
        if (c.setup == Setup::Phy) {
            hw().phy.autoneg_advertised = k10G | k1G;
            EXPECT_EQ(dulme_setup_phy_link(&hw()), DULME_OK) << c.name;
        } else {
            EXPECT_EQ(dulme_setup_link(&hw(), caps, false), DULME_OK) << c.name;
        }
        sim_->clock.Advance(30 * kMs);
        u32 speed = 0;
        bool up = false;
        ASSERT_EQ(dulme_check_link(&hw(), &speed, &up, false), DULME_OK) << c.name;
        EXPECT_TRUE(up) << c.name;
        EXPECT_EQ(speed, c.speed) << c.name;
        Release();
    }
}

TEST_F(DulmeWq72EmLinkTest, RetimerHandShakeAndSfpSlices)
{
    // The open's identification found no hand-shake value: it reset the
    // retimer and left 0x5AA5.
    OpenAs(kWq72EmXDevice, 0x2A64, "da-passive");
    zkt::sim::DulmeRetimer &retimer = Model(kWq72EmXDevice).retimer();
    EXPECT_EQ(retimer.Get(0x0002), 0x5AA5);
    EXPECT_EQ(retimer.resets(), 1u);
    EXPECT_EQ(Model(kWq72EmXDevice).expander().Get(3) & 0x2, 0) << "the reset pin is driven";
    EXPECT_EQ(retimer.bad_checksums(), 0u);
    // A direct-attach module: linear equalisers; 1G on the host side.
    ASSERT_EQ(dulme_setup_mac_link(&hw(), k1G, false), DULME_OK);
    EXPECT_EQ(retimer.Get(0x12AD), 0);
    EXPECT_EQ(retimer.Get(0x12B0), 9);
    EXPECT_EQ(retimer.Get(0x1AAD), 0x8000);
    EXPECT_EQ(retimer.Get(0x1AB0), 5);

    struct Case {
        const char *name;
        u16 scratch;
        u32 resets;
    } cases[] = {
        {"0x5AA5: nothing to do", 0x5AA5, 0},
        {"another value: reset at once", 0x1234, 1},
        {"0x1357 held throughout: reset after the attempts", 0x1357, 1},
    };
    for (const Case &c : cases) {
        retimer.Set(0x0002, c.scratch);
        const u32 before = retimer.resets();
        dulme_check_cs4227(&hw());
        EXPECT_EQ(retimer.resets() - before, c.resets) << c.name;
        EXPECT_EQ(retimer.Get(0x0002), 0x5AA5) << c.name;
        EXPECT_EQ(Model(kWq72EmXDevice).firmware().sync_value() & 0x1806u, 0u) << c.name;
    }
    // No module: the SFP link set-up is success without a retimer write.
    ASSERT_TRUE(Model(kWq72EmXDevice).i2c().SetModule("none", "corvane"));
    hw().phy.sfp_type = 0xFFFE;
    retimer.Set(0x12B0, 0x77);
    EXPECT_EQ(dulme_setup_mac_link_sfp_wq72em(&hw(), k10G, false), DULME_OK);
    EXPECT_EQ(retimer.Get(0x12B0), 0x77);
}

// The Orrimo I2C function's PHY is the retimer at 0xBE, and its identity in
// register 0 ends the detection there. Had it not answered, the detection's
// scan of every device address would have reached the port expander at 0xE0,
// whose output register takes the combined read's register bytes: the
// retimer's reset line pulses and the hand-shake the open left is lost.
TEST_F(DulmeWq72EmLinkTest, OrrimoI2cFunctionFindsItsPhyAtTheRetimer)
{
    OpenAs(kWq72EmXDevice, zel::dulme::kOrrimoI2cPhyId, "da-passive");
    zkt::sim::DulmeRetimer &retimer = Model(kWq72EmXDevice).retimer();
    ASSERT_EQ(retimer.resets(), 1u);
    EXPECT_EQ(ZelGetPhyAddress(handle_), 0xBEu);
    PHY_EEPROM_INFORMATION info = {};
    EXPECT_EQ(ZelGetPhyEepromInfo(handle_, &info), ZEL_SUCCESS);
    EXPECT_EQ(info.Detected, 1);
    EXPECT_EQ(retimer.resets(), 1u) << "the detection left the retimer's reset line alone";
    EXPECT_EQ(retimer.Get(0x0002), 0x5AA5);
    // The PHY register slots reach the retimer's registers.
    u16 value = 0;
    ASSERT_EQ(ZelReadPhyRegister16(handle_, 0x0002, &value), ZEL_SUCCESS);
    EXPECT_EQ(value, 0x5AA5);
    ASSERT_EQ(ZelReadPhyRegister16(handle_, 0x0000, &value), ZEL_SUCCESS);
    EXPECT_EQ(value, 0x03E5);
    // The identity is the part's own: neither a reset nor a write changes it.
    ASSERT_EQ(ZelWritePhyRegister16(handle_, 0x0000, 0x1234), ZEL_SUCCESS);
    retimer.ResetLine(false);
    retimer.ResetLine(true);
    EXPECT_EQ(retimer.Get(0x0000), 0x03E5);
    EXPECT_EQ(retimer.Get(0x0002), 0);
    Release();
    // A KR board has no retimer: nothing answers at 0xBE.
    OpenAs(kWq72EmXDevice, 0x2A60);
    value = 0xA5A5;
    EXPECT_NE(ZelReadI2CCombined(handle_, 0x0000, &value, 0xBE), ZEL_SUCCESS);
    EXPECT_EQ(retimer.resets(), 2u) << "the KR open left the retimer alone";
}

TEST_F(DulmeWq72EmLinkTest, InternalPhySetUpRules)
{
    // KX4 with only 2.5G advertised: forced 2.5G, autonegotiation off, no restart.
    OpenAs(kWq72EmXDevice, 0x2A62);
    SideBand().Set(2, 0x4C, 0x20030000);
    const u32 restarts = Model(kWq72EmXDevice).internal_phy().restarts();
    hw().phy.autoneg_advertised = DULME_LINK_SPEED_2_5GB_FULL;
    ASSERT_EQ(dulme_setup_phy_link(&hw()), DULME_OK);
    EXPECT_EQ(SideBand().Get(2, 0x4C), 0x40030700u);
    EXPECT_EQ(Model(kWq72EmXDevice).internal_phy().restarts(), restarts);

    // iXFI: refused speeds and WQ72EM_a write nothing.
    SideBand().Set(0, 0x420C, 0x20000000);
    u32 speed = DULME_LINK_SPEED_2_5GB_FULL;
    EXPECT_EQ(dulme_setup_ixfi_wq72em(&hw(), &speed), DULME_ERR_LINK_SPEED);
    EXPECT_EQ(SideBand().Get(0, 0x420C), 0x20000000u);
    // iXFI at 1G: forced 1G, training off, adaptation off, coefficients overridden.
    SideBand().Set(0, 0x4634, 0x18040 | 0x1);
    speed = k1G;
    ASSERT_EQ(dulme_setup_ixfi_wq72em(&hw(), &speed), DULME_OK);
    EXPECT_EQ(SideBand().Get(0, 0x420C), 0x200u) << "the restart bit clears itself";
    EXPECT_EQ(SideBand().Get(0, 0x4B00), 0x10u);
    EXPECT_EQ(SideBand().Get(0, 0x4634), 0x1u);
    EXPECT_EQ(SideBand().Get(0, 0x5520), 0x8000000Eu);
    // Near-end loopback.
    ASSERT_EQ(dulme_setup_phy_loopback_wq72em(&hw()), DULME_OK);
    EXPECT_EQ(SideBand().Get(0, 0x420C), 0x400u);
    EXPECT_EQ(SideBand().Get(0, 0x4010), 0xAu);
    EXPECT_EQ(SideBand().Get(0, 0x4E00), 0x30000u);
    EXPECT_EQ(SideBand().Get(0, 0x4B00), 0x14u);
    Release();

    OpenAs(kWq72EmADevice, 0x2A7C);
    const size_t log = Model(kWq72EmADevice).firmware().log().size();
    speed = k10G;
    EXPECT_EQ(dulme_setup_ixfi_wq72em(&hw(), &speed), DULME_ERR_LINK_SPEED);
    EXPECT_EQ(Model(kWq72EmADevice).firmware().log().size(), log) << "no side-band access at all";
    // KR speed on WQ72EM_a: the flex mask to autonegotiated speed, SGMII and clause 37 off.
    SideBand().Set(0, 0x5054, 0x06300000);
    ASSERT_EQ(dulme_setup_kr_speed_wq72em(&hw(), k10G), DULME_OK);
    EXPECT_EQ(SideBand().Get(0, 0x5054), 0x48000000u | 0x00300000u);
    EXPECT_EQ(SideBand().Get(0, 0x420C), 0x20000000u | 0x40000u);
    EXPECT_NE(SideBand().Get(0, 0x4200) & 0x10000000u, 0u) << "autonegotiation complete";
    // Native SFI refuses 2.5G before writing.
    speed = DULME_LINK_SPEED_2_5GB_FULL;
    EXPECT_EQ(dulme_setup_sfi_wq72a(&hw(), &speed), DULME_ERR_LINK_SPEED);
    EXPECT_EQ(SideBand().Get(0, 0x5054), 0x48300000u);
}

TEST_F(DulmeWq72EmLinkTest, FirmwarePhyIdentificationAndLink)
{
    OpenAs(kWq72EmADevice, 0x2A76);
    zkt::sim::DulmeFwPhy &fw = Model(kWq72EmADevice).fw_phy();
    EXPECT_EQ(hw().phy.type, (u32)dulme_phy_fw);
    EXPECT_EQ(hw().phy.id, 0x01410DD0u);
    EXPECT_EQ(hw().phy.revision, 1u);
    EXPECT_EQ(hw().phy.speeds_supported, 0x2u | 0x8 | k1G);

    struct IdCase {
        u32 id;
        s32 status;
    } ids[] = {{0xFFFFFFF0u, DULME_ERR_NO_PHY}, {0, DULME_ERR_NO_PHY}, {0x01410DE0u, DULME_OK}};
    for (const IdCase &c : ids) {
        fw.SetId(c.id, 2);
        EXPECT_EQ(dulme_identify_phy_fw(&hw()), c.status) << std::hex << c.id;
    }
    // Busy answers are retried; 50 of them fail with -33.
    fw.BusyNext(3);
    EXPECT_EQ(dulme_identify_phy_fw(&hw()), DULME_OK);
    fw.BusyNext(50);
    EXPECT_EQ(dulme_identify_phy_fw(&hw()), DULME_ERR_HOST_COMMAND);

    // The set-up word: advertised speeds, full pause, autonegotiation, EEE.
    hw().fc.requested_mode = dulme_fc_default;
    hw().phy.autoneg_advertised = k1G | DULME_LINK_SPEED_100_FULL;
    ASSERT_EQ(dulme_fc_autoneg_fw(&hw()), DULME_OK);
    EXPECT_EQ(fw.setup_word(), 0x4u | 0x2 | 0x30000 | 0x80000 | 0x400000 | 0x100000);
    // Strict IEEE refuses receive pause before anything is sent.
    hw().fc.strict_ieee = true;
    hw().fc.requested_mode = dulme_fc_rx_pause;
    const size_t before = fw.activities().size();
    EXPECT_EQ(dulme_setup_fw_link(&hw()), DULME_ERR_BAD_FC_SETTINGS);
    EXPECT_EQ(fw.activities().size(), before);
    hw().fc.strict_ieee = false;

    // EEE already in the requested state sends nothing; a change sets up the link.
    EXPECT_EQ(dulme_setup_eee(&hw(), true), DULME_OK);
    EXPECT_EQ(fw.activities().size(), before);
    EXPECT_EQ(dulme_setup_eee(&hw(), false), DULME_OK);
    EXPECT_EQ(hw().phy.eee_speeds_advertised, 0u);
    EXPECT_EQ(fw.activities().back(), 2);
    EXPECT_EQ(fw.setup_word() & 0x100000u, 0u);

    // Over-temperature: the check shuts the PHY down; the link set-up reports it.
    fw.SetOverTemperature(true);
    EXPECT_EQ(dulme_check_overtemp_fw(&hw()), DULME_ERR_OVER_TEMPERATURE);
    EXPECT_TRUE(fw.forced_down());
    EXPECT_EQ(dulme_setup_fw_link(&hw()), DULME_ERR_OVER_TEMPERATURE);
}

} // namespace
} // namespace zkt::test

namespace zkt::test {
namespace {

// The test topology with both LAN functions of one board at device `slot`.
std::string WithBoard(const char *slot, const char *device_id, const char *extra = "")
{
    std::string text = DulmeTestTopology();
    for (const char *function : {".0", ".1"})
        text += std::string("\nfunction 0002:00:") + slot + function + "\n  ids 0x1e5a " + device_id +
                " 0x1e5a 0x0001\n  class 0x020000\n  revision 0x01\n" + kBars256K +
                "  capability pm\n  model dulme\n" + extra;
    return text;
}

// Both LAN functions of one WQ72EM_x SFP adapter.
class DulmeSharedRetimerTest : public DulmeHostTest {
protected:
    void SetUp() override { StartHostFromText(WithBoard("09", "0x2a64", "  setting module sr\n")); }
};

TEST_F(DulmeSharedRetimerTest, TheSecondPortFindsTheHandShakeDone)
{
    constexpr u8 kAdapter = 9;
    ASSERT_EQ(&Model(kAdapter, 0).retimer(), &Model(kAdapter, 1).retimer());
    zkt::sim::DulmeRetimer &retimer = Model(kAdapter, 0).retimer();
    ASSERT_EQ(Open(kAdapter, 0, 0), ZEL_SUCCESS);
    EXPECT_EQ(retimer.resets(), 1u);
    EXPECT_EQ(retimer.Get(0x0002), 0x5AA5);
    Release();
    ASSERT_EQ(Open(kAdapter, 0, 1), ZEL_SUCCESS);
    EXPECT_EQ(hw().bus.lan_id, 1u);
    EXPECT_EQ(retimer.resets(), 1u) << "LAN 1 found 0x5AA5";
    // LAN 1's multiplexer select: an output, driven low once the I2C bits are given back.
    EXPECT_EQ(Model(kAdapter, 1).registers().Peek(0x20) & 0x20200u, 0x200u);
    // A module set up on LAN 1 writes its own slice (LAN id << 12).
    ASSERT_EQ(dulme_setup_mac_link(&hw(), DULME_LINK_SPEED_10GB_FULL, false), DULME_OK);
    EXPECT_EQ(retimer.Get(0x12B0 + 0x1000), 9);
    EXPECT_EQ(retimer.Get(0x1AB0 + 0x1000), 9);
}

// Both LAN functions of one WQ72EM_a SFP board, whose retimer answers on
// MDIO at the address the firmware's strap names.
class DulmeMdioRetimerTest : public DulmeHostTest {
protected:
    static constexpr u8 kBoard = 10;
    void SetUp() override { StartHostFromText(WithBoard("0a", "0x2a75")); }
    void OpenWith(u8 function, const char *module)
    {
        ASSERT_TRUE(Model(kBoard, function).i2c().SetModule(module, "corvane"));
        ASSERT_EQ(Open(kBoard, 0x20000000u, function), ZEL_SUCCESS); // with the NVM
        ASSERT_EQ(hw().mac.type, zel::dulme::kMacWq72EmA);
    }
};

// The SFP link set-up reaches the retimer over MDIO: the strap's address
// (31), the line-side equaliser of this port's slice (5 for a direct-attach
// module, 9 for the others; bits 2-3 of the old mode cleared), and on an
// OR4223 the slice of the LAN plus twice the board's instance (bit 4 of
// EEPROM word 0x45, read on this board).
TEST_F(DulmeMdioRetimerTest, SfpLinkSetUpWritesTheRetimersSlice)
{
    const struct {
        const char *name;
        u8 function;
        const char *module;
        u16 variant, word45;
        u16 reg, mode;
    } cases[] = {
        {"OR4227, LAN 0, SR", 0, "sr", 0, 0, 0x12B0, 9},
        {"OR4227, LAN 1, direct attach", 1, "da-passive", 0, 0, 0x12B0 + 0x1000, 5},
        {"OR4223, LAN 0, instance 1", 0, "sr", 0x0010, 0x0010, 0x12B0 + 0x2000, 9},
        {"OR4223, LAN 1, instance 0", 1, "sr", 0x0010, 0, 0x12B0 + 0x1000, 9},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        OpenWith(c.function, c.module);
        zkt::sim::DulmeRetimer &retimer = Model(kBoard, c.function).retimer();
        ASSERT_EQ(&retimer, &Model(kBoard, 1 - c.function).retimer()) << "one retimer on the board";
        EXPECT_EQ(hw().phy.addr, 31u) << "the strap's MDIO address";
        ASSERT_EQ(ZelWriteEeprom16(handle_, 0x45, c.word45), ZEL_SUCCESS);
        hw().mac.ops.set_lan_id(&hw());
        EXPECT_EQ(hw().bus.instance_id, c.word45 ? 1 : 0);
        retimer.Set(0x019F, c.variant);
        retimer.Set(c.reg, 0x000C);
        ASSERT_EQ(dulme_setup_mac_link(&hw(), DULME_LINK_SPEED_10GB_FULL, false), DULME_OK);
        EXPECT_EQ(retimer.Get(c.reg), c.mode);
        retimer.Set(c.reg, 0);
        Release();
    }
}

// A variant that cannot be read stops the set-up: guessed, it would pick the
// slice of another port and write that port's line equaliser.
TEST_F(DulmeMdioRetimerTest, UnreadableVariantStopsTheSetUp)
{
    OpenWith(0, "sr");
    zkt::sim::DulmeRetimer &retimer = Model(kBoard, 0).retimer();
    retimer.Set(0x019F, 0x0010);
    for (u16 reg : {0x12B0, 0x12B0 + 0x1000, 0x12B0 + 0x2000})
        retimer.Set(reg, 0x000C);
    Model(kBoard, 0).phy().SetRegisterStuck(0, 0x019F, true);
    EXPECT_NE(dulme_setup_mac_link(&hw(), DULME_LINK_SPEED_10GB_FULL, false), DULME_OK);
    for (u16 reg : {0x12B0, 0x12B0 + 0x1000, 0x12B0 + 0x2000})
        EXPECT_EQ(retimer.Get(reg), 0x000C) << std::hex << reg;
    Model(kBoard, 0).phy().SetRegisterStuck(0, 0x019F, false);
    EXPECT_EQ(dulme_setup_mac_link(&hw(), DULME_LINK_SPEED_10GB_FULL, false), DULME_OK);
    Release();
}

} // namespace
} // namespace zkt::test
