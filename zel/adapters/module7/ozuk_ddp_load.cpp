// The package load: verification, the metadata and ozuk segments recorded,
// the buffers sent in order (the last one marked, a metadata-first buffer
// ending the download), the package list read and the package adopted with
// the classification tables filled from it.
#include "ozuk_ddp_load.h"

#include <string.h>

#include "ozuk_common.h"
#include "ozuk_ddp_pkg.h"
#include "ozuk_ddp_update.h"
#include "ozuk_flex_tables.h"
#include "ozuk_osdep.h"
#include "ozuk_tunnel.h"

namespace {

constexpr u16 kDownloadPkg = 0x0C40;
constexpr u16 kFlagRd = 0x0400;
constexpr u32 kPkgRegA = 0x0020F0FC, kPkgRegB = 0x0020F108;

u32 Get32(const u8 *p)
{
    return (u32)p[0] | (u32)p[1] << 8 | (u32)p[2] << 16 | (u32)p[3] << 24;
}

// The type of a buffer's first section, 0 when it has none.
u32 FirstSectionType(const u8 *buf)
{
    return (buf[0] | buf[1] << 8) ? Get32(buf + 4) : 0;
}

// Keeps a segment's version and its 32-byte name (a name of 32 characters
// has no NUL) and logs them.
void Record(hw_100g *hw, const char *what, const u8 *version, const u8 *name, u8 *version_out, char *name_out)
{
    memcpy(version_out, version, 4);
    memcpy(name_out, name, 32);
    char shown[33] = {};
    memcpy(shown, name, 32);
    ozuk_debug(hw, OZUK_DEBUG_MASK, "%s: %d.%d.%d.%d, %s\n", what, version[0], version[1], version[2], version[3],
               shown);
}

s32 Failed(hw_100g *hw, s32 status)
{
    ozuk_debug(hw, OZUK_DEBUG_MASK, "package load failed, %d\n", status);
    return status;
}

s32 Download(hw_100g *hw, u8 *seg)
{
    ozuk_debug(hw, OZUK_DEBUG_MASK, "%s\n", "ozuk_download_pkg");
    const u8 *ver = seg + 4;
    char name[33] = {};
    memcpy(name, seg + 12, 32);
    ozuk_debug(hw, OZUK_DEBUG_MASK, "Segment version: %d.%d.%d.%d\n", ver[0], ver[1], ver[2], ver[3]);
    ozuk_debug(hw, OZUK_DEBUG_MASK, "Seg: type 0x%X, size %d, name %s\n", Get32(seg), (int)Get32(seg + 8), name);
    u8 *table = ozuk_find_buf_table(seg);
    const u32 count = Get32(table);
    ozuk_debug(hw, OZUK_DEBUG_MASK, "Seg buf count: %d\n", (int)count);
    if (!count)
        return Failed(hw, OZUK_ERR_PARAM);
    u8 *bufs = table + 4;
    if (FirstSectionType(bufs) & 0x80000000u)
        return OZUK_SUCCESS; // metadata only: nothing to download
    hw->download_status = 0;
    s32 status = ozuk_acquire_global_cfg_lock(hw, OZUK_RES_WRITE);
    if (status == OZUK_ERR_AQ_NO_WORK) {
        hw->download_status = OZUK_PKG_LOADED_STATUS;
        ozuk_debug(hw, OZUK_DEBUG_MASK, "package previously loaded - no work.\n");
        return Failed(hw, status);
    }
    if (status != OZUK_SUCCESS) {
        hw->download_status = hw->cq[OZUK_CQ_ADMIN].sq_last_retval;
        return Failed(hw, status);
    }
    for (u32 i = 0; i < count; i++) {
        u8 *buf = bufs + (size_t)OZUK_PKG_BUF_SIZE * i;
        const bool last =
            i + 1 == count || (FirstSectionType(buf + OZUK_PKG_BUF_SIZE) & 0x80000000u) != 0;
        ozuk_debug(hw, OZUK_DEBUG_MASK, "%s\n", "ozuk_aq_download_pkg");
        ozuk_aq_desc desc;
        ozuk_fill_dflt_direct_cmd_desc(&desc, kDownloadPkg);
        desc.flags = (u16)(desc.flags | kFlagRd);
        if (last)
            ozuk_desc_bytes(&desc)[16] = 1;
        // The firmware reports a fault into the buffer's first 8 bytes: a
        // copy is sent so that the package image stays unchanged.
        u8 sent[OZUK_PKG_BUF_SIZE];
        memcpy(sent, buf, sizeof(sent));
        status = ozuk_aq_send_cmd(hw, &desc, sent, OZUK_PKG_BUF_SIZE, nullptr);
        hw->download_status = hw->cq[OZUK_CQ_ADMIN].sq_last_retval;
        if (status != OZUK_SUCCESS) {
            const bool reported = status == OZUK_ERR_AQ_ERROR;
            ozuk_debug(hw, OZUK_DEBUG_MASK, "Pkg download failed: err %d off %d inf %d\n", status,
                       reported ? (int)Get32(sent) : 0, reported ? (int)Get32(sent + 4) : 0);
            ozuk_release_global_cfg_lock(hw);
            if (status == OZUK_ERR_AQ_NO_WORK)
                ozuk_debug(hw, OZUK_DEBUG_MASK, "package previously loaded - no work.\n");
            return Failed(hw, status);
        }
        if (last)
            break;
    }
    ozuk_release_global_cfg_lock(hw);
    return OZUK_SUCCESS;
}

} // namespace

s32 ozuk_init_pkg(hw_100g *hw, u8 *image, u32 length)
{
    if (!image || !length)
        return OZUK_ERR_PARAM;
    s32 status = ozuk_verify_pkg(image, length);
    if (status != OZUK_SUCCESS) {
        ozuk_debug(hw, OZUK_DEBUG_MASK, "failed to verify pkg (err: %d)\n", status);
        return status;
    }
    ozuk_debug(hw, OZUK_DEBUG_MASK, "%s\n", "ozuk_init_pkg_info");
    u8 *meta = ozuk_find_seg_in_pkg(hw, OZUK_SEG_TYPE_METADATA, image);
    if (!meta) {
        ozuk_debug(hw, OZUK_DEBUG_MASK, "Did not find metadata segment in driver package\n");
        return OZUK_ERR_CFG;
    }
    Record(hw, "Pkg", meta + 44, meta + 52, hw->meta_version, hw->meta_name);
    u8 *seg = ozuk_find_seg_in_pkg(hw, OZUK_SEG_TYPE_OZUK, image);
    if (!seg) {
        ozuk_debug(hw, OZUK_DEBUG_MASK, "Did not find ozuk segment in driver package\n");
        return OZUK_ERR_CFG;
    }
    Record(hw, "Ozuk Pkg", seg + 4, seg + 12, hw->seg_version, hw->seg_name);
    ozuk_init_pkg_hints(hw, seg);
    status = Download(hw, seg);
    if (status != OZUK_SUCCESS)
        return status;
    status = ozuk_get_pkg_info(hw);
    if (status != OZUK_SUCCESS)
        return Failed(hw, status);
    hw->seg = seg;
    ozuk_wr32(hw, kPkgRegA, 0xFFFFFFFFu);
    ozuk_wr32(hw, kPkgRegB, 0x0000FFFFu);
    ozuk_fill_blk_tbls(hw);
    return OZUK_SUCCESS;
}

s32 ozuk_copy_and_init_pkg(hw_100g *hw, const u8 *image, u32 length)
{
    if (!image || !length)
        return OZUK_ERR_PARAM;
    u8 *copy = static_cast<u8 *>(ozuk_calloc(hw, 1, length));
    if (!copy)
        return OZUK_ERR_NO_MEMORY;
    memcpy(copy, image, length);
    const s32 status = ozuk_init_pkg(hw, copy, length);
    if (status != OZUK_SUCCESS) {
        // The tunnel table was built from the copy: it goes with it (back to
        // the package adopted before, if any).
        ozuk_init_pkg_hints(hw, hw->seg);
        ozuk_free(hw, copy);
        return status;
    }
    ozuk_free(hw, hw->pkg_image); // a package adopted before
    hw->pkg_image = copy;
    hw->pkg_image_size = length;
    return OZUK_SUCCESS;
}
