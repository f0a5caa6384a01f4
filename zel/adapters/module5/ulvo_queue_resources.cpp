// Transmit and receive queue resources of the 40-gigabit module: rings,
// buffers and their bookkeeping, the queue contexts written through the LAN
// host memory cache, enabling and disabling queues, the current queues, the
// control-structure copies, descriptor types, resource methods, moving
// receive resources, the maximum packet size and store-bad-packet.
#include <string.h>

#include "ulvo_adapter.h"
#include "ulvo_glue.h"
#include "ulvo_lan_hmc.h"
#include "ulvo_osdep.h"
#include "ulvo_txrx.h"
#include "zel_debug.h"
#include "vf_slot_signatures.h"
#include "zel_generic.h"
#include "zel_offload_calls.h"
#include "zel_txrx_calls.h"
#include "zel_os.h"

namespace {

constexpr u32 kTxRx = ZEL_DEBUG_TX_SETUP | ZEL_DEBUG_RX_SETUP;
constexpr u32 kMemory = ZEL_DEBUG_MEMORY;
constexpr u32 kRingAlignment = 4096;
constexpr u32 kDescriptorBytes = 16;

ULVO_ADAPTER_INTERFACE *Interface(ADAPTER_HANDLE handle)
{
    return _ZelUlvoInterfaceFromHandle(handle);
}

bool UseDefault(u32 count)
{
    return count == 0 || count == 0xFFFFFFFFu;
}

void *Dma(ADAPTER_HANDLE handle, u32 bytes, u32 alignment, u64 *physical)
{
    return ZelAllocateDeviceDmaMemory(handle, bytes, alignment, physical);
}

// A zeroed host array of `count` entries; none when it would not fit the
// allocator's 32-bit size (a ring that large cannot be set up either).
void *Array(u64 count, u32 entry_bytes)
{
    const u64 bytes = count * entry_bytes;
    return count && bytes <= 0xFFFFFFFFu ? ZelAllocateMemory((u32)bytes) : nullptr;
}

void FreeDma(ADAPTER_HANDLE handle, void **address, u64 *physical)
{
    if (*address)
        ZelFreeDeviceDmaMemory(handle, *address);
    *address = nullptr;
    *physical = 0;
}

void PrintAddress(const char *format, u64 physical)
{
    ZelMaskedDebugPrint(kMemory, format, (u32)(physical >> 32), (u32)physical);
}

const char *Direction(u32 transmit)
{
    return transmit ? "Tx" : "Rx";
}

// Polls the enable register's status bit every 5 ms, 20 more times after
// the first read, until it equals the wanted state.
bool WaitForQueueState(hw_40g *hw, u32 reg, bool enabled)
{
    ZelDelayMilliseconds(5);
    for (int poll = 0;; poll++) {
        // A poll whose read failed says nothing of the queue: it is not
        // taken for the state waited for, the next poll reads again.
        u32 state = 0;
        if (ulvo_rd32_status(hw, reg, &state) == ULVO_SUCCESS && ((state & ULVO_QENA_STATUS) != 0) == enabled)
            return true;
        if (poll == 20)
            return false;
        ZelDelayMilliseconds(5);
    }
}

// The pre-disable register is shared by 128 queues: one that cannot be read
// is not written over zeros, and the read's failure is the answer.
s32 PreDisable(ADAPTER_HANDLE handle, hw_40g *hw, u32 queue, u32 bit)
{
    const u32 global = _ZelUlvoGetQueueGlobalIndex(handle, queue);
    const u32 reg = ULVO_TXPRE_QDIS(global);
    u32 value = 0;
    const s32 read = ulvo_rd32_status(hw, reg, &value);
    if (read != ULVO_SUCCESS)
        return read;
    ulvo_wr32(hw, reg, (value & ~0x7FFu) | (global % 128u) | bit);
    return ULVO_SUCCESS;
}

} // namespace

u32 _ZelUlvoRxBufferSize(void)
{
    const u32 largest = ZelGetMaximumContiguousAllocationSize();
    return largest < ULVO_RX_BUFFER_SIZE ? largest : ULVO_RX_BUFFER_SIZE;
}

ULVO_TX_QUEUE *_ZelUlvoTxQueue(ADAPTER_HANDLE handle, u32 queue)
{
    ULVO_ADAPTER_INTERFACE *interface = Interface(handle);
    if (!interface || !interface->tx_control || queue >= interface->tx_queue_count)
        return nullptr;
    return static_cast<ULVO_TX_QUEUE *>(interface->tx_control) + queue;
}

ULVO_RX_QUEUE *_ZelUlvoRxQueue(ADAPTER_HANDLE handle, u32 queue)
{
    ULVO_ADAPTER_INTERFACE *interface = Interface(handle);
    if (!interface || !interface->rx_control || queue >= interface->rx_queue_count)
        return nullptr;
    return static_cast<ULVO_RX_QUEUE *>(interface->rx_control) + queue;
}

u32 _ZelUlvoGetTxQueueCount(ADAPTER_HANDLE handle)
{
    ULVO_ADAPTER_INTERFACE *interface = Interface(handle);
    return interface ? interface->tx_queue_count : 0;
}

u32 _ZelUlvoGetRxQueueCount(ADAPTER_HANDLE handle)
{
    ULVO_ADAPTER_INTERFACE *interface = Interface(handle);
    return interface ? interface->rx_queue_count : 0;
}

u32 _ZelUlvoGetCurrentTxQueue(ADAPTER_HANDLE handle)
{
    ULVO_ADAPTER_INTERFACE *interface = Interface(handle);
    return interface ? interface->current_tx_queue : 0;
}

u32 _ZelUlvoGetCurrentRxQueue(ADAPTER_HANDLE handle)
{
    ULVO_ADAPTER_INTERFACE *interface = Interface(handle);
    return interface ? interface->current_rx_queue : 0;
}

// ---- Allocation ----

STATUS_CODE _ZelUlvoAllocateTransmitResourcesPerQueue(ADAPTER_HANDLE handle, u32 count, u32 queue)
{
    ULVO_TX_QUEUE *q = _ZelUlvoTxQueue(handle, queue);
    if (!q)
        return ZEL_INVALID_PARAMETER;
    if (UseDefault(count))
        count = ULVO_DEFAULT_DESCRIPTORS;
    ZelMaskedDebugPrint(kMemory, "_ZelUlvoAllocateTransmitResourcesPerQueue: AllocationAmount is %d\n", (int)count);
    STATUS_CODE status = ZEL_SUCCESS;
    if (!q->ring) {
        q->descriptor_count = count > 0xFFFFFFE0u ? 0 : (count + 31) & ~31u;
        if (!q->descriptor_count) {
            ZelMaskedDebugPrint(kMemory, "TX descriptor count is zero - skipping allocation.\n");
            status = ZEL_RESOURCE_ALLOCATION_FAILED;
        } else {
            q->ring = Dma(handle, q->descriptor_count * kDescriptorBytes, kRingAlignment, &q->ring_physical);
            q->prepared = Array(q->descriptor_count, kDescriptorBytes);
            q->buffer_of_descriptor = static_cast<u32 *>(Array(q->descriptor_count, sizeof(u32)));
            if (!q->ring || !q->prepared || !q->buffer_of_descriptor)
                status = ZEL_RESOURCE_ALLOCATION_FAILED;
            else
                PrintAddress("TX descriptor ring at physical addr: 0x%08X'%08X\n", q->ring_physical);
        }
    }
    if (status == ZEL_SUCCESS && !q->head) {
        q->head = static_cast<u32 *>(Dma(handle, 4, 16, &q->head_physical));
        if (!q->head)
            status = ZEL_RESOURCE_ALLOCATION_FAILED;
        else
            PrintAddress("TX head writeback at physical addr: 0x%08X'%08X\n", q->head_physical);
    }
    if (status != ZEL_SUCCESS) {
        _ZelUlvoFreeTransmitResourcesPerQueue(handle, queue);
        // A queue left freed has no descriptors: the refused count stays out
        // of what the allocation amount reports and the packet loops size by.
        if (!q->ring)
            q->descriptor_count = 0;
    }
    return status;
}

STATUS_CODE _ZelUlvoAllocateReceiveResourcesPerQueue(ADAPTER_HANDLE handle, u32 count, u32 queue)
{
    ULVO_RX_QUEUE *q = _ZelUlvoRxQueue(handle, queue);
    if (!q)
        return ZEL_INVALID_PARAMETER;
    if (UseDefault(count))
        count = ULVO_DEFAULT_DESCRIPTORS;
    bool failed = false;
    if (!q->ring) {
        q->descriptor_count = count <= 32 ? count : (count > 0xFFFFFFE0u ? 0 : (count + 31) & ~31u);
        q->ring = q->descriptor_count
                      ? Dma(handle, q->descriptor_count * kDescriptorBytes, kRingAlignment, &q->ring_physical)
                      : nullptr;
        q->completed = Array(q->descriptor_count, kDescriptorBytes);
        if (!q->ring || !q->completed)
            failed = true;
        else
            PrintAddress("RX descriptor ring at physical addr: 0x%08X'%08X\n", q->ring_physical);
    }
    if (!failed && !q->buffers) {
        const u32 entries = count > q->descriptor_count ? count : q->descriptor_count;
        q->buffer_physical = static_cast<u64 *>(Array(entries, sizeof(u64)));
        q->buffers = static_cast<void **>(Array(entries, sizeof(void *)));
        if (!q->buffer_physical || !q->buffers) {
            ZelMaskedDebugPrint(kMemory, "RX buffers count is zero - skipping allocation.\n");
            failed = true;
        } else {
            q->buffer_count = q->descriptor_count;
            const u32 size = _ZelUlvoRxBufferSize();
            for (u32 i = 0; i < q->buffer_count && !failed; i++) {
                q->buffers[i] = Dma(handle, size, kRingAlignment, &q->buffer_physical[i]);
                if (!q->buffers[i]) {
                    ZelMaskedDebugPrint(kMemory, "_ZelUlvoAllocateReceiveResourcesPerQueue: Rx Buffer Alloc Failed\n");
                    failed = true;
                } else {
                    ZelKMemset(q->buffers[i], 0, size);
                }
            }
        }
    }
    if (failed) {
        _ZelUlvoFreeReceiveResourcesPerQueue(handle, queue);
        if (!q->ring)
            q->descriptor_count = 0;
        return ZEL_RESOURCE_ALLOCATION_FAILED;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoAllocateTransmitResources(ADAPTER_HANDLE handle, u32 count, u64)
{
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    ULVO_ADAPTER_INTERFACE *interface = Interface(handle);
    if (!adapter || !interface)
        return ZEL_INVALID_ADAPTER_HANDLE;
    STATUS_CODE status = ZEL_SUCCESS;
    if (!adapter->TxBufferPool.Entries || !adapter->TxBufferPool.Count) {
        const u32 buffers = !UseDefault(count)                                          ? count
                            : interface->tx_queue_count > ULVO_DEFAULT_DESCRIPTORS ? interface->tx_queue_count
                                                                                    : ULVO_DEFAULT_DESCRIPTORS;
        status = _ZelAllocateTransmitBuffers(adapter, buffers, _ZelUlvoRxBufferSize(), 0);
        if (status != ZEL_SUCCESS && status != ZEL_ALLOCATED_LESS_THAN_REQUESTED)
            return status;
    }
    if (interface->tx_control)
        status = _ZelUlvoAllocateTransmitResourcesPerQueue(handle, count, 0);
    return status;
}

STATUS_CODE _ZelUlvoAllocateReceiveResources(ADAPTER_HANDLE handle, u32 count, u64)
{
    ULVO_ADAPTER_INTERFACE *interface = Interface(handle);
    if (!interface || !interface->rx_control)
        return ZEL_INVALID_PARAMETER;
    return _ZelUlvoAllocateReceiveResourcesPerQueue(handle, count, 0);
}

// ---- Freeing ----

STATUS_CODE _ZelUlvoFreeTransmitResourcesPerQueue(ADAPTER_HANDLE handle, u32 queue)
{
    ULVO_TX_QUEUE *q = _ZelUlvoTxQueue(handle, queue);
    hw_40g *hw = _ZelUlvoHwFromHandle(handle);
    if (!q || !hw)
        return ZEL_INVALID_PARAMETER;
    // As on the receive side: a status that cannot be read does not show
    // the queue off, its ring and head memory are kept and the read's
    // failure is the answer.
    u32 state = 0;
    const s32 read = ulvo_rd32_status(hw, ULVO_QTX_ENA(queue), &state);
    if (read != ULVO_SUCCESS)
        return (STATUS_CODE)read;
    if (state & ULVO_QENA_STATUS) {
        ZelMaskedDebugPrint(kTxRx,
                            "Error in _ZelUlvoFreeTransmitResourcesPerQueue: Tx queue no %d is still enabled. Disable "
                            "queue prior to freeing its resources. \n",
                            (int)queue);
        return ULVO_STATUS_QUEUE_DISABLE_FAILED;
    }
    if (hw->hmc.objects)
        ulvo_clear_lan_tx_queue_context(hw, (u16)queue);
    if (q->ring) {
        ZelMaskedDebugPrint(kMemory, "Freeing TX descriptors.\n");
        FreeDma(handle, &q->ring, &q->ring_physical);
    }
    ZelFreeMemory(q->prepared);
    q->prepared = nullptr;
    if (q->head) {
        ZelMaskedDebugPrint(kMemory, "Freeing TX Head write-back memory.\n");
        void *head = q->head;
        FreeDma(handle, &head, &q->head_physical);
        q->head = nullptr;
    }
    ZelFreeMemory(q->buffer_of_descriptor);
    q->buffer_of_descriptor = nullptr;
    return ZEL_SUCCESS;
}

namespace {

// Frees a receive queue known to be off: its context, ring, buffers and
// host arrays.
void FreeDisabledRxQueue(ADAPTER_HANDLE handle, ULVO_RX_QUEUE *q, u32 queue)
{
    hw_40g *hw = _ZelUlvoHwFromHandle(handle);
    if (hw->hmc.objects)
        ulvo_clear_lan_rx_queue_context(hw, (u16)queue);
    if (q->ring) {
        ZelMaskedDebugPrint(kMemory, "Freeing RX descriptors.\n");
        FreeDma(handle, &q->ring, &q->ring_physical);
    }
    if (q->buffers) {
        ZelMaskedDebugPrint(kMemory, "Freeing RX buffers.\n");
        for (u32 i = 0; i < q->buffer_count; i++)
            if (q->buffers[i])
                ZelFreeDeviceDmaMemory(handle, q->buffers[i]);
    }
    ZelFreeMemory(q->buffers);
    q->buffers = nullptr;
    ZelFreeMemory(q->buffer_physical);
    q->buffer_physical = nullptr;
    ZelFreeMemory(q->completed);
    q->completed = nullptr;
    q->buffer_count = 0;
}

} // namespace

STATUS_CODE _ZelUlvoFreeReceiveResourcesPerQueue(ADAPTER_HANDLE handle, u32 queue)
{
    ULVO_RX_QUEUE *q = _ZelUlvoRxQueue(handle, queue);
    hw_40g *hw = _ZelUlvoHwFromHandle(handle);
    if (!q || !hw)
        return ZEL_INVALID_PARAMETER;
    // A status that cannot be read does not show the queue off: its ring,
    // which the device may still fill, is not freed, and the read's failure
    // is the answer.
    u32 state = 0;
    const s32 read = ulvo_rd32_status(hw, ULVO_QRX_ENA(queue), &state);
    if (read != ULVO_SUCCESS)
        return (STATUS_CODE)read;
    if (state & ULVO_QENA_STATUS) {
        ZelMaskedDebugPrint(kTxRx,
                            "Error in _ZelUlvoFreeReceiveResourcesPerQueue: Rx queue no %d is still enabled. Disable "
                            "queue prior to freeing its resources. \n",
                            (int)queue);
        return ULVO_STATUS_QUEUE_DISABLE_FAILED;
    }
    FreeDisabledRxQueue(handle, q, queue);
    return ZEL_SUCCESS;
}

// A queue that could not be disabled keeps its rings and buffers, which the
// device may still reach; its host-side arrays are plain memory and go with
// the records whatever the device answered.
void _ZelUlvoFreeQueueRecords(ADAPTER_HANDLE handle)
{
    ULVO_ADAPTER_INTERFACE *interface = Interface(handle);
    if (!interface)
        return;
    for (u32 queue = 0; interface->tx_control && queue < interface->tx_queue_count; queue++) {
        ULVO_TX_QUEUE *q = _ZelUlvoTxQueue(handle, queue);
        ZelFreeMemory(q->prepared);
        ZelFreeMemory(q->buffer_of_descriptor);
    }
    for (u32 queue = 0; interface->rx_control && queue < interface->rx_queue_count; queue++) {
        ULVO_RX_QUEUE *q = _ZelUlvoRxQueue(handle, queue);
        ZelFreeMemory(q->buffers);
        ZelFreeMemory(q->buffer_physical);
        ZelFreeMemory(q->completed);
    }
    ZelFreeMemory(interface->tx_control);
    interface->tx_control = nullptr;
    ZelFreeMemory(interface->rx_control);
    interface->rx_control = nullptr;
}

STATUS_CODE _ZelUlvoFreeTransmitResources(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    ULVO_ADAPTER_INTERFACE *interface = Interface(handle);
    if (!adapter || !interface)
        return ZEL_INVALID_ADAPTER_HANDLE;
    for (u32 q = 0; interface->tx_control && q < interface->tx_queue_count; q++) {
        if (_ZelUlvoDisableQueue(handle, q, 1, nullptr) != ZEL_SUCCESS)
            ZelMaskedDebugPrint(kTxRx, "Error in _ZelUlvoFreeTransmitResources: Could not disable Tx queue no %d\n",
                                (int)q);
        _ZelUlvoFreeTransmitResourcesPerQueue(handle, q);
    }
    return _ZelFreeTransmitBuffers(adapter);
}

STATUS_CODE _ZelUlvoFreeReceiveResources(ADAPTER_HANDLE handle)
{
    ULVO_ADAPTER_INTERFACE *interface = Interface(handle);
    if (!interface)
        return ZEL_INVALID_ADAPTER_HANDLE;
    STATUS_CODE result = ZEL_SUCCESS;
    for (u32 q = 0; interface->rx_control && q < interface->rx_queue_count; q++) {
        if (_ZelUlvoDisableQueue(handle, q, 0, nullptr) != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kTxRx, "Error in _ZelUlvoFreeReceiveResources: Could not disable Rx queue no %d\n",
                                (int)q);
            result = ULVO_STATUS_QUEUE_DISABLE_FAILED;
            continue;
        }
        // The disable found the queue off or turned it off.
        if (ULVO_RX_QUEUE *queue = _ZelUlvoRxQueue(handle, q))
            FreeDisabledRxQueue(handle, queue, q);
    }
    return result;
}

// ---- Set-up ----

STATUS_CODE _ZelUlvoSetupTransmitStructuresPerQueue(ADAPTER_HANDLE handle, ULVO_TX_QUEUE *q, u32 queue)
{
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    ULVO_ADAPTER_INTERFACE *interface = Interface(handle);
    if (!adapter || !interface || !q)
        return ZEL_INVALID_PARAMETER;
    if (!q->ring)
        return ZEL_RESOURCE_UNAVAILABLE;
    hw_40g *hw = &interface->hw;
    ZelKMemset(q->ring, 0, q->descriptor_count * kDescriptorBytes);
    ulvo_wr32(hw, ULVO_QTX_CTL(queue), _ZelUlvoGetPhysicalFunctionIndex(handle) * 4 + 2);
    q->next_to_use = 0;
    q->resources = q->descriptor_count;
    memset(q->buffer_of_descriptor, 0xFF, q->descriptor_count * sizeof(u32));
    q->reserved0 = 0;
    q->reserved2 = 0;
    ulvo_wr32(hw, ULVO_QTX_TAIL(queue), 0);
    ulvo_wr32(hw, ULVO_QTX_HEAD(queue), 0);
    const bool head_write_back = adapter->TxResourceMethod == ULVO_RESOURCE_HEAD_WB;
    if (head_write_back)
        ZelMaskedDebugPrint(kTxRx, "Turning on head write-back feature.\n");

    ulvo_hmc_tx_context context = {};
    context.new_context = 1;
    context.base = q->ring_physical >> 7;
    context.length = (u16)q->descriptor_count;
    context.head_wb_enable = head_write_back;
    context.head_wb_address = head_write_back ? q->head_physical : 0;
    context.timesync = (adapter->OffloadMode & 0x10000u) ? 1 : 0;
    context.ready_list = (u16)(interface->vsi_context.info[96] | interface->vsi_context.info[97] << 8);
    context.at_28 = 1;
    context.at_29 = 1;
    STATUS_CODE status = ZEL_SUCCESS;
    if (ulvo_clear_lan_tx_queue_context(hw, (u16)queue) != ULVO_SUCCESS ||
        ulvo_set_lan_tx_queue_context(hw, (u16)queue, &context) != ULVO_SUCCESS)
        status = ZEL_CONFIGURATION_FAILED;
    const STATUS_CODE enabled = _ZelUlvoEnableQueue(handle, queue, 1, nullptr);
    return status != ZEL_SUCCESS ? status : enabled;
}

STATUS_CODE _ZelUlvoSetupReceiveStructuresPerQueue(ADAPTER_HANDLE handle, u32 queue)
{
    ULVO_ADAPTER_INTERFACE *interface = Interface(handle);
    ULVO_RX_QUEUE *q = _ZelUlvoRxQueue(handle, queue);
    if (!interface || !q)
        return ZEL_INVALID_PARAMETER;
    if (!q->ring)
        return ZEL_SUCCESS;
    hw_40g *hw = &interface->hw;
    q->ready_count = 0;
    const bool wide = q->descriptor_type == 1;
    const u32 usable = wide ? q->descriptor_count / 2 : q->descriptor_count;
    const u32 type = wide ? 4 : 0;
    const u32 bytes = wide ? 32 : 16;
    for (u32 i = 0; i < usable; i++) {
        const u32 slot = wide ? 2 * i : i;
        ZEL_DESCRIPTOR image = {};
        const u64 bus = slot < q->buffer_count ? q->buffer_physical[slot] : 0;
        image.Dword[0] = (u32)bus;
        image.Dword[1] = (u32)(bus >> 32);
        _ZelReturnGenericDescriptor((u8 *)q->ring + slot * kDescriptorBytes, &image, type, 0);
        memset((u8 *)q->completed + slot * kDescriptorBytes, 0, bytes);
    }
    const u32 buffer_size = _ZelUlvoRxBufferSize();
    ulvo_hmc_rx_context context = {};
    context.base = q->ring_physical >> 7;
    context.length = (u16)usable;
    context.data_buffer = (u16)(buffer_size >> 7);
    context.descriptor_size = wide ? 1 : 0;
    context.strip_crc = 1;
    // Five buffers of frame at most, held to what the 14-bit field carries.
    const u32 largest = 5 * buffer_size;
    context.largest_frame = largest > 0x3FFFu ? 0x3FFFu : largest;
    STATUS_CODE status = ZEL_SUCCESS;
    if (ulvo_clear_lan_rx_queue_context(hw, (u16)queue) != ULVO_SUCCESS ||
        ulvo_set_lan_rx_queue_context(hw, (u16)queue, &context) != ULVO_SUCCESS)
        status = ZEL_CONFIGURATION_FAILED;
    q->tail_value = usable ? usable - 1 : 0;
    ulvo_wr32(hw, ULVO_QRX_TAIL(queue), 0);
    ulvo_wr32(hw, ULVO_QRX_TAIL(queue), q->tail_value);
    const STATUS_CODE enabled = _ZelUlvoEnableQueue(handle, queue, 0, nullptr);
    q->next_to_clean = 0;
    return status != ZEL_SUCCESS ? status : enabled;
}

STATUS_CODE _ZelUlvoSetupTransmitStructures(ADAPTER_HANDLE handle)
{
    ULVO_ADAPTER_INTERFACE *interface = Interface(handle);
    if (!interface)
        return ZEL_INVALID_ADAPTER_HANDLE;
    STATUS_CODE status = ZEL_SUCCESS;
    for (u32 q = 0; q < interface->tx_queue_count; q++) {
        ULVO_TX_QUEUE *record = _ZelUlvoTxQueue(handle, q);
        if (record && record->ring)
            status = _ZelUlvoSetupTransmitStructuresPerQueue(handle, record, q);
    }
    return status;
}

STATUS_CODE _ZelUlvoSetupReceiveStructures(ADAPTER_HANDLE handle)
{
    return _ZelUlvoSetupReceiveStructuresPerQueue(handle, 0);
}

STATUS_CODE _ZelUlvoSetupTxRxResources(ADAPTER_HANDLE handle)
{
    _ZelUlvoSetupTransmitStructures(handle);
    _ZelUlvoSetupReceiveStructures(handle);
    return ZEL_SUCCESS;
}

// ---- Enable and disable ----

u8 _ZelUlvoIsQueueEnabled(ADAPTER_HANDLE handle, u32 queue, u8 transmit)
{
    hw_40g *hw = _ZelUlvoHwFromHandle(handle);
    if (!hw)
        return 0;
    return (ulvo_rd32(hw, transmit ? ULVO_QTX_ENA(queue) : ULVO_QRX_ENA(queue)) & ULVO_QENA_STATUS) ? 1 : 0;
}

STATUS_CODE _ZelUlvoEnableQueue(ADAPTER_HANDLE handle, u32 queue, u32 transmit, void *)
{
    hw_40g *hw = _ZelUlvoHwFromHandle(handle);
    if (!hw)
        return ZEL_INVALID_ADAPTER_HANDLE;
    const u32 reg = transmit ? ULVO_QTX_ENA(queue) : ULVO_QRX_ENA(queue);
    // Each step writes over a register as read: a read that failed writes
    // nothing more and is the answer.
    u32 state = 0;
    s32 step = ulvo_rd32_status(hw, reg, &state);
    if (step != ULVO_SUCCESS)
        return (STATUS_CODE)step;
    if ((state & ULVO_QENA_STATUS) && !hw->slow_platform)
        return ZEL_SUCCESS;
    if (transmit && (step = PreDisable(handle, hw, queue, 0x80000000u)) != ULVO_SUCCESS)
        return (STATUS_CODE)step;
    if ((step = ulvo_rd32_status(hw, reg, &state)) != ULVO_SUCCESS)
        return (STATUS_CODE)step;
    ulvo_wr32(hw, reg, state | ULVO_QENA_REQUEST);
    if (WaitForQueueState(hw, reg, true))
        return ZEL_SUCCESS;
    ZelMaskedDebugPrint(kTxRx,
                        "Error in the _ZelUlvoEnableQueue: Could not enable the %s queue no %d, (global queue index "
                        "%d), although tried for 100 milliseconds\n",
                        Direction(transmit), (int)queue, (int)_ZelUlvoGetQueueGlobalIndex(handle, queue));
    return ULVO_STATUS_QUEUE_ENABLE_FAILED;
}

STATUS_CODE _ZelUlvoDisableQueue(ADAPTER_HANDLE handle, u32 queue, u32 transmit, void *)
{
    hw_40g *hw = _ZelUlvoHwFromHandle(handle);
    if (!hw)
        return ZEL_INVALID_ADAPTER_HANDLE;
    const u32 reg = transmit ? ULVO_QTX_ENA(queue) : ULVO_QRX_ENA(queue);
    // A status that cannot be read is not a queue found off: the read's
    // failure is the answer, and the queue is left as it runs.
    u32 state = 0;
    const s32 read = ulvo_rd32_status(hw, reg, &state);
    if (read != ULVO_SUCCESS)
        return (STATUS_CODE)read;
    if (!(state & ULVO_QENA_STATUS))
        return ZEL_SUCCESS;
    if (transmit) {
        const s32 pre = PreDisable(handle, hw, queue, 0x40000000u);
        if (pre != ULVO_SUCCESS)
            return (STATUS_CODE)pre;
        ZelDelayMilliseconds(20);
    }
    // The request is cleared over the register as read: a register that
    // cannot be read is not written over zeros, and its read's failure is
    // the answer (the queue runs on).
    const s32 again = ulvo_rd32_status(hw, reg, &state);
    if (again != ULVO_SUCCESS)
        return (STATUS_CODE)again;
    ulvo_wr32(hw, reg, state & ~ULVO_QENA_REQUEST);
    const bool disabled = WaitForQueueState(hw, reg, false);
    if (!disabled)
        ZelMaskedDebugPrint(kTxRx,
                            "Error in the _ZelUlvoDisableQueue: Could not disable the %s queue no %d, (global queue "
                            "index %d), although tried for 100 milliseconds\n",
                            Direction(transmit), (int)queue, (int)_ZelUlvoGetQueueGlobalIndex(handle, queue));
    ZelDelayMilliseconds(50);
    return disabled ? ZEL_SUCCESS : ULVO_STATUS_QUEUE_DISABLE_FAILED;
}

STATUS_CODE _ZelUlvoDisableRxQueue(ADAPTER_HANDLE handle, u32 queue)
{
    return _ZelUlvoDisableQueue(handle, queue, 0, nullptr);
}

// ---- Current queues and questions ----

STATUS_CODE _ZelUlvoSetCurrentTxQueue(ADAPTER_HANDLE handle, u32 queue)
{
    ULVO_ADAPTER_INTERFACE *interface = Interface(handle);
    ULVO_TX_QUEUE *q = _ZelUlvoTxQueue(handle, queue);
    if (!interface || !q)
        return ZEL_INVALID_PARAMETER;
    interface->current_tx_queue = queue;
    STATUS_CODE status = ZEL_SUCCESS;
    if (!q->ring) {
        status = _ZelUlvoAllocateTransmitResourcesPerQueue(handle, ULVO_DEFAULT_DESCRIPTORS, queue);
        // A queue whose ring could not be had is not enabled without one:
        // the allocation's failure is the answer.
        if (status != ZEL_SUCCESS)
            return status;
        status = _ZelUlvoSetupTransmitStructuresPerQueue(handle, q, queue);
    }
    if (!_ZelUlvoIsQueueEnabled(handle, queue, 1))
        return _ZelUlvoEnableQueue(handle, queue, 1, nullptr);
    return status;
}

STATUS_CODE _ZelUlvoSetCurrentRxQueue(ADAPTER_HANDLE handle, u32 queue)
{
    ULVO_ADAPTER_INTERFACE *interface = Interface(handle);
    ULVO_RX_QUEUE *q = _ZelUlvoRxQueue(handle, queue);
    if (!interface || !q)
        return ZEL_INVALID_PARAMETER;
    interface->current_rx_queue = queue;
    STATUS_CODE status = ZEL_SUCCESS;
    if (!q->ring) {
        status = _ZelUlvoAllocateReceiveResourcesPerQueue(handle, ULVO_DEFAULT_DESCRIPTORS, queue);
        if (status != ZEL_SUCCESS)
            return status;
        status = _ZelUlvoSetupReceiveStructuresPerQueue(handle, queue);
    }
    if (!_ZelUlvoIsQueueEnabled(handle, queue, 0))
        return _ZelUlvoEnableQueue(handle, queue, 0, nullptr);
    return status;
}

STATUS_CODE _ZelUlvoGetTxResourceAllocationAmount(ADAPTER_HANDLE handle, u32 *amount)
{
    if (!amount)
        return ZEL_INVALID_PARAMETER;
    ULVO_TX_QUEUE *q = _ZelUlvoTxQueue(handle, _ZelUlvoGetCurrentTxQueue(handle));
    *amount = q ? q->descriptor_count : 0;
    return q ? ZEL_SUCCESS : ZEL_RESOURCE_UNAVAILABLE;
}

STATUS_CODE _ZelUlvoGetRxResourceAllocationAmount(ADAPTER_HANDLE handle, u32 *amount)
{
    if (!amount)
        return ZEL_INVALID_PARAMETER;
    ULVO_RX_QUEUE *q = _ZelUlvoRxQueue(handle, _ZelUlvoGetCurrentRxQueue(handle));
    *amount = q ? q->descriptor_count : 0;
    return q ? ZEL_SUCCESS : ZEL_RESOURCE_UNAVAILABLE;
}

STATUS_CODE _ZelUlvoGetTxControlStructureForQueue(ADAPTER_HANDLE handle, u32 queue, TX_QUEUE_CONTROL *control)
{
    ULVO_TX_QUEUE *q = _ZelUlvoTxQueue(handle, queue);
    if (!q || !control)
        return ZEL_INVALID_PARAMETER;
    memcpy(control, q, sizeof(*q));
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoGetRxControlStructureForQueue(ADAPTER_HANDLE handle, u32 queue, RX_QUEUE_CONTROL *control)
{
    ULVO_RX_QUEUE *q = _ZelUlvoRxQueue(handle, queue);
    if (!q || !control)
        return ZEL_INVALID_PARAMETER;
    memcpy(control, q, sizeof(*q));
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoGetTxControlStructure(ADAPTER_HANDLE handle, TX_QUEUE_CONTROL *control)
{
    return _ZelUlvoGetTxControlStructureForQueue(handle, _ZelUlvoGetCurrentTxQueue(handle), control);
}

STATUS_CODE _ZelUlvoGetRxControlStructure(ADAPTER_HANDLE handle, RX_QUEUE_CONTROL *control)
{
    return _ZelUlvoGetRxControlStructureForQueue(handle, _ZelUlvoGetCurrentRxQueue(handle), control);
}

u32 _ZelUlvoGetSupportedResourceMethods(ADAPTER_HANDLE, u8 transmit)
{
    return transmit ? (ULVO_RESOURCE_DESCRIPTOR_WB | ULVO_RESOURCE_HEAD_WB) : ULVO_RESOURCE_DESCRIPTOR_WB;
}

STATUS_CODE _ZelUlvoSetResourceCalculationMethod(ADAPTER_HANDLE handle, u32 method, u8 transmit)
{
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    const char *direction = transmit ? "transmit" : "receive";
    const char *name = method == ULVO_RESOURCE_DESCRIPTOR_WB                ? "descriptor writeback"
                       : method == ULVO_RESOURCE_DEFAULT                    ? "default"
                       : method == ULVO_RESOURCE_HEAD_WB && transmit        ? "head writeback"
                                                                            : nullptr;
    if (!name)
        return ZEL_INVALID_PARAMETER;
    ZelMaskedDebugPrint(kTxRx, "Setting %s resource calculation method to %s\n", direction, name);
    (transmit ? adapter->TxResourceMethod : adapter->RxResourceMethod) = method;
    return ZEL_SUCCESS;
}

u32 _ZelUlvoGetRxDescriptorType(ADAPTER_HANDLE handle)
{
    const u32 current = _ZelUlvoGetCurrentRxQueue(handle);
    ULVO_RX_QUEUE *q = _ZelUlvoRxQueue(handle, current);
    const u32 type = q ? q->descriptor_type : 0;
    ZelMaskedDebugPrint(kTxRx, "Getting RX descriptor type %d for queue %d\n", (int)type, (int)current);
    return type;
}

STATUS_CODE _ZelUlvoSetRxDescriptorType(ADAPTER_HANDLE handle, u32 type)
{
    ULVO_ADAPTER_INTERFACE *interface = Interface(handle);
    if (!interface || type > 1 || !interface->rx_control || !interface->rx_queue_count)
        return ZEL_INVALID_PARAMETER;
    // Every queue takes the type; the first queue not set up again is the
    // answer.
    STATUS_CODE status = ZEL_SUCCESS;
    for (u32 queue = 0; queue < interface->rx_queue_count; queue++) {
        ULVO_RX_QUEUE *q = _ZelUlvoRxQueue(handle, queue);
        if (q->descriptor_type == type)
            continue;
        ZelMaskedDebugPrint(kTxRx, "Setting descriptor type %d in queue %d\n", (int)type, (int)queue);
        q->descriptor_type = type;
        if (q->ring) {
            const STATUS_CODE laid = _ZelUlvoSetupReceiveStructuresPerQueue(handle, queue);
            if (status == ZEL_SUCCESS)
                status = laid;
        }
    }
    return status;
}

// Moves the buffers of one receive queue to another; a target without a
// ring takes the source's whole record. A source without buffers, or with
// fewer than the target takes, is refused before anything moves.
STATUS_CODE _ZelUlvoMoveAndSetupRxResourcesToQueue(ADAPTER_HANDLE handle, u32 target, u32 source)
{
    ULVO_ADAPTER_INTERFACE *interface = Interface(handle);
    if (!interface || target >= interface->rx_queue_count)
        return ZEL_RESOURCE_ALLOCATION_FAILED;
    ULVO_RX_QUEUE *to = _ZelUlvoRxQueue(handle, target);
    ULVO_RX_QUEUE *from = _ZelUlvoRxQueue(handle, source);
    if (!to || !from || to == from)
        return ZEL_INVALID_PARAMETER;
    auto fail = [&]() {
        _ZelUlvoDisableQueue(handle, target, 0, nullptr);
        _ZelUlvoFreeReceiveResourcesPerQueue(handle, target);
        *to = {};
        return ZEL_RESOURCE_ALLOCATION_FAILED;
    };
    // A target without a ring takes the source's whole record, so the
    // buffers it would take are the source's own count.
    const bool whole = !to->ring;
    const u32 wanted = whole ? from->buffer_count : to->buffer_count;
    if (!wanted)
        ZelMaskedDebugPrint(kMemory, "RX buffers count is zero - skipping allocation.\n");
    if (!from->buffers || !wanted)
        return fail();
    const u32 size = _ZelUlvoRxBufferSize();
    if (whole) {
        // Every source buffer is checked before the record changes hands: a
        // refused move leaves the source's memory with the source, which a
        // freed copy in the target would otherwise free under it.
        for (u32 i = 0; i < wanted; i++) {
            if (!from->buffers[i]) {
                ZelMaskedDebugPrint(kMemory, "ZelUlvoAllocateReceiveResources: Rx Buffer Alloc Failed\n");
                return fail();
            }
        }
        *to = *from;
        *from = {};
        for (u32 i = 0; i < to->buffer_count; i++)
            ZelKMemset(to->buffers[i], 0, size);
        const STATUS_CODE laid = _ZelUlvoSetupReceiveStructuresPerQueue(handle, target);
        interface->current_rx_queue = target;
        return laid;
    }
    if (from->buffer_count < to->buffer_count) {
        ZelMaskedDebugPrint(kMemory, "ZelUlvoAllocateReceiveResources: Rx Buffer Alloc Failed\n");
        return fail();
    }
    for (u32 i = 0; i < to->buffer_count; i++) {
        if (!from->buffers[i]) {
            ZelMaskedDebugPrint(kMemory, "ZelUlvoAllocateReceiveResources: Rx Buffer Alloc Failed\n");
            return fail();
        }
        if (to->buffers[i])
            ZelFreeDeviceDmaMemory(handle, to->buffers[i]);
        to->buffers[i] = from->buffers[i];
        to->buffer_physical[i] = from->buffer_physical[i];
        from->buffers[i] = nullptr;
        ZelKMemset(to->buffers[i], 0, size);
    }
    // The source's remaining buffers and arrays go with its record.
    _ZelUlvoDisableQueue(handle, source, 0, nullptr);
    _ZelUlvoFreeReceiveResourcesPerQueue(handle, source);
    *from = {};
    // The buffers have moved either way; a target the device did not take
    // is not a queue that receives, and its set-up's failure is the answer.
    const STATUS_CODE laid = _ZelUlvoSetupReceiveStructuresPerQueue(handle, target);
    interface->current_rx_queue = target;
    return laid;
}

u32 _ZelUlvoCalculateMaxPacketSize(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    hw_40g *hw = _ZelUlvoHwFromHandle(handle);
    if (!adapter || !hw)
        return 0;
    // A frame register that cannot be read keeps the size known before: a
    // size of 0 would refuse every packet load until the next refresh.
    u32 frame = 0;
    if (ulvo_rd32_status(hw, ULVO_MAX_FRAME, &frame) != ULVO_SUCCESS)
        return adapter->MaxPacketSize;
    frame >>= 16;
    u32 size = frame >= 4 ? frame - 4 : 0;
    const u32 buffer = _ZelUlvoRxBufferSize();
    if (size > buffer)
        size = buffer;
    adapter->MaxPacketSize = size;
    return size;
}

STATUS_CODE _ZelUlvoSetStoreBadPacket(ADAPTER_HANDLE handle, u8 on)
{
    hw_40g *hw = _ZelUlvoHwFromHandle(handle);
    if (!hw)
        return ZEL_INVALID_ADAPTER_HANDLE;
    u32 value = 0;
    const s32 read = ulvo_rd32_status(hw, ULVO_STORE_BAD_PACKETS, &value);
    if (read != ULVO_SUCCESS)
        return (STATUS_CODE)read;
    value = on ? ((value & ~0x1FFu) | 0x80000000u) : (value & ~0x80000000u);
    ulvo_wr32(hw, ULVO_STORE_BAD_PACKETS, value);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoSetTransmitUnit(ADAPTER_HANDLE, u8)
{
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoSetReceiveUnit(ADAPTER_HANDLE, u8)
{
    return ZEL_SUCCESS;
}

// The queue rows of the operation table.
void _ZelUlvoFillQueueSlots(ADAPTER_FUNCTION_TABLE *table)
{
    ZEL_SET_SLOT(table, AllocateTransmitResources, _ZelUlvoAllocateTransmitResources);
    ZEL_SET_SLOT(table, AllocateReceiveResources, _ZelUlvoAllocateReceiveResources);
    ZEL_SET_SLOT(table, FreeTransmitResources, _ZelUlvoFreeTransmitResources);
    ZEL_SET_SLOT(table, FreeReceiveResources, _ZelUlvoFreeReceiveResources);
    ZEL_SET_SLOT(table, ReleaseReceiveResourcesPerQueue, _ZelUlvoFreeReceiveResourcesPerQueue);
    ZEL_SET_SLOT(table, MoveAndSetupRxResourcesToQueue, _ZelUlvoMoveAndSetupRxResourcesToQueue);
    ZEL_SET_SLOT(table, DisableRxQueue, _ZelUlvoDisableRxQueue);
    ZEL_SET_SLOT(table, SetTransmitUnit, _ZelUlvoSetTransmitUnit);
    ZEL_SET_SLOT(table, SetReceiveUnit, _ZelUlvoSetReceiveUnit);
    ZEL_SET_SLOT(table, SetRxDescriptorType, _ZelUlvoSetRxDescriptorType);
    ZEL_SET_SLOT(table, GetRxDescriptorType, _ZelUlvoGetRxDescriptorType);
    ZEL_SET_SLOT(table, GetSupportedResourceMethods, _ZelUlvoGetSupportedResourceMethods);
    ZEL_SET_SLOT(table, SetResourceCalculationMethod, _ZelUlvoSetResourceCalculationMethod);
    ZEL_SET_SLOT(table, GetRxControlStructure, _ZelUlvoGetRxControlStructure);
    ZEL_SET_SLOT(table, GetRxControlStructureForQueue, _ZelUlvoGetRxControlStructureForQueue);
    ZEL_SET_SLOT(table, GetTxControlStructure, _ZelUlvoGetTxControlStructure);
    ZEL_SET_SLOT(table, GetTxControlStructureForQueue, _ZelUlvoGetTxControlStructureForQueue);
    ZEL_SET_SLOT(table, SetCurrentTxQueue, _ZelUlvoSetCurrentTxQueue);
    ZEL_SET_SLOT(table, SetCurrentRxQueue, _ZelUlvoSetCurrentRxQueue);
    ZEL_SET_SLOT(table, GetCurrentTxQueue, _ZelUlvoGetCurrentTxQueue);
    ZEL_SET_SLOT(table, GetCurrentRxQueue, _ZelUlvoGetCurrentRxQueue);
    ZEL_SET_SLOT(table, GetTxQueueCount, _ZelUlvoGetTxQueueCount);
    ZEL_SET_SLOT(table, GetRxQueueCount, _ZelUlvoGetRxQueueCount);
    ZEL_SET_SLOT(table, IsQueueEnabled, _ZelUlvoIsQueueEnabled);
    ZEL_SET_SLOT(table, GetTxResourceAllocationAmount, _ZelUlvoGetTxResourceAllocationAmount);
    ZEL_SET_SLOT(table, GetRxResourceAllocationAmount, _ZelUlvoGetRxResourceAllocationAmount);
    ZEL_SET_SLOT(table, GetMaxPacketSize, _ZelUlvoCalculateMaxPacketSize);
    ZEL_SET_SLOT(table, SetStoreBadPacket, _ZelUlvoSetStoreBadPacket);
}

// The queue entries of the VF operations table (its slots 0 and 1).
void _ZelUlvoFillVfQueueSlots(VF_OPERATIONS_TABLE *table)
{
    if (!table)
        return;
    ZEL_SET_VF_SLOT(table, ZEL_VF_SLOT_ENABLE_QUEUE, _ZelUlvoEnableQueue);
    ZEL_SET_VF_SLOT(table, ZEL_VF_SLOT_DISABLE_QUEUE, _ZelUlvoDisableQueue);
}
