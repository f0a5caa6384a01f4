// Transmit and receive rings of the 10-gigabit module: rings, head
// write-back words and receive buffers in device DMA memory, their
// bookkeeping in the queue records, the ring registers, the receive and
// transmit defaults and the packet-buffer layouts.
#include <string.h>

#include <initializer_list>
#include <utility>

#include "dulme_queue.h"
#include "dulme_vf.h"
#include "public_call.h"
#include "zel_debug.h"
#include "zel_os.h"

using namespace zel::dulme;

namespace {

// Message classes for ZelMaskedDebugPrint: kMemory marks allocation and freeing,
// kDulmeQueueRingsReset the defaults and packet-buffer layouts, and kTxRx the head write-back
// set-up.
constexpr u32 kMemory = 0x200000u, kDulmeQueueRingsReset = 0x800u, kTxRx = 0x20u;
constexpr u32 kFilterControl = 0x5080, kDulmeQueueRingsMacControl = 0x4240, kMhadd = 0x4268;
// Passed with a line number on every DMA allocation and free made here, so that a block can be
// traced to its place in the code.
constexpr const char *kSource = "../adapters/module3/dulme_queue_rings";

// The line is a parameter because __LINE__ written inside this helper would be the same for all
// callers.
void *AllocateDma(ADAPTER_HANDLE handle, u32 bytes, u32 alignment, u64 *physical, u32 line)
{
    return _ZelAllocateDeviceDmaMemory(handle, bytes, alignment, physical, kSource, line);
}
void FreeDma(ADAPTER_HANDLE handle, void *address, u32 line)
{
    _ZelFreeDeviceDmaMemory(handle, address, kSource, line);
}
// The bytes of a ring of count descriptors; 0 when they do not fit a block.
u32 RingBytes(u32 count)
{
    u32 bytes = 0;
    // 0 serves as the refusal, and callers then skip the allocation. 0x10000000 descriptors would
    // need 2^32 bytes, one more than a u32 can hold.
    return ZelArrayBytes(count, DULME_DESCRIPTOR_BYTES, &bytes) ? bytes : 0;
}

u32 RoundUpTo8(u32 count)
{
    // 9 becomes 16, and 64 stays 64. Above 0xFFFFFFF8 no multiple of 8 is left in 32 bits, so the
    // answer is 0, which the allocators treat as a failed request.
    return count > 0xFFFFFFF8u ? 0 : (count + 7) & ~7u;
}
bool ByDefault(u32 count)
{
    // Both values are replaced before any rounding, so a caller's 0 means the default size and not
    // an empty ring.
    return count == 0 || count == DULME_DEFAULT_DESCRIPTORS;
}

// Writes the registers in order; the first write that fails is the answer
// and ends them.
STATUS_CODE WriteInOrder(ADAPTER_STRUCTURE *adapter, std::initializer_list<std::pair<u32, u32>> writes)
{
    for (const auto &[offset, value] : writes) {
        // Registers written before the failing one keep their new values; nothing is rolled back.
        // Callers therefore report the failure and leave the queue to be set up again from the
        // start.
        if (const STATUS_CODE status = ZelWriteMacRegister32(adapter, offset, value))
            return status;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE LayRing(ADAPTER_STRUCTURE *adapter, u32 block, u64 physical, u32 count)
{
    // The address is split into its low and high 32 bits, and the length is in bytes, not
    // descriptors. A ring of 64 at 0x123456000 writes 0x23456000, 0x1 and 0x400.
    return WriteInOrder(adapter, {{block + 0x00, (u32)physical},
                                  {block + 0x04, (u32)(physical >> 32)},
                                  {block + 0x08, count * DULME_DESCRIPTOR_BYTES}});
}

} // namespace

namespace zel::dulme {
u32 BufferSize()
{
    const u32 largest = ZelGetMaximumContiguousAllocationSize();
    // Allocation and clearing of receive buffers both take their size from here, so the two agree.
    // If the result could change while buffers exist, clearing could run past the end of a smaller
    // one.
    return largest < DULME_MAX_BUFFER_SIZE ? largest : DULME_MAX_BUFFER_SIZE;
}
u32 TxControlOf(const ADAPTER_STRUCTURE *adapter, u32 queue)
{
    // A virtual function sees its queues at other offsets than the physical function. For queue 2
    // this gives 0x20A8 on a VF and 0x6080 + 0x28 = 0x60A8 otherwise.
    return _ZelDulmeIsVirtAdapter(adapter) ? 0x2028 + 64 * queue : TxBlock(queue) + 0x28;
}
void FreeRingsAtRelease(ADAPTER_STRUCTURE *adapter)
{
    // The first call stops each queue before freeing it. If it reports a failure, the loop calls
    // the per-queue free, which does not depend on the control register. Queues already freed hold
    // null pointers, so their DMA memory is not freed again.
    if (_ZelDulmeFreeTransmitResources(adapter) != ZEL_SUCCESS) {
        for (u32 q = 0; q < PrivateOf(adapter)->TxQueueCount; q++)
            _ZelDulmeFreeTransmitResourcesPerQueue(adapter, q);
    }
    // Receive follows the same two stages. A failed stop must not leave the buffers allocated once
    // the records that point at them are gone.
    if (_ZelDulmeFreeReceiveResources(adapter) != ZEL_SUCCESS) {
        for (u32 q = 0; q < PrivateOf(adapter)->RxQueueCount; q++)
            _ZelDulmeFreeReceiveResourcesPerQueue(adapter, q);
    }
}
} // namespace zel::dulme

// ---- Allocation ----

STATUS_CODE _ZelDulmeAllocateTransmitResourcesPerQueue(ADAPTER_HANDLE handle, u32 queue, u32 count)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    TX_QUEUE_CONTROL *control = TxQueue(adapter, queue);
    if (!control)
        return ZEL_RESOURCE_UNAVAILABLE;
    // This default serves direct callers. The call for all queues has already replaced a default
    // count with 32 or 8 before it gets here.
    if (ByDefault(count))
        count = 64;
    // A queue left freed has no descriptors: the count refused stays out of
    // what the allocation amount reports and the packet loops size by.
    auto fail = [&] {
        // The free needs the pointers still in place, and it leaves the count alone, so the count
        // is cleared separately after it. It also takes away a ring that existed before this call
        // when only the write-back word fails.
        _ZelDulmeFreeTransmitResourcesPerQueue(handle, queue);
        control->DescriptorCount = 0;
        return ZEL_RESOURCE_ALLOCATION_FAILED;
    };
    // An existing ring is kept at its present size and the count asked for is ignored. This lets
    // the call be repeated to add a missing write-back word.
    if (!control->Ring) {
        control->DescriptorCount = RoundUpTo8(count);
        if (control->DescriptorCount == 0) {
            ZelMaskedDebugPrint(kMemory, "TX descriptor count is zero - skipping allocation.\n");
            return fail();
        }
        // Comes back as 0 when the rounded count is too large. The allocation is then skipped and
        // the null ring leads to the common failure path below.
        const u32 ring_bytes = RingBytes(control->DescriptorCount);
        control->Ring =
            ring_bytes ? AllocateDma(handle, ring_bytes, 4096, &control->RingPhysicalAddress, __LINE__) : nullptr;
        // One pool index per descriptor, in ordinary memory because the hardware does not read it.
        // It is allocated only after the ring succeeded, and either one missing undoes both.
        if (control->Ring)
            control->BufferIndexes = static_cast<u32 *>(ZelAllocateArray(control->DescriptorCount, sizeof(u32)));
        if (!control->Ring || !control->BufferIndexes)
            return fail();
        ZelMaskedDebugPrint(kMemory, "TX descriptor ring at physical addr: 0x%08X'%08X\n",
                            (u32)(control->RingPhysicalAddress >> 32), (u32)control->RingPhysicalAddress);
        // Each entry becomes 0xFFFFFFFF. The size cannot overflow, since 16 bytes per descriptor
        // already fitted a u32 when the ring was made.
        memset(control->BufferIndexes, 0xFF, control->DescriptorCount * 4);
    }
    // Tested apart from the ring. The 16-byte alignment keeps the low four address bits zero,
    // which set-up relies on when it puts the enable flag into bit 0 of the address register.
    if (!control->HeadWriteBack) {
        control->HeadWriteBack = AllocateDma(handle, 4, 16, &control->HeadWriteBackPhysicalAddress, __LINE__);
        if (!control->HeadWriteBack)
            return fail();
        ZelMaskedDebugPrint(kMemory, "TX head writeback at physical addr: 0x%08X'%08X\n",
                            (u32)(control->HeadWriteBackPhysicalAddress >> 32),
                            (u32)control->HeadWriteBackPhysicalAddress);
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelDulmeAllocateTransmitResources(ADAPTER_HANDLE handle, u32 count, u64)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    DULME_PRIVATE *block = PrivateOf(adapter);
    // The pool is shared by all transmit queues and is built only when there is none, so a second
    // call with another count does not resize it.
    if (!adapter->TxBufferPool.Entries || adapter->TxBufferPool.Count == 0) {
        // By default there are at least 64 buffers and no fewer than one per queue: 32 queues get
        // 64, 128 queues get 128.
        const u32 buffers = ByDefault(count) ? (block->TxQueueCount > 64 ? block->TxQueueCount : 64) : count;
        const STATUS_CODE status = _ZelAllocateTransmitBuffers(adapter, buffers, BufferSize(), 0);
        // A smaller pool than requested is accepted, because sending can still go on with fewer
        // buffers. Other failures end the call before a ring is made.
        if (status != ZEL_SUCCESS && status != ZEL_ALLOCATED_LESS_THAN_REQUESTED)
            return status;
    }
    for (u32 q = 0; q < block->TxQueueCount; q++) {
        // By default queue 0 gets 32 descriptors and the others 8, while an explicit count applies
        // to all queues alike.
        const STATUS_CODE status =
            _ZelDulmeAllocateTransmitResourcesPerQueue(handle, q, ByDefault(count) ? (q == 0 ? 32 : 8) : count);
        if (status != ZEL_SUCCESS)
            return status;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelDulmeAllocateReceiveResourcesPerQueue(ADAPTER_HANDLE handle, u32 queue, u32 count)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    RX_QUEUE_CONTROL *control = RxQueue(adapter, queue);
    if (!control)
        return ZEL_RESOURCE_UNAVAILABLE;
    // Each descriptor brings a buffer of up to 16 KiB, so the default costs up to 1 MiB on queue 0
    // and 128 KiB on another queue.
    if (ByDefault(count))
        count = queue == 0 ? 64 : 8;
    // Shared exit for all failures below. It frees whatever the record holds at that moment, so
    // every pointer must be either valid or null by the time it runs.
    auto fail = [&](const char *message) {
        ZelMaskedDebugPrint(kMemory, "%s", message);
        _ZelDulmeFreeReceiveResourcesPerQueue(handle, queue);
        control->DescriptorCount = 0;
        return ZEL_RESOURCE_ALLOCATION_FAILED;
    };
    if (!control->Ring) {
        control->DescriptorCount = RoundUpTo8(count);
        if (control->DescriptorCount == 0)
            return fail("RX descriptor count is zero - skipping allocation.\n");
        const u32 ring_bytes = RingBytes(control->DescriptorCount);
        control->Ring =
            ring_bytes ? AllocateDma(handle, ring_bytes, 4096, &control->RingPhysicalAddress, __LINE__) : nullptr;
        if (!control->Ring)
            return fail("ZelDulmeAllocateReceiveResources: Rx Buffer Alloc Failed\n");
        ZelMaskedDebugPrint(kMemory, "RX descriptor ring at physical addr: 0x%08X'%08X\n",
                            (u32)(control->RingPhysicalAddress >> 32), (u32)control->RingPhysicalAddress);
        // Room for one descriptor copy per ring entry, outside DMA memory. Set-up clears the
        // copies together with the ring.
        control->CompletedCopies = ZelAllocateArray(control->DescriptorCount, DULME_DESCRIPTOR_BYTES);
        if (!control->CompletedCopies)
            return fail("ZelDulmeAllocateReceiveResources: Rx Buffer Alloc Failed\n");
    }
    if (control->Buffers)
        return ZEL_SUCCESS;
    // Set before the buffers exist because the free walks this many entries. It follows
    // DescriptorCount, which gives one buffer per descriptor.
    control->BufferCount = control->DescriptorCount;
    control->BufferPhysicalAddresses = static_cast<u64 *>(ZelAllocateArray(control->BufferCount, sizeof(u64)));
    control->Buffers = static_cast<void **>(ZelAllocateArray(control->BufferCount, sizeof(void *)));
    if (!control->Buffers || !control->BufferPhysicalAddresses)
        return fail("RX buffers count is zero - skipping allocation.\n");
    // Null entries mark buffers not yet made. If the allocation of buffer 5 fails, the free finds
    // 0 to 4 filled and skips the rest; without clearing it would pass leftover memory contents on
    // as addresses.
    memset(control->Buffers, 0, control->BufferCount * sizeof(void *));
    const u32 size = BufferSize();
    for (u32 j = 0; j < control->BufferCount; j++) {
        control->Buffers[j] = AllocateDma(handle, size, 4096, &control->BufferPhysicalAddresses[j], __LINE__);
        if (!control->Buffers[j])
            return fail("ZelDulmeAllocateReceiveResources: Rx Buffer Alloc Failed\n");
        // Cleared so that data seen in a buffer later was received there and was not left over
        // from an earlier use of the memory.
        ZelKMemset(control->Buffers[j], 0, size);
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelDulmeAllocateReceiveResources(ADAPTER_HANDLE handle, u32 count, u64)
{
    return _ZelDulmeAllocateReceiveResourcesPerQueue(handle, 0, count);
}

// ---- Freeing ----

namespace {

// A queue's ring and buffers go only once the queue is stopped: its ring
// registers still point at them, and a running queue would go on fetching
// descriptors from them and writing frames into them. A queue control that
// cannot be read does not show the queue stopped: the queue keeps them and
// the failure is the answer.
STATUS_CODE StopQueueBeforeFree(ADAPTER_STRUCTURE *adapter, u32 control, bool anything)
{
    u32 value = 0;
    // With nothing to free, the register is not even read. A register failure on an unused queue
    // therefore cannot turn the whole free into an error.
    if (!anything)
        return ZEL_SUCCESS;
    if (const STATUS_CODE read = ZelReadMacRegister32(adapter, control, &value); read != ZEL_SUCCESS)
        return read;
    // The enable bit alone is cleared and the other control bits are written back as read. A queue
    // already stopped needs no write, and a failed write is answered so that the caller keeps the
    // memory.
    return (value & DULME_QUEUE_ENABLE) ? ZelWriteMacRegister32(adapter, control, value & ~DULME_QUEUE_ENABLE)
                                        : ZEL_SUCCESS;
}

} // namespace

STATUS_CODE _ZelDulmeFreeTransmitResourcesPerQueue(ADAPTER_HANDLE handle, u32 queue)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    TX_QUEUE_CONTROL *control = adapter ? TxQueue(adapter, queue) : nullptr;
    // A handle that does not open ends here too, with the same answer as a queue without a record.
    if (!control)
        return ZEL_RESOURCE_UNAVAILABLE;
    if (control->Ring) {
        ZelMaskedDebugPrint(kMemory, "Freeing TX descriptors.\n");
        FreeDma(handle, control->Ring, __LINE__);
    }
    if (control->HeadWriteBack) {
        ZelMaskedDebugPrint(kMemory, "Freeing TX Head write-back memory.\n");
        FreeDma(handle, control->HeadWriteBack, __LINE__);
    }
    ZelFreeMemory(control->BufferIndexes);
    // The allocator decides by these pointers what to build. Left in place, they would make it
    // keep a ring that no longer exists, and a second free would release the same memory again.
    control->Ring = nullptr;
    control->RingPhysicalAddress = 0;
    control->HeadWriteBack = nullptr;
    control->HeadWriteBackPhysicalAddress = 0;
    control->BufferIndexes = nullptr;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelDulmeFreeTransmitResources(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    STATUS_CODE first = ZEL_SUCCESS;
    for (u32 q = 0; q < PrivateOf(adapter)->TxQueueCount; q++) {
        const TX_QUEUE_CONTROL *control = TxQueue(adapter, q);
        // A queue without a ring counts as stopped at once. It still goes through the per-queue
        // free, which also drops a write-back word or index array left on its own.
        const STATUS_CODE stopped = StopQueueBeforeFree(adapter, TxControlOf(adapter, q), control && control->Ring);
        if (stopped == ZEL_SUCCESS)
            _ZelDulmeFreeTransmitResourcesPerQueue(handle, q);
        else if (first == ZEL_SUCCESS)
            first = stopped;
    }
    const STATUS_CODE pool = _ZelFreeTransmitBuffers(adapter);
    // A queue that would not stop is reported ahead of a failure of the pool, which is freed in
    // either case.
    return first != ZEL_SUCCESS ? first : pool;
}

STATUS_CODE _ZelDulmeFreeReceiveResourcesPerQueue(ADAPTER_HANDLE handle, u32 queue)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    RX_QUEUE_CONTROL *control = RxQueue(adapter, queue);
    if (!control)
        return ZEL_INVALID_PARAMETER;
    if (control->Ring) {
        ZelMaskedDebugPrint(kMemory, "Freeing RX descriptors.\n");
        FreeDma(handle, control->Ring, __LINE__);
    }
    if (control->Buffers) {
        ZelMaskedDebugPrint(kMemory, "Freeing RX buffers.\n");
        // Walks BufferCount, not DescriptorCount, since that is the length of the array. Null
        // entries come from an allocation that broke off partway.
        for (u32 j = 0; j < control->BufferCount; j++) {
            if (control->Buffers[j])
                FreeDma(handle, control->Buffers[j], __LINE__);
        }
    }
    ZelFreeMemory(control->Buffers);
    ZelFreeMemory(control->BufferPhysicalAddresses);
    ZelFreeMemory(control->CompletedCopies);
    control->Ring = nullptr;
    control->RingPhysicalAddress = 0;
    control->Buffers = nullptr;
    control->BufferPhysicalAddresses = nullptr;
    control->CompletedCopies = nullptr;
    // Cleared with the array it describes. A later allocation sets it again from the descriptor
    // count.
    control->BufferCount = 0;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelDulmeFreeReceiveResources(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    STATUS_CODE first = ZEL_SUCCESS;
    for (u32 q = 0; q < PrivateOf(adapter)->RxQueueCount; q++) {
        const RX_QUEUE_CONTROL *control = RxQueue(adapter, q);
        // Buffers alone are reason enough to stop the queue, because the hardware writes frames
        // into them.
        const bool anything = control && (control->Ring || control->Buffers);
        const STATUS_CODE stopped = StopQueueBeforeFree(adapter, RxBlock(q) + 0x28, anything);
        if (stopped == ZEL_SUCCESS)
            _ZelDulmeFreeReceiveResourcesPerQueue(handle, q);
        else if (first == ZEL_SUCCESS)
            first = stopped;
    }
    return first;
}

STATUS_CODE _ZelDulmeMoveAndSetupRxResourcesToQueue(ADAPTER_HANDLE handle, u32 target, u32 source)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    RX_QUEUE_CONTROL *to = RxQueue(adapter, target);
    RX_QUEUE_CONTROL *from = RxQueue(adapter, source);
    // A target that already has a ring is refused because overwriting its record would lose the
    // only pointers to that memory.
    if (!to || !from || to->Ring || target == source)
        return ZEL_INVALID_ADAPTER_HANDLE;
    // A source without buffers has none to give: taking its record would
    // make a queue without a ring the current receive queue.
    if (!from->Buffers || from->BufferCount == 0) {
        _ZelDulmeFreeReceiveResourcesPerQueue(handle, target);
        return ZEL_RESOURCE_ALLOCATION_FAILED;
    }
    // The target keeps its own descriptor type through the copy, and the emptied source record is
    // given the same type.
    const u32 type = to->DescriptorType;
    *to = *from;
    to->DescriptorType = type;
    // Ownership moves with the pointers. Were they left in the source, freeing both queues would
    // release the same ring and buffers twice.
    memset(from, 0, sizeof(*from));
    from->DescriptorType = type;
    const u32 size = BufferSize();
    for (u32 j = 0; j < to->BufferCount; j++) {
        if (!to->Buffers || !to->Buffers[j]) {
            _ZelDulmeFreeReceiveResourcesPerQueue(handle, target);
            return ZEL_RESOURCE_ALLOCATION_FAILED;
        }
        // The buffers may still hold frames that arrived on the source queue, and these must not
        // be taken for traffic of the target.
        ZelKMemset(to->Buffers[j], 0, size);
    }
    // The copied record still carries the source's head and tail register offsets. Set-up replaces
    // them with the target's and fills the ring afresh.
    const STATUS_CODE laid = _ZelDulmeSetupReceiveStructuresPerQueue(handle, target);
    PrivateOf(adapter)->CurrentRxQueue = target;
    return laid;
}

// ---- Set-up ----

STATUS_CODE _ZelDulmeSetupTransmitStructuresPerQueue(ADAPTER_HANDLE handle, u32 queue)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    TX_QUEUE_CONTROL *control = TxQueue(adapter, queue);
    if (!control || !control->Ring)
        return ZEL_RESOURCE_UNAVAILABLE;
    // Descriptors left from an earlier run would still carry their old contents, which could be
    // read as finished work, so the ring starts out zeroed.
    ZelKMemset(control->Ring, 0, (u64)control->DescriptorCount * DULME_DESCRIPTOR_BYTES);
    control->NextToUse = 0;
    // The whole ring counts as free, in step with NextToUse at 0 and the head and tail registers
    // written below. These have to be reset together or the bookkeeping and the hardware disagree
    // about the next descriptor.
    control->FreeCount = control->DescriptorCount;
    for (u32 i = 0; control->BufferIndexes && i < control->DescriptorCount; i++)
        control->BufferIndexes[i] = ZEL_NO_TRANSMIT_BUFFER;
    control->Spare = 0;
    // The bookkeeping above holds for both kinds of function, but the register offsets below are
    // the physical function's, so a VF leaves here.
    if (_ZelDulmeIsVirtAdapter(adapter)) {
        _ZelDulmeVirtWriteTransmitRegisterDefaults(adapter, control, queue);
        return ZEL_SUCCESS;
    }
    // A ring register that could not be written leaves the queue pointing
    // elsewhere: its failure is the set-up's answer.
    const u32 block = TxBlock(queue);
    // The offsets are kept in the record, so code that moves the head or tail need not work out
    // the block again. Queue 0 gets 0x6010 and 0x6018.
    control->HeadRegister = block + 0x10;
    control->TailRegister = block + 0x18;
    STATUS_CODE status = LayRing(adapter, block, control->RingPhysicalAddress, control->DescriptorCount);
    // Equal head and tail mean an empty ring, so the hardware has nothing to fetch until a sender
    // moves the tail.
    if (status == ZEL_SUCCESS)
        status = WriteInOrder(adapter, {{control->HeadRegister, 0}, {control->TailRegister, 0}});
    if (status != ZEL_SUCCESS)
        return status;
    // Needs both the chosen resource method and the allocated word. Without either, the write-back
    // registers are left as they are.
    if (adapter->TxResourceMethod == ZEL_RESOURCE_METHOD_HEAD_WRITE_BACK && control->HeadWriteBack) {
        ZelMaskedDebugPrint(kTxRx, "Turning on head write-back feature.\n");
        // Clears the word before the hardware is told its address, so a head position from an
        // earlier run cannot pass for progress on the new ring.
        ZelKMemset(control->HeadWriteBack, 0, 4);
        // Bit 0 of the low half switches the feature on and is free because the word is 16-byte
        // aligned: address 0x12345670 is written as 0x12345671.
        const u32 low = (u32)control->HeadWriteBackPhysicalAddress | 1u;
        const u32 high = (u32)(control->HeadWriteBackPhysicalAddress >> 32);
        status = WriteInOrder(adapter, {{block + 0x38, low}, {block + 0x3C, high}});
        if (status != ZEL_SUCCESS)
            return status;
        ZelMaskedDebugPrint(kTxRx, "Wrote 0x%X'0x%X to TDWBAH'TDWBAL \n", high, low);
    }
    return ZEL_SUCCESS;
}

namespace {

// Lays the queue's ring with one read descriptor per buffer, complemented
// when `inverted`, and starts the queue.
STATUS_CODE SetupReceiveQueue(ADAPTER_HANDLE handle, u32 queue, bool inverted)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    RX_QUEUE_CONTROL *control = RxQueue(adapter, queue);
    if (!control || !control->Ring)
        return ZEL_RESOURCE_UNAVAILABLE;
    // A VF lays its ring through its own operation. This comes before any offset is stored, since
    // the block below belongs to the physical function.
    if (_ZelDulmeIsVirtAdapter(adapter))
        return _ZelDulmeVirtSetupReceiveStructuresPerQueue(adapter, queue);
    const u32 block = RxBlock(queue);
    control->HeadRegister = block + 0x10;
    control->TailRegister = block + 0x18;
    control->ReadyCount = 0;
    for (u32 j = 0; j < control->DescriptorCount; j++) {
        ZEL_DESCRIPTOR image = {};
        const u64 bus = control->BufferPhysicalAddresses ? control->BufferPhysicalAddresses[j] : 0;
        image.Dword[0] = (u32)bus;
        image.Dword[1] = (u32)(bus >> 32);
        // Type 1 carries the buffer address in both halves of the descriptor; for other types the
        // second half stays zero.
        if (control->DescriptorType == 1) {
            image.Dword[2] = image.Dword[0];
            image.Dword[3] = image.Dword[1];
        }
        // All four dwords are complemented, the zero ones included. Type 0 with a buffer at
        // 0x123456000 is stored as 0xDCBA9FFF, 0xFFFFFFFE, 0xFFFFFFFF, 0xFFFFFFFF.
        if (inverted) {
            for (u32 k = 0; k < 4; k++)
                image.Dword[k] = ~image.Dword[k];
        }
        _ZelReturnGenericDescriptor(DescriptorAt(control->Ring, j), &image, 0, 0);
        // The copies belong to the ring's previous contents and are cleared with it, so an old
        // completion cannot be read as a new one.
        if (control->CompletedCopies)
            memset(DescriptorAt(control->CompletedCopies, j), 0, DULME_DESCRIPTOR_BYTES);
    }
    // The first ring register access that fails is the answer: a queue
    // whose ring was not laid is not reported ready.
    control->NextToCheck = 0;
    STATUS_CODE status = ModifyRegChecked(adapter, block + 0x28, 0, DULME_QUEUE_ENABLE);
    if (status == ZEL_SUCCESS)
        status = _ZelDulmeSetupRxDefaultsOnQueue(handle, queue);
    if (status == ZEL_SUCCESS)
        status = LayRing(adapter, block, control->RingPhysicalAddress, control->DescriptorCount);
    // The tail goes last because it hands descriptors to the hardware. It points at the last one,
    // since head equal to tail would mean an empty ring: with 64 descriptors the tail is 63 and 63
    // are available.
    if (status == ZEL_SUCCESS)
        status = WriteInOrder(adapter, {{control->HeadRegister, 0}, {control->TailRegister, control->DescriptorCount - 1}});
    return status;
}

} // namespace

STATUS_CODE _ZelDulmeSetupReceiveStructuresPerQueue(ADAPTER_HANDLE handle, u32 queue)
{
    // The first MAC's first silicon keeps its descriptors complemented.
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    // A handle that does not open falls through to the general path, which answers the error. A
    // virtual function is excluded because its descriptors are laid elsewhere.
    if (adapter && CodeOf(adapter) == 0x30001 && adapter->RevisionId == 0 && !_ZelDulmeIsVirtAdapter(adapter))
        return _ZelDulmeZV58Rev0SetupReceiveStructuresPerQueue(handle, queue);
    return SetupReceiveQueue(handle, queue, false);
}

STATUS_CODE _ZelDulmeZV58Rev0SetupReceiveStructuresPerQueue(ADAPTER_HANDLE handle, u32 queue)
{
    return SetupReceiveQueue(handle, queue, true);
}

STATUS_CODE _ZelDulmeSetupTransmitStructures(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    STATUS_CODE status = ZEL_SUCCESS;
    // The status is part of the loop condition, so the first failing queue ends the loop and its
    // answer is returned.
    for (u32 q = 0; q < PrivateOf(adapter)->TxQueueCount && status == ZEL_SUCCESS; q++)
        status = _ZelDulmeSetupTransmitStructuresPerQueue(handle, q);
    return status;
}

STATUS_CODE _ZelDulmeSetupReceiveStructures(ADAPTER_HANDLE handle)
{
    return _ZelDulmeSetupReceiveStructuresPerQueue(handle, 0);
}

STATUS_CODE _ZelDulmeSetupTxRxResources(ADAPTER_HANDLE handle)
{
    const STATUS_CODE status = _ZelDulmeSetupTransmitStructures(handle);
    if (status != ZEL_SUCCESS)
        return status;
    return _ZelDulmeSetupReceiveStructures(handle);
}

// ---- Defaults ----

// Each register is changed as it reads; the first failed access is the
// answer and ends the defaults there, so that the start does not answer
// success over defaults it never wrote.
STATUS_CODE _ZelDulmeSetupRxDefaultsOnQueue(ADAPTER_HANDLE handle, u32 queue)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    RX_QUEUE_CONTROL *control = adapter ? RxQueue(adapter, queue) : nullptr;
    if (!control)
        return ZEL_SUCCESS;
    // This register is one for the whole adapter, not per queue. Setting up any receive queue sets
    // these bits for all of them.
    STATUS_CODE status = ModifyRegChecked(adapter, kFilterControl, 0, 0x702);
    if (status != ZEL_SUCCESS)
        return status;
    const u32 largest = ZelGetMaximumContiguousAllocationSize();
    u32 kilobytes = 16;
    // The register field counts whole KiB. A limit of 8192 bytes gives 8, while 5000 bytes is no
    // whole number and falls back to 2, which still fits in such a buffer.
    if (largest < DULME_MAX_BUFFER_SIZE)
        kilobytes = largest % 1024 == 0 ? largest / 1024 : 2;
    const u32 offset = SrrctlOf(queue);
    u32 srrctl = 0;
    status = ZelReadMacRegister32(adapter, offset, &srrctl);
    if (status != ZEL_SUCCESS)
        return status;
    // Bits 0-5, 8-13 and 25-26 are emptied first so that old values do not mix with the new ones.
    // A 16 KiB buffer with descriptor type 1 then adds 0x02000010, and bits 8-13 stay zero.
    srrctl &= ~(0x3Fu | (0x3Fu << 8) | (3u << 25));
    srrctl |= (kilobytes & 0x3F) | ((control->DescriptorType & 1u) << 25);
    status = ZelWriteMacRegister32(adapter, offset, srrctl);
    if (status != ZEL_SUCCESS)
        return status;
    ZelMaskedDebugPrint(kDulmeQueueRingsReset, "Wrote 0x%08x to the SRRCTL%d\n", srrctl, (int)queue);
    // The first MAC is finished here; the per-queue register at 0xF000 is changed on the other
    // MACs only.
    if (CodeOf(adapter) == 0x30001)
        return ZEL_SUCCESS;
    u32 vmolr = 0;
    status = ZelReadMacRegister32(adapter, 0xF000 + 4 * queue, &vmolr);
    if (status != ZEL_SUCCESS)
        return status;
    vmolr |= 0x19000000u;
    status = ZelWriteMacRegister32(adapter, 0xF000 + 4 * queue, vmolr);
    if (status == ZEL_SUCCESS)
        ZelMaskedDebugPrint(kDulmeQueueRingsReset, "Wrote 0x%08x to the VMOLR\n", vmolr);
    return status;
}

STATUS_CODE _ZelDulmeSetupTxDefaults(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    STATUS_CODE status = ModifyRegChecked(adapter, kDulmeQueueRingsMacControl, 0, 0x404);
    if (status != ZEL_SUCCESS)
        return status;
    const u32 largest = ZelGetMaximumContiguousAllocationSize();
    // Four bytes are added to the largest buffer size: a limit of 0x2000 gives 0x2004, and from
    // 0x4000 upward the value stays at 0x4004.
    const u32 frame = largest <= 0x3FFF ? largest + 4 : 0x4004;
    u32 mhadd = 0;
    status = ZelReadMacRegister32(adapter, kMhadd, &mhadd);
    if (status != ZEL_SUCCESS)
        return status;
    // The frame size fills the upper half and the lower half is written back as read. 0x4004
    // becomes 0x40040000 plus those lower bits.
    mhadd = (mhadd & 0xFFFFu) | (frame << 16);
    status = ZelWriteMacRegister32(adapter, kMhadd, mhadd);
    if (status != ZEL_SUCCESS)
        return status;
    ZelMaskedDebugPrint(kDulmeQueueRingsReset, "Wrote 0x%08x to MHADD reg\n", mhadd);
    // Runs last, once the new frame limit is in the register, and its status becomes the answer of
    // the defaults.
    return _ZelDulmeCalculateMaxPacketSize(handle);
}

STATUS_CODE _ZelDulmeSetupRxDefaults(ADAPTER_HANDLE handle)
{
    if (!OpenAdapter(handle))
        return ZEL_INVALID_ADAPTER_HANDLE;
    return _ZelDulmeSetupRxDefaultsOnQueue(handle, 0);
}

// ---- Packet-buffer layouts ----

namespace {

// Eight size registers from `first`: the layout's share of the FIFO in bits
// 10-19; only registers whose value changes are written.
STATUS_CODE Partition(ADAPTER_STRUCTURE *adapter, u32 first, u32 fifo, u32 layout, bool transmit)
{
    const char *direction = transmit ? "TX" : "RX";
    u32 buffers = 1;
    if (layout == 0) {
        ZelMaskedDebugPrint(kDulmeQueueRingsReset, "Setting %s FIFO size to %dK\n", direction, fifo / 1024);
    } else if (layout == 1) {
        buffers = 8;
        ZelMaskedDebugPrint(kDulmeQueueRingsReset, "Setting %s FIFO size to 8 buffers of %dK\n", direction, fifo / 8192);
    } else if (layout == 2) {
        buffers = 4;
        ZelMaskedDebugPrint(kDulmeQueueRingsReset, "Setting %s FIFO size to 4 buffers of %dK\n", direction, fifo / 4096);
    } else {
        // Refused before the loop, so an unknown layout leaves the present partition as it was.
        return ZEL_INVALID_PARAMETER;
    }
    // A size register that cannot be read is not written with its other
    // bits cleared; the failed access is the answer.
    for (u32 i = 0; i < 8; i++) {
        // The FIFO size is in bytes, and masking bits 10-19 rounds a share down to whole KiB. A
        // FIFO of 0x80000 bytes gives 0x10000 in eight registers for layout 1, or 0x20000 in the
        // first four and 0 in the rest for layout 2.
        const u32 size = i < buffers ? (fifo / buffers) & 0xFFC00u : 0;
        u32 before = 0;
        const STATUS_CODE read = ZelReadMacRegister32(adapter, first + 4 * i, &before);
        if (read != ZEL_SUCCESS)
            return read;
        const u32 after = (before & ~0xFFC00u) | size;
        if (after != before) {
            const STATUS_CODE written = ZelWriteMacRegister32(adapter, first + 4 * i, after);
            if (written != ZEL_SUCCESS)
                return written;
        }
    }
    return ZEL_SUCCESS;
}

} // namespace

STATUS_CODE _ZelDulmeSetNumberOfTxPB(ADAPTER_HANDLE handle, u32 layout)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    DULME_PRIVATE *block = PrivateOf(adapter);
    const STATUS_CODE status = Partition(adapter, 0xCC00, block->TxFifoSize, layout, true);
    // The layout is recorded only after the whole partition succeeded. After a failure the getter
    // still answers the former layout, although some size registers may already hold new values.
    if (status == ZEL_SUCCESS)
        block->TxPacketBufferLayout = layout;
    return status;
}

STATUS_CODE _ZelDulmeSetNumberOfRxPB(ADAPTER_HANDLE handle, u32 layout)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    DULME_PRIVATE *block = PrivateOf(adapter);
    // The receive sizes are eight registers from 0x3C00 to 0x3C1C, taken from the receive FIFO's
    // own size. The two directions can use different layouts.
    const STATUS_CODE status = Partition(adapter, 0x3C00, block->RxFifoSize, layout, false);
    if (status == ZEL_SUCCESS)
        block->RxPacketBufferLayout = layout;
    return status;
}

u32 _ZelDulmeGetNumberOfTxPB(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    return adapter ? PrivateOf(adapter)->TxPacketBufferLayout : 0;
}

u32 _ZelDulmeGetNumberOfRxPB(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    return adapter ? PrivateOf(adapter)->RxPacketBufferLayout : 0;
}

STATUS_CODE _ZelDulmeResetAllTransmitBuffers(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    _ZelResetAllTransmitBuffers(adapter);
    for (u32 q = 0; q < PrivateOf(adapter)->TxQueueCount; q++) {
        TX_QUEUE_CONTROL *control = TxQueue(adapter, q);
        // The pool was reset as a whole above, so the entries are overwritten and not released one
        // by one. A stale entry would later make HandBack() return a buffer that may already
        // belong to another descriptor. The rings and their registers are not touched.
        for (u32 i = 0; control->BufferIndexes && i < control->DescriptorCount; i++)
            control->BufferIndexes[i] = ZEL_NO_TRANSMIT_BUFFER;
    }
    return ZEL_SUCCESS;
}
