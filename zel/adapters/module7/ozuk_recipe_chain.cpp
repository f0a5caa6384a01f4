// Creating a recipe chain for an advanced rule's words: one recipe per group
// of up to four field-vector words, a root reading the groups' result
// indexes when there is more than one, written under the change lock and
// mapped to every profile the rule applies to.
#include "ozuk_recipe_chain.h"

#include <string.h>

#include "ozuk_ddp_update.h"
#include "ozuk_recipe.h"

namespace {

constexpr u16 kTemplateRecipe = 1;

void SetWord(u8 *e, unsigned slot, u8 index, u16 mask)
{
    e[17 + slot] = index;
    e[22 + 2 * slot] = (u8)mask;
    e[23 + 2 * slot] = (u8)(mask >> 8);
}

void SetRecipeBits(u8 *e, u64 bits)
{
    for (unsigned i = 0; i < 8; i++)
        e[4 + i] = (u8)(bits >> (8 * i));
}

// An element from the template: no result, no root, only the switch ID
// word in use.
void FromTemplate(u8 *e, const u8 *tmpl, u16 id, u8 priority)
{
    memcpy(e, tmpl, OZUK_RECIPE_ELEMENT_SIZE);
    e[0] = (u8)id;
    e[16] = 0;
    e[32] = 0;
    SetWord(e, 0, 0, 0x00FF);
    for (unsigned s = 1; s <= 4; s++)
        SetWord(e, s, 0x80, 0);
    SetRecipeBits(e, 1ull << id);
    e[37] = priority;
}

bool HasProfile(const u8 *set, u32 p)
{
    return set[p / 8] & (1u << (p % 8));
}

// Writes each profile's recipe set with the chain's recipes added.
s32 MapToProfiles(hw_100g *hw, const u8 *profiles, u64 chain)
{
    ozuk_switch_state *sw = hw->switch_state;
    for (u32 p = 0; p < OZUK_MAX_SW_PROFILES; p++) {
        if (!HasProfile(profiles, p))
            continue;
        u64 recipes = 0;
        s32 status = ozuk_aq_get_recipe_to_profile(hw, p, &recipes, nullptr);
        if (status != OZUK_SUCCESS)
            return status;
        recipes |= chain;
        status = ozuk_acquire_change_lock(hw, OZUK_RES_WRITE);
        if (status != OZUK_SUCCESS)
            return status;
        status = ozuk_aq_map_recipe_to_profile(hw, p, recipes, nullptr);
        ozuk_release_change_lock(hw);
        if (status != OZUK_SUCCESS)
            return status;
        sw->profile_to_recipe[p] = recipes;
        for (u32 r = 0; r < OZUK_MAX_RECIPES; r++)
            if (recipes & (1ull << r))
                sw->recipe_to_profile[r][p / 8] |= (u8)(1u << (p % 8));
    }
    return OZUK_SUCCESS;
}

} // namespace

s32 ozuk_create_recipe_chain(hw_100g *hw, const ozuk_chain_request *req, u16 *root_id)
{
    ozuk_switch_state *sw = hw->switch_state;
    const u8 groups = req->group_count;
    if (!groups || groups > OZUK_MAX_CHAIN_GROUPS)
        return OZUK_ERR_MAX_LIMIT; // the root reads at most four results
    const bool chain = groups > 1;
    const bool tunnel_word = chain && req->tunnel_root_word;
    if (chain && groups + (tunnel_word ? 1u : 0u) > OZUK_MAX_CHAIN_GROUPS)
        return OZUK_ERR_MAX_LIMIT;

    // Result indexes free in every profile of the rule.
    u64 possible = (1ull << OZUK_MAX_RESULT_SLOTS) - 1, in_use = 0;
    for (u32 p = 0; p < OZUK_MAX_SW_PROFILES; p++) {
        if (!HasProfile(req->profiles, p))
            continue;
        in_use |= sw->profile_to_recipe[p];
        possible &= sw->free_word_sets[p];
    }
    u64 used = 0;
    for (u32 r = 0; r < OZUK_MAX_RECIPES; r++)
        if (in_use & (1ull << r))
            used |= sw->recipe_list[r].result_slots;
    u64 free_slots = (used ^ possible) & ((1ull << OZUK_MAX_RESULT_SLOTS) - 1);
    const int slots = __builtin_popcountll(free_slots);
    ozuk_debug(hw, OZUK_DEBUG_MASK, "Result idx slots: %d, need %d\n", slots, groups);
    if (chain && slots < groups)
        return OZUK_ERR_MAX_LIMIT;

    const u16 elements = (u16)(groups + (chain ? 1 : 0));
    u8 *tmpl = static_cast<u8 *>(ozuk_calloc(hw, OZUK_RECIPE_GET_COUNT, OZUK_RECIPE_ELEMENT_SIZE));
    u8 *buf = static_cast<u8 *>(ozuk_calloc(hw, elements, OZUK_RECIPE_ELEMENT_SIZE));
    if (!tmpl || !buf) {
        ozuk_free(hw, tmpl);
        ozuk_free(hw, buf);
        return OZUK_ERR_NO_MEMORY;
    }
    s32 status = OZUK_SUCCESS;
    u16 count = OZUK_RECIPE_GET_COUNT;
    u16 ids[OZUK_MAX_CHAIN_GROUPS + 1] = {};
    u8 chain_index[OZUK_MAX_CHAIN_GROUPS + 1] = {};
    u64 bits = 0;
    status = ozuk_aq_get_recipe(hw, tmpl, &count, kTemplateRecipe, nullptr);
    if (status != OZUK_SUCCESS || !count) {
        *root_id = 0;
        goto out;
    }
    for (u8 g = 0; g < groups && status == OZUK_SUCCESS; g++) {
        status = ozuk_alloc_recipe(hw, &ids[g]);
        if (status != OZUK_SUCCESS)
            break;
        u8 *e = buf + (size_t)OZUK_RECIPE_ELEMENT_SIZE * g;
        FromTemplate(e, tmpl, ids[g], req->priority);
        const ozuk_recipe_group &grp = req->groups[g];
        for (u8 k = 0; k < grp.pair_count; k++)
            SetWord(e, k + 1u, (u8)grp.word_index[k], grp.mask[k]);
        chain_index[g] = 0xFF;
        if (chain) {
            if (!free_slots) {
                ozuk_debug(hw, OZUK_DEBUG_MASK, "No chain index available\n");
                status = OZUK_ERR_MAX_LIMIT;
                break;
            }
            chain_index[g] = (u8)__builtin_ctzll(free_slots);
            free_slots &= free_slots - 1;
            e[32] = (u8)(chain_index[g] | 0x80);
        } else {
            e[16] = (u8)(ids[g] | 0x80);
        }
        bits |= 1ull << ids[g];
    }
    if (status == OZUK_SUCCESS && chain) {
        status = ozuk_alloc_recipe(hw, &ids[groups]);
        if (status == OZUK_SUCCESS) {
            u8 *e = buf + (size_t)OZUK_RECIPE_ELEMENT_SIZE * groups;
            FromTemplate(e, tmpl, ids[groups], req->priority);
            e[16] = (u8)(ids[groups] | 0x80);
            for (u8 g = 0; g < groups; g++)
                SetWord(e, g + 1u, chain_index[g], 0xFFFF);
            if (tunnel_word)
                SetWord(e, groups + 1u, 2, 0x00FF);
            chain_index[groups] = 0xFF;
            bits |= 1ull << ids[groups];
        }
    }
    if (status != OZUK_SUCCESS)
        goto out;
    SetRecipeBits(buf + (size_t)OZUK_RECIPE_ELEMENT_SIZE * (elements - 1u), bits); // the root's set
    status = ozuk_acquire_change_lock(hw, OZUK_RES_WRITE);
    if (status != OZUK_SUCCESS)
        goto out;
    status = ozuk_aq_add_recipe(hw, buf, elements, nullptr);
    ozuk_release_change_lock(hw);
    if (status != OZUK_SUCCESS)
        goto out;
    {
        const u16 root = ids[elements - 1];
        ozuk_recipe_record &rr = sw->recipe_list[root];
        for (u16 i = 0; i < elements; i++)
            sw->recipe_list[ids[i]].result_slots = 0;
        for (u16 i = 0; i < elements; i++) {
            ozuk_recipe_record &r = sw->recipe_list[ids[i]];
            const bool is_root = ids[i] == root;
            r.root_flag = is_root;
            r.root_recipe = (u8)ids[i];
            r.multi_recipe = is_root && chain;
            r.ext_count = 0;
            if (i < groups) {
                const ozuk_recipe_group &grp = req->groups[i];
                r.ext_count = grp.pair_count;
                for (u8 k = 0; k < grp.pair_count; k++) {
                    r.ext_word_list[k] = grp.pairs[k];
                    r.word_masks[k] = grp.mask[k];
                }
            }
            r.recipe_bits = is_root ? bits : 1ull << ids[i];
            r.chain_index = chain_index[i];
            r.priority = req->priority;
            r.grp_total = (u8)elements;
            r.created = 1;
            r.is_advanced = 1;
            if (chain_index[i] != 0xFF) {
                r.result_slots |= 1ull << chain_index[i];
                rr.result_slots |= 1ull << chain_index[i];
            }
        }
        status = MapToProfiles(hw, req->profiles, bits);
        if (status == OZUK_SUCCESS) {
            rr.lookup_word_set = *req->words;
            *root_id = root;
        }
    }
out:
    ozuk_free(hw, tmpl);
    ozuk_free(hw, buf);
    return status;
}
