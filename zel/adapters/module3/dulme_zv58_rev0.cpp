// The first 10-gigabit MAC's revision-0 transmit and receive variants: the
// same operations over descriptors that the hardware reads and writes back
// in complemented form.
#include "dulme_queue.h"
#include "zel_debug.h"

using namespace zel::dulme;

STATUS_CODE _ZelDulmeZV58Rev0TransmitDataAndDescriptorOnQueue(ADAPTER_HANDLE handle, u32 queue, void *data,
                                                              u32 length, void *, void *descriptor)
{
    return TransmitOne(handle, queue, data, length, descriptor, true);
}

STATUS_CODE _ZelDulmeZV58Rev0ConfirmTransmit(ADAPTER_HANDLE handle, u32 queue, u32 confirm)
{
    return Confirm(handle, queue, confirm, true);
}

STATUS_CODE _ZelDulmeZV58Rev0TransmitDataOnQueueAndConfirm(ADAPTER_HANDLE handle, u32 queue, void *data, u32 length,
                                                           u32 confirm, void *flags)
{
    const STATUS_CODE status = TransmitPacket(handle, queue, data, length, flags, true);
    return status == ZEL_SUCCESS ? Confirm(handle, queue, confirm, true) : status;
}

STATUS_CODE _ZelDulmeZV58Rev0LoadPackets(ADAPTER_HANDLE handle, u32 queue, void *packets, u32 total, u32 size,
                                         u32 *count)
{
    return LoadPackets(handle, queue, packets, total, size, count, true);
}

STATUS_CODE _ZelDulmeZV58Rev0TransmitPackets(ADAPTER_HANDLE handle, u32 queue, void *packets, u32 total, s32 size,
                                             u32 *count)
{
    return TransmitPackets(handle, queue, packets, total, size, count, true);
}

STATUS_CODE _ZelDulmeZV58Rev0GetTransmitDescriptorCountOnQueue(ADAPTER_HANDLE handle, u32 queue, u32 *count)
{
    ZelMaskedDebugPrint(0x20u, "In _ZelDulmeZV58Rev0TransmitDescriptorCountOnQueue function\n");
    return CountFreeTransmitDescriptors(handle, queue, count, true);
}

STATUS_CODE _ZelDulmeZV58Rev0GetReceiveResourceCountOnQueue(ADAPTER_HANDLE handle, u32 queue, u32 *count)
{
    return CountReadyReceiveDescriptors(handle, queue, count, true);
}

STATUS_CODE _ZelDulmeZV58Rev0ReceiveDataAndDescriptorOnQueue(ADAPTER_HANDLE handle, u32 queue, void *buffer,
                                                             u32 *length, s32 *status, void *descriptor)
{
    return ReceiveOne(handle, queue, buffer, length, status, descriptor, true);
}
