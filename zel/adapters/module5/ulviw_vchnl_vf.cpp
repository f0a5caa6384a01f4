// The VF end of the virtual channel: the five requests, each built in a
// message of its own, sent to the PF and completed by the response that the
// embedder hands to ulviw_vchnl_recv_vf before the wait returns.
#include <string.h>

#include "ulviw_osdep.h"
#include "ulviw_vchnl.h"
#include "zel_debug.h"

namespace {

// One request kind: its code, message length, the payload length expected
// back, the label of its failed-send line (null: no such line) and its step
// name, which both failure lines carry.
struct VfRequestKind {
    u16 op_code;
    u16 length;
    u16 parm_len;
    const char *label;
    const char *step;
};

constexpr VfRequestKind kGetVer = {ULVIW_VCHNL_OP_GET_VER, ULVIW_VCHNL_LEN_STATUS_ONLY, 4, nullptr,
                                   "vchnl_vf_send_get_ver_req"};
constexpr VfRequestKind kGetHmcFcn = {ULVIW_VCHNL_OP_GET_HMC_FCN, ULVIW_VCHNL_LEN_STATUS_ONLY, 2,
                                      "vchnl_send_get_hmc_fcn_req", "vchnl_vf_send_get_hmc_fcn_req"};
constexpr VfRequestKind kAddObjs = {ULVIW_VCHNL_OP_ADD_HMC_OBJ_RANGE, ULVIW_VCHNL_LEN_OBJ_RANGE, 0,
                                    "vchnl_vf_send_add_hmc_objs_req", "vchnl_vf_send_add_hmc_objs_req"};
constexpr VfRequestKind kDelObjs = {ULVIW_VCHNL_OP_DEL_HMC_OBJ_RANGE, ULVIW_VCHNL_LEN_OBJ_RANGE, 0, nullptr,
                                    "vchnl_vf_send_del_hmc_objs_req"};
constexpr VfRequestKind kGetStats = {ULVIW_VCHNL_OP_GET_STATS, ULVIW_VCHNL_LEN_STATS, ULVIW_VCHNL_STATS_SIZE,
                                     "vchnl_vf_send_get_pe_stats_req", "vchnl_vf_send_get_pe_stats_req"};

// Sends a request; the request's handle is dropped again when the send
// fails (no response can come).
ulviw_status VfSend(ulviw_sc_dev *dev, u8 *buffer, u16 length, ulviw_virtchnl_req *req)
{
    const ulviw_status status = dev->vchnl_send(dev, 0, buffer, length);
    if (status)
        ulviw_record_forget(req);
    return status;
}

// Builds, sends and waits for one request; the result is the response's
// status (or the send's or the wait's failure).
ulviw_status VfRequest(ulviw_sc_dev *dev, const VfRequestKind &kind, const ulviw_virtchnl_hmc_obj_range *range,
                       void *parm)
{
    if (!dev)
        return ULVIW_ERR_PARAM;
    u8 buffer[ULVIW_VCHNL_MAX_MSG_SIZE] = {};
    auto *msg = reinterpret_cast<ulviw_virtchnl_op_buf *>(buffer);
    ulviw_virtchnl_req req = {};
    req.signature = ULVIW_SIG_VCHNL_REQ;
    req.dev = dev;
    req.vchnl_msg = msg;
    req.parm = parm;
    req.parm_len = kind.parm_len;
    msg->iw_op_code = kind.op_code;
    msg->iw_op_ver = 0;
    msg->iw_chnl_buf_len = kind.length;
    if (range)
        memcpy(msg->iw_chnl_buf, range, sizeof(*range));
    if (!dev->vchnl_send)
        return ULVIW_ERR_NOT_READY;
    msg->iw_chnl_op_ctx = ulviw_record_handle(&req);
    const ulviw_status status = VfSend(dev, buffer, kind.length, &req);
    if (status) {
        if (kind.label)
            ZelMaskedDebugPrint(ZEL_DEBUG_SHARED_CODE, "%s: %s: virt channel send failed 0x%x\n", kind.step,
                                kind.label, (unsigned)status);
        ulviw_debug(dev, ULVIW_DEBUG_INIT, "%s Send message failed 0x%0x\n", kind.step, (unsigned)status);
        return status;
    }
    req.ret_code = 0;
    const ulviw_status wait = ulviw_vf_wait_vchnl_resp(dev);
    ulviw_record_forget(&req);
    if (wait)
        return wait;
    return req.ret_code;
}

ulviw_status VfRangeRequest(ulviw_sc_dev *dev, const VfRequestKind &kind, u32 rsrc_type, u32 start_index,
                            u32 rsrc_count)
{
    ulviw_virtchnl_hmc_obj_range range = {};
    range.obj_type = (u16)rsrc_type;
    range.start_index = start_index;
    range.obj_count = rsrc_count;
    return VfRequest(dev, kind, &range, nullptr);
}

} // namespace

ulviw_status ulviw_vchnl_vf_get_ver(ulviw_sc_dev *dev, u32 *vchnl_ver)
{
    return VfRequest(dev, kGetVer, nullptr, vchnl_ver);
}

ulviw_status ulviw_vchnl_vf_get_hmc_fcn(ulviw_sc_dev *dev, u16 *hmc_fcn)
{
    return VfRequest(dev, kGetHmcFcn, nullptr, hmc_fcn);
}

ulviw_status ulviw_vchnl_vf_add_hmc_objs(ulviw_sc_dev *dev, u32 rsrc_type, u32 start_index, u32 rsrc_count)
{
    return VfRangeRequest(dev, kAddObjs, rsrc_type, start_index, rsrc_count);
}

ulviw_status ulviw_vchnl_vf_del_hmc_obj(ulviw_sc_dev *dev, u32 rsrc_type, u32 start_index, u32 rsrc_count)
{
    return VfRangeRequest(dev, kDelObjs, rsrc_type, start_index, rsrc_count);
}

ulviw_status ulviw_vchnl_vf_get_pe_stats(ulviw_sc_dev *dev, u64 *hw_stats)
{
    return VfRequest(dev, kGetStats, nullptr, hw_stats);
}

ulviw_status ulviw_vchnl_recv_vf(ulviw_sc_dev *dev, u32, u8 *msg, u16 len)
{
    if (!msg || len < ULVIW_VCHNL_HEADER_SIZE)
        return ULVIW_ERR_PARAM;
    auto *resp = reinterpret_cast<ulviw_virtchnl_resp_buf *>(msg);
    auto *req = static_cast<ulviw_virtchnl_req *>(ulviw_record_lookup(resp->iw_chnl_op_ctx, ULVIW_SIG_VCHNL_REQ));
    if (!req || req->dev != dev) {
        ulviw_debug(dev, ULVIW_DEBUG_INIT, "%s: response for no waiting request\n", __func__);
        return ULVIW_ERR_PARAM;
    }
    req->ret_code = resp->iw_op_ret_code;
    if (len == req->parm_len + ULVIW_VCHNL_HEADER_SIZE) {
        if (req->parm && req->parm_len)
            memcpy(req->parm, resp->iw_chnl_buf, req->parm_len);
        ulviw_debug(dev, ULVIW_DEBUG_INIT, "%s: Got response, data size %u\n", __func__, (unsigned)req->parm_len);
    } else {
        ulviw_debug(dev, ULVIW_DEBUG_INIT, "%s: error length on response, Got %u, expected %u\n", __func__,
                    (unsigned)len, (unsigned)(req->parm_len + ULVIW_VCHNL_HEADER_SIZE));
    }
    return ULVIW_SUCCESS;
}
