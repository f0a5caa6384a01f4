// Bandwidth limits and weights of a VSI's nodes and of its queues, per TC
// and shared across TCs, with their saved records in the VSI and queue
// contexts.
#include "ozuk_common.h"
#include "ozuk_sched.h"

// Shared limits have no weight, so only min and max can be saved here, while ozuk_sched_save_bw
// takes all three kinds.
s32 ozuk_sched_save_bw_alloc(ozuk_bw_saved *saved, u8 kind, u8 weight)
{
    if (kind == OZUK_MIN_BW)
        ozuk_set_clear_cir_bw_alloc(saved, weight);
    else if (kind == OZUK_MAX_BW)
        ozuk_set_clear_eir_bw_alloc(saved, weight);
    else
        return OZUK_ERR_PARAM;
    return OZUK_SUCCESS;
}

s32 ozuk_sched_save_bw(ozuk_bw_saved *saved, u8 kind, u32 bw)
{
    switch (kind) {
    case OZUK_MIN_BW:
        ozuk_set_clear_cir_bw(saved, bw);
        return OZUK_SUCCESS;
    case OZUK_MAX_BW:
        ozuk_set_clear_eir_bw(saved, bw);
        return OZUK_SUCCESS;
    case OZUK_SHARED_BW:
        ozuk_set_clear_shared_bw(saved, bw);
        return OZUK_SUCCESS;
    default:
        return OZUK_ERR_PARAM;
    }
}

namespace {

// A node may carry a shared limit of profile layer L when it lies on L, one
// layer above it with exactly one child, or one below it as its parent's
// only child.
bool SharedLayerFits(const ozuk_sched_node *node, u8 layer)
{
    if (node->layer == layer)
        return true;
    // ozuk_sched_set_node_bw_lmt will move to the first child in this case. With a second child,
    // the limit would cover only part of the node's traffic.
    if (node->layer + 1 == layer)
        return node->num_children == 1;
    // Here the limit will land on the parent, so any sibling would be limited as well.
    if (node->layer == layer + 1)
        return node->parent && node->parent->num_children == 1;
    return false;
}

ozuk_q_ctx *QueueContext(hw_100g *hw, u16 vsi_handle, u8 tc, u16 q_handle)
{
    ozuk_vsi_ctx *ctx = ozuk_get_vsi_ctx(hw, vsi_handle);
    // The TC is checked before it indexes the per-TC arrays, and the handle must be below the
    // queue count of that TC. The result points into the VSI's own array and is not to be freed.
    if (!ctx || tc >= OZUK_SCHED_TCS || q_handle >= ctx->lanq_count[tc] || !ctx->lan_q_ctx[tc])
        return nullptr;
    return &static_cast<ozuk_q_ctx *>(ctx->lan_q_ctx[tc])[q_handle];
}

} // namespace

// The meaning of id depends on agg_type: an aggregator number, a VSI handle, or the TEID of a
// queue. Only the node is changed; saving the limit is left to the caller, which does so after the
// lock is released here.
s32 ozuk_sched_set_node_bw_lmt_per_tc(port_info_100g *pi, u32 id, u8 agg_type, u8 tc, u8 kind, u32 bw)
{
    if (!pi || kind == 0 || tc >= OZUK_SCHED_TCS)
        return OZUK_ERR_PARAM;
    hw_100g *hw = pi->hw;
    ozuk_acquire_lock_zkt(&pi->tree_lock);
    ozuk_sched_node *node = nullptr;
    switch (agg_type) {
    case OZUK_AGG_TYPE_AGG:
        // Searches the TC's chain of siblings on the aggregator layer; node is null when no number
        // matches.
        for (node = pi->layer_chains[tc][ozuk_sched_agg_layer(hw)]; node && node->agg_number != id;
             node = node->sibling) {
        }
        break;
    case OZUK_AGG_TYPE_VSI: {
        // The range check comes before the cast to 16 bits, since an id of 65539 would otherwise
        // be cut to 3 and select another VSI.
        ozuk_vsi_ctx *ctx = id < OZUK_MAX_VSI ? ozuk_get_vsi_ctx(hw, (u16)id) : nullptr;
        node = ctx ? ctx->vsi_node[tc] : nullptr;
        break;
    }
    case OZUK_AGG_TYPE_QG:
        // For a queue group the id is the TEID of a node below it, and the limit goes to that
        // node's parent.
        node = ozuk_sched_find_node_by_teid(pi->root, id);
        node = node ? node->parent : nullptr;
        break;
    case OZUK_AGG_TYPE_Q:
        node = ozuk_sched_find_node_by_teid(pi->root, id);
        break;
    default:
        break;
    }
    s32 status;
    if (!node) {
        ozuk_debug(hw, OZUK_SCHED_DBG, "Wrong id, agg type, or tc\n");
        status = OZUK_ERR_PARAM;
    } else {
        status = ozuk_sched_set_node_bw_lmt(pi, node, kind, bw);
    }
    ozuk_release_lock_zkt(&pi->tree_lock);
    return status;
}

// Saves a VSI's limit of one TC in its context, under the lock.
static s32 ozuk_sched_save_vsi_bw(port_info_100g *pi, u16 vsi_handle, u8 tc, u8 kind, u32 bw)
{
    ozuk_acquire_lock_zkt(&pi->tree_lock);
    // The handle is checked again because the lock was free between setting the limit and this
    // save.
    ozuk_vsi_ctx *ctx = ozuk_is_vsi_valid(pi->hw, vsi_handle) ? ozuk_get_vsi_ctx(pi->hw, vsi_handle) : nullptr;
    const s32 status = ctx ? ozuk_sched_save_bw(&ctx->bw_saved[tc], kind, bw) : OZUK_ERR_PARAM;
    ozuk_release_lock_zkt(&pi->tree_lock);
    return status;
}

s32 ozuk_cfg_vsi_bw_lmt_per_tc(port_info_100g *pi, u16 vsi_handle, u8 tc, u8 kind, u32 bw)
{
    // The limit is saved only when the node took it. With OZUK_BW_DEFAULT the same path clears the
    // saved rate.
    const s32 status = ozuk_sched_set_node_bw_lmt_per_tc(pi, vsi_handle, OZUK_AGG_TYPE_VSI, tc, kind, bw);
    return status == OZUK_SUCCESS ? ozuk_sched_save_vsi_bw(pi, vsi_handle, tc, kind, bw) : status;
}

s32 ozuk_cfg_vsi_bw_dflt_lmt_per_tc(port_info_100g *pi, u16 vsi_handle, u8 tc, u8 kind)
{
    return ozuk_cfg_vsi_bw_lmt_per_tc(pi, vsi_handle, tc, kind, OZUK_BW_DEFAULT);
}

// Shared by the VSI and aggregator paths, which hold tree_lock around it. node_of gives the node
// for a TC, or null to skip that TC, and saved must have one record per TC. If no TC has a node,
// the result is success and nothing changes.
s32 ozuk_sched_set_shared_lmt_over(port_info_100g *pi, ozuk_sched_node *(*node_of)(port_info_100g *, u8, void *),
                                   void *context, ozuk_bw_saved *saved, u32 bw)
{
    s32 status = OZUK_SUCCESS;
    u8 layer = 0xFF;
    // First every node is checked, then the limit is set on each.
    for (u8 tc = 0; tc < OZUK_SCHED_TCS && status == OZUK_SUCCESS; tc++) {
        ozuk_sched_node *node = ozuk_sched_get_tc_node(pi, tc) ? node_of(pi, tc, context) : nullptr;
        if (!node)
            continue;
        // The first node found chooses the profile layer, and the nodes of later TCs must fit that
        // same layer; 0xFF marks that none is chosen yet. For example, if TC 0 picks layer 6, a
        // node on layer 5 in TC 1 passes only with exactly one child.
        if (layer == 0xFF) {
            layer = ozuk_sched_get_rl_prof_layer(pi, OZUK_SHARED_BW, node->layer);
            if (layer >= pi->hw->layer_count)
                status = OZUK_ERR_PARAM;
        }
        if (status == OZUK_SUCCESS && !SharedLayerFits(node, layer))
            status = OZUK_ERR_CFG;
    }
    for (u8 tc = 0; tc < OZUK_SCHED_TCS && status == OZUK_SUCCESS; tc++) {
        ozuk_sched_node *node = ozuk_sched_get_tc_node(pi, tc) ? node_of(pi, tc, context) : nullptr;
        if (!node)
            continue;
        // The first pass catches a tree of the wrong shape before anything changes. An update can
        // still fail here; the TCs before it then keep the new limit, and their records show it.
        status = ozuk_sched_set_node_bw_lmt(pi, node, OZUK_SHARED_BW, bw);
        if (status == OZUK_SUCCESS)
            ozuk_set_clear_shared_bw(&saved[tc], bw);
    }
    return status;
}

// The shared limit of the VSI's nodes in every TC, checked on all of them
// before any is set.
static s32 ozuk_sched_set_vsi_bw_shared_lmt(port_info_100g *pi, u16 vsi_handle, u32 bw)
{
    if (!pi || !ozuk_is_vsi_valid(pi->hw, vsi_handle))
        return OZUK_ERR_PARAM;
    ozuk_vsi_ctx *ctx = ozuk_get_vsi_ctx(pi->hw, vsi_handle);
    ozuk_acquire_lock_zkt(&pi->tree_lock);
    // The lambda captures nothing, so it converts to the plain function pointer that the helper
    // takes; the VSI context reaches it through the void pointer.
    const s32 status = ozuk_sched_set_shared_lmt_over(
        pi, [](port_info_100g *, u8 tc, void *c) { return static_cast<ozuk_vsi_ctx *>(c)->vsi_node[tc]; }, ctx,
        ctx->bw_saved, bw);
    ozuk_release_lock_zkt(&pi->tree_lock);
    return status;
}

s32 ozuk_cfg_vsi_bw_shared_lmt(port_info_100g *pi, u16 vsi_handle, u32 bw)
{
    return ozuk_sched_set_vsi_bw_shared_lmt(pi, vsi_handle, bw);
}

s32 ozuk_cfg_vsi_bw_no_shared_lmt(port_info_100g *pi, u16 vsi_handle)
{
    return ozuk_sched_set_vsi_bw_shared_lmt(pi, vsi_handle, OZUK_BW_DEFAULT);
}

// A queue's limit on its leaf node, saved in the queue's context.
static s32 ozuk_sched_set_q_bw_lmt(port_info_100g *pi, u16 vsi_handle, u8 tc, u16 q_handle, u8 kind, u32 bw)
{
    if (!pi || !ozuk_is_vsi_valid(pi->hw, vsi_handle))
        return OZUK_ERR_PARAM;
    hw_100g *hw = pi->hw;
    ozuk_acquire_lock_zkt(&pi->tree_lock);
    // Starts as an error, so a missing queue context, an unknown TEID or a node that is not a leaf
    // all end in OZUK_ERR_PARAM without a branch of their own.
    s32 status = OZUK_ERR_PARAM;
    ozuk_q_ctx *q = QueueContext(hw, vsi_handle, tc, q_handle);
    ozuk_sched_node *node = q ? ozuk_sched_find_node_by_teid(pi->root, q->q_teid) : nullptr;
    if (q && !node)
        ozuk_debug(hw, OZUK_SCHED_DBG, "Wrong q_teid\n");
    if (node && node->info.elem_type == OZUK_ELEM_LEAF) {
        status = OZUK_SUCCESS;
        // The tree's shape is checked before the limit is set, as the shared limit may land on the
        // queue's parent. A leaf with siblings whose profile layer is the one above gets
        // OZUK_ERR_CFG, because its limit would hold for the siblings too.
        if (kind == OZUK_SHARED_BW) {
            const u8 layer = ozuk_sched_get_rl_prof_layer(pi, kind, node->layer);
            status = layer >= hw->layer_count ? OZUK_ERR_PARAM : SharedLayerFits(node, layer) ? OZUK_SUCCESS
                                                                                              : OZUK_ERR_CFG;
        }
        if (status == OZUK_SUCCESS)
            status = ozuk_sched_set_node_bw_lmt(pi, node, kind, bw);
        // The queue's record follows the node, and both change under one hold of the lock.
        if (status == OZUK_SUCCESS)
            status = ozuk_sched_save_bw(&q->bw_saved, kind, bw);
    }
    ozuk_release_lock_zkt(&pi->tree_lock);
    return status;
}

s32 ozuk_cfg_q_bw_lmt(port_info_100g *pi, u16 vsi_handle, u8 tc, u16 q_handle, u8 kind, u32 bw)
{
    return ozuk_sched_set_q_bw_lmt(pi, vsi_handle, tc, q_handle, kind, bw);
}

s32 ozuk_cfg_q_bw_dflt_lmt(port_info_100g *pi, u16 vsi_handle, u8 tc, u16 q_handle, u8 kind)
{
    return ozuk_sched_set_q_bw_lmt(pi, vsi_handle, tc, q_handle, kind, OZUK_BW_DEFAULT);
}

// bw_alloc is indexed by TC and read only for TCs set in ena_tcmap: a map of 0x09 uses entries 0
// and 3.
s32 ozuk_cfg_vsi_bw_alloc(port_info_100g *pi, u16 vsi_handle, u8 ena_tcmap, u8 kind, const u8 *bw_alloc)
{
    if (!pi || !bw_alloc || !ozuk_is_vsi_valid(pi->hw, vsi_handle))
        return OZUK_ERR_PARAM;
    ozuk_vsi_ctx *ctx = ozuk_get_vsi_ctx(pi->hw, vsi_handle);
    ozuk_acquire_lock_zkt(&pi->tree_lock);
    s32 status = OZUK_SUCCESS;
    for (u8 tc = 0; tc < OZUK_SCHED_TCS && status == OZUK_SUCCESS; tc++) {
        // TCs without a TC node or without a node of this VSI are skipped, so the call can succeed
        // having changed nothing.
        if (!(ena_tcmap & (1u << tc)) || !ozuk_sched_get_tc_node(pi, tc) || !ctx->vsi_node[tc])
            continue;
        status = ozuk_sched_cfg_node_bw_alloc(pi->hw, ctx->vsi_node[tc], kind, bw_alloc[tc]);
        if (status != OZUK_SUCCESS)
            break;
        // Each TC is saved right after its update. The first error ends the loop and leaves
        // earlier TCs configured.
        status = ozuk_sched_save_bw_alloc(&ctx->bw_saved[tc], kind, bw_alloc[tc]);
    }
    ozuk_release_lock_zkt(&pi->tree_lock);
    return status;
}
