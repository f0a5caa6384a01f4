// Filter commands of a VSI: MAC/VLAN and VLAN filters, promiscuous modes,
// S-tags and E-tags, control-packet filters, cloud filters with the Geneve
// fix-up, mirror rules, wake-on-LAN filters and the proxy tables.
#include <string.h>

#include "ulvo_adminq.h"
#include "ulvo_common.h"
#include "ulvo_osdep.h"
#include "ulvo_switch.h"

namespace {

enum : u16 {
    kOpAddMacvlan = 0x0250,
    kOpRemoveMacvlan = 0x0251,
    kOpAddVlan = 0x0252,
    kOpRemoveVlan = 0x0253,
    kOpSetVsiPromiscuous = 0x0254,
    kOpAddTag = 0x0255,
    kOpRemoveTag = 0x0256,
    kOpAddMcastEtag = 0x0257,
    kOpRemoveMcastEtag = 0x0258,
    kOpUpdateTag = 0x0259,
    kOpAddControlPacketFilter = 0x025A,
    kOpRemoveControlPacketFilter = 0x025B,
    kOpAddCloudFilters = 0x025C,
    kOpRemoveCloudFilters = 0x025D,
    kOpClearWolFilters = 0x025E,
    kOpReplaceCloudFilters = 0x025F,
    kOpAddMirrorRule = 0x0260,
    kOpDeleteMirrorRule = 0x0261,
    kOpSetWolFilter = 0x0120,
    kOpGetWakeReason = 0x0121,
    kOpSetArpProxy = 0x0104,
    kOpSetNsProxy = 0x0105,
};

constexpr u16 kPromiscUnicast = 0x0001, kPromiscMulticast = 0x0002, kPromiscBroadcast = 0x0004,
              kPromiscDefault = 0x0008, kPromiscVlan = 0x0010, kPromiscRxOnly = 0x8000;
constexpr u32 kMaxVlanEntriesSmall = 64;
constexpr u16 kGeneveTunnel = 2;

bool UlvoFilterApiAtLeast(const hw_40g *hw, u16 major, u16 minor)
{
    return ((u32)hw->api_maj_ver << 16 | hw->api_min_ver) >= ((u32)major << 16 | minor);
}

// The byte size of a list, refused when it does not fit a queue buffer.
s32 ListSize(u32 count, u32 entry_size, u16 *size)
{
    const u32 bytes = count * entry_size;
    if (bytes > ULVO_AQ_MAX_BUFFER)
        return ULVO_ERR_INVALID_SIZE;
    *size = (u16)bytes;
    return ULVO_SUCCESS;
}

void ReadBuffer(ulvo_aq_desc *desc, bool large)
{
    desc->flags |= ULVO_AQ_FLAG_BUF | ULVO_AQ_FLAG_RD;
    if (large)
        desc->flags |= ULVO_AQ_FLAG_LB;
}

s32 MacvlanCommand(hw_40g *hw, u16 opcode, u16 seid, ulvo_aqc_add_macvlan_element_data *list, u16 count,
                   ulvo_asq_cmd_details *details)
{
    if (!list || !count || !seid)
        return ULVO_ERR_PARAM;
    u16 size = 0;
    const s32 fits = ListSize(count, sizeof(*list), &size);
    if (fits)
        return fits;
    if (opcode == kOpAddMacvlan) {
        for (u16 i = 0; i < count; i++) {
            if (list[i].mac_addr[0] & 0x1)
                list[i].flags |= ULVO_AQC_MACVLAN_ADD_USE_SHARED_MAC;
        }
    }
    ulvo_aq_desc desc;
    ulvo_fill_default_direct_cmd_desc(&desc, opcode);
    ulvo_desc_put16(&desc, 16, count);
    ulvo_desc_put16(&desc, 18, (u16)(seid | ULVO_AQ_SEID_VALID));
    ReadBuffer(&desc, size > ULVO_AQ_LARGE_BUF);
    return ulvo_asq_send_command(hw, &desc, list, size, details);
}

s32 VlanCommand(hw_40g *hw, u16 opcode, u16 seid, ulvo_aqc_add_remove_vlan_element_data *list, u8 count,
                ulvo_asq_cmd_details *details)
{
    if (!list || !count || !seid)
        return ULVO_ERR_PARAM;
    const u16 size = (u16)(count * sizeof(*list));
    ulvo_aq_desc desc;
    ulvo_fill_default_direct_cmd_desc(&desc, opcode);
    ulvo_desc_put16(&desc, 16, count);
    ulvo_desc_put16(&desc, 18, (u16)(seid | ULVO_AQ_SEID_VALID));
    ReadBuffer(&desc, count > kMaxVlanEntriesSmall);
    return ulvo_asq_send_command(hw, &desc, list, size, details);
}

s32 Promiscuous(hw_40g *hw, u16 seid, u16 flags, u16 valid, const u16 *vlan, ulvo_asq_cmd_details *details)
{
    if (!seid)
        return ULVO_ERR_PARAM;
    ulvo_aq_desc desc;
    ulvo_fill_default_direct_cmd_desc(&desc, kOpSetVsiPromiscuous);
    ulvo_desc_put16(&desc, 16, flags);
    ulvo_desc_put16(&desc, 18, valid);
    ulvo_desc_put16(&desc, 20, seid);
    if (vlan)
        ulvo_desc_put16(&desc, 22, (u16)(*vlan | ULVO_AQ_SEID_VALID));
    return ulvo_asq_send_command(hw, &desc, nullptr, 0, details);
}

// Tag counts answered at the given position, on success and when asked.
s32 TagCommand(hw_40g *hw, ulvo_aq_desc *desc, void *buffer, u16 size, unsigned counts_at, u16 *tags_used,
               u16 *tags_free, ulvo_asq_cmd_details *details)
{
    const s32 status = ulvo_asq_send_command(hw, desc, buffer, size, details);
    if (status)
        return status;
    if (tags_used)
        *tags_used = ulvo_desc_get16(desc, counts_at);
    if (tags_free)
        *tags_free = ulvo_desc_get16(desc, counts_at + 2);
    return status;
}

// The firmware takes a Geneve tenant ID one byte up: shifted in place.
void FixUpGeneve(u8 *entry, u8 count, u32 entry_size)
{
    for (u8 i = 0; i < count; i++, entry += entry_size) {
        const u16 tunnel = (u16)(entry[30] | entry[31] << 8);
        if (((tunnel >> 9) & 0xF) != kGeneveTunnel)
            continue;
        u32 tenant = (u32)entry[32] | (u32)entry[33] << 8 | (u32)entry[34] << 16 | (u32)entry[35] << 24;
        tenant <<= 8;
        for (int b = 0; b < 4; b++)
            entry[32 + b] = (u8)(tenant >> (8 * b));
    }
}

s32 CloudFilters(hw_40g *hw, u16 opcode, u16 seid, void *filters, u8 count, u32 entry_size, bool big_buffer)
{
    if (!filters || !count)
        return ULVO_ERR_PARAM;
    u16 size = 0;
    const s32 fits = ListSize(count, entry_size, &size);
    if (fits)
        return fits;
    ulvo_aq_desc desc;
    ulvo_fill_default_direct_cmd_desc(&desc, opcode);
    ReadBuffer(&desc, size > ULVO_AQ_LARGE_BUF);
    ulvo_desc_put8(&desc, 16, count);
    ulvo_desc_put16(&desc, 18, seid);
    if (big_buffer)
        ulvo_desc_put8(&desc, 20, 1);
    FixUpGeneve(static_cast<u8 *>(filters), count, entry_size);
    return ulvo_asq_send_command(hw, &desc, filters, size, nullptr);
}

} // namespace

s32 ulvo_aq_add_macvlan(hw_40g *hw, u16 seid, ulvo_aqc_add_macvlan_element_data *list, u16 count,
                        ulvo_asq_cmd_details *details)
{
    return MacvlanCommand(hw, kOpAddMacvlan, seid, list, count, details);
}

s32 ulvo_aq_remove_macvlan(hw_40g *hw, u16 seid, ulvo_aqc_add_macvlan_element_data *list, u16 count,
                           ulvo_asq_cmd_details *details)
{
    return MacvlanCommand(hw, kOpRemoveMacvlan, seid, list, count, details);
}

s32 ulvo_aq_add_vlan(hw_40g *hw, u16 seid, ulvo_aqc_add_remove_vlan_element_data *list, u8 count,
                     ulvo_asq_cmd_details *details)
{
    return VlanCommand(hw, kOpAddVlan, seid, list, count, details);
}

s32 ulvo_aq_remove_vlan(hw_40g *hw, u16 seid, ulvo_aqc_add_remove_vlan_element_data *list, u8 count,
                        ulvo_asq_cmd_details *details)
{
    return VlanCommand(hw, kOpRemoveVlan, seid, list, count, details);
}

s32 ulvo_aq_set_vsi_unicast_promiscuous(hw_40g *hw, u16 seid, bool set, ulvo_asq_cmd_details *details,
                                        bool rx_only)
{
    const bool modifier = UlvoFilterApiAtLeast(hw, 1, 5);
    u16 flags = 0;
    if (set)
        flags = (u16)(kPromiscUnicast | (rx_only && modifier ? kPromiscRxOnly : 0));
    const u16 valid = (u16)(kPromiscUnicast | (modifier ? kPromiscRxOnly : 0));
    return Promiscuous(hw, seid, flags, valid, nullptr, details);
}

s32 ulvo_aq_set_vsi_multicast_promiscuous(hw_40g *hw, u16 seid, bool set, ulvo_asq_cmd_details *details)
{
    return Promiscuous(hw, seid, set ? kPromiscMulticast : 0, kPromiscMulticast, nullptr, details);
}

s32 ulvo_aq_set_vsi_full_promiscuous(hw_40g *hw, u16 seid, bool set, ulvo_asq_cmd_details *details)
{
    constexpr u16 kAll = kPromiscUnicast | kPromiscMulticast | kPromiscBroadcast;
    return Promiscuous(hw, seid, set ? kAll : 0, kAll, nullptr, details);
}

s32 ulvo_aq_set_vsi_broadcast(hw_40g *hw, u16 seid, bool set, ulvo_asq_cmd_details *details)
{
    return Promiscuous(hw, seid, set ? kPromiscBroadcast : 0, kPromiscBroadcast, nullptr, details);
}

s32 ulvo_aq_set_vsi_vlan_promisc(hw_40g *hw, u16 seid, bool set, ulvo_asq_cmd_details *details)
{
    return Promiscuous(hw, seid, set ? kPromiscVlan : 0, kPromiscVlan, nullptr, details);
}

s32 ulvo_aq_set_default_vsi(hw_40g *hw, u16 seid, ulvo_asq_cmd_details *details)
{
    return Promiscuous(hw, seid, kPromiscDefault, kPromiscDefault, nullptr, details);
}

s32 ulvo_aq_clear_default_vsi(hw_40g *hw, u16 seid, ulvo_asq_cmd_details *details)
{
    return Promiscuous(hw, seid, 0, kPromiscDefault, nullptr, details);
}

s32 ulvo_aq_set_vsi_uc_promisc_on_vlan(hw_40g *hw, u16 seid, bool set, u16 vlan, ulvo_asq_cmd_details *details)
{
    return Promiscuous(hw, seid, set ? kPromiscUnicast : 0, kPromiscUnicast, &vlan, details);
}

s32 ulvo_aq_set_vsi_mc_promisc_on_vlan(hw_40g *hw, u16 seid, bool set, u16 vlan, ulvo_asq_cmd_details *details)
{
    return Promiscuous(hw, seid, set ? kPromiscMulticast : 0, kPromiscMulticast, &vlan, details);
}

s32 ulvo_aq_set_vsi_bc_promisc_on_vlan(hw_40g *hw, u16 seid, bool set, u16 vlan, ulvo_asq_cmd_details *details)
{
    return Promiscuous(hw, seid, set ? kPromiscBroadcast : 0, kPromiscBroadcast, &vlan, details);
}

s32 ulvo_aq_add_tag(hw_40g *hw, bool direct_to_queue, u16 vsi_seid, u16 tag, u16 queue, u16 *tags_used,
                    u16 *tags_free, ulvo_asq_cmd_details *details)
{
    if (!vsi_seid)
        return ULVO_ERR_PARAM;
    ulvo_aq_desc desc;
    ulvo_fill_default_direct_cmd_desc(&desc, kOpAddTag);
    if (direct_to_queue) {
        ulvo_desc_put16(&desc, 16, 1);
        ulvo_desc_put16(&desc, 22, queue);
    }
    ulvo_desc_put16(&desc, 18, vsi_seid);
    ulvo_desc_put16(&desc, 20, tag);
    return TagCommand(hw, &desc, nullptr, 0, 28, tags_used, tags_free, details);
}

s32 ulvo_aq_remove_tag(hw_40g *hw, u16 vsi_seid, u16 tag, u16 *tags_used, u16 *tags_free,
                       ulvo_asq_cmd_details *details)
{
    if (!vsi_seid)
        return ULVO_ERR_PARAM;
    ulvo_aq_desc desc;
    ulvo_fill_default_direct_cmd_desc(&desc, kOpRemoveTag);
    ulvo_desc_put16(&desc, 16, vsi_seid);
    ulvo_desc_put16(&desc, 18, tag);
    return TagCommand(hw, &desc, nullptr, 0, 28, tags_used, tags_free, details);
}

s32 ulvo_aq_add_mcast_etag(hw_40g *hw, u16 pv_seid, u16 etag, u8 count, u16 *list, u16 *tags_used,
                           u16 *tags_free, ulvo_asq_cmd_details *details)
{
    if (!list || !pv_seid || !count)
        return ULVO_ERR_PARAM;
    ulvo_aq_desc desc;
    ulvo_fill_default_direct_cmd_desc(&desc, kOpAddMcastEtag);
    const u16 size = (u16)(count * 2u);
    ReadBuffer(&desc, size > ULVO_AQ_LARGE_BUF);
    ulvo_desc_put16(&desc, 16, pv_seid);
    ulvo_desc_put16(&desc, 18, etag);
    ulvo_desc_put8(&desc, 20, count);
    return TagCommand(hw, &desc, list, size, 20, tags_used, tags_free, details);
}

s32 ulvo_aq_remove_mcast_etag(hw_40g *hw, u16 pv_seid, u16 etag, u16 *tags_used, u16 *tags_free,
                              ulvo_asq_cmd_details *details)
{
    if (!pv_seid)
        return ULVO_ERR_PARAM;
    ulvo_aq_desc desc;
    ulvo_fill_default_direct_cmd_desc(&desc, kOpRemoveMcastEtag);
    ulvo_desc_put16(&desc, 16, pv_seid);
    ulvo_desc_put16(&desc, 18, etag);
    return TagCommand(hw, &desc, nullptr, 0, 20, tags_used, tags_free, details);
}

s32 ulvo_aq_update_tag(hw_40g *hw, u16 vsi_seid, u16 old_tag, u16 new_tag, u16 *tags_used, u16 *tags_free,
                       ulvo_asq_cmd_details *details)
{
    if (!vsi_seid)
        return ULVO_ERR_PARAM;
    ulvo_aq_desc desc;
    ulvo_fill_default_direct_cmd_desc(&desc, kOpUpdateTag);
    ulvo_desc_put16(&desc, 16, vsi_seid);
    ulvo_desc_put16(&desc, 18, old_tag);
    ulvo_desc_put16(&desc, 20, new_tag);
    return TagCommand(hw, &desc, nullptr, 0, 28, tags_used, tags_free, details);
}

s32 ulvo_aq_add_rem_control_packet_filter(hw_40g *hw, const u8 *mac, u16 ethertype, u16 flags, u16 vsi_seid,
                                          u16 queue, bool is_add, ulvo_control_filter_stats *stats,
                                          ulvo_asq_cmd_details *details)
{
    if (!vsi_seid)
        return ULVO_ERR_PARAM;
    ulvo_aq_desc desc;
    ulvo_fill_default_direct_cmd_desc(&desc, is_add ? kOpAddControlPacketFilter : kOpRemoveControlPacketFilter);
    if (mac)
        memcpy(ulvo_desc_bytes(&desc) + 16, mac, 6);
    ulvo_desc_put16(&desc, 22, ethertype);
    ulvo_desc_put16(&desc, 24, flags);
    ulvo_desc_put16(&desc, 26, vsi_seid);
    if (is_add)
        ulvo_desc_put16(&desc, 28, queue);
    const s32 status = ulvo_asq_send_command(hw, &desc, nullptr, 0, details);
    if (!status && stats) {
        stats->mac_etype_used = ulvo_desc_get16(&desc, 16);
        stats->etype_used = ulvo_desc_get16(&desc, 18);
        stats->mac_etype_free = ulvo_desc_get16(&desc, 20);
        stats->etype_free = ulvo_desc_get16(&desc, 22);
    }
    return status;
}

void ulvo_fix_up_geneve_vni(void *filters, u8 count)
{
    if (filters)
        FixUpGeneve(static_cast<u8 *>(filters), count, ULVO_CLOUD_FILTER_SIZE);
}

s32 ulvo_aq_add_cloud_filters(hw_40g *hw, u16 seid, void *filters, u8 count)
{
    return CloudFilters(hw, kOpAddCloudFilters, seid, filters, count, ULVO_CLOUD_FILTER_SIZE, false);
}

s32 ulvo_aq_add_cloud_filters_bb(hw_40g *hw, u16 seid, void *filters, u8 count)
{
    return CloudFilters(hw, kOpAddCloudFilters, seid, filters, count, ULVO_CLOUD_FILTER_BB_SIZE, true);
}

s32 ulvo_aq_rem_cloud_filters(hw_40g *hw, u16 seid, void *filters, u8 count)
{
    return CloudFilters(hw, kOpRemoveCloudFilters, seid, filters, count, ULVO_CLOUD_FILTER_SIZE, false);
}

s32 ulvo_aq_rem_cloud_filters_bb(hw_40g *hw, u16 seid, void *filters, u8 count)
{
    return CloudFilters(hw, kOpRemoveCloudFilters, seid, filters, count, ULVO_CLOUD_FILTER_BB_SIZE, true);
}

s32 ulvo_aq_clear_all_wol_filters(hw_40g *hw, ulvo_asq_cmd_details *details)
{
    ulvo_aq_desc desc;
    ulvo_fill_default_direct_cmd_desc(&desc, kOpClearWolFilters);
    return ulvo_asq_send_command(hw, &desc, nullptr, 0, details);
}

s32 ulvo_aq_replace_cloud_filters(hw_40g *hw, const u8 *record, u8 *buffer)
{
    if (!record || !buffer)
        return ULVO_ERR_PARAM;
    if (hw->mac_type == ULVO_MAC_SECOND)
        return ULVO_ERR_DEVICE_NOT_SUPPORTED;
    if (hw->fw_maj_ver < 6)
        return ULVO_NOT_SUPPORTED;
    ulvo_aq_desc desc;
    ulvo_fill_default_direct_cmd_desc(&desc, kOpReplaceCloudFilters);
    ReadBuffer(&desc, false);
    memcpy(ulvo_desc_bytes(&desc) + 16, record, 5);
    const s32 status = ulvo_asq_send_command(hw, &desc, buffer, ULVO_CLOUD_FILTER_SIZE, nullptr);
    memcpy(buffer + 32, buffer, 32);
    return status;
}

s32 ulvo_mirrorrule_op(hw_40g *hw, u16 opcode, u16 sw_seid, u16 rule_type, u16 id, u16 count, u16 *list,
                       ulvo_asq_cmd_details *details, u16 *rule_id, u16 *rules_used, u16 *rules_free)
{
    ulvo_aq_desc desc;
    ulvo_fill_default_direct_cmd_desc(&desc, opcode);
    ulvo_desc_put16(&desc, 16, sw_seid);
    ulvo_desc_put16(&desc, 18, (u16)(rule_type & 0x7));
    ulvo_desc_put16(&desc, 20, count);
    ulvo_desc_put16(&desc, 22, id);
    u16 size = 0;
    if (count && list) {
        const s32 fits = ListSize(count, 2, &size);
        if (fits)
            return fits;
        ReadBuffer(&desc, size > ULVO_AQ_LARGE_BUF);
    }
    const s32 status = ulvo_asq_send_command(hw, &desc, size ? list : nullptr, size, details);
    // "No space" still reports how many rules there are.
    if (status && hw->asq_last_status != ULVO_AQ_RC_ENOSPC)
        return status;
    if (rule_id && opcode == kOpAddMirrorRule)
        *rule_id = ulvo_desc_get16(&desc, 18);
    if (rules_used)
        *rules_used = ulvo_desc_get16(&desc, 20);
    if (rules_free)
        *rules_free = ulvo_desc_get16(&desc, 22);
    return status;
}

s32 ulvo_aq_add_mirrorrule(hw_40g *hw, u16 sw_seid, u16 rule_type, u16 dest_vsi, u16 count, u16 *list,
                           ulvo_asq_cmd_details *details, u16 *rule_id, u16 *rules_used, u16 *rules_free)
{
    if (!(rule_type == 4 || rule_type == 5 || (count && list)))
        return ULVO_ERR_PARAM;
    return ulvo_mirrorrule_op(hw, kOpAddMirrorRule, sw_seid, rule_type, dest_vsi, count, list, details, rule_id,
                              rules_used, rules_free);
}

s32 ulvo_aq_delete_mirrorrule(hw_40g *hw, u16 sw_seid, u16 rule_type, u16 rule_id, u16 count, u16 *list,
                              ulvo_asq_cmd_details *details, u16 *rules_used, u16 *rules_free)
{
    if (rule_type == 3 && !(count && list))
        return ULVO_ERR_PARAM;
    return ulvo_mirrorrule_op(hw, kOpDeleteMirrorRule, sw_seid, rule_type, rule_id, count, list, details, nullptr,
                              rules_used, rules_free);
}

s32 ulvo_aq_set_clear_wol_filter(hw_40g *hw, u8 index, void *filter, bool set_filter, bool no_tco,
                                 bool filter_valid, bool no_tco_valid, ulvo_asq_cmd_details *details)
{
    if (index > 7 || (set_filter && !filter))
        return ULVO_ERR_PARAM;
    ulvo_aq_desc desc;
    ulvo_fill_default_direct_cmd_desc(&desc, kOpSetWolFilter);
    ulvo_desc_put16(&desc, 16, index);
    u16 command = 0;
    if (set_filter)
        command = (u16)(0xA000 | (no_tco ? 0x4000 : 0));
    ulvo_desc_put16(&desc, 18, command);
    ulvo_desc_put16(&desc, 20, (u16)((filter_valid ? 0x8000 : 0) | (no_tco_valid ? 0x4000 : 0)));
    u16 size = 0;
    if (filter) {
        size = ULVO_WOL_FILTER_SIZE;
        ReadBuffer(&desc, false);
    }
    return ulvo_asq_send_command(hw, &desc, filter, size, details);
}

s32 ulvo_aq_get_wake_event_reason(hw_40g *hw, u16 *reason, ulvo_asq_cmd_details *details)
{
    if (!reason)
        return ULVO_ERR_PARAM;
    ulvo_aq_desc desc;
    ulvo_fill_default_direct_cmd_desc(&desc, kOpGetWakeReason);
    const s32 status = ulvo_asq_send_command(hw, &desc, nullptr, 0, details);
    if (!status)
        *reason = ulvo_desc_get16(&desc, 18);
    return status;
}

namespace {

s32 ProxyCommand(hw_40g *hw, u16 opcode, void *buffer, u16 size, ulvo_asq_cmd_details *details)
{
    if (!buffer)
        return ULVO_ERR_PARAM;
    ulvo_aq_desc desc;
    ulvo_fill_default_direct_cmd_desc(&desc, opcode);
    ReadBuffer(&desc, false);
    return ulvo_asq_send_command(hw, &desc, buffer, size, details);
}

} // namespace

s32 ulvo_aq_set_arp_proxy_config(hw_40g *hw, void *config, ulvo_asq_cmd_details *details)
{
    return ProxyCommand(hw, kOpSetArpProxy, config, ULVO_ARP_PROXY_SIZE, details);
}

s32 ulvo_aq_set_ns_proxy_table_entry(hw_40g *hw, void *entry, ulvo_asq_cmd_details *details)
{
    return ProxyCommand(hw, kOpSetNsProxy, entry, ULVO_NS_PROXY_SIZE, details);
}

void ulvo_add_filter_to_drop_tx_flow_control_frames(hw_40g *hw, u16 seid)
{
    const s32 status =
        ulvo_aq_add_rem_control_packet_filter(hw, nullptr, 0x8808, 0x000B, seid, 0, true, nullptr, nullptr);
    if (status)
        ulvo_debug(hw, 0, "%s: Ethtype Filter Add failed: Error pruning Tx flow control frames\n", __func__);
}
