// TEMPORARY: the PF's set-up of a VF's memory-cache bookkeeping, until the
// memory-cache code that owns it is in the tree (delete this file then).
// It checks the function id, finds the VF's record and sets its object
// counts; the function-memory query of the VF is not made here.
#include "ulviw_vchnl.h"

ulviw_status ulviw_pf_init_vfhmc(ulviw_sc_dev *dev, u8 vf_hmc_fn_id, u32 *vf_cnt_array)
{
    if (vf_hmc_fn_id < 16 || vf_hmc_fn_id > 47)
        return -31;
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
