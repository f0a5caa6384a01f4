// Media detection of the ZV15 family on the simulated JQ80 fibre port: the
// link-mode matrix with and without an SFP module, the module read through
// the I2C command register and over the bit-banged bus, a module that never
// answers, the PHY parameters off copper and the PCS link with the JQ84's
// 2.5 Gb/s, and the MDICNFG reset from the port's NVM section.
#include <memory>

#include "zv15_test_support.h"

namespace zkt::test {
namespace {

using zkt::sim::SfpModule;

constexpr u32 kLinkModeMask = 0x00C00000u;

struct MediaCase {
    const char *name;
    u32 link_mode;
    bool mdio;      // MDICNFG bit 31
    int module;     // -1 none, else the compliance byte
    u8 identifier;  // byte 0 of the module
    s32 status;
    tavo_media_type media;
    bool sgmii;
    bool plugged;
    u32 link_mode_after;
};

TEST_F(FibrePortTest, MediaMatrix)
{
    const MediaCase cases[] = {
        {"copper PHY inside", 0, false, -1, 3, TAVO_OK, tavo_media_type_copper, false, false, 0},
        {"internal serdes", 1, false, -1, 3, TAVO_OK, tavo_media_type_internal_serdes, false, false, 1},
        {"SGMII over MDIO: no module read", 2, true, SfpModule::k1000BaseSx, 3, TAVO_OK, tavo_media_type_copper, true,
         false, 2},
        {"1000BASE-SX module", 3, false, SfpModule::k1000BaseSx, 3, TAVO_OK, tavo_media_type_internal_serdes, false,
         true, 3},
        {"1000BASE-LX module from SGMII mode", 2, false, SfpModule::k1000BaseLx, 3, TAVO_OK,
         tavo_media_type_internal_serdes, false, true, 3},
        {"1000BASE-T module", 3, false, SfpModule::k1000BaseT, 3, TAVO_OK, tavo_media_type_copper, true, true, 2},
        {"100BASE-FX keeps its link mode", 2, false, SfpModule::k100BaseFx, 3, TAVO_OK,
         tavo_media_type_internal_serdes, true, true, 2},
        {"module on the board", 3, false, SfpModule::k1000BaseSx, 2, TAVO_OK, tavo_media_type_internal_serdes, false,
         true, 3},
        {"identifier 1: unknown, then serdes", 3, false, SfpModule::k1000BaseSx, 1, TAVO_OK,
         tavo_media_type_internal_serdes, false, false, 3},
        {"identifier 1 in SGMII mode: copper", 2, false, SfpModule::k1000BaseSx, 1, TAVO_OK, tavo_media_type_copper,
         true, false, 2},
        {"unrecognised compliance", 3, false, SfpModule::k1000BaseCx, 3, TAVO_OK, tavo_media_type_internal_serdes,
         false, true, 3},
    };
    for (const MediaCase &c : cases) {
        SCOPED_TRACE(c.name);
        model().SetLinkMode(c.link_mode);
        regs().Poke(zkt::sim::GbeZv15Model::kMdicnfg, c.mdio ? 0x80000000u : 0u);
        model().sfp().SetPresent(c.module >= 0);
        if (c.module >= 0) {
            model().sfp().SetCompliance((u8)c.module);
            model().sfp().Poke(0, c.identifier);
        }
        const unsigned before = model().sfp().transactions();
        tavo_hw fresh = {};
        fresh.back = hw_.back;
        fresh.register_base = hw_.register_base;
        hw_ = fresh;
        hw_.mac.type = tavo_jq80;
        hw_.device_id = 0x1301;
        EXPECT_EQ(tavo_get_media_type_zv15(&hw_), c.status);
        EXPECT_EQ(hw_.phy.media_type, c.media);
        EXPECT_EQ(hw_.family_data.zv15.sgmii_active, c.sgmii);
        EXPECT_EQ(hw_.family_data.zv15.module_plugged, c.plugged);
        const u32 ctrl_ext = regs().Peek(TAVO_CTRL_EXT);
        EXPECT_EQ((ctrl_ext & kLinkModeMask) >> 22, c.link_mode_after);
        EXPECT_FALSE(ctrl_ext & TAVO_CTRL_EXT_SDP3_DATA) << "the module stays powered";
        if (c.mdio || c.link_mode < 2) {
            EXPECT_EQ(model().sfp().transactions(), before) << "no module read";
        }
    }
}

TEST_F(FibrePortTest, AModuleThatNeverAnswersFallsBackAfterThreeTries)
{
    model().SetLinkMode(3);
    model().sfp().SetPresent(false);
    regs().Poke(TAVO_CTRL_EXT, regs().Peek(TAVO_CTRL_EXT) | TAVO_CTRL_EXT_I2C_ENABLED);
    hw_.mac.type = tavo_jq80;
    const u64 start = Now();
    EXPECT_EQ(tavo_get_media_type_zv15(&hw_), TAVO_E_PHY);
    EXPECT_EQ(hw_.phy.media_type, tavo_media_type_internal_serdes);
    EXPECT_FALSE(hw_.family_data.zv15.module_plugged);
    EXPECT_GE(Now() - start, 300000000ull) << "three tries, 100 ms apart, the last one waited too";
    EXPECT_LT(Now() - start, 400000000ull);
    EXPECT_TRUE(regs().Peek(TAVO_CTRL_EXT) & TAVO_CTRL_EXT_I2C_ENABLED) << "bit 25 as it was";

    // The command register not answering at all: the same statuses, no hang.
    model().SetI2cCommandSilent(true);
    model().sfp().SetPresent(true);
    EXPECT_EQ(tavo_set_sfp_media_type_zv15(&hw_), TAVO_E_PHY);
}

TEST_F(FibrePortTest, TheModuleIsReadOverTheBitBangedBusToo)
{
    SetUpSharedCode();
    EXPECT_EQ(hw_.phy.media_type, tavo_media_type_internal_serdes);
    EXPECT_TRUE(hw_.family_data.zv15.module_plugged);
    ASSERT_EQ(tavo_set_i2c_bb(&hw_), TAVO_OK);
    EXPECT_TRUE(regs().Peek(TAVO_CTRL_EXT) & TAVO_CTRL_EXT_I2C_ENABLED);
    u8 identifier = 0, compliance = 0, vendor = 0;
    ASSERT_EQ(hw_.phy.ops.read_i2c_byte(&hw_, 0, 0xA0, &identifier), TAVO_OK);
    ASSERT_EQ(hw_.phy.ops.read_i2c_byte(&hw_, 6, 0xA0, &compliance), TAVO_OK);
    ASSERT_EQ(hw_.phy.ops.read_i2c_byte(&hw_, 20, 0xA0, &vendor), TAVO_OK);
    EXPECT_EQ(identifier, 0x03);
    EXPECT_EQ(compliance, SfpModule::k1000BaseSx);
    EXPECT_EQ(vendor, model().sfp().Peek(20));
    EXPECT_EQ(regs().Peek(TAVO_SW_FW_SYNC) & 0x2u, 0u) << "the bus's semaphore bit is given back";
}

TEST_F(FibrePortTest, PhyParametersOffCopperInstallOnlyTheI2cRoutines)
{
    SetUpSharedCode();
    EXPECT_EQ(hw_.phy.type, tavo_phy_none);
    EXPECT_EQ(hw_.phy.ops.read_i2c_byte, tavo_read_i2c_byte_generic);
    EXPECT_EQ(hw_.phy.ops.write_i2c_byte, tavo_write_i2c_byte_generic);
    EXPECT_NE(hw_.phy.ops.acquire, tavo_acquire_phy_zv15);
    EXPECT_EQ(hw_.mac.ops.setup_physical_interface, tavo_setup_serdes_link_zv15);
    EXPECT_EQ(hw_.mac.rx_addr_count, 32u);
    EXPECT_TRUE(hw_.mac.mng_subsystem_valid) << "firmware mode 2";
}

TEST_F(FibrePortTest, SerdesLinkComesUpThroughThePcs)
{
    SetUpSharedCode();
    hw_.fc.requested_mode = tavo_fc_full;
    hw_.mac.autoneg = true;
    ASSERT_EQ(tavo_setup_serdes_link_zv15(&hw_), TAVO_OK);
    EXPECT_EQ(regs().Peek(TAVO_ZV15_SERDES_CTL), 0x400u);
    const u32 pcs = regs().Peek(TAVO_PCS_LCTL);
    EXPECT_TRUE(pcs & 0x00030000u) << "autonegotiation enabled and restarted";
    EXPECT_FALSE(pcs & 0x00000080u);
    EXPECT_EQ(regs().Peek(TAVO_PCS_ANADV) & 0x180u, 0x180u);
    EXPECT_EQ(tavo_check_for_link(&hw_), TAVO_OK);
    EXPECT_TRUE(hw_.mac.serdes_link_up);
    EXPECT_FALSE(hw_.mac.get_link_status);
    u16 speed = 0, duplex = 0;
    EXPECT_EQ(tavo_get_speed_and_duplex(&hw_, &speed, &duplex), TAVO_OK);
    EXPECT_EQ(speed, 1000);
    EXPECT_EQ(duplex, 2);

    // The module pulled: no link, speed and duplex 0.
    model().sfp().SetPresent(false);
    EXPECT_EQ(tavo_check_for_link(&hw_), TAVO_OK);
    EXPECT_FALSE(hw_.mac.serdes_link_up);
    EXPECT_TRUE(hw_.mac.get_link_status);
    EXPECT_EQ(tavo_get_speed_and_duplex(&hw_, &speed, &duplex), TAVO_OK);
    EXPECT_EQ(speed, 0);

    // Forced: autonegotiation off in the internal-serdes link mode.
    model().SetLinkMode(1);
    ASSERT_EQ(tavo_setup_serdes_link_zv15(&hw_), TAVO_OK);
    EXPECT_EQ(regs().Peek(TAVO_PCS_LCTL) & 0x000100B0u, 0x00000090u) << "forced speed, duplex and flow control";
    EXPECT_EQ(regs().Peek(TAVO_CTRL) & 0x1A41u, 0x1A41u) << "1000 full forced, link up";
}

TEST_F(FibrePortTest, SerdesPowerFollowsTheMedia)
{
    SetUpSharedCode();
    model().SetFirmwareMode(0); // no pass-through: the link may go down
    tavo_shutdown_fiber_serdes_link(&hw_);
    EXPECT_FALSE(regs().Peek(TAVO_ZV15_PCS_CFG) & 0x8u);
    EXPECT_TRUE(regs().Peek(TAVO_CTRL_EXT) & TAVO_CTRL_EXT_SDP3_DATA);
    tavo_power_up_fiber_serdes_link(&hw_);
    EXPECT_TRUE(regs().Peek(TAVO_ZV15_PCS_CFG) & 0x8u);
    EXPECT_FALSE(regs().Peek(TAVO_CTRL_EXT) & TAVO_CTRL_EXT_SDP3_DATA);
}

// The MDICNFG reset of a ZV20 with its PHY on SGMII: word 0x24 of the port's
// NVM section sets the destination and shared-MDIO bits and never clears them.
TEST_F(FibrePortTest, MdicnfgFromThePortsNvmSection)
{
    SetUpSharedCode();
    constexpr u32 kMdicnfg = zkt::sim::GbeZv15Model::kMdicnfg;
    struct Case {
        const char *name;
        tavo_mac_type type;
        bool sgmii;
        u8 port;
        u16 word_at, word;
        u32 before, after;
    } cases[] = {
        {"port 0, both bits", tavo_zv20, true, 0, 0x24, 0x000C, 0, 0xC0000000u},
        {"port 1 reads word 0xA4", tavo_zv20, true, 1, 0xA4, 0x0004, 0, 0x80000000u},
        {"port 2 reads word 0xE4", tavo_zv20, true, 2, 0xE4, 0x0008, 0x00200000u, 0x40200000u},
        {"port 3 reads word 0x124", tavo_zv20, true, 3, 0x124, 0x000C, 0, 0xC0000000u},
        {"bits are never cleared", tavo_zv20, true, 0, 0x24, 0x0000, 0xC0000000u, 0xC0000000u},
        {"not on SGMII", tavo_zv20, false, 0, 0x24, 0x000C, 0, 0},
        {"a JQ80", tavo_jq80, true, 0, 0x24, 0x000C, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        hw_.mac.type = c.type;
        hw_.family_data.zv15.sgmii_active = c.sgmii;
        hw_.bus.func = c.port;
        model().eeprom().SetWord(c.word_at, c.word);
        regs().Poke(kMdicnfg, c.before);
        EXPECT_EQ(tavo_reset_mdicnfg_zv20(&hw_), TAVO_OK);
        EXPECT_EQ(regs().Peek(kMdicnfg), c.after);
    }
    // The NVM does not answer: its status, the register as it was.
    hw_.mac.type = tavo_zv20;
    hw_.family_data.zv15.sgmii_active = true;
    hw_.bus.func = 0;
    regs().Poke(kMdicnfg, 0);
    model().SetEerdStuck(true);
    EXPECT_NE(tavo_reset_mdicnfg_zv20(&hw_), TAVO_OK);
    EXPECT_EQ(regs().Peek(kMdicnfg), 0u);
    model().SetEerdStuck(false);
}

// The PCS speed of the JQ84: with link, device status bits 12 and 13 reading
// 1 mean 2.5 Gb/s full duplex whatever the PCS says; other values, and other
// MAC types, keep the PCS speed.
TEST_F(FibrePortTest, PcsSpeedOfTheJq84At2500)
{
    SetUpSharedCode();
    // The device status the test gives the port (it outlives this body: the
    // release reads it too).
    auto device_status = std::make_shared<u32>(0);
    regs().OnRead(TAVO_STATUS, [device_status](u64, u32) { return *device_status; });
    struct Case {
        const char *name;
        tavo_mac_type type;
        bool pcs_link;
        u32 status_bits;
        u16 speed, duplex;
    } cases[] = {
        {"2.5 Gb/s", tavo_jq84, true, 0x1000, 2500, 2},
        {"both bits", tavo_jq84, true, 0x3000, 1000, 2},
        {"bit 13 alone", tavo_jq84, true, 0x2000, 1000, 2},
        {"no PCS link", tavo_jq84, false, 0x1000, 0, 0},
        {"a JQ80", tavo_jq80, true, 0x1000, 1000, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        hw_.mac.type = c.type;
        model().SetPcsLink(c.pcs_link);
        *device_status = c.status_bits | TAVO_STATUS_LU;
        u16 speed = 0xFFFF, duplex = 0xFFFF;
        ASSERT_EQ(tavo_get_link_up_info_zv15(&hw_, &speed, &duplex), TAVO_OK);
        EXPECT_EQ(speed, c.speed);
        EXPECT_EQ(duplex, c.duplex);
        EXPECT_EQ(hw_.mac.serdes_link_up, c.pcs_link);
    }
}

// Extended device control carries the link mode, the I2C enable and the
// driver-loaded bit: a read of it that failed is not written back as the
// bits of 0, and the detection or PHY set-up built on it answers a failure.
TEST_F(FibrePortTest, AFailedReadOfExtendedControlWritesNothing)
{
    const std::vector<FailedReadCase> cases = {
        {"module detection", TAVO_CTRL_EXT, [](tavo_hw *hw) { return tavo_set_sfp_media_type_zv15(hw); },
         TAVO_E_PHY},
        {"link mode written back", TAVO_CTRL_EXT, [](tavo_hw *hw) { return tavo_get_media_type_zv15(hw); },
         TAVO_E_CONFIG, 2},
        {"PHY parameters", TAVO_CTRL_EXT,
         [](tavo_hw *hw) {
             hw->phy.media_type = tavo_media_type_copper;
             return tavo_init_phy_params_zv15(hw);
         },
         TAVO_E_PHY},
        {"PHY found over I2C", TAVO_CTRL_EXT,
         [](tavo_hw *hw) {
             hw->family_data.zv15.sgmii_active = true;
             return tavo_get_phy_id_zv15(hw);
         },
         TAVO_E_PHY},
    };
    regs().Poke(zkt::sim::GbeZv15Model::kMdicnfg, 0);
    model().sfp().SetPresent(true);
    model().sfp().SetCompliance(SfpModule::k1000BaseT);
    model().sfp().Poke(0, 3);
    ExpectFailedReadsWriteNothing(model(), &hw_, cases, 0x10C00000u); // link mode 3, driver loaded
}

// The SerDes and copper link set-ups set link up, forced speed and the PCS
// mode over device control, extended device control and the PCS control as
// read: one that could not be read is left as it is and the set-up fails.
TEST_F(FibrePortTest, AFailedReadOfALinkControlRegisterWritesNothing)
{
    auto serdes = [](tavo_hw *hw) {
        hw->phy.media_type = tavo_media_type_internal_serdes;
        return tavo_setup_serdes_link_zv15(hw);
    };
    const std::vector<FailedReadCase> cases = {
        {"SerDes set-up, extended device control", TAVO_CTRL_EXT, serdes, TAVO_E_CONFIG},
        {"SerDes set-up, device control", TAVO_CTRL, serdes, TAVO_E_CONFIG},
        {"SerDes set-up, PCS control", TAVO_PCS_LCTL, serdes, TAVO_E_CONFIG},
        {"copper set-up, device control", TAVO_CTRL, [](tavo_hw *hw) { return tavo_setup_copper_link_zv15(hw); },
         TAVO_E_CONFIG},
    };
    ExpectFailedReadsWriteNothing(model(), &hw_, cases, 0x00400040u); // link mode 1, link up
}

} // namespace
} // namespace zkt::test
