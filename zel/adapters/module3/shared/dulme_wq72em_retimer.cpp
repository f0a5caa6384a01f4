// The OR4227 retimer of the WQ72EM_x SFP board: its registers through the
// link operations (the combined I2C protocol at the link device's address),
// the port expander whose pin resets it, the reset with the fuse and EEPROM
// load checks, and the scratch-register hand-shake between the two LAN
// functions that decides which of them resets the shared retimer.
#include "dulme_api.h"
#include "dulme_osdep.h"
#include "dulme_wq72em_api.h"

namespace {

constexpr u16 kScratch = 0x0002, kFuseLoad = 0x0181, kEepromStatus = 0x5001;
constexpr u16 kResetPending = 0x1357, kResetComplete = 0x5AA5;
constexpr u8 kExpander = 0xE0, kOutput = 1, kConfig = 3, kResetPin = 0x2;
constexpr int kDulmeWq72emRetimerAttempts = 15;

s32 ModifyPe(dulme_hw *hw, u8 reg, u8 clear, u8 set)
{
    u8 value = 0;
    const s32 status = dulme_read_pe(hw, reg, &value);
    if (status != DULME_OK)
        return status;
    return dulme_write_pe(hw, reg, (u8)((value & ~clear) | set));
}

s32 Take(dulme_hw *hw)
{
    const s32 status = dulme_acquire_swfw_semaphore(hw, hw->phy.phy_semaphore_mask);
    if (status != DULME_OK)
        DULME_DEBUG("%s: semaphore failed with %d\n", (int)status);
    return status;
}

void Give(dulme_hw *hw)
{
    dulme_release_swfw_semaphore(hw, hw->phy.phy_semaphore_mask);
}

} // namespace

s32 dulme_read_i2c_combined_generic(dulme_hw *hw, u8 address, u16 reg, u16 *value)
{
    return dulme_read_i2c_combined_generic_int(hw, address, reg, value, true);
}

s32 dulme_read_i2c_combined_generic_unlocked(dulme_hw *hw, u8 address, u16 reg, u16 *value)
{
    return dulme_read_i2c_combined_generic_int(hw, address, reg, value, false);
}

s32 dulme_write_i2c_combined_generic(dulme_hw *hw, u8 address, u16 reg, u16 value)
{
    return dulme_write_i2c_combined_generic_int(hw, address, reg, value, true);
}

s32 dulme_write_i2c_combined_generic_unlocked(dulme_hw *hw, u8 address, u16 reg, u16 value)
{
    return dulme_write_i2c_combined_generic_int(hw, address, reg, value, false);
}

s32 dulme_read_cs4227(dulme_hw *hw, u16 reg, u16 *value)
{
    return dulme_read_link_unlocked(hw, hw->link.addr, reg, value);
}

s32 dulme_write_cs4227(dulme_hw *hw, u16 reg, u16 value)
{
    return dulme_write_link_unlocked(hw, hw->link.addr, reg, value);
}

s32 dulme_read_pe(dulme_hw *hw, u8 reg, u8 *value)
{
    const s32 status = dulme_read_i2c_byte_unlocked(hw, reg, kExpander, value);
    if (status != DULME_OK)
        DULME_DEBUG("%s: port expander access failed with %d\n\n", (int)status);
    return status;
}

s32 dulme_write_pe(dulme_hw *hw, u8 reg, u8 value)
{
    const s32 status = dulme_write_i2c_byte_unlocked(hw, reg, kExpander, value);
    if (status != DULME_OK)
        DULME_DEBUG("%s: port expander access failed with %d\n\n", (int)status);
    return status;
}

s32 dulme_reset_cs4227(dulme_hw *hw)
{
    DULME_TRACE();
    s32 status = ModifyPe(hw, kOutput, 0, kResetPin);
    if (status == DULME_OK)
        status = ModifyPe(hw, kConfig, kResetPin, 0);
    if (status == DULME_OK)
        status = ModifyPe(hw, kOutput, kResetPin, 0);
    if (status != DULME_OK)
        return status;
    ZelDelayMicroseconds(500);
    if ((status = ModifyPe(hw, kOutput, 0, kResetPin)) != DULME_OK)
        return status;
    ZelDelayMilliseconds(450);
    bool loaded = false;
    for (int i = 0; i < kDulmeWq72emRetimerAttempts && !loaded; i++) {
        u16 value = 0;
        status = dulme_read_cs4227(hw, kFuseLoad, &value);
        loaded = status == DULME_OK && value == 1;
        if (!loaded)
            ZelDelayMilliseconds(30);
    }
    if (!loaded) {
        DULME_DEBUG("%s: OR4227 reset did not complete.\n");
        return DULME_ERR_PHY;
    }
    u16 eeprom = 0;
    status = dulme_read_cs4227(hw, kEepromStatus, &eeprom);
    if (status != DULME_OK || !(eeprom & 0x1)) {
        DULME_DEBUG("%s: OR4227 EEPROM did not load successfully.\n");
        return DULME_ERR_PHY;
    }
    return DULME_OK;
}

void dulme_check_cs4227(dulme_hw *hw)
{
    DULME_TRACE();
    bool held = false;
    for (int i = 0; i < kDulmeWq72emRetimerAttempts; i++) {
        if (Take(hw) != DULME_OK) {
            ZelDelayMilliseconds(30);
            continue;
        }
        u16 scratch = 0;
        const s32 status = dulme_read_cs4227(hw, kScratch, &scratch);
        if (status == DULME_OK && scratch == kResetComplete) {
            Give(hw);
            ZelDelayMilliseconds(hw->eeprom.semaphore_delay);
            return;
        }
        if (status != DULME_OK || scratch != kResetPending) {
            held = true; // reset it, still holding the semaphore
            break;
        }
        // The other function is resetting it: look again later.
        Give(hw);
        ZelDelayMilliseconds(30);
    }
    if (!held && Take(hw) != DULME_OK)
        return;
    const s32 status = dulme_reset_cs4227(hw);
    if (status != DULME_OK) {
        DULME_DEBUG("%s: OR4227 reset failed: %d\n", (int)status);
    } else {
        (void)dulme_write_cs4227(hw, kScratch, kResetPending);
        Give(hw);
        ZelDelayMilliseconds(10);
        if (Take(hw) != DULME_OK)
            return;
        (void)dulme_write_cs4227(hw, kScratch, kResetComplete);
    }
    Give(hw);
    ZelDelayMilliseconds(hw->eeprom.semaphore_delay);
}
