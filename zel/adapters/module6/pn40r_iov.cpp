/* The switch host interface PF's SR-IOV side: dividing queues, vectors and
 * queue-map entries among VFs, a VF's rate limit, default address and VLAN,
 * logical port, the return of its resources, and the PF's answers to the
 * messages a VF sends over its mailbox. */
#include <string.h>

#include "pn40r_hw.h"

#include "zel_debug.h"

#define PN40R_TRACE() ZelMaskedDebugPrint(ZEL_DEBUG_SDK_TRACE, "Entering %s\n", __func__)

namespace {

u32 ModeratorLink(u32 vector) { return 0x12800 + 2 * vector; }

u32 VfQueueControl(u16 vid, u32 n) { return (u32)vid << 16 | n << 10 | 0x40 | n; }

void WriteQueueMaps(hw_switch_host *hw, u32 entry, u32 value)
{
    pn40r_write_reg(hw, 0x2800 + entry, value);
    pn40r_write_reg(hw, 0x3000 + entry, value);
}

/* The queue words that hold a VF's MAC address while it is stopped. */
void MacWords(const u8 *mac, u32 *low, u32 *high)
{
    *low = 0;
    *high = 0;
    if (!pn40r_is_valid_unicast(mac))
        return;
    *high = 0xFF000000u | (u32)mac[0] << 16 | (u32)mac[1] << 8 | mac[2];
    *low = (u32)mac[3] << 24 | (u32)mac[4] << 16 | (u32)mac[5] << 8;
}

u16 DefaultVid(const vf_record *vf) { return vf->forced_vlan ? vf->forced_vlan : vf->soft_vlan; }

s32 AssignResourcesPf(hw_switch_host *hw, u16 vf_count, u16 pool_count)
{
    PN40R_TRACE();
    if (pool_count > 64 || pool_count < vf_count || vf_count > hw->vf_capacity)
        return PN40R_ERR_PARAM;
    hw->vf_count = vf_count;
    hw->pool_count = pool_count;
    const u32 queues = pn40r_queues_per_pool(hw);
    const u32 vectors = pn40r_vectors_per_pool(hw);
    const u32 window = pn40r_vf_window_size(hw);
    const u32 first = pn40r_vf_queue_index(hw, 0);
    for (u32 n = 0; n < vf_count; n++) {
        pn40r_write_reg(hw, 0x2040 + n, 0);
        pn40r_write_reg(hw, 0x2080 + n, 0);
        pn40r_write_reg(hw, 0x2000 + n, 0x1FFFFF);
    }
    for (u32 i = 16u * vf_count; i-- > 0;)
        pn40r_write_reg(hw, 0x18000 + i, 0);
    pn40r_write_reg(hw, 0x18846, 0xFFFFFFFF);
    pn40r_write_reg(hw, 0x18847, 0xFFFFFFFF);
    for (u32 q = 128; q < first; q++) {
        pn40r_write_reg(hw, 0x8006 + 64 * q, 0);
        pn40r_write_reg(hw, 0x8007 + 64 * q, (u32)hw->pvid << 16 | 0x1000003F);
        pn40r_write_reg(hw, 0x4006 + 64 * q, 0xFC);
    }
    for (u32 v = 257; v < 768; v++)
        pn40r_write_reg(hw, ModeratorLink(v), v % vectors == 0 ? v - vectors : v - 1);
    /* With no VFs vector 0 keeps the link the PF's moderator gave it. */
    if (vf_count)
        pn40r_write_reg(hw, ModeratorLink(0), pn40r_vf_vector_index(hw, (u16)(vf_count - 1)));
    for (u32 n = 0; n < vf_count; n++) {
        for (u32 j = 0; j < queues; j++) {
            const u32 q = first + n * queues + j;
            pn40r_write_reg(hw, 0x8006 + 64 * q, 0);
            pn40r_write_reg(hw, 0x8007 + 64 * q, VfQueueControl(hw->pvid, n));
            pn40r_write_reg(hw, 0x4007 + 64 * q, 0x201);
            pn40r_write_reg(hw, 0x4006 + 64 * q, n << 2 | 0x100);
            WriteQueueMaps(hw, n * window + j, q);
        }
        for (u32 m = n * window + queues; m < n * window + window; m++)
            WriteQueueMaps(hw, m, first + n * queues);
    }
    for (u32 m = vf_count * window; m < 2048; m++)
        WriteQueueMaps(hw, m, 0);
    return PN40R_SUCCESS;
}

s32 ConfigureTcPf(hw_switch_host *hw, u16 n, s32 rate)
{
    PN40R_TRACE();
    if (n >= hw->vf_count)
        return PN40R_ERR_PARAM;
    u32 interval = hw->pcie_link.speed == 2500 ? 0x20000 : hw->pcie_link.speed == 5000 ? 0x40000 : 0x80000;
    u32 credit = 0xFFFF;
    if (rate) {
        if (rate < 1 || rate > 100000)
            return PN40R_ERR_PARAM;
        credit = (u32)rate * 128 / 125;
        if (rate >= 4000)
            credit >>= 1;
        else
            interval <<= 1;
        if (hw->alt_mode && rate < 4000)
            credit *= 5;
    }
    pn40r_write_reg(hw, 0x2080 + n, interval | credit);
    pn40r_write_reg(hw, 0x2040 + n, 0x10000);
    pn40r_write_reg(hw, 0x2000 + n, 0x10000);
    return PN40R_SUCCESS;
}

s32 AssignIntModeratorPf(hw_switch_host *hw, u16 n)
{
    PN40R_TRACE();
    if (n >= hw->vf_count)
        return PN40R_ERR_PARAM;
    const u32 base = pn40r_vf_vector_index(hw, n);
    const u32 end = base + pn40r_vectors_per_pool(hw);
    u32 v = end - 1;
    while (v > base && pn40r_read_reg(hw, 0x11003 + 4 * v) != 0)
        v--;
    pn40r_write_reg(hw, n == hw->vf_count - 1 ? ModeratorLink(0) : ModeratorLink(end), v);
    return PN40R_SUCCESS;
}

s32 AssignDefaultMacVlanPf(hw_switch_host *hw, vf_record *vf)
{
    PN40R_TRACE();
    if (!vf || vf->vf_number >= hw->vf_count)
        return PN40R_ERR_PARAM;
    const u32 n = vf->vf_number;
    const u32 first = pn40r_vf_queue_index(hw, (u16)n);
    const u32 queues = pn40r_queues_per_pool(hw);
    const u16 vid = vf->forced_vlan ? (u16)(vf->forced_vlan | 0x8000) : vf->soft_vlan;
    u32 msg[4];
    pn40r_tlv_msg_init(msg, PN40R_VF_MSG_ID_MAC_VLAN);
    pn40r_tlv_attr_put_mac_vlan(msg, PN40R_MAC_VLAN_MSG_DEFAULT_MAC, vf->mac, vid);
    for (u32 q = first; q < first + queues; q++)
        pn40r_write_reg(hw, 0x8007 + 64 * q, (((u32)vid << 16) & 0x0FFF0000u) | n << 10 | 0x40 | n);
    if (vf->mailbox.op_table.enqueue_tx) {
        const s32 err = vf->mailbox.op_table.enqueue_tx(hw, &vf->mailbox, msg);
        if (err != PN40R_MBX_ERR_NOT_CONNECTED)
            return err;
    }
    const u32 entry = n * pn40r_vf_window_size(hw);
    pn40r_write_reg(hw, 0x2800 + entry, 0);
    pn40r_write_reg(hw, 0x8006 + 64 * first, 0);
    // A read that did not reach the register is no stopped queue.
    auto running = [&] {
        u32 control = 0;
        return !pn40r_try_read_reg(hw, 0x8006 + 64 * first, &control) || (control & 0x4000);
    };
    if (running()) {
        int polls = 0;
        for (; polls < 10; polls++) {
            pn40r_delay_us(100);
            if (!running())
                break;
        }
        if (polls == 10) {
            pn40r_write_reg(hw, 0x2800 + entry, first);
            return PN40R_ERR_DMA_PENDING;
        }
    }
    u32 low = 0;
    u32 high = 0;
    MacWords(vf->mac, &low, &high);
    pn40r_write_reg(hw, 0x8000 + 64 * first, low);
    pn40r_write_reg(hw, 0x8001 + 64 * first, high);
    pn40r_write_reg(hw, 0x8002 + 64 * first, (u32)hw->throttle_scale << 9);
    pn40r_write_reg(hw, 0x2800 + entry, first);
    return PN40R_SUCCESS;
}

s32 ResetResourcesPf(hw_switch_host *hw, vf_record *vf)
{
    PN40R_TRACE();
    const u32 n = vf->vf_number;
    if (n >= hw->vf_count)
        return PN40R_ERR_PARAM;
    const u32 queues = pn40r_queues_per_pool(hw);
    const u32 vectors = pn40r_vectors_per_pool(hw);
    const u32 window = pn40r_vf_window_size(hw);
    const u32 first = pn40r_vf_queue_index(hw, (u16)n);
    pn40r_write_reg(hw, 0x18846 + n / 32, 1u << (n % 32));
    vf->mailbox.retry_budget = 0;
    if (vf->mailbox.op_table.disconnect)
        vf->mailbox.op_table.disconnect(hw, &vf->mailbox);
    for (u32 m = n * window; m < n * window + window; m++)
        WriteQueueMaps(hw, m, 0);
    const u16 vid = DefaultVid(vf);
    for (u32 q = first; q < first + queues; q++) {
        pn40r_write_reg(hw, 0x8006 + 64 * q, 0);
        pn40r_write_reg(hw, 0x8007 + 64 * q, VfQueueControl(vid, n));
        pn40r_write_reg(hw, 0x4007 + 64 * q, 0x201);
        pn40r_write_reg(hw, 0x4006 + 64 * q, n << 2 | 0x100);
    }
    pn40r_write_reg(hw, 0x2040 + n, 0);
    pn40r_write_reg(hw, 0x2080 + n, 0);
    pn40r_write_reg(hw, 0x2000 + n, 0x1FFFFF);
    if (n > 0)
        hw->iov_op_table.assign_int_moderator(hw, (u16)(n - 1));
    else
        pn40r_update_int_moderator_pf(hw);
    const u32 base = pn40r_vf_vector_index(hw, (u16)n);
    pn40r_write_reg(hw, n == hw->vf_count - 1u ? ModeratorLink(0) : ModeratorLink(base + vectors), base);
    for (u32 v = base + 1; v < base + vectors; v++)
        pn40r_write_reg(hw, ModeratorLink(v), v - 1);
    for (u32 i = 16; i-- > 0;)
        pn40r_write_reg(hw, 0x18000 + 16 * n + i, 0);
    for (u32 i = 128; i-- > 0;)
        pn40r_write_reg(hw, 0x14000 + 128u * vf->vsi + i, 0);
    for (u32 i = 32; i-- > 0;)
        pn40r_write_reg(hw, 0x1000 + 32u * vf->vsi + i, 0);
    for (u32 i = 10; i-- > 0;)
        pn40r_write_reg(hw, 0x800 + 16u * vf->vsi + i, 0);
    pn40r_write_reg(hw, 0x2100 + vf->vsi, 0);
    u32 low = 0;
    u32 high = 0;
    MacWords(vf->mac, &low, &high);
    for (u32 j = queues; j-- > 0;) {
        const u32 q = first + j;
        pn40r_write_reg(hw, 0x8000 + 64 * q, low);
        pn40r_write_reg(hw, 0x8001 + 64 * q, high);
        pn40r_write_reg(hw, 0x8002 + 64 * q, (u32)hw->throttle_scale << 9);
        WriteQueueMaps(hw, n * window + j, q);
    }
    for (u32 m = n * window + queues; m < n * window + window; m++)
        WriteQueueMaps(hw, m, first);
    return PN40R_SUCCESS;
}

s32 SetLportPf(hw_switch_host *hw, vf_record *vf, u16 index, u8 flags)
{
    PN40R_TRACE();
    const u32 glort = (hw->dglort_map & 0xFFFF) + index;
    if (!pn40r_glort_valid_pf(hw, glort))
        return PN40R_ERR_PARAM;
    vf->glort = (u16)glort;
    vf->xcast_flags = flags | 0x8;
    return PN40R_SUCCESS;
}

s32 SendLportState(hw_switch_host *hw, vf_record *vf, bool ready)
{
    /* A record whose mailbox was never set up has no operations to send with. */
    if (!vf->mailbox.op_table.enqueue_tx)
        return PN40R_MBX_ERR_NOT_CONNECTED;
    u32 msg[2];
    pn40r_tlv_msg_init(msg, PN40R_VF_MSG_ID_LPORT_STATE);
    if (ready)
        pn40r_tlv_attr_put_bool(msg, PN40R_LPORT_STATE_MSG_READY);
    return vf->mailbox.op_table.enqueue_tx(hw, &vf->mailbox, msg);
}

void ResetLportPf(hw_switch_host *hw, vf_record *vf)
{
    PN40R_TRACE();
    if (vf->xcast_flags & 0xF0) {
        pn40r_update_lport_state_pf(hw, vf->glort, 1, false);
        SendLportState(hw, vf, false);
    }
    vf->xcast_flags = 0;
    vf->glort = 0;
}

void UpdateStatsPf(hw_switch_host *hw, queue_stats *q, u16 n)
{
    pn40r_update_hw_stats_q(hw, q, pn40r_vf_queue_index(hw, n), pn40r_queues_per_pool(hw));
}

vf_record *RecordOf(switch_mailbox *mbx) { return reinterpret_cast<vf_record *>(mbx); }

s32 pn40r_iov_msg_msix_pf(hw_switch_host *hw, u32 **, switch_mailbox *mbx)
{
    return hw->iov_op_table.assign_int_moderator(hw, RecordOf(mbx)->vf_number);
}

s32 pn40r_iov_msg_mac_vlan_pf(hw_switch_host *hw, u32 **results, switch_mailbox *mbx)
{
    vf_record *vf = RecordOf(mbx);
    if (!(vf->xcast_flags & 0xF0))
        return PN40R_ERR_PARAM;
    s32 err = PN40R_SUCCESS;
    if (results[PN40R_MAC_VLAN_MSG_VLAN]) {
        u32 value = 0;
        err = pn40r_tlv_attr_get_value(results[PN40R_MAC_VLAN_MSG_VLAN], &value, 4);
        if (err)
            return err;
        const bool set = !(value & 0x8000);
        value &= ~0x8000u;
        if (value >> 16) {
            if (vf->forced_vlan)
                return PN40R_ERR_PARAM;
        } else {
            const s32 vid = pn40r_iov_select_vid(vf, (u16)value);
            if (vid < 0)
                return vid;
            value = (u32)vid;
        }
        err = hw->mac_op_table.update_vlan(hw, value, vf->vsi, set);
        if (err)
            return err;
    }
    if (results[PN40R_MAC_VLAN_MSG_MAC]) {
        u8 mac[6];
        u16 vlan = 0;
        err = pn40r_tlv_attr_get_mac_vlan(results[PN40R_MAC_VLAN_MSG_MAC], mac, &vlan);
        if (err)
            return err;
        if (pn40r_is_valid_unicast(vf->mac) && memcmp(mac, vf->mac, 6) != 0)
            return PN40R_ERR_PARAM;
        const s32 vid = pn40r_iov_select_vid(vf, vlan & 0x7FFF);
        if (vid < 0)
            return vid;
        err = hw->mac_op_table.update_uc_addr(hw, vf->glort, mac, (u16)vid, !(vlan & 0x8000), 0);
        if (err)
            return err;
    }
    if (results[PN40R_MAC_VLAN_MSG_MULTICAST]) {
        u8 mac[6];
        u16 vlan = 0;
        err = pn40r_tlv_attr_get_mac_vlan(results[PN40R_MAC_VLAN_MSG_MULTICAST], mac, &vlan);
        if (err)
            return err;
        if (!(vf->xcast_flags & 0x70))
            return PN40R_ERR_PARAM;
        const s32 vid = pn40r_iov_select_vid(vf, vlan & 0x7FFF);
        if (vid < 0)
            return vid;
        return hw->mac_op_table.update_mc_addr(hw, vf->glort, mac, (u16)vid, !(vlan & 0x8000));
    }
    return PN40R_SUCCESS;
}

s32 pn40r_iov_msg_lport_state_pf(hw_switch_host *hw, u32 **results, switch_mailbox *mbx)
{
    vf_record *vf = RecordOf(mbx);
    if (!(vf->xcast_flags & 0x8))
        return PN40R_ERR_PARAM;
    u32 wanted = 0;
    if (results[PN40R_LPORT_STATE_MSG_XCAST_MODE]) {
        u8 mode = 0;
        if (pn40r_tlv_attr_get_value(results[PN40R_LPORT_STATE_MSG_XCAST_MODE], &mode, 1))
            return PN40R_ERR_PARAM;
        mode = pn40r_iov_supported_xcast_mode_pf(vf, mode);
        wanted = mode < PN40R_XCAST_MODE_NONE ? 0x10u << mode : 0;
        /* A mode the switch manager was not told of is not in force. */
        if (!(vf->xcast_flags & wanted) && mode < PN40R_XCAST_MODE_NONE) {
            const s32 err = pn40r_update_xcast_mode_pf(hw, vf->glort, mode);
            if (err)
                return err;
        }
    } else if (results[PN40R_LPORT_STATE_MSG_DISABLE]) {
        wanted = 0;
    } else {
        if (vf->xcast_flags & 0xF0) {
            const s32 err = pn40r_update_lport_state_pf(hw, vf->glort, 1, false);
            if (err) {
                hw->iov_op_table.configure_tc(hw, vf->vf_number, vf->rate);
                SendLportState(hw, vf, true);
                return err;
            }
        }
        vf->xcast_flags &= 0x0F;
        hw->iov_op_table.configure_tc(hw, vf->vf_number, vf->rate);
        /* A VF that was not told it is ready is not marked up. */
        const s32 err = SendLportState(hw, vf, true);
        if (err)
            return err;
        wanted = 0x80;
    }
    const bool enabled = (vf->xcast_flags & 0xF0) != 0;
    if (enabled != (wanted != 0)) {
        const s32 err = pn40r_update_lport_state_pf(hw, vf->glort, 1, wanted != 0);
        if (err)
            return err;
    }
    vf->xcast_flags = (u8)((vf->xcast_flags & 0x0F) | wanted);
    return PN40R_SUCCESS;
}

} // namespace

const msg_handler_entry pn40r_iov_msg_data_pf[] = {
    {PN40R_VF_MSG_ID_TEST, pn40r_tlv_msg_test_attr, pn40r_tlv_msg_test},
    {PN40R_VF_MSG_ID_MSIX, nullptr, pn40r_iov_msg_msix_pf},
    {PN40R_VF_MSG_ID_MAC_VLAN, pn40r_mac_vlan_msg_attr, pn40r_iov_msg_mac_vlan_pf},
    {PN40R_VF_MSG_ID_LPORT_STATE, pn40r_lport_state_msg_attr, pn40r_iov_msg_lport_state_pf},
    {PN40R_TLV_TABLE_END, nullptr, pn40r_tlv_msg_error},
};

u16 pn40r_queues_per_pool(hw_switch_host *hw)
{
    const u16 pools = hw->pool_count;
    return pools <= 8 ? 16 : pools <= 16 ? 8 : pools <= 32 ? 4 : 2;
}

u16 pn40r_vectors_per_pool(hw_switch_host *hw)
{
    const u16 pools = hw->pool_count;
    return pools <= 16 ? 32 : pools <= 32 ? 16 : 8;
}

u16 pn40r_vf_queue_index(hw_switch_host *hw, u16 vf_idx)
{
    return (u16)(256 - (hw->vf_count - vf_idx) * pn40r_queues_per_pool(hw));
}

u16 pn40r_vf_vector_index(hw_switch_host *hw, u16 vf_idx)
{
    return (u16)(256 + vf_idx * pn40r_vectors_per_pool(hw));
}

u16 pn40r_vf_window_size(hw_switch_host *hw) { return hw->vf_count <= 8 ? 256 : 32; }

s32 pn40r_iov_select_vid(vf_record *vf, u16 vid)
{
    if (!vid)
        return DefaultVid(vf);
    if (!vf->forced_vlan || vf->forced_vlan == vid)
        return vid;
    return PN40R_ERR_PARAM;
}

u8 pn40r_iov_supported_xcast_mode_pf(vf_record *vf, u8 mode)
{
    static const u8 from2[] = {2, 0, 1, 3}, from0[] = {0, 1, 3}, from1[] = {1, 3}, from3[] = {3};
    const u8 *ladder = nullptr;
    size_t steps = 0;
    switch (mode) {
    case 0:
        ladder = from0, steps = sizeof(from0);
        break;
    case 1:
        ladder = from1, steps = sizeof(from1);
        break;
    case 2:
        ladder = from2, steps = sizeof(from2);
        break;
    case 3:
        ladder = from3, steps = sizeof(from3);
        break;
    default:
        return PN40R_XCAST_MODE_NONE;
    }
    for (size_t i = 0; i < steps; i++) {
        if (vf->xcast_flags & (1u << ladder[i]))
            return ladder[i];
    }
    return PN40R_XCAST_MODE_NONE;
}

void pn40r_init_iov_ops_pf(hw_switch_host *hw)
{
    switch_host_iov_ops &ops = hw->iov_op_table;
    ops.assign_resources = AssignResourcesPf;
    ops.configure_tc = ConfigureTcPf;
    ops.assign_int_moderator = AssignIntModeratorPf;
    ops.assign_default_mac_vlan = AssignDefaultMacVlanPf;
    ops.reset_resources = ResetResourcesPf;
    ops.set_lport = SetLportPf;
    ops.reset_lport = ResetLportPf;
    ops.update_stats = UpdateStatsPf;
}
