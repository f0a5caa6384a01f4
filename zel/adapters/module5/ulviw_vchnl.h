/* The iWARP virtual channel between a virtual function's copy of the shared
 * code and the physical function's: the request and response images, the
 * VF's pending request, the PF's per-VF record, both ends' operations, and
 * the transport hooks through which an embedder connects the two (the
 * module's admin-queue road installs them, ulvo_pe_vchnl.h; with none
 * installed the wait returns at once, deferred work and the HMC-function
 * command never run). */
#ifndef ULVIW_VCHNL_H
#define ULVIW_VCHNL_H

#include "ulviw_ctrl.h"
#include "ulviw_hmc.h"

/* Operation codes. */
#define ULVIW_VCHNL_OP_GET_VER 0u
#define ULVIW_VCHNL_OP_GET_HMC_FCN 1u
#define ULVIW_VCHNL_OP_ADD_HMC_OBJ_RANGE 2u
#define ULVIW_VCHNL_OP_DEL_HMC_OBJ_RANGE 3u
#define ULVIW_VCHNL_OP_GET_STATS 4u

#define ULVIW_VCHNL_CHNL_VER 0u
#define ULVIW_VCHNL_HEADER_SIZE 16u
#define ULVIW_VCHNL_MAX_MSG_SIZE 296u
#define ULVIW_VCHNL_STATS_SIZE 280u
#define ULVIW_VFDEV_SIZE 10000u
/* Bytes of function memory one SD maps, as a shift. */
#define ULVIW_VCHNL_SD_SHIFT 21u

/* The answer to an operation code the PF does not know. */
#define ULVIW_ERR_VCHNL_INVALID_OPCODE (-46)

#pragma pack(push, 1)
struct ulviw_virtchnl_op_buf {
    u16 iw_op_code;
    u16 iw_op_ver;
    u16 iw_chnl_buf_len;
    u16 rsvd;
    u64 iw_chnl_op_ctx;
    u8 iw_chnl_buf[1];
};
struct ulviw_virtchnl_resp_buf {
    u64 iw_chnl_op_ctx;
    u16 iw_chnl_buf_len;
    s16 iw_op_ret_code;
    u32 rsvd;
    u8 iw_chnl_buf[1];
};
struct ulviw_virtchnl_hmc_obj_range {
    u16 obj_type;
    u16 rsvd;
    u32 start_index;
    u32 obj_count;
};
#pragma pack(pop)
static_assert(sizeof(ulviw_virtchnl_op_buf) == ULVIW_VCHNL_HEADER_SIZE + 1, "request image");
static_assert(offsetof(ulviw_virtchnl_op_buf, iw_chnl_op_ctx) == 8, "request context");
static_assert(sizeof(ulviw_virtchnl_resp_buf) == ULVIW_VCHNL_HEADER_SIZE + 1, "response image");
static_assert(offsetof(ulviw_virtchnl_resp_buf, iw_op_ret_code) == 10, "response status");
static_assert(sizeof(ulviw_virtchnl_hmc_obj_range) == 12, "object range image");

/* Message lengths of the operations (header and payload). */
#define ULVIW_VCHNL_LEN_STATUS_ONLY 17u
#define ULVIW_VCHNL_LEN_GET_VER_RESP 20u
#define ULVIW_VCHNL_LEN_GET_HMC_FCN_RESP 18u
#define ULVIW_VCHNL_LEN_OBJ_RANGE (ULVIW_VCHNL_HEADER_SIZE + 12u)
#define ULVIW_VCHNL_LEN_STATS (ULVIW_VCHNL_HEADER_SIZE + ULVIW_VCHNL_STATS_SIZE)

/* The VF's pending request. The context a request carries is the record's
 * handle in the table of live records, never its address: a response names
 * a request only while the request waits, and a stale or forged context
 * finds nothing. */
#define ULVIW_SIG_VCHNL_REQ 0x52435647u
struct ulviw_virtchnl_req {
    u32 signature;
    ulviw_sc_dev *dev;
    ulviw_virtchnl_op_buf *vchnl_msg;
    void *parm;
    u16 parm_len;
    s16 ret_code;
};

/* The PF's record of one VF (ulviw_vfdev) is allocated at a fixed size. */
static_assert(sizeof(ulviw_vfdev) <= ULVIW_VFDEV_SIZE, "VF record fits its allocation");

/* Deferred work handed to the worker hook. */
struct ulviw_virtchnl_work_info {
    void (*callback_fcn)(void *vf_dev);
    void *worker_vf_dev;
};

/* The HMC-function command handed to its hook; the completion callback
 * receives the parameter and the command's completion. */
struct ulviw_hmc_fcn_info {
    void (*callback_fcn)(ulviw_sc_dev *dev, void *cqp_callback_param, ulviw_ccq_cqe_info *cqe_info);
    void *cqp_callback_param;
    u32 vf_id;
    u16 iw_vf_idx;
    bool free_fcn;
};

/* Transport hooks an embedder installs. Each slot left null keeps this
 * system's behaviour: the wait returns 0 at once, deferred work and the
 * HMC-function command are dropped (the command reports 0). */
struct ulviw_vchnl_transport_hooks {
    ulviw_status (*wait_resp)(ulviw_sc_dev *dev);
    void (*spawn_worker)(ulviw_sc_dev *dev, ulviw_virtchnl_work_info *work_info, u32 iw_vf_idx);
    ulviw_status (*manage_hmc_fcn)(ulviw_sc_dev *dev, ulviw_hmc_fcn_info *info);
};
ZEL_API void ulviw_vchnl_set_transport_hooks(const ulviw_vchnl_transport_hooks *hooks);

ZEL_API ulviw_status ulviw_vf_wait_vchnl_resp(ulviw_sc_dev *dev);
ZEL_API void ulviw_cqp_spawn_worker(ulviw_sc_dev *dev, ulviw_virtchnl_work_info *work_info, u32 iw_vf_idx);
ZEL_API ulviw_status ulviw_cqp_manage_hmc_fcn_cmd(ulviw_sc_dev *dev, ulviw_hmc_fcn_info *info);

/* VF side (ulviw_vchnl_vf_get_ver, ulviw_vchnl_vf_get_hmc_fcn and
 * ulviw_vchnl_recv_vf are declared with the device initialisation). */
ZEL_API ulviw_status ulviw_vchnl_vf_add_hmc_objs(ulviw_sc_dev *dev, u32 rsrc_type, u32 start_index, u32 rsrc_count);
ZEL_API ulviw_status ulviw_vchnl_vf_del_hmc_obj(ulviw_sc_dev *dev, u32 rsrc_type, u32 start_index, u32 rsrc_count);
ZEL_API ulviw_status ulviw_vchnl_vf_get_pe_stats(ulviw_sc_dev *dev, u64 *hw_stats);

/* PF side. */
ZEL_API void vchnl_pf_send_get_ver_resp(ulviw_sc_dev *dev, u32 vf_id, ulviw_virtchnl_op_buf *vchnl_msg);
ZEL_API void vchnl_pf_send_get_hmc_fcn_resp(ulviw_sc_dev *dev, u32 vf_id, ulviw_virtchnl_op_buf *vchnl_msg,
                                            u16 hmc_fcn);
ZEL_API void vchnl_pf_send_error_resp(ulviw_sc_dev *dev, u32 vf_id, ulviw_virtchnl_op_buf *vchnl_msg, u16 op_ret_code);
ZEL_API void pf_cqp_get_hmc_fcn_callback(ulviw_sc_dev *dev, void *callback_param, ulviw_ccq_cqe_info *cqe_info);
ZEL_API void pf_add_hmc_obj_callback(void *work_vf_dev);
ZEL_API void pf_del_hmc_obj_callback(void *work_vf_dev);
/* Frees every VF record of the device (the device is going away). */
ZEL_API void ulviw_vchnl_free_vf_devs(ulviw_sc_dev *dev);

/* Checks of a received request before anything acts on it: the length the
 * operation needs, the length the header claims, and for an object range
 * the type, a count of at least 1 and no index past 2^32. 0 or -5. */
ZEL_API ulviw_status ulviw_vchnl_check_request(const u8 *msg, u16 len);
/* The range of a stored add or delete request against the VF's objects:
 * start below the limit (-39), start plus count within it (-40) and the
 * SDs it spans within what one call can list (-35). */
ZEL_API ulviw_status ulviw_vchnl_check_obj_range(const ulviw_hmc_info *hmc_info,
                                                 const ulviw_virtchnl_hmc_obj_range *range, u32 limit);

#endif
