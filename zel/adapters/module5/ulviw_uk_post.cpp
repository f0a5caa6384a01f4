// Posting work requests: SQ space in 32-byte quanta that never straddles a
// 128-byte line (filler NOPs up to the line end, the next quantum marked
// stale), every SQ WQE form, receive WQEs, the doorbell decision and the push
// doorbell.
#include <string.h>

#include "ulviw_osdep.h"
#include "ulviw_uk.h"

namespace {

constexpr u32 kQuantum = 32;
constexpr u32 kLine = 128;
constexpr u64 kRdmaWriteLimit = ULVIW_MAX_RDMA_WRITE_LENGTH;

bool UlviwUkPostRingFull(const ulviw_ring &ring)
{
    return ring.size && (ring.size + ring.head - ring.tail) % ring.size == ring.size - 1;
}

u64 Valid(u8 polarity)
{
    return (u64)(polarity & 1) << 63;
}

u64 Fences(const ulviw_post_sq_info *info)
{
    return (info->read_fence ? 1ull << 60 : 0) | (info->local_fence ? 1ull << 61 : 0) |
           (info->signaled ? 1ull << 62 : 0);
}

u64 FragmentBits(u32 count)
{
    return count > 1 ? (u64)((count - 1) & 7) << 38 : 0;
}

u64 *Quantum(ulviw_qp_uk *qp, u32 index)
{
    return (u64 *)(qp->sq_base + (u64)index * kQuantum);
}

// Fragment j of a WQE: fragment 0 in bytes 0-15, fragment j from 16 x (j + 1).
void SetFragments(u64 *wqe, const ulviw_sge *list, u32 count)
{
    for (u32 j = 0; j < count; j++)
        ulviw_set_fragment(wqe, j == 0 ? 0 : 16 * (j + 1), &list[j]);
}

// Takes SQ space for a WQE of size bytes and records the request's id.
u64 *TakeSq(ulviw_qp_uk *qp, u32 size, u64 wr_id, u32 *wqe_idx)
{
    u64 *wqe = ulviw_qp_get_next_send_wqe(qp, wqe_idx, size);
    if (wqe && qp->sq_wrtrk_array)
        qp->sq_wrtrk_array[*wqe_idx] = wr_id;
    return wqe;
}

ulviw_status Finish(ulviw_qp_uk *qp, u64 *wqe, u64 header, u32 size, bool post_sq)
{
    set_64bit_val(wqe, 24, header);
    ulviw_debug_buf(nullptr, ULVIW_DEBUG_WQE, "SQ WQE", wqe, size);
    if (post_sq)
        ulviw_qp_post_wr(qp);
    return ULVIW_SUCCESS;
}

// The fragment list of a send-side request, checked before any space is taken.
ulviw_status CheckFragments(const ulviw_qp_uk *qp, const ulviw_sge *list, u32 count)
{
    if (count > qp->max_sq_frag_cnt)
        return ULVIW_ERR_INVALID_FRAG_COUNT;
    return count && !list ? ULVIW_ERR_BAD_PTR : ULVIW_SUCCESS;
}

// A WQE sized by its fragments: w2, the fragments, the header (fragment
// count, fences and valid bit added).
ulviw_status PostFragments(ulviw_qp_uk *qp, const ulviw_post_sq_info *info, const ulviw_sge *list, u32 count,
                           u64 w2, u64 header_bits, bool post_sq)
{
    u32 size = 0;
    ulviw_status status = ulviw_fragcnt_to_wqesize_sq(count, &size);
    if (status)
        return status;
    u32 wqe_idx = 0;
    u64 *wqe = TakeSq(qp, size, info->wr_id, &wqe_idx);
    if (!wqe)
        return ULVIW_ERR_QP_TOOMANY_WRS_POSTED;
    set_64bit_val(wqe, 16, w2);
    SetFragments(wqe, list, count);
    return Finish(qp, wqe, header_bits | FragmentBits(count) | Fences(info) | Valid(qp->swqe_polarity), size,
                  post_sq);
}

// A one-quantum WQE of three words and its header (valid bit added).
ulviw_status PostOneQuantum(ulviw_qp_uk *qp, u64 wr_id, u64 w0, u64 w1, u64 w2, u64 header, bool post_sq)
{
    u32 wqe_idx = 0;
    u64 *wqe = TakeSq(qp, kQuantum, wr_id, &wqe_idx);
    if (!wqe)
        return ULVIW_ERR_QP_TOOMANY_WRS_POSTED;
    set_64bit_val(wqe, 0, w0);
    set_64bit_val(wqe, 8, w1);
    set_64bit_val(wqe, 16, w2);
    return Finish(qp, wqe, header | Valid(qp->swqe_polarity), kQuantum, post_sq);
}

bool BadQp(const ulviw_qp_uk *qp)
{
    return !qp || qp->signature != ULVIW_SIG_QP || !qp->sq_base || !qp->sq_ring.size;
}

// Inline data: bytes 0-15 of the data in WQE bytes 0-15, the rest from 32.
void CopyInline(u64 *wqe, const void *data, u32 length)
{
    u8 image[kLine] = {};
    const u8 *bytes = static_cast<const u8 *>(data);
    const u32 first = length < 16 ? length : 16;
    memcpy(image, bytes, first);
    if (length > 16)
        memcpy(image + 32, bytes + 16, length - 16);
    ulviw_write_queue_memory(wqe, image, 16);
    if (length > 16)
        ulviw_write_queue_memory((u8 *)wqe + 32, image + 32, length - 16);
}

ulviw_status PostInline(ulviw_qp_uk *qp, ulviw_post_sq_info *info, const void *data, u32 length, u64 remote,
                        u64 header_bits, bool post_sq)
{
    if (length > ULVIW_MAX_INLINE_DATA)
        return ULVIW_ERR_INVALID_IMM_DATA_SIZE;
    if (length && !data)
        return ULVIW_ERR_BAD_PTR;
    u32 size = 0;
    ulviw_status status = ulviw_inline_data_size_to_wqesize(length, &size);
    if (status)
        return status;
    u32 wqe_idx = 0;
    u64 *wqe = TakeSq(qp, size, info->wr_id, &wqe_idx);
    if (!wqe)
        return ULVIW_ERR_QP_TOOMANY_WRS_POSTED;
    set_64bit_val(wqe, 16, remote);
    CopyInline(wqe, data, length);
    const bool push = qp->push_db != nullptr;
    const u64 header = header_bits | (u64)(length & 0x7F) << 48 | (push ? 1ull << 56 : 0) | 1ull << 57 |
                       Fences(info) | Valid(qp->swqe_polarity);
    set_64bit_val(wqe, 24, header);
    ulviw_debug_buf(nullptr, ULVIW_DEBUG_WQE, "INLINE WQE", wqe, size);
    if (push) {
        u8 image[kLine];
        const u32 copy = length > 16 ? length + 16 : kQuantum;
        ulviw_read_queue_memory(image, wqe, copy);
        if (qp->push_wqe)
            ulviw_write_queue_memory(qp->push_wqe + (kQuantum * wqe_idx) % kLine, image, copy);
        ulviw_qp_ring_push_db(qp, wqe_idx);
        return ULVIW_SUCCESS;
    }
    if (post_sq)
        ulviw_qp_post_wr(qp);
    return ULVIW_SUCCESS;
}

} // namespace

void ulviw_set_fragment(u64 *wqe, u32 offset, const ulviw_sge *sge)
{
    if (!sge)
        return;
    set_64bit_val(wqe, offset, sge->tag_off);
    set_64bit_val(wqe, offset + 8, (u64)sge->len | (u64)sge->stag << 32);
}

u64 *ulviw_qp_get_next_send_wqe(ulviw_qp_uk *qp, u32 *wqe_idx, u32 wqe_size)
{
    if (BadQp(qp) || !wqe_idx || wqe_size < kQuantum || wqe_size > kLine)
        return nullptr;
    ulviw_ring &ring = qp->sq_ring;
    u32 index = ring.head;
    u8 polarity_before = qp->swqe_polarity;
    if (index == 0)
        qp->swqe_polarity = !qp->swqe_polarity;
    const u32 offset = (u32)((uintptr_t)Quantum(qp, ring.head) % kLine);
    if (offset + wqe_size > kLine) {
        // Filler NOPs up to the line end (the head is inside a line, not 0).
        // On a full ring the quantum after the head is the oldest posted
        // WQE: nothing is written before the room is there.
        qp->swqe_polarity = polarity_before;
        for (u32 count = (kLine - offset) / kQuantum; count > 0; count--) {
            if (UlviwUkPostRingFull(ring))
                return nullptr;
            if (ring.head != 0) {
                const u32 next = (ring.head + 1) % ring.size;
                const u8 stale = next == 0 ? qp->swqe_polarity : !qp->swqe_polarity;
                set_64bit_val(Quantum(qp, next), 24, Valid(stale));
                u64 *nop = Quantum(qp, ring.head);
                set_64bit_val(nop, 0, 0);
                set_64bit_val(nop, 8, 0);
                set_64bit_val(nop, 16, 0);
                set_64bit_val(nop, 24, (u64)qp->nop_signature++ | (u64)ULVIWQP_OP_NOP << 32 |
                                           Valid(qp->swqe_polarity));
            }
            ring.head = (ring.head + 1) % ring.size;
        }
        index = ring.head;
        polarity_before = qp->swqe_polarity;
        if (index == 0)
            qp->swqe_polarity = !qp->swqe_polarity;
    }
    const u32 start = ring.head;
    for (u32 taken = 0; taken < wqe_size / kQuantum; taken++) {
        if (UlviwUkPostRingFull(ring)) {
            ring.head = start;
            qp->swqe_polarity = polarity_before;
            return nullptr;
        }
        ring.head = (ring.head + 1) % ring.size;
    }
    if (ring.head % 4)
        set_64bit_val(Quantum(qp, ring.head), 24, Valid(!qp->swqe_polarity));
    *wqe_idx = index;
    return Quantum(qp, index);
}

u64 *ulviw_qp_get_next_recv_wqe(ulviw_qp_uk *qp, u32 *wqe_idx)
{
    if (!qp || !qp->rq_base || !qp->rq_ring.size || UlviwUkPostRingFull(qp->rq_ring))
        return nullptr;
    const u32 index = qp->rq_ring.head;
    qp->rq_ring.head = (qp->rq_ring.head + 1) % qp->rq_ring.size;
    if (index == 0)
        qp->rwqe_polarity = !qp->rwqe_polarity;
    *wqe_idx = index;
    return (u64 *)(qp->rq_base + (u64)index * (kQuantum << qp->rq_wqe_size));
}

ulviw_status ulviw_send(ulviw_qp_uk *qp, ulviw_post_sq_info *info, u32 stag_to_inv, bool post_sq)
{
    if (BadQp(qp) || !info)
        return ULVIW_ERR_BAD_PTR;
    const ulviw_post_send &op = info->op.send;
    const ulviw_status status = CheckFragments(qp, op.sg_list, op.num_sges);
    if (status)
        return status;
    return PostFragments(qp, info, op.sg_list, op.num_sges, 0,
                         (u64)stag_to_inv | (u64)(info->op_type & 0x3F) << 32, post_sq);
}

ulviw_status ulviw_rdma_write(ulviw_qp_uk *qp, ulviw_post_sq_info *info, bool post_sq)
{
    if (BadQp(qp) || !info)
        return ULVIW_ERR_BAD_PTR;
    const struct ulviw_rdma_write &op = info->op.rdma_write;
    const ulviw_status status = CheckFragments(qp, op.lo_sg_list, op.num_lo_sges);
    if (status)
        return status;
    u64 total = 0;
    for (u32 j = 0; j < op.num_lo_sges; j++)
        total += op.lo_sg_list[j].len;
    if (total > kRdmaWriteLimit)
        return ULVIW_ERR_QP_INVALID_MSG_SIZE;
    if (op.rem_addr.stag == 0)
        return ULVIW_ERR_BAD_STAG;
    return PostFragments(qp, info, op.lo_sg_list, op.num_lo_sges, op.rem_addr.tag_off,
                         (u64)op.rem_addr.stag | (u64)ULVIWQP_OP_RDMA_WRITE << 32, post_sq);
}

ulviw_status ulviw_rdma_read(ulviw_qp_uk *qp, ulviw_post_sq_info *info, bool inv_stag, bool post_sq)
{
    if (BadQp(qp) || !info)
        return ULVIW_ERR_BAD_PTR;
    const struct ulviw_rdma_read &op = info->op.rdma_read;
    const u64 opcode = inv_stag ? ULVIWQP_OP_RDMA_READ_LOC_INV : ULVIWQP_OP_RDMA_READ;
    return PostOneQuantum(qp, info->wr_id, op.lo_addr.tag_off, (u64)op.lo_addr.len | (u64)op.lo_addr.stag << 32,
                          op.rem_addr.tag_off, (u64)op.rem_addr.stag | opcode << 32 | Fences(info), post_sq);
}

ulviw_status ulviw_inline_send(ulviw_qp_uk *qp, ulviw_post_sq_info *info, u32 stag_to_inv, bool post_sq)
{
    if (BadQp(qp) || !info)
        return ULVIW_ERR_BAD_PTR;
    return PostInline(qp, info, info->op.inline_send.data, info->op.inline_send.len, 0,
                      (u64)stag_to_inv | (u64)(info->op_type & 0x3F) << 32, post_sq);
}

ulviw_status ulviw_inline_rdma_write(ulviw_qp_uk *qp, ulviw_post_sq_info *info, bool post_sq)
{
    if (BadQp(qp) || !info)
        return ULVIW_ERR_BAD_PTR;
    const struct ulviw_inline_rdma_write &op = info->op.inline_rdma_write;
    return PostInline(qp, info, op.data, op.len, op.rem_addr.tag_off,
                      (u64)op.rem_addr.stag | (u64)ULVIWQP_OP_RDMA_WRITE << 32, post_sq);
}

ulviw_status ulviw_nop(ulviw_qp_uk *qp, u64 wr_id, bool signaled, bool post_sq)
{
    if (BadQp(qp))
        return ULVIW_ERR_BAD_PTR;
    return PostOneQuantum(qp, wr_id, 0, 0, 0, (u64)ULVIWQP_OP_NOP << 32 | (signaled ? 1ull << 62 : 0), post_sq);
}

ulviw_status ulviw_mw_bind(ulviw_qp_uk *qp, ulviw_post_sq_info *info, bool post_sq)
{
    if (BadQp(qp) || !info)
        return ULVIW_ERR_BAD_PTR;
    const ulviw_bind_window &op = info->op.bind_window;
    const u64 header = (u64)ULVIWQP_OP_BIND_MW << 32 | (op.enable_reads ? 1ull << 50 : 0) |
                       (op.enable_writes ? 1ull << 51 : 0) |
                       (op.addressing_type == ULVIW_ADDR_TYPE_VA_BASED ? 1ull << 53 : 0) | Fences(info);
    return PostOneQuantum(qp, info->wr_id, op.va, (u64)op.mw_stag | (u64)op.mr_stag << 32, op.bind_length, header,
                          post_sq);
}

ulviw_status ulviw_stag_local_invalidate(ulviw_qp_uk *qp, ulviw_post_sq_info *info, bool post_sq)
{
    if (BadQp(qp) || !info)
        return ULVIW_ERR_BAD_PTR;
    return PostOneQuantum(qp, info->wr_id, 0, (u64)info->op.inv_local_stag.target_stag << 32, 0,
                          (u64)ULVIWQP_OP_LOCAL_INVALIDATE << 32 | Fences(info), post_sq);
}

ulviw_status ulviw_post_receive(ulviw_qp_uk *qp, ulviw_post_rq_info *info)
{
    if (!qp || qp->signature != ULVIW_SIG_QP || !info)
        return ULVIW_ERR_BAD_PTR;
    if (info->num_sges > qp->max_rq_frag_cnt)
        return ULVIW_ERR_INVALID_FRAG_COUNT;
    if (info->num_sges && !info->sg_list)
        return ULVIW_ERR_BAD_PTR;
    u32 wqe_idx = 0;
    u64 *wqe = ulviw_qp_get_next_recv_wqe(qp, &wqe_idx);
    if (!wqe)
        return ULVIW_ERR_QP_TOOMANY_WRS_POSTED;
    if (qp->rq_wrid_array)
        qp->rq_wrid_array[wqe_idx] = info->wr_id;
    set_64bit_val(wqe, 16, 0);
    SetFragments(wqe, info->sg_list, info->num_sges);
    set_64bit_val(wqe, 24, FragmentBits(info->num_sges) | Valid(qp->rwqe_polarity));
    ulviw_debug_buf(nullptr, ULVIW_DEBUG_WQE, "RQ WQE", wqe, kQuantum << qp->rq_wqe_size);
    return ULVIW_SUCCESS;
}

void ulviw_qp_post_wr(ulviw_qp_uk *qp)
{
    if (!qp || !qp->sq_ring.size)
        return;
    u64 shadow = 0;
    if (qp->shadow_area)
        get_64bit_val(qp->shadow_area, 0, &shadow);
    const u32 hw_tail = (u32)(shadow & 0x3FFF);
    const u32 head = qp->sq_ring.head;
    if (hw_tail != head) {
        const u32 initial = qp->initial_ring.head;
        const bool ring = head > initial ? (initial <= hw_tail && hw_tail < head)
                                         : (hw_tail >= initial || hw_tail < head);
        if (ring)
            ulviw_wr32_db(qp->wqe_alloc_reg, qp->qp_id);
    }
    qp->initial_ring.head = head;
}

void ulviw_qp_ring_push_db(ulviw_qp_uk *qp, u32 wqe_idx)
{
    if (qp && qp->push_db)
        ulviw_wr32_db(qp->push_db, qp->qp_id | (wqe_idx / 4) << 20);
}
