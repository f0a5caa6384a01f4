// Bandwidth of aggregators: per-TC limits and the shared limit of an
// aggregator's nodes, its weights, and the sibling priorities of VSIs under
// it, each saved in the aggregator record or the VSI context for replay.
#include "ozuk_common.h"
#include "ozuk_sched.h"

namespace {

// Has the signature that ozuk_sched_set_shared_lmt_over calls for each TC; the void pointer must
// be an ozuk_agg_record.
ozuk_sched_node *AggNodeOfTc(port_info_100g *pi, u8 tc, void *agg)
{
    return ozuk_sched_get_agg_node(pi, ozuk_sched_get_tc_node(pi, tc), static_cast<ozuk_agg_record *>(agg)->agg_number);
}

// Priority 0 counts as nothing to restore, so it clears the bit instead of setting it.
void SavePriority(ozuk_bw_saved *saved, u8 priority)
{
    saved->generic = priority;
    if (priority)
        saved->bw_kinds |= OZUK_BW_KIND_PRIO;
    else
        saved->bw_kinds &= ~OZUK_BW_KIND_PRIO;
}

} // namespace

// Saves an aggregator's limit of one TC in its record, under the lock; the
// TC must be one of the aggregator's.
static s32 ozuk_sched_save_agg_bw(port_info_100g *pi, u32 agg_id, u8 tc, u8 kind, u32 bw)
{
    ozuk_acquire_lock_zkt(&pi->tree_lock);
    // The record is looked up again here because ozuk_sched_set_node_bw_lmt_per_tc has released
    // the lock in between, and the aggregator may have changed since.
    ozuk_agg_record *agg = ozuk_find_agg_record(pi->hw, agg_id);
    const s32 status =
        agg && (agg->tc_bitmap & (1u << tc)) ? ozuk_sched_save_bw(&agg->bw_saved[tc], kind, bw) : OZUK_ERR_PARAM;
    ozuk_release_lock_zkt(&pi->tree_lock);
    return status;
}

s32 ozuk_cfg_agg_bw_lmt_per_tc(port_info_100g *pi, u32 agg_id, u8 tc, u8 kind, u32 bw)
{
    // The node comes first and the record second, so a limit that could not be set is never saved.
    // Each step takes tree_lock itself; a caller must not wrap both in the same lock unless it is
    // recursive.
    const s32 status = ozuk_sched_set_node_bw_lmt_per_tc(pi, agg_id, OZUK_AGG_TYPE_AGG, tc, kind, bw);
    return status == OZUK_SUCCESS ? ozuk_sched_save_agg_bw(pi, agg_id, tc, kind, bw) : status;
}

s32 ozuk_cfg_agg_bw_dflt_lmt_per_tc(port_info_100g *pi, u32 agg_id, u8 tc, u8 kind)
{
    return ozuk_cfg_agg_bw_lmt_per_tc(pi, agg_id, tc, kind, OZUK_BW_DEFAULT);
}

// The shared limit of the aggregator's nodes in every TC, checked on all of
// them before any is set.
static s32 ozuk_sched_set_agg_bw_shared_lmt(port_info_100g *pi, u32 agg_id, u32 bw)
{
    if (!pi)
        return OZUK_ERR_PARAM;
    ozuk_acquire_lock_zkt(&pi->tree_lock);
    ozuk_agg_record *agg = ozuk_find_agg_record(pi->hw, agg_id);
    // The record serves as the context for AggNodeOfTc, and its bw_saved array, indexed by TC,
    // receives the limit for each node that was set.
    const s32 status = agg ? ozuk_sched_set_shared_lmt_over(pi, AggNodeOfTc, agg, agg->bw_saved, bw) : OZUK_ERR_PARAM;
    ozuk_release_lock_zkt(&pi->tree_lock);
    return status;
}

s32 ozuk_cfg_agg_bw_shared_lmt(port_info_100g *pi, u32 agg_id, u32 bw)
{
    return ozuk_sched_set_agg_bw_shared_lmt(pi, agg_id, bw);
}

s32 ozuk_cfg_agg_bw_no_shared_lmt(port_info_100g *pi, u32 agg_id)
{
    return ozuk_sched_set_agg_bw_shared_lmt(pi, agg_id, OZUK_BW_DEFAULT);
}

s32 ozuk_sched_set_agg_bw_dflt_lmt(port_info_100g *pi, u16 vsi_handle)
{
    if (!pi || !ozuk_is_vsi_valid(pi->hw, vsi_handle))
        return OZUK_ERR_PARAM;
    ozuk_vsi_ctx *ctx = ozuk_get_vsi_ctx(pi->hw, vsi_handle);
    if (!ctx)
        return OZUK_ERR_PARAM;
    s32 status = OZUK_SUCCESS;
    ozuk_acquire_lock_zkt(&pi->tree_lock);
    for (u8 tc = 0; tc < OZUK_SCHED_TCS && status == OZUK_SUCCESS; tc++) {
        // Only a node the VSI still sits under: the VSI may have left it since.
        ozuk_sched_node *node = ctx->vsi_node[tc];
        // Climbs from the VSI's node until it meets the remembered aggregator node. If the climb
        // runs past the root, or no aggregator node is remembered, node ends as null and the TC is
        // skipped without an error.
        while (node && node != ctx->agg_node[tc])
            node = node->parent;
        if (!node)
            continue;
        // The kinds are reset one at a time and the first failure ends the whole run; TCs already
        // done keep their defaults. Only nodes change here, no saved record is written.
        const u8 kinds[] = {OZUK_MIN_BW, OZUK_MAX_BW, OZUK_SHARED_BW};
        for (u8 kind : kinds) {
            if (status == OZUK_SUCCESS)
                status = ozuk_sched_set_node_bw_lmt(pi, node, kind, OZUK_BW_DEFAULT);
        }
    }
    ozuk_release_lock_zkt(&pi->tree_lock);
    return status;
}

// The weights are indexed by TC, not packed: with ena_tcmap 0x05, bw_alloc[0] and bw_alloc[2] are
// read, so the array must reach the highest TC enabled.
s32 ozuk_cfg_agg_bw_alloc(port_info_100g *pi, u32 agg_id, u8 ena_tcmap, u8 kind, const u8 *bw_alloc)
{
    if (!pi || !bw_alloc)
        return OZUK_ERR_PARAM;
    ozuk_acquire_lock_zkt(&pi->tree_lock);
    s32 status = ozuk_find_agg_record(pi->hw, agg_id) ? OZUK_SUCCESS : OZUK_ERR_PARAM;
    for (u8 tc = 0; tc < OZUK_SCHED_TCS && status == OZUK_SUCCESS; tc++) {
        ozuk_sched_node *tc_node = ozuk_sched_get_tc_node(pi, tc);
        ozuk_sched_node *node = ozuk_sched_get_agg_node(pi, tc_node, agg_id);
        // A TC that is not enabled, or in which the aggregator has no node, is skipped and does
        // not make the call fail.
        if (!(ena_tcmap & (1u << tc)) || !node)
            continue;
        status = ozuk_sched_cfg_node_bw_alloc(pi->hw, node, kind, bw_alloc[tc]);
        if (status != OZUK_SUCCESS)
            break;
        // Saving needs the TC in the aggregator's bitmap, as in ozuk_sched_save_agg_bw. An error
        // here or in the update stops the loop, with the earlier TCs left configured and saved.
        ozuk_agg_record *agg = ozuk_find_agg_record(pi->hw, agg_id);
        status = agg && (agg->tc_bitmap & (1u << tc)) ? ozuk_sched_save_bw_alloc(&agg->bw_saved[tc], kind, bw_alloc[tc])
                                                      : OZUK_ERR_PARAM;
    }
    ozuk_release_lock_zkt(&pi->tree_lock);
    return status;
}

// Entry i of priorities belongs to entry i of vsi_handles. Both arrays may be null only when
// num_vsis is 0.
s32 ozuk_cfg_agg_vsi_priority_per_tc(port_info_100g *pi, u32 agg_id, u16 num_vsis, const u16 *vsi_handles,
                                     const u8 *priorities, u8 tc)
{
    if (!pi || tc >= OZUK_SCHED_TCS || (num_vsis && (!vsi_handles || !priorities)))
        return OZUK_ERR_PARAM;
    hw_100g *hw = pi->hw;
    ozuk_acquire_lock_zkt(&pi->tree_lock);
    ozuk_agg_record *agg = ozuk_find_agg_record(hw, agg_id);
    ozuk_sched_node *agg_node = agg ? ozuk_sched_get_agg_node(pi, ozuk_sched_get_tc_node(pi, tc), agg_id) : nullptr;
    // The layer is checked before it indexes fanout. More VSIs than the fanout of the aggregator's
    // layer are refused before any priority changes.
    if (!agg_node || agg_node->layer >= OZUK_SCHED_LAYERS || num_vsis > hw->fanout[agg_node->layer]) {
        ozuk_release_lock_zkt(&pi->tree_lock);
        return OZUK_ERR_PARAM;
    }
    // The result is the last VSI's: skipped ones (and an empty list) give -1.
    s32 status = OZUK_ERR_PARAM;
    for (u16 i = 0; i < num_vsis; i++) {
        const u16 handle = vsi_handles[i];
        ozuk_vsi_ctx *ctx = ozuk_is_vsi_valid(hw, handle) ? ozuk_get_vsi_ctx(hw, handle) : nullptr;
        ozuk_sched_node *vsi_node = ctx ? ctx->vsi_node[tc] : nullptr;
        // A handle that is invalid, has no node in this TC or is not a member of the aggregator
        // ends the run. Priorities set for earlier entries stay.
        if (!vsi_node || !ozuk_find_agg_member(agg, handle)) {
            status = OZUK_ERR_PARAM;
            break;
        }
        // A member whose node lies outside this aggregator's subtree is passed over, and the loop
        // goes on. For a list of one such VSI and then a good one, the result is success.
        if (!ozuk_sched_find_node_in_subtree(hw, agg_node, vsi_node)) {
            status = OZUK_ERR_PARAM;
            continue;
        }
        status = ozuk_sched_cfg_sibl_node_prio(pi, vsi_node, priorities[i]);
        if (status != OZUK_SUCCESS)
            break;
        // Saved per VSI as soon as its node has accepted the priority, so after a stop halfway the
        // records still match the nodes.
        SavePriority(&ctx->bw_saved[tc], priorities[i]);
    }
    ozuk_release_lock_zkt(&pi->tree_lock);
    return status;
}
