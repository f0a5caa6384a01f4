// Switch, VSI and receive-control commands: switch configuration, statistics,
// port parameters, resource allocation, VSIs, port virtualisers, VEBs,
// element deletion, receive-control registers and the filter control.
#include <string.h>

#include "ulvo_adminq.h"
#include "ulvo_common.h"
#include "ulvo_osdep.h"
#include "ulvo_switch.h"

namespace {

enum : u16 {
    kOpGetSwitchConfig = 0x0200,
    kOpAddStatistics = 0x0201,
    kOpRemoveStatistics = 0x0202,
    kOpSetPortParameters = 0x0203,
    kOpGetSwitchResourceAlloc = 0x0204,
    kOpSetSwitchConfig = 0x0205,
    kOpRxCtlRead = 0x0206,
    kOpRxCtlWrite = 0x0207,
    kOpAddVsi = 0x0210,
    kOpUpdateVsi = 0x0211,
    kOpGetVsi = 0x0212,
    kOpAddPvirt = 0x0220,
    kOpAddVeb = 0x0230,
    kOpGetVeb = 0x0232,
    kOpDeleteElement = 0x0243,
};

constexpr u32 kRxCtlSends = 6;
constexpr u32 kResourceElementSize = 16;

s32 Send(hw_40g *hw, ulvo_aq_desc *desc, ulvo_asq_cmd_details *details)
{
    return ulvo_asq_send_command(hw, desc, nullptr, 0, details);
}

// A direct command carrying one SEID at byte 16, refused for SEID 0.
s32 SeidCommand(hw_40g *hw, u16 opcode, u16 seid, ulvo_asq_cmd_details *details)
{
    if (!seid)
        return ULVO_ERR_PARAM;
    ulvo_aq_desc desc;
    ulvo_fill_default_direct_cmd_desc(&desc, opcode);
    ulvo_desc_put16(&desc, 16, seid);
    return Send(hw, &desc, details);
}

// The firmware reaches the receive-control registers from API 1.5 on, except
// on the second MAC generation.
bool RxCtlThroughFirmware(const hw_40g *hw)
{
    const bool old_api = hw->api_maj_ver == 1 && hw->api_min_ver <= 4;
    return !old_api && hw->mac_type != ULVO_MAC_SECOND;
}

template <typename Fn> s32 RetryRxCtl(hw_40g *hw, Fn &&send)
{
    s32 status = send();
    for (u32 sends = 1; status && hw->asq_last_status == ULVO_AQ_RC_EAGAIN && sends < kRxCtlSends; sends++) {
        ulvo_msec_delay(1);
        status = send();
    }
    return status;
}

void VsiCounts(ulvo_vsi_context *vsi, const ulvo_aq_desc &desc)
{
    vsi->vsis_allocated = ulvo_desc_get16(&desc, 20);
    vsi->vsis_unallocated = ulvo_desc_get16(&desc, 22);
}

void VsiIdentity(ulvo_vsi_context *vsi, const ulvo_aq_desc &desc)
{
    vsi->seid = ulvo_desc_get16(&desc, 16);
    vsi->vsi_number = ulvo_desc_get16(&desc, 18);
    VsiCounts(vsi, desc);
}

} // namespace

s32 ulvo_aq_get_switch_config(hw_40g *hw, void *buffer, u16 size, u16 *start_seid, ulvo_asq_cmd_details *details)
{
    if (!buffer || !size || !start_seid)
        return ULVO_ERR_PARAM;
    ulvo_aq_desc desc;
    ulvo_fill_default_direct_cmd_desc(&desc, kOpGetSwitchConfig);
    desc.flags |= ULVO_AQ_FLAG_BUF;
    if (size > ULVO_AQ_LARGE_BUF)
        desc.flags |= ULVO_AQ_FLAG_LB;
    ulvo_desc_put16(&desc, 16, *start_seid);
    const s32 status = ulvo_asq_send_command(hw, &desc, buffer, size, details);
    *start_seid = ulvo_desc_get16(&desc, 16);
    return status;
}

s32 ulvo_aq_add_statistics(hw_40g *hw, u16 seid, u16 vlan, u16 *index, ulvo_asq_cmd_details *details)
{
    if (!index || !seid)
        return ULVO_ERR_PARAM;
    ulvo_aq_desc desc;
    ulvo_fill_default_direct_cmd_desc(&desc, kOpAddStatistics);
    ulvo_desc_put16(&desc, 16, seid);
    ulvo_desc_put16(&desc, 18, vlan);
    const s32 status = Send(hw, &desc, details);
    if (!status)
        *index = ulvo_desc_get16(&desc, 20);
    return status;
}

s32 ulvo_aq_remove_statistics(hw_40g *hw, u16 seid, u16 vlan, u16 index, ulvo_asq_cmd_details *details)
{
    if (!seid)
        return ULVO_ERR_PARAM;
    ulvo_aq_desc desc;
    ulvo_fill_default_direct_cmd_desc(&desc, kOpRemoveStatistics);
    ulvo_desc_put16(&desc, 16, seid);
    ulvo_desc_put16(&desc, 18, vlan);
    ulvo_desc_put16(&desc, 20, index);
    return Send(hw, &desc, details);
}

s32 ulvo_aq_set_port_parameters(hw_40g *hw, u16 bad_frame_vsi, bool save_bad_packets, bool pad_short_packets,
                                bool double_vlan, ulvo_asq_cmd_details *details)
{
    ulvo_aq_desc desc;
    ulvo_fill_default_direct_cmd_desc(&desc, kOpSetPortParameters);
    ulvo_desc_put16(&desc, 16, (u16)((save_bad_packets ? 0x1 : 0) | (pad_short_packets ? 0x2 : 0) |
                                     (double_vlan ? 0x4 : 0)));
    ulvo_desc_put16(&desc, 18, bad_frame_vsi);
    return Send(hw, &desc, details);
}

s32 ulvo_aq_get_switch_resource_alloc(hw_40g *hw, u8 *entries, void *buffer, u16 count,
                                      ulvo_asq_cmd_details *details)
{
    if (!buffer || !count)
        return ULVO_ERR_PARAM;
    const u32 size = (u32)count * kResourceElementSize;
    if (size > ULVO_AQ_MAX_BUFFER)
        return ULVO_ERR_INVALID_SIZE;
    ulvo_aq_desc desc;
    ulvo_fill_default_direct_cmd_desc(&desc, kOpGetSwitchResourceAlloc);
    desc.flags |= ULVO_AQ_FLAG_BUF;
    if (size > ULVO_AQ_LARGE_BUF)
        desc.flags |= ULVO_AQ_FLAG_LB;
    const s32 status = ulvo_asq_send_command(hw, &desc, buffer, (u16)size, details);
    if (!status && entries)
        *entries = ulvo_desc_get8(&desc, 16);
    return status;
}

s32 ulvo_aq_set_switch_config(hw_40g *hw, u16 flags, u16 valid_flags, u8 mode, ulvo_asq_cmd_details *details)
{
    ulvo_aq_desc desc;
    ulvo_fill_default_direct_cmd_desc(&desc, kOpSetSwitchConfig);
    ulvo_desc_put16(&desc, 16, flags);
    ulvo_desc_put16(&desc, 18, valid_flags);
    ulvo_desc_put8(&desc, 26, mode);
    if (hw->flags & ULVO_HW_FLAG_802_1AD_CAPABLE) {
        ulvo_desc_put16(&desc, 20, hw->switch_tag);
        ulvo_desc_put16(&desc, 22, hw->first_tag);
        ulvo_desc_put16(&desc, 24, hw->second_tag);
    }
    return Send(hw, &desc, details);
}

s32 ulvo_aq_rx_ctl_read_register(hw_40g *hw, u32 address, u32 *value, ulvo_asq_cmd_details *details)
{
    if (!value)
        return ULVO_ERR_PARAM;
    ulvo_aq_desc desc;
    ulvo_fill_default_direct_cmd_desc(&desc, kOpRxCtlRead);
    ulvo_desc_put32(&desc, 20, address);
    const s32 status = Send(hw, &desc, details);
    if (!status)
        *value = ulvo_desc_get32(&desc, 28);
    return status;
}

s32 ulvo_aq_rx_ctl_write_register(hw_40g *hw, u32 address, u32 value, ulvo_asq_cmd_details *details)
{
    ulvo_aq_desc desc;
    ulvo_fill_default_direct_cmd_desc(&desc, kOpRxCtlWrite);
    ulvo_desc_put32(&desc, 20, address);
    ulvo_desc_put32(&desc, 28, value);
    return Send(hw, &desc, details);
}

s32 ulvo_read_rx_ctl_status(hw_40g *hw, u32 address, u32 *value)
{
    if (RxCtlThroughFirmware(hw)) {
        u32 read = 0;
        if (!RetryRxCtl(hw, [&] { return ulvo_aq_rx_ctl_read_register(hw, address, &read, nullptr); })) {
            *value = read;
            return ULVO_SUCCESS;
        }
    }
    return ulvo_rd32_status(hw, address, value);
}

u32 ulvo_read_rx_ctl(hw_40g *hw, u32 address)
{
    u32 value = 0;
    ulvo_read_rx_ctl_status(hw, address, &value);
    return value;
}

void ulvo_write_rx_ctl(hw_40g *hw, u32 address, u32 value)
{
    if (RxCtlThroughFirmware(hw) &&
        !RetryRxCtl(hw, [&] { return ulvo_aq_rx_ctl_write_register(hw, address, value, nullptr); }))
        return;
    ulvo_wr32(hw, address, value);
}

s32 ulvo_aq_add_vsi(hw_40g *hw, ulvo_vsi_context *vsi, ulvo_asq_cmd_details *details)
{
    if (!vsi)
        return ULVO_ERR_PARAM;
    ulvo_aq_desc desc;
    ulvo_fill_default_direct_cmd_desc(&desc, kOpAddVsi);
    desc.flags |= ULVO_AQ_FLAG_BUF | ULVO_AQ_FLAG_RD;
    ulvo_desc_put16(&desc, 16, vsi->uplink_seid);
    ulvo_desc_put8(&desc, 18, vsi->connection_type);
    ulvo_desc_put8(&desc, 20, vsi->vf_num);
    ulvo_desc_put16(&desc, 22, vsi->flags);
    const s32 status = ulvo_asq_send_command(hw, &desc, vsi->info, ULVO_AQ_VSI_PROP_SIZE, details);
    if (!status)
        VsiIdentity(vsi, desc);
    return status;
}

s32 ulvo_aq_update_vsi_params(hw_40g *hw, ulvo_vsi_context *vsi, ulvo_asq_cmd_details *details)
{
    if (!vsi)
        return ULVO_ERR_PARAM;
    ulvo_aq_desc desc;
    ulvo_fill_default_direct_cmd_desc(&desc, kOpUpdateVsi);
    desc.flags |= ULVO_AQ_FLAG_BUF | ULVO_AQ_FLAG_RD;
    ulvo_desc_put16(&desc, 16, vsi->seid);
    const s32 status = ulvo_asq_send_command(hw, &desc, vsi->info, ULVO_AQ_VSI_PROP_SIZE, details);
    VsiCounts(vsi, desc);
    return status;
}

s32 ulvo_aq_get_vsi_params(hw_40g *hw, ulvo_vsi_context *vsi, ulvo_asq_cmd_details *)
{
    if (!vsi)
        return ULVO_ERR_PARAM;
    ulvo_aq_desc desc;
    ulvo_fill_default_direct_cmd_desc(&desc, kOpGetVsi);
    desc.flags |= ULVO_AQ_FLAG_BUF;
    ulvo_desc_put16(&desc, 16, vsi->seid);
    const s32 status = ulvo_asq_send_command(hw, &desc, vsi->info, ULVO_AQ_VSI_PROP_SIZE, nullptr);
    if (!status)
        VsiIdentity(vsi, desc);
    return status;
}

s32 ulvo_aq_add_pvirt(hw_40g *hw, u16 flags, u16 mac_seid, u16 vsi_seid, u16 *pv_seid)
{
    if (!vsi_seid)
        return ULVO_ERR_PARAM;
    ulvo_aq_desc desc;
    ulvo_fill_default_direct_cmd_desc(&desc, kOpAddPvirt);
    ulvo_desc_put16(&desc, 16, flags);
    ulvo_desc_put16(&desc, 18, mac_seid);
    ulvo_desc_put16(&desc, 20, vsi_seid);
    const s32 status = Send(hw, &desc, nullptr);
    if (!status && pv_seid)
        *pv_seid = ulvo_desc_get16(&desc, 16);
    return status;
}

s32 ulvo_aq_add_veb(hw_40g *hw, u16 uplink_seid, u16 downlink_seid, u8 enabled_tc, bool default_port,
                    u16 *veb_seid, bool enable_stats, ulvo_asq_cmd_details *details)
{
    // A floating VEB has neither; one without the other is no VEB.
    if ((uplink_seid == 0) != (downlink_seid == 0))
        return ULVO_ERR_PARAM;
    u16 flags = uplink_seid == 0 ? 0x1 : 0;
    flags |= default_port ? 0x2 : 0x4;
    if (!enable_stats)
        flags |= 0x10;
    ulvo_aq_desc desc;
    ulvo_fill_default_direct_cmd_desc(&desc, kOpAddVeb);
    ulvo_desc_put16(&desc, 16, uplink_seid);
    ulvo_desc_put16(&desc, 18, downlink_seid);
    ulvo_desc_put16(&desc, 20, flags);
    ulvo_desc_put8(&desc, 22, enabled_tc);
    const s32 status = Send(hw, &desc, details);
    if (!status && veb_seid)
        *veb_seid = ulvo_desc_get16(&desc, 24);
    return status;
}

s32 ulvo_aq_get_veb_parameters(hw_40g *hw, u16 veb_seid, u16 *switch_id, bool *floating, u16 *statistic_index,
                               u16 *vebs_used, u16 *vebs_free, ulvo_asq_cmd_details *details)
{
    if (!veb_seid)
        return ULVO_ERR_PARAM;
    ulvo_aq_desc desc;
    ulvo_fill_default_direct_cmd_desc(&desc, kOpGetVeb);
    ulvo_desc_put16(&desc, 16, veb_seid);
    const s32 status = Send(hw, &desc, details);
    if (status)
        return status;
    if (switch_id)
        *switch_id = ulvo_desc_get16(&desc, 18);
    if (floating)
        *floating = ulvo_desc_get8(&desc, 20) & 0x1;
    if (statistic_index)
        *statistic_index = ulvo_desc_get16(&desc, 22);
    if (vebs_used)
        *vebs_used = ulvo_desc_get16(&desc, 24);
    if (vebs_free)
        *vebs_free = ulvo_desc_get16(&desc, 26);
    return status;
}

s32 ulvo_aq_delete_element(hw_40g *hw, u16 seid, ulvo_asq_cmd_details *details)
{
    return SeidCommand(hw, kOpDeleteElement, seid, details);
}

s32 ulvo_validate_filter_settings(hw_40g *hw, const ulvo_filter_control_settings *settings)
{
    if (!settings)
        return ULVO_ERR_PARAM;
    if (settings->fcoe_cntx_num > 5 || settings->fcoe_ddp_num > 3 || settings->pe_filt_num > 10 ||
        settings->fcoe_filt_num > 9)
        return ULVO_ERR_PARAM;
    const u32 needed = (512u << settings->fcoe_ddp_num) + (1024u << settings->fcoe_cntx_num);
    const u32 available = ulvo_rd32(hw, ULVO_PFQF_FD_SIZE) & 0xFFFF;
    return available < needed ? ULVO_ERR_INVALID_SIZE : ULVO_SUCCESS;
}

s32 ulvo_set_filter_control(hw_40g *hw, const ulvo_filter_control_settings *settings)
{
    if (!settings)
        return ULVO_ERR_PARAM;
    const s32 status = ulvo_validate_filter_settings(hw, settings);
    if (status)
        return status;
    // The upper bits are kept as the control holds them: one that cannot
    // be read is not written.
    u32 value = 0;
    const s32 read = ulvo_read_rx_ctl_status(hw, ULVO_PFQF_CTL_0, &value);
    if (read != ULVO_SUCCESS)
        return read;
    value &= 0xFFF00000u;
    value |= settings->pe_filt_num & 0x1F;
    value |= (settings->fcoe_filt_num & 0x1F) << 5;
    value |= (settings->fcoe_cntx_num & 0xF) << 10;
    value |= (settings->fcoe_ddp_num & 0x3) << 14;
    value |= settings->hash_lut_size == 1 ? 1u << 16 : 0;
    value |= (settings->enable_fdir ? 1u : 0) << 17;
    value |= (settings->enable_ethtype ? 1u : 0) << 18;
    value |= (settings->enable_macvlan ? 1u : 0) << 19;
    ulvo_write_rx_ctl(hw, ULVO_PFQF_CTL_0, value);
    return ULVO_SUCCESS;
}
