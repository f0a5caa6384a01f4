// Deferred control commands: the pending list under the device's command
// lock, its bottom half, and the one table that maps the thirty command codes
// to the builders (reached through the device's operation tables).
#include "ulviw_cqp_cmd.h"

#include "ulviw_ctrl.h"
#include "ulviw_osdep.h"

namespace {

using Runner = ulviw_status (*)(ulviw_sc_dev *dev, ulviw_cqp_request *request, bool post);

// A slot another part of the shared code has not filled answers -49.
#define ULVIW_CALL(table, slot, ...)                                                                             \
    ((!(table) || !(table)->slot) ? (ulviw_status)ULVIW_NOT_SUPPORTED : (table)->slot(__VA_ARGS__))

struct CommandRow {
    Runner run;
    bool always_post; // posted whatever the request says
};

const CommandRow kCommands[ULVIW_CQP_CMD_COUNT] = {
    {nullptr, false}, // code 0 is not a command
    {[](ulviw_sc_dev *dev, ulviw_cqp_request *r, bool post) {
         auto &in = r->in.del_local_mac_ipaddr_entry;
         return ULVIW_CALL(dev->cqp_misc_ops, del_local_mac_ipaddr_entry, in.cqp, in.scratch, in.entry_idx,
                           in.del_flag, post);
     },
     false},
    {[](ulviw_sc_dev *dev, ulviw_cqp_request *r, bool post) {
         return ULVIW_CALL(dev->ceq_ops, ceq_destroy, r->in.ceq.ceq, r->in.ceq.scratch, post);
     },
     false},
    {[](ulviw_sc_dev *dev, ulviw_cqp_request *r, bool post) {
         return ULVIW_CALL(dev->aeq_ops, aeq_destroy, r->in.aeq.aeq, r->in.aeq.scratch, post);
     },
     false},
    {[](ulviw_sc_dev *dev, ulviw_cqp_request *r, bool post) {
         auto &in = r->in.del_arp_cache_entry;
         return ULVIW_CALL(dev->cqp_misc_ops, del_arp_cache_entry, in.cqp, in.scratch, in.arp_index, post);
     },
     false},
    {[](ulviw_sc_dev *dev, ulviw_cqp_request *r, bool post) {
         auto &in = r->in.manage_apbvt_entry;
         return ULVIW_CALL(dev->cqp_misc_ops, manage_apbvt_entry, in.cqp, &in.info, in.scratch, post);
     },
     false},
    {[](ulviw_sc_dev *dev, ulviw_cqp_request *r, bool post) {
         return ULVIW_CALL(dev->ceq_ops, ceq_create, r->in.ceq.ceq, r->in.ceq.scratch, post);
     },
     false},
    {[](ulviw_sc_dev *dev, ulviw_cqp_request *r, bool post) {
         return ULVIW_CALL(dev->aeq_ops, aeq_create, r->in.aeq.aeq, r->in.aeq.scratch, post);
     },
     false},
    {[](ulviw_sc_dev *dev, ulviw_cqp_request *r, bool post) {
         auto &in = r->in.alloc_local_mac_ipaddr_entry;
         return ULVIW_CALL(dev->cqp_misc_ops, alloc_local_mac_ipaddr_table_entry, in.cqp, in.scratch, post);
     },
     false},
    {[](ulviw_sc_dev *dev, ulviw_cqp_request *r, bool post) {
         auto &in = r->in.add_local_mac_ipaddr_entry;
         return ULVIW_CALL(dev->cqp_misc_ops, add_local_mac_ipaddr_entry, in.cqp, &in.info, in.scratch, post);
     },
     false},
    {[](ulviw_sc_dev *dev, ulviw_cqp_request *r, bool post) {
         auto &in = r->in.manage_qhash_table_entry;
         return ULVIW_CALL(dev->cqp_misc_ops, manage_qhash_table_entry, in.cqp, &in.info, in.scratch, post);
     },
     false},
    {[](ulviw_sc_dev *dev, ulviw_cqp_request *r, bool post) {
         auto &in = r->in.qp_modify;
         return ULVIW_CALL(dev->iw_priv_qp_ops, qp_modify, in.qp, &in.info, in.scratch, post);
     },
     false},
    {[](ulviw_sc_dev *dev, ulviw_cqp_request *r, bool post) {
         auto &in = r->in.qp_upload_context;
         return ULVIW_CALL(dev->iw_priv_qp_ops, qp_upload_context, in.dev, &in.info, in.scratch, post);
     },
     false},
    {[](ulviw_sc_dev *dev, ulviw_cqp_request *r, bool post) {
         auto &in = r->in.cq_create;
         return ULVIW_CALL(dev->iw_priv_cq_ops, cq_create, in.cq, in.scratch, in.check_overflow, post);
     },
     false},
    {[](ulviw_sc_dev *dev, ulviw_cqp_request *r, bool post) {
         auto &in = r->in.cq_destroy;
         return ULVIW_CALL(dev->iw_priv_cq_ops, cq_destroy, in.cq, in.scratch, post);
     },
     false},
    {[](ulviw_sc_dev *dev, ulviw_cqp_request *r, bool post) {
         auto &in = r->in.qp_create;
         return ULVIW_CALL(dev->iw_priv_qp_ops, qp_create, in.qp, &in.info, in.scratch, post);
     },
     false},
    {[](ulviw_sc_dev *dev, ulviw_cqp_request *r, bool post) {
         auto &in = r->in.qp_destroy;
         return ULVIW_CALL(dev->iw_priv_qp_ops, qp_destroy, in.qp, in.scratch, in.destroy_flag55, in.destroy_flag54,
                           post);
     },
     false},
    {[](ulviw_sc_dev *dev, ulviw_cqp_request *r, bool post) {
         auto &in = r->in.alloc_stag;
         return ULVIW_CALL(dev->mr_ops, alloc_stag, in.dev, &in.info, in.scratch, post);
     },
     false},
    {[](ulviw_sc_dev *dev, ulviw_cqp_request *r, bool post) {
         auto &in = r->in.mr_reg_non_shared;
         return ULVIW_CALL(dev->mr_ops, mr_reg_non_shared, in.dev, &in.info, in.scratch, post);
     },
     false},
    {[](ulviw_sc_dev *dev, ulviw_cqp_request *r, bool post) {
         auto &in = r->in.dealloc_stag;
         return ULVIW_CALL(dev->mr_ops, dealloc_stag, in.dev, &in.info, in.scratch, post);
     },
     false},
    {[](ulviw_sc_dev *dev, ulviw_cqp_request *r, bool post) {
         auto &in = r->in.mw_alloc;
         return ULVIW_CALL(dev->mr_ops, mw_alloc, in.dev, in.scratch, in.mw_stag_index, in.pd_id, post);
     },
     false},
    {[](ulviw_sc_dev *dev, ulviw_cqp_request *r, bool post) {
         auto &in = r->in.qp_flush_wqes;
         return ULVIW_CALL(dev->iw_priv_qp_ops, qp_flush_wqes, in.qp, &in.info, in.scratch, post);
     },
     false},
    {[](ulviw_sc_dev *dev, ulviw_cqp_request *r, bool post) {
         auto &in = r->in.add_arp_cache_entry;
         return ULVIW_CALL(dev->cqp_misc_ops, add_arp_cache_entry, in.cqp, &in.info, in.scratch, post);
     },
     false},
    {[](ulviw_sc_dev *dev, ulviw_cqp_request *r, bool post) {
         auto &in = r->in.manage_push_page;
         return ULVIW_CALL(dev->cqp_misc_ops, manage_push_page, in.cqp, &in.info, in.scratch, post);
     },
     false},
    {[](ulviw_sc_dev *, ulviw_cqp_request *r, bool) {
         auto &in = r->in.update_pe_sds;
         return ulviw_update_pe_sds(in.dev, &in.info, in.scratch);
     },
     true},
    {[](ulviw_sc_dev *dev, ulviw_cqp_request *r, bool post) {
         auto &in = r->in.manage_hmc_pm;
         return ULVIW_CALL(dev->cqp_misc_ops, manage_hmc_pm_func_table, in.dev->cqp, in.scratch, in.vf_index,
                           in.free_fcn, post);
     },
     true},
    {[](ulviw_sc_dev *dev, ulviw_cqp_request *r, bool) {
         auto &in = r->in.suspend_resume;
         return ULVIW_CALL(dev->cqp_misc_ops, suspend_qp, in.cqp, in.qp, in.scratch);
     },
     true},
    {[](ulviw_sc_dev *dev, ulviw_cqp_request *r, bool) {
         auto &in = r->in.suspend_resume;
         return ULVIW_CALL(dev->cqp_misc_ops, resume_qp, in.cqp, in.qp, in.scratch);
     },
     true},
    {[](ulviw_sc_dev *dev, ulviw_cqp_request *r, bool post) {
         auto &in = r->in.manage_vf_pble_bp;
         return ULVIW_CALL(dev->iw_vf_cqp_ops, manage_vf_pble_bp, in.cqp, in.info, in.scratch, post);
     },
     true},
    {[](ulviw_sc_dev *dev, ulviw_cqp_request *r, bool post) {
         auto &in = r->in.fpm_values;
         return ULVIW_CALL(dev->cqp_misc_ops, query_fpm_values, in.cqp, in.scratch, in.hmc_fn_id, &in.buffer, post,
                           0);
     },
     true},
    {[](ulviw_sc_dev *dev, ulviw_cqp_request *r, bool post) {
         auto &in = r->in.fpm_values;
         return ULVIW_CALL(dev->cqp_misc_ops, commit_fpm_values, in.cqp, in.scratch, in.hmc_fn_id, &in.buffer, post,
                           0);
     },
     true},
};

} // namespace

ulviw_status ulviw_exec_cqp_cmd(ulviw_sc_dev *dev, ulviw_cqp_request *request)
{
    if (!dev || !request)
        return ULVIW_ERR_BAD_PTR;
    const u8 code = request->cqp_cmd;
    if (code == 0 || code >= ULVIW_CQP_CMD_COUNT)
        return ULVIW_NOT_SUPPORTED;
    dev->cqp_cmd_stats[code]++;
    const CommandRow &row = kCommands[code];
    return row.run(dev, request, row.always_post || request->post_sq);
}

ulviw_status ulviw_process_cqp_cmd(ulviw_sc_dev *dev, ulviw_cqp_request *request)
{
    if (!dev || !dev->cqp || !request)
        return ULVIW_ERR_BAD_PTR;
    ulviw_status status = ULVIW_SUCCESS;
    ulviw_acquire_lock(&dev->cqp_lock);
    if (ulviw_ring_full(dev->cqp) || !ulviw_list_is_empty(&dev->cqp_cmd_head))
        ulviw_list_add_tail(&dev->cqp_cmd_head, &request->list);
    else
        status = ulviw_exec_cqp_cmd(dev, request);
    ulviw_release_lock(&dev->cqp_lock);
    return status;
}

ulviw_status ulviw_process_bh(ulviw_sc_dev *dev)
{
    if (!dev || !dev->cqp)
        return ULVIW_ERR_BAD_PTR;
    ulviw_status status = ULVIW_SUCCESS;
    ulviw_acquire_lock(&dev->cqp_lock);
    while (!ulviw_list_is_empty(&dev->cqp_cmd_head) && !ulviw_ring_full(dev->cqp)) {
        auto *request = reinterpret_cast<ulviw_cqp_request *>(ulviw_remove_head(&dev->cqp_cmd_head));
        status = ulviw_exec_cqp_cmd(dev, request);
        if (status)
            break;
    }
    ulviw_release_lock(&dev->cqp_lock);
    return status;
}
