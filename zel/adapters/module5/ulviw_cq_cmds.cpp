// Control commands on completion queues: the kernel-side initialiser,
// create, destroy and modify (which remembers the CQ's size, CEQ binding,
// mapping and overflow check).
#include "ulviw_commands.h"
#include "ulviw_ctrl.h"
#include "ulviw_osdep.h"
#include "ulviw_uk.h"

namespace {

constexpr u32 kMaxCqId = 0x1FFFF;
// A CQ's CEQ id travels in seven bits of the header.
constexpr u32 kMaxCarriedCeqId = 127;

ulviw_sc_cqp *CqpOf(const ulviw_sc_cq *cq)
{
    return cq && cq->dev ? cq->dev->cqp : nullptr;
}

u64 Flag(bool value, unsigned bit)
{
    return value ? 1ull << bit : 0;
}

} // namespace

ulviw_status ulviw_sc_cq_init(ulviw_sc_cq *cq, ulviw_cq_init_info *info)
{
    if (!cq || !info || !info->dev || !info->dev->hw)
        return ULVIW_ERR_BAD_PTR;
    if (info->virtual_map && info->first_pm_pbl_idx >= ulviw_pble_count(info->dev))
        return ULVIW_ERR_INVALID_PBLE_INDEX;
    cq->cq_pa = info->cq_pa;
    cq->dev = info->dev;
    cq->ceq_id = info->ceq_id;
    u8 *base = info->dev->hw->hw_addr;
    info->cq_uk_init_info.cqe_alloc_reg =
        base ? (u32 *)(base + (info->dev->is_pf ? ULVIW_CQ_DB_OFFSET_PF : ULVIW_CQ_DB_OFFSET_VF)) : nullptr;
    ulviw_status status = ulviw_cq_uk_init(&cq->cq_uk, &info->cq_uk_init_info);
    if (status)
        return status;
    cq->virtual_map = info->virtual_map;
    cq->pbl_chunk_size = info->pbl_chunk_size;
    cq->ceqe_mask = info->ceqe_mask;
    cq->cq_type = info->cq_type ? info->cq_type : 1;
    cq->shadow_area_pa = info->shadow_area_pa;
    cq->shadow_read_threshold = info->shadow_read_threshold;
    cq->ceq_id_valid = info->ceq_id_valid;
    cq->tph_en = info->tph_en;
    cq->tph_val = info->tph_val;
    cq->first_pm_pbl_idx = info->first_pm_pbl_idx;
    cq->pbl_list = nullptr;
    return ULVIW_SUCCESS;
}

ulviw_status ulviw_sc_cq_create(ulviw_sc_cq *cq, u64 scratch, bool check_overflow, bool post_sq)
{
    if (!cq || !CqpOf(cq))
        return ULVIW_ERR_BAD_PTR;
    if (cq->cq_uk.cq_id > kMaxCqId)
        return ULVIW_ERR_INVALID_CQ_ID;
    if (cq->ceq_id > ULVIW_MAX_CEQS || (cq->ceq_id_valid && cq->ceq_id > kMaxCarriedCeqId))
        return ULVIW_ERR_INVALID_CEQ_ID;
    u64 words[8] = {};
    ulviw_cq_create_words(cq, words);
    const u64 header = ulviw_cq_create_header(cq, check_overflow);
    return ulviw_cqp_build(CqpOf(cq), scratch, words, header, ULVIW_CQP_OP_CREATE_CQ, "CQ_CREATE WQE", post_sq);
}

ulviw_status ulviw_sc_cq_destroy(ulviw_sc_cq *cq, u64 scratch, bool post_sq)
{
    if (!cq || !CqpOf(cq))
        return ULVIW_ERR_BAD_PTR;
    u64 words[8] = {};
    words[0] = cq->cq_uk.cq_size;
    words[1] = ulviw_cq_context_value(cq);
    words[5] = cq->shadow_area_pa;
    words[6] = cq->virtual_map ? cq->first_pm_pbl_idx : 0;
    const u64 header = ulviw_cq_header_bits(cq, cq->ceq_id, cq->ceq_id_valid) | (u64)(cq->pbl_chunk_size & 3) << 44 |
                       Flag(cq->virtual_map, 47);
    // As for a QP: the record goes once the engine has taken the destroy.
    return ulviw_cqp_build(CqpOf(cq), scratch, words, header, ULVIW_CQP_OP_DESTROY_CQ, "CQ_DESTROY WQE", post_sq);
}

ulviw_status ulviw_sc_cq_modify(ulviw_sc_cq *cq, ulviw_modify_cq_info *info, u64 scratch, bool post_sq)
{
    if (!cq || !info || !CqpOf(cq))
        return ULVIW_ERR_BAD_PTR;
    if ((info->ceq_valid && info->ceq_id > ULVIW_MAX_CEQS) || (info->ceq_change && info->ceq_id > kMaxCarriedCeqId))
        return ULVIW_ERR_INVALID_CEQ_ID;
    if (info->cq_resize && info->virtual_map && ulviw_pble_count(cq->dev) <= info->first_pm_pbl_idx)
        return ULVIW_ERR_INVALID_PBLE_INDEX;
    ulviw_sc_cqp *cqp = CqpOf(cq);
    u64 *wqe = ulviw_sc_cqp_get_next_send_wqe(cqp, scratch);
    if (!wqe)
        return ULVIW_ERR_RING_FULL;
    cq->pbl_list = info->pbl_list;
    cq->cq_pa = info->cq_pa;
    cq->first_pm_pbl_idx = info->first_pm_pbl_idx;

    const u32 cq_size = info->cq_resize ? info->cq_size : cq->cq_uk.cq_size;
    u32 ceq_id;
    bool ceq_valid;
    if (info->ceq_change) {
        ceq_id = info->ceq_id;
        ceq_valid = true;
    } else if (cq->ceq_id_valid) {
        ceq_id = cq->ceq_id;
        ceq_valid = true;
    } else {
        ceq_id = 0;
        ceq_valid = false;
    }
    u8 virtual_map, chunk_size;
    u32 first_idx;
    if (info->cq_resize) {
        virtual_map = info->virtual_map;
        chunk_size = virtual_map ? info->pbl_chunk_size : 0;
        first_idx = virtual_map ? info->first_pm_pbl_idx : 0;
    } else {
        virtual_map = cq->virtual_map;
        chunk_size = virtual_map ? cq->pbl_chunk_size : 0;
        first_idx = virtual_map ? info->first_pm_pbl_idx : 0;
    }
    const bool check_overflow = info->check_overflow_change ? info->check_overflow : cq->check_overflow;
    cq->cq_uk.cq_size = cq_size;
    cq->ceq_id = ceq_id;
    cq->ceq_id_valid = ceq_valid;
    cq->first_pm_pbl_idx = first_idx;
    cq->pbl_chunk_size = chunk_size;
    cq->virtual_map = virtual_map;
    cq->check_overflow = check_overflow;

    set_64bit_val(wqe, 0, cq_size);
    set_64bit_val(wqe, 8, ulviw_cq_context_value(cq));
    set_64bit_val(wqe, 16, info->shadow_read_threshold & 0x3FFFF);
    set_64bit_val(wqe, 32, virtual_map ? 0 : cq->cq_pa);
    set_64bit_val(wqe, 40, cq->shadow_area_pa);
    set_64bit_val(wqe, 48, virtual_map ? first_idx : 0);
    set_64bit_val(wqe, 56, cq->tph_val);
    const u64 header = (u64)cq->cq_uk.cq_id | (ceq_valid ? (u64)(ceq_id & 0x7F) << 24 | 1ull << 49 : 0) |
                       Flag(info->cq_resize, 43) | (u64)(chunk_size & 3) << 44 | Flag(check_overflow, 46) |
                       Flag(virtual_map, 47) | (u64)(cq->ceqe_mask & 1) << 48 | Flag(cq->tph_en, 60) |
                       Flag(cq->cq_uk.cqe_size_64, 61) | ULVIW_WQE_OPCODE(ULVIW_CQP_OP_MODIFY_CQ) |
                       ULVIW_WQE_VALID(cqp->polarity);
    set_64bit_val(wqe, 24, header);
    ulviw_debug_buf(cq->dev, ULVIW_DEBUG_WQE, "CQ_MODIFY WQE", wqe, ULVIW_CQP_WQE_SIZE);
    return post_sq ? ulviw_sc_cqp_post_sq(cqp) : ULVIW_SUCCESS;
}
