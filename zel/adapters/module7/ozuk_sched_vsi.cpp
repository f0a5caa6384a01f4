// VSIs and their LAN queues in the transmit scheduler tree: a VSI's node per
// TC with the support nodes above it, queue-group nodes sized for a queue
// count, suspend and resume, the queue-group parent of a new queue, the
// removal of a VSI's LAN nodes and sibling priorities of queues.
#include <string.h>

#include "ozuk_common.h"
#include "ozuk_sched.h"

namespace {

// Builds, suspends and takes down a VSI's branch of the transmit scheduler tree, separately for
// each TC. ozuk_sched_cfg_vsi adds the VSI node and then queue-group nodes for the queue count;
// both steps run through CreateDown, which fills the tree layer by layer from the top. What was
// built is recorded per TC in the VSI context: the VSI node, the queue limit and the queue-context
// array. ozuk_sched_get_free_qparent starts from that recorded node when a queue needs a parent.
// ozuk_rm_vsi_lan_cfg removes the nodes again under tree_lock, once no leaf is left below the VSI.
constexpr u32 kOzukSchedVsiDbg = OZUK_SCHED_DBG;

// The node with the TEID under the TC node, or the parent's first child
// when nothing was created.
ozuk_sched_node *NextParent(ozuk_sched_node *tc_node, ozuk_sched_node *parent, u16 created, u32 first_teid)
{
    if (created)
        return ozuk_sched_find_node_by_teid(tc_node, first_teid);
    return parent && parent->num_children ? parent->children[0] : nullptr;
}

// Creates needed[i] nodes on each layer from `from` to `to` under a parent
// that moves down to the first node created (or the first child); made()
// sees the first node created on a layer; *last is the final parent.
template <typename Made>
s32 CreateDown(port_info_100g *pi, ozuk_sched_node *tc_node, ozuk_sched_node *parent, u8 from, u8 to,
               const u16 *needed, Made &&made, ozuk_sched_node **last)
{
    // needed[] is indexed by the layer number itself, not by the distance from `from`, so it must
    // reach as far as `to`. A zero entry creates nothing on that layer and just moves the parent
    // down to its first child.
    for (u8 i = from; i <= to; i++) {
        // The parent is null here when the layer above created nothing and had no child to step
        // to. After the last layer a null goes out through *last instead, so a caller that needs
        // the node has to test it.
        if (!parent)
            return OZUK_ERR_CFG;
        u32 first = 0;
        u16 created = 0;
        const s32 status = ozuk_sched_add_nodes_to_layer(pi, tc_node, parent, i, needed[i], &first, &created);
        // A partial result is a failure too: 3 nodes asked for and 2 created returns OZUK_ERR_CFG,
        // and nothing here takes the 2 out again.
        if (status != OZUK_SUCCESS || created != needed[i])
            return OZUK_ERR_CFG;
        parent = NextParent(tc_node, parent, created, first);
        if (created && parent)
            made(parent);
    }
    *last = parent;
    return OZUK_SUCCESS;
}

} // namespace

s32 ozuk_sched_create_down(port_info_100g *pi, ozuk_sched_node *tc_node, ozuk_sched_node *parent, u8 from, u8 to,
                           const u16 *needed, ozuk_sched_node **last)
{
    return CreateDown(pi, tc_node, parent, from, to, needed, [](ozuk_sched_node *) {}, last);
}

bool ozuk_sched_has_room(const hw_100g *hw, const ozuk_sched_node *node)
{
    // fanout is indexed by the node's own layer and bounds the number of its children. The layer
    // test comes first to keep the index inside the array.
    return node->layer < OZUK_SCHED_LAYERS && node->num_children < hw->fanout[node->layer];
}

bool ozuk_sched_layer_has_room(port_info_100g *pi, u8 tc, u8 layer)
{
    for (ozuk_sched_node *node = pi->layer_chains[tc % OZUK_SCHED_TCS][layer]; node; node = node->sibling) {
        if (ozuk_sched_has_room(pi->hw, node))
            return true;
    }
    return false;
}

namespace {

// Adds the VSI's node on the VSI layer with the support nodes it needs.
s32 AddVsiNode(port_info_100g *pi, ozuk_sched_node *tc_node, u16 vsi_handle)
{
    hw_100g *hw = pi->hw;
    const u8 vsi_layer = ozuk_sched_vsi_layer(hw), entry = hw->sw_entry_point_layer;
    u16 needed[OZUK_SCHED_LAYERS] = {};
    // Walks upwards from the VSI layer, which gets a new node in every case, and stops at the
    // first layer that has a node with room. With the entry at layer 4 and VSIs at 6, room on
    // layer 5 gives needed 0, 0, 1 for layers 4 to 6. Under a TC without children each of these
    // layers gets one node.
    for (int i = vsi_layer; i >= entry; i--) {
        if (!tc_node->num_children || i == vsi_layer) {
            needed[i] = 1;
            continue;
        }
        if (ozuk_sched_layer_has_room(pi, tc_node->tc_num, (u8)i))
            break;
        needed[i] = 1;
    }
    ozuk_sched_node *vsi_node = nullptr;
    const s32 status = CreateDown(pi, tc_node, tc_node, entry, vsi_layer, needed, [](ozuk_sched_node *) {}, &vsi_node);
    if (status != OZUK_SUCCESS || !vsi_node)
        return OZUK_ERR_CFG;
    // ozuk_sched_get_vsi_node matches on this handle, so the caller can look the node up only
    // after it is set.
    vsi_node->vsi_handle = vsi_handle;
    return OZUK_SUCCESS;
}

// Grows the TC's queue-context array to at least `count` records.
s32 GrowQueueContexts(hw_100g *hw, ozuk_vsi_ctx *ctx, u8 tc, u16 count)
{
    // An array that is already large enough is kept, so the array never shrinks. Past this test an
    // existing array holds fewer than `count` records, which is why the copy below fits into the
    // new one.
    if (ctx->lan_q_ctx[tc] && ctx->lanq_count[tc] >= count)
        return OZUK_SUCCESS;
    ozuk_q_ctx *grown = static_cast<ozuk_q_ctx *>(ozuk_calloc(hw, count, sizeof(ozuk_q_ctx)));
    if (!grown)
        return OZUK_ERR_NO_MEMORY;
    if (ctx->lan_q_ctx[tc]) {
        memcpy(grown, ctx->lan_q_ctx[tc], ctx->lanq_count[tc] * sizeof(ozuk_q_ctx));
        ozuk_free(hw, ctx->lan_q_ctx[tc]);
    }
    // The pointer and its count change together, and only after the allocation succeeded. On
    // OZUK_ERR_NO_MEMORY the old array and count remain in force.
    ctx->lan_q_ctx[tc] = grown;
    ctx->lanq_count[tc] = count;
    return OZUK_SUCCESS;
}

// Queue-group nodes (and the layers between) for maxqs queues under the
// VSI node.
s32 AddQueueGroups(port_info_100g *pi, ozuk_sched_node *tc_node, ozuk_sched_node *vsi_node, u16 maxqs, u8 owner)
{
    hw_100g *hw = pi->hw;
    const u8 vsi_layer = ozuk_sched_vsi_layer(hw), qgrp_layer = ozuk_sched_qgrp_layer(hw);
    u16 needed[OZUK_SCHED_LAYERS] = {};
    u32 num = maxqs;
    // Works from the queue groups up, rounding up on each layer, because the nodes of one layer
    // are the children to be housed by the next. With a fanout of 8 on both layers, 20 queues need
    // (20 + 7) / 8 = 3 groups, and these need (3 + 7) / 8 = 1 node above them.
    for (int i = qgrp_layer; i > vsi_layer; i--) {
        // A fanout of 0 is taken as 1 to keep the division below defined.
        const u16 fanout = hw->fanout[i] ? hw->fanout[i] : 1;
        num = (num + fanout - 1) / fanout;
        needed[i] = (u16)(num ? num : 1);
    }
    ozuk_sched_node *last = nullptr;
    return CreateDown(pi, tc_node, vsi_node, (u8)(vsi_layer + 1), qgrp_layer, needed,
                      [owner](ozuk_sched_node *made) {
                          // CreateDown hands over just the first node created on the layer; the
                          // others are reached through the sibling chain. The owner matters later:
                          // ozuk_sched_get_free_qparent matches it, and ozuk_rm_vsi_lan_cfg
                          // removes children with owner 0.
                          for (ozuk_sched_node *node = made; node; node = node->sibling)
                              node->owner = owner;
                      },
                      &last);
}

} // namespace

ozuk_sched_node *ozuk_sched_get_vsi_node(port_info_100g *pi, ozuk_sched_node *tc_node, u16 vsi_handle)
{
    // A null TC node is an accepted input: ozuk_rm_vsi_lan_cfg passes its TC node on before
    // testing it.
    if (!pi || !tc_node)
        return nullptr;
    for (ozuk_sched_node *node = pi->layer_chains[tc_node->tc_num % OZUK_SCHED_TCS][ozuk_sched_vsi_layer(pi->hw)];
         node; node = node->sibling) {
        if (node->vsi_handle == vsi_handle)
            return node;
    }
    return nullptr;
}

bool ozuk_sched_find_node_in_subtree(hw_100g *hw, ozuk_sched_node *base, ozuk_sched_node *node)
{
    // Searches depth first below `base`; `base` itself does not count as part of its subtree.
    for (u8 i = 0; i < base->num_children; i++) {
        ozuk_sched_node *child = base->children[i];
        if (child == node)
            return true;
        // A child already deeper than the wanted node cannot have it below, so the search of this
        // branch ends early.
        if (child->layer > node->layer)
            return false;
        if (ozuk_sched_find_node_in_subtree(hw, child, node))
            return true;
    }
    return false;
}

bool ozuk_sched_is_leaf_node_present(ozuk_sched_node *node)
{
    for (u8 i = 0; i < node->num_children; i++) {
        if (ozuk_sched_is_leaf_node_present(node->children[i]))
            return true;
    }
    // The node's own type is tested too, so a leaf passed in directly gives true.
    return node->info.elem_type == OZUK_ELEM_LEAF;
}

s32 ozuk_sched_cfg_vsi(port_info_100g *pi, u16 vsi_handle, u8 tc, u16 maxqs, u8 owner, bool enable)
{
    hw_100g *hw = pi->hw;
    ozuk_debug(hw, kOzukSchedVsiDbg, "add/config VSI %d\n", vsi_handle);
    ozuk_sched_node *tc_node = ozuk_sched_get_tc_node(pi, tc);
    ozuk_vsi_ctx *ctx = ozuk_get_vsi_ctx(hw, vsi_handle);
    if (!tc_node || !ctx || tc >= OZUK_SCHED_TCS)
        return OZUK_ERR_PARAM;
    ozuk_sched_node *vsi_node = ozuk_sched_get_vsi_node(pi, tc_node, vsi_handle);
    if (!enable) {
        // Disabling a VSI that has no node on this TC, or is already suspended, succeeds without a
        // command to the device.
        if (!vsi_node || !vsi_node->in_use)
            return OZUK_SUCCESS;
        const s32 status = ozuk_sched_suspend_resume_elems(hw, vsi_node->info.node_teid, true);
        // in_use follows the device: it changes after the suspend succeeded, so a failed call can
        // be repeated.
        if (status == OZUK_SUCCESS)
            vsi_node->in_use = 0;
        return status;
    }
    if (!vsi_node) {
        const s32 status = AddVsiNode(pi, tc_node, vsi_handle);
        if (status != OZUK_SUCCESS)
            return status;
        vsi_node = ozuk_sched_get_vsi_node(pi, tc_node, vsi_handle);
        if (!vsi_node)
            return OZUK_ERR_CFG;
        ctx->vsi_node[tc] = vsi_node;
        vsi_node->in_use = 1;
        // A limit of 0 makes the test below true for any nonzero maxqs, so a new VSI node gets its
        // queue groups in this same call.
        ctx->lanq_limit[tc] = 0;
    }
    // The limit only grows here. With a limit of 16, a call for 8 queues leaves the nodes and
    // contexts alone, and a call for 32 extends both.
    if (maxqs > ctx->lanq_limit[tc]) {
        s32 status = GrowQueueContexts(hw, ctx, tc, maxqs);
        if (status == OZUK_SUCCESS)
            status = AddQueueGroups(pi, tc_node, vsi_node, maxqs, owner);
        if (status != OZUK_SUCCESS)
            return status;
        // Stored after both steps succeeded, so a call that failed halfway is tried again by the
        // next one with the same maxqs.
        ctx->lanq_limit[tc] = maxqs;
    }
    // A VSI node created above is already marked in use. The resume below is for one that an
    // earlier disable suspended.
    if (vsi_node->in_use)
        return OZUK_SUCCESS;
    const s32 status = ozuk_sched_suspend_resume_elems(hw, vsi_node->info.node_teid, false);
    if (status == OZUK_SUCCESS)
        vsi_node->in_use = 1;
    return status;
}

s32 ozuk_rm_vsi_lan_cfg(port_info_100g *pi, u16 vsi_handle)
{
    hw_100g *hw = pi->hw;
    ozuk_debug(hw, kOzukSchedVsiDbg, "removing VSI %d\n", vsi_handle);
    if (!ozuk_is_vsi_valid(hw, vsi_handle))
        return OZUK_ERR_PARAM;
    // The lock covers the whole walk over the TCs, so each return from here on has to release it
    // first.
    ozuk_acquire_lock_zkt(&pi->tree_lock);
    ozuk_vsi_ctx *ctx = ozuk_get_vsi_ctx(hw, vsi_handle);
    if (!ctx) {
        ozuk_release_lock_zkt(&pi->tree_lock);
        return OZUK_ERR_PARAM;
    }
    for (u8 tc = 0; tc < OZUK_SCHED_TCS; tc++) {
        ozuk_sched_node *tc_node = ozuk_sched_get_tc_node(pi, tc);
        ozuk_sched_node *vsi_node = ozuk_sched_get_vsi_node(pi, tc_node, vsi_handle);
        if (!tc_node || !vsi_node)
            continue;
        // A leaf below the VSI node refuses the removal. The test is made per TC as the loop
        // reaches it: a refusal on TC 2 leaves the removals done on TC 0 and 1 in place.
        if (ozuk_sched_is_leaf_node_present(vsi_node)) {
            ozuk_debug(hw, kOzukSchedVsiDbg, "VSI has leaf nodes in TC %d\n", tc);
            ozuk_release_lock_zkt(&pi->tree_lock);
            return OZUK_ERR_IN_USE;
        }
        // An element the firmware does not delete stays in the mirror with
        // the nodes above it, and the removal fails: the release takes it
        // out again, where a node forgotten here would stay in the firmware
        // and keep the port's default elements from coming back.
        s32 status = OZUK_SUCCESS;
        // Counts down because removing a child shortens the array being walked; from the end, the
        // indexes still to be visited stay valid. Three children are visited as 2, 1, 0.
        for (u8 i = vsi_node->num_children; i-- > 0 && status == OZUK_SUCCESS;) {
            if (vsi_node->children[i]->owner == 0)
                status = ozuk_sched_remove_node(pi, vsi_node->children[i]);
        }
        // Children with a nonzero owner were left alone above. If one remains, the VSI node has to
        // stay as its parent.
        const bool emptied = status == OZUK_SUCCESS && !vsi_node->num_children;
        if (emptied)
            status = ozuk_sched_remove_node(pi, vsi_node);
        if (status != OZUK_SUCCESS) {
            ozuk_release_lock_zkt(&pi->tree_lock);
            return status;
        }
        if (emptied) {
            // The removed node must not be reachable through the context, since
            // ozuk_sched_get_free_qparent takes its starting point from there.
            ctx->vsi_node[tc] = nullptr;
            ctx->agg_node[tc] = nullptr;
            ozuk_sched_rm_agg_vsi_info(pi, vsi_handle);
        }
        // Reset even when the VSI node stays, so that the next ozuk_sched_cfg_vsi with a nonzero
        // maxqs adds queue groups again.
        ctx->lanq_limit[tc] = 0;
    }
    ozuk_release_lock_zkt(&pi->tree_lock);
    return OZUK_SUCCESS;
}

ozuk_sched_node *ozuk_sched_get_free_qparent(port_info_100g *pi, u16 vsi_handle, u8 tc, u8 owner)
{
    hw_100g *hw = pi->hw;
    // Queue groups sit directly above the leaves, which occupy the last layer: with 9 layers,
    // numbered 0 to 8, this is layer 7.
    const u8 qgrp_layer = (u8)(hw->layer_count - 2);
    ozuk_vsi_ctx *ctx = ozuk_get_vsi_ctx(hw, vsi_handle);
    if (!ctx || tc >= OZUK_SCHED_TCS || !ctx->vsi_node[tc])
        return nullptr;
    ozuk_sched_node *vsi_node = ctx->vsi_node[tc];
    for (ozuk_sched_node *node = pi->layer_chains[vsi_node->tc_num % OZUK_SCHED_TCS][qgrp_layer]; node;
         node = node->sibling) {
        // The chain holds the queue groups of the whole TC, so each one is tested for being below
        // this VSI. The first match in chain order is returned, not the emptiest one.
        if (ozuk_sched_find_node_in_subtree(hw, vsi_node, node) && node->num_children < hw->fanout[qgrp_layer] &&
            node->owner == owner)
            return node;
    }
    return nullptr;
}

s32 ozuk_sched_cfg_sibl_node_prio(port_info_100g *pi, ozuk_sched_node *node, u8 priority)
{
    if (!pi || !pi->hw || !node)
        return OZUK_ERR_PARAM;
    // Works on a copy, so a failed update leaves node->info as it was as far as this function is
    // concerned.
    ozuk_sched_element element = node->info;
    element.valid_sections |= 1;
    // The priority occupies bits 1 to 3 and the other bits are kept: generic 0x01 with priority 5
    // becomes 0x01 | 0x0A = 0x0B. Values above 7 lose their upper bits, so 9 is stored as 1.
    element.generic = (u8)((element.generic & ~0x0E) | (priority & 7) << 1);
    return ozuk_sched_update_elem(pi->hw, node, &element);
}

s32 ozuk_cfg_vsi_q_priority(port_info_100g *pi, u16 num_qs, const u32 *q_ids, const u8 *q_prio)
{
    if (!pi || num_qs == 0 || !q_ids || !q_prio)
        return OZUK_ERR_PARAM;
    ozuk_acquire_lock_zkt(&pi->tree_lock);
    s32 status = OZUK_SUCCESS;
    // Stops at the first failure; queues handled before it keep their new priority.
    for (u16 i = 0; i < num_qs && status == OZUK_SUCCESS; i++) {
        // The IDs are scheduler TEIDs, not queue numbers, and must name leaf nodes.
        ozuk_sched_node *node = ozuk_sched_find_node_by_teid(pi->root, q_ids[i]);
        if (!node || node->info.elem_type != OZUK_ELEM_LEAF)
            status = OZUK_ERR_PARAM;
        else
            status = ozuk_sched_cfg_sibl_node_prio(pi, node, q_prio[i]);
    }
    ozuk_release_lock_zkt(&pi->tree_lock);
    return status;
}
