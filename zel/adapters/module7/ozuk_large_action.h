/* Large actions, counters, mirror rules, storm control and the switch's
 * resource queries. */
#ifndef ZKT_ZEL_ADAPTERS_MODULE7_OZUK_LARGE_ACTION_H
#define ZKT_ZEL_ADAPTERS_MODULE7_OZUK_LARGE_ACTION_H

#include "ozuk_switch_rule.h"

/* One VSI of a mirror rule: its index, and whether it is added or removed. */
struct ozuk_mir_rule_buf {
    /* Only the low 11 bits are used, and the resulting index must be below OZUK_MAX_VSI. */
    u16 vsi_index;
    /* Any nonzero value adds the VSI to the rule, zero removes it. */
    u8 add;
    u8 reserved;
};
static_assert(sizeof(ozuk_mir_rule_buf) == 4, "a mirror element is 4 bytes");

/* num_acts must be 1 to 4. */
s32 ozuk_alloc_res_lg_act(hw_100g *hw, u16 *l_id, u16 num_acts);
s32 ozuk_add_marker_act(hw_100g *hw, ozuk_filter_record *entry, u16 sw_marker, u16 l_id);
/* Both this and ozuk_add_mac_with_counter fill in f_info's forward_id, so the filter must be
   writable. */
s32 ozuk_add_mac_with_sw_marker(hw_100g *hw, ozuk_filter_info *f_info, u16 sw_marker);
s32 ozuk_add_mac_with_counter(hw_100g *hw, ozuk_filter_info *f_info);
s32 ozuk_alloc_vlan_res_counter(hw_100g *hw, u16 *counter_id);
/* Takes an id obtained from ozuk_alloc_vlan_res_counter. */
s32 ozuk_free_vlan_res_counter(hw_100g *hw, u16 counter_id);
/* rule_id is read as well as written: set it to 0xFFFF for a new rule, or to an existing id for an
   update. */
s32 ozuk_aq_add_update_mir_rule(hw_100g *hw, u16 rule_type, u16 dest_vsi, u16 count,
                                const ozuk_mir_rule_buf *mr_buf, ozuk_send_details *details, u16 *rule_id);
s32 ozuk_aq_delete_mir_rule(hw_100g *hw, u16 rule_id, bool keep_allocd, ozuk_send_details *details);
s32 ozuk_aq_set_storm_ctrl(hw_100g *hw, u32 bcast_thresh, u32 mcast_thresh, u32 ctl_bitmask);
s32 ozuk_aq_get_storm_ctrl(hw_100g *hw, u32 *bcast_thresh, u32 *mcast_thresh, u32 *ctl_bitmask);
s32 ozuk_aq_get_res_alloc(hw_100g *hw, u16 *num_entries, void *buf, u16 buf_size, ozuk_send_details *details);
/* desc_id must be set before the call, and buf_size must be twice num_entries. */
s32 ozuk_aq_get_res_descs(hw_100g *hw, u16 num_entries, void *buf, u16 buf_size, u16 res_type, bool res_shared,
                          u16 *desc_id, ozuk_send_details *details);

#endif
