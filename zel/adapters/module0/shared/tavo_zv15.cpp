// The ZV15 family: the PHY semaphore of its ports, the parameter set-ups of
// its MAC, NVM and PHY tables and its installer.
#include "tavo_api.h"
#include "tavo_osdep.h"
#include "tavo_phy_ids.h"
#include "tavo_regs.h"

namespace {

constexpr u32 kMdicControl = 0x00E04u; // MDIO destination of the ZV20 generation
constexpr u32 kCtrlExtLinkModeMask = 0x00C00000u;
constexpr u32 kCtrlExtLinkModeSgmii = 0x00800000u;
constexpr u32 kCtrlExtLinkModeSerdes = 0x00C00000u;
constexpr u32 kCtrlExtLinkMode1000BaseKx = 0x00400000u;

constexpr u32 kPhyControl = 0;
constexpr u16 kPhyControlAutoneg = 0x1000;
constexpr u16 kPhyControlPowerDown = 0x0800;
constexpr u16 kPhyControlRestart = 0x0200;
constexpr u32 kPhyAdvertisement = 4;
constexpr u32 kPhyGigabitControl = 9;

// The PHY's semaphore bit in SW_FW_SYNC by LAN function.
u16 PhySemaphoreMask(const tavo_hw *hw)
{
    return (u16)(0x2u << (hw->bus.func & 3));
}

bool IsSupportedMacForZv15Family(const tavo_hw *hw)
{
    return hw->mac.type >= tavo_zv15 && hw->mac.type <= tavo_jq84;
}

// ---- Parameter set-ups of the ZV15 family ----

s32 ResetHwZv15(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    if (tavo_disable_pcie_master(hw) != TAVO_OK)
        TAVO_DEBUGOUT("%s: PCI-E Master disable polling has failed.\n");
    tavo_write_reg(hw, TAVO_IMC, 0xFFFFFFFFu);
    tavo_write_reg(hw, 0x00100, 0); // receive control
    tavo_write_reg(hw, TAVO_TCTL, 0x00000008u);
    tavo_write_flush(hw);
    tavo_msec_delay(10);
    tavo_write_reg(hw, TAVO_CTRL, tavo_read_reg(hw, TAVO_CTRL) | TAVO_CTRL_RST);
    tavo_msec_delay(1);
    const s32 status = tavo_get_auto_rd_done_generic(hw);
    tavo_write_reg(hw, TAVO_IMC, 0xFFFFFFFFu);
    tavo_read_reg(hw, TAVO_ICR);
    return status;
}

s32 InitHwZv15(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    tavo_id_led_init(hw);
    tavo_clear_vfta(hw);
    tavo_init_rx_addrs_generic(hw, hw->mac.rx_addr_count);
    for (u32 i = 0; i < hw->mac.mcast_table_size; i++)
        tavo_write_reg_array(hw, TAVO_MTA, i, 0);
    const s32 status = tavo_setup_link(hw);
    tavo_clear_hw_cntrs(hw);
    return status;
}

// Copper set-up: the advertisement from the record, then a restart of
// autonegotiation, or the forced speed and duplex; waits for the link when
// the record asks for it.
s32 SetupCopperLinkZv15(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    u16 control = 0;
    s32 status = tavo_read_phy_reg(hw, kPhyControl, &control);
    if (status != TAVO_OK)
        return status;
    if (hw->mac.autoneg) {
        const u16 speeds = hw->phy.advertised_speeds ? hw->phy.advertised_speeds : 0x2F;
        u16 adv = 0x0001; // IEEE 802.3
        if (speeds & 0x1)
            adv |= 0x0020;
        if (speeds & 0x2)
            adv |= 0x0040;
        if (speeds & 0x4)
            adv |= 0x0080;
        if (speeds & 0x8)
            adv |= 0x0100;
        if (hw->fc.current_mode == tavo_fc_full || hw->fc.current_mode == tavo_fc_rx_pause)
            adv |= 0x0C00;
        else if (hw->fc.current_mode == tavo_fc_tx_pause)
            adv |= 0x0800;
        const u16 gig = (speeds & 0x20) ? 0x0200 : 0x0000;
        status = tavo_write_phy_reg(hw, kPhyAdvertisement, adv);
        if (status == TAVO_OK)
            status = tavo_write_phy_reg(hw, kPhyGigabitControl, gig);
        if (status == TAVO_OK)
            status = tavo_write_phy_reg(hw, kPhyControl,
                                        (u16)((control & ~kPhyControlPowerDown) | kPhyControlAutoneg |
                                              kPhyControlRestart));
    } else {
        // Forced: bit 6 and 13 select the speed, bit 8 the full duplex.
        u16 forced = (u16)(control & ~(kPhyControlAutoneg | kPhyControlPowerDown | 0x2140));
        switch (hw->mac.forced_speed_duplex) {
        case 0x20:
            forced |= 0x0140;
            break;
        case 0x10:
            forced |= 0x0040;
            break;
        case 0x08:
            forced |= 0x2100;
            break;
        case 0x04:
            forced |= 0x2000;
            break;
        case 0x02:
            forced |= 0x0100;
            break;
        default:
            break;
        }
        status = tavo_write_phy_reg(hw, kPhyControl, forced);
    }
    if (status != TAVO_OK || !hw->phy.wait_for_autoneg)
        return status;
    bool link = false;
    status = tavo_phy_has_link_generic(hw, 100, 100000, &link);
    if (status == TAVO_OK && !link)
        TAVO_DEBUGOUT("%s: Phy timed out waiting for link.\n");
    return status;
}

s32 InitMacParamsZv15(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    const u32 ctrl_ext = tavo_read_reg(hw, TAVO_CTRL_EXT);
    switch (ctrl_ext & kCtrlExtLinkModeMask) {
    case kCtrlExtLinkModeSgmii:
        hw->phy.media_type = tavo_media_type_copper;
        hw->family_data.zv15.sgmii_active = true;
        break;
    case kCtrlExtLinkModeSerdes:
    case kCtrlExtLinkMode1000BaseKx:
        hw->phy.media_type = tavo_media_type_internal_serdes;
        hw->family_data.zv15.sgmii_active = false;
        break;
    default:
        hw->phy.media_type = tavo_media_type_copper;
        hw->family_data.zv15.sgmii_active = false;
        break;
    }
    hw->mac.mcast_table_size = 128;
    hw->mac.rx_addr_count = hw->mac.type == tavo_zv15 ? 16 : 24;
    hw->mac.autoneg = true;
    hw->mac.fw_status_present = true;
    hw->mac.mng_subsystem_valid = true;
    hw->mac.mng_firmware_present = (tavo_read_reg(hw, TAVO_FWSM) & TAVO_FWSM_FW_VALID) != 0;
    tavo_mac_operations &mac = hw->mac.ops;
    mac.reset_hw = ResetHwZv15;
    mac.init_hw = InitHwZv15;
    mac.get_bus_info = tavo_get_bus_info_pcie_generic;
    mac.setup_link = tavo_setup_link_generic;
    if (hw->phy.media_type == tavo_media_type_copper) {
        mac.setup_physical_interface = SetupCopperLinkZv15;
        mac.check_for_link = tavo_check_for_copper_link_generic;
        mac.get_link_up_info = tavo_get_speed_and_duplex_copper_generic;
    } else {
        mac.setup_physical_interface = tavo_setup_fiber_serdes_link_generic;
        mac.check_for_link = tavo_check_for_serdes_link_generic;
        mac.get_link_up_info = tavo_get_speed_and_duplex_fiber_serdes_generic;
    }
    mac.update_mc_addr_list = tavo_update_mc_addr_list_generic;
    mac.write_vfta = tavo_write_vfta_generic;
    mac.clear_vfta = tavo_clear_vfta_generic;
    mac.id_led_init = tavo_id_led_init_generic;
    mac.setup_led = tavo_setup_led_generic;
    mac.cleanup_led = tavo_cleanup_led_generic;
    mac.blink_led = tavo_blink_led_generic;
    mac.led_on = tavo_led_on_generic;
    mac.led_off = tavo_led_off_generic;
    mac.clear_hw_cntrs = tavo_clear_hw_cntrs_base_generic;
    mac.check_mng_mode = tavo_check_mng_mode_generic;
    return TAVO_OK;
}

s32 InitNvmParamsZv15(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    const u32 eecd = tavo_read_reg(hw, TAVO_EECD);
    const bool large = (eecd & TAVO_EECD_ADDR_BITS) != 0;
    if (eecd & TAVO_EECD_TYPE_SPI) {
        hw->nvm.type = tavo_nvm_eeprom_spi;
        hw->nvm.address_width = large ? 16 : 8;
        hw->nvm.page_size = large ? 32 : 8;
        hw->nvm.opcode_width = 8;
        hw->nvm.word_size = large ? 512 : 256;
        hw->nvm.ops.write = tavo_write_nvm_spi;
    } else {
        hw->nvm.type = tavo_nvm_eeprom_microwire;
        hw->nvm.address_width = large ? 8 : 6;
        hw->nvm.opcode_width = 3;
        hw->nvm.word_size = large ? 256 : 64;
        hw->nvm.ops.write = tavo_write_nvm_microwire;
    }
    hw->nvm.delay_usec = 1;
    tavo_nvm_operations &nvm = hw->nvm.ops;
    nvm.acquire = tavo_acquire_nvm_generic;
    nvm.release = tavo_release_nvm_generic;
    nvm.read = tavo_read_nvm_eerd;
    nvm.reload = tavo_reload_nvm_generic;
    nvm.validate = tavo_validate_nvm_checksum_generic;
    nvm.update = tavo_update_nvm_checksum_generic;
    nvm.valid_led_default = tavo_valid_led_default_generic;
    return TAVO_OK;
}

s32 InitPhyParamsZv15(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    if (hw->phy.media_type != tavo_media_type_copper) {
        hw->phy.type = tavo_phy_none;
        return TAVO_OK;
    }
    hw->phy.autoneg_speed_mask = 0x2F;
    hw->phy.reset_delay_usec = 100;
    tavo_phy_operations &phy = hw->phy.ops;
    phy.acquire = tavo_acquire_phy_zv15;
    phy.release = tavo_release_phy_zv15;
    phy.reset = tavo_phy_hw_reset_generic;
    phy.power_up = tavo_power_up_phy_copper;
    phy.power_down = tavo_power_down_phy_copper;
    if (tavo_sgmii_active_zv15(hw) && !tavo_sgmii_uses_mdio_zv15(hw)) {
        phy.read_reg = tavo_read_phy_reg_sgmii_zv15;
        phy.write_reg = tavo_write_phy_reg_sgmii_zv15;
    } else {
        phy.read_reg = tavo_read_phy_reg_zgq;
        phy.write_reg = tavo_write_phy_reg_zgq;
    }
    const s32 status = tavo_determine_phy_address(hw);
    if (status != TAVO_OK)
        TAVO_DEBUGOUT("%s: Error getting PHY ID\n");
    return status;
}

} // namespace

// ---- Ownership and resets ----

s32 tavo_acquire_phy_zv15(tavo_hw *hw)
{
    const u16 mask = PhySemaphoreMask(hw);
    const u32 software = mask, firmware = (u32)mask << 16;
    for (u32 tries = 0; tries < 200; tries++) {
        if (tavo_get_hw_semaphore_generic(hw) != TAVO_OK)
            return TAVO_E_SWFW_SYNC;
        const u32 sync = tavo_read_reg(hw, TAVO_SW_FW_SYNC);
        if (!(sync & (software | firmware))) {
            tavo_write_reg(hw, TAVO_SW_FW_SYNC, sync | software);
            tavo_put_hw_semaphore_generic(hw);
            return TAVO_OK;
        }
        tavo_put_hw_semaphore_generic(hw);
        tavo_msec_delay(5);
    }
    TAVO_DEBUGOUT("%s: Driver can't access resource, SW_FW_SYNC timeout.\n");
    return TAVO_E_SWFW_SYNC;
}

void tavo_release_phy_zv15(tavo_hw *hw)
{
    while (tavo_get_hw_semaphore_generic(hw) != TAVO_OK)
        ; // the semaphore is always given back in the end
    tavo_write_reg(hw, TAVO_SW_FW_SYNC, tavo_read_reg(hw, TAVO_SW_FW_SYNC) & ~(u32)PhySemaphoreMask(hw));
    tavo_put_hw_semaphore_generic(hw);
}

s32 tavo_phy_hw_reset_sgmii_zv15(tavo_hw *hw)
{
    return tavo_phy_hw_reset_generic(hw);
}

bool tavo_sgmii_active_zv15(tavo_hw *hw)
{
    return hw->family_data.zv15.sgmii_active;
}

bool tavo_sgmii_uses_mdio_zv15(tavo_hw *hw)
{
    if (hw->mac.type == tavo_zv15 || hw->mac.type == tavo_zv16)
        return (tavo_read_reg(hw, TAVO_MDIC) & 0x80000000u) != 0;
    if (hw->mac.type >= tavo_zv20 && hw->mac.type <= tavo_jq41)
        return (tavo_read_reg(hw, kMdicControl) & 0x80000000u) != 0;
    return false;
}

void tavo_init_function_pointers_zv15(tavo_hw *hw)
{
    if (!IsSupportedMacForZv15Family(hw))
        return;
    hw->mac.ops.init_params = InitMacParamsZv15;
    hw->nvm.ops.init_params = InitNvmParamsZv15;
    hw->phy.ops.init_params = InitPhyParamsZv15;
    hw->mbx.ops.init_params = tavo_null_ops_generic;
}
