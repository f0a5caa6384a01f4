/* The filter record of the switch's bookkeeping and the switch-rule element
 * the firmware takes: lookups, actions, directions and the element's layout. */
#ifndef ZKT_ZEL_ADAPTERS_MODULE7_OZUK_SWITCH_RULE_H
#define ZKT_ZEL_ADAPTERS_MODULE7_OZUK_SWITCH_RULE_H

#include "ozuk_hw.h"

enum ozuk_sw_lkup_type {
    OZUK_SW_LKUP_ETHERTYPE = 0,
    OZUK_SW_LKUP_MAC = 1,
    OZUK_SW_LKUP_MAC_VLAN = 2,
    OZUK_SW_LKUP_PROMISC = 3,
    OZUK_SW_LKUP_VLAN = 4,
    OZUK_SW_LKUP_DFLT = 5,
    OZUK_SW_LKUP_ETHERTYPE_MAC = 8,
    OZUK_SW_LKUP_PROMISC_VLAN = 9,
    OZUK_SW_LKUP_DFLT_LPORT = 10,
    OZUK_SW_LKUP_LAST = 11,
};

enum ozuk_sw_fwd_act_type {
    OZUK_FWD_TO_VSI = 0,
    OZUK_FWD_TO_VSI_LIST = 1,
    OZUK_FWD_TO_Q = 2,
    OZUK_FWD_TO_QGRP = 3,
    OZUK_DROP_PACKET = 4,
};

#define OZUK_FLTR_RX 0x1u
#define OZUK_FLTR_TX 0x2u
#define OZUK_SRC_ID_VSI 1u
#define OZUK_SRC_ID_LPORT 3u

#define OZUK_AQC_ADD_SW_RULES 0x02A0u
#define OZUK_AQC_UPDATE_SW_RULES 0x02A1u
#define OZUK_AQC_REMOVE_SW_RULES 0x02A2u

/* Element types. */
#define OZUK_RULE_LKUP_RX 0u
#define OZUK_RULE_LKUP_TX 1u
#define OZUK_RULE_LG_ACT 2u
#define OZUK_RULE_VSI_LIST_SET 3u
#define OZUK_RULE_VSI_LIST_CLEAR 4u
#define OZUK_RULE_PRUNE_LIST_SET 5u
#define OZUK_RULE_PRUNE_LIST_CLEAR 6u

#define OZUK_RULE_HDR_LEN 16u
#define OZUK_RULE_LKUP_SIZE (16u + OZUK_RULE_HDR_LEN) /* a plain lookup rule */
#define OZUK_RULE_REMOVE_SIZE 16u

struct ozuk_filter_info {
    u32 lookup_type;
    u32 filt_act;
    u16 filt_rule_id;
    u16 fw_act_flag;
    u16 src;
    u32 source_id;
    union {
        u8 mac_addr[6];
        u16 vlan_id;
        struct {
            u8 mac_addr[6];
            u16 vlan_id;
        } mac_vlan;
        struct {
            u16 ethertype;
            u8 mac_addr[6];
        } ethertype_mac;
        u8 raw[8];
    } l_data;
    u16 forward_id;
    u16 vsi_handle;
    u8 qgroup_size;
    u8 lb_en;
    u8 lan_en;
};
static_assert(sizeof(((ozuk_filter_info *)nullptr)->l_data) == 8, "lookup data is 8 bytes");

/* The action word of a lookup rule and its parts. */
#define OZUK_ACT_VSI_SHIFT 4u
#define OZUK_ACT_VSI_VALID 0x20000u
#define OZUK_ACT_VSI_LIST 0x4000u
#define OZUK_ACT_TO_Q 0x1u
#define OZUK_ACT_DROP 0x60000u
#define OZUK_ACT_LB 0x4u
#define OZUK_ACT_LAN 0x8u
#define OZUK_ACT_PRUNE 0x18002u

/* The software image of one VSI list: handles, list ID, rules sharing it. */
struct ozuk_vsi_list_map {
    ozuk_list list_entry;
    u32 vsi_map[OZUK_MAX_VSI / 32];
    u16 vsi_list_id;
    u16 ref_count;
};

/* The caller's request element; status takes the element's result. */
struct ozuk_filter_request {
    ozuk_list list_entry;
    s32 status;
    ozuk_filter_info filter;
};

/* One bookkeeping entry per rule the firmware holds. The list link comes
 * first: the teardown frees entries by their link. */
struct ozuk_filter_record {
    ozuk_list list_entry;
    ozuk_vsi_list_map *vsi_list_ref; /* none for a one-VSI rule */
    u16 vsi_count;
    u16 large_act_index; /* 0xFFFF: none */
    u16 marker_id;       /* 0xFFFF: none */
    ozuk_filter_info filter;
    u8 counter_index; /* 255: none */
};

s32 ozuk_create_pkt_fwd_rule(hw_100g *hw, ozuk_filter_request *f_entry);
s32 ozuk_update_pkt_fwd_rule(hw_100g *hw, ozuk_filter_info *f_info);
ozuk_filter_record *ozuk_find_rule_entry(hw_100g *hw, u8 recp_id, const ozuk_filter_info *f_info);
bool ozuk_vsi_uses_fltr(const ozuk_filter_record *entry, u16 vsi_handle);
s32 ozuk_add_update_vsi_list(hw_100g *hw, ozuk_filter_record *m_entry, ozuk_filter_info *cur_fltr,
                             ozuk_filter_info *new_fltr);
s32 ozuk_add_rule_internal(hw_100g *hw, u8 recp_id, ozuk_filter_request *f_entry);
s32 ozuk_remove_rule_internal(hw_100g *hw, u8 recp_id, ozuk_filter_request *f_entry);

s32 ozuk_aq_alloc_free_vsi_list(hw_100g *hw, u16 *vsi_list_id, u32 lkup_type, u16 opcode);
s32 ozuk_update_vsi_list_rule(hw_100g *hw, const u16 *vsi_handle_arr, u16 num_vsi, u16 vsi_list_id, bool remove,
                              u16 opcode, u32 lkup_type);
s32 ozuk_create_vsi_list_rule(hw_100g *hw, const u16 *vsi_handle_arr, u16 num_vsi, u16 *vsi_list_id,
                              u32 lkup_type);
s32 ozuk_remove_vsi_list_rule(hw_100g *hw, u16 vsi_list_id, u32 lkup_type);
ozuk_vsi_list_map *ozuk_create_vsi_list_map(hw_100g *hw, const u16 *vsi_handle_arr, u16 num_vsi, u16 vsi_list_id);

s32 ozuk_aq_sw_rules(hw_100g *hw, void *rule_list, u16 rule_list_sz, u8 num_rules, u16 opcode);
void ozuk_fill_sw_rule(hw_100g *hw, ozuk_filter_info *f_info, u8 *rule, u16 opcode);

#endif
