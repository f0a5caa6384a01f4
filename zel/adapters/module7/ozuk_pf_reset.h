/* The reset requests both the 100-gigabit shared code and the simulator
 * model's reduced copy of it run: the core, global or EMP trigger, and the
 * PF reset with its global-reset and NVM-loaded states and its request bit
 * written and polled until it clears, every register access with its
 * answer. Each copy gives its own poll pace and its own wait for a global
 * reset that is still running. */
#ifndef ZEL_MODULE7_OZUK_PF_RESET_H
#define ZEL_MODULE7_OZUK_PF_RESET_H

#include <functional>

#include "zel_types.h"

struct OzukPfResetPace {
    u32 poll_ms;   /* wait between two polls of the request bit */
    u32 polls;     /* most polls */
    u64 limit_ms;  /* clock bound of the polls */
};

/* 0 once the request bit clears; -9 when a register cannot be read or
 * written, or the bit stays set. While a global reset runs or the NVM is
 * not loaded, nothing is requested: the copy's wait decides. */
s32 ozuk_pf_reset_run(void *adapter, const OzukPfResetPace &pace, const std::function<s32()> &wait_for_global);

/* Sets `bits` in the reset trigger register (read, then written): 0, or -9
 * when the read or the write does not reach the device. */
s32 ozuk_trigger_reset(void *adapter, u32 bits);

#endif
