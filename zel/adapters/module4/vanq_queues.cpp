// The iWARP cluster queues: software contexts, the control queue and the
// control WQEs that build and tear down the control CQ, the CE queue, the
// NIC CQ and the queue pair, the completion checks, and the start, stop,
// release and reset sequences built on them. Memory shared with the adapter
// is DMA memory reached only through the core's copy routines.
#include <string.h>

#include <initializer_list>

#include "vanq_queues.h"
#include "zel_debug.h"
#include "zel_generic.h"
#include "zel_os.h"

using namespace zel::vanq;

namespace {

constexpr u32 kDiag = ZEL_DEBUG_DIAG;
constexpr u32 kReset = ZEL_DEBUG_RESET;
constexpr u32 kBadId = ZEL_DEBUG_DIAG | ZEL_DEBUG_FAILURES;
constexpr u32 kTxRxUse = 0x80000000u; // INIT_FLAGS: transmit and receive will be used
constexpr u32 kReadyPolls = 10;
constexpr u32 kReadyPollMs = 10;
constexpr u32 kSendAttempts = 10000;
constexpr u32 kReceiveAttempts = 500;
constexpr u32 kPreQueueScriptGate = 0xA0;
constexpr u64 kContextMask = 0x7FFFFFFFFFFFFFFFull;

struct Wqe {
    u8 bytes[VANQ_WQE_BYTES] = {};
    void Put32(u32 at, u32 value) { memcpy(bytes + at, &value, 4); }
    void Put64(u32 at, u64 value) { memcpy(bytes + at, &value, 8); }
};

u64 AddressOf(const void *pointer)
{
    return (u64)(uintptr_t)pointer;
}

void *Allocate(ADAPTER_HANDLE handle, u32 bytes, u64 *physical)
{
    void *block = ZelAllocateDeviceDmaMemory(handle, bytes, VANQ_QUEUE_ALIGNMENT, physical);
    if (block)
        ZelKMemset(block, 0, bytes);
    return block;
}

// Frees a block of DMA memory and forgets it.
template <typename T> void Free(ADAPTER_HANDLE handle, T *&block)
{
    if (block)
        ZelFreeDeviceDmaMemory(handle, (void *)block);
    block = nullptr;
}

template <typename T> void FreeRecord(T *&record)
{
    _ZelFreeMemory(record, __FILE__, __LINE__);
    record = nullptr;
}

u64 ReadCeqEntry(const VANQ_CEQ_CONTEXT *ceq)
{
    u64 entry = 0;
    ZelKtoUMemcpy(&entry, static_cast<u8 *>(ceq->Ring) + (size_t)ceq->NextIndex * VANQ_CEQ_ENTRY_BYTES, 8);
    return entry;
}

void WriteCeqEntry(VANQ_CEQ_CONTEXT *ceq, u64 entry)
{
    ZelUtoKMemcpy(static_cast<u8 *>(ceq->Ring) + (size_t)ceq->NextIndex * VANQ_CEQ_ENTRY_BYTES, &entry, 8);
}

void AdvanceCeq(VANQ_CEQ_CONTEXT *ceq)
{
    ceq->NextIndex = ceq->NextIndex + 1 < VANQ_CEQ_ENTRIES ? ceq->NextIndex + 1 : 0;
}

// The state word (bytes 12-15) of every NIC CQE, read in one copy.
void ReadNicStates(const VANQ_CQ_CONTEXT *cq, u32 *states)
{
    u8 ring[VANQ_NIC_CQ_ENTRIES * VANQ_NIC_CQE_BYTES];
    const u32 count = cq->EntryCount < VANQ_NIC_CQ_ENTRIES ? cq->EntryCount : VANQ_NIC_CQ_ENTRIES;
    ZelKtoUMemcpy(ring, cq->Ring, (u64)count * VANQ_NIC_CQE_BYTES);
    for (u32 j = 0; j < count; j++)
        memcpy(&states[j], ring + j * VANQ_NIC_CQE_BYTES + 12, 4);
}

u32 NicEntries(const VANQ_CQ_CONTEXT *cq)
{
    return cq->EntryCount < VANQ_NIC_CQ_ENTRIES ? cq->EntryCount : VANQ_NIC_CQ_ENTRIES;
}

void ClearNicEntry(VANQ_CQ_CONTEXT *cq, u32 j)
{
    ZelKMemset(static_cast<u8 *>(cq->Ring) + (size_t)j * VANQ_NIC_CQE_BYTES, 0, VANQ_NIC_CQE_BYTES);
}

void GiveOneBack(ADAPTER_HANDLE handle, u32 queue_id)
{
    ZelWriteMacRegister32(handle, VANQ_CQ_DOORBELL, VANQ_CQ_GIVE_ONE | queue_id);
}

u32 VanqQueuesReadIndexed(ADAPTER_HANDLE handle, u32 reg)
{
    u32 value = 0;
    ZelReadIndexedMacRegister32(handle, reg, &value);
    return value;
}

// Up to ten reads of the queue status 10 ms apart for one ready bit.
bool WaitReady(ADAPTER_HANDLE handle, u32 port, u32 bit)
{
    for (u32 i = 0; i < kReadyPolls; i++) {
        const u32 status = VanqQueuesReadIndexed(handle, VANQ_QUEUE_STATUS + 8 * port);
        ZelDelayMilliseconds(kReadyPollMs);
        if (status & bit)
            return true;
    }
    return false;
}

// Copies a control WQE into the ring at the producer index, advances the
// index and rings the doorbell. False when there is no control ring.
bool PostControlWqe(ADAPTER_HANDLE handle, VANQ_ADAPTER *data, const Wqe &wqe)
{
    if (!data->ControlQueueRing)
        return false;
    u8 *slot = static_cast<u8 *>(data->ControlQueueRing) + (size_t)data->ControlQueueProducer * VANQ_WQE_BYTES;
    ZelUtoKMemcpy(slot, wqe.bytes, VANQ_WQE_BYTES);
    data->ControlQueueProducer = data->ControlQueueProducer + 1 < VANQ_CONTROL_RING_WQES
                                     ? data->ControlQueueProducer + 1
                                     : 0;
    ZelWriteMacRegister32(handle, VANQ_WQE_DOORBELL, VANQ_CONTROL_DOORBELL | data->Port);
    return true;
}

Wqe CqWqe(u32 opcode_word, u32 ceq_id, const VANQ_CQ_CONTEXT *cq)
{
    Wqe wqe;
    wqe.Put32(0, opcode_word);
    wqe.Put32(4, ceq_id << 16 | cq->CqId);
    wqe.Put64(8, AddressOf(cq->HandleMemory));
    wqe.Put64(24, cq->RingPhysical);
    wqe.Put64(32, CompletionContextOf(cq));
    return wqe;
}

Wqe CeqWqe(u32 opcode_word, const VANQ_ADAPTER *data)
{
    Wqe wqe;
    wqe.Put32(0, opcode_word);
    wqe.Put32(4, VANQ_CEQ_ENTRIES);
    wqe.Put64(8, AddressOf(data->CqContexts[0].HandleMemory));
    wqe.Put64(24, data->CeqContext->RingPhysical);
    return wqe;
}

Wqe QpWqe(u32 opcode_word, u32 qp_id, const void *cq_handle_memory, u64 qp_context_physical)
{
    Wqe wqe;
    wqe.Put32(0, opcode_word);
    wqe.Put32(4, qp_id);
    wqe.Put64(8, AddressOf(cq_handle_memory));
    wqe.Put64(24, qp_context_physical);
    return wqe;
}

bool HasContexts(const VANQ_ADAPTER *data)
{
    return data && data->QpContexts && data->CqContexts && data->CeqContext;
}

// What a start that failed part-way left built: rings, handle and context
// memory that no started flag accounts for.
bool HasLeftovers(const VANQ_ADAPTER *data)
{
    if (data->ControlQueueRing || data->ControlQueueContext)
        return true;
    if (!HasContexts(data))
        return false;
    const VANQ_QP_CONTEXT &qp = data->QpContexts[0];
    return data->CqContexts[0].Ring || data->CqContexts[1].Ring || data->CeqContext->ContextMemory ||
           qp.SendRing || qp.ReceiveRing || qp.QpContextMemory;
}

// A 16-byte queue context: its first word and, at byte 8, a ring's address.
void WriteContext16(void *block, u32 word, u64 ring_physical)
{
    u8 context[16] = {};
    memcpy(context, &word, 4);
    memcpy(context + 8, &ring_physical, 8);
    ZelUtoKMemcpy(block, context, sizeof(context));
}

void FreeQueuePairMemory(ADAPTER_HANDLE handle, VANQ_QP_CONTEXT *qp)
{
    Free(handle, qp->SendRing);
    Free(handle, qp->ReceiveRing);
    Free(handle, qp->QpContextMemory);
    qp->SendRingPhysical = 0;
    qp->ReceiveRingPhysical = 0;
    qp->QpContextPhysical = 0;
}

void FreeCqMemory(ADAPTER_HANDLE handle, VANQ_CQ_CONTEXT *cq)
{
    Free(handle, cq->Ring);
    Free(handle, cq->HandleMemory);
    cq->RingPhysical = 0;
}

// The transmit buffers and slots and the receive buffers of the queue pair,
// each taken when absent.
STATUS_CODE AllocateQueueResources(ADAPTER_HANDLE handle)
{
    STATUS_CODE status = _ZelVanqAllocateTransmitResources(handle, 0xFFFFFFFFu, 0);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kReset, "ZelVanqStartAdapter failed to allocate TX resources\n");
        return status;
    }
    status = _ZelVanqAllocateReceiveResources(handle, 0xFFFFFFFFu, 0);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kReset, "ZelVanqStartAdapter failed to allocate RX resources\n");
        return status;
    }
    return ZEL_SUCCESS;
}

// Whether the queue pair has what a start's sends and receives need.
bool HasQueueResources(const ADAPTER_STRUCTURE *adapter, const VANQ_ADAPTER *data)
{
    const VANQ_QP_CONTEXT &qp = data->QpContexts[0];
    return adapter->TxBufferPool.Entries && adapter->TxBufferPool.Count && qp.TxBufferSlots && qp.ReceiveBuffers;
}

} // namespace

namespace zel::vanq {

u64 CompletionContextOf(const VANQ_CQ_CONTEXT *cq)
{
    return cq ? AddressOf(cq->HandleMemory) >> 1 : 0;
}

int _ZelVanqGetIndexfromQueue(const VANQ_ADAPTER *data, u32 queue_id)
{
    if (!data)
        return -1;
    const u32 nic = NicQueueId(data->Port);
    if (queue_id < nic)
        return 0;
    // One NIC CQ: any other ID at or above the NIC ID names no context.
    return queue_id == nic ? 1 : -1;
}

VANQ_QP_CONTEXT *QueuePairOf(const VANQ_ADAPTER *data)
{
    return data ? data->QpContexts : nullptr;
}

STATUS_CODE SwitchUnits(ADAPTER_HANDLE handle, u32 value, u32 first, u32 second)
{
    VANQ_ADAPTER *data = PrivateOfHandle(handle);
    if (!data)
        return ZEL_INVALID_ADAPTER_HANDLE;
    for (u32 reg : {first, second}) {
        if (reg)
            ZelWriteIndexedMacRegister32(handle, reg + Bank(data), value);
    }
    return ZEL_SUCCESS;
}

} // namespace zel::vanq

// ---- Software contexts ----

STATUS_CODE _ZelVanqCreateSwQueueContextAndResource(ADAPTER_HANDLE handle, u32)
{
    VANQ_ADAPTER *data = PrivateOfHandle(handle);
    if (!data)
        return ZEL_INVALID_ADAPTER_HANDLE;
    // Contexts kept from a start whose resources could not all be had: only
    // the resources are taken again.
    if (HasContexts(data))
        return AllocateQueueResources(handle);
    data->CeqContext = static_cast<VANQ_CEQ_CONTEXT *>(ZelAllocateMemory(sizeof(VANQ_CEQ_CONTEXT)));
    if (data->CeqContext) {
        memset(data->CeqContext, 0, sizeof(VANQ_CEQ_CONTEXT));
        data->CeqContext->Ring = Allocate(handle, VANQ_CEQ_ENTRIES * VANQ_CEQ_ENTRY_BYTES,
                                          &data->CeqContext->RingPhysical);
        data->CeqContext->EntryCount = VANQ_CEQ_ENTRIES;
    }
    data->CqContexts = static_cast<VANQ_CQ_CONTEXT *>(ZelAllocateMemory(2 * sizeof(VANQ_CQ_CONTEXT)));
    data->QpContexts = static_cast<VANQ_QP_CONTEXT *>(ZelAllocateMemory(sizeof(VANQ_QP_CONTEXT)));
    if (!data->CeqContext || !data->CeqContext->Ring || !data->CqContexts || !data->QpContexts) {
        if (data->CeqContext)
            Free(handle, data->CeqContext->Ring);
        FreeRecord(data->CeqContext);
        FreeRecord(data->CqContexts);
        FreeRecord(data->QpContexts);
        return VANQ_QUEUE_FAILED;
    }
    memset(data->CqContexts, 0, 2 * sizeof(VANQ_CQ_CONTEXT));
    memset(data->QpContexts, 0, sizeof(VANQ_QP_CONTEXT));
    return AllocateQueueResources(handle);
}

STATUS_CODE _ZelVanqReinitializeSwQueueContext(ADAPTER_HANDLE handle)
{
    VANQ_ADAPTER *data = PrivateOfHandle(handle);
    if (!HasContexts(data))
        return ZEL_SUCCESS;
    VANQ_CEQ_CONTEXT *ceq = data->CeqContext;
    ZelKMemset(ceq->Ring, 0, VANQ_CEQ_ENTRIES * VANQ_CEQ_ENTRY_BYTES);
    ceq->NextIndex = 0;
    ceq->ContextMemory = nullptr; // freed by the last CE-queue destroy
    memset(data->CqContexts, 0, 2 * sizeof(VANQ_CQ_CONTEXT));
    // The buffer slots and the receive buffers stay; the rest starts anew.
    VANQ_QP_CONTEXT &qp = data->QpContexts[0];
    VANQ_QP_CONTEXT kept = {};
    kept.TxBufferSlots = qp.TxBufferSlots;
    kept.TxBufferSlotCount = qp.TxBufferSlotCount;
    kept.ReceiveBufferPhysical = qp.ReceiveBufferPhysical;
    kept.ReceiveBuffers = qp.ReceiveBuffers;
    kept.ReceiveBufferCount = qp.ReceiveBufferCount;
    kept.QpId = qp.QpId;
    kept.PciFunction = qp.PciFunction;
    qp = kept;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelVanqDestroyAllSwContextAndResource(ADAPTER_HANDLE handle)
{
    VANQ_ADAPTER *data = PrivateOfHandle(handle);
    if (!data)
        return ZEL_SUCCESS;
    _ZelVanqDropTransmitResources(handle);
    _ZelVanqDropReceiveResources(handle);
    if (data->CeqContext)
        Free(handle, data->CeqContext->Ring);
    FreeRecord(data->CeqContext);
    FreeRecord(data->CqContexts);
    FreeRecord(data->QpContexts);
    return ZEL_SUCCESS;
}

// ---- Control completions ----

STATUS_CODE _ZelVanqCheckCompletionForControlWqe(ADAPTER_HANDLE handle, u32 queue_id, u32 opcode, u8 skip_ce_check,
                                                 u64 *context)
{
    VANQ_ADAPTER *data = PrivateOfHandle(handle);
    const int index = _ZelVanqGetIndexfromQueue(data, queue_id);
    if (!HasContexts(data) || index < 0 || !data->CqContexts[index].Ring)
        return VANQ_QUEUE_FAILED;
    VANQ_CQ_CONTEXT *cq = &data->CqContexts[index];
    ZelDelayMilliseconds(1);
    if (!skip_ce_check) {
        VANQ_CEQ_CONTEXT *ceq = data->CeqContext;
        const u64 entry = ReadCeqEntry(ceq);
        if (!(entry & VANQ_CEQE_VALID) || (entry & kContextMask) != CompletionContextOf(cq))
            return VANQ_QUEUE_FAILED;
        WriteCeqEntry(ceq, entry & kContextMask);
        AdvanceCeq(ceq);
    }
    u8 cqe[VANQ_CONTROL_CQE_BYTES];
    ZelKtoUMemcpy(cqe, static_cast<u8 *>(cq->Ring) + (size_t)cq->NextIndex * VANQ_CONTROL_CQE_BYTES, sizeof(cqe));
    u32 qp_id = 0, error = 0, state = 0;
    u64 returned = 0;
    memcpy(&returned, cqe + 8, 8);
    memcpy(&qp_id, cqe + 20, 4);
    memcpy(&error, cqe + 24, 4);
    memcpy(&state, cqe + 28, 4);
    if (!(state & VANQ_CQE_VALID) || error != 0 || !(state & 0x100u) || (state & 0x3Fu) != opcode)
        return VANQ_QUEUE_FAILED;
    cq->NextIndex = cq->NextIndex + 1 < cq->EntryCount ? cq->NextIndex + 1 : 0;
    ZelMaskedDebugPrint(kDiag, "QP ID in check completion for Control WQE %d\n", (int)qp_id);
    ZelMaskedDebugPrint(kDiag, "Completion context in the CQE for Create Completion NIC QP  HIGH %x  LOW %x\n",
                        (u32)(returned >> 32), (u32)returned);
    if (context)
        *context = returned;
    GiveOneBack(handle, queue_id);
    return ZEL_SUCCESS;
}

// ---- Creation ----

STATUS_CODE _ZelVanqCreateControlQueue(ADAPTER_HANDLE handle, u32 port)
{
    VANQ_ADAPTER *data = PrivateOfHandle(handle);
    if (!data)
        return ZEL_INVALID_ADAPTER_HANDLE;
    u64 context_physical = 0, ring_physical = 0;
    data->ControlQueueContext = Allocate(handle, 16, &context_physical);
    data->ControlQueueRing = Allocate(handle, VANQ_CONTROL_RING_WQES * VANQ_WQE_BYTES, &ring_physical);
    if (!data->ControlQueueContext || !data->ControlQueueRing) {
        Free(handle, data->ControlQueueContext);
        Free(handle, data->ControlQueueRing);
        return ZEL_RESOURCE_ALLOCATION_FAILED;
    }
    WriteContext16(data->ControlQueueContext, 0x400, ring_physical);
    ZelWriteIndexedMacRegister32(handle, 8 * port + 4, (u32)(context_physical >> 32));
    ZelWriteIndexedMacRegister32(handle, 8 * port, (u32)context_physical);
    if (WaitReady(handle, port, VANQ_CONTROL_QUEUE_READY))
        return ZEL_SUCCESS;
    Free(handle, data->ControlQueueContext);
    Free(handle, data->ControlQueueRing);
    return ZEL_TIMEOUT_ERROR;
}

STATUS_CODE _ZelVanqCreateCompletionQueue(ADAPTER_HANDLE handle, u32 cq_id, u32 ceq_id)
{
    VANQ_ADAPTER *data = PrivateOfHandle(handle);
    const int index = _ZelVanqGetIndexfromQueue(data, cq_id);
    if (!HasContexts(data) || index < 0)
        return VANQ_QUEUE_FAILED;
    VANQ_CQ_CONTEXT *cq = &data->CqContexts[index];
    cq->EntryCount = index == 0 ? VANQ_CONTROL_CQ_ENTRIES : VANQ_NIC_CQ_ENTRIES;
    const u32 entry_bytes = index == 0 ? VANQ_CONTROL_CQE_BYTES : VANQ_NIC_CQE_BYTES;
    cq->Ring = Allocate(handle, cq->EntryCount * entry_bytes, &cq->RingPhysical);
    if (!cq->Ring)
        return ZEL_RESOURCE_ALLOCATION_FAILED;
    cq->Ceq = data->CeqContext;
    cq->CqId = cq_id;
    cq->NextIndex = 0;
    if (!cq->HandleMemory) {
        u64 physical = 0;
        cq->HandleMemory = Allocate(handle, 32, &physical);
        if (!cq->HandleMemory) {
            FreeCqMemory(handle, cq);
            return ZEL_RESOURCE_ALLOCATION_FAILED;
        }
    }
    u8 record[32] = {};
    const u32 id_word = cq_id << 8 | 1;
    const u16 entries = (u16)cq->EntryCount;
    const u64 completion_context = CompletionContextOf(cq);
    memcpy(record + 4, &id_word, 2);
    memcpy(record + 8, &entries, 2);
    memcpy(record + 16, &cq->RingPhysical, 8);
    memcpy(record + 24, &completion_context, 8);
    ZelUtoKMemcpy(cq->HandleMemory, record, sizeof(record));
    PostControlWqe(handle, data, CqWqe(cq->EntryCount << 16 | 0x403, ceq_id, cq));
    if (cq_id == data->Port) {
        // The control CQ answers its own creation with its ready bit.
        if (WaitReady(handle, data->Port, VANQ_CONTROL_CQ_READY))
            return ZEL_SUCCESS;
        return ZEL_TIMEOUT_ERROR;
    }
    const STATUS_CODE status = _ZelVanqCheckCompletionForControlWqe(handle, data->Port, VANQ_OP_CREATE_CQ, 0, nullptr);
    if (status != ZEL_SUCCESS)
        FreeCqMemory(handle, cq);
    return status;
}

STATUS_CODE _ZelVanqCreateCEQueue(ADAPTER_HANDLE handle, u32 ceq_id)
{
    VANQ_ADAPTER *data = PrivateOfHandle(handle);
    if (!HasContexts(data))
        return VANQ_QUEUE_FAILED;
    VANQ_CEQ_CONTEXT *ceq = data->CeqContext;
    if (!ceq->ContextMemory) {
        u64 physical = 0;
        ceq->ContextMemory = Allocate(handle, 16, &physical);
        if (!ceq->ContextMemory)
            return ZEL_RESOURCE_ALLOCATION_FAILED;
    }
    WriteContext16(ceq->ContextMemory, 0x80000020u, ceq->RingPhysical);
    PostControlWqe(handle, data, CeqWqe(ceq_id << 8 | 0x4016, data));
    // The CE queue's ready bit is looked for, but its outcome does not count.
    WaitReady(handle, ceq_id, VANQ_CEQ_READY);
    const STATUS_CODE status = _ZelVanqCheckCompletionForControlWqe(handle, data->Port, VANQ_OP_CREATE_CEQ, 1, nullptr);
    if (status != ZEL_SUCCESS)
        Free(handle, ceq->ContextMemory);
    return status;
}

STATUS_CODE _ZelVanqCreateQueuePair(ADAPTER_HANDLE handle, u32 qp_id)
{
    VANQ_ADAPTER *data = PrivateOfHandle(handle);
    if (!HasContexts(data))
        return VANQ_QUEUE_FAILED;
    // One queue pair: an ID other than the port's NIC ID has no context.
    if (qp_id != NicQueueId(data->Port)) {
        ZelMaskedDebugPrint(kBadId, "Bad QP id %d\n", (int)qp_id);
        return VANQ_QUEUE_FAILED;
    }
    VANQ_QP_CONTEXT *qp = &data->QpContexts[0];
    VANQ_CQ_CONTEXT *nic_cq = &data->CqContexts[1];
    qp->SendRing = Allocate(handle, VANQ_WORK_QUEUE_WQES * VANQ_WQE_BYTES, &qp->SendRingPhysical);
    qp->ReceiveRing = Allocate(handle, VANQ_WORK_QUEUE_WQES * VANQ_WQE_BYTES, &qp->ReceiveRingPhysical);
    if (!qp->SendRing || !qp->ReceiveRing) {
        FreeQueuePairMemory(handle, qp);
        return ZEL_RESOURCE_ALLOCATION_FAILED;
    }
    qp->SendQueueSize = VANQ_WORK_QUEUE_WQES;
    qp->SendCq = nic_cq;
    qp->ReceiveQueueSize = VANQ_WORK_QUEUE_WQES;
    qp->ReceiveCq = nic_cq;
    qp->PciFunction = ZEL_LOCATION_FUNCTION(data->Owner->Location);
    qp->QpId = qp_id;
    if (!qp->QpContextMemory) {
        qp->QpContextMemory = Allocate(handle, 24, &qp->QpContextPhysical);
        if (!qp->QpContextMemory) {
            FreeQueuePairMemory(handle, qp);
            return ZEL_RESOURCE_ALLOCATION_FAILED;
        }
    }
    u8 context[24] = {};
    const u32 word = (u32)data->Port << 12 | 0x500;
    memcpy(context, &word, 4);
    memcpy(context + 8, &qp->SendRingPhysical, 8);
    memcpy(context + 16, &qp->ReceiveRingPhysical, 8);
    ZelUtoKMemcpy(qp->QpContextMemory, context, sizeof(context));
    PostControlWqe(handle, data, QpWqe(0x00258000u, qp_id, nic_cq->HandleMemory, qp->QpContextPhysical));
    const STATUS_CODE status = _ZelVanqCheckCompletionForControlWqe(handle, data->Port, VANQ_OP_CREATE_QP, 0, nullptr);
    if (status != ZEL_SUCCESS)
        FreeQueuePairMemory(handle, qp);
    return status;
}

// ---- Destruction ----

STATUS_CODE _ZelVanqDestroyQueuePair(ADAPTER_HANDLE handle, u32 qp_id)
{
    VANQ_ADAPTER *data = PrivateOfHandle(handle);
    if (!data)
        return ZEL_SUCCESS;
    if (qp_id != NicQueueId(data->Port)) {
        ZelMaskedDebugPrint(kBadId, "Bad QP id %d\n", (int)qp_id);
        return ZEL_SUCCESS;
    }
    if (!HasContexts(data))
        return ZEL_SUCCESS;
    VANQ_QP_CONTEXT *qp = &data->QpContexts[0];
    if (!qp->QpContextMemory && !qp->SendRing && !qp->ReceiveRing)
        return ZEL_SUCCESS; // never built
    STATUS_CODE status = VANQ_QUEUE_FAILED;
    if (PostControlWqe(handle, data,
                       QpWqe(0x00050002u, qp_id, data->CqContexts[0].HandleMemory, qp->QpContextPhysical)))
        status = _ZelVanqCheckCompletionForControlWqe(handle, data->Port, VANQ_OP_DESTROY_QP, 0, nullptr);
    if (status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kReset, "Completion for Destroy QP WQE errored out\n");
    FreeQueuePairMemory(handle, qp);
    return status;
}

STATUS_CODE _ZelVanqDestroyCompletionQueue(ADAPTER_HANDLE handle, u32 cq_id, u32 ceq_id)
{
    VANQ_ADAPTER *data = PrivateOfHandle(handle);
    const int index = _ZelVanqGetIndexfromQueue(data, cq_id);
    if (!HasContexts(data) || index < 0)
        return ZEL_SUCCESS;
    VANQ_CQ_CONTEXT *cq = &data->CqContexts[index];
    if (!cq->Ring)
        return ZEL_SUCCESS; // never built
    STATUS_CODE status = ZEL_SUCCESS;
    const bool posted = PostControlWqe(handle, data, CqWqe(0x00200405u, ceq_id, cq));
    if (cq_id != data->Port)
        status = posted ? _ZelVanqCheckCompletionForControlWqe(handle, data->Port, VANQ_OP_DESTROY_CQ, 0, nullptr)
                        : VANQ_QUEUE_FAILED;
    FreeCqMemory(handle, cq);
    return status;
}

STATUS_CODE _ZelVanqDestroyCEQueue(ADAPTER_HANDLE handle, u32 ceq_id)
{
    VANQ_ADAPTER *data = PrivateOfHandle(handle);
    if (!data || !data->CeqContext || !data->CeqContext->ContextMemory)
        return ZEL_SUCCESS;
    if (data->CqContexts)
        PostControlWqe(handle, data, CeqWqe(ceq_id << 8 | VANQ_OP_DESTROY_CEQ, data));
    ZelDelayMilliseconds(10);
    Free(handle, data->CeqContext->ContextMemory);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelVanqDestroyAllQueueAndHWContext(ADAPTER_HANDLE handle)
{
    VANQ_ADAPTER *data = PrivateOfHandle(handle);
    if (!data)
        return ZEL_SUCCESS;
    const u32 port = data->Port;
    const u32 nic = NicQueueId(port);
    _ZelVanqDestroyQueuePair(handle, nic);
    _ZelVanqDestroyCompletionQueue(handle, nic, port);
    _ZelVanqDestroyCompletionQueue(handle, port, port);
    _ZelVanqDestroyCEQueue(handle, port);
    Free(handle, data->ControlQueueRing);
    data->ControlQueueProducer = 0;
    Free(handle, data->ControlQueueContext);
    return ZEL_SUCCESS;
}

// ---- Send and receive completions ----

STATUS_CODE _ZelVanqCheckCompletionForNICWqe(ADAPTER_HANDLE handle, u32 queue_id, u8 check_ce_queue)
{
    ADAPTER_STRUCTURE *adapter = ValidAdapter(handle);
    VANQ_ADAPTER *data = PrivateOf(adapter);
    const int index = _ZelVanqGetIndexfromQueue(data, queue_id);
    if (!HasContexts(data) || index != 1 || !data->CqContexts[1].Ring)
        return VANQ_QUEUE_FAILED;
    VANQ_CQ_CONTEXT *cq = &data->CqContexts[1];
    VANQ_QP_CONTEXT *qp = &data->QpContexts[0];
    VANQ_CEQ_CONTEXT *ceq = data->CeqContext;
    u32 states[VANQ_NIC_CQ_ENTRIES];
    int found = -1;
    u32 attempt = 0;
    while (attempt < kSendAttempts && found < 0) {
        attempt++;
        ZelDelayMicroseconds(10);
        if (check_ce_queue) {
            const u64 entry = ReadCeqEntry(ceq);
            if (!(entry & VANQ_CEQE_VALID))
                continue;
            if ((entry & kContextMask) != CompletionContextOf(cq))
                break; // an event of another CQ ends the wait
            WriteCeqEntry(ceq, entry & kContextMask);
            AdvanceCeq(ceq);
        }
        ReadNicStates(cq, states);
        for (u32 j = 0; j < NicEntries(cq); j++) {
            const u32 s = states[j];
            if ((s & VANQ_CQE_VALID) && !(s & VANQ_CQE_ERROR_BITS) && (s & VANQ_CQE_SEND)) {
                found = (int)j;
                break;
            }
        }
    }
    // The send's buffer goes back and the queue moves on, completed or not.
    if (qp->TxBufferSlots && qp->SendCompletionIndex < qp->TxBufferSlotCount)
        _ZelReleaseTransmitBufferAt(adapter, &qp->TxBufferSlots[qp->SendCompletionIndex], 0);
    if (qp->OutstandingSends) {
        qp->OutstandingSends--;
        qp->SendCompletionIndex =
            qp->SendCompletionIndex + 1 < qp->SendQueueSize ? qp->SendCompletionIndex + 1 : 0;
    }
    if (found < 0) {
        ZelMaskedDebugPrint(kDiag, "Failed to recieve CQE after Attempt %d in check for NIC completion WQE \n",
                            (int)attempt);
        return VANQ_QUEUE_FAILED;
    }
    ClearNicEntry(cq, (u32)found);
    cq->NextIndex = (u32)found;
    GiveOneBack(handle, queue_id);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelVanqCheckCompletionForReceiveWqe(ADAPTER_HANDLE handle, u32 queue_id, u32 *length)
{
    VANQ_ADAPTER *data = PrivateOfHandle(handle);
    const int index = _ZelVanqGetIndexfromQueue(data, queue_id);
    if (!HasContexts(data) || index != 1 || !data->CqContexts[1].Ring)
        return VANQ_QUEUE_FAILED;
    VANQ_CQ_CONTEXT *cq = &data->CqContexts[1];
    VANQ_CEQ_CONTEXT *ceq = data->CeqContext;
    u32 states[VANQ_NIC_CQ_ENTRIES];
    bool seen_empty = false;
    for (u32 attempt = 0; attempt < kReceiveAttempts; attempt++) {
        const u64 entry = ReadCeqEntry(ceq);
        WriteCeqEntry(ceq, entry & kContextMask);
        if (!(entry & VANQ_CEQE_VALID))
            seen_empty = true;
        else if (!seen_empty)
            AdvanceCeq(ceq);
        ReadNicStates(cq, states);
        for (u32 j = 0; j < NicEntries(cq); j++) {
            const u32 s = states[j];
            if (!(s & VANQ_CQE_VALID) || (s & VANQ_CQE_ERROR_BITS))
                continue;
            if (s & VANQ_CQE_SEND) {
                ZelMaskedDebugPrint(ZEL_DEBUG_TX_SETUP, "Transmit CQE found\n");
                continue;
            }
            ZelMaskedDebugPrint(ZEL_DEBUG_TXRX_LOOP, "receive CQE found\n");
            if (length)
                *length = s & VANQ_CQE_LENGTH;
            ClearNicEntry(cq, j);
            GiveOneBack(handle, queue_id);
            return ZEL_SUCCESS;
        }
        ZelDelayMicroseconds(10);
    }
    return VANQ_QUEUE_FAILED;
}

STATUS_CODE _ZelVanqClearAllCeqe(ADAPTER_HANDLE handle, u32)
{
    VANQ_ADAPTER *data = PrivateOfHandle(handle);
    if (!HasContexts(data))
        return ZEL_SUCCESS;
    VANQ_CEQ_CONTEXT *ceq = data->CeqContext;
    // Each entry cleared makes room; a ring of 32 ends within 33 looks.
    for (u32 looked = 0; looked <= VANQ_CEQ_ENTRIES; looked++) {
        ZelDelayMilliseconds(1);
        const u64 entry = ReadCeqEntry(ceq);
        if (!(entry & VANQ_CEQE_VALID))
            break;
        WriteCeqEntry(ceq, entry & kContextMask);
        AdvanceCeq(ceq);
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelVanqReturnAllCqeToHw(ADAPTER_HANDLE handle, u32 queue_id)
{
    VANQ_ADAPTER *data = PrivateOfHandle(handle);
    const int index = _ZelVanqGetIndexfromQueue(data, queue_id);
    if (!HasContexts(data) || index != 1 || !data->CqContexts[1].Ring)
        return ZEL_SUCCESS;
    VANQ_CQ_CONTEXT *cq = &data->CqContexts[1];
    u32 states[VANQ_NIC_CQ_ENTRIES];
    ReadNicStates(cq, states);
    for (u32 j = 0; j < NicEntries(cq); j++) {
        if (!(states[j] & VANQ_CQE_VALID))
            continue;
        ClearNicEntry(cq, j);
        GiveOneBack(handle, queue_id);
    }
    return ZEL_SUCCESS;
}

// ---- Start, stop, release, reset ----

STATUS_CODE _ZelVanqStartAdapter(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = ValidAdapter(handle);
    VANQ_ADAPTER *data = PrivateOf(adapter);
    if (!data)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!(adapter->InitFlags & kTxRxUse) || adapter->QueuesStarted)
        return ZEL_SUCCESS;
    // The contexts are made once; resources that a failed start could not
    // have are taken again here.
    if (!HasContexts(data) || !HasQueueResources(adapter, data)) {
        const STATUS_CODE status = _ZelVanqCreateSwQueueContextAndResource(handle, 0);
        if (status != ZEL_SUCCESS)
            return status;
    }
    // A start that failed part-way left queues built; they go before the
    // contexts are cleared, so that nothing is lost.
    if (HasLeftovers(data))
        _ZelVanqDestroyAllQueueAndHWContext(handle);
    _ZelVanqReinitializeSwQueueContext(handle);
    const u32 port = data->Port;
    const u32 nic = NicQueueId(port);
    STATUS_CODE status = _ZelVanqCreateControlQueue(handle, port);
    if (status == ZEL_SUCCESS)
        status = _ZelVanqCreateCompletionQueue(handle, port, port);
    if (status == ZEL_SUCCESS) {
        _ZelVanqPostCompletionEntriestoHw(handle, port, VANQ_CONTROL_CQ_ENTRIES);
        status = _ZelVanqCreateCEQueue(handle, port);
    }
    if (status == ZEL_SUCCESS)
        status = _ZelVanqCreateCompletionQueue(handle, nic, port);
    if (status == ZEL_SUCCESS)
        status = _ZelVanqCreateQueuePair(handle, nic);
    if (status != ZEL_SUCCESS)
        return status;
    data->RxQueueCount = 1;
    data->TxQueueCount = 1;
    adapter->QueuesStarted = 1;
    _ZelVanqMacInitScript(handle);
    ZelMaskedDebugPrint(kReset, "Setting up tx/rx resources and programming HW descriptor ring locations\n");
    status = _ZelVanqSetupTxRxResources(adapter);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kReset, "ZelVanqStartAdapter setup TX and RX resources failed\n");
        return status;
    }
    _ZelVanqClearAllCeqe(handle, port);
    _ZelVanqPostCompletionEntriestoHw(handle, nic, VANQ_NIC_CQ_ENTRIES);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelVanqStopAdapter(ADAPTER_HANDLE handle)
{
    return SwitchUnits(handle, 0, VANQ_TX_ENABLE, VANQ_RX_ENABLE);
}

STATUS_CODE _ZelVanqReleaseAdapter(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = ValidAdapter(handle);
    if (!adapter)
        return ZEL_SUCCESS;
    VANQ_ADAPTER *data = PrivateOf(adapter);
    if (data && (adapter->InitFlags & kTxRxUse) && adapter->QueuesStarted) {
        _ZelVanqStopAdapter(handle);
        _ZelVanqDestroyAllQueueAndHWContext(handle);
        adapter->QueuesStarted = 0;
        _ZelVanqResetHw(handle);
        _ZelVanqDestroyAllSwContextAndResource(handle);
    }
    // What a failed start built, and the contexts and buffers it made, go too.
    if (data && HasLeftovers(data))
        _ZelVanqDestroyAllQueueAndHWContext(handle);
    if (data && (data->QpContexts || data->CqContexts || data->CeqContext || adapter->TxBufferPool.Entries))
        _ZelVanqDestroyAllSwContextAndResource(handle);
    if (adapter->RegisterBase)
        ZelUnmapAddress(adapter->RegisterBase, adapter->RegisterBasePhysical, kRegisterWindow);
    adapter->RegisterBase = nullptr;
    _ZelFreeMemory(adapter->FamilyPrivate, __FILE__, __LINE__);
    adapter->FamilyPrivate = nullptr;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelVanqResetAdapter(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = ValidAdapter(handle);
    VANQ_ADAPTER *data = PrivateOf(adapter);
    if (!data)
        return ZEL_INVALID_ADAPTER_HANDLE;
    ZelStopAdapter(handle);
    if (!(adapter->InitFlags & kTxRxUse))
        return ZEL_SUCCESS;
    const bool started = adapter->QueuesStarted != 0;
    if (started) {
        _ZelVanqDestroyAllQueueAndHWContext(handle);
        adapter->QueuesStarted = 0;
    }
    // A MAC reset that did not reach the control register fails the reset;
    // the adapter stays stopped without queues, and the next reset or start
    // builds them again.
    const STATUS_CODE status = _ZelVanqResetHw(handle);
    if (status != ZEL_SUCCESS)
        return status;
    if (!started || data->PhyResetPending) {
        if (VanqQueuesReadIndexed(handle, kPreQueueScriptGate) == 0x80)
            _ZelVanqMacInitScriptPreQueueCreation(handle);
        _ZelVanqResetPhy(handle);
        data->PhyResetPending = 0;
    }
    VanqQueuesReadIndexed(handle, VANQ_XAUI_STATUS);
    VanqQueuesReadIndexed(handle, VANQ_XAUI_STATUS + VANQ_BANK_STRIDE);
    return ZelStartAdapter(handle);
}
