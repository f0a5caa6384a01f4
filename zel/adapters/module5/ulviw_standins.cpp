// Stand-ins for what the shared code takes from code not built yet: the
// virtual channel, which answers "not supported", and the engine glue's
// VF-PBLE hook, which does nothing.
#include "ulviw_ctrl.h"
#include "ulviw_hmc.h"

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

ulviw_status ulviw_vchnl_vf_add_hmc_objs(ulviw_sc_dev *, u32, u32, u32)
{
    return ULVIW_NOT_SUPPORTED;
}

ulviw_status ulviw_vchnl_vf_del_hmc_obj(ulviw_sc_dev *, u32, u32, u32)
{
    return ULVIW_NOT_SUPPORTED;
}

ulviw_status ulviw_cqp_manage_vf_pble_bp(ulviw_sc_dev *, ulviw_manage_vf_pble_info *)
{
    return ULVIW_SUCCESS;
}
