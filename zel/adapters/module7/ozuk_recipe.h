/* Switch recipes: the recipe admin commands, recipe IDs, and the search for
 * a recipe that extracts a set of words, reading unknown recipes and the
 * profiles' recipe sets from the firmware. */
#ifndef ZEL_MODULE7_OZUK_RECIPE_H
#define ZEL_MODULE7_OZUK_RECIPE_H

#include "ozuk_common.h"

#define OZUK_RECIPE_ELEMENT_SIZE 64u
#define OZUK_RECIPE_GET_COUNT 64u
#define OZUK_RECIPE_RESOURCE 0x85u

s32 ozuk_aq_add_recipe(hw_100g *hw, u8 *elements, u16 count, ozuk_send_details *details);
/* Reads the chain of a root recipe into 64 elements; *count must be 64 and
 * gets the number returned (also after a failure). */
s32 ozuk_aq_get_recipe(hw_100g *hw, u8 *elements, u16 *count, u16 root, ozuk_send_details *details);
s32 ozuk_aq_map_recipe_to_profile(hw_100g *hw, u32 profile, u64 recipes, ozuk_send_details *details);
s32 ozuk_aq_get_recipe_to_profile(hw_100g *hw, u32 profile, u64 *recipes, ozuk_send_details *details);
s32 ozuk_alloc_recipe(hw_100g *hw, u16 *recipe);
/* The first recipe extracting exactly the set's words, or 64. */
u16 ozuk_find_recp(hw_100g *hw, const ozuk_lookup_words *words);

#endif
