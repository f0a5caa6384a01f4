/* The iWARP shared code's spine: device initialisation and its operation
 * tables, the control queue pair (CQP) with its WQE ring and waits, the
 * control completion queue (CCQ), segment-descriptor updates through the CQP
 * and the deferred-command list. */
#ifndef ULVIW_CTRL_H
#define ULVIW_CTRL_H

#include "ulviw_type.h"

/* Opcodes of control WQEs (w3 bits 32-37). */
enum ulviw_cqp_opcode {
    ULVIW_CQP_OP_CREATE_QP = 0x00,
    ULVIW_CQP_OP_MODIFY_QP = 0x01,
    ULVIW_CQP_OP_DESTROY_QP = 0x02,
    ULVIW_CQP_OP_CREATE_CQ = 0x03,
    ULVIW_CQP_OP_MODIFY_CQ = 0x04,
    ULVIW_CQP_OP_DESTROY_CQ = 0x05,
    ULVIW_CQP_OP_ALLOC_STAG = 0x09,
    ULVIW_CQP_OP_REG_MR = 0x0A,
    ULVIW_CQP_OP_QUERY_STAG = 0x0B,
    ULVIW_CQP_OP_REG_SMR = 0x0C,
    ULVIW_CQP_OP_DEALLOC_STAG = 0x0D,
    ULVIW_CQP_OP_MANAGE_LOC_MAC_IP_TABLE = 0x0E,
    ULVIW_CQP_OP_MANAGE_ARP = 0x0F,
    ULVIW_CQP_OP_MANAGE_VF_PBLE_BP = 0x10,
    ULVIW_CQP_OP_MANAGE_PUSH_PAGES = 0x11,
    ULVIW_CQP_OP_UPLOAD_CONTEXT = 0x13,
    ULVIW_CQP_OP_ALLOCATE_LOC_MAC_IP_TABLE_ENTRY = 0x14,
    ULVIW_CQP_OP_MANAGE_HMC_PM_FUNC_TABLE = 0x15,
    ULVIW_CQP_OP_CREATE_CEQ = 0x16,
    ULVIW_CQP_OP_DESTROY_CEQ = 0x18,
    ULVIW_CQP_OP_CREATE_AEQ = 0x19,
    ULVIW_CQP_OP_DESTROY_AEQ = 0x1B,
    ULVIW_CQP_OP_UPDATE_PE_SDS = 0x1F,
    ULVIW_CQP_OP_QUERY_FPM_VALUES = 0x20,
    ULVIW_CQP_OP_COMMIT_FPM_VALUES = 0x21,
    ULVIW_CQP_OP_FLUSH_WQES = 0x22,
    ULVIW_CQP_OP_MANAGE_APBVT = 0x23,
    ULVIW_CQP_OP_NOP = 0x24,
    ULVIW_CQP_OP_MANAGE_QUAD_HASH_TABLE_ENTRY = 0x25,
    ULVIW_CQP_OP_SUSPEND_QP = 0x29,
    ULVIW_CQP_OP_RESUME_QP = 0x2A,
    ULVIW_CQP_OP_SHMC_PAGES_ALLOCATED = 0x2B,
    ULVIW_CQP_OP_SET_HMC_RESOURCE_PROFILE = 0x2D,
};

/* Header fields of a WQE word 3. */
#define ULVIW_WQE_VALID_SHIFT 63
#define ULVIW_WQE_OPCODE_SHIFT 32
#define ULVIW_WQE_OPCODE_MASK 0x3Full
#define ULVIW_WQE_VALID(polarity) ((u64)((polarity) & 1) << ULVIW_WQE_VALID_SHIFT)
#define ULVIW_WQE_OPCODE(op) (((u64)(op) & ULVIW_WQE_OPCODE_MASK) << ULVIW_WQE_OPCODE_SHIFT)
#define ULVIW_CQP_WQE_SIZE 64u

/* The register numbers of the device's register set (A on a PF, B on a VF). */
struct ulviw_register_set {
    u32 cqp_db;
    u32 cqp_tail;
    u32 cqp_status;
    u32 cqp_ctx_low;
    u32 cqp_ctx_high;
    u32 cqp_err_codes;
    u32 cq_arm;
    u32 cq_ack;
    u32 aeq_alloc;
};
ZEL_API const ulviw_register_set *ulviw_registers(const ulviw_sc_dev *dev);

/* Device. */
ZEL_API ulviw_status ulviw_device_init(ulviw_sc_dev *dev, ulviw_device_init_info *info);
ZEL_API void ulviw_sc_pd_init(ulviw_sc_dev *dev, ulviw_sc_pd *pd, u16 pd_id);
ZEL_API bool ulviw_ring_full(const ulviw_sc_cqp *cqp);
ZEL_API u8 ulviw_get_encoded_wqe_size(u32 count, bool is_cqp);
/* The engine's fixed flow-control register sequence. */
ZEL_API void ulviw_set_fc(ulviw_sc_dev *dev);

/* CQP (iw_cqp_ops). */
ZEL_API ulviw_status ulviw_sc_cqp_init(ulviw_sc_cqp *cqp, ulviw_cqp_init_info *info);
ZEL_API ulviw_status ulviw_sc_cqp_create(ulviw_sc_cqp *cqp, bool disable_pfpdus, u16 *maj_err, u16 *min_err);
ZEL_API ulviw_status ulviw_sc_cqp_post_sq(ulviw_sc_cqp *cqp);
ZEL_API u64 *ulviw_sc_cqp_get_next_send_wqe(ulviw_sc_cqp *cqp, u64 scratch);
ZEL_API ulviw_status ulviw_sc_cqp_destroy(ulviw_sc_cqp *cqp);
ZEL_API ulviw_status ulviw_sc_poll_for_cqp_op_done(ulviw_sc_cqp *cqp, u8 op_code, ulviw_ccq_cqe_info *info);
ZEL_API ulviw_status ulviw_cqp_poll_registers(ulviw_sc_cqp *cqp, u32 tail, u32 count);
/* Reads the CQP tail register: -29 when its error bit is set, else 0 with
 * the tail (bits 0-10) through the pointer. */
ZEL_API ulviw_status ulviw_cqp_read_tail(ulviw_sc_cqp *cqp, u32 *tail);
/* Posts and waits for the command just built: by register polling from the
 * given tail for count polls, or on the CCQ for the opcode. */
ZEL_API ulviw_status ulviw_cqp_post_and_wait(ulviw_sc_cqp *cqp, bool poll_registers, u32 tail, u32 count,
                                             u8 op_code);

/* CCQ (iw_ccq_ops). */
ZEL_API ulviw_status ulviw_sc_ccq_init(ulviw_sc_cq *cq, ulviw_ccq_init_info *info);
ZEL_API ulviw_status ulviw_sc_ccq_create(ulviw_sc_cq *cq, u64 scratch, bool check_overflow, bool post_sq);
ZEL_API ulviw_status ulviw_sc_ccq_destroy(ulviw_sc_cq *cq, u64 scratch, bool post_sq);
ZEL_API ulviw_status ulviw_sc_ccq_create_done(ulviw_sc_cq *cq);
ZEL_API ulviw_status ulviw_sc_ccq_get_cqe_info(ulviw_sc_cq *cq, ulviw_ccq_cqe_info *info);
ZEL_API ulviw_status ulviw_sc_ccq_arm(ulviw_sc_cq *cq);
/* The CQ's context value as the engine carries it (CQ create word 1, CEQ
 * entries). */
ZEL_API u64 ulviw_cq_context_value(ulviw_sc_cq *cq);
/* The words of a CQ create or destroy header besides the opcode and valid
 * bit (shared by the CCQ and CQ commands). */
ZEL_API u64 ulviw_cq_header_bits(const ulviw_sc_cq *cq, u32 ceq_id, bool ceq_id_valid);
/* The words (all but w3) and header bits of a CQ create (the CCQ's and a
 * CQ's). */
ZEL_API void ulviw_cq_create_words(ulviw_sc_cq *cq, u64 *words);
ZEL_API u64 ulviw_cq_create_header(const ulviw_sc_cq *cq, bool check_overflow);
/* The PBLE count of the device's host memory cache (0 without one). */
ZEL_API u32 ulviw_pble_count(const ulviw_sc_dev *dev);

/* Segment-descriptor updates. */
ZEL_API ulviw_status cqp_sds_wqe_fill(ulviw_sc_cqp *cqp, ulviw_update_sds_info *info, u64 scratch);
ZEL_API ulviw_status ulviw_update_pe_sds(ulviw_sc_dev *dev, ulviw_update_sds_info *info, u64 scratch);
ZEL_API ulviw_status ulviw_update_sds_noccq(ulviw_sc_dev *dev, ulviw_update_sds_info *info);

/* The SD handler once the CCQ exists: reports success, issues nothing. */
ZEL_API ulviw_status ulviw_cqp_sds_cmd(ulviw_sc_dev *dev, ulviw_update_sds_info *info);

/* The device's operation tables. */
ZEL_API const ulviw_cqp_ops iw_cqp_ops;
ZEL_API const ulviw_ccq_ops iw_ccq_ops;
ZEL_API const ulviw_ceq_ops iw_ceq_ops;
ZEL_API const ulviw_aeq_ops iw_aeq_ops;
ZEL_API const ulviw_pd_ops iw_pd_ops;
ZEL_API const ulviw_priv_qp_ops iw_priv_qp_ops;
ZEL_API const ulviw_priv_cq_ops iw_priv_cq_ops;
ZEL_API const ulviw_mr_ops iw_mr_ops;
ZEL_API const ulviw_cqp_misc_ops iw_cqp_misc_ops;
ZEL_API const ulviw_vf_cqp_ops iw_vf_cqp_ops;

/* What the device initialisation takes from the statistics, memory-cache and
 * virtual-channel code. */
ZEL_API ulviw_status ulviw_device_init_pestat(ulviw_dev_pestat *pestat);
ZEL_API void ulviw_hw_stat_init(ulviw_dev_pestat *pestat, u8 fcn_idx, ulviw_hw *hw, bool is_pf);
ZEL_API const ulviw_hmc_ops *ulviw_hmc_ops_table(void);
ZEL_API ulviw_status ulviw_vchnl_recv_pf(ulviw_sc_dev *dev, u32 vf_id, u8 *msg, u16 len);
ZEL_API ulviw_status ulviw_vchnl_recv_vf(ulviw_sc_dev *dev, u32 vf_id, u8 *msg, u16 len);
ZEL_API ulviw_status ulviw_vchnl_vf_get_ver(ulviw_sc_dev *dev, u32 *version);
ZEL_API ulviw_status ulviw_vchnl_vf_get_hmc_fcn(ulviw_sc_dev *dev, u16 *hmc_fcn);

/* The user-kernel device (work requests and completions). */
ZEL_API ulviw_status ulviw_device_init_uk(ulviw_dev_uk *dev);

#endif
