// Large actions on MAC rules (a software marker stamped into the receive
// descriptor, or a packet counter), their counter and large-action
// resources, and the admin commands of mirror rules, storm control and the
// switch's resource queries.
#include <string.h>

#include "ozuk_common.h"
#include "ozuk_filters.h"
#include "ozuk_large_action.h"

namespace {

constexpr u16 kNone = 0xFFFF;
// Resource type of a packet counter. Allocation and freeing must name the same type.
constexpr u16 kResCounter = 0x01;
constexpr u16 kLargeActionHead = 8;
constexpr u16 kAqcAddUpdateMirror = 0x0260, kAqcDeleteMirror = 0x0261, kAqcSetStorm = 0x0280,
              kAqcGetStorm = 0x0281, kAqcGetResAlloc = 0x0204, kAqcGetResDescs = 0x020A;
// Storm thresholds are 19 bits wide, so the largest value that survives the mask is 0x7FFFF.
constexpr u32 kStormMask = 0x7FFFF;
constexpr u16 kResAllocBytes = 1280;

// Writes the low byte first, one byte at a time, so the result depends neither on the host's byte
// order nor on the alignment of the target: 0x1234 becomes 0x34, 0x12.
void Put16(u8 *at, u16 value)
{
    at[0] = (u8)value;
    at[1] = (u8)(value >> 8);
}

void Put32(u8 *at, u32 value)
{
    Put16(at, (u16)value);
    Put16(at + 2, (u16)(value >> 16));
}

// The forward action of a large action: to the rule's one VSI or its list.
u32 ForwardAction(const ozuk_filter_record *entry)
{
    // The target number sits in ten bits from bit 3 up. With forward_id 5 a single VSI gives 5 <<
    // 3 | 0x10000 = 0x10028, and a VSI list gives 0x12028.
    if (entry->vsi_count <= 1)
        return (u32)(entry->filter.forward_id & 0x3FF) << 3 | 0x10000;
    return (u32)(entry->filter.forward_id & 0x3FF) << 3 | 0x12000;
}

// Sends a large action with the given actions and the entry's rule pointing
// to it, as one update of two rules.
s32 SendWithRule(hw_100g *hw, ozuk_filter_record *entry, u16 lg_act_id, const u32 *actions, u16 count)
{
    // The buffer holds the large action first and the MAC rule directly behind it. Three actions
    // take 8 + 4 * 3 = 20 bytes, so the rule then starts at byte 20.
    const u16 action_bytes = (u16)(kLargeActionHead + 4 * count);
    const u16 size = (u16)(action_bytes + OZUK_RULE_LKUP_SIZE);
    u8 *buffer = static_cast<u8 *>(ozuk_calloc(hw, 1, size));
    if (!buffer)
        return OZUK_ERR_NO_MEMORY;
    Put16(buffer, OZUK_RULE_LG_ACT);
    Put16(buffer + 4, lg_act_id);
    Put16(buffer + 6, count);
    for (u16 i = 0; i < count; i++)
        Put32(buffer + kLargeActionHead + 4 * i, actions[i]);
    u8 *rule = buffer + action_bytes;
    ozuk_fill_sw_rule(hw, &entry->filter, rule, OZUK_AQC_UPDATE_SW_RULES);
    // This has to follow the fill above, which could otherwise overwrite the pointer. It replaces
    // the rule's own action with a reference to the large action: id 5 gives 5 << 4 | 2 = 0x52.
    Put32(rule + 8, (u32)(lg_act_id & 0x1FFF) << 4 | 2);
    // The update must carry the id of the rule already in the switch, so the entry has to be one
    // that was added before.
    Put16(rule + 12, entry->filter.filt_rule_id);
    // Both elements travel in one command, and the 2 has to match the number of elements laid out
    // in the buffer.
    const s32 status = ozuk_aq_sw_rules(hw, buffer, size, 2, OZUK_AQC_UPDATE_SW_RULES);
    ozuk_free(hw, buffer);
    return status;
}

// Accepts only a MAC filter that forwards to one valid VSI. On success it also writes the hardware
// VSI number into the caller's filter, because ForwardAction and the rule need that number and not
// the handle; on refusal the filter stays unchanged.
bool MacToOneVsi(hw_100g *hw, ozuk_filter_info *f)
{
    if (f->filt_act != OZUK_FWD_TO_VSI || f->lookup_type != OZUK_SW_LKUP_MAC || !ozuk_is_vsi_valid(hw, f->vsi_handle))
        return false;
    f->forward_id = ozuk_get_hw_vsi_num(hw, f->vsi_handle);
    return true;
}

// Adds the MAC as a one-element list: 1 when it is new, 0 when it existed,
// else the failure (negative).
s32 AddMacOnce(hw_100g *hw, const ozuk_filter_info *f)
{
    // List and request live on the stack, so they are valid only for the duration of the
    // ozuk_add_mac call.
    ozuk_list list;
    ozuk_list_init_head(&list);
    ozuk_filter_request request = {};
    request.filter = *f;
    ozuk_list_add(&request.list_entry, &list);
    const s32 status = ozuk_add_mac(hw, &list);
    // An existing MAC is no failure here. The separate result 0 tells OnMacEntry that the rule
    // belongs to someone else and must survive a failed attach.
    if (status == -14)
        return 0;
    return status == OZUK_SUCCESS ? 1 : status;
}

void RemoveMac(hw_100g *hw, const ozuk_filter_info *f)
{
    ozuk_list list;
    ozuk_list_init_head(&list);
    ozuk_filter_request request = {};
    request.filter = *f;
    // The rule is addressed as a transmit rule whatever flag the caller's filter carries. MacEntry
    // does the same, so lookup and removal aim at the same rule.
    request.filter.fw_act_flag = OZUK_FLTR_TX;
    ozuk_list_add(&request.list_entry, &list);
    ozuk_remove_mac(hw, &list);
}

ozuk_filter_record *MacEntry(hw_100g *hw, const ozuk_filter_info *f)
{
    // Works on a copy so that the caller's filter keeps its own direction flag.
    ozuk_filter_info match = *f;
    match.fw_act_flag = OZUK_FLTR_TX;
    return ozuk_find_rule_entry(hw, OZUK_SW_LKUP_MAC, &match);
}

// Adds the MAC when it is new, runs attach on its entry under the MAC
// recipe's lock, and takes a MAC it added out again when attach fails.
template <typename Attach> s32 OnMacEntry(hw_100g *hw, ozuk_filter_info *f_info, Attach &&attach)
{
    const s32 added = AddMacOnce(hw, f_info);
    if (added < 0)
        return added;
    ozuk_recipe_record *recipe = ozuk_recipe_of(hw, OZUK_SW_LKUP_MAC);
    ozuk_acquire_lock_zkt(&recipe->filt_rule_lock);
    // The entry is looked up only after the lock is taken, since the rule may have changed since
    // it was added. The lookup can come back null, so attach has to check for that.
    const s32 status = attach(MacEntry(hw, f_info));
    ozuk_release_lock_zkt(&recipe->filt_rule_lock);
    // The undo runs after the lock is released, and only for a MAC added by this call. A rule that
    // was there before stays in place, even when attach reports that the marker or counter already
    // exists.
    if (status != OZUK_SUCCESS && added == 1)
        RemoveMac(hw, f_info);
    return status;
}

} // namespace

s32 ozuk_alloc_res_lg_act(hw_100g *hw, u16 *l_id, u16 num_acts)
{
    u16 type;
    // The resource type depends on how many actions must fit. A counter asks for two and gets type
    // 0x0B, a marker asks for three and gets 0x0C, which also serves four. Zero or more than four
    // is refused before a command is sent.
    if (num_acts == 1)
        type = 0x0A;
    else if (num_acts == 2)
        type = 0x0B;
    else if (num_acts == 3 || num_acts == 4)
        type = 0x0C;
    else
        return OZUK_ERR_PARAM;
    // Words are the type, the number of resources wanted and the id. The id goes out as 0 and is
    // read back from the same word, and l_id is written only on success.
    u16 buf[3] = {type, 1, 0};
    const s32 status = ozuk_aq_alloc_free_res(hw, 1, buf, sizeof(buf), OZUK_AQC_ALLOC_RES, nullptr);
    if (status == OZUK_SUCCESS)
        *l_id = buf[2];
    return status;
}

s32 ozuk_add_marker_act(hw_100g *hw, ozuk_filter_record *entry, u16 sw_marker, u16 l_id)
{
    if (entry->filter.lookup_type != OZUK_SW_LKUP_MAC)
        return OZUK_ERR_PARAM;
    // The marker fills bits 3 to 18 of the last action, clear of the constant's bits: marker 5
    // gives 0x28 | 0x380005 = 0x38002D.
    const u32 actions[3] = {ForwardAction(entry), 0xD, (u32)sw_marker << 3 | 0x380005};
    const s32 status = SendWithRule(hw, entry, l_id, actions, 3);
    // The entry records the large action only once the switch has accepted it, so the bookkeeping
    // does not run ahead of the hardware.
    if (status == OZUK_SUCCESS) {
        entry->large_act_index = l_id;
        entry->marker_id = sw_marker;
    }
    return status;
}

s32 ozuk_add_mac_with_sw_marker(hw_100g *hw, ozuk_filter_info *f_info, u16 sw_marker)
{
    // 0xFFFF means "no marker" in an entry's marker_id, so it cannot be used as a marker itself.
    if (!f_info || sw_marker == kNone || !MacToOneVsi(hw, f_info))
        return OZUK_ERR_PARAM;
    return OnMacEntry(hw, f_info, [&](ozuk_filter_record *entry) -> s32 {
        // A counter_index other than 0xFF means the rule already has a counter. Marker and counter
        // exclude each other, because an entry keeps a single large_act_index.
        if (!entry || entry->counter_index != 0xFF)
            return OZUK_ERR_PARAM;
        // Asking again for the same marker gives the "already exists" code, and no second large
        // action is allocated. A different marker goes on and replaces the recorded one.
        if (entry->marker_id == sw_marker)
            return -14;
        u16 l_id = kNone;
        const s32 status = ozuk_alloc_res_lg_act(hw, &l_id, 3);
        if (status != OZUK_SUCCESS || l_id == kNone)
            return status;
        return ozuk_add_marker_act(hw, entry, sw_marker, l_id);
    });
}

s32 ozuk_add_mac_with_counter(hw_100g *hw, ozuk_filter_info *f_info)
{
    if (!f_info || !MacToOneVsi(hw, f_info))
        return OZUK_ERR_PARAM;
    return OnMacEntry(hw, f_info, [&](ozuk_filter_record *entry) -> s32 {
        if (!entry)
            return OZUK_ERR_BAD_PTR;
        // The counterpart of the check in ozuk_add_mac_with_sw_marker: a rule with a marker takes
        // no counter.
        if (entry->marker_id != kNone)
            return OZUK_ERR_PARAM;
        if (entry->counter_index != 0xFF)
            return -14;
        u16 counter = kNone, l_id = kNone;
        // The counter comes first because its id is built into the large action below.
        s32 status = ozuk_alloc_vlan_res_counter(hw, &counter);
        if (status == OZUK_SUCCESS)
            status = ozuk_alloc_res_lg_act(hw, &l_id, 2);
        if (status != OZUK_SUCCESS || l_id == kNone)
            return status;
        if (entry->filter.lookup_type != OZUK_SW_LKUP_MAC)
            return OZUK_ERR_PARAM;
        // The counter id takes seven bits from bit 3 up: counter 9 gives 9 << 3 | 7 = 0x4F.
        const u32 actions[2] = {ForwardAction(entry), (u32)(counter & 0x7F) << 3 | 7};
        status = SendWithRule(hw, entry, l_id, actions, 2);
        if (status == OZUK_SUCCESS) {
            entry->large_act_index = l_id;
            entry->counter_index = (u8)counter;
        }
        return status;
    });
}

s32 ozuk_alloc_vlan_res_counter(hw_100g *hw, u16 *counter_id)
{
    u16 buf[3] = {kResCounter, 1, 0};
    const s32 status = ozuk_aq_alloc_free_res(hw, 1, buf, sizeof(buf), OZUK_AQC_ALLOC_RES, nullptr);
    if (status == OZUK_SUCCESS)
        *counter_id = buf[2];
    return status;
}

s32 ozuk_free_vlan_res_counter(hw_100g *hw, u16 counter_id)
{
    u16 buf[3] = {kResCounter, 1, counter_id};
    const s32 status = ozuk_aq_alloc_free_res(hw, 1, buf, sizeof(buf), OZUK_AQC_FREE_RES, nullptr);
    if (status != OZUK_SUCCESS)
        ozuk_debug(hw, 2, "counter resource could not be freed\n");
    return status;
}

s32 ozuk_aq_add_update_mir_rule(hw_100g *hw, u16 rule_type, u16 dest_vsi, u16 count,
                                const ozuk_mir_rule_buf *mr_buf, ozuk_send_details *details, u16 *rule_id)
{
    // Leaves types 1, 2, 6 and 7. Types 1 and 2 need a list of VSIs; 6 and 7 must come without a
    // buffer and with count 0.
    if (rule_type == 0 || (rule_type >= 3 && rule_type <= 5) || rule_type > 7) {
        ozuk_debug(hw, 2, "Error due to unsupported rule_type %u\n", rule_type);
        return OZUK_ERR_OUT_OF_RANGE;
    }
    if (!rule_id)
        return OZUK_ERR_PARAM;
    const bool listed = rule_type == 1 || rule_type == 2;
    if (listed ? (!mr_buf || count == 0) : (mr_buf || count != 0))
        return OZUK_ERR_PARAM;
    u16 *indexes = nullptr;
    if (listed) {
        indexes = static_cast<u16 *>(ozuk_calloc(hw, count, sizeof(u16)));
        if (!indexes)
            return OZUK_ERR_NO_MEMORY;
        for (u16 i = 0; i < count; i++) {
            // Each element is checked before the command is built, so one bad index means that
            // nothing is sent.
            const u16 index = mr_buf[i].vsi_index & 0x7FF;
            if (index >= OZUK_MAX_VSI) {
                ozuk_debug(hw, 2, "Error VSI index (%u) out-of-range\n", index);
                ozuk_free(hw, indexes);
                return OZUK_ERR_OUT_OF_RANGE;
            }
            // Bit 15 tells adding from removing: VSI 5 is sent as 0x8005 to add it and as 0x0005
            // to remove it.
            indexes[i] = (u16)(index | (mr_buf[i].add ? 0x8000 : 0));
        }
    }
    ozuk_aq_desc desc;
    ozuk_fill_dflt_direct_cmd_desc(&desc, kAqcAddUpdateMirror);
    // A caller passes 0xFFFF to create a rule, and the id field then stays as the default fill
    // left it. Otherwise bit 7 marks the id as given: updating rule 7 sends 0x87.
    if (*rule_id != kNone)
        ozuk_desc_put16(&desc, 16, (u16)((*rule_id & 0x3F) | 0x80));
    ozuk_desc_put16(&desc, 18, rule_type & 7);
    ozuk_desc_put16(&desc, 20, count);
    ozuk_desc_put16(&desc, 22, dest_vsi);
    if (indexes)
        desc.flags |= OZUK_AQ_FLAG_RD;
    const s32 status = ozuk_aq_send_cmd(hw, &desc, indexes, (u16)(2 * count), details);
    // The id comes back in the same descriptor field, so a caller that created a rule learns its
    // id here. After a failure rule_id keeps its old value.
    if (status == OZUK_SUCCESS)
        *rule_id = ozuk_desc_get16(&desc, 16) & 0x3F;
    ozuk_free(hw, indexes);
    return status;
}

s32 ozuk_aq_delete_mir_rule(hw_100g *hw, u16 rule_id, bool keep_allocd, ozuk_send_details *details)
{
    // Rule ids have six bits, so 63 is the highest. Beyond that an id would run into the bits
    // above its field, such as the 0x80 set below.
    if (rule_id >= 64)
        return OZUK_ERR_OUT_OF_RANGE;
    ozuk_aq_desc desc;
    ozuk_fill_dflt_direct_cmd_desc(&desc, kAqcDeleteMirror);
    ozuk_desc_put16(&desc, 16, (u16)(rule_id | 0x80));
    if (keep_allocd)
        ozuk_desc_put16(&desc, 20, 1);
    return ozuk_aq_send_cmd(hw, &desc, nullptr, 0, details);
}

s32 ozuk_aq_set_storm_ctrl(hw_100g *hw, u32 bcast_thresh, u32 mcast_thresh, u32 ctl_bitmask)
{
    ozuk_aq_desc desc;
    ozuk_fill_dflt_direct_cmd_desc(&desc, kAqcSetStorm);
    ozuk_desc_put32(&desc, 16, bcast_thresh & kStormMask);
    ozuk_desc_put32(&desc, 20, mcast_thresh & kStormMask);
    ozuk_desc_put32(&desc, 24, ctl_bitmask);
    return ozuk_aq_send_cmd(hw, &desc, nullptr, 0, nullptr);
}

s32 ozuk_aq_get_storm_ctrl(hw_100g *hw, u32 *bcast_thresh, u32 *mcast_thresh, u32 *ctl_bitmask)
{
    ozuk_aq_desc desc;
    ozuk_fill_dflt_direct_cmd_desc(&desc, kAqcGetStorm);
    const s32 status = ozuk_aq_send_cmd(hw, &desc, nullptr, 0, nullptr);
    if (status != OZUK_SUCCESS)
        return status;
    // Each output is optional, and none is written when the command fails.
    if (bcast_thresh)
        *bcast_thresh = ozuk_desc_get32(&desc, 16) & kStormMask;
    if (mcast_thresh)
        *mcast_thresh = ozuk_desc_get32(&desc, 20) & kStormMask;
    if (ctl_bitmask)
        *ctl_bitmask = ozuk_desc_get32(&desc, 24);
    return OZUK_SUCCESS;
}

s32 ozuk_aq_get_res_alloc(hw_100g *hw, u16 *num_entries, void *buf, u16 buf_size, ozuk_send_details *details)
{
    if (!buf)
        return OZUK_ERR_BAD_PTR;
    // A buffer below 1280 bytes is refused here; a larger one is passed on with its full size.
    if (buf_size < kResAllocBytes)
        return OZUK_ERR_INVAL_SIZE;
    ozuk_aq_desc desc;
    ozuk_fill_dflt_direct_cmd_desc(&desc, kAqcGetResAlloc);
    const s32 status = ozuk_aq_send_cmd(hw, &desc, buf, buf_size, details);
    if (status == OZUK_SUCCESS && num_entries)
        *num_entries = ozuk_desc_get16(&desc, 16);
    return status;
}

s32 ozuk_aq_get_res_descs(hw_100g *hw, u16 num_entries, void *buf, u16 buf_size, u16 res_type, bool res_shared,
                          u16 *desc_id, ozuk_send_details *details)
{
    ozuk_debug(hw, 1, "%s\n", __func__);
    // Each descriptor takes two bytes, so 10 entries need exactly 20. The product is compared in
    // 32 bits and cannot wrap round to match a small buffer.
    if (!buf || !desc_id || buf_size != (u32)num_entries * 2)
        return OZUK_ERR_PARAM;
    ozuk_aq_desc desc;
    ozuk_fill_dflt_direct_cmd_desc(&desc, kAqcGetResDescs);
    ozuk_desc_put16(&desc, 16, (u16)((res_type & 0x7F) | (res_shared ? 0x80 : 0)));
    // desc_id works both ways: it goes out as the caller's starting point and is replaced after
    // success by the value the firmware returns.
    ozuk_desc_put16(&desc, 18, *desc_id);
    const s32 status = ozuk_aq_send_cmd(hw, &desc, buf, buf_size, details);
    if (status == OZUK_SUCCESS)
        *desc_id = ozuk_desc_get16(&desc, 18);
    return status;
}
