// The receive path of the 100-gigabit module: taking the next completed
// descriptor with its packet and status, giving descriptors back, counting
// completed descriptors, and enabling or disabling a receive queue.
#include <string.h>

#include "ozuk_common.h"
#include "ozuk_txrx.h"
#include "zel_debug.h"
#include "zel_generic.h"
#include "zel_os.h"
#include "zel_txrx_calls.h"

namespace {

using namespace zel::ozuk;

constexpr u32 kOzukTxrxRxRx = 0x800;
constexpr u32 kOzukTxrxRxUnit = 16;
constexpr u32 kEnableRequest = 1, kEnabledStatus = 4;

constexpr auto &Qword = ZelDescriptorQword;

u32 Units(const OZUK_RX_QUEUE *q)
{
    return q->descriptor_type == 1 ? 2 : 1;
}

u32 Descriptors(const OZUK_RX_QUEUE *q)
{
    return q->descriptor_count / Units(q);
}

void *Slot(OZUK_RX_QUEUE *q, u32 index)
{
    return static_cast<u8 *>(q->ring) + (size_t)index * Units(q) * kOzukTxrxRxUnit;
}

u32 Kind(const OZUK_RX_QUEUE *q, bool fetch)
{
    return q->descriptor_type == 1 ? 5 : (fetch ? 2 : 0);
}

// The status word of a written-back descriptor.
s32 StatusWord(const ZEL_DESCRIPTOR *d, bool wide)
{
    const u64 q0 = Qword(d, 0), q1 = Qword(d, 1);
    if (!(q1 & 2))
        return 0;
    static const struct {
        u32 bit;
        u32 flag;
    } kMap[] = {{19, 0x100000}, {20, 0x200000}, {21, 0x400000}, {22, 0x40}, {23, 0x20}, {24, 0x1000000}};
    u32 status = 1;
    for (const auto &m : kMap) {
        if (q1 >> m.bit & 1)
            status |= m.flag;
    }
    if (q1 & 4) {
        const u16 tag = (u16)(q0 >> 16);
        ZelMaskedDebugPrint(kOzukTxrxRxRx, "Vlan packet is identified.  VLAN Tag = 0x%04X\n", tag);
        status = (status & 0xFFFF) | (u32)tag << 16;
    }
    if (wide && (d->Dword[4] & 1)) {
        const u16 tag = (u16)(d->Dword[5] >> 16);
        ZelMaskedDebugPrint(kOzukTxrxRxRx, "Vlan packet is identified.  VLAN Tag 2 = 0x%04X\n", tag);
        status = (status & 0xFFFF) | (u32)tag << 16;
    }
    return (s32)status;
}

// A poll that cannot be read shows neither state (read as 0 it would pass
// for a disabled queue): the wait polls again, and a last poll that fails
// leaves the queue not switched.
STATUS_CODE WaitFor(hw_100g *hw, u32 queue, bool enabled)
{
    for (int poll = 0; poll < 21; poll++) {
        u32 value = 0;
        if (ozuk_rd32_checked(hw, OZUK_QRX_CTRL(queue), &value) == ZEL_SUCCESS &&
            ((value & kEnabledStatus) != 0) == enabled)
            return ZEL_SUCCESS;
        ZelDelayMilliseconds(5);
    }
    return enabled ? OZUK_STATUS_QUEUE_ENABLE_FAILED : OZUK_STATUS_QUEUE_DISABLE_FAILED;
}

STATUS_CODE SwitchQueue(ADAPTER_HANDLE handle, u32 queue, bool enable)
{
    hw_100g *hw = HwOf(OpenAdapter(handle));
    if (!hw)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (queue >= _ZelOzukGetRxQueueCount(handle))
        return ZEL_INVALID_PARAMETER;
    const u32 reg = OZUK_QRX_CTRL(queue);
    // The switch is a read-modify-write: a control word never read would be
    // written back as 0 around the request bit, so its failure is the answer.
    u32 value = 0;
    const STATUS_CODE read = ozuk_rd32_checked(hw, reg, &value);
    if (read != ZEL_SUCCESS)
        return read;
    if (((value & kEnabledStatus) != 0) == enable)
        return ZEL_SUCCESS;
    ozuk_wr32(hw, reg, enable ? (value | kEnableRequest) : (value & ~kEnableRequest));
    const STATUS_CODE status = WaitFor(hw, queue, enable);
    if (status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kOzukTxrxRxRx,
                            enable ? "ERROR: Could not enable Rx queue no %d, although tried for 100 milliseconds\n"
                                   : "ERROR: Could not disable Rx queue no %d, although tried for 100 milliseconds\n",
                            (int)queue);
    return status;
}

} // namespace

STATUS_CODE _ZelOzukEnableRxQueue(ADAPTER_HANDLE handle, u32 queue)
{
    return SwitchQueue(handle, queue, true);
}

STATUS_CODE _ZelOzukDisableRxQueue(ADAPTER_HANDLE handle, u32 queue)
{
    return SwitchQueue(handle, queue, false);
}

u8 _ZelOzukIsQueueEnabled(ADAPTER_HANDLE handle, u32 queue, u8 transmit)
{
    hw_100g *hw = HwOf(OpenAdapter(handle));
    if (!hw)
        return 0;
    if (transmit)
        return _ZelOzukIsTransmitEnabled(handle);
    return (ozuk_rd32(hw, OZUK_QRX_CTRL(queue)) & kEnabledStatus) ? 1 : 0;
}

STATUS_CODE _ZelOzukGiveRxDescToHardware(ADAPTER_HANDLE handle, u32 queue, u32 index)
{
    OZUK_RX_QUEUE *q = _ZelOzukRxQueue(handle, queue);
    hw_100g *hw = HwOf(OpenAdapter(handle));
    if (!q || !hw || !q->ring || index >= Descriptors(q))
        return ZEL_INVALID_PARAMETER;
    const bool wide = q->descriptor_type == 1;
    ZEL_DESCRIPTOR image;
    auto *d = static_cast<ZEL_DESCRIPTOR *>(_ZelFetchGenericDescriptor(Slot(q, index), &image, Kind(q, true), 1));
    memcpy(static_cast<u8 *>(q->cache) + (size_t)index * Units(q) * kOzukTxrxRxUnit, d, Units(q) * kOzukTxrxRxUnit);
    const u64 buffer = q->buffer_physical ? q->buffer_physical[index * Units(q)] : 0;
    memset(d, 0, sizeof(ZEL_DESCRIPTOR));
    d->Dword[0] = d->Dword[2] = (u32)buffer;
    d->Dword[1] = d->Dword[3] = (u32)(buffer >> 32);
    _ZelReturnGenericDescriptor(Slot(q, index), d, wide ? 5 : 0, 1);
    ozuk_wr32(hw, OZUK_QRX_TAIL(queue), index);
    q->tail_value = index;
    q->next_to_clean = index + 1 >= Descriptors(q) ? 0 : index + 1;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelOzukReceiveDataAndDescriptorOnQueue(ADAPTER_HANDLE handle, u32 queue, void *buffer, u32 *length,
                                                    s32 *status, void *descriptor)
{
    ZelMaskedDebugPrint(kOzukTxrxRxRx, "%s (RX Queue = %d)\n", __func__, (int)queue);
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    OZUK_RX_QUEUE *q = _ZelOzukRxQueue(handle, queue);
    if (!adapter || !q || !q->ring || !q->buffers)
        return ZEL_RESOURCE_UNAVAILABLE;
    const bool wide = q->descriptor_type == 1;
    const u32 index = q->next_to_clean;
    ZEL_DESCRIPTOR image;
    auto *d = static_cast<ZEL_DESCRIPTOR *>(_ZelFetchGenericDescriptor(Slot(q, index), &image, Kind(q, true), 1));
    const u64 q1 = Qword(d, 1);
    if (!(q1 & 1)) {
        ZelMaskedDebugPrint(kOzukTxrxRxRx, "_ZelOzukReceiveDataAndDescriptorOnQueue: Resource not available.  Queue = %X\n",
                            queue);
        ZelMaskedDebugPrint(kOzukTxrxRxRx, "Descriptor Physical:  %08X'%08X\n", (u32)(q->ring_physical >> 32),
                            (u32)q->ring_physical);
        return ZEL_RESOURCE_UNAVAILABLE;
    }
    if (status)
        *status = StatusWord(d, wide);
    if (buffer && length && *length) {
        // Bounded by the caller's length, the packet and the largest packet.
        u32 copy = (u32)(q1 >> 38);
        if (*length < copy)
            copy = *length;
        if (adapter->MaxPacketSize < copy)
            copy = adapter->MaxPacketSize;
        *length = copy;
        const u32 unit = index * Units(q);
        ZelKtoUMemcpy(buffer, q->buffers[unit], copy);
        ZelMaskedDebugPrint(kOzukTxrxRxRx, "%d) Length of packet = %d\n", (int)index, (int)copy);
        ZelMaskedDebugPrint(kOzukTxrxRxRx, "%d) Buffer Address: %08X'%08X\n", (int)index, (u32)(q->buffer_physical[unit] >> 32),
                            (u32)q->buffer_physical[unit]);
        ZelMaskedDebugPrint(kOzukTxrxRxRx, "%d) Raw Fields: %08X'%08X\n", (int)index, d->Dword[3], d->Dword[2]);
    }
    if (descriptor)
        memcpy(descriptor, d, Units(q) * kOzukTxrxRxUnit);
    return _ZelOzukGiveRxDescToHardware(handle, queue, index);
}

STATUS_CODE _ZelOzukReceiveDataOnQueue(ADAPTER_HANDLE handle, u32 queue, void *buffer, u32 *length, s32 *status)
{
    return ZelReceiveDataAndDescriptorOnQueue(handle, queue, buffer, length, status, nullptr);
}

STATUS_CODE _ZelOzukGetReceiveResourceCountOnQueue(ADAPTER_HANDLE handle, u32 queue, u32 *count)
{
    OZUK_RX_QUEUE *q = _ZelOzukRxQueue(handle, queue);
    if (!q || !q->ring)
        return ZEL_RESOURCE_UNAVAILABLE;
    const u32 n = Descriptors(q);
    u32 done = 0;
    for (u32 i = q->next_to_clean % (n ? n : 1); n && done < n; i = (i + 1) % n) {
        ZEL_DESCRIPTOR image;
        auto *d = static_cast<ZEL_DESCRIPTOR *>(_ZelFetchGenericDescriptor(Slot(q, i), &image, Kind(q, true), 1));
        if (!(Qword(d, 1) & 1))
            break;
        done++;
    }
    q->resource_count = done;
    if (!count)
        return ZEL_INVALID_PARAMETER;
    *count = done;
    return ZEL_SUCCESS;
}
