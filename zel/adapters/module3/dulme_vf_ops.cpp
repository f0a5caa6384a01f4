// The 10-gigabit VF adapter's operations: transmit and receive units, queue
// selection and set-up on its own register space, descriptor types (advanced
// only), link, MAC address, statistics folded with wrap counts, offload
// capabilities and its mail to the PF.
#include <string.h>

#include <initializer_list>
#include <iterator>

#include "dulme_vf.h"
#include "shared/dulme_api.h"
#include "zel_debug.h"
#include "zel_eeprom_calls.h"
#include "zel_link_calls.h"
#include "zel_offload_calls.h"
#include "zel_os.h"

namespace {

using namespace zel::dulme;

// These three are masks for ZelMaskedDebugPrint and touch no hardware.
constexpr u32 kUnits = 0x8u, kDulmeVfOpsReset = 0x800u, kDulmeVfOpsOffload = 0x100000u;
// Counts register reads rather than time; EnableQueue sleeps 1 ms after each failed read, so a
// dead queue costs about half a second.
constexpr u32 kQueueEnable = DULME_QUEUE_ENABLE, kEnableReads = 500;
constexpr u32 kVfLinks = 0x0010, kLinkUp = 1u << 30, kLink10G = 1u << 29;
// Both mail limits come to about 5 seconds: 1000 acknowledgement checks 5 ms apart when sending,
// 5001 message checks 1 ms apart when receiving.
constexpr u32 kMailWords = 16, kSendChecks = 1000, kReceiveChecks = 5001;
// Statistics block indexes.
constexpr u32 kRxPackets = 80, kTxPackets = 81, kRxOctets = 79, kTxOctets = 63, kGoodRx = 58, kGoodTx = 61,
              kGoodRxOctets = 62, kMulticastRx = 60;

// Registers that belong to the PF are reached through this handle, while the VF's own go through
// its own adapter. Mixing the two up reaches a different register space at the same offset.
ADAPTER_HANDLE DulmeVfOpsParent(const ADAPTER_STRUCTURE *adapter)
{
    return adapter->VirtualFunction.ParentHandle;
}

// Each queue's registers lie 64 bytes after those of the queue before, so queue 3 has its control
// at 0x1028 + 0xC0 = 0x10E8. The transmit side has the same spacing from 0x2028.
u32 RxControl(u32 queue)
{
    return 0x1028 + 64 * queue;
}
u32 TxControl(u32 queue)
{
    return 0x2028 + 64 * queue;
}

// Sets the enable bit of a queue and waits (1 ms a read, at most 500 reads)
// until it reads back; false when it never does.
bool EnableQueue(ADAPTER_STRUCTURE *adapter, u32 offset)
{
    // ModifyReg takes the bits to clear first and the bits to set second, so this sets the enable
    // bit and keeps the rest of the control.
    ModifyReg(adapter, offset, 0, kQueueEnable);
    for (u32 reads = 0; reads < kEnableReads; reads++) {
        // The read comes before the delay, so a queue that answers at once costs no wait.
        if (Reg(adapter, offset) & kQueueEnable)
            return true;
        ZelDelayMilliseconds(1);
    }
    return false;
}

// A 32-bit counter register folded into a 64-bit counter with its own wrap
// count, when it could be read: taken as 0, an unread one would count as a
// wrap and add 2^32 to the counter for good.
void FoldRegister(ADAPTER_STRUCTURE *adapter, u32 offset, u64 &counter, u32 &wraps)
{
    u32 reading = 0;
    if (ZelReadMacRegister32(adapter, offset, &reading) != ZEL_SUCCESS)
        return;
    // A reading below the low half of the counter means the register went past 2^32. With the
    // counter at 0x1FFFFFFF0, wraps at 1 and a reading of 0x10, wraps becomes 2 and the counter
    // 0x200000010. Just one wrap can be seen between two calls, so the counter and its wrap count
    // must be kept together and folded often enough.
    if (reading < (u32)counter)
        wraps++;
    counter = (u64)wraps << 32 | reading;
}

// A VF has advanced descriptors only.
void WarnAdvancedOnly(const char *operation, u32 type)
{
    // Another type is reported but not refused; the callers go on and force type 1.
    if (type != 1)
        ZelMaskedDebugPrint(kDulmeVfOpsReset, "%s forcing advanced descriptor type. %d was requested.\n", operation, (int)type);
}
// The callback runs just for records whose type really changed, and after the new type is stored.
// The receive side relies on that order, because its callback writes the stored type into a
// register.
template <typename Record, typename Changed> void ForceAdvanced(Record *records, u32 count, Changed changed)
{
    for (u32 q = 0; q < count; q++) {
        if (records[q].DescriptorType != 1) {
            records[q].DescriptorType = 1;
            changed(q);
        }
    }
}

// The mail record: u16 VF number, u16 length in words, the words.
struct Mail {
    // The length is set by the caller in both directions: the words to send, or the words to take
    // from the mailbox.
    u16 vf;
    u16 length;
    u32 words[kMailWords];
};

// Checks shared by both mail calls. The out pointers are written only on success, and the callers
// treat any non-zero status as failure, so ZEL_SUCCESS has to stay zero.
STATUS_CODE MailOf(ADAPTER_HANDLE handle, void *record, dulme_hw **hw, Mail **mail)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!record)
        return ZEL_INVALID_PARAMETER;
    *hw = HwOf(adapter);
    *mail = static_cast<Mail *>(record);
    return ZEL_SUCCESS;
}

} // namespace

// ---- Units and queues ----

STATUS_CODE _ZelDulmeVirtSetTransmitUnit(ADAPTER_HANDLE handle, u8 enable)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    // Enabling starts queue 0 alone, after bit 0 of a parent register is set; other queues are
    // enabled when they are made current. A queue that does not come up is logged and the status
    // is still success.
    if (enable) {
        ModifyReg(ValidAdapter(DulmeVfOpsParent(adapter)), 0x4A80, 0, 1);
        if (!EnableQueue(adapter, TxControl(0)))
            ZelMaskedDebugPrint(kUnits, "Unable to Set Transmit Path\n");
        return ZEL_SUCCESS;
    }
    // Disabling covers every transmit queue but writes only to those that read as enabled, and
    // does not wait for the bit to clear.
    for (u32 q = 0; q < ZelGetTxQueueCount(adapter); q++) {
        if (_ZelDulmeVirtIsQueueEnabled(adapter, q, 1))
            ModifyReg(adapter, TxControl(q), kQueueEnable, 0);
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelDulmeVirtSetReceiveUnit(ADAPTER_HANDLE handle, u8 enable)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    ADAPTER_STRUCTURE *parent = ValidAdapter(DulmeVfOpsParent(adapter));
    // The parent's receive and DMA controls get their enables over their
    // values as read: one that could not be read is not written from nothing
    // (the PF's filter and mode bits would be cleared), and the failure is
    // the answer.
    u32 receive_control = 0;
    const STATUS_CODE control_read = ZelReadMacRegister32(parent, 0x3000, &receive_control);
    // Disabling clears just the VF's own queue bits. The parent's registers keep their values, and
    // the status of the read above plays no part in the answer.
    if (!enable) {
        for (u32 q = 0; q < ZelGetRxQueueCount(adapter); q++)
            ModifyReg(adapter, RxControl(q), kQueueEnable, 0);
        return ZEL_SUCCESS;
    }
    // These parent registers are written whole with all ones, so there is no earlier value to read
    // and keep.
    for (u32 reg : {0x51E0u, 0x51E4u, 0x8110u, 0x8114u})
        SetReg(parent, reg, 0xFFFFFFFFu);
    const u32 current = PrivateOf(adapter)->CurrentRxQueue;
    EnableQueue(adapter, RxControl(current));
    // The tail goes to the last descriptor, for example 255 in a ring of 256. A tail equal to the
    // head would mean an empty ring, so one descriptor is held back.
    if (RX_QUEUE_CONTROL *control = RxQueue(adapter, current))
        SetReg(adapter, 0x1018 + 64 * current, control->DescriptorCount - 1);
    // Written only when bit 0 is still clear, so a parent that is already receiving is not
    // disturbed.
    if (control_read == ZEL_SUCCESS && !(receive_control & 1u))
        SetReg(parent, 0x3000, receive_control | 1u);
    u32 dma = 0;
    const STATUS_CODE dma_read = ZelReadMacRegister32(parent, 0x2F00, &dma);
    if (dma_read == ZEL_SUCCESS && !(dma & 0x10000u))
        SetReg(parent, 0x2F00, dma | 0x1000u);
    // The first failed read gives the status. By now the VF's queue has been enabled, so an error
    // here does not mean that nothing was changed.
    return control_read != ZEL_SUCCESS ? control_read : dma_read;
}

// The current transmit queue on the VF's own registers: its ring made when
// missing and the queue enabled; a VF has no round-robin mode and no
// slow-platform wait.
STATUS_CODE _ZelDulmeVirtSetCurrentTxQueue(ADAPTER_HANDLE handle, u32 queue)
{
    // This comes first because it checks the request and makes a missing ring; on failure the
    // queue's enable bit is left alone.
    const STATUS_CODE made = _ZelDulmeMakeTxQueueCurrent(handle, queue);
    if (made != ZEL_SUCCESS)
        return made;
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    // A queue that is already running is not written again. Unlike EnableQueue, this does not wait
    // for the bit to read back.
    if (!_ZelDulmeVirtIsQueueEnabled(adapter, queue, 1))
        ModifyReg(adapter, TxControl(queue), 0, kQueueEnable);
    return ZEL_SUCCESS;
}

// The current receive queue: the PF's selection, whose set-up of a missing
// ring lays it on the VF's own registers.
STATUS_CODE _ZelDulmeVirtSetCurrentRxQueue(ADAPTER_HANDLE handle, u32 queue)
{
    return _ZelDulmeSetCurrentRxQueue(handle, queue);
}

// Accepts any request and changes nothing; the handle is not even opened.
STATUS_CODE _ZelDulmeVirtSetInterrupts(ADAPTER_HANDLE, u8)
{
    return ZEL_SUCCESS;
}

// An adapter that cannot be opened gives 0, the same answer as a disabled queue, so 0 alone does
// not prove that the adapter is there.
u8 _ZelDulmeVirtIsQueueEnabled(ADAPTER_HANDLE handle, u32 queue, u8 transmit)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return 0;
    return (Reg(adapter, (transmit ? TxControl(0) : RxControl(0)) + 64 * queue) & kQueueEnable) ? 1 : 0;
}

// Fills the ring with buffer addresses, enables the queue, then writes its registers. The ring
// must already be allocated. The register offsets stored here are used later by
// _ZelDulmeVirtGiveRxDescToHardware.
STATUS_CODE _ZelDulmeVirtSetupReceiveStructuresPerQueue(ADAPTER_STRUCTURE *adapter, u32 queue)
{
    RX_QUEUE_CONTROL *control = RxQueue(adapter, queue);
    if (!control || !control->Ring)
        return ZEL_RESOURCE_UNAVAILABLE;
    control->TailRegister = 0x1018 + 64 * queue;
    control->HeadRegister = 0x1010 + 64 * queue;
    control->ReadyCount = 0;
    // Must be set before _ZelDulmeVirtSetupRxDefaultsOnQueue is called below, which puts this
    // value into the split control.
    control->DescriptorType = 1;
    for (u32 j = 0; j < control->DescriptorCount; j++) {
        ZEL_DESCRIPTOR image = {};
        const u64 bus = control->BufferPhysicalAddresses ? control->BufferPhysicalAddresses[j] : 0;
        // An advanced receive descriptor holds a packet address and a header address, and both get
        // the same buffer. A bus address of 0x123456000 gives 0x23456000 in dwords 0 and 2 and 1
        // in dwords 1 and 3.
        image.Dword[0] = image.Dword[2] = (u32)bus;
        image.Dword[1] = image.Dword[3] = (u32)(bus >> 32);
        ZelUtoKMemcpy(DescriptorAt(control->Ring, j), &image, DULME_DESCRIPTOR_BYTES);
        // Clears the software copies too, so that completions from an earlier use of the ring are
        // not taken for new ones.
        if (control->CompletedCopies)
            memset(DescriptorAt(control->CompletedCopies, j), 0, DULME_DESCRIPTOR_BYTES);
    }
    EnableQueue(adapter, RxControl(queue));
    _ZelDulmeVirtSetupRxDefaultsOnQueue(adapter, queue);
    SetReg(adapter, 0x1000 + 64 * queue, (u32)control->RingPhysicalAddress);
    SetReg(adapter, 0x1004 + 64 * queue, (u32)(control->RingPhysicalAddress >> 32));
    SetReg(adapter, 0x1008 + 64 * queue, control->DescriptorCount * DULME_DESCRIPTOR_BYTES);
    SetReg(adapter, control->HeadRegister, 0);
    // The tail comes last because it hands the descriptors to the hardware, which needs the ring's
    // address, length and head in place by then.
    SetReg(adapter, control->TailRegister, control->DescriptorCount - 1);
    control->NextToCheck = 0;
    return ZEL_SUCCESS;
}

void _ZelDulmeVirtSetupRxDefaultsOnQueue(ADAPTER_STRUCTURE *adapter, u32 queue)
{
    RX_QUEUE_CONTROL *control = RxQueue(adapter, queue);
    if (!control)
        return;
    const u32 largest = ZelGetMaximumContiguousAllocationSize();
    // The buffer size is in units of 1024 bytes. An allocation limit of 8192 gives 8, a limit that
    // is not a multiple of 1024 falls back to 2, and a limit of DULME_MAX_BUFFER_SIZE or more
    // keeps 16.
    u32 field = 16;
    if (largest < DULME_MAX_BUFFER_SIZE)
        field = largest % 1024 == 0 ? largest >> 10 : 2;
    const u32 offset = 0x1014 + 64 * queue;
    // The buffer size and descriptor type go into the split control as read:
    // one that could not be read is not written from nothing.
    u32 current = 0;
    if (ZelReadMacRegister32(adapter, offset, &current) == ZEL_SUCCESS) {
        // The low six bits are replaced by the size, bits 8 to 13 and 22 to 26 are cleared, and
        // the type goes in from bit 25. A register that read 0, with size 16 and type 1, becomes
        // 0x02000010.
        const u32 srrctl = ((field | (current & ~0x3Fu)) & 0xF83FC0FFu) | (control->DescriptorType << 25);
        SetReg(adapter, offset, srrctl);
        ZelMaskedDebugPrint(kDulmeVfOpsReset, "Wrote 0x%08x to the VF SRRCTL%d\n", srrctl, (int)queue);
    }
    ADAPTER_STRUCTURE *parent = ValidAdapter(DulmeVfOpsParent(adapter));
    // VF numbers start at 16 here, so VF 16 uses the parent register at 0xF000 and VF 18 the one
    // at 0xF008. A smaller number would wrap around in unsigned arithmetic.
    const u32 vmolr = 0xF000 + 4 * (PrivateOf(adapter)->VfNumber - 16);
    ModifyReg(parent, vmolr, 0, 0x19000000u);
    ZelMaskedDebugPrint(kDulmeVfOpsReset, "Wrote 0x%08x to the VMOLR\n", Reg(parent, vmolr));
}

// Returns one used descriptor to the ring. The completed descriptor is saved first, then rebuilt,
// and only then does the tail move. A missing ring or an index past the end is ignored.
void _ZelDulmeVirtGiveRxDescToHardware(ADAPTER_HANDLE handle, u32 queue, u32 index)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    RX_QUEUE_CONTROL *control = adapter ? RxQueue(adapter, queue) : nullptr;
    if (!control || !control->Ring || index >= control->DescriptorCount)
        return;
    ZEL_DESCRIPTOR d = {};
    _ZelFetchGenericDescriptor(DescriptorAt(control->Ring, index), &d, 0, 0);
    // The copy must be taken before the dwords are overwritten below, or the completion's status
    // and length would be lost.
    if (control->CompletedCopies)
        memcpy(DescriptorAt(control->CompletedCopies, index), &d, DULME_DESCRIPTOR_BYTES);
    d.Dword[2] = d.Dword[3] = 0;
    // The hardware's write-back replaced the buffer address in an advanced descriptor, so it is
    // put back from the saved list. For another type, dwords 0 and 1 stay as fetched.
    if (control->DescriptorType == 1) {
        const u64 bus = control->BufferPhysicalAddresses ? control->BufferPhysicalAddresses[index] : 0;
        d.Dword[0] = d.Dword[2] = (u32)bus;
        d.Dword[1] = d.Dword[3] = (u32)(bus >> 32);
    }
    _ZelReturnGenericDescriptor(DescriptorAt(control->Ring, index), &d, 0, 0);
    // Moving the tail lets the hardware use the descriptor, so the rebuilt one has to be in the
    // ring before this.
    _ZelDulmeVirtWriteMacRegister32(adapter, control->TailRegister, index);
    // Wraps at the end of the ring: in a ring of 256, index 255 is followed by 0.
    control->NextToCheck = index + 1 < control->DescriptorCount ? index + 1 : 0;
}

void _ZelDulmeVirtWriteTransmitRegisterDefaults(ADAPTER_STRUCTURE *adapter, TX_QUEUE_CONTROL *control, u32 queue)
{
    SetReg(adapter, 0x2000 + 64 * queue, (u32)control->RingPhysicalAddress);
    SetReg(adapter, 0x2004 + 64 * queue, (u32)(control->RingPhysicalAddress >> 32));
    SetReg(adapter, 0x2008 + 64 * queue, control->DescriptorCount * DULME_DESCRIPTOR_BYTES);
    control->HeadRegister = 0x2010 + 64 * queue;
    control->TailRegister = 0x2018 + 64 * queue;
    // Head and tail both at 0 mean an empty ring, so nothing is sent until the tail moves.
    SetReg(adapter, control->HeadRegister, 0);
    SetReg(adapter, control->TailRegister, 0);
    // The rest applies only when completions are found by head write-back and its memory exists;
    // otherwise the registers above are the whole set-up.
    if (ZelGetCurrentResourceMethod(adapter, 1) != ZEL_RESOURCE_METHOD_HEAD_WRITE_BACK || !control->HeadWriteBack)
        return;
    ZelMaskedDebugPrint(kUnits, "Turning on head write-back feature.\n");
    // Cleared before the hardware is given the address, so an old head value is not read as
    // progress.
    ZelKMemset(control->HeadWriteBack, 0, 4);
    // Bit 0 of the low half switches the feature on and is not part of the address, so the
    // write-back memory must be aligned to leave that bit free.
    const u32 low = (u32)control->HeadWriteBackPhysicalAddress | 1u;
    const u32 high = (u32)(control->HeadWriteBackPhysicalAddress >> 32);
    SetReg(adapter, 0x2038 + 64 * queue, low);
    SetReg(adapter, 0x203C + 64 * queue, high);
    ZelMaskedDebugPrint(kUnits, "Wrote 0x%08X'0x%08X to VFTDWBAH'VFTDWBAL \n", high, low);
}

STATUS_CODE _ZelDulmeVirtSetTxDescriptorType(ADAPTER_HANDLE handle, u32 type)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    WarnAdvancedOnly("_ZelDulmeVirtSetTxDescriptorType", type);
    // Only the software records change; no transmit register is written here.
    ForceAdvanced(TxQueues(adapter), PrivateOf(adapter)->TxQueueCount,
                  [](u32) { ZelMaskedDebugPrint(kDulmeVfOpsReset, "Setting TX descriptor type %d\n", 1); });
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelDulmeVirtSetRxDescriptorType(ADAPTER_HANDLE handle, u32 type)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    WarnAdvancedOnly("_ZelDulmeVirtSetRxDescriptorType", type);
    // A queue that has a ring gets its split control rewritten to match the new type. One without
    // a ring gets it when _ZelDulmeVirtSetupReceiveStructuresPerQueue runs.
    ForceAdvanced(RxQueues(adapter), PrivateOf(adapter)->RxQueueCount, [adapter](u32 q) {
        if (RxQueues(adapter)[q].Ring)
            _ZelDulmeVirtSetupRxDefaultsOnQueue(adapter, q);
    });
    return ZEL_SUCCESS;
}

// ---- Link and identity ----

STATUS_CODE _ZelDulmeVirtGetLinkState(ADAPTER_HANDLE handle, LINK_STATE *state)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!state)
        return ZEL_INVALID_PARAMETER;
    const u32 links = Reg(adapter, kVfLinks);
    state->LinkEstablished = (links & kLinkUp) ? 1 : 0;
    // Anything but the 10-gigabit bit is reported as 32, also while the link is down, so the speed
    // means something only when LinkEstablished is 1.
    state->SpeedDuplex = (links & kLink10G) ? 128 : 32;
    state->LinkEstablishedCopy = state->LinkEstablished;
    state->MediaType = 5;
    return ZEL_SUCCESS;
}

// The link belongs to the PF, so nothing is reset and the settings are ignored. The caller gets
// the parent's present link state if it passed a place for it, and the status of that query is not
// passed on.
STATUS_CODE _ZelDulmeVirtResetLink(ADAPTER_HANDLE handle, LINK_SETTINGS *, LINK_STATE *state)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (state)
        ZelGetLinkState(DulmeVfOpsParent(adapter), state);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelDulmeVirtGetLinkCapabilities(ADAPTER_HANDLE handle, u32 *capabilities)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    return adapter ? ZelGetLinkCapabilities(DulmeVfOpsParent(adapter), capabilities) : ZEL_INVALID_ADAPTER_HANDLE;
}

u32 _ZelDulmeVirtGetMediaType(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    return adapter ? ZelGetMediaType(DulmeVfOpsParent(adapter)) : 0xFFFF;
}

u8 _ZelDulmeVirtHasLinkChanged(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return 0;
    // The link bit of the VF's link register (bit 30), remembered per VF. A
    // register that could not be read shows no change and leaves the
    // remembered state as it is.
    u32 links = 0;
    if (ZelReadMacRegister32(adapter, kVfLinks, &links) != ZEL_SUCCESS)
        return 0;
    const u8 up = (links & kLinkUp) ? 1 : 0;
    DULME_PRIVATE *block = PrivateOf(adapter);
    // Compares with the state at the last successful call and then stores the new one, so each
    // change is reported once. A link that drops and returns between two calls shows no change.
    const u8 changed = up != block->VfLinkUp ? 1 : 0;
    block->VfLinkUp = up;
    return changed;
}

STATUS_CODE _ZelDulmeVirtReadAdapterMacAddress(ADAPTER_HANDLE handle, u8 *address)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    // Matches ProgramPfForVfs, which puts the address of VF j in entry j + 1: VF number 16 is j =
    // 0 and reads entry 1. The address is the one held by the parent, and a null pointer is
    // accepted and skipped.
    if (address)
        ZelGetRarEntry(DulmeVfOpsParent(adapter), PrivateOf(adapter)->VfNumber - 15, address, nullptr, nullptr);
    return ZEL_SUCCESS;
}

// ---- Statistics ----

void _ZelDulmeVirtCountFrame(ADAPTER_STRUCTURE *adapter, u8 transmit, u32 length)
{
    // Counts frames in software. _ZelDulmeVirtGetAdapterStatistics relies on these counts on a
    // slow platform; elsewhere it replaces the packet counts with the hardware's.
    u64 *counters = PrivateOf(adapter)->Statistics;
    counters[transmit ? kGoodTx : kGoodRx] += 1;
    counters[transmit ? kTxOctets : kGoodRxOctets] += length;
}

STATUS_CODE _ZelDulmeVirtUpdateTxRxStatistics(ADAPTER_HANDLE handle, u8 transmit, u8 receive)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    // Each register has its own wrap count in the VF block. A direction that was not asked for is
    // left unread, and its counter stays as it was.
    u64 *counters = PrivateOf(adapter)->Statistics;
    ZEL_VIRTUAL_FUNCTION_BLOCK &vf = adapter->VirtualFunction;
    if (transmit)
        FoldRegister(adapter, 0x201C, counters[kTxPackets], vf.TransmittedPacketsWraps);
    if (receive)
        FoldRegister(adapter, 0x101C, counters[kRxPackets], vf.ReceivedPacketsWraps);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelDulmeVirtGetAdapterStatistics(ADAPTER_HANDLE handle, void *buffer, u32 size)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    DULME_PRIVATE *block = PrivateOf(adapter);
    u64 *counters = block->Statistics;
    // On a slow platform the registers are not read, and the software frame counts stand in for
    // the hardware packet counts.
    if (block->Hw.mac.slow_platform) {
        counters[kTxPackets] = counters[kGoodTx];
        counters[kRxPackets] = counters[kGoodRx];
    } else {
        // Has to run before the two copies below, which would otherwise carry the previous totals.
        _ZelDulmeVirtUpdateTxRxStatistics(handle, 1, 1);
        counters[kGoodTx] = counters[kTxPackets];
        counters[kGoodRx] = counters[kRxPackets];
        ZEL_VIRTUAL_FUNCTION_BLOCK &vf = adapter->VirtualFunction;
        // At 10 gigabits per second 2^32 octets pass in about 3.4 seconds, so under full load the
        // statistics must be fetched more often than that to catch every wrap.
        FoldRegister(adapter, 0x1020, counters[kRxOctets], vf.ReceivedOctetsWraps);
        counters[kGoodRxOctets] = counters[kRxOctets];
        FoldRegister(adapter, 0x2020, counters[kTxOctets], vf.TransmittedOctetsWraps);
        // Taken as read, without a wrap count, so this counter starts again after 2^32.
        counters[kMulticastRx] = Reg(adapter, 0x1034);
    }
    // Checked after the update on purpose of order: a call without a buffer still refreshes the
    // counters, though it returns an error.
    if (!buffer)
        return ZEL_INVALID_PARAMETER;
    // A larger buffer is accepted, and only the size of the statistics block is filled.
    if (size < sizeof(block->Statistics))
        return ZEL_NOT_ENOUGH_SPACE;
    memcpy(buffer, counters, sizeof(block->Statistics));
    return ZEL_SUCCESS;
}

// ---- Mail ----

STATUS_CODE _ZelDulmeSendVirtualFunctionMail(ADAPTER_HANDLE handle, void *record)
{
    dulme_hw *hw = nullptr;
    Mail *mail = nullptr;
    if (const STATUS_CODE status = MailOf(handle, record, &hw, &mail))
        return status;
    ZelMaskedDebugPrint(kDulmeVfOpsOffload, "VF Sending Msg: Size = %d\t Data = %8.8x\n", mail->length, mail->words[0]);
    const s32 written = dulme_write_mbx(hw, mail->words, mail->length, 0);
    ZelMaskedDebugPrint(kDulmeVfOpsOffload, "Waiting for ACK\n");
    // A failed mailbox write skips the loop, so the timeout status comes back at once, without the
    // 5-second wait.
    for (u32 checks = 0; written == DULME_OK && checks < kSendChecks; checks++) {
        if (dulme_check_for_ack(hw, 0) == DULME_OK) {
            ZelMaskedDebugPrint(kDulmeVfOpsOffload, "Status = %8.8x\n", 0u);
            return ZEL_SUCCESS;
        }
        ZelDelayMilliseconds(5);
    }
    ZelMaskedDebugPrint(kDulmeVfOpsOffload, "Status = %8.8x\n", ZEL_TIMEOUT_ERROR);
    return ZEL_TIMEOUT_ERROR;
}

STATUS_CODE _ZelDulmeRcvVirtualFunctionMail(ADAPTER_HANDLE handle, void *record)
{
    dulme_hw *hw = nullptr;
    Mail *mail = nullptr;
    if (const STATUS_CODE status = MailOf(handle, record, &hw, &mail))
        return status;
    ZelMaskedDebugPrint(kDulmeVfOpsOffload, "VF Receiving Message\n");
    // The wait ends at the first pending message, whether or not it can then be read; a failed
    // read gives the same status as no message at all.
    for (u32 checks = 0; checks < kReceiveChecks; checks++) {
        // A pending message the VF cannot take the buffer for is not received.
        if (dulme_check_for_msg(hw, 0) == DULME_OK)
            return dulme_read_mbx(hw, mail->words, mail->length, 0) == DULME_OK ? ZEL_SUCCESS : ZEL_TIMEOUT_ERROR;
        ZelDelayMilliseconds(1);
    }
    return ZEL_TIMEOUT_ERROR;
}
