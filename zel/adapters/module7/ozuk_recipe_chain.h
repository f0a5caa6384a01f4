/* Creating the recipe chain an advanced rule's words need: the groups of
 * words, the profiles the chain is mapped to, and the root's ID. */
#ifndef ZEL_MODULE7_OZUK_RECIPE_CHAIN_H
#define ZEL_MODULE7_OZUK_RECIPE_CHAIN_H

#include "ozuk_hw.h"

#define OZUK_MAX_CHAIN_GROUPS 4u
#define OZUK_MAX_RESULT_SLOTS 48u

/* One recipe of a chain: up to four words with their field-vector indexes
 * and masks (the mask as the element carries it). */
struct ozuk_recipe_group {
    u8 pair_count;
    ozuk_fv_word pairs[4];
    u16 word_index[4];
    u16 mask[4];
};

struct ozuk_chain_request {
    const ozuk_lookup_words *words; /* becomes the root's word set */
    ozuk_recipe_group groups[OZUK_MAX_CHAIN_WORDS / 4];
    u8 group_count;
    u8 tunnel_root_word; /* the root also reads the tunnel word */
    u8 priority;
    const u8 *profiles; /* 256 bits */
};

/* More than four groups, or too few free result indexes: -17, before any
 * recipe is made. *root_id is 0 when the template recipe has no element. */
s32 ozuk_create_recipe_chain(hw_100g *hw, const ozuk_chain_request *req, u16 *root_id);

#endif
