// The ZQ60 family (ZQ60, ZQ65 and ZQ66 with their third revisions):
// parameter set-ups and installer, reset through port I/O, initialisation,
// copper link with the PHY mode of the ZQ65 rev 3, fibre and SerDes link with
// the SerDes amplitude and VCO speed fix-ups, the MAC address per port and
// the counters.
#include "tavo_oldmac.h"
#include "tavo_osdep.h"
#include "tavo_phy_power.h"
#include "tavo_regs.h"

namespace {

// Media by device ID; every other ID of the family is copper.
constexpr u16 kFiberDeviceIds[] = {0x1141, 0x1151, 0x1161, 0x1171, 0x1185};
constexpr u16 kSerdesDeviceIds[] = {0x1186, 0x1172};
// Devices whose extended control gets bit 17 at initialisation.
constexpr u16 kExtendedControlDeviceIds[] = {0x1183, 0x1184};

constexpr u32 kCtrlDup = 0x00004u; // the reset alias of types 6 and 8
constexpr u32 kVet = 0x00038u;
constexpr u32 kTxdctl = 0x03828u;
constexpr u32 kCtrlExtBit17 = 0x00020000u;
constexpr u32 kMancArpEnable = 0x00002000u; // bit 13, cleared after the reset
constexpr u32 kEecdSize = 0x00000200u;      // bit 9: 256 words

constexpr u32 kM88SpecificControl = 16;
constexpr u16 kM88ControlBit3 = 0x0008;
constexpr u32 kM88SerdesAmplitude = 26;
constexpr u32 kM88Address = 29;
constexpr u32 kM88Data = 30;

constexpr u32 kZq60PhyId = 0x01410C20u;

bool InList(u16 id, const u16 *list, size_t count)
{
    for (size_t i = 0; i < count; i++) {
        if (list[i] == id)
            return true;
    }
    return false;
}

bool IsRev3(const tavo_hw *hw)
{
    return hw->mac.type == tavo_zq65_b || hw->mac.type == tavo_zq66_b;
}

s32 tavo_init_mac_params_zq60(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    if (InList(hw->device_id, kFiberDeviceIds, sizeof(kFiberDeviceIds) / sizeof(kFiberDeviceIds[0])))
        hw->phy.media_type = tavo_media_type_fiber;
    else if (InList(hw->device_id, kSerdesDeviceIds, sizeof(kSerdesDeviceIds) / sizeof(kSerdesDeviceIds[0])))
        hw->phy.media_type = tavo_media_type_internal_serdes;
    else
        hw->phy.media_type = tavo_media_type_copper;
    hw->mac.mcast_table_size = 128;
    hw->mac.rx_addr_count = 15;
    tavo_mac_operations &mac = hw->mac.ops;
    mac.get_bus_info = tavo_get_bus_info_pci_generic;
    mac.set_lan_id = tavo_set_lan_id_multi_port_pci;
    mac.reset_hw = tavo_reset_hw_zq60;
    mac.init_hw = tavo_init_hw_zq60;
    mac.setup_link = tavo_setup_link_generic;
    switch (hw->phy.media_type) {
    case tavo_media_type_copper:
        mac.setup_physical_interface = tavo_setup_copper_link_zq60;
        mac.check_for_link = tavo_check_for_copper_link_generic;
        mac.get_link_up_info = tavo_get_speed_and_duplex_copper_generic;
        break;
    case tavo_media_type_fiber:
        mac.setup_physical_interface = tavo_setup_fiber_serdes_link_zq60;
        mac.check_for_link = tavo_check_for_fiber_link_generic;
        mac.get_link_up_info = tavo_get_speed_and_duplex_fiber_serdes_generic;
        break;
    default:
        mac.setup_physical_interface = tavo_setup_fiber_serdes_link_zq60;
        mac.check_for_link = tavo_check_for_serdes_link_generic;
        mac.get_link_up_info = tavo_get_speed_and_duplex_fiber_serdes_generic;
        break;
    }
    mac.update_mc_addr_list = tavo_update_mc_addr_list_generic;
    mac.write_vfta = tavo_write_vfta_generic;
    mac.clear_vfta = tavo_clear_vfta_generic;
    mac.read_mac_addr = tavo_read_mac_addr_zq60;
    mac.id_led_init = tavo_id_led_init_generic;
    mac.setup_led = tavo_setup_led_generic;
    mac.cleanup_led = tavo_cleanup_led_generic;
    mac.led_on = tavo_led_on_generic;
    mac.led_off = tavo_led_off_generic;
    mac.clear_hw_cntrs = tavo_clear_hw_cntrs_zq60;
    return TAVO_OK;
}

s32 tavo_init_nvm_params_zq60(tavo_hw *hw)
{
    // An EEPROM control that could not be read gives no size: every NVM
    // access then answers out of bounds rather than using a guessed part.
    u32 eecd = 0;
    const bool sized = tavo_read_reg_checked(hw, TAVO_EECD, &eecd);
    hw->nvm.type = tavo_nvm_eeprom_microwire;
    hw->nvm.delay_usec = 50;
    hw->nvm.opcode_width = 3;
    bool large;
    switch (hw->nvm.override) {
    case tavo_nvm_override_microwire_small:
        large = false;
        break;
    case tavo_nvm_override_microwire_large:
        large = true;
        break;
    default:
        large = (eecd & kEecdSize) != 0;
        break;
    }
    hw->nvm.address_width = large ? 8 : 6;
    hw->nvm.word_size = !sized ? 0 : large ? 256 : 64;
    tavo_nvm_operations &nvm = hw->nvm.ops;
    nvm.acquire = tavo_acquire_nvm_generic;
    nvm.read = tavo_read_nvm_microwire;
    nvm.release = tavo_release_nvm_generic;
    nvm.update = tavo_update_nvm_checksum_generic;
    nvm.valid_led_default = tavo_valid_led_default_generic;
    nvm.validate = tavo_validate_nvm_checksum_generic;
    nvm.write = tavo_write_nvm_microwire;
    return TAVO_OK;
}

s32 tavo_init_phy_params_zq60(tavo_hw *hw)
{
    hw->phy.addr = 1;
    hw->phy.autoneg_speed_mask = 0x2F;
    hw->phy.reset_delay_usec = 10000;
    hw->phy.type = tavo_phy_m88;
    tavo_phy_operations &phy = hw->phy.ops;
    phy.check_polarity = tavo_check_polarity_m88;
    phy.commit = tavo_phy_sw_reset_generic;
    phy.force_speed_duplex = tavo_phy_force_speed_duplex_m88;
    phy.get_cable_length = tavo_get_cable_length_m88;
    phy.get_cfg_done = tavo_get_cfg_done_generic;
    tavo_set_phy_access_zq60(hw);
    phy.reset = tavo_phy_hw_reset_generic;
    phy.get_info = tavo_get_phy_info_m88;
    phy.power_up = tavo_power_up_phy_copper;
    phy.power_down = tavo_power_down_phy_copper_zq60;
    const s32 status = tavo_get_phy_id(hw);
    if (status != TAVO_OK)
        return status;
    const bool family = hw->mac.type >= tavo_zq60 && hw->mac.type <= tavo_zq66_b;
    return family && hw->phy.id == kZq60PhyId ? TAVO_OK : TAVO_E_PHY;
}

} // namespace

// The M88 registers over the MDI control register, without a PHY semaphore.
void tavo_set_phy_access_zq60(tavo_hw *hw)
{
    hw->phy.ops.read_reg = tavo_read_phy_reg_m88;
    hw->phy.ops.write_reg = tavo_write_phy_reg_m88;
}

s32 tavo_reset_hw_zq60(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    tavo_quiesce_mac_oldmac(hw, __func__);
    const u32 ctrl = tavo_read_reg(hw, TAVO_CTRL);
    TAVO_DEBUGOUT("%s: Issuing a global reset to ZQ60/ZQ65/ZQ66 MAC\n");
    if (IsRev3(hw))
        tavo_write_reg(hw, kCtrlDup, ctrl | TAVO_CTRL_RST);
    else
        _ZelTAVOWriteMacRegPortIo(hw->back, TAVO_CTRL, ctrl | TAVO_CTRL_RST);
    tavo_msec_delay(5);
    tavo_modify_reg(hw, TAVO_MANC, kMancArpEnable, 0);
    tavo_write_reg(hw, TAVO_IMC, 0xFFFFFFFFu);
    tavo_read_reg(hw, TAVO_ICR);
    return TAVO_OK;
}

s32 tavo_init_hw_zq60(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    if (tavo_id_led_init(hw) != TAVO_OK)
        TAVO_DEBUGOUT("%s: Error initializing identification LED\n");
    TAVO_DEBUGOUT("%s: Initializing the IEEE VLAN\n");
    if (hw->mac.type == tavo_zq60 || hw->mac.type == tavo_zq65)
        tavo_write_reg(hw, kVet, 0);
    tavo_clear_vfta(hw);
    tavo_init_rx_addrs_generic(hw, hw->mac.rx_addr_count);
    tavo_zero_mta_oldmac(hw, __func__, true);
    if (hw->mac.type == tavo_zq60 || hw->mac.type == tavo_zq65)
        tavo_pcix_mmrbc_workaround_generic(hw);
    const s32 status = tavo_setup_link(hw);
    // Write-back threshold 1 and granularity in descriptors.
    tavo_modify_reg(hw, kTxdctl, 0x003F0000u, 0x00010000u | 0x01000000u);
    tavo_clear_hw_cntrs(hw);
    if (InList(hw->device_id, kExtendedControlDeviceIds,
               sizeof(kExtendedControlDeviceIds) / sizeof(kExtendedControlDeviceIds[0])))
        tavo_modify_reg(hw, TAVO_CTRL_EXT, 0, kCtrlExtBit17);
    return status;
}

s32 tavo_set_phy_mode_zq60(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    if (hw->mac.type != tavo_zq65_b)
        return TAVO_OK;
    u16 mode = 0;
    const s32 status = tavo_read_nvm(hw, 0x07, 1, &mode);
    if (status != TAVO_OK)
        return status;
    if ((mode & 0x8000) && mode != 0xFFFF) {
        if (tavo_write_phy_reg(hw, kM88Address, 0x000B) != TAVO_OK ||
            tavo_write_phy_reg(hw, kM88Data, 0x8104) != TAVO_OK)
            return TAVO_E_PHY;
        hw->phy.reset_disable = false;
    }
    return TAVO_OK;
}

s32 tavo_adjust_serdes_amplitude_zq60(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    u16 amplitude = 0;
    s32 status = tavo_read_nvm(hw, 0x06, 1, &amplitude);
    if (status != TAVO_OK)
        return status;
    if (amplitude != 0xFFFF)
        status = tavo_write_phy_reg(hw, kM88SerdesAmplitude, (u16)(amplitude & 0x000F));
    return status;
}

s32 tavo_set_vco_speed_zq60(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    u16 saved = 0, value = 0;
    s32 status;
    if ((status = tavo_read_phy_reg(hw, kM88Address, &saved)) != TAVO_OK ||
        (status = tavo_write_phy_reg(hw, kM88Address, 0x0005)) != TAVO_OK ||
        (status = tavo_read_phy_reg(hw, kM88Data, &value)) != TAVO_OK ||
        (status = tavo_write_phy_reg(hw, kM88Data, (u16)(value & ~0x0100))) != TAVO_OK ||
        (status = tavo_write_phy_reg(hw, kM88Address, 0x0004)) != TAVO_OK ||
        (status = tavo_read_phy_reg(hw, kM88Data, &value)) != TAVO_OK ||
        (status = tavo_write_phy_reg(hw, kM88Data, (u16)(value | 0x0800))) != TAVO_OK)
        return status;
    return tavo_write_phy_reg(hw, kM88Address, saved);
}

s32 tavo_setup_copper_link_zq60(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    // Device control holds the link settings: one that cannot be read is not
    // written as the link-up bit over 0.
    if (!tavo_modify_reg(hw, TAVO_CTRL, 0x00000800u | 0x00001000u, TAVO_CTRL_SLU)) {
        TAVO_DEBUGOUT("%s: Device control cannot be read\n");
        return TAVO_E_CONFIG;
    }
    s32 status = tavo_set_phy_mode_zq60(hw);
    if (status != TAVO_OK)
        return status;
    if (IsRev3(hw)) {
        u16 value = 0;
        if ((status = tavo_read_phy_reg(hw, kM88SpecificControl, &value)) != TAVO_OK)
            return status;
        if ((status = tavo_write_phy_reg(hw, kM88SpecificControl, (u16)(value | kM88ControlBit3))) != TAVO_OK)
            return status;
    }
    status = tavo_copper_link_setup_m88(hw);
    if (status != TAVO_OK)
        return status;
    return tavo_setup_copper_link_generic(hw);
}

s32 tavo_setup_fiber_serdes_link_zq60(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    if (IsRev3(hw)) {
        s32 status;
        if (hw->phy.media_type == tavo_media_type_internal_serdes &&
            (status = tavo_adjust_serdes_amplitude_zq60(hw)) != TAVO_OK)
            return status;
        if ((status = tavo_set_vco_speed_zq60(hw)) != TAVO_OK)
            return status;
    }
    return tavo_setup_fiber_serdes_link_generic(hw);
}

s32 tavo_read_mac_addr_zq60(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    for (u16 i = 0; i < 3; i++) {
        u16 word = 0;
        const s32 status = tavo_read_nvm(hw, i, 1, &word);
        if (status != TAVO_OK) {
            TAVO_DEBUGOUT("%s: NVM Read Error\n");
            return status;
        }
        hw->mac.permanent_addr[2 * i] = (u8)word;
        hw->mac.permanent_addr[2 * i + 1] = (u8)(word >> 8);
    }
    if (hw->bus.func == 1)
        hw->mac.permanent_addr[5] ^= 0x01;
    for (u32 i = 0; i < 6; i++)
        hw->mac.addr[i] = hw->mac.permanent_addr[i];
    return TAVO_OK;
}

void tavo_clear_hw_cntrs_zq60(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    tavo_clear_family_counters(hw, TAVO_COUNTERS_ZQ6X);
}

void tavo_power_down_phy_copper_zq60(tavo_hw *hw)
{
    tavo_power_down_phy_copper_mng(hw);
}

void tavo_init_function_pointers_zq60(tavo_hw *hw)
{
    if (hw->mac.type < tavo_zq60 || hw->mac.type > tavo_zq66_b)
        return;
    hw->mac.ops.init_params = tavo_init_mac_params_zq60;
    hw->nvm.ops.init_params = tavo_init_nvm_params_zq60;
    hw->phy.ops.init_params = tavo_init_phy_params_zq60;
}
