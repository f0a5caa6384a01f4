// The 10-gigabit module's high-rate transmit paths: batch loading of
// equal-size packets into a ring followed by one tail write, and blast
// transmit over rings whose descriptors point into packet slots shared
// inside pool buffers. The first MAC's revision 0 writes its descriptors
// complemented; its variants share this code.
#include <string.h>

#include <vector>

#include "dulme_queue.h"
#include "dulme_vf.h"
#include "public_call.h"
#include "zel_debug.h"
#include "zel_os.h"

using namespace zel::dulme;

namespace {

constexpr u32 kDulmeTxBatchTxRx = 0x20u;
constexpr u32 kBlastFailed = 0xC86A0002u;

struct BlastRecord {
    u32 slot;
    u32 slots_per_buffer;
    u32 slot_size;
};


ZEL_TX_BUFFER_ENTRY *Pool(ADAPTER_STRUCTURE *adapter)
{
    return static_cast<ZEL_TX_BUFFER_ENTRY *>(adapter->TxBufferPool.Entries);
}

void Complement(ZEL_DESCRIPTOR *d)
{
    for (u32 k = 0; k < 4; k++)
        d->Dword[k] = ~d->Dword[k];
}


// The tail register as an index inside the ring: re-read while it lies past
// the ring, and taken modulo the ring when it still does. A read that did
// not come through is the answer: the descriptors would be laid or handed
// over from a position the ring is not at.
STATUS_CODE TailIndex(ADAPTER_STRUCTURE *adapter, TX_QUEUE_CONTROL *control, u32 rereads, u32 *index)
{
    u32 tail = 0;
    STATUS_CODE status = ZelReadMacRegister32(adapter, control->TailRegister, &tail);
    for (u32 i = 0; status == ZEL_SUCCESS && i < rereads && tail > control->DescriptorCount; i++) {
        ZelMaskedDebugPrint(kDulmeTxBatchTxRx, "Index was invalid at %d re-reading Tail Offset\n", (int)tail);
        status = ZelReadMacRegister32(adapter, control->TailRegister, &tail);
    }
    *index = tail % control->DescriptorCount;
    return status;
}

} // namespace

namespace zel::dulme {

STATUS_CODE LoadPackets(ADAPTER_HANDLE handle, u32 queue, void *packets, u32 total, u32 size, u32 *count, bool invert)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!packets || !count || size == 0)
        return ZEL_INVALID_PARAMETER;
    TX_QUEUE_CONTROL *control = TxRing(adapter, queue);
    if (!control)
        return ZEL_RESOURCE_UNAVAILABLE;
    // Each packet goes into one pool buffer: a longer one is refused before
    // anything is copied.
    if (size > adapter->TxBufferPool.BufferSize)
        return ZEL_INVALID_PARAMETER;
    u32 n = total / size;
    if (n == 0)
        return ZEL_INVALID_PARAMETER;
    u32 free = 0;
    CountFreeTransmitDescriptors(handle, queue, &free, invert);
    if (free == 0)
        return ZEL_RESOURCE_UNAVAILABLE;
    const u32 wanted = *count == 0xFFFFFFFFu ? control->DescriptorCount : (*count < free ? *count : free);
    std::vector<u32> entries;
    for (u32 i = 0; i < n; i++) {
        const u32 index = _ZelGetNextAvailableTransmitBuffer(adapter, queue);
        if (index == ZEL_NO_TRANSMIT_BUFFER) {
            if (i == 0) {
                ZelMaskedDebugPrint(kDulmeTxBatchTxRx, "Not enough buffers (%d) to transmit any of the requested packets (%d)\n",
                                    0, (int)n);
                return ZEL_RESOURCE_UNAVAILABLE;
            }
            ZelMaskedDebugPrint(kDulmeTxBatchTxRx,
                                invert ? "Not enough buffers (%d) to transmit all packets (%d).Only pakets that have "
                                         "assigned buffer will be transmitted\n"
                                       : "Not enough buffers (%d) to transmit all packets (%d).Only pakets that have "
                                         "assigned buffer will be transmited\n",
                                (int)i, (int)n);
            n = i;
            break;
        }
        entries.push_back(index);
        ZelUtoKMemcpy(Pool(adapter)[index].VirtualAddress, static_cast<const u8 *>(packets) + (u64)i * size, size);
    }
    ZEL_DESCRIPTOR model = {};
    model.Dword[2] = control->DescriptorType == 1 ? 0x2B300000u + size : 0x0B000000u | size;
    model.Dword[3] = 1u;
    u32 at = 0;
    const STATUS_CODE tail = TailIndex(adapter, control, 0, &at);
    if (tail != ZEL_SUCCESS) {
        // Nothing laid: the packets copied give their buffers back.
        for (u32 index : entries)
            _ZelReleaseTransmitBufferAt(adapter, &index, queue);
        return tail;
    }
    const u32 uses = wanted < control->DescriptorCount ? wanted : control->DescriptorCount;
    for (u32 k = 0; k < uses; k++) {
        const u32 j = k % n;
        ZelMaskedDebugPrint(kDulmeTxBatchTxRx, "Copying buffer offset %d to descriptor index %d for packetsize %d\n", (int)j,
                            (int)at, (int)size);
        if (k >= n)
            _ZelIncrementTransmitBufferReferenceAt(adapter, entries[j], queue);
        HandBack(adapter, control, at, queue);
        control->BufferIndexes[at] = entries[j];
        ZEL_DESCRIPTOR d = model;
        d.Dword[0] = (u32)Pool(adapter)[entries[j]].PhysicalAddress;
        d.Dword[1] = (u32)(Pool(adapter)[entries[j]].PhysicalAddress >> 32);
        if (invert)
            Complement(&d);
        _ZelReturnGenericDescriptor(DescriptorAt(control->Ring, at), &d, 0, 0);
        at = at + 1 < control->DescriptorCount ? at + 1 : 0;
    }
    // A packet loaded but put in no descriptor gives its buffer back.
    for (u32 j = uses; j < n; j++) {
        u32 index = entries[j];
        _ZelReleaseTransmitBufferAt(adapter, &index, queue);
    }
    *count = uses;
    return ZEL_SUCCESS;
}

STATUS_CODE TransmitPackets(ADAPTER_HANDLE handle, u32 queue, void *packets, u32 total, s32 size, u32 *count,
                            bool invert)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!count)
        return ZEL_INVALID_PARAMETER;
    TX_QUEUE_CONTROL *control = TxRing(adapter, queue);
    if (!control)
        return ZEL_RESOURCE_UNAVAILABLE;
    u32 n;
    if (packets) {
        const STATUS_CODE status = LoadPackets(handle, queue, packets, total, (u32)size, count, invert);
        ZelMaskedDebugPrint(kDulmeTxBatchTxRx, "Packet Count from ZelLoadPackets = %d\n", (int)*count);
        if (status != ZEL_SUCCESS)
            return status;
        n = *count;
    } else {
        u32 free = 0;
        CountFreeTransmitDescriptors(handle, queue, &free, invert);
        n = *count < free ? *count : free;
        ZelMaskedDebugPrint(kDulmeTxBatchTxRx, "Packet Count = %d\n", (int)n);
    }
    if (n >= control->DescriptorCount)
        n = control->DescriptorCount - 1;
    u32 at = 0;
    const STATUS_CODE tail = TailIndex(adapter, control, invert ? 0 : 20, &at);
    if (tail != ZEL_SUCCESS) {
        *count = 0;
        return tail;
    }
    for (u32 k = 0; k < n; k++) {
        ZEL_DESCRIPTOR d = {};
        _ZelFetchGenericDescriptor(DescriptorAt(control->Ring, at), &d, 0, 0);
        if (invert) {
            // A descriptor that reads normal is complemented first; bit 0 of
            // the complemented upper dword set is the done bit cleared.
            if ((d.Dword[1] & 0xFF000000u) == 0)
                Complement(&d);
            d.Dword[3] |= 1u;
        } else {
            d.Dword[3] &= ~1u;
        }
        _ZelReturnGenericDescriptor(DescriptorAt(control->Ring, at), &d, 0, 0);
        if (_ZelDulmeIsVirtAdapter(adapter))
            _ZelDulmeVirtCountFrame(adapter, 1, d.Dword[2] & 0xFFFFu);
        at = at + 1 < control->DescriptorCount ? at + 1 : 0;
    }
    // A tail write that did not come through hands nothing to the device:
    // counting the descriptors as sent would report frames never sent.
    const STATUS_CODE moved = ZelWriteMacRegister32(adapter, control->TailRegister, at);
    if (moved != ZEL_SUCCESS) {
        *count = 0;
        return moved;
    }
    control->NextToUse = at;
    *count = n;
    return ZEL_SUCCESS;
}

} // namespace zel::dulme

STATUS_CODE _ZelDulmeLoadPackets(ADAPTER_HANDLE handle, u32 queue, void *packets, u32 total, u32 size, u32 *count)
{
    return LoadPackets(handle, queue, packets, total, size, count, false);
}

STATUS_CODE _ZelDulmeTransmitPackets(ADAPTER_HANDLE handle, u32 queue, void *packets, u32 total, s32 size, u32 *count)
{
    return TransmitPackets(handle, queue, packets, total, size, count, false);
}

// ---- Blast ----

STATUS_CODE _ZelDulmeAllocateTxBlastResources(ADAPTER_HANDLE handle, u32 slot_size, u32 *descriptors)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!descriptors)
        return ZEL_INVALID_PARAMETER;
    DULME_PRIVATE *block = PrivateOf(adapter);
    const u32 queues = block->TxQueueCount;
    const u32 buffer = BufferSize();
    // Slots are counted per buffer: a slot of 0 bytes or larger than a
    // buffer would divide by zero below.
    const u32 slot = slot_size > 0xFFFFFFC0u ? 0 : (slot_size + 63) & ~63u;
    if (slot == 0 || slot > buffer || queues == 0)
        return ZEL_INVALID_PARAMETER;
    // The free stops each queue before its ring goes; the queues that ran
    // run again once the new rings (or the default ones) are laid.
    std::vector<u32> running;
    for (u32 q = 0; q < queues; q++) {
        if (Reg(adapter, TxControlOf(adapter, q)) & DULME_QUEUE_ENABLE)
            running.push_back(q);
    }
    auto run_again = [&] {
        for (u32 q : running)
            ModifyReg(adapter, TxControlOf(adapter, q), 0, DULME_QUEUE_ENABLE);
    };
    _ZelDulmeFreeTransmitResources(handle);
    u32 per_queue = (*descriptors + queues - 1) / queues;
    per_queue = (per_queue + 7) & ~7u;
    *descriptors = per_queue * queues;
    const u32 slots = buffer / slot;
    const u32 buffers = queues * (per_queue / slots + (per_queue % slots ? 1 : 0));
    ZelMaskedDebugPrint(kDulmeTxBatchTxRx,
                        "In _ZelDulmeAllocateTxBlastResources: Going to allocate (%d) Buffers for (%d) Descriptor Per "
                        "(%d)for custom Blasting Q\n",
                        (int)buffers, (int)per_queue, (int)slot);
    // Every refusal from here on puts the default rings back and lays them in
    // the queue registers, which still name the rings just freed.
    auto restore = [&](STATUS_CODE status) {
        _ZelDulmeFreeTransmitResources(handle);
        _ZelDulmeAllocateTransmitResources(handle, DULME_DEFAULT_DESCRIPTORS, 0);
        _ZelDulmeSetupTransmitStructures(handle);
        run_again();
        return status;
    };
    const u32 most = CodeOf(adapter) == 0x30001 ? 0x10000u : 8192u;
    if (per_queue > most || per_queue == 0 || (u64)per_queue * 16 > ZelGetMaximumContiguousAllocationSize()) {
        ZelMaskedDebugPrint(kDulmeTxBatchTxRx,
                            "Error in _ZelDulmeAllocateTxBlastResources: Cannot allocate so many desriptors (%d) in a Q\n",
                            (int)per_queue);
        return restore(kBlastFailed);
    }
    for (u32 q = 0; q < queues; q++) {
        const STATUS_CODE status = _ZelDulmeAllocateTransmitResourcesPerQueue(handle, q, per_queue);
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kDulmeTxBatchTxRx,
                                "Error in _ZelDulmeAllocateTxBlastResources: Cannot allocate so many queus stopped at "
                                "Q %i\n",
                                (int)q);
            return restore(status);
        }
    }
    const STATUS_CODE pooled = _ZelAllocateTransmitBuffers(adapter, buffers, buffer, 0);
    if (pooled != ZEL_SUCCESS)
        return restore(pooled);
    BlastRecord *record = static_cast<BlastRecord *>(ZelAllocateMemory(sizeof(BlastRecord)));
    if (!record)
        return restore(ZEL_RESOURCE_ALLOCATION_FAILED);
    *record = BlastRecord{0, slots, slot};
    adapter->TxBufferPool.Blast = record;
    _ZelDulmeSetupTransmitStructures(handle);
    run_again();
    block->CurrentTxQueue = 0;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelDulmeLoadBlastPacket(ADAPTER_HANDLE handle, void *packet, u32 length)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    BlastRecord *record = static_cast<BlastRecord *>(adapter->TxBufferPool.Blast);
    DULME_PRIVATE *block = PrivateOf(adapter);
    const u32 queue = block->CurrentTxQueue;
    TX_QUEUE_CONTROL *control = TxRing(adapter, queue);
    if (!record || !control || !adapter->TxBufferPool.Entries)
        return ZEL_RESOURCE_UNAVAILABLE;
    // A packet longer than its slot would spill into the next one.
    if (!packet || length > record->slot_size)
        return ZEL_INVALID_PARAMETER;
    ZEL_TX_BUFFER_POOL &pool = adapter->TxBufferPool;
    const u32 buffer = pool.NextSearch % pool.Count;
    const u32 at = control->NextToUse;
    ZelMaskedDebugPrint(kDulmeTxBatchTxRx, "Reading Packet #%d to Buffer #%d offset #%d packets in the Buffer\n", (int)at,
                        (int)buffer, (int)record->slot);
    const ZEL_TX_BUFFER_ENTRY &entry = Pool(adapter)[buffer];
    const u32 offset = record->slot * record->slot_size;
    ZelUtoKMemcpy(static_cast<u8 *>(entry.VirtualAddress) + offset, packet, length);
    ZEL_DESCRIPTOR d = {};
    const u64 physical = entry.PhysicalAddress + offset;
    d.Dword[0] = (u32)physical;
    d.Dword[1] = (u32)(physical >> 32);
    d.Dword[2] = control->DescriptorType == 1 ? 0x2B300000u | (length & 0xFFFFu) : 0x0B000000u | length;
    d.Dword[3] = 1u;
    ZelMaskedDebugPrint(kDulmeTxBatchTxRx, "Updating desc #%d Phyaddr  0x%016llX to Buffer #%d in offset #%d Phyadd 0x%016llX\n",
                        (int)at, (unsigned long long)physical, (int)buffer, (int)offset,
                        (unsigned long long)entry.PhysicalAddress);
    _ZelReturnGenericDescriptor(DescriptorAt(control->Ring, at), &d, 0, 0);
    control->BufferIndexes[at] = at;
    ZelMaskedDebugPrint(kDulmeTxBatchTxRx, "Assigen descriptor #%d from Q #%d Phy addr: 0x%016llX Virt addr: 0x%016llX\n", (int)at,
                        (int)queue, (unsigned long long)(control->RingPhysicalAddress + at * 16ull),
                        (unsigned long long)(uintptr_t)DescriptorAt(control->Ring, at));
    if (++record->slot >= record->slots_per_buffer) {
        record->slot = 0;
        pool.NextSearch = buffer + 1 < pool.Count ? buffer + 1 : 0;
    }
    control->NextToUse = at + 1 < control->DescriptorCount ? at + 1 : 0;
    if (control->NextToUse == 0)
        block->CurrentTxQueue = queue + 1 < block->TxQueueCount ? queue + 1 : 0;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelDulmeBlastTransmitPackets(ADAPTER_HANDLE handle, u32 queue, s32 *result)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    TX_QUEUE_CONTROL *control = TxRing(adapter, queue);
    if (!control || !control->HeadWriteBack)
        return ZEL_RESOURCE_UNAVAILABLE;
    u32 head = 0;
    ZelKtoUMemcpy(&head, control->HeadWriteBack, 4);
    const u32 n = control->DescriptorCount;
    const u32 tail = (head % n + n - 1) % n;
    // As for a batch: a tail write that did not come through queued nothing.
    if (const STATUS_CODE moved = ZelWriteMacRegister32(adapter, control->TailRegister, tail)) {
        if (result)
            *result = 0;
        return moved;
    }
    control->NextToUse = tail;
    if (result)
        *result = (s32)(n - 1);
    return ZEL_SUCCESS;
}
