// The PBLE pool when the shared code runs as a VF (allocation from backed
// chunks only, backing pages handed in by the caller, their release), the
// PF's services that program a VF's PBLE pages, and the control command that
// manages a VF's PBLE backing pages.
#include "ulviw_commands.h"
#include "ulviw_ctrl.h"
#include "ulviw_hmc.h"
#include "ulviw_osdep.h"

namespace {

// PF services take the PF's own function or a VF's (16 to 46): its memory
// cache, or -31 logged with the service's name.
ulviw_status ServiceHmc(ulviw_sc_dev *dev, u8 hmc_fn_id, const char *who, ulviw_hmc_info **hmc_info)
{
    if (hmc_fn_id > 46 || (hmc_fn_id < ULVIW_FIRST_VF_FPM_ID && hmc_fn_id != dev->hmc_fn_id)) {
        ulviw_debug(dev, ULVIW_DEBUG_INIT, "%s: %s: invalid hmc_fn_id 0x%x\n", __func__, who, hmc_fn_id);
        return ULVIW_ERR_INVALID_HMCFN_ID;
    }
    *hmc_info = hmc_fn_id == dev->hmc_fn_id ? dev->hmc_info : ulviw_vf_hmcinfo_from_fpm(dev, hmc_fn_id);
    return ULVIW_SUCCESS;
}

} // namespace

ulviw_status ulviw_vf_hmc_alloc_pble(ulviw_sc_dev *dev, u32 level, u32 *fpm_idx, u64 *va, u32 *chunk_idx)
{
    if (!dev || dev->dev_uk.signature != ULVIW_SIG_DEV) {
        ulviw_debug(dev, ULVIW_DEBUG_INIT, "%s: ulviw_vf_hmc_alloc_pble: bad dev ptr\n", __func__);
        return ULVIW_ERR_BAD_PTR;
    }
    ulviw_pble_type_info *t = ulviw_pble_level(dev, level);
    if (!t || !t->chunk_info) {
        ulviw_debug(dev, ULVIW_DEBUG_INIT, "%s: ulviw_vf_hmc_alloc_pble: bad type_info ptr\n", __func__);
        return ULVIW_ERR_BAD_PTR;
    }
    if (!t->max_chunk_cnt)
        return ULVIW_ERR_NO_PBLCHUNKS_AVAILABLE;
    u32 i = t->next_avail % t->max_chunk_cnt;
    u32 seen = 0;
    while (seen < t->max_chunk_cnt && t->chunk_info[i].in_use) {
        i = (i + 1) % t->max_chunk_cnt;
        seen++;
    }
    if (seen == t->max_chunk_cnt)
        return ULVIW_ERR_NO_PBLCHUNKS_AVAILABLE;
    ulviw_pble_chunk_info *chunk = &t->chunk_info[i];
    if (!chunk->valid) {
        ulviw_debug(dev, ULVIW_DEBUG_INIT, "%s: ulviw_vf_hmc_alloc_pble: backing page no valid\n", __func__);
        return ULVIW_ERR_INVALID_BP_PAGE_CNT;
    }
    if (fpm_idx)
        *fpm_idx = chunk->fpm_idx;
    if (va)
        *va = chunk->va;
    if (chunk_idx)
        *chunk_idx = i;
    chunk->in_use = 1;
    t->next_avail = (i + 1) % t->max_chunk_cnt;
    return ULVIW_SUCCESS;
}

ulviw_status ulviw_vf_hmc_add_bp(ulviw_sc_dev *dev, ulviw_dma_mem *bp, u32 entry_type, u32 level, u32 *pd_sd_idx)
{
    if (!pd_sd_idx) {
        ulviw_debug(dev, ULVIW_DEBUG_INIT, "%s: ulviw_vf_hmc_add_bp: invalid pd_sd_idx 0x%p\n", __func__,
                    (void *)pd_sd_idx);
        return ULVIW_ERR_BAD_PTR;
    }
    if (!bp) {
        ulviw_debug(dev, ULVIW_DEBUG_INIT, "%s: ulviw_vf_hmc_add_bp: bad bp ptr\n", __func__);
        return ULVIW_ERR_BAD_PTR;
    }
    ulviw_pble_type_info *t = ulviw_pble_level(dev, level);
    ulviw_hmc_info *hmc_info = dev ? dev->hmc_info : nullptr;
    if (!t || !t->chunk_info || !hmc_info || !hmc_info->hmc_obj || !hmc_info->sd_table.sd_entry)
        return ULVIW_ERR_BAD_PTR;
    ulviw_pble_next next = {};
    ulviw_status status = ulviw_pble_next_backing(hmc_info, t, &next);
    if (status)
        return status;
    const u32 sd_idx = next.sd_idx, pd_idx = next.pd_idx, rel = next.rel_pd_idx;
    ulviw_hmc_sd_entry *sd = &hmc_info->sd_table.sd_entry[sd_idx];
    const bool direct = entry_type == ULVIW_SD_TYPE_DIRECT;
    u32 count = level == ULVIW_PBLE_LEVEL_4K ? (direct ? 512 : 1) : (direct ? 8192 : 16);
    if (direct) {
        if (sd->valid) {
            ulviw_debug(dev, ULVIW_DEBUG_INIT, "%s: ulviw_vf_hmc_add_bp: invalid pble idx sd\n", __func__);
            return ULVIW_ERR_INVALID_PBLE_INDEX;
        }
        // A page whose chunks do not fit is refused before the SD records
        // it: the caller keeps it.
        status = ulviw_pble_clamp(t, level, &count);
        if (status)
            return status;
        sd->entry_type = ULVIW_SD_TYPE_DIRECT;
        sd->u.bp.addr = *bp;
        sd->u.bp.sd_pd_index = sd_idx;
        sd->valid = true;
        *pd_sd_idx = sd_idx;
    } else {
        if (sd->valid && sd->entry_type != ULVIW_SD_TYPE_PAGED)
            return ULVIW_ERR_INVALID_SD_TYPE;
        sd->entry_type = ULVIW_SD_TYPE_PAGED;
        status = ulviw_hmc_pd_array(dev->hw, sd);
        if (status)
            return status;
        ulviw_hmc_pd_entry *pd = &sd->u.pd_table.pd_entry[rel];
        if (pd->valid) {
            ulviw_debug(dev, ULVIW_DEBUG_INIT, "%s: ulviw_vf_hmc_add_bp: invalid pble idx pd\n", __func__);
            return ULVIW_ERR_INVALID_PBLE_INDEX;
        }
        status = ulviw_pble_clamp(t, level, &count);
        if (status)
            return status;
        *pd = {};
        pd->bp.addr = *bp;
        pd->bp.entry_type = ULVIW_SD_TYPE_PAGED;
        pd->bp.sd_pd_index = pd_idx;
        pd->sd_index = sd_idx;
        pd->valid = true;
        sd->u.pd_table.ref_cnt++;
        sd->valid = true;
        *pd_sd_idx = pd_idx;
    }
    ulviw_pble_fill(t, count, (u64)(uintptr_t)bp->va);
    return ULVIW_SUCCESS;
}

void ulviw_vf_free_pbl_chunk_bp(ulviw_sc_dev *dev)
{
    ulviw_hmc_info *hmc_info = dev ? dev->hmc_info : nullptr;
    if (!hmc_info) {
        ulviw_debug(dev, ULVIW_DEBUG_INIT, "%s: ulviw_vf_free_pbl_chunk_bp: bad hmc_info ptr = NULL\n", __func__);
        return;
    }
    if (!hmc_info->sd_table.sd_entry || !hmc_info->hmc_obj) {
        ulviw_debug(dev, ULVIW_DEBUG_INIT, "%s: ulviw_vf_free_pbl_chunk_bp: bad sd_entry ptr = NULL\n", __func__);
        return;
    }
    const ulviw_hmc_obj_info &obj = hmc_info->hmc_obj[ULVIW_HMC_IW_PBLE];
    const ulviw_hmc_range range = ulviw_hmc_object_range(&obj, 0, obj.cnt);
    for (u32 i = range.sd_first; i < range.sd_limit && i < hmc_info->sd_table.sd_cnt; i++) {
        ulviw_hmc_sd_entry *sd = &hmc_info->sd_table.sd_entry[i];
        if (!sd->valid)
            continue;
        if (sd->entry_type == ULVIW_SD_TYPE_DIRECT) {
            ulviw_free_dma_mem(dev->hw, &sd->u.bp.addr);
        } else {
            for (u32 j = 0; sd->u.pd_table.pd_entry && j < ULVIW_HMC_PD_CNT_IN_SD; j++) {
                ulviw_hmc_pd_entry *pd = &sd->u.pd_table.pd_entry[j];
                if (pd->valid)
                    ulviw_free_dma_mem(dev->hw, &pd->bp.addr);
                pd->valid = false;
            }
            ulviw_hmc_free_pd_array(dev->hw, sd);
        }
        *sd = {};
    }
}

ulviw_status ulviw_pf_configure_vf_bp_for_pbles(ulviw_sc_dev *dev, u8 hmc_fn_id, u32 entry_type, u32 pd_sd_idx,
                                                u64 pa)
{
    if (!dev)
        return ULVIW_ERR_BAD_PTR;
    ulviw_hmc_info *hmc_info = nullptr;
    if (ServiceHmc(dev, hmc_fn_id, "ulviw_pf_configure_vf_bp_for_pbles", &hmc_info))
        return ULVIW_ERR_INVALID_HMCFN_ID;
    if (!hmc_info || !hmc_info->sd_table.sd_entry) {
        ulviw_debug(dev, ULVIW_DEBUG_INIT, "%s: ulviw_pf_configure_vf_bp_for_pbles: invalid hmc_info\n", __func__);
        return ULVIW_ERR_INVALID_HMCFN_ID;
    }
    if (entry_type == ULVIW_SD_TYPE_PAGED) {
        const u32 sd_idx = pd_sd_idx / ULVIW_HMC_PD_CNT_IN_SD;
        const u32 rel = pd_sd_idx % ULVIW_HMC_PD_CNT_IN_SD;
        if (sd_idx >= hmc_info->sd_table.sd_cnt)
            return ULVIW_ERR_INVALID_PAGE_DESC_INDEX;
        ulviw_hmc_sd_entry *sd = &hmc_info->sd_table.sd_entry[sd_idx];
        if (sd->valid && sd->entry_type != ULVIW_SD_TYPE_PAGED)
            return ULVIW_ERR_INVALID_SD_TYPE;
        if (!sd->valid) {
            // The SD maps a page directory of the PF's own, in which the
            // VF's pages are entered.
            ulviw_status status = ulviw_add_sd_table_entry(dev->hw, hmc_info, sd_idx, ULVIW_SD_TYPE_PAGED,
                                                           ULVIW_HMC_DIRECT_BP_SIZE);
            if (status)
                return status;
            sd->valid = true;
            status = ulviw_hmc_sd_one(dev, hmc_fn_id, sd->u.pd_table.pd_page_addr.pa, sd_idx, ULVIW_SD_TYPE_PAGED,
                                      true);
            if (status) {
                ulviw_debug(dev, ULVIW_DEBUG_INIT, "%s: CQP FAILURE\n", __func__);
                ulviw_hmc_release_sd(dev->hw, hmc_info, sd);
                return status;
            }
        }
        ulviw_status status = ulviw_hmc_pd_array(dev->hw, sd);
        if (status)
            return status;
        if (sd->u.pd_table.pd_entry[rel].valid)
            return ULVIW_ERR_INVALID_PAGE_DESC_INDEX;
        // The VF's page: entered, never freed here.
        ulviw_dma_mem page = {};
        page.pa = pa;
        page.size = ULVIW_HMC_PAGED_BP_SIZE;
        return ulviw_add_pd_table_entry(dev->hw, hmc_info, pd_sd_idx, &page);
    }
    if (pd_sd_idx >= hmc_info->sd_table.sd_cnt)
        return ULVIW_ERR_INVALID_SD_INDEX;
    ulviw_hmc_sd_entry *sd = &hmc_info->sd_table.sd_entry[pd_sd_idx];
    if (sd->valid) {
        ulviw_debug(dev, ULVIW_DEBUG_INIT, "%s: ulviw_pf_configure_vf_bp_for_pbles: invalid sd index \n", __func__);
        return ULVIW_ERR_INVALID_SD_INDEX;
    }
    *sd = {};
    sd->entry_type = ULVIW_SD_TYPE_DIRECT;
    sd->u.bp.addr.pa = pa;
    sd->u.bp.addr.size = (u32)ULVIW_HMC_DIRECT_BP_SIZE;
    sd->u.bp.sd_pd_index = pd_sd_idx;
    sd->valid = true;
    ulviw_status status = ulviw_hmc_sd_one(dev, hmc_fn_id, pa, pd_sd_idx, ULVIW_SD_TYPE_DIRECT, true);
    if (status) {
        ulviw_debug(dev, ULVIW_DEBUG_INIT, "%s: CQP FAILURE\n", __func__);
        *sd = {};
        return status;
    }
    hmc_info->sd_table.ref_cnt++;
    return ULVIW_SUCCESS;
}

ulviw_status ulviw_pf_unconfigure_vf_pble_bp(ulviw_sc_dev *dev, u8 hmc_fn_id)
{
    if (!dev)
        return ULVIW_ERR_BAD_PTR;
    ulviw_hmc_info *hmc_info = nullptr;
    if (ServiceHmc(dev, hmc_fn_id, "ulviw_pf_unconfigure_vf_pble_bp", &hmc_info))
        return ULVIW_ERR_INVALID_HMCFN_ID;
    if (!hmc_info || !hmc_info->hmc_obj) {
        ulviw_debug(dev, ULVIW_DEBUG_INIT, "%s: ulviw_pf_unconfigure_vf_pble_bp: bad hmc_info ptr = NULL\n",
                    __func__);
        return ULVIW_ERR_BAD_PTR;
    }
    if (!hmc_info->sd_table.sd_entry) {
        ulviw_debug(dev, ULVIW_DEBUG_INIT, "%s: ulviw_pf_unconfigure_vf_pble_bp: bad sd_entry ptr = NULL\n",
                    __func__);
        return ULVIW_ERR_BAD_PTR;
    }
    const ulviw_hmc_obj_info &obj = hmc_info->hmc_obj[ULVIW_HMC_IW_PBLE];
    const ulviw_hmc_range range = ulviw_hmc_object_range(&obj, 0, obj.cnt);
    for (u32 i = range.sd_first; i < range.sd_limit && i < hmc_info->sd_table.sd_cnt; i++) {
        ulviw_hmc_sd_entry *sd = &hmc_info->sd_table.sd_entry[i];
        if (!sd->valid)
            continue;
        const bool paged = sd->entry_type == ULVIW_SD_TYPE_PAGED;
        // The device stops mapping the SD before its page directory goes.
        ulviw_status status = ulviw_hmc_sd_one(dev, hmc_fn_id, 0, i, sd->entry_type, false);
        if (status) {
            ulviw_debug(dev, ULVIW_DEBUG_INIT, "%s: CQP FAILURE\n", __func__);
            return status;
        }
        if (paged) {
            for (u32 j = 0; sd->u.pd_table.pd_entry && j < ULVIW_HMC_PD_CNT_IN_SD; j++) {
                if (sd->u.pd_table.pd_entry[j].valid)
                    ulviw_hmc_invalidate_pd(dev->hw, hmc_fn_id, i, j, hmc_fn_id < ULVIW_FIRST_VF_FPM_ID);
            }
            // The VF's pages stay the VF's.
            ulviw_hmc_release_sd(dev->hw, hmc_info, sd);
        } else {
            *sd = {};
            if (hmc_info->sd_table.ref_cnt)
                hmc_info->sd_table.ref_cnt--;
        }
    }
    return ULVIW_SUCCESS;
}

ulviw_status ulviw_manage_vf_pble_bp(ulviw_sc_cqp *cqp, ulviw_manage_vf_pble_info *info, u64 scratch, bool post_sq)
{
    if (!cqp || !info)
        return ULVIW_ERR_BAD_PTR;
    u64 words[8] = {};
    words[2] = (u64)(info->pd_entry_cnt & 0x3FF) | (u64)(info->first_pd_index & 0x1FF) << 16 |
               (u64)(info->sd_index & 0xFFF) << 32;
    words[4] = info->pd_pl_pba & ~7ull;
    const u64 header = (u64)(info->inv_pd_ent ? 1 : 0) << 62;
    return ulviw_cqp_build(cqp, scratch, words, header, ULVIW_CQP_OP_MANAGE_VF_PBLE_BP, "MANAGE VF_PBLE_BP WQE",
                           post_sq);
}
