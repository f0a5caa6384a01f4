// The access layer's admin-queue and control-queue slots: queue numbers
// mapped onto the shared code's queue types and records, one enabled flag
// per queue, liveness checks before a send, status translation and event
// copies out of the receive rings.
#include <string.h>

#include "ozuk_adapter.h"
#include "ozuk_common.h"
#include "zel_debug.h"

namespace {

using namespace zel::ozuk;

constexpr u32 kQueues = 0x200;
constexpr u32 kAdminSendLength = 0x80200;
constexpr u32 kAdminReceiveLength = 0x80280;
constexpr u32 kToolsSendLength = 0x80240;
constexpr u32 kWindowEnable = 0x82044;
constexpr u32 kEventBuffer = 4096;
constexpr u32 kDescriptorSize = 32;
constexpr STATUS_CODE kAqInitFailed = 0xC86A0A00u;
constexpr STATUS_CODE kAqRunning = 0xC86A0A01u;
constexpr STATUS_CODE kOzukIQueuesAqFailed = 0xC86A0A02u;
constexpr STATUS_CODE kAqSendFailed = 0xC86A0A03u;
constexpr STATUS_CODE kAqTimeout = 0xC86A0A04u;
constexpr STATUS_CODE kAqApi = 0xC86A0A05u;
constexpr STATUS_CODE kCqNotInitialized = 0xC86A0AB0u;
constexpr STATUS_CODE kNoReceive = 0xC86A2023u;

// Shared-code queue type of an access-layer queue number (0: none).
u32 TypeOf(u32 queue)
{
    static const u32 kTypes[] = {0, 1, 2, 4, 5, 6, 7, 8, 9};
    return queue < sizeof(kTypes) / sizeof(kTypes[0]) ? kTypes[queue] : 0;
}

// Index of a queue number's enabled flag: numbers 1 and 3 share the admin flag.
u32 FlagOf(u32 queue)
{
    return queue == 3 ? 1 : queue;
}

STATUS_CODE SendResult(const hw_100g *hw, s32 status, const ozuk_aq_desc *desc)
{
    (void)hw;
    switch (status) {
    case OZUK_SUCCESS:
        return ZEL_SUCCESS;
    case OZUK_ERR_AQ_TIMEOUT:
        ZelMaskedDebugPrint(kQueues, "ERROR: Send Admin Queue timeout\n");
        return kAqTimeout;
    case OZUK_ERR_AQ_ERROR:
        ZelMaskedDebugPrint(kQueues, "ERROR: Admin Queue command failed (AQ retval: 0x%X)\n", desc->retval);
        return kOzukIQueuesAqFailed;
    default:
        ZelMaskedDebugPrint(kQueues, "ERROR: Send Admin Queue command failed (HW error 0x%X)\n", (u32)status);
        return kAqSendFailed;
    }
}

STATUS_CODE ReceiveResult(s32 status)
{
    if (status == OZUK_SUCCESS)
        return ZEL_SUCCESS;
    return status == OZUK_ERR_AQ_NO_WORK ? kNoReceive : kOzukIQueuesAqFailed;
}

STATUS_CODE InitStatus(s32 status)
{
    return status == OZUK_ERR_FW_API_VER ? kAqApi : kAqInitFailed;
}

// Drains one event of a record into the caller's descriptor and buffer.
STATUS_CODE Receive(hw_100g *hw, ozuk_cq_record *cq, void *descriptor, u8 *buffer, u32 buffer_size, s32 *pending)
{
    u8 *events = static_cast<u8 *>(ozuk_calloc(hw, kEventBuffer, 1));
    if (!events)
        return ZEL_RESOURCE_ALLOCATION_FAILED;
    ozuk_received_event event = {};
    event.buf_len = kEventBuffer;
    event.copy_buf = events;
    u16 waiting = 0;
    const s32 status = ozuk_clean_rq_elem(hw, cq, &event, &waiting);
    memcpy(descriptor, &event.desc, kDescriptorSize);
    if (buffer && buffer_size)
        memcpy(buffer, events, buffer_size < kEventBuffer ? buffer_size : kEventBuffer);
    if (pending)
        *pending = waiting;
    ozuk_free(hw, events);
    return ReceiveResult(status);
}

bool NoQueues(const ADAPTER_STRUCTURE *adapter)
{
    return !(adapter->InitFlags & OZUK_FLAG_QUEUES);
}

// An entry count the ring's length field cannot hold: a ring set up with
// it would announce another length to the firmware and never complete a
// command (and one past 16 bits would be cut to another count).
bool EntriesOutOfRange(u32 entries)
{
    if (entries != 0 && entries <= OZUK_MAX_QUEUE_ENTRIES)
        return false;
    ZelMaskedDebugPrint(kQueues, "ERROR: %u entries do not fit a control-queue ring\n", entries);
    return true;
}

} // namespace

STATUS_CODE _ZelOzukInitializeAdminQ(ADAPTER_HANDLE handle, u32 entries)
{
    ZelMaskedDebugPrint(0x10000, "Entering %s\n", __func__);
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    OZUK_PRIVATE *block = PrivateOf(adapter);
    if (!block)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (block->QueueEnabled[1]) {
        ZelMaskedDebugPrint(kQueues, "ERROR: Failed to initialize AQ - AQ is already running\n");
        return kAqRunning;
    }
    if (NoQueues(adapter)) {
        ZelMaskedDebugPrint(kQueues, "ERROR: Failed to initialize AQ - adapter is in ZERO init or Driver Less mode\n");
        return kAqInitFailed;
    }
    if (EntriesOutOfRange(entries))
        return ZEL_INVALID_PARAMETER;
    hw_100g *hw = &block->Hw;
    ozuk_cq_record *cq = &hw->cq[OZUK_CQ_ADMIN];
    cq->rq_slots = cq->sq_slots = (u16)entries;
    const s32 status = ozuk_init_ctrlq(hw, 1);
    if (status != OZUK_SUCCESS) {
        ozuk_wr32(hw, kAdminSendLength, 0);
        ozuk_wr32(hw, kAdminReceiveLength, 0);
        ZelMaskedDebugPrint(kQueues, "ERROR: Failed to initialize Admin Queue (HW status: 0x%x)\n", (u32)status);
        return InitStatus(status);
    }
    ZelMaskedDebugPrint(kQueues, "Admin Queue initialized successfully\n");
    block->QueueEnabled[1] = 1;
    block->ControlQueueSeen = 1;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelOzukShutdownAdminQ(ADAPTER_HANDLE handle)
{
    ZelMaskedDebugPrint(0x10000, "Entering %s\n", __func__);
    OZUK_PRIVATE *block = PrivateOf(OpenAdapter(handle));
    if (!block || !block->QueueEnabled[1])
        return ZEL_SUCCESS;
    if (block->Hw.tools_q_mode && block->Hw.revision_id != 0)
        return ZEL_SUCCESS;
    ozuk_shutdown_all_ctrlq(&block->Hw);
    block->QueueEnabled[1] = 0;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelOzukSendAdminQCmd(ADAPTER_HANDLE handle, void *descriptor, u32 descriptor_size, u8 *buffer,
                                  u32 buffer_size, s32)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    OZUK_PRIVATE *block = PrivateOf(adapter);
    if (!block)
        return ZEL_INVALID_ADAPTER_HANDLE;
    hw_100g *hw = &block->Hw;
    bool taken = false;
    bool live;
    if (hw->tools_q_mode) {
        const STATUS_CODE status = _ZelOzukAcquireToolsAq(adapter);
        if (status != ZEL_SUCCESS)
            return status;
        taken = true;
        live = (ozuk_rd32(hw, kWindowEnable) & 1) || (ozuk_rd32(hw, kToolsSendLength) & 0x80000000u);
    } else {
        live = (ozuk_rd32(hw, kAdminSendLength) & 0x80000000u) != 0;
    }
    STATUS_CODE result;
    if (!live || !block->QueueEnabled[1]) {
        // Also in tools-queue mode: nothing was sent, so nothing succeeded.
        result = ZEL_FEATURE_NOT_ENABLED;
    } else if (descriptor_size != kDescriptorSize || !descriptor) {
        result = ZEL_INVALID_PARAMETER;
    } else {
        ozuk_aq_desc *desc = static_cast<ozuk_aq_desc *>(descriptor);
        const s32 status = block->RegisterWindowToolsQueue
                               ? ozuk_aq_send_cmd(hw, desc, buffer, buffer_size, nullptr)
                               : ozuk_sq_send_cmd(hw, &hw->cq[OZUK_CQ_ADMIN], desc, buffer, buffer_size, nullptr);
        result = SendResult(hw, status, desc);
    }
    if (taken)
        _ZelOzukReleaseToolsAq(adapter);
    return result;
}

STATUS_CODE _ZelOzukClearSendAdminQ(ADAPTER_HANDLE handle)
{
    hw_100g *hw = HwOf(OpenAdapter(handle));
    if (!hw)
        return ZEL_INVALID_ADAPTER_HANDLE;
    ozuk_clean_sq(hw, &hw->cq[OZUK_CQ_ADMIN]);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelOzukReceiveAdminQCmd(ADAPTER_HANDLE handle, void *descriptor, u32 descriptor_size, u8 *buffer,
                                     u32 buffer_size, s32 *pending)
{
    OZUK_PRIVATE *block = PrivateOf(OpenAdapter(handle));
    if (!block)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (block->RegisterWindowToolsQueue || descriptor_size != kDescriptorSize || !descriptor)
        return ZEL_INVALID_PARAMETER;
    return Receive(&block->Hw, &block->Hw.cq[OZUK_CQ_ADMIN], descriptor, buffer, buffer_size, pending);
}

STATUS_CODE _ZelOzukInitializeControlQ(ADAPTER_HANDLE handle, u32 queue, u32 entries)
{
    ZelMaskedDebugPrint(0x10000, "Entering %s\n", __func__);
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    OZUK_PRIVATE *block = PrivateOf(adapter);
    if (!block)
        return ZEL_INVALID_ADAPTER_HANDLE;
    hw_100g *hw = &block->Hw;
    const u32 type = TypeOf(queue);
    if (type && block->QueueEnabled[FlagOf(queue)]) {
        ZelMaskedDebugPrint(kQueues, "ERROR: Failed to initialize ControlQ - Queue is already running\n");
        return kAqRunning;
    }
    if (NoQueues(adapter)) {
        ZelMaskedDebugPrint(kQueues,
                            "ERROR: Failed to initialize ControlQ - adapter is in ZERO init or Driver Less mode\n");
        return kAqInitFailed;
    }
    ozuk_cq_record *cq = ozuk_cq_of_type(hw, type);
    if (!cq) {
        ZelMaskedDebugPrint(kQueues, "ERROR: Invalid Control Queue selected! \n");
        return kAqInitFailed;
    }
    if (EntriesOutOfRange(entries))
        return ZEL_INVALID_PARAMETER;
    cq->rq_slots = cq->sq_slots = (u16)entries;
    const s32 status = ozuk_init_ctrlq(hw, type);
    if (status != OZUK_SUCCESS) {
        ozuk_wr32(hw, cq->sq.len, 0);
        ozuk_wr32(hw, cq->rq.len, 0);
        ZelMaskedDebugPrint(kQueues, "ERROR: Failed to initialize Control Queue (HW status: %s (%s))\n",
                            _ZelOzukGetStatusString(status),
                            _ZelOzukGetAdminQueueErrorString(hw->cq[OZUK_CQ_ADMIN].sq_last_retval));
        return InitStatus(status);
    }
    ZelMaskedDebugPrint(kQueues, "Admin Queue %d initialized successfully\n", queue);
    block->ControlQueueSeen = 1;
    block->QueueEnabled[FlagOf(queue)] = 1;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelOzukShutdownControlQ(ADAPTER_HANDLE handle, u32 queue)
{
    ZelMaskedDebugPrint(0x10000, "Entering %s\n", __func__);
    OZUK_PRIVATE *block = PrivateOf(OpenAdapter(handle));
    if (!block)
        return ZEL_INVALID_ADAPTER_HANDLE;
    const u32 type = TypeOf(queue);
    if (!type || !block->QueueEnabled[FlagOf(queue)])
        return kAqInitFailed;
    ozuk_shutdown_ctrlq(&block->Hw, ozuk_cq_of_type(&block->Hw, type)->q_kind);
    block->QueueEnabled[FlagOf(queue)] = 0;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelOzukSendControlQCmd(ADAPTER_HANDLE handle, u32 queue, void *descriptor, u32 descriptor_size,
                                    u8 *buffer, u32 buffer_size, s32)
{
    OZUK_PRIVATE *block = PrivateOf(OpenAdapter(handle));
    if (!block)
        return ZEL_INVALID_ADAPTER_HANDLE;
    hw_100g *hw = &block->Hw;
    ozuk_cq_record *cq = ozuk_cq_of_type(hw, TypeOf(queue));
    if (!cq)
        return ZEL_FEATURE_NOT_ENABLED;
    const u32 length = cq->sq.len ? ozuk_rd32(hw, cq->sq.len) : 0;
    if (descriptor_size != kDescriptorSize || !descriptor)
        return ZEL_INVALID_PARAMETER;
    if (!block->QueueEnabled[FlagOf(queue)] || !(length & cq->sq.len_ena_mask))
        return kCqNotInitialized;
    ozuk_aq_desc *desc = static_cast<ozuk_aq_desc *>(descriptor);
    return SendResult(hw, ozuk_sq_send_cmd(hw, cq, desc, buffer, buffer_size, nullptr), desc);
}

STATUS_CODE _ZelOzukClearSendControlQ(ADAPTER_HANDLE handle, u32 queue)
{
    hw_100g *hw = HwOf(OpenAdapter(handle));
    if (!hw)
        return ZEL_INVALID_ADAPTER_HANDLE;
    ozuk_cq_record *cq = ozuk_cq_of_type(hw, TypeOf(queue));
    if (!cq)
        return ZEL_INVALID_PARAMETER;
    ozuk_clean_sq(hw, cq);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelOzukReceiveControlQCmd(ADAPTER_HANDLE handle, u32 queue, void *descriptor, u32 descriptor_size,
                                       u8 *buffer, u32 buffer_size, s32 *pending)
{
    OZUK_PRIVATE *block = PrivateOf(OpenAdapter(handle));
    if (!block)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (block->RegisterWindowToolsQueue || descriptor_size != kDescriptorSize || !descriptor)
        return ZEL_INVALID_PARAMETER;
    ozuk_cq_record *cq = ozuk_cq_of_type(&block->Hw, TypeOf(queue));
    // A number without a record has nothing to receive from.
    if (!cq)
        return ZEL_INVALID_PARAMETER;
    if (!block->QueueEnabled[FlagOf(queue)])
        return kCqNotInitialized;
    return Receive(&block->Hw, cq, descriptor, buffer, buffer_size, pending);
}

u8 _ZelOzukIsControlQSupported(ADAPTER_HANDLE handle)
{
    return OpenAdapter(handle) ? 1 : 0;
}

u8 _ZelOzukIsControlQueueNumberSupported(ADAPTER_HANDLE handle, u32 queue)
{
    return OpenAdapter(handle) && (queue == 1 || queue == 5) ? 1 : 0;
}

u8 _ZelOzukIsControlQueueEnabled(ADAPTER_HANDLE handle, u32 queue)
{
    OZUK_PRIVATE *block = PrivateOf(OpenAdapter(handle));
    return block && TypeOf(queue) ? block->QueueEnabled[FlagOf(queue)] : 0;
}

ozuk_cq_record *_ZelOzukGetControlQueueInfoPtr(ADAPTER_HANDLE handle, u32 queue)
{
    hw_100g *hw = HwOf(OpenAdapter(handle));
    return hw ? ozuk_cq_of_type(hw, TypeOf(queue)) : nullptr;
}
