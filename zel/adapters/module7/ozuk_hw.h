/* The shared driver code's record of one 100-gigabit PCI function: the
 * control-queue descriptor and queue records, the capability records, the
 * port records, the switch, scheduler and classification-table fields the
 * hardware core creates and frees, and the shared-code statuses. */
#ifndef ZEL_MODULE7_OZUK_HW_H
#define ZEL_MODULE7_OZUK_HW_H

#include "ozuk_osdep.h"
#include "zel_types.h"
#include "ozuk_dcb_types.h"
#include "ozuk_link_types.h"

#define OZUK_SUCCESS 0
#define OZUK_ERR_PARAM (-1)
#define OZUK_ERR_NOT_IMPL (-2)
#define OZUK_ERR_NOT_READY (-3)
#define OZUK_ERR_BAD_PTR (-5)
#define OZUK_ERR_INVAL_SIZE (-6)
#define OZUK_ERR_DEVICE_NOT_SUPPORTED (-8)
#define OZUK_ERR_RESET_FAILED (-9)
#define OZUK_ERR_FW_API_VER (-10)
#define OZUK_ERR_NO_MEMORY (-11)
#define OZUK_ERR_CFG (-12)
#define OZUK_ERR_OUT_OF_RANGE (-13)
#define OZUK_ERR_ALREADY_EXISTS (-14)
#define OZUK_ERR_DOES_NOT_EXIST (-15)
#define OZUK_ERR_IN_USE (-16)
#define OZUK_ERR_MAX_LIMIT (-17)
#define OZUK_ERR_NVM (-50)
#define OZUK_ERR_NVM_CHECKSUM (-51)
#define OZUK_ERR_BUF_TOO_SHORT (-52)
#define OZUK_ERR_NVM_BLANK_MODE (-53)
#define OZUK_ERR_HW_TABLE (-19)
#define OZUK_ERR_AQ_ERROR (-100)
#define OZUK_ERR_AQ_TIMEOUT (-101)
#define OZUK_ERR_AQ_FULL (-102)
#define OZUK_ERR_AQ_NO_WORK (-103)
#define OZUK_ERR_AQ_EMPTY (-104)
#define OZUK_ERR_CSR (-120)

/* Firmware return codes the shared code looks at. */
#define OZUK_AQ_RC_ENOMEM 9u

/* Descriptor flags. */
#define OZUK_AQ_FLAG_DD 0x0001u
#define OZUK_AQ_FLAG_CMP 0x0002u
#define OZUK_AQ_FLAG_ERR 0x0004u
#define OZUK_AQ_FLAG_VFE 0x0008u
#define OZUK_AQ_FLAG_LB 0x0200u
#define OZUK_AQ_FLAG_RD 0x0400u
#define OZUK_AQ_FLAG_VFC 0x0800u
#define OZUK_AQ_FLAG_BUF 0x1000u
#define OZUK_AQ_FLAG_SI 0x2000u
#define OZUK_AQ_FLAG_EI 0x4000u
#define OZUK_AQ_FLAG_FE 0x8000u
#define OZUK_AQ_LARGE_BUF 512u

/* The control-queue descriptor: the same on every ring and on the register
 * window. Bytes 16-31 are the command-specific area. */
struct ozuk_aq_desc {
    u16 flags;
    u16 opcode;
    u16 datalen;
    u16 retval;
    u32 cookie_high;
    u32 cookie_low;
    u32 param0;
    u32 param1;
    u32 addr_high;
    u32 addr_low;
};
#ifdef __cplusplus
static_assert(sizeof(ozuk_aq_desc) == 32, "the control-queue descriptor is 32 bytes");
#endif

/* Byte access to the command-specific area (offsets from the descriptor's start). */
static inline u8 *ozuk_desc_bytes(ozuk_aq_desc *desc)
{
    return (u8 *)desc;
}
static inline u16 ozuk_desc_get16(const ozuk_aq_desc *desc, unsigned at)
{
    const u8 *b = (const u8 *)desc;
    return (u16)(b[at] | b[at + 1] << 8);
}
static inline u32 ozuk_desc_get32(const ozuk_aq_desc *desc, unsigned at)
{
    const u8 *b = (const u8 *)desc;
    return (u32)b[at] | (u32)b[at + 1] << 8 | (u32)b[at + 2] << 16 | (u32)b[at + 3] << 24;
}
static inline void ozuk_desc_put16(ozuk_aq_desc *desc, unsigned at, u16 value)
{
    u8 *b = (u8 *)desc;
    b[at] = (u8)value;
    b[at + 1] = (u8)(value >> 8);
}
static inline void ozuk_desc_put32(ozuk_aq_desc *desc, unsigned at, u32 value)
{
    u8 *b = (u8 *)desc;
    for (unsigned i = 0; i < 4; i++)
        b[at + i] = (u8)(value >> (8 * i));
}

/* Command details a caller may pass with a command; the engine honours only
 * the write-back copy. */
struct ozuk_send_details {
    u8 async;
    u8 postpone;
    u8 is_vf;
    ozuk_aq_desc *writeback_copy;
};

/* One ring of a control queue. */
struct ozuk_cq_ring {
    ozuk_dma_block *slot_bufs;
    ozuk_dma_block ring_mem;
    ozuk_send_details *slot_details;
    u16 count;
    u16 fill_idx;
    u16 clean_idx;
    u32 head;
    u32 tail;
    u32 len;
    u32 bah;
    u32 bal;
    u32 len_mask;
    u32 len_ena_mask;
    u32 head_mask;
};

struct ozuk_cq_record {
    u32 q_kind;
    u32 rq_last_retval;
    ozuk_cq_ring rq;
    ozuk_cq_ring sq;
    u32 sq_poll_limit;
    u16 rq_slots;
    u16 sq_slots;
    u16 rq_slot_size;
    u16 sq_slot_size;
    u32 sq_last_retval;
    ozuk_lock sq_guard;
    ozuk_lock rq_guard;
};

/* What a receive returns. */
struct ozuk_received_event {
    ozuk_aq_desc desc;
    u16 copied_len;
    u16 buf_len;
    u8 *copy_buf;
};

/* Indexes of the seven queue records of the hardware record. */
#define OZUK_CQ_ADMIN 0
#define OZUK_CQ_SIDEBAND 1
#define OZUK_CQ_MAILBOX 2
#define OZUK_CQ_TYPE6 3
#define OZUK_CQ_TYPE7 4
#define OZUK_CQ_TYPE8 5
#define OZUK_CQ_TYPE9 6
#define OZUK_CONTROL_QUEUES 7

/* Capability records. */
struct ozuk_common_caps {
    u64 wr_csr_prot;
    u32 switching_mode;
    u32 mgmt_mode;
    u32 mgmt_protocols_mctp;
    u32 os2bmc;
    u32 valid_functions;
    u32 active_tc_bitmap;
    u32 maxtc;
    u32 rss_table_size;
    u32 rss_table_entry_width;
    u32 num_rxq;
    u32 rxq_first_id;
    u32 num_txq;
    u32 txq_first_id;
    u32 num_msix_vectors;
    u32 msix_vector_first_id;
    u32 max_mtu;
    u32 num_wol_proxy_fltr;
    u32 wol_proxy_vsi_seid;
    u32 led_pin_num;
    u32 sdp_pin_num;
    u8 led[12];
    u8 sdp[8];
    u8 evb_802_1_qbg;
    u8 evb_802_1_qbh;
    u8 dcb;
    u8 iscsi;
    u8 ieee_1588;
    u8 mgmt_cem;
    u8 ext_phy; /* an external PHY sits behind the port */
    u8 wol_flag0, wol_flag1, wol_flag2;
    u8 inline_ipsec;
    u8 cap128_bit0, cap128_bit1, cap128_bit3;
    u8 nvm_pending;
    u8 orom_pending;
    u8 netlist_pending;
    u8 fw_lockdown_support;
    u8 fw_lockdown_status;
};

struct ozuk_ts_caps {
    u32 ts_word0, ts_word1, ts_word2, ts_word3;
    u8 ts_flag0, ts_flag1, ts_flag2, ts_flag3, ts_flag4;
};

struct ozuk_hw_dev_caps {
    ozuk_common_caps common_cap;
    u32 num_vsi_allocd_to_host;
    ozuk_ts_caps ts;
    u32 function_count;
};

struct ozuk_hw_func_caps {
    ozuk_common_caps common_cap;
    u32 guar_num_vsi;
    ozuk_ts_caps ts;
};

/* Bandwidth saved for replay: bw_kinds bit 0 priority, 1 CIR, 2 CIR weight,
 * 3 EIR, 4 EIR weight, 5 shared. */
struct ozuk_bw_saved {
    u32 bw_kinds;
    u8 generic;
    u32 cir;
    u16 cir_weight;
    u32 eir;
    u16 eir_weight;
    u32 srl;
};

/* One port of the function (or of the device in multi-port mode). */
#define OZUK_MAX_PORTS 21
#define OZUK_PORT_FLAG_VF 0x10u
#define OZUK_PORT_FLAG_PHYSICAL 0x20u
struct port_info_100g {
    struct hw_100g *hw;
    u8 port_ready;
    u8 lport;
    u8 mac_addr[6];
    u8 perm_addr[6];
    u16 sw_id;
    u16 pf_vf_number;
    u16 default_tx_rule;
    u16 default_tx_vsi;
    u16 default_rx_rule;
    u16 default_rx_vsi;
    u16 default_port_rule;
    u16 default_port_vsi;
    u8 flags;
    u8 physical_lport;
    struct ozuk_sched_node *root; /* the scheduler tree (built with transmit and receive) */
    u32 last_teid;
    ozuk_lock tree_lock;
    struct ozuk_sched_node *layer_chains[8][9]; /* first node of each TC on each layer */
    ozuk_list rl_profiles[9];
    ozuk_bw_saved tc_bw_saved[8];
    ozuk_port_dcb dcb;
    u32 media_type; /* the shared code's media type of the port */
    ozuk_port_link phy; /* link status, flow control and PHY configuration */
};

/* VSI contexts behind the software handles 0 to 767. */
#define OZUK_MAX_VSI 768
#define OZUK_MAX_TRAFFIC_CLASS 8
#define OZUK_VSI_INFO_SIZE 128
struct ozuk_vsi_ctx {
    u16 vsi_num;
    u16 vsis_in_use;
    u16 vsis_free;
    u16 flags;
    u8 info[OZUK_VSI_INFO_SIZE]; /* the properties block, sent and read as is */
    struct ozuk_sched_node *vsi_node[OZUK_MAX_TRAFFIC_CLASS]; /* the VSI's scheduler node per TC */
    struct ozuk_sched_node *agg_node[OZUK_MAX_TRAFFIC_CLASS];
    u16 lanq_limit[OZUK_MAX_TRAFFIC_CLASS]; /* largest LAN queue count configured per TC */
    ozuk_bw_saved bw_saved[OZUK_MAX_TRAFFIC_CLASS];
    u8 from_pool;                /* 1: the firmware picks the VSI number */
    u16 lanq_count[OZUK_MAX_TRAFFIC_CLASS];
    void *lan_q_ctx[OZUK_MAX_TRAFFIC_CLASS]; /* per TC, lanq_count queue contexts (ozuk_q_ctx) */
};

/* The switch's bookkeeping: the VSI-list maps and the 64 recipes. */
#define OZUK_MAX_RECIPES 64
#define OZUK_MAX_CHAIN_WORDS 20
struct ozuk_fv_word {
    u8 prot_id;
    u16 off;
};
/* The words a rule or recipe extracts. */
struct ozuk_lookup_words {
    u8 word_count;
    u16 field_mask[OZUK_MAX_CHAIN_WORDS];
    ozuk_fv_word fv_word_list[OZUK_MAX_CHAIN_WORDS];
    u32 done;
};
struct ozuk_recipe_record {
    u8 root_recipe;
    u8 is_advanced;
    ozuk_list filt_rules;
    ozuk_list filt_replay_rules;
    ozuk_list rg_list;
    ozuk_lock filt_rule_lock;
    void *root_buf; /* the chain's elements as read from the firmware */
    /* A recipe as the firmware holds it, once read or created. */
    u8 root_flag;
    u8 created;
    u8 ext_count;
    ozuk_fv_word ext_word_list[OZUK_MAX_CHAIN_WORDS];
    u16 word_masks[OZUK_MAX_CHAIN_WORDS];
    u8 multi_recipe;
    u8 chain_index; /* result index, 0xFF for none */
    u8 grp_total;
    u64 recipe_bits;
    u64 result_slots;
    u8 priority;
    ozuk_lookup_words lookup_word_set;
};
#define OZUK_MAX_SW_PROFILES 256
struct ozuk_switch_state {
    ozuk_list vsi_list_map_head;
    ozuk_recipe_record *recipe_list;
    u64 free_word_sets[OZUK_MAX_SW_PROFILES]; /* per switch profile: its free field-vector words */
    u8 free_words_ready;
    /* The firmware's recipe sets of the switch profiles and, per recipe, its
     * profiles; kept per adapter, read at the first recipe search. */
    u64 profile_to_recipe[OZUK_MAX_SW_PROFILES];
    u8 recipe_to_profile[OZUK_MAX_RECIPES][OZUK_MAX_SW_PROFILES / 8];
};

/* One block of the classification tables (sizes per block in a table). */
#define OZUK_BLOCKS 5
struct ozuk_block_tables {
    void *ptg_slots;
    void *ptype_slots;
    u8 *xlt1;
    u32 xlt1_sid;
    u16 xlt1_count;
    void *vsig_slots;
    void *vsi_slots;
    u16 *xlt2;
    u32 xlt2_sid;
    u16 xlt2_count;
    u32 tcam_sid;
    u16 tcam_count;
    u16 max_prof_id;
    u8 *tcam;
    u8 cdid_bits;
    u8 *redir;
    u32 redir_sid;
    u16 redir_count;
    u32 es_sid;
    u16 es_count;
    u16 es_fvw;
    u16 *es_refs;
    ozuk_list hw_profiles;
    u32 *es;
    ozuk_lock prof_map_lock;
    u8 *es_dirty;
    u8 reverse;
    ozuk_list flow_profiles;
    ozuk_lock flow_profile_lock;
    u8 overwrite;
    u8 is_list_init;
};

/* The NVM information block. The size is held in 32 bits so that every
 * size code of the flash status register has its true value. */
struct ozuk_nvm_info {
    u32 eetrack;
    u32 oem_ver;
    u32 sr_words;
    u16 nvm_ver;
    u8 blank_nvm_mode;
};

/* The function's UDP tunnel ports: boost TCAM entries of the adopted package
 * named by labels, and the port programmed into each. */
#define OZUK_MAX_TUNNELS 16
struct ozuk_tunnel_slot {
    u32 type;
    u16 boost_addr;
    u16 port;
    u8 *boost_entry; /* into the package copy; none when not found */
    u8 valid;
    u8 in_use;
    u8 marked;
};
struct ozuk_tunnel_table {
    ozuk_tunnel_slot tbl[OZUK_MAX_TUNNELS];
    u16 count;
};

struct hw_100g {
    void *adapter; /* the access layer's handle */
    port_info_100g *port_info;
    u64 debug_mask;
    u32 mac_type; /* shared-code MAC type 0 to 3 */
    u16 fw_vsi_num;
    u16 vendor_id;
    u16 device_id;
    u16 subsystem_vendor_id;
    u16 subsystem_device_id;
    u8 revision_id;
    u8 is_fpga; /* an FPGA model of the device */
    u16 bus_device;
    u8 bus_func;
    u8 pf_index;
    u16 burst_size;
    u16 phys_layer_count;
    u8 flat_layers;
    u8 cgd_limit;
    u16 fanout[9]; /* children a node of each layer may take */
    u8 sw_entry_point_layer;
    u8 veb_mode;
    ozuk_hw_dev_caps dev_caps;
    ozuk_hw_func_caps func_caps;
    ozuk_switch_state *switch_state;
    ozuk_cq_record cq[OZUK_CONTROL_QUEUES];
    u8 txrx_enabled;
    u8 api_line, api_major, api_minor, api_patch_no;
    u16 fw_line, fw_major, fw_minor, fw_patch_no;
    u32 fw_build_no;
    u8 num_ports;
    u8 num_lports;
    u32 ena_lports;
    u8 tools_q_mode;
    u8 multi_port_mode;
    u8 skip_shutdown;
    u8 skip_reset;
    u8 shared_unicast; /* unicast MAC rules may be shared by VSIs (nothing sets it) */
    u16 tools_q_last_error;
    /* Owned by the Parts that use them. */
    ozuk_nvm_info nvm;
    ozuk_vsi_ctx *vsi_ctx[OZUK_MAX_VSI];
    ozuk_list agg_list;
    void *layer_props;
    u8 layer_count;
    ozuk_block_tables blk[OZUK_BLOCKS];
    ozuk_list rss_configs;
    ozuk_lock rss_lock;
    u8 *pkg_image;
    u32 pkg_image_size;
    void *seg;
    ozuk_tunnel_table tunnels;
    /* The adopted package's metadata and ozuk segment, the last download
     * step's firmware return code (13: loaded already), and the package the
     * firmware reports active. */
    u8 meta_version[4];
    char meta_name[32];
    u8 seg_version[4];
    char seg_name[32];
    u32 download_status;
    u8 loaded_version[4];
    char loaded_name[32];
    u8 loaded_from_nvm;
    u32 psm_clk_freq; /* Hz, from the clock-select bits at initialisation */
};

s32 ozuk_set_mac_type(hw_100g *hw);

#endif
