// The device's memory-cache operation table: the function-memory slots
// (filled by the function-memory code), the PBLE pool and the object range
// operations.
#include "ulviw_ctrl.h"
#include "ulviw_hmc.h"

const ulviw_hmc_ops iw_hmc_ops = {nullptr,
                                  nullptr,
                                  nullptr,
                                  nullptr,
                                  ulviw_sc_pf_hmc_init_pble,
                                  ulviw_sc_pf_hmc_alloc_pble,
                                  ulviw_sc_pfvf_hmc_free_pble,
                                  ulviw_sc_pf_hmc_del_pble_objects,
                                  ulviw_sc_pf_hmc_pble_get_va,
                                  ulviw_sc_pf_hmc_pble_get_first_fpm_idx,
                                  ulviw_sc_create_hmc_obj,
                                  ulviw_sc_del_hmc_obj,
                                  nullptr,
                                  nullptr};

const ulviw_hmc_ops *ulviw_hmc_ops_table(void)
{
    return &iw_hmc_ops;
}
