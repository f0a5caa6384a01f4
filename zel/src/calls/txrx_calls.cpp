// The public transmit, receive, queue and statistics calls. Each forwards to
// its slot; the layer adds the queue-range check of the named-queue calls,
// the current-queue forms, the default completion wait, queue-0 answers for
// families without queue selection, the size rules of batch loading, the
// receive-queue flush and the transmit-buffer pool lookups.
#include "call_arguments.h"
#include "zel_debug.h"
#include "zel_txrx_calls.h"

using zel::calls::Accepted;
using zel::calls::AtCallTime;
using zel::calls::kHandleLikeNull;
using zel::core::CallAnswers;
using zel::core::kBooleanQuery;
using zel::core::kCountQuery;
using zel::core::kParameterCall;
using zel::core::kStatusCall;
using zel::core::Required;

namespace {

constexpr CallAnswers<u32> kTxModeQuery{ZEL_DEFAULT_TX_MODE, ZEL_DEFAULT_TX_MODE, ZEL_DEFAULT_TX_MODE};
constexpr CallAnswers<u32> kQueueCountQuery{0, 0, 1}; // a family without queues has one
constexpr CallAnswers<void *> kBufferQuery{nullptr, nullptr, nullptr};
// Named-queue calls answer a queue out of range as they answer a bad handle.
constexpr CallAnswers<STATUS_CODE> kQueueCall = kHandleLikeNull;
constexpr CallAnswers<STATUS_CODE> kParameterQueueCall = kParameterCall;

u32 ConfirmTimeout(u32 timeout)
{
    return timeout == 0 ? ZEL_DEFAULT_CONFIRM_TIMEOUT : timeout;
}

// A transmit queue or a receive queue the family has.
zel::calls::CheckedValue<u32> TxQueue(ADAPTER_HANDLE handle, u32 queue)
{
    return Accepted(queue, queue < ZelGetTxQueueCount(handle));
}
zel::calls::CheckedValue<u32> RxQueue(ADAPTER_HANDLE handle, u32 queue)
{
    return Accepted(queue, queue < ZelGetRxQueueCount(handle));
}

// The current queues, asked for only when the call reaches its slot.
auto CurrentTxQueue(ADAPTER_HANDLE handle)
{
    return AtCallTime([handle] { return ZelGetCurrentTxQueue(handle); });
}
auto CurrentRxQueue(ADAPTER_HANDLE handle)
{
    return AtCallTime([handle] { return ZelGetCurrentRxQueue(handle); });
}

// Switching a unit on or off; after a success the unit's event callback runs.
template <u32 Slot> STATUS_CODE SetUnit(const zel::core::CallSite &site, ADAPTER_HANDLE handle, u8 enable, u32 event)
{
    const STATUS_CODE status = zel::core::Forward<Slot>(site, kStatusCall, handle, enable);
    if (status != ZEL_SUCCESS)
        return status;
    const ZEL_EVENT_CALLBACK_ENTRY &entry = zel::core::Adapter(handle)->EventCallbacks[event];
    if (entry.Callback) {
        ZelMaskedDebugPrint(ZEL_DEBUG_SDK_TRACE | ZEL_DEBUG_RESET, "Calling user-registered start event callback.\n");
        entry.Callback(entry.Context);
    }
    return ZEL_SUCCESS;
}

// Selecting a queue: a family without queue selection has queue 0 only.
template <u32 Slot> STATUS_CODE SelectQueue(const zel::core::CallSite &site, ADAPTER_HANDLE handle, u32 queue)
{
    const STATUS_CODE status = zel::core::Forward<Slot>(site, kStatusCall, handle, queue);
    return status == ZEL_NOT_IMPLEMENTED && queue == 0 ? ZEL_SUCCESS : status;
}

// A queue's record; queue 0 of a family without per-queue records is the
// current queue's.
template <u32 Slot, typename Control>
STATUS_CODE ControlForQueue(const zel::core::CallSite &site, ADAPTER_HANDLE handle, u32 queue, Control *control,
                            STATUS_CODE (*current)(ADAPTER_HANDLE, Control *))
{
    const STATUS_CODE status = zel::core::Forward<Slot>(site, kStatusCall, handle, queue, Required(control));
    return status == ZEL_NOT_IMPLEMENTED && queue == 0 ? current(handle, control) : status;
}

} // namespace

// ---- Rings and buffers ----

STATUS_CODE ZelAllocateTransmitResources(ADAPTER_HANDLE handle, u32 descriptor_count, u64 reserved)
{
    return ZEL_FORWARD(AllocateTransmitResources, kStatusCall, handle, descriptor_count, reserved);
}

STATUS_CODE ZelAllocateTxBlastResources(ADAPTER_HANDLE handle, u32 count, u32 *parameters)
{
    return ZEL_FORWARD(AllocateTxBlastResources, kHandleLikeNull, handle, count, Required(parameters));
}

STATUS_CODE ZelAllocateReceiveResources(ADAPTER_HANDLE handle, u32 descriptor_count, u64 reserved)
{
    return ZEL_FORWARD(AllocateReceiveResources, kStatusCall, handle, descriptor_count, reserved);
}

STATUS_CODE ZelFreeTransmitResources(ADAPTER_HANDLE handle)
{
    return ZEL_FORWARD(FreeTransmitResources, kStatusCall, handle);
}

STATUS_CODE ZelFreeReceiveResources(ADAPTER_HANDLE handle)
{
    return ZEL_FORWARD(FreeReceiveResources, kStatusCall, handle);
}

STATUS_CODE ZelReleaseReceiveResourcesPerQueue(ADAPTER_HANDLE handle, u32 queue)
{
    return ZEL_FORWARD(ReleaseReceiveResourcesPerQueue, kStatusCall, handle, queue);
}

STATUS_CODE ZelMoveAndSetupRxResourcesToQueue(ADAPTER_HANDLE handle, u32 source_queue, u32 target_queue)
{
    return ZEL_FORWARD(MoveAndSetupRxResourcesToQueue, kStatusCall, handle, source_queue, target_queue);
}

STATUS_CODE ZelDisableRxQueue(ADAPTER_HANDLE handle, u32 queue)
{
    return ZEL_FORWARD(DisableRxQueue, kStatusCall, handle, queue);
}

STATUS_CODE ZelGetTxResourceAllocationAmount(ADAPTER_HANDLE handle, u32 *amount)
{
    return ZEL_FORWARD(GetTxResourceAllocationAmount, kHandleLikeNull, handle, Required(amount));
}

STATUS_CODE ZelGetRxResourceAllocationAmount(ADAPTER_HANDLE handle, u32 *amount)
{
    return ZEL_FORWARD(GetRxResourceAllocationAmount, kHandleLikeNull, handle, Required(amount));
}

// The family's slot refreshes the stored size; its answer is not used.
STATUS_CODE ZelGetMaxPacketSize(ADAPTER_HANDLE handle, u32 *size)
{
    return ZEL_WITH_OPEN_ADAPTER(handle, ZEL_INVALID_ADAPTER_HANDLE, [&](ADAPTER_STRUCTURE &adapter) {
        if (!size)
            return ZEL_INVALID_ADAPTER_HANDLE;
        if (const auto refresh = zel::core::SlotOf<ZEL_SLOT_GetMaxPacketSize>(handle))
            refresh(handle);
        *size = adapter.MaxPacketSize;
        return ZEL_SUCCESS;
    });
}

// ---- Units, modes, descriptor types and resource methods ----

STATUS_CODE ZelSetTransmitUnit(ADAPTER_HANDLE handle, u8 enable)
{
    return SetUnit<ZEL_SLOT_SetTransmitUnit>(ZEL_CALL_SITE, handle, enable, ZEL_EVENT_TRANSMIT_UNIT);
}

STATUS_CODE ZelSetReceiveUnit(ADAPTER_HANDLE handle, u8 enable)
{
    return SetUnit<ZEL_SLOT_SetReceiveUnit>(ZEL_CALL_SITE, handle, enable, ZEL_EVENT_RECEIVE_UNIT);
}

u32 ZelGetTxMode(ADAPTER_HANDLE handle)
{
    return ZEL_FORWARD(GetTxMode, kTxModeQuery, handle);
}

STATUS_CODE ZelSetTxMode(ADAPTER_HANDLE handle, u32 mode)
{
    return ZEL_FORWARD(SetTxMode, kStatusCall, handle, mode);
}

// The setters below refuse an unknown handle rather than answer success.
STATUS_CODE ZelSetRxDescriptorType(ADAPTER_HANDLE handle, u32 type)
{
    return ZEL_FORWARD(SetRxDescriptorType, kStatusCall, handle, type);
}

STATUS_CODE ZelSetTxDescriptorType(ADAPTER_HANDLE handle, u32 type)
{
    return ZEL_FORWARD(SetTxDescriptorType, kStatusCall, handle, type);
}

u32 ZelGetRxDescriptorType(ADAPTER_HANDLE handle)
{
    return ZEL_FORWARD(GetRxDescriptorType, kCountQuery, handle);
}

u32 ZelGetTxDescriptorType(ADAPTER_HANDLE handle)
{
    return ZEL_FORWARD(GetTxDescriptorType, kCountQuery, handle);
}

STATUS_CODE ZelSetResourceCalculationMethod(ADAPTER_HANDLE handle, u32 method, u8 transmit)
{
    return ZEL_FORWARD(SetResourceCalculationMethod, kStatusCall, handle, method, transmit);
}

u32 ZelGetSupportedResourceMethods(ADAPTER_HANDLE handle, u8 transmit)
{
    return ZEL_FORWARD(GetSupportedResourceMethods, kCountQuery, handle, transmit);
}

u32 ZelGetCurrentResourceMethod(ADAPTER_HANDLE handle, u8 transmit)
{
    return ZEL_WITH_OPEN_ADAPTER(handle, 0u, [transmit](ADAPTER_STRUCTURE &adapter) {
        return transmit == 1 ? adapter.TxResourceMethod : adapter.RxResourceMethod;
    });
}

// ---- Queues ----

STATUS_CODE ZelSetCurrentTxQueue(ADAPTER_HANDLE handle, u32 queue)
{
    return SelectQueue<ZEL_SLOT_SetCurrentTxQueue>(ZEL_CALL_SITE, handle, queue);
}

STATUS_CODE ZelSetCurrentRxQueue(ADAPTER_HANDLE handle, u32 queue)
{
    return SelectQueue<ZEL_SLOT_SetCurrentRxQueue>(ZEL_CALL_SITE, handle, queue);
}

u32 ZelGetCurrentTxQueue(ADAPTER_HANDLE handle)
{
    return ZEL_FORWARD(GetCurrentTxQueue, kCountQuery, handle);
}

u32 ZelGetCurrentRxQueue(ADAPTER_HANDLE handle)
{
    return ZEL_FORWARD(GetCurrentRxQueue, kCountQuery, handle);
}

u32 ZelGetTxQueueCount(ADAPTER_HANDLE handle)
{
    return ZEL_FORWARD(GetTxQueueCount, kQueueCountQuery, handle);
}

u32 ZelGetRxQueueCount(ADAPTER_HANDLE handle)
{
    return ZEL_FORWARD(GetRxQueueCount, kQueueCountQuery, handle);
}

u32 ZelGetFilterCount(ADAPTER_HANDLE handle, u32 filter_kind)
{
    return ZEL_FORWARD(GetFilterCount, kCountQuery, handle, filter_kind);
}

u8 ZelIsQueueEnabled(ADAPTER_HANDLE handle, u32 queue, u8 transmit)
{
    return ZEL_FORWARD(IsQueueEnabled, kBooleanQuery, handle, queue, transmit);
}

STATUS_CODE ZelEnableTxRoundRobinQueue(ADAPTER_HANDLE handle)
{
    return ZEL_FORWARD(EnableTxRoundRobinQueue, kStatusCall, handle);
}

// Receives and drops what the queue holds, at most as many packets as it
// held at the start.
STATUS_CODE ZelFlushRxQueue(ADAPTER_HANDLE handle, u32 queue)
{
    u32 filled = 0;
    STATUS_CODE status = ZelGetReceiveResourceCountOnQueue(handle, queue, &filled);
    if (status != ZEL_SUCCESS)
        return status;
    for (u32 round = 0; round < filled; round++) {
        u32 now = 0;
        status = ZelGetReceiveResourceCountOnQueue(handle, queue, &now);
        if (status != ZEL_SUCCESS)
            return status;
        if (now == 0)
            return ZEL_SUCCESS;
        status = ZelReceiveDataOnQueue(handle, queue, nullptr, nullptr, nullptr);
        if (status != ZEL_SUCCESS)
            return status;
    }
    return status;
}

STATUS_CODE ZelGetMultipleReceiveQueueConfig(void)
{
    return ZEL_SUCCESS;
}

STATUS_CODE ZelConfigureMultipleReceiveQueues(void)
{
    return ZEL_SUCCESS;
}

// ---- Queue records and buffers ----

STATUS_CODE ZelGetTxControlStructure(ADAPTER_HANDLE handle, TX_QUEUE_CONTROL *control)
{
    return ZEL_FORWARD(GetTxControlStructure, kStatusCall, handle, Required(control));
}

STATUS_CODE ZelGetRxControlStructure(ADAPTER_HANDLE handle, RX_QUEUE_CONTROL *control)
{
    return ZEL_FORWARD(GetRxControlStructure, kStatusCall, handle, Required(control));
}

STATUS_CODE ZelGetTxControlStructureForQueue(ADAPTER_HANDLE handle, u32 queue, TX_QUEUE_CONTROL *control)
{
    return ControlForQueue<ZEL_SLOT_GetTxControlStructureForQueue>(ZEL_CALL_SITE, handle, queue, control,
                                                                   ZelGetTxControlStructure);
}

STATUS_CODE ZelGetRxControlStructureForQueue(ADAPTER_HANDLE handle, u32 queue, RX_QUEUE_CONTROL *control)
{
    return ControlForQueue<ZEL_SLOT_GetRxControlStructureForQueue>(ZEL_CALL_SITE, handle, queue, control,
                                                                   ZelGetRxControlStructure);
}

void *ZelGetCurrentTxHwBuffer(ADAPTER_HANDLE handle, u32 index)
{
    return ZEL_FORWARD(GetCurrentTxHwBuffer, kBufferQuery, handle, index);
}

void *ZelGetCurrentRxHwBuffer(ADAPTER_HANDLE handle, u32 index)
{
    return ZEL_FORWARD(GetCurrentRxHwBuffer, kBufferQuery, handle, index);
}

STATUS_CODE ZelGiveCurrentRxResourceBackToHw(ADAPTER_HANDLE handle, u32 queue)
{
    return ZEL_FORWARD(GiveCurrentRxResourceBackToHw, kParameterCall, handle, queue);
}

void *ZelGetTxBuffer(ADAPTER_HANDLE handle, u32 index)
{
    return ZEL_WITH_OPEN_ADAPTER(handle, (void *)nullptr, [index](ADAPTER_STRUCTURE &adapter) -> void * {
        const ZEL_TX_BUFFER_POOL &pool = adapter.TxBufferPool;
        if (!pool.Entries || index >= pool.Count)
            return nullptr;
        return static_cast<ZEL_TX_BUFFER_ENTRY *>(pool.Entries) + index;
    });
}

void *ZelGetGenericTxControlPointer(ADAPTER_HANDLE handle)
{
    return ZEL_WITH_OPEN_ADAPTER(handle, (void *)nullptr,
                                 [](ADAPTER_STRUCTURE &adapter) -> void * { return &adapter.TxBufferPool; });
}

// ---- Transmitting on a named queue ----

STATUS_CODE ZelTransmitDataOnQueue(ADAPTER_HANDLE handle, u32 queue, void *packet, u32 size, void *flags)
{
    return ZEL_FORWARD(TransmitDataOnQueue, kQueueCall, handle, TxQueue(handle, queue), packet, size, flags);
}

STATUS_CODE ZelTransmitDataOnQueueAndConfirm(ADAPTER_HANDLE handle, u32 queue, void *packet, u32 size, u32 timeout,
                                             void *flags)
{
    return ZEL_FORWARD(TransmitDataOnQueueAndConfirm, kQueueCall, handle, TxQueue(handle, queue), packet, size,
                       ConfirmTimeout(timeout), flags);
}

STATUS_CODE ZelTransmitDataAndDescOnQueueAndConfirm(ADAPTER_HANDLE handle, u32 queue, void *packet, u32 size,
                                                    u32 timeout, void *flags, void *descriptor)
{
    return ZEL_FORWARD(TransmitDataAndDescOnQueueAndConfirm, kQueueCall, handle, TxQueue(handle, queue), packet,
                       size, ConfirmTimeout(timeout), flags, descriptor);
}

STATUS_CODE ZelTransmitDescriptorOnQueue(ADAPTER_HANDLE handle, u32 queue, void *descriptor)
{
    return ZEL_FORWARD(TransmitDescriptorOnQueue, kQueueCall, handle, TxQueue(handle, queue), descriptor);
}

STATUS_CODE ZelTransmitDataAndDescriptorOnQueue(ADAPTER_HANDLE handle, u32 queue, void *packet, u32 size,
                                                void *flags, void *descriptor)
{
    return ZEL_FORWARD(TransmitDataAndDescriptorOnQueue, kQueueCall, handle, TxQueue(handle, queue), packet, size,
                       flags, descriptor);
}

STATUS_CODE ZelGetTransmitResourceCountOnQueue(ADAPTER_HANDLE handle, u32 queue, u32 *free_count)
{
    return ZEL_FORWARD(GetTransmitResourceCountOnQueue, kQueueCall, handle, TxQueue(handle, queue), free_count);
}

// A batch of equal packets: whole packets only, none larger than the
// adapter's maximum packet size.
STATUS_CODE ZelLoadPackets(ADAPTER_HANDLE handle, u32 queue, void *packets, u32 total_size, u32 packet_size,
                           u32 *count)
{
    if (!_ZelIsHandleValid(handle) || queue >= ZelGetTxQueueCount(handle))
        return ZEL_INVALID_PARAMETER;
    u32 max_packet_size = 0;
    ZelGetMaxPacketSize(handle, &max_packet_size);
    if (!packets || !count || total_size == 0 || packet_size == 0 || total_size < packet_size ||
        packet_size > max_packet_size || total_size % packet_size != 0)
        return ZEL_INVALID_PARAMETER;
    return ZEL_FORWARD(LoadPackets, kParameterCall, handle, queue, packets, total_size, packet_size, count);
}

STATUS_CODE ZelTransmitPackets(ADAPTER_HANDLE handle, u32 queue, void *packets, u32 count, s32 value, u32 *sent)
{
    return ZEL_FORWARD(TransmitPackets, kParameterQueueCall, handle, TxQueue(handle, queue), packets, count, value,
                       Required(sent));
}

// ---- Transmitting on the current queue ----

STATUS_CODE ZelTransmitData(ADAPTER_HANDLE handle, void *packet, u32 size, void *flags)
{
    return ZEL_FORWARD(TransmitDataOnQueue, kStatusCall, handle, CurrentTxQueue(handle), packet, size, flags);
}

STATUS_CODE ZelTransmitDataAndConfirm(ADAPTER_HANDLE handle, void *packet, u32 size, u32 timeout, void *flags)
{
    return ZEL_FORWARD(TransmitDataOnQueueAndConfirm, kStatusCall, handle, CurrentTxQueue(handle), packet, size,
                       ConfirmTimeout(timeout), flags);
}

STATUS_CODE ZelTransmitDescriptor(ADAPTER_HANDLE handle, void *descriptor)
{
    return ZEL_FORWARD(TransmitDescriptorOnQueue, kStatusCall, handle, CurrentTxQueue(handle), descriptor);
}

STATUS_CODE ZelTransmitDataAndDescriptor(ADAPTER_HANDLE handle, void *packet, u32 size, void *flags,
                                         void *descriptor)
{
    return ZEL_FORWARD(TransmitDataAndDescriptorOnQueue, kStatusCall, handle, CurrentTxQueue(handle), packet, size,
                       flags, descriptor);
}

STATUS_CODE ZelGetTransmitResourceCount(ADAPTER_HANDLE handle, u32 *free_count)
{
    return ZEL_FORWARD(GetTransmitResourceCountOnQueue, kStatusCall, handle, CurrentTxQueue(handle), free_count);
}

// ---- Blast transmit ----

STATUS_CODE ZelLoadBlastPacket(ADAPTER_HANDLE handle, void *packet, u32 size)
{
    return ZEL_FORWARD(LoadBlastPacket, kParameterCall, handle, packet, size);
}

STATUS_CODE ZelBlastTransmitPackets(ADAPTER_HANDLE handle, u32 count, s32 *result)
{
    return ZEL_FORWARD(BlastTransmitPackets, kParameterCall, handle, count, result);
}

// ---- Receiving ----

STATUS_CODE ZelReceiveDataOnQueue(ADAPTER_HANDLE handle, u32 queue, void *buffer, u32 *size, s32 *status)
{
    return ZEL_FORWARD(ReceiveDataOnQueue, kQueueCall, handle, RxQueue(handle, queue), buffer, size, status);
}

STATUS_CODE ZelReceiveDataAndDescriptorOnQueue(ADAPTER_HANDLE handle, u32 queue, void *buffer, u32 *size,
                                               s32 *status, void *descriptor)
{
    return ZEL_FORWARD(ReceiveDataAndDescriptorOnQueue, kQueueCall, handle, RxQueue(handle, queue), buffer, size,
                       status, descriptor);
}

STATUS_CODE ZelGetReceiveResourceCountOnQueue(ADAPTER_HANDLE handle, u32 queue, u32 *filled_count)
{
    return ZEL_FORWARD(GetReceiveResourceCountOnQueue, kParameterQueueCall, handle, RxQueue(handle, queue),
                       Required(filled_count));
}

STATUS_CODE ZelReceiveData(ADAPTER_HANDLE handle, void *buffer, u32 *size, s32 *status)
{
    return ZEL_FORWARD(ReceiveDataOnQueue, kStatusCall, handle, CurrentRxQueue(handle), buffer, size, status);
}

STATUS_CODE ZelReceiveDataAndDescriptor(ADAPTER_HANDLE handle, void *buffer, u32 *size, s32 *status,
                                        void *descriptor)
{
    return ZEL_FORWARD(ReceiveDataAndDescriptorOnQueue, kStatusCall, handle, CurrentRxQueue(handle), buffer, size,
                       status, descriptor);
}

STATUS_CODE ZelGetReceiveResourceCount(ADAPTER_HANDLE handle, u32 *filled_count)
{
    return ZEL_FORWARD(GetReceiveResourceCountOnQueue, kParameterCall, handle, CurrentRxQueue(handle),
                       Required(filled_count));
}

// ---- Statistics ----

STATUS_CODE ZelGetAdapterStatistics(ADAPTER_HANDLE handle, void *statistics, u32 size)
{
    return ZEL_FORWARD(GetAdapterStatistics, kStatusCall, handle, Required(statistics), size);
}

STATUS_CODE ZelClearAdapterStatistics(ADAPTER_HANDLE handle)
{
    return ZEL_FORWARD(ClearAdapterStatistics, kStatusCall, handle);
}

STATUS_CODE ZelUpdateTxRxStatistics(ADAPTER_HANDLE handle, u8 transmit, u8 receive)
{
    return ZEL_FORWARD(UpdateTxRxStatistics, kStatusCall, handle, transmit, receive);
}

u32 ZelGetHwStatFailures(ADAPTER_HANDLE handle)
{
    return ZEL_FORWARD(GetHwStatFailures, kCountQuery, handle);
}
