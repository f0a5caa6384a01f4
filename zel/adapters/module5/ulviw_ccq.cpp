// The control completion queue: its init, create and destroy commands, the
// consumption of one completion (the CQP it names is looked up as a live
// record), the arm word, and the wait on the CCQ for a given opcode.
#include "ulviw_commands.h"
#include "ulviw_ctrl.h"
#include "ulviw_osdep.h"

namespace {

constexpr u32 kCcqPolls = 100001;
constexpr u32 kPollDelayUs = 10;
constexpr u32 kDestroyPolls = 1000;
constexpr u8 kCcqType = 4;

u32 EntrySize(const ulviw_cq_uk &cq)
{
    return cq.cqe_size_64 ? 64u : 32u;
}

bool RingFull(const ulviw_ring &ring)
{
    return ring.size && (ring.size + ring.head - ring.tail) % ring.size == ring.size - 1;
}

// The CQP a completion names, when it is live and complete.
ulviw_sc_cqp *LiveCqp(u64 handle)
{
    auto *cqp = static_cast<ulviw_sc_cqp *>(ulviw_record_lookup(handle, ULVIW_SIG_CQP));
    if (!cqp || !cqp->sq_base || !cqp->sq_ring.size || !cqp->dev || cqp->dev->dev_uk.signature != ULVIW_SIG_DEV)
        return nullptr;
    return cqp;
}

} // namespace

u32 ulviw_pble_count(const ulviw_sc_dev *dev)
{
    if (!dev || !dev->hmc_info || dev->hmc_info->signature != ULVIW_SIG_HMC || !dev->hmc_info->hmc_obj)
        return 0;
    return dev->hmc_info->hmc_obj[ULVIW_HMC_IW_PBLE].cnt;
}

u64 ulviw_cq_context_value(ulviw_sc_cq *cq)
{
    return ulviw_record_handle(cq);
}

void ulviw_cq_create_words(ulviw_sc_cq *cq, u64 *words)
{
    words[0] = cq->cq_uk.cq_size;
    words[1] = ulviw_cq_context_value(cq);
    words[2] = cq->shadow_read_threshold & 0x3FFFF;
    words[4] = cq->virtual_map ? 0 : cq->cq_pa;
    words[5] = cq->shadow_area_pa;
    words[6] = cq->virtual_map ? cq->first_pm_pbl_idx : 0;
    words[7] = cq->tph_val;
}

u64 ulviw_cq_create_header(const ulviw_sc_cq *cq, bool check_overflow)
{
    return ulviw_cq_header_bits(cq, cq->ceq_id, cq->ceq_id_valid) | (u64)(cq->pbl_chunk_size & 3) << 44 |
           (u64)(check_overflow ? 1 : 0) << 46 | (u64)(cq->virtual_map ? 1 : 0) << 47;
}

u64 ulviw_cq_header_bits(const ulviw_sc_cq *cq, u32 ceq_id, bool ceq_id_valid)
{
    return (u64)cq->cq_uk.cq_id | (ceq_id_valid ? (u64)(ceq_id & 0x7F) << 24 : 0) |
           (u64)(cq->ceqe_mask & 1) << 48 | (u64)(ceq_id_valid ? 1 : 0) << 49 | (u64)(cq->tph_en ? 1 : 0) << 60 |
           (u64)(cq->cq_uk.cqe_size_64 ? 1 : 0) << 61;
}

ulviw_status ulviw_sc_ccq_init(ulviw_sc_cq *cq, ulviw_ccq_init_info *info)
{
    if (!cq || !info || !info->dev)
        return ULVIW_ERR_BAD_PTR;
    if (info->num_elem < 1 || info->num_elem > 0xFFFFF)
        return ULVIW_ERR_INVALID_SIZE;
    if (info->ceq_id > ULVIW_MAX_CEQS)
        return ULVIW_ERR_INVALID_CEQ_ID;
    if (info->virtual_map && info->first_pm_pbl_idx >= ulviw_pble_count(info->dev))
        return ULVIW_ERR_INVALID_PBLE_INDEX;
    cq->cq_pa = info->cq_pa;
    cq->cq_uk.signature = ULVIW_SIG_CQ;
    cq->cq_uk.cq_base = info->cq_base;
    cq->shadow_area_pa = info->shadow_area_pa;
    cq->cq_uk.shadow_area = info->shadow_area;
    cq->shadow_read_threshold = info->shadow_read_threshold;
    cq->dev = info->dev;
    cq->ceq_id = info->ceq_id;
    cq->cq_uk.cq_size = info->num_elem;
    cq->cq_type = kCcqType;
    cq->ceqe_mask = info->ceqe_mask;
    cq->cq_uk.cq_ring = {0, 0, info->num_elem};
    cq->cq_uk.cq_id = 0;
    cq->cq_uk.cqe_size_64 = info->cqe_size_64;
    cq->cq_uk.polarity = 1;
    cq->cq_uk.cqe_alloc_reg = nullptr;
    cq->ceq_id_valid = info->ceq_id_valid;
    cq->tph_en = info->tph_en;
    cq->tph_val = info->tph_val;
    cq->virtual_map = info->virtual_map;
    cq->pbl_chunk_size = info->pbl_chunk_size;
    cq->first_pm_pbl_idx = info->first_pm_pbl_idx;
    cq->pbl_list = info->pbl_list;
    info->dev->ccq = cq;
    return ULVIW_SUCCESS;
}

ulviw_status ulviw_sc_ccq_create(ulviw_sc_cq *cq, u64 scratch, bool check_overflow, bool post_sq)
{
    if (!cq || !cq->dev || !cq->dev->cqp)
        return ULVIW_ERR_BAD_PTR;
    // The CEQ id travels in seven bits: a larger one would name another CEQ.
    if (cq->ceq_id_valid && cq->ceq_id > 127)
        return ULVIW_ERR_INVALID_CEQ_ID;
    ulviw_sc_cqp *cqp = cq->dev->cqp;
    u64 words[8] = {};
    ulviw_cq_create_words(cq, words);
    const u64 header = ulviw_cq_create_header(cq, check_overflow);
    ulviw_status status =
        ulviw_cqp_build(cqp, scratch, words, header, ULVIW_CQP_OP_CREATE_CQ, "CCQ_CREATE WQE", false);
    if (status)
        return status;
    if (post_sq) {
        status = ulviw_sc_cqp_post_sq(cqp);
        if (!status)
            status = ulviw_sc_ccq_create_done(cq);
        if (status)
            return status;
    }
    cqp->process_cqp_sds = ulviw_cqp_sds_cmd;
    return ULVIW_SUCCESS;
}

ulviw_status ulviw_sc_ccq_destroy(ulviw_sc_cq *cq, u64 scratch, bool post_sq)
{
    if (!cq || !cq->dev || !cq->dev->cqp)
        return ULVIW_ERR_BAD_PTR;
    ulviw_sc_cqp *cqp = cq->dev->cqp;
    u64 words[8] = {};
    words[0] = cq->cq_uk.cq_size;
    words[1] = ulviw_cq_context_value(cq);
    words[5] = cq->shadow_area_pa;
    ulviw_status status = ulviw_cqp_build(cqp, scratch, words, ulviw_cq_header_bits(cq, cq->ceq_id, cq->ceq_id_valid),
                                          ULVIW_CQP_OP_DESTROY_CQ, "CCQ_DESTROY WQE", false);
    if (status)
        return status;
    u32 tail = 0;
    status = ulviw_cqp_read_tail(cqp, &tail);
    if (status)
        return status;
    if (!post_sq)
        return ULVIW_SUCCESS;
    status = ulviw_cqp_post_and_wait(cqp, true, tail, kDestroyPolls, ULVIW_CQP_OP_DESTROY_CQ);
    if (!status)
        ulviw_record_forget(cq);
    return status;
}

ulviw_status ulviw_sc_ccq_create_done(ulviw_sc_cq *cq)
{
    if (!cq || !cq->dev || !cq->dev->cqp)
        return ULVIW_ERR_BAD_PTR;
    return ulviw_sc_poll_for_cqp_op_done(cq->dev->cqp, ULVIW_CQP_OP_CREATE_CQ, nullptr);
}

ulviw_status ulviw_sc_ccq_get_cqe_info(ulviw_sc_cq *cq, ulviw_ccq_cqe_info *info)
{
    if (!cq || !info || !cq->cq_uk.cq_base || !cq->cq_uk.cq_ring.size)
        return ULVIW_ERR_BAD_PTR;
    ulviw_cq_uk &uk = cq->cq_uk;
    const u64 *cqe = (const u64 *)(uk.cq_base + (u64)uk.cq_ring.head * EntrySize(uk));
    u64 word3 = 0, word1 = 0, word2 = 0;
    get_64bit_val(cqe, 24, &word3);
    if ((u8)(word3 >> 63) != uk.polarity)
        return ULVIW_ERR_QUEUE_EMPTY;
    get_64bit_val(cqe, 8, &word1);
    ulviw_sc_cqp *cqp = LiveCqp(word1);
    if (!cqp)
        return ULVIW_ERR_BAD_PTR;
    // The engine's index selects tracking entries: one outside the ring is
    // not a completion of this CQP.
    const u32 wqe_idx = (u32)(word3 >> 32) & 0x3FFF;
    if (wqe_idx >= cqp->sq_ring.size)
        return ULVIW_ERR_BAD_PTR;
    info->error = (word3 >> 55) & 1;
    info->min_err_code = (u16)word3;
    if (info->error)
        info->maj_err_code = (u16)(word3 >> 16);
    info->scratch = cqp->scratch_array ? cqp->scratch_array[wqe_idx] : 0;
    get_64bit_val(cqe, 16, &word2);
    info->op_ret_val = (u32)word2;
    u64 header = 0;
    get_64bit_val((const u64 *)(cqp->sq_base + (u64)wqe_idx * ULVIW_CQP_WQE_SIZE), 24, &header);
    info->op_code = (u8)((header >> ULVIW_WQE_OPCODE_SHIFT) & ULVIW_WQE_OPCODE_MASK);
    info->cqp = cqp;

    ulviw_status status = ULVIW_SUCCESS;
    if (RingFull(uk.cq_ring)) {
        status = ULVIW_ERR_RING_FULL;
    } else {
        uk.cq_ring.head = (uk.cq_ring.head + 1) % uk.cq_ring.size;
        if (uk.cq_ring.head == 0)
            uk.polarity = !uk.polarity;
    }
    uk.cq_ring.tail = (uk.cq_ring.tail + 1) % uk.cq_ring.size;
    if (uk.shadow_area)
        set_64bit_val(uk.shadow_area, 0, uk.cq_ring.head);
    cqp->sq_ring.tail = (cqp->sq_ring.tail + 1) % cqp->sq_ring.size;
    return status;
}

ulviw_status ulviw_sc_ccq_arm(ulviw_sc_cq *cq)
{
    if (!cq || !cq->dev || !cq->cq_uk.shadow_area)
        return ULVIW_ERR_BAD_PTR;
    u64 word = 0;
    get_64bit_val(cq->cq_uk.shadow_area, 32, &word);
    const u64 sequence = ((word >> 16) + 1) & 0x3;
    const u64 armed = (word & 0x3FFF) | (word & 0x8000) | 0x4000 | sequence << 16;
    set_64bit_val(cq->cq_uk.shadow_area, 32, armed);
    ulviw_wr32(cq->dev->hw, ulviw_registers(cq->dev)->cq_arm, cq->cq_uk.cq_id);
    return ULVIW_SUCCESS;
}

ulviw_status ulviw_sc_poll_for_cqp_op_done(ulviw_sc_cqp *cqp, u8 op_code, ulviw_ccq_cqe_info *out)
{
    if (!cqp || !cqp->dev || !cqp->dev->ccq)
        return ULVIW_ERR_BAD_PTR;
    ulviw_sc_cq *ccq = cqp->dev->ccq;
    ulviw_ccq_cqe_info info = {};
    for (u32 attempt = 0; attempt < kCcqPolls; attempt++) {
        const ulviw_status fetched = ulviw_sc_ccq_get_cqe_info(ccq, &info);
        if (fetched == ULVIW_ERR_QUEUE_EMPTY || fetched == ULVIW_ERR_BAD_PTR) {
            ulviw_usec_delay(kPollDelayUs);
            continue;
        }
        ulviw_status result;
        if (info.error) {
            result = ULVIW_ERR_CQP_COMPL_ERROR;
        } else if (info.op_code != op_code) {
            ulviw_debug(cqp->dev, ULVIW_DEBUG_WQE, "%s: opcode mismatch for my op code 0x%x, returned opcode %x\n",
                        __func__, op_code, info.op_code);
            continue;
        } else {
            result = ULVIW_SUCCESS;
        }
        if (out)
            *out = info;
        return result;
    }
    return ULVIW_ERR_TIMEOUT;
}
