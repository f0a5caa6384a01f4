/* Loading a DDP package: checks, the download of the ozuk segment's buffers
 * under the global configuration lock, the package list, and the adoption of
 * the image (the tunnel table, the segment and the package registers). */
#ifndef ZEL_MODULE7_OZUK_DDP_LOAD_H
#define ZEL_MODULE7_OZUK_DDP_LOAD_H

#include "ozuk_hw.h"

#define OZUK_PKG_LOADED_STATUS 13u

/* Loads the caller's image, which the caller keeps. */
s32 ozuk_init_pkg(hw_100g *hw, u8 *image, u32 length);
/* Loads a copy of the image, kept as the adopted package on success. */
s32 ozuk_copy_and_init_pkg(hw_100g *hw, const u8 *image, u32 length);

#endif
