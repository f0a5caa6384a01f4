// The iWARP cluster transmit and receive: the transmit-buffer pool and the
// per-send buffer slots, the receive buffers and the receive WQEs posted at
// start, single sends confirmed through the send completion, packet runs
// loaded on one pool buffer and posted one doorbell each, receives from the
// NIC CQ, the unit switches and the statistics refresh.
#include <string.h>

#include "mapped_register.h"
#include "vanq_queues.h"
#include "zel_debug.h"
#include "zel_generic.h"
#include "zel_os.h"
#include "zel_txrx_calls.h"

using namespace zel::vanq;

namespace {

constexpr u32 kMemory = ZEL_DEBUG_MEMORY;
constexpr u32 kTraffic = ZEL_DEBUG_TXRX_LOOP;
constexpr u32 kDefault = 0xFFFFFFFFu;
constexpr u32 kSignalled = 0x80000000u; // send WQE bytes 0-3: the adapter reports its completion
constexpr u32 kFlagSignal = 0x8u;      // the caller's flag word bit that asks for it
constexpr u32 kPostedReceives = 30;

u32 BufferSize()
{
    const u32 largest = ZelGetMaximumContiguousAllocationSize();
    return largest < VANQ_BUFFER_LIMIT ? largest : VANQ_BUFFER_LIMIT;
}

bool IsDefault(u32 amount)
{
    return amount == 0 || amount == kDefault;
}

u8 *Slot(void *ring, u32 index)
{
    return static_cast<u8 *>(ring) + (size_t)index * VANQ_WQE_BYTES;
}

// A send WQE: the signalled bit, the length twice, the buffer's address.
void SendWqe(u8 *wqe, bool signalled, u32 length, u64 buffer)
{
    memset(wqe, 0, VANQ_WQE_BYTES);
    const u32 first = signalled ? kSignalled : 0;
    const u32 length_high = length << 16;
    memcpy(wqe, &first, 4);
    memcpy(wqe + 4, &length, 4);
    memcpy(wqe + 12, &length_high, 4);
    memcpy(wqe + 24, &buffer, 8);
}

ZEL_TX_BUFFER_ENTRY *PoolEntry(ADAPTER_STRUCTURE *adapter, u32 index)
{
    return static_cast<ZEL_TX_BUFFER_ENTRY *>(adapter->TxBufferPool.Entries) + index;
}

// Receive WQE j: the buffer length and buffer j's address (0 past the buffers).
void WriteReceiveWqes(VANQ_QP_CONTEXT *qp)
{
    const u32 length = BufferSize();
    for (u32 j = 0; j < qp->ReceiveQueueSize; j++) {
        u8 wqe[VANQ_WQE_BYTES] = {};
        const u64 physical = j < qp->ReceiveBufferCount && qp->ReceiveBufferPhysical ? qp->ReceiveBufferPhysical[j] : 0;
        memcpy(wqe, &length, 4);
        memcpy(wqe + 8, &physical, 8);
        ZelUtoKMemcpy(Slot(qp->ReceiveRing, j), wqe, VANQ_WQE_BYTES);
    }
}

VANQ_QP_CONTEXT *ReadyQueuePair(const VANQ_ADAPTER *data)
{
    VANQ_QP_CONTEXT *qp = QueuePairOf(data);
    return qp && qp->SendRing && qp->SendQueueSize ? qp : nullptr;
}

// Buffers go only once their unit is stopped: the posted WQEs still hold
// their addresses, and a running unit would go on reading frames from them
// or writing frames into them. An enable that cannot be read or written
// does not show the unit stopped: the answer is the failure. A unit that
// ran is marked so that taking the buffers again switches it on again.
STATUS_CODE StopUnit(ADAPTER_HANDLE handle, VANQ_ADAPTER *data, u32 enable, u8 *restart)
{
    const u32 reg = enable + Bank(data);
    u32 value = 0;
    STATUS_CODE status = ReadIndexedChecked(handle, reg, &value);
    if (status != ZEL_SUCCESS || value == 0)
        return status;
    const zel::core::RegisterAccessWatch watch;
    ZelWriteIndexedMacRegister32(handle, reg, 0);
    status = watch.Checked(ZEL_SUCCESS);
    if (status == ZEL_SUCCESS)
        *restart = 1;
    return status;
}

// The unit the free stopped runs again on the buffers just taken.
void RestartUnit(ADAPTER_HANDLE handle, u32 enable, u8 *restart)
{
    if (*restart && SwitchUnits(handle, 1, enable) == ZEL_SUCCESS)
        *restart = 0;
}

bool HasTransmitResources(const ADAPTER_STRUCTURE *adapter, const VANQ_ADAPTER *data)
{
    const VANQ_QP_CONTEXT *qp = QueuePairOf(data);
    return adapter->TxBufferPool.Entries || (qp && data->TxQueueCount && qp->TxBufferSlots);
}

bool HasReceiveResources(const VANQ_ADAPTER *data)
{
    const VANQ_QP_CONTEXT *qp = QueuePairOf(data);
    return qp && data->RxQueueCount && (qp->ReceiveBuffers || qp->ReceiveBufferPhysical);
}

void FreeTransmit(ADAPTER_HANDLE handle, ADAPTER_STRUCTURE *adapter, VANQ_ADAPTER *data)
{
    for (u32 queue = 0; data->QpContexts && queue < data->TxQueueCount && queue < 1; queue++)
        _ZelVanqFreeTransmitResourcesPerQueue(handle, &data->QpContexts[queue]);
    _ZelFreeTransmitBuffers(adapter);
}

void FreeReceive(ADAPTER_HANDLE handle, VANQ_ADAPTER *data)
{
    for (u32 queue = 0; queue < data->RxQueueCount && queue < 1; queue++)
        _ZelVanqFreeReceiveResourcesPerQueue(handle, queue);
}

} // namespace

// ---- Doorbells ----

STATUS_CODE _ZelVanqPostTransmitWorktoHw(ADAPTER_HANDLE handle, u32 qp_id, u32 count)
{
    ZelWriteMacRegister32(handle, VANQ_WQE_DOORBELL, count << 24 | VANQ_SEND_DOORBELL_BIT | (qp_id & 0x3FFFF));
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelVanqPostReceiveWorktoHw(ADAPTER_HANDLE handle, u32 qp_id, u32 count)
{
    ZelWriteMacRegister32(handle, VANQ_WQE_DOORBELL, count << 24 | (qp_id & 0x3FFFF));
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelVanqPostCompletionEntriestoHw(ADAPTER_HANDLE handle, u32 cq_id, u32 count)
{
    ZelWriteMacRegister32(handle, VANQ_CQ_DOORBELL, VANQ_CQ_DOORBELL_BASE | count << 16 | (cq_id & 0x7FFF));
    return ZEL_SUCCESS;
}

// ---- Resources ----

STATUS_CODE _ZelVanqAllocateTransmitResourcesPerQueue(ADAPTER_HANDLE, u32 amount, VANQ_QP_CONTEXT *qp)
{
    if (!qp || qp->TxBufferSlots)
        return ZEL_SUCCESS;
    // At least one slot per send WQE, whatever amount was asked for.
    u32 count = IsDefault(amount) ? VANQ_DEFAULT_TX_SLOTS : amount;
    if (count < VANQ_WORK_QUEUE_WQES)
        count = VANQ_WORK_QUEUE_WQES;
    // Without its slots no send can be confirmed: the allocation fails.
    qp->TxBufferSlots = static_cast<u32 *>(ZelAllocateArray(count, sizeof(u32)));
    if (!qp->TxBufferSlots)
        return ZEL_RESOURCE_ALLOCATION_FAILED;
    for (u32 i = 0; i < count; i++)
        qp->TxBufferSlots[i] = ZEL_NO_TRANSMIT_BUFFER;
    qp->TxBufferSlotCount = count;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelVanqAllocateTransmitResources(ADAPTER_HANDLE handle, u32 amount, u64)
{
    ADAPTER_STRUCTURE *adapter = ValidAdapter(handle);
    VANQ_ADAPTER *data = PrivateOf(adapter);
    if (!data)
        return ZEL_INVALID_ADAPTER_HANDLE;
    const u32 buffers = IsDefault(amount) ? VANQ_DEFAULT_TX_BUFFERS : amount;
    STATUS_CODE status = ZEL_SUCCESS;
    if (!adapter->TxBufferPool.Entries || adapter->TxBufferPool.Count == 0)
        status = _ZelAllocateTransmitBuffers(adapter, buffers, BufferSize(), 0);
    if (data->QpContexts && data->CurrentTxQueue < data->TxQueueCount) {
        const STATUS_CODE slots =
            _ZelVanqAllocateTransmitResourcesPerQueue(handle, amount, &data->QpContexts[data->CurrentTxQueue]);
        if (status == ZEL_SUCCESS)
            status = slots;
    }
    if (status == ZEL_SUCCESS)
        RestartUnit(handle, VANQ_TX_ENABLE, &data->RestartTransmitUnit);
    return status;
}

STATUS_CODE _ZelVanqFreeTransmitResourcesPerQueue(ADAPTER_HANDLE, VANQ_QP_CONTEXT *qp)
{
    if (!qp)
        return ZEL_SUCCESS;
    _ZelFreeMemory(qp->TxBufferSlots, __FILE__, __LINE__);
    qp->TxBufferSlots = nullptr;
    qp->TxBufferSlotCount = 0;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelVanqFreeTransmitResources(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = ValidAdapter(handle);
    VANQ_ADAPTER *data = PrivateOf(adapter);
    if (!data)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (HasTransmitResources(adapter, data)) {
        const STATUS_CODE stopped = StopUnit(handle, data, VANQ_TX_ENABLE, &data->RestartTransmitUnit);
        if (stopped != ZEL_SUCCESS)
            return stopped;
    }
    FreeTransmit(handle, adapter, data);
    return ZEL_SUCCESS;
}

// The adapter goes away: its buffers go whatever the unit answers.
void _ZelVanqDropTransmitResources(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = ValidAdapter(handle);
    VANQ_ADAPTER *data = PrivateOf(adapter);
    if (!data)
        return;
    if (_ZelVanqFreeTransmitResources(handle) != ZEL_SUCCESS)
        FreeTransmit(handle, adapter, data);
    data->RestartTransmitUnit = 0;
}

STATUS_CODE _ZelVanqFreeReceiveResourcesPerQueue(ADAPTER_HANDLE handle, u32 queue)
{
    VANQ_ADAPTER *data = PrivateOfHandle(handle);
    if (!data || !data->QpContexts || queue >= 1)
        return ZEL_RESOURCE_UNAVAILABLE;
    VANQ_QP_CONTEXT *qp = &data->QpContexts[queue];
    if (qp->ReceiveBuffers) {
        ZelMaskedDebugPrint(kMemory, "Freeing RX buffers.\n");
        for (u32 i = 0; i < qp->ReceiveBufferCount; i++) {
            if (qp->ReceiveBuffers[i])
                ZelFreeDeviceDmaMemory(handle, qp->ReceiveBuffers[i]);
            qp->ReceiveBuffers[i] = nullptr;
            if (qp->ReceiveBufferPhysical)
                qp->ReceiveBufferPhysical[i] = 0;
        }
        _ZelFreeMemory(qp->ReceiveBuffers, __FILE__, __LINE__);
        qp->ReceiveBuffers = nullptr;
    }
    _ZelFreeMemory(qp->ReceiveBufferPhysical, __FILE__, __LINE__);
    qp->ReceiveBufferPhysical = nullptr;
    qp->ReceiveBufferCount = 0;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelVanqFreeReceiveResources(ADAPTER_HANDLE handle)
{
    VANQ_ADAPTER *data = PrivateOfHandle(handle);
    if (!data)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (HasReceiveResources(data)) {
        const STATUS_CODE stopped = StopUnit(handle, data, VANQ_RX_ENABLE, &data->RestartReceiveUnit);
        if (stopped != ZEL_SUCCESS)
            return stopped;
    }
    FreeReceive(handle, data);
    return ZEL_SUCCESS;
}

// The adapter goes away: its buffers go whatever the unit answers.
void _ZelVanqDropReceiveResources(ADAPTER_HANDLE handle)
{
    VANQ_ADAPTER *data = PrivateOfHandle(handle);
    if (!data)
        return;
    if (_ZelVanqFreeReceiveResources(handle) != ZEL_SUCCESS)
        FreeReceive(handle, data);
    data->RestartReceiveUnit = 0;
}

STATUS_CODE _ZelVanqAllocateReceiveResourcesPerQueue(ADAPTER_HANDLE handle, u32 amount, u32 queue)
{
    VANQ_ADAPTER *data = PrivateOfHandle(handle);
    if (!data || !data->QpContexts || queue >= 1)
        return ZEL_RESOURCE_UNAVAILABLE;
    VANQ_QP_CONTEXT *qp = &data->QpContexts[queue];
    if (qp->ReceiveBuffers)
        return ZEL_SUCCESS;
    // At least one buffer per receive WQE, whatever amount was asked for.
    u32 count = IsDefault(amount) ? VANQ_DEFAULT_RX_BUFFERS : amount;
    if (count < VANQ_WORK_QUEUE_WQES)
        count = VANQ_WORK_QUEUE_WQES;
    qp->ReceiveBuffers = static_cast<void **>(ZelAllocateArray(count, sizeof(void *)));
    qp->ReceiveBufferPhysical = static_cast<u64 *>(ZelAllocateArray(count, sizeof(u64)));
    if (!qp->ReceiveBuffers || !qp->ReceiveBufferPhysical) {
        _ZelVanqFreeReceiveResourcesPerQueue(handle, queue);
        return ZEL_RESOURCE_ALLOCATION_FAILED;
    }
    memset(qp->ReceiveBuffers, 0, count * sizeof(void *));
    memset(qp->ReceiveBufferPhysical, 0, count * sizeof(u64));
    qp->ReceiveBufferCount = count;
    const u32 size = BufferSize();
    for (u32 i = 0; i < count; i++) {
        qp->ReceiveBuffers[i] =
            ZelAllocateDeviceDmaMemory(handle, size, VANQ_QUEUE_ALIGNMENT, &qp->ReceiveBufferPhysical[i]);
        if (!qp->ReceiveBuffers[i]) {
            ZelMaskedDebugPrint(kMemory, "ZelVanqAllocateReceiveResources: Rx Buffer Alloc Failed\n");
            _ZelVanqFreeReceiveResourcesPerQueue(handle, queue);
            return ZEL_RESOURCE_ALLOCATION_FAILED;
        }
        ZelKMemset(qp->ReceiveBuffers[i], 0, size);
    }
    // Buffers taken again after a free while the queue pair stands: its
    // posted WQEs still hold the freed buffers' addresses, which the adapter
    // would write the next frames into.
    if (qp->ReceiveRing)
        WriteReceiveWqes(qp);
    RestartUnit(handle, VANQ_RX_ENABLE, &data->RestartReceiveUnit);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelVanqAllocateReceiveResources(ADAPTER_HANDLE handle, u32 amount, u64)
{
    VANQ_ADAPTER *data = PrivateOfHandle(handle);
    if (!data)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!data->QpContexts)
        return ZEL_SUCCESS;
    return _ZelVanqAllocateReceiveResourcesPerQueue(handle, amount, 0);
}

// ---- Queues ----

u32 _ZelVanqGetTxQueueCount(ADAPTER_HANDLE handle)
{
    VANQ_ADAPTER *data = PrivateOfHandle(handle);
    return data ? data->TxQueueCount : 0;
}

u32 _ZelVanqGetRxQueueCount(ADAPTER_HANDLE handle)
{
    VANQ_ADAPTER *data = PrivateOfHandle(handle);
    return data ? data->RxQueueCount : 0;
}

STATUS_CODE _ZelVanqSetCurrentTxQueue(ADAPTER_HANDLE handle, u32 queue)
{
    VANQ_ADAPTER *data = PrivateOfHandle(handle);
    if (!data || queue >= data->TxQueueCount || !data->QpContexts)
        return ZEL_INVALID_PARAMETER;
    data->CurrentTxQueue = queue;
    const STATUS_CODE status = _ZelVanqAllocateTransmitResources(handle, kDefault, 0);
    return data->QpContexts[queue].QpContextMemory ? ZEL_SUCCESS : status;
}

STATUS_CODE _ZelVanqSetCurrentRxQueue(ADAPTER_HANDLE handle, u32 queue)
{
    VANQ_ADAPTER *data = PrivateOfHandle(handle);
    if (!data || queue >= data->RxQueueCount || !data->QpContexts)
        return ZEL_INVALID_ADAPTER_HANDLE;
    data->CurrentRxQueue = queue;
    return _ZelVanqAllocateReceiveResourcesPerQueue(handle, kDefault, queue);
}

STATUS_CODE _ZelVanqGetTxResourceAllocationAmount(ADAPTER_HANDLE handle, u32 *amount)
{
    VANQ_ADAPTER *data = PrivateOfHandle(handle);
    if (!amount)
        return ZEL_INVALID_PARAMETER;
    *amount = 0;
    if (!data || !data->QpContexts || data->CurrentTxQueue >= 1)
        return ZEL_RESOURCE_UNAVAILABLE;
    *amount = data->QpContexts[data->CurrentTxQueue].SendQueueSize;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelVanqGetTransmitDescriptorCountOnQueue(ADAPTER_HANDLE, u32, u32 *count)
{
    if (count)
        *count = VANQ_WORK_QUEUE_WQES;
    return ZEL_SUCCESS;
}

// ---- Receive set-up and units ----

STATUS_CODE _ZelVanqSetupReceiveStructuresPerQueue(ADAPTER_STRUCTURE *adapter, u32 queue)
{
    VANQ_ADAPTER *data = PrivateOf(adapter);
    VANQ_QP_CONTEXT *qp = data && data->QpContexts && queue < 1 ? &data->QpContexts[queue] : nullptr;
    if (!qp || !qp->ReceiveRing)
        return ZEL_SUCCESS;
    qp->ReceiveFlag = 0;
    WriteReceiveWqes(qp);
    qp->ReceiveReserved = 0;
    qp->ReceiveConsumerIndex = 0;
    _ZelVanqPostReceiveWorktoHw(adapter, qp->QpId, kPostedReceives);
    return ZEL_SUCCESS;
}

/* The receive side of every queue pair: the port has the one. */
static void _ZelVanqSetupReceiveStructures(ADAPTER_STRUCTURE *adapter)
{
    _ZelVanqSetupReceiveStructuresPerQueue(adapter, 0);
}

STATUS_CODE _ZelVanqSetupTxRxResources(ADAPTER_STRUCTURE *adapter)
{
    _ZelVanqSetupReceiveStructures(adapter);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelVanqSetTransmitUnit(ADAPTER_HANDLE handle, u8 enable)
{
    return SwitchUnits(handle, enable ? 1 : 0, VANQ_TX_ENABLE);
}

STATUS_CODE _ZelVanqSetReceiveUnit(ADAPTER_HANDLE handle, u8 enable)
{
    return SwitchUnits(handle, enable ? 1 : 0, VANQ_RX_ENABLE);
}

// ---- Transmit ----

// One send WQE for the data on a pool buffer of its own, posted. A send
// with no free pool buffer or a full send queue is refused before anything
// is written, so that no WQE goes out without a buffer behind it.
STATUS_CODE _ZelVanqTransmitDataOnQueueBase(ADAPTER_HANDLE handle, u32 queue, void *data, u32 length, u32 *flags)
{
    ADAPTER_STRUCTURE *adapter = ValidAdapter(handle);
    VANQ_ADAPTER *vanq = PrivateOf(adapter);
    VANQ_QP_CONTEXT *qp = ReadyQueuePair(vanq);
    if (!qp || !qp->TxBufferSlots || !data)
        return ZEL_RESOURCE_UNAVAILABLE;
    u32 free_count = 0;
    ZelGetTransmitResourceCountOnQueue(handle, queue, &free_count);
    if (free_count == 0 || qp->OutstandingSends >= qp->SendQueueSize)
        return ZEL_RESOURCE_UNAVAILABLE;
    const u32 index = _ZelGetNextAvailableTransmitBuffer(adapter, queue);
    if (index == ZEL_NO_TRANSMIT_BUFFER)
        return ZEL_RESOURCE_UNAVAILABLE;
    ZEL_TX_BUFFER_ENTRY *buffer = PoolEntry(adapter, index);
    if (length > adapter->TxBufferPool.BufferSize)
        length = adapter->TxBufferPool.BufferSize;
    u8 wqe[VANQ_WQE_BYTES];
    SendWqe(wqe, flags && (*flags & kFlagSignal), length, buffer->PhysicalAddress);
    ZelUtoKMemcpy(buffer->VirtualAddress, data, length);
    const u32 producer = qp->SendProducerIndex;
    qp->TxBufferSlots[producer] = index;
    ZelUtoKMemcpy(Slot(qp->SendRing, producer), wqe, VANQ_WQE_BYTES);
    _ZelVanqPostTransmitWorktoHw(handle, qp->QpId, 1);
    qp->SendProducerIndex = producer + 1 < qp->SendQueueSize ? producer + 1 : 0;
    qp->OutstandingSends++;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelVanqTransmitDataOnQueue(ADAPTER_HANDLE handle, u32 queue, void *data, u32 length, void *flags)
{
    return ZelTransmitDataOnQueueAndConfirm(handle, queue, data, length, ZEL_DEFAULT_CONFIRM_TIMEOUT, flags);
}

STATUS_CODE _ZelVanqTransmitDataOnQueueAndConfirm(ADAPTER_HANDLE handle, u32 queue, void *data, u32 length, u32,
                                                  void *flags)
{
    VANQ_ADAPTER *vanq = PrivateOfHandle(handle);
    if (!vanq)
        return ZEL_INVALID_ADAPTER_HANDLE;
    // Every send of this module asks for its completion.
    u32 word = kFlagSignal;
    if (flags)
        word |= *static_cast<const u32 *>(flags);
    // A refused send has nothing to confirm: no buffer to give back, no
    // index to move.
    const STATUS_CODE status = _ZelVanqTransmitDataOnQueueBase(handle, queue, data, length, &word);
    if (status != ZEL_SUCCESS)
        return status;
    return _ZelVanqCheckCompletionForNICWqe(handle, NicQueueId(vanq->Port), 1);
}

STATUS_CODE _ZelVanqLoadPackets(ADAPTER_HANDLE handle, u32 queue, void *packets, u32 total, u32 packet_size,
                                u32 *count)
{
    ADAPTER_STRUCTURE *adapter = ValidAdapter(handle);
    VANQ_QP_CONTEXT *qp = ReadyQueuePair(PrivateOf(adapter));
    if (!qp || !qp->TxBufferSlots || !packets || !count || packet_size == 0 || total < packet_size)
        return ZEL_SUCCESS;
    // Without a pool buffer nothing can be loaded: the count is left as it
    // was, and the refusal keeps the bulk transmit from posting WQEs nobody
    // wrote.
    u32 free_count = 0;
    ZelGetTransmitResourceCountOnQueue(handle, queue, &free_count);
    if (free_count == 0)
        return ZEL_RESOURCE_UNAVAILABLE;
    const u32 entries = *count == kDefault ? qp->SendQueueSize : (*count < free_count ? *count : free_count);
    *count = entries;
    if (entries == 0 || qp->SendQueueSize == 0)
        return ZEL_SUCCESS;
    const u32 index = _ZelGetNextAvailableTransmitBuffer(adapter, queue);
    if (index == ZEL_NO_TRANSMIT_BUFFER)
        return ZEL_RESOURCE_UNAVAILABLE;
    ZEL_TX_BUFFER_ENTRY *buffer = PoolEntry(adapter, index);
    const u32 copied = packet_size < adapter->TxBufferPool.BufferSize ? packet_size : adapter->TxBufferPool.BufferSize;
    u8 wqe[VANQ_WQE_BYTES];
    SendWqe(wqe, true, packet_size, buffer->PhysicalAddress);
    u32 offset = 0;
    for (u32 k = 0; k < entries && k < qp->SendQueueSize; k++) {
        const u32 producer = qp->SendProducerIndex;
        ZelMaskedDebugPrint(kTraffic, "Copying buffer offset %d to descriptor index %d for packetsize %d\n",
                            (int)offset, (int)producer, (int)packet_size);
        ZelUtoKMemcpy(buffer->VirtualAddress, static_cast<u8 *>(packets) + offset, copied);
        if (k > 0)
            _ZelIncrementTransmitBufferReferenceAt(adapter, index, queue);
        qp->TxBufferSlots[producer] = index;
        ZelUtoKMemcpy(Slot(qp->SendRing, producer), wqe, VANQ_WQE_BYTES);
        qp->SendProducerIndex = producer + 1 < qp->SendQueueSize ? producer + 1 : 0;
        offset += packet_size;
        if (offset + packet_size > total)
            offset = 0;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelVanqTransmitPackets(ADAPTER_HANDLE handle, u32 queue, void *packets, u32 total, s32 packet_size,
                                    u32 *count)
{
    VANQ_ADAPTER *data = PrivateOfHandle(handle);
    VANQ_QP_CONTEXT *qp = ReadyQueuePair(data);
    // Without the buffer slots nothing is loaded: the posts would send empty
    // entries that no confirmation could account for.
    if (!qp || !count || !qp->TxBufferSlots)
        return ZEL_RESOURCE_UNAVAILABLE;
    if (packets) {
        // With no free pool buffer the load writes nothing and is refused;
        // posting the count would send an earlier run's entries again, so
        // the run sends nothing and says so.
        u32 free_count = 0;
        ZelGetTransmitResourceCountOnQueue(handle, queue, &free_count);
        if (free_count == 0) {
            *count = 0;
            return ZEL_RESOURCE_UNAVAILABLE;
        }
        const STATUS_CODE status = ZelLoadPackets(handle, queue, packets, total, (u32)packet_size, count);
        ZelMaskedDebugPrint(kTraffic, "Packet Count from ZelLoadPackets = %d\n", (int)*count);
        if (status != ZEL_SUCCESS)
            return status;
    } else {
        u32 free_count = 0;
        ZelGetTransmitResourceCountOnQueue(handle, queue, &free_count);
        if (*count > free_count)
            *count = free_count;
        ZelMaskedDebugPrint(kTraffic, "Packet Count = %d\n", (int)*count);
    }
    u32 posts = *count;
    if (posts == qp->SendQueueSize)
        posts--;
    for (u32 i = 0; i < posts && i < qp->SendQueueSize; i++) {
        _ZelVanqPostTransmitWorktoHw(handle, qp->QpId, 1);
        qp->OutstandingSends++;
    }
    return ZEL_SUCCESS;
}

// ---- Receive ----

STATUS_CODE _ZelVanqReceiveDataOnQueue(ADAPTER_HANDLE handle, u32, void *buffer, u32 *length, s32 *)
{
    ADAPTER_STRUCTURE *adapter = ValidAdapter(handle);
    VANQ_ADAPTER *data = PrivateOf(adapter);
    VANQ_QP_CONTEXT *qp = QueuePairOf(data);
    if (!qp || !qp->ReceiveRing || !qp->ReceiveQueueSize || !qp->ReceiveBuffers)
        return ZEL_RESOURCE_UNAVAILABLE;
    ZelMaskedDebugPrint(kTraffic, "In ZelReceiveDataAndDescriptorOnQueue function\n");
    u32 received = 0;
    const STATUS_CODE status = _ZelVanqCheckCompletionForReceiveWqe(handle, NicQueueId(data->Port), &received);
    if (status != ZEL_SUCCESS)
        return status;
    const u32 i = qp->ReceiveConsumerIndex;
    u8 wqe[VANQ_WQE_BYTES];
    ZelKtoUMemcpy(wqe, Slot(qp->ReceiveRing, i), VANQ_WQE_BYTES);
    qp->ReceiveConsumerIndex = i + 1 < qp->ReceiveQueueSize ? i + 1 : 0;
    if (buffer && length && *length && i < qp->ReceiveBufferCount && qp->ReceiveBuffers[i]) {
        u32 copied = *length < received ? *length : received;
        if (copied > adapter->MaxPacketSize)
            copied = adapter->MaxPacketSize;
        if (copied > BufferSize())
            copied = BufferSize();
        ZelKtoUMemcpy(buffer, qp->ReceiveBuffers[i], copied);
        *length = copied;
        ZelKMemset(qp->ReceiveBuffers[i], 0, BufferSize());
        ZelMaskedDebugPrint(kTraffic, "%d) Length of packet = %d\n", (int)i, (int)received);
    }
    _ZelVanqPostReceiveWorktoHw(handle, qp->QpId, 1);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelVanqGetReceiveResourceCountOnQueue(ADAPTER_HANDLE handle, u32 queue, u32 *count)
{
    VANQ_ADAPTER *data = PrivateOfHandle(handle);
    if (!count)
        return ZEL_INVALID_PARAMETER;
    if (!data || !data->CqContexts || queue + 1 >= 2 || !data->CqContexts[queue + 1].Ring)
        return ZEL_SUCCESS;
    const VANQ_CQ_CONTEXT *cq = &data->CqContexts[queue + 1];
    const u32 entries = cq->EntryCount < VANQ_NIC_CQ_ENTRIES ? cq->EntryCount : VANQ_NIC_CQ_ENTRIES;
    u8 ring[VANQ_NIC_CQ_ENTRIES * VANQ_NIC_CQE_BYTES];
    ZelKtoUMemcpy(ring, cq->Ring, (u64)entries * VANQ_NIC_CQE_BYTES);
    for (u32 j = 0; j < entries; j++) {
        u32 state = 0;
        memcpy(&state, ring + j * VANQ_NIC_CQE_BYTES + 12, 4);
        if (!(state & VANQ_CQE_VALID) || (state & VANQ_CQE_ERROR_BITS))
            continue;
        if (state & VANQ_CQE_SEND) {
            ZelMaskedDebugPrint(ZEL_DEBUG_DIAG, "Transmit CQE found\n");
            continue;
        }
        ZelMaskedDebugPrint(kTraffic, "Receive CQE found\n");
        (*count)++;
    }
    return ZEL_SUCCESS;
}

// ---- Statistics ----

STATUS_CODE _ZelVanqUpdateTxRxStatistics(ADAPTER_HANDLE handle, u8 transmit, u8 receive)
{
    VANQ_ADAPTER *data = PrivateOfHandle(handle);
    if (!data)
        return ZEL_INVALID_ADAPTER_HANDLE;
    const u32 bank = Bank(data);
    auto read = [&](u32 reg) -> u64 {
        u32 value = 0;
        ZelReadIndexedMacRegister32(handle, reg + bank, &value);
        return value;
    };
    u64 *counters = data->Statistics;
    if (transmit == 1) {
        const u64 low = read(0x2108), high = read(0x210C), a = read(0x2118), b = read(0x2138);
        counters[14] += low + (high << 32);
        counters[18] += a;
        counters[15] += b;
        counters[12] += low + (high << 32) + a + b;
    }
    if (receive == 1) {
        const u64 low = read(0x2144), high = read(0x2148);
        const u64 r9 = read(0x2154), r7 = read(0x217C), r0 = read(0x2180), r1 = read(0x2184), r10 = read(0x2188);
        counters[2] += low + (high << 32);
        counters[9] += r9;
        counters[7] += r7;
        counters[0] += r0;
        counters[1] += r1;
        counters[10] += r10;
        counters[11] += low + (high << 32) + r9 + r7 + r0 + r1 + r10;
    }
    return ZEL_SUCCESS;
}
