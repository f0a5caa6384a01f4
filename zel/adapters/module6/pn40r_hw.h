/* The switch host interface shared code: the hardware record `hw_switch_host`,
 * its operation tables, the statistics block, the mailbox record, the TLV
 * message tables and the PF's record of one VF, with the routines of the
 * shared code. Every register number here is a 32-bit word index; the
 * family's register access turns it into a byte offset. Every routine answers
 * a plain signed shared-code status (PN40R_* below). */
#ifndef PN40R_HW_H
#define PN40R_HW_H

#include "function_table.h"
#include "zel_types.h"

/* Shared-code statuses. */
#define PN40R_SUCCESS 0
#define PN40R_ERR_NO_MAC_TYPE (-1)
#define PN40R_ERR_PARAM (-2)
#define PN40R_ERR_NO_QUEUES (-3)
#define PN40R_ERR_QUEUES_BUSY (-4)
#define PN40R_ERR_RESET_REQUESTED (-5)
#define PN40R_ERR_DMA_PENDING (-6)
#define PN40R_ERR_RESET_FAILED (-7)
#define PN40R_ERR_INVALID_MAC_ADDR (-8)
#define PN40R_ERR_INVALID_VALUE (-9)
#define PN40R_ERR_REGISTER_ACCESS (-10)
#define PN40R_ERR_NOT_IMPLEMENTED 0x7FFFFFFF

/* Mailbox statuses. */
#define PN40R_MBX_ERR_CRC (-497)
#define PN40R_MBX_ERR_RESERVED (-498)
#define PN40R_MBX_ERR_BUSY (-500)
#define PN40R_MBX_ERR_SIZE (-501)
#define PN40R_MBX_ERR_TYPE (-503)
#define PN40R_MBX_ERR_VERSION (-504)
#define PN40R_MBX_ERR_HEAD (-506)
#define PN40R_MBX_ERR_TAIL (-507)
#define PN40R_MBX_ERR_NO_SPACE (-509)
#define PN40R_MBX_ERR_NOT_CONNECTED (-511)

enum pn40r_mac_type { PN40R_MAC_UNKNOWN = 0, PN40R_MAC_PF = 1, PN40R_MAC_VF = 2 };

struct hw_switch_host;
struct switch_mailbox;
struct switch_host_stats;
struct queue_stats;
struct vf_record;

/* TLV descriptor and handler tables. */
struct tlv_attr_desc {
    u32 id;
    u32 type;
    u32 len;
};
#define PN40R_TLV_TABLE_END 0xFFFFFFFFu
#define PN40R_TLV_MAX_ATTR 32
enum pn40r_tlv_type {
    PN40R_TLV_NULL_STRING = 0,
    PN40R_TLV_MAC_VLAN = 1,
    PN40R_TLV_BOOL = 2,
    PN40R_TLV_UNSIGNED = 3,
    PN40R_TLV_SIGNED = 4,
    PN40R_TLV_LE_STRUCT = 5,
    PN40R_TLV_NESTED = 6,
};

typedef s32 (*pn40r_msg_handler)(hw_switch_host *hw, u32 **results, switch_mailbox *mbx);
struct msg_handler_entry {
    u32 id;
    const tlv_attr_desc *attr;
    pn40r_msg_handler func;
};

/* Mailbox. */
struct mailbox_ops {
    s32 (*connect)(hw_switch_host *, switch_mailbox *);
    void (*disconnect)(hw_switch_host *, switch_mailbox *);
    bool (*rx_ready)(switch_mailbox *);
    bool (*tx_ready)(switch_mailbox *, u16);
    bool (*tx_complete)(switch_mailbox *);
    s32 (*enqueue_tx)(hw_switch_host *, switch_mailbox *, const u32 *);
    s32 (*process)(hw_switch_host *, switch_mailbox *);
    s32 (*register_handlers)(switch_mailbox *, const msg_handler_entry *);
};

struct mailbox_fifo {
    u32 *buffer;
    u16 head;
    u16 tail;
    u16 size;
};

#define PN40R_MBX_TX_BUFFER_SIZE 512
#define PN40R_MBX_RX_BUFFER_SIZE 128

enum pn40r_mbx_state { PN40R_MBX_CLOSED = 0, PN40R_MBX_CONNECT = 1, PN40R_MBX_OPEN = 2, PN40R_MBX_DISCONNECT = 3 };

struct switch_mailbox {
    mailbox_ops op_table;
    const msg_handler_entry *handler_table;
    mailbox_fifo rx_fifo;
    mailbox_fifo tx_fifo;
    u32 retry_budget;
    u32 retry_delay_us;
    u32 ctrl_reg;
    u32 window_base;
    u32 pending_ctrl;
    u32 pending_hdr;
    u16 peer_max_words;
    u16 window_len;
    u16 tail;
    u16 tx_presented;
    u16 tx_pulled;
    u16 head;
    u16 rx_taken;
    u16 rx_pending;
    u16 local;
    u16 remote;
    u32 state;
    s32 test_result;
    u64 enqueue_failures;
    u64 tx_dropped;
    u64 tx_messages;
    u64 tx_words;
    u64 window_words_written;
    u64 rx_messages;
    u64 rx_words;
    u64 window_words_read;
    u64 parse_errors;
    u32 tx_buffer[PN40R_MBX_TX_BUFFER_SIZE];
    u32 rx_buffer[PN40R_MBX_RX_BUFFER_SIZE];
};

/* Statistics. */
struct stat_counter {
    u64 count;
    u32 snapshot_low;
    u32 snapshot_high;
};
struct queue_stats {
    stat_counter tx_bytes;
    stat_counter tx_packets;
    stat_counter rx_bytes;
    stat_counter rx_packets;
    stat_counter rx_drops;
};
#define PN40R_GLOBAL_COUNTERS 8
#define PN40R_STATS_QUEUES 128
struct switch_host_stats {
    stat_counter global[PN40R_GLOBAL_COUNTERS];
    queue_stats queues[PN40R_STATS_QUEUES];
};

struct fault_record {
    u64 address;
    u32 info;
    u8 code;
    u8 function;
};

struct dglort_map_cfg {
    u16 glort;
    u16 first_queue;
    u8 first_vsi;
    u8 index;
    u8 rss_width;
    u8 class_width;
    u8 vsi_width;
    u8 queue_width;
    u8 shared_width;
    u8 rss_inner;
};

struct switch_error_record {
    u32 words[7];
};

struct switch_host_mac_ops {
    s32 (*reset_hw)(hw_switch_host *);
    s32 (*init_hw)(hw_switch_host *);
    s32 (*start_hw)(hw_switch_host *);
    s32 (*stop_hw)(hw_switch_host *);
    s32 (*get_bus_info)(hw_switch_host *);
    s32 (*get_host_state)(hw_switch_host *, bool *);
    s32 (*request_lport_map)(hw_switch_host *);
    bool (*is_slot_appropriate)(hw_switch_host *);
    s32 (*update_vlan)(hw_switch_host *, u32, u8, bool);
    s32 (*read_mac_addr)(hw_switch_host *);
    s32 (*update_uc_addr)(hw_switch_host *, u16, const u8 *, u16, bool, u8);
    s32 (*update_mc_addr)(hw_switch_host *, u16, const u8 *, u16, bool);
    s32 (*update_xcast_mode)(hw_switch_host *, u16, u8);
    s32 (*update_int_moderator)(hw_switch_host *);
    s32 (*update_lport_state)(hw_switch_host *, u16, u16, bool);
    void (*update_hw_stats)(hw_switch_host *, switch_host_stats *);
    void (*rebind_hw_stats)(hw_switch_host *, switch_host_stats *);
    s32 (*configure_dglort_map)(hw_switch_host *, const dglort_map_cfg *);
    void (*set_dma_mask)(hw_switch_host *, u64);
    s32 (*get_fault)(hw_switch_host *, int, fault_record *);
};

struct switch_host_iov_ops {
    s32 (*assign_resources)(hw_switch_host *, u16, u16);
    s32 (*configure_tc)(hw_switch_host *, u16, s32);
    s32 (*assign_int_moderator)(hw_switch_host *, u16);
    s32 (*assign_default_mac_vlan)(hw_switch_host *, vf_record *);
    s32 (*reset_resources)(hw_switch_host *, vf_record *);
    s32 (*set_lport)(hw_switch_host *, vf_record *, u16, u8);
    void (*reset_lport)(hw_switch_host *, vf_record *);
    void (*update_stats)(hw_switch_host *, queue_stats *, u16);
};

struct pn40r_bus_link {
    u32 speed;
    u32 width;
    u32 payload;
};

struct hw_switch_host {
    void *reg_base;
    ADAPTER_HANDLE adapter_handle;
    switch_host_mac_ops mac_op_table;
    u32 mac_type;
    u8 current_mac[6];
    u8 assigned_mac[6];
    u16 pvid;
    u16 msix_vector_count;
    u16 queue_count;
    u8 pvid_override;
    u8 host_unready;
    u8 queues_started;
    u32 dglort_map;
    u8 throttle_scale;
    u64 forced_reset_count;
    pn40r_bus_link pcie_link;
    pn40r_bus_link pcie_link_caps;
    switch_host_iov_ops iov_op_table;
    u16 vf_capacity;
    u16 vf_count;
    u16 pool_count;
    switch_mailbox mbx;
    switch_error_record last_switch_error;
    u16 device_id;
    u16 vendor_id;
    u16 subsystem_device_id;
    u16 subsystem_vendor_id;
    u8 revision_id;
    u8 alt_mode;
};

/* The PF's record of one VF. */
struct vf_record {
    switch_mailbox mailbox;
    s32 rate;
    u16 glort;
    u16 soft_vlan;
    u16 forced_vlan;
    u8 mac[6];
    u8 vsi;
    u8 vf_number;
    u8 xcast_flags;
};

#define PN40R_DGLORT_NO_MAP 0xFFFFu
#define PN40R_XCAST_MODE_NONE 4

/* Register access (word indexes) and waits. */
u32 pn40r_read_reg(hw_switch_host *hw, u32 reg);
/* A read that says whether it reached the register. */
bool pn40r_try_read_reg(hw_switch_host *hw, u32 reg, u32 *value);
void pn40r_write_reg(hw_switch_host *hw, u32 reg, u32 value);
bool pn40r_try_write_reg(hw_switch_host *hw, u32 reg, u32 value);
u16 pn40r_read_pci_word(hw_switch_host *hw, u32 offset);
void pn40r_delay_us(u32 us);
bool pn40r_is_valid_unicast(const u8 *mac);

/* Set-up and dispatchers. */
s32 pn40r_set_mac_type(hw_switch_host *hw);
s32 pn40r_init_shared_code(hw_switch_host *hw);
s32 pn40r_init_ops_generic(hw_switch_host *hw);
s32 pn40r_reset_hw(hw_switch_host *hw);
s32 pn40r_init_hw(hw_switch_host *hw);
s32 pn40r_start_hw(hw_switch_host *hw);
s32 pn40r_stop_hw(hw_switch_host *hw);
s32 pn40r_get_bus_info(hw_switch_host *hw);
bool pn40r_is_slot_appropriate(hw_switch_host *hw);
s32 pn40r_update_vlan(hw_switch_host *hw, u32 vid, u32 vsi, u32 set);
s32 pn40r_read_mac_addr(hw_switch_host *hw);
s32 pn40r_update_uc_addr(hw_switch_host *hw, u32 glort, const u8 *mac, u32 vid, u32 add, u32 flags);
s32 pn40r_update_mc_addr(hw_switch_host *hw, u32 glort, const u8 *mac, u32 vid, u32 add);
s32 pn40r_update_hw_stats(hw_switch_host *hw, switch_host_stats *stats);
void pn40r_rebind_hw_stats(hw_switch_host *hw, switch_host_stats *stats);
s32 pn40r_configure_dglort_map(hw_switch_host *hw, const dglort_map_cfg *cfg);
s32 pn40r_set_dma_mask(hw_switch_host *hw, u64 mask);
s32 pn40r_get_fault(hw_switch_host *hw, int type, fault_record *fault);

/* Generic operations. */
s32 pn40r_start_hw_generic(hw_switch_host *hw);
s32 pn40r_stop_hw_generic(hw_switch_host *hw);
s32 pn40r_disable_queues_generic(hw_switch_host *hw, u16 count);
s32 pn40r_get_bus_info_generic(hw_switch_host *hw);
u16 pn40r_get_pcie_msix_count_generic(hw_switch_host *hw);
s32 pn40r_get_host_state_generic(hw_switch_host *hw, bool *ready);

/* Statistics. */
u32 pn40r_read_hw_stats_32b(hw_switch_host *hw, u32 reg, stat_counter *stat);
u64 pn40r_read_hw_stats_48b(hw_switch_host *hw, u32 reg, stat_counter *stat);
void pn40r_update_hw_base_48b(stat_counter *stat, u64 delta);
void pn40r_update_hw_stats_tx_q(hw_switch_host *hw, queue_stats *q, u16 queue);
void pn40r_update_hw_stats_rx_q(hw_switch_host *hw, queue_stats *q, u16 queue);
void pn40r_update_hw_stats_q(hw_switch_host *hw, queue_stats *q, u16 first, u16 count);
void pn40r_unbind_hw_stats_q(queue_stats *q, u16 first, u16 count);

/* TLV messages. */
s32 pn40r_tlv_msg_init(u32 *msg, u16 msg_id);
s32 pn40r_tlv_attr_put_value(u32 *msg, u16 attr_id, u64 value, u32 len);
s32 pn40r_tlv_attr_put_bool(u32 *msg, u16 attr_id);
s32 pn40r_tlv_attr_put_le_struct(u32 *msg, u16 attr_id, const void *le_struct, u32 len);
s32 pn40r_tlv_attr_put_mac_vlan(u32 *msg, u16 attr_id, const u8 *mac, u16 vlan);
s32 pn40r_tlv_attr_put_null_string(u32 *msg, u16 attr_id, const char *string);
u32 *pn40r_tlv_attr_nest_start(u32 *msg, u16 attr_id);
s32 pn40r_tlv_attr_nest_stop(u32 *msg);
s32 pn40r_tlv_attr_get_value(const u32 *attr, void *value, u32 len);
s32 pn40r_tlv_attr_get_le_struct(const u32 *attr, void *le_struct, u32 len);
s32 pn40r_tlv_attr_get_mac_vlan(const u32 *attr, u8 *mac, u16 *vlan);
s32 pn40r_tlv_attr_get_null_string(const u32 *attr, char *string);
s32 pn40r_tlv_attr_validate(const u32 *attr, const tlv_attr_desc *tlv_attr);
s32 pn40r_tlv_attr_parse(u32 *attr, u32 **results, const tlv_attr_desc *tlv_attr);
s32 pn40r_tlv_msg_parse(hw_switch_host *hw, u32 *msg, switch_mailbox *mbx, const msg_handler_entry *data);
s32 pn40r_tlv_msg_error(hw_switch_host *hw, u32 **results, switch_mailbox *mbx);
void pn40r_tlv_msg_test_create(u32 *msg, u32 attr_flags);
void pn40r_tlv_msg_test_generate_data(u32 *msg, u32 attr_flags);
s32 pn40r_tlv_msg_test(hw_switch_host *hw, u32 **results, switch_mailbox *mbx);
/* The length of a TLV header word in whole words, the header included. */
inline u16 pn40r_tlv_words(u32 header) { return (u16)(((header + 0x300000u) >> 22) + 1); }
inline u32 pn40r_tlv_len(u32 header) { return header >> 20; }

extern const tlv_attr_desc pn40r_tlv_msg_test_attr[];
extern const tlv_attr_desc pn40r_mac_vlan_msg_attr[];
extern const tlv_attr_desc pn40r_lport_state_msg_attr[];
extern const tlv_attr_desc pn40r_err_msg_attr[];
extern const tlv_attr_desc pn40r_lport_map_msg_attr[];
extern const tlv_attr_desc pn40r_update_pvid_msg_attr[];
extern const char pn40r_test_str[];
extern const u8 pn40r_test_mac[6];

/* Message IDs and attributes. */
#define PN40R_VF_MSG_ID_TEST 0
#define PN40R_VF_MSG_ID_MSIX 1
#define PN40R_VF_MSG_ID_MAC_VLAN 2
#define PN40R_VF_MSG_ID_LPORT_STATE 3
#define PN40R_MAC_VLAN_MSG_VLAN 0
#define PN40R_MAC_VLAN_MSG_SWITCH 1
#define PN40R_MAC_VLAN_MSG_MAC 2
#define PN40R_MAC_VLAN_MSG_DEFAULT_MAC 3
#define PN40R_MAC_VLAN_MSG_MULTICAST 4
#define PN40R_LPORT_STATE_MSG_DISABLE 0
#define PN40R_LPORT_STATE_MSG_XCAST_MODE 1
#define PN40R_LPORT_STATE_MSG_READY 2
#define PN40R_PF_MSG_ID_XCAST_MODES 0x001
#define PN40R_PF_MSG_ID_UPDATE_MAC_FWD_RULE 0x002
#define PN40R_PF_MSG_ID_LPORT_MAP 0x100
#define PN40R_PF_MSG_ID_LPORT_CREATE 0x200
#define PN40R_PF_MSG_ID_LPORT_DELETE 0x201
#define PN40R_PF_MSG_ID_UPDATE_PVID 0x400
#define PN40R_PF_ATTR_ID_ERR 0
#define PN40R_PF_ATTR_ID_LPORT_MAP 1
#define PN40R_PF_ATTR_ID_XCAST_MODE 2
#define PN40R_PF_ATTR_ID_MAC_UPDATE 3
#define PN40R_PF_ATTR_ID_PORT 12
#define PN40R_PF_ATTR_ID_UPDATE_PVID 13
#define PN40R_TEST_MSG_RESULT 13
#define PN40R_TEST_MSG_NESTED 12

/* Mailbox. */
s32 pn40r_sm_mbx_init(hw_switch_host *hw, switch_mailbox *mbx, const msg_handler_entry *msg_data);
s32 pn40r_pfvf_mbx_init(hw_switch_host *hw, switch_mailbox *mbx, const msg_handler_entry *msg_data, u8 id);
s32 pn40r_mbx_validate_handlers(const msg_handler_entry *msg_data);
u16 pn40r_mbx_index_add(const switch_mailbox *mbx, u16 index, u16 k);
u16 pn40r_mbx_index_sub(const switch_mailbox *mbx, u16 index, u16 k);
u16 pn40r_mbx_index_len(const switch_mailbox *mbx, u16 from, u16 to);
u16 pn40r_crc_16b(const u32 *data, u16 seed, u16 len);
extern const u16 pn40r_crc_16b_table[256];

/* PF operations. */
s32 pn40r_init_ops_pf(hw_switch_host *hw);
bool pn40r_glort_valid_pf(hw_switch_host *hw, u32 glort);
bool pn40r_is_ari_hierarchy_pf(hw_switch_host *hw);
s32 pn40r_update_xcast_mode_pf(hw_switch_host *hw, u16 glort, u8 mode);
s32 pn40r_update_lport_state_pf(hw_switch_host *hw, u16 glort, u16 count, bool enable);
s32 pn40r_update_int_moderator_pf(hw_switch_host *hw);
s32 pn40r_update_vlan_pf(hw_switch_host *hw, u32 vid, u8 vsi, bool set);
extern const msg_handler_entry pn40r_msg_data_pf[];

/* VF operations. */
s32 pn40r_init_ops_vf(hw_switch_host *hw);
s32 pn40r_stop_hw_vf(hw_switch_host *hw);
extern const msg_handler_entry pn40r_msg_data_vf[];

/* SR-IOV. */
u16 pn40r_queues_per_pool(hw_switch_host *hw);
u16 pn40r_vectors_per_pool(hw_switch_host *hw);
u16 pn40r_vf_queue_index(hw_switch_host *hw, u16 vf_idx);
u16 pn40r_vf_vector_index(hw_switch_host *hw, u16 vf_idx);
u16 pn40r_vf_window_size(hw_switch_host *hw);
void pn40r_init_iov_ops_pf(hw_switch_host *hw);
s32 pn40r_iov_select_vid(vf_record *vf, u16 vid);
u8 pn40r_iov_supported_xcast_mode_pf(vf_record *vf, u8 mode);
extern const msg_handler_entry pn40r_iov_msg_data_pf[];

#endif
