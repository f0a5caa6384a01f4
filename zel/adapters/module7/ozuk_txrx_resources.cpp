// Transmit and receive resources of the 100-gigabit module: the open's
// preparation, allocation, set-up and freeing of rings and buffers, the
// queue contexts, the current queues, control-record copies, receive
// descriptor types, resource methods and the maximum packet size.
#include <stdlib.h>
#include <string.h>

#include "ozuk_common.h"
#include "ozuk_dcb.h"
#include "ozuk_i_bracket.h"
#include "ozuk_qctx.h"
#include "ozuk_txrx.h"
#include "zel_debug.h"
#include "zel_generic.h"
#include "zel_os.h"
#include "zel_txrx_calls.h"

namespace {

using namespace zel::ozuk;

constexpr u32 kSetup = 0x200;
// The contexts hold a ring's address in 128-byte units, so bits lost by a weaker alignment would
// point the device at the wrong place.
constexpr u32 kRingAlignment = 4096;
// Bytes in one unit of descriptor_count, for both directions; a 32-byte receive descriptor takes
// two units.
constexpr u32 kUnit = 16;
constexpr STATUS_CODE kAllocationFailed = 0xC86A2013u;
// The buffer pool came out smaller than asked, which transmit allocation accepts and goes on with.
constexpr STATUS_CODE kLessThanRequested = 0xC86A202Eu;

bool UseDefault(u32 count)
{
    return count == 0 || count == 0xFFFFFFFFu;
}

// Rounds up to a multiple of 8, so 100 becomes 104. Counts above 0xFFFFFFF8 are held at that
// value, because adding 7 to 0xFFFFFFF9 would wrap and give 0.
u32 RoundUp8(u32 count)
{
    return count > 0xFFFFFFF8u ? 0xFFFFFFF8u : (count + 7) & ~7u;
}

// Takes the address of the pointer so that it can null it, which makes a second call for the same
// block do nothing.
void FreeDma(ADAPTER_HANDLE handle, void **address)
{
    if (*address)
        ZelFreeDeviceDmaMemory(handle, *address);
    *address = nullptr;
}

const char *StatusText(STATUS_CODE status)
{
    return ZelGetStatusCodeDescription(status);
}

} // namespace

// One source for the size used in receive allocation, in the receive context and in the transmit
// pool. They must agree, or the device could be told of a larger buffer than was allocated.
u32 _ZelOzukBufferSize(void)
{
    const u32 largest = ZelGetMaximumContiguousAllocationSize();
    return largest < OZUK_BUFFER_SIZE ? largest : OZUK_BUFFER_SIZE;
}

// The one bounds check for transmit records: a bad handle, a missing array and an index past the
// count all come back as null, so callers test just the pointer.
OZUK_TX_QUEUE *_ZelOzukTxQueue(ADAPTER_HANDLE handle, u32 queue)
{
    OZUK_PRIVATE *block = PrivateOf(OpenAdapter(handle));
    if (!block || !block->TxQueues || queue >= block->TxQueueCount)
        return nullptr;
    return static_cast<OZUK_TX_QUEUE *>(block->TxQueues) + queue;
}

OZUK_RX_QUEUE *_ZelOzukRxQueue(ADAPTER_HANDLE handle, u32 queue)
{
    OZUK_PRIVATE *block = PrivateOf(OpenAdapter(handle));
    if (!block || !block->RxQueues || queue >= block->RxQueueCount)
        return nullptr;
    return static_cast<OZUK_RX_QUEUE *>(block->RxQueues) + queue;
}

OZUK_TXRX_STATE *_ZelOzukTxRxState(ADAPTER_HANDLE handle)
{
    OZUK_PRIVATE *block = PrivateOf(OpenAdapter(handle));
    if (!block)
        return nullptr;
    // Made on demand, so the state exists for callers that come before or without the full
    // preparation; _ZelOzukFreeTxRxControl frees it.
    if (!block->TxRxState)
        block->TxRxState = calloc(1, sizeof(OZUK_TXRX_STATE));
    return static_cast<OZUK_TXRX_STATE *>(block->TxRxState);
}

u32 _ZelOzukCalculateMaxPacketSize(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    const u32 size = _ZelOzukBufferSize();
    // The size is returned even for a bad handle; only storing it needs the adapter.
    if (adapter)
        adapter->MaxPacketSize = size;
    return size;
}

// ---- The open's preparation ----

STATUS_CODE _ZelOzukInitializeAdapterTxRx(ADAPTER_HANDLE handle)
{
    // Prepares the adapter at open: reads which queues the function owns, allocates one record per
    // queue, sets the defaults and starts the adapter. Rings are not allocated directly here.
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    OZUK_PRIVATE *block = PrivateOf(adapter);
    if (!block)
        return ZEL_INVALID_ADAPTER_HANDLE;
    hw_100g *hw = &block->Hw;
    _ZelOzukCalculateMaxPacketSize(handle);
    // Without the flag only the packet size is set. No records exist then, and the queue lookups
    // return null.
    if (!(adapter->InitFlags & OZUK_FLAG_TXRX))
        return ZEL_SUCCESS;
    for (u32 i = 0; i < 2048; i++)
        ozuk_wr32(hw, 0x480000u + 4 * i, 0x100);
    STATUS_CODE status = _ZelOzukSetPxeMode(handle, 0);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kSetup, "Cannot set PXE mode\n");
        return status;
    }
    // An allocation register that cannot be read shows no allocation: its
    // failed value (0xDEADBEEF) carries the valid bit and would pass for
    // one, with a queue range decoded from it.
    u32 tx = 0, rx = 0;
    status = ZelReadMacRegister32(adapter, OZUK_TX_QALLOC, &tx);
    if (status == ZEL_SUCCESS)
        status = ZelReadMacRegister32(adapter, OZUK_RX_QALLOC, &rx);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kSetup, "ERROR: Cannot read the queue allocation of this PF: 0x%X\n", status);
        return status;
    }
    if (!(tx & 0x80000000u) || !(rx & 0x80000000u)) {
        // With the flag cleared, code that tests it sees transmit and receive as switched off from
        // here on.
        adapter->InitFlags &= ~OZUK_FLAG_TXRX;
        ZelMaskedDebugPrint(kSetup, "ERROR: Queues were not allocated for this PF, disable Tx/Rx init\n");
        return OZUK_STATUS_CONFIGURATION;
    }
    ZelMaskedDebugPrint(kSetup, "Read PFLAN_TX_QALLOC 0x%x\n", tx);
    ZelMaskedDebugPrint(kSetup, "Read PFLAN_RX_QALLOC 0x%x\n", rx);
    // The first queue is in the low bits: 14 of them for transmit, 11 for receive. Bit 31 is the
    // valid bit tested above and is masked off here.
    block->FirstTxQueue = tx & 0x3FFF;
    block->FirstRxQueue = rx & 0x7FF;
    if (hw->func_caps.common_cap.num_txq) {
        block->TxQueueCount = 1;
        block->RxQueueCount = 1;
    } else {
        // The range includes both ends, so first 16 and last 31 make 31 - 16 + 1 = 16 queues. A
        // last queue below the first gives 0 instead of a count wrapped to a huge value.
        const u32 tx_last = (tx >> 16) & 0x3FFF, rx_last = (rx >> 16) & 0x7FF;
        block->TxQueueCount = tx_last >= block->FirstTxQueue ? tx_last - block->FirstTxQueue + 1 : 0;
        block->RxQueueCount = rx_last >= block->FirstRxQueue ? rx_last - block->FirstRxQueue + 1 : 0;
    }
    ZelMaskedDebugPrint(kSetup, "Queue Counts: Tx = %d, Rx = %d\n", (int)block->TxQueueCount,
                        (int)block->RxQueueCount);
    // At least one record is allocated even for a count of 0, since calloc of nothing may return
    // null and would be taken for a failure. The count stays 0, so lookups still refuse the spare
    // record.
    block->TxQueues = calloc(block->TxQueueCount ? block->TxQueueCount : 1, sizeof(OZUK_TX_QUEUE));
    block->RxQueues = calloc(block->RxQueueCount ? block->RxQueueCount : 1, sizeof(OZUK_RX_QUEUE));
    // What was allocated before a failure stays in the block, where _ZelOzukFreeTxRxControl finds
    // and frees it.
    if (!block->TxQueues || !block->RxQueues || !_ZelOzukTxRxState(handle)) {
        ZelMaskedDebugPrint(kSetup, "ERROR: allocating memory for Tx/Rx control structures\n");
        return kAllocationFailed;
    }
    block->CurrentTxQueue = 0;
    block->CurrentRxQueue = 0;
    // The method and the function slot below belong together: the slot must count descriptors in
    // the way the method says, so a change of one needs the other.
    adapter->TxResourceMethod = 0;
    ZEL_SET_SLOT(&adapter->Functions, GetTransmitDescriptorCountOnQueue, _ZelOzukGetTransmitDescriptorCountOnQueueWb);
    _ZelOzukSetDefaultLinkSettings(handle, &adapter->LinkSettings);
    // Failures of this step and of the event mask are only logged; the open goes on without them.
    if (hw->port_info && ozuk_aq_stop_lldp(hw, true, false, nullptr) != OZUK_SUCCESS)
        ZelMaskedDebugPrint(kSetup, "ERROR: disable LLDP agent failed\n");
    if (ozuk_txrx_set_event_mask(hw, 0, 0) != OZUK_SUCCESS)
        ZelMaskedDebugPrint(kSetup, "Cannot clear Link Status Event masks.\n");
    // Comes last, when the records, the method and the link settings are in place. Its status is
    // the result of the whole preparation, and nothing is undone here if it fails.
    status = ZelStartAdapter(handle);
    if (status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kSetup, "ERROR: Starting adapter failed\n");
    return status;
}

// Frees whatever transmit and receive still hold, then the records. A completion queue must be
// released before this, because its id and ring address are kept in the state freed here.
void _ZelOzukFreeTxRxControl(ADAPTER_HANDLE handle)
{
    OZUK_PRIVATE *block = PrivateOf(OpenAdapter(handle));
    if (!block)
        return;
    // The stop frees the rings and the buffer pool of a started adapter only;
    // a start that failed part-way left them here.
    _ZelOzukFreeTransmitResources(handle);
    _ZelOzukFreeReceiveResources(handle);
    // A receive queue that could not be disabled keeps its ring and buffers,
    // which the device may still reach; its host-side arrays are plain memory
    // and go with the records whatever the device answered.
    for (u32 queue = 0; block->RxQueues && queue < block->RxQueueCount; queue++) {
        OZUK_RX_QUEUE *q = _ZelOzukRxQueue(handle, queue);
        // A queue freed normally has these pointers at null already, so the three calls do nothing
        // for it.
        free(q->buffers);
        free(q->buffer_physical);
        free(q->cache);
    }
    free(block->TxQueues);
    free(block->RxQueues);
    free(block->TxRxState);
    // Null arrays and zero counts make later lookups return null instead of a pointer into freed
    // memory.
    block->TxQueues = block->RxQueues = block->TxRxState = nullptr;
    block->TxQueueCount = block->RxQueueCount = 0;
}

// ---- Allocation ----

STATUS_CODE _ZelOzukAllocateTransmitResourcesPerQueue(ADAPTER_HANDLE handle, u32 count, u64, u32 queue)
{
    // Allocates what the queue lacks: ring, cache and index table together, the head word on its
    // own. A queue that has a ring keeps it, and the new count is then ignored.
    OZUK_TX_QUEUE *q = _ZelOzukTxQueue(handle, queue);
    if (!q)
        return ZEL_INVALID_PARAMETER;
    const char *failure = nullptr;
    if (!q->ring) {
        q->descriptor_count = UseDefault(count) ? OZUK_TX_DEFAULT_DESCRIPTORS : RoundUp8(count);
        ZelMaskedDebugPrint(kSetup, "TX Resources allocated %d\n", (int)q->descriptor_count);
        // A ring whose size does not fit a block is none: a wrapped size
        // would give a short ring that laying it runs past.
        u32 ring_bytes = 0;
        if (ZelArrayBytes(q->descriptor_count, kUnit, &ring_bytes))
            q->ring = ZelAllocateDeviceDmaMemory(handle, ring_bytes, kRingAlignment, &q->ring_physical);
        if (!q->ring)
            failure = "ERROR: Tx Desc (DMA) alloc failed\n";
        else if (!(q->cache = calloc(q->descriptor_count, kUnit)))
            failure = "ERROR: Tx Desc (cache) alloc failed\n";
        else if (!(q->buffer_index = static_cast<u32 *>(calloc(q->descriptor_count, sizeof(u32)))))
            failure = "ERROR: Tx Buffer Index table alloc failed\n";
    }
    // Tested apart from the ring, so a queue with a ring but no head word gets just the missing
    // part.
    if (!failure && !q->head_wb) {
        q->head_wb = static_cast<u32 *>(ZelAllocateDeviceDmaMemory(handle, 4, 16, &q->head_wb_physical));
        if (!q->head_wb)
            failure = "ERROR: Tx Head WB alloc failed\n";
    }
    if (!failure)
        return ZEL_SUCCESS;
    ZelMaskedDebugPrint(kSetup, "%s", failure);
    ZelMaskedDebugPrint(kSetup, "ERROR: TX Recource allocation failed.\n");
    // Undoes the parts that did succeed. This can itself refuse, when the firmware does not let go
    // of the queue, and then the ring is still there.
    _ZelOzukFreeTransmitResourcesPerQueue(handle, queue);
    // A queue left freed has no descriptors: the refused count stays out of
    // what the allocation amount reports and the packet loops size by.
    if (!q->ring)
        q->descriptor_count = 0;
    return kAllocationFailed;
}

STATUS_CODE _ZelOzukAllocateTransmitResources(ADAPTER_HANDLE handle, u32 count, u64 ignored)
{
    // Fills the buffer pool shared by the transmit queues first, then gives each queue its ring.
    // It stops at the first queue that fails, and the queues before that one keep their rings.
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    OZUK_PRIVATE *block = PrivateOf(adapter);
    if (!block)
        return ZEL_INVALID_ADAPTER_HANDLE;
    STATUS_CODE status = ZEL_SUCCESS;
    // An existing pool is kept as it is, whatever count is asked for now.
    if (!adapter->TxBufferPool.Entries) {
        // By default there are 128 buffers, or one per queue if there are more queues than that:
        // 200 queues get 200 buffers. An explicit count is taken without rounding, unlike the ring
        // size.
        const u32 buffers = !UseDefault(count)                                          ? count
                            : block->TxQueueCount > OZUK_TX_DEFAULT_DESCRIPTORS ? block->TxQueueCount
                                                                                : OZUK_TX_DEFAULT_DESCRIPTORS;
        status = _ZelAllocateTransmitBuffers(adapter, buffers, _ZelOzukBufferSize(), 0);
        // A pool smaller than asked is still usable, so only other failures end the allocation.
        if (status != ZEL_SUCCESS && status != kLessThanRequested)
            return status;
    }
    if (!block->TxQueues)
        return status;
    for (u32 q = 0; q < block->TxQueueCount; q++) {
        status = _ZelOzukAllocateTransmitResourcesPerQueue(handle, count, ignored, q);
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kSetup, "ERROR: Cannot allocate resources for all queues (%d), stopped at Q %d\n",
                                (int)block->TxQueueCount, (int)q);
            return status;
        }
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelOzukAllocateReceiveResourcesPerQueue(ADAPTER_HANDLE handle, u32 count, u64, u32 queue)
{
    // Allocates the ring and cache, then one zeroed DMA buffer for each 16-byte unit. With that
    // many buffers, a later change of descriptor type needs no new memory, as 32-byte descriptors
    // use only every second one.
    OZUK_RX_QUEUE *q = _ZelOzukRxQueue(handle, queue);
    if (!q)
        return ZEL_INVALID_PARAMETER;
    const char *failure = nullptr;
    if (!q->ring) {
        q->descriptor_count = UseDefault(count) ? OZUK_RX_DEFAULT_DESCRIPTORS : RoundUp8(count);
        ZelMaskedDebugPrint(kSetup, "RX Resources allocated %d\n", (int)q->descriptor_count);
        u32 ring_bytes = 0;
        if (ZelArrayBytes(q->descriptor_count, kUnit, &ring_bytes))
            q->ring = ZelAllocateDeviceDmaMemory(handle, ring_bytes, kRingAlignment, &q->ring_physical);
        if (!q->ring)
            failure = "ERROR: Rx Desc (DMA) alloc failed\n";
        else if (!(q->cache = calloc(q->descriptor_count, kUnit)))
            failure = "ERROR: Rx Desc (cache) alloc failed\n";
    }
    // A separate test from the ring's, with the table size taken from the ring's own count rather
    // than from the argument.
    if (!failure && !q->buffers) {
        q->buffer_count = q->descriptor_count;
        q->buffer_physical = static_cast<u64 *>(calloc(q->buffer_count, sizeof(u64)));
        // The second table is tried only if the first exists, and the messages below rely on that
        // order to name the one that failed.
        q->buffers = q->buffer_physical ? static_cast<void **>(calloc(q->buffer_count, sizeof(void *))) : nullptr;
        if (!q->buffer_physical)
            failure = "ERROR: Rx Buffer (physical ptr table) alloc failed\n";
        else if (!q->buffers)
            failure = "ERROR: Rx Buffer (virtual ptr table) alloc failed\n";
        const u32 size = _ZelOzukBufferSize();
        // Stops at the first buffer that cannot be had. The entries after it are still null from
        // calloc, and the free below passes over them.
        for (u32 i = 0; !failure && i < q->buffer_count; i++) {
            q->buffers[i] = ZelAllocateDeviceDmaMemory(handle, size, kRingAlignment, &q->buffer_physical[i]);
            if (!q->buffers[i])
                failure = "ERROR: Rx Buffer (DMA) alloc failed\n";
            else
                ZelKMemset(q->buffers[i], 0, size);
        }
    }
    if (!failure)
        return ZEL_SUCCESS;
    ZelMaskedDebugPrint(kSetup, "%s", failure);
    ZelMaskedDebugPrint(kSetup, "ERROR: RX Recource allocation failed.\n");
    // Reads the queue's control register first and keeps the memory if the queue is enabled or the
    // read fails, so the ring has to be tested again afterwards.
    _ZelOzukFreeReceiveResourcesPerQueue(handle, queue);
    // With no ring left the count must not go on claiming descriptors, as the allocation amount is
    // answered from it.
    if (!q->ring)
        q->descriptor_count = 0;
    return kAllocationFailed;
}

STATUS_CODE _ZelOzukAllocateReceiveResources(ADAPTER_HANDLE handle, u32 count, u64 ignored)
{
    ZelMaskedDebugPrint(kSetup, "Entering %s\n", __func__);
    // Only queue 0 gets a ring and buffers. The others are allocated by _ZelOzukSetCurrentRxQueue
    // when first chosen, which saves the buffers of queues nobody uses.
    OZUK_PRIVATE *block = PrivateOf(OpenAdapter(handle));
    if (!block || !block->RxQueues)
        return ZEL_INVALID_PARAMETER;
    return _ZelOzukAllocateReceiveResourcesPerQueue(handle, count, ignored, 0);
}

// ---- Set-up ----

STATUS_CODE _ZelOzukSetupTransmitStructuresPerQueue(ADAPTER_HANDLE handle, u32 queue)
{
    // Brings a queue with a ring to its initial state and adds it to the firmware's scheduler. The
    // memory and the registers are reset before the firmware is asked to enable the queue, so the
    // device starts on an empty ring.
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    OZUK_PRIVATE *block = PrivateOf(adapter);
    if (!block || !block->TxQueues) {
        ZelMaskedDebugPrint(kSetup, "ERROR: Tx Control not allocated.\n");
        return ZEL_INVALID_PARAMETER;
    }
    OZUK_TX_QUEUE *q = _ZelOzukTxQueue(handle, queue);
    if (!q || !q->ring) {
        ZelMaskedDebugPrint(kSetup, "ERROR: Queue %d Tx Ring not allocated.\n", (int)queue);
        return ZEL_INVALID_PARAMETER;
    }
    OZUK_TXRX_STATE *state = _ZelOzukTxRxState(handle);
    const bool completion = adapter->TxResourceMethod == OZUK_RESOURCE_COMPLETION_QUEUE;
    // The context below needs the id of a reserved completion queue, so the method must be set up
    // before the queues are.
    if (completion && !state->cq_initialized) {
        ZelMaskedDebugPrint(kSetup, "Completion queue is not initialized\n");
        return OZUK_STATUS_CQ_NOT_INITIALIZED;
    }
    hw_100g *hw = &block->Hw;
    ZelKMemset(q->ring, 0, q->descriptor_count * kUnit);
    q->next_to_use = 0;
    q->free_descriptors = q->descriptor_count;
    // Each entry becomes 0xFFFFFFFF, which is OZUK_NO_BUFFER. Buffers recorded by earlier sends
    // are forgotten here.
    memset(q->buffer_index, 0xFF, q->descriptor_count * sizeof(u32));
    q->reserved0 = q->reserved1 = 0;
    // A head or tail left as an earlier owner set it would have the device
    // take stale descriptors of the zeroed ring: the queue is not set up.
    for (const u32 reg : {OZUK_QTX_HEAD(queue), OZUK_QTX_TAIL(queue)}) {
        const STATUS_CODE written = ozuk_wr32_checked(hw, reg, 0);
        if (written != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kSetup, "ERROR: Queue %d Tx ring registers not written\n", (int)queue);
            return written;
        }
    }

    ozuk_tlan_ctx context = {};
    // In units of 128 bytes: a ring at 0x12345000 is given as 0x2468A0.
    context.base = q->ring_physical >> 7;
    context.port_num = hw->port_info ? hw->port_info->lport : 0;
    context.pf_num = hw->pf_index;
    context.vmvf_type = 2;
    context.src_vsi = hw->fw_vsi_num;
    // Fixed for the queue at this point. A change of the resource method reaches the context only
    // at the queue's next set-up.
    context.wb_mode = completion ? 1 : 0;
    context.cmpq_id = completion ? (u16)state->cq_id : 0;
    context.qnum_in_func = (u16)queue;
    context.qlen = q->descriptor_count;
    context.tso_ena = 1;
    context.legacy_int = 1;
    ozuk_aqc_add_tx_qgrp group = {};
    group.parent_teid = hw->port_info ? hw->port_info->last_teid : 0;
    group.num_txqs = 1;
    group.txqs[0].txq_id = (u16)queue;
    group.txqs[0].info[1] = 1;
    // Packs the plain structure into the bit layout the device expects, guided by the field table;
    // the group sent below carries only the packed form.
    s32 shared = ozuk_set_ctx(reinterpret_cast<const u8 *>(&context), group.txqs[0].txq_ctx, ozuk_tlan_ctx_info);
    if (shared != OZUK_SUCCESS) {
        ZelMaskedDebugPrint(kSetup, "Cannot set CTX: %s (%s)\n", _ZelOzukGetStatusString(shared),
                            _ZelOzukGetLastAdminQueueErrorString(handle));
        return OZUK_STATUS_CONFIGURATION;
    }
    shared = ozuk_ena_vsi_txq(hw->port_info, hw->fw_vsi_num, 0, 0, 1, &group, sizeof(group), nullptr);
    if (shared != OZUK_SUCCESS) {
        ZelMaskedDebugPrint(kSetup, "Cannot add LAN txq: %s (%s)\n", _ZelOzukGetStatusString(shared),
                            _ZelOzukGetLastAdminQueueErrorString(handle));
        // Just one refusal is let through, an admin queue error whose return value is 13. Other
        // failures end the set-up.
        if (shared != OZUK_ERR_AQ_ERROR || hw->cq[OZUK_CQ_ADMIN].sq_last_retval != 13)
            return OZUK_STATUS_CONFIGURATION;
    }
    q->queue_id = group.txqs[0].txq_id;
    // A queue the firmware already knows (a restart after a stop that could
    // not disable it) keeps the TEID it was given: the answer carries none,
    // and a queue without one is never disabled.
    if (shared == OZUK_SUCCESS)
        q->queue_teid = group.txqs[0].q_teid;
    ZelMaskedDebugPrint(kSetup, " AqData.txqs[0].tx_q_id: %d\n", (int)q->queue_id);
    ZelMaskedDebugPrint(kSetup, " AqData.txqs[0].queue_teid: %d\n", (int)q->queue_teid);
    ZelMaskedDebugPrint(kSetup, "Setup transmit structures result: Success\n");
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelOzukSetupReceiveStructuresPerQueue(ADAPTER_HANDLE handle, u32 queue)
{
    // Fills the ring with buffer addresses, writes the queue context, sets the tail and enables
    // the queue. The order matters: once enabled, the device may use the descriptors, so they and
    // the context must be complete.
    OZUK_PRIVATE *block = PrivateOf(OpenAdapter(handle));
    if (!block || !block->RxQueues) {
        ZelMaskedDebugPrint(kSetup, "ERROR: Rx Control not allocated.\n");
        return ZEL_INVALID_PARAMETER;
    }
    OZUK_RX_QUEUE *q = _ZelOzukRxQueue(handle, queue);
    if (!q || !q->ring) {
        ZelMaskedDebugPrint(kSetup, "ERROR: Queue %d Rx Ring not allocated.\n", (int)queue);
        return ZEL_INVALID_PARAMETER;
    }
    hw_100g *hw = &block->Hw;
    q->resource_count = 0;
    const bool wide = q->descriptor_type == 1;
    // A long descriptor spans two units, so a ring of 64 units holds 64 short or 32 long
    // descriptors.
    const u32 units = wide ? 2 : 1;
    const u32 descriptors = q->descriptor_count / units;
    for (u32 d = 0; d < descriptors; d++) {
        void *slot = static_cast<u8 *>(q->ring) + (size_t)d * units * kUnit;
        ZEL_DESCRIPTOR image = {};
        // The buffer index follows the unit and not the descriptor: with long descriptors,
        // descriptor 3 uses buffer 6 and the odd buffers stay idle.
        const u64 buffer = q->buffer_physical ? q->buffer_physical[d * units] : 0;
        image.Dword[0] = (u32)buffer;
        image.Dword[1] = (u32)(buffer >> 32);
        _ZelReturnGenericDescriptor(slot, &image, wide ? 5 : 0, 0);
        // The cached copy starts out empty as well, so nothing from an earlier use of the ring is
        // left in it.
        memset(static_cast<u8 *>(q->cache) + (size_t)d * units * kUnit, 0, units * kUnit);
    }
    const u32 size = _ZelOzukBufferSize();
    ozuk_rlan_ctx context = {};
    context.base = q->ring_physical >> 7;
    context.qlen = (u16)descriptors;
    // In units of 128 bytes, capped at 9728 / 128 = 76. A smaller size is rounded down, so the
    // device is not told of more room than the buffer has; 4096 bytes give 32.
    context.dbuf = (u16)(size >= OZUK_BUFFER_SIZE ? OZUK_BUFFER_SIZE >> 7 : size >> 7);
    context.dsize = wide ? 1 : 0;
    context.crcstrip = 1;
    // Given in bytes, unlike dbuf above.
    context.rxmax = size;
    context.lrxqthresh = 1;
    // A failed clear is only logged, because the write that follows sets the context anyway; a
    // failure of that write does end the set-up.
    s32 shared = ozuk_clear_rxq_ctx(hw, queue);
    if (shared != OZUK_SUCCESS)
        ZelMaskedDebugPrint(kSetup, "ERROR: Failed to clear RxQ context: %s\n", _ZelOzukGetStatusString(shared));
    shared = ozuk_write_rxq_ctx(hw, &context, queue);
    if (shared != OZUK_SUCCESS) {
        ZelMaskedDebugPrint(kSetup, "ERROR: Failed to clear RxQ context: %s\n", _ZelOzukGetStatusString(shared));
        return OZUK_STATUS_CONFIGURATION;
    }
    // The tail names the last descriptor, so 64 descriptors give 63. The test keeps an empty ring
    // from wrapping to 0xFFFFFFFF.
    q->tail_value = descriptors ? descriptors - 1 : 0;
    // A tail never written gives the device no descriptor to receive into:
    // the queue is not set up, rather than enabled to take nothing.
    const u32 writes[][2] = {{OZUK_QRX_TAIL(queue), 0}, {OZUK_QRX_TAIL(queue), q->tail_value}, {OZUK_QRX_SETUP(queue), 1}};
    // Goes through the table in order and stops at the first failed write, so the queue is not
    // enabled with its tail or setup register unwritten.
    for (const auto &[reg, value] : writes) {
        const STATUS_CODE written = ozuk_wr32_checked(hw, reg, value);
        if (written != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kSetup, "ERROR: Queue %d Rx ring registers not written\n", (int)queue);
            return written;
        }
    }
    const STATUS_CODE status = _ZelOzukEnableRxQueue(handle, queue);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kSetup, "ERROR - Cannot enable RX Queue: %s\n", StatusText(status));
        return status;
    }
    // Receiving begins at descriptor 0, the start of the freshly filled ring.
    q->next_to_clean = 0;
    return ZEL_SUCCESS;
}

namespace {

// Sets up every queue that has a ring. A queue without one (receive
// allocation gives rings to queue 0 only) is set up when it becomes current;
// taking it for a failure would refuse every start with more than one
// receive queue.
template <typename Queue>
STATUS_CODE SetupAll(ADAPTER_HANDLE handle, void *array, u32 count, STATUS_CODE (*setup)(ADAPTER_HANDLE, u32))
{
    if (!array || !count)
        return ZEL_INVALID_PARAMETER;
    for (u32 q = 0; q < count; q++) {
        // Queue 0 is not skipped: if it has no ring, its set-up fails with an invalid parameter,
        // so a start without any allocation is still refused.
        if (q && !static_cast<Queue *>(array)[q].ring)
            continue;
        // The first failure ends the loop; queues set up before it are left as they are.
        const STATUS_CODE status = setup(handle, q);
        if (status != ZEL_SUCCESS)
            return status;
    }
    return ZEL_SUCCESS;
}

} // namespace

STATUS_CODE _ZelOzukSetupTransmitStructures(ADAPTER_HANDLE handle)
{
    OZUK_PRIVATE *block = PrivateOf(OpenAdapter(handle));
    return block ? SetupAll<OZUK_TX_QUEUE>(handle, block->TxQueues, block->TxQueueCount, _ZelOzukSetupTransmitStructuresPerQueue)
                 : ZEL_INVALID_PARAMETER;
}

STATUS_CODE _ZelOzukSetupReceiveStructures(ADAPTER_HANDLE handle)
{
    OZUK_PRIVATE *block = PrivateOf(OpenAdapter(handle));
    return block ? SetupAll<OZUK_RX_QUEUE>(handle, block->RxQueues, block->RxQueueCount, _ZelOzukSetupReceiveStructuresPerQueue)
                 : ZEL_INVALID_PARAMETER;
}

// Sets up transmit, then receive. When receive fails, the transmit queues stay enabled in the
// firmware, and freeing their resources is what disables them.
STATUS_CODE _ZelOzukSetupTxRxResources(ADAPTER_HANDLE handle)
{
    STATUS_CODE status = _ZelOzukSetupTransmitStructures(handle);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kSetup, "ERROR: Could not setup Tx Resources (queue context).\n");
        return status;
    }
    status = _ZelOzukSetupReceiveStructures(handle);
    if (status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kSetup, "ERROR: Could not setup Rx Resources (queue context).\n");
    return status;
}

// ---- Freeing ----

STATUS_CODE _ZelOzukFreeTransmitResourcesPerQueue(ADAPTER_HANDLE handle, u32 queue)
{
    // Disables the queue in the firmware, then frees its memory. The disable must come first,
    // since the device may read the ring for as long as the queue is known there. Pointers are
    // nulled on the way, so a second call finds nothing to free.
    OZUK_TX_QUEUE *q = _ZelOzukTxQueue(handle, queue);
    hw_100g *hw = HwOf(OpenAdapter(handle));
    if (!q || !hw)
        return ZEL_INVALID_PARAMETER;
    // Without a TEID the firmware holds no queue, and the memory can go at once. This is the case
    // after an allocation that failed before any set-up.
    if (q->queue_teid && hw->port_info) {
        const u16 index = (u16)q->queue_id;
        const u32 teid = q->queue_teid;
        // A queue the firmware still holds keeps its TEID, its ring and its
        // leaf, and the free fails: the release disables it again. Forgotten
        // here, it kept the VSI's nodes in the firmware's scheduler and the
        // function from opening again.
        if (ozuk_dis_vsi_txq(hw->port_info, hw->fw_vsi_num, 0, 1, nullptr, &index, &teid, 0, 0, nullptr) !=
            OZUK_SUCCESS) {
            ZelMaskedDebugPrint(kSetup, "Failed to disable Queue # %d in FW.\n", (int)queue);
            return OZUK_STATUS_AQ_FAILED;
        }
        // Cleared only after the firmware agreed, so that a repeated free does not disable the
        // queue a second time.
        q->queue_teid = 0;
    }
    if (q->ring)
        ZelMaskedDebugPrint(kSetup, "Freeing TX descriptors.\n");
    FreeDma(handle, &q->ring);
    q->ring_physical = 0;
    free(q->cache);
    q->cache = nullptr;
    if (q->head_wb) {
        ZelMaskedDebugPrint(kSetup, "Freeing TX Head write-back memory.\n");
        // FreeDma nulls a void pointer through its address, which the typed field cannot offer; so
        // a local one is passed and the field is cleared by hand.
        void *head = q->head_wb;
        FreeDma(handle, &head);
        q->head_wb = nullptr;
        q->head_wb_physical = 0;
    }
    free(q->buffer_index);
    q->buffer_index = nullptr;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelOzukFreeTransmitResources(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    OZUK_PRIVATE *block = PrivateOf(adapter);
    if (!block)
        return ZEL_INVALID_ADAPTER_HANDLE;
    // Each queue's disable goes to the firmware: in tools-queue mode over a
    // tools queue held for it (inside a stop the stop's own reference), as
    // a ring the last give-back stopped never answers it. Without the tools
    // queue nothing is freed; the release frees it all.
    const zel::ozuk::TrafficToolsHold tools(handle);
    if (tools.status() != ZEL_SUCCESS)
        return tools.status();
    // The loop goes on past a queue that fails, so one stuck queue does not keep the memory of the
    // others. The result is the last failure seen, or success if there was none.
    STATUS_CODE result = ZEL_SUCCESS;
    for (u32 q = 0; block->TxQueues && q < block->TxQueueCount; q++) {
        const STATUS_CODE status = _ZelOzukFreeTransmitResourcesPerQueue(handle, q);
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kSetup, "ERROR: Could not free resources of Tx queue no %d\n", (int)q);
            result = status;
        }
    }
    const STATUS_CODE pool = _ZelFreeTransmitBuffers(adapter);
    if (pool != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kSetup, "ERROR: Could not free Tx buffers.\n");
        result = pool;
    }
    return result;
}

STATUS_CODE _ZelOzukFreeReceiveResourcesPerQueue(ADAPTER_HANDLE handle, u32 queue)
{
    // Frees the ring, the buffers and the tables of a queue that is already disabled. It does not
    // disable the queue itself: callers do that with _ZelOzukDisableRxQueue first.
    OZUK_RX_QUEUE *q = _ZelOzukRxQueue(handle, queue);
    hw_100g *hw = HwOf(OpenAdapter(handle));
    if (!q || !hw)
        return ZEL_INVALID_PARAMETER;
    // A control register that cannot be read does not show the queue
    // disabled: its ring and buffers stay, as the device may still reach
    // them.
    u32 control = 0;
    const STATUS_CODE read = ozuk_rd32_checked(hw, OZUK_QRX_CTRL(queue), &control);
    if (read != ZEL_SUCCESS)
        return read;
    // Bit 2 set means the queue is still enabled and the device may write into the buffers, so
    // nothing is released.
    if (control & 4) {
        ZelMaskedDebugPrint(kSetup,
                            "ERROR: Rx queue no %d is still enabled. Disable queue prior to freeing its resources. \n",
                            (int)queue);
        return OZUK_STATUS_QUEUE_DISABLE_FAILED;
    }
    // The context holds the ring's address, so it is cleared while the ring still exists.
    ozuk_clear_rxq_ctx(hw, queue);
    if (q->ring)
        ZelMaskedDebugPrint(kSetup, "Freeing RX descriptors for Q%d.\n", (int)queue);
    FreeDma(handle, &q->ring);
    q->ring_physical = 0;
    if (q->buffers) {
        ZelMaskedDebugPrint(kSetup, "Freeing RX buffers for Q%d.\n", (int)queue);
        // Null entries, left by an allocation that stopped part-way, are passed over by FreeDma.
        for (u32 i = 0; i < q->buffer_count; i++)
            FreeDma(handle, &q->buffers[i]);
    }
    free(q->buffers);
    q->buffers = nullptr;
    free(q->buffer_physical);
    q->buffer_physical = nullptr;
    free(q->cache);
    q->cache = nullptr;
    // Reset after the loop that needs it. descriptor_count is not touched here; the failed
    // allocation path clears it itself.
    q->buffer_count = 0;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelOzukFreeReceiveResources(ADAPTER_HANDLE handle)
{
    // Disables and frees queue by queue. As with transmit, a failure does not end the loop, and
    // the last one is returned.
    OZUK_PRIVATE *block = PrivateOf(OpenAdapter(handle));
    if (!block)
        return ZEL_INVALID_ADAPTER_HANDLE;
    STATUS_CODE result = ZEL_SUCCESS;
    for (u32 q = 0; block->RxQueues && q < block->RxQueueCount; q++) {
        STATUS_CODE status = _ZelOzukDisableRxQueue(handle, q);
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kSetup, "ERROR: Could not disable Rx queue no %d\n", (int)q);
            result = status;
            // The free would refuse an enabled queue anyway; its ring and buffers stay for a later
            // attempt.
            continue;
        }
        status = _ZelOzukFreeReceiveResourcesPerQueue(handle, q);
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kSetup, "ERROR: Could not free resources of Rx queue no %d\n", (int)q);
            result = status;
        }
    }
    return result;
}

// ---- Current queues and questions ----

u32 _ZelOzukGetTxQueueCount(ADAPTER_HANDLE handle)
{
    OZUK_PRIVATE *block = PrivateOf(OpenAdapter(handle));
    return block ? block->TxQueueCount : 0;
}

u32 _ZelOzukGetRxQueueCount(ADAPTER_HANDLE handle)
{
    OZUK_PRIVATE *block = PrivateOf(OpenAdapter(handle));
    return block ? block->RxQueueCount : 0;
}

// Returns 0 for a bad handle too, which is also a valid queue number; the record lookup that
// follows in the callers is what catches the bad handle.
u32 _ZelOzukGetCurrentTxQueue(ADAPTER_HANDLE handle)
{
    OZUK_PRIVATE *block = PrivateOf(OpenAdapter(handle));
    return block ? block->CurrentTxQueue : 0;
}

u32 _ZelOzukGetCurrentRxQueue(ADAPTER_HANDLE handle)
{
    OZUK_PRIVATE *block = PrivateOf(OpenAdapter(handle));
    return block ? block->CurrentRxQueue : 0;
}

// Makes a queue current and, if it has no ring yet, allocates one of the default size and sets it
// up. This is how a queue without resources comes into use after the start.
STATUS_CODE _ZelOzukSetCurrentTxQueue(ADAPTER_HANDLE handle, u32 queue)
{
    OZUK_PRIVATE *block = PrivateOf(OpenAdapter(handle));
    OZUK_TX_QUEUE *q = _ZelOzukTxQueue(handle, queue);
    if (!block || !q)
        return ZEL_INVALID_PARAMETER;
    // Stored before the allocation, so the queue is already the current one if a later step fails.
    block->CurrentTxQueue = queue;
    if (q->ring)
        return ZEL_SUCCESS;
    const STATUS_CODE status = _ZelOzukAllocateTransmitResourcesPerQueue(handle, 0, 0, queue);
    return status != ZEL_SUCCESS ? status : _ZelOzukSetupTransmitStructuresPerQueue(handle, queue);
}

// The counterpart for receive, and the usual way for receive queues other than 0 to get a ring,
// since the general allocation serves only queue 0.
STATUS_CODE _ZelOzukSetCurrentRxQueue(ADAPTER_HANDLE handle, u32 queue)
{
    OZUK_PRIVATE *block = PrivateOf(OpenAdapter(handle));
    OZUK_RX_QUEUE *q = _ZelOzukRxQueue(handle, queue);
    if (!block || !q)
        return ZEL_INVALID_PARAMETER;
    block->CurrentRxQueue = queue;
    if (q->ring)
        return ZEL_SUCCESS;
    const STATUS_CODE status = _ZelOzukAllocateReceiveResourcesPerQueue(handle, 0, 0, queue);
    return status != ZEL_SUCCESS ? status : _ZelOzukSetupReceiveStructuresPerQueue(handle, queue);
}

STATUS_CODE _ZelOzukGetTxResourceAllocationAmount(ADAPTER_HANDLE handle, u32 *amount)
{
    // A null record means a bad handle or no records at all. A queue that has a record but no ring
    // yet is not an error here and reports its stored count, which is 0 at first.
    OZUK_TX_QUEUE *q = _ZelOzukTxQueue(handle, _ZelOzukGetCurrentTxQueue(handle));
    if (!q) {
        ZelMaskedDebugPrint(kSetup, "ERROR: Tx Resources not allocated.\n");
        return ZEL_RESOURCE_UNAVAILABLE;
    }
    if (!amount)
        return ZEL_INVALID_PARAMETER;
    *amount = q->descriptor_count;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelOzukGetRxResourceAllocationAmount(ADAPTER_HANDLE handle, u32 *amount)
{
    // The amount is in 16-byte units, so with 32-byte descriptors it is twice the number of
    // descriptors in the ring.
    OZUK_RX_QUEUE *q = _ZelOzukRxQueue(handle, _ZelOzukGetCurrentRxQueue(handle));
    if (!q) {
        ZelMaskedDebugPrint(kSetup, "ERROR: Rx Resources not allocated.\n");
        return ZEL_RESOURCE_UNAVAILABLE;
    }
    if (!amount)
        return ZEL_INVALID_PARAMETER;
    *amount = q->descriptor_count;
    return ZEL_SUCCESS;
}

// The caller's record is the access layer's size: the copy never runs past it.
STATUS_CODE _ZelOzukGetTxControlStructureForQueue(ADAPTER_HANDLE handle, u32 queue, TX_QUEUE_CONTROL *control)
{
    OZUK_TX_QUEUE *q = _ZelOzukTxQueue(handle, queue);
    if (!q || !control)
        return ZEL_INVALID_PARAMETER;
    // A snapshot: the counters in the copy go stale with the next send, while its pointers still
    // refer to the live ring and tables. The caller must not free them or use them after the queue
    // is freed.
    memcpy(control, q, sizeof(*control) < sizeof(*q) ? sizeof(*control) : sizeof(*q));
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelOzukGetRxControlStructureForQueue(ADAPTER_HANDLE handle, u32 queue, RX_QUEUE_CONTROL *control)
{
    OZUK_RX_QUEUE *q = _ZelOzukRxQueue(handle, queue);
    if (!q || !control)
        return ZEL_INVALID_PARAMETER;
    // The copy is raw bytes, so the access layer's record has to keep the same field order as the
    // module's.
    memcpy(control, q, sizeof(*control) < sizeof(*q) ? sizeof(*control) : sizeof(*q));
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelOzukGetTxControlStructure(ADAPTER_HANDLE handle, TX_QUEUE_CONTROL *control)
{
    return _ZelOzukGetTxControlStructureForQueue(handle, _ZelOzukGetCurrentTxQueue(handle), control);
}

STATUS_CODE _ZelOzukGetRxControlStructure(ADAPTER_HANDLE handle, RX_QUEUE_CONTROL *control)
{
    return _ZelOzukGetRxControlStructureForQueue(handle, _ZelOzukGetCurrentRxQueue(handle), control);
}

u32 _ZelOzukGetRxDescriptorType(ADAPTER_HANDLE handle)
{
    const u32 current = _ZelOzukGetCurrentRxQueue(handle);
    OZUK_RX_QUEUE *q = _ZelOzukRxQueue(handle, current);
    // Type 0 is also the answer when there is no such queue; it is the 16-byte descriptor, the one
    // new records start with.
    const u32 type = q ? q->descriptor_type : 0;
    ZelMaskedDebugPrint(kSetup, "Getting RX descriptor type %d for queue %d\n", (int)type, (int)current);
    return type;
}

// Applies one descriptor type to the receive queues. The ring memory is kept and only divided
// differently, so a queue with a ring is filled and enabled anew, while one without just remembers
// the type for its later set-up.
STATUS_CODE _ZelOzukSetRxDescriptorType(ADAPTER_HANDLE handle, u32 type)
{
    OZUK_PRIVATE *block = PrivateOf(OpenAdapter(handle));
    if (!block || type > 1 || !block->RxQueues || !block->RxQueueCount)
        return ZEL_INVALID_PARAMETER;
    STATUS_CODE status = ZEL_SUCCESS;
    for (u32 queue = 0; queue < block->RxQueueCount; queue++) {
        OZUK_RX_QUEUE *q = _ZelOzukRxQueue(handle, queue);
        // Queues that already have the type are left alone, so repeating a call does not reset a
        // running ring.
        if (q->descriptor_type == type)
            continue;
        ZelMaskedDebugPrint(kSetup, "Setting descriptor type %d in queue %d\n", (int)type, (int)queue);
        q->descriptor_type = type;
        if (q->ring)
            status = _ZelOzukSetupReceiveStructuresPerQueue(handle, queue);
    }
    return status;
}

u32 _ZelOzukGetSupportedResourceMethods(ADAPTER_HANDLE, u8 transmit)
{
    // A set of bits: 1 | 8 = 9 for transmit and 1 for receive, since completions are counted for
    // transmit only.
    return transmit ? (OZUK_RESOURCE_DESCRIPTOR_WB | OZUK_RESOURCE_COMPLETION_QUEUE) : OZUK_RESOURCE_DESCRIPTOR_WB;
}

// Chooses how finished descriptors are counted, and for transmit also the function in the access
// layer's slot. Queue contexts are not rewritten here; they take up the method at their next
// set-up.
STATUS_CODE _ZelOzukSetResourceCalculationMethod(ADAPTER_HANDLE handle, u32 method, u8 transmit)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter) {
        ZelMaskedDebugPrint(kSetup, "NULL pointer passed as Adapter Handle in %s\n", __func__);
        return ZEL_INVALID_PARAMETER;
    }
    const char *direction = transmit ? "transmit" : "receive";
    // A reference to the field of the chosen direction, so the assignments below write straight
    // into the adapter.
    u32 &stored = transmit ? adapter->TxResourceMethod : adapter->RxResourceMethod;
    // Default and descriptor write-back differ only in the stored number: for transmit both count
    // with the same function. A reserved completion queue is not released here, and a later change
    // back uses it again.
    if (method == OZUK_RESOURCE_DESCRIPTOR_WB || method == OZUK_RESOURCE_DEFAULT) {
        ZelMaskedDebugPrint(kSetup, method ? "Setting %s resource calculation method to descriptor writeback\n"
                                           : "Setting %s resource calculation method to default\n",
                            direction);
        stored = method;
        if (transmit)
            ZEL_SET_SLOT(&adapter->Functions, GetTransmitDescriptorCountOnQueue,
                         _ZelOzukGetTransmitDescriptorCountOnQueueWb);
        return ZEL_SUCCESS;
    }
    // Head write-back, unknown values and the completion method for receive end here, before
    // anything was changed.
    if (method != OZUK_RESOURCE_COMPLETION_QUEUE || !transmit)
        return ZEL_INVALID_PARAMETER;
    OZUK_TXRX_STATE *state = _ZelOzukTxRxState(handle);
    if (!state->cq_initialized) {
        const u32 previous = stored;
        // Stored ahead of the call because the initialization refuses to run under another method;
        // on failure the previous one is put back, so the method and the function slot still
        // match.
        stored = OZUK_RESOURCE_COMPLETION_QUEUE;
        const STATUS_CODE status = _ZelOzukInitializeCompletionQueue(handle);
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kSetup, "Completion Queue initialization failure\n");
            stored = previous;
            return status;
        }
    }
    ZelMaskedDebugPrint(kSetup, "Setting %s resource calculation method to completion queue\n", direction);
    // Switched only once the completion queue exists, as the new function depends on it.
    ZEL_SET_SLOT(&adapter->Functions, GetTransmitDescriptorCountOnQueue, _ZelOzukGetTransmitDescriptorCountOnQueueCq);
    stored = OZUK_RESOURCE_COMPLETION_QUEUE;
    return ZEL_SUCCESS;
}

// Accepts both on and off without touching the device; enabling and disabling receive goes through
// the single queues instead.
STATUS_CODE _ZelOzukSetReceiveUnit(ADAPTER_HANDLE, u8)
{
    return ZEL_SUCCESS;
}

// Likewise without effect: a transmit queue is enabled by its set-up and disabled when its
// resources are freed.
STATUS_CODE _ZelOzukSetTransmitUnit(ADAPTER_HANDLE, u8)
{
    return ZEL_SUCCESS;
}
