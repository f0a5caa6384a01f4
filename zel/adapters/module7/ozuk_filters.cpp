// The filter families callers ask for: destination MAC (unicast MACs added
// in bulk), MAC and VLAN, VLAN with prune lists shared between rules,
// ethertype and ethertype-MAC filters, their removal, the removal of every
// filter of a VSI, and the re-send of transmit unicast rules after a
// bridge-mode change.
#include <string.h>

#include "ozuk_common.h"
#include "ozuk_filters.h"

namespace {

constexpr u32 kBulkRules = 128;

bool IsZero(const u8 *mac)
{
    static const u8 kZero[6] = {};
    return memcmp(mac, kZero, 6) == 0;
}

bool IsMulticast(const u8 *mac)
{
    return mac[0] & 1;
}

ozuk_filter_request *RequestAt(ozuk_list *at)
{
    return reinterpret_cast<ozuk_filter_request *>(at);
}

// Runs fn on each request of the list, storing each result; stops at the
// first failure and returns it.
template <typename Fn> s32 EachRequest(ozuk_list *head, Fn &&fn)
{
    for (ozuk_list *at = head->next; at != head; at = at->next) {
        ozuk_filter_request *request = RequestAt(at);
        request->status = fn(request);
        if (request->status != OZUK_SUCCESS)
            return request->status;
    }
    return OZUK_SUCCESS;
}

// Requests of one lookup type (or of the second type given) go to the
// common engine under their own lookup type.
s32 ByLookup(hw_100g *hw, ozuk_list *head, u32 lookup, u32 other, bool transmit, bool add)
{
    if (!hw || !head)
        return OZUK_ERR_PARAM;
    return EachRequest(head, [&](ozuk_filter_request *request) -> s32 {
        ozuk_filter_info *f = &request->filter;
        if (f->lookup_type != lookup && f->lookup_type != other)
            return OZUK_ERR_PARAM;
        if (transmit)
            f->fw_act_flag = OZUK_FLTR_TX;
        return add ? ozuk_add_rule_internal(hw, (u8)f->lookup_type, request)
                   : ozuk_remove_rule_internal(hw, (u8)f->lookup_type, request);
    });
}

bool BulkUnicast(const hw_100g *hw, const ozuk_filter_info *f)
{
    return !IsMulticast(f->l_data.mac_addr) && !hw->shared_unicast;
}

// Sends the unicast rules in chunks of 128 and keeps a bookkeeping entry per
// rule; the MAC recipe's lock is held.
s32 AddUnicastBulk(hw_100g *hw, ozuk_list *head, u32 count)
{
    u8 *rules = static_cast<u8 *>(ozuk_calloc(hw, count, OZUK_RULE_LKUP_SIZE));
    s32 status = rules ? OZUK_SUCCESS : OZUK_ERR_NO_MEMORY;
    u32 i = 0;
    for (ozuk_list *at = head->next; at != head && rules; at = at->next) {
        if (BulkUnicast(hw, &RequestAt(at)->filter))
            ozuk_fill_sw_rule(hw, &RequestAt(at)->filter, rules + OZUK_RULE_LKUP_SIZE * i++, OZUK_AQC_ADD_SW_RULES);
    }
    for (u32 done = 0; done < count && status == OZUK_SUCCESS; done += kBulkRules) {
        const u32 n = count - done < kBulkRules ? count - done : kBulkRules;
        status = ozuk_aq_sw_rules(hw, rules + OZUK_RULE_LKUP_SIZE * done, (u16)(OZUK_RULE_LKUP_SIZE * n), (u8)n,
                                  OZUK_AQC_ADD_SW_RULES);
    }
    // Every unicast request learns its own result: recorded, or the failure
    // that ended the bulk add before it was.
    i = 0;
    for (ozuk_list *at = head->next; at != head; at = at->next) {
        ozuk_filter_info *f = &RequestAt(at)->filter;
        if (!BulkUnicast(hw, f))
            continue;
        const u32 at_rule = OZUK_RULE_LKUP_SIZE * i++;
        ozuk_filter_record *entry = nullptr;
        if (status == OZUK_SUCCESS) {
            const u8 *rule = rules + at_rule;
            f->filt_act = OZUK_FWD_TO_VSI;
            f->filt_rule_id = (u16)(rule[12] | rule[13] << 8);
            entry = static_cast<ozuk_filter_record *>(ozuk_calloc(hw, 1, sizeof(*entry)));
            if (!entry)
                status = OZUK_ERR_NO_MEMORY;
        }
        RequestAt(at)->status = status;
        if (!entry)
            continue;
        entry->filter = *f;
        entry->vsi_count = 1;
        entry->large_act_index = 0xFFFF;
        entry->marker_id = 0xFFFF;
        entry->counter_index = 0xFF;
        ozuk_list_add(&entry->list_entry, &ozuk_recipe_of(hw, OZUK_SW_LKUP_MAC)->filt_rules);
    }
    ozuk_free(hw, rules);
    return status;
}

// Unlinks and frees a map no rule took.
void DropUnusedMap(hw_100g *hw, ozuk_vsi_list_map *map)
{
    ozuk_list_del(&map->list_entry);
    ozuk_free(hw, map);
}

// The one VSI of a shared prune list gets a list of its own with the new
// VSI; the VLAN recipe's lock is held. The map of the new list is taken
// before the rule moves to it: when the map cannot be had, or the rule
// cannot move, the new list is freed and the rule stays on the shared one,
// still removable.
s32 SplitSharedPruneList(hw_100g *hw, ozuk_filter_record *entry, u16 handle)
{
    ozuk_vsi_list_map *shared = entry->vsi_list_ref;
    if (entry->vsi_count > 1 && shared->ref_count != 0) {
        ozuk_debug(hw, 2,
                   "Invalid configuration: Optimization to reuse VSI list with more than one VSI is not being done "
                   "yet\n");
        return OZUK_ERR_CFG;
    }
    const u16 current = ozuk_find_next_bit(shared->vsi_map, OZUK_MAX_VSI, 0);
    if (current == handle)
        return -14;
    const u16 handles[2] = {current, handle};
    u16 list_id = 0;
    s32 status = ozuk_create_vsi_list_rule(hw, handles, 2, &list_id, OZUK_SW_LKUP_VLAN);
    if (status != OZUK_SUCCESS)
        return status;
    ozuk_vsi_list_map *map = ozuk_create_vsi_list_map(hw, handles, 2, list_id);
    if (!map) {
        ozuk_remove_vsi_list_rule(hw, list_id, OZUK_SW_LKUP_VLAN);
        return OZUK_ERR_NO_MEMORY;
    }
    ozuk_filter_info update = entry->filter;
    update.filt_act = OZUK_FWD_TO_VSI_LIST;
    update.forward_id = list_id;
    status = ozuk_update_pkt_fwd_rule(hw, &update);
    if (status != OZUK_SUCCESS) {
        DropUnusedMap(hw, map);
        ozuk_remove_vsi_list_rule(hw, list_id, OZUK_SW_LKUP_VLAN);
        return status;
    }
    shared->ref_count--;
    entry->filter.forward_id = list_id;
    entry->vsi_list_ref = map;
    entry->vsi_count++;
    return OZUK_SUCCESS;
}

// A new VLAN rule: forwarding to a VSI goes through a prune list, one that
// already serves exactly this VSI or a new one. A new list's map is taken
// before the rule is sent, so that a rule never stands without the map its
// removal needs: when the map cannot be had, the new list is freed and
// nothing is sent; a new list whose rule the firmware refused is freed too.
s32 AddNewVlanRule(hw_100g *hw, ozuk_filter_request *request)
{
    ozuk_filter_info *f = &request->filter;
    const u16 handle = f->vsi_handle;
    ozuk_vsi_list_map *reused = nullptr, *created = nullptr;
    u16 list_id = 0;
    if (f->filt_act == OZUK_FWD_TO_VSI) {
        reused = ozuk_find_vsi_list_entry(hw, OZUK_SW_LKUP_VLAN, handle, &list_id);
        if (!reused) {
            const s32 status = ozuk_create_vsi_list_rule(hw, &handle, 1, &list_id, OZUK_SW_LKUP_VLAN);
            if (status != OZUK_SUCCESS)
                return status;
            created = ozuk_create_vsi_list_map(hw, &handle, 1, list_id);
            if (!created) {
                ozuk_remove_vsi_list_rule(hw, list_id, OZUK_SW_LKUP_VLAN);
                return OZUK_ERR_NO_MEMORY;
            }
        }
        f->filt_act = OZUK_FWD_TO_VSI_LIST;
        f->forward_id = list_id;
    }
    s32 status = ozuk_create_pkt_fwd_rule(hw, request);
    if (status != OZUK_SUCCESS && created) {
        DropUnusedMap(hw, created);
        ozuk_remove_vsi_list_rule(hw, list_id, OZUK_SW_LKUP_VLAN);
        return status;
    }
    ozuk_filter_record *entry = status == OZUK_SUCCESS ? ozuk_find_rule_entry(hw, OZUK_SW_LKUP_VLAN, f) : nullptr;
    if (status == OZUK_SUCCESS && !entry)
        status = OZUK_ERR_DOES_NOT_EXIST;
    if (status != OZUK_SUCCESS) {
        if (created)
            DropUnusedMap(hw, created);
        return status;
    }
    if (reused) {
        reused->ref_count++;
        entry->vsi_list_ref = reused;
    } else {
        entry->vsi_list_ref = created;
    }
    return OZUK_SUCCESS;
}

} // namespace

s32 ozuk_add_mac(hw_100g *hw, ozuk_list *m_list)
{
    if (!hw || !m_list)
        return OZUK_ERR_PARAM;
    ozuk_recipe_record *recipe = ozuk_recipe_of(hw, OZUK_SW_LKUP_MAC);
    u32 unicast = 0;
    for (ozuk_list *at = m_list->next; at != m_list; at = at->next) {
        ozuk_filter_request *request = RequestAt(at);
        ozuk_filter_info *f = &request->filter;
        f->fw_act_flag = OZUK_FLTR_TX;
        if (!ozuk_is_vsi_valid(hw, f->vsi_handle) || f->source_id != OZUK_SRC_ID_VSI ||
            f->lookup_type != OZUK_SW_LKUP_MAC || IsZero(f->l_data.mac_addr))
            return request->status = OZUK_ERR_PARAM;
        f->forward_id = f->src = ozuk_get_hw_vsi_num(hw, f->vsi_handle);
        if (!BulkUnicast(hw, f)) {
            request->status = ozuk_add_rule_internal(hw, OZUK_SW_LKUP_MAC, request);
            if (request->status != OZUK_SUCCESS)
                return request->status;
            continue;
        }
        ozuk_acquire_lock_zkt(&recipe->filt_rule_lock);
        const bool exists = ozuk_find_rule_entry(hw, OZUK_SW_LKUP_MAC, f) != nullptr;
        ozuk_release_lock_zkt(&recipe->filt_rule_lock);
        if (exists)
            return request->status = -14;
        unicast++;
    }
    ozuk_acquire_lock_zkt(&recipe->filt_rule_lock);
    const s32 status = unicast ? AddUnicastBulk(hw, m_list, unicast) : OZUK_SUCCESS;
    ozuk_release_lock_zkt(&recipe->filt_rule_lock);
    return status;
}

s32 ozuk_add_mac_vlan(hw_100g *hw, ozuk_list *list)
{
    return ByLookup(hw, list, OZUK_SW_LKUP_MAC_VLAN, OZUK_SW_LKUP_MAC_VLAN, true, true);
}

s32 ozuk_add_eth_mac(hw_100g *hw, ozuk_list *list)
{
    return ByLookup(hw, list, OZUK_SW_LKUP_ETHERTYPE, OZUK_SW_LKUP_ETHERTYPE_MAC, false, true);
}

s32 ozuk_add_vlan_internal(hw_100g *hw, ozuk_filter_request *request)
{
    ozuk_filter_info *f = &request->filter;
    if (!ozuk_is_vsi_valid(hw, f->vsi_handle) || f->l_data.vlan_id > 0xFFF || f->source_id != OZUK_SRC_ID_VSI)
        return OZUK_ERR_PARAM;
    f->forward_id = f->src = ozuk_get_hw_vsi_num(hw, f->vsi_handle);
    ozuk_recipe_record *recipe = ozuk_recipe_of(hw, OZUK_SW_LKUP_VLAN);
    ozuk_acquire_lock_zkt(&recipe->filt_rule_lock);
    s32 status;
    ozuk_filter_record *entry = ozuk_find_rule_entry(hw, OZUK_SW_LKUP_VLAN, f);
    if (!entry)
        status = AddNewVlanRule(hw, request);
    else if (!entry->vsi_list_ref || entry->vsi_list_ref->ref_count == 1)
        status = ozuk_add_update_vsi_list(hw, entry, &entry->filter, f);
    else
        status = SplitSharedPruneList(hw, entry, f->vsi_handle);
    ozuk_release_lock_zkt(&recipe->filt_rule_lock);
    return status;
}

s32 ozuk_add_vlan(hw_100g *hw, ozuk_list *list)
{
    if (!hw || !list)
        return OZUK_ERR_PARAM;
    return EachRequest(list, [&](ozuk_filter_request *request) -> s32 {
        if (request->filter.lookup_type != OZUK_SW_LKUP_VLAN)
            return OZUK_ERR_PARAM;
        request->filter.fw_act_flag = OZUK_FLTR_TX;
        return ozuk_add_vlan_internal(hw, request);
    });
}

s32 ozuk_remove_mac(hw_100g *hw, ozuk_list *list)
{
    if (!list)
        return OZUK_ERR_PARAM;
    ozuk_recipe_record *recipe = ozuk_recipe_of(hw, OZUK_SW_LKUP_MAC);
    return EachRequest(list, [&](ozuk_filter_request *request) -> s32 {
        ozuk_filter_info *f = &request->filter;
        if (f->lookup_type != OZUK_SW_LKUP_MAC || !ozuk_is_vsi_valid(hw, f->vsi_handle))
            return OZUK_ERR_PARAM;
        f->forward_id = ozuk_get_hw_vsi_num(hw, f->vsi_handle);
        if (BulkUnicast(hw, f)) {
            // A unicast rule is removed only by the VSI that owns it.
            ozuk_acquire_lock_zkt(&recipe->filt_rule_lock);
            const bool owned = ozuk_find_ucast_rule_entry(hw, OZUK_SW_LKUP_MAC, f) != nullptr;
            ozuk_release_lock_zkt(&recipe->filt_rule_lock);
            if (!owned)
                return OZUK_ERR_DOES_NOT_EXIST;
        }
        return ozuk_remove_rule_internal(hw, OZUK_SW_LKUP_MAC, request);
    });
}

s32 ozuk_remove_mac_vlan(hw_100g *hw, ozuk_list *list)
{
    return ByLookup(hw, list, OZUK_SW_LKUP_MAC_VLAN, OZUK_SW_LKUP_MAC_VLAN, false, false);
}

s32 ozuk_remove_vlan(hw_100g *hw, ozuk_list *list)
{
    return ByLookup(hw, list, OZUK_SW_LKUP_VLAN, OZUK_SW_LKUP_VLAN, false, false);
}

s32 ozuk_remove_eth_mac(hw_100g *hw, ozuk_list *list)
{
    return ByLookup(hw, list, OZUK_SW_LKUP_ETHERTYPE, OZUK_SW_LKUP_ETHERTYPE_MAC, false, false);
}

void ozuk_remove_vsi_lkup_fltr(hw_100g *hw, u16 vsi_handle, u32 lookup)
{
    ozuk_list copies;
    ozuk_list_init_head(&copies);
    ozuk_recipe_record *recipe = ozuk_recipe_of(hw, lookup);
    ozuk_acquire_lock_zkt(&recipe->filt_rule_lock);
    const s32 collected = ozuk_add_to_vsi_fltr_list(hw, vsi_handle, &recipe->filt_rules, &copies);
    ozuk_release_lock_zkt(&recipe->filt_rule_lock);
    if (collected != OZUK_SUCCESS) {
        ozuk_free_fltr_requests(hw, &copies);
        return;
    }
    switch (lookup) {
    case OZUK_SW_LKUP_ETHERTYPE:
    case OZUK_SW_LKUP_ETHERTYPE_MAC:
        ozuk_remove_eth_mac(hw, &copies);
        break;
    case OZUK_SW_LKUP_MAC:
        ozuk_remove_mac(hw, &copies);
        break;
    case OZUK_SW_LKUP_MAC_VLAN:
        ozuk_remove_mac_vlan(hw, &copies);
        break;
    case OZUK_SW_LKUP_PROMISC:
    case OZUK_SW_LKUP_PROMISC_VLAN:
        EachRequest(&copies, [&](ozuk_filter_request *request) {
            return ozuk_remove_rule_internal(hw, (u8)lookup, request);
        });
        break;
    case OZUK_SW_LKUP_VLAN:
        ozuk_remove_vlan(hw, &copies);
        break;
    case OZUK_SW_LKUP_DFLT:
    case OZUK_SW_LKUP_DFLT_LPORT: {
        port_info_100g *port = nullptr;
        if (ozuk_is_vsi_valid(hw, vsi_handle)) {
            const u16 vsi = ozuk_get_hw_vsi_num(hw, vsi_handle);
            // One record outside multi-port mode, whatever the port count.
            const u32 ports = hw->multi_port_mode ? hw->num_ports : 1;
            for (u32 i = 0; i < ports && hw->port_info; i++) {
                if (hw->port_info[i].default_port_vsi == vsi)
                    port = &hw->port_info[i];
            }
        }
        if (!port)
            ozuk_debug(hw, 2, "no port_info for vsi_handle %d\n", vsi_handle);
        else if (ozuk_cfg_dflt_vsi_per_port(hw, vsi_handle, false, port) != OZUK_SUCCESS)
            ozuk_debug(hw, 2, "error clearing default VSI for port %d\n", port->lport);
        break;
    }
    case OZUK_SW_LKUP_LAST:
        ozuk_debug(hw, 2, "Unsupported lookup type\n");
        break;
    default:
        break;
    }
    ozuk_free_fltr_requests(hw, &copies);
}

void ozuk_remove_vsi_fltr(hw_100g *hw, u16 vsi_handle)
{
    ozuk_debug(hw, 1, "%s\n", __func__);
    static const struct {
        u32 lookup;
        int multi_port; // -1 always, else only in that mode
    } kOrder[] = {
        {OZUK_SW_LKUP_MAC, -1},       {OZUK_SW_LKUP_MAC_VLAN, -1},       {OZUK_SW_LKUP_PROMISC, -1},
        {OZUK_SW_LKUP_VLAN, -1},      {OZUK_SW_LKUP_DFLT, 0},            {OZUK_SW_LKUP_ETHERTYPE, -1},
        {OZUK_SW_LKUP_ETHERTYPE_MAC, -1}, {OZUK_SW_LKUP_PROMISC_VLAN, -1}, {OZUK_SW_LKUP_DFLT_LPORT, 1},
    };
    for (const auto &step : kOrder) {
        if (step.multi_port < 0 || step.multi_port == (hw->multi_port_mode ? 1 : 0))
            ozuk_remove_vsi_lkup_fltr(hw, vsi_handle, step.lookup);
    }
}

s32 ozuk_update_sw_rule_bridge_mode(hw_100g *hw)
{
    ozuk_recipe_record *recipe = ozuk_recipe_of(hw, OZUK_SW_LKUP_MAC);
    s32 status = OZUK_SUCCESS;
    ozuk_acquire_lock_zkt(&recipe->filt_rule_lock);
    for (ozuk_list *at = recipe->filt_rules.next; at != &recipe->filt_rules && status == OZUK_SUCCESS;
         at = at->next) {
        ozuk_filter_info *f = &reinterpret_cast<ozuk_filter_record *>(at)->filter;
        if ((f->fw_act_flag & OZUK_FLTR_TX) && !IsMulticast(f->l_data.mac_addr) && f->filt_act <= OZUK_FWD_TO_QGRP)
            status = ozuk_update_pkt_fwd_rule(hw, f);
    }
    ozuk_release_lock_zkt(&recipe->filt_rule_lock);
    return status;
}
