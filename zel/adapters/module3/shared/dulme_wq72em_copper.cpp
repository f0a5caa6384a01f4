// The external 10GBASE-T PHY of the embedded WQ72 variants: the lowest
// speed both ends share, low-power link-up at that speed when the NVM asks
// for it and wake-on-LAN or manageability needs the link, and the PHY's LEDs.
#include <initializer_list>

#include "../dulme_device_ids.h"
#include "dulme_api.h"
#include "dulme_osdep.h"
#include "dulme_wq72em_api.h"

namespace {

constexpr u32 kAn = 7, kFuse = 0x11158;
constexpr u16 kLplu = 0x8, kNoLcd = 0x40, kNoLcdLan1 = 0x100;

s32 PowerDown(dulme_hw *hw)
{
    return dulme_set_copper_phy_power(hw, false);
}

// Switches a PHY LED's manual-on bit in its control as read: a control that
// could not be read is not written (its link and activity modes would be
// lost).
void SetPhyLed(dulme_hw *hw, u32 index, bool on)
{
    u16 value = 0;
    if (hw->phy.ops.read_reg(hw, 0xC430 + index, 30, &value) != DULME_OK)
        return;
    (void)hw->phy.ops.write_reg(hw, 0xC430 + index, 30, on ? (u16)(value | 0x100) : (u16)(value & ~0x100));
}

} // namespace

s32 dulme_get_lcd_t_wq72em(dulme_hw *hw, u32 *speed)
{
    DULME_TRACE();
    *speed = 0; // unknown
    u16 partner = 0;
    const s32 status = hw->phy.ops.read_reg(hw, 0xE820, kAn, &partner);
    if (status != DULME_OK)
        return status;
    if (partner & 0x8000) {
        *speed = DULME_LINK_SPEED_1GB_FULL;
        return DULME_OK;
    }
    const u16 word = hw->phy.nvm_word_38;
    if ((word & kNoLcd) || (hw->bus.lan_id == 1 && (word & kNoLcdLan1)))
        return DULME_OK;
    *speed = DULME_LINK_SPEED_10GB_FULL;
    return DULME_OK;
}

s32 dulme_enter_lplu_t_wq72em(dulme_hw *hw)
{
    DULME_TRACE();
    // Later silicon does no low-power link-up; a fuse register that could not
    // be read tells no revision, and nothing is done over it.
    if (hw->mac.type == zel::dulme::kMacWq72EmX) {
        u32 fuse = 0;
        const s32 read = DULME_READ_REG_STATUS(hw, kFuse, &fuse);
        if (read != DULME_OK)
            return read;
        if (fuse & 0xC0)
            return DULME_OK;
    }
    if (dulme_check_reset_blocked(hw))
        return DULME_OK;
    bool up = false;
    s32 status = dulme_ext_phy_t_wq72em_get_link(hw, &up);
    if (status != DULME_OK)
        return status;
    status = dulme_read_eeprom(hw, 0x38, &hw->phy.nvm_word_38);
    if (status != DULME_OK)
        return status;
    if (!up || !(hw->phy.nvm_word_38 & kLplu) || !(hw->wol_enabled || dulme_mng_present(hw)))
        return PowerDown(hw);
    u32 lcd = 0;
    status = dulme_get_lcd_t_wq72em(hw, &lcd);
    if (status != DULME_OK)
        return status;
    if (!lcd)
        return PowerDown(hw);
    u16 vendor = 0;
    status = hw->phy.ops.read_reg(hw, 0xC800, kAn, &vendor);
    if (status != DULME_OK)
        return status;
    if (dulme_ext_phy_t_wq72em_get_link(hw, &up) != DULME_OK)
        return PowerDown(hw);
    const u16 at = vendor & 0x6;
    if ((lcd == DULME_LINK_SPEED_1GB_FULL && at == 4) || (lcd == DULME_LINK_SPEED_10GB_FULL && at == 6))
        return DULME_OK;
    u16 value = 0;
    for (u32 reg : {0xCC00u, 0x0020u, 0xC400u}) {
        status = hw->phy.ops.read_reg(hw, reg, kAn, &value);
        if (status != DULME_OK)
            return status;
    }
    const u32 advertised = hw->phy.autoneg_advertised;
    status = dulme_setup_link(hw, lcd, false);
    hw->phy.autoneg_advertised = advertised;
    return status;
}

s32 dulme_led_on_t_WQ72em(dulme_hw *hw, u32 index)
{
    DULME_TRACE();
    if (index > 2)
        return DULME_ERR_RANGE;
    SetPhyLed(hw, index, true);
    return dulme_led_on_generic(hw, index);
}

s32 dulme_led_off_t_WQ72em(dulme_hw *hw, u32 index)
{
    DULME_TRACE();
    if (index > 2)
        return DULME_ERR_RANGE;
    SetPhyLed(hw, index, false);
    return dulme_led_off_generic(hw, index);
}
