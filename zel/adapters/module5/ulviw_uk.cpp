// The user-kernel device and the sizes and initialisers of queue pairs and
// completion queues: the WQE shift of a ring, the WQE sizes by fragment count
// and inline length, the QP's rings (quantum 0 kept for the connection set-up
// WQE) and the CQ's ring.
#include "ulviw_uk.h"

#include "ulviw_ctrl.h"

namespace {

const ulviw_device_uk_ops kDeviceUkOps = {ulviw_cq_uk_init, ulviw_qp_uk_init};

const ulviw_qp_uk_ops kQpOps = {ulviw_qp_post_wr,
                                ulviw_qp_ring_push_db,
                                ulviw_rdma_write,
                                ulviw_rdma_read,
                                ulviw_send,
                                ulviw_inline_rdma_write,
                                ulviw_inline_send,
                                ulviw_stag_local_invalidate,
                                ulviw_mw_bind,
                                ulviw_post_receive,
                                ulviw_nop};

const ulviw_cq_ops kCqOps = {ulviw_cq_request_notification, ulviw_cq_poll_completion, ulviw_cq_post_entries,
                             ulviw_clean_cq};

constexpr u32 kMaxQuanta = 16384;

bool UlviwUkRingFull(const ulviw_ring &ring)
{
    return ring.size && (ring.size + ring.head - ring.tail) % ring.size == ring.size - 1;
}

} // namespace

ulviw_status ulviw_device_init_uk(ulviw_dev_uk *dev)
{
    if (!dev)
        return ULVIW_ERR_BAD_PTR;
    dev->signature = ULVIW_SIG_DEV;
    dev->ops_uk = &kDeviceUkOps;
    return ULVIW_SUCCESS;
}

ulviw_status ulviw_get_wqe_shift(u32 size, u32 frag_cnt, u8 *shift)
{
    const u8 value = frag_cnt <= 1 ? 0 : frag_cnt <= 3 ? 1 : 2;
    if (shift)
        *shift = value;
    if (size < 4 || (size & (size - 1)) || ((u64)size << value) > kMaxQuanta)
        return ULVIW_ERR_INVALID_SIZE;
    return ULVIW_SUCCESS;
}

ulviw_status ulviw_fragcnt_to_wqesize_sq(u32 frag_cnt, u32 *wqe_size)
{
    if (frag_cnt >= 8)
        return ULVIW_ERR_INVALID_FRAG_COUNT;
    *wqe_size = frag_cnt <= 1 ? 32 : frag_cnt <= 3 ? 64 : frag_cnt <= 5 ? 96 : 128;
    return ULVIW_SUCCESS;
}

ulviw_status ulviw_fragcnt_to_wqesize_rq(u32 frag_cnt, u32 *wqe_size)
{
    if (frag_cnt >= 8)
        return ULVIW_ERR_INVALID_FRAG_COUNT;
    *wqe_size = frag_cnt <= 1 ? 32 : frag_cnt <= 3 ? 64 : 128;
    return ULVIW_SUCCESS;
}

ulviw_status ulviw_inline_data_size_to_wqesize(u32 data_size, u32 *wqe_size)
{
    if (data_size > ULVIW_MAX_INLINE_DATA)
        return ULVIW_ERR_INVALID_IMM_DATA_SIZE;
    *wqe_size = data_size <= 16 ? 32 : data_size <= 48 ? 64 : data_size <= 80 ? 96 : 128;
    return ULVIW_SUCCESS;
}

ulviw_status ulviw_qp_uk_init(ulviw_qp_uk *qp, ulviw_qp_uk_init_info *info)
{
    if (!qp || !info)
        return ULVIW_ERR_BAD_PTR;
    if (info->max_sq_frag_cnt > ULVIW_MAX_FRAG_COUNT || info->max_rq_frag_cnt > ULVIW_MAX_FRAG_COUNT)
        return ULVIW_ERR_INVALID_FRAG_COUNT;
    u8 sq_shift = 0, rq_shift = 0;
    ulviw_status status = ulviw_get_wqe_shift(info->sq_size, info->max_sq_frag_cnt, &sq_shift);
    if (status)
        return status;
    // A QP on a shared receive queue has no RQ of its own to size.
    if (!qp->use_srq) {
        status = ulviw_get_wqe_shift(info->rq_size, info->max_rq_frag_cnt, &rq_shift);
        if (status)
            return status;
    }
    qp->signature = ULVIW_SIG_QP;
    qp->sq_base = info->sq;
    qp->rq_base = info->rq;
    qp->wqe_alloc_reg = info->wqe_alloc_reg;
    qp->shadow_area = info->shadow_area;
    qp->sq_wrtrk_array = info->sq_wrtrk_array;
    qp->rq_wrid_array = info->rq_wrid_array;
    qp->push_db = info->push_db;
    qp->push_wqe = info->push_wqe;
    qp->qp_id = info->qp_id;
    qp->sq_size = info->sq_size;
    qp->max_sq_frag_cnt = info->max_sq_frag_cnt;
    qp->nop_signature = 0;
    qp->sq_ring = {0, 0, info->sq_size << sq_shift};
    qp->initial_ring = qp->sq_ring;
    // Quantum 0 carries the connection set-up WQE; posting starts at 1.
    status = ULVIW_SUCCESS;
    if (UlviwUkRingFull(qp->sq_ring)) {
        status = ULVIW_ERR_RING_FULL;
    } else {
        qp->sq_ring.head = (qp->sq_ring.head + 1) % qp->sq_ring.size;
        qp->sq_ring.tail = (qp->sq_ring.tail + 1) % qp->sq_ring.size;
        qp->initial_ring.head = (qp->initial_ring.head + 1) % qp->initial_ring.size;
    }
    qp->swqe_polarity = 1;
    qp->swqe_polarity_deferred = 1;
    qp->rwqe_polarity = 0;
    if (qp->use_srq) {
        qp->rq_size = 0;
        qp->rq_wqe_size = 0;
        qp->rq_wqe_size_multiplier = 0;
        qp->rq_ring = {0, 0, 0};
    } else {
        qp->rq_size = info->rq_size;
        qp->max_rq_frag_cnt = info->max_rq_frag_cnt;
        qp->rq_ring = {0, 0, info->rq_size};
        qp->rq_wqe_size = rq_shift;
        qp->rq_wqe_size_multiplier = (u8)(4 << rq_shift);
    }
    qp->ops = kQpOps;
    return status;
}

ulviw_status ulviw_cq_uk_init(ulviw_cq_uk *cq, ulviw_cq_uk_init_info *info)
{
    if (!cq || !info)
        return ULVIW_ERR_BAD_PTR;
    if (info->cq_size < 1 || info->cq_size > 0xFFFFF)
        return ULVIW_ERR_INVALID_SIZE;
    cq->signature = ULVIW_SIG_CQ;
    cq->cq_base = info->cq_base;
    cq->cq_id = info->cq_id;
    cq->cq_size = info->cq_size;
    cq->cqe_alloc_reg = info->cqe_alloc_reg;
    cq->shadow_area = info->shadow_area;
    cq->cqe_size_64 = info->cqe_size_64;
    cq->cq_ring = {0, 0, info->cq_size};
    cq->polarity = 1;
    cq->ops = kCqOps;
    return ULVIW_SUCCESS;
}
