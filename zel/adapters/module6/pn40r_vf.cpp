/* The switch host interface's virtual-function operations: the VF filler,
 * initialisation, stop and reset, the MAC address its PF left, the requests
 * a VF sends its PF, and the handlers of the PF's messages. */
#include <string.h>

#include "pn40r_hw.h"

#include "zel_debug.h"

#define PN40R_TRACE() ZelMaskedDebugPrint(ZEL_DEBUG_SDK_TRACE, "Entering %s\n", __func__)

namespace {

s32 EnqueueToPf(hw_switch_host *hw, const u32 *msg) { return hw->mbx.op_table.enqueue_tx(hw, &hw->mbx, msg); }

s32 pn40r_init_hw_vf(hw_switch_host *hw)
{
    PN40R_TRACE();
    const u32 first = pn40r_read_reg(hw, 0x800C);
    if (pn40r_read_reg(hw, 0x8007) == 0xFFFFFFFFu || pn40r_read_reg(hw, 0x4006) == 0xFFFFFFFFu) {
        hw->queue_count = 0;
        return PN40R_ERR_NO_QUEUES;
    }
    u16 count = 1;
    if (first != 0xFFFFFFFFu) {
        for (count = 1; count < 16; count++) {
            const u32 word = pn40r_read_reg(hw, 0x800C + 64u * count);
            if (word == first || word == 0xFFFFFFFFu || pn40r_read_reg(hw, 0x8007 + 64u * count) == 0xFFFFFFFFu ||
                pn40r_read_reg(hw, 0x4006 + 64u * count) == 0xFFFFFFFFu)
                break;
        }
    }
    const s32 err = pn40r_disable_queues_generic(hw, count);
    if (err) {
        hw->queue_count = 0;
        return err;
    }
    hw->queue_count = count;
    hw->pvid = (u16)((pn40r_read_reg(hw, 0x8007) >> 16) & 0xFFF);
    hw->throttle_scale = (u8)((pn40r_read_reg(hw, 0x8002) >> 9) & 0x7);
    return PN40R_SUCCESS;
}

s32 pn40r_reset_hw_vf(hw_switch_host *hw)
{
    PN40R_TRACE();
    const s32 err = pn40r_stop_hw_vf(hw);
    if (err == PN40R_ERR_QUEUES_BUSY)
        hw->forced_reset_count++;
    else if (err)
        return err;
    // A request that never reached the device, or a control word that could
    // not be read back, is no reset done.
    u32 control = 0;
    if (!pn40r_try_write_reg(hw, 0, 8) || !pn40r_try_read_reg(hw, 0, &control))
        return PN40R_ERR_REGISTER_ACCESS;
    pn40r_delay_us(1000);
    if (!pn40r_try_write_reg(hw, 0, 0) || !pn40r_try_read_reg(hw, 0, &control))
        return PN40R_ERR_REGISTER_ACCESS;
    return (control & 8) ? PN40R_ERR_RESET_FAILED : PN40R_SUCCESS;
}

s32 pn40r_read_mac_addr_vf(hw_switch_host *hw)
{
    PN40R_TRACE();
    const u32 low = pn40r_read_reg(hw, 0x8000);
    if (low & 0xFF)
        return PN40R_ERR_INVALID_MAC_ADDR;
    const u32 high = pn40r_read_reg(hw, 0x8001);
    if ((high >> 24) != 0xFF)
        return PN40R_ERR_INVALID_MAC_ADDR;
    const u8 mac[6] = {(u8)(high >> 16), (u8)(high >> 8), (u8)high, (u8)(low >> 24), (u8)(low >> 16), (u8)(low >> 8)};
    memcpy(hw->assigned_mac, mac, 6);
    memcpy(hw->current_mac, mac, 6);
    return PN40R_SUCCESS;
}

bool pn40r_is_slot_appropriate_vf(hw_switch_host *) { return true; }

s32 pn40r_configure_dglort_map_vf(hw_switch_host *, const dglort_map_cfg *cfg)
{
    return cfg ? PN40R_SUCCESS : PN40R_ERR_PARAM;
}

s32 pn40r_update_vlan_vf(hw_switch_host *hw, u32 vid, u8 vsi, bool set)
{
    PN40R_TRACE();
    if (vsi || (vid & 0xF000F000u))
        return PN40R_ERR_PARAM;
    u32 msg[3];
    pn40r_tlv_msg_init(msg, PN40R_VF_MSG_ID_MAC_VLAN);
    pn40r_tlv_attr_put_value(msg, PN40R_MAC_VLAN_MSG_VLAN, set ? vid : vid | 0x8000, 4);
    return EnqueueToPf(hw, msg);
}

s32 pn40r_update_uc_addr_vf(hw_switch_host *hw, u16, const u8 *mac, u16 vid, bool add, u8)
{
    PN40R_TRACE();
    if (vid > 4095 || !pn40r_is_valid_unicast(mac))
        return PN40R_ERR_PARAM;
    if (pn40r_is_valid_unicast(hw->assigned_mac) && memcmp(mac, hw->assigned_mac, 6) != 0)
        return PN40R_ERR_PARAM;
    u32 msg[4];
    pn40r_tlv_msg_init(msg, PN40R_VF_MSG_ID_MAC_VLAN);
    pn40r_tlv_attr_put_mac_vlan(msg, PN40R_MAC_VLAN_MSG_MAC, mac, add ? vid : vid | 0x8000);
    return EnqueueToPf(hw, msg);
}

s32 pn40r_update_mc_addr_vf(hw_switch_host *hw, u16, const u8 *mac, u16 vid, bool add)
{
    PN40R_TRACE();
    if (vid > 4095 || !(mac[0] & 1))
        return PN40R_ERR_PARAM;
    u32 msg[4];
    pn40r_tlv_msg_init(msg, PN40R_VF_MSG_ID_MAC_VLAN);
    pn40r_tlv_attr_put_mac_vlan(msg, PN40R_MAC_VLAN_MSG_MULTICAST, mac, add ? vid : vid | 0x8000);
    return EnqueueToPf(hw, msg);
}

s32 pn40r_update_xcast_mode_vf(hw_switch_host *hw, u16, u8 mode)
{
    PN40R_TRACE();
    if (mode > 3)
        return PN40R_ERR_PARAM;
    u32 msg[3];
    pn40r_tlv_msg_init(msg, PN40R_VF_MSG_ID_LPORT_STATE);
    pn40r_tlv_attr_put_value(msg, PN40R_LPORT_STATE_MSG_XCAST_MODE, mode, 1);
    return EnqueueToPf(hw, msg);
}

s32 pn40r_update_lport_state_vf(hw_switch_host *hw, u16, u16, bool enable)
{
    PN40R_TRACE();
    hw->dglort_map = PN40R_DGLORT_NO_MAP;
    u32 msg[2];
    pn40r_tlv_msg_init(msg, PN40R_VF_MSG_ID_LPORT_STATE);
    if (!enable)
        pn40r_tlv_attr_put_bool(msg, PN40R_LPORT_STATE_MSG_DISABLE);
    return EnqueueToPf(hw, msg);
}

s32 pn40r_update_int_moderator_vf(hw_switch_host *hw)
{
    PN40R_TRACE();
    u32 msg[1];
    pn40r_tlv_msg_init(msg, PN40R_VF_MSG_ID_MSIX);
    return EnqueueToPf(hw, msg);
}

void pn40r_update_hw_stats_vf(hw_switch_host *hw, switch_host_stats *stats)
{
    PN40R_TRACE();
    pn40r_update_hw_stats_q(hw, stats->queues, 0, hw->queue_count);
}

void pn40r_rebind_hw_stats_vf(hw_switch_host *hw, switch_host_stats *stats)
{
    PN40R_TRACE();
    pn40r_unbind_hw_stats_q(stats->queues, 0, hw->queue_count);
    pn40r_update_hw_stats_vf(hw, stats);
}

s32 pn40r_msg_mac_vlan_vf(hw_switch_host *hw, u32 **results, switch_mailbox *)
{
    u8 mac[6];
    u16 vlan = 0;
    const s32 err = pn40r_tlv_attr_get_mac_vlan(results[PN40R_MAC_VLAN_MSG_DEFAULT_MAC], mac, &vlan);
    if (err)
        return err;
    memcpy(hw->assigned_mac, mac, 6);
    hw->pvid_override = (u8)(vlan >> 15);
    hw->pvid = vlan & 0xFFF;
    return PN40R_SUCCESS;
}

s32 pn40r_msg_lport_state_vf(hw_switch_host *hw, u32 **results, switch_mailbox *)
{
    hw->dglort_map = results[PN40R_LPORT_STATE_MSG_READY] ? 0xFFFF0000u : PN40R_DGLORT_NO_MAP;
    return PN40R_SUCCESS;
}

} // namespace

const msg_handler_entry pn40r_msg_data_vf[] = {
    {PN40R_VF_MSG_ID_TEST, pn40r_tlv_msg_test_attr, pn40r_tlv_msg_test},
    {PN40R_VF_MSG_ID_MAC_VLAN, pn40r_mac_vlan_msg_attr, pn40r_msg_mac_vlan_vf},
    {PN40R_VF_MSG_ID_LPORT_STATE, pn40r_lport_state_msg_attr, pn40r_msg_lport_state_vf},
    {PN40R_TLV_TABLE_END, nullptr, pn40r_tlv_msg_error},
};

s32 pn40r_stop_hw_vf(hw_switch_host *hw)
{
    PN40R_TRACE();
    const s32 err = pn40r_stop_hw_generic(hw);
    if (err && err != PN40R_ERR_QUEUES_BUSY)
        return err;
    u32 low = 0;
    u32 high = 0;
    const u8 *mac = hw->assigned_mac;
    if (pn40r_is_valid_unicast(mac)) {
        low = (u32)mac[3] << 24 | (u32)mac[4] << 16 | (u32)mac[5] << 8;
        high = 0xFF000000u | (u32)mac[0] << 16 | (u32)mac[1] << 8 | mac[2];
    }
    for (u32 q = 0; q < hw->queue_count; q++) {
        pn40r_write_reg(hw, 0x8000 + 64 * q, low);
        pn40r_write_reg(hw, 0x8001 + 64 * q, high);
        pn40r_write_reg(hw, 0x4000 + 64 * q, low);
        pn40r_write_reg(hw, 0x4001 + 64 * q, high);
        pn40r_write_reg(hw, 0x8002 + 64 * q, (u32)hw->throttle_scale << 9);
    }
    return err;
}

s32 pn40r_init_ops_vf(hw_switch_host *hw)
{
    PN40R_TRACE();
    pn40r_init_ops_generic(hw);
    switch_host_mac_ops &ops = hw->mac_op_table;
    ops.reset_hw = pn40r_reset_hw_vf;
    ops.init_hw = pn40r_init_hw_vf;
    ops.start_hw = pn40r_start_hw_generic;
    ops.stop_hw = pn40r_stop_hw_vf;
    ops.get_host_state = pn40r_get_host_state_generic;
    ops.is_slot_appropriate = pn40r_is_slot_appropriate_vf;
    ops.update_vlan = pn40r_update_vlan_vf;
    ops.read_mac_addr = pn40r_read_mac_addr_vf;
    ops.update_uc_addr = pn40r_update_uc_addr_vf;
    ops.update_mc_addr = pn40r_update_mc_addr_vf;
    ops.update_xcast_mode = pn40r_update_xcast_mode_vf;
    ops.update_int_moderator = pn40r_update_int_moderator_vf;
    ops.update_lport_state = pn40r_update_lport_state_vf;
    ops.update_hw_stats = pn40r_update_hw_stats_vf;
    ops.rebind_hw_stats = pn40r_rebind_hw_stats_vf;
    ops.configure_dglort_map = pn40r_configure_dglort_map_vf;
    hw->msix_vector_count = pn40r_get_pcie_msix_count_generic(hw);
    return pn40r_pfvf_mbx_init(hw, &hw->mbx, pn40r_msg_data_vf, 0);
}
