// Switch recipes: the recipe admin commands and recipe IDs, and the search
// for an existing recipe: recipes not known yet are read from the firmware
// with the chain they root, their words turned into protocol words through
// the switch profiles' field vectors, and compared with the words wanted.
#include "ozuk_recipe.h"

#include <string.h>

#include "ozuk_sw_fv.h"

namespace {

constexpr u16 kAddRecipe = 0x0290, kMapRecipe = 0x0291, kGetRecipe = 0x0292, kGetRecipeMap = 0x0293;
constexpr u8 kNotForReuse = 0x04;

void Put16(u8 *at, u16 v)
{
    at[0] = (u8)v;
    at[1] = (u8)(v >> 8);
}
u16 Get16(const u8 *at)
{
    return (u16)(at[0] | at[1] << 8);
}
u64 Get64(const u8 *at)
{
    u64 v = 0;
    for (unsigned i = 0; i < 8; i++)
        v |= (u64)at[i] << (8 * i);
    return v;
}

ozuk_aq_desc Desc(u16 opcode)
{
    ozuk_aq_desc desc;
    ozuk_fill_dflt_direct_cmd_desc(&desc, opcode);
    return desc;
}

// Reads every profile's recipe set and the profiles of every recipe.
void ReadProfileMaps(hw_100g *hw)
{
    ozuk_switch_state *sw = hw->switch_state;
    memset(sw->recipe_to_profile, 0, sizeof(sw->recipe_to_profile));
    for (u32 profile = 0; profile < OZUK_MAX_SW_PROFILES; profile++) {
        sw->profile_to_recipe[profile] = 0;
        u64 recipes = 0;
        if (ozuk_aq_get_recipe_to_profile(hw, profile, &recipes, nullptr) != OZUK_SUCCESS)
            continue;
        sw->profile_to_recipe[profile] = recipes;
        for (u32 r = 0; r < OZUK_MAX_RECIPES; r++) {
            if (recipes & (1ull << r))
                sw->recipe_to_profile[r][profile / 8] |= (u8)(1u << (profile % 8));
        }
    }
}

u32 LowestProfile(const hw_100g *hw, u8 recipe)
{
    const u8 *set = hw->switch_state->recipe_to_profile[recipe];
    for (u32 p = 0; p < OZUK_MAX_SW_PROFILES; p++)
        if (set[p / 8] & (1u << (p % 8)))
            return p;
    return 0;
}

// Takes in a root's chain as read: each element's record and the root's
// words; the root keeps the elements.
void TakeChain(hw_100g *hw, u16 rid, u8 *elements, u16 count)
{
    ozuk_recipe_record *recipes = hw->switch_state->recipe_list;
    ozuk_recipe_record &root = recipes[rid];
    ozuk_lookup_words &set = root.lookup_word_set;
    memset(&set, 0, sizeof(set));
    u64 slots = 0;
    for (u16 i = 0; i < count; i++) {
        const u8 *e = elements + (size_t)OZUK_RECIPE_ELEMENT_SIZE * i;
        const u8 id = e[0];
        if (id >= OZUK_MAX_RECIPES)
            continue;
        const u32 profile = LowestProfile(hw, id);
        const u64 free_words = hw->switch_state->free_word_sets[profile];
        for (unsigned k = 0; k < 4; k++) {
            const u8 idx = e[18 + k];
            if (!idx || (idx & 0x80) || idx >= 64 || (free_words & (1ull << idx)) ||
                set.word_count >= OZUK_MAX_CHAIN_WORDS)
                continue;
            u8 prot = 0;
            u16 off = 0;
            if (ozuk_find_prot_off(hw, 0, (u16)profile, idx, &prot, &off) != OZUK_SUCCESS)
                continue;
            set.fv_word_list[set.word_count] = {prot, off};
            set.field_mask[set.word_count++] = Get16(e + 24 + 2 * k);
        }
        ozuk_recipe_record &r = recipes[id];
        r.root_flag = (e[16] & 0x80) != 0;
        r.priority = e[37];
        r.result_slots = 0;
        r.chain_index = 0xFF;
        if (e[32] & 0x80) {
            r.chain_index = e[32] & 0x7F;
            if (r.chain_index < 64)
                r.result_slots |= 1ull << r.chain_index;
            slots |= r.result_slots;
        }
        if (r.root_flag) {
            r.recipe_bits = Get64(e + 4);
            r.root_recipe = e[16] & 0x7F;
        }
    }
    root.multi_recipe = count > 1;
    root.grp_total = (u8)count;
    ozuk_free(hw, root.root_buf);
    root.root_buf = elements;
    root.result_slots = slots;
    root.created = 1;
}

// Only a root is a rule's recipe: a chain's sub-recipe read back from the
// firmware carries words of its own but is never matched on by itself.
bool Matches(const ozuk_recipe_record &r, const ozuk_lookup_words *words)
{
    if (!r.root_flag)
        return false;
    if (r.root_buf && (static_cast<const u8 *>(r.root_buf)[38] & kNotForReuse))
        return false;
    const ozuk_lookup_words &have = r.lookup_word_set;
    if (have.word_count != words->word_count)
        return false;
    for (u8 i = 0; i < words->word_count; i++) {
        bool found = false;
        for (u8 j = 0; j < have.word_count && !found; j++)
            found = have.fv_word_list[j].prot_id == words->fv_word_list[i].prot_id &&
                    have.fv_word_list[j].off == words->fv_word_list[i].off;
        if (!found)
            return false;
    }
    return true;
}

} // namespace

s32 ozuk_aq_add_recipe(hw_100g *hw, u8 *elements, u16 count, ozuk_send_details *details)
{
    ozuk_debug(hw, OZUK_DEBUG_MASK, "%s\n", __func__);
    ozuk_aq_desc desc = Desc(kAddRecipe);
    desc.flags = (u16)(desc.flags | OZUK_AQ_FLAG_RD);
    Put16(ozuk_desc_bytes(&desc) + 16, count);
    return ozuk_aq_send_cmd(hw, &desc, elements, (u32)count * OZUK_RECIPE_ELEMENT_SIZE, details);
}

s32 ozuk_aq_get_recipe(hw_100g *hw, u8 *elements, u16 *count, u16 root, ozuk_send_details *details)
{
    ozuk_debug(hw, OZUK_DEBUG_MASK, "%s\n", __func__);
    if (!count || *count != OZUK_RECIPE_GET_COUNT || !elements)
        return OZUK_ERR_PARAM;
    ozuk_aq_desc desc = Desc(kGetRecipe);
    Put16(ozuk_desc_bytes(&desc) + 18, root);
    const s32 status =
        ozuk_aq_send_cmd(hw, &desc, elements, (u32)*count * OZUK_RECIPE_ELEMENT_SIZE, details);
    const u16 returned = Get16(ozuk_desc_bytes(&desc) + 16);
    *count = returned > OZUK_RECIPE_GET_COUNT ? OZUK_RECIPE_GET_COUNT : returned; // never past the buffer
    return status;
}

s32 ozuk_aq_map_recipe_to_profile(hw_100g *hw, u32 profile, u64 recipes, ozuk_send_details *details)
{
    ozuk_debug(hw, OZUK_DEBUG_MASK, "%s\n", __func__);
    ozuk_aq_desc desc = Desc(kMapRecipe);
    u8 *bytes = ozuk_desc_bytes(&desc);
    Put16(bytes + 16, (u16)profile);
    for (unsigned i = 0; i < 8; i++)
        bytes[24 + i] = (u8)(recipes >> (8 * i));
    return ozuk_aq_send_cmd(hw, &desc, nullptr, 0, details);
}

s32 ozuk_aq_get_recipe_to_profile(hw_100g *hw, u32 profile, u64 *recipes, ozuk_send_details *details)
{
    ozuk_debug(hw, OZUK_DEBUG_MASK, "%s\n", __func__);
    ozuk_aq_desc desc = Desc(kGetRecipeMap);
    Put16(ozuk_desc_bytes(&desc) + 16, (u16)profile);
    const s32 status = ozuk_aq_send_cmd(hw, &desc, nullptr, 0, details);
    if (status == OZUK_SUCCESS && recipes)
        *recipes = Get64(ozuk_desc_bytes(&desc) + 24);
    return status;
}

s32 ozuk_alloc_recipe(hw_100g *hw, u16 *recipe)
{
    if (!recipe)
        return OZUK_ERR_PARAM;
    return ozuk_alloc_hw_res(hw, OZUK_RECIPE_RESOURCE, 1, false, recipe);
}

u16 ozuk_find_recp(hw_100g *hw, const ozuk_lookup_words *words)
{
    if (!hw || !words || !hw->switch_state || !hw->switch_state->recipe_list)
        return OZUK_MAX_RECIPES;
    ozuk_recipe_record *recipes = hw->switch_state->recipe_list;
    bool maps_read = false;
    for (u16 rid = 0; rid < OZUK_MAX_RECIPES; rid++) {
        if (!recipes[rid].created) {
            u8 *elements = static_cast<u8 *>(ozuk_calloc(hw, OZUK_RECIPE_GET_COUNT, OZUK_RECIPE_ELEMENT_SIZE));
            if (!elements)
                continue;
            elements[0] = (u8)rid;
            u16 count = OZUK_RECIPE_GET_COUNT;
            if (ozuk_aq_get_recipe(hw, elements, &count, rid, nullptr) != OZUK_SUCCESS) {
                ozuk_free(hw, elements);
                continue; // tried again at the next search
            }
            if (!maps_read) {
                ReadProfileMaps(hw);
                maps_read = true;
            }
            TakeChain(hw, rid, elements, count);
        }
        if (Matches(recipes[rid], words))
            return rid;
    }
    return OZUK_MAX_RECIPES;
}
