// The chipset LANs' remaining MAC operations: the full MAC reset and the
// hardware initialisation after it, the wait for the configuration load,
// the clearing of the statistics counters (MAC and PHY), the LED operations
// of both lines and the manageability-mode checks; the installer that
// puts them into the MAC operation table by generation; and the family's
// read-modify-write of a MAC register.
#include "tavo_osdep.h"
#include "tavo_phy_paths.h"
#include "tavo_phy_power.h"
#include "tavo_regs.h"
#include "tavo_ykh8lan_nvm.h"

namespace {

constexpr u32 kCtrlMemoryErrorHandling = 0x00080000u;
constexpr u32 kStatusPhyResetAsserted = 0x00000400u;
constexpr u32 kStatusLanInitDone = 0x00000200u;
constexpr u32 kStatusBit31 = 0x80000000u;
constexpr u32 kCtrlExtRelaxedOrderingOff = 0x00020000u;
constexpr u32 kCtrlExtPhyPowerDown = 0x00100000u;
constexpr u32 kCtrlExtBit22 = 0x00400000u;
constexpr u32 kTxControlPadShort = 0x00000008u;
constexpr u32 kTxControlMultipleRequest = 0x10000000u;
constexpr u32 kPktbufEccEnable = 0x00010000u;
constexpr u32 kTxBiasBits = 0x00050000u;
constexpr u32 kTxDescBit22 = 0x00400000u;
constexpr u32 kTxDescClear = 0x0000003Fu | 0x003F0000u | 0x01000000u;
constexpr u32 kTxDescSet = 0x0101001Fu;
constexpr u32 kLanInitPolls = 1500;
constexpr u32 kFwsmModeMask = 0x0000000Eu;
constexpr u32 kTavoYkh8lanMacMulticastRegisters = 32;
constexpr u16 kPortGenHostWakeup = 0x0010u; // bit 4 of PHY (769, 17)

// PHY statistics page and its registers (upper/lower halves).
constexpr u32 kStatsPage = TAVO_YKH_STATS_PAGE;
constexpr u32 kStatsRegisters[] = {16, 17, 18, 19, 20, 21, 23, 24, 25, 26, 27, 28, 29, 30};
constexpr u32 kChipsetStatistics[] = {0x4004, 0x400C, 0x4034, 0x403C, 0x40F8, 0x40FC,
                                      0x40B4, 0x40B8, 0x40BC, 0x4100, 0x4124};

constexpr u32 kLedConfigPhyRegister = TAVO_YKH_LED_CONFIG;
constexpr u32 kPhyLedFieldBits = 5;
constexpr u32 kPhyLedModeMask = 0x07;
constexpr u32 kPhyLedLinkUp = 0x2;
constexpr u32 kPhyLedInvert = 0x8;
constexpr u32 kPhyLedOn = kPhyLedLinkUp;
constexpr u32 kPhyLedOff = kPhyLedLinkUp | kPhyLedInvert;
constexpr u16 kZfqLedControl = 27; // LED special control of the fast-Ethernet PHY
constexpr u16 kZfqLedOn = 0x27;
constexpr u16 kZfqLedOff = 0x26;

void SetLedField(u32 *mode, u32 led, u32 value)
{
    const u32 shift = led * kPhyLedFieldBits;
    *mode = (*mode & ~(0x1Fu << shift)) | (value << shift);
}

// Writes the PHY LED configuration; on no link, each field showing link-up
// has its invert bit toggled so that the LED follows the wished state. A
// link state that cannot be read writes nothing: the LEDs would show the
// opposite of what was asked.
s32 WritePhyLeds(tavo_hw *hw, u32 mode)
{
    u32 status = 0;
    if (!tavo_read_reg_checked(hw, TAVO_STATUS, &status))
        return TAVO_E_CONFIG;
    if (!(status & TAVO_STATUS_LU)) {
        for (u32 led = 0; led < 3; led++) {
            const u32 shift = led * kPhyLedFieldBits;
            if (((mode >> shift) & kPhyLedModeMask) == kPhyLedLinkUp)
                mode ^= kPhyLedInvert << shift;
        }
    }
    return hw->phy.ops.write_reg ? hw->phy.ops.write_reg(hw, kLedConfigPhyRegister, (u16)mode) : TAVO_E_PHY;
}

// The YKH parts' LEDs: the fast-Ethernet PHY's own LED register, else the
// MAC's LED control.
s32 SetYkhLeds(tavo_hw *hw, u16 phy_value, u32 led_control)
{
    if (hw->phy.type == tavo_phy_zfq)
        return hw->phy.ops.write_reg(hw, kZfqLedControl, phy_value);
    tavo_write_reg(hw, TAVO_LEDCTL, led_control);
    return TAVO_OK;
}

} // namespace

void tavo_install_mac_ops_ykh8lan(tavo_hw *hw)
{
    tavo_mac_operations &ops = hw->mac.ops;
    ops.reset_hw = tavo_reset_hw_ykh8lan;
    ops.init_hw = tavo_init_hw_ykh8lan;
    ops.clear_hw_cntrs = tavo_clear_hw_cntrs_ykh8lan;
    if (hw->mac.type <= tavo_ykh10lan) {
        ops.check_mng_mode = tavo_check_mng_mode_ykh8lan;
        ops.id_led_init = tavo_id_led_init_generic;
        ops.blink_led = tavo_blink_led_generic;
        ops.setup_led = tavo_setup_led_generic;
        ops.cleanup_led = tavo_cleanup_led_ykh8lan;
        ops.led_on = tavo_led_on_ykh8lan;
        ops.led_off = tavo_led_off_ykh8lan;
    } else {
        ops.check_mng_mode = tavo_check_mng_mode_wkhlan;
        ops.id_led_init = tavo_id_led_init_wkhlan;
        ops.setup_led = tavo_setup_led_wkhlan;
        ops.cleanup_led = tavo_cleanup_led_wkhlan;
        ops.led_on = tavo_led_on_wkhlan;
        ops.led_off = tavo_led_off_wkhlan;
    }
}

s32 tavo_reset_hw_ykh8lan(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    if (tavo_disable_pcie_master_generic(hw) != TAVO_OK)
        TAVO_DEBUGOUT("%s: PCI-E Master disable polling has failed.\n");
    TAVO_DEBUGOUT("%s: Masking off all interrupts\n");
    tavo_write_reg(hw, TAVO_IMC, 0xFFFFFFFFu);
    tavo_write_reg(hw, TAVO_YKH_RCTL, 0);
    tavo_write_reg(hw, TAVO_TCTL, kTxControlPadShort);
    tavo_write_flush(hw);
    tavo_msec_delay(10);
    if (hw->mac.type == tavo_ykh8lan) {
        tavo_write_reg(hw, TAVO_YKH_PBA, 8);
        tavo_write_reg(hw, TAVO_YKH_PKTBUF_SIZE, 16);
    }
    if (hw->mac.type == tavo_wkhlan) {
        u16 k1 = 0;
        const s32 result = hw->nvm.ops.read(hw, TAVO_YKH_NVM_K1_CONFIG, 1, &k1);
        if (result != TAVO_OK)
            return result;
        hw->family_data.ykh8lan.k1_allowed_by_nvm = (k1 & TAVO_YKH_NVM_K1_ENABLE) != 0;
    }
    u32 ctrl = tavo_read_reg(hw, TAVO_CTRL);
    if (tavo_check_reset_block_ykh8lan(hw) == TAVO_OK) {
        ctrl |= TAVO_CTRL_PHY_RST;
        // The PHY must not load its configuration by itself while the
        // firmware is not there to do it.
        if (hw->mac.type == tavo_wkh2lan && !(tavo_read_reg(hw, TAVO_FWSM) & TAVO_FWSM_FW_VALID))
            tavo_gate_hw_phy_config_ykh8lan(hw, true);
    }
    const s32 flag = tavo_acquire_swflag_ykh8lan(hw);
    u16 straps = 0;
    tavo_read_pci_cfg(hw, 0, &straps);
    tavo_write_reg(hw, TAVO_YKH_HW_STRAPS, straps);
    TAVO_DEBUGOUT("%s: Issuing a global reset to ykh8lan\n");
    if (!tavo_write_reg_checked(hw, TAVO_CTRL, ctrl | TAVO_CTRL_RST)) {
        // The reset that clears the software flag never reached the device:
        // the flag is given back here, or every later take (the next open's
        // among them) finds it held.
        if (flag == TAVO_OK) {
            u32 control = 0;
            if (tavo_read_reg_given_back(hw, TAVO_EXTCNF_CTRL, &control))
                tavo_write_reg_given_back(hw, TAVO_EXTCNF_CTRL, control & ~TAVO_EXTCNF_CTRL_SWFLAG);
        }
        TAVO_DEBUGOUT("%s: The global reset could not be issued\n");
        return TAVO_E_RESET;
    }
    tavo_msec_delay(20);
    tavo_read_pci_cfg(hw, 0, &straps);
    tavo_write_reg(hw, TAVO_YKH_HW_STRAPS, straps);
    if (hw->mac.type == tavo_wkh2lan)
        tavo_modify_reg(hw, TAVO_YKH_NVM_EXT_CONFIG3, 0x0C000000u, 0x04000000u);
    if (flag == TAVO_OK)
        ZelMaskedDebugPrint(ZEL_DEBUG_SHARED_CODE, "Shared code requesting mutex release, we ignore");
    if (ctrl & TAVO_CTRL_PHY_RST) {
        s32 result = hw->phy.ops.get_cfg_done ? hw->phy.ops.get_cfg_done(hw) : tavo_get_cfg_done_ykh8lan(hw);
        if (result != TAVO_OK)
            return result;
        result = tavo_post_phy_reset_ykh8lan(hw);
        if (result != TAVO_OK)
            return result;
    }
    if (hw->mac.type == tavo_wkhlan)
        tavo_write_reg(hw, TAVO_YKH_CRC_OFFSET, 0x65656565u);
    tavo_write_reg(hw, TAVO_IMC, 0xFFFFFFFFu);
    tavo_read_reg(hw, TAVO_ICR);
    if (!hw->mac.emulation_device)
        tavo_modify_reg(hw, TAVO_YKH_TX_BIAS_CONTROL, 0, kTxBiasBits);
    return TAVO_OK;
}

void tavo_initialize_hw_bits_ykh8lan(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    // Each register keeps its other bits: one that cannot be read is left
    // as it is rather than written over a value never read.
    tavo_modify_reg(hw, TAVO_CTRL_EXT, 0, kCtrlExtBit22 | (hw->mac.type >= tavo_wkhlan ? kCtrlExtPhyPowerDown : 0));
    tavo_modify_reg(hw, TAVO_YKH_TX_DESC_CONTROL0, 0, kTxDescBit22);
    tavo_modify_reg(hw, TAVO_YKH_TX_DESC_CONTROL1, 0, kTxDescBit22);
    tavo_modify_reg(hw, TAVO_YKH_TX_ARBITRATION0, 0, hw->mac.type == tavo_ykh8lan ? 0x3D800000u : 0x0D800000u);
    u32 tctl = 0;
    if (tavo_read_reg_checked(hw, TAVO_TCTL, &tctl)) {
        const bool multiple = (tctl & kTxControlMultipleRequest) != 0;
        tavo_modify_reg(hw, TAVO_YKH_TX_ARBITRATION1, multiple ? 0x10000000u : 0, 0x45000000u | (multiple ? 0 : 0x10000000u));
    }
    if (hw->mac.type == tavo_ykh8lan)
        tavo_modify_reg(hw, TAVO_STATUS, kStatusBit31, 0);
    tavo_modify_reg(hw, TAVO_YKH_RX_FILTER_CONTROL, 0, 0xC0u | (hw->mac.type == tavo_ykh8lan ? 0x30000u : 0));
    if (hw->mac.type >= tavo_wkh_gwq) {
        tavo_modify_reg(hw, TAVO_YKH_PKTBUF_ECC_STATUS, 0, kPktbufEccEnable);
        tavo_modify_reg(hw, TAVO_CTRL, 0, kCtrlMemoryErrorHandling);
    }
}

s32 tavo_init_hw_ykh8lan(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    tavo_initialize_hw_bits_ykh8lan(hw);
    if (!hw->mac.emulation_device) {
        if (!hw->mac.ops.id_led_init || hw->mac.ops.id_led_init(hw) != TAVO_OK)
            TAVO_DEBUGOUT("%s: Error initializing identification LED\n");
    }
    tavo_init_rx_addrs_generic(hw, hw->mac.rx_addr_count);
    TAVO_DEBUGOUT("%s: Zeroing the MTA\n");
    for (u32 i = 0; i < kTavoYkh8lanMacMulticastRegisters; i++)
        tavo_write_reg_array(hw, TAVO_MTA, i, 0);
    if (hw->phy.type == tavo_phy_ekw && hw->phy.ops.read_reg && hw->phy.ops.write_reg) {
        u16 value = 0;
        hw->phy.ops.read_reg(hw, TAVO_YKH_PORT_GEN_CONFIG, &value);
        hw->phy.ops.write_reg(hw, TAVO_YKH_PORT_GEN_CONFIG, (u16)(value & ~kPortGenHostWakeup));
        const s32 result = tavo_phy_hw_reset_ykh8lan(hw);
        if (result != TAVO_OK)
            return result;
    }
    const s32 link = hw->mac.ops.setup_link ? hw->mac.ops.setup_link(hw) : TAVO_OK;
    static const u32 kQueues[] = {TAVO_YKH_TX_DESC_CONTROL0, TAVO_YKH_TX_DESC_CONTROL1};
    for (u32 queue_register : kQueues)
        tavo_modify_reg(hw, queue_register, kTxDescClear, kTxDescSet);
    tavo_set_pcie_no_snoop_generic(hw, hw->mac.type == tavo_ykh8lan ? 0x3Fu : 0xFFFFFFC0u);
    tavo_modify_reg(hw, TAVO_CTRL_EXT, 0, kCtrlExtRelaxedOrderingOff);
    tavo_clear_hw_cntrs_ykh8lan(hw);
    return link;
}

void tavo_lan_init_done_ykh8lan(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    u32 status = tavo_read_reg(hw, TAVO_STATUS);
    u32 polls = 0;
    while (!(status & kStatusLanInitDone) && polls++ < kLanInitPolls) {
        tavo_usec_delay(100);
        status = tavo_read_reg(hw, TAVO_STATUS);
    }
    if (!(status & kStatusLanInitDone))
        TAVO_DEBUGOUT("%s: LAN_INIT_DONE not set, increase timeout\n");
    tavo_modify_reg(hw, TAVO_STATUS, kStatusLanInitDone, 0);
}

s32 tavo_get_cfg_done_ykh8lan(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    tavo_get_cfg_done_generic(hw);
    if (hw->mac.type >= tavo_ykh10lan) {
        tavo_lan_init_done_ykh8lan(hw);
    } else if (tavo_get_auto_rd_done_generic(hw) != TAVO_OK) {
        TAVO_DEBUGOUT("%s: Auto Read Done did not complete\n");
    }
    const u32 status = tavo_read_reg(hw, TAVO_STATUS);
    if (status & kStatusPhyResetAsserted)
        tavo_write_reg(hw, TAVO_STATUS, status & ~kStatusPhyResetAsserted);
    else
        TAVO_DEBUGOUT("%s: PHY Reset Asserted not set - needs delay\n");
    if (hw->mac.type <= tavo_ykh9lan) {
        // The script is for a part without an NVM: an EECD that cannot be
        // read does not say the NVM is absent.
        u32 eecd = 0;
        if (tavo_read_reg_checked(hw, TAVO_EECD, &eecd) && !(eecd & TAVO_EECD_PRES) &&
            hw->phy.type == tavo_phy_zgq_3)
            tavo_phy_init_script_zgq3(hw);
    } else {
        u32 bank = 0;
        if (tavo_valid_nvm_bank_detect_ykh8lan(hw, &bank) != TAVO_OK) {
            TAVO_DEBUGOUT("%s: EEPROM not present\n");
            return TAVO_E_CONFIG;
        }
    }
    return TAVO_OK;
}

void tavo_clear_hw_cntrs_ykh8lan(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    tavo_clear_hw_cntrs_base_generic(hw);
    for (u32 offset : kChipsetStatistics)
        tavo_read_reg(hw, offset);
    if (hw->phy.type < tavo_phy_ekw || hw->phy.type > tavo_phy_zv17_c)
        return;
    if (!hw->phy.ops.acquire || hw->phy.ops.acquire(hw) != TAVO_OK)
        return;
    if (hw->phy.ops.set_page && hw->phy.ops.set_page(hw, (u16)(kStatsPage << 5)) == TAVO_OK &&
        hw->phy.ops.read_reg_page) {
        for (u32 reg : kStatsRegisters) {
            u16 value = 0;
            hw->phy.ops.read_reg_page(hw, TAVO_YKH_PHY_REG(kStatsPage, reg), &value);
        }
    }
    if (hw->phy.ops.release)
        hw->phy.ops.release(hw);
}

s32 tavo_id_led_init_wkhlan(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    u16 settings = 0;
    const s32 result = hw->nvm.ops.valid_led_default(hw, &settings);
    if (result != TAVO_OK)
        return result;
    // The three words start from the LED control; one that cannot be read
    // keeps the words as they were rather than LEDs all set to 0.
    u32 ledctl = 0;
    if (!tavo_read_reg_checked(hw, TAVO_LEDCTL, &ledctl))
        return TAVO_E_CONFIG;
    hw->mac.led_config_default = ledctl;
    hw->mac.led_config_mode1 = ledctl;
    hw->mac.led_config_mode2 = ledctl;
    for (u32 led = 0; led < 4; led++) {
        const u32 setting = (settings >> (led * 4)) & 0xF;
        switch (setting) {
        case 4:
        case 5:
        case 6:
            SetLedField(&hw->mac.led_config_mode1, led, kPhyLedOn);
            break;
        case 7:
        case 8:
        case 9:
            SetLedField(&hw->mac.led_config_mode1, led, kPhyLedOff);
            break;
        default:
            break;
        }
        switch (setting) {
        case 2:
        case 5:
        case 8:
            SetLedField(&hw->mac.led_config_mode2, led, kPhyLedOn);
            break;
        case 3:
        case 6:
        case 9:
            SetLedField(&hw->mac.led_config_mode2, led, kPhyLedOff);
            break;
        default:
            break;
        }
    }
    return TAVO_OK;
}

s32 tavo_setup_led_wkhlan(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    return hw->phy.ops.write_reg(hw, kLedConfigPhyRegister, (u16)hw->mac.led_config_mode1);
}

s32 tavo_cleanup_led_wkhlan(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    return hw->phy.ops.write_reg(hw, kLedConfigPhyRegister, (u16)hw->mac.led_config_default);
}

s32 tavo_led_on_wkhlan(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    return WritePhyLeds(hw, hw->mac.led_config_mode2);
}

s32 tavo_led_off_wkhlan(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    return WritePhyLeds(hw, hw->mac.led_config_mode1);
}

s32 tavo_cleanup_led_ykh8lan(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    return SetYkhLeds(hw, 0, hw->mac.led_config_default);
}

s32 tavo_led_on_ykh8lan(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    return SetYkhLeds(hw, kZfqLedOn, hw->mac.led_config_mode2);
}

s32 tavo_led_off_ykh8lan(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    return SetYkhLeds(hw, kZfqLedOff, hw->mac.led_config_mode1);
}

// A firmware state that cannot be read counts as managed: the PHY is then
// not powered down under firmware that may be using it.
bool tavo_check_mng_mode_ykh8lan(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    u32 fwsm = 0;
    if (!tavo_read_reg_checked(hw, TAVO_FWSM, &fwsm))
        return true;
    return (fwsm & (TAVO_FWSM_FW_VALID | kFwsmModeMask)) == (TAVO_FWSM_FW_VALID | (2u << TAVO_FWSM_MODE_SHIFT));
}

bool tavo_check_mng_mode_wkhlan(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    u32 fwsm = 0;
    if (!tavo_read_reg_checked(hw, TAVO_FWSM, &fwsm))
        return true;
    return (fwsm & (TAVO_FWSM_FW_VALID | 0x4u)) == (TAVO_FWSM_FW_VALID | 0x4u);
}
