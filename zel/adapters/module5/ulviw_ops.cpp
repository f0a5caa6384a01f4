// The operation tables the device initialisation installs: the control
// queue pair and its completion queue, the event queues, protection domains,
// queue pairs, completion queues, memory registration and the other control
// commands, the function-memory commands and the VF backing-page command.
#include "ulviw_commands.h"
#include "ulviw_ctrl.h"
#include "ulviw_event_queues.h"
#include "ulviw_fpm.h"
#include "ulviw_hmc.h"

const ulviw_cqp_ops iw_cqp_ops = {ulviw_sc_cqp_init,          ulviw_sc_cqp_create,  ulviw_sc_cqp_post_sq,
                                  ulviw_sc_cqp_get_next_send_wqe, ulviw_sc_cqp_destroy, ulviw_sc_poll_for_cqp_op_done};

const ulviw_ccq_ops iw_ccq_ops = {ulviw_sc_ccq_init,        ulviw_sc_ccq_create,      ulviw_sc_ccq_destroy,
                                  ulviw_sc_ccq_create_done, ulviw_sc_ccq_get_cqe_info, ulviw_sc_ccq_arm};

const ulviw_ceq_ops iw_ceq_ops = {ulviw_sc_ceq_init,        ulviw_sc_ceq_create,  ulviw_sc_cceq_create_done,
                                  ulviw_sc_cceq_destroy_done, ulviw_sc_cceq_create, ulviw_sc_ceq_destroy,
                                  ulviw_sc_process_ceq};

const ulviw_aeq_ops iw_aeq_ops = {ulviw_sc_aeq_init,           ulviw_sc_aeq_create,     ulviw_sc_aeq_destroy,
                                  ulviw_sc_get_next_aeqe,      ulviw_sc_repost_aeq_entries, ulviw_sc_aeq_create_done,
                                  ulviw_sc_aeq_destroy_done};

const ulviw_pd_ops iw_pd_ops = {ulviw_sc_pd_init};

const ulviw_priv_qp_ops iw_priv_qp_ops = {ulviw_sc_qp_init,          ulviw_sc_qp_create,
                                          ulviw_sc_qp_modify,        ulviw_sc_qp_destroy,
                                          ulviw_sc_qp_flush_wqes,    ulviw_sc_qp_upload_context,
                                          ulviw_sc_qp_setctx,        ulviw_sc_send_lsmm,
                                          ulviw_sc_send_lsmm_nostag, ulviw_sc_send_rtt,
                                          ulviw_sc_mr_fast_register};

const ulviw_priv_cq_ops iw_priv_cq_ops = {ulviw_sc_cq_init, ulviw_sc_cq_create, ulviw_sc_cq_destroy,
                                          ulviw_sc_cq_modify};

const ulviw_mr_ops iw_mr_ops = {ulviw_sc_alloc_stag,   ulviw_sc_mr_reg_non_shared, ulviw_sc_mr_reg_shared,
                                ulviw_sc_dealloc_stag, ulviw_sc_query_stag,        ulviw_sc_mw_alloc};

const ulviw_cqp_misc_ops iw_cqp_misc_ops = {ulviw_sc_manage_push_page,
                                            ulviw_sc_manage_hmc_pm_func_table,
                                            ulviw_sc_set_hmc_resource_profile,
                                            ulviw_sc_commit_fpm_values,
                                            ulviw_sc_query_fpm_values,
                                            ulviw_sc_STATIC_hmc_pages_allocated,
                                            ulviw_sc_add_arp_cache_entry,
                                            ulviw_sc_del_arp_cache_entry,
                                            ulviw_sc_query_arp_cache_entry,
                                            ulviw_sc_manage_apbvt_entry,
                                            ulviw_sc_manage_qhash_table_entry,
                                            ulviw_sc_alloc_local_mac_ipaddr_entry,
                                            ulviw_sc_add_local_mac_ipaddr_entry,
                                            ulviw_sc_del_local_mac_ipaddr_entry,
                                            ulviw_sc_cqp_nop,
                                            ulviw_sc_commit_fpm_values_done,
                                            ulviw_sc_query_fpm_values_done,
                                            ulviw_sc_manage_hmc_pm_func_table_done,
                                            ulviw_sc_suspend_qp,
                                            ulviw_sc_resume_qp};

const ulviw_vf_cqp_ops iw_vf_cqp_ops = {[](ulviw_sc_cqp *cqp, void *info, u64 scratch, bool post_sq) {
    return ulviw_manage_vf_pble_bp(cqp, static_cast<ulviw_manage_vf_pble_info *>(info), scratch, post_sq);
}};
