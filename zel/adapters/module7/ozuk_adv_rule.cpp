// Adding and removing advanced switch rules: the rule's words, the profiles
// that parse them, a recipe found or created, the sample packet with the
// rule's values and the tunnel port as the rule header; a second VSI makes
// a VSI list of lookup type 11 and the last but one undoes it.
#include "ozuk_adv_rule.h"

#include <string.h>

#include "ozuk_common.h"
#include "ozuk_flex_tables.h"
#include "ozuk_recipe.h"
#include "ozuk_recipe_chain.h"
#include "ozuk_sw_fv.h"
#include "ozuk_tunnel.h"

namespace {

constexpr u8 kTunnelProt = 0xFF;
constexpr u16 kTunnelOff = 42;

void Put16(u8 *at, u16 v)
{
    at[0] = (u8)v;
    at[1] = (u8)(v >> 8);
}
void Put32(u8 *at, u32 v)
{
    for (unsigned i = 0; i < 4; i++)
        at[i] = (u8)(v >> (8 * i));
}

u32 ProfileKind(u32 tunnel_kind)
{
    switch (tunnel_kind) {
    case 0:
        return OZUK_PROF_KIND_OTHER;
    case 2:
    case 3:
    case 4:
    case 6:
        return OZUK_PROF_KIND_TUN_UDP;
    case 5:
        return OZUK_PROF_KIND_TUN_GRE;
    case 7:
        return OZUK_PROF_KIND_TUN_UDP | OZUK_PROF_KIND_TUN_GRE;
    default:
        return OZUK_PROF_KIND_ALL;
    }
}

bool UdpTunnel(u32 tunnel_kind)
{
    return tunnel_kind >= 2 && tunnel_kind <= 4;
}

// The rule's words in order with their masks, and the tunnel word; the
// caller checked the count of used words.
s32 BuildWords(const ozuk_adv_lookup *lookups, u16 count, ozuk_lookup_words *words)
{
    memset(words, 0, sizeof(*words));
    for (u16 i = 0; i < count; i++) {
        const ozuk_protocol_info *prot = ozuk_protocol_of(lookups[i].type);
        if (!prot)
            return OZUK_ERR_CFG;
        u8 added = 0;
        for (u8 w = 0; w < OZUK_ADV_LOOKUP_WORDS; w++) {
            if (!lookups[i].mask_bytes[w])
                continue;
            if (w >= prot->word_count || words->word_count >= OZUK_MAX_CHAIN_WORDS)
                return OZUK_ERR_CFG;
            words->fv_word_list[words->word_count] = {prot->protocol_id, prot->offsets[w]};
            words->field_mask[words->word_count++] = lookups[i].mask_bytes[w];
            added++;
        }
        if (!added)
            return OZUK_ERR_CFG;
    }
    return OZUK_SUCCESS;
}

s32 AddTunnelWord(u32 tunnel_kind, ozuk_lookup_words *words)
{
    if (tunnel_kind == 0)
        return OZUK_SUCCESS;
    if (words->word_count >= OZUK_MAX_CHAIN_WORDS)
        return OZUK_ERR_MAX_LIMIT;
    words->fv_word_list[words->word_count] = {kTunnelProt, kTunnelOff};
    words->field_mask[words->word_count++] = 0xFF;
    return OZUK_SUCCESS;
}

u16 UsedWords(const ozuk_adv_lookup *lookups, u16 count)
{
    u16 used = 0;
    for (u16 i = 0; i < count; i++)
        for (u16 w = 0; w < OZUK_ADV_LOOKUP_WORDS; w++)
            used = (u16)(used + (lookups[i].mask_bytes[w] != 0));
    return used;
}

s32 RuleWords(const ozuk_adv_lookup *lookups, u16 count, u32 tunnel_kind, ozuk_lookup_words *words)
{
    const u16 used = count ? UsedWords(lookups, count) : 0;
    if (!lookups || !count || used < 1 || used > OZUK_MAX_CHAIN_WORDS)
        return OZUK_ERR_PARAM;
    const s32 status = BuildWords(lookups, count, words);
    return status != OZUK_SUCCESS ? status : AddTunnelWord(tunnel_kind, words);
}

// The word index of a protocol word in a field vector, -1 when absent.
int WordIndex(const u8 *fv, const ozuk_fv_word &w)
{
    for (u32 i = 0; i < OZUK_FV_WORDS; i++)
        if (fv[4 * i] == w.prot_id && (u16)(fv[4 * i + 1] | fv[4 * i + 2] << 8) == w.off)
            return (int)i;
    return -1;
}

// Finds or creates the recipe for the rule's words (words without the
// tunnel word on entry; with it on return).
s32 RecipeFor(hw_100g *hw, const ozuk_adv_lookup *lookups, u16 count, const ozuk_adv_rule_args *rinfo,
              ozuk_lookup_words *words, u16 *rid)
{
    u16 prot_ids[OZUK_MAX_CHAIN_WORDS];
    for (u16 i = 0; i < count; i++)
        prot_ids[i] = ozuk_protocol_of(lookups[i].type)->protocol_id;
    u8 allowed[OZUK_MAX_SW_PROFILES / 8] = {};
    ozuk_get_sw_fv_bitmap(hw, ProfileKind(rinfo->tunnel_kind), allowed);
    ozuk_list profiles;
    ozuk_list_init_head(&profiles);
    s32 status = ozuk_get_sw_fv_list(hw, prot_ids, (u8)count, allowed, &profiles);
    if (status != OZUK_SUCCESS)
        return status;
    ozuk_chain_request req = {};
    req.group_count = (u8)((words->word_count + 3) / 4);
    req.tunnel_root_word = UdpTunnel(rinfo->tunnel_kind);
    req.priority = (u8)rinfo->priority;
    const u8 *first_fv = reinterpret_cast<ozuk_profile_list_node *>(profiles.next)->fv;
    for (u8 i = 0; i < words->word_count && status == OZUK_SUCCESS; i++) {
        ozuk_recipe_group &g = req.groups[i / 4];
        const int index = WordIndex(first_fv, words->fv_word_list[i]);
        if (index < 0) {
            status = OZUK_ERR_PARAM;
            break;
        }
        g.pairs[g.pair_count] = words->fv_word_list[i];
        g.word_index[g.pair_count] = (u16)index;
        g.mask[g.pair_count++] = words->field_mask[i];
    }
    u8 set[OZUK_MAX_SW_PROFILES / 8] = {};
    for (ozuk_list *at = profiles.next; at != &profiles; at = at->next) {
        const u32 p = reinterpret_cast<ozuk_profile_list_node *>(at)->prof_id;
        ozuk_debug(hw, OZUK_DEBUG_MASK, "profile: %d\n", (int)p);
        set[p / 8] |= (u8)(1u << (p % 8));
    }
    ozuk_free_list_nodes(hw, &profiles);
    if (status == OZUK_SUCCESS)
        status = AddTunnelWord(rinfo->tunnel_kind, words);
    if (status != OZUK_SUCCESS)
        return status;
    if (req.group_count > OZUK_MAX_CHAIN_GROUPS)
        return OZUK_ERR_MAX_LIMIT; // checked before anything is searched or made
    *rid = ozuk_find_recp(hw, words);
    if (*rid < OZUK_MAX_RECIPES)
        return OZUK_SUCCESS;
    req.words = words;
    req.profiles = set;
    return ozuk_create_recipe_chain(hw, &req, rid);
}

u32 ActionWord(hw_100g *hw, const ozuk_adv_rule_action &a)
{
    switch (a.filt_act) {
    case OZUK_FWD_TO_VSI:
        return (u32)(a.forward_id & 0x3FF) << 4 | 0x2000C;
    case OZUK_FWD_TO_VSI_LIST:
        return (u32)(a.forward_id & 0x3FF) << 4 | OZUK_ACT_VSI_LIST | 0x2000C;
    case OZUK_FWD_TO_Q:
    case OZUK_FWD_TO_QGRP: {
        u32 act = (u32)(a.forward_id & 0x7FF) << 4 | 0xD;
        if (a.filt_act == OZUK_FWD_TO_QGRP && a.qgroup_size) {
            u32 bits = 0;
            while ((1u << (bits + 1)) <= a.qgroup_size)
                bits++;
            act |= (bits & 0x7) << 15;
        }
        return act;
    }
    default:
        (void)hw;
        return 0x6000C;
    }
}

// The rule's element: the sample packet carrying the rule's values.
s32 BuildElement(hw_100g *hw, const ozuk_adv_lookup *lookups, u16 count, const ozuk_adv_rule_args *rinfo, u16 rid,
                 u8 **out, u16 *out_size)
{
    const ozuk_sample_packet *pkt = ozuk_sample_packet_of(ozuk_choose_sample(rinfo->tunnel_kind, lookups, count));
    const u16 size = (u16)(OZUK_RULE_HDR_LEN + pkt->length);
    u8 *e = static_cast<u8 *>(ozuk_calloc(hw, 1, size));
    if (!e)
        return OZUK_ERR_NO_MEMORY;
    u8 *header = e + OZUK_RULE_HDR_LEN;
    memcpy(header, pkt->bytes, pkt->length);
    auto offset_of = [&](u32 type) -> int {
        for (u8 i = 0; i < pkt->offset_count; i++)
            if (pkt->offsets[i].type == type)
                return pkt->offsets[i].offset;
        return -1;
    };
    for (u16 i = 0; i < count; i++) {
        const int at = offset_of(lookups[i].type);
        if (at < 0) {
            ozuk_free(hw, e);
            return OZUK_ERR_PARAM;
        }
        const ozuk_protocol_info *prot = ozuk_protocol_of(lookups[i].type);
        for (u8 w = 0; w < prot->sample_words && w < OZUK_ADV_LOOKUP_WORDS; w++) {
            if ((size_t)at + 2u * w + 2 > pkt->length)
                break; // never past the packet
            u8 value[2], mask[2];
            memcpy(value, &lookups[i].header_bytes[w], 2);
            memcpy(mask, &lookups[i].mask_bytes[w], 2);
            for (unsigned b = 0; b < 2; b++) {
                u8 &byte = header[at + 2 * w + b];
                byte = (u8)((byte & ~mask[b]) | (value[b] & mask[b]));
            }
        }
    }
    if (rinfo->tunnel_kind >= 2 && rinfo->tunnel_kind <= 6 && rinfo->tunnel_kind != 5) {
        u16 port = 0;
        const u32 kind = rinfo->tunnel_kind == 3 ? OZUK_TNL_GENEVE : OZUK_TNL_VXLAN;
        const int udp = offset_of(OZUK_UDP_OF);
        if (!ozuk_get_open_tunnel_port(hw, kind, &port) || udp < 0) {
            ozuk_free(hw, e);
            return OZUK_ERR_CFG;
        }
        header[udp + 2] = (u8)(port >> 8);
        header[udp + 3] = (u8)port;
    }
    const ozuk_adv_rule_action &a = rinfo->rule_action;
    Put16(e + 0, rinfo->rx ? OZUK_RULE_LKUP_RX : OZUK_RULE_LKUP_TX);
    Put16(e + 4, rid);
    Put16(e + 6, rinfo->rx ? hw->port_info->lport : a.src);
    Put32(e + 8, ActionWord(hw, a));
    Put16(e + 14, pkt->length);
    *out = e;
    *out_size = size;
    return OZUK_SUCCESS;
}

// A change of the rule's action: its own element (recipe, source,
// direction and sample packet as added) with the new action word.
s32 UpdateAction(hw_100g *hw, ozuk_adv_rule_record *entry, const ozuk_adv_rule_action &a)
{
    u8 *e = static_cast<u8 *>(ozuk_calloc(hw, 1, entry->element_size));
    if (!e)
        return OZUK_ERR_NO_MEMORY;
    memcpy(e, entry->element, entry->element_size);
    Put32(e + 8, ActionWord(hw, a));
    Put16(e + 12, entry->rule_id);
    const s32 status = ozuk_aq_sw_rules(hw, e, entry->element_size, 1, OZUK_AQC_UPDATE_SW_RULES);
    if (status == OZUK_SUCCESS)
        memcpy(entry->element + 8, e + 8, 4);
    ozuk_free(hw, e);
    return status;
}

bool InMap(const ozuk_vsi_list_map *map, u16 handle)
{
    return map && handle < OZUK_MAX_VSI && (map->vsi_map[handle / 32] & (1u << (handle % 32)));
}

// A second VSI for an existing rule.
s32 JoinRule(hw_100g *hw, ozuk_adv_rule_record *entry, const ozuk_adv_rule_args *rinfo)
{
    ozuk_adv_rule_action &cur = entry->rule_args.rule_action;
    const ozuk_adv_rule_action &add = rinfo->rule_action;
    const auto not_vsi = [](u32 act) { return act == OZUK_FWD_TO_Q || act == OZUK_FWD_TO_QGRP || act == OZUK_DROP_PACKET; };
    if (not_vsi(cur.filt_act) || not_vsi(add.filt_act))
        return OZUK_ERR_NOT_IMPL;
    if (entry->vsi_count <= 1 && !entry->vsi_list_ref) {
        if (cur.forward_id == add.forward_id)
            return OZUK_ERR_ALREADY_EXISTS;
        const u16 handles[2] = {cur.vsi_handle, add.vsi_handle};
        u16 list_id = 0;
        s32 status = ozuk_create_vsi_list_rule(hw, handles, 2, &list_id, OZUK_ADV_LKUP_TYPE);
        if (status != OZUK_SUCCESS)
            return status;
        ozuk_adv_rule_action to_list = cur;
        to_list.filt_act = OZUK_FWD_TO_VSI_LIST;
        to_list.forward_id = list_id;
        status = UpdateAction(hw, entry, to_list);
        if (status != OZUK_SUCCESS) {
            ozuk_remove_vsi_list_rule(hw, list_id, OZUK_ADV_LKUP_TYPE); // the rule stays on its VSI
            return status;
        }
        ozuk_vsi_list_map *map = ozuk_create_vsi_list_map(hw, handles, 2, list_id);
        if (!map) {
            // Back to its one VSI: a list rule without its map is never removed.
            UpdateAction(hw, entry, cur);
            ozuk_remove_vsi_list_rule(hw, list_id, OZUK_ADV_LKUP_TYPE);
            return OZUK_ERR_NO_MEMORY;
        }
        cur = to_list;
        entry->vsi_list_ref = map;
    } else {
        if (!entry->vsi_list_ref)
            return OZUK_ERR_CFG;
        if (InMap(entry->vsi_list_ref, add.vsi_handle))
            return OZUK_SUCCESS;
        const s32 status = ozuk_update_vsi_list_rule(hw, &add.vsi_handle, 1, entry->vsi_list_ref->vsi_list_id, false,
                                                     OZUK_AQC_UPDATE_SW_RULES, OZUK_ADV_LKUP_TYPE);
        if (status != OZUK_SUCCESS)
            return status;
        ozuk_set_bit(add.vsi_handle, entry->vsi_list_ref->vsi_map);
    }
    entry->vsi_count++;
    return OZUK_SUCCESS;
}

// Takes a rule out of the switch: its remove element names only the ID.
s32 SendRemove(hw_100g *hw, u16 rule_id)
{
    u8 rule[OZUK_RULE_REMOVE_SIZE] = {};
    Put16(rule + 12, rule_id);
    return ozuk_aq_sw_rules(hw, rule, sizeof(rule), 1, OZUK_AQC_REMOVE_SW_RULES);
}

void FreeEntry(hw_100g *hw, ozuk_adv_rule_record *entry)
{
    ozuk_free(hw, entry->lookups);
    ozuk_free(hw, entry->element);
    ozuk_free(hw, entry);
}

// Makes the bookkeeping entry of a rule the firmware took.
ozuk_adv_rule_record *NewEntry(hw_100g *hw, const ozuk_adv_lookup *lookups, u16 count, const ozuk_adv_rule_args *rinfo,
                               u8 *element, u16 element_size)
{
    auto *entry = static_cast<ozuk_adv_rule_record *>(ozuk_calloc(hw, 1, sizeof(ozuk_adv_rule_record)));
    if (!entry)
        return nullptr;
    entry->lookups = static_cast<ozuk_adv_lookup *>(ozuk_calloc(hw, count, sizeof(ozuk_adv_lookup)));
    if (!entry->lookups) {
        ozuk_free(hw, entry);
        return nullptr;
    }
    memcpy(entry->lookups, lookups, sizeof(ozuk_adv_lookup) * count);
    entry->lookup_count = count;
    entry->rule_args = *rinfo;
    entry->rule_id = (u16)(element[12] | element[13] << 8);
    entry->element = element;
    entry->element_size = element_size;
    return entry;
}

} // namespace

void ozuk_free_adv_rule(hw_100g *hw, ozuk_list *entry)
{
    FreeEntry(hw, reinterpret_cast<ozuk_adv_rule_record *>(entry));
}

ozuk_adv_rule_record *ozuk_find_adv_rule_entry(hw_100g *hw, const ozuk_adv_lookup *lookups, u16 count, u16 recipe,
                                               const ozuk_adv_rule_args *rinfo)
{
    if (!hw || !lookups || !rinfo || recipe >= OZUK_MAX_RECIPES)
        return nullptr;
    ozuk_list *head = &ozuk_recipe_of(hw, recipe)->filt_rules;
    for (ozuk_list *at = head->next; at != head; at = at->next) {
        auto *entry = reinterpret_cast<ozuk_adv_rule_record *>(at);
        if (entry->lookup_count == count && !memcmp(entry->lookups, lookups, sizeof(ozuk_adv_lookup) * count) &&
            entry->rule_args.rule_action.flag == rinfo->rule_action.flag &&
            entry->rule_args.tunnel_kind == rinfo->tunnel_kind)
            return entry;
    }
    return nullptr;
}

s32 ozuk_add_adv_rule(hw_100g *hw, const ozuk_adv_lookup *lookups, u16 count, ozuk_adv_rule_args *rinfo,
                      ozuk_rule_ids *added)
{
    if (!hw || !rinfo || !hw->switch_state)
        return OZUK_ERR_PARAM;
    if (!hw->switch_state->free_words_ready) {
        hw->switch_state->free_words_ready = 1;
        ozuk_init_prof_result_bm(hw);
    }
    ozuk_lookup_words words;
    const u16 used = lookups && count ? UsedWords(lookups, count) : 0;
    if (!lookups || !count || used < 1 || used > OZUK_MAX_CHAIN_WORDS)
        return OZUK_ERR_PARAM;
    ozuk_adv_rule_action &a = rinfo->rule_action;
    if (a.filt_act != OZUK_FWD_TO_VSI && a.filt_act != OZUK_FWD_TO_Q && a.filt_act != OZUK_FWD_TO_QGRP &&
        a.filt_act != OZUK_DROP_PACKET)
        return OZUK_ERR_CFG;
    if (!ozuk_is_vsi_valid(hw, a.vsi_handle))
        return OZUK_ERR_PARAM;
    if (a.filt_act == OZUK_FWD_TO_VSI)
        a.forward_id = ozuk_get_hw_vsi_num(hw, a.vsi_handle);
    if (a.flag & OZUK_FLTR_TX)
        a.src = ozuk_get_hw_vsi_num(hw, a.vsi_handle);
    s32 status = BuildWords(lookups, count, &words);
    if (status != OZUK_SUCCESS)
        return status;
    u16 rid = OZUK_MAX_RECIPES;
    status = RecipeFor(hw, lookups, count, rinfo, &words, &rid);
    if (status != OZUK_SUCCESS)
        return status;
    if (rid >= OZUK_MAX_RECIPES)
        return OZUK_ERR_CFG;
    ozuk_recipe_record *recipe = ozuk_recipe_of(hw, rid);

    ozuk_acquire_lock_zkt(&recipe->filt_rule_lock);
    ozuk_adv_rule_record *entry = ozuk_find_adv_rule_entry(hw, lookups, count, rid, rinfo);
    ozuk_release_lock_zkt(&recipe->filt_rule_lock);
    if (entry) {
        ozuk_acquire_lock_zkt(&recipe->filt_rule_lock);
        status = JoinRule(hw, entry, rinfo);
        ozuk_release_lock_zkt(&recipe->filt_rule_lock);
        if (added)
            *added = {rid, entry->rule_id, a.vsi_handle};
        return status;
    }

    u8 *element = nullptr;
    u16 size = 0;
    status = BuildElement(hw, lookups, count, rinfo, rid, &element, &size);
    if (status != OZUK_SUCCESS)
        return status;
    status = ozuk_aq_sw_rules(hw, element, size, 1, OZUK_AQC_ADD_SW_RULES);
    if (status != OZUK_SUCCESS) {
        ozuk_free(hw, element);
        return status;
    }
    entry = NewEntry(hw, lookups, count, rinfo, element, size);
    if (!entry) {
        ozuk_free(hw, element);
        return OZUK_ERR_NO_MEMORY;
    }
    recipe->is_advanced = 1;
    if (a.filt_act == OZUK_FWD_TO_VSI) {
        status = UpdateAction(hw, entry, a);
        if (status != OZUK_SUCCESS) {
            // Not left forwarding in the switch without a record.
            SendRemove(hw, entry->rule_id);
            FreeEntry(hw, entry);
            return status;
        }
        entry->vsi_count = 1;
    }
    ozuk_acquire_lock_zkt(&recipe->filt_rule_lock);
    ozuk_list_add(&entry->list_entry, &recipe->filt_rules);
    ozuk_release_lock_zkt(&recipe->filt_rule_lock);
    if (added)
        *added = {rid, entry->rule_id, a.vsi_handle};
    return OZUK_SUCCESS;
}

s32 ozuk_adv_rem_update_vsi_list(hw_100g *hw, u16 vsi_handle, ozuk_adv_rule_record *entry)
{
    if (!hw || !entry)
        return OZUK_ERR_PARAM;
    ozuk_adv_rule_action &a = entry->rule_args.rule_action;
    ozuk_vsi_list_map *map = entry->vsi_list_ref;
    if (a.filt_act != OZUK_FWD_TO_VSI_LIST || !entry->vsi_count || !map)
        return OZUK_ERR_PARAM;
    if (!InMap(map, vsi_handle))
        return OZUK_ERR_DOES_NOT_EXIST;
    const u16 list_id = map->vsi_list_id;
    s32 status = ozuk_update_vsi_list_rule(hw, &vsi_handle, 1, list_id, true, OZUK_AQC_UPDATE_SW_RULES,
                                           OZUK_ADV_LKUP_TYPE);
    if (status != OZUK_SUCCESS)
        return status;
    entry->vsi_count--;
    map->vsi_map[vsi_handle / 32] &= ~(1u << (vsi_handle % 32));
    if (entry->vsi_count != 1)
        return OZUK_SUCCESS;
    const u16 last = ozuk_find_next_bit(map->vsi_map, OZUK_MAX_VSI, 0);
    if (!ozuk_is_vsi_valid(hw, last))
        return OZUK_ERR_OUT_OF_RANGE;
    status = ozuk_update_vsi_list_rule(hw, &last, 1, list_id, true, OZUK_AQC_UPDATE_SW_RULES, OZUK_ADV_LKUP_TYPE);
    if (status != OZUK_SUCCESS)
        return status;
    ozuk_adv_rule_action single = a;
    single.filt_act = OZUK_FWD_TO_VSI;
    single.forward_id = ozuk_get_hw_vsi_num(hw, last);
    single.vsi_handle = last;
    status = UpdateAction(hw, entry, single);
    if (status != OZUK_SUCCESS) {
        ozuk_debug(hw, 2, "Failed to update pkt fwd rule to FWD_TO_VSI on HW VSI %d, error %d\n", single.forward_id,
                   status);
        return status;
    }
    a = single;
    // The rule no longer uses the list: a list the firmware keeps is only
    // reported, and the map goes all the same.
    status = ozuk_remove_vsi_list_rule(hw, list_id, OZUK_ADV_LKUP_TYPE);
    if (status != OZUK_SUCCESS)
        ozuk_debug(hw, 2, "Failed to remove VSI list %d, error %d\n", list_id, status);
    ozuk_list_del(&map->list_entry);
    ozuk_free(hw, map);
    entry->vsi_list_ref = nullptr;
    return OZUK_SUCCESS;
}

namespace {

// Removes one VSI's share of the rule, and the rule with its last VSI.
s32 RemoveEntry(hw_100g *hw, ozuk_recipe_record *recipe, ozuk_adv_rule_record *entry, u16 vsi_handle)
{
    ozuk_acquire_lock_zkt(&recipe->filt_rule_lock);
    s32 status = OZUK_SUCCESS;
    bool remove = true;
    if (entry->rule_args.rule_action.filt_act == OZUK_FWD_TO_VSI_LIST) {
        if (entry->vsi_count > 1 && entry->vsi_list_ref && entry->vsi_list_ref->ref_count > 0)
            entry->vsi_list_ref->ref_count--;
        status = ozuk_adv_rem_update_vsi_list(hw, vsi_handle, entry);
        remove = status == OZUK_SUCCESS && entry->vsi_count == 0;
    }
    ozuk_release_lock_zkt(&recipe->filt_rule_lock);
    if (!remove)
        return status;
    status = SendRemove(hw, entry->rule_id);
    if (status == OZUK_SUCCESS) {
        ozuk_acquire_lock_zkt(&recipe->filt_rule_lock);
        ozuk_list_del(&entry->list_entry);
        ozuk_release_lock_zkt(&recipe->filt_rule_lock);
        FreeEntry(hw, entry);
    }
    return status;
}

} // namespace

s32 ozuk_rem_adv_rule(hw_100g *hw, const ozuk_adv_lookup *lookups, u16 count, const ozuk_adv_rule_args *rinfo)
{
    if (!hw || !rinfo || !hw->switch_state)
        return OZUK_ERR_PARAM;
    ozuk_lookup_words words;
    s32 status = RuleWords(lookups, count, rinfo->tunnel_kind, &words);
    if (status != OZUK_SUCCESS)
        return status;
    const u16 rid = ozuk_find_recp(hw, &words);
    if (rid >= OZUK_MAX_RECIPES)
        return OZUK_ERR_PARAM;
    ozuk_adv_rule_record *entry = ozuk_find_adv_rule_entry(hw, lookups, count, rid, rinfo);
    if (!entry)
        return OZUK_SUCCESS;
    return RemoveEntry(hw, ozuk_recipe_of(hw, rid), entry, rinfo->rule_action.vsi_handle);
}

s32 ozuk_rem_adv_rule_by_id(hw_100g *hw, const ozuk_rule_ids *ids)
{
    if (!hw || !ids || ids->recipe_id >= OZUK_MAX_RECIPES || !hw->switch_state)
        return OZUK_ERR_PARAM;
    ozuk_recipe_record *recipe = ozuk_recipe_of(hw, ids->recipe_id);
    if (!recipe->created)
        return OZUK_ERR_PARAM;
    for (ozuk_list *at = recipe->filt_rules.next; at != &recipe->filt_rules; at = at->next) {
        auto *entry = reinterpret_cast<ozuk_adv_rule_record *>(at);
        if (entry->rule_id == ids->rule_id)
            return RemoveEntry(hw, recipe, entry, ids->vsi_handle);
    }
    return OZUK_ERR_PARAM;
}

s32 ozuk_rem_adv_rule_for_vsi(hw_100g *hw, u16 vsi_handle)
{
    if (!hw || !hw->switch_state)
        return OZUK_ERR_PARAM;
    for (u16 rid = 0; rid < OZUK_MAX_RECIPES; rid++) {
        ozuk_recipe_record *recipe = ozuk_recipe_of(hw, rid);
        if (!recipe->created || !recipe->is_advanced)
            continue;
        ozuk_list *head = &recipe->filt_rules;
        for (ozuk_list *at = head->next, *next = at->next; at != head; at = next, next = at->next) {
            auto *entry = reinterpret_cast<ozuk_adv_rule_record *>(at);
            if (!InMap(entry->vsi_list_ref, vsi_handle))
                continue;
            const s32 status = RemoveEntry(hw, recipe, entry, vsi_handle);
            if (status != OZUK_SUCCESS)
                return status;
        }
    }
    return OZUK_SUCCESS;
}

void ozuk_rem_adv_rule_info(hw_100g *hw, ozuk_list *rule_head)
{
    while (rule_head && rule_head->next && !ozuk_list_empty(rule_head)) {
        ozuk_list *at = rule_head->next;
        ozuk_list_del(at);
        ozuk_free_adv_rule(hw, at);
    }
}

s32 ozuk_replay_adv_rule(hw_100g *hw, const ozuk_adv_rule_record *entry, u16 vsi_handle)
{
    ozuk_adv_rule_args args = entry->rule_args;
    // A list rule keeps its first VSI's arguments: each listed VSI comes
    // back as a VSI of its own and joins the rule again.
    if (args.rule_action.filt_act == OZUK_FWD_TO_VSI_LIST)
        args.rule_action.filt_act = OZUK_FWD_TO_VSI;
    args.rule_action.vsi_handle = vsi_handle;
    return ozuk_add_adv_rule(hw, entry->lookups, entry->lookup_count, &args, nullptr);
}

void ozuk_forget_adv_recipes(hw_100g *hw)
{
    if (!hw || !hw->switch_state || !hw->switch_state->recipe_list)
        return;
    for (u16 rid = 0; rid < OZUK_MAX_RECIPES; rid++) {
        ozuk_recipe_record &r = hw->switch_state->recipe_list[rid];
        if (!r.is_advanced)
            continue;
        u64 chain = r.recipe_bits | 1ull << rid;
        for (u16 id = 0; id < OZUK_MAX_RECIPES; id++) {
            if (!(chain & (1ull << id)))
                continue;
            ozuk_recipe_record &c = hw->switch_state->recipe_list[id];
            c.created = 0;
            c.result_slots = 0;
            memset(&c.lookup_word_set, 0, sizeof(c.lookup_word_set));
        }
    }
}
