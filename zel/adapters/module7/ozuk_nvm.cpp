// The NVM layer's start-up: the shadow-RAM size and the blank-NVM state
// from the flash status registers.
#include "ozuk_common.h"

s32 ozuk_init_nvm(hw_100g *hw)
{
    ozuk_debug(hw, 1, "%s\n", __func__);
    const u32 code = (ozuk_rd32(hw, 0xB6100) >> 5) & 7;
    // 512 << 7 words does not fit 16 bits: the size is held in 32.
    hw->nvm.sr_words = 512u << code;
    if (ozuk_rd32(hw, 0xB6108) & 0x40) {
        hw->nvm.blank_nvm_mode = 0;
        return OZUK_SUCCESS;
    }
    hw->nvm.blank_nvm_mode = 1;
    ozuk_debug(hw, 0x80, "NVM init error: unsupported blank mode.\n");
    return OZUK_ERR_NVM_BLANK_MODE;
}
