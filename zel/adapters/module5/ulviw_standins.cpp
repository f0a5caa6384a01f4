// Stand-ins for what the device initialisation takes from code not built
// yet: the memory-cache operation table and the virtual channel. Each does
// the least the initialisation needs: there is no memory-cache table, and
// the virtual channel answers "not supported".
#include "ulviw_ctrl.h"

const ulviw_hmc_ops *ulviw_hmc_ops_table(void)
{
    return nullptr;
}

ulviw_status ulviw_vchnl_recv_pf(ulviw_sc_dev *, u32, u8 *, u16)
{
    return ULVIW_NOT_SUPPORTED;
}

ulviw_status ulviw_vchnl_recv_vf(ulviw_sc_dev *, u32, u8 *, u16)
{
    return ULVIW_NOT_SUPPORTED;
}

ulviw_status ulviw_vchnl_vf_get_ver(ulviw_sc_dev *, u32 *)
{
    return ULVIW_NOT_SUPPORTED;
}

ulviw_status ulviw_vchnl_vf_get_hmc_fcn(ulviw_sc_dev *, u16 *)
{
    return ULVIW_NOT_SUPPORTED;
}
