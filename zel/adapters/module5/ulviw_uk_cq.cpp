// Completion queues: the poll that turns a CQE into a completion record (the
// QP it names looked up as a live record, its WQE index bounded by the
// queue), the error flush that reports every outstanding WQE from one CQE,
// giving entries back, the notification request and the clean of a QP's
// entries.
#include "ulviw_osdep.h"
#include "ulviw_uk.h"

namespace {

bool UlviwUkCqRingFull(const ulviw_ring &ring)
{
    return ring.size && (ring.size + ring.head - ring.tail) % ring.size == ring.size - 1;
}

bool BadCq(const ulviw_cq_uk *cq)
{
    return !cq || cq->signature != ULVIW_SIG_CQ || !cq->cq_base || !cq->cq_ring.size;
}

u32 UlviwUkCqEntrySize(const ulviw_cq_uk *cq)
{
    return cq->cqe_size_64 ? 64 : 32;
}

u64 *Entry(ulviw_cq_uk *cq, u32 index)
{
    return (u64 *)(cq->cq_base + (u64)index * UlviwUkCqEntrySize(cq));
}

// Quanta of the SQ WQE at a quantum index, from its fragment count; an
// inline WQE (bit 57) is sized by its data length, as it was posted (its
// fragment field is 0 however long the data).
u32 QuantaAt(ulviw_qp_uk *qp, u32 index, u8 *opcode)
{
    u64 header = 0;
    get_64bit_val((const u64 *)(qp->sq_base + (u64)index * 32), 24, &header);
    if (opcode)
        *opcode = (u8)((header >> 32) & 0x3F);
    u32 size = 32;
    if ((header >> 57) & 1)
        ulviw_inline_data_size_to_wqesize((u32)((header >> 48) & 0x7F), &size);
    else
        ulviw_fragcnt_to_wqesize_sq((u32)((header >> 38) & 7) + 1, &size);
    return size / 32;
}

u32 Outstanding(const ulviw_ring &ring)
{
    return ring.size ? (ring.head + ring.size - ring.tail) % ring.size : 0;
}

} // namespace

ulviw_status ulviw_cq_poll_completion(ulviw_cq_uk *cq, ulviw_cq_poll_info *info, bool post_cq)
{
    if (BadCq(cq) || !info)
        return ULVIW_ERR_BAD_PTR;
    u64 *cqe = Entry(cq, cq->cq_ring.head);
    u64 word3 = 0;
    get_64bit_val(cqe, 24, &word3);
    if ((u8)(word3 >> 63) != cq->polarity)
        return ULVIW_ERR_QUEUE_EMPTY;
    u64 word0 = 0, word1 = 0, word2 = 0;
    get_64bit_val(cqe, 0, &word0);
    get_64bit_val(cqe, 8, &word1);
    get_64bit_val(cqe, 16, &word2);

    info->error = (word3 >> 55) & 1;
    if (info->error) {
        info->comp_status = 1;
        info->major_err = (u16)((word3 >> 16) & 0xFF);
        info->minor_err = (u16)(word3 & 0xFF);
    } else {
        info->comp_status = 0;
    }
    info->push_dropped = (word3 >> 51) & 1;
    info->seq_byte = (u32)((word0 >> 32) & 0xFF);
    info->qp_id = (u32)((word2 >> 32) & 0x3FFFF);
    info->solicited_event = (word3 >> 54) & 1;
    info->is_srq = (word3 >> 52) & 1;

    ulviw_status status = ULVIW_SUCCESS;
    // The system keeps no shared receive queues: such an entry names no QP.
    ulviw_qp_uk *qp = info->is_srq ? nullptr : (ulviw_qp_uk *)ulviw_record_lookup(word1, ULVIW_SIG_QP);
    if (!qp) {
        status = ULVIW_ERR_INVALID_QP;
    } else {
        info->qp_handle = qp;
        const u32 wqe_idx = (u32)((word3 >> 32) & 0x3FFF);
        const bool sq = (word3 >> 62) & 1;
        ulviw_ring &queue = sq ? qp->sq_ring : qp->rq_ring;
        if (sq) {
            if (!info->error) {
                // The engine's index selects the tracking entry: bounded first.
                if (wqe_idx >= queue.size) {
                    status = ULVIW_ERR_INVALID_QP;
                } else {
                    info->wr_id = qp->sq_wrtrk_array ? qp->sq_wrtrk_array[wqe_idx] : 0;
                    info->op_type = (u8)((word3 >> 56) & 0x3F);
                    queue.tail = (wqe_idx + QuantaAt(qp, wqe_idx, nullptr)) % queue.size;
                }
            } else {
                u8 opcode = ULVIWQP_OP_NOP;
                u32 last = queue.tail;
                do {
                    last = queue.tail;
                    queue.tail = (queue.tail + QuantaAt(qp, queue.tail, &opcode)) % queue.size;
                } while (opcode == ULVIWQP_OP_NOP && queue.tail != queue.head);
                info->op_type = opcode;
                info->wr_id = qp->sq_wrtrk_array ? qp->sq_wrtrk_array[last] : 0;
            }
        } else {
            info->op_type = ULVIW_OP_TYPE_REC;
            const u32 index = info->error || !qp->rq_wqe_size_multiplier
                                  ? queue.tail
                                  : wqe_idx * 4 / qp->rq_wqe_size_multiplier;
            if (index >= queue.size) {
                status = ULVIW_ERR_INVALID_QP;
            } else {
                info->wr_id = qp->rq_wrid_array ? qp->rq_wrid_array[index] : 0;
                info->bytes_xfered = (u32)word0;
                if ((word3 >> 53) & 1) {
                    info->imm_valid = true;
                    info->imm_data = (u32)word2;
                } else {
                    info->imm_valid = false;
                }
                queue.tail = (index + 1) % queue.size;
            }
        }
        if (!status && info->comp_status == 1 && Outstanding(queue)) {
            // The same entry reports the queue's next outstanding WQE.
            set_64bit_val(cqe, 24, (word3 & ~(0x3FFFull << 32)) | (u64)(queue.tail & 0x3FFF) << 32);
            return ULVIW_SUCCESS;
        }
    }
    if (UlviwUkCqRingFull(cq->cq_ring)) {
        if (!status)
            status = ULVIW_ERR_RING_FULL;
    } else {
        cq->cq_ring.head = (cq->cq_ring.head + 1) % cq->cq_ring.size;
        if (cq->cq_ring.head == 0)
            cq->polarity = !cq->polarity;
        if (post_cq) {
            cq->cq_ring.tail = (cq->cq_ring.tail + 1) % cq->cq_ring.size;
            if (cq->shadow_area)
                set_64bit_val(cq->shadow_area, 0, cq->cq_ring.head);
        }
    }
    return status;
}

ulviw_status ulviw_cq_post_entries(ulviw_cq_uk *cq, u8 count)
{
    if (BadCq(cq))
        return ULVIW_ERR_BAD_PTR;
    cq->cq_ring.tail = (cq->cq_ring.tail + count) % cq->cq_ring.size;
    if (cq->shadow_area)
        set_64bit_val(cq->shadow_area, 0, cq->cq_ring.head);
    return ULVIW_SUCCESS;
}

ulviw_status ulviw_cq_request_notification(ulviw_cq_uk *cq, u32 notify_type)
{
    if (BadCq(cq) || !cq->shadow_area)
        return ULVIW_ERR_BAD_PTR;
    u64 word = 0;
    get_64bit_val(cq->shadow_area, 32, &word);
    const u64 sequence = ((word >> 16) + 1) & 0x3;
    const u64 armed = (word & 0x3FFF) | 0x8000 | (notify_type == ULVIW_CQ_COMPL_EVENT ? 0x4000 : 0) |
                      sequence << 16;
    set_64bit_val(cq->shadow_area, 32, armed);
    ulviw_wr32_db(cq->cqe_alloc_reg, cq->cq_id);
    return ULVIW_SUCCESS;
}

ulviw_status ulviw_clean_cq(void *queue, ulviw_cq_uk *cq)
{
    if (BadCq(cq))
        return ULVIW_ERR_BAD_PTR;
    const u64 context = ulviw_record_find_handle(queue);
    u32 index = cq->cq_ring.head;
    u8 polarity = cq->polarity;
    for (u32 seen = 0; seen < cq->cq_ring.size; seen++) {
        u64 *cqe = Entry(cq, index);
        u64 word3 = 0, word1 = 0;
        get_64bit_val(cqe, 24, &word3);
        if ((u8)(word3 >> 63) != polarity)
            return ULVIW_SUCCESS;
        get_64bit_val(cqe, 8, &word1);
        if (context && word1 == context)
            set_64bit_val(cqe, 8, 0);
        index = (index + 1) % cq->cq_ring.size;
        if (index == 0)
            polarity = !polarity;
    }
    return ULVIW_SUCCESS;
}
