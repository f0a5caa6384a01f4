// Receiving on the 10-gigabit module: one packet at a queue's next-to-clean
// descriptor with its status word (errors, security results, RSS type,
// EtherType filter, VLAN tag), the descriptor handed back to the hardware,
// and the count of ready descriptors. The first MAC's revision 0 keeps its
// descriptors complemented; its variants share this code.
#include <string.h>

#include "dulme_queue.h"
#include "dulme_vf.h"
#include "public_call.h"
#include "zel_debug.h"
#include "zel_os.h"

using namespace zel::dulme;

namespace {

// This mask selects the debug output class for the whole receive path, including the dumps in
// LogDescriptor and LogReceived.
constexpr u32 kDulmeRxTxRx = 0x20u;

// Answers null for a queue without a ring or with a descriptor count of 0. Callers take an index
// modulo DescriptorCount right after this call, so the count test here is what keeps them from
// dividing by zero.
RX_QUEUE_CONTROL *RxRing(ADAPTER_STRUCTURE *adapter, u32 queue)
{
    RX_QUEUE_CONTROL *control = RxQueue(adapter, queue);
    return control && control->Ring && control->DescriptorCount ? control : nullptr;
}

// A complemented image is recognized by its second dword: a bus address below 2^56 has a zero top
// byte, which reads as 0xFF once complemented. The test looks at that byte alone, and the
// descriptor is then turned over as a whole or not at all.
bool ReadsInverted(const ZEL_DESCRIPTOR &d)
{
    return (d.Dword[1] & 0xFF000000u) == 0xFF000000u;
}

void Complement(ZEL_DESCRIPTOR *d)
{
    for (u32 k = 0; k < 4; k++)
        d->Dword[k] = ~d->Dword[k];
}

// Works on a local copy, so turning the image over does not change the ring. The correction has to
// come before Done looks at it: an empty legacy descriptor is handed back with a zero fourth
// dword, which complemented is all ones and would read as finished.
ZEL_DESCRIPTOR Fetch(RX_QUEUE_CONTROL *control, u32 index, bool inverted)
{
    ZEL_DESCRIPTOR image = {};
    _ZelFetchGenericDescriptor(DescriptorAt(control->Ring, index), &image, 0, 0);
    if (inverted && ReadsInverted(image))
        Complement(&image);
    return image;
}

// The done bit is bit 0 of the third dword for type 1 and bit 0 of the fourth for the legacy form.
// The image must already be corrected for inversion.
bool Done(const RX_QUEUE_CONTROL *control, const ZEL_DESCRIPTOR &d)
{
    return control->DescriptorType == 1 ? (d.Dword[2] & 1u) != 0 : (d.Dword[3] & 1u) != 0;
}

// Legacy error byte → status word bits.
constexpr struct {
    u32 error, status;
} kLegacyErrors[] = {{0x01, 0x2}, {0x02, 0x100}, {0x08, 0x200}, {0x10, 0x400},
                     {0x20, 0x800}, {0x40, 0x20}, {0x80, 0x40}};
// Advanced status/error dword → status word bits (27 and 28 carry the
// security result when the frame went through the security unit).
constexpr struct {
    // Both tables lead to the same status bits, so a caller need not know the descriptor form:
    // legacy error 0x01 and advanced bit 24 both become 0x2. The advanced error bits are the
    // legacy error byte moved up by 24.
    u32 bit, status;
} kAdvancedErrors[] = {{1u << 24, 0x2}, {1u << 25, 0x100}, {1u << 27, 0x200}, {1u << 28, 0x400},
                       {1u << 29, 0x800}, {1u << 30, 0x20}, {1u << 31, 0x40}};

void LogDescriptor(const ZEL_DESCRIPTOR &d, u32 status)
{
    ZelMaskedDebugPrint(kDulmeRxTxRx, "RxDescriptor: \n");
    ZelMaskedDebugPrint(kDulmeRxTxRx, "LowPart: %08X, %08X\n", d.Dword[1], d.Dword[0]);
    ZelMaskedDebugPrint(kDulmeRxTxRx, "HighPart: %08X, %08X\n", d.Dword[3], d.Dword[2]);
    ZelMaskedDebugPrint(kDulmeRxTxRx, "StatusError = %08X\n", status);
}

// Builds the caller's status word. Bit 0 means a finished frame, and a descriptor without the
// end-of-packet bit answers 0 as a whole. ReceiveOne passes its inverted flag as plain, which
// keeps revision 0 to the basic error bits and leaves LastRssHash alone.
u32 StatusWord(ADAPTER_STRUCTURE *adapter, const RX_QUEUE_CONTROL *control, const ZEL_DESCRIPTOR &d, bool plain)
{
    u32 status = 0;
    if (control->DescriptorType != 1) {
        if (!(d.Dword[3] & 0x2u))
            return 0;
        status = 1;
        const u32 errors = (d.Dword[3] >> 8) & 0xFF;
        for (const auto &row : kLegacyErrors)
            status |= (errors & row.error) ? row.status : 0;
        // The tag stays in the upper 16 bits, where the descriptor has it. With a fourth dword of
        // 0x0064010B the frame is done, complete and tagged, with error 0x01: the status becomes
        // 0x00640003, for tag 0x64.
        if (d.Dword[3] & 0x8u) {
            status |= d.Dword[3] & 0xFFFF0000u;
            ZelMaskedDebugPrint(kDulmeRxTxRx, "Vlan packet is identified.  VLAN Tag = 0x%04X\n", d.Dword[3] >> 16);
        }
        return status;
    }
    const u32 se = d.Dword[2];
    if (!(se & 0x2u))
        return 0;
    status = 1;
    const bool secured = (se & (1u << 17)) != 0 && !plain && CodeOf(adapter) >= 0x30002;
    for (const auto &row : kAdvancedErrors) {
        // For a secured frame bits 27 and 28 are a two-bit result and not two errors, so their
        // rows are left out here and the result is reported further down.
        if (secured && (row.bit == (1u << 27) || row.bit == (1u << 28)))
            continue;
        status |= (se & row.bit) ? row.status : 0;
    }
    if (plain || CodeOf(adapter) < 0x30002)
        return status;
    const u32 result = (se >> 27) & 3u;
    // The result picks one bit out of four, so result 0 shows up too. A result of 2 gives 0x40000
    // when bits 12 or 13 of the first dword are set, and 0x4000 otherwise. These groups take bits
    // 16 to 19 and 12 to 15, clear of the error bits below and the type fields above.
    if (secured && ((d.Dword[0] >> 12) & 3u)) {
        status |= 0x10000u << result;
    } else if (secured) {
        status |= 0x1000u << result;
        LogDescriptor(d, status);
    }
    // The low four bits of the first dword go to status bits 23 to 26, and the hash is kept in the
    // adapter, where the next complete frame on any queue replaces it.
    status |= (d.Dword[0] & 0xFu) << 23;
    adapter->LastRssHash = d.Dword[1];
    if ((adapter->OffloadMode & 0x2000000u) && !(se & 0x4u))
        LogDescriptor(d, status);
    // With bit 15 set, bits 4 to 6 hold the number of the matching EtherType filter, which goes to
    // status bits 20 to 22. Filter 5 gives 0x500000.
    if (d.Dword[0] & 0x8000u)
        status |= ((d.Dword[0] >> 4) & 7u) << 20;
    return status;
}

// The closing lines of every revision-0 receive.
void LogReceived(u32 queue, const ZEL_DESCRIPTOR &d)
{
    ZelMaskedDebugPrint(kDulmeRxTxRx, "Receive Descriptor (Queue %X):\n", queue);
    ZelMaskedDebugPrint(kDulmeRxTxRx, "  Lower (Buffer Address): %08X'%08X\n", d.Dword[1], d.Dword[0]);
    ZelMaskedDebugPrint(kDulmeRxTxRx, "  Upper: %08X'%08X\n", d.Dword[3], d.Dword[2]);
}

// The descriptor handed back to the hardware; the tail write's status is the
// answer (the next-to-clean index moves on either way: the descriptor was
// taken, and a later tail write hands it back with the ones before it).
STATUS_CODE DulmeRxGiveBack(ADAPTER_STRUCTURE *adapter, RX_QUEUE_CONTROL *control, u32 index,
                            const ZEL_DESCRIPTOR &found, bool inverted)
{
    // The copy has to be taken before the ring entry is overwritten below. It holds the entry as
    // found, still complemented on revision 0.
    if (control->CompletedCopies)
        memcpy(DescriptorAt(control->CompletedCopies, index), &found, DULME_DESCRIPTOR_BYTES);
    ZEL_DESCRIPTOR image = {};
    const u64 bus = control->BufferPhysicalAddresses ? control->BufferPhysicalAddresses[index] : 0;
    image.Dword[0] = (u32)bus;
    image.Dword[1] = (u32)(bus >> 32);
    // Type 1 takes a second address in the upper half, and both are given the same buffer. Done
    // tests bit 0 of the third dword for this type, so the buffer address must be even, or the
    // returned descriptor would read as finished at once.
    if (control->DescriptorType == 1) {
        image.Dword[2] = image.Dword[0];
        image.Dword[3] = image.Dword[1];
    }
    if (inverted)
        Complement(&image);
    // The descriptor must be in the ring before the tail register moves, since the tail write lets
    // the hardware use it. The tail gets the index of this descriptor and not the one after it.
    _ZelReturnGenericDescriptor(DescriptorAt(control->Ring, index), &image, 0, 0);
    const STATUS_CODE written = ZelWriteMacRegister32(adapter, control->TailRegister, index);
    control->NextToCheck = index + 1 < control->DescriptorCount ? index + 1 : 0;
    return written;
}

// Gives the descriptor back as found in the ring, complemented on the
// first MAC's first silicon.
void GiveBackAt(ADAPTER_HANDLE handle, u32 queue, u32 index, bool inverted)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    RX_QUEUE_CONTROL *control = adapter ? RxRing(adapter, queue) : nullptr;
    // A bad queue or index is dropped without a report, as there is no status to return. A valid
    // call also moves NextToCheck to the entry after index, wherever it stood before.
    if (!control || index >= control->DescriptorCount)
        return;
    if (_ZelDulmeIsVirtAdapter(adapter)) {
        _ZelDulmeVirtGiveRxDescToHardware(adapter, queue, index);
        return;
    }
    ZEL_DESCRIPTOR found = {};
    _ZelFetchGenericDescriptor(DescriptorAt(control->Ring, index), &found, 0, 0);
    DulmeRxGiveBack(adapter, control, index, found, inverted);
}

} // namespace

namespace zel::dulme {

// Takes one finished descriptor through fetch, status, copy and give-back. On entry *length is the
// room in buffer, on return the bytes copied. Without a buffer or any room the frame is still
// consumed and *length stays as it was. A failed tail write is returned even though the outputs
// are already filled.
STATUS_CODE ReceiveOne(ADAPTER_HANDLE handle, u32 queue, void *buffer, u32 *length, s32 *status, void *descriptor,
                       bool inverted)
{
    ZelMaskedDebugPrint(kDulmeRxTxRx, "In ZelReceiveDataAndDescriptorOnQueue function (RX Queue = %X)\n", queue);
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    RX_QUEUE_CONTROL *control = RxRing(adapter, queue);
    if (!control)
        return ZEL_RESOURCE_UNAVAILABLE;
    const u32 index = control->NextToCheck % control->DescriptorCount;
    ZEL_DESCRIPTOR d = {};
    _ZelFetchGenericDescriptor(DescriptorAt(control->Ring, index), &d, 0, 0);
    if (inverted && ReadsInverted(d)) {
        ZelMaskedDebugPrint(kDulmeRxTxRx, "Inverting RX descriptor because buffer address starting in FF detected.");
        Complement(&d);
    }
    // Nothing has been consumed or written to the outputs yet, so the caller can simply ask again
    // later.
    if (!Done(control, d)) {
        const u64 physical = control->RingPhysicalAddress + index * 16ull;
        ZelMaskedDebugPrint(kDulmeRxTxRx, "ZelDulmeReceiveDataAndDescriptor: Resource not available.  Queue = %X\n", queue);
        if (inverted) {
            ZelMaskedDebugPrint(kDulmeRxTxRx, "Descriptor V-Address: %08X\n",
                                (u32)(uintptr_t)DescriptorAt(control->Ring, index));
            ZelMaskedDebugPrint(kDulmeRxTxRx, "Descriptor Physical:  %08X\n", (u32)physical);
            LogReceived(queue, d);
        } else {
            ZelMaskedDebugPrint(kDulmeRxTxRx, "Descriptor Physical:  %08X'%08X\n", (u32)(physical >> 32), (u32)physical);
        }
        return ZEL_RESOURCE_UNAVAILABLE;
    }
    if (status)
        *status = (s32)StatusWord(adapter, control, d, inverted);
    const u32 packet = control->DescriptorType == 1 ? d.Dword[3] & 0xFFFFu : d.Dword[2] & 0xFFFFu;
    // The copy is the smallest of the caller's room, the packet length, MaxPacketSize (not on
    // revision 0) and the buffer size. A 1514-byte packet with room for 2048 and larger limits
    // copies 1514; with room for 64 it copies 64 and the rest is lost at the give-back.
    if (buffer && length && *length) {
        u32 copy = *length < packet ? *length : packet;
        if (!inverted && copy > adapter->MaxPacketSize)
            copy = adapter->MaxPacketSize;
        const u32 size = BufferSize();
        if (copy > size)
            copy = size;
        if (control->Buffers && control->Buffers[index])
            ZelKtoUMemcpy(buffer, control->Buffers[index], copy);
        *length = copy;
        ZelMaskedDebugPrint(kDulmeRxTxRx, "%d) Length of packet = %d\n", (int)index, (int)copy);
        ZelMaskedDebugPrint(kDulmeRxTxRx, "%d) Buffer Address: %08X'%08X\n", (int)index, d.Dword[1], d.Dword[0]);
        ZelMaskedDebugPrint(kDulmeRxTxRx, "%d) Raw Fields: %08X'%08X\n", (int)index, d.Dword[3], d.Dword[2]);
    }
    if (descriptor)
        memcpy(descriptor, &d, DULME_DESCRIPTOR_BYTES);
    STATUS_CODE given = ZEL_SUCCESS;
    // The give-back comes after the copy because the hardware may refill the buffer from then on.
    // The ring entry is fetched anew, since d may have been turned over and the saved copy is
    // meant to be the entry as found.
    if (_ZelDulmeIsVirtAdapter(adapter)) {
        _ZelDulmeVirtCountFrame(adapter, 0, packet);
        _ZelDulmeVirtGiveRxDescToHardware(adapter, queue, index);
    } else {
        ZEL_DESCRIPTOR found = {};
        _ZelFetchGenericDescriptor(DescriptorAt(control->Ring, index), &found, 0, 0);
        given = DulmeRxGiveBack(adapter, control, index, found, inverted);
    }
    if (inverted)
        LogReceived(queue, d);
    return given;
}

// Counts without consuming: NextToCheck stays where it is. *count and ReadyCount are written only
// on success.
STATUS_CODE CountReadyReceiveDescriptors(ADAPTER_HANDLE handle, u32 queue, u32 *count, bool inverted)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!count)
        return ZEL_INVALID_PARAMETER;
    RX_QUEUE_CONTROL *control = RxRing(adapter, queue);
    if (!control)
        return ZEL_RESOURCE_UNAVAILABLE;
    u32 ready = 0;
    if (adapter->RxResourceMethod == ZEL_RESOURCE_METHOD_HEAD_TAIL) {
        // Registers that could not be read count nothing: counted from 0
        // the ring would show descriptors ready that the hardware has not
        // written. The failure is the answer.
        u32 head = 0, tail = 0;
        const STATUS_CODE both = ReadInOrder(adapter, {{control->HeadRegister, &head}, {control->TailRegister, &tail}});
        if (both != ZEL_SUCCESS)
            return both;
        // The distance from tail to head around the ring. With 512 descriptors, tail 500 and head
        // 10 give 10 + 512 - 500 = 22; equal values give the full 512.
        ready = tail < head ? head - tail : head + control->DescriptorCount - tail;
    } else {
        // Walks from the next descriptor to clean up to the first unfinished one. The bound on
        // ready ends the walk when the whole ring is finished.
        u32 at = control->NextToCheck % control->DescriptorCount;
        while (ready < control->DescriptorCount && Done(control, Fetch(control, at, inverted))) {
            ready++;
            at = at + 1 < control->DescriptorCount ? at + 1 : 0;
        }
    }
    control->ReadyCount = ready;
    *count = ready;
    return ZEL_SUCCESS;
}

} // namespace zel::dulme

STATUS_CODE _ZelDulmeReceiveDataAndDescriptorOnQueue(ADAPTER_HANDLE handle, u32 queue, void *buffer, u32 *length,
                                                     s32 *status, void *descriptor)
{
    return ReceiveOne(handle, queue, buffer, length, status, descriptor, false);
}

// Through the adapter's receive slot, so a revision-0 port takes its variant.
STATUS_CODE _ZelDulmeReceiveDataOnQueue(ADAPTER_HANDLE handle, u32 queue, void *buffer, u32 *length, s32 *status)
{
    return ZelReceiveDataAndDescriptorOnQueue(handle, queue, buffer, length, status, nullptr);
}

STATUS_CODE _ZelDulmeGetReceiveResourceCountOnQueue(ADAPTER_HANDLE handle, u32 queue, u32 *count)
{
    return CountReadyReceiveDescriptors(handle, queue, count, false);
}

void _ZelDulmeGiveRxDescToHardware(ADAPTER_HANDLE handle, u32 queue, u32 index)
{
    GiveBackAt(handle, queue, index, false);
}

void _ZelDulmeZV58Rev0GiveRxDescToHardware(ADAPTER_HANDLE handle, u32 queue, u32 index)
{
    GiveBackAt(handle, queue, index, true);
}
