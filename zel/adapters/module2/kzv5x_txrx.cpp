// The first 10-gigabit rings: one transmit and one receive ring of 16-byte
// descriptors in DMA memory with a DMA buffer per descriptor; allocation,
// set-up and freeing, single-packet transmit (with or without a caller's
// descriptor, optionally confirmed), packet batches, receive and the free
// and ready counts, each also in a queue-less form. Rings and buffers are reached only through the core's
// copy routines.
#include <string.h>

#include <initializer_list>
#include <utility>

#include "kzv5x.h"
#include "zel_debug.h"
#include "zel_generic.h"
#include "zel_os.h"
#include "zel_txrx_calls.h"

using namespace zel::kzv5x;

namespace {

constexpr u32 kDmaDebug = 0x200000u;
constexpr u32 kTraffic = 0x20u;
constexpr u32 kDescriptorBytes = 16;
constexpr u32 kRingAlignment = 4096;
constexpr u32 kDataCommand = 0x09100000u;   // data descriptor, end of packet
constexpr u32 kNoEndCommand = 0x08100000u;  // data descriptor, more to come
constexpr u32 kTypeBits = 0x00F00000u;
constexpr u32 kLengthBits = 0x000FFFFFu;
constexpr u8 kDone = 0x1, kEndOfPacket = 0x2;

u32 BufferSize()
{
    const u32 largest = ZelGetMaximumContiguousAllocationSize();
    return largest < KZV5X_BUFFER_LIMIT ? largest : KZV5X_BUFFER_LIMIT;
}

u8 *Slot(void *ring, u32 index)
{
    return static_cast<u8 *>(ring) + (size_t)index * kDescriptorBytes;
}

void WriteDescriptor(void *ring, u32 index, u64 address, u32 command)
{
    ZEL_DESCRIPTOR image = {};
    ZelSetDescriptorQword(&image, 0, address);
    image.Dword[2] = command;
    _ZelReturnGenericDescriptor(Slot(ring, index), &image, 0, 0);
}

u8 StatusOf(const ZEL_DESCRIPTOR *descriptor)
{
    return (u8)descriptor->Dword[3];
}

// The transmit head and tail as the device holds them: a read the OS layer
// could not make is the answer, not a ring position of 0.
STATUS_CODE ReadTransmitIndex(ADAPTER_HANDLE handle, u32 reg, u32 *value)
{
    *value = 0;
    return ZelReadMacRegister32(handle, reg, value);
}

STATUS_CODE FreeTransmitDescriptors(ADAPTER_HANDLE handle, const dulm_hw *hw, u32 *free)
{
    u32 tail = 0, head = 0;
    STATUS_CODE status = ReadTransmitIndex(handle, DULM_TDT, &tail);
    if (status == ZEL_SUCCESS)
        status = ReadTransmitIndex(handle, DULM_TDH, &head);
    *free = status != ZEL_SUCCESS ? 0 : head > tail ? head - tail : head + hw->tx.DescriptorCount - tail;
    return status;
}

// Allocates the ring (kept when it exists) and the buffers of one direction.
// A buffer that cannot be had sets `free_all`: the caller then frees every
// resource of the direction.
template <typename Control>
STATUS_CODE AllocateRing(ADAPTER_HANDLE handle, Control &control, u32 count, bool receive, bool *free_all)
{
    if (count == 0 || count == 0xFFFFFFFFu)
        count = KZV5X_DEFAULT_DESCRIPTORS;
    if (!receive)
        ZelMaskedDebugPrint(kDmaDebug, "Allocating %d TX resources\n", count);
    if (!control.Ring) {
        control.DescriptorCount = (count + 7) / 8 * 8;
        if (receive)
            ZelMaskedDebugPrint(kDmaDebug, "Allocating rx descriptor ring\n");
        else
            ZelMaskedDebugPrint(kDmaDebug, "Adjusted TxDescCount %d\n", control.DescriptorCount);
        u32 ring_bytes = 0;
        control.Ring = ZelArrayBytes(control.DescriptorCount, kDescriptorBytes, &ring_bytes)
                           ? ZelAllocateDeviceDmaMemory(handle, ring_bytes, kRingAlignment, &control.RingPhysical)
                           : nullptr;
        if (!control.Ring) {
            // No ring, no descriptors: the refused count stays out of what
            // the allocation amount reports and the packet loops size by.
            control.DescriptorCount = 0;
            return ZEL_RESOURCE_ALLOCATION_FAILED;
        }
    }
    if (control.BufferPhysical && control.Buffers)
        return ZEL_SUCCESS;
    const u32 n = control.DescriptorCount;
    control.BufferPhysical = static_cast<u64 *>(ZelAllocateArray(n, sizeof(u64)));
    control.Buffers = static_cast<void **>(ZelAllocateArray(n, sizeof(void *)));
    control.BufferCount = n;
    if (!control.BufferPhysical || !control.Buffers) {
        // The ring stays; the array that was had goes back, so a later call
        // starts both again.
        _ZelFreeMemory(control.BufferPhysical, __FILE__, __LINE__);
        _ZelFreeMemory(control.Buffers, __FILE__, __LINE__);
        control.BufferPhysical = nullptr;
        control.Buffers = nullptr;
        ZelMaskedDebugPrint(kDmaDebug, receive ? "Allocating %d receive resources\n" : "Allocating TX Buffers\n", n);
        return ZEL_RESOURCE_ALLOCATION_FAILED;
    }
    if (receive) {
        memset(control.BufferPhysical, 0, n * sizeof(u64));
        memset(control.Buffers, 0, n * sizeof(void *));
    }
    ZelMaskedDebugPrint(kDmaDebug, receive ? "Allocating %d receive resources\n" : "Allocating TX Buffers\n", n);
    const u32 size = BufferSize();
    for (u32 i = 0; i < n; i++) {
        control.Buffers[i] = ZelAllocateDeviceDmaMemory(handle, size, 0, &control.BufferPhysical[i]);
        if (!control.Buffers[i]) {
            *free_all = true;
            return ZEL_RESOURCE_ALLOCATION_FAILED;
        }
        ZelKMemset(control.Buffers[i], 0, size);
    }
    return ZEL_SUCCESS;
}

template <typename Control> void FreeRing(ADAPTER_HANDLE handle, Control &control, const char *message, bool first)
{
    if (first)
        ZelMaskedDebugPrint(kDmaDebug, "%s", message);
    if (control.Ring)
        ZelFreeDeviceDmaMemory(handle, control.Ring);
    control.Ring = nullptr;
    control.RingPhysical = 0;
    if (!first)
        ZelMaskedDebugPrint(kDmaDebug, "%s", message);
    if (control.Buffers && control.Buffers[0] && control.BufferCount) {
        for (u32 i = 0; i < control.BufferCount; i++) {
            if (control.Buffers[i])
                ZelFreeDeviceDmaMemory(handle, control.Buffers[i]);
            control.Buffers[i] = nullptr;
            if (control.BufferPhysical)
                control.BufferPhysical[i] = 0;
        }
    }
    _ZelFreeMemory(control.Buffers, __FILE__, __LINE__);
    _ZelFreeMemory(control.BufferPhysical, __FILE__, __LINE__);
    control.Buffers = nullptr;
    control.BufferPhysical = nullptr;
    control.BufferCount = 0;
    control.DescriptorCount = 0;
}

// A ring's registers in order; the first write that does not reach the
// device ends the set-up and is its answer, so a start does not run the
// units over a ring whose address or length the device never had.
static STATUS_CODE WriteRingRegisters(ADAPTER_HANDLE handle, std::initializer_list<std::pair<u32, u32>> writes)
{
    for (const auto &[reg, value] : writes) {
        const STATUS_CODE status = ZelWriteMacRegister32(handle, reg, value);
        if (status != ZEL_SUCCESS)
            return status;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzv5xSetupTransmitStructures(ADAPTER_HANDLE handle, dulm_hw *hw)
{
    DULM_TX_CONTROL &tx = hw->tx;
    ZelKMemset(tx.Ring, 0, (u64)kDescriptorBytes * tx.DescriptorCount);
    tx.NextToUse = 0;
    tx.Spare = 0;
    tx.FreeCount = tx.DescriptorCount;
    return WriteRingRegisters(handle, {{DULM_TDBAL, (u32)tx.RingPhysical},
                                       {DULM_TDBAH, (u32)(tx.RingPhysical >> 32)},
                                       {DULM_TDLEN, kDescriptorBytes * tx.DescriptorCount},
                                       {DULM_TDH, 0},
                                       {DULM_TDT, 0}});
}

STATUS_CODE _ZelKzv5xSetupReceiveStructures(ADAPTER_HANDLE handle, dulm_hw *hw)
{
    DULM_RX_CONTROL &rx = hw->rx;
    rx.NextToCheck = 0;
    rx.ReadyCount = 0;
    for (u32 j = 0; j < rx.DescriptorCount; j++)
        WriteDescriptor(rx.Ring, j, rx.BufferPhysical ? rx.BufferPhysical[j] : 0, 0);
    return WriteRingRegisters(handle, {{DULM_RDBAL, (u32)rx.RingPhysical},
                                       {DULM_RDBAH, (u32)(rx.RingPhysical >> 32)},
                                       {DULM_RDLEN, kDescriptorBytes * rx.DescriptorCount},
                                       {DULM_RDH, 0},
                                       {DULM_RDT, rx.DescriptorCount - 1}});
}

// Descriptor `NextToCheck` back to the controller: the write-back half
// cleared, the tail on it, the next one to check after it.
void _ZelKzv5xGiveRxDescToHardware(ADAPTER_HANDLE handle, DULM_RX_CONTROL &rx, const ZEL_DESCRIPTOR *descriptor)
{
    const u32 i = rx.NextToCheck;
    ZEL_DESCRIPTOR returned = *descriptor;
    returned.Dword[2] = 0;
    returned.Dword[3] = 0;
    _ZelReturnGenericDescriptor(Slot(rx.Ring, i), &returned, 0, 0);
    ZelWriteMacRegister32(handle, DULM_RDT, i);
    rx.NextToCheck = i + 1 == rx.DescriptorCount ? 0 : i + 1;
}

} // namespace

STATUS_CODE _ZelKzv5xAllocateTransmitResources(ADAPTER_HANDLE handle, u32 count, u64)
{
    dulm_hw *hw = ValidHw(handle);
    if (!hw)
        return ZEL_INVALID_ADAPTER_HANDLE;
    bool free_all = false;
    const STATUS_CODE status = AllocateRing(handle, hw->tx, count, false, &free_all);
    if (free_all)
        _ZelKzv5xDropTransmitResources(handle);
    return status;
}

STATUS_CODE _ZelKzv5xAllocateReceiveResources(ADAPTER_HANDLE handle, u32 count, u64)
{
    dulm_hw *hw = ValidHw(handle);
    if (!hw)
        return ZEL_INVALID_ADAPTER_HANDLE;
    bool free_all = false;
    const STATUS_CODE status = AllocateRing(handle, hw->rx, count, true, &free_all);
    if (free_all)
        _ZelKzv5xDropReceiveResources(handle);
    return status;
}

namespace {

// A ring and its buffers go only once the unit is stopped: the ring
// registers still point at them, and a running unit would go on fetching
// descriptors from them and writing frames into them. A unit control that
// cannot be read does not show the unit stopped: the ring stays and the
// failure is the answer.
template <typename Control>
STATUS_CODE StopAndFree(ADAPTER_HANDLE handle, Control &control, STATUS_CODE (*set_unit)(ADAPTER_HANDLE, u8),
                        const char *message, bool first)
{
    if (control.Ring || control.Buffers) {
        if (const STATUS_CODE stopped = set_unit(handle, 0); stopped != ZEL_SUCCESS)
            return stopped;
    }
    FreeRing(handle, control, message, first);
    return ZEL_SUCCESS;
}

// The ring goes whatever the unit answers: for a ring whose allocation
// failed half-way (the unit never ran on it) and for an adapter that goes
// away (its units were stopped first).
template <typename Control>
void StopAndDrop(ADAPTER_HANDLE handle, Control &control, STATUS_CODE (*set_unit)(ADAPTER_HANDLE, u8),
                 const char *message, bool first)
{
    if (StopAndFree(handle, control, set_unit, message, first) != ZEL_SUCCESS)
        FreeRing(handle, control, message, first);
}

} // namespace

void _ZelKzv5xDropTransmitResources(ADAPTER_HANDLE handle)
{
    if (dulm_hw *hw = ValidHw(handle))
        StopAndDrop(handle, hw->tx, _ZelKzv5xSetTransmitUnit, "Freeing TX Resources\n", true);
}

void _ZelKzv5xDropReceiveResources(ADAPTER_HANDLE handle)
{
    if (dulm_hw *hw = ValidHw(handle))
        StopAndDrop(handle, hw->rx, _ZelKzv5xSetReceiveUnit, "Freeing RX Resources\n", false);
}

STATUS_CODE _ZelKzv5xFreeTransmitResources(ADAPTER_HANDLE handle)
{
    dulm_hw *hw = ValidHw(handle);
    return hw ? StopAndFree(handle, hw->tx, _ZelKzv5xSetTransmitUnit, "Freeing TX Resources\n", true) : ZEL_SUCCESS;
}

STATUS_CODE _ZelKzv5xFreeReceiveResources(ADAPTER_HANDLE handle)
{
    dulm_hw *hw = ValidHw(handle);
    return hw ? StopAndFree(handle, hw->rx, _ZelKzv5xSetReceiveUnit, "Freeing RX Resources\n", false) : ZEL_SUCCESS;
}

STATUS_CODE _ZelKzv5xSetupTxRxResources(ADAPTER_STRUCTURE *adapter)
{
    dulm_hw *hw = HwOf(adapter);
    if (!hw)
        return ZEL_INVALID_ADAPTER_HANDLE;
    STATUS_CODE status = ZEL_SUCCESS;
    if (hw->rx.Ring)
        status = _ZelKzv5xSetupReceiveStructures(adapter, hw);
    if (status == ZEL_SUCCESS && hw->tx.Ring)
        status = _ZelKzv5xSetupTransmitStructures(adapter, hw);
    return status;
}

STATUS_CODE _ZelKzv5xGetTransmitResourceCountOnQueue(ADAPTER_HANDLE handle, u32, u32 *count)
{
    const dulm_hw *hw = ValidHw(handle);
    if (!hw)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!count)
        return ZEL_INVALID_PARAMETER;
    return FreeTransmitDescriptors(handle, hw, count);
}

STATUS_CODE _ZelKzv5xGetReceiveResourceCountOnQueue(ADAPTER_HANDLE handle, u32, u32 *count)
{
    dulm_hw *hw = ValidHw(handle);
    if (!hw)
        return ZEL_INVALID_ADAPTER_HANDLE;
    DULM_RX_CONTROL &rx = hw->rx;
    u32 ready = 0;
    for (u32 i = rx.NextToCheck; rx.Ring && ready < rx.DescriptorCount; i = (i + 1) % rx.DescriptorCount) {
        ZEL_DESCRIPTOR image = {};
        const auto *descriptor =
            static_cast<const ZEL_DESCRIPTOR *>(_ZelFetchGenericDescriptor(Slot(rx.Ring, i), &image, 0, 1));
        if (!(StatusOf(descriptor) & kDone))
            break;
        ready++;
    }
    rx.ReadyCount = ready;
    if (!count)
        return ZEL_INVALID_PARAMETER;
    *count = ready;
    return ZEL_SUCCESS;
}

// A packet longer than one buffer is refused before anything is copied:
// the ring's buffers are all of one size, and a longer copy would run past
// the end of buffer i.
STATUS_CODE _ZelKzv5xTransmitDataAndDescriptorOnQueue(ADAPTER_HANDLE handle, u32, void *data, u32 length, void *,
                                                      void *descriptor)
{
    dulm_hw *hw = ValidHw(handle);
    if (!hw)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!descriptor)
        return ZEL_INVALID_PARAMETER;
    ZEL_DESCRIPTOR *image = static_cast<ZEL_DESCRIPTOR *>(descriptor);
    const bool data_descriptor = image->Dword[2] & kTypeBits;
    DULM_TX_CONTROL &tx = hw->tx;
    if (!tx.Ring)
        return ZEL_RESOURCE_UNAVAILABLE;
    const STATUS_CODE counted = FreeTransmitDescriptors(handle, hw, &tx.FreeCount);
    if (counted != ZEL_SUCCESS)
        return counted;
    if (tx.FreeCount <= 2)
        return ZEL_RESOURCE_UNAVAILABLE;
    const u32 i = tx.NextToUse;
    if (i >= tx.BufferCount || !tx.Buffers || !tx.Buffers[i])
        return ZEL_RESOURCE_UNAVAILABLE;
    if (data_descriptor && data) {
        if (length > BufferSize() || length > kLengthBits)
            return KZV5X_PACKET_TOO_LARGE;
        ZelUtoKMemcpy(tx.Buffers[i], data, length);
        image->Dword[2] |= length;
        ZelSetDescriptorQword(image, 0, tx.BufferPhysical[i]);
    }
    _ZelReturnGenericDescriptor(Slot(tx.Ring, i), image, 0, 0);
    const u32 next = i + 1 == tx.DescriptorCount ? 0 : i + 1;
    // A tail that never reached the device sends nothing: the write's
    // failure is the answer and the slot stays the next to use.
    const STATUS_CODE written = ZelWriteMacRegister32(handle, DULM_TDT, next);
    if (written == ZEL_SUCCESS)
        tx.NextToUse = next;
    return written;
}

STATUS_CODE _ZelKzv5xTransmitDescriptorOnQueue(ADAPTER_HANDLE handle, u32 queue, void *descriptor)
{
    return _ZelKzv5xTransmitDataAndDescriptorOnQueue(handle, queue, nullptr, 0, nullptr, descriptor);
}

STATUS_CODE _ZelKzv5xTransmitDataOnQueue(ADAPTER_HANDLE handle, u32 queue, void *data, u32 length, void *options)
{
    ZEL_DESCRIPTOR image = {};
    const u8 *option = static_cast<const u8 *>(options);
    image.Dword[2] = option && !(*option & 1) ? kNoEndCommand : kDataCommand;
    return _ZelKzv5xTransmitDataAndDescriptorOnQueue(handle, queue, data, length, options, &image);
}

STATUS_CODE _ZelKzv5xTransmitDataOnQueueAndConfirm(ADAPTER_HANDLE handle, u32 queue, void *data, u32 length,
                                                   u32 waits, void *options)
{
    const STATUS_CODE status = _ZelKzv5xTransmitDataOnQueue(handle, queue, data, length, options);
    if (status != ZEL_SUCCESS)
        return status;
    const DULM_TX_CONTROL &tx = ValidHw(handle)->tx;
    const u32 last = tx.NextToUse ? tx.NextToUse - 1 : tx.DescriptorCount - 1;
    for (u32 i = 0; i < waits; i++) {
        ZEL_DESCRIPTOR image = {};
        const auto *descriptor =
            static_cast<const ZEL_DESCRIPTOR *>(_ZelFetchGenericDescriptor(Slot(tx.Ring, last), &image, 0, 1));
        if (StatusOf(descriptor) & kDone)
            return ZEL_SUCCESS;
        ZelDelayMicroseconds(1);
    }
    return KZV5X_TRANSMIT_TIMED_OUT;
}

STATUS_CODE _ZelKzv5xLoadPackets(ADAPTER_HANDLE handle, u32, void *packets, u32 buffer_length, u32 packet_size,
                                 u32 *count)
{
    dulm_hw *hw = ValidHw(handle);
    if (!hw)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!count || !packets)
        return ZEL_INVALID_PARAMETER;
    DULM_TX_CONTROL &tx = hw->tx;
    if (!tx.Ring) {
        *count = 0;
        return ZEL_SUCCESS;
    }
    // A ring whose buffer arrays could not be had (the allocation keeps the
    // ring for the next try) has nowhere to copy a packet to.
    if (!tx.Buffers || !tx.BufferPhysical) {
        *count = 0;
        return ZEL_RESOURCE_UNAVAILABLE;
    }
    u32 free = 0, i = 0;
    STATUS_CODE status = FreeTransmitDescriptors(handle, hw, &free);
    if (status == ZEL_SUCCESS)
        status = ReadTransmitIndex(handle, DULM_TDT, &i);
    if (status != ZEL_SUCCESS) {
        *count = 0;
        return status;
    }
    u32 wanted = *count < free ? *count : free;
    if (wanted > tx.DescriptorCount)
        wanted = tx.DescriptorCount;
    const u32 size = packet_size < BufferSize() ? packet_size : BufferSize();
    const u8 *source = static_cast<const u8 *>(packets);
    u32 offset = 0;
    for (u32 loaded = 0; loaded < wanted && i < tx.DescriptorCount; loaded++) {
        if (offset >= buffer_length)
            offset = 0;
        ZelUtoKMemcpy(tx.Buffers[i], source + offset, size);
        WriteDescriptor(tx.Ring, i, tx.BufferPhysical[i], kDataCommand | size);
        i = i + 1 == tx.DescriptorCount ? 0 : i + 1;
        offset += packet_size;
    }
    *count = wanted;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzv5xTransmitPackets(ADAPTER_HANDLE handle, u32 queue, void *packets, u32 buffer_length,
                                     s32 packet_size, u32 *count)
{
    dulm_hw *hw = ValidHw(handle);
    if (!hw)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!count)
        return ZEL_INVALID_PARAMETER;
    DULM_TX_CONTROL &tx = hw->tx;
    if (packets) {
        const STATUS_CODE status = ZelLoadPackets(handle, queue, packets, buffer_length, (u32)packet_size, count);
        ZelMaskedDebugPrint(kTraffic, "Packet Count from ZelLoadPackets = %d\n", *count);
        if (status != ZEL_SUCCESS)
            return status;
    } else {
        u32 free = 0;
        const STATUS_CODE counted = ZelGetTransmitResourceCount(handle, &free);
        if (counted != ZEL_SUCCESS) {
            *count = 0;
            return counted;
        }
        if (free < *count)
            *count = free;
    }
    if (!tx.DescriptorCount)
        return ZEL_SUCCESS;
    if (*count == tx.DescriptorCount)
        (*count)--;
    // The tail moves only from where the device has it, and only a tail that
    // reached the device sends: either failure is the answer and nothing
    // counts as sent.
    u32 tail = 0;
    STATUS_CODE status = ReadTransmitIndex(handle, DULM_TDT, &tail);
    if (status == ZEL_SUCCESS)
        status = ZelWriteMacRegister32(handle, DULM_TDT, (tail + *count) % tx.DescriptorCount);
    if (status != ZEL_SUCCESS) {
        *count = 0;
        return status;
    }
    tx.NextToUse = (tail + *count) % tx.DescriptorCount;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzv5xReceiveDataAndDescriptorOnQueue(ADAPTER_HANDLE handle, u32, void *buffer, u32 *length,
                                                     s32 *end_of_packet, void *descriptor_out)
{
    dulm_hw *hw = ValidHw(handle);
    if (!hw)
        return ZEL_INVALID_ADAPTER_HANDLE;
    DULM_RX_CONTROL &rx = hw->rx;
    if (!rx.Ring)
        return ZEL_RESOURCE_UNAVAILABLE;
    const u32 i = rx.NextToCheck;
    ZEL_DESCRIPTOR image = {};
    const auto *descriptor =
        static_cast<const ZEL_DESCRIPTOR *>(_ZelFetchGenericDescriptor(Slot(rx.Ring, i), &image, 0, 1));
    const u8 status = StatusOf(descriptor);
    if (end_of_packet)
        *end_of_packet = (status & kEndOfPacket) ? 1 : 0;
    STATUS_CODE result = ZEL_RESOURCE_UNAVAILABLE;
    if (status & kDone) {
        if (length && buffer && *length) {
            const u32 received = (u16)descriptor->Dword[2];
            ZelMaskedDebugPrint(kTraffic, "Packet length: %d\n", received);
            if (received < *length)
                *length = received;
            // The buffer holds no more than its size, whatever length the
            // descriptor gives: what lies past it is another block.
            if (const u32 size = BufferSize(); *length > size)
                *length = size;
            ZelKtoUMemcpy(buffer, rx.Buffers[i], *length);
        }
        _ZelKzv5xGiveRxDescToHardware(handle, rx, descriptor);
        result = ZEL_SUCCESS;
    }
    // A descriptor read in place shows the cleared half once given back.
    if (descriptor_out)
        memcpy(descriptor_out, descriptor, kDescriptorBytes);
    return result;
}

STATUS_CODE _ZelKzv5xReceiveDataOnQueue(ADAPTER_HANDLE handle, u32 queue, void *buffer, u32 *length,
                                        s32 *end_of_packet)
{
    return _ZelKzv5xReceiveDataAndDescriptorOnQueue(handle, queue, buffer, length, end_of_packet, nullptr);
}

// The queue-less forms: the family has one queue of each kind.
STATUS_CODE _ZelKzv5xTransmitData(ADAPTER_HANDLE handle, void *data, u32 length, void *options)
{
    return _ZelKzv5xTransmitDataOnQueue(handle, 0, data, length, options);
}

STATUS_CODE _ZelKzv5xTransmitDataAndConfirm(ADAPTER_HANDLE handle, void *data, u32 length, u32 waits, void *options)
{
    return _ZelKzv5xTransmitDataOnQueueAndConfirm(handle, 0, data, length, waits, options);
}

STATUS_CODE _ZelKzv5xTransmitDescriptor(ADAPTER_HANDLE handle, void *descriptor)
{
    return _ZelKzv5xTransmitDescriptorOnQueue(handle, 0, descriptor);
}

STATUS_CODE _ZelKzv5xTransmitDataAndDescriptor(ADAPTER_HANDLE handle, void *data, u32 length, void *options,
                                               void *descriptor)
{
    return _ZelKzv5xTransmitDataAndDescriptorOnQueue(handle, 0, data, length, options, descriptor);
}

STATUS_CODE _ZelKzv5xReceiveData(ADAPTER_HANDLE handle, void *buffer, u32 *length, s32 *end_of_packet)
{
    return _ZelKzv5xReceiveDataOnQueue(handle, 0, buffer, length, end_of_packet);
}

STATUS_CODE _ZelKzv5xReceiveDataAndDescriptor(ADAPTER_HANDLE handle, void *buffer, u32 *length, s32 *end_of_packet,
                                              void *descriptor)
{
    return _ZelKzv5xReceiveDataAndDescriptorOnQueue(handle, 0, buffer, length, end_of_packet, descriptor);
}

STATUS_CODE _ZelKzv5xGetTransmitResourceCount(ADAPTER_HANDLE handle, u32 *count)
{
    return _ZelKzv5xGetTransmitResourceCountOnQueue(handle, 0, count);
}

STATUS_CODE _ZelKzv5xGetReceiveResourceCount(ADAPTER_HANDLE handle, u32 *count)
{
    return _ZelKzv5xGetReceiveResourceCountOnQueue(handle, 0, count);
}

namespace {

// The descriptor count, a copy or the address of one direction's control
// structure, with the handle and out-pointer checks they share.
template <typename Control> STATUS_CODE CountOf(ADAPTER_HANDLE handle, Control dulm_hw::*control, u32 *count)
{
    const dulm_hw *hw = ValidHw(handle);
    if (!hw)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!count)
        return ZEL_INVALID_PARAMETER;
    *count = (hw->*control).DescriptorCount;
    return ZEL_SUCCESS;
}

template <typename Control> STATUS_CODE CopyOf(ADAPTER_HANDLE handle, Control dulm_hw::*control, void *copy)
{
    const dulm_hw *hw = ValidHw(handle);
    if (!hw)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!copy)
        return ZEL_INVALID_PARAMETER;
    memcpy(copy, &(hw->*control), sizeof(Control));
    return ZEL_SUCCESS;
}

template <typename Control> STATUS_CODE PointerTo(ADAPTER_HANDLE handle, Control dulm_hw::*control, Control **out)
{
    dulm_hw *hw = ValidHw(handle);
    if (!hw)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!out)
        return ZEL_INVALID_PARAMETER;
    *out = &(hw->*control);
    return ZEL_SUCCESS;
}

} // namespace

STATUS_CODE _ZelKzv5xGetTxResourceAllocationAmount(ADAPTER_HANDLE handle, u32 *count)
{
    return CountOf(handle, &dulm_hw::tx, count);
}

STATUS_CODE _ZelKzv5xGetRxResourceAllocationAmount(ADAPTER_HANDLE handle, u32 *count)
{
    return CountOf(handle, &dulm_hw::rx, count);
}

STATUS_CODE _ZelKzv5xGetTxControlStructure(ADAPTER_HANDLE handle, TX_QUEUE_CONTROL *control)
{
    return CopyOf(handle, &dulm_hw::tx, control);
}

STATUS_CODE _ZelKzv5xGetRxControlStructure(ADAPTER_HANDLE handle, RX_QUEUE_CONTROL *control)
{
    return CopyOf(handle, &dulm_hw::rx, control);
}

STATUS_CODE _ZelKzv5xAcquireTxControlPointer(ADAPTER_HANDLE handle, DULM_TX_CONTROL **control)
{
    return PointerTo(handle, &dulm_hw::tx, control);
}

STATUS_CODE _ZelKzv5xAcquireRxControlPointer(ADAPTER_HANDLE handle, DULM_RX_CONTROL **control)
{
    return PointerTo(handle, &dulm_hw::rx, control);
}

STATUS_CODE _ZelKzv5xReleaseTxControlPointer(ADAPTER_HANDLE handle)
{
    return ValidHw(handle) ? ZEL_SUCCESS : ZEL_INVALID_ADAPTER_HANDLE;
}

STATUS_CODE _ZelKzv5xReleaseRxControlPointer(ADAPTER_HANDLE handle)
{
    return _ZelKzv5xReleaseTxControlPointer(handle);
}
