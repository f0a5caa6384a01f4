// TEMPORARY stand-ins for the memory-cache, PBLE-pool and function-memory
// entry points the engine glue calls, until their own code is merged: the
// layout gives 128 QPs and CQs and 1024 PBLEs, and every other call succeeds
// without touching the engine.
#include "ulviw_pending_hmc.h"

ulviw_status ulviw_config_fpm_values(ulviw_sc_dev *dev, u32 qp_count)
{
    if (!dev || !dev->hmc_info || !dev->hmc_info->hmc_obj)
        return ULVIW_ERR_BAD_PTR;
    dev->hmc_info->hmc_obj[0].cnt = qp_count;
    dev->hmc_info->hmc_obj[1].cnt = qp_count;
    dev->hmc_info->hmc_obj[ULVIW_HMC_IW_PBLE].cnt = 1024;
    return ULVIW_SUCCESS;
}

ulviw_status ulviw_sc_create_hmc_obj(ulviw_sc_dev *, ulviw_hmc_create_obj_info *)
{
    return ULVIW_SUCCESS;
}

ulviw_status ulviw_sc_del_hmc_obj(ulviw_sc_dev *, ulviw_hmc_del_obj_info *)
{
    return ULVIW_SUCCESS;
}

ulviw_status ulviw_sc_pf_hmc_init_pble(ulviw_sc_dev *)
{
    return ULVIW_SUCCESS;
}

ulviw_status ulviw_sc_pf_hmc_alloc_pble(ulviw_sc_dev *, u32, u32 *chunk)
{
    if (chunk)
        *chunk = 0;
    return ULVIW_SUCCESS;
}

ulviw_status ulviw_sc_pf_hmc_del_pble_objects(ulviw_sc_dev *, u8)
{
    return ULVIW_SUCCESS;
}
