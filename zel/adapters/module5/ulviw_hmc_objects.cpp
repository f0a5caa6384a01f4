// Creation and deletion of a range of iWARP HMC objects of one type: the SDs
// and PDs the range covers, their reference counts, the SDs programmed or
// cleared through the control queue pair afterwards; and the PF's records
// of its VFs' memory caches.
#include "ulviw_hmc.h"
#include "ulviw_osdep.h"

namespace {

bool HmcReady(const ulviw_hmc_info *hmc_info)
{
    return hmc_info && hmc_info->signature == ULVIW_SIG_HMC && hmc_info->hmc_obj;
}

// Start and count checks: -39 for a start at or past the object count, -40
// for a range that runs past it.
ulviw_status CheckCount(const ulviw_hmc_info *hmc_info, u32 type, u32 start, u32 count)
{
    const ulviw_hmc_obj_info &obj = hmc_info->hmc_obj[type];
    if (start >= obj.cnt)
        return ULVIW_ERR_INVALID_HMC_OBJ_INDEX;
    if ((u64)start + count > obj.cnt)
        return ULVIW_ERR_INVALID_HMC_OBJ_COUNT;
    return ULVIW_SUCCESS;
}

// What a create call did, for taking it back after a failure.
struct CreateUndo {
    ulviw_hw *hw;
    ulviw_hmc_create_obj_info *info;
    ulviw_hmc_range range;
    bool adds_pds;
    bool is_pf;

    void RemovePds(u32 sd_index, u32 pd_end)
    {
        const u32 sd_pd_first = sd_index * ULVIW_HMC_PD_CNT_IN_SD;
        const u32 begin = range.pd_first > sd_pd_first ? range.pd_first : sd_pd_first;
        for (u32 pd = pd_end; pd > begin; pd--)
            ulviw_remove_pd_bp(hw, info->hmc_info, pd - 1, is_pf);
    }
    // One SD the call handled: its PDs up to pd_end, the direct SD's use,
    // and the SD itself when this call made it.
    void UndoSd(u32 sd_index, u32 pd_end, bool counted_use)
    {
        ulviw_hmc_sd_entry *sd = &info->hmc_info->sd_table.sd_entry[sd_index];
        if (adds_pds && sd->entry_type == ULVIW_SD_TYPE_PAGED)
            RemovePds(sd_index, pd_end);
        if (counted_use && sd->entry_type == ULVIW_SD_TYPE_DIRECT && sd->u.bp.ref_cnt)
            sd->u.bp.ref_cnt--;
        bool made_here = !sd->valid;
        for (u32 i = 0; i < info->add_sd_cnt && !made_here; i++)
            made_here = info->hmc_info->sd_indexes[i] == sd_index;
        if (made_here && (sd->entry_type == ULVIW_SD_TYPE_DIRECT ? !sd->u.bp.ref_cnt : !sd->u.pd_table.ref_cnt))
            ulviw_hmc_release_sd(hw, info->hmc_info, sd);
    }
    // The SDs before sd_index, last first.
    void UndoBefore(u32 sd_index)
    {
        for (u32 j = sd_index; j > range.sd_first; j--) {
            const u32 pd_end = j * ULVIW_HMC_PD_CNT_IN_SD < range.pd_limit ? j * ULVIW_HMC_PD_CNT_IN_SD
                                                                            : range.pd_limit;
            UndoSd(j - 1, pd_end, true);
        }
        info->add_sd_cnt = 0;
    }
};

} // namespace

ulviw_status ulviw_hmc_finish_add_sd_reg(ulviw_sc_dev *dev, ulviw_hmc_create_obj_info *info)
{
    if (!dev || !info || !HmcReady(info->hmc_info) || info->rsrc_type >= ULVIW_HMC_IW_MAX)
        return ULVIW_ERR_BAD_PTR;
    ulviw_status status = CheckCount(info->hmc_info, info->rsrc_type, info->start_idx, info->count);
    if (status || !info->add_sd_cnt)
        return status;
    return ulviw_hmc_sd_list(dev, info->hmc_info, info->hmc_info->sd_indexes, info->add_sd_cnt, true);
}

ulviw_status ulviw_sc_create_hmc_obj(ulviw_sc_dev *dev, ulviw_hmc_create_obj_info *info)
{
    if (!dev || !info || !HmcReady(info->hmc_info) || info->rsrc_type >= ULVIW_HMC_IW_MAX)
        return ULVIW_ERR_BAD_PTR;
    ulviw_hmc_info *hmc_info = info->hmc_info;
    const ulviw_hmc_obj_info &obj = hmc_info->hmc_obj[info->rsrc_type];
    if (info->start_idx >= obj.cnt)
        return ULVIW_ERR_INVALID_HMC_OBJ_INDEX;
    if ((u64)info->start_idx + info->count > obj.cnt) {
        ulviw_debug(dev, ULVIW_DEBUG_INIT, "%s: error type %u, start = %u, req cnt %u, cnt = %u\n", __func__,
                    info->rsrc_type, info->start_idx, info->count, obj.cnt);
        return ULVIW_ERR_INVALID_HMC_OBJ_COUNT;
    }
    // A VF asks its PF for the range.
    if (!dev->is_pf)
        return ulviw_vchnl_vf_add_hmc_objs(dev, info->rsrc_type, info->start_idx, info->count);

    info->add_sd_cnt = 0;
    const ulviw_hmc_range range = ulviw_hmc_object_range(&obj, info->start_idx, info->count);
    if (!hmc_info->sd_table.sd_entry || range.sd_first >= hmc_info->sd_table.sd_cnt ||
        range.sd_limit > hmc_info->sd_table.sd_cnt || range.sd_limit - range.sd_first > ULVIW_HMC_MAX_SD_INDEXES)
        return ULVIW_ERR_INVALID_SD_INDEX;

    CreateUndo undo = {dev->hw, info, range,
                       hmc_info == dev->hmc_info && info->rsrc_type != ULVIW_HMC_IW_PBLE, info->is_pf};
    for (u32 j = range.sd_first; j < range.sd_limit; j++) {
        ulviw_status status = ulviw_add_sd_table_entry(dev->hw, hmc_info, j, info->entry_type,
                                                       ULVIW_HMC_DIRECT_BP_SIZE);
        if (status) {
            undo.UndoBefore(j);
            return status;
        }
        ulviw_hmc_sd_entry *sd = &hmc_info->sd_table.sd_entry[j];
        if (undo.adds_pds && sd->entry_type == ULVIW_SD_TYPE_PAGED) {
            const u32 pd_begin = j * ULVIW_HMC_PD_CNT_IN_SD > range.pd_first ? j * ULVIW_HMC_PD_CNT_IN_SD
                                                                              : range.pd_first;
            const u32 pd_end = (j + 1) * ULVIW_HMC_PD_CNT_IN_SD < range.pd_limit ? (j + 1) * ULVIW_HMC_PD_CNT_IN_SD
                                                                                  : range.pd_limit;
            for (u32 pd = pd_begin; pd < pd_end; pd++) {
                status = ulviw_add_pd_table_entry(dev->hw, hmc_info, pd, nullptr);
                if (status) {
                    // The call ends with the failure, holding nothing it took.
                    undo.UndoSd(j, pd, false);
                    undo.UndoBefore(j);
                    return status;
                }
            }
        }
        if (!sd->valid) {
            hmc_info->sd_indexes[info->add_sd_cnt++] = (u16)j;
            sd->valid = true;
        }
    }
    return ulviw_hmc_finish_add_sd_reg(dev, info);
}

ulviw_status ulviw_finish_del_sd_reg(ulviw_sc_dev *dev, ulviw_hmc_del_obj_info *info)
{
    if (!dev || !info || !HmcReady(info->hmc_info))
        return ULVIW_ERR_BAD_PTR;
    ulviw_hmc_info *hmc_info = info->hmc_info;
    ulviw_status result = ULVIW_SUCCESS;
    if (dev->is_pf && info->del_sd_cnt) {
        result = ulviw_hmc_sd_list(dev, hmc_info, hmc_info->sd_indexes, info->del_sd_cnt, false);
        if (result)
            ulviw_debug(dev, ULVIW_DEBUG_INIT, "%s: error cqp sd sd_grp\n", __func__);
    }
    for (u32 i = 0; i < info->del_sd_cnt; i++) {
        ulviw_hmc_sd_entry *sd = &hmc_info->sd_table.sd_entry[hmc_info->sd_indexes[i]];
        ulviw_status status;
        if (sd->entry_type == ULVIW_SD_TYPE_PAGED) {
            ulviw_hmc_free_pd_array(dev->hw, sd);
            status = ulviw_free_dma_mem(dev->hw, &sd->u.pd_table.pd_page_addr);
        } else {
            status = ulviw_free_dma_mem(dev->hw, &sd->u.bp.addr);
        }
        if (status) {
            ulviw_debug(dev, ULVIW_DEBUG_INIT, "%s: error cqp sd mem\n", __func__);
            result = status;
        }
        *sd = {};
    }
    return result;
}

ulviw_status ulviw_sc_del_hmc_obj(ulviw_sc_dev *dev, ulviw_hmc_del_obj_info *info)
{
    if (!dev || !info || !HmcReady(info->hmc_info) || info->rsrc_type >= ULVIW_HMC_IW_MAX)
        return ULVIW_ERR_BAD_PTR;
    ulviw_hmc_info *hmc_info = info->hmc_info;
    const ulviw_hmc_obj_info &obj = hmc_info->hmc_obj[info->rsrc_type];
    if (info->start_idx >= obj.cnt) {
        ulviw_debug(dev, ULVIW_DEBUG_INIT, "%s: error start_idx[%04d]  >= [type %04d].cnt[%04d]\n", __func__,
                    info->start_idx, info->rsrc_type, obj.cnt);
        return ULVIW_ERR_INVALID_HMC_OBJ_INDEX;
    }
    if ((u64)info->start_idx + info->count > obj.cnt) {
        ulviw_debug(dev, ULVIW_DEBUG_INIT, "%s: error start_idx[%04d] + count %04d  >= [type %04d].cnt[%04d]\n",
                    __func__, info->start_idx, info->count, info->rsrc_type, obj.cnt);
        return ULVIW_ERR_INVALID_HMC_OBJ_COUNT;
    }
    if (!dev->is_pf) {
        ulviw_status status = ulviw_vchnl_vf_del_hmc_obj(dev, info->rsrc_type, info->start_idx, info->count);
        if (info->rsrc_type != ULVIW_HMC_IW_PBLE)
            return status;
    }
    const ulviw_hmc_range range = ulviw_hmc_object_range(&obj, info->start_idx, info->count);
    if (!hmc_info->sd_table.sd_entry || range.sd_first >= hmc_info->sd_table.sd_cnt ||
        range.sd_limit > hmc_info->sd_table.sd_cnt || range.sd_limit - range.sd_first > ULVIW_HMC_MAX_SD_INDEXES) {
        ulviw_debug(dev, ULVIW_DEBUG_INIT, "%s: error invalid sd_idx\n", __func__);
        return ULVIW_ERR_INVALID_SD_INDEX;
    }
    for (u32 pd = range.pd_first; pd < range.pd_limit; pd++) {
        ulviw_hmc_sd_entry *sd = &hmc_info->sd_table.sd_entry[pd / ULVIW_HMC_PD_CNT_IN_SD];
        if (sd->entry_type != ULVIW_SD_TYPE_PAGED || !sd->u.pd_table.pd_entry ||
            !sd->u.pd_table.pd_entry[pd % ULVIW_HMC_PD_CNT_IN_SD].valid)
            continue;
        ulviw_status status = ulviw_remove_pd_bp(dev->hw, hmc_info, pd, info->is_pf);
        if (status) {
            ulviw_debug(dev, ULVIW_DEBUG_INIT, "%s: error\n", __func__);
            return status;
        }
    }
    info->del_sd_cnt = 0;
    for (u32 j = range.sd_first; j < range.sd_limit; j++) {
        ulviw_hmc_sd_entry *sd = &hmc_info->sd_table.sd_entry[j];
        if (!sd->valid)
            continue;
        ulviw_status status = ULVIW_ERR_INVALID_SD_TYPE;
        if (sd->entry_type == ULVIW_SD_TYPE_PAGED)
            status = ulviw_prep_remove_pd_page(hmc_info, j);
        else if (sd->entry_type == ULVIW_SD_TYPE_DIRECT)
            status = ulviw_prep_remove_sd_bp(hmc_info, j);
        if (!status)
            hmc_info->sd_indexes[info->del_sd_cnt++] = (u16)j;
    }
    return ulviw_finish_del_sd_reg(dev, info);
}

// ---- VF records on the PF ----

ulviw_vfdev *ulviw_vfdev_from_fpm(ulviw_sc_dev *dev, u8 hmc_fn_id)
{
    if (!dev)
        return nullptr;
    for (u32 i = 0; i < ULVIW_MAX_VF_PER_PF; i++) {
        ulviw_vfdev *vf = dev->vf_dev[i];
        if (vf && vf->pmf_index == hmc_fn_id)
            return vf;
    }
    return nullptr;
}

ulviw_hmc_info *ulviw_vf_hmcinfo_from_fpm(ulviw_sc_dev *dev, u8 hmc_fn_id)
{
    ulviw_vfdev *vf = ulviw_vfdev_from_fpm(dev, hmc_fn_id);
    return vf ? &vf->hmc_info : nullptr;
}

ulviw_status ulviw_pf_init_vfhmc(ulviw_sc_dev *dev, u8 vf_hmc_fn_id, u32 *vf_cnt_array)
{
    if (!dev)
        return ULVIW_ERR_BAD_PTR;
    if (vf_hmc_fn_id < ULVIW_FIRST_VF_FPM_ID || vf_hmc_fn_id > ULVIW_MAX_VF_FPM_ID) {
        ulviw_debug(dev, ULVIW_DEBUG_INIT, "ulviw_pf_init_vfhmc: invalid vf_hmc_fn_id  0x%x\n", vf_hmc_fn_id);
        return ULVIW_ERR_INVALID_HMCFN_ID;
    }
    if (!dev->hmc_ops || !dev->hmc_ops->init_iw_hmc)
        return ULVIW_NOT_SUPPORTED;
    ulviw_status status = dev->hmc_ops->init_iw_hmc(dev, vf_hmc_fn_id);
    if (status)
        return status;
    ulviw_hmc_info *hmc_info = ulviw_vf_hmcinfo_from_fpm(dev, vf_hmc_fn_id);
    if (!hmc_info || !hmc_info->hmc_obj)
        return ULVIW_ERR_BAD_PTR;
    for (u32 i = 0; i < ULVIW_HMC_IW_MAX; i++)
        hmc_info->hmc_obj[i].cnt = vf_cnt_array ? vf_cnt_array[i] : hmc_info->hmc_obj[i].max_cnt;
    return ULVIW_SUCCESS;
}
