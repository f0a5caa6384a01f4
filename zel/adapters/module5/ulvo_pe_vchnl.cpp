// The iWARP virtual channel over the PF-VF admin-queue messages: the send
// handlers of both ends, the transport hooks (the VF's wait, the PF's
// deferred work and its function-table command) and the PF's service of
// its admin receive queue.
#include "ulvo_pe_vchnl.h"

#include <deque>

#include "ulviw_commands.h"
#include "ulviw_ctrl.h"
#include "ulviw_vchnl.h"
#include "ulvo_adapter.h"
#include "ulvo_adminq.h"
#include "ulvo_dcb.h"
#include "ulvo_pe_internal.h"

using namespace ulvo_pe;

namespace {

constexpr u16 kVfToPf = ULVO_AQC_SEND_MSG_TO_PF, kPfToVf = 0x0802;
constexpr u32 kWaitMs = 1;

struct Connection {
    ulviw_sc_dev *vf_dev = nullptr;
    VF_HANDLE vf = nullptr;
    ADAPTER_HANDLE pf = nullptr;
};
Connection g_connections[ULVO_PE_VCHNL_MAX_VFS];

// Work the PF's channel handler hands on, run once the handler returned: a
// completion that fails frees the VF's record, which the handler still uses
// while it runs.
struct Deferred {
    ulviw_sc_dev *dev;
    bool command;
    ulviw_virtchnl_work_info work;
    ulviw_hmc_fcn_info fcn;
};
std::deque<Deferred> g_deferred;

Connection *ByVfDevice(const ulviw_sc_dev *dev)
{
    for (Connection &connection : g_connections)
        if (dev && connection.vf_dev == dev)
            return &connection;
    return nullptr;
}

// The handle of a PF device with at least one connected VF, or null.
ADAPTER_HANDLE PfOf(const ulviw_sc_dev *dev)
{
    for (const Connection &connection : g_connections)
        if (dev && connection.vf_dev && Device(connection.pf) == dev)
            return connection.pf;
    return nullptr;
}

bool ServedPf(const ulviw_sc_dev *dev)
{
    return PfOf(dev) != nullptr;
}

ulviw_status VfSend(ulviw_sc_dev *dev, u32, u8 *msg, u16 len)
{
    const Connection *connection = ByVfDevice(dev);
    if (!connection)
        return ULVIW_ERR_BAD_PTR;
    const STATUS_CODE status = _ZelUlvoVfSendMessageToPf(connection->vf, msg, len);
    return status == ZEL_SUCCESS ? ULVIW_SUCCESS : status == ULVO_STATUS_VF_NO_ADMINQ ? ULVIW_ERR_NOT_READY
                                                                                       : ULVIW_ERR_PARAM;
}

ulviw_status PfSend(ulviw_sc_dev *dev, u32 vf_id, u8 *msg, u16 len)
{
    ULVO_ADAPTER_INTERFACE *pf = _ZelUlvoInterfaceFromHandle(PfOf(dev));
    if (!pf)
        return ULVIW_ERR_BAD_PTR;
    const s32 sent = ulvo_aq_send_msg_to_vf(&pf->hw, (u16)vf_id, ULVO_VF_MESSAGE, 0, msg, len, nullptr);
    return sent == ULVO_SUCCESS ? ULVIW_SUCCESS : ULVIW_ERR_PARAM;
}

// SD updates of a VF's memory cache: the running engine's CQP takes them
// like any command, awaited on its completion queue (the engine's own SD
// handler while the CCQ runs issues nothing).
ulviw_status UpdateSdsOnCcq(ulviw_sc_dev *dev, ulviw_update_sds_info *info)
{
    ulviw_status status = ulviw_update_pe_sds(dev, info, 0);
    if (!status)
        status = ulviw_sc_poll_for_cqp_op_done(dev->cqp, ULVIW_CQP_OP_UPDATE_PE_SDS, nullptr);
    return status;
}

void RunDeferred()
{
    while (!g_deferred.empty()) {
        Deferred item = g_deferred.front();
        g_deferred.pop_front();
        if (!item.command) {
            // An add or delete programs the VF's SDs while it runs.
            ulviw_sc_cqp *cqp = item.dev->cqp;
            auto *sds = cqp ? cqp->process_cqp_sds : nullptr;
            if (cqp)
                cqp->process_cqp_sds = UpdateSdsOnCcq;
            item.work.callback_fcn(item.work.worker_vf_dev);
            if (cqp)
                cqp->process_cqp_sds = sds;
            continue;
        }
        ulviw_ccq_cqe_info cqe = {};
        ulviw_status status = ulviw_sc_manage_hmc_pm_func_table(item.dev->cqp, 0, (u8)item.fcn.vf_id,
                                                                item.fcn.free_fcn, true);
        if (!status)
            status = ulviw_sc_poll_for_cqp_op_done(item.dev->cqp, ULVIW_CQP_OP_MANAGE_HMC_PM_FUNC_TABLE, &cqe);
        if (status && !cqe.error) {
            // Not sent, or no completion: the VF hears of it as of a failed one.
            cqe.error = true;
            cqe.maj_err_code = (u16)status;
        }
        item.fcn.callback_fcn(item.dev, item.fcn.cqp_callback_param, &cqe);
    }
}

void SpawnWorker(ulviw_sc_dev *dev, ulviw_virtchnl_work_info *work, u32)
{
    if (ServedPf(dev) && work && work->callback_fcn)
        g_deferred.push_back({dev, false, *work, {}});
}

ulviw_status ManageHmcFunction(ulviw_sc_dev *dev, ulviw_hmc_fcn_info *info)
{
    if (!ServedPf(dev) || !info || !info->callback_fcn)
        return ULVIW_SUCCESS;
    if (!dev->cqp)
        return ULVIW_ERR_BAD_PTR;
    g_deferred.push_back({dev, true, {}, *info});
    return ULVIW_SUCCESS;
}

// The next message on an admin receive queue of the given opcode carrying
// the channel's cookie; false when the queue holds none.
bool NextMessage(hw_40g *hw, u16 opcode, u8 *buffer, u16 room, u16 *length, u32 *from)
{
    for (;;) {
        ulvo_arq_event_info event = {};
        event.buf_len = room;
        event.msg_buf = buffer;
        u16 pending = 0;
        if (ulvo_clean_arq_element(hw, &event, &pending) != ULVO_SUCCESS)
            return false;
        if (event.desc.opcode != opcode || event.desc.cookie_high != ULVO_VF_MESSAGE)
            continue; // not a channel message: the event has no other taker here
        *length = event.msg_len;
        *from = event.desc.retval;
        return true;
    }
}

ulviw_status WaitForAnswer(ulviw_sc_dev *dev)
{
    const Connection *connection = ByVfDevice(dev);
    if (!connection)
        return ULVIW_SUCCESS;
    auto *record = static_cast<ULVO_VF_HANDLE *>(connection->vf);
    u8 answer[ULVIW_VCHNL_MAX_MSG_SIZE];
    for (u32 poll = 0; poll < ULVO_PE_VCHNL_WAIT_POLLS; poll++) {
        _ZelUlvoPeServeVfChannel(connection->pf);
        u16 length = 0;
        u32 from = 0;
        if (NextMessage(&record->hw->hw, kPfToVf, answer, sizeof(answer), &length, &from)) {
            // Only the answer to the waiting request ends the wait; one that
            // names no waiting request is dropped.
            if (dev->vchnl_recv(dev, 0, answer, length) == ULVIW_SUCCESS)
                return ULVIW_SUCCESS;
            continue;
        }
        ZelDelayMilliseconds(kWaitMs);
    }
    ZelMaskedDebugPrint(kFailure, "VF%u: no answer on the iWARP virtual channel\n",
                        (unsigned)record->hw->vf_index);
    return ULVIW_ERR_TIMEOUT;
}

const ulviw_vchnl_transport_hooks kHooks = {WaitForAnswer, SpawnWorker, ManageHmcFunction};

bool AnyConnection()
{
    for (const Connection &connection : g_connections)
        if (connection.vf_dev)
            return true;
    return false;
}

} // namespace

STATUS_CODE _ZelUlvoPeConnectVf(VF_HANDLE vf, ulviw_sc_dev *vf_dev, ulviw_hw *vf_hw, ulviw_status *shared_status)
{
    ZelMaskedDebugPrint(kEntry, "Entering %s\n", __func__);
    auto *record = static_cast<ULVO_VF_HANDLE *>(vf);
    if (!record || !record->hw || !record->pf || !vf_dev || !vf_hw || ByVfDevice(vf_dev))
        return ULVO_PE_INVALID_HANDLE;
    STATUS_CODE status;
    ulviw_sc_dev *pf_dev = Engine(record->pf, &status);
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(record->pf);
    if (!pf_dev || !pf_dev->ccq || !adapter)
        return ULVO_PE_INVALID_HANDLE;
    if (!record->hw->aq_initialized)
        return ULVO_PE_NOT_ENABLED;
    Connection *slot = nullptr;
    for (Connection &connection : g_connections)
        if (!connection.vf_dev) {
            slot = &connection;
            break;
        }
    if (!slot)
        return ULVO_PE_NO_SPACE;
    *slot = {vf_dev, vf, record->pf};
    if (!pf_dev->vchnl_send)
        pf_dev->vchnl_send = PfSend;
    ulviw_vchnl_set_transport_hooks(&kHooks);

    vf_hw->back = record->pf;
    ulviw_device_init_info info = {};
    info.hw = vf_hw;
    info.bar0 = static_cast<u8 *>(adapter->RegisterBase);
    info.vchnl_send = VfSend;
    info.is_pf = false;
    const ulviw_status set_up = ulviw_device_init(vf_dev, &info);
    if (shared_status)
        *shared_status = set_up;
    if (set_up) {
        _ZelUlvoPeDisconnectVf(vf_dev);
        return Failed("device_init of the VF", set_up);
    }
    return ZEL_SUCCESS;
}

void _ZelUlvoPeDisconnectVf(ulviw_sc_dev *vf_dev)
{
    Connection *connection = ByVfDevice(vf_dev);
    if (!connection)
        return;
    ulviw_sc_dev *pf_dev = Device(connection->pf);
    *connection = {};
    if (pf_dev && !ServedPf(pf_dev) && pf_dev->vchnl_send == PfSend)
        pf_dev->vchnl_send = nullptr;
    if (!AnyConnection()) {
        g_deferred.clear();
        ulviw_vchnl_set_transport_hooks(nullptr);
    }
}

void _ZelUlvoPeDisconnectPf(ADAPTER_HANDLE pf)
{
    ulviw_sc_dev *pf_dev = Device(pf);
    for (Connection &connection : g_connections)
        if (pf && connection.vf_dev && connection.pf == pf)
            _ZelUlvoPeDisconnectVf(connection.vf_dev);
    std::erase_if(g_deferred, [pf_dev](const Deferred &item) { return item.dev == pf_dev; });
}

u32 _ZelUlvoPeServeVfChannel(ADAPTER_HANDLE pf)
{
    ULVO_ADAPTER_INTERFACE *interface = _ZelUlvoInterfaceFromHandle(pf);
    ulviw_sc_dev *dev = Device(pf);
    if (!interface || !dev || !dev->vchnl_recv)
        return 0;
    u32 handled = 0;
    u8 message[ULVIW_VCHNL_MAX_MSG_SIZE];
    u16 length = 0;
    u32 vf_id = 0;
    while (NextMessage(&interface->hw, kVfToPf, message, sizeof(message), &length, &vf_id)) {
        dev->vchnl_recv(dev, vf_id, message, length);
        handled++;
        RunDeferred();
    }
    RunDeferred();
    return handled;
}
