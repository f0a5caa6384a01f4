// Scheduler aggregators: the records of the hardware record with their VSI
// members, an aggregator's nodes per TC (created under the TC node, removed
// with the support nodes only they used), VSI nodes moved between
// aggregators with the firmware's move command, and the clean-up.
#include <string.h>

#include "ozuk_common.h"
#include "ozuk_sched.h"

namespace {

constexpr u32 kDbg = OZUK_SCHED_DBG;

// Steps back from the embedded link to its record, so the link must belong to a record and must
// not be the list head itself.
ozuk_agg_record *RecordOf(ozuk_list *link)
{
    return reinterpret_cast<ozuk_agg_record *>(reinterpret_cast<u8 *>(link) - offsetof(ozuk_agg_record, list_entry));
}

ozuk_agg_member *MemberOf(ozuk_list *link)
{
    return reinterpret_cast<ozuk_agg_member *>(reinterpret_cast<u8 *>(link) - offsetof(ozuk_agg_member, list_entry));
}

// Unlinks before freeing; a caller walking the list must have read the next link beforehand.
void FreeMember(hw_100g *hw, ozuk_agg_member *member)
{
    ozuk_list_del(&member->list_entry);
    ozuk_free(hw, member);
}

// Creates the aggregator's node in a TC with the support nodes it needs.
s32 AddAggNode(port_info_100g *pi, ozuk_sched_node *tc_node, u32 agg_id)
{
    hw_100g *hw = pi->hw;
    const u8 agg_layer = ozuk_sched_agg_layer(hw), entry = hw->sw_entry_point_layer;
    u16 needed[OZUK_SCHED_LAYERS] = {};
    needed[agg_layer] = 1;
    // A support layer gets a new node when no node of this TC on that layer has room for another
    // child; the aggregator layer gets one regardless.
    for (u8 i = entry; i < agg_layer; i++)
        needed[i] = ozuk_sched_layer_has_room(pi, tc_node->tc_num, i) ? 0 : 1;
    ozuk_sched_node *agg_node = nullptr;
    const s32 status = ozuk_sched_create_down(pi, tc_node, tc_node, entry, agg_layer, needed, &agg_node);
    if (status != OZUK_SUCCESS || !agg_node)
        return OZUK_ERR_CFG;
    // The number is what ozuk_sched_get_agg_node matches on, so the node cannot be found as this
    // aggregator's before this point.
    agg_node->agg_number = agg_id;
    return OZUK_SUCCESS;
}

// The move command: one group taking the node from its parent to another.
s32 MoveNode(hw_100g *hw, ozuk_sched_node *node, ozuk_sched_node *new_parent)
{
    // Layout: the old parent's TEID at byte 0, the new parent's at 4, the node count at 8 and the
    // moved node's TEID at 12.
    u8 group[16] = {};
    memcpy(group, &node->info.parent_teid, 4);
    memcpy(group + 4, &new_parent->info.node_teid, 4);
    group[8] = 1;
    memcpy(group + 12, &node->info.node_teid, 4);
    u16 moved = 0;
    const s32 status = ozuk_aq_move_sched_elems(hw, 1, group, sizeof(group), &moved, nullptr);
    // An error that still reports one node moved goes on to update the mirror, and the error is
    // then returned to the caller.
    if (status != OZUK_SUCCESS && moved != 1)
        return OZUK_ERR_CFG;
    // Must come before the parent pointer changes, because the unlinking works on the old parent's
    // children. The caller has already checked that the new parent has room for one more entry.
    ozuk_sched_unlink_child(node);
    new_parent->children[new_parent->num_children++] = node;
    node->parent = new_parent;
    node->info.parent_teid = new_parent->info.node_teid;
    return status;
}

} // namespace

ozuk_agg_record *ozuk_find_agg_record(hw_100g *hw, u32 agg_id)
{
    // A null link means the list head was never set up, unlike an empty list, whose head points to
    // itself.
    if (!hw->agg_list.next)
        return nullptr;
    for (ozuk_list *link = hw->agg_list.next; link != &hw->agg_list; link = link->next) {
        if (RecordOf(link)->agg_number == agg_id)
            return RecordOf(link);
    }
    return nullptr;
}

ozuk_agg_member *ozuk_find_agg_member(ozuk_agg_record *agg, u16 vsi_handle)
{
    for (ozuk_list *link = agg->members.next; link != &agg->members; link = link->next) {
        if (MemberOf(link)->vsi_handle == vsi_handle)
            return MemberOf(link);
    }
    return nullptr;
}

// Walks the sibling chain of the aggregator layer in this TC; the remainder keeps the TC index
// inside the chain table.
ozuk_sched_node *ozuk_sched_get_agg_node(port_info_100g *pi, ozuk_sched_node *tc_node, u32 agg_id)
{
    if (!tc_node)
        return nullptr;
    const u8 agg_layer = ozuk_sched_agg_layer(pi->hw);
    for (ozuk_sched_node *node = pi->layer_chains[tc_node->tc_num % OZUK_SCHED_TCS][agg_layer]; node;
         node = node->sibling) {
        if (node->agg_number == agg_id)
            return node;
    }
    return nullptr;
}

// Treats tc_bitmap as the whole wanted set: with 0x03 configured and 0x05 asked for, TC 0 is left
// alone, TC 1 is removed and TC 2 is added. The kind is stored when the record is created and not
// changed afterwards. A failure returns at once, leaving the earlier TCs changed. The caller holds
// the tree lock, as ozuk_cfg_agg does.
s32 ozuk_sched_cfg_agg(port_info_100g *pi, u32 agg_id, u32 kind, u32 tc_bitmap)
{
    hw_100g *hw = pi->hw;
    ozuk_agg_record *agg = ozuk_find_agg_record(hw, agg_id);
    if (!agg) {
        agg = static_cast<ozuk_agg_record *>(ozuk_calloc(hw, 1, sizeof(ozuk_agg_record)));
        if (!agg)
            return OZUK_ERR_NO_MEMORY;
        agg->agg_number = agg_id;
        agg->agg_kind = kind;
        ozuk_list_init_head(&agg->members);
        insert_tail_list(&agg->list_entry, &hw->agg_list);
    }
    for (u8 tc = 0; tc < OZUK_SCHED_TCS; tc++) {
        const u32 bit = 1u << tc;
        if (!(tc_bitmap & bit)) {
            // Passing false keeps the member records on the list even when their last TC bit goes.
            const s32 status = ozuk_rm_agg_cfg_tc(pi, agg, tc, false);
            if (status != OZUK_SUCCESS)
                return status;
            continue;
        }
        if (agg->tc_bitmap & bit)
            continue;
        ozuk_sched_node *tc_node = ozuk_sched_get_tc_node(pi, tc);
        if (!tc_node)
            return OZUK_ERR_CFG;
        // A node already in the tree under this number is reused, and just the bit is set below.
        if (!ozuk_sched_get_agg_node(pi, tc_node, agg_id)) {
            const s32 status = AddAggNode(pi, tc_node, agg_id);
            if (status != OZUK_SUCCESS)
                return status;
        }
        agg->tc_bitmap |= bit;
    }
    return OZUK_SUCCESS;
}

s32 ozuk_cfg_agg(port_info_100g *pi, u32 agg_id, u32 kind, u8 tc_bitmap)
{
    ozuk_acquire_lock_zkt(&pi->tree_lock);
    s32 status = ozuk_sched_cfg_agg(pi, agg_id, kind, tc_bitmap);
    if (status == OZUK_SUCCESS) {
        ozuk_agg_record *agg = ozuk_find_agg_record(pi->hw, agg_id);
        // The wanted TCs are noted for replay after the whole configuration has succeeded, so a
        // failed call leaves the earlier value in place.
        if (agg)
            agg->replay_tcs = tc_bitmap;
        else
            status = OZUK_ERR_PARAM;
    }
    ozuk_release_lock_zkt(&pi->tree_lock);
    return status;
}

// Tells whether VSI nodes hang below the node. Support nodes without VSIs do not count: with the
// VSI layer at 6, a node on layer 4 is in use when one of its layer 5 children has a child.
bool ozuk_sched_is_agg_inuse(port_info_100g *pi, ozuk_sched_node *node)
{
    const u8 vsi_layer = ozuk_sched_vsi_layer(pi->hw);
    if (node->layer + 1 >= vsi_layer)
        return node->num_children != 0;
    for (u8 i = 0; i < node->num_children; i++) {
        if (ozuk_sched_is_agg_inuse(pi, node->children[i]))
            return true;
    }
    return false;
}

// Empties the aggregator in one TC and then frees its branch. The members' VSIs go to aggregator 0
// first, since a node still holding VSIs is refused as in use. A TC that was not configured is a
// success. If a move fails, the members already moved stay moved and the aggregator's own bit
// stays set, so a later call resumes with the remaining ones.
s32 ozuk_rm_agg_cfg_tc(port_info_100g *pi, ozuk_agg_record *agg, u8 tc, bool rm_vsi_info)
{
    hw_100g *hw = pi->hw;
    const u32 bit = 1u << tc;
    if (!(agg->tc_bitmap & bit))
        return OZUK_SUCCESS;
    for (ozuk_list *link = agg->members.next; link != &agg->members;) {
        ozuk_agg_member *member = MemberOf(link);
        // The next link is read now because the member may be freed further down.
        link = link->next;
        if (!(member->tc_bitmap & bit))
            continue;
        const s32 status = ozuk_sched_move_vsi_to_agg(pi, member->vsi_handle, 0, tc);
        if (status != OZUK_SUCCESS)
            return status;
        // Cleared after the move has succeeded, so the bit keeps matching where the VSI is.
        member->tc_bitmap &= ~bit;
        if (rm_vsi_info && !member->tc_bitmap)
            FreeMember(hw, member);
    }
    ozuk_sched_node *tc_node = ozuk_sched_get_tc_node(pi, tc);
    if (!tc_node)
        return OZUK_ERR_CFG;
    ozuk_sched_node *node = ozuk_sched_get_agg_node(pi, tc_node, agg->agg_number);
    if (!node)
        return OZUK_ERR_DOES_NOT_EXIST;
    if (ozuk_sched_is_agg_inuse(pi, node))
        return OZUK_ERR_IN_USE;
    // Climbs to the highest node that serves this aggregator alone. A parent with another child
    // ends the climb, and nodes above the software entry layer are never reached. With entry layer
    // 3, an aggregator on layer 5 and single children between, the layer 3 node is the one freed,
    // together with its subtree.
    while (node->layer > hw->sw_entry_point_layer) {
        ozuk_sched_node *parent = node->parent;
        if (!parent)
            return OZUK_ERR_CFG;
        if (parent->num_children > 1)
            break;
        node = parent;
    }
    ozuk_free_sched_node(pi, node);
    agg->tc_bitmap &= ~bit;
    return OZUK_SUCCESS;
}

s32 ozuk_rm_agg_cfg(port_info_100g *pi, u32 agg_id)
{
    hw_100g *hw = pi->hw;
    ozuk_acquire_lock_zkt(&pi->tree_lock);
    ozuk_agg_record *agg = ozuk_find_agg_record(hw, agg_id);
    s32 status = agg ? OZUK_SUCCESS : OZUK_ERR_DOES_NOT_EXIST;
    // The loop stops at the first failure; the record then survives with the bits of the TCs not
    // yet removed.
    for (u8 tc = 0; agg && tc < OZUK_SCHED_TCS && status == OZUK_SUCCESS; tc++)
        status = ozuk_rm_agg_cfg_tc(pi, agg, tc, true);
    // A success status implies that agg was found, so the test order keeps a null record from
    // being read.
    if (status == OZUK_SUCCESS && (agg->tc_bitmap & 0xFFu))
        status = OZUK_ERR_IN_USE;
    if (status == OZUK_SUCCESS) {
        // Frees members left without a TC bit, such as those kept by an earlier ozuk_sched_cfg_agg
        // call that removed their TCs.
        while (!ozuk_list_empty(&agg->members))
            FreeMember(hw, MemberOf(agg->members.next));
        ozuk_list_del(&agg->list_entry);
        ozuk_free(hw, agg);
        ozuk_sched_rm_unused_rl_prof(pi);
    }
    ozuk_release_lock_zkt(&pi->tree_lock);
    return status;
}

// Drops the software records alone: no node is moved or removed and no lock is taken here. Members
// go before their record, which holds the head of their list.
void ozuk_sched_clear_agg(hw_100g *hw)
{
    if (!hw->agg_list.next)
        return;
    while (!ozuk_list_empty(&hw->agg_list)) {
        ozuk_agg_record *agg = RecordOf(hw->agg_list.next);
        while (!ozuk_list_empty(&agg->members))
            FreeMember(hw, MemberOf(agg->members.next));
        ozuk_list_del(&agg->list_entry);
        ozuk_free(hw, agg);
    }
}

void ozuk_sched_rm_agg_vsi_info(port_info_100g *pi, u16 vsi_handle)
{
    hw_100g *hw = pi->hw;
    if (!hw->agg_list.next)
        return;
    for (ozuk_list *link = hw->agg_list.next; link != &hw->agg_list; link = link->next) {
        // The search ends at the first aggregator that lists the VSI.
        if (ozuk_agg_member *member = ozuk_find_agg_member(RecordOf(link), vsi_handle)) {
            FreeMember(hw, member);
            return;
        }
    }
}

// Searches depth first for a node directly above the VSI layer with room for a child. On the way
// it zeroes num_nodes for each support layer where it meets a node with room, so when nothing is
// found the caller creates nodes just on the layers still marked. The array needs
// OZUK_SCHED_LAYERS entries.
ozuk_sched_node *ozuk_sched_get_free_vsi_parent(hw_100g *hw, ozuk_sched_node *node, u16 *num_nodes)
{
    const u8 vsi_layer = ozuk_sched_vsi_layer(hw);
    if (node->layer + 1 == vsi_layer)
        return ozuk_sched_has_room(hw, node) ? node : nullptr;
    if (ozuk_sched_has_room(hw, node) && node->layer < OZUK_SCHED_LAYERS)
        num_nodes[node->layer] = 0;
    for (u8 i = 0; i < node->num_children; i++) {
        if (ozuk_sched_node *found = ozuk_sched_get_free_vsi_parent(hw, node->children[i], num_nodes))
            return found;
    }
    return nullptr;
}

// Moves the VSI's node in one TC below the aggregator's node, creating support nodes if no
// suitable parent exists. Aggregator 0 is treated like the others: it too needs a node in the TC,
// or the call answers that it does not exist. The caller holds the tree lock.
s32 ozuk_sched_move_vsi_to_agg(port_info_100g *pi, u16 vsi_handle, u32 agg_id, u8 tc)
{
    hw_100g *hw = pi->hw;
    ozuk_sched_node *tc_node = ozuk_sched_get_tc_node(pi, tc);
    if (!tc_node)
        return OZUK_ERR_CFG;
    ozuk_sched_node *agg_node = ozuk_sched_get_agg_node(pi, tc_node, agg_id);
    ozuk_sched_node *vsi_node = ozuk_sched_get_vsi_node(pi, tc_node, vsi_handle);
    if (!agg_node || !vsi_node)
        return OZUK_ERR_DOES_NOT_EXIST;
    const u8 agg_layer = ozuk_sched_agg_layer(hw), vsi_layer = ozuk_sched_vsi_layer(hw);
    u16 needed[OZUK_SCHED_LAYERS] = {};
    // Assumes one new node per layer between the two roles; the search below clears the layers
    // that have room. With the aggregator on layer 4 and VSIs on 6, just layer 5 is marked.
    for (u8 i = (u8)(agg_layer + 1); i < vsi_layer; i++)
        needed[i] = 1;
    ozuk_sched_node *parent = nullptr;
    for (u8 i = 0; i < agg_node->num_children && !parent; i++)
        parent = ozuk_sched_get_free_vsi_parent(hw, agg_node->children[i], needed);
    if (!parent) {
        parent = agg_node;
        // When the VSI layer directly follows the aggregator layer, the aggregator node itself
        // becomes the parent.
        if (agg_layer + 1 < vsi_layer) {
            const s32 status = ozuk_sched_create_down(pi, tc_node, agg_node, (u8)(agg_layer + 1),
                                                      (u8)(vsi_layer - 1), needed, &parent);
            if (status != OZUK_SUCCESS || !parent)
                return OZUK_ERR_CFG;
        }
    }
    // One short of the fan-out, as the firmware's move leaves a slot free.
    if (parent->layer < OZUK_SCHED_LAYERS && parent->num_children + 1 >= hw->fanout[parent->layer]) {
        // With a fan-out of 8, a parent holding 7 children is refused, because 7 + 1 reaches the
        // limit.
        ozuk_debug(hw, kDbg, "no room to move the VSI\n");
        return OZUK_ERR_AQ_FULL;
    }
    ozuk_sched_node *node = ozuk_sched_find_node_by_teid(pi->root, vsi_node->info.node_teid);
    if (!node)
        return OZUK_ERR_PARAM;
    const s32 status = MoveNode(hw, node, parent);
    // The VSI's aggregator node in this TC, for the aggregator-level defaults.
    if (status == OZUK_SUCCESS)
        ozuk_get_vsi_ctx(hw, vsi_handle)->agg_node[tc] = agg_node;
    return status;
}

// Moves the VSI TC by TC and records each success in its member entry. The aggregator must already
// have a record, including aggregator 0. A failure stops the loop but keeps what was done: asked
// for 0x03, with TC 1 failing, a new member stays with 0x01.
s32 ozuk_sched_assoc_vsi_to_agg(port_info_100g *pi, u32 agg_id, u16 vsi_handle, u32 tc_bitmap)
{
    hw_100g *hw = pi->hw;
    ozuk_agg_record *agg = ozuk_find_agg_record(hw, agg_id);
    if (!ozuk_is_vsi_valid(hw, vsi_handle) || !agg)
        return OZUK_ERR_PARAM;
    ozuk_agg_member *member = ozuk_find_agg_member(agg, vsi_handle);
    if (!member) {
        member = static_cast<ozuk_agg_member *>(ozuk_calloc(hw, 1, sizeof(ozuk_agg_member)));
        if (!member)
            return OZUK_ERR_PARAM;
        member->vsi_handle = vsi_handle;
        insert_tail_list(&member->list_entry, &agg->members);
    }
    s32 status = OZUK_SUCCESS;
    for (u8 tc = 0; tc < OZUK_SCHED_TCS; tc++) {
        if (!(tc_bitmap & (1u << tc)))
            continue;
        status = ozuk_sched_move_vsi_to_agg(pi, vsi_handle, agg_id, tc);
        if (status != OZUK_SUCCESS)
            break;
        if (agg_id)
            member->tc_bitmap |= 1u << tc;
        else
            member->tc_bitmap &= ~(1u << tc);
    }
    // Reached after a failure as well, so a new member whose first move failed is not left behind.
    // Under aggregator 0 the bits are cleared, so the entry goes away here.
    if (!(member->tc_bitmap & 0xFFu))
        FreeMember(hw, member);
    return status;
}

s32 ozuk_move_vsi_to_agg(port_info_100g *pi, u32 agg_id, u16 vsi_handle, u8 tc_bitmap)
{
    ozuk_acquire_lock_zkt(&pi->tree_lock);
    s32 status = ozuk_sched_assoc_vsi_to_agg(pi, agg_id, vsi_handle, tc_bitmap);
    if (status == OZUK_SUCCESS) {
        // A VSI left in no TC of the aggregator (the move back to aggregator
        // 0 drops its record) has no bitmap to keep: still a success.
        ozuk_agg_record *agg = ozuk_find_agg_record(pi->hw, agg_id);
        ozuk_agg_member *member = agg ? ozuk_find_agg_member(agg, vsi_handle) : nullptr;
        if (member)
            member->replay_tcs = tc_bitmap;
        else if (!agg)
            status = OZUK_ERR_PARAM;
    }
    ozuk_release_lock_zkt(&pi->tree_lock);
    return status;
}
