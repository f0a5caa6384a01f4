// TEMPORARY: the PF's set-up of a VF's memory-cache bookkeeping, until the
// memory-cache code that owns it is in the tree (delete this file then):
// the function id checked, the function memory of the VF taken through the
// device's operation table, the VF's object counts set.
#include "ulviw_vchnl.h"

ulviw_status ulviw_pf_init_vfhmc(ulviw_sc_dev *dev, u8 vf_hmc_fn_id, u32 *vf_cnt_array)
{
    if (!dev)
        return ULVIW_ERR_BAD_PTR;
    if (vf_hmc_fn_id < 16 || vf_hmc_fn_id > 47)
        return ULVIW_ERR_INVALID_HMCFN_ID;
    if (!dev->hmc_ops || !dev->hmc_ops->init_iw_hmc)
        return ULVIW_NOT_SUPPORTED;
    const ulviw_status status = dev->hmc_ops->init_iw_hmc(dev, vf_hmc_fn_id);
    if (status)
        return status;
    for (void *slot : dev->vf_dev) {
        auto *vf_dev = static_cast<ulviw_vfdev *>(slot);
        if (!vf_dev || vf_dev->pmf_index != vf_hmc_fn_id)
            continue;
        for (u32 i = 0; i < ULVIW_HMC_IW_MAX; i++)
            vf_dev->hmc_obj[i].cnt = vf_cnt_array ? vf_cnt_array[i] : vf_dev->hmc_obj[i].max_cnt;
        return ULVIW_SUCCESS;
    }
    return ULVIW_ERR_BAD_PTR;
}
