// The filter bookkeeping's add and remove engines: a new rule per match, a
// second VSI turning a rule into a VSI-list rule, the last VSI but one
// turning it back, and the rule removed with its last VSI; the lookups by
// match, by owner and by VSI list, a VSI's filters collected as requests,
// and the bookkeeping freed.
#include <string.h>

#include "ozuk_common.h"
#include "ozuk_large_action.h"

namespace {

// Rules are kept as records on their recipe's filt_rules list. A record forwards to one VSI, with
// no map, or to a VSI list, with a map that mirrors the list's members. As a rule the firmware is
// changed first and the record follows on success, so the two stay in step. ozuk_add_rule_internal
// and ozuk_remove_rule_internal hold the recipe's filt_rule_lock across search and change; the
// helpers and finders take no lock themselves. This constant marks an absent marker or large
// action.
constexpr u16 kNone = 0xFFFF;

bool InMap(const ozuk_vsi_list_map *map, u16 handle)
{
    // The range check comes first, so a handle past the bitmap counts as not in the list and is
    // not used as an index.
    return handle < OZUK_MAX_VSI && (map->vsi_map[handle / 32] & (1u << (handle % 32)));
}

s32 RemoveRule(hw_100g *hw, ozuk_filter_record *entry)
{
    u8 *rule = static_cast<u8 *>(ozuk_calloc(hw, 1, OZUK_RULE_REMOVE_SIZE));
    if (!rule)
        return OZUK_ERR_NO_MEMORY;
    ozuk_fill_sw_rule(hw, &entry->filter, rule, OZUK_AQC_REMOVE_SW_RULES);
    const s32 status = ozuk_aq_sw_rules(hw, rule, OZUK_RULE_REMOVE_SIZE, 1, OZUK_AQC_REMOVE_SW_RULES);
    ozuk_free(hw, rule);
    // The record goes only when the firmware has dropped the rule; after a failure it stays
    // findable for another attempt. On success the caller's entry pointer is no longer valid.
    if (status == OZUK_SUCCESS) {
        ozuk_list_del(&entry->list_entry);
        ozuk_free(hw, entry);
    }
    return status;
}

void DropMap(hw_100g *hw, ozuk_filter_record *entry)
{
    ozuk_list_del(&entry->vsi_list_ref->list_entry);
    ozuk_free(hw, entry->vsi_list_ref);
    // The null pointer lets ozuk_add_update_vsi_list start a new list when a second VSI comes
    // back.
    entry->vsi_list_ref = nullptr;
}

// Drops one VSI from a list rule; a non-VLAN rule left with one VSI goes
// back to forwarding to it, a VLAN rule left with none frees its prune list.
s32 RemoveVsiFromList(hw_100g *hw, ozuk_filter_record *entry, u16 vsi_handle)
{
    ozuk_filter_info *f = &entry->filter;
    ozuk_vsi_list_map *map = entry->vsi_list_ref;
    if (entry->vsi_count == 0)
        return OZUK_ERR_PARAM;
    if (!InMap(map, vsi_handle))
        return OZUK_ERR_DOES_NOT_EXIST;
    // Kept aside because the filter's forward_id is overwritten with a VSI number below, while the
    // list must still be removed by its ID.
    const u16 list_id = f->forward_id;
    s32 status =
        ozuk_update_vsi_list_rule(hw, &vsi_handle, 1, list_id, true, OZUK_AQC_UPDATE_SW_RULES, f->lookup_type);
    if (status != OZUK_SUCCESS)
        return status;
    // Count and bitmap change only now that the firmware has taken the VSI out, and they must
    // change together, since the count decides what happens to the list.
    entry->vsi_count--;
    map->vsi_map[vsi_handle / 32] &= ~(1u << (vsi_handle % 32));
    // With VSIs 3 and 7 and 3 leaving, the count is 1 and the only bit left is 7, so 7 is the VSI
    // the rule goes back to. A VLAN rule keeps its list even for one VSI.
    if (entry->vsi_count == 1 && f->lookup_type != OZUK_SW_LKUP_VLAN) {
        const u16 last = ozuk_find_next_bit(map->vsi_map, OZUK_MAX_VSI, 0);
        if (!ozuk_is_vsi_valid(hw, last))
            return OZUK_ERR_OUT_OF_RANGE;
        // The last VSI is taken out of the list too, so that the list is empty when it is removed.
        status =
            ozuk_update_vsi_list_rule(hw, &last, 1, list_id, true, OZUK_AQC_UPDATE_SW_RULES, f->lookup_type);
        if (status != OZUK_SUCCESS)
            return status;
        // The change is made on a copy; the record takes it over only after the firmware has
        // accepted the update.
        ozuk_filter_info single = *f;
        single.filt_act = OZUK_FWD_TO_VSI;
        single.forward_id = ozuk_get_hw_vsi_num(hw, last);
        single.vsi_handle = last;
        status = ozuk_update_pkt_fwd_rule(hw, &single);
        if (status != OZUK_SUCCESS) {
            ozuk_debug(hw, 2, "Failed to update pkt fwd rule to FWD_TO_VSI on HW VSI %d, error %d\n",
                       single.forward_id, status);
            return status;
        }
        *f = single;
    } else if (!(entry->vsi_count == 0 && f->lookup_type == OZUK_SW_LKUP_VLAN)) {
        // The list is still in use: by two or more VSIs, or by at least one for a VLAN rule.
        return OZUK_SUCCESS;
    }
    // The rule no longer uses the list: a list the firmware keeps is only
    // reported, the map goes all the same, or a later VSI would be added to
    // a list no rule forwards to.
    status = ozuk_remove_vsi_list_rule(hw, list_id, f->lookup_type);
    if (status != OZUK_SUCCESS)
        ozuk_debug(hw, 2, "Failed to remove VSI list %d, error %d\n", list_id, status);
    DropMap(hw, entry);
    return OZUK_SUCCESS;
}

} // namespace

s32 ozuk_create_pkt_fwd_rule(hw_100g *hw, ozuk_filter_request *f_entry)
{
    u8 *rule = static_cast<u8 *>(ozuk_calloc(hw, 1, OZUK_RULE_LKUP_SIZE));
    if (!rule)
        return OZUK_ERR_NO_MEMORY;
    ozuk_filter_record *entry = static_cast<ozuk_filter_record *>(ozuk_calloc(hw, 1, sizeof(ozuk_filter_record)));
    if (!entry) {
        ozuk_free(hw, rule);
        return OZUK_ERR_NO_MEMORY;
    }
    entry->filter = f_entry->filter;
    // A new rule serves one VSI and has no map; the count of 1 is what later lets a second VSI
    // turn it into a list rule.
    entry->vsi_count = 1;
    entry->large_act_index = kNone;
    entry->marker_id = kNone;
    entry->counter_index = 0xFF;
    ozuk_fill_sw_rule(hw, &entry->filter, rule, OZUK_AQC_ADD_SW_RULES);
    const s32 status = ozuk_aq_sw_rules(hw, rule, OZUK_RULE_LKUP_SIZE, 1, OZUK_AQC_ADD_SW_RULES);
    if (status == OZUK_SUCCESS) {
        // The firmware's rule index comes back in bytes 12 and 13, low byte first: 0x34, 0x12 is
        // 0x1234. The record needs it for later updates and removal, and the request gets it for
        // the caller.
        const u16 index = (u16)(rule[12] | rule[13] << 8);
        f_entry->filter.filt_rule_id = index;
        entry->filter.filt_rule_id = index;
        // The record is filed under the filter's lookup type, while ozuk_add_rule_internal
        // searches by recp_id; the two must name the same recipe for the rule to be found again.
        ozuk_list_add(&entry->list_entry, &ozuk_recipe_of(hw, (u8)entry->filter.lookup_type)->filt_rules);
    } else {
        ozuk_free(hw, entry);
    }
    ozuk_free(hw, rule);
    return status;
}

s32 ozuk_update_pkt_fwd_rule(hw_100g *hw, ozuk_filter_info *f_info)
{
    u8 *rule = static_cast<u8 *>(ozuk_calloc(hw, 1, OZUK_RULE_LKUP_SIZE));
    if (!rule)
        return OZUK_ERR_NO_MEMORY;
    ozuk_fill_sw_rule(hw, f_info, rule, OZUK_AQC_UPDATE_SW_RULES);
    // An update names the existing rule by its index, in the bytes where the add returned it, so
    // filt_rule_id must be set by the caller.
    rule[12] = (u8)f_info->filt_rule_id;
    rule[13] = (u8)(f_info->filt_rule_id >> 8);
    const s32 status = ozuk_aq_sw_rules(hw, rule, OZUK_RULE_LKUP_SIZE, 1, OZUK_AQC_UPDATE_SW_RULES);
    ozuk_free(hw, rule);
    return status;
}

ozuk_filter_record *ozuk_find_rule_entry(hw_100g *hw, u8 recp_id, const ozuk_filter_info *f_info)
{
    ozuk_list *head = &ozuk_recipe_of(hw, recp_id)->filt_rules;
    for (ozuk_list *at = head->next; at != head; at = at->next) {
        ozuk_filter_record *entry = reinterpret_cast<ozuk_filter_record *>(at);
        // All raw lookup bytes are compared, used or not, so a request must be filled in the same
        // way as the one that made the rule. Action and destination are left out: a match with
        // another destination is how a second VSI is recognised.
        if (!memcmp(entry->filter.l_data.raw, f_info->l_data.raw, sizeof(f_info->l_data.raw)) &&
            entry->filter.fw_act_flag == f_info->fw_act_flag)
            return entry;
    }
    return nullptr;
}

bool ozuk_vsi_uses_fltr(const ozuk_filter_record *entry, u16 vsi_handle)
{
    if (entry->filter.filt_act == OZUK_FWD_TO_VSI)
        return entry->filter.vsi_handle == vsi_handle;
    // A rule that forwards to anything but a VSI or a VSI list, such as a queue, belongs to no VSI
    // here.
    if (entry->filter.filt_act == OZUK_FWD_TO_VSI_LIST)
        return entry->vsi_list_ref && InMap(entry->vsi_list_ref, vsi_handle);
    return false;
}

s32 ozuk_add_update_vsi_list(hw_100g *hw, ozuk_filter_record *m_entry, ozuk_filter_info *cur_fltr,
                             ozuk_filter_info *new_fltr)
{
    const auto to_queue = [](u32 act) { return act == OZUK_FWD_TO_Q || act == OZUK_FWD_TO_QGRP; };
    // A VSI list can't stand for a queue destination, so neither the existing rule nor the new one
    // may forward to a queue or queue group.
    if (to_queue(cur_fltr->filt_act))
        return -2;
    if (to_queue(new_fltr->filt_act))
        return -2;
    if (m_entry->vsi_count < 2 && !m_entry->vsi_list_ref) {
        // The same destination again is a duplicate and is refused with -14; on a rule that
        // already has a list, a VSI added twice succeeds instead.
        if (cur_fltr->forward_id == new_fltr->forward_id)
            return -14;
        const u16 handles[2] = {cur_fltr->vsi_handle, new_fltr->vsi_handle};
        u16 list_id = 0;
        // The list is made with both VSIs before the rule is pointed at it, so the first VSI is
        // already a member when the rule switches over.
        s32 status = ozuk_create_vsi_list_rule(hw, handles, 2, &list_id, new_fltr->lookup_type);
        if (status != OZUK_SUCCESS)
            return status;
        ozuk_filter_info update = *new_fltr;
        update.filt_act = OZUK_FWD_TO_VSI_LIST;
        // The request knows nothing of the existing rule, so the index comes from the record;
        // without it the update would name another rule.
        update.filt_rule_id = cur_fltr->filt_rule_id;
        update.forward_id = list_id;
        status = ozuk_update_pkt_fwd_rule(hw, &update);
        if (status != OZUK_SUCCESS) {
            ozuk_remove_vsi_list_rule(hw, list_id, new_fltr->lookup_type); // the rule stays on its VSI
            return status;
        }
        // The map is taken before the rule's record changes: when it cannot
        // be had, the rule goes back to its one VSI and the list is freed.
        ozuk_vsi_list_map *map = ozuk_create_vsi_list_map(hw, handles, 2, list_id);
        if (!map) {
            // cur_fltr still describes the single VSI at this point, so sending it again restores
            // the rule; only then is the list unused and can be removed.
            ozuk_update_pkt_fwd_rule(hw, cur_fltr);
            ozuk_remove_vsi_list_rule(hw, list_id, new_fltr->lookup_type);
            return OZUK_ERR_NO_MEMORY;
        }
        cur_fltr->filt_act = OZUK_FWD_TO_VSI_LIST;
        cur_fltr->forward_id = list_id;
        m_entry->vsi_list_ref = map;
        m_entry->vsi_count = 2;
        // A software marker follows the rule to its list.
        if (m_entry->marker_id != kNone)
            return ozuk_add_marker_act(hw, m_entry, m_entry->marker_id, m_entry->large_act_index);
        return OZUK_SUCCESS;
    }
    // Two or more VSIs without a map leave no list to extend.
    if (!m_entry->vsi_list_ref)
        return OZUK_ERR_CFG;
    if (InMap(m_entry->vsi_list_ref, new_fltr->vsi_handle))
        return OZUK_SUCCESS;
    const u16 handle = new_fltr->vsi_handle;
    const s32 status = ozuk_update_vsi_list_rule(hw, &handle, 1, m_entry->vsi_list_ref->vsi_list_id, false,
                                                 OZUK_AQC_UPDATE_SW_RULES, new_fltr->lookup_type);
    if (status != OZUK_SUCCESS)
        return status;
    // The map and the count follow the firmware's list only after it has taken the VSI.
    ozuk_set_bit(handle, m_entry->vsi_list_ref->vsi_map);
    m_entry->vsi_count++;
    return OZUK_SUCCESS;
}

s32 ozuk_add_rule_internal(hw_100g *hw, u8 recp_id, ozuk_filter_request *f_entry)
{
    ozuk_filter_info *f = &f_entry->filter;
    if (!ozuk_is_vsi_valid(hw, f->vsi_handle))
        return OZUK_ERR_PARAM;
    if (f->filt_act == OZUK_FWD_TO_VSI)
        f->forward_id = ozuk_get_hw_vsi_num(hw, f->vsi_handle);
    ozuk_recipe_record *recipe = ozuk_recipe_of(hw, recp_id);
    // The lock spans the search and the add, so two callers with the same match can't both miss
    // the record and create two rules.
    ozuk_acquire_lock_zkt(&recipe->filt_rule_lock);
    // A receive rule has the logical port as its source, a transmit rule the VSI's hardware
    // number; with neither flag the caller's source stays.
    if (f->fw_act_flag & OZUK_FLTR_RX)
        f->src = hw->port_info->lport;
    else if (f->fw_act_flag & OZUK_FLTR_TX)
        f->src = ozuk_get_hw_vsi_num(hw, f->vsi_handle);
    ozuk_filter_record *entry = ozuk_find_rule_entry(hw, recp_id, f);
    const s32 status =
        entry ? ozuk_add_update_vsi_list(hw, entry, &entry->filter, f) : ozuk_create_pkt_fwd_rule(hw, f_entry);
    ozuk_release_lock_zkt(&recipe->filt_rule_lock);
    return status;
}

s32 ozuk_remove_rule_internal(hw_100g *hw, u8 recp_id, ozuk_filter_request *f_entry)
{
    ozuk_filter_info *f = &f_entry->filter;
    if (!ozuk_is_vsi_valid(hw, f->vsi_handle))
        return OZUK_ERR_PARAM;
    f->forward_id = ozuk_get_hw_vsi_num(hw, f->vsi_handle);
    ozuk_recipe_record *recipe = ozuk_recipe_of(hw, recp_id);
    ozuk_acquire_lock_zkt(&recipe->filt_rule_lock);
    s32 status = OZUK_SUCCESS;
    // Removal is the default: a rule without a VSI list goes as a whole, and the cases below clear
    // the flag where the rule must stay or none was found.
    bool remove = true;
    ozuk_filter_record *entry = ozuk_find_rule_entry(hw, recp_id, f);
    if (!entry) {
        status = OZUK_ERR_DOES_NOT_EXIST;
        remove = false;
    } else if (entry->filter.filt_act == OZUK_FWD_TO_VSI_LIST) {
        if (!entry->vsi_list_ref) {
            status = OZUK_ERR_DOES_NOT_EXIST;
            remove = false;
        } else if (entry->vsi_list_ref->ref_count > 1) {
            // Other rules share this list, so only this rule's reference goes and the list keeps
            // its members; the rule itself is still removed below.
            entry->vsi_list_ref->ref_count--;
        } else {
            status = RemoveVsiFromList(hw, entry, f->vsi_handle);
            // After falling back to a single VSI the count is 1 and the rule stays; only a list
            // rule left with no VSI is removed.
            remove = status == OZUK_SUCCESS && entry->vsi_count == 0;
        }
    }
    if (remove)
        status = RemoveRule(hw, entry);
    ozuk_release_lock_zkt(&recipe->filt_rule_lock);
    return status;
}

ozuk_filter_record *ozuk_find_ucast_rule_entry(hw_100g *hw, u8 recp_id, const ozuk_filter_info *f_info)
{
    ozuk_list *head = &ozuk_recipe_of(hw, recp_id)->filt_rules;
    for (ozuk_list *at = head->next; at != head; at = at->next) {
        ozuk_filter_record *entry = reinterpret_cast<ozuk_filter_record *>(at);
        // Unlike ozuk_find_rule_entry, this also compares the low ten bits of the destination, so
        // the same address for two VSIs counts as two rules. Destinations 0x405 and 0x005 are
        // equal here.
        if (!memcmp(entry->filter.l_data.raw, f_info->l_data.raw, sizeof(f_info->l_data.raw)) &&
            entry->filter.fw_act_flag == f_info->fw_act_flag &&
            (entry->filter.forward_id & 0x3FF) == (f_info->forward_id & 0x3FF))
            return entry;
    }
    return nullptr;
}

ozuk_vsi_list_map *ozuk_find_vsi_list_entry(hw_100g *hw, u8 recp_id, u16 vsi_handle, u16 *vsi_list_id)
{
    ozuk_recipe_record *recipe = ozuk_recipe_of(hw, recp_id);
    ozuk_list *head = &recipe->filt_rules;
    for (ozuk_list *at = head->next; at != head; at = at->next) {
        ozuk_filter_record *entry = reinterpret_cast<ozuk_filter_record *>(at);
        if (!entry->vsi_list_ref || !InMap(entry->vsi_list_ref, vsi_handle))
            continue;
        // Outside advanced recipes only a list with this VSI as its sole member is returned,
        // because a larger one would reach other VSIs as well.
        if (recipe->is_advanced || entry->vsi_count == 1) {
            if (vsi_list_id)
                *vsi_list_id = entry->vsi_list_ref->vsi_list_id;
            return entry->vsi_list_ref;
        }
    }
    return nullptr;
}

s32 ozuk_add_entry_to_vsi_fltr_list(hw_100g *hw, u16 vsi_handle, ozuk_list *vsi_list_head,
                                    const ozuk_filter_info *f_info)
{
    ozuk_filter_request *request = static_cast<ozuk_filter_request *>(ozuk_calloc(hw, 1, sizeof(*request)));
    if (!request)
        return OZUK_ERR_NO_MEMORY;
    request->filter = *f_info;
    // The copy is rewritten to forward to this VSI alone, even if the rule uses a list, so the
    // request names one VSI's share of the rule. The caller owns the request and frees it with
    // ozuk_free_fltr_requests.
    request->filter.filt_act = OZUK_FWD_TO_VSI;
    request->filter.vsi_handle = vsi_handle;
    request->filter.forward_id = ozuk_get_hw_vsi_num(hw, vsi_handle);
    ozuk_list_add(&request->list_entry, vsi_list_head);
    return OZUK_SUCCESS;
}

s32 ozuk_add_to_vsi_fltr_list(hw_100g *hw, u16 vsi_handle, ozuk_list *lkup_list_head, ozuk_list *vsi_list_head)
{
    if (!ozuk_is_vsi_valid(hw, vsi_handle))
        return OZUK_ERR_PARAM;
    for (ozuk_list *at = lkup_list_head->next; at != lkup_list_head; at = at->next) {
        const ozuk_filter_record *entry = reinterpret_cast<ozuk_filter_record *>(at);
        if (!ozuk_vsi_uses_fltr(entry, vsi_handle))
            continue;
        // When this fails, the requests already collected stay on the caller's list, so the caller
        // frees that list on failure too.
        const s32 status = ozuk_add_entry_to_vsi_fltr_list(hw, vsi_handle, vsi_list_head, &entry->filter);
        if (status != OZUK_SUCCESS)
            return status;
    }
    return OZUK_SUCCESS;
}

void ozuk_rem_sw_rule_info(hw_100g *hw, ozuk_list *rule_head)
{
    // Only the records are freed: the firmware gets no command, and VSI list maps are not touched.
    // The head is read anew each time because the node just visited is gone.
    while (!ozuk_list_empty(rule_head)) {
        ozuk_list *at = rule_head->next;
        ozuk_list_del(at);
        ozuk_free(hw, reinterpret_cast<ozuk_filter_record *>(at));
    }
}

void ozuk_free_fltr_requests(hw_100g *hw, ozuk_list *head)
{
    // Frees requests such as those collected by ozuk_add_to_vsi_fltr_list; the cast needs the list
    // links at the start of the request. The head itself stays, empty and ready for reuse.
    while (!ozuk_list_empty(head)) {
        ozuk_list *at = head->next;
        ozuk_list_del(at);
        ozuk_free(hw, reinterpret_cast<ozuk_filter_request *>(at));
    }
}
