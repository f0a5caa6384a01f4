// The LLDP, DCBX, PFC and port-ETS admin commands.
#include "ozuk_common.h"
#include "ozuk_dcb.h"
#include "ozuk_sched.h"

namespace {

ozuk_aq_desc Direct(u16 opcode)
{
    ozuk_aq_desc desc;
    ozuk_fill_dflt_direct_cmd_desc(&desc, opcode);
    return desc;
}

// The LLDP commands carry the bridge type in bits 2-3 of byte 16.
u8 BridgeType(u8 bridge_type) { return (u8)((bridge_type & 3) << 2); }

} // namespace

s32 ozuk_aq_get_lldp_mib(hw_100g *hw, u8 bridge_type, u8 mib_type, void *buf, u16 buf_size, u16 *local_len,
                         u16 *remote_len, ozuk_send_details *details)
{
    if (!buf || buf_size == 0)
        return OZUK_ERR_PARAM;
    ozuk_aq_desc desc = Direct(OZUK_AQC_GET_LLDP_MIB);
    desc.flags |= OZUK_AQ_FLAG_BUF;
    ozuk_desc_bytes(&desc)[16] = (u8)(BridgeType(bridge_type) | (mib_type & 3));
    const s32 status = ozuk_aq_send_cmd(hw, &desc, buf, buf_size, details);
    if (status == OZUK_SUCCESS) {
        if (local_len)
            *local_len = ozuk_desc_get16(&desc, 18);
        if (remote_len)
            *remote_len = ozuk_desc_get16(&desc, 20);
    }
    return status;
}

s32 ozuk_aq_cfg_lldp_mib_change(hw_100g *hw, bool enable, ozuk_send_details *details)
{
    ozuk_aq_desc desc = Direct(OZUK_AQC_LLDP_MIB_CHANGE);
    ozuk_desc_bytes(&desc)[16] = enable ? 0 : 1;
    return ozuk_aq_send_cmd(hw, &desc, nullptr, 0, details);
}

s32 ozuk_aq_add_delete_lldp_tlv(hw_100g *hw, u8 bridge_type, bool add, void *buf, u16 buf_size, u16 tlv_len,
                                u16 *mib_len, ozuk_send_details *details)
{
    if (tlv_len == 0)
        return OZUK_ERR_PARAM;
    ozuk_aq_desc desc = Direct(add ? OZUK_AQC_ADD_LLDP_TLV : OZUK_AQC_DELETE_LLDP_TLV);
    desc.flags |= OZUK_AQ_FLAG_BUF | OZUK_AQ_FLAG_RD;
    ozuk_desc_bytes(&desc)[16] = BridgeType(bridge_type);
    ozuk_desc_put16(&desc, 18, tlv_len);
    const s32 status = ozuk_aq_send_cmd(hw, &desc, buf, buf_size, details);
    if (status == OZUK_SUCCESS && mib_len)
        *mib_len = desc.datalen;
    return status;
}

s32 ozuk_aq_update_lldp_tlv(hw_100g *hw, u8 bridge_type, void *buf, u16 buf_size, u16 old_len, u16 new_len,
                            u16 offset, u16 *mib_len, ozuk_send_details *details)
{
    if (old_len == 0 || new_len == 0 || offset == 0)
        return OZUK_ERR_PARAM;
    ozuk_aq_desc desc = Direct(OZUK_AQC_UPDATE_LLDP_TLV);
    desc.flags |= OZUK_AQ_FLAG_BUF | OZUK_AQ_FLAG_RD;
    ozuk_desc_bytes(&desc)[16] = BridgeType(bridge_type);
    ozuk_desc_put16(&desc, 18, old_len);
    ozuk_desc_put16(&desc, 20, offset);
    ozuk_desc_put16(&desc, 22, new_len);
    const s32 status = ozuk_aq_send_cmd(hw, &desc, buf, buf_size, details);
    if (status == OZUK_SUCCESS && mib_len)
        *mib_len = desc.datalen;
    return status;
}

s32 ozuk_aq_stop_lldp(hw_100g *hw, bool shutdown, bool persist, ozuk_send_details *details)
{
    ozuk_aq_desc desc = Direct(OZUK_AQC_STOP_LLDP);
    ozuk_desc_bytes(&desc)[16] = (u8)((shutdown ? 1 : 0) | (persist ? 2 : 0));
    return ozuk_aq_send_cmd(hw, &desc, nullptr, 0, details);
}

s32 ozuk_aq_start_lldp(hw_100g *hw, bool persist, ozuk_send_details *details)
{
    ozuk_aq_desc desc = Direct(OZUK_AQC_START_LLDP);
    ozuk_desc_bytes(&desc)[16] = persist ? 3 : 1;
    return ozuk_aq_send_cmd(hw, &desc, nullptr, 0, details);
}

s32 ozuk_aq_get_cee_dcb_cfg(hw_100g *hw, u8 *buf, ozuk_send_details *details)
{
    ozuk_aq_desc desc = Direct(OZUK_AQC_GET_CEE_DCB_CFG);
    desc.flags |= OZUK_AQ_FLAG_BUF;
    return ozuk_aq_send_cmd(hw, &desc, buf, OZUK_CEE_CFG_SIZE, details);
}

s32 ozuk_aq_set_lldp_mib(hw_100g *hw, u8 mib_type, void *buf, u16 buf_size, ozuk_send_details *details)
{
    if (!buf || buf_size == 0)
        return OZUK_ERR_PARAM;
    ozuk_aq_desc desc = Direct(OZUK_AQC_SET_LLDP_MIB);
    desc.flags |= OZUK_AQ_FLAG_BUF | OZUK_AQ_FLAG_RD;
    desc.datalen = buf_size;
    ozuk_desc_bytes(&desc)[16] = mib_type;
    ozuk_desc_put16(&desc, 18, buf_size);
    return ozuk_aq_send_cmd(hw, &desc, buf, buf_size, details);
}

s32 ozuk_aq_start_stop_dcbx(hw_100g *hw, bool start_dcbx_agent, bool *dcbx_agent_status,
                            ozuk_send_details *details)
{
    ozuk_aq_desc desc = Direct(OZUK_AQC_START_STOP_DCBX);
    ozuk_desc_bytes(&desc)[16] = start_dcbx_agent ? 1 : 0;
    const s32 status = ozuk_aq_send_cmd(hw, &desc, nullptr, 0, details);
    if (dcbx_agent_status)
        *dcbx_agent_status = status == OZUK_SUCCESS && ozuk_desc_bytes(&desc)[16] == 1;
    return status;
}

s32 ozuk_aq_dcb_ignore_pfc(hw_100g *hw, u8 tcmap, bool request, u8 *tcmap_ret, ozuk_send_details *details)
{
    ozuk_aq_desc desc = Direct(OZUK_AQC_DCB_IGNORE_PFC);
    ozuk_desc_bytes(&desc)[16] = tcmap;
    ozuk_desc_bytes(&desc)[17] = request ? 0x80 : 0;
    const s32 status = ozuk_aq_send_cmd(hw, &desc, nullptr, 0, details);
    if (status == OZUK_SUCCESS && tcmap_ret)
        *tcmap_ret = ozuk_desc_bytes(&desc)[16];
    return status;
}

s32 ozuk_aq_query_pfc_mode(hw_100g *hw, u8 *pfcmode_ret, ozuk_send_details *details)
{
    ozuk_aq_desc desc = Direct(OZUK_AQC_QUERY_PFC_MODE);
    const s32 status = ozuk_aq_send_cmd(hw, &desc, nullptr, 0, details);
    if (status == OZUK_SUCCESS && pfcmode_ret)
        *pfcmode_ret = ozuk_desc_bytes(&desc)[16];
    return status;
}

s32 ozuk_aq_set_pfc_mode(hw_100g *hw, u8 pfc_mode, u8 *pfcmode_ret, ozuk_send_details *details)
{
    if (pfc_mode > 2)
        return OZUK_ERR_PARAM;
    ozuk_aq_desc desc = Direct(OZUK_AQC_SET_PFC_MODE);
    ozuk_desc_bytes(&desc)[16] = pfc_mode;
    const s32 status = ozuk_aq_send_cmd(hw, &desc, nullptr, 0, details);
    if (status == OZUK_SUCCESS && pfcmode_ret)
        *pfcmode_ret = ozuk_desc_bytes(&desc)[16];
    return status;
}

s32 ozuk_aq_set_dcb_parameters(hw_100g *hw, bool dcb_enable, ozuk_send_details *details)
{
    ozuk_aq_desc desc = Direct(OZUK_AQC_SET_DCB_PARAMS);
    ozuk_desc_bytes(&desc)[16] = dcb_enable ? 1 : 0;
    ozuk_desc_bytes(&desc)[17] = 1;
    return ozuk_aq_send_cmd(hw, &desc, nullptr, 0, details);
}

s32 ozuk_aq_query_port_ets(port_info_100g *pi, void *buf, u16 buf_size, ozuk_send_details *details)
{
    if (!pi || !pi->root)
        return OZUK_ERR_PARAM;
    ozuk_aq_desc desc = Direct(OZUK_AQC_QUERY_PORT_ETS);
    desc.flags |= OZUK_AQ_FLAG_BUF;
    ozuk_desc_put32(&desc, 16, pi->root->info.node_teid);
    return ozuk_aq_send_cmd(pi->hw, &desc, buf, buf_size, details);
}
