// The transmit path of the 100-gigabit module: one packet or one raw
// descriptor, bursts loaded into the descriptor cache and rung in one
// doorbell, free descriptors counted from the head (or the completion
// queue), and confirmation.
#include <string.h>

#include "ozuk_common.h"
#include "ozuk_txrx.h"
#include "zel_debug.h"
#include "zel_generic.h"
#include "zel_os.h"
#include "zel_txrx_calls.h"

namespace {

using namespace zel::ozuk;

constexpr u32 kTx = 0x400;
constexpr u32 kBytes = 16;
constexpr u64 kTypeMask = 0xF, kTypeNoBuffer = 1, kTypeDone = 0xF;
constexpr u64 kEop = 0x10, kRs = 0x20;
// Bits the module always clears: byte 8 bit 6, byte 9 bits 3 and 7.
constexpr u64 kCleared = 0x40ull | 0x800ull | 0x8000ull;
constexpr u32 kKindData = 2, kKindOther = 1;

constexpr auto &OzukTxrxTxQword = ZelDescriptorQword;
constexpr auto &SetQword = ZelSetDescriptorQword;

ZEL_TX_BUFFER_ENTRY *Pool(ADAPTER_STRUCTURE *adapter)
{
    return static_cast<ZEL_TX_BUFFER_ENTRY *>(adapter->TxBufferPool.Entries);
}

void *OzukTxrxTxSlot(OZUK_TX_QUEUE *q, u32 i)
{
    return static_cast<u8 *>(q->ring) + (size_t)i * kBytes;
}

// Takes a pool buffer for the queue and copies the packet into it; a packet
// longer than a buffer takes none.
u32 CopyIntoPool(ADAPTER_STRUCTURE *adapter, u32 queue, const void *data, u32 length)
{
    if (length > adapter->TxBufferPool.BufferSize)
        return OZUK_NO_BUFFER;
    const u32 index = _ZelGetNextAvailableTransmitBuffer(adapter, queue);
    if (index == OZUK_NO_BUFFER)
        return index;
    ZelUtoKMemcpy(Pool(adapter)[index].VirtualAddress, data, length);
    return index;
}

void ReleaseAt(ADAPTER_STRUCTURE *adapter, OZUK_TX_QUEUE *q, u32 i, u32 queue)
{
    if (q->buffer_index[i] != OZUK_NO_BUFFER)
        _ZelReleaseTransmitBufferAt(adapter, &q->buffer_index[i], queue);
}

// Free descriptors from a head value: buffers of finished descriptors go back
// to the pool; the answer keeps 10 in reserve.
u32 CountFromHead(ADAPTER_STRUCTURE *adapter, OZUK_TX_QUEUE *q, u32 queue, u32 head)
{
    const u32 n = q->descriptor_count, tail = q->next_to_use;
    if (head >= n) {
        ZelMaskedDebugPrint(kTx, "Invalid value read from head writeback: Head = 0x%X, Descriptor count = 0x%X\n",
                            head, n);
        return 0;
    }
    u32 free;
    if (tail < head) {
        free = head - tail;
        ZelMaskedDebugPrint(kTx, "Head > Tail. Tail = %d, Head = %d, Count = %d, returning %d resources\n", (int)tail,
                            (int)head, (int)n, (int)free);
    } else {
        free = n + head - tail;
        ZelMaskedDebugPrint(kTx, "Tail >= Head. Tail = %d, Head = %d, Count = %d, returning %d resources\n",
                            (int)tail, (int)head, (int)n, (int)free);
    }
    u32 i = head;
    for (u32 walked = 0; walked < free; walked++) {
        i = i ? i - 1 : n - 1;
        if (q->buffer_index[i] == OZUK_NO_BUFFER)
            break;
        ReleaseAt(adapter, q, i, queue);
    }
    return free > 10 ? free - 10 : 0;
}

} // namespace

u8 _ZelOzukIsTransmitEnabled(ADAPTER_HANDLE handle)
{
    u32 value = 0;
    return _ZelOzukReadMacRegister32(handle, OZUK_TX_ENABLED, &value) == ZEL_SUCCESS && (value & 1) ? 1 : 0;
}

STATUS_CODE _ZelOzukGetTransmitDescriptorCountOnQueueWb(ADAPTER_HANDLE handle, u32 queue, u32 *count)
{
    ZelMaskedDebugPrint(kTx, "Using descriptor writeback for TX resource count\n");
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    OZUK_TX_QUEUE *q = _ZelOzukTxQueue(handle, queue);
    if (!adapter || !count || adapter->TxResourceMethod == OZUK_RESOURCE_COMPLETION_QUEUE)
        return ZEL_INVALID_PARAMETER;
    if (!q || !q->ring)
        return ZEL_RESOURCE_UNAVAILABLE;
    u32 free = 0;
    // Descriptor write-back (1) counts from the head as the default method
    // and head write-back do.
    const u32 method = adapter->TxResourceMethod;
    if (method == OZUK_RESOURCE_DEFAULT || method == OZUK_RESOURCE_HEAD_WB || method == OZUK_RESOURCE_DESCRIPTOR_WB) {
        ZelMaskedDebugPrint(kTx, "Using Head-Writeback to calculate TX resource count\n");
        // A head that cannot be read counts nothing as sent: taken for 0 it
        // gave the buffers of descriptors still in flight back to the pool
        // and counted their slots free.
        u32 head = 0;
        const STATUS_CODE read = ZelReadMacRegister32(handle, OZUK_QTX_HEAD(queue), &head);
        if (read != ZEL_SUCCESS) {
            q->free_descriptors = 0;
            *count = 0;
            return read;
        }
        free = CountFromHead(adapter, q, queue, head);
    }
    q->free_descriptors = free;
    *count = free;
    return ZEL_SUCCESS;
}

// Under the completion method the count comes from the head as well, or from
// the descriptor index the completion queue last reported for the queue.
STATUS_CODE _ZelOzukGetTransmitDescriptorCountOnQueueCq(ADAPTER_HANDLE handle, u32 queue, u32 *count)
{
    ZelMaskedDebugPrint(kTx, "Using completion queue for TX resource count\n");
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter) {
        ZelMaskedDebugPrint(kTx, "Adapter handle is not valid\n");
        return ZEL_INVALID_ADAPTER_HANDLE;
    }
    if (!count) {
        ZelMaskedDebugPrint(kTx, "ResourceCount cannot be NULL\n");
        return ZEL_INVALID_PARAMETER;
    }
    if (adapter->TxResourceMethod != OZUK_RESOURCE_COMPLETION_QUEUE) {
        ZelMaskedDebugPrint(kTx, "ResourceMethod is not set to Completion Queue!\n");
        return ZEL_RESOURCE_UNAVAILABLE;
    }
    OZUK_TX_QUEUE *q = _ZelOzukTxQueue(handle, queue);
    OZUK_TXRX_STATE *state = _ZelOzukTxRxState(handle);
    if (!q || !q->ring || !state || !state->cq_initialized)
        return ZEL_RESOURCE_UNAVAILABLE;
    // As under head write-back: a head that cannot be read counts nothing
    // as sent, so no slot still in flight is counted free.
    u32 head = 0;
    const STATUS_CODE read = ZelReadMacRegister32(handle, OZUK_QTX_HEAD(queue), &head);
    if (read != ZEL_SUCCESS) {
        q->free_descriptors = 0;
        *count = 0;
        return read;
    }
    u32 index = 0, type = 0;
    const u8 generation = _ZelOzukGetCompletionQueueGeneration(handle, state->cq_id);
    if (_ZelOzukReadCompletionTypeFromCompletionQueue(handle, state->cq_id, queue, generation, &index, &type) ==
            ZEL_SUCCESS &&
        type >= 1 && type <= 3 && index < q->descriptor_count && head >= q->descriptor_count)
        head = (index + 1) % q->descriptor_count;
    q->free_descriptors = CountFromHead(adapter, q, queue, head);
    *count = q->free_descriptors;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelOzukTransmitDataAndDescriptorOnQueue(ADAPTER_HANDLE handle, u32 queue, void *data, u32 length,
                                                     void *, void *descriptor)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    OZUK_TX_QUEUE *q = _ZelOzukTxQueue(handle, queue);
    if (!adapter || !descriptor)
        return ZEL_INVALID_PARAMETER;
    if (!q || !q->ring)
        return ZEL_RESOURCE_UNAVAILABLE;
    ZEL_DESCRIPTOR desc = {};
    memcpy(&desc, descriptor, kBytes);
    const bool is_data = (OzukTxrxTxQword(&desc, 1) & kTypeMask) != kTypeNoBuffer;
    u32 free = 0;
    const STATUS_CODE counted = data ? _ZelGetTransmitResourceCountOnQueue(handle, queue, &free)
                                     : _ZelGetTransmitDescriptorCountOnQueue(handle, queue, &free);
    if (counted != ZEL_SUCCESS)
        return counted;
    q->free_descriptors = free;
    if (free < 4)
        return ZEL_RESOURCE_UNAVAILABLE;
    if (is_data && data) {
        const u32 index = CopyIntoPool(adapter, queue, data, length);
        if (index == OZUK_NO_BUFFER)
            return ZEL_RESOURCE_UNAVAILABLE;
        q->buffer_index[q->next_to_use] = index;
        SetQword(&desc, 0, Pool(adapter)[index].PhysicalAddress);
        SetQword(&desc, 1, (OzukTxrxTxQword(&desc, 1) & ~(0x3FFFull << 34)) | ((u64)(length & 0x3FFF) << 34));
    }
    SetQword(&desc, 1, OzukTxrxTxQword(&desc, 1) & ~kCleared);
    ZEL_DESCRIPTOR image;
    const u32 kind = is_data ? kKindData : kKindOther;
    auto *slot = static_cast<ZEL_DESCRIPTOR *>(_ZelFetchGenericDescriptor(OzukTxrxTxSlot(q, q->next_to_use), &image, kind, 1));
    memcpy(slot, &desc, kBytes);
    _ZelReturnGenericDescriptor(OzukTxrxTxSlot(q, q->next_to_use), slot, kind, 1);
    const u32 next = (q->next_to_use + 1) % q->descriptor_count;
    if (is_data) {
        // The generation is taken before the doorbell: a completion that
        // arrives before a read after it would otherwise never be seen.
        OZUK_TXRX_STATE *state = _ZelOzukTxRxState(handle);
        if (adapter->TxResourceMethod == OZUK_RESOURCE_COMPLETION_QUEUE && state && state->cq_initialized)
            state->cq_generation = _ZelOzukGetCompletionQueueGeneration(handle, state->cq_id);
        // A doorbell that never reached the device sends nothing: the
        // write's failure is the answer, the slot is cleared again (a
        // descriptor the device never took would count as busy) and stays
        // the next to use, and its pool buffer goes back.
        const STATUS_CODE rung = ZelWriteMacRegister32(handle, OZUK_QTX_TAIL(queue), next);
        if (rung != ZEL_SUCCESS) {
            slot = static_cast<ZEL_DESCRIPTOR *>(_ZelFetchGenericDescriptor(OzukTxrxTxSlot(q, q->next_to_use), &image,
                                                                            kind, 1));
            memset(slot, 0, kBytes);
            _ZelReturnGenericDescriptor(OzukTxrxTxSlot(q, q->next_to_use), slot, kind, 1);
            if (data)
                ReleaseAt(adapter, q, q->next_to_use, queue);
            return rung;
        }
    }
    q->next_to_use = next;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelOzukTransmitDataOnQueue(ADAPTER_HANDLE handle, u32 queue, void *data, u32 length, void *options)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    ZEL_DESCRIPTOR desc = {};
    u64 byte8 = adapter->TxResourceMethod <= 1 ? kRs : 0;
    if (!options)
        byte8 |= kEop;
    else if (*static_cast<const u8 *>(options) & 1)
        byte8 |= kEop | kRs;
    SetQword(&desc, 1, byte8);
    return ZelTransmitDataAndDescriptorOnQueue(handle, queue, data, length, options, &desc);
}

STATUS_CODE _ZelOzukTransmitDescriptorOnQueue(ADAPTER_HANDLE handle, u32 queue, void *descriptor)
{
    return ZelTransmitDataAndDescriptorOnQueue(handle, queue, nullptr, 0, nullptr, descriptor);
}

STATUS_CODE _ZelOzukConfirmTransmit(ADAPTER_HANDLE handle, OZUK_TX_QUEUE *q, u32 polls, u32 queue)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter) {
        ZelMaskedDebugPrint(kTx, "NULL pointer passed as Adapter Handle in %s\n", __func__);
        return ZEL_INVALID_PARAMETER;
    }
    if (!q || !q->ring)
        return ZEL_RESOURCE_UNAVAILABLE;
    const u32 watched = q->next_to_use ? q->next_to_use - 1 : q->descriptor_count - 1;
    OZUK_TXRX_STATE *state = _ZelOzukTxRxState(handle);
    const bool completion = adapter->TxResourceMethod == OZUK_RESOURCE_COMPLETION_QUEUE && state && state->cq_initialized;
    for (u64 poll = 0; poll <= polls; poll++) {
        if (completion) {
            const u8 generation = _ZelOzukGetCompletionQueueGeneration(handle, state->cq_id);
            if (generation != state->cq_generation) {
                u32 type = 0;
                const STATUS_CODE status =
                    _ZelOzukReadCompletionTypeFromCompletionQueue(handle, state->cq_id, queue, generation, nullptr, &type);
                if (status != ZEL_SUCCESS) {
                    ZelMaskedDebugPrint(kTx, "Cannot read completion type: %s\n", ZelGetStatusCodeDescription(status));
                    return status;
                }
                if (type >= 1 && type <= 3) {
                    state->cq_generation = generation;
                    ReleaseAt(adapter, q, watched, queue);
                    return ZEL_SUCCESS;
                }
                ZelMaskedDebugPrint(kTx, "Transmission completion type: %d\n", (int)type);
            }
        } else {
            ZEL_DESCRIPTOR image;
            auto *d = static_cast<ZEL_DESCRIPTOR *>(_ZelFetchGenericDescriptor(OzukTxrxTxSlot(q, watched), &image, kKindData, 1));
            if ((OzukTxrxTxQword(d, 1) & kTypeMask) == kTypeDone) {
                // The buffer given back is the confirmed descriptor's own.
                ReleaseAt(adapter, q, watched, queue);
                return ZEL_SUCCESS;
            }
        }
        if (poll < polls)
            ZelDelayMicroseconds(1);
    }
    return OZUK_STATUS_TX_TIMEOUT;
}

STATUS_CODE _ZelOzukTransmitDataOnQueueAndConfirm(ADAPTER_HANDLE handle, u32 queue, void *data, u32 length, u32 polls,
                                                  void *options)
{
    const STATUS_CODE sent = ZelTransmitDataOnQueue(handle, queue, data, length, options);
    return sent != ZEL_SUCCESS ? sent : _ZelOzukConfirmTransmit(handle, _ZelOzukTxQueue(handle, queue), polls, queue);
}

STATUS_CODE _ZelOzukTransmitDataAndDescOnQueueAndConfirm(ADAPTER_HANDLE handle, u32 queue, void *data, u32 length,
                                                         u32 polls, void *options, void *descriptor)
{
    const STATUS_CODE sent = ZelTransmitDataAndDescriptorOnQueue(handle, queue, data, length, options, descriptor);
    return sent != ZEL_SUCCESS ? sent : _ZelOzukConfirmTransmit(handle, _ZelOzukTxQueue(handle, queue), polls, queue);
}

STATUS_CODE _ZelOzukLoadPackets(ADAPTER_HANDLE handle, u32 queue, void *data, u32 total, u32 size, u32 *count)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    OZUK_TX_QUEUE *q = _ZelOzukTxQueue(handle, queue);
    if (!adapter || !q || !q->ring || !data || !count)
        return ZEL_INVALID_PARAMETER;
    const u32 packets = size ? total / size : 0;
    u32 free = 0;
    const STATUS_CODE counted = ZelGetTransmitResourceCountOnQueue(handle, queue, &free);
    if (!packets)
        return ZEL_INVALID_PARAMETER;
    if (counted != ZEL_SUCCESS || !free)
        return ZEL_RESOURCE_UNAVAILABLE;
    u32 descriptors = *count == 0xFFFFFFFFu ? q->descriptor_count : (*count < free ? *count : free);
    if (descriptors > q->descriptor_count)
        descriptors = q->descriptor_count;
    u32 *buffers = static_cast<u32 *>(ZelAllocateArray(packets, sizeof(u32)));
    if (!buffers)
        return ZEL_RESOURCE_ALLOCATION_FAILED;
    u32 loaded = 0;
    for (; loaded < packets; loaded++) {
        buffers[loaded] = CopyIntoPool(adapter, queue, static_cast<const u8 *>(data) + (size_t)loaded * size, size);
        if (buffers[loaded] == OZUK_NO_BUFFER)
            break;
    }
    if (!loaded) {
        ZelMaskedDebugPrint(kTx, "Not enough buffers (%d) to transmit any of the requested packets (%d)\n", 0,
                            (int)packets);
        ZelFreeMemory(buffers);
        return ZEL_RESOURCE_UNAVAILABLE;
    }
    if (loaded < packets)
        ZelMaskedDebugPrint(kTx,
                            "Not enough buffers (%d) to transmit all packets (%d).Only pakets that have assigned buf "
                            "will be transmitted\n",
                            (int)loaded, (int)packets);
    const u64 q1 = kEop | kRs | (u64)(size & 0x3FFF) << 34;
    for (u32 k = 0; k < descriptors; k++) {
        const u32 packet = k % loaded;
        const u32 index = (q->next_to_use + k) % q->descriptor_count;
        ZelMaskedDebugPrint(kTx, "Copying buf offset %d to descriptor index %d for packetsize %d\n", (int)packet,
                            (int)index, (int)size);
        if (k >= loaded)
            _ZelIncrementTransmitBufferReferenceAt(adapter, buffers[packet], queue);
        ReleaseAt(adapter, q, index, queue);
        q->buffer_index[index] = buffers[packet];
        u64 *cached = static_cast<u64 *>(q->cache) + 2 * (size_t)index;
        cached[0] = Pool(adapter)[buffers[packet]].PhysicalAddress;
        cached[1] = q1;
    }
    // Packets loaded beyond the descriptors filled go back to the pool.
    for (u32 k = descriptors; k < loaded; k++)
        _ZelReleaseTransmitBufferAt(adapter, &buffers[k], queue);
    ZelFreeMemory(buffers);
    *count = descriptors;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelOzukTransmitPackets(ADAPTER_HANDLE handle, u32 queue, void *data, u32 total, s32 size, u32 *count)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    OZUK_TX_QUEUE *q = _ZelOzukTxQueue(handle, queue);
    if (!adapter || !q || !q->ring || !count)
        return ZEL_INVALID_PARAMETER;
    hw_100g *hw = HwOf(adapter);
    const u32 n_desc = q->descriptor_count;
    u32 n = *count;
    if (data) {
        const STATUS_CODE loaded = ZelLoadPackets(handle, queue, data, total, (u32)size, &n);
        ZelMaskedDebugPrint(kTx, "Packet Count from ZelLoadPackets = %d\n", (int)n);
        if (loaded != ZEL_SUCCESS)
            return loaded;
        if (n == n_desc)
            n -= 2;
    } else {
        u32 free = 0;
        const STATUS_CODE counted = _ZelGetTransmitDescriptorCountOnQueue(handle, queue, &free);
        if (counted != ZEL_SUCCESS)
            return counted;
        n = free < n ? free : n;
        ZelMaskedDebugPrint(kTx, "Packet Count = %d\n", (int)n);
    }
    if (n > n_desc)
        n = n_desc;
    u32 tail = q->next_to_use;
    u32 head = 0;
    // A head that was not read cannot tell where the tail must stop short
    // of it (a tail rung onto the head shows the device an empty ring).
    const STATUS_CODE read = ozuk_rd32_checked(hw, OZUK_QTX_HEAD(queue), &head);
    head %= n_desc;
    if (n && read != ZEL_SUCCESS) {
        *count = 0;
        return read;
    }
    if (n) {
        for (u32 k = 0; k < n; k++) {
            ZEL_DESCRIPTOR image;
            auto *slot = static_cast<ZEL_DESCRIPTOR *>(_ZelFetchGenericDescriptor(OzukTxrxTxSlot(q, tail), &image, kKindData, 1));
            memcpy(slot, static_cast<u64 *>(q->cache) + 2 * (size_t)tail, kBytes);
            _ZelReturnGenericDescriptor(OzukTxrxTxSlot(q, tail), slot, kKindData, 1);
            tail = (tail + 1) % n_desc;
        }
        const u32 behind_head = head ? head - 1 : n_desc - 1;
        if (tail == behind_head)
            tail = tail ? tail - 1 : n_desc - 1;
        // A doorbell that never reached the device sends nothing: the
        // write's failure is the answer and the tail stays where the device
        // has it. The descriptors copied past it and the loaded buffers stay,
        // so a transmit without data sends the same burst again.
        const STATUS_CODE rung = ozuk_wr32_checked(hw, OZUK_QTX_TAIL(queue), tail);
        if (rung != ZEL_SUCCESS) {
            *count = 0;
            return rung;
        }
    }
    ZelMaskedDebugPrint(kTx, "Head = %d, Tail = %d\n", (int)head, (int)tail);
    q->next_to_use = tail;
    *count = n;
    return ZEL_SUCCESS;
}
