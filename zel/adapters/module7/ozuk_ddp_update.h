/* The firmware's package locks (change lock, global configuration lock) and
 * the sending of update buffers that change the firmware's tables. */
#ifndef ZEL_MODULE7_OZUK_DDP_UPDATE_H
#define ZEL_MODULE7_OZUK_DDP_UPDATE_H

#include "ozuk_common.h"
#include "ozuk_ddp_pkg.h"

#define OZUK_CHANGE_LOCK_RES 3u
#define OZUK_GLOBAL_CFG_LOCK_RES 4u
#define OZUK_RES_READ 1u
#define OZUK_RES_WRITE 2u

s32 ozuk_acquire_change_lock(hw_100g *hw, u16 access);
void ozuk_release_change_lock(hw_100g *hw);
s32 ozuk_acquire_global_cfg_lock(hw_100g *hw, u16 access);
void ozuk_release_global_cfg_lock(hw_100g *hw);
/* Sends count buffers, OZUK_PKG_BUF_SIZE bytes apart, under the change lock. */
s32 ozuk_update_pkg(hw_100g *hw, u8 *bufs, u32 count);
/* Reads the firmware's package list and records the active package. */
s32 ozuk_get_pkg_info(hw_100g *hw);
/* Whether the package fits the active package the adapter reports: the same
 * major version and at least the minor version of the package's device
 * segment (found into *seg); -12 without that segment, -20 when it does not
 * fit. */
#define OZUK_ERR_FW_DDP_MISMATCH (-20)
s32 ozuk_chk_pkg_compat(hw_100g *hw, u8 *pkg_hdr, u8 **seg);
s32 ozuk_aq_upload_section(hw_100g *hw, void *buf, u16 length, ozuk_send_details *details);

#endif
