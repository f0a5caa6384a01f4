// The package locks and the update command: each update buffer goes to the
// firmware under the change lock, the last one marked.
#include "ozuk_ddp_update.h"

#include "ozuk_common.h"
#include "ozuk_osdep.h"

namespace {

constexpr u16 kUpdatePkg = 0x0C42;
constexpr u16 kFlagRd = 0x0400;
constexpr u32 kChangeLockTimeoutMs = 30000;
constexpr u32 kGlobalCfgLockTimeoutMs = 60000;

u32 Get32(const u8 *p)
{
    return (u32)p[0] | (u32)p[1] << 8 | (u32)p[2] << 16 | (u32)p[3] << 24;
}

} // namespace

s32 ozuk_acquire_change_lock(hw_100g *hw, u16 access)
{
    ozuk_debug(hw, OZUK_DEBUG_MASK, "%s\n", "ozuk_acquire_change_lock");
    return ozuk_acquire_res(hw, OZUK_CHANGE_LOCK_RES, access, kChangeLockTimeoutMs);
}

void ozuk_release_change_lock(hw_100g *hw)
{
    ozuk_debug(hw, OZUK_DEBUG_MASK, "%s\n", "ozuk_release_change_lock");
    ozuk_release_res(hw, OZUK_CHANGE_LOCK_RES);
}

s32 ozuk_acquire_global_cfg_lock(hw_100g *hw, u16 access)
{
    ozuk_debug(hw, OZUK_DEBUG_MASK, "%s\n", "ozuk_acquire_global_cfg_lock");
    const s32 status = ozuk_acquire_res(hw, OZUK_GLOBAL_CFG_LOCK_RES, access, kGlobalCfgLockTimeoutMs);
    if (status == OZUK_ERR_AQ_NO_WORK)
        ozuk_debug(hw, OZUK_DEBUG_MASK, "Global config lock: No work to do\n");
    return status;
}

void ozuk_release_global_cfg_lock(hw_100g *hw)
{
    ozuk_release_res(hw, OZUK_GLOBAL_CFG_LOCK_RES);
}

s32 ozuk_update_pkg(hw_100g *hw, u8 *bufs, u32 count)
{
    s32 status = ozuk_acquire_change_lock(hw, OZUK_RES_WRITE);
    if (status != OZUK_SUCCESS)
        return status;
    for (u32 i = 0; i < count; i++) {
        u8 *buf = bufs + (size_t)OZUK_PKG_BUF_SIZE * i;
        ozuk_debug(hw, OZUK_DEBUG_MASK, "%s\n", "ozuk_aq_update_pkg");
        ozuk_aq_desc desc;
        ozuk_fill_dflt_direct_cmd_desc(&desc, kUpdatePkg);
        desc.flags = (u16)(desc.flags | kFlagRd);
        if (i + 1 == count)
            ozuk_desc_bytes(&desc)[16] = 1;
        u32 length = (u32)buf[2] | (u32)buf[3] << 8;
        if (length > OZUK_PKG_BUF_SIZE)
            length = OZUK_PKG_BUF_SIZE;
        status = ozuk_aq_send_cmd(hw, &desc, buf, length, nullptr);
        if (status != OZUK_SUCCESS) {
            const bool reported = status == OZUK_ERR_AQ_ERROR;
            ozuk_debug(hw, OZUK_DEBUG_MASK, "Update pkg failed: err %d off %d inf %d\n", status,
                       reported ? (int)Get32(buf) : 0, reported ? (int)Get32(buf + 4) : 0);
            break;
        }
    }
    ozuk_release_change_lock(hw);
    return status;
}
