// Transmit and receive rings of the gigabit module: the rings, the transmit
// head write-back areas and the receive buffers in device DMA memory, their
// bookkeeping in the queue records, the ring registers per MAC kind and the
// receive and transmit defaults the rings need.
#include <string.h>

#include <initializer_list>

#include "first_failure.h"
#include "kzq6x_queue.h"
#include "kzq6x_vf.h"
#include "public_call.h"
#include "zel_debug.h"
#include "zel_os.h"

using namespace zel::module0;
using zel::FirstFailure;

namespace {

constexpr u32 kMemory = ZEL_DEBUG_MEMORY;
constexpr u32 kKzq6xQueueRingsRctl = 0x0100;
constexpr u32 kTctl = 0x0400;
constexpr u32 kTipg = 0x0410;
constexpr u32 kRfctl = 0x5008;
constexpr u32 kRingAlignment = 4096;
constexpr u32 kBufferAlignment = 256;

void *AllocateDma(ADAPTER_HANDLE handle, u32 bytes, u32 alignment, u64 *physical, u32 line)
{
    return _ZelAllocateDeviceDmaMemory(handle, bytes, alignment, physical, kTxRxSource, line);
}
void FreeDma(ADAPTER_HANDLE handle, void *address, u32 line)
{
    _ZelFreeDeviceDmaMemory(handle, address, kTxRxSource, line);
}

u32 RoundUpTo8(u32 count)
{
    return count > 0xFFFFFFF8u ? 0 : (count + 7) & ~7u;
}

// The bytes of a ring of count descriptors; 0 when they do not fit a block.
u32 RingBytes(u32 count)
{
    u32 bytes = 0;
    return ZelArrayBytes(count, KZQ6X_DESCRIPTOR_BYTES, &bytes) ? bytes : 0;
}

u32 BufferSize()
{
    const u32 largest = ZelGetMaximumContiguousAllocationSize();
    return largest < KZQ6X_MAX_BUFFER_SIZE ? largest : KZQ6X_MAX_BUFFER_SIZE;
}

void WriteHigh(u64 value, u32 *high, u32 *low)
{
    *high = (u32)(value >> 32);
    *low = (u32)value;
}

// A register that cannot be read is left as it is rather than written with
// its other bits cleared.
void Modify(ADAPTER_STRUCTURE *adapter, u32 offset, u32 clear, u32 set)
{
    (void)ModifyRegister(adapter, offset, clear, set);
}

// The value of a register a default is built on; false when it cannot be
// read, and the default is then not written over its other bits.
bool ReadForDefault(ADAPTER_STRUCTURE *adapter, u32 offset, u32 *value)
{
    return ZelReadMacRegister32(adapter, offset, value) == ZEL_SUCCESS;
}

// Base and length of a receive ring; ring keeps the first failure among the
// writes, as a ring whose base, length, head or tail the device did not take
// is not laid.
void LayReceiveRing(ADAPTER_STRUCTURE *adapter, FirstFailure &ring, RX_QUEUE_CONTROL *control, u32 queue)
{
    const u32 block = RxBlock(queue);
    ring.Add(WriteRegister(adapter, block + 0x00, (u32)control->RingPhysicalAddress));
    ring.Add(WriteRegister(adapter, block + 0x04, (u32)(control->RingPhysicalAddress >> 32)));
    ring.Add(WriteRegister(adapter, block + 0x08, control->DescriptorCount * KZQ6X_DESCRIPTOR_BYTES));
}

} // namespace

// ---- Allocation ----

STATUS_CODE _ZelKzq6xAllocateTransmitResourcesPerQueue(ADAPTER_HANDLE handle, u32 count, u64,
                                                       TX_QUEUE_CONTROL *control)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter || !control)
        return ZEL_INVALID_PARAMETER;
    STATUS_CODE result = ZEL_SUCCESS;
    if (!control->Ring) {
        if (count == 0 || count == KZQ6X_DEFAULT_DESCRIPTORS)
            count = 64;
        ZelMaskedDebugPrint(kMemory, "ZelKzq6xAllocateTransmitResources: AllocationAmount is %d", (int)count);
        control->DescriptorCount = RoundUpTo8(count);
        if (control->DescriptorCount == 0) {
            ZelMaskedDebugPrint(kMemory, "TX descriptor count is zero - skipping allocation.\n");
            result = ZEL_RESOURCE_ALLOCATION_FAILED;
        } else {
            const u32 ring_bytes = RingBytes(control->DescriptorCount);
            control->Ring = ring_bytes ? AllocateDma(handle, ring_bytes, kRingAlignment,
                                                     &control->RingPhysicalAddress, __LINE__)
                                       : nullptr;
            if (!control->Ring) {
                result = ZEL_RESOURCE_ALLOCATION_FAILED;
            } else {
                u32 high, low;
                WriteHigh(control->RingPhysicalAddress, &high, &low);
                ZelMaskedDebugPrint(kMemory, "TX descriptor ring at physical addr: 0x%08X'%08X\n", high, low);
                control->BufferIndexes =
                    static_cast<u32 *>(ZelAllocateArray(control->DescriptorCount, sizeof(u32)));
                if (!control->BufferIndexes)
                    result = ZEL_RESOURCE_ALLOCATION_FAILED;
                else
                    memset(control->BufferIndexes, 0xFF, control->DescriptorCount * sizeof(u32));
            }
        }
    }
    if (result == ZEL_SUCCESS && CodeOf(adapter) >= 61 && !control->HeadWriteBack) {
        control->HeadWriteBack = AllocateDma(handle, 4, 16, &control->HeadWriteBackPhysicalAddress, __LINE__);
        if (!control->HeadWriteBack) {
            result = ZEL_RESOURCE_ALLOCATION_FAILED;
        } else {
            u32 high, low;
            WriteHigh(control->HeadWriteBackPhysicalAddress, &high, &low);
            ZelMaskedDebugPrint(kMemory, "TX head writeback at physical addr: 0x%08X'%08X\n", high, low);
        }
    }
    if (result != ZEL_SUCCESS) {
        // A queue left freed has no descriptors: the count refused stays out
        // of what the allocation amount reports and the loops size by.
        _ZelKzq6xFreeTransmitResourcesPerQueue(handle, control);
        control->DescriptorCount = 0;
    }
    return result;
}

STATUS_CODE _ZelKzq6xAllocateTransmitResources(ADAPTER_HANDLE handle, u32 count, u64 reserved)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    const bool by_default = count == 0 || count == KZQ6X_DEFAULT_DESCRIPTORS;
    STATUS_CODE status = ZEL_SUCCESS;
    if (!adapter->TxBufferPool.Entries || adapter->TxBufferPool.Count == 0) {
        status = _ZelAllocateTransmitBuffers(adapter, by_default ? 64 : count, BufferSize(), 0);
        if (status != ZEL_SUCCESS && status != ZEL_ALLOCATED_LESS_THAN_REQUESTED)
            return status;
    }
    KZQ6X_PRIVATE *block = PrivateOf(adapter);
    if (!block->TxQueues || block->TxQueueCount == 0)
        return status;
    // A queue whose ring gets no memory ends the allocation with that failure:
    // the queues after it cannot make up for it (its ring is freed, the
    // rings before it stay for the release).
    for (u32 q = 0; q < block->TxQueueCount; q++) {
        status = _ZelKzq6xAllocateTransmitResourcesPerQueue(handle, by_default ? (q == 0 ? 32 : 8) : count, reserved,
                                                            &block->TxQueues[q]);
        if (status != ZEL_SUCCESS)
            return status;
    }
    return status;
}

STATUS_CODE _ZelKzq6xAllocateReceiveResourcesPerQueue(ADAPTER_HANDLE handle, u32 count, u64, u32 queue)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    KZQ6X_PRIVATE *block = PrivateOf(adapter);
    if (!block->RxQueues || queue >= block->RxQueueCount)
        return ZEL_RESOURCE_UNAVAILABLE;
    RX_QUEUE_CONTROL *control = &block->RxQueues[queue];
    if (count == 0 || count == KZQ6X_DEFAULT_DESCRIPTORS)
        count = queue == 0 ? 64 : 16;
    auto fail = [&](const char *message) {
        ZelMaskedDebugPrint(kMemory, "%s", message);
        _ZelKzq6xFreeReceiveResourcesPerQueue(handle, queue);
        control->DescriptorCount = 0;
        return ZEL_RESOURCE_ALLOCATION_FAILED;
    };
    if (!control->Ring) {
        control->DescriptorCount = RoundUpTo8(count);
        if (control->DescriptorCount == 0)
            return fail("RX descriptor count is zero - skipping allocation.\n");
        const u32 ring_bytes = RingBytes(control->DescriptorCount);
        control->Ring =
            ring_bytes ? AllocateDma(handle, ring_bytes, kRingAlignment, &control->RingPhysicalAddress, __LINE__) : nullptr;
        if (!control->Ring)
            return fail("RX descriptor count is zero - skipping allocation.\n");
        u32 high, low;
        WriteHigh(control->RingPhysicalAddress, &high, &low);
        ZelMaskedDebugPrint(kMemory, "RX descriptor ring at physical addr: 0x%08X'%08X\n", high, low);
        control->CompletedCopies = ZelAllocateArray(control->DescriptorCount, KZQ6X_DESCRIPTOR_BYTES);
        if (!control->CompletedCopies)
            return fail("RX descriptor count is zero - skipping allocation.\n");
    }
    if (control->Buffers)
        return ZEL_SUCCESS;
    control->Buffers = static_cast<void **>(ZelAllocateArray(control->DescriptorCount, sizeof(void *)));
    control->BufferPhysicalAddresses =
        static_cast<u64 *>(ZelAllocateArray(control->DescriptorCount, sizeof(u64)));
    control->BufferCount = control->DescriptorCount;
    if (!control->Buffers || !control->BufferPhysicalAddresses || control->BufferCount == 0)
        return fail("RX buffers count is zero - skipping allocation.\n");
    const u32 size = BufferSize();
    for (u32 j = 0; j < control->BufferCount; j++) {
        control->Buffers[j] = AllocateDma(handle, size, kBufferAlignment, &control->BufferPhysicalAddresses[j], __LINE__);
        if (!control->Buffers[j])
            return fail("_ZelKzq6xAllocateReceiveResources: Rx Buffer Alloc Failed\n");
        ZelKMemset(control->Buffers[j], 0, size);
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzq6xAllocateReceiveResources(ADAPTER_HANDLE handle, u32 count, u64 reserved)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    KZQ6X_PRIVATE *block = PrivateOf(adapter);
    if (!block->RxQueues || block->RxQueueCount == 0)
        return ZEL_SUCCESS;
    return _ZelKzq6xAllocateReceiveResourcesPerQueue(handle, count, reserved, 0);
}

// ---- Freeing ----

namespace {

constexpr u32 kRingFreeUnitEnable = 0x2u;

// A unit's rings and buffers go only once the unit is stopped: its ring
// registers still point at them, and a running unit would go on fetching
// descriptors from them and writing frames into them. A control register
// that cannot be read does not show the unit stopped, and its failure is
// the answer (nothing is freed). A virtual function has no unit control of
// its own; its queues stop with the function.
STATUS_CODE StopUnitBeforeFree(ADAPTER_STRUCTURE *adapter, u32 control, bool anything)
{
    if (!anything || _ZelKzq6xIsVirtualFunction(adapter->DeviceId))
        return ZEL_SUCCESS;
    u32 value = 0;
    if (const STATUS_CODE read = ZelReadMacRegister32(adapter, control, &value); read != ZEL_SUCCESS)
        return read;
    return (value & kRingFreeUnitEnable) ? WriteRegister(adapter, control, value & ~kRingFreeUnitEnable) : ZEL_SUCCESS;
}

} // namespace

STATUS_CODE _ZelKzq6xFreeTransmitResourcesPerQueue(ADAPTER_HANDLE handle, TX_QUEUE_CONTROL *control)
{
    if (!control)
        return ZEL_SUCCESS;
    if (control->Ring) {
        ZelMaskedDebugPrint(kMemory, "Freeing TX descriptors.\n");
        FreeDma(handle, control->Ring, __LINE__);
        control->Ring = nullptr;
        control->RingPhysicalAddress = 0;
    }
    if (control->HeadWriteBack) {
        ZelMaskedDebugPrint(kMemory, "Freeing TX Head write-back memory.\n");
        FreeDma(handle, control->HeadWriteBack, __LINE__);
        control->HeadWriteBack = nullptr;
        control->HeadWriteBackPhysicalAddress = 0;
    }
    ZelFreeMemory(control->BufferIndexes);
    control->BufferIndexes = nullptr;
    return ZEL_SUCCESS;
}

namespace {

// `drop`: the rings go whatever the unit answers (the adapter's release).
STATUS_CODE FreeTransmit(ADAPTER_HANDLE handle, bool drop)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    KZQ6X_PRIVATE *block = PrivateOf(adapter);
    bool rings = false;
    for (u32 q = 0; block->TxQueues && q < block->TxQueueCount; q++)
        rings = rings || block->TxQueues[q].Ring;
    if (const STATUS_CODE stopped = StopUnitBeforeFree(adapter, kTctl, rings);
        stopped != ZEL_SUCCESS && !drop)
        return stopped;
    for (u32 q = 0; block->TxQueues && q < block->TxQueueCount; q++)
        _ZelKzq6xFreeTransmitResourcesPerQueue(handle, &block->TxQueues[q]);
    return _ZelFreeTransmitBuffers(adapter);
}

} // namespace

STATUS_CODE _ZelKzq6xFreeTransmitResources(ADAPTER_HANDLE handle) { return FreeTransmit(handle, false); }

void _ZelKzq6xDropTransmitResources(ADAPTER_HANDLE handle) { FreeTransmit(handle, true); }

STATUS_CODE _ZelKzq6xFreeReceiveResourcesPerQueue(ADAPTER_HANDLE handle, u32 queue)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    KZQ6X_PRIVATE *block = PrivateOf(adapter);
    if (!block->RxQueues || queue >= block->RxQueueCount)
        return ZEL_RESOURCE_UNAVAILABLE;
    RX_QUEUE_CONTROL *control = &block->RxQueues[queue];
    if (control->Ring) {
        ZelMaskedDebugPrint(kMemory, "Freeing RX descriptors.\n");
        FreeDma(handle, control->Ring, __LINE__);
        control->Ring = nullptr;
        control->RingPhysicalAddress = 0;
    }
    if (control->Buffers) {
        ZelMaskedDebugPrint(kMemory, "Freeing RX buffers.\n");
        for (u32 j = 0; j < control->BufferCount; j++) {
            if (control->Buffers[j])
                FreeDma(handle, control->Buffers[j], __LINE__);
            control->Buffers[j] = nullptr;
            if (control->BufferPhysicalAddresses)
                control->BufferPhysicalAddresses[j] = 0;
        }
        ZelFreeMemory(control->Buffers);
        control->Buffers = nullptr;
    }
    ZelFreeMemory(control->BufferPhysicalAddresses);
    control->BufferPhysicalAddresses = nullptr;
    ZelFreeMemory(control->CompletedCopies);
    control->CompletedCopies = nullptr;
    control->BufferCount = 0;
    return ZEL_SUCCESS;
}

namespace {

// `drop`: the rings go whatever the unit answers (the adapter's release).
STATUS_CODE FreeReceive(ADAPTER_HANDLE handle, bool drop)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    KZQ6X_PRIVATE *block = PrivateOf(adapter);
    if (!block->RxQueues || block->RxQueueCount == 0)
        return ZEL_INVALID_ADAPTER_HANDLE;
    bool rings = false;
    for (u32 q = 0; q < block->RxQueueCount; q++)
        rings = rings || block->RxQueues[q].Ring || block->RxQueues[q].Buffers;
    if (const STATUS_CODE stopped = StopUnitBeforeFree(adapter, kKzq6xQueueRingsRctl, rings);
        stopped != ZEL_SUCCESS && !drop)
        return stopped;
    STATUS_CODE status = ZEL_SUCCESS;
    for (u32 q = 0; q < block->RxQueueCount; q++)
        status = _ZelKzq6xFreeReceiveResourcesPerQueue(handle, q);
    return status;
}

} // namespace

STATUS_CODE _ZelKzq6xFreeReceiveResources(ADAPTER_HANDLE handle) { return FreeReceive(handle, false); }

void _ZelKzq6xDropReceiveResources(ADAPTER_HANDLE handle) { FreeReceive(handle, true); }

// ---- Set-up ----

STATUS_CODE _ZelKzq6xSetupTransmitStructuresPerQueue(ADAPTER_HANDLE handle, TX_QUEUE_CONTROL *control, u32 queue)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter || !control || !control->Ring)
        return ZEL_SUCCESS;
    ZelKMemset(control->Ring, 0, (u64)control->DescriptorCount * KZQ6X_DESCRIPTOR_BYTES);
    control->NextToUse = 0;
    control->FreeCount = control->DescriptorCount;
    for (u32 i = 0; control->BufferIndexes && i < control->DescriptorCount; i++)
        control->BufferIndexes[i] = ZEL_NO_TRANSMIT_BUFFER;
    control->Spare = 0;
    const u32 code = CodeOf(adapter);
    const u32 block = TxBlock(queue);
    FirstFailure ring;
    ring.Add(WriteRegister(adapter, block + 0x00, (u32)control->RingPhysicalAddress));
    ring.Add(WriteRegister(adapter, block + 0x04, (u32)(control->RingPhysicalAddress >> 32)));
    ring.Add(WriteRegister(adapter, block + 0x08, control->DescriptorCount * KZQ6X_DESCRIPTOR_BYTES));
    control->HeadRegister = code == 1 ? 0x430 : block + 0x10;
    control->TailRegister = code == 1 ? 0x438 : block + 0x18;
    ring.Add(WriteRegister(adapter, control->HeadRegister, 0));
    ring.Add(WriteRegister(adapter, control->TailRegister, 0));
    if (code >= 61 && ZelGetCurrentResourceMethod(handle, 1) == ZEL_RESOURCE_METHOD_HEAD_WRITE_BACK &&
        control->HeadWriteBack) {
        ZelMaskedDebugPrint(ZEL_DEBUG_TX_SETUP, "Turning on head write-back feature.\n");
        const u32 low = (u32)control->HeadWriteBackPhysicalAddress | 1u;
        const u32 high = (u32)(control->HeadWriteBackPhysicalAddress >> 32);
        WriteRegister(adapter, block + 0x38, low);
        WriteRegister(adapter, block + 0x3C, high);
        ZelMaskedDebugPrint(ZEL_DEBUG_TX_SETUP, "Wrote 0x%X to TDWBAL\n", low);
        ZelMaskedDebugPrint(ZEL_DEBUG_TX_SETUP, "Wrote 0x%X to TDWBAH\n", high);
        ZelKMemset(control->HeadWriteBack, 0, 4);
    }
    return ring.status();
}

STATUS_CODE _ZelKzq6xSetupReceiveStructuresPerQueue(ADAPTER_HANDLE handle, RX_QUEUE_CONTROL *control, u32 queue)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter || !control || !control->Ring)
        return ZEL_SUCCESS;
    constexpr u32 kSetup = ZEL_DEBUG_RESET;
    ZelMaskedDebugPrint(kSetup, "_ZelKzq6xSetupReceiveStructuresPerQueue: Queue Number is %d\n", (int)queue);
    ZelMaskedDebugPrint(kSetup, "_ZelKzq6xSetupReceiveStructuresPerQueue: RxControl is %p\n", (void *)control);
    ZelMaskedDebugPrint(kSetup, "_ZelKzq6xSetupReceiveStructuresPerQueue: Desc Type is %d\n",
                        (int)control->DescriptorType);
    const u32 code = CodeOf(adapter);
    const u32 block = RxBlock(queue);
    control->TailRegister = block + 0x18;
    control->HeadRegister = block + 0x10;
    control->ReadyCount = 0;
    u8 *ring = static_cast<u8 *>(control->Ring);
    for (u32 j = 0; j < control->DescriptorCount; j++) {
        ZEL_DESCRIPTOR image = {};
        const u64 bus = control->BufferPhysicalAddresses ? control->BufferPhysicalAddresses[j] : 0;
        image.Dword[0] = (u32)bus;
        image.Dword[1] = (u32)(bus >> 32);
        if (code >= 61 && control->DescriptorType == 1) {
            image.Dword[2] = image.Dword[0];
            image.Dword[3] = image.Dword[1];
        }
        ZelMaskedDebugPrint(ZEL_DEBUG_TXRX_LOOP, "Setup: setting desc %d buffer address to 0x%08x'%08x\n", (int)j,
                            image.Dword[1], image.Dword[0]);
        _ZelReturnGenericDescriptor(ring + (u64)j * KZQ6X_DESCRIPTOR_BYTES, &image, 0, 0);
        if (control->CompletedCopies)
            memset(static_cast<u8 *>(control->CompletedCopies) + (u64)j * KZQ6X_DESCRIPTOR_BYTES, 0,
                   KZQ6X_DESCRIPTOR_BYTES);
    }
    if (code >= 64)
        return _ZelKZV20SetupReceiveRegistersPerQueue(handle, control, queue);
    if (code >= 61)
        return _ZelKZV15SetupReceiveRegistersPerQueue(handle, control, queue);
    if (code >= 20)
        return _ZelKZV11SetupReceiveRegistersPerQueue(handle, control, queue);
    return _ZelKzq6xSetupReceiveRegistersPerQueue(handle, control, queue);
}

STATUS_CODE _ZelKzq6xSetupReceiveRegistersPerQueue(ADAPTER_HANDLE handle, RX_QUEUE_CONTROL *control, u32 queue)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter || !control)
        return ZEL_INVALID_ADAPTER_HANDLE;
    FirstFailure ring;
    LayReceiveRing(adapter, ring, control, queue);
    ring.Add(WriteRegister(adapter, control->HeadRegister, 0));
    if (!adapter->VirtualFunction.IsVirtualFunction)
        ring.Add(WriteRegister(adapter, control->TailRegister, control->DescriptorCount - 1));
    control->NextToCheck = 0;
    if (CodeOf(adapter) == 1) {
        for (u32 offset : {0x2900u, 0x2904u, 0x2908u, 0x2910u, 0x2918u})
            WriteRegister(adapter, offset, 0);
    }
    return ring.status();
}

STATUS_CODE _ZelKZV11SetupReceiveRegistersPerQueue(ADAPTER_HANDLE handle, RX_QUEUE_CONTROL *control, u32 queue)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter || !control)
        return ZEL_INVALID_ADAPTER_HANDLE;
    FirstFailure ring;
    Modify(adapter, kRfctl, 0x8000u, ZelGetRxDescriptorType(handle) == 1 ? 0x8000u : 0);
    Modify(adapter, kKzq6xQueueRingsRctl, 0xC00u, 0);
    _ZelKzq6xSetupRxDefaultsOnQueue(handle, queue);
    LayReceiveRing(adapter, ring, control, queue);
    ring.Add(WriteRegister(adapter, control->HeadRegister, 0));
    if (!adapter->VirtualFunction.IsVirtualFunction)
        ring.Add(WriteRegister(adapter, control->TailRegister, control->DescriptorCount - 1));
    control->NextToCheck = 0;
    return ring.status();
}

STATUS_CODE _ZelKZV15SetupReceiveRegistersPerQueue(ADAPTER_HANDLE handle, RX_QUEUE_CONTROL *control, u32 queue)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter || !control)
        return ZEL_INVALID_ADAPTER_HANDLE;
    FirstFailure ring;
    const bool vf = adapter->VirtualFunction.IsVirtualFunction != 0;
    if (!vf && !(ReadRegister(adapter, kKzq6xQueueRingsRctl) & 0x2u))
        Modify(adapter, kKzq6xQueueRingsRctl, 0, 0x2u);
    if (!ZelIsQueueEnabled(handle, queue, 0) && !vf)
        Modify(adapter, RxBlock(queue) + 0x28, 0, 1u << 25);
    _ZelKzq6xSetupRxDefaultsOnQueue(handle, queue);
    LayReceiveRing(adapter, ring, control, queue);
    ring.Add(WriteRegister(adapter, control->HeadRegister, 0));
    if (!vf)
        ring.Add(WriteRegister(adapter, control->TailRegister, control->DescriptorCount - 1));
    control->NextToCheck = 0;
    return ring.status();
}

STATUS_CODE _ZelKZV20SetupReceiveRegistersPerQueue(ADAPTER_HANDLE handle, RX_QUEUE_CONTROL *control, u32 queue)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter || !control)
        return ZEL_INVALID_ADAPTER_HANDLE;
    FirstFailure ring;
    LayReceiveRing(adapter, ring, control, queue);
    if (!ZelIsQueueEnabled(handle, queue, 0))
        Modify(adapter, RxBlock(queue) + 0x28, 0, 1u << 25);
    _ZelKzq6xSetupRxDefaultsOnQueue(handle, queue);
    if (!(ReadRegister(adapter, kKzq6xQueueRingsRctl) & 0x2u))
        Modify(adapter, kKzq6xQueueRingsRctl, 0, 0x2u);
    ring.Add(WriteRegister(adapter, control->HeadRegister, 0));
    ring.Add(WriteRegister(adapter, control->TailRegister, control->DescriptorCount - 1));
    control->NextToCheck = 0;
    return ring.status();
}

void _ZelKzq6xSetupTransmitStructures(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return;
    KZQ6X_PRIVATE *block = PrivateOf(adapter);
    for (u32 q = 0; block->TxQueues && q < block->TxQueueCount; q++)
        _ZelKzq6xSetupTransmitStructuresPerQueue(handle, &block->TxQueues[q], q);
}

void _ZelKzq6xSetupReceiveStructures(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return;
    KZQ6X_PRIVATE *block = PrivateOf(adapter);
    for (u32 q = 0; block->RxQueues && q < block->RxQueueCount; q++)
        _ZelKzq6xSetupReceiveStructuresPerQueue(handle, &block->RxQueues[q], q);
}

// Every ring is laid, receive first; the first ring the device did not take
// is the answer, so the start does not go on as if it had its rings.
STATUS_CODE _ZelKzq6xSetupTxRxResources(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_SUCCESS;
    KZQ6X_PRIVATE *block = PrivateOf(adapter);
    FirstFailure rings;
    for (u32 q = 0; block->RxQueues && q < block->RxQueueCount; q++)
        rings.Add(_ZelKzq6xSetupReceiveStructuresPerQueue(handle, &block->RxQueues[q], q));
    for (u32 q = 0; block->TxQueues && q < block->TxQueueCount; q++)
        rings.Add(_ZelKzq6xSetupTransmitStructuresPerQueue(handle, &block->TxQueues[q], q));
    return rings.status();
}

// ---- Defaults ----

void _ZelKzq6xSetupRxDefaultsOnQueue(ADAPTER_HANDLE handle, u32 queue)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return;
    // A virtual function's receive defaults are the VF variant's.
    if (adapter->VirtualFunction.IsVirtualFunction) {
        _ZelKzq6xVirtSetupRxDefaultsOnQueue(adapter, queue);
        return;
    }
    const u32 code = CodeOf(adapter);
    const u32 size = BufferSize();
    u32 rctl = 0;
    const bool rctl_read = ReadForDefault(adapter, kKzq6xQueueRingsRctl, &rctl);
    rctl |= (1u << 26) | (1u << 5);
    if (size < 4096 || code <= 60) {
        rctl &= ~((1u << 25) | (3u << 16));
        switch (size) {
        case 512: rctl |= 2u << 16; break;
        case 1024: rctl |= 1u << 16; break;
        case 2048: break;
        case 4096: rctl |= (1u << 25) | (3u << 16); break;
        case 8192: rctl |= (1u << 25) | (2u << 16); break;
        case 16384: rctl |= (1u << 25) | (1u << 16); break;
        default: rctl |= 3u << 16; break;
        }
    }
    if (rctl_read)
        WriteRegister(adapter, kKzq6xQueueRingsRctl, rctl);
    u32 value = 0;
    if (code > 61 && ReadForDefault(adapter, 0x5AD0 + 4 * queue, &value)) {
        value |= 0x59010000u;
        WriteRegister(adapter, 0x5AD0 + 4 * queue, value);
        ZelMaskedDebugPrint(ZEL_DEBUG_RESET, "Wrote 0x%08x to the VMOLR\n", value);
    }
    KZQ6X_PRIVATE *block = PrivateOf(adapter);
    const u32 type = block->RxQueues && queue < block->RxQueueCount ? block->RxQueues[queue].DescriptorType : 0;
    if (code >= 20 && code <= 60) {
        if (ReadForDefault(adapter, kKzq6xQueueRingsRctl, &rctl)) {
            rctl &= ~0xC00u;
            WriteRegister(adapter, kKzq6xQueueRingsRctl, rctl);
            ZelMaskedDebugPrint(ZEL_DEBUG_RESET, "Wrote 0x%08x to the RCTL\n", rctl);
        }
        Modify(adapter, kRfctl, 0x8000u, ZelGetRxDescriptorType(handle) == 1 ? 0x8000u : 0);
    }
    const u32 offset = RxBlock(queue) + 0x0C;
    u32 srrctl = 0;
    if (code >= 61 && ReadForDefault(adapter, offset, &srrctl)) {
        if (size > 2048)
            srrctl |= (size / 1024) & 0x7F;
        srrctl &= ~((0x3Fu << 8) | (3u << 25));
        srrctl |= ((type & 3u) << 25) | (1u << 31);
        WriteRegister(adapter, offset, srrctl);
        ZelMaskedDebugPrint(ZEL_DEBUG_DIAG | ZEL_DEBUG_RESET, "Wrote 0x%08x to the SRRCTL%d\n", srrctl, (int)queue);
    }
}

void _ZelKzq6xSetupRxDefaults(ADAPTER_HANDLE handle)
{
    _ZelKzq6xSetupRxDefaultsOnQueue(handle, 0);
}

STATUS_CODE _ZelKzq6xSetupTxDefaults(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    const u32 code = CodeOf(adapter);
    const u32 media = ZelGetMediaType(handle);
    u32 tctl = 0;
    const bool tctl_read = ReadForDefault(adapter, kTctl, &tctl);
    if (code == 50 || code == 51)
        tctl |= 1u << 28;
    tctl |= 0x3F0F8u;
    if (code == 70)
        tctl &= ~(3u << 18);
    if (tctl_read)
        WriteRegister(adapter, kTctl, tctl);
    WriteRegister(adapter, kTipg, code == 1 ? 0x00A0080Au : media == 0 ? 0x00602008u : 0x00602009u);
    return ZEL_SUCCESS;
}
