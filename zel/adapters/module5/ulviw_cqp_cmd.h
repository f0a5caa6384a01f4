/* Deferred control commands: a request names one of thirty commands by code
 * and carries its arguments; it runs at once when the CQP ring has room and
 * nothing waits before it, else it waits in the device's list until the
 * bottom half finds room. */
#ifndef ULVIW_CQP_CMD_H
#define ULVIW_CQP_CMD_H

#include "ulviw_type.h"

enum ulviw_cqp_cmd_code {
    ULVIW_OP_DELETE_LOCAL_MAC_IPADDR_ENTRY = 1,
    ULVIW_OP_CEQ_DESTROY = 2,
    ULVIW_OP_AEQ_DESTROY = 3,
    ULVIW_OP_DELETE_ARP_CACHE_ENTRY = 4,
    ULVIW_OP_MANAGE_APBVT_ENTRY = 5,
    ULVIW_OP_CEQ_CREATE = 6,
    ULVIW_OP_AEQ_CREATE = 7,
    ULVIW_OP_ALLOC_LOCAL_MAC_IPADDR_ENTRY = 8,
    ULVIW_OP_ADD_LOCAL_MAC_IPADDR_ENTRY = 9,
    ULVIW_OP_MANAGE_QHASH_TABLE_ENTRY = 10,
    ULVIW_OP_QP_MODIFY = 11,
    ULVIW_OP_QP_UPLOAD_CONTEXT = 12,
    ULVIW_OP_CQ_CREATE = 13,
    ULVIW_OP_CQ_DESTROY = 14,
    ULVIW_OP_QP_CREATE = 15,
    ULVIW_OP_QP_DESTROY = 16,
    ULVIW_OP_ALLOC_STAG = 17,
    ULVIW_OP_MR_REG_NON_SHARED = 18,
    ULVIW_OP_DEALLOC_STAG = 19,
    ULVIW_OP_MW_ALLOC = 20,
    ULVIW_OP_QP_FLUSH_WQES = 21,
    ULVIW_OP_ADD_ARP_CACHE_ENTRY = 22,
    ULVIW_OP_MANAGE_PUSH_PAGE = 23,
    ULVIW_OP_UPDATE_PE_SDS = 24,
    ULVIW_OP_MANAGE_HMC_PM_FUNC_TABLE = 25,
    ULVIW_OP_SUSPEND = 26,
    ULVIW_OP_RESUME = 27,
    ULVIW_OP_MANAGE_VF_PBLE_BP = 28,
    ULVIW_OP_QUERY_FPM_VALUES = 29,
    ULVIW_OP_COMMIT_FPM_VALUES = 30,
};

struct ulviw_cqp_request {
    ulviw_list_head list;
    u8 cqp_cmd;
    u8 post_sq;
    union {
        struct {
            ulviw_sc_cqp *cqp;
            u64 scratch;
            u8 entry_idx;
            u8 del_flag;
        } del_local_mac_ipaddr_entry;
        struct {
            ulviw_sc_ceq *ceq;
            u64 scratch;
        } ceq;
        struct {
            ulviw_sc_aeq *aeq;
            u64 scratch;
        } aeq;
        struct {
            ulviw_sc_cqp *cqp;
            u64 scratch;
            u16 arp_index;
        } del_arp_cache_entry;
        struct {
            ulviw_sc_cqp *cqp;
            ulviw_apbvt_info info;
            u64 scratch;
        } manage_apbvt_entry;
        struct {
            ulviw_sc_cqp *cqp;
            u64 scratch;
        } alloc_local_mac_ipaddr_entry;
        struct {
            ulviw_sc_cqp *cqp;
            ulviw_local_mac_ipaddr_entry_info info;
            u64 scratch;
        } add_local_mac_ipaddr_entry;
        struct {
            ulviw_sc_cqp *cqp;
            ulviw_qhash_table_info info;
            u64 scratch;
        } manage_qhash_table_entry;
        struct {
            ulviw_sc_qp *qp;
            ulviw_modify_qp_info info;
            u64 scratch;
        } qp_modify;
        struct {
            ulviw_sc_dev *dev;
            ulviw_upload_context_info info;
            u64 scratch;
        } qp_upload_context;
        struct {
            ulviw_sc_cq *cq;
            u64 scratch;
            bool check_overflow;
        } cq_create;
        struct {
            ulviw_sc_cq *cq;
            u64 scratch;
        } cq_destroy;
        struct {
            ulviw_sc_qp *qp;
            ulviw_create_qp_info info;
            u64 scratch;
        } qp_create;
        struct {
            ulviw_sc_qp *qp;
            u64 scratch;
            bool destroy_flag55;
            bool destroy_flag54;
        } qp_destroy;
        struct {
            ulviw_sc_dev *dev;
            ulviw_allocate_stag_info info;
            u64 scratch;
        } alloc_stag;
        struct {
            ulviw_sc_dev *dev;
            ulviw_reg_ns_stag_info info;
            u64 scratch;
        } mr_reg_non_shared;
        struct {
            ulviw_sc_dev *dev;
            ulviw_dealloc_stag_info info;
            u64 scratch;
        } dealloc_stag;
        struct {
            ulviw_sc_dev *dev;
            u64 scratch;
            u32 mw_stag_index;
            u16 pd_id;
        } mw_alloc;
        struct {
            ulviw_sc_qp *qp;
            ulviw_qp_flush_info info;
            u64 scratch;
        } qp_flush_wqes;
        struct {
            ulviw_sc_cqp *cqp;
            ulviw_add_arp_cache_entry_info info;
            u64 scratch;
        } add_arp_cache_entry;
        struct {
            ulviw_sc_cqp *cqp;
            ulviw_cqp_manage_push_page_info info;
            u64 scratch;
        } manage_push_page;
        struct {
            ulviw_sc_dev *dev;
            ulviw_update_sds_info info;
            u64 scratch;
        } update_pe_sds;
        struct {
            ulviw_sc_dev *dev;
            u64 scratch;
            u8 vf_index;
            bool free_fcn;
        } manage_hmc_pm;
        struct {
            ulviw_sc_cqp *cqp;
            ulviw_sc_qp *qp;
            u64 scratch;
        } suspend_resume;
        struct {
            ulviw_sc_cqp *cqp;
            void *info;
            u64 scratch;
        } manage_vf_pble_bp;
        struct {
            ulviw_sc_cqp *cqp;
            u64 scratch;
            u8 hmc_fn_id;
            ulviw_dma_mem buffer;
        } fpm_values;
    } in;
};

ZEL_API ulviw_status ulviw_process_cqp_cmd(ulviw_sc_dev *dev, ulviw_cqp_request *request);
ZEL_API ulviw_status ulviw_process_bh(ulviw_sc_dev *dev);
ZEL_API ulviw_status ulviw_exec_cqp_cmd(ulviw_sc_dev *dev, ulviw_cqp_request *request);

#endif
