// Transmitting test packets on the gigabit module: descriptors written into a
// queue's ring and the tail moved on, the packet copied into a transmit-buffer
// pool entry first; waiting for a packet to leave; free descriptors counted by
// write-back scan, head/tail arithmetic or head write-back, releasing the pool
// entries of finished descriptors; and the blast path that preloads a ring
// and releases it with one tail write.
#include <string.h>

#include <vector>

#include "kzq6x_queue.h"
#include "public_call.h"
#include "zel_debug.h"
#include "zel_os.h"

using namespace zel::module0;

namespace {

constexpr u32 kLoop = ZEL_DEBUG_TXRX_LOOP;
constexpr u32 kEndOfPacket = 1u << 24;
constexpr u32 kDone = 1u;

enum class Kind { Legacy, Context, Data };

Kind Classify(const ZEL_DESCRIPTOR &descriptor)
{
    const u32 type = descriptor.Dword[2] & 0x20F00000u;
    if (type == 0x20000000u || type == 0x20200000u)
        return Kind::Context;
    if (type == 0x20100000u || type == 0x20300000u)
        return Kind::Data;
    return Kind::Legacy;
}

u8 *Entry(void *ring, u32 index)
{
    return static_cast<u8 *>(ring) + (u64)index * KZQ6X_DESCRIPTOR_BYTES;
}

// The transmit record of a queue whose ring exists, or null.
TX_QUEUE_CONTROL *TxRing(ADAPTER_STRUCTURE *adapter, u32 queue)
{
    KZQ6X_PRIVATE *block = PrivateOf(adapter);
    if (!block->TxQueues || queue >= block->TxQueueCount)
        return nullptr;
    TX_QUEUE_CONTROL *control = &block->TxQueues[queue];
    return control->Ring && control->DescriptorCount && control->BufferIndexes ? control : nullptr;
}

// The bits of transmit-descriptor status a send clears.
u32 StatusClearMask(u32 code)
{
    return code == 31 || code > 51 ? 0xFu : 0xFFu;
}

bool IsContextForCode(u32 code, u32 w2)
{
    if (code >= 21 && code <= 60)
        return (w2 & 0x20F00000u) == 0x20000000u;
    if (code > 60)
        return (w2 & 0x20F00000u) == 0x20200000u;
    return false;
}

void Release(ADAPTER_STRUCTURE *adapter, TX_QUEUE_CONTROL *control, u32 index, u32 queue)
{
    u32 &entry = control->BufferIndexes[index];
    if (entry == ZEL_NO_TRANSMIT_BUFFER)
        return;
    _ZelReleaseTransmitBufferAt(adapter, &entry, queue);
    entry = ZEL_NO_TRANSMIT_BUFFER;
}

} // namespace

STATUS_CODE _ZelKzq6xTransmitDataAndDescriptorOnQueue(ADAPTER_HANDLE handle, u32 queue, void *data, u32 length,
                                                      void *flags, void *descriptor)
{
    (void)flags;
    ZelMaskedDebugPrint(kLoop, "In ZelTransmitDataAndDescriptorOnQueue function\n");
    if (!_ZelIsHandleValidFunc(handle, kTxRxSource, __LINE__) || !OpenAdapter(handle) || !descriptor)
        return ZEL_INVALID_ADAPTER_HANDLE;
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    TX_QUEUE_CONTROL *control = TxRing(adapter, queue);
    if (!control)
        return ZEL_RESOURCE_UNAVAILABLE;
    ZEL_DESCRIPTOR image;
    memcpy(&image, descriptor, KZQ6X_DESCRIPTOR_BYTES);
    u32 *d = image.Dword;
    const Kind kind = Classify(image);
    const bool with_data = data && kind != Kind::Context;
    // The copy goes into one pool buffer: a longer packet is refused here
    // rather than written past the buffer.
    if (with_data && length > adapter->TxBufferPool.BufferSize)
        return ZEL_INVALID_PARAMETER;
    u32 free = 0;
    if (with_data)
        _ZelGetTransmitResourceCountOnQueue(handle, queue, &free);
    else
        _ZelKzq6xGetTransmitDescriptorCountOnQueue(handle, queue, &free);
    control->FreeCount = free;
    if (free < 4 && !(free == 3 && (d[2] & kEndOfPacket)))
        return ZEL_RESOURCE_UNAVAILABLE;
    const u32 position = control->NextToUse;
    const u32 code = CodeOf(adapter);
    if (with_data) {
        const u32 index = _ZelGetNextAvailableTransmitBuffer(adapter, queue);
        if (index == ZEL_NO_TRANSMIT_BUFFER)
            return ZEL_RESOURCE_UNAVAILABLE;
        Release(adapter, control, position, queue);
        control->BufferIndexes[position] = index;
        const ZEL_TX_BUFFER_ENTRY &entry = static_cast<ZEL_TX_BUFFER_ENTRY *>(adapter->TxBufferPool.Entries)[index];
        ZelMaskedDebugPrint(kLoop, "Copying buffer - transmit flags = NULL\n");
        if (length)
            ZelUtoKMemcpy(entry.VirtualAddress, data, length);
        d[2] |= length & 0xFFFFu;
        d[0] = (u32)entry.PhysicalAddress;
        d[1] = (u32)(entry.PhysicalAddress >> 32);
        if (kind == Kind::Data && code >= 61) {
            const PACKET_CONTEXT_INFO *context = reinterpret_cast<const PACKET_CONTEXT_INFO *>(adapter->PacketContext);
            const bool segmenting = (adapter->OffloadMode & KZQ6X_OFFLOAD_TSO) && (context->ProtocolFlags & 0x10);
            if (!segmenting)
                d[3] = (d[3] & 0x3FFFu) | (length << 14);
        }
        d[3] &= ~StatusClearMask(code);
    }
    ZelMaskedDebugPrint(kLoop, "Transmitting with: Tx Desc: Lower: 0x%08x'%08x  Upper: 0x%08x'%08x\n", d[1], d[0], d[3],
                        d[2]);
    _ZelReturnGenericDescriptor(Entry(control->Ring, position), &image, 0, 0);
    ZelMaskedDebugPrint(kLoop, "Tailoffset = 0x%08X and NextAvailDesc = %08X\n", control->TailRegister,
                        position + 1 < control->DescriptorCount ? position + 1 : 0);
    return _ZelAdvanceTransmitTail(adapter, control, queue, position);
}

STATUS_CODE _ZelKzq6xTransmitDescriptorOnQueue(ADAPTER_HANDLE handle, u32 queue, void *descriptor)
{
    return _ZelKzq6xTransmitDataAndDescriptorOnQueue(handle, queue, nullptr, 0, nullptr, descriptor);
}

STATUS_CODE _ZelKzq6xTransmitDataOnQueue(ADAPTER_HANDLE handle, u32 queue, void *data, u32 length, void *flags)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    TX_QUEUE_CONTROL *control = TxRing(adapter, queue);
    if (!control)
        return ZEL_RESOURCE_UNAVAILABLE;
    if (data && length > adapter->TxBufferPool.BufferSize)
        return ZEL_INVALID_PARAMETER;
    const u32 word = flags ? *static_cast<const u32 *>(flags) : 1u;
    const bool end_of_packet = (word & 1u) != 0;
    ZEL_DESCRIPTOR descriptor = {};
    if (control->DescriptorType == 0) {
        descriptor.Dword[2] = end_of_packet ? 0x0B000000u : 0x0A000000u;
        if (flags && (word & 4u)) {
            descriptor.Dword[2] |= 1u << 30;
            descriptor.Dword[3] |= word & 0xFFFF0000u;
        }
        return _ZelKzq6xTransmitDataAndDescriptorOnQueue(handle, queue, data, length, flags, &descriptor);
    }
    descriptor.Dword[2] = (end_of_packet ? 0x2B000000u : 0x2A000000u) | (CodeOf(adapter) > 60 ? 0x300000u : 0x100000u);
    ZEL_DESCRIPTOR context = {};
    u8 context_used = 0;
    STATUS_CODE status = _ZelKzq6xSetupHwOffloadInDesc(handle, queue, &descriptor, &context, &context_used);
    if (status != ZEL_SUCCESS)
        return status;
    // Flag 0x10: the IPv4 header checksum leaves as the packet carries it.
    if (flags && (word & 0x10u))
        descriptor.Dword[3] &= ~(1u << 8);
    if (context_used) {
        status = _ZelKzq6xTransmitDescriptorOnQueue(handle, queue, &context);
        if (status != ZEL_SUCCESS)
            return status;
    }
    return _ZelKzq6xTransmitDataAndDescriptorOnQueue(handle, queue, data, length, flags, &descriptor);
}

STATUS_CODE _ZelKzq6xConfirmTransmit(ADAPTER_HANDLE handle, TX_QUEUE_CONTROL *control, u32 confirm, u32 queue)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter || !control || !control->Ring || control->DescriptorCount == 0)
        return ZEL_INVALID_PARAMETER;
    const u32 last = control->NextToUse == 0 ? control->DescriptorCount - 1 : control->NextToUse - 1;
    const u32 tail = ReadRegister(adapter, control->TailRegister);
    if (confirm == 0)
        return KZQ6X_TRANSMIT_TIMED_OUT;
    const bool head_write_back = ZelGetCurrentResourceMethod(handle, 1) == ZEL_RESOURCE_METHOD_HEAD_WRITE_BACK &&
                                 control->HeadWriteBack;
    for (u32 attempt = 0; attempt < confirm; attempt++) {
        bool finished = false;
        if (head_write_back) {
            u32 head = 0;
            ZelKtoUMemcpy(&head, control->HeadWriteBack, sizeof(head));
            finished = head == tail;
        } else {
            ZEL_DESCRIPTOR image;
            const ZEL_DESCRIPTOR *d =
                static_cast<const ZEL_DESCRIPTOR *>(_ZelFetchGenericDescriptor(Entry(control->Ring, last), &image, 0, 1));
            finished = (d->Dword[3] & kDone) != 0;
        }
        if (finished) {
            // The hardware is past the last descriptor sent: its pool entry is free again.
            Release(adapter, control, last, queue);
            return ZEL_SUCCESS;
        }
        ZelDelayMicroseconds(1);
    }
    return KZQ6X_TRANSMIT_TIMED_OUT;
}

STATUS_CODE _ZelKzq6xTransmitDataOnQueueAndConfirm(ADAPTER_HANDLE handle, u32 queue, void *data, u32 length,
                                                   u32 confirm, void *flags)
{
    const STATUS_CODE status = _ZelKzq6xTransmitDataOnQueue(handle, queue, data, length, flags);
    if (status != ZEL_SUCCESS)
        return status;
    return _ZelKzq6xConfirmTransmit(handle, TxRing(OpenAdapter(handle), queue), confirm, queue);
}

STATUS_CODE _ZelKzq6xTransmitDataAndDescOnQueueAndConfirm(ADAPTER_HANDLE handle, u32 queue, void *data, u32 length,
                                                          u32 confirm, void *flags, void *descriptor)
{
    const STATUS_CODE status = _ZelKzq6xTransmitDataAndDescriptorOnQueue(handle, queue, data, length, flags, descriptor);
    if (status != ZEL_SUCCESS)
        return status;
    return _ZelKzq6xConfirmTransmit(handle, TxRing(OpenAdapter(handle), queue), confirm, queue);
}

STATUS_CODE _ZelKzq6xGetTransmitDescriptorCountOnQueue(ADAPTER_HANDLE handle, u32 queue, u32 *count)
{
    if (!_ZelIsHandleValidFunc(handle, kTxRxSource, __LINE__) || !OpenAdapter(handle))
        return ZEL_INVALID_ADAPTER_HANDLE;
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    TX_QUEUE_CONTROL *control = TxRing(adapter, queue);
    if (!control) {
        if (count)
            *count = 0;
        return ZEL_RESOURCE_UNAVAILABLE;
    }
    const u32 code = CodeOf(adapter);
    const u32 n = control->DescriptorCount;
    if ((code == 30 || code == 31) && adapter->TxResourceMethod == ZEL_RESOURCE_METHOD_DEFAULT)
        adapter->TxResourceMethod = ZEL_RESOURCE_METHOD_WRITE_BACK;
    const u32 method = adapter->TxResourceMethod;
    u32 free = 0;
    if (method == ZEL_RESOURCE_METHOD_WRITE_BACK) {
        u32 counted = 0;
        for (u32 k = 0; k < n; k++) {
            const u32 index = (control->NextToUse + k) % n;
            ZEL_DESCRIPTOR image;
            const ZEL_DESCRIPTOR *d =
                static_cast<const ZEL_DESCRIPTOR *>(_ZelFetchGenericDescriptor(Entry(control->Ring, index), &image, 0, 1));
            const bool empty = !d->Dword[0] && !d->Dword[1] && !d->Dword[2] && !d->Dword[3];
            if (empty || IsContextForCode(code, d->Dword[2])) {
                counted++;
            } else if (d->Dword[3] & kDone) {
                Release(adapter, control, index, queue);
                counted++;
            } else {
                ZelMaskedDebugPrint(kLoop, "Desc index %d not clean, TX resources available: %d\n", (int)index,
                                    (int)counted);
                break;
            }
        }
        free = counted ? counted - 1 : 0;
    } else {
        u32 head = 0;
        bool valid = true;
        if (method == ZEL_RESOURCE_METHOD_HEAD_WRITE_BACK && control->HeadWriteBack) {
            ZelMaskedDebugPrint(kLoop, "Using Head-Writeback to calculate TX resource count\n");
            ZelKtoUMemcpy(&head, control->HeadWriteBack, sizeof(head));
            if (head >= n) {
                ZelMaskedDebugPrint(kLoop, "Invalid value read from head writeback: Head = 0x%x, Descriptors 0x%x\n",
                                    head, n);
                valid = false;
            }
        } else {
            ZelMaskedDebugPrint(kLoop, "Using Head/Tail position for TX resource count\n");
            // A head past the ring (a corrupt register) counts nothing free;
            // so does a head that cannot be read: its 0 would count the ring
            // empty and hand back the buffers of frames still in flight.
            valid = ZelReadMacRegister32(adapter, control->HeadRegister, &head) == ZEL_SUCCESS && head < n;
        }
        u32 tail = 0;
        // A tail that cannot be read counts nothing free either: its 0 would
        // count room over descriptors the device has not sent yet.
        if (valid && ZelReadMacRegister32(adapter, control->TailRegister, &tail) != ZEL_SUCCESS)
            valid = false;
        if (valid) {
            tail %= n;
            if (tail < head) {
                free = head - tail - 1;
                ZelMaskedDebugPrint(kLoop, "Head > Tail. Tail = %d, Head = %d, Count = %d, returning %d resources\n",
                                    (int)tail, (int)head, (int)n, (int)free);
            } else {
                free = head + n - tail - 1;
                ZelMaskedDebugPrint(kLoop, "Tail >= Head. Tail = %d, Head = %d, Count = %d, returning %d resources\n",
                                    (int)tail, (int)head, (int)n, (int)free);
            }
            u32 index = head;
            for (u32 released = 0; released < free; released++) {
                index = index == 0 ? n - 1 : index - 1;
                if (control->BufferIndexes[index] == ZEL_NO_TRANSMIT_BUFFER)
                    break;
                Release(adapter, control, index, queue);
            }
        }
    }
    if (!count)
        return ZEL_INVALID_PARAMETER;
    *count = free;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzq6xGetTransmitResourceCount(ADAPTER_HANDLE handle, u32 *count)
{
    return _ZelGetTransmitResourceCountOnQueue(handle, ZelGetCurrentTxQueue(handle), count);
}

STATUS_CODE _ZelKzq6xLoadPackets(ADAPTER_HANDLE handle, u32 queue, void *packets, u32 total_size, u32 packet_size,
                                 u32 *count)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    TX_QUEUE_CONTROL *control = TxRing(adapter, queue);
    if (!packets || !count || packet_size == 0 || packet_size > adapter->TxBufferPool.BufferSize)
        return ZEL_INVALID_PARAMETER;
    if (!control)
        return ZEL_RESOURCE_UNAVAILABLE;
    u32 p = total_size / packet_size;
    if (p == 0)
        return ZEL_INVALID_PARAMETER;
    u32 free = 0;
    _ZelGetTransmitResourceCountOnQueue(handle, queue, &free);
    if (free == 0)
        return ZEL_RESOURCE_UNAVAILABLE;
    // The descriptors are written from the device's tail on. A tail that
    // cannot be read is no position: its 0 would write them over the ones
    // at the ring's start, which the device may still be sending, and the
    // blast would then arm descriptors this load never wrote. Its failure
    // is the answer, before any pool entry is taken.
    u32 t = 0;
    if (const STATUS_CODE read = ZelReadMacRegister32(adapter, control->TailRegister, &t); read != ZEL_SUCCESS)
        return read;
    if (t >= control->DescriptorCount)
        t = control->NextToUse;
    std::vector<u32> entries;
    entries.reserve(p);
    const u32 wanted = *count == 0xFFFFFFFFu ? control->DescriptorCount : (*count < free ? *count : free);
    const ZEL_TX_BUFFER_ENTRY *pool = static_cast<const ZEL_TX_BUFFER_ENTRY *>(adapter->TxBufferPool.Entries);
    for (u32 i = 0; i < p; i++) {
        const u32 index = _ZelGetNextAvailableTransmitBuffer(adapter, queue);
        if (index == ZEL_NO_TRANSMIT_BUFFER) {
            if (i == 0) {
                ZelMaskedDebugPrint(kLoop, "Not enough buffers (%d) to transmit any of the requested packets (%d)\n",
                                    0, (int)p);
                return ZEL_RESOURCE_UNAVAILABLE;
            }
            ZelMaskedDebugPrint(kLoop,
                                "Not enough buffers (%d) to transmit all packets (%d).Only pakets that have assigned "
                                "buffer will be transmitted\n",
                                (int)i, (int)p);
            p = i;
            break;
        }
        entries.push_back(index);
        ZelUtoKMemcpy(pool[index].VirtualAddress, static_cast<const u8 *>(packets) + (u64)i * packet_size,
                      packet_size);
    }
    ZEL_DESCRIPTOR templ = {};
    templ.Dword[2] = packet_size | (control->DescriptorType == 1 ? 0x2B300000u : 0x0B000000u);
    templ.Dword[3] = kDone;
    const u32 uses = wanted < control->DescriptorCount ? wanted : control->DescriptorCount;
    for (u32 k = 0; k < uses; k++) {
        const u32 j = k % p;
        ZelMaskedDebugPrint(kLoop, "Copying buffer offset %d to descriptor index %d for packetsize %d\n", (int)j,
                            (int)t, (int)packet_size);
        if (k >= p)
            _ZelIncrementTransmitBufferReferenceAt(adapter, entries[j], queue);
        Release(adapter, control, t, queue);
        control->BufferIndexes[t] = entries[j];
        ZEL_DESCRIPTOR d = templ;
        d.Dword[0] = (u32)pool[entries[j]].PhysicalAddress;
        d.Dword[1] = (u32)(pool[entries[j]].PhysicalAddress >> 32);
        _ZelReturnGenericDescriptor(Entry(control->Ring, t), &d, 0, 0);
        t = t + 1 < control->DescriptorCount ? t + 1 : 0;
    }
    // An entry loaded but used by no descriptor goes back to the pool.
    for (u32 j = uses; j < p; j++) {
        u32 index = entries[j];
        _ZelReleaseTransmitBufferAt(adapter, &index, queue);
    }
    *count = uses;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzq6xTransmitPackets(ADAPTER_HANDLE handle, u32 queue, void *packets, u32 total_size, s32 packet_size,
                                     u32 *count)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!count)
        return ZEL_INVALID_PARAMETER;
    TX_QUEUE_CONTROL *control = TxRing(adapter, queue);
    if (!control)
        return ZEL_RESOURCE_UNAVAILABLE;
    u32 n = 0;
    if (packets) {
        const STATUS_CODE status = ZelLoadPackets(handle, queue, packets, total_size, (u32)packet_size, count);
        ZelMaskedDebugPrint(kLoop, "Packet Count from ZelLoadPackets = %d\n", (int)*count);
        if (status != ZEL_SUCCESS)
            return status;
        n = *count;
    } else {
        u32 free = 0;
        _ZelGetTransmitResourceCountOnQueue(handle, queue, &free);
        n = *count < free ? *count : free;
        ZelMaskedDebugPrint(kLoop, "Packet Count = %d\n", (int)n);
    }
    if (n >= control->DescriptorCount)
        n = control->DescriptorCount - 1;
    // A tail that cannot be read is no position to arm from: its 0 would arm
    // descriptors no load wrote and hand them to the device.
    u32 t = 0;
    if (const STATUS_CODE read = ZelReadMacRegister32(adapter, control->TailRegister, &t); read != ZEL_SUCCESS)
        return read;
    if (t >= control->DescriptorCount) {
        ZelMaskedDebugPrint(kLoop, "Tail value is incorrect (out of the Tx descriptor count range), Index = %d\n",
                            (int)t);
        return ZEL_HARDWARE_FAILURE;
    }
    for (u32 k = 0; k < n; k++) {
        ZEL_DESCRIPTOR image;
        ZEL_DESCRIPTOR *d = static_cast<ZEL_DESCRIPTOR *>(_ZelFetchGenericDescriptor(Entry(control->Ring, t), &image, 0, 1));
        d->Dword[3] &= ~kDone;
        _ZelReturnGenericDescriptor(Entry(control->Ring, t), d, 0, 1);
        t = t + 1 < control->DescriptorCount ? t + 1 : 0;
    }
    // A tail the device never got sends nothing: that is no blast. Next to
    // use stays where the device's tail is, so the next blast arms the same
    // descriptors again.
    const STATUS_CODE written = WriteRegister(adapter, control->TailRegister, t);
    if (written != ZEL_SUCCESS)
        return written;
    control->NextToUse = t;
    *count = n;
    return ZEL_SUCCESS;
}

void *_ZelKzq6xGetCurrentTxHwBuffer(ADAPTER_HANDLE handle, u32 queue)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return nullptr;
    if (queue == 0xFFFFFFFFu)
        queue = PrivateOf(adapter)->CurrentTxQueue;
    TX_QUEUE_CONTROL *control = TxRing(adapter, queue);
    if (!control)
        return nullptr;
    const u32 index = control->BufferIndexes[control->NextToUse];
    if (index == ZEL_NO_TRANSMIT_BUFFER || index >= adapter->TxBufferPool.Count)
        return nullptr;
    return static_cast<ZEL_TX_BUFFER_ENTRY *>(adapter->TxBufferPool.Entries)[index].VirtualAddress;
}
