// Control commands on steering tags and memory windows: allocate,
// register (non-shared and shared), deallocate, query and window allocate.
#include "ulviw_commands.h"
#include "ulviw_ctrl.h"

namespace {

constexpr u64 kMemoryRegion = 1ull << 43;
constexpr u16 kRemoteRights = ULVIW_ACCESS_FLAGS_REMOTEREAD | ULVIW_ACCESS_FLAGS_REMOTEWRITE;

u64 UlviwMrCmdsFlag(bool value, unsigned bit)
{
    return value ? 1ull << bit : 0;
}

u64 Length(u64 total_len)
{
    return total_len & ((1ull << 46) - 1);
}

u64 Pd(u16 pd_id)
{
    return (u64)(pd_id & 0x7FFF) << 48;
}

u64 Rights(u32 access_rights)
{
    return (u64)(access_rights & 0x1F) << 48 | UlviwMrCmdsFlag(access_rights & kRemoteRights, 53);
}

} // namespace

ulviw_status ulviw_sc_alloc_stag(ulviw_sc_dev *dev, ulviw_allocate_stag_info *info, u64 scratch, bool post_sq)
{
    if (!dev || !info || !dev->cqp)
        return ULVIW_ERR_BAD_PTR;
    u64 words[8] = {};
    words[1] = Length(info->total_len) | Pd(info->pd_id);
    words[2] = (u64)info->stag_idx << 8;
    words[5] = info->hmc_fcn_index & 0x3F;
    const u64 header = kMemoryRegion | (u64)(info->chunk_size & 3) << 44 | (u64)(info->page_size & 1) << 46 |
                       (u64)(info->access_rights & 0x1F) << 48 | UlviwMrCmdsFlag(info->remote_access, 53) |
                       UlviwMrCmdsFlag(info->use_hmc_fcn_index, 60) | UlviwMrCmdsFlag(info->use_pf_rid, 61);
    return ulviw_cqp_build(dev->cqp, scratch, words, header, ULVIW_CQP_OP_ALLOC_STAG, "ALLOC_STAG WQE", post_sq);
}

ulviw_status ulviw_sc_mw_alloc(ulviw_sc_dev *dev, u64 scratch, u32 mw_stag_index, u16 pd_id, bool post_sq)
{
    if (!dev || !dev->cqp)
        return ULVIW_ERR_BAD_PTR;
    u64 words[8] = {};
    words[1] = Pd(pd_id);
    words[2] = (u64)mw_stag_index << 8;
    return ulviw_cqp_build(dev->cqp, scratch, words, 0, ULVIW_CQP_OP_ALLOC_STAG, "MW_ALLOC WQE", post_sq);
}

ulviw_status ulviw_sc_mr_reg_non_shared(ulviw_sc_dev *dev, ulviw_reg_ns_stag_info *info, u64 scratch, bool post_sq)
{
    if (!dev || !info || !dev->cqp)
        return ULVIW_ERR_BAD_PTR;
    if (info->chunk_size && info->first_pm_pbl_index >= ulviw_pble_count(dev))
        return ULVIW_ERR_INVALID_PBLE_INDEX;
    const bool va_based = info->addr_type == ULVIW_ADDR_TYPE_VA_BASED;
    u64 words[8] = {};
    words[0] = va_based ? info->va : info->fbo;
    words[1] = Length(info->total_len) | Pd(info->pd_id);
    words[2] = (u64)info->stag_idx << 8 | info->stag_key;
    words[4] = info->chunk_size ? 0 : info->reg_addr_pa;
    words[5] = info->hmc_fcn_index;
    words[6] = info->chunk_size ? info->first_pm_pbl_index : 0;
    const u64 header = kMemoryRegion | (u64)(info->chunk_size & 3) << 44 | (u64)(info->page_size & 1) << 46 |
                       Rights(info->access_rights) | UlviwMrCmdsFlag(va_based, 59) | UlviwMrCmdsFlag(info->use_hmc_fcn_index, 60) |
                       UlviwMrCmdsFlag(info->use_pf_rid, 61);
    return ulviw_cqp_build(dev->cqp, scratch, words, header, ULVIW_CQP_OP_REG_MR, "MR_REG_NS WQE", post_sq);
}

ulviw_status ulviw_sc_mr_reg_shared(ulviw_sc_dev *dev, ulviw_register_shared_stag *info, u64 scratch, bool post_sq)
{
    if (!dev || !info || !dev->cqp)
        return ULVIW_ERR_BAD_PTR;
    const bool va_based = info->addr_type == ULVIW_ADDR_TYPE_VA_BASED;
    u64 words[8] = {};
    words[0] = va_based ? info->va : info->va & 0xFFF;
    words[1] = Pd(info->pd_id);
    words[2] = (u64)info->parent_stag_idx << 8 | info->new_stag_key | (u64)(info->new_stag_idx & 0xFFFFFF) << 32;
    const u64 header = kMemoryRegion | Rights(info->access_rights) | UlviwMrCmdsFlag(va_based, 59);
    return ulviw_cqp_build(dev->cqp, scratch, words, header, ULVIW_CQP_OP_REG_SMR, "MR_REG_SHARED WQE", post_sq);
}

ulviw_status ulviw_sc_dealloc_stag(ulviw_sc_dev *dev, ulviw_dealloc_stag_info *info, u64 scratch, bool post_sq)
{
    if (!dev || !info || !dev->cqp)
        return ULVIW_ERR_BAD_PTR;
    u64 words[8] = {};
    words[1] = Pd(info->pd_id);
    words[2] = (u64)info->stag_idx << 8;
    return ulviw_cqp_build(dev->cqp, scratch, words, UlviwMrCmdsFlag(info->mr, 43), ULVIW_CQP_OP_DEALLOC_STAG,
                           "DEALLOC_STAG WQE", post_sq);
}

ulviw_status ulviw_sc_query_stag(ulviw_sc_dev *dev, u64 scratch, u32 stag_index, bool post_sq)
{
    if (!dev || !dev->cqp)
        return ULVIW_ERR_BAD_PTR;
    u64 words[8] = {};
    words[2] = (u64)stag_index << 8;
    return ulviw_cqp_build(dev->cqp, scratch, words, 0, ULVIW_CQP_OP_QUERY_STAG, "QUERY_STAG WQE", post_sq);
}
