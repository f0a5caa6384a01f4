/* The design the JQ40/JQ41 and JQ63 families share (flash or oNVM behind a
 * shadow RAM, chunked access under the software/firmware semaphore, the
 * two-level hardware semaphore, the flash commit, LED default, configuration
 * done and the PLL workaround of the flash-less parts), parameterised by the
 * family's own routines and message forms. Internal to the two families. */
#ifndef TAVO_JQ40_SHARED_H
#define TAVO_JQ40_SHARED_H

#include "tavo_zv15.h"

namespace tavo_jq {

/* What differs between the two families. */
struct Family {
    s32 (*acquire_nvm)(tavo_hw *hw);
    void (*release_nvm)(tavo_hw *hw);
    s32 (*acquire_sync)(tavo_hw *hw, u16 mask);
    void (*release_sync)(tavo_hw *hw, u16 mask);
    s32 (*get_hw_semaphore)(tavo_hw *hw);
    s32 (*read_srrd)(tavo_hw *hw, u16 offset, u16 words, u16 *data);
    s32 (*write_srwr)(tavo_hw *hw, u16 offset, u16 words, u16 *data);
    s32 (*update)(tavo_hw *hw);
    s32 (*validate)(tavo_hw *hw);
    s32 (*valid_led_default)(tavo_hw *hw, u16 *data);
    s32 (*read_onvm)(tavo_hw *hw, u16 offset, u16 words, u16 *data);
    s32 (*read_onvm_word)(tavo_hw *hw, u8 address, u16 *data);
    s32 (*update_flash)(tavo_hw *hw);
    bool split_messages; /* long messages go out as two lines */
};

s32 InitNvmParams(tavo_hw *hw, const Family &family);
s32 ChunkedRead(tavo_hw *hw, u16 offset, u16 words, u16 *data, const Family &family);
s32 ChunkedWrite(tavo_hw *hw, u16 offset, u16 words, u16 *data, const Family &family);
s32 ShadowRamWrite(tavo_hw *hw, u16 offset, u16 words, const u16 *data, const char *routine);
s32 UpdateChecksum(tavo_hw *hw, const Family &family, const char *routine);
s32 ValidateChecksum(tavo_hw *hw, const Family &family);
s32 PollFlashUpdateDone(tavo_hw *hw);
s32 CommitThroughEecd(tavo_hw *hw, const char *routine);
s32 GetHwSemaphore(tavo_hw *hw, bool split_messages, const char *routine);
/* The software/firmware semaphore over a hardware semaphore of the caller's,
 * tried `attempts` times 5 ms apart. */
constexpr u32 kSyncAttempts = 200;
s32 AcquireSyncWith(tavo_hw *hw, u16 mask, s32 (*get_hw_semaphore)(tavo_hw *), const char *routine,
                    u32 attempts = kSyncAttempts);
s32 ReleaseSyncWith(tavo_hw *hw, u16 mask, s32 (*get_hw_semaphore)(tavo_hw *), const char *routine);
s32 AcquireSync(tavo_hw *hw, u16 mask, const Family &family, const char *routine);
void ReleaseSync(tavo_hw *hw, u16 mask, const Family &family, const char *routine);
s32 LedDefault(tavo_hw *hw, u16 *data);
s32 CfgDone(tavo_hw *hw, const char *routine);
s32 PllWorkaround(tavo_hw *hw, const Family &family);

} // namespace tavo_jq

#endif
