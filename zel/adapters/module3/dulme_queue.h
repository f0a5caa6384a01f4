/* The 10-gigabit module's data path: transmit and receive rings in DMA
 * memory with their registers, queue selection, descriptor types and
 * resource methods, test packets out and in, the receive filter bits the
 * test traffic needs, the packet-buffer layouts, and the statistics, LED and
 * identity operations that count and mark the traffic. The filler finds
 * these operations by name. */
#ifndef ZEL_MODULE3_DULME_QUEUE_H
#define ZEL_MODULE3_DULME_QUEUE_H

#include <initializer_list>
#include <utility>

#include "dulme_adapter.h"
#include "zel_generic.h"
#include "zel_txrx_calls.h"

// Ring sizes, the length register and descriptor addresses are all worked out from this size,
// which is the four dwords of one descriptor image. A ring of 64 descriptors takes 64 * 16 = 1024
// bytes.
#define DULME_DESCRIPTOR_BYTES 16u
// A count with this value leaves the choice to the allocator, exactly as 0 does. The number chosen
// depends on the direction and the queue, so read DescriptorCount afterwards instead of assuming
// one.
#define DULME_DEFAULT_DESCRIPTORS 0xFFFFFFFFu
// Upper bound of one packet buffer, 16 KiB. BufferSize() lowers it when the system cannot allocate
// that much in one piece, and the receive defaults derive the buffer size they give the hardware
// from the same limit.
#define DULME_MAX_BUFFER_SIZE 0x4000u
#define DULME_TRANSMIT_TIMED_OUT 0xC86A2024u
// Bit 25 of a queue's control register, which lies at +0x28 in both the transmit and the receive
// block. Receive set-up sets it, and the frees of whole directions clear it before any ring memory
// goes.
#define DULME_QUEUE_ENABLE (1u << 25)

/* The packet context as this module reads it (36 bytes in the adapter). */
typedef struct _DULME_PACKET_CONTEXT {
    u16 Flags; /* bits 0-1 IP, 4 TCP, 5 UDP, 9 CTS L3 header, 11-12 tunnels */
    u16 MacHeaderLength;
    u8 IpHeaderLength;
    u8 Reserved0;
    s16 IpVersion4;
    u16 L4HeaderLength;
    u16 L4Type; /* 0 UDP, 1 TCP, other SCTP */
    u8 Reserved1[8];
    u16 MaximumSegmentSize;
    u16 Reserved2;
    u16 PayloadLength;
    u16 Reserved3;
    u8 ExtraCommand;
    u8 ContextChanged;
    u16 FcoeHeaderLength;
    u8 OuterIpHeaderLength;
    u8 TunnelHeaderLength;
    u8 Reserved4[2];
} DULME_PACKET_CONTEXT;

#ifdef __cplusplus
// ContextOf() lays this struct over bytes the adapter holds, so the reserved members are there to
// keep the offsets: MaximumSegmentSize at 20, ExtraCommand at 28. The check catches a changed
// total size but not two members of equal size that swap places.
static_assert(sizeof(DULME_PACKET_CONTEXT) == 36, "the packet context is 36 bytes");
#endif

/* ---- Rings and set-up ---- */
ZEL_API STATUS_CODE _ZelDulmeAllocateTransmitResourcesPerQueue(ADAPTER_HANDLE handle, u32 queue, u32 count);
// Makes what the queue lacks and keeps what it has: a queue with a ring but no buffers gets
// buffers for the existing descriptor count. A different count takes effect only after the queue's
// resources were freed.
ZEL_API STATUS_CODE _ZelDulmeAllocateReceiveResourcesPerQueue(ADAPTER_HANDLE handle, u32 queue, u32 count);
// Fills the shared buffer pool first and then gives every transmit queue a ring. The first queue
// that fails ends the loop, and the queues before it keep their memory until the matching free.
// The last argument is ignored.
ZEL_API STATUS_CODE _ZelDulmeAllocateTransmitResources(ADAPTER_HANDLE handle, u32 count, u64 reserved);
// Serves receive queue 0 alone, and ignores the last argument. Another receive queue gets its
// memory through the per-queue call or by taking over the resources of a queue that has them.
ZEL_API STATUS_CODE _ZelDulmeAllocateReceiveResources(ADAPTER_HANDLE handle, u32 count, u64 reserved);
// Frees without stopping the queue; _ZelDulmeFreeTransmitResources clears the enable bit before it
// calls this. DescriptorCount keeps its value, so a count above zero is no proof that a ring
// exists.
ZEL_API STATUS_CODE _ZelDulmeFreeTransmitResourcesPerQueue(ADAPTER_HANDLE handle, u32 queue);
// Goes through all queues even after a failure and answers the first one. A queue that could not
// be stopped keeps its ring, so the call can be repeated for what is left.
ZEL_API STATUS_CODE _ZelDulmeFreeTransmitResources(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelDulmeFreeReceiveResources(ADAPTER_HANDLE handle);
// Answers ZEL_INVALID_PARAMETER for a queue that has no record, where the transmit counterpart
// answers ZEL_RESOURCE_UNAVAILABLE. Callers that tell errors apart cannot treat the two alike.
ZEL_API STATUS_CODE _ZelDulmeFreeReceiveResourcesPerQueue(ADAPTER_HANDLE handle, u32 queue);
// Hands ring, copies and buffers from one queue record to another without allocating. The target
// must have no ring and must differ from the source, and the source is left empty, so it needs a
// new allocation before it can receive again.
ZEL_API STATUS_CODE _ZelDulmeMoveAndSetupRxResourcesToQueue(ADAPTER_HANDLE handle, u32 target, u32 source);
// Needs a ring from the allocation call. It empties the ring and forgets the pool buffers noted
// for its descriptors without releasing them, and on the physical function it leaves the queue's
// enable bit alone.
ZEL_API STATUS_CODE _ZelDulmeSetupTransmitStructuresPerQueue(ADAPTER_HANDLE handle, u32 queue);
// Unlike its transmit counterpart this also sets the queue's enable bit, so on success the
// physical function's queue is running with its buffers handed over.
ZEL_API STATUS_CODE _ZelDulmeSetupReceiveStructuresPerQueue(ADAPTER_HANDLE handle, u32 queue);
// Same steps with complemented descriptors. It does not look at the silicon revision itself; the
// general operation does that and comes here when needed. On a virtual function the descriptors
// are left to the VF set-up and nothing is complemented here.
ZEL_API STATUS_CODE _ZelDulmeZV58Rev0SetupReceiveStructuresPerQueue(ADAPTER_HANDLE handle, u32 queue);
// Expects a ring on every transmit queue: one without answers ZEL_RESOURCE_UNAVAILABLE and the
// queues after it are not set up.
ZEL_API STATUS_CODE _ZelDulmeSetupTransmitStructures(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelDulmeSetupReceiveStructures(ADAPTER_HANDLE handle);
// Transmit comes first, and a failure there leaves receive queue 0 untouched. Both directions must
// have been allocated before.
ZEL_API STATUS_CODE _ZelDulmeSetupTxRxResources(ADAPTER_HANDLE handle);
// A bad handle or a queue without a record answers success with nothing written, so success does
// not prove that the queue exists.
ZEL_API STATUS_CODE _ZelDulmeSetupRxDefaultsOnQueue(ADAPTER_HANDLE handle, u32 queue);
ZEL_API STATUS_CODE _ZelDulmeSetupTxDefaults(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelDulmeSetupRxDefaults(ADAPTER_HANDLE handle);
// Layout 0 gives the whole FIFO to one packet buffer, 1 splits it into eight and 2 into four.
// Another value is refused before a register is touched.
ZEL_API STATUS_CODE _ZelDulmeSetNumberOfTxPB(ADAPTER_HANDLE handle, u32 layout);
ZEL_API STATUS_CODE _ZelDulmeSetNumberOfRxPB(ADAPTER_HANDLE handle, u32 layout);
// Answers the last layout that was set successfully, read from the private record and not from the
// registers. 0 stands both for the single-buffer layout and for a handle that does not open.
ZEL_API u32 _ZelDulmeGetNumberOfTxPB(ADAPTER_HANDLE handle);
ZEL_API u32 _ZelDulmeGetNumberOfRxPB(ADAPTER_HANDLE handle);
// Drops the buffer marks of every transmit queue together with the pool's own state. Both have to
// be reset at once, because a mark names a pool buffer that its queue would later give back.
ZEL_API STATUS_CODE _ZelDulmeResetAllTransmitBuffers(ADAPTER_HANDLE handle);

/* ---- Queue selection, types, methods, units, filter bits ---- */
ZEL_API u32 _ZelDulmeGetTxQueueCount(ADAPTER_HANDLE handle);
ZEL_API u32 _ZelDulmeGetRxQueueCount(ADAPTER_HANDLE handle);
ZEL_API u32 _ZelDulmeGetCurrentTxQueue(ADAPTER_HANDLE handle);
ZEL_API u32 _ZelDulmeGetCurrentRxQueue(ADAPTER_HANDLE handle);
/* Makes the transmit queue current, its ring made and set up when missing;
 * enabling it is left to the PF or VF operation. */
ZEL_API STATUS_CODE _ZelDulmeMakeTxQueueCurrent(ADAPTER_HANDLE handle, u32 queue);
ZEL_API STATUS_CODE _ZelDulmeSetCurrentTxQueue(ADAPTER_HANDLE handle, u32 queue);
ZEL_API STATUS_CODE _ZelDulmeSetCurrentRxQueue(ADAPTER_HANDLE handle, u32 queue);
ZEL_API STATUS_CODE _ZelDulmeGetTxResourceAllocationAmount(ADAPTER_HANDLE handle, u32 *amount);
ZEL_API STATUS_CODE _ZelDulmeGetRxResourceAllocationAmount(ADAPTER_HANDLE handle, u32 *amount);
ZEL_API STATUS_CODE _ZelDulmeSetTxDescriptorType(ADAPTER_HANDLE handle, u32 type);
ZEL_API STATUS_CODE _ZelDulmeSetRxDescriptorType(ADAPTER_HANDLE handle, u32 type);
ZEL_API u32 _ZelDulmeGetTxDescriptorType(ADAPTER_HANDLE handle);
ZEL_API u32 _ZelDulmeGetRxDescriptorType(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelDulmeSetResourceCalculationMethod(ADAPTER_HANDLE handle, u32 method, u8 transmit);
ZEL_API u32 _ZelDulmeGetSupportedResourceMethods(ADAPTER_HANDLE handle, u8 transmit);
ZEL_API STATUS_CODE _ZelDulmeGetTxControlStructure(ADAPTER_HANDLE handle, TX_QUEUE_CONTROL *control);
ZEL_API STATUS_CODE _ZelDulmeGetRxControlStructure(ADAPTER_HANDLE handle, RX_QUEUE_CONTROL *control);
ZEL_API STATUS_CODE _ZelDulmeGetTxControlStructureForQueue(ADAPTER_HANDLE handle, u32 queue, TX_QUEUE_CONTROL *control);
ZEL_API STATUS_CODE _ZelDulmeGetRxControlStructureForQueue(ADAPTER_HANDLE handle, u32 queue, RX_QUEUE_CONTROL *control);
ZEL_API STATUS_CODE _ZelDulmeGetTxControlPointer(ADAPTER_HANDLE handle, TX_QUEUE_CONTROL **control);
ZEL_API u8 _ZelDulmeIsQueueEnabled(ADAPTER_HANDLE handle, u32 queue, u8 transmit);
ZEL_API STATUS_CODE _ZelDulmeDisableRxQueue(ADAPTER_HANDLE handle, u32 queue);
ZEL_API STATUS_CODE _ZelDulmeSetTransmitUnit(ADAPTER_HANDLE handle, u8 enable);
ZEL_API STATUS_CODE _ZelDulmeSetReceiveUnit(ADAPTER_HANDLE handle, u8 enable);
ZEL_API STATUS_CODE _ZelDulmeZV59EnableRoundRobinTxQueue(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelDulmeZV58EnableRoundRobinTxQueue(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelDulmeSetPromiscuousMode(ADAPTER_HANDLE handle, u32 mask);
ZEL_API STATUS_CODE _ZelDulmeSetStoreBadPacket(ADAPTER_HANDLE handle, u8 store);
ZEL_API STATUS_CODE _ZelDulmeCalculateMaxPacketSize(ADAPTER_HANDLE handle);
ZEL_API u32 _ZelDulmeGetHwStatFailures(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelDulmeUpdateTxRxStatistics(ADAPTER_HANDLE handle, u8 transmit, u8 receive);

/* ---- Transmit ---- */
ZEL_API STATUS_CODE _ZelDulmeTransmitDataAndDescriptorOnQueue(ADAPTER_HANDLE handle, u32 queue, void *data, u32 length,
                                                              void *flags, void *descriptor);
ZEL_API STATUS_CODE _ZelDulmeTransmitDescriptorOnQueue(ADAPTER_HANDLE handle, u32 queue, void *descriptor);
ZEL_API STATUS_CODE _ZelDulmeTransmitDataAndDescOnQueueAndConfirm(ADAPTER_HANDLE handle, u32 queue, void *data,
                                                                  u32 length, u32 confirm, void *flags,
                                                                  void *descriptor);
ZEL_API STATUS_CODE _ZelDulmeConfirmTransmit(ADAPTER_HANDLE handle, u32 queue, u32 confirm);
ZEL_API STATUS_CODE _ZelDulmeGetTransmitDescriptorCountOnQueue(ADAPTER_HANDLE handle, u32 queue, u32 *count);

ZEL_API STATUS_CODE _ZelDulmeTransmitDataOnQueue(ADAPTER_HANDLE handle, u32 queue, void *data, u32 length,
                                                 void *flags);
ZEL_API STATUS_CODE _ZelDulmeTransmitDataOnQueueAndConfirm(ADAPTER_HANDLE handle, u32 queue, void *data, u32 length,
                                                           u32 confirm, void *flags);
ZEL_API STATUS_CODE _ZelDulmeLoadPackets(ADAPTER_HANDLE handle, u32 queue, void *packets, u32 total, u32 size,
                                         u32 *count);
ZEL_API STATUS_CODE _ZelDulmeTransmitPackets(ADAPTER_HANDLE handle, u32 queue, void *packets, u32 total, s32 size,
                                             u32 *count);
ZEL_API STATUS_CODE _ZelDulmeAllocateTxBlastResources(ADAPTER_HANDLE handle, u32 slot_size, u32 *descriptors);
ZEL_API STATUS_CODE _ZelDulmeLoadBlastPacket(ADAPTER_HANDLE handle, void *packet, u32 length);
ZEL_API STATUS_CODE _ZelDulmeBlastTransmitPackets(ADAPTER_HANDLE handle, u32 queue, s32 *result);

/* ---- Offloads ---- */
ZEL_API STATUS_CODE _ZelDulmeSetupHwOffloadInDesc(ADAPTER_HANDLE handle, u32 queue, ZEL_DESCRIPTOR *data,
                                                  ZEL_DESCRIPTOR *context, u8 *send_context);
ZEL_API STATUS_CODE _ZelDulmeUpdatePacketContextInfo(ADAPTER_HANDLE handle, void *info);
ZEL_API STATUS_CODE _ZelDulmeSetOffloadMode(ADAPTER_HANDLE handle, u32 mode);
ZEL_API u8 _ZelDulmeIsRscCapable(ADAPTER_HANDLE handle);

/* ---- The first MAC's revision 0 ---- */
ZEL_API STATUS_CODE _ZelDulmeZV58Rev0TransmitDataAndDescriptorOnQueue(ADAPTER_HANDLE handle, u32 queue, void *data,
                                                                      u32 length, void *flags, void *descriptor);
ZEL_API STATUS_CODE _ZelDulmeZV58Rev0ConfirmTransmit(ADAPTER_HANDLE handle, u32 queue, u32 confirm);
ZEL_API STATUS_CODE _ZelDulmeZV58Rev0TransmitDataOnQueueAndConfirm(ADAPTER_HANDLE handle, u32 queue, void *data,
                                                                   u32 length, u32 confirm, void *flags);
ZEL_API STATUS_CODE _ZelDulmeZV58Rev0LoadPackets(ADAPTER_HANDLE handle, u32 queue, void *packets, u32 total, u32 size,
                                                 u32 *count);
ZEL_API STATUS_CODE _ZelDulmeZV58Rev0TransmitPackets(ADAPTER_HANDLE handle, u32 queue, void *packets, u32 total,
                                                     s32 size, u32 *count);
ZEL_API STATUS_CODE _ZelDulmeZV58Rev0GetTransmitDescriptorCountOnQueue(ADAPTER_HANDLE handle, u32 queue, u32 *count);
ZEL_API STATUS_CODE _ZelDulmeZV58Rev0GetReceiveResourceCountOnQueue(ADAPTER_HANDLE handle, u32 queue, u32 *count);
ZEL_API STATUS_CODE _ZelDulmeZV58Rev0ReceiveDataAndDescriptorOnQueue(ADAPTER_HANDLE handle, u32 queue, void *buffer,
                                                                     u32 *length, s32 *status, void *descriptor);

/* ---- Receive ---- */
ZEL_API STATUS_CODE _ZelDulmeReceiveDataAndDescriptorOnQueue(ADAPTER_HANDLE handle, u32 queue, void *buffer,
                                                             u32 *length, s32 *status, void *descriptor);
ZEL_API STATUS_CODE _ZelDulmeReceiveDataOnQueue(ADAPTER_HANDLE handle, u32 queue, void *buffer, u32 *length,
                                                s32 *status);
ZEL_API STATUS_CODE _ZelDulmeGetReceiveResourceCountOnQueue(ADAPTER_HANDLE handle, u32 queue, u32 *count);
ZEL_API void _ZelDulmeGiveRxDescToHardware(ADAPTER_HANDLE handle, u32 queue, u32 index);
ZEL_API void _ZelDulmeZV58Rev0GiveRxDescToHardware(ADAPTER_HANDLE handle, u32 queue, u32 index);

/* ---- Receive classification ---- */
ZEL_API u32 _ZelDulmeGetNumberOfRarEntries(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelDulmeSetRarEntry(ADAPTER_HANDLE handle, u8 *address, u32 index);
ZEL_API STATUS_CODE _ZelDulmeSetMacAddress(ADAPTER_HANDLE handle, u32 index, u8 *address);
ZEL_API STATUS_CODE _ZelDulmeGetRarEntry(ADAPTER_HANDLE handle, u32 index, u8 *address, void *pools, void *valid);
ZEL_API STATUS_CODE _ZelDulmeGetNoOfVmdqPoolsSupported(ADAPTER_HANDLE handle, u32 *pools, u32 *queues_per_pool,
                                                       u8 *mode);
ZEL_API STATUS_CODE _ZelDulmeSetHwMacAddressPacketClassification(ADAPTER_HANDLE handle, u8 enable);
ZEL_API STATUS_CODE _ZelDulmeZV58Rev0SetHwMacAddressPacketClassification(ADAPTER_HANDLE handle, u8 enable);
ZEL_API u8 _ZelDulmeCheckMacAdrForQueue(ADAPTER_HANDLE handle, u8 *address, u32 queue);
ZEL_API STATUS_CODE _ZelDulmeSetupVlanFiltering(ADAPTER_HANDLE handle, u8 enable);
ZEL_API u8 _ZelDulmeIsVlanIdEnabled(ADAPTER_HANDLE handle, u32 vlan);
ZEL_API u32 _ZelDulmeGetFilterCount(ADAPTER_HANDLE handle, u32 kind);
ZEL_API STATUS_CODE _ZelDulmeDisable5TupleFilter(ADAPTER_HANDLE handle, u32 n);
ZEL_API STATUS_CODE _ZelDulmeSetupTupleFilters(ADAPTER_HANDLE handle, u8 enable);
ZEL_API STATUS_CODE _ZelDulmeSetupTupleDefaults(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelDulmeEnableEth2FilterRx(ADAPTER_HANDLE handle, u8 queue, u8 filter, u16 ether_type, s32 enable);
ZEL_API STATUS_CODE _ZelDulmeEnableRxFcoeFiltering(ADAPTER_HANDLE handle, u8 enable);
ZEL_API STATUS_CODE _ZelDulmeSetLegacyRxFcoeFiltering(ADAPTER_HANDLE handle, u8 legacy);
ZEL_API STATUS_CODE _ZelDulmeGetRssHwSpecs(ADAPTER_HANDLE handle, u32 *queues, u32 *entries);
ZEL_API u32 _ZelDulmeGetQueueFromRDTable(ADAPTER_HANDLE handle, u32 entry);
ZEL_API STATUS_CODE _ZelDulmeSetupRssRedirectionTable(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelDulmeSetupRss(ADAPTER_HANDLE handle, u8 enable, u32 queues, u32 hash_types, u32 flags);
ZEL_API STATUS_CODE _ZelDulmeZV59SetHwDcbArbiterConfiguration(ADAPTER_HANDLE handle, u8 enable, void *classes);
ZEL_API STATUS_CODE _ZelDulmeZV58SetHwDcbArbiterConfiguration(ADAPTER_HANDLE handle, u8 enable, void *classes);

/* ---- Internal memories and ULT data ---- */
ZEL_API u32 _ZelDulmeGetFifoSize(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelDulmeGetFifoRange(ADAPTER_HANDLE handle, u32 kind, u32 *first, u32 *end);
ZEL_API STATUS_CODE _ZelDulmeZV58ReadFifo32(ADAPTER_HANDLE handle, u32 word, u32 *value);
ZEL_API STATUS_CODE _ZelDulmeZV59ReadFifo32(ADAPTER_HANDLE handle, u32 word, u32 *value);
ZEL_API STATUS_CODE _ZelDulmeZV58WriteFifo32(ADAPTER_HANDLE handle, u32 word, u32 value);
ZEL_API STATUS_CODE _ZelDulmeZV59WriteFifo32(ADAPTER_HANDLE handle, u32 word, u32 value);
ZEL_API u32 _ZelDulmeGetDescriptorCacheSize(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelDulmeGetDescriptorCacheRange(ADAPTER_HANDLE handle, u32 kind, u32 *first, u32 *end);
ZEL_API STATUS_CODE _ZelZV58ReadDescriptorCache32(ADAPTER_HANDLE handle, u32 word, u32 *value);
ZEL_API STATUS_CODE _ZelZV59ReadDescriptorCache32(ADAPTER_HANDLE handle, u32 word, u32 *value);
ZEL_API u32 _ZelDulmeGetRxDmaMemorySize(ADAPTER_HANDLE handle, u32 kind);
ZEL_API u32 _ZelDulmeReadRxDmaMemory(ADAPTER_HANDLE handle, u32 word, u32 kind);
ZEL_API STATUS_CODE _ZelDulmeZV59GetUltData(ADAPTER_HANDLE handle, ZEL_ULT_DATA *record);
ZEL_API STATUS_CODE _ZelDulmeGetUltData(ADAPTER_HANDLE handle, ZEL_ULT_DATA *record);

/* ---- Statistics, LED and identity ---- */
ZEL_API STATUS_CODE _ZelDulmeGetAdapterStatistics(ADAPTER_HANDLE handle, void *buffer, u32 length);
ZEL_API STATUS_CODE _ZelDulmeZV58GetAdapterStatistics(ADAPTER_HANDLE handle, void *buffer, u32 length);
ZEL_API STATUS_CODE _ZelDulmeClearAdapterStatistics(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelDulmeToggleAdapterLed(ADAPTER_HANDLE handle, u8 on);
ZEL_API STATUS_CODE _ZelDulmeBlinkAdapterLed(ADAPTER_HANDLE handle, u32 seconds, u32 interval);
ZEL_API STATUS_CODE _ZelDulmeReadPartNumber(ADAPTER_HANDLE handle, u32 *number);
ZEL_API STATUS_CODE _ZelDulmeReadPartNumberString(ADAPTER_HANDLE handle, char *text, u32 *length);

#ifdef __cplusplus
namespace zel::dulme {

/* Register blocks of queue n. */
inline u32 TxBlock(u32 queue)
{
    // Queue 3 lies at 0x60C0. Inside a block the ring address is at +0 and +4, the length at +8,
    // head at +0x10, tail at +0x18, control at +0x28 and the head write-back address at +0x38 and
    // +0x3C.
    return 0x6000 + 0x40 * queue;
}
inline u32 RxBlock(u32 queue)
{
    // The upper range is indexed by the full queue number: queue 63 lies at 0x1FC0 and queue 64 at
    // 0xC000 + 0x1000 = 0xD000. Subtracting 64 first would place queue 112 on 0xCC00, where the
    // transmit packet-buffer sizes are.
    return queue < 64 ? 0x1000 + 0x40 * queue : 0xC000 + 0x40 * queue;
}
inline u32 SrrctlOf(u32 queue)
{
    // The first 16 queues have this register in a table of their own, the others inside their
    // block. Queue 5 gives 0x2114 and queue 16 gives 0x1400 + 0x14 = 0x1414.
    return queue < 16 ? 0x2100 + 4 * queue : RxBlock(queue) + 0x14;
}
inline u32 Reg(ADAPTER_STRUCTURE *adapter, u32 offset)
{
    // Starting from 0 gives a defined answer when a failed read stores nothing. The status is
    // dropped, so a caller cannot tell that case from a register holding 0; where it matters, read
    // with ZelReadMacRegister32.
    u32 value = 0;
    ZelReadMacRegister32(adapter, offset, &value);
    return value;
}
inline void SetReg(ADAPTER_STRUCTURE *adapter, u32 offset, u32 value)
{
    // The status is dropped here as well. Set-up steps that must report a failed write call
    // ZelWriteMacRegister32 themselves or use the checked helper below.
    ZelWriteMacRegister32(adapter, offset, value);
}
// A register's bits cleared and set, answering a failed access: a register
// that could not be read is not written back with the bits it holds cleared.
inline STATUS_CODE ModifyRegChecked(ADAPTER_STRUCTURE *adapter, u32 offset, u32 clear, u32 set)
{
    u32 value = 0;
    const STATUS_CODE read = ZelReadMacRegister32(adapter, offset, &value);
    if (read != ZEL_SUCCESS)
        return read;
    // Clearing comes before setting, so a bit in both masks ends up set. With value 0x0F, clear
    // 0x03 and set 0x01 the register gets 0x0D. Passing a whole field as clear and its new value
    // as set replaces that field.
    return ZelWriteMacRegister32(adapter, offset, (value & ~clear) | set);
}
// Reads the registers in order into their places; the first read that fails
// is the answer and ends them.
inline STATUS_CODE ReadInOrder(ADAPTER_STRUCTURE *adapter, std::initializer_list<std::pair<u32, u32 *>> reads)
{
    for (const auto &[offset, value] : reads) {
        // A non-zero status counts as failure. The places after the failing register are not
        // written and keep what the caller put there, so use the values only after success.
        if (const STATUS_CODE status = ZelReadMacRegister32(adapter, offset, value))
            return status;
    }
    return ZEL_SUCCESS;
}
// The same where the caller has no use for the status.
inline void ModifyReg(ADAPTER_STRUCTURE *adapter, u32 offset, u32 clear, u32 set)
{
    (void)ModifyRegChecked(adapter, offset, clear, set);
}
inline TX_QUEUE_CONTROL *TxQueues(ADAPTER_STRUCTURE *adapter)
{
    // Only gives the untyped pointer its type. It checks neither the private block nor the array
    // nor an index; TxQueue() does that and is the one to use with a queue number from outside.
    return static_cast<TX_QUEUE_CONTROL *>(PrivateOf(adapter)->TxQueues);
}
inline RX_QUEUE_CONTROL *RxQueues(ADAPTER_STRUCTURE *adapter)
{
    return static_cast<RX_QUEUE_CONTROL *>(PrivateOf(adapter)->RxQueues);
}
/* The record of transmit queue q when it exists, or null. */
inline TX_QUEUE_CONTROL *TxQueue(ADAPTER_STRUCTURE *adapter, u32 queue)
{
    DULME_PRIVATE *block = PrivateOf(adapter);
    // The private block is tested before its members are read, and the array before it is indexed.
    // A queue number equal to the count already answers null: with 8 queues, 7 is the last that
    // has a record.
    return block && block->TxQueues && queue < block->TxQueueCount ? &TxQueues(adapter)[queue] : nullptr;
}
inline RX_QUEUE_CONTROL *RxQueue(ADAPTER_STRUCTURE *adapter, u32 queue)
{
    DULME_PRIVATE *block = PrivateOf(adapter);
    return block && block->RxQueues && queue < block->RxQueueCount ? &RxQueues(adapter)[queue] : nullptr;
}
/* The record of a transmit queue whose ring and arrays exist, or null. */
inline TX_QUEUE_CONTROL *TxRing(ADAPTER_STRUCTURE *adapter, u32 queue)
{
    TX_QUEUE_CONTROL *control = TxQueue(adapter, queue);
    // A record alone is not enough for sending. The count is tested besides the ring because a
    // zero count would leave no index to work with, and the index array because each descriptor
    // notes its pool buffer there.
    return control && control->Ring && control->DescriptorCount && control->BufferIndexes ? control : nullptr;
}
/* Gives the pool buffer of descriptor `index` back (if it holds one). */
inline void HandBack(ADAPTER_STRUCTURE *adapter, TX_QUEUE_CONTROL *control, u32 index, u32 queue)
{
    // A reference, because the release call takes the address of the entry. Resetting the entry
    // afterwards makes a second call for the same descriptor do nothing, so a buffer is not given
    // back twice. The caller keeps index below DescriptorCount.
    u32 &entry = control->BufferIndexes[index];
    if (entry != ZEL_NO_TRANSMIT_BUFFER)
        _ZelReleaseTransmitBufferAt(adapter, &entry, queue);
    entry = ZEL_NO_TRANSMIT_BUFFER;
}
inline u8 *DescriptorAt(void *ring, u32 index)
{
    // The index is widened before multiplying. In 32 bits, index 0x10000000 times 16 would wrap to
    // 0 and point back at the first descriptor. The index is not checked against the ring.
    return static_cast<u8 *>(ring) + (u64)index * DULME_DESCRIPTOR_BYTES;
}
inline DULME_PACKET_CONTEXT *ContextOf(ADAPTER_STRUCTURE *adapter)
{
    // A view, not a copy: writing through the result changes the adapter's stored context, and it
    // is valid as long as the adapter structure is.
    return reinterpret_cast<DULME_PACKET_CONTEXT *>(adapter->PacketContext);
}
/* Receive and transmit buffers: min(16 KiB, the largest contiguous allocation). */
u32 BufferSize();
/* The control register (its queue enable bit) of transmit queue q: a VF's
   is its own 0x2028 + 64q. */
u32 TxControlOf(const ADAPTER_STRUCTURE *adapter, u32 queue);
/* The rings freed as the adapter goes away: a queue that would not stop
   keeps its ring through the frees, and what is left goes with the adapter. */
void FreeRingsAtRelease(ADAPTER_STRUCTURE *adapter);

/* The shared steps behind the operations and their revision-0 variants
 * (`invert`/`inverted`: descriptors in complemented form). */
STATUS_CODE TransmitOne(ADAPTER_HANDLE handle, u32 queue, void *data, u32 length, void *descriptor, bool invert);
STATUS_CODE TransmitPacket(ADAPTER_HANDLE handle, u32 queue, void *data, u32 length, void *flags, bool invert);
STATUS_CODE Confirm(ADAPTER_HANDLE handle, u32 queue, u32 confirm, bool inverted);
STATUS_CODE CountFreeTransmitDescriptors(ADAPTER_HANDLE handle, u32 queue, u32 *count, bool inverted);
STATUS_CODE CountReadyReceiveDescriptors(ADAPTER_HANDLE handle, u32 queue, u32 *count, bool inverted);
STATUS_CODE ReceiveOne(ADAPTER_HANDLE handle, u32 queue, void *buffer, u32 *length, s32 *status, void *descriptor,
                       bool inverted);
STATUS_CODE LoadPackets(ADAPTER_HANDLE handle, u32 queue, void *packets, u32 total, u32 size, u32 *count, bool invert);
STATUS_CODE TransmitPackets(ADAPTER_HANDLE handle, u32 queue, void *packets, u32 total, s32 size, u32 *count,
                            bool invert);
/* The read command of word `word` of receive DMA memory `kind` (0x2F30). */
u32 RxDmaMemoryCommand(u32 word, u32 kind);

} // namespace zel::dulme
#endif

#endif
