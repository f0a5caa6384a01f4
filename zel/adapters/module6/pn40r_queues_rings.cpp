// Module 6's queue rings: allocating and freeing the rings, the receive
// buffers and the transmit-buffer pool, and programming the queues' registers
// (each queue enabled last, after its ring is in place).
#include "pn40r_txrx.h"
#include "zel_debug.h"
#include "zel_os.h"
#include "zel_txrx_calls.h"

namespace {

constexpr u32 kMemory = ZEL_DEBUG_MEMORY;
constexpr u32 kSetup = ZEL_DEBUG_SDK_TRACE;
constexpr u32 kRingAlignment = 4096;
constexpr u32 kDglortMapValue = 0xFFFF0000u;
constexpr u32 kDglortMaps = 8;

bool UseDefault(u32 amount) { return amount == 0 || amount == 0xFFFFFFFFu; }

// The amount rounded up to a multiple of 8 (wrapping to 0 just below 2^32).
u32 RoundedCount(u32 amount) { return (amount + 7u) & ~7u; }

u32 BufferBytes()
{
    const u32 most = ZelGetMaximumContiguousAllocationSize();
    return most < PN40R_MAX_PACKET_BYTES ? most : PN40R_MAX_PACKET_BYTES;
}

// Device memory of count x each bytes, null when the size does not fit 32 bits.
void *Dma(ADAPTER_HANDLE handle, u32 count, u32 each, u32 alignment, u64 *physical)
{
    const u64 bytes = (u64)count * each;
    if (bytes == 0 || bytes > 0xFFFFFFFFull)
        return nullptr;
    return ZelAllocateDeviceDmaMemory(handle, (u32)bytes, alignment, physical);
}

void *Memory(u32 count, u32 each)
{
    const u64 bytes = (u64)count * each;
    return bytes == 0 || bytes > 0xFFFFFFFFull ? nullptr : ZelAllocateMemory((u32)bytes);
}

void PrintPhysical(const char *format, u64 physical)
{
    ZelMaskedDebugPrint(kMemory, format, (u32)(physical >> 32), (u32)physical);
}

// A queue's programming: once a register cannot be read or written the rest
// is not written, so no value built over a failed read clears a register's
// other bits, and the first failure is the set-up's answer.
struct QueueProgramming {
    ADAPTER_HANDLE handle;
    STATUS_CODE status = ZEL_SUCCESS;
    void Write(u32 reg, u32 value)
    {
        if (status == ZEL_SUCCESS)
            status = ZelWriteMacRegister32(handle, reg, value);
    }
    void Or(u32 reg, u32 bits)
    {
        u32 value = 0;
        if (status == ZEL_SUCCESS)
            status = ZelReadMacRegister32(handle, reg, &value);
        Write(reg, value | bits);
    }
};

// A queue without a ring is passed over; any other failure ends the loop.
STATUS_CODE SetUpEachQueue(ADAPTER_HANDLE handle, u32 count, STATUS_CODE (*set_up)(ADAPTER_HANDLE, u32))
{
    for (u32 queue = 0; queue < count; queue++) {
        const STATUS_CODE status = set_up(handle, queue);
        if (status != ZEL_SUCCESS && status != ZEL_RESOURCE_UNAVAILABLE)
            return status;
    }
    return ZEL_SUCCESS;
}

} // namespace

pn40r_tx_queue *_ZelPn40rTxQueue(ADAPTER_HANDLE handle, u32 queue)
{
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    auto *family = adapter ? static_cast<pn40r_family_record *>(adapter->FamilyPrivate) : nullptr;
    if (!family || !family->tx_queues || queue >= family->tx_queue_count)
        return nullptr;
    return static_cast<pn40r_tx_queue *>(family->tx_queues) + queue;
}

pn40r_rx_queue *_ZelPn40rRxQueue(ADAPTER_HANDLE handle, u32 queue)
{
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    auto *family = adapter ? static_cast<pn40r_family_record *>(adapter->FamilyPrivate) : nullptr;
    if (!family || !family->rx_queues || queue >= family->rx_queue_count)
        return nullptr;
    // The records lie at the stride the opening allocated them with.
    return reinterpret_cast<pn40r_rx_queue *>(static_cast<u8 *>(family->rx_queues) +
                                              (size_t)queue * PN40R_RX_QUEUE_RECORD_BYTES);
}

// ---- Transmit side ----

STATUS_CODE _ZelPn40rAllocateTransmitResources(ADAPTER_HANDLE handle, u32 amount)
{
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    auto *family = adapter ? static_cast<pn40r_family_record *>(adapter->FamilyPrivate) : nullptr;
    if (!family)
        return ZEL_INVALID_ADAPTER_HANDLE;
    STATUS_CODE pool = ZEL_SUCCESS;
    if (adapter->TxBufferPool.Count == 0) {
        const u32 defaults = family->tx_queue_count > 32 ? family->tx_queue_count : 32;
        pool = _ZelAllocateTransmitBuffers(adapter, UseDefault(amount) ? defaults : amount, BufferBytes(), 0);
        if (pool != ZEL_SUCCESS && pool != ZEL_ALLOCATED_LESS_THAN_REQUESTED)
            return pool;
    }
    if (!family->tx_queues || family->tx_queue_count == 0)
        return pool;
    for (u32 queue = 0; queue < family->tx_queue_count; queue++) {
        const STATUS_CODE status = _ZelPn40rAllocateTransmitResourcesPerQueue(handle, amount, queue);
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kMemory, "%s: ERROR: Cannot allocate resources for all queues (%d), stopped at Q %d\n",
                                __func__, (int)family->tx_queue_count, (int)queue);
            return status;
        }
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelPn40rAllocateTransmitResourcesPerQueue(ADAPTER_HANDLE handle, u32 amount, u32 queue)
{
    pn40r_tx_queue *q = _ZelPn40rTxQueue(handle, queue);
    if (!q)
        return ZEL_RESOURCE_UNAVAILABLE;
    if (!q->ring) {
        ZelMaskedDebugPrint(kMemory, "_ZelPn40rAllocateTransmitResourcesPerQueue: AllocationAmount is %d\n",
                            (int)amount);
        const u32 count = RoundedCount(UseDefault(amount) ? PN40R_DEFAULT_TX_DESCRIPTORS : amount);
        if (count == 0) {
            ZelMaskedDebugPrint(kMemory, "TX descriptor count is zero - skipping allocation.\n");
            _ZelPn40rFreeTransmitResourcesPerQueue(handle, queue);
            return ZEL_RESOURCE_ALLOCATION_FAILED;
        }
        q->ring = Dma(handle, count, PN40R_TX_DESCRIPTOR_BYTES, kRingAlignment, &q->ring_physical);
        if (!q->ring) {
            // The queue stays unallocated, and says so: a start or a queue
            // made current must not pass for one with a ring to send from.
            q->ring_physical = 0;
            _ZelPn40rFreeTransmitResourcesPerQueue(handle, queue);
            return ZEL_RESOURCE_ALLOCATION_FAILED;
        }
        PrintPhysical("TX descriptor ring at physical addr: 0x%08X'%08X\n", q->ring_physical);
        q->count = count;
        q->shadow = Memory(count, PN40R_TX_DESCRIPTOR_BYTES);
        q->buffer_indexes = static_cast<u32 *>(Memory(count, sizeof(u32)));
        if (!q->shadow || !q->buffer_indexes) {
            _ZelPn40rFreeTransmitResourcesPerQueue(handle, queue);
            return ZEL_RESOURCE_ALLOCATION_FAILED;
        }
        for (u32 i = 0; i < count; i++)
            q->buffer_indexes[i] = ZEL_NO_TRANSMIT_BUFFER;
    }
    if (!q->head_write_back) {
        q->head_write_back = static_cast<u32 *>(Dma(handle, 1, 4, 0, &q->head_write_back_physical));
        if (q->head_write_back)
            PrintPhysical("TX head writeback at physical addr: 0x%08X'%08X\n", q->head_write_back_physical);
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelPn40rFreeTransmitResourcesPerQueue(ADAPTER_HANDLE handle, u32 queue)
{
    pn40r_tx_queue *q = _ZelPn40rTxQueue(handle, queue);
    if (!q)
        return ZEL_RESOURCE_UNAVAILABLE;
    if (q->ring) {
        ZelMaskedDebugPrint(kMemory, "Freeing TX descriptors.\n");
        ZelFreeDeviceDmaMemory(handle, q->ring);
    }
    q->ring = nullptr;
    q->ring_physical = 0;
    if (q->shadow)
        ZelFreeMemory(q->shadow);
    q->shadow = nullptr;
    if (q->head_write_back) {
        ZelMaskedDebugPrint(kMemory, "Freeing TX Head write-back memory.\n");
        ZelFreeDeviceDmaMemory(handle, q->head_write_back);
    }
    q->head_write_back = nullptr;
    q->head_write_back_physical = 0;
    if (q->buffer_indexes)
        ZelFreeMemory(q->buffer_indexes);
    q->buffer_indexes = nullptr;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelPn40rFreeTransmitResources(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    auto *family = adapter ? static_cast<pn40r_family_record *>(adapter->FamilyPrivate) : nullptr;
    if (!family || _ZelFreeTransmitBuffers(adapter) != ZEL_SUCCESS || !family->tx_queues) {
        ZelMaskedDebugPrint(kMemory, "%s: ERROR No resourcess allocated\n", __func__);
        return ZEL_RESOURCE_UNAVAILABLE;
    }
    // Every queue is freed; a queue that would not stop is the answer even
    // when a later one stops.
    STATUS_CODE first = ZEL_SUCCESS;
    for (u32 queue = 0; queue < family->tx_queue_count; queue++) {
        const STATUS_CODE status = _ZelPn40rDisableQueue(handle, queue, 1);
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kMemory, "%s: ERROR disable queue %d failed\n", __func__, (int)queue);
            if (first == ZEL_SUCCESS)
                first = status;
        }
        _ZelPn40rFreeTransmitResourcesPerQueue(handle, queue);
    }
    return first;
}

// ---- Receive side ----

STATUS_CODE _ZelPn40rAllocateReceiveResources(ADAPTER_HANDLE handle, u32 amount)
{
    return _ZelPn40rRxQueue(handle, 0) ? _ZelPn40rAllocateReceiveResourcesPerQueue(handle, amount, 0) : ZEL_SUCCESS;
}

STATUS_CODE _ZelPn40rAllocateReceiveResourcesPerQueue(ADAPTER_HANDLE handle, u32 amount, u32 queue)
{
    ZelMaskedDebugPrint(ZEL_DEBUG_SDK_TRACE | ZEL_DEBUG_INIT, "Entering %s (Queue=%4d)\n", __func__, (int)queue);
    pn40r_rx_queue *q = _ZelPn40rRxQueue(handle, queue);
    if (!q)
        return ZEL_RESOURCE_UNAVAILABLE;
    if (!q->ring) {
        const u32 count = RoundedCount(UseDefault(amount) ? PN40R_DEFAULT_RX_DESCRIPTORS : amount);
        if (count == 0) {
            ZelMaskedDebugPrint(kMemory, "RX descriptor count is zero - skipping allocation.\n");
            _ZelPn40rFreeReceiveResourcesPerQueue(handle, queue);
            return ZEL_RESOURCE_ALLOCATION_FAILED;
        }
        ZelMaskedDebugPrint(kMemory, "Allocating RX descriptors ring\n");
        q->ring = Dma(handle, count, PN40R_RX_DESCRIPTOR_BYTES, kRingAlignment, &q->ring_physical);
        if (!q->ring) {
            q->ring_physical = 0;
            _ZelPn40rFreeReceiveResourcesPerQueue(handle, queue);
            return ZEL_RESOURCE_ALLOCATION_FAILED;
        }
        ZelMaskedDebugPrint(kMemory, "RX descriptor ring at physical addr: 0x%08X'%08X (virtual: 0x%08X)\n",
                            (u32)(q->ring_physical >> 32), (u32)q->ring_physical, (u32)(uintptr_t)q->ring);
        q->count = count;
        q->shadow = Memory(count, PN40R_RX_DESCRIPTOR_BYTES);
    }
    if (q->buffers)
        return ZEL_SUCCESS;
    ZelMaskedDebugPrint(kMemory, "Allocating RX Buffers\n");
    q->buffer_physical = static_cast<u64 *>(Memory(q->count, sizeof(u64)));
    q->buffers = static_cast<void **>(Memory(q->count, sizeof(void *)));
    if (!q->buffer_physical || !q->buffers || !q->shadow) {
        _ZelPn40rFreeReceiveResourcesPerQueue(handle, queue);
        return ZEL_RESOURCE_ALLOCATION_FAILED;
    }
    q->buffer_count = q->count;
    for (u32 j = 0; j < q->buffer_count; j++) {
        q->buffers[j] = nullptr;
        q->buffer_physical[j] = 0;
    }
    const u32 bytes = BufferBytes();
    for (u32 j = 0; j < q->buffer_count; j++) {
        ZelMaskedDebugPrint(kMemory, "$$$ RX Buffer [%02d]:\n", (int)j);
        q->buffers[j] = Dma(handle, 1, bytes, kRingAlignment, &q->buffer_physical[j]);
        if (!q->buffers[j]) {
            ZelMaskedDebugPrint(kMemory, "ZelPn40rAllocateReceiveResources: Rx Buffer Alloc Failed\n");
            _ZelPn40rFreeReceiveResourcesPerQueue(handle, queue);
            return ZEL_RESOURCE_ALLOCATION_FAILED;
        }
        ZelKMemset(q->buffers[j], 0, bytes);
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelPn40rFreeReceiveResourcesPerQueue(ADAPTER_HANDLE handle, u32 queue)
{
    pn40r_rx_queue *q = _ZelPn40rRxQueue(handle, queue);
    if (!q)
        return ZEL_RESOURCE_UNAVAILABLE;
    if (q->ring) {
        ZelMaskedDebugPrint(kMemory, "Freeing RX descriptors.\n");
        ZelFreeDeviceDmaMemory(handle, q->ring);
    }
    q->ring = nullptr;
    q->ring_physical = 0;
    if (q->shadow)
        ZelFreeMemory(q->shadow);
    q->shadow = nullptr;
    for (u32 j = 0; q->buffers && j < q->buffer_count; j++) {
        if (!q->buffers[j])
            continue;
        ZelMaskedDebugPrint(kMemory, "Freeing RX buffers.\n");
        ZelFreeDeviceDmaMemory(handle, q->buffers[j]);
        q->buffers[j] = nullptr;
        q->buffer_physical[j] = 0;
    }
    if (q->buffers)
        ZelFreeMemory(q->buffers);
    if (q->buffer_physical)
        ZelFreeMemory(q->buffer_physical);
    q->buffers = nullptr;
    q->buffer_physical = nullptr;
    q->buffer_count = 0;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelPn40rFreeReceiveResources(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    auto *family = adapter ? static_cast<pn40r_family_record *>(adapter->FamilyPrivate) : nullptr;
    if (!family || !family->rx_queues) {
        ZelMaskedDebugPrint(kMemory, "%s: ERROR No resourcess allocated\n", __func__);
        return ZEL_RESOURCE_UNAVAILABLE;
    }
    // A queue's ring and buffers go only once the queue is stopped: the
    // hardware's ring registers still point at them, and a running queue
    // would go on writing frames into freed memory. A queue that will not
    // stop keeps them, and the first such failure is the answer.
    STATUS_CODE first = ZEL_SUCCESS;
    for (u32 queue = 0; queue < family->rx_queue_count; queue++) {
        const pn40r_rx_queue *q = _ZelPn40rRxQueue(handle, queue);
        if (q && (q->ring || q->buffers)) {
            const STATUS_CODE status = _ZelPn40rDisableQueue(handle, queue, 0);
            if (status != ZEL_SUCCESS) {
                ZelMaskedDebugPrint(kMemory, "%s: ERROR disable queue %d failed\n", __func__, (int)queue);
                if (first == ZEL_SUCCESS)
                    first = status;
                continue;
            }
        }
        _ZelPn40rFreeReceiveResourcesPerQueue(handle, queue);
    }
    return first;
}

// ---- Programming the queues ----

STATUS_CODE _ZelPn40rSetupReceiveStructuresPerQueue(ADAPTER_HANDLE handle, u32 queue)
{
    ZelMaskedDebugPrint(kSetup, "Entering %s (Queue=%4d)\n", __func__, (int)queue);
    pn40r_rx_queue *q = _ZelPn40rRxQueue(handle, queue);
    if (!q || !q->ring)
        return ZEL_RESOURCE_UNAVAILABLE;
    q->last_count = 0;
    q->descriptor_type = 1;
    QueueProgramming program{handle};
    program.Or(PN40R_UNIT_CONTROL, 0x110);
    u8 *ring = static_cast<u8 *>(q->ring);
    for (u32 j = 0; j < q->count; j++) {
        ZEL_DESCRIPTOR read_form = {};
        const u64 physical = j < q->buffer_count && q->buffer_physical ? q->buffer_physical[j] : 0;
        ZelSetDescriptorQword(&read_form, 0, physical);
        ZelSetDescriptorQword(&read_form, 1, physical);
        _ZelReturnGenericDescriptor(ring + (size_t)j * PN40R_RX_DESCRIPTOR_BYTES, &read_form, 5, 0);
        if (q->shadow)
            ZelKMemset(static_cast<u8 *>(q->shadow) + (size_t)j * PN40R_RX_DESCRIPTOR_BYTES, 0,
                       PN40R_RX_DESCRIPTOR_BYTES);
    }
    program.Write(PN40R_RX_REG(queue, 0), (u32)q->ring_physical);
    program.Write(PN40R_RX_REG(queue, 1), (u32)(q->ring_physical >> 32));
    program.Write(PN40R_RX_REG(queue, 2), q->count * PN40R_RX_DESCRIPTOR_BYTES);
    const u32 srrctl = 0x8100 | (BufferBytes() >> 8);
    ZelMaskedDebugPrint(ZEL_DEBUG_TXRX_LOOP, "Setting PCIE_SRRCTL to 0x%08x (sizeof(ZEL_DESCRIPTOR)=%d)\n", srrctl,
                        (int)PN40R_RX_DESCRIPTOR_BYTES);
    program.Write(PN40R_RX_REG(queue, 9), srrctl);
    program.Write(PN40R_RX_REG(queue, 7), 0x301);
    q->head_register = PN40R_RX_REG(queue, 4);
    q->tail_register = PN40R_RX_REG(queue, 5);
    program.Write(q->head_register, 0);
    program.Write(q->tail_register, q->count - 1);
    q->next = 0;
    program.Write(PN40R_RX_REG(queue, 3), 0);
    program.Or(PN40R_RX_REG(queue, 6), 0xFD);
    program.Write(q->tail_register, q->count - 1);
    return program.status;
}

STATUS_CODE _ZelPn40rSetupTransmitStructuresPerQueue(ADAPTER_HANDLE handle, u32 queue)
{
    pn40r_tx_queue *q = _ZelPn40rTxQueue(handle, queue);
    if (!q || !q->ring)
        return ZEL_RESOURCE_UNAVAILABLE;
    ZelKMemset(q->ring, 0, (u64)q->count * PN40R_TX_DESCRIPTOR_BYTES);
    q->next = 0;
    q->free_count = q->count;
    for (u32 i = 0; q->buffer_indexes && i < q->count; i++)
        q->buffer_indexes[i] = ZEL_NO_TRANSMIT_BUFFER;
    q->reserved = 0;
    QueueProgramming program{handle};
    program.Write(PN40R_TX_REG(queue, 0), (u32)q->ring_physical);
    program.Write(PN40R_TX_REG(queue, 1), (u32)(q->ring_physical >> 32));
    program.Write(PN40R_TX_REG(queue, 2), q->count * PN40R_TX_DESCRIPTOR_BYTES);
    q->head_register = PN40R_TX_REG(queue, 4);
    q->tail_register = PN40R_TX_REG(queue, 5);
    program.Write(q->head_register, 0);
    program.Write(q->tail_register, 0);
    program.Write(PN40R_TX_REG(queue, 3), 0);
    program.Write(PN40R_TX_REG(queue, 0xE), 1);
    program.Write(PN40R_TX_REG(queue, 7), 0);
    program.Write(PN40R_TX_REG(queue, 0xC), (queue * 8) | 0x50000);
    // Where the hardware writes the head back (read by resource method 4).
    program.Write(PN40R_TX_REG(queue, PN40R_TX_HEAD_WRITE_BACK), (u32)q->head_write_back_physical);
    program.Write(PN40R_TX_REG(queue, PN40R_TX_HEAD_WRITE_BACK + 1), (u32)(q->head_write_back_physical >> 32));
    if (program.status == ZEL_SUCCESS)
        program.status = _ZelPn40rSetQueueTxModeInSetUp(handle, queue, _ZelPn40rGetTxMode(handle));
    program.Or(PN40R_TX_REG(queue, 6), PN40R_TX_ENABLE);
    return program.status;
}

STATUS_CODE _ZelPn40rSetupReceiveStructures(ADAPTER_HANDLE handle)
{
    ZelMaskedDebugPrint(ZEL_DEBUG_INIT, "%s: initializing receive structures for all RX queues\n", __func__);
    return SetUpEachQueue(handle, _ZelPn40rGetRxQueueCount(handle), _ZelPn40rSetupReceiveStructuresPerQueue);
}

STATUS_CODE _ZelPn40rSetupTransmitStructures(ADAPTER_HANDLE handle)
{
    ZelMaskedDebugPrint(ZEL_DEBUG_INIT, "%s: initializing transmit structures for all TX queues\n", __func__);
    return SetUpEachQueue(handle, _ZelPn40rGetTxQueueCount(handle), _ZelPn40rSetupTransmitStructuresPerQueue);
}

STATUS_CODE _ZelPn40rSetupTxRxResources(ADAPTER_HANDLE handle)
{
    ZelMaskedDebugPrint(kSetup, "Entering %s\n", __func__);
    QueueProgramming program{handle};
    program.status = _ZelPn40rSetupReceiveStructures(handle);
    ZelMaskedDebugPrint(ZEL_DEBUG_INIT, "Setting DGLORTMAP registers\n");
    for (u32 i = 0; i < kDglortMaps; i++)
        program.Write(PN40R_DGLORTMAP + i, kDglortMapValue);
    if (program.status != ZEL_SUCCESS)
        return program.status;
    ZelMaskedDebugPrint(ZEL_DEBUG_TX_SETUP | ZEL_DEBUG_RX_SETUP,
                        "_ZelPn40rSetupTxRxResources: Set TX mode on all queues to %s\n",
                        ZelGetTxMode(handle) ? "Push" : "Pull");
    return _ZelPn40rSetupTransmitStructures(handle);
}
