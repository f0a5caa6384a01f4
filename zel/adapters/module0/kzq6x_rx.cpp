// Receiving test packets on the gigabit module: the next completed receive
// descriptor of a queue, its status translated into the access layer's
// receive status word (errors, VLAN tag, security and RSS results), the frame
// copied out and the descriptor handed back to the hardware; completed
// descriptors counted; and the transmit/receive packet totals and hardware
// error counts kept in 64 bits.
#include <string.h>

#include "kzq6x_queue.h"
#include "public_call.h"
#include "zel_debug.h"
#include "zel_os.h"

using namespace zel::module0;

namespace {

constexpr u32 kLoop = ZEL_DEBUG_TXRX_LOOP;
constexpr u32 kStatReceived = 42;
constexpr u32 kStatTransmitted = 43;
constexpr u32 kStatCrcErrors = 0;
constexpr u32 kStatAlignmentErrors = 1;

u8 *Entry(void *ring, u32 index)
{
    return static_cast<u8 *>(ring) + (u64)index * KZQ6X_DESCRIPTOR_BYTES;
}

RX_QUEUE_CONTROL *RxRing(ADAPTER_STRUCTURE *adapter, u32 queue)
{
    KZQ6X_PRIVATE *block = PrivateOf(adapter);
    if (!block->RxQueues || queue >= block->RxQueueCount)
        return nullptr;
    RX_QUEUE_CONTROL *control = &block->RxQueues[queue];
    return control->Ring && control->Buffers && control->BufferPhysicalAddresses && control->DescriptorCount &&
                   control->BufferCount == control->DescriptorCount
               ? control
               : nullptr;
}

// The largest frame one receive buffer holds.
u32 ReceiveBufferSize()
{
    const u32 largest = ZelGetMaximumContiguousAllocationSize();
    return largest < KZQ6X_MAX_BUFFER_SIZE ? largest : KZQ6X_MAX_BUFFER_SIZE;
}

// Status-word bits from an error byte: bits 0, 1, 2, 4, 5, 6 and 7 become
// 2, 4, 8, 0x10, 0x20, 0x40 and 0x80.
u32 ErrorBits(u32 errors)
{
    static const u32 kFrom[] = {0, 1, 2, 4, 5, 6, 7};
    u32 word = 0;
    for (u32 k = 0; k < 7; k++) {
        if (errors & (1u << kFrom[k]))
            word |= 2u << k;
    }
    return word;
}

} // namespace

STATUS_CODE _ZelKzq6xCheckIpSecInRxDesc(ADAPTER_HANDLE handle, u32, ZEL_DESCRIPTOR *descriptor, s32 *status)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter || !descriptor || !status || CodeOf(adapter) != 62)
        return ZEL_FEATURE_NOT_ENABLED;
    const u32 *d = descriptor->Dword;
    if (!(d[2] & (1u << 17)) || !(d[0] & 0x3000u))
        return ZEL_FEATURE_NOT_ENABLED;
    *status = (s32)((u32)*status | (0x10000u << ((d[2] >> 27) & 3u)));
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzq6xCheckLinkSecInRxDesc(ADAPTER_HANDLE handle, u32, ZEL_DESCRIPTOR *descriptor, s32 *status)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter || !descriptor || !status)
        return ZEL_FEATURE_NOT_ENABLED;
    const u32 code = CodeOf(adapter);
    const u32 *d = descriptor->Dword;
    if (code == 62 && (d[2] & (1u << 17))) {
        *status = (s32)((u32)*status | (0x1000u << ((d[2] >> 27) & 3u)));
        return ZEL_SUCCESS;
    }
    if (((code >= 52 && code <= 55) || (code >= 57 && code <= 60)) && (d[0] & (1u << 24))) {
        *status = (s32)((u32)*status | (0x1000u << ((d[0] >> 29) & 3u)));
        return ZEL_SUCCESS;
    }
    return ZEL_FEATURE_NOT_ENABLED;
}

STATUS_CODE _ZelKzq6xCheckRssInRxDesc(ADAPTER_HANDLE handle, u32, ZEL_DESCRIPTOR *descriptor, s32 *status)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter || !descriptor || !status || CodeOf(adapter) < 64)
        return ZEL_FEATURE_NOT_ENABLED;
    const u32 type = descriptor->Dword[0] & 0xFu;
    if (type == 0)
        return ZEL_FEATURE_NOT_ENABLED;
    *status = (s32)((u32)*status | (type << 23));
    adapter->LastRssHash = descriptor->Dword[1];
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzq6xReceiveDataAndDescriptorOnQueue(ADAPTER_HANDLE handle, u32 queue, void *buffer, u32 *length,
                                                     s32 *status, void *descriptor)
{
    if (!_ZelIsHandleValidFunc(handle, kTxRxSource, __LINE__) || !OpenAdapter(handle))
        return ZEL_INVALID_ADAPTER_HANDLE;
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    RX_QUEUE_CONTROL *control = RxRing(adapter, queue);
    if (!control)
        return ZEL_RESOURCE_UNAVAILABLE;
    const u32 code = CodeOf(adapter);
    const u32 i = control->NextToCheck % control->DescriptorCount;
    ZEL_DESCRIPTOR image;
    ZEL_DESCRIPTOR *d = static_cast<ZEL_DESCRIPTOR *>(_ZelFetchGenericDescriptor(Entry(control->Ring, i), &image, 0, 1));
    const u32 *w = d->Dword;
    bool done = false;
    u32 packet_length = 0;
    if (control->DescriptorType == 1) {
        done = (w[2] & 1u) != 0;
        packet_length = w[3] & 0xFFFFu;
        if (status && (code <= 60 || (w[2] & 2u))) {
            if (!(w[2] & 2u)) {
                *status = 0;
            } else {
                u32 word = (w[2] & (1u << 24)) ? 3u : 1u;
                static const u32 kBits[][2] = {{25, 4}, {26, 8}, {28, 0x10}, {29, 0x20}, {30, 0x40}, {31, 0x80}};
                for (const auto &bit : kBits) {
                    if (w[2] & (1u << bit[0]))
                        word |= bit[1];
                }
                *status = (s32)word;
            }
        }
        if (status && ((u32)*status & 1u)) {
            if (_ZelKzq6xCheckIpSecInRxDesc(handle, queue, d, status) == ZEL_FEATURE_NOT_ENABLED)
                _ZelKzq6xCheckLinkSecInRxDesc(handle, queue, d, status);
        }
        if (status && code == 62 && (w[0] & 0x8000u))
            *status = (s32)((u32)*status | (((w[0] >> 4) & 7u) << 20)); // above the IPsec result
        if (status && code >= 64)
            _ZelKzq6xCheckRssInRxDesc(handle, queue, d, status);
    } else if (control->DescriptorType == 0) {
        const u32 state = w[3] & 0xFFu;
        const u32 errors = (w[3] >> 8) & 0xFFu;
        packet_length = w[2] & 0xFFFFu;
        done = (state & 1u) != 0;
        if (status) {
            if (state & 2u) {
                ZelMaskedDebugPrint(kLoop, "Legacy Descriptor Rx Error byte = 0x%08x\n", errors);
                *status = (s32)(1u | ErrorBits(errors));
            }
            if (state & 8u) {
                const u32 tag = w[3] >> 16;
                *status = (s32)((u32)*status | (tag << 16));
                ZelMaskedDebugPrint(kLoop, "Vlan packet is identified.  VLAN Tag = 0x%04X\n", tag);
            }
        }
    }
    if (!done) {
        ZelMaskedDebugPrint(kLoop, "ZelKzq6xReceiveDataAndDescriptor: Resource not available\n");
        ZelMaskedDebugPrint(kLoop, "Descriptor:\n");
        ZelMaskedDebugPrint(kLoop, "  Buffer Address: %08X'%08X\n", w[1], w[0]);
        ZelMaskedDebugPrint(kLoop, "  Length: 0x%X\n", w[2] & 0xFFFFu);
        ZelMaskedDebugPrint(kLoop, "  Status: 0x%X\n", w[3] & 0xFFu);
        ZelMaskedDebugPrint(kLoop, "  Errors: 0x%X\n", (w[3] >> 8) & 0xFFu);
        ZelMaskedDebugPrint(kLoop, "Descriptor V-Address: %08X\n", (u32)(uintptr_t)Entry(control->Ring, i));
        ZelMaskedDebugPrint(kLoop, "Descriptor Physical:  %08X\n",
                            (u32)(control->RingPhysicalAddress + (u64)i * KZQ6X_DESCRIPTOR_BYTES));
        return ZEL_RESOURCE_UNAVAILABLE;
    }
    // The length the hardware reports never reaches past the receive buffer.
    const u32 buffer_size = ReceiveBufferSize();
    if (packet_length > buffer_size)
        packet_length = buffer_size;
    if (buffer && length && *length) {
        if (packet_length < *length)
            *length = packet_length;
        if (*length)
            ZelKtoUMemcpy(buffer, control->Buffers[i], *length);
        ZelMaskedDebugPrint(kLoop, "%d) Length of packet = %d\n", (int)i, (int)*length);
        ZelMaskedDebugPrint(kLoop, "%d) Buffer Address: %08X'%08X\n", (int)i,
                            (u32)(control->BufferPhysicalAddresses[i] >> 32), (u32)control->BufferPhysicalAddresses[i]);
        ZelMaskedDebugPrint(kLoop, "%d) RX Ctrls Buffer Address: %08X'%08X\n", (int)i, w[1], w[0]);
    }
    if (descriptor)
        memcpy(descriptor, d, KZQ6X_DESCRIPTOR_BYTES);
    _ZelKzq6xGiveRxDescToHardware(handle, queue, i);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzq6xReceiveDataOnQueue(ADAPTER_HANDLE handle, u32 queue, void *buffer, u32 *length, s32 *status)
{
    return _ZelKzq6xReceiveDataAndDescriptorOnQueue(handle, queue, buffer, length, status, nullptr);
}

void _ZelKzq6xGiveRxDescToHardware(ADAPTER_HANDLE handle, u32 queue, u32 index)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return;
    RX_QUEUE_CONTROL *control = RxRing(adapter, queue);
    if (!control || index >= control->DescriptorCount)
        return;
    ZEL_DESCRIPTOR image;
    ZEL_DESCRIPTOR *d =
        static_cast<ZEL_DESCRIPTOR *>(_ZelFetchGenericDescriptor(Entry(control->Ring, index), &image, 0, 1));
    if (control->CompletedCopies)
        memcpy(static_cast<u8 *>(control->CompletedCopies) + (u64)index * KZQ6X_DESCRIPTOR_BYTES, d,
               KZQ6X_DESCRIPTOR_BYTES);
    const u64 bus = control->BufferPhysicalAddresses[index];
    if (CodeOf(adapter) >= 61 && control->DescriptorType != 0) {
        d->Dword[0] = d->Dword[2] = (u32)bus;
        d->Dword[1] = d->Dword[3] = (u32)(bus >> 32);
        ZelMaskedDebugPrint(kLoop, "Setting desc %d buffer address to 0x%08x'%08x\n", (int)index, d->Dword[1],
                            d->Dword[0]);
    } else {
        d->Dword[2] = d->Dword[3] = 0;
        if (control->DescriptorType == 1) {
            d->Dword[0] = (u32)bus;
            d->Dword[1] = (u32)(bus >> 32);
        }
    }
    _ZelReturnGenericDescriptor(Entry(control->Ring, index), d, 0, 1);
    WriteRegister(adapter, control->TailRegister, index);
    control->NextToCheck = index + 1 < control->DescriptorCount ? index + 1 : 0;
}

STATUS_CODE _ZelKzq6xGiveCurrentRxResourceBackToHw(ADAPTER_HANDLE handle, u32 queue)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (queue == 0xFFFFFFFFu)
        queue = PrivateOf(adapter)->CurrentRxQueue;
    if (queue >= PrivateOf(adapter)->RxQueueCount)
        return ZEL_INVALID_PARAMETER;
    RX_QUEUE_CONTROL *control = RxRing(adapter, queue);
    if (!control)
        return ZEL_RESOURCE_UNAVAILABLE;
    _ZelKzq6xGiveRxDescToHardware(handle, queue, control->NextToCheck);
    return ZEL_SUCCESS;
}

void *_ZelKzq6xGetCurrentRxHwBuffer(ADAPTER_HANDLE handle, u32 queue)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return nullptr;
    if (queue == 0xFFFFFFFFu)
        queue = PrivateOf(adapter)->CurrentRxQueue;
    RX_QUEUE_CONTROL *control = RxRing(adapter, queue);
    return control ? control->Buffers[control->NextToCheck % control->DescriptorCount] : nullptr;
}

STATUS_CODE _ZelKzq6xGetReceiveResourceCountOnQueue(ADAPTER_HANDLE handle, u32 queue, u32 *count)
{
    if (!_ZelIsHandleValidFunc(handle, kTxRxSource, __LINE__) || !OpenAdapter(handle))
        return ZEL_INVALID_ADAPTER_HANDLE;
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    RX_QUEUE_CONTROL *control = RxRing(adapter, queue);
    if (!control) {
        if (count)
            *count = 0;
        return ZEL_RESOURCE_UNAVAILABLE;
    }
    const u32 n = control->DescriptorCount;
    u32 ready = 0;
    if (adapter->RxResourceMethod == ZEL_RESOURCE_METHOD_HEAD_TAIL) {
        // A head or tail that cannot be read counts nothing ready (as read
        // as 0 both, the whole ring would be), and its failure is the answer.
        const u32 offsets[] = {control->HeadRegister, control->TailRegister};
        u32 values[2] = {};
        const STATUS_CODE read = ReadRegisters(adapter, offsets, values, 2);
        if (read != ZEL_SUCCESS) {
            control->ReadyCount = 0;
            if (count)
                *count = 0;
            return read;
        }
        const u32 head = values[0] % n;
        const u32 tail = values[1] % n;
        ready = tail < head ? head - tail : head + n - tail;
    } else if (control->DescriptorType <= 1) {
        for (u32 k = 0; k < n; k++) {
            ZEL_DESCRIPTOR image;
            const ZEL_DESCRIPTOR *d = static_cast<const ZEL_DESCRIPTOR *>(
                _ZelFetchGenericDescriptor(Entry(control->Ring, (control->NextToCheck + k) % n), &image, 0, 1));
            const u32 state = control->DescriptorType == 0 ? d->Dword[3] & 0xFFu : d->Dword[2] & 0xFFu;
            if (!(state & 1u))
                break;
            ready++;
        }
    }
    control->ReadyCount = ready;
    if (!count)
        return ZEL_INVALID_PARAMETER;
    *count = ready;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzq6xGetReceiveResourceCount(ADAPTER_HANDLE handle, u32 *count)
{
    return _ZelKzq6xGetReceiveResourceCountOnQueue(handle, ZelGetCurrentRxQueue(handle), count);
}

STATUS_CODE _ZelKzq6xUpdateTxRxStatistics(ADAPTER_HANDLE handle, u8 transmit, u8 receive)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    KZQ6X_PRIVATE *block = PrivateOf(adapter);
    if (transmit == 1)
        block->Statistics[kStatTransmitted] += ReadRegister(adapter, 0x40D4);
    if (receive == 1)
        block->Statistics[kStatReceived] += ReadRegister(adapter, 0x40D0);
    return ZEL_SUCCESS;
}

u32 _ZelKzq6xGetHwStatFailures(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return 0;
    KZQ6X_PRIVATE *block = PrivateOf(adapter);
    block->Statistics[kStatCrcErrors] += ReadRegister(adapter, 0x4000);
    u32 sum = (u32)block->Statistics[kStatCrcErrors];
    if (CodeOf(adapter) >= 3) {
        block->Statistics[kStatAlignmentErrors] += ReadRegister(adapter, 0x4004);
        sum += (u32)block->Statistics[kStatAlignmentErrors];
    }
    return sum;
}
