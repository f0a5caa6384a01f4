// Transmitting on the 10-gigabit module: one descriptor written into a
// queue's ring with its data copied into a transmit-buffer pool entry and
// the tail moved on; waiting for it to leave; free descriptors counted by
// descriptor write-back, head/tail registers or head write-back, handing the
// pool entries of finished descriptors back.
#include <string.h>

#include "dulme_queue.h"
#include "dulme_vf.h"
#include "public_call.h"
#include "zel_debug.h"
#include "zel_os.h"

using namespace zel::dulme;

namespace {

constexpr u32 kTxRx = 0x20u;
constexpr u32 kEndOfPacket = 1u << 24;

bool IsContext(const ZEL_DESCRIPTOR &d)
{
    return (d.Dword[2] & 0x20F00000u) == 0x20200000u;
}
bool IsAdvancedData(const ZEL_DESCRIPTOR &d)
{
    return (d.Dword[2] & 0x20F00000u) == 0x20300000u;
}



ZEL_DESCRIPTOR Fetch(TX_QUEUE_CONTROL *control, u32 index)
{
    ZEL_DESCRIPTOR image = {};
    _ZelFetchGenericDescriptor(DescriptorAt(control->Ring, index), &image, 0, 0);
    return image;
}

// The free slots between head and tail, the buffers of the slots behind the
// head handed back. A tail that could not be read counts and hands back
// nothing (counted from 0, slots the hardware may still read would have their
// buffers handed back): the failure is the answer.
STATUS_CODE HeadTailCount(ADAPTER_STRUCTURE *adapter, TX_QUEUE_CONTROL *control, u32 queue, u32 head, u32 *counted)
{
    const u32 count = control->DescriptorCount;
    u32 tail = 0;
    const STATUS_CODE read = ZelReadMacRegister32(adapter, control->TailRegister, &tail);
    if (read != ZEL_SUCCESS)
        return read;
    u32 free;
    if (tail < head) {
        free = head - tail - 1;
        ZelMaskedDebugPrint(kTxRx, "Head > Tail. Tail = %d, Head = %d, Count = %d, returning %d resources\n",
                            (int)tail, (int)head, (int)count, (int)free);
    } else {
        free = head + count - tail - 1;
        ZelMaskedDebugPrint(kTxRx, "Tail >= Head. Tail = %d, Head = %d, Count = %d, returning %d resources\n",
                            (int)tail, (int)head, (int)count, (int)free);
    }
    u32 at = head;
    for (u32 i = 0; i < free && i < count; i++) {
        at = at == 0 ? count - 1 : at - 1;
        if (control->BufferIndexes[at] == ZEL_NO_TRANSMIT_BUFFER)
            break;
        HandBack(adapter, control, at, queue);
    }
    *counted = free;
    return ZEL_SUCCESS;
}

// The walk from next-to-use around the ring (complementing descriptors that
// read inverted when `inverted` is set).
u32 WriteBackCount(ADAPTER_STRUCTURE *adapter, TX_QUEUE_CONTROL *control, u32 queue, bool inverted)
{
    const u32 count = control->DescriptorCount;
    u32 counted = 0;
    u32 at = control->NextToUse;
    for (u32 i = 0; i < count; i++) {
        ZEL_DESCRIPTOR d = Fetch(control, at);
        if (inverted && (d.Dword[1] & 0xFF000000u) == 0xFF000000u) {
            for (u32 k = 0; k < 4; k++)
                d.Dword[k] = ~d.Dword[k];
        }
        const bool empty = !d.Dword[0] && !d.Dword[1] && !d.Dword[2] && !d.Dword[3];
        if (empty || IsContext(d)) {
            counted++;
        } else if (d.Dword[3] & 1u) {
            counted++;
            HandBack(adapter, control, at, queue);
        } else {
            ZelMaskedDebugPrint(kTxRx,
                                inverted ? "Desc index %d not clean,\n TX resources available: %d, 0x%08x'0x%08x "
                                           "0x%08x'0x%08x\n"
                                         : "Desc index %d not clean, TX resources available: %d, 0x%08x'0x%08x "
                                           "0x%08x'0x%08x\n",
                                (int)at, (int)counted, d.Dword[1], d.Dword[0], d.Dword[3], d.Dword[2]);
            break;
        }
        at = at + 1 < count ? at + 1 : 0;
    }
    return counted ? counted - 1 : 0;
}

} // namespace

namespace zel::dulme {

STATUS_CODE CountFreeTransmitDescriptors(ADAPTER_HANDLE handle, u32 queue, u32 *count, bool inverted)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!count)
        return ZEL_INVALID_PARAMETER;
    TX_QUEUE_CONTROL *control = TxRing(adapter, queue);
    if (!control)
        return ZEL_RESOURCE_UNAVAILABLE;
    u32 free = 0;
    STATUS_CODE status = ZEL_SUCCESS;
    switch (adapter->TxResourceMethod) {
    case ZEL_RESOURCE_METHOD_HEAD_WRITE_BACK: {
        u32 head = 0;
        if (control->HeadWriteBack)
            ZelKtoUMemcpy(&head, control->HeadWriteBack, 4);
        if (head >= control->DescriptorCount)
            ZelMaskedDebugPrint(kTxRx, "Invalid value read from head writeback: Head = 0x%X, Descriptor count = 0x%X\n",
                                head, control->DescriptorCount);
        else
            status = HeadTailCount(adapter, control, queue, head, &free);
        break;
    }
    case ZEL_RESOURCE_METHOD_HEAD_TAIL: {
        ZelMaskedDebugPrint(kTxRx, "Using Head/Tail position for TX resource count\n");
        u32 head = 0;
        status = ZelReadMacRegister32(adapter, control->HeadRegister, &head);
        if (status == ZEL_SUCCESS)
            status = HeadTailCount(adapter, control, queue, head % control->DescriptorCount, &free);
        break;
    }
    default:
        ZelMaskedDebugPrint(kTxRx, "Using Writeback for TX resource count\n");
        free = WriteBackCount(adapter, control, queue, inverted);
        break;
    }
    if (status != ZEL_SUCCESS)
        return status;
    ZelMaskedDebugPrint(kTxRx, "%d TX resources available\n", (int)free);
    control->FreeCount = free;
    *count = free;
    return ZEL_SUCCESS;
}

} // namespace zel::dulme

STATUS_CODE _ZelDulmeGetTransmitDescriptorCountOnQueue(ADAPTER_HANDLE handle, u32 queue, u32 *count)
{
    ZelMaskedDebugPrint(kTxRx, "In _ZelDulmeGetTransmitDescriptorCountOnQueue function (TX Queue = %X)\n", queue);
    return CountFreeTransmitDescriptors(handle, queue, count, false);
}

namespace zel::dulme {

// Writes the caller's descriptor (with its data) at next-to-use and moves
// the tail; `invert` writes it complemented (the first MAC's revision 0).
STATUS_CODE TransmitOne(ADAPTER_HANDLE handle, u32 queue, void *data, u32 length, void *descriptor, bool invert)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!descriptor)
        return ZEL_INVALID_PARAMETER;
    TX_QUEUE_CONTROL *control = TxRing(adapter, queue);
    if (!control)
        return ZEL_RESOURCE_UNAVAILABLE;
    ZEL_DESCRIPTOR image = {};
    memcpy(&image, descriptor, DULME_DESCRIPTOR_BYTES);
    u32 *d = image.Dword;
    const bool with_data = data && !IsContext(image);
    // The data goes into one pool buffer: a longer packet is refused before
    // anything is copied.
    if (with_data && length > adapter->TxBufferPool.BufferSize)
        return ZEL_INVALID_PARAMETER;
    u32 free = 0;
    const STATUS_CODE counted = with_data ? _ZelGetTransmitResourceCountOnQueue(handle, queue, &free)
                                          : _ZelDulmeGetTransmitDescriptorCountOnQueue(handle, queue, &free);
    if (counted != ZEL_SUCCESS)
        return counted;
    control->FreeCount = free;
    if (free < 4 && !(free == 3 && (d[2] & kEndOfPacket)))
        return ZEL_RESOURCE_UNAVAILABLE;
    const u32 position = control->NextToUse;
    if (with_data) {
        const u32 index = _ZelGetNextAvailableTransmitBuffer(adapter, queue);
        if (index == ZEL_NO_TRANSMIT_BUFFER)
            return ZEL_RESOURCE_UNAVAILABLE;
        HandBack(adapter, control, position, queue);
        control->BufferIndexes[position] = index;
        const ZEL_TX_BUFFER_ENTRY &entry = static_cast<ZEL_TX_BUFFER_ENTRY *>(adapter->TxBufferPool.Entries)[index];
        if (length)
            ZelUtoKMemcpy(entry.VirtualAddress, data, length);
        d[0] = (u32)entry.PhysicalAddress;
        d[1] = (u32)(entry.PhysicalAddress >> 32);
        if (IsAdvancedData(image)) {
            d[2] = (d[2] & ~0xFFFFu) | (length & 0xFFFFu);
            const DULME_PACKET_CONTEXT *context = ContextOf(adapter);
            const bool segmenting = (adapter->OffloadMode & 0x2000u) && context->L4Type == 1;
            const bool fcoe_without_context = (adapter->OffloadMode & 0x800000u) && context->FcoeHeaderLength == 0;
            if (!segmenting && !fcoe_without_context && !invert)
                d[3] = (d[3] & 0x3FFFu) | (length << 14);
            d[3] &= ~0xFu;
        } else {
            d[2] |= length & 0xFFFFu;
            d[3] &= ~0xFFu;
        }
    }
    ZelMaskedDebugPrint(kTxRx, "Transmit Descriptor (Queue = %X):\n", queue);
    ZelMaskedDebugPrint(kTxRx, "  Lower: %08X'%08X\n", d[1], d[0]);
    ZelMaskedDebugPrint(kTxRx, "  Upper: %08X'%08X\n", d[3], d[2]);
    if (invert) {
        for (u32 k = 0; k < 4; k++)
            d[k] = ~d[k];
        ZelMaskedDebugPrint(kTxRx, "Transmit Descriptor (Queue = %X):\n", queue);
        ZelMaskedDebugPrint(kTxRx, "  Lower: %08X'%08X\n", d[1], d[0]);
        ZelMaskedDebugPrint(kTxRx, "  Upper: %08X'%08X\n", d[3], d[2]);
    }
    _ZelReturnGenericDescriptor(DescriptorAt(control->Ring, position), &image, 0, 0);
    const STATUS_CODE advanced = _ZelAdvanceTransmitTail(adapter, control, queue, position);
    if (advanced != ZEL_SUCCESS)
        return advanced;
    if (_ZelDulmeIsVirtAdapter(adapter) && data)
        _ZelDulmeVirtCountFrame(adapter, 1, length);
    return ZEL_SUCCESS;
}

// Polls the last written descriptor (or the head write-back word).
STATUS_CODE Confirm(ADAPTER_HANDLE handle, u32 queue, u32 confirm, bool inverted)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    TX_QUEUE_CONTROL *control = TxRing(adapter, queue);
    if (!control)
        return ZEL_RESOURCE_UNAVAILABLE;
    if (confirm == 0)
        return inverted ? ZEL_SUCCESS : DULME_TRANSMIT_TIMED_OUT;
    const u32 last = control->NextToUse == 0 ? control->DescriptorCount - 1 : control->NextToUse - 1;
    const bool head_write_back =
        adapter->TxResourceMethod == ZEL_RESOURCE_METHOD_HEAD_WRITE_BACK && control->HeadWriteBack;
    for (u32 attempt = 0; attempt < confirm; attempt++) {
        bool done;
        if (head_write_back) {
            // A tail that could not be read matches no head: not yet done.
            u32 head = 0, tail = 0;
            ZelKtoUMemcpy(&head, control->HeadWriteBack, 4);
            done = ZelReadMacRegister32(adapter, control->TailRegister, &tail) == ZEL_SUCCESS && head == tail;
        } else {
            const ZEL_DESCRIPTOR d = Fetch(control, last);
            const bool complemented = inverted && (d.Dword[1] & 0xFF000000u) == 0xFF000000u;
            done = complemented ? !(d.Dword[3] & 1u) : (d.Dword[3] & 1u) != 0;
        }
        if (done) {
            HandBack(adapter, control, last, queue);
            return ZEL_SUCCESS;
        }
        ZelDelayMicroseconds(1);
    }
    return inverted ? ZEL_SUCCESS : DULME_TRANSMIT_TIMED_OUT;
}

} // namespace zel::dulme

STATUS_CODE _ZelDulmeTransmitDataAndDescriptorOnQueue(ADAPTER_HANDLE handle, u32 queue, void *data, u32 length,
                                                      void *, void *descriptor)
{
    return TransmitOne(handle, queue, data, length, descriptor, false);
}

STATUS_CODE _ZelDulmeTransmitDescriptorOnQueue(ADAPTER_HANDLE handle, u32 queue, void *descriptor)
{
    return TransmitOne(handle, queue, nullptr, 0, descriptor, false);
}

STATUS_CODE _ZelDulmeConfirmTransmit(ADAPTER_HANDLE handle, u32 queue, u32 confirm)
{
    return Confirm(handle, queue, confirm, false);
}

STATUS_CODE _ZelDulmeTransmitDataAndDescOnQueueAndConfirm(ADAPTER_HANDLE handle, u32 queue, void *data, u32 length,
                                                          u32 confirm, void *flags, void *descriptor)
{
    const STATUS_CODE status = _ZelDulmeTransmitDataAndDescriptorOnQueue(handle, queue, data, length, flags, descriptor);
    if (status != ZEL_SUCCESS)
        return status;
    return _ZelDulmeConfirmTransmit(handle, queue, confirm);
}
