/* Ternary keys of the classification tables: each key bit is a pair of a
 * key-half bit and an inverse-half bit (don't care, never match, 0 or 1),
 * the profile TCAM entries of a block's shadow table and their allocation. */
#ifndef ZEL_MODULE7_OZUK_TCAM_KEY_H
#define ZEL_MODULE7_OZUK_TCAM_KEY_H

#include "ozuk_hw.h"

#define OZUK_TCAM_KEY_VAL_SZ 5u
#define OZUK_TCAM_KEY_SZ (2u * OZUK_TCAM_KEY_VAL_SZ)

/* One profile TCAM entry as the shadow table and the package hold it. */
struct __attribute__((packed)) ozuk_tcam_entry {
    u16 addr;
    u8 key[OZUK_TCAM_KEY_SZ];
    u8 prof_id;
};
static_assert(sizeof(ozuk_tcam_entry) == 13, "a profile TCAM entry is 13 bytes");

s32 ozuk_set_key(u8 *key, u16 size, const u8 *val, const u8 *upd, const u8 *dc, const u8 *nm, u16 off, u16 len);
s32 ozuk_tcam_write_entry(hw_100g *hw, u8 blk, u16 idx, u8 prof_id, u8 ptg, u16 vsig, const u8 *upd,
                          const u8 *dc, const u8 *nm);
s32 ozuk_alloc_tcam_ent(hw_100g *hw, u8 blk, u16 *tcam_idx);

#endif
