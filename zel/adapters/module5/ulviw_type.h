/* The iWARP shared code's records: the device, the control queue pair, the
 * queue pairs and completion queues (user-kernel and kernel sides), the event
 * queues, the command information records and the operation tables through
 * which the protocol-engine glue reaches all of them. Every record begins
 * with its 32-bit kind signature. */
#ifndef ULVIW_TYPE_H
#define ULVIW_TYPE_H

#include <stddef.h>

#include "ulviw_status.h"
#include "ulvo_hw.h"

/* Kind signatures (little-endian values as stored). */
#define ULVIW_SIG_DEV 0x44565347u
/* Equal to the device's value, so a signature test cannot tell a statistics block from a device. */
#define ULVIW_SIG_PESTAT 0x44565347u
#define ULVIW_SIG_QP 0x51505347u
/* Equal to the queue pair's value; the signature does not separate the two kinds. */
#define ULVIW_SIG_CQP 0x51505347u
#define ULVIW_SIG_CQ 0x43515347u
#define ULVIW_SIG_CEQ 0x43455347u
#define ULVIW_SIG_AEQ 0x41515347u
#define ULVIW_SIG_PD 0x50445347u
#define ULVIW_SIG_HMC 0x484D5347u

#define ULVIW_MAX_CEQS 256u
#define ULVIW_MAX_VF_PER_PF 32u
/* Three entries in the WQE plus eight of 16 bytes in the control queue's 128-byte buffer. Raising
   it means enlarging that buffer and the four-bit count in the header. */
#define ULVIW_MAX_SD_ENTRIES 11u
/* Sizes the per-command counters in the device record. */
#define ULVIW_CQP_CMD_COUNT 31u
#define ULVIW_MAX_FRAG_COUNT 7u
/* Equals the space of seven 16-byte fragments. */
#define ULVIW_MAX_INLINE_DATA 112u
/* 2 GB less 4 MB. The ull suffix keeps comparisons with a length in 64 bits. */
#define ULVIW_MAX_RDMA_WRITE_LENGTH 0x7FC00000ull

/* Register sets: A on a PF, B on a VF. */
#define ULVIW_REG_CQPDB_PF 0x8000u
#define ULVIW_REG_CQPTAIL_PF 0x8080u
#define ULVIW_REG_CCQPSTATUS_PF 0x8100u
#define ULVIW_REG_CCQPLOW_PF 0x8180u
#define ULVIW_REG_CCQPHIGH_PF 0x8200u
#define ULVIW_REG_CQPERRCODES_PF 0x8880u
#define ULVIW_REG_CQARM_PF 0x131080u
#define ULVIW_REG_CQACK_PF 0x131100u
#define ULVIW_REG_AEQALLOC_PF 0x131180u
/* The VF registers are not the PF ones moved by a constant: the tail lies 0x80 above the doorbell
   on a PF but 0x1C00 below it on a VF. Each offset has to be chosen by function kind. */
#define ULVIW_REG_CQPDB_VF 0xBC00u
#define ULVIW_REG_CQPTAIL_VF 0xA000u
#define ULVIW_REG_CCQPSTATUS_VF 0xB800u
#define ULVIW_REG_CCQPLOW_VF 0xAC00u
#define ULVIW_REG_CCQPHIGH_VF 0x9800u
#define ULVIW_REG_CQPERRCODES_VF 0x9C00u
#define ULVIW_REG_CQARM_VF 0xB400u
#define ULVIW_REG_CQACK_VF 0xB000u
#define ULVIW_REG_AEQALLOC_VF 0xA400u
#define ULVIW_REG_PE_DB_CONFIG 0xBE484u
#define ULVIW_DB_OFFSET_PF 0x3F0000u
#define ULVIW_DB_OFFSET_VF 0x10000u
/* Added to the mapped base by ulviw_sc_qp_init to form a QP's wqe_alloc_reg. */
#define ULVIW_QP_DB_OFFSET_PF 0x4E3000u
#define ULVIW_QP_DB_OFFSET_VF 0x30000u
#define ULVIW_CQ_DB_OFFSET_PF 0x4C4200u
#define ULVIW_CQ_DB_OFFSET_VF 0x2D000u

/* Debug categories of the shared code. */
#define ULVIW_DEBUG_INIT 0x4u
/* Each category is a single bit, so several can be combined in the device's debug_mask. */
#define ULVIW_DEBUG_CQP 0x1000u
#define ULVIW_DEBUG_WQE 0x2000u
#define ULVIW_DEBUG_AEQ 0x4000u

/* The iWARP hardware record: the mapped register base and the adapter handle
 * that register accesses take (the module's RDMA hardware part), and the HMC
 * function id of the function that owns the record (its device's id, set by
 * the device set-up; 0 until then). */
struct ulviw_hw {
    /* A byte pointer, so register offsets are added without scaling. Null is accepted by the QP
       initialiser, which then leaves the doorbell pointer null. */
    u8 *hw_addr;
    ADAPTER_HANDLE back;
    u8 hmc_fn_id;
};

struct ulviw_list_head {
    ulviw_list_head *next;
    ulviw_list_head *prev;
};

struct ulviw_lock {
    u8 unused;
};

/* Positions are indexes, not pointers. For a send queue the size is already in the unit that the
   hardware size code is made from, and needs no conversion as the receive queue does. */
struct ulviw_ring {
    u32 head;
    u32 tail;
    u32 size;
};

typedef ulvo_dma_mem ulviw_dma_mem;
typedef ulvo_virt_mem ulviw_virt_mem;

/* Declared ahead because the records and operation tables below point to one another. */
struct ulviw_sc_dev;
struct ulviw_sc_cqp;
struct ulviw_sc_cq;
struct ulviw_sc_ceq;
struct ulviw_sc_aeq;
struct ulviw_sc_qp;
struct ulviw_sc_pd;
struct ulviw_qp_uk;
struct ulviw_cq_uk;
struct ulviw_hmc_info;
struct ulviw_hmc_ops;
struct ulviw_pble_info;
struct ulviw_vfdev;

/* ---- Work requests and completions (user-kernel side) ---- */

struct ulviw_sge {
    /* Address or offset in the region that stag names; in a rem_addr it refers to the peer's
       memory. */
    u64 tag_off;
    u32 len;
    u32 stag;
};
/* 8 + 4 + 4 bytes without padding; an added field would change the image and stop the build. */
static_assert(sizeof(ulviw_sge) == 16, "fragment image");

struct ulviw_post_send {
    /* The request only points to the caller's list, and num_sges gives its length. */
    ulviw_sge *sg_list;
    u8 num_sges;
};
struct ulviw_rdma_write {
    ulviw_sge *lo_sg_list;
    u8 num_lo_sges;
    ulviw_sge rem_addr; /* address, length, remote STag */
};
struct ulviw_rdma_read {
    /* A read has one local fragment, where a write takes a list. */
    ulviw_sge lo_addr;
    ulviw_sge rem_addr;
};
struct ulviw_inline_rdma_write {
    /* Inline data travels inside the WQE, so the source needs no STag and the length is kept small
       (see ULVIW_MAX_INLINE_DATA). */
    const void *data;
    u32 len;
    ulviw_sge rem_addr;
};
struct ulviw_post_inline_send {
    const void *data;
    u32 len;
};
/* Binds a memory window (mw_stag) to a range of an existing region (mr_stag), with remote read and
   write allowed separately. */
struct ulviw_bind_window {
    u32 mw_stag;
    u64 bind_length;
    u64 va;
    u32 addressing_type;
    u8 enable_reads;
    u8 enable_writes;
    u32 mr_stag;
};
struct ulviw_inv_local_stag {
    u32 target_stag;
};

struct ulviw_post_sq_info {
    u64 wr_id;
    /* Selects the member of op that is valid. It must match the member filled in, since nothing
       else in the record tells them apart. */
    u8 op_type;
    bool signaled;
    bool read_fence;
    bool local_fence;
    /* The members share storage: filling one overwrites the others, so a reused record has to be
       filled again for another operation. */
    union {
        ulviw_post_send send;
        ulviw_rdma_write rdma_write;
        ulviw_rdma_read rdma_read;
        ulviw_inline_rdma_write inline_rdma_write;
        ulviw_post_inline_send inline_send;
        ulviw_bind_window bind_window;
        ulviw_inv_local_stag inv_local_stag;
    } op;
};

struct ulviw_post_rq_info {
    /* Chosen by the caller and handed back in the completion, which is how a finished receive is
       matched to its request. */
    u64 wr_id;
    ulviw_sge *sg_list;
    u32 num_sges;
};

struct ulviw_cq_poll_info {
    u64 wr_id;
    ulviw_qp_uk *qp_handle;
    u32 bytes_xfered;
    u32 seq_byte;
    u32 qp_id;
    /* Meaningful only while imm_valid is set. */
    u32 imm_data;
    u32 comp_status;
    /* The pair of codes details a failure and goes with the error flag. */
    u16 major_err;
    u16 minor_err;
    u8 op_type;
    bool imm_valid;
    bool push_dropped;
    bool error;
    bool is_srq;
    bool solicited_event;
};

/* Each user-kernel queue pair holds this table by value (its ops member), whereas the device
   tables are reached through pointers. */
struct ulviw_qp_uk_ops {
    void (*iw_qp_post_wr)(ulviw_qp_uk *qp);
    void (*iw_qp_ring_push_db)(ulviw_qp_uk *qp, u32 wqe_idx);
    ulviw_status (*iw_rdma_write)(ulviw_qp_uk *qp, ulviw_post_sq_info *info, bool post_sq);
    ulviw_status (*iw_rdma_read)(ulviw_qp_uk *qp, ulviw_post_sq_info *info, bool inv_stag, bool post_sq);
    /* stag_to_inv names an STag that the peer is to invalidate with the message. */
    ulviw_status (*iw_send)(ulviw_qp_uk *qp, ulviw_post_sq_info *info, u32 stag_to_inv, bool post_sq);
    ulviw_status (*iw_inline_rdma_write)(ulviw_qp_uk *qp, ulviw_post_sq_info *info, bool post_sq);
    ulviw_status (*iw_inline_send)(ulviw_qp_uk *qp, ulviw_post_sq_info *info, u32 stag_to_inv, bool post_sq);
    ulviw_status (*iw_stag_local_invalidate)(ulviw_qp_uk *qp, ulviw_post_sq_info *info, bool post_sq);
    ulviw_status (*iw_mw_bind)(ulviw_qp_uk *qp, ulviw_post_sq_info *info, bool post_sq);
    ulviw_status (*iw_post_receive)(ulviw_qp_uk *qp, ulviw_post_rq_info *info);
    ulviw_status (*iw_post_nop)(ulviw_qp_uk *qp, u64 wr_id, bool signaled, bool post_sq);
};

struct ulviw_cq_ops {
    ulviw_status (*iw_cq_request_notification)(ulviw_cq_uk *cq, u32 notify_type);
    ulviw_status (*iw_cq_poll_completion)(ulviw_cq_uk *cq, ulviw_cq_poll_info *info, bool post_cq);
    ulviw_status (*iw_cq_post_entries)(ulviw_cq_uk *cq, u8 count);
    ulviw_status (*iw_cq_clean)(void *queue, ulviw_cq_uk *cq);
};

struct ulviw_qp_uk_init_info;
struct ulviw_cq_uk_init_info;
/* The device reaches the user-kernel initialisers through this table, so the kernel side and a
   user library can share them. */
struct ulviw_device_uk_ops {
    ulviw_status (*iwarp_cq_uk_init)(ulviw_cq_uk *cq, ulviw_cq_uk_init_info *info);
    ulviw_status (*iwarp_qp_uk_init)(ulviw_qp_uk *qp, ulviw_qp_uk_init_info *info);
};

struct ulviw_dev_uk {
    u32 signature;
    const ulviw_device_uk_ops *ops_uk;
};

/* The half of a queue pair that posts work without the kernel. The kernel-side record embeds it,
   and the command builders take the id and ring sizes from here. */
struct ulviw_qp_uk {
    u32 signature;
    /* The first quantum is the one the connection set-up WQEs are written to; while this is null
       those senders return an error. */
    u8 *sq_base;    /* 32-byte quanta */
    u8 *rq_base;
    /* Doorbell register of the function. It can be null when no register window was mapped. */
    u32 *wqe_alloc_reg;
    /* May be null; fast register then stores no request id. */
    u64 *sq_wrtrk_array;
    u64 *rq_wrid_array;
    u64 *shadow_area;
    u32 *push_db;
    u8 *push_wqe;
    ulviw_ring sq_ring;
    ulviw_ring rq_ring;
    ulviw_ring initial_ring;
    /* Create accepts 1 to 0x3FFFF. */
    u32 qp_id;
    u32 sq_size;
    /* Counts receive entries, not quanta; the kernel initialiser multiplies it by the quanta per
       WQE. */
    u32 rq_size;
    u32 nop_signature;
    ulviw_qp_uk_ops ops;
    bool use_srq;
    /* Only bit 0 counts. It is placed in bit 63 of each send header, where it separates fresh WQEs
       from those of the ring's previous pass. */
    u8 swqe_polarity;
    u8 swqe_polarity_deferred;
    u8 rwqe_polarity;
    /* Two-bit code that setctx copies to bits 8-9 of context word 0, not a byte count. */
    u8 rq_wqe_size;
    u8 rq_wqe_size_multiplier;
    u8 max_sq_frag_cnt;
    u8 max_rq_frag_cnt;
};

struct ulviw_qp_uk_init_info {
    u8 *sq;
    u8 *rq;
    /* For kernel-side queue pairs the caller's value is overwritten by ulviw_sc_qp_init before it
       is used. */
    u32 *wqe_alloc_reg;
    u64 *shadow_area;
    u64 *sq_wrtrk_array;
    u64 *rq_wrid_array;
    u32 *push_db;
    u8 *push_wqe;
    u32 qp_id;
    u32 sq_size;
    u32 rq_size;
    u8 max_sq_frag_cnt;
    u8 max_rq_frag_cnt;
};

/* The part of a completion queue needed for polling and arming; the kernel-side record wraps it
   just as for queue pairs. */
struct ulviw_cq_uk {
    u32 signature;
    u8 *cq_base;
    u32 *cqe_alloc_reg;
    u64 *shadow_area;
    u32 cq_id;
    u32 cq_size;
    ulviw_ring cq_ring;
    u8 polarity;
    bool cqe_size_64;
    ulviw_cq_ops ops;
};

struct ulviw_cq_uk_init_info {
    u32 *cqe_alloc_reg;
    u8 *cq_base;
    u64 *shadow_area;
    u32 cq_size;
    u32 cq_id;
    bool cqe_size_64;
};

/* ---- Kernel-side objects ---- */

struct ulviw_sc_pd {
    u32 signature;
    u32 size;
    /* Wider than its uses: pd_init takes 16 bits and the iWARP context keeps 15. */
    u32 pd_id;
    /* Must be set before a queue pair is initialised on this domain, because the QP finds its
       device through it. */
    ulviw_sc_dev *dev;
};

struct ulviw_sc_qp {
    /* Has to stay first: the signature then opens the record, and a pointer to the QP is also a
       pointer to its user-kernel part. */
    ulviw_qp_uk qp_uk;
    /* A physical address, or an index into the PBLEs when virtual_map is set; the same holds for
       rq_pa. */
    u64 sq_pa;
    u64 rq_pa;
    /* Create, modify and destroy all pass this address to the engine, so the context memory must
       live as long as the hardware queue pair. */
    u64 hw_host_ctx_pa;
    u64 shadow_area_pa;
    u64 q2_pa;
    ulviw_sc_dev *dev;
    ulviw_sc_pd *pd;
    /* The initialiser leaves it null; the commands work with the physical address above. */
    u64 *hw_host_ctx;
    void *llp_stream_handle;
    /* The caller's own pointer, stored and not interpreted here. */
    void *back_qp;
    u64 *q2_buf;
    u8 sq_tph_val;
    u8 rq_tph_val;
    u8 qp_type;
    /* Encoded sizes, not counts. The context has four bits for each. */
    u8 hw_sq_size;
    u8 hw_rq_size;
    u8 sq_tph_en;
    u8 rq_tph_en;
    u8 rcv_tph_en;
    u8 xmit_tph_en;
    u8 virtual_map;
    /* Set by the first flush request of each queue, after which further requests for that queue
       are dropped. */
    bool flush_sq;
    bool flush_rq;
    /* Ten bits reach the context; resume sends the value unmasked. */
    u16 qs_handle;
    u16 exception_lan_queue;
};

/* Mostly input, but the QP initialiser also writes the doorbell pointer into the embedded
   user-kernel part, so the record cannot be const. */
struct ulviw_qp_init_info {
    ulviw_qp_uk_init_info qp_uk_init_info;
    ulviw_sc_pd *pd;
    void *back_qp;
    /* The CPU's pointer to the memory whose bus address is q2_pa; both have to describe the same
       buffer. */
    u64 *q2;
    u64 sq_pa;
    u64 rq_pa;
    u64 host_ctx_pa;
    u64 q2_pa;
    u64 shadow_area_pa;
    u8 sq_tph_val;
    u8 rq_tph_val;
    /* 0 asks for the default type, 1. */
    u8 qp_type;
    u8 sq_tph_en;
    u8 rq_tph_en;
    u8 rcv_tph_en;
    u8 xmit_tph_en;
    u8 virtual_map;
};

struct ulviw_sc_cq {
    ulviw_cq_uk cq_uk;
    u64 cq_pa;
    u64 shadow_area_pa;
    ulviw_sc_dev *dev;
    u64 *pbl_list;
    u32 ceq_id;
    u32 shadow_read_threshold;
    u8 ceqe_mask;
    u8 virtual_map;
    u8 pbl_chunk_size;
    u8 cq_type;
    /* Tells whether ceq_id counts. Id 0 cannot serve as "none", so the flag is separate. */
    bool ceq_id_valid;
    bool tph_en;
    u8 tph_val;
    u32 first_pm_pbl_idx;
    bool check_overflow;
};

struct ulviw_cq_init_info {
    ulviw_sc_dev *dev;
    u64 cq_pa;
    u64 shadow_area_pa;
    u32 ceq_id;
    u32 shadow_read_threshold;
    u8 virtual_map;
    u8 ceqe_mask;
    u8 pbl_chunk_size;
    u32 first_pm_pbl_idx;
    bool ceq_id_valid;
    bool tph_en;
    u8 tph_val;
    u8 cq_type;
    /* Embedded by value like its queue-pair counterpart, so one record feeds both halves of the
       completion queue. */
    ulviw_cq_uk_init_info cq_uk_init_info;
};

/* Flat, with no embedded user-kernel part: the control completion queue gets its base, shadow area
   and element count directly. */
struct ulviw_ccq_init_info {
    u64 cq_pa;
    u64 shadow_area_pa;
    ulviw_sc_dev *dev;
    u8 *cq_base;
    u64 *shadow_area;
    u64 *pbl_list;
    u32 num_elem;
    u32 ceq_id;
    u32 shadow_read_threshold;
    u8 ceqe_mask;
    bool ceq_id_valid;
    bool tph_en;
    u8 tph_val;
    bool cqe_size_64;
    u8 virtual_map;
    u8 pbl_chunk_size;
    u32 first_pm_pbl_idx;
};

struct ulviw_modify_cq_info {
    u64 cq_pa;
    u8 *cq_base;
    u64 *pbl_list;
    u32 ceq_id;
    u32 cq_size;
    u32 shadow_read_threshold;
    u8 virtual_map;
    u8 pbl_chunk_size;
    bool check_overflow;
    bool cq_resize;
    bool ceq_change;
    /* Separate from check_overflow so that turning the check off can be told apart from leaving it
       as it is. */
    bool check_overflow_change;
    u32 first_pm_pbl_idx;
    bool ceq_valid;
};

/* ---- Event queues ---- */

struct ulviw_sc_ceq {
    u32 signature;
    u32 size;
    u64 ceq_elem_pa;
    ulviw_sc_dev *dev;
    u64 *ceqe_base;
    u64 *pbl_list;
    u32 ceq_id;
    u32 elem_cnt;
    ulviw_ring ceq_ring;
    u8 virtual_map;
    u8 pbl_chunk_size;
    u8 tph_en;
    u8 tph_val;
    u32 first_pm_pbl_idx;
    /* Phase bit expected in valid entries. It lets the reader spot new ones without the hardware
       clearing old ones. */
    u8 polarity;
};

struct ulviw_ceq_init_info {
    u64 ceqe_pa;
    ulviw_sc_dev *dev;
    u64 *ceqe_base;
    u64 *pbl_list;
    u32 elem_cnt;
    u32 ceq_id;
    u8 virtual_map;
    u8 pbl_chunk_size;
    u8 tph_en;
    u8 tph_val;
    u32 first_pm_pbl_idx;
};

struct ulviw_sc_aeq {
    u32 signature;
    u32 size;
    u64 aeq_elem_pa;
    ulviw_sc_dev *dev;
    u64 *aeqe_base;
    u64 *pbl_list;
    u32 elem_cnt;
    ulviw_ring aeq_ring;
    u8 virtual_map;
    u8 pbl_chunk_size;
    u32 first_pm_pbl_idx;
    u8 polarity;
};

struct ulviw_aeq_init_info {
    u64 aeq_elem_pa;
    ulviw_sc_dev *dev;
    u64 *aeqe_base;
    u64 *pbl_list;
    u32 elem_cnt;
    u8 virtual_map;
    u8 pbl_chunk_size;
    u32 first_pm_pbl_idx;
};

struct ulviw_aeqe_info {
    u64 compl_ctx;
    /* A QP or a CQ id, depending on which of the flags below is set. */
    u32 qp_cq_id;
    u16 ae_id;
    u16 wqe_idx;
    u8 tcp_state;
    u8 iwarp_state;
    bool qp;
    bool cq;
    bool sq;
    bool in_rdrsp_wr;
    bool out_rdrsp;
    u8 status_bits61_62;
    bool status_bit33;
};

/* ---- Control queue pair ---- */

struct ulviw_update_sd_entry {
    /* Only the low 32 bits are sent. Bit 63 is added while the WQE is filled, so callers do not
       set it. */
    u64 cmd;
    /* Sent unchanged in all 64 bits. */
    u64 data;
};
/* Entries are copied to the control queue's buffer as an array, so the size must equal the 16
   bytes the hardware steps by. */
static_assert(sizeof(ulviw_update_sd_entry) == 16, "SD entry image");

struct ulviw_update_sds_info {
    /* 0 to 11; a larger count is refused before a WQE is taken. */
    u32 cnt;
    /* Six bits reach the WQE, so ids run from 0 to 63. */
    u8 hmc_fn_id;
    ulviw_update_sd_entry entry[ULVIW_MAX_SD_ENTRIES];
};

/* ulviw_update_sds_noccq and ulviw_cqp_sds_cmd both fit this type; ulviw_update_pe_sds does not,
   as it also takes a scratch value. */
typedef ulviw_status (*ulviw_process_cqp_sds_fn)(ulviw_sc_dev *dev, ulviw_update_sds_info *info);

struct ulviw_sc_cqp {
    u32 signature;
    u32 size;
    u64 sq_pa;
    u64 host_ctx_pa;
    ulviw_sc_dev *dev;
    ulviw_process_cqp_sds_fn process_cqp_sds;
    /* One buffer serves all updates of more than three entries, and each fills it from the start.
       The engine must have finished with one such update before the next is built. */
    ulviw_dma_mem sdbuf;
    ulviw_ring sq_ring;
    u8 *sq_base;
    u64 *host_ctx;
    u64 *scratch_array;
    u32 sq_size;
    u8 hw_sq_size;
    u8 struct_ver;
    /* Placed in each WQE header as the valid mark; a stale value would make the engine overlook
       the WQE. */
    u8 polarity;
    u8 hmc_profile;
    u8 enabled_vf_count;
    u8 disable_packed;
};

struct ulviw_cqp_init_info {
    u64 host_ctx_pa;
    u64 sq_pa;
    ulviw_sc_dev *dev;
    u8 *sq;
    u64 *host_ctx;
    u64 *scratch_array;
    u32 sq_size;
    u8 struct_ver;
    bool disable_packed;
    u8 hmc_profile;
    u8 enabled_vf_count;
};

struct ulviw_ccq_cqe_info {
    ulviw_sc_cqp *cqp;
    /* The value the issuer gave with the command, by which a completion is matched to its request. */
    u64 scratch;
    u32 op_ret_val;
    u16 maj_err_code;
    u16 min_err_code;
    u8 op_code;
    bool error;
};
/* 26 bytes of fields on a 64-bit build, rounded up to 32 by the 8-byte alignment. */
static_assert(sizeof(ulviw_ccq_cqe_info) == 32, "completion result record");

/* ---- Command information records ---- */

struct ulviw_create_qp_info {
    /* Three bits are used (0-7). */
    u8 next_iwarp_state;
    /* The number in each flag's name is its bit position in the command header. */
    bool create_flag42;
    bool create_flag43;
    bool create_flag47;
    bool create_flag53;
    bool create_flag59;
};

struct ulviw_modify_qp_info {
    u64 rx_win0;
    u64 rx_win1;
    /* Fourteen bits are sent, so the largest value is 16383. */
    u16 new_mss;
    u8 next_iwarp_state;
    /* Four bits are sent (0-15). */
    u8 termlen;
    /* The flags are not declared in bit order, so they should be set by name and not by a
       positional initialiser. */
    bool modify_flag42;
    bool modify_flag43;
    bool modify_flag47;
    bool modify_flag53;
    bool modify_flag59;
    bool modify_flag58;
    bool modify_flag55;
    /* Counts as 2 in the termination field and dont_send_fin as 1. Both take effect only when
       next_iwarp_state is 5. */
    bool dont_send_term;
    bool dont_send_fin;
    bool modify_flag44;
    bool modify_flag52;
    bool modify_flag46;
};

struct ulviw_qp_flush_info {
    /* The four codes are read only when userflushcode is set, and then only for a queue that is
       really flushed. */
    u16 sq_minor_code;
    u16 sq_major_code;
    u16 rq_minor_code;
    u16 rq_major_code;
    /* Read together with ae_source, and only when generate_ae is set. */
    u16 ae_code;
    u8 ae_source;
    /* A request, not an order: a queue flushed earlier is left out of the command. */
    bool sq;
    bool rq;
    bool userflushcode;
    bool generate_ae;
};

struct ulviw_upload_context_info {
    /* Destination of the context image, which must stay mapped until the command completes. */
    u64 buf_pa;
    bool freeze_qp;
    bool raw_format;
    u32 qp_id;
    u8 qp_type;
};

struct ulviw_allocate_stag_info {
    u64 total_len;
    u32 chunk_size;
    u32 stag_idx;
    u32 page_size;
    u16 pd_id;
    u16 access_rights;
    bool remote_access;
    /* Tells whether hmc_fcn_index counts, since function 0 is a valid index. */
    bool use_hmc_fcn_index;
    u8 hmc_fcn_index;
    bool use_pf_rid;
};

struct ulviw_reg_ns_stag_info {
    u64 reg_addr_pa;
    /* Alternative to va: addr_type decides which of the two describes the start of the region. */
    u64 fbo;
    u64 va;
    u64 total_len;
    u32 page_size;
    u32 chunk_size;
    u32 first_pm_pbl_index;
    u32 addr_type;
    u32 stag_idx;
    u16 access_rights;
    u16 pd_id;
    u8 stag_key;
    bool use_hmc_fcn_index;
    u8 hmc_fcn_index;
    bool use_pf_rid;
};

/* Registers a second STag on the memory of an existing one, so it names a parent and has no length
   or page list of its own. */
struct ulviw_register_shared_stag {
    u64 va;
    u32 addr_type;
    u32 parent_stag_idx;
    u32 new_stag_idx;
    u32 access_rights;
    u16 pd_id;
    u8 new_stag_key;
};

struct ulviw_dealloc_stag_info {
    u32 stag_idx;
    u16 pd_id;
    bool mr;
};

struct ulviw_add_arp_cache_entry_info {
    u8 mac_addr[6];
    u32 reach_max;
    u16 arp_index;
    bool permanent;
};

struct ulviw_local_mac_ipaddr_entry_info {
    u8 mac_addr[6];
    u8 entry_idx;
};

struct ulviw_apbvt_info {
    u16 port;
    bool add;
};

struct ulviw_qhash_table_info {
    u32 manage;
    u32 entry_type;
    bool vlan_valid;
    bool ipv4_valid;
    u8 mac_addr[6];
    u16 vlan_id;
    u32 qp_num;
    /* Four words leave room for an IPv6 address; ipv4_valid tells which form is stored. */
    u32 dest_ip[4];
    u32 src_ip[4];
    u16 dest_port;
    u32 src_port;
};

struct ulviw_cqp_manage_push_page_info {
    u32 push_idx;
    u16 qs_handle;
    bool free_page;
};

/* Access rights of STags. */
#define ULVIW_ACCESS_FLAGS_LOCALREAD 0x01u
/* One bit each, filling the five-bit rights field of a registration (mask 0x1F). Local read plus
   remote write is 0x09. */
#define ULVIW_ACCESS_FLAGS_LOCALWRITE 0x02u
#define ULVIW_ACCESS_FLAGS_REMOTEREAD 0x04u
#define ULVIW_ACCESS_FLAGS_REMOTEWRITE 0x08u
#define ULVIW_ACCESS_FLAGS_BIND_WINDOW 0x10u
/* Fast register tests for exactly this value; any other type makes it use fbo. */
#define ULVIW_ADDR_TYPE_VA_BASED 1u

/* ---- Queue-pair host context ---- */

struct ulviw_tcp_offload_info {
    bool ipv4;
    bool no_nagle;
    bool insert_vlan_tag;
    bool time_stamp;
    /* Two bits of this and three of dup_ack_thresh fit in context word 0. */
    u8 cwnd_inc_limit;
    bool drop_ooo_seg;
    u8 dup_ack_thresh;
    u8 ttl;
    /* Seven bits are used (0-127). */
    u8 src_mac_addr_idx;
    bool avoid_stretch_ack;
    u8 tos;
    u16 src_port;
    u16 dst_port;
    /* The most significant word. The context stores the four in reverse, so this one ends in the
       high half of word 5. */
    u32 dest_ip_addr0;
    u32 dest_ip_addr1;
    u32 dest_ip_addr2;
    u32 dest_ip_addr3;
    u32 snd_mss;
    u16 vlan_tag;
    /* Twelve bits are used, so the ARP index runs up to 4095. */
    u16 arp_idx;
    /* Twenty bits, the width of an IPv6 flow label. */
    u32 flow_label;
    bool wscale;
    u8 tcp_state;
    u8 snd_wscale;
    u8 rcv_wscale;
    u32 time_stamp_recent;
    u32 time_stamp_age;
    /* From here on the sequence, window and timing values let the engine take over a running
       connection. They have to be one consistent snapshot, because the peer's next segment is
       judged against them. */
    u32 snd_nxt;
    u32 snd_wnd;
    u32 rcv_nxt;
    u32 rcv_wnd;
    u32 snd_max;
    u32 snd_una;
    u32 srtt;
    u32 rtt_var;
    u32 ss_thresh;
    u32 cwnd;
    u32 snd_wl1;
    u32 snd_wl2;
    u32 max_snd_window;
    /* Six bits are used (0-63). */
    u8 rexmit_thresh;
    u32 local_ipaddr0;
    u32 local_ipaddr1;
    u32 local_ipaddr2;
    u32 local_ipaddr3;
    bool ignore_tcp_opt;
    bool ignore_tcp_uns_opt;
};
static_assert(sizeof(ulviw_tcp_offload_info) == 132, "TCP offload record");
/* Together with the size check this pins the layout, so inserting or reordering fields ahead of
   these stops the build. */
static_assert(offsetof(ulviw_tcp_offload_info, snd_mss) == 32 && offsetof(ulviw_tcp_offload_info, rexmit_thresh) == 108 &&
                  offsetof(ulviw_tcp_offload_info, local_ipaddr0) == 112 &&
                  offsetof(ulviw_tcp_offload_info, ignore_tcp_opt) == 128,
              "TCP offload record offsets");

struct ulviw_iwarp_offload_info {
    /* Nine bits (0-511), enough for any position within the 512-byte MPA marker interval. */
    u16 rcv_mark_offset;
    u16 snd_mark_offset;
    /* Fifteen bits are used, at the top of context word 7. */
    u16 pd_id;
    u8 ddp_ver;
    u8 rdmap_ver;
    u8 ord_size;
    /* A two-bit code, unlike ord_size beside it, which has seven bits. */
    u8 ird_size;
    bool wr_rdresp_en;
    bool rd_enable;
    bool snd_mark_en;
    bool rcv_mark_en;
    bool bind_en;
    bool fast_reg_en;
    bool priv_mode_en;
    bool lsmm_present;
    bool iwarp_mode;
    bool align_hdrs;
    bool rcv_no_mpa_crc;
    u8 last_byte_sent;
};
/* Three 16-bit fields and sixteen single bytes, without padding. */
static_assert(sizeof(ulviw_iwarp_offload_info) == 22, "iWARP offload record");

struct ulviw_qp_host_ctx_info {
    /* Written to context word 21 unchanged, so whoever handles completions must be able to turn it
       back into the queue pair. */
    u64 qp_compl_ctx;
    /* Used only if tcp_info_valid is also set, and null is then tolerated; iwarp_info works the
       same way. */
    ulviw_tcp_offload_info *tcp_info;
    ulviw_iwarp_offload_info *iwarp_info;
    u32 send_cq_num;
    u32 rcv_cq_num;
    /* Ten bits are used (0-1023). */
    u16 push_idx;
    bool push_mode_en;
    bool tcp_info_valid;
    bool iwarp_info_valid;
};

struct ulviw_fast_reg_stag_info {
    u64 wr_id;
    /* Must be 4 KB aligned: the low twelve bits are dropped and carry part of the PBL index. */
    u64 reg_addr_pa;
    u64 fbo;
    u64 va;
    u64 total_len;
    /* A two-bit code, not a byte count, as is chunk_size. */
    u32 page_size;
    u32 chunk_size;
    /* Twenty-eight bits are used, split over two words of the WQE. */
    u32 first_pm_pbl_index;
    u32 addr_type;
    u32 stag_idx;
    u16 access_rights;
    u16 pd_id;
    u8 stag_key;
    bool local_fence;
    bool read_fence;
    bool signaled;
};

/* 31 words of 8 bytes. Setctx writes no further than word 24, so the caller prepares the rest. */
#define ULVIW_QP_CTX_SIZE 248u

/* ---- Operation tables of the device ---- */

struct ulviw_cqp_ops {
    ulviw_status (*cqp_init)(ulviw_sc_cqp *cqp, ulviw_cqp_init_info *info);
    ulviw_status (*cqp_create)(ulviw_sc_cqp *cqp, bool disable_pfpdus, u16 *maj_err, u16 *min_err);
    ulviw_status (*cqp_post_sq)(ulviw_sc_cqp *cqp);
    /* Returns the next free WQE, or null when the ring is full. */
    u64 *(*cqp_get_next_send_wqe)(ulviw_sc_cqp *cqp, u64 scratch);
    ulviw_status (*cqp_destroy)(ulviw_sc_cqp *cqp);
    ulviw_status (*poll_for_cqp_op_done)(ulviw_sc_cqp *cqp, u8 op_code, ulviw_ccq_cqe_info *info);
};

struct ulviw_ccq_ops {
    ulviw_status (*ccq_init)(ulviw_sc_cq *cq, ulviw_ccq_init_info *info);
    ulviw_status (*ccq_create)(ulviw_sc_cq *cq, u64 scratch, bool check_overflow, bool post_sq);
    ulviw_status (*ccq_destroy)(ulviw_sc_cq *cq, u64 scratch, bool post_sq);
    ulviw_status (*ccq_create_done)(ulviw_sc_cq *cq);
    ulviw_status (*ccq_get_cqe_info)(ulviw_sc_cq *cq, ulviw_ccq_cqe_info *info);
    ulviw_status (*ccq_arm)(ulviw_sc_cq *cq);
};

/* The operations named cceq create and finish the control event queue in separate calls; the other
   queues use ceq_create. */
struct ulviw_ceq_ops {
    ulviw_status (*ceq_init)(ulviw_sc_ceq *ceq, ulviw_ceq_init_info *info);
    ulviw_status (*ceq_create)(ulviw_sc_ceq *ceq, u64 scratch, bool post_sq);
    ulviw_status (*cceq_create_done)(ulviw_sc_ceq *ceq);
    ulviw_status (*cceq_destroy_done)(ulviw_sc_ceq *ceq);
    ulviw_status (*cceq_create)(ulviw_sc_ceq *ceq, u64 scratch);
    ulviw_status (*ceq_destroy)(ulviw_sc_ceq *ceq, u64 scratch, bool post_sq);
    ulviw_sc_cq *(*process_ceq)(ulviw_sc_dev *dev, ulviw_sc_ceq *ceq);
};

struct ulviw_aeq_ops {
    ulviw_status (*aeq_init)(ulviw_sc_aeq *aeq, ulviw_aeq_init_info *info);
    ulviw_status (*aeq_create)(ulviw_sc_aeq *aeq, u64 scratch, bool post_sq);
    ulviw_status (*aeq_destroy)(ulviw_sc_aeq *aeq, u64 scratch, bool post_sq);
    ulviw_status (*get_next_aeqe)(ulviw_sc_aeq *aeq, ulviw_aeqe_info *info);
    /* Takes the device instead of the queue, which is enough because a device has one asynchronous
       event queue. */
    ulviw_status (*repost_aeq_entries)(ulviw_sc_dev *dev, u32 count);
    ulviw_status (*aeq_create_done)(ulviw_sc_aeq *aeq);
    ulviw_status (*aeq_destroy_done)(ulviw_sc_aeq *aeq);
};

struct ulviw_pd_ops {
    void (*pd_init)(ulviw_sc_dev *dev, ulviw_sc_pd *pd, u16 pd_id);
};

struct ulviw_priv_qp_ops {
    /* Comes first for every queue pair: create, modify and setctx read the addresses and size
       codes it stores. */
    ulviw_status (*qp_init)(ulviw_sc_qp *qp, ulviw_qp_init_info *info);
    ulviw_status (*qp_create)(ulviw_sc_qp *qp, ulviw_create_qp_info *info, u64 scratch, bool post_sq);
    ulviw_status (*qp_modify)(ulviw_sc_qp *qp, ulviw_modify_qp_info *info, u64 scratch, bool post_sq);
    /* Bit 55 comes before bit 54 here, matching the function behind the slot. */
    ulviw_status (*qp_destroy)(ulviw_sc_qp *qp, u64 scratch, bool destroy_flag55, bool destroy_flag54,
                               bool post_sq);
    ulviw_status (*qp_flush_wqes)(ulviw_sc_qp *qp, ulviw_qp_flush_info *info, u64 scratch, bool post_sq);
    ulviw_status (*qp_upload_context)(ulviw_sc_dev *dev, ulviw_upload_context_info *info, u64 scratch,
                                      bool post_sq);
    ulviw_status (*qp_setctx)(ulviw_sc_qp *qp, u64 *qp_ctx, ulviw_qp_host_ctx_info *info);
    /* This and the next two write their WQE to the same first quantum, so they belong to
       connection set-up and not to a running queue. */
    ulviw_status (*qp_send_lsmm)(ulviw_sc_qp *qp, void *lsmm_buf, u32 size, u32 stag);
    ulviw_status (*qp_send_lsmm_nostag)(ulviw_sc_qp *qp, void *lsmm_buf, u32 size);
    ulviw_status (*qp_send_rtt)(ulviw_sc_qp *qp, bool read);
    /* Goes through the send ring of the queue pair, not the control queue, and so completes among
       the QP's own work. */
    ulviw_status (*iw_mr_fast_register)(ulviw_sc_qp *qp, ulviw_fast_reg_stag_info *info, bool post_sq);
};

struct ulviw_priv_cq_ops {
    ulviw_status (*cq_init)(ulviw_sc_cq *cq, ulviw_cq_init_info *info);
    ulviw_status (*cq_create)(ulviw_sc_cq *cq, u64 scratch, bool check_overflow, bool post_sq);
    ulviw_status (*cq_destroy)(ulviw_sc_cq *cq, u64 scratch, bool post_sq);
    ulviw_status (*cq_modify)(ulviw_sc_cq *cq, ulviw_modify_cq_info *info, u64 scratch, bool post_sq);
};

struct ulviw_mr_ops {
    ulviw_status (*alloc_stag)(ulviw_sc_dev *dev, ulviw_allocate_stag_info *info, u64 scratch, bool post_sq);
    ulviw_status (*mr_reg_non_shared)(ulviw_sc_dev *dev, ulviw_reg_ns_stag_info *info, u64 scratch,
                                      bool post_sq);
    ulviw_status (*mr_reg_shared)(ulviw_sc_dev *dev, ulviw_register_shared_stag *info, u64 scratch,
                                  bool post_sq);
    ulviw_status (*dealloc_stag)(ulviw_sc_dev *dev, ulviw_dealloc_stag_info *info, u64 scratch, bool post_sq);
    ulviw_status (*query_stag)(ulviw_sc_dev *dev, u64 scratch, u32 stag_index, bool post_sq);
    ulviw_status (*mw_alloc)(ulviw_sc_dev *dev, u64 scratch, u32 mw_stag_index, u16 pd_id, bool post_sq);
};

/* Control commands that belong to no queue pair. Apart from suspend and resume, the commands take
   post_sq, so a caller can build several WQEs before ringing the doorbell; the ones named done
   only check on an earlier command. */
struct ulviw_cqp_misc_ops {
    ulviw_status (*manage_push_page)(ulviw_sc_cqp *cqp, ulviw_cqp_manage_push_page_info *info, u64 scratch,
                                     bool post_sq);
    ulviw_status (*manage_hmc_pm_func_table)(ulviw_sc_cqp *cqp, u64 scratch, u8 vf_index, bool free_pm_fcn,
                                             bool post_sq);
    ulviw_status (*set_hmc_resource_profile)(ulviw_sc_cqp *cqp, u64 scratch, u8 profile_type, u8 vf_num,
                                             bool post_sq, bool poll_registers);
    ulviw_status (*commit_fpm_values)(ulviw_sc_cqp *cqp, u64 scratch, u8 hmc_fn_id, ulviw_dma_mem *commit_buf,
                                      bool post_sq, u8 wait_type);
    ulviw_status (*query_fpm_values)(ulviw_sc_cqp *cqp, u64 scratch, u8 hmc_fn_id, ulviw_dma_mem *query_buf,
                                     bool post_sq, u8 wait_type);
    ulviw_status (*static_hmc_pages_allocated)(ulviw_sc_cqp *cqp, u64 scratch, u8 hmc_fn_id, bool post_sq,
                                               bool poll_registers);
    ulviw_status (*add_arp_cache_entry)(ulviw_sc_cqp *cqp, ulviw_add_arp_cache_entry_info *info, u64 scratch,
                                        bool post_sq);
    ulviw_status (*del_arp_cache_entry)(ulviw_sc_cqp *cqp, u64 scratch, u16 arp_index, bool post_sq);
    ulviw_status (*query_arp_cache_entry)(ulviw_sc_cqp *cqp, u64 scratch, u16 arp_index, bool post_sq);
    ulviw_status (*manage_apbvt_entry)(ulviw_sc_cqp *cqp, ulviw_apbvt_info *info, u64 scratch, bool post_sq);
    ulviw_status (*manage_qhash_table_entry)(ulviw_sc_cqp *cqp, ulviw_qhash_table_info *info, u64 scratch,
                                             bool post_sq);
    ulviw_status (*alloc_local_mac_ipaddr_table_entry)(ulviw_sc_cqp *cqp, u64 scratch, bool post_sq);
    ulviw_status (*add_local_mac_ipaddr_entry)(ulviw_sc_cqp *cqp, ulviw_local_mac_ipaddr_entry_info *info,
                                               u64 scratch, bool post_sq);
    ulviw_status (*del_local_mac_ipaddr_entry)(ulviw_sc_cqp *cqp, u64 scratch, u8 entry_idx, u8 del_flag,
                                               bool post_sq);
    ulviw_status (*cqp_nop)(ulviw_sc_cqp *cqp, u64 scratch, bool post_sq);
    ulviw_status (*commit_fpm_values_done)(ulviw_sc_cqp *cqp);
    ulviw_status (*query_fpm_values_done)(ulviw_sc_cqp *cqp);
    ulviw_status (*manage_hmc_pm_func_table_done)(ulviw_sc_cqp *cqp);
    ulviw_status (*suspend_qp)(ulviw_sc_cqp *cqp, ulviw_sc_qp *qp, u64 scratch);
    ulviw_status (*resume_qp)(ulviw_sc_cqp *cqp, ulviw_sc_qp *qp, u64 scratch);
};

struct ulviw_vf_cqp_ops {
    ulviw_status (*manage_vf_pble_bp)(ulviw_sc_cqp *cqp, void *info, u64 scratch, bool post_sq);
};

/* ---- The statistics block and the device ---- */

struct ulviw_dev_pestat {
    u32 signature;
    ulviw_hw *hw;
    /* Untyped because the table's type is declared in the statistics header, so users have to
       convert it. */
    const void *ops;
    ulviw_lock stats_lock;
    /* Running totals and the raw values of the last read: the 32-bit
     * counters first (0-8), then the 64-bit ones (9-34). */
    u64 hw_stats[35];
    /* Keeping the previous raw value allows a total to grow by differences while the hardware
       counter itself wraps. */
    u64 last_read_hw_stats[35];
    /* Register offsets differ per function, so they are stored with the block. The 64-bit counter
       i is at position 9 + i of the totals: 0 at 9, 25 at 34. */
    u32 reg_offset_32[9];
    u32 reg_offset_64[26];
};

/* Limits parsed from the function-memory query buffer; the signature is
 * set once the values are configured. */
struct ulviw_hmc_fpm_misc {
    u32 signature;
    u32 max_ceqs;
    u32 max_sds;
    u32 xf_block_size;
    u32 q1_block_size;
    u32 ht_multiplier;
    u32 timer_bucket;
};

typedef ulviw_status (*ulviw_vchnl_recv_fn)(ulviw_sc_dev *dev, u32 vf_id, u8 *msg, u16 len);
typedef ulviw_status (*ulviw_vchnl_send_fn)(ulviw_sc_dev *dev, u32 vf_id, u8 *msg, u16 len);

struct ulviw_sc_dev {
    ulviw_list_head cqp_cmd_head;
    ulviw_lock cqp_lock;
    ulviw_dev_uk dev_uk;
    ulviw_dev_pestat dev_pestat;
    /* Bus addresses of the query and commit buffers; the pointers that follow address the same
       memory from the CPU. */
    u64 fpm_query_buf_pa;
    u64 fpm_commit_buf_pa;
    u64 *fpm_query_buf;
    u64 *fpm_commit_buf;
    /* Must be set before a queue pair can be initialised on the device. */
    ulviw_hw *hw;
    u8 *db_addr;
    ulviw_hmc_info *hmc_info;
    ulviw_pble_info *pble_info;
    /* One slot for each VF, 32 in all. */
    ulviw_vfdev *vf_dev[ULVIW_MAX_VF_PER_PF];
    /* While this is null, the QP and segment-descriptor commands that find their queue through the
       device return ULVIW_ERR_BAD_PTR. */
    ulviw_sc_cqp *cqp;
    ulviw_sc_aeq *aeq;
    ulviw_sc_ceq *ceq[ULVIW_MAX_CEQS];
    ulviw_sc_cq *ccq;
    const ulviw_cqp_ops *cqp_ops;
    const ulviw_ccq_ops *ccq_ops;
    const ulviw_ceq_ops *ceq_ops;
    const ulviw_aeq_ops *aeq_ops;
    const ulviw_pd_ops *iw_pd_ops;
    const ulviw_priv_qp_ops *iw_priv_qp_ops;
    const ulviw_priv_cq_ops *iw_priv_cq_ops;
    const ulviw_mr_ops *mr_ops;
    const ulviw_cqp_misc_ops *cqp_misc_ops;
    const ulviw_hmc_ops *hmc_ops;
    const ulviw_vf_cqp_ops *iw_vf_cqp_ops;
    ulviw_vchnl_recv_fn vchnl_recv;
    ulviw_vchnl_send_fn vchnl_send;
    ulviw_hmc_fpm_misc hmc_fpm_misc;
    /* Copied into each queue pair at its initialisation, so it has to be final by then. */
    u16 qs_handle;
    u16 exception_lan_queue;
    u32 debug_mask;
    u8 hmc_fn_id;
    /* Chooses between the PF and VF register offsets; a wrong value would ring a doorbell at the
       wrong address. */
    bool is_pf;
    u64 cqp_cmd_stats[ULVIW_CQP_CMD_COUNT];
};

struct ulviw_device_init_info {
    u64 fpm_query_buf_pa;
    u64 fpm_commit_buf_pa;
    u64 *fpm_query_buf;
    u64 *fpm_commit_buf;
    ulviw_hw *hw;
    u8 *bar0;
    ulviw_vchnl_send_fn vchnl_send;
    u16 qs_handle;
    u16 exception_lan_queue;
    u8 hmc_fn_id;
    bool is_pf;
    u32 debug_mask;
};

/* The host-memory-cache object description the commands check PBLE indexes
 * against (object type 14 holds the PBLEs). */
#define ULVIW_HMC_IW_PBLE 14u
/* Number of object types (0 to 14), used to size the description arrays. */
#define ULVIW_HMC_IW_MAX 15u
struct ulviw_hmc_obj_info {
    u64 base;
    u32 max_cnt;
    u32 cnt;
    u64 size;
};
static_assert(sizeof(ulviw_hmc_obj_info) == 24, "HMC object description");

/* Segment descriptors (SDs, 2 MB of function memory each) and the page
 * descriptors (PDs, 4 KB each) of a paged SD. */
#define ULVIW_SD_TYPE_PAGED 1u
#define ULVIW_SD_TYPE_DIRECT 2u
/* 512 pages of 4 KB make up the 2 MB of one segment descriptor. */
#define ULVIW_HMC_PD_CNT_IN_SD 512u
#define ULVIW_HMC_DIRECT_BP_SIZE 0x200000ull
#define ULVIW_HMC_PAGED_BP_SIZE 4096u
#define ULVIW_HMC_PD_BP_BUF_ALIGNMENT 4096u
#define ULVIW_HMC_MAX_SD_INDEXES 4096u
#define ULVIW_PFHMC_PDINV 0x000C0300u
/* One 4-byte register for each VF function: index 1 is 0xC82C4. */
#define ULVIW_GLHMC_VFPDINV(fn) (0x000C82C0u + 4u * (fn))
/* Ids 16 to 47 are the 32 VFs, in step with ULVIW_MAX_VF_PER_PF. */
#define ULVIW_FIRST_VF_FPM_ID 16u
#define ULVIW_MAX_VF_FPM_ID 47u

struct ulviw_hmc_bp {
    u32 entry_type;
    ulviw_dma_mem addr;
    u32 sd_pd_index;
    u32 ref_cnt;
};

struct ulviw_hmc_pd_entry {
    ulviw_hmc_bp bp;
    u32 sd_index;
    bool rsrc_pg;
    bool valid;
};
static_assert(sizeof(ulviw_hmc_pd_entry) == 48, "PD entry");

struct ulviw_hmc_pd_table {
    ulviw_dma_mem pd_page_addr;
    ulviw_hmc_pd_entry *pd_entry;
    ulviw_virt_mem pd_entry_virt_mem;
    u32 ref_cnt;
    u32 sd_index;
};

struct ulviw_hmc_sd_entry {
    u32 entry_type;
    bool valid;
    /* entry_type decides which member is valid: the page table for a paged segment, the backing
       page for a direct one. It must be set before either is read. */
    union {
        ulviw_hmc_pd_table pd_table;
        ulviw_hmc_bp bp;
    } u;
};
static_assert(sizeof(ulviw_hmc_sd_entry) == 64, "SD entry");

struct ulviw_hmc_sd_table {
    ulviw_virt_mem addr;
    u32 sd_cnt;
    u32 ref_cnt;
    ulviw_hmc_sd_entry *sd_entry;
};

/* The host-memory-cache record of one function. */
struct ulviw_hmc_info {
    u32 signature;
    u8 hmc_fn_id;
    u16 first_sd_index;
    ulviw_hmc_obj_info *hmc_obj;
    ulviw_hmc_sd_table sd_table;
    /* 8 KB of indexes inside the record, which makes it too large for a kernel stack. */
    u16 sd_indexes[ULVIW_HMC_MAX_SD_INDEXES];
};

/* Requests to create and delete a range of objects of one type. */
struct ulviw_hmc_create_obj_info {
    ulviw_hmc_info *hmc_info;
    u32 rsrc_type;
    /* First object of the range, which covers start_idx up to start_idx + count - 1. */
    u32 start_idx;
    u32 count;
    u32 add_sd_cnt;
    u32 entry_type;
    bool is_pf;
};

/* Carries no entry type, since each segment's own entry already records it. */
struct ulviw_hmc_del_obj_info {
    ulviw_hmc_info *hmc_info;
    u32 rsrc_type;
    u32 start_idx;
    u32 count;
    u32 del_sd_cnt;
    bool is_pf;
};

/* The pool of physical buffer list entries (PBLEs) over object type 14:
 * level 0 in chunks of 32 PBLEs (256 bytes), level 1 in chunks of 512 (4 KB);
 * level 2 stays empty. */
#define ULVIW_SIG_PBLE 0x50495347u
#define ULVIW_PBLE_LEVELS 3u
#define ULVIW_PBLE_LEVEL_256 0u
#define ULVIW_PBLE_LEVEL_4K 1u

struct ulviw_pble_chunk_info {
    u64 va;
    u32 fpm_idx;
    u8 in_use;
    u8 valid;
};
/* 14 bytes of fields, padded to 16. */
static_assert(sizeof(ulviw_pble_chunk_info) == 16, "PBLE chunk");

struct ulviw_pble_type_info {
    u32 first_fpm_idx;
    u32 max_chunk_cnt;
    u32 next_avail;
    s32 last_added_chunk;
    u32 chunk_size;
    ulviw_pble_chunk_info *chunk_info;
};
/* Five 32-bit fields, 4 bytes of padding and a 64-bit pointer. */
static_assert(sizeof(ulviw_pble_type_info) == 32, "PBLE level");

struct ulviw_pble_info {
    u32 signature;
    ulviw_pble_type_info type_info[ULVIW_PBLE_LEVELS];
};
/* Signature and padding (8 bytes) plus three levels of 32. */
static_assert(sizeof(ulviw_pble_info) == 104, "PBLE pool");

/* What the PF programs for a VF's PBLE page (the VF backing-page command). */
struct ulviw_manage_vf_pble_info {
    u32 sd_index;
    /* First page descriptor of the range within the segment; with pd_entry_cnt it should stay
       inside the segment's 512. */
    u16 first_pd_index;
    u16 pd_entry_cnt;
    bool inv_pd_ent;
    u64 pd_pl_pba;
};

/* The PF's record of one VF that asked for its HMC function. */
struct ulviw_vfdev {
    ulviw_sc_dev *pf_dev;
    ulviw_dev_pestat dev_pestat;
    ulviw_hmc_info hmc_info;
    u8 vf_msg_buffer[296];
    u32 vf_id;
    u32 msg_count;
    bool pf_hmc_initialized;
    u16 pmf_index;
    u16 iw_vf_idx;
    bool stats_initialized;
    /* The embedded hmc_info has only a pointer to object descriptions; this array offers room for
       one of each type. */
    ulviw_hmc_obj_info hmc_obj[ULVIW_HMC_IW_MAX];
};

/* The device's memory-cache operations: the four function-memory slots, the
 * six PBLE pool slots, the two object slots and two empty ones. */
struct ulviw_hmc_fpm_misc;
struct ulviw_hmc_ops {
    ulviw_status (*init_iw_hmc)(ulviw_sc_dev *dev, u8 hmc_fn_id);
    ulviw_status (*parse_fpm_query_buf)(u64 *buf, ulviw_hmc_info *hmc_info, ulviw_hmc_fpm_misc *hmc_fpm_misc);
    ulviw_status (*configure_iw_fpm)(ulviw_sc_dev *dev, u8 hmc_fn_id);
    ulviw_status (*parse_fpm_commit_buf)(u64 *buf, ulviw_hmc_obj_info *info);
    ulviw_status (*init_pble)(ulviw_sc_dev *dev);
    /* Hands out a chunk by index. The two lookups below turn level and index into an address or a
       first PBLE index, and free needs the same pair. */
    ulviw_status (*alloc_pble)(ulviw_sc_dev *dev, u32 level, u32 *chunk_idx);
    ulviw_status (*free_pble)(ulviw_sc_dev *dev, u32 level, u32 chunk_idx);
    ulviw_status (*del_pble_objects)(ulviw_sc_dev *dev, u8 hmc_fn_id);
    ulviw_status (*pble_get_va)(ulviw_sc_dev *dev, u32 level, u32 chunk_idx, u64 *va);
    ulviw_status (*pble_get_first_fpm_idx)(ulviw_sc_dev *dev, u32 level, u32 chunk_idx, u32 *fpm_idx);
    ulviw_status (*create_hmc_object)(ulviw_sc_dev *dev, ulviw_hmc_create_obj_info *info);
    ulviw_status (*del_hmc_object)(ulviw_sc_dev *dev, ulviw_hmc_del_obj_info *info);
    /* The empty slots keep the table at fourteen pointers; removing them would change its size. */
    void *rsvd_13;
    void *rsvd_14;
};

#endif
