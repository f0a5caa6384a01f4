/* The control-command builders (queue pairs, completion queues, steering
 * tags and memory windows, the ARP cache, the local MAC-IP table, the
 * accelerated-port bit vector, the quad-hash table, push pages, queue-pair
 * suspend and resume, the HMC function table and resource profile), the
 * initialisers of kernel-side queue pairs and completion queues, and the
 * queue-pair host context with the connection set-up WQEs. */
#ifndef ULVIW_COMMANDS_H
#define ULVIW_COMMANDS_H

#include "ulviw_type.h"

/* Takes a control WQE, stores the words other than w3, then w3 from the
 * given header bits with the opcode and the CQP's valid bit, traces it with
 * the label and posts it when asked: 0, -51 when the ring is full. */
ZEL_API ulviw_status ulviw_cqp_build(ulviw_sc_cqp *cqp, u64 scratch, const u64 *words, u64 header, u8 opcode,
                                     const char *label, bool post_sq);
/* A MAC address as one word: byte 0 in bits 40-47 ... byte 5 in bits 0-7. */
ZEL_API u64 ulviw_mac_word(const u8 *mac);

/* Queue pairs. */
ZEL_API ulviw_status ulviw_sc_qp_init(ulviw_sc_qp *qp, ulviw_qp_init_info *info);
ZEL_API ulviw_status ulviw_sc_qp_create(ulviw_sc_qp *qp, ulviw_create_qp_info *info, u64 scratch, bool post_sq);
ZEL_API ulviw_status ulviw_sc_qp_modify(ulviw_sc_qp *qp, ulviw_modify_qp_info *info, u64 scratch, bool post_sq);
/* The destroys of a QP and a CQ leave its live record in place: the caller
 * forgets it once the destroy has completed. */
ZEL_API ulviw_status ulviw_sc_qp_destroy(ulviw_sc_qp *qp, u64 scratch, bool destroy_flag55, bool destroy_flag54,
                                         bool post_sq);
ZEL_API ulviw_status ulviw_sc_qp_flush_wqes(ulviw_sc_qp *qp, ulviw_qp_flush_info *info, u64 scratch, bool post_sq);
ZEL_API ulviw_status ulviw_sc_qp_upload_context(ulviw_sc_dev *dev, ulviw_upload_context_info *info, u64 scratch,
                                                bool post_sq);
ZEL_API ulviw_status ulviw_sc_suspend_qp(ulviw_sc_cqp *cqp, ulviw_sc_qp *qp, u64 scratch);
ZEL_API ulviw_status ulviw_sc_resume_qp(ulviw_sc_cqp *cqp, ulviw_sc_qp *qp, u64 scratch);
/* The QP's completion context: the value the host context hands the engine
 * for its completions (a live-record handle). */
ZEL_API u64 ulviw_qp_completion_context(ulviw_qp_uk *qp);

/* Completion queues. */
ZEL_API ulviw_status ulviw_sc_cq_init(ulviw_sc_cq *cq, ulviw_cq_init_info *info);
ZEL_API ulviw_status ulviw_sc_cq_create(ulviw_sc_cq *cq, u64 scratch, bool check_overflow, bool post_sq);
ZEL_API ulviw_status ulviw_sc_cq_destroy(ulviw_sc_cq *cq, u64 scratch, bool post_sq);
ZEL_API ulviw_status ulviw_sc_cq_modify(ulviw_sc_cq *cq, ulviw_modify_cq_info *info, u64 scratch, bool post_sq);

/* Steering tags and memory windows. */
ZEL_API ulviw_status ulviw_sc_alloc_stag(ulviw_sc_dev *dev, ulviw_allocate_stag_info *info, u64 scratch,
                                         bool post_sq);
ZEL_API ulviw_status ulviw_sc_mr_reg_non_shared(ulviw_sc_dev *dev, ulviw_reg_ns_stag_info *info, u64 scratch,
                                                bool post_sq);
ZEL_API ulviw_status ulviw_sc_mr_reg_shared(ulviw_sc_dev *dev, ulviw_register_shared_stag *info, u64 scratch,
                                            bool post_sq);
ZEL_API ulviw_status ulviw_sc_dealloc_stag(ulviw_sc_dev *dev, ulviw_dealloc_stag_info *info, u64 scratch,
                                           bool post_sq);
ZEL_API ulviw_status ulviw_sc_query_stag(ulviw_sc_dev *dev, u64 scratch, u32 stag_index, bool post_sq);
ZEL_API ulviw_status ulviw_sc_mw_alloc(ulviw_sc_dev *dev, u64 scratch, u32 mw_stag_index, u16 pd_id, bool post_sq);

/* Tables and the rest of the control commands. */
ZEL_API ulviw_status ulviw_sc_add_arp_cache_entry(ulviw_sc_cqp *cqp, ulviw_add_arp_cache_entry_info *info,
                                                  u64 scratch, bool post_sq);
ZEL_API ulviw_status ulviw_sc_del_arp_cache_entry(ulviw_sc_cqp *cqp, u64 scratch, u16 arp_index, bool post_sq);
ZEL_API ulviw_status ulviw_sc_query_arp_cache_entry(ulviw_sc_cqp *cqp, u64 scratch, u16 arp_index, bool post_sq);
ZEL_API ulviw_status ulviw_sc_add_local_mac_ipaddr_entry(ulviw_sc_cqp *cqp, ulviw_local_mac_ipaddr_entry_info *info,
                                                         u64 scratch, bool post_sq);
ZEL_API ulviw_status ulviw_sc_del_local_mac_ipaddr_entry(ulviw_sc_cqp *cqp, u64 scratch, u8 entry_idx, u8 del_flag,
                                                         bool post_sq);
ZEL_API ulviw_status ulviw_sc_alloc_local_mac_ipaddr_entry(ulviw_sc_cqp *cqp, u64 scratch, bool post_sq);
ZEL_API ulviw_status ulviw_sc_manage_apbvt_entry(ulviw_sc_cqp *cqp, ulviw_apbvt_info *info, u64 scratch,
                                                 bool post_sq);
ZEL_API ulviw_status ulviw_sc_manage_qhash_table_entry(ulviw_sc_cqp *cqp, ulviw_qhash_table_info *info, u64 scratch,
                                                       bool post_sq);
ZEL_API ulviw_status ulviw_sc_manage_push_page(ulviw_sc_cqp *cqp, ulviw_cqp_manage_push_page_info *info,
                                               u64 scratch, bool post_sq);
ZEL_API ulviw_status ulviw_sc_manage_hmc_pm_func_table(ulviw_sc_cqp *cqp, u64 scratch, u8 vf_index, bool free_pm_fcn,
                                                       bool post_sq);
ZEL_API ulviw_status ulviw_sc_manage_hmc_pm_func_table_done(ulviw_sc_cqp *cqp);
ZEL_API ulviw_status ulviw_sc_cqp_nop(ulviw_sc_cqp *cqp, u64 scratch, bool post_sq);
ZEL_API ulviw_status ulviw_sc_STATIC_hmc_pages_allocated(ulviw_sc_cqp *cqp, u64 scratch, u8 hmc_fn_id, bool post_sq,
                                                         bool poll_registers);
ZEL_API ulviw_status ulviw_sc_set_hmc_resource_profile(ulviw_sc_cqp *cqp, u64 scratch, u8 profile_type, u8 vf_num,
                                                       bool post_sq, bool poll_registers);

/* Queue-pair host context and connection set-up WQEs. */
ZEL_API ulviw_status ulviw_sc_qp_setctx(ulviw_sc_qp *qp, u64 *qp_ctx, ulviw_qp_host_ctx_info *info);
ZEL_API ulviw_status ulviw_sc_send_lsmm(ulviw_sc_qp *qp, void *lsmm_buf, u32 size, u32 stag);
ZEL_API ulviw_status ulviw_sc_send_lsmm_nostag(ulviw_sc_qp *qp, void *lsmm_buf, u32 size);
ZEL_API ulviw_status ulviw_sc_send_rtt(ulviw_sc_qp *qp, bool read);
ZEL_API ulviw_status ulviw_sc_mr_fast_register(ulviw_sc_qp *qp, ulviw_fast_reg_stag_info *info, bool post_sq);

#endif
