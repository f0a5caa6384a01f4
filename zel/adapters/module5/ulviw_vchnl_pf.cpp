// The PF end of the virtual channel: requests taken from the VFs, one record
// per VF, answers sent at once or by the completion of the HMC-function
// command and the deferred add and delete work.
#include <string.h>

#include "ulviw_osdep.h"
#include "ulviw_pestat.h"
#include "ulviw_vchnl.h"
#include "zel_debug.h"

namespace {

// Sends a response of the request's context with a status and a payload;
// a failed send is only logged, with the sender's name and the label.
void PfRespond(ulviw_sc_dev *dev, u32 vf_id, const ulviw_virtchnl_op_buf *request, s16 status, const void *payload,
             u16 payload_len, const char *sender, const char *label)
{
    u8 buffer[ULVIW_VCHNL_MAX_MSG_SIZE] = {};
    auto *resp = reinterpret_cast<ulviw_virtchnl_resp_buf *>(buffer);
    const u16 length = payload_len ? (u16)(ULVIW_VCHNL_HEADER_SIZE + payload_len) : ULVIW_VCHNL_LEN_STATUS_ONLY;
    resp->iw_chnl_op_ctx = request->iw_chnl_op_ctx;
    resp->iw_chnl_buf_len = length;
    resp->iw_op_ret_code = status;
    if (payload_len)
        memcpy(resp->iw_chnl_buf, payload, payload_len);
    const ulviw_status sent = dev->vchnl_send ? dev->vchnl_send(dev, vf_id, buffer, length) : ULVIW_ERR_NOT_READY;
    if (sent)
        ZelMaskedDebugPrint(ZEL_DEBUG_SHARED_CODE, "%s: %s: virt channel send failed 0x%x\n", sender, label,
                            (unsigned)sent);
}

ulviw_virtchnl_op_buf *StoredRequest(ulviw_vfdev *vf_dev)
{
    return reinterpret_cast<ulviw_virtchnl_op_buf *>(vf_dev->vf_msg_buffer);
}

const ulviw_virtchnl_hmc_obj_range *StoredRange(ulviw_vfdev *vf_dev)
{
    return reinterpret_cast<const ulviw_virtchnl_hmc_obj_range *>(StoredRequest(vf_dev)->iw_chnl_buf);
}

// Answers a VF's stored request with a status and ends the request.
void CompleteVfRequest(ulviw_vfdev *vf_dev, ulviw_status status)
{
    vchnl_pf_send_error_resp(vf_dev->pf_dev, vf_dev->vf_id, StoredRequest(vf_dev), (u16)status);
    vf_dev->msg_count = 0;
}

// The record goes with the host memory of the VF's memory cache: the
// backing pages of SDs its objects still hold and the SD table.
void FreeVfDev(ulviw_sc_dev *dev, ulviw_vfdev *vf_dev)
{
    ulviw_hmc_sd_table &table = vf_dev->hmc_info.sd_table;
    for (u32 i = 0; table.sd_entry && i < table.sd_cnt; i++)
        if (table.sd_entry[i].entry_type)
            ulviw_hmc_release_sd(dev->hw, &vf_dev->hmc_info, &table.sd_entry[i]);
    if (table.addr.va)
        ulviw_free_virt_mem(dev->hw, &table.addr);
    ulviw_virt_mem memory = {vf_dev, ULVIW_VFDEV_SIZE};
    ulviw_free_virt_mem(dev->hw, &memory);
}

// A new VF's record in slot index; null when the heap is exhausted.
ulviw_vfdev *NewVfDev(ulviw_sc_dev *dev, u32 vf_id, u16 index)
{
    ulviw_virt_mem memory = {};
    if (ulviw_allocate_virt_mem(dev->hw, &memory, ULVIW_VFDEV_SIZE) || !memory.va)
        return nullptr;
    memset(memory.va, 0, ULVIW_VFDEV_SIZE);
    auto *vf_dev = static_cast<ulviw_vfdev *>(memory.va);
    vf_dev->iw_vf_idx = index;
    vf_dev->pf_dev = dev;
    vf_dev->hmc_info.hmc_obj = vf_dev->hmc_obj;
    vf_dev->msg_count = 1;
    vf_dev->vf_id = vf_id;
    vf_dev->pf_hmc_initialized = false;
    return vf_dev;
}

// The first get-function request of a VF: a record in the free slot, its
// statistics, and the HMC-function command whose completion answers.
ulviw_status NewVf(ulviw_sc_dev *dev, u32 vf_id, u32 free_slot, ulviw_virtchnl_op_buf *request, u16 len)
{
    ulviw_vfdev *vf_dev = NewVfDev(dev, vf_id, (u16)free_slot);
    if (!vf_dev) {
        ulviw_debug(dev, ULVIW_DEBUG_INIT, "VF%u Unable to allocate a VF device structure.\n", (unsigned)vf_id);
        vchnl_pf_send_error_resp(dev, vf_id, request, (u16)ULVIW_ERR_NO_MEMORY);
        return ULVIW_SUCCESS;
    }
    ulviw_debug(dev, ULVIW_DEBUG_INIT, "vf_dev %p, hmc_info %p, hmc_obj %p\n", (void *)vf_dev,
                (void *)&vf_dev->hmc_info, (void *)vf_dev->hmc_obj);
    dev->vf_dev[free_slot] = vf_dev;
    memcpy(vf_dev->vf_msg_buffer, request, len);
    // The statistics come first: a failed command's completion drops the
    // record.
    if (ulviw_device_init_pestat(&vf_dev->dev_pestat))
        ulviw_debug(dev, ULVIW_DEBUG_INIT, "VF%u - ulviw_device_init_pestat failed\n", (unsigned)vf_id);
    ulviw_hw_stat_init(&vf_dev->dev_pestat, (u8)vf_dev->pmf_index, dev->hw, false);
    vf_dev->stats_initialized = true;
    ulviw_hmc_fcn_info info = {};
    info.callback_fcn = pf_cqp_get_hmc_fcn_callback;
    info.cqp_callback_param = vf_dev;
    info.vf_id = vf_id;
    info.iw_vf_idx = vf_dev->iw_vf_idx;
    info.free_fcn = false;
    const ulviw_status status = ulviw_cqp_manage_hmc_fcn_cmd(dev, &info);
    if (status) {
        // No completion will come: without this the VF's slot stays taken
        // and every later request of the VF is dropped as "in progress".
        ulviw_debug(dev, ULVIW_DEBUG_INIT, "VF%u error CQP HMC Function operation.\n", (unsigned)vf_id);
        dev->vf_dev[free_slot] = nullptr;
        vchnl_pf_send_error_resp(dev, vf_id, request, (u16)status);
        FreeVfDev(dev, vf_dev);
    }
    return ULVIW_SUCCESS;
}

void SendStats(ulviw_sc_dev *dev, ulviw_vfdev *vf_dev, ulviw_virtchnl_op_buf *request)
{
    u64 stats[ULVIW_PESTAT_COUNT] = {};
    ulviw_acquire_lock(&dev->dev_pestat.stats_lock);
    ulviw_hw_stat_read_all(&vf_dev->dev_pestat, stats);
    ulviw_release_lock(&dev->dev_pestat.stats_lock);
    PfRespond(dev, vf_dev->vf_id, request, 0, stats, ULVIW_VCHNL_STATS_SIZE, "ulviw_vchnl_recv_pf",
            "vchnl_pf_send_get_pe_stats_resp");
}

} // namespace

void vchnl_pf_send_get_ver_resp(ulviw_sc_dev *dev, u32 vf_id, ulviw_virtchnl_op_buf *vchnl_msg)
{
    const u32 version = ULVIW_VCHNL_CHNL_VER;
    PfRespond(dev, vf_id, vchnl_msg, 0, &version, sizeof(version), __func__, "vchnl_pf_send_get_ver_resp");
}

void vchnl_pf_send_get_hmc_fcn_resp(ulviw_sc_dev *dev, u32 vf_id, ulviw_virtchnl_op_buf *vchnl_msg, u16 hmc_fcn)
{
    PfRespond(dev, vf_id, vchnl_msg, 0, &hmc_fcn, sizeof(hmc_fcn), __func__, "vchnl_send_get_hmc_fcn_resp");
}

void vchnl_pf_send_error_resp(ulviw_sc_dev *dev, u32 vf_id, ulviw_virtchnl_op_buf *vchnl_msg, u16 op_ret_code)
{
    PfRespond(dev, vf_id, vchnl_msg, (s16)op_ret_code, nullptr, 0, __func__, "vchnl_send_unsupported_resp");
}

void pf_cqp_get_hmc_fcn_callback(ulviw_sc_dev *dev, void *callback_param, ulviw_ccq_cqe_info *cqe_info)
{
    auto *vf_dev = static_cast<ulviw_vfdev *>(callback_param);
    if (cqe_info->error) {
        ulviw_debug(dev, ULVIW_DEBUG_INIT,
                    "CQP Completion Error on Get HMC Function.  Maj = 0x%04x, Minor = 0x%04x\n",
                    (unsigned)cqe_info->maj_err_code, (unsigned)cqe_info->min_err_code);
        dev->vf_dev[vf_dev->iw_vf_idx] = nullptr;
        vchnl_pf_send_error_resp(dev, vf_dev->vf_id, StoredRequest(vf_dev), (u16)ULVIW_ERR_CQP_COMPL_ERROR);
        FreeVfDev(dev, vf_dev);
        return;
    }
    ulviw_debug(dev, ULVIW_DEBUG_INIT, "CQP Completion Operation Return information = 0x%08x\n",
                (unsigned)cqe_info->op_ret_val);
    vf_dev->pmf_index = (u16)cqe_info->op_ret_val;
    vchnl_pf_send_get_hmc_fcn_resp(dev, vf_dev->vf_id, StoredRequest(vf_dev), vf_dev->pmf_index);
    vf_dev->msg_count = 0;
}

void pf_add_hmc_obj_callback(void *work_vf_dev)
{
    auto *vf_dev = static_cast<ulviw_vfdev *>(work_vf_dev);
    ulviw_sc_dev *dev = vf_dev->pf_dev;
    ulviw_status status = ULVIW_SUCCESS;
    if (!vf_dev->pf_hmc_initialized) {
        status = ulviw_pf_init_vfhmc(dev, (u8)vf_dev->pmf_index, nullptr);
        if (status) {
            CompleteVfRequest(vf_dev, status);
            return;
        }
        vf_dev->pf_hmc_initialized = true;
    }
    const ulviw_virtchnl_hmc_obj_range *range = StoredRange(vf_dev);
    status = ulviw_vchnl_check_obj_range(&vf_dev->hmc_info, range, vf_dev->hmc_obj[range->obj_type].cnt);
    if (status) {
        CompleteVfRequest(vf_dev, status);
        return;
    }
    ulviw_hmc_create_obj_info info = {};
    info.hmc_info = &vf_dev->hmc_info;
    info.rsrc_type = range->obj_type;
    info.start_idx = range->start_index;
    info.count = range->obj_count;
    info.entry_type = range->obj_type == ULVIW_HMC_IW_PBLE ? ULVIW_SD_TYPE_PAGED : ULVIW_SD_TYPE_DIRECT;
    info.is_pf = false;
    ulviw_debug(dev, ULVIW_DEBUG_INIT, "ULVIW_VCHNL_OP_ADD_HMC_OBJ_RANGE.  Add %u type %u objects\n",
                (unsigned)info.count, (unsigned)info.rsrc_type);
    status = dev->hmc_ops && dev->hmc_ops->create_hmc_object ? dev->hmc_ops->create_hmc_object(dev, &info)
                                                              : ULVIW_NOT_SUPPORTED;
    if (!status)
        vf_dev->hmc_obj[range->obj_type].cnt = range->obj_count;
    CompleteVfRequest(vf_dev, status);
}

void pf_del_hmc_obj_callback(void *work_vf_dev)
{
    auto *vf_dev = static_cast<ulviw_vfdev *>(work_vf_dev);
    ulviw_sc_dev *dev = vf_dev->pf_dev;
    ulviw_status status = ULVIW_SUCCESS;
    if (vf_dev->pf_hmc_initialized) {
        const ulviw_virtchnl_hmc_obj_range *range = StoredRange(vf_dev);
        status = ulviw_vchnl_check_obj_range(&vf_dev->hmc_info, range, vf_dev->hmc_obj[range->obj_type].cnt);
        if (!status) {
            ulviw_hmc_del_obj_info info = {};
            info.hmc_info = &vf_dev->hmc_info;
            info.rsrc_type = range->obj_type;
            info.start_idx = range->start_index;
            info.count = range->obj_count;
            info.is_pf = false;
            ulviw_debug(dev, ULVIW_DEBUG_INIT, "ULVIW_VCHNL_OP_DEL_HMC_OBJ_RANGE.  Delete %u type %u objects\n",
                        (unsigned)info.count, (unsigned)info.rsrc_type);
            status = dev->hmc_ops && dev->hmc_ops->del_hmc_object ? dev->hmc_ops->del_hmc_object(dev, &info)
                                                                   : ULVIW_NOT_SUPPORTED;
        }
    }
    CompleteVfRequest(vf_dev, status);
}

ulviw_status ulviw_vchnl_recv_pf(ulviw_sc_dev *dev, u32 vf_id, u8 *msg, u16 len)
{
    if (!msg || !dev || !len)
        return ULVIW_ERR_PARAM;
    if (!dev->vchnl_send)
        return ULVIW_ERR_NOT_READY;
    if (len < ULVIW_VCHNL_HEADER_SIZE) {
        ulviw_debug(dev, ULVIW_DEBUG_INIT, "%s: message of %u bytes has no header\n", __func__, (unsigned)len);
        return ULVIW_ERR_PARAM;
    }
    auto *request = reinterpret_cast<ulviw_virtchnl_op_buf *>(msg);
    // A malformed request is refused before it can reach a record or the
    // memory cache.
    const ulviw_status checked = ulviw_vchnl_check_request(msg, len);
    if (checked) {
        ulviw_debug(dev, ULVIW_DEBUG_INIT, "%s: malformed request, op 0x%x, %u bytes\n", __func__,
                    (unsigned)request->iw_op_code, (unsigned)len);
        vchnl_pf_send_error_resp(dev, vf_id, request, (u16)checked);
        return ULVIW_SUCCESS;
    }
    if (request->iw_op_code == ULVIW_VCHNL_OP_GET_VER) {
        vchnl_pf_send_get_ver_resp(dev, vf_id, request);
        return ULVIW_SUCCESS;
    }
    ulviw_vfdev *vf_dev = nullptr;
    u32 free_slot = ULVIW_MAX_VF_PER_PF;
    for (u32 i = 0; i < ULVIW_MAX_VF_PER_PF; i++) {
        auto *slot = static_cast<ulviw_vfdev *>(dev->vf_dev[i]);
        if (!slot) {
            if (free_slot == ULVIW_MAX_VF_PER_PF)
                free_slot = i;
            continue;
        }
        if (slot->vf_id == vf_id) {
            vf_dev = slot;
            break;
        }
    }
    if (vf_dev) {
        if (vf_dev->msg_count) {
            ulviw_debug(dev, ULVIW_DEBUG_INIT, "VF%u already has a channel message in progress.\n", (unsigned)vf_id);
            return ULVIW_SUCCESS;
        }
        vf_dev->msg_count = 1;
    }
    switch (request->iw_op_code) {
    case ULVIW_VCHNL_OP_GET_HMC_FCN:
        if (vf_dev) {
            vchnl_pf_send_get_hmc_fcn_resp(dev, vf_id, request, vf_dev->pmf_index);
            vf_dev->msg_count = 0;
        } else if (free_slot < ULVIW_MAX_VF_PER_PF) {
            return NewVf(dev, vf_id, free_slot, request, len);
        } else {
            vchnl_pf_send_error_resp(dev, vf_id, request, (u16)ULVIW_ERR_NO_MEMORY);
        }
        break;
    case ULVIW_VCHNL_OP_ADD_HMC_OBJ_RANGE:
    case ULVIW_VCHNL_OP_DEL_HMC_OBJ_RANGE:
        if (vf_dev) {
            memcpy(vf_dev->vf_msg_buffer, msg, len);
            // The worker hook copies what it keeps of the work record.
            ulviw_virtchnl_work_info work = {};
            work.callback_fcn = request->iw_op_code == ULVIW_VCHNL_OP_ADD_HMC_OBJ_RANGE ? pf_add_hmc_obj_callback
                                                                                      : pf_del_hmc_obj_callback;
            work.worker_vf_dev = vf_dev;
            ulviw_cqp_spawn_worker(dev, &work, vf_dev->iw_vf_idx);
        }
        break;
    case ULVIW_VCHNL_OP_GET_STATS:
        if (vf_dev) {
            SendStats(dev, vf_dev, request);
            vf_dev->msg_count = 0;
        }
        break;
    default:
        ulviw_debug(dev, ULVIW_DEBUG_INIT, "%s: ulviw_vchnl_recv_pf: Invalid OpCode 0x%x\n", __func__,
                    (unsigned)request->iw_op_code);
        vchnl_pf_send_error_resp(dev, vf_id, request, (u16)ULVIW_ERR_VCHNL_INVALID_OPCODE);
        if (vf_dev)
            vf_dev->msg_count = 0;
        break;
    }
    return ULVIW_SUCCESS;
}

void ulviw_vchnl_free_vf_devs(ulviw_sc_dev *dev)
{
    if (!dev)
        return;
    for (auto &slot : dev->vf_dev) {
        if (slot)
            FreeVfDev(dev, static_cast<ulviw_vfdev *>(slot));
        slot = nullptr;
    }
}
