// Scheduler and bandwidth, DCB, LLDP and DCBX, UDP tunnel, RSS key and
// lookup-table commands, and the message to a virtual function.
#include <string.h>

#include "ulvo_adminq.h"
#include "ulvo_common.h"
#include "ulvo_dcb.h"
#include "ulvo_osdep.h"

namespace {

constexpr u16 kQueryFlags = ULVO_AQ_FLAG_BUF;
constexpr u16 kConfigFlags = ULVO_AQ_FLAG_BUF | ULVO_AQ_FLAG_RD;

// The scheduler opcodes the firmware takes, with the buffer direction.
struct SchedRow {
    u16 opcode;
    u16 flags;
};
constexpr SchedRow kSchedRows[] = {
    {0x0406, kConfigFlags}, {0x0407, kConfigFlags}, {0x0408, kQueryFlags}, {0x040A, kQueryFlags},
    {0x0413, kConfigFlags}, {0x0414, kConfigFlags}, {0x0415, kConfigFlags}, {0x0416, kConfigFlags},
    {0x0417, kConfigFlags}, {0x0418, kQueryFlags},  {0x0419, kQueryFlags},  {0x041A, kQueryFlags},
};

void AddLargeFlag(ulvo_aq_desc *desc, u16 size)
{
    if (size > ULVO_AQ_LARGE_BUF)
        desc->flags |= ULVO_AQ_FLAG_LB;
}

// A command with a buffer: flags, the large-buffer flag above 512 bytes.
s32 SendBuffer(hw_40g *hw, ulvo_aq_desc *desc, u16 flags, void *buffer, u16 size, ulvo_asq_cmd_details *details)
{
    desc->flags |= flags;
    AddLargeFlag(desc, size);
    return ulvo_asq_send_command(hw, desc, buffer, size, details);
}

s32 UlvoDcbSendDirect(hw_40g *hw, u16 opcode, ulvo_asq_cmd_details *details, u8 byte16 = 0)
{
    ulvo_aq_desc desc;
    ulvo_fill_default_direct_cmd_desc(&desc, opcode);
    ulvo_desc_put8(&desc, 16, byte16);
    return ulvo_asq_send_command(hw, &desc, nullptr, 0, details);
}

s32 BandwidthLimit(hw_40g *hw, u16 opcode, u16 seid, u16 credit, u8 max_credit, ulvo_asq_cmd_details *details)
{
    ulvo_aq_desc desc;
    ulvo_fill_default_direct_cmd_desc(&desc, opcode);
    ulvo_desc_put16(&desc, 16, seid);
    ulvo_desc_put16(&desc, 20, credit);
    ulvo_desc_put8(&desc, 24, max_credit);
    return ulvo_asq_send_command(hw, &desc, nullptr, 0, details);
}

// The TLV commands 0x0A02-0x0A04: bridge type in bits 2-3 of byte 16, the
// MIB length the firmware answers as its datalen.
s32 TlvCommand(hw_40g *hw, u16 opcode, u8 bridge_type, void *buffer, u16 size, u16 word18, u16 word20, u16 word22,
               u16 *mib_len, ulvo_asq_cmd_details *details)
{
    ulvo_aq_desc desc;
    ulvo_fill_default_direct_cmd_desc(&desc, opcode);
    ulvo_desc_put8(&desc, 16, (u8)((bridge_type & 3) << 2));
    ulvo_desc_put16(&desc, 18, word18);
    ulvo_desc_put16(&desc, 20, word20);
    ulvo_desc_put16(&desc, 22, word22);
    const s32 status = SendBuffer(hw, &desc, kConfigFlags, buffer, size, details);
    if (!status && mib_len)
        *mib_len = desc.datalen;
    return status;
}

bool Persistent(const hw_40g *hw)
{
    return (hw->flags & ULVO_HW_FLAG_FW_LLDP_PERSISTENT) != 0;
}

u16 RssVsiWord(u16 vsi_id)
{
    return (u16)((vsi_id & 0x3FF) | 0x8000);
}

} // namespace

s32 ulvo_aq_tx_sched_cmd(hw_40g *hw, u16 seid, void *buffer, u16 size, u16 opcode, ulvo_asq_cmd_details *details)
{
    const SchedRow *row = nullptr;
    for (const SchedRow &candidate : kSchedRows)
        if (candidate.opcode == opcode)
            row = &candidate;
    if (!row || !buffer || !size)
        return ULVO_ERR_PARAM;
    ulvo_aq_desc desc;
    ulvo_fill_default_direct_cmd_desc(&desc, opcode);
    ulvo_desc_put16(&desc, 16, seid);
    return SendBuffer(hw, &desc, row->flags, buffer, size, details);
}

#define ULVO_SCHED_FORM(name, opcode, size)                                                                          \
    s32 name(hw_40g *hw, u16 seid, void *data, ulvo_asq_cmd_details *details)                                        \
    {                                                                                                                \
        return ulvo_aq_tx_sched_cmd(hw, seid, data, size, opcode, details);                                          \
    }
ULVO_SCHED_FORM(ulvo_aq_config_vsi_ets_sla_bw_limit, 0x0406, 64)
ULVO_SCHED_FORM(ulvo_aq_config_vsi_tc_bw, 0x0407, 32)
ULVO_SCHED_FORM(ulvo_aq_query_vsi_bw_config, 0x0408, 64)
ULVO_SCHED_FORM(ulvo_aq_query_vsi_ets_sla_config, 0x040A, 32)
ULVO_SCHED_FORM(ulvo_aq_config_switch_comp_ets_bw_limit, 0x0416, 64)
ULVO_SCHED_FORM(ulvo_aq_query_switch_comp_ets_config, 0x0418, 64)
ULVO_SCHED_FORM(ulvo_aq_query_port_ets_config, 0x0419, 68)
ULVO_SCHED_FORM(ulvo_aq_query_switch_comp_bw_config, 0x041A, 32)
#undef ULVO_SCHED_FORM

s32 ulvo_aq_config_vsi_bw_limit(hw_40g *hw, u16 seid, u16 credit, u8 max_credit, ulvo_asq_cmd_details *details)
{
    return BandwidthLimit(hw, 0x0400, seid, credit, max_credit, details);
}

s32 ulvo_aq_config_switch_comp_bw_limit(hw_40g *hw, u16 seid, u16 credit, u8 max_credit,
                                        ulvo_asq_cmd_details *details)
{
    return BandwidthLimit(hw, 0x0410, seid, credit, max_credit, details);
}

s32 ulvo_aq_resume_port_tx(hw_40g *hw, ulvo_asq_cmd_details *details)
{
    return UlvoDcbSendDirect(hw, 0x041C, details);
}

s32 ulvo_aq_configure_partition_bw(hw_40g *hw, void *data, ulvo_asq_cmd_details *details)
{
    if (!data)
        return ULVO_ERR_PARAM;
    ulvo_aq_desc desc;
    ulvo_fill_default_direct_cmd_desc(&desc, 0x041D);
    return SendBuffer(hw, &desc, kConfigFlags, data, ULVO_PARTITION_BW_SIZE, details);
}

s32 ulvo_aq_dcb_ignore_pfc(hw_40g *hw, u8 tc_map, bool request, u8 *tc_map_out, ulvo_asq_cmd_details *details)
{
    ulvo_aq_desc desc;
    ulvo_fill_default_direct_cmd_desc(&desc, 0x0301);
    ulvo_desc_put8(&desc, 16, tc_map);
    ulvo_desc_put8(&desc, 17, request ? 0x80 : 0);
    const s32 status = ulvo_asq_send_command(hw, &desc, nullptr, 0, details);
    if (!status && tc_map_out)
        *tc_map_out = ulvo_desc_get8(&desc, 16);
    return status;
}

s32 ulvo_aq_dcb_updated(hw_40g *hw, ulvo_asq_cmd_details *details)
{
    return UlvoDcbSendDirect(hw, 0x0302, details);
}

s32 ulvo_aq_set_dcb_parameters(hw_40g *hw, bool enable, ulvo_asq_cmd_details *details)
{
    if (!(hw->flags & ULVO_HW_FLAG_FW_LLDP_STOPPABLE))
        return ULVO_ERR_DEVICE_NOT_SUPPORTED;
    ulvo_aq_desc desc;
    ulvo_fill_default_direct_cmd_desc(&desc, 0x0303);
    ulvo_desc_put8(&desc, 16, enable ? 1 : 0);
    ulvo_desc_put8(&desc, 17, enable ? 1 : 0);
    return ulvo_asq_send_command(hw, &desc, nullptr, 0, details);
}

s32 ulvo_aq_get_lldp_mib(hw_40g *hw, u8 bridge_type, u8 mib_type, void *buffer, u16 size, u16 *local_len,
                         u16 *remote_len, ulvo_asq_cmd_details *details)
{
    if (!size || !buffer)
        return ULVO_ERR_PARAM;
    ulvo_aq_desc desc;
    ulvo_fill_default_direct_cmd_desc(&desc, 0x0A00);
    ulvo_desc_put8(&desc, 16, (u8)((mib_type & 3) | ((bridge_type << 2) & 0x0C)));
    const s32 status = SendBuffer(hw, &desc, kQueryFlags, buffer, size, details);
    if (!status) {
        if (local_len)
            *local_len = ulvo_desc_get16(&desc, 18);
        if (remote_len)
            *remote_len = ulvo_desc_get16(&desc, 20);
    }
    return status;
}

s32 ulvo_aq_cfg_lldp_mib_change_event(hw_40g *hw, bool enable_update, ulvo_asq_cmd_details *details)
{
    return UlvoDcbSendDirect(hw, 0x0A01, details, enable_update ? 0 : 1);
}

s32 ulvo_aq_add_lldp_tlv(hw_40g *hw, u8 bridge_type, void *buffer, u16 size, u16 tlv_len, u16 *mib_len,
                         ulvo_asq_cmd_details *details)
{
    if (!size || !buffer || !tlv_len)
        return ULVO_ERR_PARAM;
    return TlvCommand(hw, 0x0A02, bridge_type, buffer, size, tlv_len, 0, 0, mib_len, details);
}

s32 ulvo_aq_update_lldp_tlv(hw_40g *hw, u8 bridge_type, void *buffer, u16 size, u16 old_len, u16 new_len, u16 offset,
                            u16 *mib_len, ulvo_asq_cmd_details *details)
{
    if (!size || !buffer || !offset || !old_len || !new_len)
        return ULVO_ERR_PARAM;
    return TlvCommand(hw, 0x0A03, bridge_type, buffer, size, old_len, offset, new_len, mib_len, details);
}

s32 ulvo_aq_delete_lldp_tlv(hw_40g *hw, u8 bridge_type, void *buffer, u16 size, u16 tlv_len, u16 *mib_len,
                            ulvo_asq_cmd_details *details)
{
    if (!size || !buffer)
        return ULVO_ERR_PARAM;
    return TlvCommand(hw, 0x0A04, bridge_type, buffer, size, tlv_len, 0, 0, mib_len, details);
}

s32 ulvo_aq_stop_lldp(hw_40g *hw, bool shutdown_agent, bool persist, ulvo_asq_cmd_details *details)
{
    u8 command = shutdown_agent ? 0x1 : 0;
    if (persist && Persistent(hw))
        command |= 0x2;
    else if (persist)
        ulvo_debug(hw, 0x40, "Persistent Stop LLDP not supported by current FW version.\n");
    return UlvoDcbSendDirect(hw, 0x0A05, details, command);
}

s32 ulvo_aq_start_lldp(hw_40g *hw, bool persist, ulvo_asq_cmd_details *details)
{
    u8 command = 0x1;
    if (persist && Persistent(hw))
        command = 0x3;
    else if (persist)
        ulvo_debug(hw, 0x40, "Persistent Start LLDP not supported by current FW version.\n");
    return UlvoDcbSendDirect(hw, 0x0A06, details, command);
}

s32 ulvo_aq_get_cee_dcb_config(hw_40g *hw, void *buffer, u16 size, ulvo_asq_cmd_details *details)
{
    if (!size || !buffer)
        return ULVO_ERR_PARAM;
    ulvo_aq_desc desc;
    ulvo_fill_default_direct_cmd_desc(&desc, 0x0A07);
    desc.flags |= kQueryFlags;
    return ulvo_asq_send_command(hw, &desc, buffer, size, details);
}

s32 ulvo_aq_set_lldp_mib(hw_40g *hw, u8 mib_type, void *buffer, u16 size, ulvo_asq_cmd_details *details)
{
    if (!size || !buffer)
        return ULVO_ERR_PARAM;
    ulvo_aq_desc desc;
    ulvo_fill_default_direct_cmd_desc(&desc, 0x0A08);
    ulvo_desc_put8(&desc, 16, mib_type);
    ulvo_desc_put16(&desc, 18, size);
    return SendBuffer(hw, &desc, kConfigFlags, buffer, size, details);
}

s32 ulvo_aq_start_stop_dcbx(hw_40g *hw, bool start, ulvo_asq_cmd_details *details)
{
    return UlvoDcbSendDirect(hw, 0x0A09, details, start ? 1 : 0);
}

s32 ulvo_aq_restore_lldp(hw_40g *hw, u8 *setting, bool restore, ulvo_asq_cmd_details *details)
{
    if (!Persistent(hw)) {
        ulvo_debug(hw, 0x40, "Restore LLDP not supported by current FW version.\n");
        return ULVO_ERR_DEVICE_NOT_SUPPORTED;
    }
    ulvo_aq_desc desc;
    ulvo_fill_default_direct_cmd_desc(&desc, 0x0A0A);
    ulvo_desc_put8(&desc, 16, restore ? 1 : 0);
    const s32 status = ulvo_asq_send_command(hw, &desc, nullptr, 0, details);
    if (setting)
        *setting = ulvo_desc_get8(&desc, 16) & 1;
    return status;
}

s32 ulvo_aq_add_udp_tunnel(hw_40g *hw, u16 udp_port, u8 protocol_index, u8 *filter_index,
                           ulvo_asq_cmd_details *details)
{
    ulvo_aq_desc desc;
    ulvo_fill_default_direct_cmd_desc(&desc, 0x0B00);
    ulvo_desc_put16(&desc, 16, udp_port);
    ulvo_desc_put8(&desc, 21, protocol_index);
    const s32 status = ulvo_asq_send_command(hw, &desc, nullptr, 0, details);
    if (!status && filter_index)
        *filter_index = ulvo_desc_get8(&desc, 18);
    return status;
}

s32 ulvo_aq_del_udp_tunnel(hw_40g *hw, u8 index, ulvo_asq_cmd_details *details)
{
    ulvo_aq_desc desc;
    ulvo_fill_default_direct_cmd_desc(&desc, 0x0B01);
    ulvo_desc_put8(&desc, 18, index);
    return ulvo_asq_send_command(hw, &desc, nullptr, 0, details);
}

s32 ulvo_aq_get_set_rss_key(hw_40g *hw, u16 vsi_id, void *key, bool set)
{
    if (!key)
        return ULVO_ERR_PARAM;
    ulvo_aq_desc desc;
    ulvo_fill_default_direct_cmd_desc(&desc, set ? 0x0B02 : 0x0B04);
    ulvo_desc_put16(&desc, 16, RssVsiWord(vsi_id));
    // A read sets RD as well: the firmware takes the buffer either way.
    return SendBuffer(hw, &desc, kConfigFlags, key, ULVO_RSS_KEY_SIZE, nullptr);
}

s32 ulvo_aq_set_rss_key(hw_40g *hw, u16 vsi_id, void *key)
{
    return ulvo_aq_get_set_rss_key(hw, vsi_id, key, true);
}

s32 ulvo_aq_get_rss_key(hw_40g *hw, u16 vsi_id, void *key)
{
    return ulvo_aq_get_set_rss_key(hw, vsi_id, key, false);
}

s32 ulvo_aq_get_set_rss_lut(hw_40g *hw, u16 vsi_id, bool pf_lut, u8 *table, u16 size, bool set)
{
    if (!table || !size)
        return ULVO_ERR_PARAM;
    ulvo_aq_desc desc;
    ulvo_fill_default_direct_cmd_desc(&desc, set ? 0x0B03 : 0x0B05);
    ulvo_desc_put16(&desc, 16, RssVsiWord(vsi_id));
    ulvo_desc_put16(&desc, 18, pf_lut ? 1 : 0);
    return SendBuffer(hw, &desc, kConfigFlags, table, size, nullptr);
}

s32 ulvo_aq_set_rss_lut(hw_40g *hw, u16 vsi_id, bool pf_lut, u8 *table, u16 size)
{
    return ulvo_aq_get_set_rss_lut(hw, vsi_id, pf_lut, table, size, true);
}

s32 ulvo_aq_get_rss_lut(hw_40g *hw, u16 vsi_id, bool pf_lut, u8 *table, u16 size)
{
    return ulvo_aq_get_set_rss_lut(hw, vsi_id, pf_lut, table, size, false);
}

s32 ulvo_aq_send_msg_to_vf(hw_40g *hw, u16 vf_id, u32 v_opcode, u32 v_retval, u8 *message, u16 length,
                           ulvo_asq_cmd_details *details)
{
    ulvo_aq_desc desc;
    ulvo_fill_default_direct_cmd_desc(&desc, 0x0802);
    desc.cookie_high = v_opcode;
    desc.cookie_low = v_retval;
    ulvo_desc_put32(&desc, 16, vf_id);
    desc.flags |= ULVO_AQ_FLAG_SI;
    u16 size = 0;
    if (message && length) {
        desc.flags |= ULVO_AQ_FLAG_BUF | ULVO_AQ_FLAG_RD;
        AddLargeFlag(&desc, length);
        size = length;
    }
    desc.datalen = size;
    return ulvo_asq_send_command(hw, &desc, size ? message : nullptr, size, details);
}
