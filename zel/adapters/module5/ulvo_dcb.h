/* The transmit scheduler and bandwidth commands, DCB, LLDP and DCBX, UDP
 * tunnel ports, the RSS key and lookup table through the firmware, and
 * messages to virtual functions. */
#ifndef ULVO_DCB_H
#define ULVO_DCB_H

#include "ulvo_hw.h"

/* Scheduler: queries 0x0408, 0x040A, 0x0418-0x041A; configurations 0x0406,
 * 0x0407, 0x0413-0x0417; any other opcode is refused before sending. */
ZEL_API s32 ulvo_aq_tx_sched_cmd(hw_40g *hw, u16 seid, void *buffer, u16 size, u16 opcode,
                                 ulvo_asq_cmd_details *details);
ZEL_API s32 ulvo_aq_config_vsi_ets_sla_bw_limit(hw_40g *hw, u16 seid, void *data, ulvo_asq_cmd_details *details);
ZEL_API s32 ulvo_aq_config_vsi_tc_bw(hw_40g *hw, u16 seid, void *data, ulvo_asq_cmd_details *details);
ZEL_API s32 ulvo_aq_query_vsi_bw_config(hw_40g *hw, u16 seid, void *data, ulvo_asq_cmd_details *details);
ZEL_API s32 ulvo_aq_query_vsi_ets_sla_config(hw_40g *hw, u16 seid, void *data, ulvo_asq_cmd_details *details);
ZEL_API s32 ulvo_aq_config_switch_comp_ets_bw_limit(hw_40g *hw, u16 seid, void *data,
                                                    ulvo_asq_cmd_details *details);
ZEL_API s32 ulvo_aq_query_switch_comp_ets_config(hw_40g *hw, u16 seid, void *data, ulvo_asq_cmd_details *details);
ZEL_API s32 ulvo_aq_query_port_ets_config(hw_40g *hw, u16 seid, void *data, ulvo_asq_cmd_details *details);
ZEL_API s32 ulvo_aq_query_switch_comp_bw_config(hw_40g *hw, u16 seid, void *data, ulvo_asq_cmd_details *details);
ZEL_API s32 ulvo_aq_config_vsi_bw_limit(hw_40g *hw, u16 seid, u16 credit, u8 max_credit,
                                        ulvo_asq_cmd_details *details);
ZEL_API s32 ulvo_aq_config_switch_comp_bw_limit(hw_40g *hw, u16 seid, u16 credit, u8 max_credit,
                                                ulvo_asq_cmd_details *details);
ZEL_API s32 ulvo_aq_resume_port_tx(hw_40g *hw, ulvo_asq_cmd_details *details);
#define ULVO_PARTITION_BW_SIZE 34u
ZEL_API s32 ulvo_aq_configure_partition_bw(hw_40g *hw, void *data, ulvo_asq_cmd_details *details);

/* DCB. */
ZEL_API s32 ulvo_aq_dcb_ignore_pfc(hw_40g *hw, u8 tc_map, bool request, u8 *tc_map_out,
                                   ulvo_asq_cmd_details *details);
ZEL_API s32 ulvo_aq_dcb_updated(hw_40g *hw, ulvo_asq_cmd_details *details);
ZEL_API s32 ulvo_aq_set_dcb_parameters(hw_40g *hw, bool enable, ulvo_asq_cmd_details *details);

/* LLDP and DCBX. */
ZEL_API s32 ulvo_aq_get_lldp_mib(hw_40g *hw, u8 bridge_type, u8 mib_type, void *buffer, u16 size, u16 *local_len,
                                 u16 *remote_len, ulvo_asq_cmd_details *details);
ZEL_API s32 ulvo_aq_cfg_lldp_mib_change_event(hw_40g *hw, bool enable_update, ulvo_asq_cmd_details *details);
ZEL_API s32 ulvo_aq_add_lldp_tlv(hw_40g *hw, u8 bridge_type, void *buffer, u16 size, u16 tlv_len, u16 *mib_len,
                                 ulvo_asq_cmd_details *details);
ZEL_API s32 ulvo_aq_update_lldp_tlv(hw_40g *hw, u8 bridge_type, void *buffer, u16 size, u16 old_len, u16 new_len,
                                    u16 offset, u16 *mib_len, ulvo_asq_cmd_details *details);
ZEL_API s32 ulvo_aq_delete_lldp_tlv(hw_40g *hw, u8 bridge_type, void *buffer, u16 size, u16 tlv_len, u16 *mib_len,
                                    ulvo_asq_cmd_details *details);
ZEL_API s32 ulvo_aq_stop_lldp(hw_40g *hw, bool shutdown_agent, bool persist, ulvo_asq_cmd_details *details);
ZEL_API s32 ulvo_aq_start_lldp(hw_40g *hw, bool persist, ulvo_asq_cmd_details *details);
ZEL_API s32 ulvo_aq_get_cee_dcb_config(hw_40g *hw, void *buffer, u16 size, ulvo_asq_cmd_details *details);
ZEL_API s32 ulvo_aq_set_lldp_mib(hw_40g *hw, u8 mib_type, void *buffer, u16 size, ulvo_asq_cmd_details *details);
ZEL_API s32 ulvo_aq_start_stop_dcbx(hw_40g *hw, bool start, ulvo_asq_cmd_details *details);
ZEL_API s32 ulvo_aq_restore_lldp(hw_40g *hw, u8 *setting, bool restore, ulvo_asq_cmd_details *details);

/* UDP tunnels. */
ZEL_API s32 ulvo_aq_add_udp_tunnel(hw_40g *hw, u16 udp_port, u8 protocol_index, u8 *filter_index,
                                   ulvo_asq_cmd_details *details);
ZEL_API s32 ulvo_aq_del_udp_tunnel(hw_40g *hw, u8 index, ulvo_asq_cmd_details *details);

/* RSS key (52 bytes) and lookup table per VSI. */
#define ULVO_RSS_KEY_SIZE 52u
ZEL_API s32 ulvo_aq_get_set_rss_key(hw_40g *hw, u16 vsi_id, void *key, bool set);
ZEL_API s32 ulvo_aq_set_rss_key(hw_40g *hw, u16 vsi_id, void *key);
ZEL_API s32 ulvo_aq_get_rss_key(hw_40g *hw, u16 vsi_id, void *key);
ZEL_API s32 ulvo_aq_get_set_rss_lut(hw_40g *hw, u16 vsi_id, bool pf_lut, u8 *table, u16 size, bool set);
ZEL_API s32 ulvo_aq_set_rss_lut(hw_40g *hw, u16 vsi_id, bool pf_lut, u8 *table, u16 size);
ZEL_API s32 ulvo_aq_get_rss_lut(hw_40g *hw, u16 vsi_id, bool pf_lut, u8 *table, u16 size);

/* A message to a virtual function. */
ZEL_API s32 ulvo_aq_send_msg_to_vf(hw_40g *hw, u16 vf_id, u32 v_opcode, u32 v_retval, u8 *message, u16 length,
                                   ulvo_asq_cmd_details *details);

#endif
