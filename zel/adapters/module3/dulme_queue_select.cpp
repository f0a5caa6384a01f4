// Queue selection on the 10-gigabit module: counts and current queues, copies
// of the queue records, descriptor types, resource methods, queue enables,
// the transmit and receive units, transmit round robin, the receive filter
// bits of the test traffic, and the running transmit/receive totals.
#include <string.h>

#include "dulme_queue.h"
#include "dulme_vf.h"
#include "public_call.h"
#include "shared/dulme_api.h"
#include "zel_debug.h"
#include "zel_os.h"

using namespace zel::dulme;

namespace {

constexpr u32 kDulmeQueueSelectTxRx = 0x20u;
constexpr u32 kDulmeQueueSelectFilterControl = 0x5080, kReceiveControl = 0x3000, kDulmeQueueSelectDmaTxControl = 0x4A80;

template <class Record>
STATUS_CODE CopyRecord(Record *queues, u32 count, u32 queue, Record *out)
{
    if (!out || !queues || queue >= count)
        return ZEL_INVALID_PARAMETER;
    *out = queues[queue];
    return ZEL_SUCCESS;
}

} // namespace

u32 _ZelDulmeGetTxQueueCount(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    return adapter ? PrivateOf(adapter)->TxQueueCount : 0;
}

u32 _ZelDulmeGetRxQueueCount(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    return adapter ? PrivateOf(adapter)->RxQueueCount : 0;
}

u32 _ZelDulmeGetCurrentTxQueue(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    return adapter ? PrivateOf(adapter)->CurrentTxQueue : 0;
}

u32 _ZelDulmeGetCurrentRxQueue(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    return adapter ? PrivateOf(adapter)->CurrentRxQueue : 0;
}

STATUS_CODE _ZelDulmeGetTxResourceAllocationAmount(ADAPTER_HANDLE handle, u32 *amount)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    TX_QUEUE_CONTROL *control = TxQueue(adapter, PrivateOf(adapter)->CurrentTxQueue);
    if (!control)
        return ZEL_RESOURCE_UNAVAILABLE;
    if (!amount)
        return ZEL_INVALID_PARAMETER;
    *amount = control->DescriptorCount;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelDulmeGetRxResourceAllocationAmount(ADAPTER_HANDLE handle, u32 *amount)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    RX_QUEUE_CONTROL *control = RxQueue(adapter, PrivateOf(adapter)->CurrentRxQueue);
    if (!control)
        return ZEL_RESOURCE_UNAVAILABLE;
    if (!amount)
        return ZEL_INVALID_PARAMETER;
    *amount = control->DescriptorCount;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelDulmeGetTxControlStructure(ADAPTER_HANDLE handle, TX_QUEUE_CONTROL *control)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    DULME_PRIVATE *block = PrivateOf(adapter);
    return CopyRecord(TxQueues(adapter), block->TxQueueCount, block->CurrentTxQueue, control);
}

STATUS_CODE _ZelDulmeGetRxControlStructure(ADAPTER_HANDLE handle, RX_QUEUE_CONTROL *control)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    DULME_PRIVATE *block = PrivateOf(adapter);
    return CopyRecord(RxQueues(adapter), block->RxQueueCount, block->CurrentRxQueue, control);
}

STATUS_CODE _ZelDulmeGetTxControlStructureForQueue(ADAPTER_HANDLE handle, u32 queue, TX_QUEUE_CONTROL *control)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    return CopyRecord(TxQueues(adapter), PrivateOf(adapter)->TxQueueCount, queue, control);
}

STATUS_CODE _ZelDulmeGetRxControlStructureForQueue(ADAPTER_HANDLE handle, u32 queue, RX_QUEUE_CONTROL *control)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    return CopyRecord(RxQueues(adapter), PrivateOf(adapter)->RxQueueCount, queue, control);
}

STATUS_CODE _ZelDulmeGetTxControlPointer(ADAPTER_HANDLE handle, TX_QUEUE_CONTROL **control)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!control)
        return ZEL_INVALID_PARAMETER;
    *control = TxQueue(adapter, PrivateOf(adapter)->CurrentTxQueue);
    return ZEL_SUCCESS;
}

// ---- Descriptor types and resource methods ----

STATUS_CODE _ZelDulmeSetTxDescriptorType(ADAPTER_HANDLE handle, u32 type)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (type > 1)
        return ZEL_INVALID_PARAMETER;
    for (u32 q = 0; q < PrivateOf(adapter)->TxQueueCount; q++) {
        TxQueue(adapter, q)->DescriptorType = type;
        ZelMaskedDebugPrint(kDulmeQueueSelectTxRx, "Setting TX descriptor type %d for queue %d\n", (int)type, (int)q);
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelDulmeSetRxDescriptorType(ADAPTER_HANDLE handle, u32 type)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (type > 1)
        return ZEL_INVALID_PARAMETER;
    // Every queue takes the type; the first ring not laid again is the answer.
    STATUS_CODE status = ZEL_SUCCESS;
    for (u32 q = 0; q < PrivateOf(adapter)->RxQueueCount; q++) {
        RX_QUEUE_CONTROL *control = RxQueue(adapter, q);
        control->DescriptorType = type;
        ZelMaskedDebugPrint(kDulmeQueueSelectTxRx, "Setting descriptor type %d in queue %d\n", (int)type, (int)q);
        if (control->Ring) {
            const STATUS_CODE laid = _ZelDulmeSetupReceiveStructuresPerQueue(handle, q);
            if (status == ZEL_SUCCESS)
                status = laid;
        }
    }
    return status;
}

u32 _ZelDulmeGetTxDescriptorType(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    TX_QUEUE_CONTROL *control = adapter ? TxQueue(adapter, PrivateOf(adapter)->CurrentTxQueue) : nullptr;
    if (!control)
        return 0;
    ZelMaskedDebugPrint(kDulmeQueueSelectTxRx, "Getting TX descriptor type %d for queue %d\n", (int)control->DescriptorType,
                        (int)PrivateOf(adapter)->CurrentTxQueue);
    return control->DescriptorType;
}

u32 _ZelDulmeGetRxDescriptorType(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    RX_QUEUE_CONTROL *control = adapter ? RxQueue(adapter, PrivateOf(adapter)->CurrentRxQueue) : nullptr;
    if (!control)
        return 0;
    ZelMaskedDebugPrint(kDulmeQueueSelectTxRx, "Getting RX descriptor type %d for queue %d\n", (int)control->DescriptorType,
                        (int)PrivateOf(adapter)->CurrentRxQueue);
    return control->DescriptorType;
}

STATUS_CODE _ZelDulmeSetResourceCalculationMethod(ADAPTER_HANDLE handle, u32 method, u8 transmit)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    static const struct {
        u32 method;
        const char *text;
    } kMethods[] = {{ZEL_RESOURCE_METHOD_WRITE_BACK, "descriptor writeback"},
                    {ZEL_RESOURCE_METHOD_HEAD_TAIL, "head/tail math"},
                    {ZEL_RESOURCE_METHOD_DEFAULT, "default"},
                    {ZEL_RESOURCE_METHOD_HEAD_WRITE_BACK, "head writeback"}};
    for (const auto &row : kMethods) {
        if (row.method != method || (method == ZEL_RESOURCE_METHOD_HEAD_WRITE_BACK && !transmit))
            continue;
        ZelMaskedDebugPrint(kDulmeQueueSelectTxRx, "Setting %s resource calculation method to %s\n",
                            transmit ? "transmit" : "receive", row.text);
        (transmit ? adapter->TxResourceMethod : adapter->RxResourceMethod) = method;
        return ZEL_SUCCESS;
    }
    return ZEL_INVALID_PARAMETER;
}

u32 _ZelDulmeGetSupportedResourceMethods(ADAPTER_HANDLE, u8 transmit)
{
    return transmit ? 7u : 3u;
}

// ---- Current queues, enables and units ----

STATUS_CODE _ZelDulmeMakeTxQueueCurrent(ADAPTER_HANDLE handle, u32 queue)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    TX_QUEUE_CONTROL *control = TxQueue(adapter, queue);
    if (!control)
        return ZEL_INVALID_PARAMETER;
    PrivateOf(adapter)->CurrentTxQueue = queue;
    if (!control->Ring) {
        const STATUS_CODE status = _ZelDulmeAllocateTransmitResources(handle, DULME_DEFAULT_DESCRIPTORS, 0);
        if (status != ZEL_SUCCESS)
            return status;
        // A ring the queue registers do not name is not a selected queue:
        // it is given up, so that the next selection lays it again.
        const STATUS_CODE laid = _ZelDulmeSetupTransmitStructuresPerQueue(handle, queue);
        if (laid != ZEL_SUCCESS) {
            _ZelDulmeFreeTransmitResourcesPerQueue(handle, queue);
            return laid;
        }
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelDulmeSetCurrentTxQueue(ADAPTER_HANDLE handle, u32 queue)
{
    const STATUS_CODE made = _ZelDulmeMakeTxQueueCurrent(handle, queue);
    if (made != ZEL_SUCCESS)
        return made;
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    const u32 txdctl = TxControlOf(adapter, queue);
    if (!(Reg(adapter, txdctl) & DULME_QUEUE_ENABLE)) {
        ModifyReg(adapter, txdctl, 0, DULME_QUEUE_ENABLE);
        if (HwOf(adapter)->mac.slow_platform)
            ZelDelayMicroseconds(100);
    }
    if (adapter->OffloadMode == 0x100000u)
        ZelEnableTxRoundRobinQueue(handle);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelDulmeSetCurrentRxQueue(ADAPTER_HANDLE handle, u32 queue)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    RX_QUEUE_CONTROL *control = RxQueue(adapter, queue);
    if (!control)
        return ZEL_INVALID_ADAPTER_HANDLE;
    PrivateOf(adapter)->CurrentRxQueue = queue;
    if (!control->Ring) {
        const STATUS_CODE status = _ZelDulmeAllocateReceiveResourcesPerQueue(handle, queue, DULME_DEFAULT_DESCRIPTORS);
        if (status != ZEL_SUCCESS)
            return status;
        const STATUS_CODE laid = _ZelDulmeSetupReceiveStructuresPerQueue(handle, queue);
        if (laid != ZEL_SUCCESS) {
            _ZelDulmeFreeReceiveResourcesPerQueue(handle, queue);
            return laid;
        }
    }
    return ZEL_SUCCESS;
}

u8 _ZelDulmeIsQueueEnabled(ADAPTER_HANDLE handle, u32 queue, u8 transmit)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return 0;
    DULME_PRIVATE *block = PrivateOf(adapter);
    if (queue >= (transmit ? block->TxQueueCount : block->RxQueueCount))
        return 0;
    const u32 offset = (transmit ? TxBlock(queue) : RxBlock(queue)) + 0x28;
    return (Reg(adapter, offset) & DULME_QUEUE_ENABLE) ? 1 : 0;
}

STATUS_CODE _ZelDulmeDisableRxQueue(ADAPTER_HANDLE handle, u32 queue)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (queue >= PrivateOf(adapter)->RxQueueCount)
        return ZEL_INVALID_PARAMETER;
    ModifyReg(adapter, RxBlock(queue) + 0x28, DULME_QUEUE_ENABLE, 0);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelDulmeSetTransmitUnit(ADAPTER_HANDLE handle, u8 enable)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    DULME_PRIVATE *block = PrivateOf(adapter);
    const bool after_zv58 = CodeOf(adapter) != 0x30001;
    if (enable) {
        const STATUS_CODE status = _ZelDulmeSetCurrentTxQueue(handle, block->CurrentTxQueue);
        if (after_zv58)
            ModifyReg(adapter, kDulmeQueueSelectDmaTxControl, 0, 1);
        return status;
    }
    for (u32 q = 0; q < block->TxQueueCount; q++) {
        const u32 txdctl = TxBlock(q) + 0x28;
        if (Reg(adapter, txdctl) & DULME_QUEUE_ENABLE)
            ModifyReg(adapter, txdctl, DULME_QUEUE_ENABLE, 0);
    }
    if (after_zv58)
        ModifyReg(adapter, kDulmeQueueSelectDmaTxControl, 1, 0);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelDulmeSetReceiveUnit(ADAPTER_HANDLE handle, u8 enable)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    DULME_PRIVATE *block = PrivateOf(adapter);
    // The unit is switched in the receive control as read: one that could
    // not be read is not written from nothing (its filters and modes would
    // be cleared); nothing is switched and the failure is the answer.
    u32 rxctrl = 0;
    const STATUS_CODE read = ZelReadMacRegister32(adapter, kReceiveControl, &rxctrl);
    if (read != ZEL_SUCCESS)
        return read;
    if (enable) {
        const u32 queue = block->CurrentRxQueue;
        RX_QUEUE_CONTROL *control = RxQueue(adapter, queue);
        ModifyReg(adapter, RxBlock(queue) + 0x28, 0, DULME_QUEUE_ENABLE);
        if (control && control->DescriptorCount)
            SetReg(adapter, RxBlock(queue) + 0x18, control->DescriptorCount - 1);
        rxctrl |= 1u;
    } else {
        rxctrl &= ~1u;
    }
    (void)dulme_enable_rx_dma(HwOf(adapter), rxctrl);
    return ZEL_SUCCESS;
}

namespace {

STATUS_CODE RoundRobin(ADAPTER_HANDLE handle, u32 arbiter)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (Reg(adapter, arbiter) & 1u)
        ModifyReg(adapter, arbiter, 1u, 0);
    if (PrivateOf(adapter)->TxPacketBufferLayout == 1 && (Reg(adapter, 0xCD00) & 0x20u))
        SetReg(adapter, 0xCD00, 0);
    return ZEL_SUCCESS;
}

} // namespace

STATUS_CODE _ZelDulmeZV59EnableRoundRobinTxQueue(ADAPTER_HANDLE handle)
{
    return RoundRobin(handle, 0x4900);
}

STATUS_CODE _ZelDulmeZV58EnableRoundRobinTxQueue(ADAPTER_HANDLE handle)
{
    return RoundRobin(handle, 0x7F40);
}

// ---- Receive filter bits and sizes ----

STATUS_CODE _ZelDulmeSetPromiscuousMode(ADAPTER_HANDLE handle, u32 mask)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    u32 set = 0;
    if (mask & 4u)
        set |= 0x400;
    if (mask & 2u)
        set |= 0x100;
    if (mask & 1u)
        set |= 0x200;
    // The filter control holds other receive bits (store bad packets): one
    // that could not be read is not written back with them cleared.
    return ModifyRegChecked(adapter, kDulmeQueueSelectFilterControl, 0x700u, set);
}

STATUS_CODE _ZelDulmeSetStoreBadPacket(ADAPTER_HANDLE handle, u8 store)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    return ModifyRegChecked(adapter, kDulmeQueueSelectFilterControl, 2u, store ? 2u : 0);
}

STATUS_CODE _ZelDulmeCalculateMaxPacketSize(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    const u32 largest = ZelGetMaximumContiguousAllocationSize();
    const u32 most = CodeOf(adapter) == 0x30001 ? 8128u : 0x3E00u;
    adapter->MaxPacketSize = largest < most ? largest : most;
    return ZEL_SUCCESS;
}

u32 _ZelDulmeGetHwStatFailures(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return 0;
    u64 &total = PrivateOf(adapter)->Statistics[0];
    total += Reg(adapter, 0x4000);
    return (u32)total;
}

STATUS_CODE _ZelDulmeUpdateTxRxStatistics(ADAPTER_HANDLE handle, u8 transmit, u8 receive)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    // A counter read that was not made adds nothing and is the answer: the
    // clear-on-read register keeps its count for the next update.
    DULME_PRIVATE *block = PrivateOf(adapter);
    const struct {
        bool wanted;
        u32 counter, offset;
    } kTotals[] = {{transmit != 0, 81, 0x40D4}, {receive != 0, 80, 0x40D0}};
    for (const auto &total : kTotals) {
        if (!total.wanted)
            continue;
        u32 value = 0;
        if (const STATUS_CODE status = ZelReadMacRegister32(adapter, total.offset, &value))
            return status;
        block->Statistics[total.counter] += value;
    }
    return ZEL_SUCCESS;
}
