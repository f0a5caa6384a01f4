// The 8-bit analog registers behind a MAC's analog control register, as the
// ZV58 and ZV59 reach them: a read command (bit 16 with the register in bits
// 15:8), a flush and 10 us, then the byte in bits 7:0; a write puts the
// register and the byte in one word.
#include "dulme_api.h"
#include "dulme_osdep.h"

// A read command that did not land, or an analog control register that could
// not be read back, is no analog byte: the access ends with that status and
// the byte is left as it was. A write that did not land answers its status.
s32 dulme_read_analog_reg8_through(dulme_hw *hw, u32 control, const char *operation, u32 reg, u8 *value)
{
    s32 status = DULME_WRITE_REG_STATUS(hw, control, 0x10000 | reg << 8);
    if (status != DULME_OK) {
        ZelMaskedDebugPrint(DULME_DEBUG_SHARED, "%s: analog read command failed\n", operation);
        return status;
    }
    DULME_WRITE_FLUSH(hw);
    ZelDelayMicroseconds(10);
    u32 data = 0;
    status = DULME_READ_REG_STATUS(hw, control, &data);
    if (status != DULME_OK) {
        ZelMaskedDebugPrint(DULME_DEBUG_SHARED, "%s: analog control register read failed\n", operation);
        return status;
    }
    *value = (u8)data;
    return DULME_OK;
}

s32 dulme_write_analog_reg8_through(dulme_hw *hw, u32 control, const char *operation, u32 reg, u8 value)
{
    const s32 status = DULME_WRITE_REG_STATUS(hw, control, reg << 8 | value);
    if (status != DULME_OK) {
        ZelMaskedDebugPrint(DULME_DEBUG_SHARED, "%s: analog write failed\n", operation);
        return status;
    }
    DULME_WRITE_FLUSH(hw);
    ZelDelayMicroseconds(10);
    return DULME_OK;
}
