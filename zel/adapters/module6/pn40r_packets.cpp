// Module 6's packets: single transmits with the module's descriptor or the
// caller's (pull: the tail register moves; push: the descriptor also goes
// through the queue's push window), the confirmation, preloading and
// re-arming runs of descriptors, the free and filled counts (which reclaim
// transmit buffers of completed descriptors), and receiving one packet with
// its write-back and handing the descriptor back.
#include <string.h>

#include "pn40r_txrx.h"
#include "zel_debug.h"
#include "zel_os.h"
#include "zel_txrx_calls.h"

namespace {

constexpr u32 kPn40rPacketsTrace = ZEL_DEBUG_SDK_TRACE;
constexpr u32 kLoop = ZEL_DEBUG_TXRX_LOOP;
constexpr u32 kTxKind = 2, kRxKind = 5;
constexpr u32 kHeadWriteBack = 4, kHeadTail = 2, kDescriptorWriteBack = 1;
constexpr u32 kOffloadsInDescriptor = 0x2200D;
constexpr u32 kFtagSwitch = 34;
constexpr u32 kSmallestFrame = 14;

ADAPTER_STRUCTURE *Adapter(ADAPTER_HANDLE handle) { return _ZelHandleToStructurePtr(handle); }

// A head or tail read that failed has no position: taken as 0 it would
// count descriptors still queued as free and give their buffers back.
STATUS_CODE Read(ADAPTER_HANDLE handle, u32 reg, u32 *value)
{
    *value = 0;
    return ZelReadMacRegister32(handle, reg, value);
}

// Descriptors are always moved as whole copies of their own size: a
// 16-byte transmit descriptor never reaches past its slot.
ZEL_DESCRIPTOR FetchTx(const pn40r_tx_queue *q, u32 slot)
{
    ZEL_DESCRIPTOR image = {};
    u8 *at = static_cast<u8 *>(q->ring) + (size_t)slot * PN40R_TX_DESCRIPTOR_BYTES;
    const void *found = _ZelFetchGenericDescriptor(at, &image, kTxKind, 1);
    if (found != &image)
        memcpy(&image, found, PN40R_TX_DESCRIPTOR_BYTES);
    return image;
}

void StoreTx(const pn40r_tx_queue *q, u32 slot, ZEL_DESCRIPTOR *image)
{
    _ZelReturnGenericDescriptor(static_cast<u8 *>(q->ring) + (size_t)slot * PN40R_TX_DESCRIPTOR_BYTES, image, kTxKind,
                                0);
}

ZEL_DESCRIPTOR FetchRx(const pn40r_rx_queue *q, u32 slot)
{
    ZEL_DESCRIPTOR image = {};
    u8 *at = static_cast<u8 *>(q->ring) + (size_t)slot * PN40R_RX_DESCRIPTOR_BYTES;
    const void *found = _ZelFetchGenericDescriptor(at, &image, kRxKind, 1);
    if (found != &image)
        memcpy(&image, found, PN40R_RX_DESCRIPTOR_BYTES);
    return image;
}

u8 Flags(const ZEL_DESCRIPTOR &d) { return (u8)(d.Dword[3] >> 24); }
void SetFlags(ZEL_DESCRIPTOR &d, u8 flags) { d.Dword[3] = (d.Dword[3] & 0x00FFFFFFu) | (u32)flags << 24; }
bool Pn40rPacketsEmpty(const ZEL_DESCRIPTOR &d) { return (d.Dword[0] | d.Dword[1] | d.Dword[2] | d.Dword[3]) == 0; }

bool FtagSwitch(const ADAPTER_STRUCTURE *adapter) { return adapter->PacketContext[kFtagSwitch] == 1; }

u32 Next(u32 index, u32 count) { return index + 1 >= count ? 0 : index + 1; }

// The tail the hardware has been given: the tail register in pull mode; in
// push mode the register is never written and the descriptors pushed end at
// the queue's next index.
STATUS_CODE TailOf(ADAPTER_HANDLE handle, const pn40r_tx_queue *q, u32 *tail)
{
    if (_ZelPn40rGetTxMode(handle) == 1) {
        *tail = q->next;
        return ZEL_SUCCESS;
    }
    return Read(handle, q->tail_register, tail);
}

// Releases the pool buffer a slot records (none: nothing happens).
bool Reclaim(ADAPTER_STRUCTURE *adapter, pn40r_tx_queue *q, u32 slot, u32 queue)
{
    if (!q->buffer_indexes || q->buffer_indexes[slot] == ZEL_NO_TRANSMIT_BUFFER)
        return false;
    _ZelReleaseTransmitBufferAt(adapter, &q->buffer_indexes[slot], queue);
    return true;
}

// The queue's record when it has a ring; the caller names itself in the
// message otherwise.
pn40r_tx_queue *RingOf(ADAPTER_HANDLE handle, u32 queue, const char *caller)
{
    pn40r_tx_queue *q = _ZelPn40rTxQueue(handle, queue);
    if (!q || !q->ring) {
        ZelMaskedDebugPrint(kLoop, "%s: ERROR: no descriptors allocated for Queue %d\n", caller, (int)queue);
        return nullptr;
    }
    return q;
}

} // namespace

STATUS_CODE _ZelPn40rPushDescriptor(ADAPTER_HANDLE handle, u32 queue, u32 slot, const ZEL_DESCRIPTOR *descriptor)
{
    if (slot >= PN40R_PUSH_SLOTS) {
        ZelMaskedDebugPrint(ZEL_DEBUG_TX_SETUP | ZEL_DEBUG_RX_SETUP,
                            "Error: Descriptor index too large in push mode (%d).\n", (int)slot);
        return ZEL_INVALID_PARAMETER;
    }
    for (u32 k = 0; k < 4; k++) {
        const STATUS_CODE status =
            ZelWriteMacRegister32(handle, PN40R_PUSH_WINDOW(queue, slot, k), descriptor->Dword[k]);
        if (status != ZEL_SUCCESS)
            return status;
    }
    return ZEL_SUCCESS;
}

// ---- Single packets ----

STATUS_CODE _ZelPn40rTransmitDataOnQueue(ADAPTER_HANDLE handle, u32 queue, void *data, u32 length, void *flags)
{
    ZelMaskedDebugPrint(kPn40rPacketsTrace, "Entering %s\n", __func__);
    ADAPTER_STRUCTURE *adapter = Adapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    ZEL_DESCRIPTOR descriptor = {};
    u8 byte15 = PN40R_TX_TEMPLATE_FLAGS;
    if (flags) {
        u32 word = 0;
        memcpy(&word, flags, sizeof(word));
        if (word & 0x4)
            descriptor.Dword[2] |= word & 0xFFFF0000u;
        if (word & 0x10)
            byte15 &= (u8)~PN40R_TX_FLAG_2;
        if (word & 0x1)
            byte15 |= PN40R_TX_FLAG_6;
    }
    SetFlags(descriptor, byte15);
    const u16 context = (u16)(adapter->PacketContext[0] | adapter->PacketContext[1] << 8);
    if ((adapter->OffloadMode & kOffloadsInDescriptor) && context != 0) {
        const STATUS_CODE status = _ZelPn40rSetupHwOffloadInDesc(handle, queue, &descriptor);
        if (status != ZEL_SUCCESS)
            return status;
    }
    return ZelTransmitDataAndDescriptorOnQueue(handle, queue, data, length, flags, &descriptor);
}

STATUS_CODE _ZelPn40rTransmitDataAndDescriptorOnQueue(ADAPTER_HANDLE handle, u32 queue, void *data, u32 length,
                                                      void *, void *descriptor)
{
    ZelMaskedDebugPrint(kPn40rPacketsTrace, "Entering %s\n", __func__);
    if (!descriptor)
        return ZEL_INVALID_PARAMETER;
    ADAPTER_STRUCTURE *adapter = Adapter(handle);
    pn40r_tx_queue *q = RingOf(handle, queue, __func__);
    if (!adapter || !q)
        return ZEL_RESOURCE_UNAVAILABLE;
    ZEL_DESCRIPTOR image = {};
    memcpy(&image, descriptor, PN40R_TX_DESCRIPTOR_BYTES);
    u32 free = 0;
    const STATUS_CODE counted = _ZelGetTransmitResourceCountOnQueue(handle, queue, &free);
    if (counted != ZEL_SUCCESS)
        return counted;
    q->free_count = free;
    if (free < 3 || (free == 3 && !(Flags(image) & PN40R_TX_FLAG_6)))
        return ZEL_RESOURCE_UNAVAILABLE;
    const u32 slot = q->next;
    if (data) {
        // A packet larger than a pool buffer would be copied past its end.
        if (length > adapter->TxBufferPool.BufferSize)
            return ZEL_INVALID_PARAMETER;
        const u32 index = _ZelGetNextAvailableTransmitBuffer(adapter, queue);
        if (index == ZEL_NO_TRANSMIT_BUFFER)
            return ZEL_RESOURCE_UNAVAILABLE;
        q->buffer_indexes[slot] = index;
        const ZEL_TX_BUFFER_ENTRY &entry = static_cast<ZEL_TX_BUFFER_ENTRY *>(adapter->TxBufferPool.Entries)[index];
        ZelUtoKMemcpy(entry.VirtualAddress, data, length);
        ZelSetDescriptorQword(&image, 0, entry.PhysicalAddress);
        image.Dword[2] = (image.Dword[2] & 0xFFFF0000u) | (length & 0xFFFF);
        u8 byte15 = Flags(image);
        if (FtagSwitch(adapter)) {
            ZelMaskedDebugPrint(kLoop, "Setting FTAG bit in TX descriptor\n");
            byte15 |= PN40R_TX_FTAG;
        }
        SetFlags(image, byte15 & (u8)~PN40R_TX_DONE);
        memcpy(descriptor, &image, PN40R_TX_DESCRIPTOR_BYTES);
    }
    StoreTx(q, slot, &image);
    q->next = Next(slot, q->count);
    // Only mode 1 sets the queues up for push; under any other mode they
    // pull from the tail, and a descriptor pushed alone would never go.
    if (_ZelPn40rGetTxMode(handle) == 1)
        return _ZelPn40rPushDescriptor(handle, queue, slot, &image);
    return ZelWriteMacRegister32(handle, q->tail_register, q->next);
}

STATUS_CODE _ZelPn40rTransmitDescriptorOnQueue(ADAPTER_HANDLE handle, u32 queue, void *descriptor)
{
    return ZelTransmitDataAndDescriptorOnQueue(handle, queue, nullptr, 0, nullptr, descriptor);
}

STATUS_CODE _ZelPn40rConfirmTransmit(ADAPTER_HANDLE handle, pn40r_tx_queue *q, u32 tries, u32 queue)
{
    if (!q || !q->ring)
        return ZEL_RESOURCE_UNAVAILABLE;
    const u32 method = ZelGetCurrentResourceMethod(handle, 1);
    const u32 last = q->next ? q->next - 1 : q->count - 1;
    // The tail is what the head write-back is compared with; the other
    // methods watch the last descriptor's done bit.
    u32 tail = 0;
    if (method == kHeadWriteBack) {
        const STATUS_CODE read = TailOf(handle, q, &tail);
        if (read != ZEL_SUCCESS)
            return read;
    }
    if (tries == 0)
        return PN40R_TRANSMIT_TIMED_OUT;
    for (u32 attempt = 0; attempt < tries; attempt++) {
        bool complete = false;
        if (method == kHeadWriteBack) {
            u32 head = 0;
            if (q->head_write_back)
                ZelKtoUMemcpy(&head, q->head_write_back, sizeof(head));
            complete = head == tail;
        } else {
            complete = Flags(FetchTx(q, last)) & PN40R_TX_DONE;
        }
        if (complete) {
            // The buffer behind the packet just confirmed is the one the
            // last written slot records, not slot 0's or the tail's.
            Reclaim(Adapter(handle), q, last, queue);
            return ZEL_SUCCESS;
        }
        ZelDelayMicroseconds(1);
    }
    return PN40R_TRANSMIT_TIMED_OUT;
}

STATUS_CODE _ZelPn40rTransmitDataOnQueueAndConfirm(ADAPTER_HANDLE handle, u32 queue, void *data, u32 length,
                                                   u32 tries, void *flags)
{
    const STATUS_CODE status = _ZelPn40rTransmitDataOnQueue(handle, queue, data, length, flags);
    return status == ZEL_SUCCESS ? _ZelPn40rConfirmTransmit(handle, _ZelPn40rTxQueue(handle, queue), tries, queue)
                                 : status;
}

STATUS_CODE _ZelPn40rTransmitDataAndDescOnQueueAndConfirm(ADAPTER_HANDLE handle, u32 queue, void *data, u32 length,
                                                          u32 tries, void *flags, void *descriptor)
{
    const STATUS_CODE status =
        _ZelPn40rTransmitDataAndDescriptorOnQueue(handle, queue, data, length, flags, descriptor);
    return status == ZEL_SUCCESS ? _ZelPn40rConfirmTransmit(handle, _ZelPn40rTxQueue(handle, queue), tries, queue)
                                 : status;
}

// ---- Runs of packets ----

STATUS_CODE _ZelPn40rLoadPackets(ADAPTER_HANDLE handle, u32 queue, void *packets, u32 total, u32 size, u32 *count)
{
    ZelMaskedDebugPrint(kPn40rPacketsTrace, "Entering %s\n", __func__);
    ADAPTER_STRUCTURE *adapter = Adapter(handle);
    pn40r_tx_queue *q = RingOf(handle, queue, __func__);
    if (!adapter || !q)
        return ZEL_RESOURCE_UNAVAILABLE;
    if (!packets || !count || size == 0 || size > adapter->TxBufferPool.BufferSize)
        return ZEL_INVALID_PARAMETER;
    u32 packet_count = total / size;
    if (packet_count == 0)
        return ZEL_INVALID_PARAMETER;
    u32 free = 0;
    ZelGetTransmitResourceCountOnQueue(handle, queue, &free);
    if (free == 0)
        return ZEL_RESOURCE_UNAVAILABLE;
    // No more packets than the pool has buffers can get one: the index
    // array is never larger than the pool.
    const u32 takers = packet_count < adapter->TxBufferPool.Count ? packet_count : adapter->TxBufferPool.Count;
    if (takers == 0) {
        ZelMaskedDebugPrint(kLoop, "Not enough buffers (%d) to transmit any of the requested packets (%d)\n", 0,
                            (int)packet_count);
        return ZEL_RESOURCE_UNAVAILABLE;
    }
    // In push mode the tail register stays where it was: the run that arms
    // these descriptors starts at the next index, and so does the load.
    u32 slot = 0;
    const STATUS_CODE read = TailOf(handle, q, &slot);
    if (read != ZEL_SUCCESS)
        return read;
    slot %= q->count;
    u32 *indexes = static_cast<u32 *>(ZelAllocateMemory(takers * (u32)sizeof(u32)));
    if (!indexes)
        return ZEL_RESOURCE_ALLOCATION_FAILED;
    const u32 descriptors = *count == 0xFFFFFFFFu ? q->count : (*count > free ? free : *count);
    const auto *entries = static_cast<ZEL_TX_BUFFER_ENTRY *>(adapter->TxBufferPool.Entries);
    for (u32 p = 0; p < packet_count; p++) {
        const u32 index = p < takers ? _ZelGetNextAvailableTransmitBuffer(adapter, queue) : ZEL_NO_TRANSMIT_BUFFER;
        if (index == ZEL_NO_TRANSMIT_BUFFER) {
            if (p == 0) {
                ZelMaskedDebugPrint(kLoop, "Not enough buffers (%d) to transmit any of the requested packets (%d)\n",
                                    (int)p, (int)packet_count);
                ZelFreeMemory(indexes);
                return ZEL_RESOURCE_UNAVAILABLE;
            }
            ZelMaskedDebugPrint(kLoop,
                                "Not enough buffers (%d) to transmit all packets (%d).Only pakets that have assigned "
                                "buffer will be transmitted\n",
                                (int)p, (int)packet_count);
            packet_count = p;
            break;
        }
        indexes[p] = index;
        ZelUtoKMemcpy(entries[index].VirtualAddress, static_cast<const u8 *>(packets) + (size_t)p * size, size);
    }
    u8 byte15 = PN40R_TX_TEMPLATE_FLAGS | PN40R_TX_DONE;
    if (FtagSwitch(adapter)) {
        ZelMaskedDebugPrint(kLoop, "Setting FTAG bit in TX descriptor\n");
        byte15 |= PN40R_TX_FTAG;
    }
    for (u32 k = 0; k < descriptors; k++) {
        ZelMaskedDebugPrint(kLoop, "Copying buffer offset %d to descriptor index %d for packetsize %d\n",
                            (int)(k % packet_count), (int)slot, (int)size);
        const u32 index = indexes[k % packet_count];
        if (k >= packet_count)
            _ZelIncrementTransmitBufferReferenceAt(adapter, index, queue);
        // A buffer the slot still records from an earlier send goes back
        // to the pool: once overwritten here no count would find it again.
        Reclaim(adapter, q, slot, queue);
        q->buffer_indexes[slot] = index;
        ZEL_DESCRIPTOR image = {};
        ZelSetDescriptorQword(&image, 0, entries[index].PhysicalAddress);
        image.Dword[2] = size & 0xFFFF;
        SetFlags(image, byte15);
        StoreTx(q, slot, &image);
        slot = Next(slot, q->count);
    }
    // Packets beyond the descriptors filled give their buffers back.
    for (u32 k = descriptors; k < packet_count; k++)
        _ZelReleaseTransmitBufferAt(adapter, &indexes[k], queue);
    ZelFreeMemory(indexes);
    *count = descriptors;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelPn40rTransmitPackets(ADAPTER_HANDLE handle, u32 queue, void *packets, u32 total, s32 size,
                                     u32 *count)
{
    ZelMaskedDebugPrint(kPn40rPacketsTrace, "Entering %s\n", __func__);
    ADAPTER_STRUCTURE *adapter = Adapter(handle);
    pn40r_tx_queue *q = RingOf(handle, queue, __func__);
    if (!adapter || !q)
        return ZEL_RESOURCE_UNAVAILABLE;
    if (!count)
        return ZEL_INVALID_PARAMETER;
    if (packets) {
        const STATUS_CODE status = ZelLoadPackets(handle, queue, packets, total, (u32)size, count);
        ZelMaskedDebugPrint(kLoop, "Packet Count from ZelLoadPackets = %d\n", (int)*count);
        if (status != ZEL_SUCCESS)
            return status;
    } else {
        u32 free = 0;
        _ZelGetTransmitDescriptorCountOnQueue(handle, queue, &free);
        if (*count > free)
            *count = free;
        ZelMaskedDebugPrint(kLoop, "TX Packet Count = %d\n", (int)*count);
    }
    if (*count == q->count)
        *count = q->count - 1;
    const bool push = _ZelPn40rGetTxMode(handle) == 1;
    u32 slot = q->next;
    const u32 run = *count < q->count ? *count : q->count;
    STATUS_CODE pushed = ZEL_SUCCESS;
    for (u32 k = 0; k < run; k++) {
        ZEL_DESCRIPTOR image = FetchTx(q, slot);
        u8 byte15 = Flags(image) & (u8)~PN40R_TX_DONE;
        if (FtagSwitch(adapter))
            byte15 |= PN40R_TX_FTAG;
        SetFlags(image, byte15);
        ZelMaskedDebugPrint(kLoop, "Setting TX descriptor to: 0x%08x'%08x (Queue=%4d, Packet=%4d)\n", image.Dword[3],
                            image.Dword[2], (int)queue, (int)(k + 1));
        StoreTx(q, slot, &image);
        // A descriptor the window refuses never goes: the run answers the
        // first refusal rather than success.
        if (push) {
            const STATUS_CODE status = _ZelPn40rPushDescriptor(handle, queue, slot, &image);
            if (pushed == ZEL_SUCCESS)
                pushed = status;
        }
        slot = Next(slot, q->count);
    }
    // In pull mode the tail write is what sends the run: one the register
    // never took leaves every frame in the ring, so its failure is the
    // answer. The run goes back to how the load left it (marked done, the
    // next index at the tail the hardware has), so that the next call
    // sends it again rather than load over descriptors armed behind the
    // tail.
    if (!push) {
        const STATUS_CODE status = ZelWriteMacRegister32(handle, q->tail_register, slot);
        if (status != ZEL_SUCCESS) {
            for (u32 k = 0, back = q->next; k < run; k++, back = Next(back, q->count)) {
                ZEL_DESCRIPTOR image = FetchTx(q, back);
                SetFlags(image, Flags(image) | PN40R_TX_DONE);
                StoreTx(q, back, &image);
            }
            return status;
        }
    }
    q->next = slot;
    return pushed;
}

// ---- Counts ----

STATUS_CODE _ZelPn40rGetTransmitResourceCountOnQueue(ADAPTER_HANDLE handle, u32 queue, u32 *count)
{
    pn40r_tx_queue *q = RingOf(handle, queue, __func__);
    if (!q)
        return ZEL_RESOURCE_UNAVAILABLE;
    u32 found = 0;
    if (ZelGetCurrentResourceMethod(handle, 1) == kDescriptorWriteBack) {
        u32 slot = q->next;
        do {
            const ZEL_DESCRIPTOR d = FetchTx(q, slot);
            if (!Pn40rPacketsEmpty(d) && !(Flags(d) & PN40R_TX_DONE)) {
                ZelMaskedDebugPrint(kLoop, "Desc index %d not clean, TX resources available: %d\n", (int)slot,
                                    (int)found);
                break;
            }
            found++;
            slot = Next(slot, q->count);
        } while (slot != q->next);
        if (found == q->count)
            found = q->count - 1;
    } else {
        u32 tail = 0, head = 0;
        STATUS_CODE read = TailOf(handle, q, &tail);
        if (read == ZEL_SUCCESS)
            read = Read(handle, q->head_register, &head);
        if (read != ZEL_SUCCESS)
            return read;
        found = head > tail ? head - tail : head + q->count - tail;
    }
    if (!count)
        return ZEL_INVALID_PARAMETER;
    *count = found;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelPn40rGetTransmitDescriptorCountOnQueue(ADAPTER_HANDLE handle, u32 queue, u32 *count)
{
    ZelMaskedDebugPrint(kLoop, "Entering %s: (TX Queue = %X)\n", __func__, queue);
    ADAPTER_STRUCTURE *adapter = Adapter(handle);
    pn40r_tx_queue *q = RingOf(handle, queue, __func__);
    if (!adapter || !q)
        return ZEL_RESOURCE_UNAVAILABLE;
    const u32 method = adapter->TxResourceMethod;
    const u32 n = q->count;
    u32 found = 0;
    if (method == kHeadWriteBack || method == kHeadTail) {
        u32 head = 0;
        bool valid = true;
        if (method == kHeadWriteBack) {
            ZelMaskedDebugPrint(kLoop, "Using Head-Writeback to calculate TX resource count\n");
            if (q->head_write_back)
                ZelKtoUMemcpy(&head, q->head_write_back, sizeof(head));
            if (head >= n) {
                ZelMaskedDebugPrint(kLoop,
                                    "Invalid value read from head writeback: Head = 0x%X, Descriptor count = 0x%X\n",
                                    head, n);
                valid = false;
            }
        } else {
            ZelMaskedDebugPrint(kLoop, "Using Head/Tail position for TX resource count\n");
            const STATUS_CODE read = Read(handle, q->head_register, &head);
            if (read != ZEL_SUCCESS)
                return read;
            head %= n;
        }
        if (valid) {
            u32 tail = 0;
            const STATUS_CODE read = TailOf(handle, q, &tail);
            if (read != ZEL_SUCCESS)
                return read;
            tail %= n;
            if (head > tail) {
                found = head - 1 - tail;
                ZelMaskedDebugPrint(kLoop, "Head > Tail. Tail = %d, Head = %d, Count = %d, returning %d resources\n",
                                    (int)tail, (int)head, (int)found, (int)found);
            } else {
                found = n + head - 1 - tail;
                ZelMaskedDebugPrint(kLoop, "Tail >= Head. Tail = %d, Head = %d, Count = %d, returning %d resources\n",
                                    (int)tail, (int)head, (int)found, (int)found);
            }
            u32 slot = head;
            for (u32 released = 0; released < found; released++) {
                slot = slot == 0 ? n - 1 : slot - 1;
                if (!Reclaim(adapter, q, slot, queue))
                    break;
            }
        }
    } else {
        ZelMaskedDebugPrint(kLoop, "Using Writeback for TX resource count\n");
        u32 slot = q->next;
        do {
            const ZEL_DESCRIPTOR d = FetchTx(q, slot);
            if (!Pn40rPacketsEmpty(d) && !(Flags(d) & PN40R_TX_DONE)) {
                ZelMaskedDebugPrint(
                    kLoop, "Desc index %d not clean, TX resources available: %d, 0x%08x'0x%08x 0x%08x'0x%08x\n",
                    (int)slot, (int)found, d.Dword[3], d.Dword[2], d.Dword[1], d.Dword[0]);
                break;
            }
            if (!Pn40rPacketsEmpty(d))
                Reclaim(adapter, q, slot, queue);
            found++;
            slot = Next(slot, n);
        } while (slot != q->next);
        found = found ? found - 1 : 0;
    }
    if (!count)
        return ZEL_INVALID_PARAMETER;
    ZelMaskedDebugPrint(kLoop, "%d TX resources available\n", (int)found);
    *count = found;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelPn40rGetReceiveResourceCountOnQueue(ADAPTER_HANDLE handle, u32 queue, u32 *count)
{
    ADAPTER_STRUCTURE *adapter = Adapter(handle);
    pn40r_rx_queue *q = _ZelPn40rRxQueue(handle, queue);
    if (!adapter || !q || !q->ring)
        return ZEL_RESOURCE_UNAVAILABLE;
    if (!count)
        return ZEL_INVALID_PARAMETER;
    u32 found = 0;
    if (adapter->RxResourceMethod == 0 || adapter->RxResourceMethod == kHeadTail) {
        // The descriptor at the tail is the one software keeps back: the
        // written-back ones lie after it, up to the head. Counting it too
        // would show an empty ring one packet pending, and a wait for a
        // packet that never comes would never wait.
        u32 head = 0, tail = 0;
        STATUS_CODE read = Read(handle, q->head_register, &head);
        if (read == ZEL_SUCCESS)
            read = Read(handle, q->tail_register, &tail);
        if (read != ZEL_SUCCESS)
            return read;
        found = (tail < head ? head - tail : head + q->count - tail) - 1;
    } else {
        for (u32 slot = q->next; found < q->count; slot = Next(slot, q->count), found++) {
            if (!(FetchRx(q, slot).Dword[2] & PN40R_RX_DONE))
                break;
        }
    }
    q->last_count = found;
    *count = found;
    return ZEL_SUCCESS;
}

// ---- Receiving ----

STATUS_CODE _ZelPn40rCheckRssInRxDesc(ADAPTER_HANDLE handle, u32, const ZEL_DESCRIPTOR *descriptor, u32 *flags)
{
    const u32 type = descriptor->Dword[0] & 0xF;
    if (type == 0)
        return ZEL_FEATURE_NOT_ENABLED;
    *flags += type << 23;
    if (ADAPTER_STRUCTURE *adapter = Adapter(handle))
        adapter->LastRssHash = descriptor->Dword[1];
    return ZEL_SUCCESS;
}

// The descriptor handed back in read form; the receive tail write's status
// is the answer. The next index moves on either way: the frame was taken,
// and a later tail write hands the descriptor back with the ones after it.
STATUS_CODE _ZelPn40rGiveRxDescToHardware(ADAPTER_HANDLE handle, u32 queue, u32 index)
{
    pn40r_rx_queue *q = _ZelPn40rRxQueue(handle, queue);
    if (!q || !q->ring || index >= q->count)
        return ZEL_RESOURCE_UNAVAILABLE;
    ZEL_DESCRIPTOR image = FetchRx(q, index);
    if (q->shadow)
        memcpy(static_cast<u8 *>(q->shadow) + (size_t)index * PN40R_RX_DESCRIPTOR_BYTES, &image,
               PN40R_RX_DESCRIPTOR_BYTES);
    const u64 physical = q->buffer_physical && index < q->buffer_count ? q->buffer_physical[index] : 0;
    ZelSetDescriptorQword(&image, 0, physical);
    ZelSetDescriptorQword(&image, 1, physical);
    if (q->descriptor_type == 1) {
        ZelSetDescriptorQword(&image, 2, 0);
        ZelSetDescriptorQword(&image, 3, 0);
    }
    _ZelReturnGenericDescriptor(static_cast<u8 *>(q->ring) + (size_t)index * PN40R_RX_DESCRIPTOR_BYTES, &image,
                                kRxKind, 0);
    const STATUS_CODE status = ZelWriteMacRegister32(handle, q->tail_register, index);
    q->next = Next(index, q->count);
    return status;
}

STATUS_CODE _ZelPn40rReceiveDataAndDescriptorOnQueue(ADAPTER_HANDLE handle, u32 queue, void *buffer, u32 *length,
                                                     s32 *flags, void *descriptor)
{
    ADAPTER_STRUCTURE *adapter = Adapter(handle);
    pn40r_rx_queue *q = _ZelPn40rRxQueue(handle, queue);
    if (!adapter || !q || !q->ring)
        return ZEL_RESOURCE_UNAVAILABLE;
    const u32 slot = q->next;
    const ZEL_DESCRIPTOR d = FetchRx(q, slot);
    const u32 status = d.Dword[2] & 0xFFFF;
    if (!(status & PN40R_RX_DONE)) {
        ZelMaskedDebugPrint(kLoop, "%s: Resource not available (Queue = %d). Descriptor Physical:  %08X'%08X\n",
                            __func__, (int)queue, (u32)(q->ring_physical >> 32), (u32)q->ring_physical);
        return ZEL_RESOURCE_UNAVAILABLE;
    }
    const u32 header_word = d.Dword[0] >> 16;
    const u32 header_length = (header_word >> 5) & 0x3FF;
    const bool small = header_word & 0x8000;
    const u32 packet_length = d.Dword[3] & 0xFFFF;
    const u16 vlan = (u16)(d.Dword[3] >> 16);
    ZelMaskedDebugPrint(kLoop, "Descriptor index: %02d: at [0x%08x]: %08x'%08x|%08x'%08x|%08x'%08x|%08x'%08x\n",
                        (int)slot, (u32)(q->ring_physical + (u64)slot * PN40R_RX_DESCRIPTOR_BYTES), d.Dword[1],
                        d.Dword[0], d.Dword[3], d.Dword[2], d.Dword[5], d.Dword[4], d.Dword[7], d.Dword[6]);
    ZelMaskedDebugPrint(kLoop, "RX descriptor: status = 0x%04x, packet length = %d, hdr length = %d, small = %d\n",
                        status, (int)packet_length, (int)header_length, small ? 1 : 0);
    if (flags) {
        u32 word = 0;
        if (status & 0x2) {
            word = 1;
            if (status & (1u << 13))
                word += 0x100000;
            if (status & (1u << 10))
                word += 0x400000;
            if (status & ((1u << 15) | (1u << 12)))
                word += 0x40;
            if (status & ((1u << 11) | (1u << 14)))
                word += 0x20;
            _ZelPn40rCheckRssInRxDesc(handle, queue, &d, &word);
        }
        if (vlan) {
            word |= (u32)vlan << 16;
            ZelMaskedDebugPrint(kLoop, "Vlan packet is identified.  VLAN Tag = 0x%04X\n", vlan);
        }
        *flags = (s32)word;
    }
    if (buffer && length && *length) {
        const u32 requested = *length;
        // Never more than a receive buffer holds.
        const u32 contiguous = ZelGetMaximumContiguousAllocationSize();
        u32 most = contiguous < PN40R_MAX_PACKET_BYTES ? contiguous : PN40R_MAX_PACKET_BYTES;
        if (adapter->MaxPacketSize && adapter->MaxPacketSize < most)
            most = adapter->MaxPacketSize;
        u32 take = packet_length < requested ? packet_length : requested;
        take = take < most ? take : most;
        const void *source = q->buffers ? q->buffers[slot] : nullptr;
        if (small) {
            take = header_length < requested ? header_length : requested;
            ZelMaskedDebugPrint(kLoop, "%d) Length of the small packet = %d\n", (int)slot, (int)take);
        } else {
            ZelMaskedDebugPrint(kLoop, "%d) Length of the packet = %d\n", (int)slot, (int)take);
            if (packet_length > PN40R_MAX_PACKET_BYTES)
                ZelMaskedDebugPrint(kLoop, "Error: too large packet received (length = %d)\n", (int)packet_length);
            else if (packet_length <= kSmallestFrame)
                ZelMaskedDebugPrint(kLoop, "Error: too small packet received (length = %d)\n", (int)packet_length);
        }
        if (source)
            ZelKtoUMemcpy(buffer, source, take);
        *length = take;
        ZelMaskedDebugPrint(kLoop, "%d) Buffer Address: %08X\n", (int)slot,
                            (u32)(q->buffer_physical ? q->buffer_physical[slot] : 0));
    }
    if (descriptor)
        memcpy(descriptor, &d, PN40R_RX_DESCRIPTOR_BYTES);
    return _ZelPn40rGiveRxDescToHardware(handle, queue, slot);
}

STATUS_CODE _ZelPn40rReceiveDataOnQueue(ADAPTER_HANDLE handle, u32 queue, void *buffer, u32 *length, s32 *flags)
{
    ZelMaskedDebugPrint(kPn40rPacketsTrace, "Entering %s\n", __func__);
    return ZelReceiveDataAndDescriptorOnQueue(handle, queue, buffer, length, flags, nullptr);
}

// ---- The table ----

void _ZelPn40rInitPacketFunctions(ADAPTER_FUNCTION_TABLE *table)
{
    ZEL_SET_SLOT(table, TransmitDataOnQueue, _ZelPn40rTransmitDataOnQueue);
    ZEL_SET_SLOT(table, TransmitDataOnQueueAndConfirm, _ZelPn40rTransmitDataOnQueueAndConfirm);
    ZEL_SET_SLOT(table, TransmitDataAndDescOnQueueAndConfirm, _ZelPn40rTransmitDataAndDescOnQueueAndConfirm);
    ZEL_SET_SLOT(table, TransmitDescriptorOnQueue, _ZelPn40rTransmitDescriptorOnQueue);
    ZEL_SET_SLOT(table, ReceiveDataOnQueue, _ZelPn40rReceiveDataOnQueue);
    ZEL_SET_SLOT(table, ReceiveDataAndDescriptorOnQueue, _ZelPn40rReceiveDataAndDescriptorOnQueue);
    ZEL_SET_SLOT(table, GetTransmitResourceCountOnQueue, _ZelPn40rGetTransmitResourceCountOnQueue);
    ZEL_SET_SLOT(table, GetReceiveResourceCountOnQueue, _ZelPn40rGetReceiveResourceCountOnQueue);
    ZEL_SET_SLOT(table, TransmitDataAndDescriptorOnQueue, _ZelPn40rTransmitDataAndDescriptorOnQueue);
    ZEL_SET_SLOT(table, LoadPackets, _ZelPn40rLoadPackets);
    ZEL_SET_SLOT(table, TransmitPackets, _ZelPn40rTransmitPackets);
    ZEL_SET_SLOT(table, GetTransmitDescriptorCountOnQueue, _ZelPn40rGetTransmitDescriptorCountOnQueue);
}
