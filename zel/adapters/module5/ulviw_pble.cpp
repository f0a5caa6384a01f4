// The PF's pool of physical buffer list entries (PBLEs) over HMC object type
// 14: set-up of the two levels (256-byte and 4-KB chunks), allocation with
// backing pages added on demand (a direct SD when the next chunk starts an
// empty SD, paged otherwise), free, the chunks' addresses, and release of all
// backing memory.
#include "ulviw_hmc.h"
#include "ulviw_osdep.h"
#include <stdarg.h>
#include <stdio.h>

#include "zel_debug.h"

namespace {

constexpr u32 kChunk256 = 32;  // PBLEs in a level-0 chunk
constexpr u32 kChunk4k = 512;  // PBLEs in a level-1 chunk

bool DevReady(const ulviw_sc_dev *dev)
{
    return dev && dev->dev_uk.signature == ULVIW_SIG_DEV;
}

// A level's chunk for the getters and free: -10 without the pool, -34 for
// an index past the level, logged with the operation's name.
ulviw_status ChunkAt(ulviw_sc_dev *dev, u32 level, u32 chunk_idx, const char *who, ulviw_pble_chunk_info **chunk)
{
    ulviw_pble_type_info *t = ulviw_pble_level(dev, level);
    if (!t || !t->chunk_info) {
        ulviw_debug(dev, ULVIW_DEBUG_INIT, "%s: %s: bad type_info ptr\n", __func__, who);
        return ULVIW_ERR_BAD_PTR;
    }
    if (chunk_idx >= t->max_chunk_cnt) {
        ulviw_debug(dev, ULVIW_DEBUG_INIT, "%s: %s: invalid pble index 0x%x\n", __func__, who, chunk_idx);
        return ULVIW_ERR_INVALID_PBLE_INDEX;
    }
    *chunk = &t->chunk_info[chunk_idx];
    return ULVIW_SUCCESS;
}

void Trace(const char *format, ...) ZEL_PRINTF(1, 2);
void Trace(const char *format, ...)
{
    char line[500];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    ZelDebugPrint("%s", line);
}

} // namespace

ulviw_pble_type_info *ulviw_pble_level(ulviw_sc_dev *dev, u32 level)
{
    if (!dev || !dev->pble_info || dev->pble_info->signature != ULVIW_SIG_PBLE || level >= ULVIW_PBLE_LEVELS)
        return nullptr;
    return &dev->pble_info->type_info[level];
}

ulviw_status ulviw_pble_next_backing(ulviw_hmc_info *hmc_info, const ulviw_pble_type_info *t, ulviw_pble_next *next)
{
    if ((s64)t->last_added_chunk + 1 >= (s64)t->max_chunk_cnt)
        return ULVIW_ERR_INVALID_BP_PAGE_CNT;
    const ulviw_hmc_obj_info &obj = hmc_info->hmc_obj[ULVIW_HMC_IW_PBLE];
    next->idx = (u32)(t->last_added_chunk + 1) * t->chunk_size + t->first_fpm_idx;
    next->fpm_addr = (u64)next->idx * obj.size + obj.base;
    next->sd_idx = (u32)(next->fpm_addr >> 21);
    next->pd_idx = (u32)(next->fpm_addr >> 12);
    next->rel_pd_idx = next->pd_idx % ULVIW_HMC_PD_CNT_IN_SD;
    if (next->sd_idx >= hmc_info->sd_table.sd_cnt)
        return ULVIW_ERR_INVALID_SD_INDEX;
    return ULVIW_SUCCESS;
}

ulviw_status ulviw_pble_clamp(const ulviw_pble_type_info *t, u32 level, u32 *count)
{
    // The new chunks end at the level's last chunk; a 4-KB level that
    // already has backing must fit exactly.
    const s64 last = t->last_added_chunk;
    if (last + *count + 1 >= (s64)t->max_chunk_cnt) {
        const bool exact = last + *count + 1 == (s64)t->max_chunk_cnt;
        if (level == ULVIW_PBLE_LEVEL_4K && !exact && last != -1)
            return ULVIW_ERR_INVALID_BP_PAGE_CNT;
        *count = (u32)((s64)t->max_chunk_cnt - last - 1);
    }
    return ULVIW_SUCCESS;
}

void ulviw_pble_fill(ulviw_pble_type_info *t, u32 count, u64 start)
{
    const s64 last = t->last_added_chunk;
    for (u32 j = 1; j <= count; j++) {
        ulviw_pble_chunk_info *chunk = &t->chunk_info[last + j];
        chunk->va = start + (u64)(j - 1) * t->chunk_size * 8;
        chunk->fpm_idx = (u32)(last + j) * t->chunk_size + t->first_fpm_idx;
        chunk->valid = 1;
        chunk->in_use = 0;
    }
    t->last_added_chunk += (s32)count;
}

ulviw_status ulviw_sc_pf_hmc_init_pble(ulviw_sc_dev *dev)
{
    if (!DevReady(dev)) {
        ulviw_debug(dev, ULVIW_DEBUG_INIT, "%s: ulviw_sc_pf_hmc_init_pble: bad dev ptr\n", __func__);
        return ULVIW_ERR_BAD_PTR;
    }
    if (!dev->hmc_info || dev->hmc_info->signature != ULVIW_SIG_HMC || !dev->hmc_info->hmc_obj) {
        ulviw_debug(dev, ULVIW_DEBUG_INIT, "%s: ulviw_sc_pf_hmc_init_pble: bad hmc_info->signature\n", __func__);
        return ULVIW_ERR_BAD_PTR;
    }
    if (!dev->pble_info)
        return ULVIW_ERR_BAD_PTR;
    const ulviw_hmc_obj_info &obj = dev->hmc_info->hmc_obj[ULVIW_HMC_IW_PBLE];
    const u32 total = obj.cnt;
    const u64 base = obj.base;
    u32 chunk_cnt_4k = total >> 10;
    const u32 chunk_cnt_256 = total >> 6;
    if ((u64)(chunk_cnt_256 + 16ull * chunk_cnt_4k) * 32 != total) {
        ulviw_debug(dev, ULVIW_DEBUG_INIT, "%s: ulviw_sc_pf_hmc_init_pble: wrong chunk cnt calculation\n", __func__);
        return ULVIW_ERR_INVALID_SIZE;
    }
    ulviw_pble_info *pble = dev->pble_info;
    pble->signature = ULVIW_SIG_PBLE;
    Trace("[%s,%04d] base[%llxh] total_pble_cnt[x%04X] chunk_cnt_4k[x%04X] chunk_cnt_256[x%04X] \n", __func__,
          __LINE__, (unsigned long long)base, total, chunk_cnt_4k, chunk_cnt_256);
    u32 initial_fpm_idx = 0;
    // 4-KB chunks start on a page: the PBLEs before the first page boundary
    // are skipped, and with them one 4-KB chunk.
    if (base & 0xFFF) {
        initial_fpm_idx = (u32)((4096 - (base & 0xFFF)) >> 3);
        if (chunk_cnt_4k)
            chunk_cnt_4k--;
        Trace("[%s,%04d] initial_fpm_idx[%04d] chunk_cnt_4k[%04d] \n", __func__, __LINE__, initial_fpm_idx,
              chunk_cnt_4k);
    }
    ulviw_pble_type_info *l1 = &pble->type_info[ULVIW_PBLE_LEVEL_4K];
    l1->first_fpm_idx = initial_fpm_idx;
    l1->max_chunk_cnt = chunk_cnt_4k;
    l1->next_avail = 0;
    l1->last_added_chunk = -1;
    l1->chunk_size = kChunk4k;
    ulviw_pble_type_info *l0 = &pble->type_info[ULVIW_PBLE_LEVEL_256];
    l0->first_fpm_idx = initial_fpm_idx + chunk_cnt_4k * kChunk4k;
    l0->max_chunk_cnt = chunk_cnt_256;
    l0->next_avail = 0;
    l0->last_added_chunk = -1;
    l0->chunk_size = kChunk256;
    for (u32 i = 0; i < ULVIW_PBLE_LEVELS; i++) {
        const ulviw_pble_type_info &t = pble->type_info[i];
        Trace("[%s,%04d] i=%d first_fpm_idx[x%04X] max_chunk_cnt[x%04X] next_avail[x%04X]last_added_chunk[x%04X] "
              "chunk_size[x%04X]\n",
              __func__, __LINE__, (int)i, t.first_fpm_idx, t.max_chunk_cnt, t.next_avail, (u32)t.last_added_chunk,
              t.chunk_size);
    }
    return ULVIW_SUCCESS;
}

ulviw_status ulviw_sc_pf_hmc_alloc_pble(ulviw_sc_dev *dev, u32 level, u32 *chunk_idx)
{
    if (!DevReady(dev)) {
        ulviw_debug(dev, ULVIW_DEBUG_INIT, "%s: ulviw_sc_pf_hmc_alloc_pble: bad dev ptr\n", __func__);
        return ULVIW_ERR_BAD_PTR;
    }
    ulviw_pble_type_info *t = ulviw_pble_level(dev, level);
    if (!t) {
        ulviw_debug(dev, ULVIW_DEBUG_INIT, "%s: ulviw_sc_pf_hmc_alloc_pble: bad type_info ptr\n", __func__);
        return ULVIW_ERR_BAD_PTR;
    }
    if (!t->chunk_info) {
        ulviw_debug(dev, ULVIW_DEBUG_INIT, "%s: ulviw_sc_pf_hmc_alloc_pble: bad chunk_info ptr\n", __func__);
        return ULVIW_ERR_BAD_PTR;
    }
    u32 i = 0;
    while (i < t->max_chunk_cnt && t->chunk_info[i].in_use)
        i++;
    if (i == t->max_chunk_cnt)
        return ULVIW_ERR_NO_PBLCHUNKS_AVAILABLE;
    if (!t->chunk_info[i].valid) {
        ulviw_status status = ulviw_pf_hmc_add_bp_for_pble(dev, dev->hmc_fn_id, level, i);
        if (status)
            return status;
        // Backing goes in order: a chunk still without it cannot be had.
        if (!t->chunk_info[i].valid)
            return ULVIW_ERR_INVALID_BP_PAGE_CNT;
    }
    t->chunk_info[i].in_use = 1;
    if (chunk_idx)
        *chunk_idx = i;
    Trace("[%s,%04d] next_avail[%04d] \n", __func__, __LINE__, i);
    return ULVIW_SUCCESS;
}

ulviw_status ulviw_pf_hmc_add_bp_for_pble(ulviw_sc_dev *dev, u8 hmc_fn_id, u32 level, u32)
{
    ulviw_hmc_info *hmc_info = nullptr;
    if (dev)
        hmc_info = hmc_fn_id == dev->hmc_fn_id ? dev->hmc_info : ulviw_vf_hmcinfo_from_fpm(dev, hmc_fn_id);
    if (!hmc_info || !hmc_info->hmc_obj || !hmc_info->sd_table.sd_entry) {
        ulviw_debug(dev, ULVIW_DEBUG_INIT, "%s: ulviw_pf_hmc_add_bp_for_pble: bad hmc_info\n", __func__);
        return ULVIW_ERR_BAD_PTR;
    }
    ulviw_pble_type_info *t = ulviw_pble_level(dev, level);
    if (!t || !t->chunk_info)
        return ULVIW_ERR_BAD_PTR;
    ulviw_pble_next next = {};
    ulviw_status status = ulviw_pble_next_backing(hmc_info, t, &next);
    if (status)
        return status;
    const u32 idx = next.idx, sd_idx = next.sd_idx, pd_idx = next.pd_idx, rel_pd_idx = next.rel_pd_idx;
    const u64 fpm_addr = next.fpm_addr;
    ulviw_hmc_sd_entry *sd = &hmc_info->sd_table.sd_entry[sd_idx];
    const bool sd_was_valid = sd->valid;
    if (!sd_was_valid) {
        if (!dev->is_pf || rel_pd_idx)
            status = ulviw_add_sd_table_entry(dev->hw, hmc_info, sd_idx, ULVIW_SD_TYPE_PAGED,
                                              ULVIW_HMC_DIRECT_BP_SIZE);
        else if (ulviw_add_sd_table_entry(dev->hw, hmc_info, sd_idx, ULVIW_SD_TYPE_DIRECT, ULVIW_HMC_DIRECT_BP_SIZE))
            status = ulviw_add_sd_table_entry(dev->hw, hmc_info, sd_idx, ULVIW_SD_TYPE_PAGED,
                                              ULVIW_HMC_DIRECT_BP_SIZE);
        if (status) {
            ulviw_debug(dev, ULVIW_DEBUG_INIT, "%s: pf_hmc_add_bp_for_pble: error\n", __func__);
            return status;
        }
    }
    const bool paged = sd->entry_type == ULVIW_SD_TYPE_PAGED;
    bool pd_added = false;
    u64 start = 0, page_pa = 0;
    u32 count = 0;
    if (paged) {
        if (!sd->u.pd_table.pd_entry || !sd->u.pd_table.pd_entry[rel_pd_idx].valid) {
            status = ulviw_add_pd_table_entry(dev->hw, hmc_info, pd_idx, nullptr);
            if (status)
                return status;
            pd_added = true;
        }
        const u32 offset = (u32)(fpm_addr & 0xFFF);
        start = (u64)(uintptr_t)sd->u.pd_table.pd_entry[rel_pd_idx].bp.addr.va + offset;
        count = level == ULVIW_PBLE_LEVEL_4K ? 1 : 16 - (offset >> 8);
        page_pa = sd->u.pd_table.pd_page_addr.pa;
    } else {
        const u32 offset = (u32)(fpm_addr & 0x1FFFFF);
        start = (u64)(uintptr_t)sd->u.bp.addr.va + offset;
        count = level == ULVIW_PBLE_LEVEL_4K ? 512 - (offset >> 12) : 8192 - (offset >> 8);
        page_pa = sd->u.bp.addr.pa;
    }
    if (!sd_was_valid) {
        sd->valid = true;
        if (dev->is_pf) {
            status = ulviw_hmc_sd_one(dev, hmc_info->hmc_fn_id, page_pa, sd_idx, sd->entry_type, true);
            if (status) {
                ulviw_debug(dev, ULVIW_DEBUG_INIT, "%s: CQP FAILURE\n", __func__);
                // The device does not map the SD: nothing of it is kept.
                if (pd_added)
                    ulviw_remove_pd_bp(dev->hw, hmc_info, pd_idx, true);
                ulviw_hmc_release_sd(dev->hw, hmc_info, sd);
                return status;
            }
        }
    }
    status = ulviw_pble_clamp(t, level, &count);
    if (status)
        return status;
    Trace("[%s,%04d] cnt_to_allocate[x%04x]\n", __func__, __LINE__, count);
    if (!dev->is_pf) {
        status = ulviw_vchnl_vf_add_hmc_objs(dev, ULVIW_HMC_IW_PBLE, idx, count * t->chunk_size);
        if (status) {
            Trace("Add PBLEs (%u starting at 0x%08X) failed (%d)\n", count * t->chunk_size, idx, status);
            return status;
        }
    }
    ulviw_pble_fill(t, count, start);
    if (!dev->is_pf && pd_added) {
        ulviw_manage_vf_pble_info info = {};
        info.sd_index = sd_idx;
        info.first_pd_index = (u16)rel_pd_idx;
        info.pd_entry_cnt = 1;
        info.inv_pd_ent = false;
        info.pd_pl_pba = sd->u.pd_table.pd_page_addr.pa + 8ull * rel_pd_idx;
        if (ulviw_cqp_manage_vf_pble_bp(dev, &info)) {
            ulviw_debug(dev, ULVIW_DEBUG_INIT, "%s: pf_hmc_add_bp_for_pble for VF: error\n", __func__);
            return ULVIW_ERR_CQP_COMPL_ERROR;
        }
    }
    return ULVIW_SUCCESS;
}

ulviw_status ulviw_sc_pfvf_hmc_free_pble(ulviw_sc_dev *dev, u32 level, u32 chunk_idx)
{
    ulviw_pble_chunk_info *chunk = nullptr;
    ulviw_status status = ChunkAt(dev, level, chunk_idx, "ulviw_sc_pfvf_hmc_free_pble", &chunk);
    if (!status)
        chunk->in_use = 0;
    return status;
}

ulviw_status ulviw_sc_pf_hmc_pble_get_va(ulviw_sc_dev *dev, u32 level, u32 chunk_idx, u64 *va)
{
    if (ulviw_pble_type_info *t = ulviw_pble_level(dev, level))
        Trace("[%s,%04d]: type_info[%p] chunk_size[%04d] idx[%04d]  max_chunk_cnt[%04d]\n", __func__, __LINE__,
              (void *)t, t->chunk_size, chunk_idx, t->max_chunk_cnt);
    ulviw_pble_chunk_info *chunk = nullptr;
    ulviw_status status = ChunkAt(dev, level, chunk_idx, "ulviw_sc_pf_hmc_pble_get_va", &chunk);
    if (status || !va)
        return status ? status : ULVIW_ERR_BAD_PTR;
    *va = chunk->va;
    Trace("[%s,%04d] va[%llxh] \n", __func__, __LINE__, (unsigned long long)*va);
    return ULVIW_SUCCESS;
}

ulviw_status ulviw_sc_pf_hmc_pble_get_first_fpm_idx(ulviw_sc_dev *dev, u32 level, u32 chunk_idx, u32 *fpm_idx)
{
    if (ulviw_pble_type_info *t = ulviw_pble_level(dev, level))
        Trace("[%s,%04d]  type_info[%p] indx[x%04x] max_chunk_cnt[x%04x] first_pble_idx[x%04x]\n", __func__,
              __LINE__, (void *)t, chunk_idx, t->max_chunk_cnt, t->first_fpm_idx);
    ulviw_pble_chunk_info *chunk = nullptr;
    ulviw_status status = ChunkAt(dev, level, chunk_idx, "pble_get_first_fpm_idx", &chunk);
    if (status || !fpm_idx)
        return status ? status : ULVIW_ERR_BAD_PTR;
    *fpm_idx = chunk->fpm_idx;
    return ULVIW_SUCCESS;
}

ulviw_status ulviw_sc_pf_hmc_del_pble_objects(ulviw_sc_dev *dev, u8 hmc_fn_id)
{
    ulviw_hmc_info *hmc_info = nullptr;
    if (dev)
        hmc_info = hmc_fn_id == dev->hmc_fn_id ? dev->hmc_info : ulviw_vf_hmcinfo_from_fpm(dev, hmc_fn_id);
    if (!hmc_info || !hmc_info->hmc_obj || !hmc_info->sd_table.sd_entry) {
        ulviw_debug(dev, ULVIW_DEBUG_INIT,
                    "%s: ulviw_pf_hmc_delete_pble_objects: bad hmc_info or hmc_info->sd_table.sd_entry\n", __func__);
        return ULVIW_ERR_BAD_PTR;
    }
    const bool own = hmc_info == dev->hmc_info;
    const ulviw_hmc_obj_info &obj = hmc_info->hmc_obj[ULVIW_HMC_IW_PBLE];
    const ulviw_hmc_range range = ulviw_hmc_object_range(&obj, 0, obj.cnt);
    ulviw_status result = ULVIW_SUCCESS;
    for (u32 i = range.sd_first; i < range.sd_limit && i < hmc_info->sd_table.sd_cnt; i++) {
        ulviw_hmc_sd_entry *sd = &hmc_info->sd_table.sd_entry[i];
        if (!sd->valid)
            continue;
        if (sd->entry_type == ULVIW_SD_TYPE_PAGED) {
            ulviw_hmc_pd_table *table = &sd->u.pd_table;
            u32 j = 0;
            for (; table->pd_entry && j < ULVIW_HMC_PD_CNT_IN_SD; j++) {
                ulviw_hmc_pd_entry *pd = &table->pd_entry[j];
                if (!pd->valid)
                    continue;
                if (dev->is_pf && own)
                    ulviw_hmc_invalidate_pd(dev->hw, hmc_info->hmc_fn_id, i, j, true);
                Trace("%s,%04d] index[%04d] pd_entry[%p] rsrc_pg[%llxh] \n", __func__, __LINE__, j, (void *)pd,
                      (unsigned long long)pd->rsrc_pg);
                if (!pd->rsrc_pg)
                    ulviw_free_dma_mem(dev->hw, &pd->bp.addr);
                pd->valid = false;
                if (table->ref_cnt && !--table->ref_cnt) {
                    Trace("%s,%04d] calling ulviw_free_virt_mem [i=%04d,j=%04d] sd_entry[%p] "
                          "&pd_entry_virt_mem[%p] \n",
                          __func__, __LINE__, i, j, (void *)sd, (void *)&table->pd_entry_virt_mem);
                    ulviw_hmc_free_pd_array(dev->hw, sd);
                    j++;
                    break;
                }
            }
            if (!dev->is_pf) {
                ulviw_manage_vf_pble_info info = {};
                info.sd_index = i;
                info.first_pd_index = 0;
                info.pd_entry_cnt = (u16)j;
                info.inv_pd_ent = true;
                info.pd_pl_pba = table->pd_page_addr.pa;
                result = ulviw_cqp_manage_vf_pble_bp(dev, &info);
            } else {
                // The device stops mapping the page directory before it goes.
                result = ulviw_hmc_sd_one(dev, hmc_info->hmc_fn_id, 0, i, ULVIW_SD_TYPE_PAGED, false);
            }
            ulviw_hmc_free_pd_array(dev->hw, sd);
            Trace("%s,%04d] calling ulviw_free_dma_mem &sd_entry->u.bp.addr[%p] sd_entry->u.bp.addr[%p] "
                  "pd_page_addr.va[%p] \n",
                  __func__, __LINE__, (void *)&sd->u.bp.addr, sd->u.bp.addr.va, table->pd_page_addr.va);
            ulviw_free_dma_mem(dev->hw, &table->pd_page_addr);
        } else {
            result = ulviw_hmc_sd_one(dev, hmc_info->hmc_fn_id, 0, i, ULVIW_SD_TYPE_DIRECT, false);
            if (result) {
                Trace("%s,%04d] CLEAR SD CQP CMD failed\n", __func__, __LINE__);
                return result;
            }
            ulviw_free_dma_mem(dev->hw, &sd->u.bp.addr);
        }
        *sd = {};
        hmc_info->sd_table.ref_cnt--;
    }
    return result;
}
