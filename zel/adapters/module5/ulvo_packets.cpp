// Packet transmit and receive of the 40-gigabit module: free-descriptor
// counts, single transmits with their offload and context descriptors,
// confirmation, loaded bursts, and receiving with the status word, VLAN tags,
// the RSS check, the LLDP skip and the give-back.
#include <string.h>

#include "ulvo_adapter.h"
#include "ulvo_glue.h"
#include "ulvo_osdep.h"
#include "ulvo_txrx.h"
#include "zel_call_records.h"
#include "zel_debug.h"
#include "zel_generic.h"
#include "zel_os.h"
#include "zel_txrx_calls.h"

namespace {

constexpr u32 kTxRx = ZEL_DEBUG_TXRX_LOOP;
constexpr u32 kBytes = 16;
constexpr u64 kTypeMask = 0xF, kTypeContext = 1, kTypeDone = 0xF;
constexpr u64 kCmdEop = 0x10, kCmdRs = 0x20, kCmdIcrc = 0x40, kCmdVlan = 0x80;

// The adapter's stored copy of the packet context record.
using PacketContext = ZEL_PACKET_CONTEXT;
static_assert(sizeof(PacketContext) == sizeof(ADAPTER_STRUCTURE::PacketContext), "packet context record");

constexpr auto &Qword = ZelDescriptorQword;
constexpr auto &SetQword = ZelSetDescriptorQword;

ZEL_TX_BUFFER_ENTRY *Pool(ADAPTER_STRUCTURE *adapter)
{
    return static_cast<ZEL_TX_BUFFER_ENTRY *>(adapter->TxBufferPool.Entries);
}

void *TxSlot(ULVO_TX_QUEUE *q, u32 i)
{
    return (u8 *)q->ring + (size_t)i * kBytes;
}

void ReleaseBufferOf(ADAPTER_STRUCTURE *adapter, ULVO_TX_QUEUE *q, u32 i, u32 queue)
{
    if (q->buffer_of_descriptor[i] != ZEL_NO_TRANSMIT_BUFFER)
        _ZelReleaseTransmitBufferAt(adapter, &q->buffer_of_descriptor[i], queue);
}

// Copies a packet into a pool buffer taken for the queue; a packet longer
// than a buffer is refused before anything is written.
u32 CopyIntoPoolBuffer(ADAPTER_STRUCTURE *adapter, u32 queue, const void *data, u32 length)
{
    if (length > adapter->TxBufferPool.BufferSize)
        return ZEL_NO_TRANSMIT_BUFFER;
    const u32 index = _ZelGetNextAvailableTransmitBuffer(adapter, queue);
    if (index == ZEL_NO_TRANSMIT_BUFFER)
        return index;
    ZelUtoKMemcpy(Pool(adapter)[index].VirtualAddress, data, length);
    return index;
}

} // namespace

STATUS_CODE _ZelUlvoGetTransmitDescriptorCountOnQueue(ADAPTER_HANDLE handle, u32 queue, u32 *count)
{
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    ULVO_TX_QUEUE *q = _ZelUlvoTxQueue(handle, queue);
    if (!count)
        return ZEL_INVALID_PARAMETER;
    if (!adapter || !q || !q->ring)
        return ZEL_RESOURCE_UNAVAILABLE;
    hw_40g *hw = _ZelUlvoHwFromHandle(handle);
    const u32 n = q->descriptor_count;
    u32 free = 0;
    if (adapter->TxResourceMethod == ULVO_RESOURCE_HEAD_WB) {
        ZelMaskedDebugPrint(kTxRx, "Using Head-Writeback to calculate TX resource count\n");
        u32 head = 0;
        ZelKtoUMemcpy(&head, q->head, sizeof(head));
        if (head >= n) {
            ZelMaskedDebugPrint(kTxRx, "Invalid value read from head writeback: Head = 0x%X, Descriptor count = 0x%X\n",
                                head, n);
        } else {
            const u32 tail = ulvo_rd32(hw, ULVO_QTX_TAIL(queue));
            if (tail < head) {
                free = head - tail;
                ZelMaskedDebugPrint(kTxRx, "Head > Tail. Tail = %d, Head = %d, Count = %d, returning %d resources\n",
                                    (int)tail, (int)head, (int)n, (int)free);
            } else {
                free = head - tail + n;
                ZelMaskedDebugPrint(kTxRx, "Tail >= Head. Tail = %d, Head = %d, Count = %d, returning %d resources\n",
                                    (int)tail, (int)head, (int)n, (int)free);
            }
            u32 i = head;
            for (u32 walked = 0; walked < free; walked++) {
                i = i ? i - 1 : n - 1;
                if (q->buffer_of_descriptor[i] == ZEL_NO_TRANSMIT_BUFFER)
                    break;
                ReleaseBufferOf(adapter, q, i, queue);
            }
        }
    } else {
        ZelMaskedDebugPrint(kTxRx, "Using Writeback for TX resource count\n");
        for (u32 k = 0; k < n; k++) {
            const u32 i = (q->next_to_use + k) % n;
            ZEL_DESCRIPTOR image;
            auto *d = static_cast<ZEL_DESCRIPTOR *>(_ZelFetchGenericDescriptor(TxSlot(q, i), &image, 0, 1));
            const u64 q0 = Qword(d, 0), q1 = Qword(d, 1);
            const u64 type = q1 & kTypeMask;
            if ((q0 == 0 && q1 == 0) || type == kTypeContext) {
                free++;
            } else if (type == kTypeDone) {
                free++;
                ReleaseBufferOf(adapter, q, i, queue);
            } else {
                ZelMaskedDebugPrint(kTxRx,
                                    "Desc index %d not clean, TX resources available: %d, 0x%08x'0x%08x 0x%08x'0x%08x\n",
                                    (int)i, (int)free, (u32)(q0 >> 32), (u32)q0, (u32)(q1 >> 32), (u32)q1);
                break;
            }
        }
    }
    q->resources = free;
    *count = free >= 3 ? free - 2 : 0;
    ZelMaskedDebugPrint(kTxRx, "%d TX resources available (lowered by 2 from total available)\n", (int)*count);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoTransmitDataAndDescriptorOnQueue(ADAPTER_HANDLE handle, u32 queue, void *data, u32 length,
                                                     void *, void *descriptor)
{
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    ULVO_TX_QUEUE *q = _ZelUlvoTxQueue(handle, queue);
    if (!descriptor)
        return ZEL_INVALID_PARAMETER;
    if (!adapter || !q || !q->ring)
        return ZEL_RESOURCE_UNAVAILABLE;
    ZEL_DESCRIPTOR desc;
    memcpy(&desc, descriptor, kBytes);
    const bool is_data = (Qword(&desc, 1) & kTypeMask) != kTypeContext;
    u32 resources = 0;
    const STATUS_CODE counted = data ? _ZelGetTransmitResourceCountOnQueue(handle, queue, &resources)
                                     : _ZelUlvoGetTransmitDescriptorCountOnQueue(handle, queue, &resources);
    if (counted != ZEL_SUCCESS)
        return counted;
    q->resources = resources;
    if (resources < 3 || (resources == 3 && !(Qword(&desc, 1) & kCmdEop)))
        return ZEL_RESOURCE_UNAVAILABLE;
    if (is_data && data) {
        const u32 index = CopyIntoPoolBuffer(adapter, queue, data, length);
        if (index == ZEL_NO_TRANSMIT_BUFFER)
            return ZEL_RESOURCE_UNAVAILABLE;
        q->buffer_of_descriptor[q->next_to_use] = index;
        SetQword(&desc, 0, Pool(adapter)[index].PhysicalAddress);
        desc.Dword[3] |= (length << 2) & 0xFFFC;
    }
    ZEL_DESCRIPTOR image;
    auto *slot = static_cast<ZEL_DESCRIPTOR *>(_ZelFetchGenericDescriptor(TxSlot(q, q->next_to_use), &image, 0, 1));
    memcpy(slot, &desc, kBytes);
    _ZelReturnGenericDescriptor(TxSlot(q, q->next_to_use), slot, 0, 1);
    const u32 next = (q->next_to_use + 1) % q->descriptor_count;
    if (is_data) {
        // A tail that never reached the device sends nothing: the write's
        // failure is the answer, the slot is cleared again (a descriptor the
        // device never took would count as busy) and stays the next to use,
        // and its pool buffer goes back.
        const s32 written = ulvo_wr32_status(_ZelUlvoHwFromHandle(handle), ULVO_QTX_TAIL(queue), next);
        if (written != ULVO_SUCCESS) {
            slot = static_cast<ZEL_DESCRIPTOR *>(_ZelFetchGenericDescriptor(TxSlot(q, q->next_to_use), &image, 0, 1));
            memset(slot, 0, kBytes);
            _ZelReturnGenericDescriptor(TxSlot(q, q->next_to_use), slot, 0, 1);
            if (data)
                ReleaseBufferOf(adapter, q, q->next_to_use, queue);
            return (STATUS_CODE)written;
        }
    }
    q->next_to_use = next;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoTransmitDescriptorOnQueue(ADAPTER_HANDLE handle, u32 queue, void *descriptor)
{
    return _ZelUlvoTransmitDataAndDescriptorOnQueue(handle, queue, nullptr, 0, nullptr, descriptor);
}

// The checksum fields of a data descriptor from the packet context.
void _ZelUlvoSetupChecksumOffloadInDesc(ADAPTER_HANDLE handle, void *data_descriptor)
{
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    auto *d = static_cast<ZEL_DESCRIPTOR *>(data_descriptor);
    const auto *c = reinterpret_cast<const PacketContext *>(adapter->PacketContext);
    u64 q1 = Qword(d, 1) | kCmdIcrc;
    const u64 lengths = ((u64)(c->Layer2Length / 2) << 16 | (u64)(c->Layer3Length / 4) << 23 |
                         (u64)(c->Layer4Length / 4) << 30) & 0x3FFFF0000ull;
    q1 |= lengths;
    const u32 mode = adapter->OffloadMode;
    if ((mode & 0x1) && (c->Flags & 0x3))
        q1 |= c->IpV4 == 0 ? 0x200 : c->IpV4 == 1 ? 0x600 : 0x400;
    if (((mode & 0x4) && (c->Flags & 0x10)) || ((mode & 0x8) && (c->Flags & 0x20)) ||
        ((mode & 0x200000) && (c->Flags & 0x30)))
        q1 |= c->Layer4Type == 1 ? 0x1000 : c->Layer4Type == 0 ? 0x3000 : c->Layer4Type == 2 ? 0x2000 : 0;
    SetQword(d, 1, q1);
}

void _ZelUlvoSetupHwOffloadInDesc(ADAPTER_HANDLE handle, void *data_descriptor, void *context_descriptor, u8 *need)
{
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    auto *ctx = static_cast<ZEL_DESCRIPTOR *>(context_descriptor);
    const auto *c = reinterpret_cast<const PacketContext *>(adapter->PacketContext);
    *need = 0;
    if ((adapter->OffloadMode & 0x2000) && (c->Flags & 0x10)) {
        if (c->IpV4 == 1)
            adapter->OffloadMode |= 0x1;
        adapter->OffloadMode |= c->Layer4Type == 1 ? 0x4 : c->Layer4Type == 0 ? 0x8 : c->Layer4Type == 2 ? 0x200000 : 0;
        _ZelUlvoSetupChecksumOffloadInDesc(handle, data_descriptor);
        SetQword(ctx, 0, 0);
        SetQword(ctx, 1, 0x11ull | (u64)c->MaximumSegmentSize << 50 | (u64)c->PayloadLength << 30);
        *need = 1;
        return;
    }
    if (adapter->OffloadMode & 0x20000D) {
        if (c->Flags & 0x1800) {
            SetQword(ctx, 1, 1);
            SetQword(ctx, 0, 3ull | (u64)(c->FirstIpV4Length / 4) << 2 | ((c->Flags & 0x800) ? 0x400ull : 0x200ull) |
                                 (u64)(c->TunnelLength / 2) << 12);
            *need = 1;
        }
        _ZelUlvoSetupChecksumOffloadInDesc(handle, data_descriptor);
    }
}

STATUS_CODE _ZelUlvoTransmitDataOnQueue(ADAPTER_HANDLE handle, u32 queue, void *data, u32 length, void *flags)
{
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    ZEL_DESCRIPTOR desc = {};
    u64 q1 = kCmdIcrc | (adapter->TxResourceMethod < 2 ? kCmdRs : 0);
    if (flags) {
        const u32 status = *static_cast<const u32 *>(flags);
        if (status & 0x1)
            q1 |= kCmdEop;
        if (status & 0x4)
            q1 |= kCmdVlan | (u64)(status >> 16) << 48;
    } else {
        q1 |= kCmdEop;
    }
    SetQword(&desc, 1, q1);
    auto *c = reinterpret_cast<PacketContext *>(adapter->PacketContext);
    if (adapter->OffloadMode && c->Flags) {
        c->ContextChanged = 0;
        ZEL_DESCRIPTOR context = {};
        u8 need = 0;
        _ZelUlvoSetupHwOffloadInDesc(handle, &desc, &context, &need);
        if (need) {
            const STATUS_CODE sent = ZelTransmitDescriptorOnQueue(handle, queue, &context);
            if (sent != ZEL_SUCCESS) {
                ZelMaskedDebugPrint(kTxRx, "ERROR: Failed to trensmit context descriptor.\n");
                return sent;
            }
        }
    }
    return ZelTransmitDataAndDescriptorOnQueue(handle, queue, data, length, flags, &desc);
}

STATUS_CODE _ZelUlvoConfirmTransmit(ADAPTER_HANDLE handle, ULVO_TX_QUEUE *q, u32 n, u32 queue)
{
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    if (!adapter || !q || !q->ring)
        return ZEL_RESOURCE_UNAVAILABLE;
    const u32 confirmed = q->next_to_use ? q->next_to_use - 1 : q->descriptor_count - 1;
    const u32 tail = ulvo_rd32(_ZelUlvoHwFromHandle(handle), ULVO_QTX_TAIL(queue));
    const bool head_write_back = adapter->TxResourceMethod == ULVO_RESOURCE_HEAD_WB;
    for (u64 polls = 0;; polls++) {
        bool done;
        if (head_write_back) {
            u32 head = 0;
            ZelKtoUMemcpy(&head, q->head, sizeof(head));
            done = head == tail;
        } else {
            ZEL_DESCRIPTOR image;
            auto *d = static_cast<ZEL_DESCRIPTOR *>(_ZelFetchGenericDescriptor(TxSlot(q, confirmed), &image, 0, 1));
            done = (Qword(d, 1) & kTypeMask) == kTypeDone;
        }
        if (done)
            break;
        if (polls == n)
            ZelMaskedDebugPrint(kTxRx, "Basic time for waiting for packet has ended, switch to extended timeout.\n");
        if (polls >= 10ull * n)
            return 0xC86A2024u;
        ZelDelayMicroseconds(1);
    }
    ReleaseBufferOf(adapter, q, confirmed, queue);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoTransmitDataOnQueueAndConfirm(ADAPTER_HANDLE handle, u32 queue, void *data, u32 length, u32 n,
                                                  void *flags)
{
    const STATUS_CODE sent = ZelTransmitDataOnQueue(handle, queue, data, length, flags);
    if (sent != ZEL_SUCCESS)
        return sent;
    return _ZelUlvoConfirmTransmit(handle, _ZelUlvoTxQueue(handle, queue), n, queue);
}

STATUS_CODE _ZelUlvoTransmitDataAndDescOnQueueAndConfirm(ADAPTER_HANDLE handle, u32 queue, void *data, u32 length,
                                                         u32 n, void *flags, void *descriptor)
{
    const STATUS_CODE sent = ZelTransmitDataAndDescriptorOnQueue(handle, queue, data, length, flags, descriptor);
    if (sent != ZEL_SUCCESS)
        return sent;
    return _ZelUlvoConfirmTransmit(handle, _ZelUlvoTxQueue(handle, queue), n, queue);
}

STATUS_CODE _ZelUlvoLoadPackets(ADAPTER_HANDLE handle, u32 queue, void *data, u32 total, u32 size, u32 *count)
{
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    ULVO_TX_QUEUE *q = _ZelUlvoTxQueue(handle, queue);
    if (!adapter || !q || !q->ring || !data || !count)
        return ZEL_INVALID_PARAMETER;
    const u32 packets = size ? total / size : 0;
    if (!packets)
        return ZEL_INVALID_PARAMETER;
    if (size > adapter->TxBufferPool.BufferSize)
        return ZEL_INVALID_PARAMETER; // a packet longer than a buffer is never copied
    u32 resources = 0;
    if (ZelGetTransmitResourceCountOnQueue(handle, queue, &resources) != ZEL_SUCCESS || !resources)
        return ZEL_RESOURCE_UNAVAILABLE;
    u32 descriptors = *count == 0xFFFFFFFFu ? q->descriptor_count : (*count < resources ? *count : resources);
    if (descriptors > q->descriptor_count)
        descriptors = q->descriptor_count;
    *count = descriptors;
    u32 loaded = 0;
    u32 *buffers = static_cast<u32 *>(ZelAllocateArray(packets, sizeof(u32)));
    if (!buffers)
        return ZEL_RESOURCE_ALLOCATION_FAILED;
    for (; loaded < packets; loaded++) {
        buffers[loaded] = CopyIntoPoolBuffer(adapter, queue, (const u8 *)data + (size_t)loaded * size, size);
        if (buffers[loaded] == ZEL_NO_TRANSMIT_BUFFER)
            break;
    }
    if (!loaded) {
        ZelMaskedDebugPrint(kTxRx, "Not enough buffers (%d) to transmit any of the requested packets (%d)\n", 0,
                            (int)packets);
        ZelFreeMemory(buffers);
        return ZEL_RESOURCE_UNAVAILABLE;
    }
    if (loaded < packets)
        ZelMaskedDebugPrint(kTxRx,
                            "Not enough buffers (%d) to transmit all packets (%d).Only pakets that have assigned buffer "
                            "will be transmitted\n",
                            (int)loaded, (int)packets);
    const u64 q1 = 0x70ull | (u64)size << 34;
    // The descriptors are laid from the tail on, where the burst copies them
    // from: a tail that cannot be read would lay them where the burst never
    // looks. The read's failure is the answer and the buffers go back.
    u32 tail = 0;
    const s32 read = ulvo_rd32_status(_ZelUlvoHwFromHandle(handle), ULVO_QTX_TAIL(queue), &tail);
    if (read != ULVO_SUCCESS) {
        for (u32 k = 0; k < loaded; k++)
            _ZelReleaseTransmitBufferAt(adapter, &buffers[k], queue);
        ZelFreeMemory(buffers);
        return (STATUS_CODE)read;
    }
    tail %= q->descriptor_count;
    for (u32 k = 0; k < descriptors; k++) {
        const u32 packet = k % loaded;
        const u32 index = (tail + k) % q->descriptor_count;
        if (k >= loaded)
            _ZelIncrementTransmitBufferReferenceAt(adapter, buffers[packet], queue);
        ReleaseBufferOf(adapter, q, index, queue);
        q->buffer_of_descriptor[index] = buffers[packet];
        ZelMaskedDebugPrint(kTxRx, "Copying buffer offset %d to descriptor index %d for packetsize %d\n", (int)packet,
                            (int)index, (int)size);
        u64 *prepared = static_cast<u64 *>(q->prepared) + 2 * (size_t)index;
        prepared[0] = Pool(adapter)[buffers[packet]].PhysicalAddress;
        prepared[1] = q1;
    }
    // Loaded packets no descriptor uses go back to the pool.
    for (u32 k = descriptors; k < loaded; k++)
        _ZelReleaseTransmitBufferAt(adapter, &buffers[k], queue);
    ZelFreeMemory(buffers);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoTransmitPackets(ADAPTER_HANDLE handle, u32 queue, void *data, u32 total, s32 size, u32 *count)
{
    ULVO_TX_QUEUE *q = _ZelUlvoTxQueue(handle, queue);
    if (!q || !q->ring || !count)
        return ZEL_INVALID_PARAMETER;
    hw_40g *hw = _ZelUlvoHwFromHandle(handle);
    u32 n = *count;
    if (data) {
        const STATUS_CODE loaded = ZelLoadPackets(handle, queue, data, total, (u32)size, &n);
        ZelMaskedDebugPrint(kTxRx, "Packet Count from ZelLoadPackets = %d\n", (int)n);
        if (loaded != ZEL_SUCCESS)
            return loaded;
        if (n == q->descriptor_count)
            n -= 2;
    } else {
        u32 free = 0;
        _ZelUlvoGetTransmitDescriptorCountOnQueue(handle, queue, &free);
        n = free < n ? free : n;
        ZelMaskedDebugPrint(kTxRx, "Packet Count = %d\n", (int)n);
    }
    // A tail that cannot be read says nowhere where the burst starts:
    // nothing is copied and the read's failure is the answer.
    u32 tail = 0;
    s32 read = ulvo_rd32_status(hw, ULVO_QTX_TAIL(queue), &tail);
    if (read == ULVO_SUCCESS && tail >= q->descriptor_count) {
        ZelMaskedDebugPrint(kTxRx, "Index was invalid at %d re-reading Tail Offset\n", (int)tail);
        read = ulvo_rd32_status(hw, ULVO_QTX_TAIL(queue), &tail);
        if (read == ULVO_SUCCESS && tail >= q->descriptor_count)
            return 0xC86A202Fu;
    }
    if (read != ULVO_SUCCESS)
        return (STATUS_CODE)read;
    u32 index = tail;
    for (u32 k = 0; k < n; k++) {
        ZEL_DESCRIPTOR image;
        auto *slot = static_cast<ZEL_DESCRIPTOR *>(_ZelFetchGenericDescriptor(TxSlot(q, index), &image, 0, 1));
        memcpy(slot, static_cast<u64 *>(q->prepared) + 2 * (size_t)index, kBytes);
        _ZelReturnGenericDescriptor(TxSlot(q, index), slot, 0, 1);
        index = (index + 1) % q->descriptor_count;
    }
    if (n) {
        // A tail that never reached the device sends none of the burst: the
        // write's failure is the answer and no packet is counted. The copied
        // slots are cleared again (descriptors the device never took would
        // count as busy) and the tail read stays the next to use; the
        // prepared descriptors keep their buffers for a burst sent again.
        const s32 written = ulvo_wr32_status(hw, ULVO_QTX_TAIL(queue), index);
        if (written != ULVO_SUCCESS) {
            for (u32 k = 0, i = tail; k < n; k++, i = (i + 1) % q->descriptor_count) {
                ZEL_DESCRIPTOR image;
                auto *slot = static_cast<ZEL_DESCRIPTOR *>(_ZelFetchGenericDescriptor(TxSlot(q, i), &image, 0, 1));
                memset(slot, 0, kBytes);
                _ZelReturnGenericDescriptor(TxSlot(q, i), slot, 0, 1);
            }
            q->next_to_use = tail;
            *count = 0;
            return (STATUS_CODE)written;
        }
    }
    q->next_to_use = index;
    *count = n;
    return ZEL_SUCCESS;
}

// ---- Receive ----

namespace {

u32 SlotsPerDescriptor(const ULVO_RX_QUEUE *q)
{
    return q->descriptor_type == 1 ? 2 : 1;
}

u32 Descriptors(const ULVO_RX_QUEUE *q)
{
    return q->descriptor_count / SlotsPerDescriptor(q);
}

void *RxSlot(ULVO_RX_QUEUE *q, u32 i)
{
    return (u8 *)q->ring + (size_t)i * SlotsPerDescriptor(q) * kBytes;
}

u32 RxType(const ULVO_RX_QUEUE *q)
{
    return q->descriptor_type == 1 ? 4 : 0;
}

} // namespace

STATUS_CODE _ZelUlvoGetReceiveResourceCountOnQueue(ADAPTER_HANDLE handle, u32 queue, u32 *count)
{
    ULVO_RX_QUEUE *q = _ZelUlvoRxQueue(handle, queue);
    if (!count)
        return ZEL_INVALID_PARAMETER;
    if (!q || !q->ring)
        return ZEL_RESOURCE_UNAVAILABLE;
    ULVO_ADAPTER_INTERFACE *interface = _ZelUlvoInterfaceFromHandle(handle);
    if (interface->rx_interrupt_vector)
        ulvo_wr32(&interface->hw, 0x347FC + 4 * interface->rx_interrupt_vector, 0x19);
    const u32 n = Descriptors(q);
    u32 ready = 0;
    for (; ready < n; ready++) {
        ZEL_DESCRIPTOR image;
        auto *d = static_cast<ZEL_DESCRIPTOR *>(
            _ZelFetchGenericDescriptor(RxSlot(q, (q->next_to_clean + ready) % n), &image, RxType(q), 1));
        if (!(d->Dword[2] & 0x1))
            break;
    }
    q->ready_count = ready;
    *count = ready;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoCheckRssInRxDesc(ADAPTER_HANDLE handle, u32, void *descriptor, s32 *status)
{
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    const auto *d = static_cast<const ZEL_DESCRIPTOR *>(descriptor);
    if (!adapter || !d || !status)
        return ZEL_INVALID_PARAMETER;
    const u64 q1 = Qword(d, 1);
    if (((q1 >> 12) & 0x3) != 3)
        return 0xC86A0005u;
    adapter->LastRssHash = d->Dword[1];
    const u32 packet_type = (u32)(q1 >> 30) & 0xFF;
    *status |= (s32)(packet_type == 23   ? 0x1000000u
                     : packet_type == 26 ? 0x800000u
                     : packet_type == 89 ? 0x2800000u
                     : packet_type == 92 ? 0x1800000u
                                         : 0x7800000u);
    return ZEL_SUCCESS;
}

// The descriptor handed back to the controller; the tail write's status is
// the answer. The next-to-clean index moves on either way: the descriptor
// was taken, and a later tail write hands it back with the ones before it.
STATUS_CODE _ZelUlvoGiveRxDescToHardware(ADAPTER_HANDLE handle, u32 queue, u32 i)
{
    ULVO_RX_QUEUE *q = _ZelUlvoRxQueue(handle, queue);
    if (!q || !q->ring)
        return ZEL_RESOURCE_UNAVAILABLE;
    const u32 bytes = SlotsPerDescriptor(q) * kBytes;
    ZEL_DESCRIPTOR image;
    auto *d = static_cast<ZEL_DESCRIPTOR *>(_ZelFetchGenericDescriptor(RxSlot(q, i), &image, RxType(q), 1));
    memcpy((u8 *)q->completed + (size_t)i * bytes, d, bytes);
    const u32 slot = i * SlotsPerDescriptor(q);
    const u64 bus = slot < q->buffer_count ? q->buffer_physical[slot] : 0;
    ZEL_DESCRIPTOR fresh = {};
    SetQword(&fresh, 0, bus);
    SetQword(&fresh, 1, bus);
    memcpy(d, &fresh, bytes);
    _ZelReturnGenericDescriptor(RxSlot(q, i), d, RxType(q), 1);
    const STATUS_CODE written = ZelWriteMacRegister32(handle, ULVO_QRX_TAIL(queue), i);
    q->next_to_clean = (i + 1) % Descriptors(q);
    return written;
}

STATUS_CODE _ZelUlvoReceiveDataAndDescriptorOnQueue(ADAPTER_HANDLE handle, u32 queue, void *buffer, u32 *length,
                                                    s32 *status, void *descriptor)
{
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    ULVO_RX_QUEUE *q = _ZelUlvoRxQueue(handle, queue);
    if (!adapter || !q || !q->ring)
        return ZEL_RESOURCE_UNAVAILABLE;
    const u32 wanted = length ? *length : 0;
    for (int round = 0; round < 5; round++) {
        ZelMaskedDebugPrint(kTxRx, "%s (RX Queue = %d)\n", __func__, (int)queue);
        const u32 i = q->next_to_clean;
        ZEL_DESCRIPTOR image;
        auto *d = static_cast<ZEL_DESCRIPTOR *>(_ZelFetchGenericDescriptor(RxSlot(q, i), &image, RxType(q), 1));
        const u64 q0 = Qword(d, 0), q1 = Qword(d, 1);
        if (!(q1 & 0x1)) {
            ZelMaskedDebugPrint(kTxRx, "_ZelUlvoReceiveDataAndDescriptorOnQueue: Resource not available.  Queue = %X\n",
                                queue);
            ZelMaskedDebugPrint(kTxRx, "Descriptor Physical:  %08X'%08X\n", (u32)(q->ring_physical >> 32),
                                (u32)q->ring_physical);
            return ZEL_RESOURCE_UNAVAILABLE;
        }
        if (status) {
            u32 word = 0;
            if (q1 & 0x2) {
                word = 1;
                const u32 errors = (u32)(q1 >> 19) & 0x3F;
                static const u32 kErrorBits[6] = {0x100000, 0x200000, 0x400000, 0x40, 0x20, 0x1000000};
                for (u32 b = 0; b < 6; b++)
                    if (errors & (1u << b))
                        word |= kErrorBits[b];
                if (q1 & 0x4) {
                    const u16 tag = (u16)(q0 >> 16);
                    word |= (u32)tag << 16;
                    ZelMaskedDebugPrint(kTxRx, "Vlan packet is identified.  VLAN Tag = 0x%04X\n", tag);
                }
                if (q->descriptor_type == 1 && (d->Dword[4] & 0x1)) {
                    const u16 tag2 = (u16)(d->Dword[5] >> 16);
                    word = (word & 0xFFFF) | (u32)tag2 << 16;
                    ZelMaskedDebugPrint(kTxRx, "Vlan packet is identified.  VLAN Tag 2 = 0x%04X\n", tag2);
                }
            }
            s32 signed_word = (s32)word;
            if (word)
                _ZelUlvoCheckRssInRxDesc(handle, queue, d, &signed_word);
            *status = signed_word;
        }
        u16 ether_type = 0;
        const u32 slot = i * SlotsPerDescriptor(q);
        if (buffer && wanted && slot < q->buffer_count) {
            u32 take = (u32)(q1 >> 38) & 0x3FFF;
            if (take > wanted)
                take = wanted;
            if (adapter->MaxPacketSize && take > adapter->MaxPacketSize)
                take = adapter->MaxPacketSize;
            // The length is the device's word: a frame said to be longer
            // than its buffer (a maximum packet size of 0 bounds nothing)
            // is read no further than the buffer reaches.
            const u32 room = _ZelUlvoRxBufferSize();
            if (take > room)
                take = room;
            *length = take;
            ZelKtoUMemcpy(buffer, q->buffers[slot], take);
            ZelMaskedDebugPrint(kTxRx, "%d) Length of packet = %d\n", round, (int)take);
            ZelMaskedDebugPrint(kTxRx, "%d) Buffer Address: %08X'%08X\n", round, (u32)(q->buffer_physical[slot] >> 32),
                                (u32)q->buffer_physical[slot]);
            ZelMaskedDebugPrint(kTxRx, "%d) Raw Fields: %08X'%08X\n", round, (u32)(q1 >> 32), (u32)q1);
            if (take >= 14)
                ether_type = (u16)(((const u8 *)buffer)[12] << 8 | ((const u8 *)buffer)[13]);
        }
        if (descriptor)
            memcpy(descriptor, d, SlotsPerDescriptor(q) * kBytes);
        // The frame is the caller's either way; a descriptor the controller
        // did not get back is the receive's failure.
        const STATUS_CODE given = _ZelUlvoGiveRxDescToHardware(handle, queue, i);
        if (given != ZEL_SUCCESS)
            return given;
        if (ether_type != 0x88CC)
            break;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoReceiveDataOnQueue(ADAPTER_HANDLE handle, u32 queue, void *buffer, u32 *length, s32 *status)
{
    return _ZelUlvoReceiveDataAndDescriptorOnQueue(handle, queue, buffer, length, status, nullptr);
}

// The traffic rows of the operation table.
void _ZelUlvoFillPacketSlots(ADAPTER_FUNCTION_TABLE *table)
{
    ZEL_SET_SLOT(table, GetTransmitDescriptorCountOnQueue, _ZelUlvoGetTransmitDescriptorCountOnQueue);
    ZEL_SET_SLOT(table, GetTransmitResourceCountOnQueue, _ZelGetTransmitResourceCountOnQueue);
    ZEL_SET_SLOT(table, TransmitDataAndDescriptorOnQueue, _ZelUlvoTransmitDataAndDescriptorOnQueue);
    ZEL_SET_SLOT(table, TransmitDescriptorOnQueue, _ZelUlvoTransmitDescriptorOnQueue);
    ZEL_SET_SLOT(table, TransmitDataOnQueue, _ZelUlvoTransmitDataOnQueue);
    ZEL_SET_SLOT(table, TransmitDataOnQueueAndConfirm, _ZelUlvoTransmitDataOnQueueAndConfirm);
    ZEL_SET_SLOT(table, TransmitDataAndDescOnQueueAndConfirm, _ZelUlvoTransmitDataAndDescOnQueueAndConfirm);
    ZEL_SET_SLOT(table, LoadPackets, _ZelUlvoLoadPackets);
    ZEL_SET_SLOT(table, TransmitPackets, _ZelUlvoTransmitPackets);
    ZEL_SET_SLOT(table, GetReceiveResourceCountOnQueue, _ZelUlvoGetReceiveResourceCountOnQueue);
    ZEL_SET_SLOT(table, ReceiveDataAndDescriptorOnQueue, _ZelUlvoReceiveDataAndDescriptorOnQueue);
    ZEL_SET_SLOT(table, ReceiveDataOnQueue, _ZelUlvoReceiveDataOnQueue);
}
