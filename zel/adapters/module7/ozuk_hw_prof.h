/* Hardware profiles of the classification blocks: records that map a
 * caller's profile cookie to a hardware profile ID (an extraction sequence
 * shared by identical sequences with a reference count) and its PTGs, the
 * change lists that collect pending table changes and their update buffer,
 * and the VSI groups: the profiles of a group with their profile TCAM
 * entries, regrouping a VSI when it gains or loses a profile. */
#ifndef ZEL_MODULE7_OZUK_HW_PROF_H
#define ZEL_MODULE7_OZUK_HW_PROF_H

#include "ozuk_hw.h"
#include "ozuk_osdep.h"

#define OZUK_MAX_PTG_PER_PROFILE 32u
#define OZUK_PTYPE_SET_BYTES 128u

struct ozuk_hw_profile {
    ozuk_list list;
    u64 cookie;
    uintptr_t context;
    u8 prof_id;
    u8 ptg_cnt;
    u8 ptg[OZUK_MAX_PTG_PER_PROFILE];
};

enum ozuk_change_kind {
    OZUK_CHG_PTG_ES = 1,
    OZUK_CHG_TCAM_ADD = 2,
    OZUK_CHG_VSIG_ADD = 3,
    OZUK_CHG_VSIG_REM = 4,
    OZUK_CHG_VSI_MOVE = 5,
};

struct ozuk_hw_change {
    ozuk_list list;
    u32 kind;
    u8 add_ptg;
    u8 add_tcam_idx;
    u8 add_prof;
    u16 ptype;
    u8 ptg;
    u8 prof_id;
    u16 vsi;
    u16 vsig;
    u16 orig_vsig;
    u16 tcam_idx;
};

struct ozuk_tcam_use {
    u16 tcam_idx;
    u8 ptg;
    u8 prof_id;
    u8 in_use;
};

struct ozuk_vsig_profile {
    ozuk_list list;
    u64 cookie;
    u8 prof_id;
    u8 tcam_count;
    ozuk_tcam_use tcam[OZUK_MAX_PTG_PER_PROFILE];
};

/* Hardware profiles and change lists. */
s32 ozuk_add_prof(hw_100g *hw, u8 blk, u64 cookie, const u8 *ptypes, const u32 *es);
ozuk_hw_profile *ozuk_search_prof_id(hw_100g *hw, u8 blk, u64 cookie);
ozuk_hw_profile *ozuk_get_prof_context(hw_100g *hw, u8 blk, u64 cookie, uintptr_t *context);
ozuk_hw_profile *ozuk_set_prof_context(hw_100g *hw, u8 blk, u64 cookie, uintptr_t context);
s32 ozuk_rem_prof(hw_100g *hw, u8 blk, u64 cookie);
void ozuk_free_prof_map(hw_100g *hw, u8 blk);
s32 ozuk_upd_prof_hw(hw_100g *hw, u8 blk, ozuk_list *changes);
s32 ozuk_flow_get_hw_prof(hw_100g *hw, u8 blk, u64 cookie, u8 *prof_id);

/* VSI groups and their profiles. */
s32 ozuk_add_prof_id_flow(hw_100g *hw, u8 blk, u16 vsi, u64 cookie);
s32 ozuk_rem_prof_id_flow(hw_100g *hw, u8 blk, u16 vsi, u64 cookie);
s32 ozuk_add_flow(hw_100g *hw, u8 blk, const u16 *vsis, u8 count, u64 cookie);
s32 ozuk_rem_flow(hw_100g *hw, u8 blk, const u16 *vsis, u8 count, u64 cookie);
s32 ozuk_add_vsi_flow(hw_100g *hw, u8 blk, u16 vsi, u16 vsig);
s32 ozuk_find_dup_props_vsig(hw_100g *hw, u8 blk, ozuk_list *profiles, u16 *vsig);
s32 ozuk_move_vsi(hw_100g *hw, u8 blk, u16 vsi, u16 vsig, ozuk_list *changes);
s32 ozuk_get_profs_vsig(hw_100g *hw, u8 blk, u16 vsig, ozuk_list *list);
s32 ozuk_add_prof_id_vsig(hw_100g *hw, u8 blk, u16 vsig, u64 cookie, ozuk_list *changes);
s32 ozuk_create_vsig_from_lst(hw_100g *hw, u8 blk, u16 vsi, ozuk_list *profiles, ozuk_list *changes, u16 *vsig);
s32 ozuk_rem_vsig(hw_100g *hw, u8 blk, u16 vsig, ozuk_list *changes);
s32 ozuk_rem_prof_id_vsig(hw_100g *hw, u8 blk, u16 vsig, u64 cookie, ozuk_list *changes);
s32 ozuk_rem_prof_id(hw_100g *hw, u8 blk, ozuk_vsig_profile *profile);
s32 ozuk_prof_tcam_ena_dis(hw_100g *hw, u8 blk, bool enable, u16 vsig, ozuk_tcam_use *use, ozuk_list *changes);
s32 ozuk_adj_prof_priorities(hw_100g *hw, u8 blk, u16 vsig, ozuk_list *changes);

#endif
