// The NL PHY's reset: the PHY XS reset bit, then the module's init sequence
// from the adapter EEPROM (delays, runs of PHY register writes, list
// controls).
#include "dulme_api.h"
#include "dulme_osdep.h"

namespace {

constexpr u32 kDulmePhyNlPhyXs = 4, kDulmePhyNlPma = 1, kDulmePhyNlResetPolls = 100, kDulmePhyNlResetWaitMs = 10;
constexpr u16 kDelay = 0x0, kData = 0x1, kControl = 0xF, kEndOfList = 0xFFF, kStartOfList = 0x000;

bool ReadWord(dulme_hw *hw, u16 at, u16 *word)
{
    if (dulme_read_eeprom(hw, at, word) == DULME_OK)
        return true;
    DULME_DEBUG("%s: eeprom read at offset %d failed\n", (int)at);
    return false;
}

} // namespace

s32 dulme_reset_phy_nl(dulme_hw *hw)
{
    DULME_TRACE();
    if (dulme_check_reset_blocked(hw))
        return DULME_OK;
    // A PHY access that failed ends the reset with its status: a reset not
    // written, or a poll not read, would pass for a reset done, and a
    // sequence word not written for a PHY set up.
    u16 control = 0;
    s32 status = hw->phy.ops.read_reg(hw, 0, kDulmePhyNlPhyXs, &control);
    if (status == DULME_OK)
        status = hw->phy.ops.write_reg(hw, 0, kDulmePhyNlPhyXs, (u16)(control | 0x8000));
    for (u32 i = 0; status == DULME_OK && i < kDulmePhyNlResetPolls; i++) {
        status = hw->phy.ops.read_reg(hw, 0, kDulmePhyNlPhyXs, &control);
        if (status != DULME_OK || !(control & 0x8000))
            break;
        ZelDelayMilliseconds(kDulmePhyNlResetWaitMs);
    }
    if (status != DULME_OK) {
        DULME_DEBUG("%s: PHY reset access failed\n");
        return status;
    }
    if (control & 0x8000) {
        DULME_DEBUG("%s: PHY reset did not complete.\n");
        return DULME_ERR_PHY;
    }
    u16 list = 0, at = 0;
    status = dulme_get_sfp_init_sequence_offsets(hw, &list, &at);
    if (status != DULME_OK)
        return status;
    at++; // past the sequence's length word
    for (;;) {
        u16 entry = 0;
        if (!ReadWord(hw, at++, &entry))
            return DULME_ERR_PHY;
        const u16 code = entry >> 12, value = entry & 0xFFF;
        switch (code) {
        case kDelay:
            DULME_DEBUG("%s: DELAY: %d MS\n", (int)value);
            ZelDelayMilliseconds(value);
            break;
        case kData: {
            DULME_DEBUG("%s: DATA:\n");
            u16 reg = 0;
            if (!ReadWord(hw, at++, &reg))
                return DULME_ERR_PHY;
            for (u16 i = 0; i < value; i++, reg++) {
                u16 word = 0;
                if (!ReadWord(hw, at++, &word))
                    return DULME_ERR_PHY;
                status = hw->phy.ops.write_reg(hw, reg, kDulmePhyNlPma, word);
                if (status != DULME_OK) {
                    DULME_DEBUG("%s: Write of %4.4x to %4.4x failed\n", word, reg);
                    return status;
                }
                DULME_DEBUG("%s: Wrote %4.4x to %4.4x\n", word, reg);
            }
            break;
        }
        case kControl:
            DULME_DEBUG("%s: CONTROL:\n");
            if (value == kEndOfList) {
                DULME_DEBUG("%s: EOL\n");
                return DULME_OK;
            }
            if (value != kStartOfList) {
                DULME_DEBUG("%s: Bad control value\n");
                return DULME_ERR_PHY;
            }
            DULME_DEBUG("%s: SOL\n");
            break;
        default:
            DULME_DEBUG("%s: Bad control type\n");
            return DULME_ERR_PHY;
        }
    }
}
