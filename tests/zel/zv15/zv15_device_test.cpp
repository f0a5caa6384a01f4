// Set-up, reset, initialisation and device services of the ZV15 family and
// the JQ40/JQ63 families on the simulated ports: the operation tables, the
// copper link of the JQ40 port, the resets, the PLL workaround of the
// flash-less parts, EEE, low-power link-up and VMDq, and both added adapters
// opened through the gigabit module itself.
#include "zel_eeprom_calls.h"
#include "zv15_test_support.h"

namespace zkt::test {
namespace {

TEST_F(CopperPortTest, Jq40TablesAndCopperLink)
{
    SetUpSharedCode();
    EXPECT_EQ(hw_.mac.type, tavo_jq40);
    EXPECT_EQ(hw_.phy.media_type, tavo_media_type_copper);
    EXPECT_EQ(hw_.phy.type, tavo_phy_vt70q);
    EXPECT_EQ(hw_.phy.addr, 1u);
    EXPECT_TRUE(hw_.family_data.zv15.clear_semaphore_once);
    EXPECT_EQ(hw_.mac.ops.init_hw, tavo_init_hw_jq40);
    EXPECT_EQ(hw_.mac.ops.reset_hw, tavo_reset_hw_zv20);
    EXPECT_EQ(hw_.mac.ops.acquire_swfw_sync, tavo_acquire_swfw_sync_jq40);
    EXPECT_EQ(hw_.nvm.ops.acquire, tavo_acquire_nvm_jq40);
    EXPECT_EQ(hw_.phy.ops.read_reg, tavo_read_phy_reg_vt70q);
    EXPECT_EQ(hw_.phy.ops.set_d0_lplu_state, tavo_set_d0_lplu_state_zv20);
    EXPECT_EQ(hw_.bus.func, 1);

    ASSERT_EQ(tavo_reset_hw(&hw_), TAVO_OK);
    hw_.fc.requested_mode = tavo_fc_full;
    hw_.mac.autoneg = true; // the module glue's link settings
    ASSERT_EQ(tavo_init_hw(&hw_), TAVO_OK);
    EXPECT_EQ(hw_.family_data.zv15.mtu, 1500u);
    EXPECT_EQ(hw_.phy.ops.get_cfg_done, tavo_get_cfg_done_jq40);
    sim().clock.Advance(5000000000ull); // autonegotiation with the partner
    EXPECT_TRUE(model().phy().link_up());
    hw_.mac.get_link_status = true;
    EXPECT_EQ(tavo_check_for_link(&hw_), TAVO_OK);
    EXPECT_FALSE(hw_.mac.get_link_status);
    EXPECT_EQ(regs().Peek(TAVO_ZV15_COLLISION) & 0x000FFC00u, 63u << 10);
    u16 speed = 0, duplex = 0;
    ASSERT_EQ(tavo_get_speed_and_duplex(&hw_, &speed, &duplex), TAVO_OK);
    EXPECT_EQ(speed, 1000);
    EXPECT_EQ(duplex, 2);
    EXPECT_EQ(regs().Peek(TAVO_SW_FW_SYNC) & 0xFFFFu, 0u) << "every semaphore bit given back";
}

// A JQ63 behind the copper port: its PHY is reached by clause 22 and, for the
// 2.5 Gb/s advertisement, clause 45; the copper set-up writes that
// advertisement with the others and the link comes up. The set-up is the
// generic one: the PHY's specific control register is left alone.
TEST_F(CopperPortTest, Jq63AdvertisesItsMultiGigabitSpeedThroughClause45)
{
    hw_.device_id = 0x1340;
    model().phy().SetId(TAVO_ZV15_PHY_QZT);
    SetUpSharedCode();
    EXPECT_EQ(hw_.mac.type, tavo_jq63);
    EXPECT_EQ(hw_.phy.type, tavo_phy_qzt);
    EXPECT_EQ(hw_.phy.autoneg_speed_mask, 0xAF);
    EXPECT_EQ(hw_.mac.ops.setup_physical_interface, tavo_setup_copper_link_jq63);
    hw_.mac.autoneg = true;
    hw_.fc.requested_mode = tavo_fc_full;
    model().phy().Poke(16, 0x0123);
    for (u16 advertised : {0xAF, 0x2F}) {
        SCOPED_TRACE(advertised);
        hw_.phy.advertised_speeds = advertised;
        ASSERT_EQ(tavo_setup_link(&hw_), TAVO_OK);
        EXPECT_EQ(model().phy().PeekMmd(7, 0x20) & 0x80, advertised & 0x80) << "2.5 Gb/s full";
        EXPECT_EQ(model().phy().Peek(zkt::sim::GbePhy::kGigabitControl) & 0x0200, 0x0200);
        EXPECT_EQ(model().phy().Peek(16), 0x0123) << "no PHY preparation";
    }
    sim().clock.Advance(3000000000ull);
    hw_.mac.get_link_status = true;
    ASSERT_EQ(tavo_check_for_link(&hw_), TAVO_OK);
    EXPECT_FALSE(hw_.mac.get_link_status);
    EXPECT_EQ(regs().Peek(TAVO_SW_FW_SYNC) & 0xFFFFu, 0u);
}

TEST_F(CopperPortTest, PllWorkaroundOfTheFlashLessParts)
{
    SetUpSharedCode();
    struct Case {
        unsigned stuck;
        s32 status;
        unsigned toggles;
    } cases[] = {{0, TAVO_OK, 0}, {2, TAVO_OK, 2}, {4, TAVO_OK, 4}, {5, TAVO_E_PHY, 5}, {9, TAVO_E_PHY, 5}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stuck);
        const unsigned toggles = model().power_toggles();
        const size_t autoloads = model().autoload_writes().size();
        model().SetPllStuck(c.stuck);
        regs().Poke(TAVO_ZV15_MDICNFG, 0x80000000u);
        EXPECT_EQ(tavo_pll_workaround_jq40(&hw_), c.status);
        EXPECT_EQ(model().power_toggles() - toggles, c.toggles);
        EXPECT_EQ(regs().Peek(TAVO_ZV15_MDICNFG), 0x80000000u) << "put back";
        EXPECT_EQ(model().autoload_writes().size() - autoloads, 2 * c.toggles);
        if (c.toggles) {
            // No oNVM word 0x0A: 0x202F, with the autoload value 0x203F00A0 first.
            EXPECT_EQ(model().autoload_writes()[autoloads], 0x203F00A0u);
            EXPECT_EQ(model().autoload_writes()[autoloads + 1], 0x202F00A0u);
        }
    }
    EXPECT_EQ(regs().Peek(TAVO_SW_FW_SYNC) & 0xFFFFu, 0u);
}

// The workaround saves wake-up control and the MDI configuration to put them
// back, and sets a bit of device control and of extended device control over
// the values read: a register that could not be read is not written back as
// the bits of 0, and the workaround answers that the PLL is not running.
TEST_F(CopperPortTest, PllWorkaroundWritesNothingOverAFailedRead)
{
    SetUpSharedCode();
    model().SetPllStuck(9);
    const auto pll = [](tavo_hw *hw) { return tavo_pll_workaround_jq40(hw); };
    const std::vector<FailedReadCase> cases = {
        {"wake-up control saved", TAVO_ZV15_WUC, pll, TAVO_E_PHY},
        {"MDI configuration saved", TAVO_ZV15_MDICNFG, pll, TAVO_E_PHY},
        {"device control", TAVO_CTRL, pll, TAVO_E_PHY},
        {"extended device control", TAVO_CTRL_EXT, pll, TAVO_E_PHY},
    };
    ExpectFailedReadsWriteNothing(model(), &hw_, cases, 0x00000241u);
    model().SetPllStuck(0);
}

// The completion time-out is set within the PCIe control register, whose
// other bits belong to the bus: one that could not be read is not written.
TEST_F(CopperPortTest, CompletionTimeOutWritesNothingOverAFailedRead)
{
    SetUpSharedCode();
    const std::vector<FailedReadCase> cases = {
        {"completion time-out", TAVO_GCR, [](tavo_hw *hw) { return tavo_set_pcie_completion_timeout(hw); },
         TAVO_OK},
    };
    ExpectFailedReadsWriteNothing(model(), &hw_, cases, 0x00050000u);
}

TEST_F(CopperPortTest, ResetsAndTheGlobalResetRequest)
{
    SetUpSharedCode();
    hw_.family_data.zv15.global_device_reset = true;
    EXPECT_EQ(tavo_reset_hw_zv20(&hw_), TAVO_OK);
    EXPECT_FALSE(hw_.family_data.zv15.global_device_reset);
    EXPECT_EQ(regs().Peek(TAVO_SW_FW_SYNC) & 0x100u, 0u) << "the reset mask is given back";
    // ZV20 drops the request without taking the mask.
    hw_.mac.type = tavo_zv20;
    hw_.family_data.zv15.global_device_reset = true;
    model().SetFirmwareSyncBits(0x100);
    const u64 start = Now();
    EXPECT_EQ(tavo_reset_hw_zv20(&hw_), TAVO_OK);
    EXPECT_LT(Now() - start, 200000000ull) << "no wait for the reset mask";
    EXPECT_FALSE(hw_.family_data.zv15.global_device_reset);
    model().SetFirmwareSyncBits(0);

    // The older reset with its completion time-out.
    hw_.mac.type = tavo_zv15;
    regs().Poke(TAVO_GCR, 0x00010000u);
    EXPECT_EQ(tavo_reset_hw_zv15(&hw_), TAVO_OK);
    EXPECT_EQ(tavo_set_pcie_completion_timeout(&hw_), TAVO_OK);
    EXPECT_EQ(regs().Peek(TAVO_GCR) & 0x0001F000u, 0x00001000u);
}

TEST_F(CopperPortTest, LowPowerLinkUpAndVmdq)
{
    SetUpSharedCode();
    struct Case {
        u16 advertised;
        bool sets;
    } cases[] = {{0x002F, true}, {0x000F, true}, {0x0003, true}, {0x0020, false}, {0x0008, false}};
    for (const Case &c : cases) {
        regs().Poke(TAVO_ZV15_PHPM, 0x1);
        hw_.phy.advertised_speeds = c.advertised;
        EXPECT_EQ(tavo_set_d3_lplu_state_zv20(&hw_, true), TAVO_OK);
        EXPECT_EQ(regs().Peek(TAVO_ZV15_PHPM), c.sets ? 0x4u : 0x1u) << c.advertised;
    }
    hw_.phy.smart_speed = 1;
    EXPECT_EQ(tavo_set_d0_lplu_state_zv20(&hw_, false), TAVO_OK);
    EXPECT_EQ(regs().Peek(TAVO_ZV15_PHPM) & 0x3u, 0x1u);
    EXPECT_EQ(tavo_set_d0_lplu_state_jq63(&hw_, true), TAVO_OK);
    EXPECT_EQ(regs().Peek(TAVO_ZV15_PHPM) & 0x0840u, 0x0840u);

    for (tavo_mac_type type : {tavo_zv15, tavo_zv20, tavo_jq40, tavo_jq63}) {
        hw_.mac.type = type;
        regs().Poke(0x3500, 0);
        regs().Poke(0x5ACC, 0);
        tavo_vmdq_set_loopback_pf(&hw_, true);
        EXPECT_EQ(regs().Peek(0x3500) | regs().Peek(0x5ACC), 0u) << "type " << type;
    }
    hw_.mac.type = tavo_jq80;
    tavo_vmdq_set_anti_spoofing_pf(&hw_, true, 2);
    EXPECT_EQ(regs().Peek(0x5ACC), 0xFFFFu & ~((1u << 2) | (1u << 9)));
}

TEST_F(CopperPortTest, EnergyEfficientEthernet)
{
    SetUpSharedCode();
    hw_.mac.type = tavo_jq63;
    regs().Poke(TAVO_ZV15_EEE_ADV, 0);
    ASSERT_EQ(tavo_set_eee_jq63(&hw_, true, true, false), TAVO_OK);
    EXPECT_EQ(regs().Peek(TAVO_ZV15_EEE_ADV), 0x18u);
    EXPECT_EQ(regs().Peek(TAVO_ZV15_EEE_CTL) & 0x70000u, 0x70000u);
    hw_.family_data.zv15.eee_disable = true;
    ASSERT_EQ(tavo_set_eee_jq63(&hw_, true, true, true), TAVO_OK);
    EXPECT_EQ(regs().Peek(TAVO_ZV15_EEE_ADV), 0u);
    EXPECT_EQ(regs().Peek(TAVO_ZV15_EEE_CTL) & 0x70000u, 0u);
    // On serdes nothing is written.
    hw_.phy.media_type = tavo_media_type_internal_serdes;
    regs().Poke(TAVO_ZV15_EEE_ADV, 0x1C);
    hw_.family_data.zv15.eee_disable = false;
    ASSERT_EQ(tavo_set_eee_jq63(&hw_, false, false, false), TAVO_OK);
    ASSERT_EQ(tavo_set_eee_jq80(&hw_, false, false), TAVO_OK);
    EXPECT_EQ(regs().Peek(TAVO_ZV15_EEE_ADV), 0x1Cu);
    // JQ84 with a PHY other than the two Quillon PHYs: nothing, 0.
    hw_.phy.media_type = tavo_media_type_copper;
    hw_.mac.type = tavo_jq84;
    EXPECT_EQ(tavo_set_eee_jq84(&hw_, true, true), TAVO_OK);
    bool lpi = true;
    EXPECT_EQ(tavo_get_eee_status_jq84(&hw_, &lpi), TAVO_OK);
    EXPECT_TRUE(lpi) << "left as it was";
}

// ---- The gigabit module's own open of the added adapters ----

// EEE advertisement and control are set over the values read: one that could
// not be read is not written back as the bits of 0 (the set-up answers
// nothing of it; it always succeeds).
TEST_F(CopperPortTest, EnergyEfficientEthernetWritesNothingOverAFailedRead)
{
    SetUpSharedCode();
    hw_.mac.type = tavo_jq63;
    const auto eee = [](tavo_hw *hw) { return tavo_set_eee_jq63(hw, true, true, true); };
    const std::vector<FailedReadCase> cases = {
        {"EEE advertisement", TAVO_ZV15_EEE_ADV, eee, TAVO_OK},
        {"EEE control", TAVO_ZV15_EEE_CTL, eee, TAVO_OK},
    };
    ExpectFailedReadsWriteNothing(model(), &hw_, cases, 0x00000001u);
}

class ModuleOpenTest : public SimulatedOsTest {};

TEST_F(ModuleOpenTest, BothAddedAdaptersOpenThroughTheGigabitModule)
{
    ASSERT_EQ(Start(0, 0, 0), ZEL_SUCCESS);
    for (int function : {0, 1}) {
        SCOPED_TRACE(function);
        ADAPTER_HANDLE handle = nullptr;
        ASSERT_EQ(ZelInitializeAdapter(Location(2, 0, (u8)function), nullptr, &handle, 0xFF000000u), ZEL_SUCCESS);
        if (function == 0) {
            u16 word = 0;
            EXPECT_EQ(ZelReadEeprom16(handle, 0, &word), ZEL_SUCCESS);
            EXPECT_EQ(word, 0x5A02) << "the first word of the MAC address";
        }
        EXPECT_EQ(ZelReleaseAdapter(handle), ZEL_SUCCESS);
    }
}

} // namespace
} // namespace zkt::test
