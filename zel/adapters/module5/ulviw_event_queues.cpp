// Completion event queues and the asynchronous event queue: init with their
// limits, the create and destroy commands with their waits, the consumption
// of CEQ entries (the CQ named is a live record, acknowledged when taken) and
// AEQ entries decoded by their source, and the repost of AEQ entries.
#include "ulviw_event_queues.h"

#include "ulviw_commands.h"
#include "ulviw_ctrl.h"
#include "ulviw_osdep.h"

namespace {

u64 UlviwEventQueuesFlag(bool value, unsigned bit)
{
    return value ? 1ull << bit : 0;
}

ulviw_sc_cqp *UlviwEventQueuesCqpOf(ulviw_sc_dev *dev)
{
    return dev ? dev->cqp : nullptr;
}

u64 CeqHeader(const ulviw_sc_ceq *ceq)
{
    return (u64)(ceq->ceq_id & 0xFF) | (u64)(ceq->pbl_chunk_size & 3) << 44 | UlviwEventQueuesFlag(ceq->virtual_map, 47) |
           UlviwEventQueuesFlag(ceq->tph_en, 60);
}

u64 AeqHeader(const ulviw_sc_aeq *aeq)
{
    return (u64)(aeq->pbl_chunk_size & 3) << 44 | UlviwEventQueuesFlag(aeq->virtual_map, 47);
}

// What an AEQ entry's source (bits 50-53) says about it.
struct SourceRow {
    bool qp, cq, sq, in_rdrsp_wr, out_rdrsp, wqe_idx, context;
};
constexpr SourceRow kNothing = {false, false, false, false, false, false, false};
constexpr SourceRow kQp = {true, false, false, false, false, true, true};
constexpr SourceRow kSq = {true, false, true, false, false, true, true};
constexpr SourceRow kInRead = {true, false, false, true, false, false, true};
constexpr SourceRow kOutRead = {true, false, false, false, true, false, true};
constexpr SourceRow kCq = {false, true, false, false, false, false, true};
constexpr SourceRow kSources[16] = {kNothing, kQp, kCq, kQp,     kNothing, kSq, kCq, kSq,
                                    kNothing, kInRead, kCq, kInRead, kNothing, kOutRead, kCq, kOutRead};

bool LiveCq(const ulviw_sc_cq *cq)
{
    if (!cq || !cq->dev || cq->dev->dev_uk.signature != ULVIW_SIG_DEV)
        return false;
    const ulviw_sc_cqp *cqp = cq->dev->cqp;
    return cqp && cqp->signature == ULVIW_SIG_CQP && cqp->sq_base && cqp->dev;
}

} // namespace

ulviw_status ulviw_sc_ceq_init(ulviw_sc_ceq *ceq, ulviw_ceq_init_info *info)
{
    if (!ceq || !info || !info->dev)
        return ULVIW_ERR_BAD_PTR;
    if (info->elem_cnt < 1 || info->elem_cnt > ULVIW_MAX_CEQ_ENTRIES)
        return ULVIW_ERR_INVALID_SIZE;
    if (info->ceq_id >= ULVIW_MAX_CEQS)
        return ULVIW_ERR_INVALID_CEQ_ID;
    if (info->virtual_map && info->first_pm_pbl_idx >= ulviw_pble_count(info->dev))
        return ULVIW_ERR_INVALID_PBLE_INDEX;
    ceq->signature = ULVIW_SIG_CEQ;
    ceq->size = sizeof(*ceq);
    ceq->ceqe_base = info->ceqe_base;
    ceq->ceq_id = info->ceq_id;
    ceq->dev = info->dev;
    ceq->elem_cnt = info->elem_cnt;
    ceq->ceq_elem_pa = info->ceqe_pa;
    ceq->virtual_map = info->virtual_map;
    ceq->pbl_chunk_size = info->virtual_map ? info->pbl_chunk_size : 0;
    ceq->first_pm_pbl_idx = info->virtual_map ? info->first_pm_pbl_idx : 0;
    ceq->pbl_list = info->virtual_map ? info->pbl_list : nullptr;
    ceq->tph_en = info->tph_en;
    ceq->tph_val = info->tph_val;
    ceq->ceq_ring = {0, 0, info->elem_cnt};
    ceq->polarity = 1;
    info->dev->ceq[info->ceq_id] = ceq;
    return ULVIW_SUCCESS;
}

ulviw_status ulviw_sc_ceq_create(ulviw_sc_ceq *ceq, u64 scratch, bool post_sq)
{
    if (!ceq || !UlviwEventQueuesCqpOf(ceq->dev))
        return ULVIW_ERR_BAD_PTR;
    u64 words[8] = {};
    words[2] = ceq->elem_cnt;
    words[4] = ceq->virtual_map ? 0 : ceq->ceq_elem_pa;
    words[6] = ceq->virtual_map ? ceq->first_pm_pbl_idx : 0;
    words[7] = ceq->tph_val;
    return ulviw_cqp_build(UlviwEventQueuesCqpOf(ceq->dev), scratch, words, CeqHeader(ceq), ULVIW_CQP_OP_CREATE_CEQ,
                           "CEQ_CREATE WQE", post_sq);
}

ulviw_status ulviw_sc_cceq_create_done(ulviw_sc_ceq *ceq)
{
    if (!ceq || !UlviwEventQueuesCqpOf(ceq->dev))
        return ULVIW_ERR_BAD_PTR;
    return ulviw_sc_poll_for_cqp_op_done(UlviwEventQueuesCqpOf(ceq->dev), ULVIW_CQP_OP_CREATE_CEQ, nullptr);
}

ulviw_status ulviw_sc_cceq_destroy_done(ulviw_sc_ceq *ceq)
{
    if (!ceq || !UlviwEventQueuesCqpOf(ceq->dev))
        return ULVIW_ERR_BAD_PTR;
    UlviwEventQueuesCqpOf(ceq->dev)->process_cqp_sds = ulviw_update_sds_noccq;
    return ulviw_sc_poll_for_cqp_op_done(UlviwEventQueuesCqpOf(ceq->dev), ULVIW_CQP_OP_DESTROY_CEQ, nullptr);
}

ulviw_status ulviw_sc_cceq_create(ulviw_sc_ceq *ceq, u64 scratch)
{
    ulviw_status status = ulviw_sc_ceq_create(ceq, scratch, true);
    return status ? status : ulviw_sc_cceq_create_done(ceq);
}

ulviw_status ulviw_sc_ceq_destroy(ulviw_sc_ceq *ceq, u64 scratch, bool post_sq)
{
    if (!ceq || !UlviwEventQueuesCqpOf(ceq->dev))
        return ULVIW_ERR_BAD_PTR;
    u64 words[8] = {};
    words[2] = ceq->elem_cnt;
    words[6] = ceq->first_pm_pbl_idx;
    return ulviw_cqp_build(UlviwEventQueuesCqpOf(ceq->dev), scratch, words, CeqHeader(ceq), ULVIW_CQP_OP_DESTROY_CEQ,
                           "CEQ_DESTROY WQE", post_sq);
}

ulviw_sc_cq *ulviw_sc_process_ceq(ulviw_sc_dev *dev, ulviw_sc_ceq *ceq)
{
    if (!dev || !ceq || !ceq->ceqe_base || !ceq->ceq_ring.size)
        return nullptr;
    u64 entry = 0;
    get_64bit_val(ceq->ceqe_base, ceq->ceq_ring.tail * 8, &entry);
    if ((u8)(entry >> 63) != ceq->polarity || (entry << 1) == 0)
        return nullptr;
    auto *cq = static_cast<ulviw_sc_cq *>(ulviw_record_lookup(entry & ~(1ull << 63), ULVIW_SIG_CQ));
    if (!LiveCq(cq))
        return nullptr;
    ceq->ceq_ring.tail = (ceq->ceq_ring.tail + 1) % ceq->ceq_ring.size;
    if (ceq->ceq_ring.tail == 0)
        ceq->polarity = !ceq->polarity;
    ulviw_wr32(dev->hw, ulviw_registers(dev)->cq_ack, cq->cq_uk.cq_id);
    return cq;
}

ulviw_status ulviw_sc_aeq_init(ulviw_sc_aeq *aeq, ulviw_aeq_init_info *info)
{
    if (!aeq || !info || !info->dev)
        return ULVIW_ERR_BAD_PTR;
    if (info->elem_cnt < 1 || info->elem_cnt > ULVIW_MAX_AEQ_ENTRIES)
        return ULVIW_ERR_INVALID_SIZE;
    if (info->virtual_map && info->first_pm_pbl_idx >= ulviw_pble_count(info->dev))
        return ULVIW_ERR_INVALID_PBLE_INDEX;
    aeq->signature = ULVIW_SIG_AEQ;
    aeq->size = sizeof(*aeq);
    aeq->aeq_elem_pa = info->aeq_elem_pa;
    aeq->dev = info->dev;
    aeq->aeqe_base = info->aeqe_base;
    aeq->pbl_list = info->pbl_list;
    aeq->elem_cnt = info->elem_cnt;
    aeq->virtual_map = info->virtual_map;
    aeq->pbl_chunk_size = info->pbl_chunk_size;
    aeq->first_pm_pbl_idx = info->first_pm_pbl_idx;
    aeq->aeq_ring = {0, 0, info->elem_cnt};
    aeq->polarity = 1;
    info->dev->aeq = aeq;
    return ULVIW_SUCCESS;
}

ulviw_status ulviw_sc_aeq_create(ulviw_sc_aeq *aeq, u64 scratch, bool post_sq)
{
    if (!aeq || !UlviwEventQueuesCqpOf(aeq->dev))
        return ULVIW_ERR_BAD_PTR;
    u64 words[8] = {};
    words[2] = aeq->elem_cnt;
    words[4] = aeq->virtual_map ? 0 : aeq->aeq_elem_pa;
    words[6] = aeq->virtual_map ? aeq->first_pm_pbl_idx : 0;
    return ulviw_cqp_build(UlviwEventQueuesCqpOf(aeq->dev), scratch, words, AeqHeader(aeq), ULVIW_CQP_OP_CREATE_AEQ,
                           "AEQ_CREATE WQE", post_sq);
}

ulviw_status ulviw_sc_aeq_destroy(ulviw_sc_aeq *aeq, u64 scratch, bool post_sq)
{
    if (!aeq || !UlviwEventQueuesCqpOf(aeq->dev))
        return ULVIW_ERR_BAD_PTR;
    u64 words[8] = {};
    words[2] = aeq->elem_cnt;
    words[6] = aeq->first_pm_pbl_idx;
    return ulviw_cqp_build(UlviwEventQueuesCqpOf(aeq->dev), scratch, words, AeqHeader(aeq), ULVIW_CQP_OP_DESTROY_AEQ,
                           "AEQ_DESTROY WQE", post_sq);
}

ulviw_status ulviw_sc_aeq_create_done(ulviw_sc_aeq *aeq)
{
    if (!aeq || !UlviwEventQueuesCqpOf(aeq->dev))
        return ULVIW_ERR_BAD_PTR;
    return ulviw_sc_poll_for_cqp_op_done(UlviwEventQueuesCqpOf(aeq->dev), ULVIW_CQP_OP_CREATE_AEQ, nullptr);
}

ulviw_status ulviw_sc_aeq_destroy_done(ulviw_sc_aeq *aeq)
{
    if (!aeq || !UlviwEventQueuesCqpOf(aeq->dev))
        return ULVIW_ERR_BAD_PTR;
    return ulviw_sc_poll_for_cqp_op_done(UlviwEventQueuesCqpOf(aeq->dev), ULVIW_CQP_OP_DESTROY_AEQ, nullptr);
}

ulviw_status ulviw_sc_get_next_aeqe(ulviw_sc_aeq *aeq, ulviw_aeqe_info *info)
{
    if (!aeq || !info || !aeq->aeqe_base || !aeq->aeq_ring.size)
        return ULVIW_ERR_BAD_PTR;
    const u64 *entry = aeq->aeqe_base + 2ull * aeq->aeq_ring.tail;
    u64 word0 = 0, word1 = 0;
    get_64bit_val(entry, 8, &word1);
    if ((u8)(word1 >> 63) != aeq->polarity)
        return ULVIW_ERR_QUEUE_EMPTY;
    get_64bit_val(entry, 0, &word0);
    ulviw_debug_buf(aeq->dev, ULVIW_DEBUG_AEQ, "AEQ_ENTRY", entry, 16);
    info->qp_cq_id = (u32)(word1 & 0x3FFFF);
    info->ae_id = (u16)((word1 >> 34) & 0xFFFF);
    info->tcp_state = (u8)((word1 >> 57) & 0xF);
    info->iwarp_state = (u8)((word1 >> 54) & 0x7);
    info->status_bits61_62 = (u8)((word1 >> 61) & 0x3);
    info->status_bit33 = (word1 >> 33) & 1;
    const SourceRow &row = kSources[(word1 >> 50) & 0xF];
    info->qp = row.qp;
    info->cq = row.cq;
    info->sq = row.sq;
    info->in_rdrsp_wr = row.in_rdrsp_wr;
    info->out_rdrsp = row.out_rdrsp;
    if (!row.cq)
        info->wqe_idx = row.wqe_idx ? (u16)((word1 >> 18) & 0x3FFF) : 0;
    // The context is a handle: it becomes the record it names while that
    // record is live, else 0.
    if (!row.context)
        info->compl_ctx = 0;
    else
        info->compl_ctx = (u64)(uintptr_t)ulviw_record_lookup(word0, row.cq ? ULVIW_SIG_CQ : ULVIW_SIG_QP);
    aeq->aeq_ring.tail = (aeq->aeq_ring.tail + 1) % aeq->aeq_ring.size;
    if (aeq->aeq_ring.tail == 0)
        aeq->polarity = !aeq->polarity;
    return ULVIW_SUCCESS;
}

ulviw_status ulviw_sc_repost_aeq_entries(ulviw_sc_dev *dev, u32 count)
{
    if (!dev || !dev->hw)
        return ULVIW_ERR_BAD_PTR;
    if (count > ULVIW_MAX_AEQ_REPOST)
        return ULVIW_ERR_INVALID_SIZE;
    ulviw_wr32(dev->hw, ulviw_registers(dev)->aeq_alloc, count);
    return ULVIW_SUCCESS;
}
