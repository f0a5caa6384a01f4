// Scheduler replay: after the firmware forgets its tree, the aggregator
// nodes and VSI associations are re-created from their records and the
// saved limits, weights and priorities re-applied to TC, aggregator, VSI and
// queue nodes.
#include "ozuk_common.h"
#include "ozuk_sched.h"

namespace {

constexpr u32 kKindsMask = 0x3Fu;

port_info_100g *PortOf(hw_100g *hw)
{
    return hw ? hw->port_info : nullptr;
}

u32 EnabledTcs(port_info_100g *pi, u32 tc_bitmap)
{
    u32 enabled = 0;
    ozuk_sched_get_ena_tc_bitmap(pi, tc_bitmap, &enabled);
    return enabled;
}

ozuk_agg_record *OzukSchedReplayRecordOf(ozuk_list *link)
{
    return reinterpret_cast<ozuk_agg_record *>(reinterpret_cast<u8 *>(link) - offsetof(ozuk_agg_record, list_entry));
}

// Runs each(record) for every aggregator record under the port's lock.
template <typename Each>
void ForEachAggLocked(hw_100g *hw, Each &&each)
{
    port_info_100g *pi = PortOf(hw);
    if (!pi || !hw->agg_list.next)
        return;
    ozuk_acquire_lock_zkt(&pi->tree_lock);
    for (ozuk_list *link = hw->agg_list.next; link != &hw->agg_list; link = link->next)
        each(pi, OzukSchedReplayRecordOf(link));
    ozuk_release_lock_zkt(&pi->tree_lock);
}

} // namespace

void ozuk_sched_get_ena_tc_bitmap(port_info_100g *pi, u32 tc_bitmap, u32 *ena_tc_bitmap)
{
    for (u8 tc = 0; tc < OZUK_SCHED_TCS; tc++) {
        if ((tc_bitmap & (1u << tc)) && ozuk_sched_get_tc_node(pi, tc))
            *ena_tc_bitmap |= 1u << tc;
    }
}

s32 ozuk_sched_replay_node_bw(hw_100g *hw, ozuk_sched_node *node, const ozuk_bw_saved *saved)
{
    if (!node)
        return OZUK_ERR_PARAM;
    port_info_100g *pi = PortOf(hw);
    const u32 kinds = saved->bw_kinds & kKindsMask;
    s32 status = OZUK_SUCCESS;
    if (kinds & OZUK_BW_KIND_PRIO) {
        ozuk_sched_element element = node->info;
        element.valid_sections |= 1;
        element.generic = (u8)((element.generic & ~0x0E) | (saved->generic & 7) << 1);
        status = ozuk_sched_update_elem(hw, node, &element);
        if (status != OZUK_SUCCESS)
            return status;
    }
    // The remaining kinds in bit order: limits by profile, weights in place.
    const struct {
        u32 bit;
        u8 kind;
        bool weight;
        u32 value;
    } steps[] = {
        {OZUK_BW_KIND_CIR, OZUK_MIN_BW, false, saved->cir},
        {OZUK_BW_KIND_CIR_WT, OZUK_MIN_BW, true, saved->cir_weight},
        {OZUK_BW_KIND_EIR, OZUK_MAX_BW, false, saved->eir},
        {OZUK_BW_KIND_EIR_WT, OZUK_MAX_BW, true, saved->eir_weight},
        {OZUK_BW_KIND_SHARED, OZUK_SHARED_BW, false, saved->srl},
    };
    for (const auto &step : steps) {
        if (!(kinds & step.bit))
            continue;
        status = step.weight ? ozuk_sched_cfg_node_bw_alloc(hw, node, step.kind, (u8)step.value)
                             : ozuk_sched_set_node_bw_lmt(pi, node, step.kind, step.value);
        if (status != OZUK_SUCCESS)
            return status;
    }
    return status;
}

s32 ozuk_sched_replay_q_bw(port_info_100g *pi, ozuk_q_ctx *q_ctx)
{
    ozuk_sched_node *leaf = pi->root ? ozuk_sched_find_node_by_teid(pi->root, q_ctx->q_teid) : nullptr;
    if (!leaf)
        return OZUK_ERR_PARAM;
    return ozuk_sched_replay_node_bw(pi->hw, leaf, &q_ctx->bw_saved);
}

s32 ozuk_sched_replay_tc_node_bw(port_info_100g *pi)
{
    if (!pi || !pi->hw)
        return OZUK_ERR_PARAM;
    ozuk_acquire_lock_zkt(&pi->tree_lock);
    s32 status = OZUK_SUCCESS;
    for (u8 tc = 0; tc < OZUK_SCHED_TCS && status == OZUK_SUCCESS; tc++) {
        if (ozuk_sched_node *tc_node = ozuk_sched_get_tc_node(pi, tc))
            status = ozuk_sched_replay_node_bw(pi->hw, tc_node, &pi->tc_bw_saved[tc]);
    }
    ozuk_release_lock_zkt(&pi->tree_lock);
    return status;
}

s32 ozuk_sched_replay_agg_bw(hw_100g *hw, ozuk_agg_record *agg)
{
    if (!agg)
        return OZUK_ERR_PARAM;
    port_info_100g *pi = PortOf(hw);
    for (u8 tc = 0; tc < OZUK_SCHED_TCS; tc++) {
        if (!(agg->bw_saved[tc].bw_kinds & kKindsMask))
            continue;
        ozuk_sched_node *tc_node = pi ? ozuk_sched_get_tc_node(pi, tc) : nullptr;
        ozuk_sched_node *node = ozuk_sched_get_agg_node(pi, tc_node, agg->agg_number);
        if (!node)
            return OZUK_ERR_PARAM;
        const s32 status = ozuk_sched_replay_node_bw(hw, node, &agg->bw_saved[tc]);
        if (status != OZUK_SUCCESS)
            return status;
    }
    return OZUK_SUCCESS;
}

void ozuk_sched_replay_agg(hw_100g *hw)
{
    ForEachAggLocked(hw, [hw](port_info_100g *pi, ozuk_agg_record *agg) {
        if (!((agg->tc_bitmap ^ agg->replay_tcs) & 0xFFu))
            return;
        const u32 tcs = EnabledTcs(pi, agg->replay_tcs);
        if (ozuk_sched_cfg_agg(pi, agg->agg_number, OZUK_AGG_TYPE_AGG, tcs) != OZUK_SUCCESS) {
            ozuk_info(hw, "Replay agg id[%d] failed\n", agg->agg_number);
            return;
        }
        if (ozuk_sched_replay_agg_bw(hw, agg) != OZUK_SUCCESS)
            ozuk_info(hw, "Replay agg bw [id=%d] failed\n", agg->agg_number);
    });
}

void ozuk_sched_replay_agg_vsi_preinit(hw_100g *hw)
{
    ForEachAggLocked(hw, [](port_info_100g *, ozuk_agg_record *agg) {
        agg->tc_bitmap = 0;
        for (ozuk_list *member = agg->members.next; member != &agg->members; member = member->next)
            reinterpret_cast<ozuk_agg_member *>(member)->tc_bitmap = 0;
    });
}

s32 ozuk_replay_vsi_agg(hw_100g *hw, u16 vsi_handle)
{
    port_info_100g *pi = PortOf(hw);
    if (!pi || !ozuk_is_vsi_valid(hw, vsi_handle))
        return OZUK_ERR_PARAM;
    ozuk_acquire_lock_zkt(&pi->tree_lock);
    ozuk_agg_record *agg = nullptr;
    ozuk_agg_member *member = nullptr;
    for (ozuk_list *link = hw->agg_list.next; link && link != &hw->agg_list && !member; link = link->next) {
        agg = OzukSchedReplayRecordOf(link);
        member = ozuk_find_agg_member(agg, vsi_handle);
    }
    s32 status = OZUK_SUCCESS;
    if (member) {
        const u32 member_tcs = EnabledTcs(pi, member->replay_tcs);
        status = ozuk_sched_cfg_agg(pi, agg->agg_number, OZUK_AGG_TYPE_AGG, EnabledTcs(pi, agg->replay_tcs));
        if (status == OZUK_SUCCESS)
            status = ozuk_sched_replay_agg_bw(hw, agg);
        if (status == OZUK_SUCCESS)
            status = ozuk_sched_assoc_vsi_to_agg(pi, agg->agg_number, vsi_handle, member_tcs);
        ozuk_vsi_ctx *ctx = ozuk_get_vsi_ctx(hw, vsi_handle);
        if (status == OZUK_SUCCESS && !ctx)
            status = OZUK_ERR_PARAM;
        // The association may have dropped the member record.
        member = status == OZUK_SUCCESS ? ozuk_find_agg_member(agg, vsi_handle) : nullptr;
        for (u8 tc = 0; member && tc < OZUK_SCHED_TCS && status == OZUK_SUCCESS; tc++) {
            if ((member->tc_bitmap & (1u << tc)) && ozuk_sched_get_tc_node(pi, tc) && ctx->vsi_node[tc])
                status = ozuk_sched_replay_node_bw(hw, ctx->vsi_node[tc], &ctx->bw_saved[tc]);
        }
    }
    ozuk_release_lock_zkt(&pi->tree_lock);
    return status;
}
