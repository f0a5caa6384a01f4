// LAN transmit queues of the shared code: the add, disable and move
// commands, enabling and disabling a VSI's queue with the scheduler tree and
// the VSI's queue records kept in step, and the VSI's LAN set-up per TC.
#include <string.h>

#include "ozuk_common.h"
#include "ozuk_qctx.h"
#include "ozuk_sched.h"

namespace {

constexpr u8 kOwnerLan = 0;
constexpr u8 kMaxGroups = 128;

u32 LastFwStatus(hw_100g *hw)
{
    return hw->cq[OZUK_CQ_ADMIN].sq_last_retval;
}

// Sum of the add groups' sizes in 16 bits.
u16 AddGroupsSize(const ozuk_aqc_add_tx_qgrp *list, u8 count)
{
    u16 sum = 0;
    const u8 *at = reinterpret_cast<const u8 *>(list);
    for (u8 i = 0; i < count; i++) {
        const u16 size = (u16)(8 + 48 * at[4]);
        sum = (u16)(sum + size);
        at += size;
    }
    return sum;
}

u16 DisableGroupSize(u8 queues)
{
    return (u16)(6 + 2 * queues + (queues % 2 == 0 ? 2 : 0));
}

u16 DisableGroupsSize(const ozuk_aqc_dis_txq_item *list, u8 count)
{
    u16 sum = 0;
    const u8 *at = reinterpret_cast<const u8 *>(list);
    for (u8 i = 0; i < count; i++) {
        const u16 size = DisableGroupSize(at[4]);
        sum = (u16)(sum + size);
        at += size;
    }
    return sum;
}

bool PortReady(const port_info_100g *pi)
{
    return pi && pi->port_ready == 1;
}

} // namespace

s32 ozuk_aq_add_lan_txq(hw_100g *hw, u8 qgroup_count, ozuk_aqc_add_tx_qgrp *qgroup_list, u16 buf_size,
                        ozuk_send_details *details)
{
    ozuk_debug(hw, 1, "%s\n", __func__);
    if (!qgroup_list || qgroup_count >= kMaxGroups || AddGroupsSize(qgroup_list, qgroup_count) != buf_size)
        return OZUK_ERR_PARAM;
    ozuk_aq_desc desc;
    ozuk_fill_dflt_direct_cmd_desc(&desc, OZUK_AQC_ADD_TXQS);
    desc.flags |= OZUK_AQ_FLAG_RD;
    ozuk_desc_bytes(&desc)[16] = qgroup_count;
    return ozuk_aq_send_cmd(hw, &desc, qgroup_list, buf_size, details);
}

s32 ozuk_aq_dis_lan_txq(hw_100g *hw, u8 qgroup_count, ozuk_aqc_dis_txq_item *qgroup_list, u16 buf_size,
                        u32 reset_source, u16 vf_number, ozuk_send_details *details)
{
    ozuk_debug(hw, 1, "%s\n", __func__);
    if ((!qgroup_list && !reset_source) || qgroup_count >= kMaxGroups)
        return OZUK_ERR_PARAM;
    if (qgroup_list && DisableGroupsSize(qgroup_list, qgroup_count) != buf_size)
        return OZUK_ERR_PARAM;
    ozuk_aq_desc desc;
    ozuk_fill_dflt_direct_cmd_desc(&desc, OZUK_AQC_DIS_TXQS);
    const bool vm_reset = reset_source == 1;
    ozuk_desc_bytes(&desc)[16] = vm_reset ? 9 : 0x08;
    ozuk_desc_bytes(&desc)[17] = qgroup_count;
    ozuk_desc_put16(&desc, 18, vm_reset ? (u16)((vf_number & 0x3FF) | 0x1400) : 0x1400);
    if (!qgroup_list)
        return ozuk_aq_send_cmd(hw, &desc, nullptr, 0, details);
    desc.flags |= OZUK_AQ_FLAG_RD;
    return ozuk_aq_send_cmd(hw, &desc, qgroup_list, buf_size, details);
}

s32 ozuk_aq_move_recfg_lan_txq(hw_100g *hw, u8 q_count, bool move_flag, bool tc_change_flag, bool follow_up_call,
                               bool flush_pipeline, u8 timeout, u32 *blocked_domains, void *buf, u16 buf_size,
                               u8 *moved_count, ozuk_send_details *details)
{
    if (timeout > 50 || (!move_flag && !tc_change_flag) ||
        (tc_change_flag && !flush_pipeline && !blocked_domains))
        return OZUK_ERR_PARAM;
    ozuk_aq_desc desc;
    ozuk_fill_dflt_direct_cmd_desc(&desc, OZUK_AQC_MOVE_RECFG_TXQS);
    desc.flags |= OZUK_AQ_FLAG_RD;
    u8 *b = ozuk_desc_bytes(&desc);
    b[16] = (u8)((move_flag ? 1 : 0) | (tc_change_flag ? 2 : 0) | (follow_up_call ? 4 : 0) |
                 (flush_pipeline ? 8 : 0));
    b[17] = q_count;
    b[19] = (u8)(timeout * 4);
    const s32 status = ozuk_aq_send_cmd(hw, &desc, buf, buf_size, details);
    if (status == OZUK_SUCCESS) {
        if (moved_count)
            *moved_count = b[17];
    } else if (tc_change_flag && !flush_pipeline && LastFwStatus(hw) == 8) {
        *blocked_domains = ozuk_desc_get32(&desc, 20);
    }
    return status;
}

ozuk_q_ctx *ozuk_get_lan_q_ctx(hw_100g *hw, u16 vsi_handle, u8 tc, u16 queue_handle)
{
    ozuk_vsi_ctx *vsi = ozuk_get_vsi_ctx(hw, vsi_handle);
    if (!vsi || tc >= OZUK_MAX_TRAFFIC_CLASS || queue_handle >= vsi->lanq_count[tc] || !vsi->lan_q_ctx[tc])
        return nullptr;
    return static_cast<ozuk_q_ctx *>(vsi->lan_q_ctx[tc]) + queue_handle;
}

s32 ozuk_ena_vsi_txq(port_info_100g *pi, u16 vsi_handle, u8 tc, u16 queue_handle, u8 qgroup_count,
                     ozuk_aqc_add_tx_qgrp *buf, u16 buf_size, ozuk_send_details *details)
{
    if (!PortReady(pi))
        return OZUK_ERR_CFG;
    if (qgroup_count != 1 || !buf || buf->num_txqs != 1)
        return OZUK_ERR_MAX_LIMIT;
    hw_100g *hw = pi->hw;
    if (!ozuk_is_vsi_valid(hw, vsi_handle))
        return OZUK_ERR_PARAM;
    ozuk_acquire_lock_zkt(&pi->tree_lock);
    s32 status = OZUK_SUCCESS;
    ozuk_q_ctx *q_ctx = ozuk_get_lan_q_ctx(hw, vsi_handle, tc, queue_handle);
    ozuk_sched_node *parent = q_ctx ? ozuk_sched_get_free_qparent(pi, vsi_handle, tc, kOwnerLan) : nullptr;
    if (!q_ctx) {
        ozuk_debug(hw, OZUK_TXQ_DBG, "Enaq: invalid queue handle %d\n", queue_handle);
        status = OZUK_ERR_PARAM;
    } else if (!parent) {
        status = OZUK_ERR_PARAM;
    } else {
        buf->parent_teid = parent->info.node_teid;
        ozuk_sched_element node = {};
        node.parent_teid = parent->info.node_teid;
        buf->txqs[0].info[1] = 1;
        status = ozuk_aq_add_lan_txq(hw, 1, buf, buf_size, details);
        if (status != OZUK_SUCCESS) {
            ozuk_debug(hw, OZUK_TXQ_DBG, "enable queue %d failed %d\n", buf->txqs[0].txq_id, (int)LastFwStatus(hw));
        } else {
            q_ctx->queue_handle = queue_handle;
            q_ctx->q_teid = buf->txqs[0].q_teid;
            node.node_teid = buf->txqs[0].q_teid;
            status = ozuk_sched_add_node(pi, (u8)(hw->layer_count - 1), &node);
            if (status != OZUK_SUCCESS) {
                // A queue the tree does not mirror is never disabled by its
                // TEID: it leaves the firmware now, and the mirror's failure
                // stays the answer.
                ozuk_aqc_dis_txq_item group = {};
                group.parent_teid = parent->info.node_teid;
                group.num_qs = 1;
                group.q_id[0] = buf->txqs[0].txq_id;
                if (ozuk_aq_dis_lan_txq(hw, 1, &group, sizeof(group), 0, 0, nullptr) != OZUK_SUCCESS)
                    ozuk_debug(hw, OZUK_TXQ_DBG, "disable queue %d failed %d\n", group.q_id[0], (int)LastFwStatus(hw));
            } else {
                status = ozuk_sched_replay_q_bw(pi, q_ctx);
            }
        }
    }
    ozuk_release_lock_zkt(&pi->tree_lock);
    return status;
}

s32 ozuk_dis_vsi_txq(port_info_100g *pi, u16 vsi_handle, u8 tc, u8 queue_count, const u16 *q_handle_list,
                     const u16 *q_indexes, const u32 *q_teid_list, u32 reset_source, u16 vf_number,
                     ozuk_send_details *details)
{
    (void)vsi_handle;
    (void)tc;
    (void)q_handle_list;
    if (!PortReady(pi))
        return OZUK_ERR_CFG;
    hw_100g *hw = pi->hw;
    if (!queue_count) {
        if (!reset_source)
            return OZUK_ERR_CFG;
        const s32 status = ozuk_aq_dis_lan_txq(hw, 0, nullptr, 0, reset_source, vf_number, nullptr);
        if (status != OZUK_SUCCESS)
            ozuk_debug(hw, OZUK_TXQ_DBG, "VM%d disable failed %d\n", vf_number, (int)LastFwStatus(hw));
        return status;
    }
    if (!q_indexes || !q_teid_list)
        return OZUK_ERR_PARAM;
    ozuk_acquire_lock_zkt(&pi->tree_lock);
    s32 status = OZUK_ERR_DOES_NOT_EXIST;
    for (u8 i = 0; i < queue_count; i++) {
        ozuk_sched_node *node = ozuk_sched_find_node_by_teid(pi->root, q_teid_list[i]);
        if (!node)
            continue;
        ozuk_aqc_dis_txq_item group = {};
        group.parent_teid = node->parent ? node->parent->info.node_teid : 0;
        group.num_qs = 1;
        group.q_id[0] = q_indexes[i];
        status = ozuk_aq_dis_lan_txq(hw, 1, &group, sizeof(group), reset_source, vf_number, details);
        if (status != OZUK_SUCCESS) {
            ozuk_debug(hw, OZUK_TXQ_DBG, "disable queue %d failed %d\n", q_indexes[0], (int)LastFwStatus(hw));
            break;
        }
        ozuk_free_sched_node(pi, node);
    }
    ozuk_release_lock_zkt(&pi->tree_lock);
    return status;
}

s32 ozuk_cfg_vsi_lan(port_info_100g *pi, u16 vsi_handle, u8 tc_bitmap, const u16 *lanq_limits)
{
    if (!PortReady(pi))
        return OZUK_ERR_CFG;
    hw_100g *hw = pi->hw;
    if (!ozuk_is_vsi_valid(hw, vsi_handle) || !lanq_limits)
        return OZUK_ERR_PARAM;
    ozuk_acquire_lock_zkt(&pi->tree_lock);
    s32 status = OZUK_SUCCESS;
    for (u8 tc = 0; tc < OZUK_MAX_TRAFFIC_CLASS && status == OZUK_SUCCESS; tc++) {
        if (!ozuk_sched_get_tc_node(pi, tc))
            continue;
        status = ozuk_sched_cfg_vsi(pi, vsi_handle, tc, lanq_limits[tc], kOwnerLan, (tc_bitmap >> tc) & 1);
    }
    ozuk_release_lock_zkt(&pi->tree_lock);
    return status;
}
