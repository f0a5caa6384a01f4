// The package locks and the update command: each update buffer goes to the
// firmware under the change lock, the last one marked.
#include "ozuk_ddp_update.h"

#include <string.h>

#include "ozuk_ddp_pkg.h"
#include "ozuk_osdep.h"

namespace {

constexpr u16 kUploadSection = 0x0C41, kUpdatePkg = 0x0C42, kGetPkgInfoList = 0x0C43;
constexpr u32 kPkgInfoSize = 164, kPkgEntrySize = 40, kPkgEntriesMax = 4;
constexpr u16 kOzukDdpUpdateFlagRd = 0x0400;
constexpr u32 kChangeLockTimeoutMs = 30000;
constexpr u32 kGlobalCfgLockTimeoutMs = 60000;

u32 OzukDdpUpdateGet32(const u8 *p)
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
        desc.flags = (u16)(desc.flags | kOzukDdpUpdateFlagRd);
        if (i + 1 == count)
            ozuk_desc_bytes(&desc)[16] = 1;
        u32 length = (u32)buf[2] | (u32)buf[3] << 8;
        if (length > OZUK_PKG_BUF_SIZE)
            length = OZUK_PKG_BUF_SIZE;
        status = ozuk_aq_send_cmd(hw, &desc, buf, length, nullptr);
        if (status != OZUK_SUCCESS) {
            const bool reported = status == OZUK_ERR_AQ_ERROR;
            ozuk_debug(hw, OZUK_DEBUG_MASK, "Update pkg failed: err %d off %d inf %d\n", status,
                       reported ? (int)OzukDdpUpdateGet32(buf) : 0, reported ? (int)OzukDdpUpdateGet32(buf + 4) : 0);
            break;
        }
    }
    ozuk_release_change_lock(hw);
    return status;
}

s32 ozuk_chk_pkg_compat(hw_100g *hw, u8 *pkg_hdr, u8 **seg)
{
    if (!pkg_hdr || !seg)
        return OZUK_ERR_PARAM;
    // The device segment: type 16, its version after the type word.
    *seg = ozuk_find_seg_in_pkg(hw, OZUK_SEG_TYPE_OZUK, pkg_hdr);
    if (!*seg) {
        ozuk_debug(hw, OZUK_DEBUG_MASK, "no ozuk segment in package.\n");
        return OZUK_ERR_CFG;
    }
    const u8 *seg_version = *seg + 4;
    u8 *list = static_cast<u8 *>(ozuk_calloc(hw, 1, kPkgInfoSize));
    if (!list)
        return OZUK_ERR_NO_MEMORY;
    ozuk_aq_desc desc;
    ozuk_fill_dflt_direct_cmd_desc(&desc, kGetPkgInfoList);
    s32 status = ozuk_aq_send_cmd(hw, &desc, list, kPkgInfoSize, nullptr);
    if (status == OZUK_SUCCESS) {
        const u32 count = OzukDdpUpdateGet32(list);
        for (u32 i = 0; i < count && i < kPkgEntriesMax; i++) {
            const u8 *entry = list + 4 + kPkgEntrySize * i;
            if (!entry[37]) // not the active package
                continue;
            if (entry[0] != seg_version[0] || entry[1] < seg_version[1]) {
                ozuk_debug(hw, OZUK_DEBUG_MASK, "OS package is not compatible with NVM.\n");
                status = OZUK_ERR_FW_DDP_MISMATCH;
            }
            break;
        }
    }
    ozuk_free(hw, list);
    return status;
}

s32 ozuk_get_pkg_info(hw_100g *hw)
{
    ozuk_debug(hw, OZUK_DEBUG_MASK, "%s\n", "ozuk_get_pkg_info");
    u8 *list = static_cast<u8 *>(ozuk_calloc(hw, 1, kPkgInfoSize));
    if (!list)
        return OZUK_ERR_NO_MEMORY;
    ozuk_debug(hw, OZUK_DEBUG_MASK, "%s\n", "ozuk_aq_get_pkg_info_list");
    ozuk_aq_desc desc;
    ozuk_fill_dflt_direct_cmd_desc(&desc, kGetPkgInfoList);
    const s32 status = ozuk_aq_send_cmd(hw, &desc, list, kPkgInfoSize, nullptr);
    if (status == OZUK_SUCCESS) {
        const u32 count = OzukDdpUpdateGet32(list);
        for (u32 i = 0; i < count && i < kPkgEntriesMax; i++) {
            const u8 *entry = list + 4 + kPkgEntrySize * i;
            const u8 *ver = entry;
            char name[33] = {};
            memcpy(name, entry + 4, 32);
            const u8 in_nvm = entry[36], active = entry[37], active_at_boot = entry[38], modified = entry[39];
            char flags[5] = {};
            int n = 0;
            if (active)
                flags[n++] = 'A';
            if (active_at_boot)
                flags[n++] = 'B';
            if (modified)
                flags[n++] = 'M';
            if (in_nvm)
                flags[n++] = 'N';
            if (active) {
                memcpy(hw->loaded_version, ver, 4);
                memcpy(hw->loaded_name, entry + 4, 32);
                hw->loaded_from_nvm = in_nvm;
            }
            ozuk_debug(hw, OZUK_DEBUG_MASK, "Pkg[%d]: %d.%d.%d.%d,%s,%s\n", (int)i, ver[0], ver[1], ver[2], ver[3],
                       name, flags);
        }
    }
    ozuk_free(hw, list);
    return status;
}

s32 ozuk_aq_upload_section(hw_100g *hw, void *buf, u16 length, ozuk_send_details *details)
{
    ozuk_debug(hw, OZUK_DEBUG_MASK, "%s\n", "ozuk_aq_upload_section");
    ozuk_aq_desc desc;
    ozuk_fill_dflt_direct_cmd_desc(&desc, kUploadSection);
    desc.flags = (u16)(desc.flags | kOzukDdpUpdateFlagRd);
    return ozuk_aq_send_cmd(hw, &desc, buf, length, details);
}
