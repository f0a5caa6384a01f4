// The engine glue's VF-PBLE hook: this system connects no VF transport, so
// the hook does nothing and answers success.
#include "ulviw_ctrl.h"
#include "ulviw_hmc.h"

ulviw_status ulviw_cqp_manage_vf_pble_bp(ulviw_sc_dev *, ulviw_manage_vf_pble_info *)
{
    return ULVIW_SUCCESS;
}
