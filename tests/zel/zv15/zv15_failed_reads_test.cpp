// Registers of the ZV15 family changed over their value as read, on the
// simulated JQ80 fibre port: a read that fails leaves the register as it is,
// and a routine with a status to answer answers the failure.
#include "zv15_test_support.h"

namespace zkt::test {
namespace {

// A serdes power routine on a port with internal serdes and no management
// pass-through (which would keep the serdes up).
template <void (*Routine)(tavo_hw *)> s32 OnSerdes(tavo_hw *hw)
{
    hw->phy.media_type = tavo_media_type_internal_serdes;
    hw->mac.mng_firmware_present = false;
    Routine(hw);
    return TAVO_OK;
}

// The serdes power, the PHY's low-power link-up, the collision distance and
// the advertisement of the PCS set bits of registers whose other bits belong
// to other settings (the link mode, the PHY's power, the transmit timing):
// none is written back as the bits of 0.
TEST_F(FibrePortTest, LinkSettingsWriteNothingOverAFailedRead)
{
    SetUpSharedCode();
    const std::vector<FailedReadCase> cases = {
        {"serdes power up, PCS configuration", TAVO_ZV15_PCS_CFG, OnSerdes<tavo_power_up_serdes_link_zv15>, TAVO_OK},
        {"serdes power up, extended device control", TAVO_CTRL_EXT, OnSerdes<tavo_power_up_serdes_link_zv15>, TAVO_OK},
        {"serdes shut down, PCS configuration", TAVO_ZV15_PCS_CFG, OnSerdes<tavo_shutdown_serdes_link_zv15>, TAVO_OK},
        {"serdes shut down, extended device control", TAVO_CTRL_EXT, OnSerdes<tavo_shutdown_serdes_link_zv15>, TAVO_OK},
        {"low-power link-up in D0", TAVO_ZV15_PHPM, [](tavo_hw *hw) { return tavo_set_d0_lplu_state_zv20(hw, true); },
         TAVO_OK},
        {"low-power link-up in D3", TAVO_ZV15_PHPM,
         [](tavo_hw *hw) {
             hw->phy.advertised_speeds = 0x002F;
             return tavo_set_d3_lplu_state_zv20(hw, true);
         },
         TAVO_OK},
        {"collision distance", TAVO_ZV15_COLLISION,
         [](tavo_hw *hw) {
             tavo_config_collision_dist_zv15(hw);
             return TAVO_OK;
         },
         TAVO_OK},
        {"PCS advertisement, no autonegotiation restarted", TAVO_PCS_ANADV,
         [](tavo_hw *hw) {
             hw->phy.media_type = tavo_media_type_internal_serdes;
             hw->mac.autoneg = true;
             hw->fc.requested_mode = tavo_fc_full;
             tavo_write_reg(hw, TAVO_CTRL_EXT, 0x00C00000u); // link mode 3: autonegotiated
             const u32 pcs = tavo_read_reg(hw, TAVO_PCS_LCTL);
             const s32 status = tavo_setup_serdes_link_zv15(hw);
             return tavo_read_reg(hw, TAVO_PCS_LCTL) == pcs ? status : TAVO_E_PHY;
         },
         TAVO_E_CONFIG},
        {"copper set-up, PHY power management", TAVO_ZV15_PHPM,
         [](tavo_hw *hw) { return tavo_setup_copper_link_zv15(hw); }, TAVO_E_CONFIG},
    };
    ExpectFailedReadsWriteNothing(model(), &hw_, cases, 0x00400040u);
}

// The media is decided by the link mode, the PHY's MDIO address is taken from
// the MDI configuration, and that configuration's destination bits are set
// from the NVM over the register as read: a read that failed decides nothing
// (not copper, not address 0) and writes nothing.
TEST_F(FibrePortTest, MediaAndPhyDiscoveryAnswerAFailedRead)
{
    SetUpSharedCode();
    const std::vector<FailedReadCase> cases = {
        {"media by the link mode", TAVO_CTRL_EXT, [](tavo_hw *hw) { return tavo_get_media_type_zv15(hw); },
         TAVO_E_CONFIG},
        {"PHY address over MDIO", TAVO_ZV15_MDICNFG,
         [](tavo_hw *hw) {
             hw->family_data.zv15.sgmii_active = true;
             hw->phy.addr = 5;
             const s32 status = tavo_get_phy_id_zv15(hw);
             hw->family_data.zv15.sgmii_active = false;
             return hw->phy.addr == 5 ? status : TAVO_E_CONFIG;
         },
         TAVO_E_PHY, 1}, // the first read tells MDIO from I2C
        {"MDI configuration from the NVM", TAVO_ZV15_MDICNFG,
         [](tavo_hw *hw) {
             const tavo_mac_type type = hw->mac.type;
             hw->mac.type = tavo_zv20;
             hw->family_data.zv15.sgmii_active = true;
             hw->bus.func = 0;
             const s32 status = tavo_reset_mdicnfg_zv20(hw);
             hw->mac.type = type;
             hw->family_data.zv15.sgmii_active = false;
             return status;
         },
         TAVO_E_PHY},
    };
    model().eeprom().SetWord(0x24, 0x000C);
    ExpectFailedReadsWriteNothing(model(), &hw_, cases, 0x80400000u); // MDIO, PHY address 2
}

// The receive FIFO flush of a ZV15 with manageability receive on: the queue,
// receive and filter controls are changed and put back as read. One that
// could not be read is neither changed nor put back as 0 (a receive control
// of 0 leaves reception off).
s32 FlushAsZv15(tavo_hw *hw)
{
    const tavo_mac_type type = hw->mac.type;
    hw->mac.type = tavo_zv15;
    tavo_rx_fifo_flush_zv15(hw);
    hw->mac.type = type;
    return TAVO_OK;
}

u32 zgq3_script_writes = 0;

s32 CountScriptWrite(tavo_hw *, u32, u16)
{
    zgq3_script_writes++;
    return TAVO_OK;
}

// The ZGQ PHY's init script stands in for a missing EEPROM: an EEPROM
// control that could not be read does not say the EEPROM is missing.
s32 ConfigurationDoneOnZgq3(tavo_hw *hw)
{
    hw->phy.type = tavo_phy_zgq_3;
    hw->phy.ops.write_reg = CountScriptWrite;
    zgq3_script_writes = 0;
    const s32 status = tavo_get_cfg_done_zv15(hw);
    hw->phy.type = tavo_phy_none;
    hw->phy.ops.write_reg = nullptr;
    return zgq3_script_writes == 0 ? status : TAVO_E_PHY;
}

TEST_F(FibrePortTest, ResetFlushAndPoolControlsWriteNothingOverAFailedRead)
{
    SetUpSharedCode();
    const std::vector<FailedReadCase> cases = {
        {"flush, filter control", 0x5008, FlushAsZv15, TAVO_OK},
        {"flush, queue 0 control", 0x2828, FlushAsZv15, TAVO_OK},
        {"flush, queue 3 control", 0x2B28, FlushAsZv15, TAVO_OK},
        {"flush, long packet size", 0x5004, FlushAsZv15, TAVO_OK},
        {"flush, receive control", 0x0100, FlushAsZv15, TAVO_OK},
        {"replication",
         0x581C,
         [](tavo_hw *hw) {
             tavo_vmdq_set_replication_pf(hw, true);
             return TAVO_OK;
         },
         TAVO_OK},
        {"loopback", 0x5ACC,
         [](tavo_hw *hw) {
             tavo_vmdq_set_loopback_pf(hw, true);
             return TAVO_OK;
         },
         TAVO_OK},
        {"anti-spoofing", 0x5ACC,
         [](tavo_hw *hw) {
             tavo_vmdq_set_anti_spoofing_pf(hw, true, 1);
             return TAVO_OK;
         },
         TAVO_OK},
        {"configuration done, EEPROM presence", TAVO_EECD, ConfigurationDoneOnZgq3, TAVO_OK},
    };
    regs().Poke(TAVO_MANC, 0x00020000u);
    ExpectFailedReadsWriteNothing(model(), &hw_, cases, 0x00400040u);
}

// The resets set the device-reset-seen bit over device status as read, and
// run the init script that stands in for a missing EEPROM when the EEPROM
// control says there is none: a register that cannot be read makes neither
// write. (Status is worked out on each read, so the write is caught by a
// write fault left unspent.)
TEST_F(FibrePortTest, ResetsWriteNothingOverAFailedRead)
{
    SetUpSharedCode();
    const struct {
        const char *name;
        tavo_mac_type type;
        s32 (*reset)(tavo_hw *);
        u32 unreadable;
        u32 written; // a register that must not be written
    } cases[] = {
        {"device reset seen", tavo_jq80, tavo_reset_hw_zv20, TAVO_STATUS, TAVO_STATUS},
        {"EEPROM presence", tavo_zv15, tavo_reset_hw_zv15, TAVO_EECD, 0x5B44},
    };
    const tavo_mac_type type = hw_.mac.type;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        hw_.mac.type = c.type;
        zkt::sim::Faults &faults = model().injected_faults();
        faults.FailRegisters(0, c.unreadable, c.unreadable + 3, zkt::sim::Faults::Access::Read,
                             zkt::sim::Faults::kEvery);
        faults.FailRegisters(0, c.written, c.written + 3, zkt::sim::Faults::Access::Write);
        c.reset(&hw_);
        EXPECT_TRUE(faults.TakeRegister(0, c.written, true)) << "nothing written";
        faults.Clear();
    }
    hw_.mac.type = type;
}

// The NVM set-up takes the EEPROM's size and address width from the EEPROM
// control: one that could not be read gives no size (every access answers
// out of bounds) rather than the smallest part's, and the set-up answers 0.
TEST_F(FibrePortTest, NvmSizeIsNotTakenFromAControlThatCannotBeRead)
{
    SetUpSharedCode();
    model().injected_faults().FailRegisters(0, TAVO_EECD, TAVO_EECD + 3, zkt::sim::Faults::Access::Read,
                                            zkt::sim::Faults::kEvery);
    EXPECT_EQ(tavo_init_nvm_params_zv15(&hw_), TAVO_OK);
    model().injected_faults().Clear();
    EXPECT_EQ(hw_.nvm.word_size, 0);
    u16 word = 0;
    EXPECT_EQ(tavo_read_nvm(&hw_, 0, 1, &word), TAVO_E_NVM);
    EXPECT_EQ(tavo_init_nvm_params_zv15(&hw_), TAVO_OK);
    EXPECT_EQ(tavo_read_nvm(&hw_, 0, 1, &word), TAVO_OK);
}

} // namespace
} // namespace zkt::test
