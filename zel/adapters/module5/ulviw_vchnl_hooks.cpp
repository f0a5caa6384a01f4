// The transport hooks of the virtual channel: the VF's wait for a response,
// the PF's deferred work and its HMC-function command. Without installed
// hooks (the admin-queue road of ulvo_pe_vchnl.h installs them while a VF
// is connected) the wait reports 0 at once, the work and the command never
// run.
#include "ulviw_vchnl.h"

namespace {

const ulviw_vchnl_transport_hooks *g_transport_hooks = nullptr;

} // namespace

void ulviw_vchnl_set_transport_hooks(const ulviw_vchnl_transport_hooks *hooks)
{
    g_transport_hooks = hooks;
}

ulviw_status ulviw_vf_wait_vchnl_resp(ulviw_sc_dev *dev)
{
    if (g_transport_hooks && g_transport_hooks->wait_resp)
        return g_transport_hooks->wait_resp(dev);
    return ULVIW_SUCCESS;
}

void ulviw_cqp_spawn_worker(ulviw_sc_dev *dev, ulviw_virtchnl_work_info *work_info, u32 iw_vf_idx)
{
    if (g_transport_hooks && g_transport_hooks->spawn_worker)
        g_transport_hooks->spawn_worker(dev, work_info, iw_vf_idx);
}

ulviw_status ulviw_cqp_manage_hmc_fcn_cmd(ulviw_sc_dev *dev, ulviw_hmc_fcn_info *info)
{
    if (g_transport_hooks && g_transport_hooks->manage_hmc_fcn)
        return g_transport_hooks->manage_hmc_fcn(dev, info);
    return ULVIW_SUCCESS;
}
