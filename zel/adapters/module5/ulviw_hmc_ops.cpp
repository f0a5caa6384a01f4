// The device's memory-cache operation table: the function-memory slots,
// the PBLE pool and the object range operations.
#include "ulviw_ctrl.h"
#include "ulviw_fpm.h"
#include "ulviw_hmc.h"

const ulviw_hmc_ops iw_hmc_ops = {ulviw_sc_init_iw_hmc,
                                  ulviw_sc_parse_fpm_query_buf,
                                  ulviw_sc_configure_iw_fpm,
                                  ulviw_sc_parse_fpm_commit_buf,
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
