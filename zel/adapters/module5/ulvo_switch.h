/* The internal switch of the 40-gigabit controller through the firmware:
 * switch configuration, VSIs, VEBs, statistics, receive-control registers,
 * the receive filter control, and the filters of a VSI (MAC/VLAN, VLAN,
 * promiscuous modes, tags, control packets, cloud filters, mirror rules,
 * wake-on-LAN). */
#ifndef ULVO_SWITCH_H
#define ULVO_SWITCH_H

#include "ulvo_hw.h"

#define ULVO_AQ_VSI_PROP_SIZE 128u
#define ULVO_AQ_SEID_VALID 0x8000u

/* The caller's VSI record of commands 0x0210-0x0212. */
struct ulvo_vsi_context {
    u16 seid;
    u16 uplink_seid;
    u16 vsi_number;
    u16 vsis_allocated;
    u16 vsis_unallocated;
    u16 flags;
    u8 pf_num;
    u8 vf_num;
    u8 connection_type;
    u8 reserved;
    u8 info[ULVO_AQ_VSI_PROP_SIZE];
};

/* Receive filter control settings. */
struct ulvo_filter_control_settings {
    u32 pe_filt_num;    /* 0 to 10 */
    u32 fcoe_filt_num;  /* 0 to 9 */
    u32 fcoe_cntx_num;  /* 0 to 5 */
    u32 fcoe_ddp_num;   /* 0 to 3 */
    u32 hash_lut_size;  /* 1 selects the large table */
    bool enable_fdir;
    bool enable_ethtype;
    bool enable_macvlan;
};
#define ULVO_PFQF_CTL_0 0x1C0AC0u
#define ULVO_PFQF_FD_SIZE 0xC20D0u

/* Entries of the filter commands. */
struct ulvo_aqc_add_macvlan_element_data {
    u8 mac_addr[6];
    u16 vlan_tag;
    u16 flags;
    u16 queue_number;
    u8 reserved[4];
};
static_assert(sizeof(ulvo_aqc_add_macvlan_element_data) == 16, "a MAC/VLAN entry is 16 bytes");
#define ULVO_AQC_MACVLAN_ADD_USE_SHARED_MAC 0x0010u

struct ulvo_aqc_add_remove_vlan_element_data {
    u16 vlan_tag;
    u8 vlan_flags;
    u8 reserved;
    u8 result;
    u8 reserved1[3];
};
static_assert(sizeof(ulvo_aqc_add_remove_vlan_element_data) == 8, "a VLAN entry is 8 bytes");

#define ULVO_CLOUD_FILTER_SIZE 64u
#define ULVO_CLOUD_FILTER_BB_SIZE 128u
#define ULVO_WOL_FILTER_SIZE 144u
#define ULVO_ARP_PROXY_SIZE 20u
#define ULVO_NS_PROXY_SIZE 60u

struct ulvo_control_filter_stats {
    u16 mac_etype_used;
    u16 etype_used;
    u16 mac_etype_free;
    u16 etype_free;
};

/* Switch, VSI and receive-control commands. */
ZEL_API s32 ulvo_aq_get_switch_config(hw_40g *hw, void *buffer, u16 size, u16 *start_seid,
                                      ulvo_asq_cmd_details *details);
ZEL_API s32 ulvo_aq_add_statistics(hw_40g *hw, u16 seid, u16 vlan, u16 *index, ulvo_asq_cmd_details *details);
ZEL_API s32 ulvo_aq_remove_statistics(hw_40g *hw, u16 seid, u16 vlan, u16 index, ulvo_asq_cmd_details *details);
ZEL_API s32 ulvo_aq_set_port_parameters(hw_40g *hw, u16 bad_frame_vsi, bool save_bad_packets,
                                        bool pad_short_packets, bool double_vlan, ulvo_asq_cmd_details *details);
ZEL_API s32 ulvo_aq_get_switch_resource_alloc(hw_40g *hw, u8 *entries, void *buffer, u16 count,
                                              ulvo_asq_cmd_details *details);
ZEL_API s32 ulvo_aq_set_switch_config(hw_40g *hw, u16 flags, u16 valid_flags, u8 mode,
                                      ulvo_asq_cmd_details *details);
ZEL_API s32 ulvo_aq_rx_ctl_read_register(hw_40g *hw, u32 address, u32 *value, ulvo_asq_cmd_details *details);
ZEL_API s32 ulvo_aq_rx_ctl_write_register(hw_40g *hw, u32 address, u32 value, ulvo_asq_cmd_details *details);
ZEL_API s32 ulvo_aq_add_vsi(hw_40g *hw, ulvo_vsi_context *vsi, ulvo_asq_cmd_details *details);
ZEL_API s32 ulvo_aq_update_vsi_params(hw_40g *hw, ulvo_vsi_context *vsi, ulvo_asq_cmd_details *details);
ZEL_API s32 ulvo_aq_get_vsi_params(hw_40g *hw, ulvo_vsi_context *vsi, ulvo_asq_cmd_details *details);
ZEL_API s32 ulvo_aq_add_pvirt(hw_40g *hw, u16 flags, u16 mac_seid, u16 vsi_seid, u16 *pv_seid);
ZEL_API s32 ulvo_aq_add_veb(hw_40g *hw, u16 uplink_seid, u16 downlink_seid, u8 enabled_tc, bool default_port,
                            u16 *veb_seid, bool enable_stats, ulvo_asq_cmd_details *details);
ZEL_API s32 ulvo_aq_get_veb_parameters(hw_40g *hw, u16 veb_seid, u16 *switch_id, bool *floating,
                                       u16 *statistic_index, u16 *vebs_used, u16 *vebs_free,
                                       ulvo_asq_cmd_details *details);
ZEL_API s32 ulvo_aq_delete_element(hw_40g *hw, u16 seid, ulvo_asq_cmd_details *details);
ZEL_API u32 ulvo_read_rx_ctl(hw_40g *hw, u32 address);
/* The same with the read's status: through the firmware, else the register. */
ZEL_API s32 ulvo_read_rx_ctl_status(hw_40g *hw, u32 address, u32 *value);
/* ulvo_write_rx_ctl is declared in ulvo_common.h. */
ZEL_API s32 ulvo_validate_filter_settings(hw_40g *hw, const ulvo_filter_control_settings *settings);
ZEL_API s32 ulvo_set_filter_control(hw_40g *hw, const ulvo_filter_control_settings *settings);

/* Filter, promiscuous, tag, mirror and wake-on-LAN commands. */
ZEL_API s32 ulvo_aq_add_macvlan(hw_40g *hw, u16 seid, ulvo_aqc_add_macvlan_element_data *list, u16 count,
                                ulvo_asq_cmd_details *details);
ZEL_API s32 ulvo_aq_remove_macvlan(hw_40g *hw, u16 seid, ulvo_aqc_add_macvlan_element_data *list, u16 count,
                                   ulvo_asq_cmd_details *details);
ZEL_API s32 ulvo_aq_add_vlan(hw_40g *hw, u16 seid, ulvo_aqc_add_remove_vlan_element_data *list, u8 count,
                             ulvo_asq_cmd_details *details);
ZEL_API s32 ulvo_aq_remove_vlan(hw_40g *hw, u16 seid, ulvo_aqc_add_remove_vlan_element_data *list, u8 count,
                                ulvo_asq_cmd_details *details);
ZEL_API s32 ulvo_aq_set_vsi_unicast_promiscuous(hw_40g *hw, u16 seid, bool set, ulvo_asq_cmd_details *details,
                                                bool rx_only);
ZEL_API s32 ulvo_aq_set_vsi_multicast_promiscuous(hw_40g *hw, u16 seid, bool set, ulvo_asq_cmd_details *details);
ZEL_API s32 ulvo_aq_set_vsi_full_promiscuous(hw_40g *hw, u16 seid, bool set, ulvo_asq_cmd_details *details);
ZEL_API s32 ulvo_aq_set_vsi_broadcast(hw_40g *hw, u16 seid, bool set, ulvo_asq_cmd_details *details);
ZEL_API s32 ulvo_aq_set_vsi_vlan_promisc(hw_40g *hw, u16 seid, bool set, ulvo_asq_cmd_details *details);
ZEL_API s32 ulvo_aq_set_default_vsi(hw_40g *hw, u16 seid, ulvo_asq_cmd_details *details);
ZEL_API s32 ulvo_aq_clear_default_vsi(hw_40g *hw, u16 seid, ulvo_asq_cmd_details *details);
ZEL_API s32 ulvo_aq_set_vsi_uc_promisc_on_vlan(hw_40g *hw, u16 seid, bool set, u16 vlan,
                                               ulvo_asq_cmd_details *details);
ZEL_API s32 ulvo_aq_set_vsi_mc_promisc_on_vlan(hw_40g *hw, u16 seid, bool set, u16 vlan,
                                               ulvo_asq_cmd_details *details);
ZEL_API s32 ulvo_aq_set_vsi_bc_promisc_on_vlan(hw_40g *hw, u16 seid, bool set, u16 vlan,
                                               ulvo_asq_cmd_details *details);
ZEL_API s32 ulvo_aq_add_tag(hw_40g *hw, bool direct_to_queue, u16 vsi_seid, u16 tag, u16 queue, u16 *tags_used,
                            u16 *tags_free, ulvo_asq_cmd_details *details);
ZEL_API s32 ulvo_aq_remove_tag(hw_40g *hw, u16 vsi_seid, u16 tag, u16 *tags_used, u16 *tags_free,
                               ulvo_asq_cmd_details *details);
ZEL_API s32 ulvo_aq_add_mcast_etag(hw_40g *hw, u16 pv_seid, u16 etag, u8 count, u16 *list, u16 *tags_used,
                                   u16 *tags_free, ulvo_asq_cmd_details *details);
ZEL_API s32 ulvo_aq_remove_mcast_etag(hw_40g *hw, u16 pv_seid, u16 etag, u16 *tags_used, u16 *tags_free,
                                      ulvo_asq_cmd_details *details);
ZEL_API s32 ulvo_aq_update_tag(hw_40g *hw, u16 vsi_seid, u16 old_tag, u16 new_tag, u16 *tags_used, u16 *tags_free,
                               ulvo_asq_cmd_details *details);
ZEL_API s32 ulvo_aq_add_rem_control_packet_filter(hw_40g *hw, const u8 *mac, u16 ethertype, u16 flags,
                                                  u16 vsi_seid, u16 queue, bool is_add,
                                                  ulvo_control_filter_stats *stats, ulvo_asq_cmd_details *details);
ZEL_API void ulvo_fix_up_geneve_vni(void *filters, u8 count);
ZEL_API s32 ulvo_aq_add_cloud_filters(hw_40g *hw, u16 seid, void *filters, u8 count);
ZEL_API s32 ulvo_aq_add_cloud_filters_bb(hw_40g *hw, u16 seid, void *filters, u8 count);
ZEL_API s32 ulvo_aq_rem_cloud_filters(hw_40g *hw, u16 seid, void *filters, u8 count);
ZEL_API s32 ulvo_aq_rem_cloud_filters_bb(hw_40g *hw, u16 seid, void *filters, u8 count);
ZEL_API s32 ulvo_aq_clear_all_wol_filters(hw_40g *hw, ulvo_asq_cmd_details *details);
ZEL_API s32 ulvo_aq_replace_cloud_filters(hw_40g *hw, const u8 *record, u8 *buffer);
ZEL_API s32 ulvo_mirrorrule_op(hw_40g *hw, u16 opcode, u16 sw_seid, u16 rule_type, u16 id, u16 count, u16 *list,
                               ulvo_asq_cmd_details *details, u16 *rule_id, u16 *rules_used, u16 *rules_free);
ZEL_API s32 ulvo_aq_add_mirrorrule(hw_40g *hw, u16 sw_seid, u16 rule_type, u16 dest_vsi, u16 count, u16 *list,
                                   ulvo_asq_cmd_details *details, u16 *rule_id, u16 *rules_used, u16 *rules_free);
ZEL_API s32 ulvo_aq_delete_mirrorrule(hw_40g *hw, u16 sw_seid, u16 rule_type, u16 rule_id, u16 count, u16 *list,
                                      ulvo_asq_cmd_details *details, u16 *rules_used, u16 *rules_free);
ZEL_API s32 ulvo_aq_set_clear_wol_filter(hw_40g *hw, u8 index, void *filter, bool set_filter, bool no_tco,
                                         bool filter_valid, bool no_tco_valid, ulvo_asq_cmd_details *details);
ZEL_API s32 ulvo_aq_get_wake_event_reason(hw_40g *hw, u16 *reason, ulvo_asq_cmd_details *details);
ZEL_API s32 ulvo_aq_set_arp_proxy_config(hw_40g *hw, void *config, ulvo_asq_cmd_details *details);
ZEL_API s32 ulvo_aq_set_ns_proxy_table_entry(hw_40g *hw, void *entry, ulvo_asq_cmd_details *details);
ZEL_API void ulvo_add_filter_to_drop_tx_flow_control_frames(hw_40g *hw, u16 seid);

#endif
