// The chipset LANs' PHY reset and what must follow every PHY reset: the
// per-generation fix-ups of the WKH PHYs, the LCD configuration from the
// NVM's PHY configuration region, the SMBus address, the OEM bits carrying
// the MAC's gigabit-disable and LPLU wishes; the low-power link-up
// operations and the PHY power-down.
#include "tavo_api.h"
#include "tavo_osdep.h"
#include "tavo_phy_paths.h"
#include "tavo_phy_power.h"
#include "tavo_regs.h"
#include "tavo_ykh8lan.h"

namespace {

constexpr u32 kTavoYkh8lanPhyPhyControl = 0;
constexpr u16 kPhyControlDefault = 0x3140;
constexpr u32 kTavoYkh8lanPhyZgqPortConfig = 16;
constexpr u16 kTavoYkh8lanPhySmartSpeed = 0x0080;
constexpr u32 kTavoYkh8lanPhySmartSpeedOn = 1, kTavoYkh8lanPhySmartSpeedOff = 2;
constexpr u16 kHostWakeup = 0x0010; // PHY (769, 17) bit 4
constexpr u32 kEkwTuneA = 105;      // (3, 9)
constexpr u32 kEkwTuneB = 94;       // (2, 30)
constexpr u16 kSmbusValid = 0x0080, kSmbusPec = 0x0200, kSmbusFreqLow = 0x0100, kSmbusFreqHigh = 0x1000;
constexpr u16 kAdvertiseAll = 0x2F, kAdvertiseNoGig = 0x0F, kAdvertise10 = 0x03;

struct EmiWrite {
    u16 address;
    u16 value;
};
constexpr EmiWrite kEkwEmiWrites[] = {{0x8823, 0x18}, {0x8824, 0x16}, {0x8825, 0x1A}, {0x888C, 7}, {0x888D, 7},
                                      {0x888E, 7},    {0x8827, 1},    {0x8835, 1},    {0x8834, 1}, {0x8833, 2}};

bool FirmwareValid(tavo_hw *hw)
{
    return (tavo_read_reg(hw, TAVO_FWSM) & TAVO_FWSM_FW_VALID) != 0;
}

// The Ekw PHY revisions 2 and 3 of a part with PCI revision 2.
bool EkwEarlySilicon(tavo_hw *hw)
{
    return hw->revision_id == 2 && hw->phy.type == tavo_phy_zv17 && (hw->phy.revision == 2 || hw->phy.revision == 3);
}

// SmartSpeed of the ZGQ3 port configuration by the record's setting.
s32 ApplySmartSpeed(tavo_hw *hw, bool off)
{
    u16 data = 0;
    s32 status = tavo_read_phy_reg(hw, kTavoYkh8lanPhyZgqPortConfig, &data);
    if (status != TAVO_OK)
        return status;
    if (off)
        data &= ~kTavoYkh8lanPhySmartSpeed;
    else if (hw->phy.smart_speed == kTavoYkh8lanPhySmartSpeedOn)
        data |= kTavoYkh8lanPhySmartSpeed;
    else if (hw->phy.smart_speed == kTavoYkh8lanPhySmartSpeedOff)
        data &= ~kTavoYkh8lanPhySmartSpeed;
    else
        return TAVO_OK;
    return tavo_write_phy_reg(hw, kTavoYkh8lanPhyZgqPortConfig, data);
}

} // namespace

s32 tavo_phy_hw_reset_ykh8lan(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    if (hw->mac.type == tavo_wkh2lan && !FirmwareValid(hw))
        tavo_gate_hw_phy_config_ykh8lan(hw, true);
    const s32 status = tavo_phy_hw_reset_generic(hw);
    if (status != TAVO_OK)
        return status;
    return tavo_post_phy_reset_ykh8lan(hw);
}

s32 tavo_post_phy_reset_ykh8lan(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    if (hw->phy.ops.check_reset_block(hw) != TAVO_OK)
        return TAVO_OK;
    tavo_msec_delay(10);
    s32 status = TAVO_OK;
    if (hw->mac.type == tavo_wkhlan)
        status = tavo_ekw_phy_workarounds_ykh8lan(hw);
    else if (hw->mac.type == tavo_wkh2lan)
        status = tavo_wvq_phy_workarounds_ykh8lan(hw);
    if (status != TAVO_OK)
        return status;
    if (hw->device_id == TAVO_YKH_FPGA_TUNING_DEVICE_ID) {
        status = tavo_ekw_phy_tuning_workaround_ykh8lan(hw);
        if (status != TAVO_OK)
            return status;
    }
    if (hw->mac.type >= tavo_wkhlan) {
        u16 data = 0;
        if (tavo_read_phy_reg(hw, TAVO_YKH_PORT_GEN_CONFIG, &data) == TAVO_OK)
            tavo_write_phy_reg(hw, TAVO_YKH_PORT_GEN_CONFIG, (u16)(data & ~kHostWakeup));
    }
    status = tavo_sw_lcd_config_ykh8lan(hw);
    if (status != TAVO_OK)
        return status;
    status = tavo_oem_bits_config_ykh8lan(hw, true);
    if (hw->mac.type != tavo_wkh2lan)
        return status;
    if (!FirmwareValid(hw)) {
        tavo_msec_delay(10);
        tavo_gate_hw_phy_config_ykh8lan(hw, false);
    }
    status = hw->phy.ops.acquire(hw);
    if (status != TAVO_OK)
        return status;
    status = tavo_write_emi_reg_locked(hw, TAVO_YKH_EMI_LPI_UPDATE_TIMER, 0x1387);
    hw->phy.ops.release(hw);
    return status;
}

s32 tavo_ekw_phy_workarounds_ykh8lan(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    if (hw->mac.type != tavo_wkhlan)
        return TAVO_OK;
    tavo_phy_info &phy = hw->phy;
    s32 status = TAVO_OK;
    if (phy.type == tavo_phy_zv17) {
        status = tavo_set_mdio_slow_mode_ekw(hw);
        if (status != TAVO_OK)
            return status;
    }
    if (EkwEarlySilicon(hw)) {
        for (const EmiWrite &write : kEkwEmiWrites) {
            tavo_write_phy_reg(hw, TAVO_YKH_PHY_EMI_ADDRESS, write.address);
            tavo_write_phy_reg(hw, TAVO_YKH_PHY_EMI_DATA, write.value);
        }
    }
    if ((phy.type == tavo_phy_zv17 && (phy.revision == 1 || phy.revision == 2)) ||
        (phy.type == tavo_phy_ekw && phy.revision == 1)) {
        status = tavo_write_phy_reg(hw, TAVO_YKH_PHY_PREAMBLE, 0x4431);
        if (status != TAVO_OK)
            return status;
        status = tavo_write_phy_reg(hw, TAVO_YKH_TLSK_FIFO_CONTROL, 0xA204);
        if (status != TAVO_OK)
            return status;
    }
    if (phy.type == tavo_phy_ekw) {
        if (hw->revision_id <= 2) {
            status = tavo_write_phy_reg(hw, kEkwTuneA, 0x66C0);
            if (status != TAVO_OK)
                return status;
            status = tavo_write_phy_reg(hw, kEkwTuneB, 0xFFFF);
            if (status != TAVO_OK)
                return status;
        }
        if (phy.revision < 2) {
            tavo_phy_sw_reset_generic(hw);
            tavo_write_phy_reg(hw, kTavoYkh8lanPhyPhyControl, kPhyControlDefault);
        }
    }
    if (EkwEarlySilicon(hw)) {
        for (int i = 0; i < 2; i++) {
            status = tavo_write_phy_reg(hw, TAVO_YKH_OEM_BITS, 0x0400);
            if (status != TAVO_OK)
                return status;
        }
    }
    status = phy.ops.acquire(hw);
    if (status != TAVO_OK)
        return status;
    phy.addr = 1;
    status = tavo_write_phy_reg_mdic(hw, TAVO_YKH_PHY_PAGE_SELECT, 0);
    phy.ops.release(hw);
    if (status != TAVO_OK)
        return status;
    status = tavo_k1_gig_workaround_ekw(hw, true);
    if (status != TAVO_OK)
        return status;
    status = phy.ops.acquire(hw);
    if (status != TAVO_OK)
        return status;
    u16 data = 0;
    status = phy.ops.read_reg_locked(hw, TAVO_YKH_PORT_GEN_CONFIG, &data);
    if (status == TAVO_OK)
        status = phy.ops.write_reg_locked(hw, TAVO_YKH_PORT_GEN_CONFIG, (u16)(data & 0x00FF));
    if (status == TAVO_OK)
        status = tavo_write_emi_reg_locked(hw, TAVO_YKH_EMI_MSE_THRESHOLD_EKW, 0x0034);
    phy.ops.release(hw);
    return status;
}

s32 tavo_wvq_phy_workarounds_ykh8lan(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    if (hw->mac.type != tavo_wkh2lan)
        return TAVO_OK;
    s32 status = tavo_set_mdio_slow_mode_ekw(hw);
    if (status != TAVO_OK)
        return status;
    status = hw->phy.ops.acquire(hw);
    if (status != TAVO_OK)
        return status;
    status = tavo_write_emi_reg_locked(hw, TAVO_YKH_EMI_MSE_THRESHOLD_WVQ, 0x0034);
    if (status == TAVO_OK)
        status = tavo_write_emi_reg_locked(hw, TAVO_YKH_EMI_MSE_LINK_DOWN_WVQ, 0x0005);
    hw->phy.ops.release(hw);
    return status;
}

s32 tavo_ekw_phy_tuning_workaround_ykh8lan(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    s32 status = tavo_write_phy_reg(hw, TAVO_YKH_PHY_PREAMBLE, 0x4431);
    if (status == TAVO_OK)
        status = tavo_write_phy_reg(hw, TAVO_YKH_TLSK_FIFO_CONTROL, 0xA204);
    if (status == TAVO_OK)
        status = tavo_write_phy_reg(hw, kEkwTuneA, 0x66C0);
    if (status == TAVO_OK)
        status = tavo_write_phy_reg(hw, kEkwTuneB, 0xFFFF);
    return status;
}

s32 tavo_set_mdio_slow_mode_ekw(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    u16 data = 0;
    s32 status = tavo_read_phy_reg(hw, TAVO_YKH_TLSK_MODE_CONTROL, &data);
    if (status != TAVO_OK)
        return status;
    return tavo_write_phy_reg(hw, TAVO_YKH_TLSK_MODE_CONTROL, (u16)(data | TAVO_YKH_TLSK_MDIO_SLOW));
}

s32 tavo_sw_lcd_config_ykh8lan(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    const tavo_mac_type type = hw->mac.type;
    u32 mask = TAVO_YKH_NVM_EXT_CONFIG_SW_CONFIG;
    if (type == tavo_ykh8lan) {
        if (hw->phy.type != tavo_phy_zgq_3)
            return TAVO_OK;
        if (hw->device_id == tavo_ykh_zgq3_mng_device_ids[0] || hw->device_id == tavo_ykh_zgq3_mng_device_ids[1])
            mask = TAVO_YKH_NVM_EXT_CONFIG_SW_CONFIG_YKH8;
    } else if (type == tavo_ykh9lan || type == tavo_ykh10lan) {
        return TAVO_OK;
    }
    s32 status = hw->phy.ops.acquire(hw);
    if (status != TAVO_OK)
        return status;
    do {
        if (!(tavo_read_reg(hw, TAVO_YKH_NVM_EXT_CONFIG) & mask))
            break;
        // The configuration's pointer and the hardware's own LCD write
        // come from the extended configuration: unread, no region is known.
        u32 extcnf = 0;
        if (!tavo_read_reg_checked(hw, TAVO_EXTCNF_CTRL, &extcnf)) {
            status = TAVO_E_CONFIG;
            break;
        }
        if (type < tavo_wkh2lan && (extcnf & TAVO_YKH_EXTCNF_CTRL_LCD_WRITE_ENABLE))
            break; // the hardware configures the PHY
        const u32 length = (tavo_read_reg(hw, TAVO_YKH_EXT_CONFIG_SIZE) & TAVO_YKH_EXT_CONFIG_SIZE_LENGTH_MASK) >>
                           TAVO_YKH_EXT_CONFIG_SIZE_LENGTH_SHIFT;
        if (length == 0)
            break;
        if ((type == tavo_wkhlan && !(extcnf & TAVO_YKH_EXTCNF_CTRL_OEM_WRITE_ENABLE)) || type > tavo_wkhlan) {
            status = tavo_write_smbus_addr(hw);
            if (status != TAVO_OK)
                break;
            u32 ledctl = 0;
            if (!tavo_read_reg_checked(hw, TAVO_LEDCTL, &ledctl)) {
                status = TAVO_E_CONFIG; // the PHY's LEDs keep their set-up
                break;
            }
            status = hw->phy.ops.write_reg_locked(hw, TAVO_YKH_LED_CONFIG, (u16)ledctl);
            if (status != TAVO_OK)
                break;
        }
        // The pointer counts dwords; the region is pairs of (data, register) words.
        const u32 address =
            ((extcnf & TAVO_YKH_EXTCNF_CTRL_POINTER_MASK) >> TAVO_YKH_EXTCNF_CTRL_POINTER_SHIFT) << 1;
        u32 page = 0;
        for (u32 i = 0; i < length; i++) {
            u16 data = 0, reg = 0;
            status = hw->nvm.ops.read(hw, (u16)(address + 2 * i), 1, &data);
            if (status != TAVO_OK)
                break;
            status = hw->nvm.ops.read(hw, (u16)(address + 2 * i + 1), 1, &reg);
            if (status != TAVO_OK)
                break;
            if (reg == TAVO_YKH_PHY_PAGE_SELECT) {
                page = data;
                continue;
            }
            status = hw->phy.ops.write_reg_locked(hw, (u32)(reg & 0x1F) | page, data);
            if (status != TAVO_OK)
                break;
        }
    } while (false);
    hw->phy.ops.release(hw);
    return status;
}

s32 tavo_oem_bits_config_ykh8lan(tavo_hw *hw, bool d0_state)
{
    TAVO_DEBUGFUNC();
    (void)d0_state; // the working state is the only one this system configures
    if (hw->mac.type < tavo_wkhlan)
        return TAVO_OK;
    s32 status = hw->phy.ops.acquire(hw);
    if (status != TAVO_OK)
        return status;
    // Whether the hardware writes the OEM bits itself: unread, it is not
    // known, and the PHY is left to it.
    u32 extcnf = 0;
    if (hw->mac.type == tavo_wkhlan && !tavo_read_reg_checked(hw, TAVO_EXTCNF_CTRL, &extcnf)) {
        hw->phy.ops.release(hw);
        return TAVO_E_CONFIG;
    }
    if ((extcnf & TAVO_YKH_EXTCNF_CTRL_OEM_WRITE_ENABLE) ||
        !(tavo_read_reg(hw, TAVO_YKH_NVM_EXT_CONFIG) & TAVO_YKH_NVM_EXT_CONFIG_SW_CONFIG)) {
        hw->phy.ops.release(hw);
        return TAVO_OK;
    }
    // The OEM bits copy the power control's gigabit-disable and low-power
    // bits: a power control that cannot be read gives nothing to copy.
    u32 power = 0;
    if (!tavo_read_reg_checked(hw, TAVO_YKH_PHY_POWER_CONTROL, &power)) {
        hw->phy.ops.release(hw);
        return TAVO_E_CONFIG;
    }
    u16 oem = 0;
    status = hw->phy.ops.read_reg_locked(hw, TAVO_YKH_OEM_BITS, &oem);
    if (status == TAVO_OK) {
        oem &= ~(TAVO_YKH_OEM_GBE_DISABLE | TAVO_YKH_OEM_LPLU);
        if (power & TAVO_YKH_PHY_CTRL_GBE_DISABLE)
            oem |= TAVO_YKH_OEM_GBE_DISABLE;
        if (power & TAVO_YKH_PHY_CTRL_D0_LPLU)
            oem |= TAVO_YKH_OEM_LPLU;
        if (hw->phy.ops.check_reset_block(hw) == TAVO_OK)
            oem |= TAVO_YKH_OEM_RESTART_AN;
        status = hw->phy.ops.write_reg_locked(hw, TAVO_YKH_OEM_BITS, oem);
    }
    hw->phy.ops.release(hw);
    return status;
}

s32 tavo_write_smbus_addr(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    // The address comes from the straps: straps that cannot be read would
    // mark address 0 valid.
    u32 straps = 0;
    if (!tavo_read_reg_checked(hw, TAVO_YKH_HW_STRAPS, &straps))
        return TAVO_E_CONFIG;
    u16 data = 0;
    s32 status = tavo_read_phy_reg_ekw_locked(hw, TAVO_YKH_SMBUS_ADDRESS, &data);
    if (status != TAVO_OK)
        return status;
    data &= 0xFF80; // keeps bits 7-15
    data |= (u16)((straps >> TAVO_YKH_HW_STRAPS_SMB_ADDR_SHIFT) & TAVO_YKH_HW_STRAPS_SMB_ADDR_MASK);
    data |= kSmbusValid | kSmbusPec;
    if (hw->phy.type == tavo_phy_zv17_c) {
        const u32 frequency = (straps >> TAVO_YKH_HW_STRAPS_SMB_FREQ_SHIFT) & TAVO_YKH_HW_STRAPS_SMB_FREQ_MASK;
        if (frequency == 0) {
            TAVO_DEBUGOUT("%s: Unsupported SMB frequency in PHY\n");
        } else {
            const u32 code = frequency - 1;
            data &= ~(kSmbusFreqLow | kSmbusFreqHigh);
            if (code & 1)
                data |= kSmbusFreqLow;
            if (code & 2)
                data |= kSmbusFreqHigh;
        }
    }
    return tavo_write_phy_reg_ekw_locked(hw, TAVO_YKH_SMBUS_ADDRESS, data);
}

s32 tavo_set_lplu_state_wkhlan(tavo_hw *hw, bool active)
{
    TAVO_DEBUGFUNC();
    u16 oem = 0;
    s32 status = tavo_read_phy_reg(hw, TAVO_YKH_OEM_BITS, &oem);
    if (status != TAVO_OK)
        return status;
    if (active)
        oem |= TAVO_YKH_OEM_LPLU;
    else
        oem &= ~TAVO_YKH_OEM_LPLU;
    if (hw->phy.ops.check_reset_block(hw) == TAVO_OK)
        oem |= TAVO_YKH_OEM_RESTART_AN;
    return tavo_write_phy_reg(hw, TAVO_YKH_OEM_BITS, oem);
}

s32 tavo_set_d0_lplu_state_ykh8lan(tavo_hw *hw, bool active)
{
    TAVO_DEBUGFUNC();
    if (hw->phy.type == tavo_phy_zfq)
        return TAVO_OK;
    u32 power = 0;
    if (!tavo_read_reg_checked(hw, TAVO_YKH_PHY_POWER_CONTROL, &power))
        return TAVO_E_CONFIG; // not written over a failed read
    if (active) {
        tavo_write_reg(hw, TAVO_YKH_PHY_POWER_CONTROL, power | TAVO_YKH_PHY_CTRL_D0_LPLU);
        if (hw->phy.type != tavo_phy_zgq_3)
            return TAVO_OK;
        if (hw->mac.type == tavo_ykh8lan)
            tavo_gig_downshift_workaround_ykh8lan(hw);
        return ApplySmartSpeed(hw, true);
    }
    tavo_write_reg(hw, TAVO_YKH_PHY_POWER_CONTROL, power & ~TAVO_YKH_PHY_CTRL_D0_LPLU);
    return hw->phy.type == tavo_phy_zgq_3 ? ApplySmartSpeed(hw, false) : TAVO_OK;
}

s32 tavo_set_d3_lplu_state_ykh8lan(tavo_hw *hw, bool active)
{
    TAVO_DEBUGFUNC();
    // A power control that cannot be read is not written over the failed
    // read; an advertisement that leaves it alone still answers 0.
    u32 power = 0;
    const bool read = tavo_read_reg_checked(hw, TAVO_YKH_PHY_POWER_CONTROL, &power) != 0;
    if (!active) {
        if (!read)
            return TAVO_E_CONFIG;
        tavo_write_reg(hw, TAVO_YKH_PHY_POWER_CONTROL, power & ~TAVO_YKH_PHY_CTRL_NOND0_LPLU);
        return hw->phy.type == tavo_phy_zgq_3 ? ApplySmartSpeed(hw, false) : TAVO_OK;
    }
    const u16 advertised = hw->phy.advertised_speeds;
    if (advertised != kAdvertiseAll && advertised != kAdvertiseNoGig && advertised != kAdvertise10)
        return TAVO_OK;
    if (!read)
        return TAVO_E_CONFIG;
    tavo_write_reg(hw, TAVO_YKH_PHY_POWER_CONTROL, power | TAVO_YKH_PHY_CTRL_NOND0_LPLU);
    if (hw->phy.type != tavo_phy_zgq_3)
        return TAVO_OK;
    if (hw->mac.type == tavo_ykh8lan)
        tavo_gig_downshift_workaround_ykh8lan(hw);
    return ApplySmartSpeed(hw, true);
}

void tavo_power_down_phy_copper_ykh8lan(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    const bool managed = hw->mac.ops.check_mng_mode && hw->mac.ops.check_mng_mode(hw);
    if (!managed && hw->phy.ops.check_reset_block(hw) == TAVO_OK)
        tavo_power_down_phy_copper(hw);
}
