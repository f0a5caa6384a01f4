/* The classification blocks' shadow tables as databases: the packet-type
 * groups (PTGs) of XLT1 and the VSI groups (VSIGs) of XLT2 with their
 * membership chains, filling the tables from the adopted package, clearing
 * them, and the updates that send changed XLT1 and XLT2 entries. */
#ifndef ZEL_MODULE7_OZUK_FLEX_TABLES_H
#define ZEL_MODULE7_OZUK_FLEX_TABLES_H

#include "ozuk_hw.h"
#include "ozuk_osdep.h"

#define OZUK_MAX_PTGS 256u
#define OZUK_MAX_VSIGS 768u
#define OZUK_VSIG_IDX_MASK 0x1FFFu
#define OZUK_VSIG_PF_SHIFT 13u
#define OZUK_TCAM_ENTRY_SIZE 13u

struct ozuk_ptype_slot {
    ozuk_ptype_slot *next_ptype;
    u8 ptg; /* 0: none */
};
struct ozuk_ptg_slot {
    ozuk_ptype_slot *first_ptype;
    u8 in_use;
};
struct ozuk_vsi_slot {
    ozuk_vsi_slot *next_vsi;
    u16 changed;
    u16 vsig;
};
struct ozuk_vsig_slot {
    ozuk_list prop_lst; /* the group's profiles */
    ozuk_vsi_slot *first_vsi;
    u8 in_use;
};

/* Frees every node of a list of records that own nothing else (the
 * profile records of a VSIG, the profile map, the flow profiles); the list
 * is left empty. A list head never initialised is left alone. */
void ozuk_free_list_nodes(hw_100g *hw, ozuk_list *head);

void ozuk_fill_tbl(hw_100g *hw, u8 blk, u32 sid);
/* Fills every block from the adopted package, then rebuilds the PTG and
 * VSIG databases from the filled XLT1 and XLT2 tables. */
void ozuk_fill_blk_tbls(hw_100g *hw);
void ozuk_init_flex_db(hw_100g *hw, u8 blk);
void ozuk_clear_hw_tbls(hw_100g *hw);

void ozuk_ptg_free(hw_100g *hw, u8 blk, u8 ptg);
s32 ozuk_ptg_update_xlt1(hw_100g *hw, u8 blk);

s32 ozuk_vsig_find_vsi(hw_100g *hw, u8 blk, u16 vsi, u16 *vsig);
u16 ozuk_vsig_alloc(hw_100g *hw, u8 blk);
s32 ozuk_vsig_free(hw_100g *hw, u8 blk, u16 vsig);
s32 ozuk_vsig_add_mv_vsi(hw_100g *hw, u8 blk, u16 vsi, u16 vsig);
s32 ozuk_vsig_update_xlt2(hw_100g *hw, u8 blk);

void ozuk_write_es(hw_100g *hw, u8 blk, u8 prof_id, const u32 *words);

#endif
