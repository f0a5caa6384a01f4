// The ZV11 family (ZV11, ZV13, ZV14 and their revisions): parameter set-ups
// and installer, the SerDes link state machine, link set-ups, the PHY
// identity by type, low-power link-up, the locally administered address,
// reset, the hardware bits, initialisation and the counters.
#include "tavo_oldmac.h"
#include "tavo_osdep.h"
#include "tavo_phy_power.h"
#include "tavo_regs.h"

namespace {

// Media by device ID; every other ID of the family is copper.
constexpr u16 kTavoZv11FiberDeviceIds[] = {0x11D5, 0x11DA, 0x11E2, 0x11F1, 0x1201};
constexpr u16 kTavoZv11SerdesDeviceIds[] = {0x11D6, 0x11D7, 0x11E3, 0x11F2};
constexpr u16 kFpgaDeviceId = 0x1202;

constexpr u32 kSerdesControl = 0x00024u;
constexpr u32 kPhyPowerManagement = 0x00F10u;
constexpr u32 kPmD0Lplu = 0x00000002u;
constexpr u32 kPmD3Lplu = 0x00000004u;
constexpr u32 kMngConfig = 0x01010u;
constexpr u32 kMngConfigDone = 0x00040000u; // bit 18
constexpr u32 kZv11Marker = 0x01100u;
constexpr u32 kTxdctl0 = 0x03828u, kTxdctl1 = 0x03928u;
constexpr u32 kTarc0 = 0x03840u, kTarc1 = 0x03940u;
constexpr u32 kRfctl = 0x05008u;
constexpr u32 kPortMarker = 0x05B58u;
constexpr u32 kZv14Marker = 0x05B64u;
constexpr u32 kTavoZv11Rctl = 0x00100u;
constexpr u32 kTavoZv11TctlEnable = 0x00000002u;
constexpr u32 kTctlBit28 = 0x10000000u;
constexpr u32 kCtrlBit29 = 0x20000000u;
constexpr u32 kCtrlExtEeReset = 0x00002000u;
constexpr u32 kCtrlExtBit19 = 0x00080000u;
constexpr u32 kCtrlExtBit22 = 0x00400000u;
constexpr u32 kCtrlExtBit23 = 0x00800000u;
constexpr u32 kGcrBit22 = 0x00400000u;
constexpr u32 kGcrBit27 = 0x08000000u;
constexpr u32 kEecdReqGnt = 0x000000C0u;
constexpr u32 kEecdSizeShift = 11;
constexpr u32 kEecdSizeMask = 0x00007800u;
constexpr u32 kEecdFlashBits = 0x00018000u; // bits 15 and 16: the NVM is the flash
constexpr u32 kEecdBit20 = 0x00100000u;
constexpr u32 kLedMode = 0x0E;
constexpr u32 kLedInvert = 0x40;

constexpr u32 kPhyM88Zv13 = 0x01410CC0u;
constexpr u32 kPhyM88Zv14 = 0x01410CD0u;

// SerDes link states.
constexpr u32 kSerdesDown = 0, kSerdesAnProgress = 1, kSerdesAnUp = 2, kSerdesForcedUp = 3;

template <size_t N> bool TavoZv11InList(u16 id, const u16 (&list)[N])
{
    for (u16 entry : list) {
        if (entry == id)
            return true;
    }
    return false;
}

bool IsType13Or14(const tavo_hw *hw)
{
    return hw->mac.type == tavo_zv11 || hw->mac.type == tavo_zv11_b;
}

bool IsType16Or17(const tavo_hw *hw)
{
    return hw->mac.type == tavo_zv14 || hw->mac.type == tavo_zv14_b;
}

bool IsFamily(const tavo_hw *hw)
{
    return hw->mac.type >= tavo_zv11 && hw->mac.type <= tavo_zv14_b;
}

// Over the value read; a register that cannot be read is left as it is.
u8 SetBits(tavo_hw *hw, u32 reg, u32 set, u32 clear = 0)
{
    return tavo_modify_reg(hw, reg, clear, set);
}

s32 tavo_init_mac_params_zv11(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    tavo_mac_operations &mac = hw->mac.ops;
    if (TavoZv11InList(hw->device_id, kTavoZv11FiberDeviceIds)) {
        hw->phy.media_type = tavo_media_type_fiber;
        mac.setup_physical_interface = tavo_setup_fiber_serdes_link_zv11;
        mac.check_for_link = tavo_check_for_fiber_link_generic;
        mac.get_link_up_info = tavo_get_speed_and_duplex_fiber_serdes_generic;
    } else if (TavoZv11InList(hw->device_id, kTavoZv11SerdesDeviceIds)) {
        hw->phy.media_type = tavo_media_type_internal_serdes;
        mac.setup_physical_interface = tavo_setup_fiber_serdes_link_zv11;
        mac.check_for_link = tavo_check_for_serdes_link_zv11;
        mac.get_link_up_info = tavo_get_speed_and_duplex_fiber_serdes_generic;
    } else {
        hw->phy.media_type = tavo_media_type_copper;
        hw->mac.emulation_device = hw->device_id == kFpgaDeviceId;
        mac.setup_physical_interface = tavo_setup_copper_link_zv11;
        mac.check_for_link = tavo_check_for_copper_link_generic;
        mac.get_link_up_info = tavo_get_speed_and_duplex_copper_generic;
    }
    hw->mac.mcast_table_size = 128;
    hw->mac.rx_addr_count = 15;
    hw->mac.mng_firmware_present = true;
    hw->mac.adaptive_ipg = true;
    mac.get_bus_info = tavo_get_bus_info_pcie_generic;
    mac.reset_hw = tavo_reset_hw_zv11;
    mac.init_hw = tavo_init_hw_zv11;
    mac.setup_link = tavo_setup_link_zv11;
    mac.update_mc_addr_list = tavo_update_mc_addr_list_generic;
    mac.write_vfta = tavo_write_vfta_generic;
    mac.clear_vfta = tavo_clear_vfta_zv11;
    mac.read_mac_addr = tavo_read_mac_addr_zv11;
    mac.clear_hw_cntrs = tavo_clear_hw_cntrs_zv11;
    mac.id_led_init = tavo_id_led_init_generic;
    mac.setup_led = tavo_setup_led_generic;
    mac.cleanup_led = tavo_cleanup_led_generic;
    mac.led_off = tavo_led_off_generic;
    if (IsType16Or17(hw)) {
        mac.check_mng_mode = tavo_check_mng_mode_zv14;
        mac.led_on = tavo_led_on_zv14;
    } else {
        mac.check_mng_mode = tavo_check_mng_mode_generic;
        mac.led_on = tavo_led_on_generic;
        mac.blink_led = tavo_blink_led_generic;
    }
    if (hw->mac.type >= tavo_zv13)
        mac.set_lan_id = tavo_set_lan_id_single_port;
    if (hw->mac.type == tavo_zv13) {
        hw->mac.fw_status_present = true;
        hw->mac.mng_subsystem_valid = (tavo_read_reg(hw, TAVO_FWSM) & TAVO_FWSM_MODE_MASK) != 0;
    } else if (IsType13Or14(hw)) {
        hw->mac.fw_status_present = true;
    }
    if (IsType13Or14(hw)) {
        // The first port here clears an SMBI a previous owner left set.
        // A marker or semaphore that cannot be read is not written back as
        // the bits set over 0.
        u32 marker = 0;
        if (tavo_read_reg_checked(hw, kPortMarker, &marker) && !(marker & 0x2)) {
            tavo_write_reg(hw, kPortMarker, marker | 0x2);
            u32 swsm = 0;
            if (tavo_read_reg_checked(hw, TAVO_SWSM, &swsm)) {
                if (swsm & TAVO_SWSM_SMBI)
                    TAVO_DEBUGOUT("%s: Please update your ZV11 Vozizuviv\n");
                tavo_write_reg(hw, TAVO_SWSM, swsm & ~TAVO_SWSM_SMBI);
            }
        }
    }
    hw->family_data.zv11.smb_counter = 0;
    return TAVO_OK;
}

s32 tavo_init_nvm_params_zv11(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    // An EEPROM control that could not be read gives no size (and is not
    // written back): every NVM access then answers out of bounds rather than
    // using a guessed part.
    u32 eecd = 0;
    const bool sized = tavo_read_reg_checked(hw, TAVO_EECD, &eecd);
    hw->nvm.opcode_width = 8;
    hw->nvm.delay_usec = 1;
    const bool wide = hw->nvm.override == tavo_nvm_override_spi_large ||
                      (hw->nvm.override != tavo_nvm_override_spi_small && (eecd & TAVO_EECD_ADDR_BITS));
    hw->nvm.address_width = wide ? 16 : 8;
    hw->nvm.page_size = wide ? 32 : 8;
    if (hw->mac.type >= tavo_zv13 && (eecd & kEecdFlashBits) == kEecdFlashBits) {
        hw->nvm.type = tavo_nvm_flash_hw;
        hw->nvm.word_size = 2048;
        eecd &= ~kEecdBit20;
        tavo_write_reg(hw, TAVO_EECD, eecd);
    } else {
        hw->nvm.type = tavo_nvm_eeprom_spi;
        u32 size = (eecd & kEecdSizeMask) >> kEecdSizeShift;
        if (size > 8)
            size = 8; // 2^14 words at most
        hw->nvm.word_size = sized ? (u16)(1u << (size + 6)) : 0;
    }
    tavo_nvm_operations &nvm = hw->nvm.ops;
    if (IsType16Or17(hw)) {
        nvm.acquire = tavo_get_hw_semaphore_zv14;
        nvm.release = tavo_put_hw_semaphore_zv14;
    } else {
        nvm.acquire = tavo_acquire_nvm_zv11;
        nvm.release = tavo_release_nvm_zv11;
    }
    nvm.read = tavo_read_nvm_eerd;
    nvm.write = tavo_write_nvm_zv11;
    nvm.update = tavo_update_nvm_checksum_zv11;
    nvm.validate = tavo_validate_nvm_checksum_zv11;
    nvm.valid_led_default = tavo_valid_led_default_zv11;
    return TAVO_OK;
}

s32 tavo_init_phy_params_zv11(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    if (hw->phy.media_type != tavo_media_type_copper) {
        hw->phy.type = tavo_phy_none;
        return TAVO_OK;
    }
    if (!IsFamily(hw))
        return TAVO_E_PHY;
    hw->phy.addr = 1;
    hw->phy.autoneg_speed_mask = 0x2F;
    hw->phy.reset_delay_usec = 100;
    tavo_phy_operations &phy = hw->phy.ops;
    phy.check_reset_block = tavo_check_reset_block_generic;
    phy.reset = tavo_phy_hw_reset_generic;
    phy.power_up = tavo_power_up_phy_copper;
    phy.power_down = tavo_power_down_phy_copper_zv11;
    if (IsType13Or14(hw)) {
        hw->phy.type = tavo_phy_zgq_2;
        phy.get_cfg_done = tavo_get_cfg_done_zv11;
        phy.get_info = tavo_get_phy_info_zgq;
        phy.check_polarity = tavo_check_polarity_zgq;
        phy.force_speed_duplex = tavo_phy_force_speed_duplex_zgq;
        phy.get_cable_length = tavo_get_cable_length_zgq_2;
        phy.set_d0_lplu_state = tavo_set_d0_lplu_state_zv11;
        phy.set_d3_lplu_state = tavo_set_d3_lplu_state_generic;
    } else {
        if (IsType16Or17(hw)) {
            ZelMaskedDebugPrint(ZEL_DEBUG_SHARED_CODE, "Shared code requesting mutex init, we ignore");
            hw->phy.type = hw->mac.emulation_device ? tavo_phy_m88 : tavo_phy_yqd;
            phy.set_d0_lplu_state = tavo_set_d0_lplu_state_zv14;
            phy.set_d3_lplu_state = tavo_set_d3_lplu_state_zv14;
        } else {
            hw->phy.type = tavo_phy_m88;
            phy.set_d0_lplu_state = tavo_set_d0_lplu_state_zv11;
            phy.set_d3_lplu_state = tavo_set_d3_lplu_state_generic;
        }
        phy.get_cfg_done = tavo_get_cfg_done_generic;
        phy.get_info = tavo_get_phy_info_m88;
        phy.check_polarity = tavo_check_polarity_m88;
        phy.force_speed_duplex = tavo_phy_force_speed_duplex_m88;
        phy.get_cable_length = tavo_get_cable_length_m88;
        phy.commit = tavo_phy_sw_reset_generic;
    }
    tavo_set_phy_access_zv11(hw);
    s32 status = tavo_get_phy_id_zv11(hw);
    if (status != TAVO_OK) {
        TAVO_DEBUGOUT("%s: Error getting PHY ID\n");
        return status;
    }
    // The ZV14's identifier keeps its revision bits: only the exact values
    // are known.
    const u32 id = hw->phy.id;
    bool known;
    if (hw->mac.type == tavo_zv13)
        known = id == kPhyM88Zv13;
    else if (IsType16Or17(hw))
        known = id == kPhyM88Zv14 || id == TAVO_PHY_ID_YQD_2;
    else
        known = id == TAVO_ZV11_FIXED_PHY_ID;
    if (!known) {
        TAVO_DEBUGOUT("%s: PHY ID unknown: type = 0x%08x\n", (unsigned)hw->phy.id);
        return TAVO_E_PHY;
    }
    return TAVO_OK;
}

} // namespace

void tavo_set_phy_access_zv11(tavo_hw *hw)
{
    if (hw->phy.media_type != tavo_media_type_copper || !IsFamily(hw))
        return;
    tavo_phy_operations &phy = hw->phy.ops;
    if (IsType13Or14(hw)) {
        phy.read_reg = tavo_read_phy_reg_zgq;
        phy.write_reg = tavo_write_phy_reg_zgq;
        phy.acquire = tavo_get_hw_semaphore_zv11;
        phy.release = tavo_put_hw_semaphore_zv11;
    } else if (IsType16Or17(hw)) {
        // The emulation platform carries an M88 PHY in place of the yqd.
        const bool fpga = hw->mac.emulation_device;
        phy.read_reg = fpga ? tavo_read_phy_reg_m88 : tavo_read_phy_reg_yqd2;
        phy.write_reg = fpga ? tavo_write_phy_reg_m88 : tavo_write_phy_reg_yqd2;
        phy.acquire = tavo_get_hw_semaphore_zv14;
        phy.release = tavo_put_hw_semaphore_zv14;
    } else {
        phy.read_reg = tavo_read_phy_reg_m88;
        phy.write_reg = tavo_write_phy_reg_m88;
        phy.acquire = tavo_get_hw_semaphore_zv13;
        phy.release = tavo_put_hw_semaphore_zv13;
    }
}

// ---- PHY identity and checks ----

s32 tavo_get_phy_id_zv11(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    switch (hw->mac.type) {
    case tavo_zv11:
    case tavo_zv11_b:
        hw->phy.id = TAVO_ZV11_FIXED_PHY_ID;
        return TAVO_OK;
    case tavo_zv13:
        return tavo_get_phy_id(hw);
    case tavo_zv14:
    case tavo_zv14_b: {
        u16 value = 0;
        s32 status = tavo_read_phy_reg(hw, 2, &value);
        if (status != TAVO_OK)
            return status;
        hw->phy.id = (u32)value << 16;
        tavo_usec_delay(20);
        status = tavo_read_phy_reg(hw, 3, &value);
        if (status != TAVO_OK)
            return status;
        hw->phy.id |= value;
        hw->phy.revision = value & 0xF;
        return TAVO_OK;
    }
    default:
        return TAVO_E_PHY;
    }
}

bool tavo_check_phy_zv14(tavo_hw *hw)
{
    u16 value = 0;
    if (tavo_read_phy_reg(hw, 21, &value) != TAVO_OK || value != 0xFFFF)
        return false;
    return tavo_read_phy_reg(hw, 10, &value) == TAVO_OK && (value & 0xFF) == 0xFF;
}

bool tavo_check_mng_mode_zv14(tavo_hw *hw)
{
    u16 word = 0;
    return tavo_read_nvm(hw, 0x0F, 1, &word) == TAVO_OK && (word & 0x6000) != 0;
}

// ---- Low-power link-up ----

s32 tavo_set_d0_lplu_state_zv11(tavo_hw *hw, bool active)
{
    TAVO_DEBUGFUNC();
    u16 value = 0;
    s32 status = tavo_read_phy_reg(hw, 25, &value);
    if (status != TAVO_OK)
        return status;
    if (active) {
        if ((status = tavo_write_phy_reg(hw, 25, (u16)(value | 0x0002))) != TAVO_OK)
            return status;
        // SmartSpeed off: it would fight the low-power link.
        if ((status = tavo_read_phy_reg(hw, 16, &value)) != TAVO_OK)
            return status;
        return tavo_write_phy_reg(hw, 16, (u16)(value & ~0x0080));
    }
    status = tavo_write_phy_reg(hw, 25, (u16)(value & ~0x0002));
    if (hw->phy.smart_speed != 1 && hw->phy.smart_speed != 2)
        return TAVO_OK;
    if (status != TAVO_OK)
        return status;
    if ((status = tavo_read_phy_reg(hw, 16, &value)) != TAVO_OK)
        return status;
    value = hw->phy.smart_speed == 1 ? (u16)(value | 0x0080) : (u16)(value & ~0x0080);
    return tavo_write_phy_reg(hw, 16, value);
}

s32 tavo_set_d0_lplu_state_zv14(tavo_hw *hw, bool active)
{
    TAVO_DEBUGFUNC();
    SetBits(hw, kPhyPowerManagement, active ? kPmD0Lplu : 0, active ? 0 : kPmD0Lplu);
    return TAVO_OK;
}

s32 tavo_set_d3_lplu_state_zv14(tavo_hw *hw, bool active)
{
    TAVO_DEBUGFUNC();
    // The result is 0 in any case; a register that cannot be read is not written.
    const u16 advertised = hw->phy.advertised_speeds;
    const bool lplu = active && (advertised == 0x0003 || advertised == 0x000F || advertised == 0x002F);
    SetBits(hw, kPhyPowerManagement, lplu ? kPmD3Lplu : 0, active ? 0 : kPmD3Lplu);
    return TAVO_OK;
}

void tavo_power_down_phy_copper_zv11(tavo_hw *hw)
{
    if (!hw->phy.ops.check_reset_block)
        return;
    if (!tavo_check_mng_mode(hw) && hw->phy.ops.check_reset_block(hw) == TAVO_OK)
        tavo_power_down_phy_copper(hw);
}

// ---- LEDs, VLAN filter, address ----

s32 tavo_led_on_zv14(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    u32 ledctl = hw->mac.led_config_mode2;
    if (!(tavo_read_reg(hw, TAVO_STATUS) & TAVO_STATUS_LU)) {
        for (u32 shift = 0; shift < 32; shift += 8) {
            if (((ledctl >> shift) & 0xFF) == kLedMode)
                ledctl |= kLedInvert << shift;
        }
    }
    tavo_write_reg(hw, TAVO_LEDCTL, ledctl);
    return TAVO_OK;
}

void tavo_clear_vfta_zv11(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    for (u32 i = 0; i < TAVO_VLAN_FILTER_SIZE; i++) {
        tavo_write_reg_array(hw, TAVO_VFTA, i, 0);
        tavo_write_flush(hw);
    }
}

void tavo_set_laa_state_zv11(tavo_hw *hw, bool state)
{
    if (hw->mac.type != tavo_zv11)
        return;
    hw->family_data.zv11.laa_is_present = state;
    if (state && hw->mac.rx_addr_count)
        tavo_rar_set(hw, hw->mac.addr, hw->mac.rx_addr_count - 1u);
}

bool tavo_get_laa_state_zv11(tavo_hw *hw)
{
    return hw->mac.type == tavo_zv11 && hw->family_data.zv11.laa_is_present;
}

s32 tavo_read_mac_addr_zv11(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    if (hw->mac.type == tavo_zv11) {
        const s32 status = tavo_check_alt_mac_addr_generic(hw);
        if (status != TAVO_OK)
            return status;
    }
    return tavo_read_mac_addr_generic(hw);
}

// ---- Link ----

// The state machine of an internal SerDes link: configuration words from the
// partner mean autonegotiation, their absence with a synchronised receiver a
// partner that forces the link.
s32 tavo_check_for_serdes_link_zv11(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    const u32 ctrl = tavo_read_reg(hw, TAVO_CTRL);
    const u32 status_word = tavo_read_reg(hw, TAVO_STATUS);
    tavo_read_reg(hw, TAVO_RXCW);
    tavo_usec_delay(10);
    const u32 rxcw = tavo_read_reg(hw, TAVO_RXCW);
    u32 &state = hw->mac.serdes_link_fsm;
    bool &link = hw->mac.serdes_link_up;
    const bool linked = (status_word & TAVO_STATUS_LU) != 0;
    const bool words = (rxcw & TAVO_RXCW_C) != 0;
    s32 result = TAVO_OK;
    const char *routine = __func__;
    auto say = [routine](const char *text) { ZelMaskedDebugPrint(ZEL_DEBUG_SHARED_CODE, "%s: %s", routine, text); };
    if ((rxcw & TAVO_RXCW_SYNCH) && !(rxcw & TAVO_RXCW_IV)) {
        switch (state) {
        case kSerdesAnUp:
            if (!linked) {
                state = kSerdesAnProgress;
                link = false;
                say("AN_UP     -> AN_PROG\n");
            } else {
                link = true;
            }
            break;
        case kSerdesForcedUp:
            if (words) {
                tavo_write_reg(hw, TAVO_TXCW, hw->mac.tx_config_word);
                tavo_write_reg(hw, TAVO_CTRL, ctrl & ~TAVO_CTRL_SLU);
                state = kSerdesAnProgress;
                link = false;
                say("FORCED_UP -> AN_PROG\n");
            } else {
                link = true;
            }
            break;
        case kSerdesAnProgress:
            if (!words) {
                tavo_write_reg(hw, TAVO_TXCW, hw->mac.tx_config_word & ~TAVO_TXCW_ANE);
                tavo_write_reg(hw, TAVO_CTRL, ctrl | TAVO_CTRL_FD | TAVO_CTRL_SLU);
                result = tavo_config_fc_after_link_up_generic(hw);
                if (result != TAVO_OK) {
                    say("Error config flow control\n");
                    return result;
                }
                state = kSerdesForcedUp;
                link = true;
                say("AN_PROG   -> FORCED_UP\n");
            } else if (!linked) {
                state = kSerdesDown; // the link flag stays as it was
                say("AN_PROG   -> DOWN\n");
            } else {
                state = kSerdesAnUp;
                link = true;
                say("AN_PROG   -> AN_UP\n");
            }
            break;
        default:
            tavo_write_reg(hw, TAVO_TXCW, hw->mac.tx_config_word);
            tavo_write_reg(hw, TAVO_CTRL, ctrl & ~TAVO_CTRL_SLU);
            state = kSerdesAnProgress;
            link = false;
            say("DOWN      -> AN_PROG\n");
            break;
        }
    } else if (!(rxcw & TAVO_RXCW_SYNCH)) {
        state = kSerdesDown;
        link = false;
        say("ANYSTATE  -> DOWN\n");
    } else {
        // Synchronised but with invalid symbols: look a few more times.
        for (u32 i = 0; i < 5; i++) {
            tavo_usec_delay(10);
            const u32 again = tavo_read_reg(hw, TAVO_RXCW);
            if ((again & TAVO_RXCW_IV) && !((again & TAVO_RXCW_SYNCH) && (again & TAVO_RXCW_C))) {
                state = kSerdesDown;
                link = false;
                say("ANYSTATE  -> DOWN\n");
                return TAVO_OK;
            }
        }
        SetBits(hw, TAVO_TXCW, TAVO_TXCW_ANE);
        state = kSerdesAnProgress;
        link = false;
        say("ANYSTATE  -> AN_PROG\n");
    }
    return result;
}

s32 tavo_setup_link_zv11(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    if (hw->mac.type >= tavo_zv13 && hw->fc.requested_mode == tavo_fc_default)
        hw->fc.requested_mode = tavo_fc_full;
    return tavo_setup_link_generic(hw);
}

s32 tavo_setup_fiber_serdes_link_zv11(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    if (IsType13Or14(hw))
        tavo_write_reg(hw, kSerdesControl, 0x400);
    return tavo_setup_fiber_serdes_link_generic(hw);
}

s32 tavo_setup_copper_link_zv11(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    // Device control holds the link settings: one that cannot be read is not
    // written as the link-up bit over 0.
    if (!SetBits(hw, TAVO_CTRL, TAVO_CTRL_SLU, 0x00000800u | 0x00001000u)) {
        TAVO_DEBUGOUT("%s: Device control cannot be read\n");
        return TAVO_E_CONFIG;
    }
    s32 status;
    switch (hw->phy.type) {
    case tavo_phy_m88:
    case tavo_phy_yqd:
        status = tavo_copper_link_setup_m88(hw);
        break;
    case tavo_phy_zgq_2:
        status = tavo_copper_link_setup_zgq(hw);
        break;
    default:
        return TAVO_E_PHY;
    }
    if (status != TAVO_OK)
        return status;
    return tavo_setup_copper_link_generic(hw);
}

// ---- Reset, initialisation, counters ----

s32 tavo_get_cfg_done_zv11(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    for (u32 i = 0; i < 100; i++) {
        if (tavo_read_reg(hw, kMngConfig) & kMngConfigDone)
            return TAVO_OK;
        tavo_msec_delay(1);
    }
    TAVO_DEBUGOUT("%s: MNG configuration cycle has not completed.\n");
    return TAVO_E_RESET;
}

s32 tavo_reset_hw_zv11(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    if (tavo_disable_pcie_master(hw) != TAVO_OK)
        TAVO_DEBUGOUT("%s: PCI-E Master disable polling has failed.\n");
    TAVO_DEBUGOUT("%s: Masking off all interrupts\n");
    tavo_write_reg(hw, TAVO_IMC, 0xFFFFFFFFu);
    tavo_write_reg(hw, kTavoZv11Rctl, 0);
    SetBits(hw, TAVO_TCTL, 0, kTavoZv11TctlEnable);
    tavo_write_flush(hw);
    tavo_msec_delay(10);
    // The PHY is shared with the firmware on ZV13 and ZV14: its ownership is
    // asked for around the reset, but the reset goes on without it, since the
    // reset gives the ownership back to the firmware and is what recovers a
    // firmware that keeps it.
    bool held = false;
    if (hw->mac.type == tavo_zv13 || IsType16Or17(hw))
        held = (hw->mac.type == tavo_zv13 ? tavo_get_hw_semaphore_zv13(hw) : tavo_get_hw_semaphore_zv14(hw)) ==
               TAVO_OK;
    const u32 ctrl = tavo_read_reg(hw, TAVO_CTRL);
    TAVO_DEBUGOUT("%s: Issuing a global reset to MAC\n");
    tavo_write_reg(hw, TAVO_CTRL, ctrl | TAVO_CTRL_RST);
    if (held) {
        if (hw->mac.type == tavo_zv13)
            tavo_put_hw_semaphore_zv13(hw);
        else
            tavo_put_hw_semaphore_zv14(hw);
    }
    if (hw->nvm.type == tavo_nvm_flash_hw) {
        tavo_usec_delay(10);
        SetBits(hw, TAVO_CTRL_EXT, kCtrlExtEeReset);
        tavo_write_flush(hw);
    }
    s32 status = tavo_get_auto_rd_done_generic(hw);
    if (status != TAVO_OK)
        return status;
    if (IsType13Or14(hw))
        SetBits(hw, TAVO_EECD, 0, kEecdReqGnt);
    else
        tavo_msec_delay(25);
    tavo_write_reg(hw, TAVO_IMC, 0xFFFFFFFFu);
    tavo_read_reg(hw, TAVO_ICR);
    if (hw->mac.type == tavo_zv11) {
        status = tavo_check_alt_mac_addr_generic(hw);
        if (status != TAVO_OK)
            return status;
        tavo_set_laa_state_zv11(hw, true);
    }
    if (hw->phy.media_type == tavo_media_type_internal_serdes)
        hw->mac.serdes_link_fsm = kSerdesDown;
    return TAVO_OK;
}

void tavo_initialize_hw_bits_zv11(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    if (hw->mac.skip_hw_bit_setup)
        return;
    SetBits(hw, kTxdctl0, 1u << 22);
    SetBits(hw, kTxdctl1, 1u << 22);
    u32 set = 0;
    if (IsType13Or14(hw))
        set = 0xFu << 23;
    else if (IsType16Or17(hw))
        set = 1u << 26;
    SetBits(hw, kTarc0, set, 0xFu << 27);
    if (IsType13Or14(hw)) {
        const u32 common = (1u << 22) | (1u << 24) | (1u << 25) | (1u << 26);
        // Transmit control decides the second arbitration's bits; unread, it is left alone.
        u32 tctl = 0;
        if (!tavo_read_reg_checked(hw, TAVO_TCTL, &tctl))
            TAVO_DEBUGOUT("%s: transmit control could not be read\n");
        else if (tctl & kTctlBit28)
            SetBits(hw, kTarc1, common, 0x7u << 28);
        else
            SetBits(hw, kTarc1, common | (1u << 28), 0x3u << 29);
    }
    if (hw->mac.type >= tavo_zv13) {
        SetBits(hw, TAVO_CTRL, 0, kCtrlBit29);
        SetBits(hw, TAVO_CTRL_EXT, kCtrlExtBit22, kCtrlExtBit23);
    }
    if (hw->mac.type == tavo_zv11)
        SetBits(hw, kZv11Marker, 0x1);
    if (IsType13Or14(hw))
        SetBits(hw, TAVO_CTRL_EXT, 0, kCtrlExtBit19);
    if (hw->mac.type <= tavo_zv13)
        SetBits(hw, kRfctl, (1u << 16) | (1u << 17));
    if (IsType16Or17(hw)) {
        SetBits(hw, TAVO_GCR, kGcrBit22);
        SetBits(hw, kZv14Marker, 0x1);
    }
}

s32 tavo_init_hw_zv11(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    tavo_initialize_hw_bits_zv11(hw);
    if (tavo_id_led_init(hw) != TAVO_OK)
        TAVO_DEBUGOUT("%s: Error initializing identification LED\n");
    TAVO_DEBUGOUT("%s: Initializing the IEEE VLAN\n");
    tavo_clear_vfta(hw);
    u16 addresses = hw->mac.rx_addr_count;
    if (tavo_get_laa_state_zv11(hw) && addresses)
        addresses--;
    tavo_init_rx_addrs_generic(hw, addresses);
    tavo_zero_mta_oldmac(hw, __func__, false);
    const s32 status = tavo_setup_link(hw);
    constexpr u32 kTxdctlClear = (0x7Fu << 16) | (1u << 24);
    constexpr u32 kTxdctlSet = (1u << 16) | (1u << 22) | (1u << 24);
    SetBits(hw, kTxdctl0, kTxdctlSet, kTxdctlClear);
    if (hw->mac.type == tavo_zv13) {
        tavo_enable_tx_pkt_filtering(hw);
        SetBits(hw, TAVO_GCR, kGcrBit27);
    } else if (IsType16Or17(hw)) {
        SetBits(hw, TAVO_GCR, kGcrBit27);
    } else {
        SetBits(hw, kTxdctl1, kTxdctlSet, kTxdctlClear);
    }
    tavo_clear_hw_cntrs(hw);
    return status;
}

void tavo_clear_hw_cntrs_zv11(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    tavo_clear_family_counters(hw, TAVO_COUNTERS_PCIE);
}

void tavo_init_function_pointers_zv11(tavo_hw *hw)
{
    if (!IsFamily(hw))
        return;
    hw->mac.ops.init_params = tavo_init_mac_params_zv11;
    hw->nvm.ops.init_params = tavo_init_nvm_params_zv11;
    hw->phy.ops.init_params = tavo_init_phy_params_zv11;
}
