/* The transmit scheduler's software mirror of a port's tree: the element
 * record the firmware's scheduling-element commands carry, the node record,
 * layer roles, and the operations that build, change, check and clear it. */
#ifndef ZKT_ZEL_ADAPTERS_MODULE7_OZUK_SCHED_H
#define ZKT_ZEL_ADAPTERS_MODULE7_OZUK_SCHED_H

#include <stddef.h>

#include "ozuk_hw.h"

#define OZUK_SCHED_LAYERS 9u
#define OZUK_SCHED_TCS 8u
#define OZUK_SCHED_DBG 0x4000u

/* Element types. */
#define OZUK_ELEM_UNDEFINED 0u
#define OZUK_ELEM_ROOT_PORT 1u
#define OZUK_ELEM_TC 2u
#define OZUK_ELEM_SE_GENERIC 3u
#define OZUK_ELEM_ENTRY_POINT 4u
#define OZUK_ELEM_LEAF 5u
#define OZUK_ELEM_SE_PADDED 6u

#define OZUK_AQC_GET_DFLT_TOPO 0x0400u
#define OZUK_AQC_ADD_SCHED_ELEMS 0x0401u
#define OZUK_AQC_CFG_SCHED_ELEMS 0x0403u
#define OZUK_AQC_QUERY_SCHED_ELEMS 0x0404u
#define OZUK_AQC_MOVE_SCHED_ELEMS 0x0408u
#define OZUK_AQC_SUSPEND_SCHED_ELEMS 0x0409u
#define OZUK_AQC_RESUME_SCHED_ELEMS 0x040Au
#define OZUK_AQC_DELETE_SCHED_ELEMS 0x040Fu
#define OZUK_AQC_ADD_RL_PROFILES 0x0410u
#define OZUK_AQC_QUERY_RL_PROFILES 0x0411u
#define OZUK_AQC_REMOVE_RL_PROFILES 0x0415u
#define OZUK_AQC_QUERY_SCHED_RES 0x0412u
#define OZUK_AQC_QUERY_NODE_TO_ROOT 0x0413u
#define OZUK_AQC_CFG_L2_NODE_CGD 0x0414u
#define OZUK_AQC_GET_L2_NODE_PHYS_ID 0x0416u

#define OZUK_DFLT_TOPO_BYTES 4096u
#define OZUK_DFLT_BRANCH_BYTES 224u

struct ozuk_sched_element {
    u32 parent_teid;
    u32 node_teid;
    u8 elem_type;
    u8 valid_sections;
    u8 generic;
    u8 flags;
    u16 cir_id;
    u16 cir_weight;
    u16 eir_id;
    u16 eir_weight;
    u16 srl_id;
    u16 reserved;
};
static_assert(sizeof(ozuk_sched_element) == 24, "a scheduling element is 24 bytes");

struct ozuk_sched_node {
    ozuk_sched_node *parent;
    ozuk_sched_node *sibling;
    ozuk_sched_node **children;
    ozuk_sched_element info;
    u32 agg_number;
    u16 vsi_handle;
    u8 in_use;
    u8 layer;
    u8 num_children;
    u8 tc_num;
    u8 owner;
};

/* A LAN transmit queue of a VSI in one TC. */
struct ozuk_q_ctx {
    u16 queue_handle;
    u32 q_teid;
    ozuk_bw_saved bw_saved;
};

/* Layer roles of a tree of layer_count layers. */
u8 ozuk_sched_agg_layer(const hw_100g *hw);
u8 ozuk_sched_vsi_layer(const hw_100g *hw);
u8 ozuk_sched_qgrp_layer(const hw_100g *hw);

s32 ozuk_aqc_send_sched_elem_cmd(hw_100g *hw, u16 opcode, u16 count, void *buf, u16 buf_size, u16 *processed,
                                 ozuk_send_details *details);
/* The element and profile commands by name: count groups (or profiles) in
 * the buffer; done gets the number the firmware carried out. */
s32 ozuk_aq_add_sched_elems(hw_100g *hw, u16 count, void *buf, u16 buf_size, u16 *done, ozuk_send_details *details);
s32 ozuk_aq_cfg_sched_elems(hw_100g *hw, u16 count, void *buf, u16 buf_size, u16 *done, ozuk_send_details *details);
s32 ozuk_aq_move_sched_elems(hw_100g *hw, u16 count, void *buf, u16 buf_size, u16 *done, ozuk_send_details *details);
s32 ozuk_aq_suspend_sched_elems(hw_100g *hw, u16 count, void *buf, u16 buf_size, u16 *done,
                                ozuk_send_details *details);
s32 ozuk_aq_resume_sched_elems(hw_100g *hw, u16 count, void *buf, u16 buf_size, u16 *done,
                               ozuk_send_details *details);
s32 ozuk_aq_delete_sched_elems(hw_100g *hw, u16 count, void *buf, u16 buf_size, u16 *done,
                               ozuk_send_details *details);
s32 ozuk_aq_add_rl_profile(hw_100g *hw, u16 count, void *buf, u16 buf_size, u16 *done, ozuk_send_details *details);
s32 ozuk_aq_remove_rl_profile(hw_100g *hw, u16 count, void *buf, u16 buf_size, u16 *done,
                              ozuk_send_details *details);
s32 ozuk_aq_query_sched_res(hw_100g *hw, u16 buf_size, void *buf, ozuk_send_details *details);
/* A root for the port's tree: a node with room for the children its layer
 * allows, holding the element. */
s32 ozuk_sched_add_root_node(port_info_100g *pi, const ozuk_sched_element *info);
s32 ozuk_aq_get_dflt_topo(hw_100g *hw, u8 lport, void *buf, u16 buf_size, u8 *num_branches,
                          ozuk_send_details *details);
s32 ozuk_aq_query_sched_elems(hw_100g *hw, u16 count, ozuk_sched_element *buf, u16 buf_size, u16 *returned,
                              ozuk_send_details *details);
s32 ozuk_aq_query_node_to_root(hw_100g *hw, u32 teid, void *buf, u16 buf_size, ozuk_send_details *details);
s32 ozuk_aq_cfg_l2_node_cgd(hw_100g *hw, u16 count, void *buf, u16 buf_size, ozuk_send_details *details);
s32 ozuk_aq_get_l2_node_phys_id(hw_100g *hw, u16 count, void *buf, u16 buf_size, ozuk_send_details *details);
s32 ozuk_sched_query_elem(hw_100g *hw, u32 node_teid, ozuk_sched_element *buf);

s32 ozuk_sched_query_res_alloc(hw_100g *hw);
void ozuk_sched_clear_port(port_info_100g *pi);
ozuk_sched_node *ozuk_sched_find_node_by_teid(ozuk_sched_node *start, u32 teid);
ozuk_sched_node *ozuk_sched_get_node(port_info_100g *pi, u32 teid);
ozuk_sched_node *ozuk_sched_get_tc_node(port_info_100g *pi, u8 tc);
s32 ozuk_sched_add_node(port_info_100g *pi, u8 layer, const ozuk_sched_element *element);
s32 ozuk_sched_add_nodes_to_layer(port_info_100g *pi, ozuk_sched_node *tc_node, ozuk_sched_node *parent, u8 layer,
                                  u16 count, u32 *first_teid, u16 *added);
void ozuk_free_sched_node(port_info_100g *pi, ozuk_sched_node *node);
/* Whether removing the node deletes its element in the firmware (not the
 * root port, a TC, a leaf or a node above the software entry layer). */
bool ozuk_sched_deletes_element(const hw_100g *hw, const ozuk_sched_node *node);
/* Takes a node without children out of the mirror and frees it. */
void ozuk_sched_drop_node(port_info_100g *pi, ozuk_sched_node *node);
/* Removes a node and its subtree, children first, leaving in the mirror
 * every element the firmware kept (and the nodes above it); the first
 * failure is the answer. */
s32 ozuk_sched_remove_node(port_info_100g *pi, ozuk_sched_node *node);
/* Removes what software added under each TC node of the port, as
 * ozuk_sched_remove_node does; the first failure is the answer. */
s32 ozuk_sched_remove_sw_nodes(port_info_100g *pi);
/* Takes the node out of its parent's children; later children move down. */
void ozuk_sched_unlink_child(ozuk_sched_node *node);
bool ozuk_sched_has_room(const hw_100g *hw, const ozuk_sched_node *node);
/* Whether a node of the TC's chain on the layer has room for a child. */
bool ozuk_sched_layer_has_room(port_info_100g *pi, u8 tc, u8 layer);
s32 ozuk_sched_remove_elems(hw_100g *hw, ozuk_sched_node *parent, u32 teid);
s32 ozuk_sched_suspend_resume_elems(hw_100g *hw, u32 teid, bool suspend);
s32 ozuk_sched_update_elem(hw_100g *hw, ozuk_sched_node *node, ozuk_sched_element *element);
bool ozuk_sched_is_tree_balanced(hw_100g *hw, ozuk_sched_node *node);

/* Limit kinds, profile type codes and the saved-bandwidth bits. */
#define OZUK_MIN_BW 1u
#define OZUK_MAX_BW 2u
#define OZUK_SHARED_BW 3u
#define OZUK_BW_DEFAULT 0xFFFFFFFFu
#define OZUK_BW_KIND_PRIO 0x01u
#define OZUK_BW_KIND_CIR 0x02u
#define OZUK_BW_KIND_CIR_WT 0x04u
#define OZUK_BW_KIND_EIR 0x08u
#define OZUK_BW_KIND_EIR_WT 0x10u
#define OZUK_BW_KIND_SHARED 0x20u
#define OZUK_SCHED_CLOCK_HZ 446000000ull

/* A rate-limit profile as the firmware's profile commands carry it. */
struct ozuk_rl_profile {
    u8 level;
    u8 flags;
    u16 profile_id;
    u16 max_burst_size;
    u16 rl_multiply;
    u16 wake_up_calc;
    u16 rl_encode;
};
static_assert(sizeof(ozuk_rl_profile) == 12, "a rate-limit profile is 12 bytes");

struct ozuk_rl_profile_entry {
    ozuk_rl_profile profile;
    ozuk_list list_entry;
    u32 bw;
    u16 prof_refs;
};

/* The profile entry of a layer list's link. */
inline ozuk_rl_profile_entry *ozuk_rl_entry_of(ozuk_list *link)
{
    return reinterpret_cast<ozuk_rl_profile_entry *>(reinterpret_cast<u8 *>(link) -
                                                     offsetof(ozuk_rl_profile_entry, list_entry));
}

/* The encoding of a rate in Kbps: false outside 500 to 100,000,000. */
bool ozuk_sched_encode_rate(u32 bw, u16 *rl_encode, u16 *rl_multiply, u16 *wake_up);
u8 ozuk_sched_get_rl_prof_layer(port_info_100g *pi, u8 kind, u8 layer);
s32 ozuk_sched_cfg_node_bw_lmt(hw_100g *hw, ozuk_sched_node *node, u8 kind, u16 profile_id);
s32 ozuk_sched_cfg_node_bw_alloc(hw_100g *hw, ozuk_sched_node *node, u8 kind, u8 weight);
s32 ozuk_sched_set_node_bw_lmt(port_info_100g *pi, ozuk_sched_node *node, u8 kind, u32 bw);
s32 ozuk_sched_set_node_bw_dflt(port_info_100g *pi, ozuk_sched_node *node, u8 kind, u8 layer);
s32 ozuk_sched_rm_rl_profile(port_info_100g *pi, u8 layer, u8 type_code, u16 profile_id);
s32 ozuk_sched_del_rl_profile(hw_100g *hw, ozuk_rl_profile_entry *entry);
void ozuk_sched_rm_unused_rl_prof(port_info_100g *pi);
void ozuk_set_clear_cir_bw(ozuk_bw_saved *saved, u32 bw);
void ozuk_set_clear_eir_bw(ozuk_bw_saved *saved, u32 bw);
void ozuk_set_clear_shared_bw(ozuk_bw_saved *saved, u32 bw);
void ozuk_set_clear_cir_bw_alloc(ozuk_bw_saved *saved, u16 weight);
void ozuk_set_clear_eir_bw_alloc(ozuk_bw_saved *saved, u16 weight);
s32 ozuk_cfg_tc_node_bw_lmt(port_info_100g *pi, u8 tc, u8 kind, u32 bw);
s32 ozuk_cfg_tc_node_bw_dflt_lmt(port_info_100g *pi, u8 tc, u8 kind);
s32 ozuk_cfg_tc_node_bw_alloc(port_info_100g *pi, u8 tc, u8 kind, u8 weight);
/* Object kinds of the per-TC limit. */
#define OZUK_AGG_TYPE_AGG 2u
#define OZUK_AGG_TYPE_VSI 3u
#define OZUK_AGG_TYPE_QG 4u
#define OZUK_AGG_TYPE_Q 5u
s32 ozuk_sched_set_node_bw_lmt_per_tc(port_info_100g *pi, u32 id, u8 agg_type, u8 tc, u8 kind, u32 bw);
/* Saves a limit of a kind (CIR, EIR, shared) into a record; -1 for another. */
s32 ozuk_sched_save_bw(ozuk_bw_saved *saved, u8 kind, u32 bw);
/* Saves a CIR or EIR weight into a record; -1 for another kind. */
s32 ozuk_sched_save_bw_alloc(ozuk_bw_saved *saved, u8 kind, u8 weight);
/* A shared limit over one node per TC: every node's layer checked first,
 * then the limit set on each and saved in saved[tc]. */
s32 ozuk_sched_set_shared_lmt_over(port_info_100g *pi, ozuk_sched_node *(*node_of)(port_info_100g *, u8, void *),
                                   void *context, ozuk_bw_saved *saved, u32 bw);
s32 ozuk_cfg_vsi_bw_lmt_per_tc(port_info_100g *pi, u16 vsi_handle, u8 tc, u8 kind, u32 bw);
s32 ozuk_cfg_vsi_bw_dflt_lmt_per_tc(port_info_100g *pi, u16 vsi_handle, u8 tc, u8 kind);
s32 ozuk_cfg_vsi_bw_shared_lmt(port_info_100g *pi, u16 vsi_handle, u32 bw);
s32 ozuk_cfg_vsi_bw_no_shared_lmt(port_info_100g *pi, u16 vsi_handle);
s32 ozuk_cfg_q_bw_lmt(port_info_100g *pi, u16 vsi_handle, u8 tc, u16 q_handle, u8 kind, u32 bw);
s32 ozuk_cfg_q_bw_dflt_lmt(port_info_100g *pi, u16 vsi_handle, u8 tc, u16 q_handle, u8 kind);
s32 ozuk_cfg_vsi_bw_alloc(port_info_100g *pi, u16 vsi_handle, u8 ena_tcmap, u8 kind, const u8 *bw_alloc);

/* VSIs and their queues in the tree. */
s32 ozuk_sched_cfg_vsi(port_info_100g *pi, u16 vsi_handle, u8 tc, u16 maxqs, u8 owner, bool enable);
s32 ozuk_rm_vsi_lan_cfg(port_info_100g *pi, u16 vsi_handle);
ozuk_sched_node *ozuk_sched_get_free_qparent(port_info_100g *pi, u16 vsi_handle, u8 tc, u8 owner);
ozuk_sched_node *ozuk_sched_get_vsi_node(port_info_100g *pi, ozuk_sched_node *tc_node, u16 vsi_handle);
bool ozuk_sched_find_node_in_subtree(hw_100g *hw, ozuk_sched_node *base, ozuk_sched_node *node);
bool ozuk_sched_is_leaf_node_present(ozuk_sched_node *node);
/* Creates needed[i] nodes on each layer from `from` to `to`, each layer's
 * parent the first node created on the layer above (or its first child);
 * *last is the final parent. */
s32 ozuk_sched_create_down(port_info_100g *pi, ozuk_sched_node *tc_node, ozuk_sched_node *parent, u8 from, u8 to,
                           const u16 *needed, ozuk_sched_node **last);
s32 ozuk_sched_cfg_sibl_node_prio(port_info_100g *pi, ozuk_sched_node *node, u8 priority);
s32 ozuk_cfg_vsi_q_priority(port_info_100g *pi, u16 num_qs, const u32 *q_ids, const u8 *q_prio);


/* Aggregators: records with their VSI members, nodes per TC and VSI moves. */
struct ozuk_agg_record {
    ozuk_list members;
    ozuk_list list_entry;
    u32 tc_bitmap;
    u32 agg_number;
    u32 agg_kind;
    ozuk_bw_saved bw_saved[OZUK_SCHED_TCS];
    u32 replay_tcs;
};
struct ozuk_agg_member {
    ozuk_list list_entry;
    u32 tc_bitmap;
    u16 vsi_handle;
    u32 replay_tcs;
};
ozuk_agg_record *ozuk_find_agg_record(hw_100g *hw, u32 agg_id);
ozuk_agg_member *ozuk_find_agg_member(ozuk_agg_record *agg, u16 vsi_handle);
ozuk_sched_node *ozuk_sched_get_agg_node(port_info_100g *pi, ozuk_sched_node *tc_node, u32 agg_id);
s32 ozuk_cfg_agg(port_info_100g *pi, u32 agg_id, u32 kind, u8 tc_bitmap);
s32 ozuk_sched_cfg_agg(port_info_100g *pi, u32 agg_id, u32 kind, u32 tc_bitmap);
s32 ozuk_rm_agg_cfg(port_info_100g *pi, u32 agg_id);
s32 ozuk_rm_agg_cfg_tc(port_info_100g *pi, ozuk_agg_record *agg, u8 tc, bool rm_vsi_info);
void ozuk_sched_clear_agg(hw_100g *hw);
s32 ozuk_move_vsi_to_agg(port_info_100g *pi, u32 agg_id, u16 vsi_handle, u8 tc_bitmap);
s32 ozuk_sched_assoc_vsi_to_agg(port_info_100g *pi, u32 agg_id, u16 vsi_handle, u32 tc_bitmap);
s32 ozuk_sched_move_vsi_to_agg(port_info_100g *pi, u16 vsi_handle, u32 agg_id, u8 tc);
ozuk_sched_node *ozuk_sched_get_free_vsi_parent(hw_100g *hw, ozuk_sched_node *node, u16 *num_nodes);
bool ozuk_sched_is_agg_inuse(port_info_100g *pi, ozuk_sched_node *node);
void ozuk_sched_rm_agg_vsi_info(port_info_100g *pi, u16 vsi_handle);
s32 ozuk_cfg_agg_bw_lmt_per_tc(port_info_100g *pi, u32 agg_id, u8 tc, u8 kind, u32 bw);
s32 ozuk_cfg_agg_bw_dflt_lmt_per_tc(port_info_100g *pi, u32 agg_id, u8 tc, u8 kind);
s32 ozuk_cfg_agg_bw_shared_lmt(port_info_100g *pi, u32 agg_id, u32 bw);
s32 ozuk_cfg_agg_bw_no_shared_lmt(port_info_100g *pi, u32 agg_id);
/* Returns the CIR, EIR and shared limits of the aggregator nodes the VSI was
 * moved under to their defaults, TC by TC; the first failure returns. */
s32 ozuk_sched_set_agg_bw_dflt_lmt(port_info_100g *pi, u16 vsi_handle);
s32 ozuk_cfg_agg_bw_alloc(port_info_100g *pi, u32 agg_id, u8 ena_tcmap, u8 kind, const u8 *bw_alloc);
s32 ozuk_cfg_agg_vsi_priority_per_tc(port_info_100g *pi, u32 agg_id, u16 num_vsis, const u16 *vsi_handles,
                                     const u8 *priorities, u8 tc);

/* Replay of aggregators and saved bandwidth after the firmware forgot them. */
void ozuk_sched_get_ena_tc_bitmap(port_info_100g *pi, u32 tc_bitmap, u32 *ena_tc_bitmap);
s32 ozuk_sched_replay_node_bw(hw_100g *hw, ozuk_sched_node *node, const ozuk_bw_saved *saved);
s32 ozuk_sched_replay_q_bw(port_info_100g *pi, ozuk_q_ctx *q_ctx);
s32 ozuk_sched_replay_tc_node_bw(port_info_100g *pi);
s32 ozuk_sched_replay_agg_bw(hw_100g *hw, ozuk_agg_record *agg);
void ozuk_sched_replay_agg(hw_100g *hw);
void ozuk_sched_replay_agg_vsi_preinit(hw_100g *hw);
s32 ozuk_replay_vsi_agg(hw_100g *hw, u16 vsi_handle);

/* Debug dumps of a port's tree and of the firmware's default topology. */
void ozuk_sched_print_tree(hw_100g *hw, ozuk_sched_node *node);
s32 ozuk_dump_port_info(port_info_100g *pi);
s32 ozuk_dump_port_topo(port_info_100g *pi);
s32 ozuk_dump_port_dflt_topo(port_info_100g *pi);

#endif
