// Switch rules on the wire: a filter record turned into a lookup element
// (the 16-byte header template with the match data, the action word) and
// the add, update and remove commands that carry elements.
#include <string.h>

#include "ozuk_common.h"
#include "ozuk_switch_rule.h"

namespace {

constexpr u8 kHeaderTemplate[OZUK_RULE_HDR_LEN] = {0x02, 0, 0, 0, 0, 0, 0x02, 0, 0, 0, 0, 0, 0x81, 0x00, 0x00, 0x00};
constexpr u32 kHeaderAt = 16;
constexpr u16 kMaxVlanId = 0xFFF;

void OzukSwitchRulePut16(u8 *at, u16 value)
{
    at[0] = (u8)value;
    at[1] = (u8)(value >> 8);
}

void PutBe16(u8 *at, u16 value)
{
    at[0] = (u8)(value >> 8);
    at[1] = (u8)value;
}

bool IsMulticast(const u8 *mac)
{
    return (mac[0] & 1) != 0;
}

// Whether a transmit rule of this lookup also goes out to the LAN.
bool LanForTx(const hw_100g *hw, const ozuk_filter_info *f)
{
    if (!hw->veb_mode)
        return true;
    switch (f->lookup_type) {
    case OZUK_SW_LKUP_ETHERTYPE:
    case OZUK_SW_LKUP_PROMISC:
    case OZUK_SW_LKUP_VLAN:
    case OZUK_SW_LKUP_ETHERTYPE_MAC:
    case OZUK_SW_LKUP_PROMISC_VLAN:
        return true;
    case OZUK_SW_LKUP_MAC:
    case OZUK_SW_LKUP_MAC_VLAN:
        return IsMulticast(f->l_data.mac_addr);
    default:
        return false;
    }
}

u8 HighestBit(u8 value)
{
    u8 index = 0;
    while (value >>= 1)
        index++;
    return index;
}

u32 ActionWord(const ozuk_filter_info *f)
{
    const u32 vsi_valid = f->lookup_type == OZUK_SW_LKUP_VLAN ? 0 : OZUK_ACT_VSI_VALID;
    u32 act = 0;
    switch (f->filt_act) {
    case OZUK_FWD_TO_VSI:
        act = (u32)(f->forward_id & 0x3FF) << OZUK_ACT_VSI_SHIFT | vsi_valid;
        break;
    case OZUK_FWD_TO_VSI_LIST:
        act = (u32)(f->forward_id & 0x3FF) << OZUK_ACT_VSI_SHIFT | OZUK_ACT_VSI_LIST | vsi_valid;
        break;
    case OZUK_FWD_TO_Q:
        act = (u32)(f->forward_id & 0x7FF) << OZUK_ACT_VSI_SHIFT | OZUK_ACT_TO_Q;
        break;
    case OZUK_FWD_TO_QGRP:
        act = (u32)(f->forward_id & 0x7FF) << OZUK_ACT_VSI_SHIFT | OZUK_ACT_TO_Q |
              (u32)(f->qgroup_size ? HighestBit(f->qgroup_size) & 0x7 : 0) << 15;
        break;
    default:
        act = OZUK_ACT_DROP;
        break;
    }
    if (f->lb_en)
        act |= OZUK_ACT_LB;
    if (f->lan_en)
        act |= OZUK_ACT_LAN;
    return act;
}

} // namespace

s32 ozuk_aq_sw_rules(hw_100g *hw, void *rule_list, u16 rule_list_sz, u8 num_rules, u16 opcode)
{
    ozuk_debug(hw, 1, "%s\n", __func__);
    if (opcode != OZUK_AQC_ADD_SW_RULES && opcode != OZUK_AQC_UPDATE_SW_RULES && opcode != OZUK_AQC_REMOVE_SW_RULES)
        return OZUK_ERR_PARAM;
    ozuk_aq_desc desc;
    ozuk_fill_dflt_direct_cmd_desc(&desc, opcode);
    desc.flags |= OZUK_AQ_FLAG_RD;
    ozuk_desc_put16(&desc, 16, num_rules);
    return ozuk_aq_send_cmd(hw, &desc, rule_list, rule_list_sz, nullptr);
}

void ozuk_fill_sw_rule(hw_100g *hw, ozuk_filter_info *f_info, u8 *rule, u16 opcode)
{
    if (opcode == OZUK_AQC_REMOVE_SW_RULES) {
        memset(rule, 0, OZUK_RULE_REMOVE_SIZE);
        OzukSwitchRulePut16(rule + 12, f_info->filt_rule_id);
        return;
    }
    u8 *header = rule + kHeaderAt;
    memcpy(header, kHeaderTemplate, sizeof(kHeaderTemplate));
    f_info->lb_en = 0;
    f_info->lan_en = 0;
    if ((f_info->fw_act_flag & OZUK_FLTR_TX) && f_info->filt_act <= OZUK_FWD_TO_QGRP) {
        if (f_info->lookup_type != OZUK_SW_LKUP_VLAN)
            f_info->lb_en = 1;
        if (LanForTx(hw, f_info))
            f_info->lan_en = 1;
    }
    if (f_info->lookup_type == OZUK_SW_LKUP_DFLT_LPORT)
        f_info->lan_en = 1;
    if (f_info->filt_act > OZUK_DROP_PACKET)
        return;
    u32 act = ActionWord(f_info);
    const bool to_vsi = f_info->filt_act == OZUK_FWD_TO_VSI || f_info->filt_act == OZUK_FWD_TO_VSI_LIST;
    const u8 *mac = nullptr;
    int vlan = -1, ethertype = -1;
    switch (f_info->lookup_type) {
    case OZUK_SW_LKUP_ETHERTYPE:
        ethertype = f_info->l_data.ethertype_mac.ethertype;
        break;
    case OZUK_SW_LKUP_MAC:
    case OZUK_SW_LKUP_PROMISC:
        mac = f_info->l_data.mac_addr;
        break;
    case OZUK_SW_LKUP_MAC_VLAN:
    case OZUK_SW_LKUP_PROMISC_VLAN:
        mac = f_info->l_data.mac_vlan.mac_addr;
        vlan = f_info->l_data.mac_vlan.vlan_id;
        break;
    case OZUK_SW_LKUP_VLAN:
        vlan = f_info->l_data.vlan_id;
        if (to_vsi)
            act |= OZUK_ACT_PRUNE;
        break;
    case OZUK_SW_LKUP_ETHERTYPE_MAC:
        ethertype = f_info->l_data.ethertype_mac.ethertype;
        mac = f_info->l_data.ethertype_mac.mac_addr;
        break;
    default:
        break;
    }
    if (mac)
        memcpy(header, mac, 6);
    if (ethertype >= 0)
        PutBe16(header + 12, (u16)ethertype);
    if (vlan >= 0 && vlan <= kMaxVlanId)
        PutBe16(header + 14, (u16)vlan);
    OzukSwitchRulePut16(rule, (f_info->fw_act_flag & OZUK_FLTR_RX) ? OZUK_RULE_LKUP_RX : OZUK_RULE_LKUP_TX);
    OzukSwitchRulePut16(rule + 2, 0);
    OzukSwitchRulePut16(rule + 4, (u16)f_info->lookup_type);
    OzukSwitchRulePut16(rule + 6, f_info->src);
    OzukSwitchRulePut16(rule + 8, (u16)act);
    OzukSwitchRulePut16(rule + 10, (u16)(act >> 16));
    OzukSwitchRulePut16(rule + 14, opcode == OZUK_AQC_UPDATE_SW_RULES ? 0 : OZUK_RULE_HDR_LEN);
}
