/* The switch's questions to the adopted package's field vectors (the
 * extraction sequences of block 0): profiles of a kind, profiles extracting
 * a set of protocols, each profile's free words, and a word's protocol and
 * offset. */
#ifndef ZEL_MODULE7_OZUK_SW_FV_H
#define ZEL_MODULE7_OZUK_SW_FV_H

#include "ozuk_hw.h"
#include "ozuk_osdep.h"

#define OZUK_PROF_KIND_OTHER 0x1u
#define OZUK_PROF_KIND_TUN_UDP 0x2u
#define OZUK_PROF_KIND_TUN_GRE 0x4u
#define OZUK_PROF_KIND_ALL 0xFFu
#define OZUK_FV_WORDS 48u
#define OZUK_FV_FREE_PROT 0xFFu
#define OZUK_FV_FREE_OFF 0x1FFu

/* One profile that extracts the protocols asked for; the caller frees it. */
struct ozuk_profile_list_node {
    ozuk_list list;
    u32 prof_id;
    u8 *fv; /* the field vector in the package copy */
};

/* set: 256 bits, one per profile ID. */
void ozuk_get_sw_fv_bitmap(hw_100g *hw, u32 kind, u8 *set);
s32 ozuk_get_sw_fv_list(hw_100g *hw, const u16 *prot_ids, u8 count, const u8 *allowed, ozuk_list *list);
void ozuk_init_prof_result_bm(hw_100g *hw);
s32 ozuk_find_prot_off(hw_100g *hw, u8 blk, u16 prof_id, u16 word, u8 *prot_id, u16 *offset);

#endif
