/* Work requests and completions of iWARP queue pairs and completion queues
 * (the user-kernel side): WQE sizes, the QP and CQ initialisers, every SQ
 * and RQ WQE form, the doorbells, and the completion poll. */
#ifndef ULVIW_UK_H
#define ULVIW_UK_H

#include "ulviw_type.h"

/* SQ opcodes (w3 bits 32-37). */
#define ULVIWQP_OP_RDMA_WRITE 0x00u
#define ULVIWQP_OP_RDMA_READ 0x01u
#define ULVIWQP_OP_RDMA_SEND 0x03u
#define ULVIWQP_OP_RDMA_SEND_INV 0x04u
#define ULVIWQP_OP_RDMA_SEND_SOL_EVENT 0x05u
#define ULVIWQP_OP_RDMA_SEND_SOL_EVENT_INV 0x06u
#define ULVIWQP_OP_BIND_MW 0x08u
#define ULVIWQP_OP_FAST_REGISTER 0x09u
#define ULVIWQP_OP_LOCAL_INVALIDATE 0x0Au
#define ULVIWQP_OP_RDMA_READ_LOC_INV 0x0Bu
#define ULVIWQP_OP_NOP 0x0Cu
/* The operation type of every receive completion. */
#define ULVIW_OP_TYPE_REC 0x07u

#define ULVIW_QP_WQE_MIN_SIZE 32u
#define ULVIW_QP_WQE_MAX_SIZE 128u
#define ULVIW_CQE_QTYPE_RQ 0
#define ULVIW_CQE_QTYPE_SQ 1
#define ULVIW_CQ_COMPL_EVENT 0u
#define ULVIW_CQ_COMPL_SOLICITED 1u

ZEL_API ulviw_status ulviw_get_wqe_shift(u32 size, u32 frag_cnt, u8 *shift);
ZEL_API ulviw_status ulviw_fragcnt_to_wqesize_sq(u32 frag_cnt, u32 *wqe_size);
ZEL_API ulviw_status ulviw_fragcnt_to_wqesize_rq(u32 frag_cnt, u32 *wqe_size);
ZEL_API ulviw_status ulviw_inline_data_size_to_wqesize(u32 data_size, u32 *wqe_size);

ZEL_API ulviw_status ulviw_qp_uk_init(ulviw_qp_uk *qp, ulviw_qp_uk_init_info *info);
ZEL_API ulviw_status ulviw_cq_uk_init(ulviw_cq_uk *cq, ulviw_cq_uk_init_info *info);

/* QP operations (iw_qp_uk_ops, in slot order). */
ZEL_API void ulviw_qp_post_wr(ulviw_qp_uk *qp);
ZEL_API void ulviw_qp_ring_push_db(ulviw_qp_uk *qp, u32 wqe_idx);
ZEL_API ulviw_status ulviw_rdma_write(ulviw_qp_uk *qp, ulviw_post_sq_info *info, bool post_sq);
ZEL_API ulviw_status ulviw_rdma_read(ulviw_qp_uk *qp, ulviw_post_sq_info *info, bool inv_stag, bool post_sq);
ZEL_API ulviw_status ulviw_send(ulviw_qp_uk *qp, ulviw_post_sq_info *info, u32 stag_to_inv, bool post_sq);
ZEL_API ulviw_status ulviw_inline_rdma_write(ulviw_qp_uk *qp, ulviw_post_sq_info *info, bool post_sq);
ZEL_API ulviw_status ulviw_inline_send(ulviw_qp_uk *qp, ulviw_post_sq_info *info, u32 stag_to_inv, bool post_sq);
ZEL_API ulviw_status ulviw_stag_local_invalidate(ulviw_qp_uk *qp, ulviw_post_sq_info *info, bool post_sq);
ZEL_API ulviw_status ulviw_mw_bind(ulviw_qp_uk *qp, ulviw_post_sq_info *info, bool post_sq);
ZEL_API ulviw_status ulviw_post_receive(ulviw_qp_uk *qp, ulviw_post_rq_info *info);
ZEL_API ulviw_status ulviw_nop(ulviw_qp_uk *qp, u64 wr_id, bool signaled, bool post_sq);

/* SQ and RQ space; the WQE's address or none. */
ZEL_API u64 *ulviw_qp_get_next_send_wqe(ulviw_qp_uk *qp, u32 *wqe_idx, u32 wqe_size);
ZEL_API u64 *ulviw_qp_get_next_recv_wqe(ulviw_qp_uk *qp, u32 *wqe_idx);
ZEL_API void ulviw_set_fragment(u64 *wqe, u32 offset, const ulviw_sge *sge);

/* CQ operations (iw_cq_ops). */
ZEL_API ulviw_status ulviw_cq_request_notification(ulviw_cq_uk *cq, u32 notify_type);
ZEL_API ulviw_status ulviw_cq_poll_completion(ulviw_cq_uk *cq, ulviw_cq_poll_info *info, bool post_cq);
ZEL_API ulviw_status ulviw_cq_post_entries(ulviw_cq_uk *cq, u8 count);
ZEL_API ulviw_status ulviw_clean_cq(void *queue, ulviw_cq_uk *cq);

#endif
