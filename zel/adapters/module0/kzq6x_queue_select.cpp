// Queue selection of the gigabit module: the current transmit and receive
// queues (a queue's ring is built on first use), queue counts and enable
// states, descriptor types, resource-calculation methods, copies of the queue
// records, the two-pool arbiter of code 62 and the transmit bookkeeping reset;
// and the names the filler finds the data-path operations by.
#include <string.h>

#include "kzq6x_queue.h"
#include "public_call.h"
#include "zel_debug.h"
#include "zel_offload_calls.h"

using namespace zel::module0;

namespace {

constexpr u32 kQueueEnable = 1u << 25;

bool ValidHandle(ADAPTER_HANDLE handle, u32 line)
{
    return _ZelIsHandleValidFunc(handle, kTxRxSource, line) && OpenAdapter(handle);
}

} // namespace

STATUS_CODE _ZelKzq6xSetCurrentTxQueue(ADAPTER_HANDLE handle, u32 queue)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    KZQ6X_PRIVATE *block = PrivateOf(adapter);
    if (!block->TxQueues || queue >= block->TxQueueCount)
        return ZEL_INVALID_PARAMETER;
    block->CurrentTxQueue = queue;
    STATUS_CODE status = ZEL_SUCCESS;
    if (block->TxQueueCount >= 2 && !block->TxQueues[queue].Ring) {
        status = _ZelKzq6xAllocateTransmitResources(handle, KZQ6X_DEFAULT_DESCRIPTORS, 0);
        // A ring the queue registers do not name is not a selected queue:
        // it is given up, and not enabled, so that the next selection lays
        // it again.
        if (status == ZEL_SUCCESS) {
            const STATUS_CODE laid = _ZelKzq6xSetupTransmitStructuresPerQueue(handle, &block->TxQueues[queue], queue);
            if (laid != ZEL_SUCCESS) {
                _ZelKzq6xFreeTransmitResourcesPerQueue(handle, &block->TxQueues[queue]);
                return laid;
            }
        }
    }
    const u32 code = CodeOf(adapter);
    // A queue register that cannot be read is left as it is, and its read's
    // failure is answered.
    STATUS_CODE enabled = ZEL_SUCCESS;
    if (code >= 61) {
        enabled = ModifyRegister(adapter, TxBlock(queue) + 0x28, 0, kQueueEnable);
    } else if (code >= 20) {
        const u32 arbitration = 0x3840 + 0x100 * queue;
        const u32 count_bits = code == 51 ? 3u : 0;
        enabled = ModifyRegister(adapter, arbitration, count_bits, (1u << 10) | (count_bits & 1u));
    }
    return status == ZEL_SUCCESS ? enabled : status;
}

STATUS_CODE _ZelKzq6xSetCurrentRxQueue(ADAPTER_HANDLE handle, u32 queue)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    KZQ6X_PRIVATE *block = PrivateOf(adapter);
    if (!block->RxQueues || queue >= block->RxQueueCount)
        return ZEL_INVALID_PARAMETER;
    block->CurrentRxQueue = queue;
    if (block->RxQueueCount >= 2 && !block->RxQueues[queue].Ring) {
        const STATUS_CODE status =
            _ZelKzq6xAllocateReceiveResourcesPerQueue(handle, KZQ6X_DEFAULT_DESCRIPTORS, 0, queue);
        if (status != ZEL_SUCCESS)
            return status;
        const STATUS_CODE laid = _ZelKzq6xSetupReceiveStructuresPerQueue(handle, &block->RxQueues[queue], queue);
        if (laid != ZEL_SUCCESS) {
            _ZelKzq6xFreeReceiveResourcesPerQueue(handle, queue);
            return laid;
        }
    }
    return ZEL_SUCCESS;
}

u32 _ZelKzq6xGetCurrentTxQueue(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    return adapter ? PrivateOf(adapter)->CurrentTxQueue : 0;
}

u32 _ZelKzq6xGetCurrentRxQueue(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    return adapter ? PrivateOf(adapter)->CurrentRxQueue : 0;
}

u32 _ZelKzq6xGetTxQueueCount(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    return adapter ? PrivateOf(adapter)->TxQueueCount : 0;
}

u32 _ZelKzq6xGetRxQueueCount(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    return adapter ? PrivateOf(adapter)->RxQueueCount : 0;
}

u8 _ZelKzq6xIsQueueEnabled(ADAPTER_HANDLE handle, u32 queue, u8 transmit)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return 0;
    const u32 code = CodeOf(adapter);
    if (transmit == 1) {
        if (code >= 61)
            return (ReadRegister(adapter, TxBlock(queue) + 0x28) & kQueueEnable) ? 1 : 0;
        if (code >= 50 && code <= 60)
            return (ReadRegister(adapter, 0x3840 + 0x100 * queue) & (1u << 10)) ? 1 : 0;
        return queue == 0 ? 1 : 0;
    }
    if (code >= 61)
        return (ReadRegister(adapter, RxBlock(queue) + 0x28) & kQueueEnable) ? 1 : 0;
    if (code == 52)
        return queue == 0 || (ReadRegister(adapter, 0x5818) & 3u) != 0 ? 1 : 0;
    return queue == 0 ? 1 : 0;
}

STATUS_CODE _ZelKzq6xDisableRxQueue(ADAPTER_HANDLE handle, u32 queue)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (CodeOf(adapter) < 61 || queue >= PrivateOf(adapter)->RxQueueCount)
        return ZEL_INVALID_PARAMETER;
    return ModifyRegister(adapter, RxBlock(queue) + 0x28, kQueueEnable, 0);
}

STATUS_CODE _ZelKzq6xGetTxResourceAllocationAmount(ADAPTER_HANDLE handle, u32 *amount)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter || !amount)
        return ZEL_INVALID_PARAMETER;
    KZQ6X_PRIVATE *block = PrivateOf(adapter);
    *amount = 0;
    if (!block->TxQueues)
        return ZEL_RESOURCE_UNAVAILABLE;
    *amount = block->TxQueues[block->CurrentTxQueue].DescriptorCount;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzq6xGetRxResourceAllocationAmount(ADAPTER_HANDLE handle, u32 *amount)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter || !amount)
        return ZEL_INVALID_PARAMETER;
    KZQ6X_PRIVATE *block = PrivateOf(adapter);
    *amount = 0;
    if (!block->RxQueues)
        return ZEL_RESOURCE_UNAVAILABLE;
    *amount = block->RxQueues[block->CurrentRxQueue].DescriptorCount;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzq6xSetTxDescriptorType(ADAPTER_HANDLE handle, u32 type)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (CodeOf(adapter) < 20)
        return ZEL_FEATURE_NOT_SUPPORTED;
    if (type > 1)
        return ZEL_INVALID_PARAMETER;
    KZQ6X_PRIVATE *block = PrivateOf(adapter);
    for (u32 q = 0; block->TxQueues && q < block->TxQueueCount; q++) {
        if (block->TxQueues[q].DescriptorType != type) {
            block->TxQueues[q].DescriptorType = type;
            ZelMaskedDebugPrint(ZEL_DEBUG_RESET, "Setting TX descriptor type %d\n", (int)type);
        }
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzq6xSetRxDescriptorType(ADAPTER_HANDLE handle, u32 type)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    const u32 code = CodeOf(adapter);
    if (code < 20)
        return ZEL_FEATURE_NOT_SUPPORTED;
    if (type > 1)
        return ZEL_INVALID_PARAMETER;
    KZQ6X_PRIVATE *block = PrivateOf(adapter);
    if (!block->RxQueues || block->RxQueueCount == 0)
        return ZEL_SUCCESS;
    const u32 remembered = block->CurrentRxQueue;
    for (u32 q = 0; q < block->RxQueueCount; q++) {
        RX_QUEUE_CONTROL &control = block->RxQueues[q];
        if (control.DescriptorType == type)
            continue;
        control.DescriptorType = type;
        if (code <= 60)
            ModifyRegister(adapter, 0x5008, 0x8000u, type == 1 ? 0x8000u : 0);
        if (control.Ring)
            _ZelKzq6xSetupRxDefaultsOnQueue(handle, q);
    }
    if (block->CurrentRxQueue != remembered)
        ZelSetCurrentRxQueue(handle, remembered);
    return ZEL_SUCCESS;
}

u32 _ZelKzq6xGetTxDescriptorType(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter || CodeOf(adapter) < 20)
        return 0;
    KZQ6X_PRIVATE *block = PrivateOf(adapter);
    return block->TxQueues ? block->TxQueues[block->CurrentTxQueue].DescriptorType : 0;
}

u32 _ZelKzq6xGetRxDescriptorType(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter || CodeOf(adapter) < 20)
        return 0;
    KZQ6X_PRIVATE *block = PrivateOf(adapter);
    return block->RxQueues ? block->RxQueues[block->CurrentRxQueue].DescriptorType : 0;
}

STATUS_CODE _ZelKzq6xSetResourceCalculationMethod(ADAPTER_HANDLE handle, u32 method, u8 transmit)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    const char *direction = transmit == 1 ? "transmit" : "receive";
    static const char *const kNames[] = {"default", "writeback", "head/tail math"};
    constexpr u32 kMask = ZEL_DEBUG_TX_SETUP | ZEL_DEBUG_RX_SETUP;
    u32 &field = transmit == 1 ? adapter->TxResourceMethod : adapter->RxResourceMethod;
    if (method <= ZEL_RESOURCE_METHOD_HEAD_TAIL) {
        field = method;
        ZelMaskedDebugPrint(kMask, "Setting %s resource calculation method to %s\n", direction, kNames[method]);
        return ZEL_SUCCESS;
    }
    if (method == ZEL_RESOURCE_METHOD_HEAD_WRITE_BACK && transmit == 1 && CodeOf(adapter) >= 61) {
        field = method;
        ZelMaskedDebugPrint(kMask, "Setting %s resource calculation method to head writeback\n", direction);
        return ZEL_SUCCESS;
    }
    return ZEL_INVALID_PARAMETER;
}

u32 _ZelKzq6xGetSupportedResourceMethods(ADAPTER_HANDLE handle, u8 transmit)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    return adapter && transmit == 1 && CodeOf(adapter) > 60 ? 7u : 3u;
}

STATUS_CODE _ZelKzq6xGetTxControlStructure(ADAPTER_HANDLE handle, TX_QUEUE_CONTROL *control)
{
    if (!control)
        return ZEL_INVALID_PARAMETER;
    if (!ValidHandle(handle, __LINE__))
        return ZEL_INVALID_ADAPTER_HANDLE;
    KZQ6X_PRIVATE *block = PrivateOf(OpenAdapter(handle));
    if (!block->TxQueues)
        return ZEL_RESOURCE_UNAVAILABLE;
    *control = block->TxQueues[block->CurrentTxQueue];
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzq6xGetRxControlStructure(ADAPTER_HANDLE handle, RX_QUEUE_CONTROL *control)
{
    if (!control)
        return ZEL_INVALID_PARAMETER;
    if (!ValidHandle(handle, __LINE__))
        return ZEL_INVALID_ADAPTER_HANDLE;
    KZQ6X_PRIVATE *block = PrivateOf(OpenAdapter(handle));
    if (!block->RxQueues)
        return ZEL_RESOURCE_UNAVAILABLE;
    *control = block->RxQueues[block->CurrentRxQueue];
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzq6xGetTxControlStructureForQueue(ADAPTER_HANDLE handle, u32 queue, TX_QUEUE_CONTROL *control)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    KZQ6X_PRIVATE *block = PrivateOf(adapter);
    if (!control || !block->TxQueues || queue >= block->TxQueueCount)
        return ZEL_INVALID_PARAMETER;
    *control = block->TxQueues[queue];
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzq6xGetRxControlStructureForQueue(ADAPTER_HANDLE handle, u32 queue, RX_QUEUE_CONTROL *control)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    KZQ6X_PRIVATE *block = PrivateOf(adapter);
    if (!control || !block->RxQueues || queue >= block->RxQueueCount)
        return ZEL_INVALID_PARAMETER;
    *control = block->RxQueues[queue];
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzq6xGetTxControlPointer(ADAPTER_HANDLE handle, TX_QUEUE_CONTROL **control)
{
    if (!control)
        return ZEL_INVALID_PARAMETER;
    if (!ValidHandle(handle, __LINE__))
        return ZEL_INVALID_ADAPTER_HANDLE;
    KZQ6X_PRIVATE *block = PrivateOf(OpenAdapter(handle));
    *control = block->TxQueues ? &block->TxQueues[block->CurrentTxQueue] : nullptr;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzq6xSetHwDceArbiterConfiguration(ADAPTER_HANDLE handle, u8 enable, void *pools)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (pools)
        *static_cast<u32 *>(pools) = 2;
    if (enable != 1 || CodeOf(adapter) != 62) {
        ZelFreeReceiveResources(handle);
        ZelSetCurrentTxQueue(handle, 0);
        ZelSetCurrentRxQueue(handle, 0);
        return ZEL_SUCCESS;
    }
    constexpr u32 kMask = ZEL_DEBUG_TX_SETUP | ZEL_DEBUG_RX_SETUP;
    ZelMaskedDebugPrint(kMask, "Setting TX FIFO size to 2 buffers of 20K\n");
    WriteRegister(adapter, 0x3404, 0x00140014u);
    ZelMaskedDebugPrint(kMask, "Setting RX FIFO size to 2 buffers of 32K\n");
    WriteRegister(adapter, 0x2404, 0x00200020u);
    ModifyRegister(adapter, 0x18, 0, 1u << 29);
    ModifyRegister(adapter, 0x5818, 0, 1u);
    ZelSetTxDescriptorType(handle, 1);
    ZelSetRxDescriptorType(handle, 1);
    STATUS_CODE status = ZEL_SUCCESS;
    for (u32 pool = 0; pool < 2; pool++) {
        ZelSetCurrentTxQueue(handle, 8 * pool);
        status = ZelSetCurrentRxQueue(handle, 8 * pool);
    }
    return status;
}

STATUS_CODE _ZelKzq6xResetAllTransmitBuffers(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    KZQ6X_PRIVATE *block = PrivateOf(adapter);
    if (!block->TxQueues)
        return ZEL_SUCCESS;
    _ZelResetAllTransmitBuffers(adapter);
    for (u32 q = 0; q < block->TxQueueCount; q++) {
        TX_QUEUE_CONTROL &control = block->TxQueues[q];
        for (u32 i = 0; control.BufferIndexes && i < control.DescriptorCount; i++)
            control.BufferIndexes[i] = ZEL_NO_TRANSMIT_BUFFER;
    }
    return ZEL_SUCCESS;
}

// ---- Names ----

namespace {

#define KZQ6X_QUEUE_OPERATION(function) ZEL_NAMED_OPERATION(function)

const Operation kQueueOperations[] = {
    KZQ6X_QUEUE_OPERATION(_ZelKzq6xAllocateTransmitResources),
    KZQ6X_QUEUE_OPERATION(_ZelKzq6xAllocateReceiveResources),
    KZQ6X_QUEUE_OPERATION(_ZelKzq6xFreeTransmitResources),
    KZQ6X_QUEUE_OPERATION(_ZelKzq6xFreeReceiveResources),
    KZQ6X_QUEUE_OPERATION(_ZelKzq6xFreeReceiveResourcesPerQueue),
    KZQ6X_QUEUE_OPERATION(_ZelKzq6xSetCurrentTxQueue),
    KZQ6X_QUEUE_OPERATION(_ZelKzq6xSetCurrentRxQueue),
    KZQ6X_QUEUE_OPERATION(_ZelKzq6xGetCurrentTxQueue),
    KZQ6X_QUEUE_OPERATION(_ZelKzq6xGetCurrentRxQueue),
    KZQ6X_QUEUE_OPERATION(_ZelKzq6xGetTxQueueCount),
    KZQ6X_QUEUE_OPERATION(_ZelKzq6xGetRxQueueCount),
    KZQ6X_QUEUE_OPERATION(_ZelKzq6xIsQueueEnabled),
    KZQ6X_QUEUE_OPERATION(_ZelKzq6xDisableRxQueue),
    KZQ6X_QUEUE_OPERATION(_ZelKzq6xGetTxResourceAllocationAmount),
    KZQ6X_QUEUE_OPERATION(_ZelKzq6xGetRxResourceAllocationAmount),
    KZQ6X_QUEUE_OPERATION(_ZelKzq6xSetTxDescriptorType),
    KZQ6X_QUEUE_OPERATION(_ZelKzq6xSetRxDescriptorType),
    KZQ6X_QUEUE_OPERATION(_ZelKzq6xGetTxDescriptorType),
    KZQ6X_QUEUE_OPERATION(_ZelKzq6xGetRxDescriptorType),
    KZQ6X_QUEUE_OPERATION(_ZelKzq6xSetResourceCalculationMethod),
    KZQ6X_QUEUE_OPERATION(_ZelKzq6xGetSupportedResourceMethods),
    KZQ6X_QUEUE_OPERATION(_ZelKzq6xGetTxControlStructure),
    KZQ6X_QUEUE_OPERATION(_ZelKzq6xGetRxControlStructure),
    KZQ6X_QUEUE_OPERATION(_ZelKzq6xGetTxControlStructureForQueue),
    KZQ6X_QUEUE_OPERATION(_ZelKzq6xGetRxControlStructureForQueue),
    KZQ6X_QUEUE_OPERATION(_ZelKzq6xSetHwDceArbiterConfiguration),
    KZQ6X_QUEUE_OPERATION(_ZelKzq6xTransmitDataAndDescriptorOnQueue),
    KZQ6X_QUEUE_OPERATION(_ZelKzq6xTransmitDescriptorOnQueue),
    KZQ6X_QUEUE_OPERATION(_ZelKzq6xTransmitDataOnQueue),
    KZQ6X_QUEUE_OPERATION(_ZelKzq6xTransmitDataOnQueueAndConfirm),
    KZQ6X_QUEUE_OPERATION(_ZelKzq6xTransmitDataAndDescOnQueueAndConfirm),
    KZQ6X_QUEUE_OPERATION(_ZelKzq6xGetTransmitDescriptorCountOnQueue),
    // The access layer's generic count that slot 72 holds for this module.
    KZQ6X_QUEUE_OPERATION(_ZelGetTransmitResourceCountOnQueue),
    KZQ6X_QUEUE_OPERATION(_ZelKzq6xLoadPackets),
    KZQ6X_QUEUE_OPERATION(_ZelKzq6xTransmitPackets),
    KZQ6X_QUEUE_OPERATION(_ZelKzq6xGetCurrentTxHwBuffer),
    KZQ6X_QUEUE_OPERATION(_ZelKzq6xReceiveDataAndDescriptorOnQueue),
    KZQ6X_QUEUE_OPERATION(_ZelKzq6xReceiveDataOnQueue),
    KZQ6X_QUEUE_OPERATION(_ZelKzq6xGetReceiveResourceCountOnQueue),
    KZQ6X_QUEUE_OPERATION(_ZelKzq6xGiveCurrentRxResourceBackToHw),
    KZQ6X_QUEUE_OPERATION(_ZelKzq6xGetCurrentRxHwBuffer),
    KZQ6X_QUEUE_OPERATION(_ZelKzq6xUpdateTxRxStatistics),
    KZQ6X_QUEUE_OPERATION(_ZelKzq6xGetHwStatFailures),
    KZQ6X_QUEUE_OPERATION(_ZelKzq6xSetOffloadMode),
    KZQ6X_QUEUE_OPERATION(_ZelKzq6xSetReceiveUnit),
    KZQ6X_QUEUE_OPERATION(_ZelKzq6xSetTransmitUnit),
    KZQ6X_QUEUE_OPERATION(_ZelKzq6xSetPromiscuousMode),
    KZQ6X_QUEUE_OPERATION(_ZelKzq6xSetStoreBadPacket),
    KZQ6X_QUEUE_OPERATION(_ZelKzq6xSetupVlanFiltering),
    KZQ6X_QUEUE_OPERATION(_ZelKzq6xIsVlanIdEnabled),
    KZQ6X_QUEUE_OPERATION(_ZelKzq6xSetRarEntry),
    KZQ6X_QUEUE_OPERATION(_ZelKzq6xGetRarEntry),
    KZQ6X_QUEUE_OPERATION(_ZelKzq6xSetHwMacAddressPacketClassification),
    KZQ6X_QUEUE_OPERATION(_ZelKzq6xGetNoOfVmdqPoolsSupported),
    KZQ6X_QUEUE_OPERATION(_ZelKzq6xGetAdapterStatistics),
    KZQ6X_QUEUE_OPERATION(_ZelKzq6xClearAdapterStatistics),
    KZQ6X_QUEUE_OPERATION(_ZelKzq6xGetFifoSize),
    KZQ6X_QUEUE_OPERATION(_ZelKzq6xGetFifoRange),
    KZQ6X_QUEUE_OPERATION(_ZelKzq6xReadFifo32),
    KZQ6X_QUEUE_OPERATION(_ZelKzq6xWriteFifo32),
    KZQ6X_QUEUE_OPERATION(_ZelVortalmGetFifoSize),
    KZQ6X_QUEUE_OPERATION(_ZelVortalmGetFifoRange),
    KZQ6X_QUEUE_OPERATION(_ZelVortalmReadFifo32),
    KZQ6X_QUEUE_OPERATION(_ZelVortalmWriteFifo32),
    KZQ6X_QUEUE_OPERATION(_ZelZV20GetFifoSize),
    KZQ6X_QUEUE_OPERATION(_ZelZV20GetFifoRange),
    KZQ6X_QUEUE_OPERATION(_ZelZV20ReadFifo32),
    KZQ6X_QUEUE_OPERATION(_ZelZV20WriteFifo32),
    KZQ6X_QUEUE_OPERATION(_ZelZV20ReadSelectedFifo32),
    KZQ6X_QUEUE_OPERATION(_ZelJQ40GetFifoSize),
    KZQ6X_QUEUE_OPERATION(_ZelJQ40GetFifoRange),
    KZQ6X_QUEUE_OPERATION(_ZelJQ40ReadFifo32),
    KZQ6X_QUEUE_OPERATION(_ZelJQ40WriteFifo32),
    KZQ6X_QUEUE_OPERATION(_ZelJQ40ReadSelectedFifo32),
    KZQ6X_QUEUE_OPERATION(_ZelKzq6xGetDescriptorCacheSize),
    KZQ6X_QUEUE_OPERATION(_ZelKzq6xGetDescriptorCacheRange),
    KZQ6X_QUEUE_OPERATION(_ZelKzq6xReadDescriptorCache32),
};

} // namespace

namespace zel::module0 {

const Operation *FindQueueOperation(const char *name)
{
    for (const Operation &operation : kQueueOperations) {
        if (name && strcmp(operation.name, name) == 0)
            return &operation;
    }
    return nullptr;
}

const char *QueueOperationName(ZEL_SLOT_FUNCTION function)
{
    for (const Operation &operation : kQueueOperations) {
        if (operation.function == function)
            return operation.name;
    }
    return nullptr;
}

} // namespace zel::module0
