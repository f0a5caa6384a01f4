// The iWARP host memory cache's table entries: segment descriptors (SDs)
// with their backing memory and reference counts, page descriptors (PDs) of
// paged SDs written into the page directory and invalidated through the PF
// or VF register, and SD programming through the control queue pair.
#include "ulviw_hmc.h"
#include "ulviw_osdep.h"

namespace {

constexpr u32 kPdInvalidatePfBit = 0x8000;
constexpr u64 kSdCommandWrite = 0x80000000ull;
constexpr u64 kSdBackingPages = 0x800; // 512 pages in bits 2-11
constexpr u64 kSdDirect = 0x2;
constexpr u64 kSdValid = 0x1;

ulviw_hmc_sd_entry *SdEntry(ulviw_hmc_info *hmc_info, u32 sd_index)
{
    if (!hmc_info || !hmc_info->sd_table.sd_entry || sd_index >= hmc_info->sd_table.sd_cnt)
        return nullptr;
    return &hmc_info->sd_table.sd_entry[sd_index];
}

// The page-directory slot of a PD within its SD.
void WriteSlot(ulviw_hmc_sd_entry *sd, u32 rel, u64 value)
{
    set_64bit_val(static_cast<u64 *>(sd->u.pd_table.pd_page_addr.va), rel * 8, value);
}

ulviw_status AllocatePage(ulviw_hw *hw, ulviw_dma_mem *page, u64 size)
{
    ulviw_status status = ulviw_allocate_dma_mem(hw, page, size, ULVIW_HMC_PD_BP_BUF_ALIGNMENT);
    if (!status)
        ulviw_zero_queue_memory(page->va, (u32)size);
    return status;
}

} // namespace

ulviw_hmc_range ulviw_hmc_object_range(const ulviw_hmc_obj_info *obj, u32 start, u32 count)
{
    ulviw_hmc_range range = {};
    if (!obj || !count)
        return range;
    const u64 first = obj->base + (u64)start * obj->size;
    const u64 last = first + (u64)count * obj->size - 1;
    range.sd_first = (u32)(first >> 21);
    range.sd_limit = (u32)(last >> 21) + 1;
    range.pd_first = (u32)(first >> 12);
    range.pd_limit = (u32)(last >> 12) + 1;
    return range;
}

// A paged SD's array of 512 PD entries; made again when its last PD went.
ulviw_status ulviw_hmc_pd_array(ulviw_hw *hw, ulviw_hmc_sd_entry *sd)
{
    if (sd->u.pd_table.pd_entry)
        return ULVIW_SUCCESS;
    ulviw_virt_mem *memory = &sd->u.pd_table.pd_entry_virt_mem;
    ulviw_status status = ulviw_allocate_virt_mem(hw, memory, sizeof(ulviw_hmc_pd_entry) * ULVIW_HMC_PD_CNT_IN_SD);
    if (status)
        return status;
    sd->u.pd_table.pd_entry = static_cast<ulviw_hmc_pd_entry *>(memory->va);
    for (u32 i = 0; i < ULVIW_HMC_PD_CNT_IN_SD; i++)
        sd->u.pd_table.pd_entry[i] = {};
    return ULVIW_SUCCESS;
}

void ulviw_hmc_free_pd_array(ulviw_hw *hw, ulviw_hmc_sd_entry *sd)
{
    if (sd->u.pd_table.pd_entry_virt_mem.va)
        ulviw_free_virt_mem(hw, &sd->u.pd_table.pd_entry_virt_mem);
    sd->u.pd_table.pd_entry_virt_mem = {};
    sd->u.pd_table.pd_entry = nullptr;
}

void ulviw_hmc_release_sd(ulviw_hw *hw, ulviw_hmc_info *hmc_info, ulviw_hmc_sd_entry *sd)
{
    if (sd->entry_type == ULVIW_SD_TYPE_PAGED) {
        ulviw_hmc_free_pd_array(hw, sd);
        ulviw_free_dma_mem(hw, &sd->u.pd_table.pd_page_addr);
    } else {
        ulviw_free_dma_mem(hw, &sd->u.bp.addr);
    }
    *sd = {};
    if (hmc_info->sd_table.ref_cnt)
        hmc_info->sd_table.ref_cnt--;
}

// Invalidates a PD in the device's cache: the PF register for the PF's own
// functions, the function's VF register otherwise.
void ulviw_hmc_invalidate_pd(ulviw_hw *hw, u8 hmc_fn_id, u32 sd_index, u32 rel, bool is_pf)
{
    if (is_pf)
        ulviw_wr32(hw, ULVIW_PFHMC_PDINV, (sd_index & 0x7FFF) | kPdInvalidatePfBit | rel << 16);
    else
        ulviw_wr32(hw, ULVIW_GLHMC_VFPDINV(hmc_fn_id), (sd_index & 0xFFFF) | rel << 16);
}

ulviw_status ulviw_add_sd_table_entry(ulviw_hw *hw, ulviw_hmc_info *hmc_info, u32 sd_index, u32 type,
                                      u64 direct_mode_sz)
{
    if (!hmc_info || !hmc_info->sd_table.sd_entry)
        return ULVIW_ERR_BAD_PTR;
    ulviw_hmc_sd_entry *sd = SdEntry(hmc_info, sd_index);
    if (!sd)
        return ULVIW_ERR_INVALID_SD_INDEX;
    if (!sd->valid) {
        const bool paged = type == ULVIW_SD_TYPE_PAGED;
        ulviw_dma_mem page = {};
        ulviw_status status = AllocatePage(hw, &page, paged ? ULVIW_HMC_PAGED_BP_SIZE : direct_mode_sz);
        if (status)
            return status;
        *sd = {};
        if (paged) {
            status = ulviw_hmc_pd_array(hw, sd);
            if (status) {
                ulviw_free_dma_mem(hw, &page);
                return status;
            }
            sd->u.pd_table.pd_page_addr = page;
            sd->u.pd_table.sd_index = sd_index;
        } else {
            sd->u.bp.addr = page;
            sd->u.bp.sd_pd_index = sd_index;
            sd->u.bp.entry_type = ULVIW_SD_TYPE_DIRECT;
        }
        sd->entry_type = type;
        hmc_info->sd_table.ref_cnt++;
    }
    if (sd->entry_type == ULVIW_SD_TYPE_DIRECT)
        sd->u.bp.ref_cnt++;
    return ULVIW_SUCCESS;
}

ulviw_status ulviw_add_pd_table_entry(ulviw_hw *hw, ulviw_hmc_info *hmc_info, u32 pd_index, ulviw_dma_mem *rsrc_pg)
{
    if (!hmc_info || !hmc_info->sd_table.sd_entry)
        return ULVIW_ERR_BAD_PTR;
    const u32 sd_index = pd_index / ULVIW_HMC_PD_CNT_IN_SD;
    const u32 rel = pd_index % ULVIW_HMC_PD_CNT_IN_SD;
    ulviw_hmc_sd_entry *sd = SdEntry(hmc_info, sd_index);
    if (!sd)
        return ULVIW_ERR_INVALID_PAGE_DESC_INDEX;
    if (sd->entry_type != ULVIW_SD_TYPE_PAGED)
        return ULVIW_SUCCESS;
    ulviw_status status = ulviw_hmc_pd_array(hw, sd);
    if (status)
        return status;
    ulviw_hmc_pd_entry *pd = &sd->u.pd_table.pd_entry[rel];
    if (!pd->valid) {
        ulviw_dma_mem page = {};
        if (rsrc_pg) {
            page = *rsrc_pg;
        } else {
            status = AllocatePage(hw, &page, ULVIW_HMC_PAGED_BP_SIZE);
            if (status)
                return status;
        }
        *pd = {};
        pd->rsrc_pg = rsrc_pg != nullptr;
        pd->bp.addr = page;
        pd->bp.sd_pd_index = pd_index;
        pd->bp.entry_type = ULVIW_SD_TYPE_PAGED;
        pd->sd_index = sd_index;
        WriteSlot(sd, rel, page.pa | kSdValid);
        pd->valid = true;
        sd->u.pd_table.ref_cnt++;
        // A VF's PD goes through its function's register, but not from code
        // running for that VF itself (the record's own function).
        const bool own_pf = hmc_info->hmc_fn_id < ULVIW_FIRST_VF_FPM_ID;
        if (own_pf || hmc_info->hmc_fn_id != hw->hmc_fn_id)
            ulviw_hmc_invalidate_pd(hw, hmc_info->hmc_fn_id, sd_index, rel, own_pf);
    }
    pd->bp.ref_cnt++;
    return ULVIW_SUCCESS;
}

ulviw_status ulviw_remove_pd_bp(ulviw_hw *hw, ulviw_hmc_info *hmc_info, u32 idx, bool is_pf)
{
    if (!hmc_info || !hmc_info->sd_table.sd_entry)
        return ULVIW_ERR_BAD_PTR;
    const u32 sd_index = idx / ULVIW_HMC_PD_CNT_IN_SD;
    const u32 rel = idx % ULVIW_HMC_PD_CNT_IN_SD;
    ulviw_hmc_sd_entry *sd = SdEntry(hmc_info, sd_index);
    if (!sd)
        return ULVIW_ERR_INVALID_PAGE_DESC_INDEX;
    if (sd->entry_type != ULVIW_SD_TYPE_PAGED)
        return ULVIW_ERR_INVALID_SD_TYPE;
    ulviw_hmc_pd_table *table = &sd->u.pd_table;
    // Nothing to take away from a PD that holds no page (its counts would
    // wrap).
    if (!table->pd_entry || !table->pd_entry[rel].valid)
        return ULVIW_SUCCESS;
    ulviw_hmc_pd_entry *pd = &table->pd_entry[rel];
    if (pd->bp.ref_cnt)
        pd->bp.ref_cnt--;
    if (pd->bp.ref_cnt)
        return ULVIW_SUCCESS;
    pd->valid = false;
    table->ref_cnt--;
    WriteSlot(sd, rel, 0);
    ulviw_hmc_invalidate_pd(hw, hmc_info->hmc_fn_id, sd_index, rel, is_pf);
    if (!pd->rsrc_pg) {
        ulviw_status status = ulviw_free_dma_mem(hw, &pd->bp.addr);
        if (status)
            return status;
    }
    pd->bp.addr = {};
    if (!table->ref_cnt)
        ulviw_hmc_free_pd_array(hw, sd);
    return ULVIW_SUCCESS;
}

ulviw_status ulviw_prep_remove_sd_bp(ulviw_hmc_info *hmc_info, u32 idx)
{
    ulviw_hmc_sd_entry *sd = SdEntry(hmc_info, idx);
    if (!sd)
        return ULVIW_ERR_INVALID_SD_INDEX;
    if (sd->u.bp.ref_cnt != 1) {
        if (sd->u.bp.ref_cnt)
            sd->u.bp.ref_cnt--;
        return ULVIW_ERR_NOT_READY;
    }
    sd->u.bp.ref_cnt = 0;
    hmc_info->sd_table.ref_cnt--;
    sd->valid = false;
    return ULVIW_SUCCESS;
}

ulviw_status ulviw_prep_remove_pd_page(ulviw_hmc_info *hmc_info, u32 idx)
{
    ulviw_hmc_sd_entry *sd = SdEntry(hmc_info, idx);
    if (!sd)
        return ULVIW_ERR_INVALID_SD_INDEX;
    if (sd->u.pd_table.ref_cnt)
        return ULVIW_ERR_NOT_READY;
    sd->valid = false;
    hmc_info->sd_table.ref_cnt--;
    return ULVIW_SUCCESS;
}

// ---- SD programming ----

namespace {

u64 SdData(u64 pa, u32 type, bool setsd)
{
    const u64 direct = type == ULVIW_SD_TYPE_DIRECT ? kSdDirect : 0;
    return setsd ? (pa & ~0xFFFull) | kSdBackingPages | direct | kSdValid : kSdBackingPages | direct;
}

ulviw_status SendSds(ulviw_sc_dev *dev, ulviw_update_sds_info *info)
{
    if (!dev || !dev->cqp || !dev->cqp->process_cqp_sds)
        return ULVIW_ERR_BAD_PTR;
    return dev->cqp->process_cqp_sds(dev, info);
}

void AddEntry(ulviw_update_sds_info *info, u32 sd_idx, u64 data)
{
    info->entry[info->cnt].cmd = (u64)sd_idx | kPdInvalidatePfBit | kSdCommandWrite;
    info->entry[info->cnt].data = data;
    info->cnt++;
}

} // namespace

ulviw_status ulviw_hmc_sd_one(ulviw_sc_dev *dev, u8 hmc_fn_id, u64 pa, u32 sd_idx, u32 type, bool setsd)
{
    ulviw_update_sds_info info = {};
    info.hmc_fn_id = hmc_fn_id;
    AddEntry(&info, sd_idx, SdData(pa, type, setsd));
    return SendSds(dev, &info);
}

// Programs the listed SDs whose valid flag matches the request, eleven
// entries to a command.
ulviw_status ulviw_hmc_sd_list(ulviw_sc_dev *dev, ulviw_hmc_info *hmc_info, const u16 *indexes, u32 count,
                               bool setsd)
{
    if (!hmc_info)
        return ULVIW_ERR_BAD_PTR;
    ulviw_update_sds_info info = {};
    info.hmc_fn_id = hmc_info->hmc_fn_id;
    for (u32 i = 0; i < count; i++) {
        ulviw_hmc_sd_entry *sd = SdEntry(hmc_info, indexes[i]);
        if (!sd || sd->valid != setsd)
            continue;
        const u64 pa =
            sd->entry_type == ULVIW_SD_TYPE_PAGED ? sd->u.pd_table.pd_page_addr.pa : sd->u.bp.addr.pa;
        AddEntry(&info, indexes[i], SdData(pa, sd->entry_type, setsd));
        if (info.cnt == ULVIW_MAX_SD_ENTRIES) {
            ulviw_status status = SendSds(dev, &info);
            if (status) {
                ulviw_debug(dev, ULVIW_DEBUG_INIT, "ulviw_hmc_sd_grp: sd_programming failed\n");
                return status;
            }
            info.cnt = 0;
        }
    }
    if (info.cnt) {
        ulviw_status status = SendSds(dev, &info);
        if (status) {
            ulviw_debug(dev, ULVIW_DEBUG_INIT, "ulviw_hmc_sd_grp: sd_programming failed\n");
            return status;
        }
    }
    return ULVIW_SUCCESS;
}

ulviw_status ulviw_hmc_sd_grp(ulviw_sc_dev *dev, ulviw_hmc_info *hmc_info, u32 sd_index, u32 sd_cnt, bool setsd)
{
    if (!hmc_info)
        return ULVIW_ERR_BAD_PTR;
    if (sd_cnt > ULVIW_HMC_MAX_SD_INDEXES || (u64)sd_index + sd_cnt > hmc_info->sd_table.sd_cnt)
        return ULVIW_ERR_INVALID_SD_INDEX;
    u16 indexes[ULVIW_HMC_MAX_SD_INDEXES];
    for (u32 i = 0; i < sd_cnt; i++)
        indexes[i] = (u16)(sd_index + i);
    return ulviw_hmc_sd_list(dev, hmc_info, indexes, sd_cnt, setsd);
}
