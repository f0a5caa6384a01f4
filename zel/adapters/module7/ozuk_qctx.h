/* Queue contexts of the 100-gigabit device: the table-driven packer and
 * unpacker between an unpacked record (one member per field) and the packed
 * bit image the device reads, the four context tables, the register writers
 * and clearers of the receive, doorbell and completion contexts, and the LAN
 * transmit queue commands (add, disable, move) with the VSI LAN set-up. */
#ifndef ZEL_MODULE7_OZUK_QCTX_H
#define ZEL_MODULE7_OZUK_QCTX_H

#include <stddef.h>

#include "ozuk_hw.h"

/* One field: where the member lies in the unpacked record, its width there
 * (1, 2, 4 or 8 bytes), the field's width in bits and its first bit in the
 * packed image. A table ends with an entry of width 0. */
struct ozuk_ctx_ele {
    u16 offset;
    u16 size_of;
    u16 width;
    u16 lsb;
};
static_assert(sizeof(ozuk_ctx_ele) == 8, "a context table entry is 8 bytes");

/* Transmit LAN queue context (travels packed in the add-queue command). */
struct ozuk_tlan_ctx {
    u64 base; /* ring address in 128-byte units */
    u8 port_num;
    u16 cgd_num;
    u8 pf_num;
    u16 vmvf_num;
    u8 vmvf_type;
    u16 src_vsi;
    u8 tsyn_ena;
    u8 internal_usage_flag;
    u8 alt_vlan;
    u16 cpuid;
    u8 wb_mode;
    u8 tphrd_desc;
    u8 tphrd;
    u8 tphwr_desc;
    u16 cmpq_id;
    u16 qnum_in_func;
    u8 itr_notification_mode;
    u8 adjust_prof_id;
    u32 qlen;
    u8 quanta_prof_idx;
    u8 tso_ena;
    u16 tso_qnum;
    u8 legacy_int;
    u8 drop_ena;
    u8 cache_prof_idx;
    u8 pkt_shaper_prof_idx;
    u8 int_q_state;
};
static_assert(offsetof(ozuk_tlan_ctx, qlen) == 36 && offsetof(ozuk_tlan_ctx, int_q_state) == 48,
              "transmit context members lie where the table says");
#define OZUK_TLAN_CTX_BYTES 22u

/* Receive LAN queue context (8 registers per queue). */
struct ozuk_rlan_ctx {
    u16 head;
    u16 cpuid;
    u64 base; /* ring address in 128-byte units */
    u16 qlen;
    u16 dbuf; /* data buffer size in 128-byte units */
    u16 hbuf;
    u8 dtype;
    u8 dsize; /* 1: 32-byte descriptors */
    u8 crcstrip;
    u8 l2tsel;
    u8 hsplit_0;
    u8 hsplit_1;
    u8 showiv;
    u32 rxmax;
    u8 tphrdesc_ena;
    u8 tphwdesc_ena;
    u8 tphdata_ena;
    u8 tphhead_ena;
    u16 lrxqthresh;
    u8 prefena;
};
static_assert(offsetof(ozuk_rlan_ctx, base) == 8 && offsetof(ozuk_rlan_ctx, rxmax) == 32 &&
                  offsetof(ozuk_rlan_ctx, prefena) == 42,
              "receive context members lie where the table says");
#define OZUK_RLAN_CTX_BYTES 32u

/* Transmit doorbell queue context (5 registers per queue). */
struct __attribute__((packed)) ozuk_tx_drbell_q_ctx {
    u64 base;
    u16 ring_len;
    u8 pf_num;
    u16 vf_num;
    u8 vmvf_type;
    u8 cpuid;
    u8 tph_desc_rd;
    u8 tph_desc_wr;
    u8 db_q_en;
    u16 rd_head;
    u16 rd_tail;
};
static_assert(sizeof(ozuk_tx_drbell_q_ctx) == 22, "doorbell context record");
#define OZUK_DRBELL_CTX_BYTES 20u

/* Transmit completion queue context (22 registers per queue). */
struct __attribute__((packed)) ozuk_tx_cmpltnq_ctx {
    u64 base;
    u32 q_len;
    u8 generation;
    u32 wrt_ptr;
    u8 pf_num;
    u16 vmvf_num;
    u8 vmvf_type;
    u8 tph_desc_wr;
    u8 cpuid;
    u8 cmpl_q_state[64];
};
static_assert(sizeof(ozuk_tx_cmpltnq_ctx) == 87, "completion context record");
#define OZUK_CMPLTNQ_CTX_BYTES 88u

extern const ozuk_ctx_ele ozuk_tlan_ctx_info[];
extern const ozuk_ctx_ele ozuk_rlan_ctx_info[];
extern const ozuk_ctx_ele ozuk_tx_drbell_q_ctx_info[];
extern const ozuk_ctx_ele ozuk_tx_cmpltnq_ctx_info[];

/* Context registers of queue q. */
#define OZUK_QRX_CONTEXT(i, q) (0x280000u + 0x2000u * (i) + 4u * (q))
#define OZUK_QTX_DRBELL_CONTEXT(i, q) (0x2D0000u + 0x400u * (i) + 4u * (q))
#define OZUK_QTX_CMPLTNQ_CONTEXT(i, q) (0xF0800u + 0x800u * (i) + 4u * (q))

s32 ozuk_set_ctx(const u8 *src, u8 *dest, const ozuk_ctx_ele *table);
s32 ozuk_get_ctx(const u8 *src, u8 *dest, const ozuk_ctx_ele *table);
s32 ozuk_write_rxq_ctx(hw_100g *hw, ozuk_rlan_ctx *rx_ctx, u32 q);
s32 ozuk_write_tx_drbell_q_ctx(hw_100g *hw, ozuk_tx_drbell_q_ctx *ctx, u32 q);
s32 ozuk_write_tx_cmpltnq_ctx(hw_100g *hw, ozuk_tx_cmpltnq_ctx *ctx, u32 q);
s32 ozuk_clear_rxq_ctx(hw_100g *hw, u32 q);
s32 ozuk_clear_tx_drbell_q_ctx(hw_100g *hw, u32 q);
s32 ozuk_clear_tx_cmpltnq_ctx(hw_100g *hw, u32 q);

/* LAN transmit queues. */
#define OZUK_AQC_ADD_TXQS 0x0C30u
#define OZUK_AQC_DIS_TXQS 0x0C31u
#define OZUK_AQC_MOVE_RECFG_TXQS 0x0C32u
#define OZUK_TXQ_DBG 0x4000u

/* One queue of an add group (48 bytes) and a one-queue group (56 bytes). */
struct ozuk_aqc_add_txqs_perq {
    u16 txq_id;
    u8 rsvd[2];
    u32 q_teid;
    u8 txq_ctx[OZUK_TLAN_CTX_BYTES];
    u8 rsvd2[2];
    u8 info[16]; /* scheduler element data: its second byte is the valid-sections byte */
};
static_assert(sizeof(ozuk_aqc_add_txqs_perq) == 48, "add-queue entry");
struct ozuk_aqc_add_tx_qgrp {
    u32 parent_teid;
    u8 num_txqs;
    u8 rsvd[3];
    ozuk_aqc_add_txqs_perq txqs[1];
};
static_assert(sizeof(ozuk_aqc_add_tx_qgrp) == 56, "one-queue add group");

/* A disable group of one queue, padded (8 bytes). */
struct ozuk_aqc_dis_txq_item {
    u32 parent_teid;
    u8 num_qs;
    u8 rsvd;
    u16 q_id[1];
};
static_assert(sizeof(ozuk_aqc_dis_txq_item) == 8, "one-queue disable group");

s32 ozuk_aq_add_lan_txq(hw_100g *hw, u8 qgroup_count, ozuk_aqc_add_tx_qgrp *qgroup_list, u16 buf_size,
                        ozuk_send_details *details);
s32 ozuk_aq_dis_lan_txq(hw_100g *hw, u8 qgroup_count, ozuk_aqc_dis_txq_item *qgroup_list, u16 buf_size,
                        u32 reset_source, u16 vf_number, ozuk_send_details *details);
s32 ozuk_aq_move_recfg_lan_txq(hw_100g *hw, u8 q_count, bool move_flag, bool tc_change_flag, bool follow_up_call,
                               bool flush_pipeline, u8 timeout, u32 *blocked_domains, void *buf, u16 buf_size,
                               u8 *moved_count, ozuk_send_details *details);
struct ozuk_q_ctx *ozuk_get_lan_q_ctx(hw_100g *hw, u16 vsi_handle, u8 tc, u16 queue_handle);
s32 ozuk_ena_vsi_txq(port_info_100g *pi, u16 vsi_handle, u8 tc, u16 queue_handle, u8 qgroup_count,
                     ozuk_aqc_add_tx_qgrp *buf, u16 buf_size, ozuk_send_details *details);
s32 ozuk_dis_vsi_txq(port_info_100g *pi, u16 vsi_handle, u8 tc, u8 queue_count, const u16 *q_handle_list,
                     const u16 *q_indexes, const u32 *q_teid_list, u32 reset_source, u16 vf_number,
                     ozuk_send_details *details);
s32 ozuk_cfg_vsi_lan(port_info_100g *pi, u16 vsi_handle, u8 tc_bitmap, const u16 *lanq_limits);

#endif
