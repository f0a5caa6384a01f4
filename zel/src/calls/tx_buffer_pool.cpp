// The transmit-buffer pool of an adapter (DMA buffers handed to queues with
// reference counts), the generic descriptor moves between a local image
// and a descriptor ring in device memory, and a transmit ring's tail move.
#include <string.h>

#include "adapter_os.h"
#include "zel_debug.h"
#include "zel_generic.h"

namespace {

constexpr u32 kPool = ZEL_DEBUG_MEMORY;
// Below this many buffers a partial allocation is given up entirely.
constexpr u32 kFewestKeptBuffers = 8;

ZEL_TX_BUFFER_ENTRY *EntriesOf(ADAPTER_STRUCTURE *adapter)
{
    return static_cast<ZEL_TX_BUFFER_ENTRY *>(adapter->TxBufferPool.Entries);
}

class PoolLock {
public:
    explicit PoolLock(ADAPTER_STRUCTURE *adapter) : lock_(&adapter->TxBufferPool.Lock) { ZelAcquireSpinLock(lock_); }
    ~PoolLock() { ZelReleaseSpinLock(lock_); }

private:
    ZEL_SPIN_LOCK *lock_;
};

u32 DescriptorBytes(u32 type)
{
    return type < 4 ? 16 : 32;
}

// The entry of a queue at an index; null when out of range or not the queue's.
ZEL_TX_BUFFER_ENTRY *OwnedEntry(ADAPTER_STRUCTURE *adapter, u32 index, u32 queue)
{
    ZEL_TX_BUFFER_POOL &pool = adapter->TxBufferPool;
    if (!pool.Entries || index >= pool.Count)
        return nullptr;
    ZEL_TX_BUFFER_ENTRY *entry = EntriesOf(adapter) + index;
    return entry->Owner == queue + 1 ? entry : nullptr;
}

void FreeBuffers(ADAPTER_STRUCTURE *adapter, u32 count)
{
    ZEL_TX_BUFFER_ENTRY *entries = EntriesOf(adapter);
    for (u32 i = 0; entries && i < count; i++) {
        if (entries[i].VirtualAddress)
            _ZelFreeMemoryNonPagedOs(adapter, entries[i].VirtualAddress);
        entries[i] = {};
    }
}

} // namespace

STATUS_CODE _ZelAllocateTransmitBuffers(ADAPTER_STRUCTURE *adapter, u32 count, u32 size, u32 flag)
{
    (void)flag; // the DMA allocator of this OS layer takes no flags
    if (!adapter || count == 0 || size == 0)
        return ZEL_INVALID_PARAMETER;
    ZEL_TX_BUFFER_POOL &pool = adapter->TxBufferPool;
    // An entry array made for fewer buffers is too small for this count:
    // its buffers go and a new array is made.
    if (pool.Entries && pool.Count < count)
        _ZelFreeTransmitBuffers(adapter);
    if (!pool.Entries) {
        pool.Entries = ZelAllocateArray(count, sizeof(ZEL_TX_BUFFER_ENTRY));
        if (!pool.Entries)
            return ZEL_RESOURCE_ALLOCATION_FAILED;
    } else {
        FreeBuffers(adapter, pool.Count);
    }
    ZEL_TX_BUFFER_ENTRY *entries = EntriesOf(adapter);
    memset(entries, 0, (size_t)count * sizeof(ZEL_TX_BUFFER_ENTRY));
    for (u32 i = 0; i < count; i++) {
        u64 physical = 0;
        void *buffer = _ZelAllocateMemoryNonPagedOs(adapter, size, 0, &physical);
        if (!buffer) {
            ZelMaskedDebugPrint(kPool, "_ZelAllocateTransmitBuffers: Buffer allocation Failed\n");
            pool.NextSearch = 0;
            pool.BufferSize = size;
            if (i >= kFewestKeptBuffers) {
                ZelMaskedDebugPrint(kPool,
                                    "_ZelAllocateTransmitBuffers: Buffer allocation partially failed. Only allocated "
                                    "%d buffers\n",
                                    (int)i);
                pool.Count = i;
                return ZEL_ALLOCATED_LESS_THAN_REQUESTED;
            }
            pool.Count = i;
            _ZelFreeTransmitBuffers(adapter);
            pool.BufferSize = size;
            return ZEL_RESOURCE_ALLOCATION_FAILED;
        }
        ZelKMemset(buffer, 0, size);
        entries[i].VirtualAddress = buffer;
        entries[i].PhysicalAddress = physical;
    }
    pool.Count = count;
    pool.NextSearch = 0;
    pool.BufferSize = size;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelFreeTransmitBuffers(ADAPTER_STRUCTURE *adapter)
{
    if (!adapter)
        return ZEL_INVALID_PARAMETER;
    ZelMaskedDebugPrint(kPool, "_ZelFreeTransmitBuffers Freeing TX buffers.\n");
    ZEL_TX_BUFFER_POOL &pool = adapter->TxBufferPool;
    FreeBuffers(adapter, pool.Count);
    ZelFreeMemory(pool.Entries);
    ZelFreeMemory(pool.Blast);
    pool.Blast = nullptr;
    pool.Entries = nullptr;
    pool.Count = 0;
    pool.NextSearch = 0;
    return ZEL_SUCCESS;
}

u32 _ZelGetNextAvailableTransmitBuffer(ADAPTER_STRUCTURE *adapter, u32 queue)
{
    if (!adapter)
        return ZEL_NO_TRANSMIT_BUFFER;
    PoolLock lock(adapter);
    ZEL_TX_BUFFER_POOL &pool = adapter->TxBufferPool;
    if (!pool.Entries || pool.Count == 0)
        return ZEL_NO_TRANSMIT_BUFFER;
    ZEL_TX_BUFFER_ENTRY *entries = EntriesOf(adapter);
    const u32 start = pool.NextSearch < pool.Count ? pool.NextSearch : 0;
    for (u32 looked = 0; looked < pool.Count; looked++) {
        const u32 index = (start + looked) % pool.Count;
        if (entries[index].ReferenceCount != 0)
            continue;
        entries[index].Owner = queue + 1;
        entries[index].ReferenceCount++;
        pool.NextSearch = start + 1 < pool.Count ? start + 1 : 0;
        return index;
    }
    return ZEL_NO_TRANSMIT_BUFFER;
}

STATUS_CODE _ZelIncrementTransmitBufferReferenceAt(ADAPTER_STRUCTURE *adapter, u32 index, u32 queue)
{
    ZEL_TX_BUFFER_ENTRY *entry = adapter ? OwnedEntry(adapter, index, queue) : nullptr;
    if (!entry)
        return ZEL_INVALID_PARAMETER;
    PoolLock lock(adapter);
    entry->ReferenceCount++;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelReleaseTransmitBufferAt(ADAPTER_STRUCTURE *adapter, u32 *index, u32 queue)
{
    if (!adapter || !index)
        return ZEL_INVALID_PARAMETER;
    ZEL_TX_BUFFER_ENTRY *entry = OwnedEntry(adapter, *index, queue);
    if (!entry)
        return ZEL_INVALID_PARAMETER;
    PoolLock lock(adapter);
    if (entry->ReferenceCount == 0)
        return ZEL_INVALID_PARAMETER;
    if (--entry->ReferenceCount == 0)
        entry->Owner = 0;
    *index = ZEL_NO_TRANSMIT_BUFFER;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelAdvanceTransmitTail(ADAPTER_STRUCTURE *adapter, TX_QUEUE_CONTROL *control, u32 queue, u32 position)
{
    if (!adapter || !control || !control->Ring || position >= control->DescriptorCount)
        return ZEL_INVALID_PARAMETER;
    const u32 next = position + 1 < control->DescriptorCount ? position + 1 : 0;
    const STATUS_CODE written = ZelWriteMacRegister32(adapter, control->TailRegister, next);
    if (written == ZEL_SUCCESS) {
        control->NextToUse = next;
        return ZEL_SUCCESS;
    }
    ZEL_DESCRIPTOR cleared = {};
    _ZelReturnGenericDescriptor(static_cast<u8 *>(control->Ring) + (size_t)position * 16, &cleared, 0, 0);
    if (control->BufferIndexes && control->BufferIndexes[position] != ZEL_NO_TRANSMIT_BUFFER)
        _ZelReleaseTransmitBufferAt(adapter, &control->BufferIndexes[position], queue);
    return written;
}

u32 _ZelGetTransmitBufferCount(ADAPTER_STRUCTURE *adapter)
{
    return _ZelGetTransmitBufferCountUpTo(adapter, 0xFFFFFFFFu);
}

u32 _ZelGetTransmitBufferCountUpTo(ADAPTER_STRUCTURE *adapter, u32 limit)
{
    if (!adapter || !adapter->TxBufferPool.Entries)
        return 0;
    u32 free = 0;
    const ZEL_TX_BUFFER_ENTRY *entries = EntriesOf(adapter);
    for (u32 i = 0; i < adapter->TxBufferPool.Count && free < limit; i++)
        free += entries[i].ReferenceCount == 0 ? 1 : 0;
    return free;
}

STATUS_CODE _ZelResetAllTransmitBuffers(ADAPTER_STRUCTURE *adapter)
{
    if (!adapter || !adapter->TxBufferPool.Entries || adapter->TxBufferPool.Count == 0)
        return ZEL_ADAPTER_START_REQUIRED;
    ZEL_TX_BUFFER_ENTRY *entries = EntriesOf(adapter);
    for (u32 i = 0; i < adapter->TxBufferPool.Count; i++) {
        entries[i].ReferenceCount = 0;
        entries[i].Owner = 0;
    }
    adapter->TxBufferPool.NextSearch = 0;
    return ZEL_SUCCESS;
}

void *_ZelFetchGenericDescriptor(void *ring_descriptor, ZEL_DESCRIPTOR *image, u32 type, u8 in_place)
{
    if (in_place == 1 && ZelCanMapMemoryToUserSpace())
        return ring_descriptor;
    if (ring_descriptor && image)
        ZelKtoUMemcpy(image, ring_descriptor, DescriptorBytes(type));
    return image;
}

void _ZelReturnGenericDescriptor(void *ring_descriptor, ZEL_DESCRIPTOR *image, u32 type, u8 in_place)
{
    if (in_place == 1 && ZelCanMapMemoryToUserSpace())
        return;
    if (ring_descriptor && image)
        ZelUtoKMemcpy(ring_descriptor, _ZelSwapGenericDescriptor(image, type), DescriptorBytes(type));
}

ZEL_DESCRIPTOR *_ZelSwapGenericDescriptor(ZEL_DESCRIPTOR *image, u32)
{
    return image;
}

void _ZelDebugPrintDescriptor(const ZEL_DESCRIPTOR *image, u32 type)
{
    if (!image)
        return;
    const u32 *d = image->Dword;
    constexpr u32 kLoop = ZEL_DEBUG_TXRX_LOOP;
    if (type < 4) {
        ZelMaskedDebugPrint(kLoop, " LowPart.LowDword:\t%08X LowPart.HighDword:\t%08X\n", d[0], d[1]);
        ZelMaskedDebugPrint(kLoop, " HighPart.LowDword:\t%08X HighPart.HighDword:\t%08X\n", d[2], d[3]);
        return;
    }
    ZelMaskedDebugPrint(kLoop, " PartOne.LowDword:\t%08X LowPart.HighDword:\t%08X\n", d[0], d[1]);
    ZelMaskedDebugPrint(kLoop, " PartTwo.LowDword:\t%08X HighPart.HighDword:\t%08X\n", d[2], d[3]);
    ZelMaskedDebugPrint(kLoop, " PartThree.LowDword:\t%08X PartThree.HighDword:\t%08X\n", d[4], d[5]);
    ZelMaskedDebugPrint(kLoop, " PartFour.LowDword:\t%08X PartFour.HighDword:\t%08X\n", d[6], d[7]);
}
