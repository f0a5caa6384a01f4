/* The gigabit module's data path: transmit and receive rings in DMA memory and
 * their registers, queue selection, descriptor types and resource methods,
 * test packets out and in, transmit offload descriptors, the receive and
 * transmit units with the receive filters, the statistics accumulators, and
 * the packet-buffer (FIFO) and descriptor-cache windows. The filler finds
 * these operations by name. */
#ifndef ZEL_MODULE0_KZQ6X_QUEUE_H
#define ZEL_MODULE0_KZQ6X_QUEUE_H

#include "kzq6x_adapter.h"
#include "zel_generic.h"
#include "zel_offload_calls.h"
#include "zel_txrx_calls.h"

#define KZQ6X_TRANSMIT_TIMED_OUT 0xC86A2024u
#define KZQ6X_DEFAULT_DESCRIPTORS 0xFFFFFFFFu
#define KZQ6X_DESCRIPTOR_BYTES 16u
#define KZQ6X_MAX_BUFFER_SIZE 16384u

/* Offload-mode bits the data path reads. */
#define KZQ6X_OFFLOAD_IP_CHECKSUM 0x1u
#define KZQ6X_OFFLOAD_TCP_CHECKSUM 0x4u
#define KZQ6X_OFFLOAD_RX_IPV4_CHECKSUM 0x10u
#define KZQ6X_OFFLOAD_RX_IPV6_CHECKSUM 0x20u
#define KZQ6X_OFFLOAD_RX_TCP_UDP_CHECKSUM 0xC0u
#define KZQ6X_OFFLOAD_TSO 0x2000u
#define KZQ6X_OFFLOAD_MACSEC 0x4000u
#define KZQ6X_OFFLOAD_IPSEC 0x8000u
#define KZQ6X_OFFLOAD_TIMESYNC 0x10000u
#define KZQ6X_OFFLOAD_CM_TAG 0x80000u
#define KZQ6X_OFFLOAD_L4_CHECKSUM 0x200000u
#define KZQ6X_OFFLOAD_RX_SCTP_CHECKSUM 0x400000u
#define KZQ6X_OFFLOAD_RSS 0x1000000u
#define KZQ6X_OFFLOAD_TUPLE_FILTERS 0x4040000u

/* What the caller tells about the next packet for the transmit offloads. */
typedef struct _PACKET_CONTEXT_INFO {
    u16 ProtocolFlags; /* 0x2 IPv4, 0x4 IPv6, 0x10 TCP, 0x20 UDP (SCTP both) */
    u16 MacHeaderLength;
    u16 IpHeaderLength;
    u16 IpVersion; /* 1 IPv4 */
    u16 L4HeaderLength;
    u16 L4Type; /* 0 UDP, 1 TCP, 2 SCTP */
    u16 Snap;
    u16 L4ChecksumOffset; /* from the frame start */
    u16 L4HeaderStart;
    u16 Spare;
    u32 MaximumSegmentSize;
    u16 PayloadLength;
    u16 IpChecksumOffset; /* inside the IP header */
    u8 EspTrailerLength;
    u8 ContextChanged;
    u8 Reserved[6];
} PACKET_CONTEXT_INFO;

#ifdef __cplusplus
static_assert(sizeof(PACKET_CONTEXT_INFO) == 36, "the packet context is 36 bytes");
#endif

/* ---- Rings ---- */
ZEL_API STATUS_CODE _ZelKzq6xAllocateTransmitResources(ADAPTER_HANDLE handle, u32 count, u64 reserved);
ZEL_API STATUS_CODE _ZelKzq6xAllocateReceiveResources(ADAPTER_HANDLE handle, u32 count, u64 reserved);
ZEL_API STATUS_CODE _ZelKzq6xFreeTransmitResources(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelKzq6xFreeReceiveResources(ADAPTER_HANDLE handle);
// The rings go whatever the unit answers: for an adapter being released.
void _ZelKzq6xDropTransmitResources(ADAPTER_HANDLE handle);
void _ZelKzq6xDropReceiveResources(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelKzq6xFreeReceiveResourcesPerQueue(ADAPTER_HANDLE handle, u32 queue);
ZEL_API STATUS_CODE _ZelKzq6xAllocateTransmitResourcesPerQueue(ADAPTER_HANDLE handle, u32 count, u64 reserved,
                                                               TX_QUEUE_CONTROL *control);
ZEL_API STATUS_CODE _ZelKzq6xAllocateReceiveResourcesPerQueue(ADAPTER_HANDLE handle, u32 count, u64 reserved,
                                                              u32 queue);
ZEL_API STATUS_CODE _ZelKzq6xFreeTransmitResourcesPerQueue(ADAPTER_HANDLE handle, TX_QUEUE_CONTROL *control);
ZEL_API STATUS_CODE _ZelKzq6xSetupTxRxResources(ADAPTER_HANDLE handle);
ZEL_API void _ZelKzq6xSetupTransmitStructures(ADAPTER_HANDLE handle);
ZEL_API void _ZelKzq6xSetupReceiveStructures(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelKzq6xSetupTransmitStructuresPerQueue(ADAPTER_HANDLE handle, TX_QUEUE_CONTROL *control, u32 queue);
ZEL_API STATUS_CODE _ZelKzq6xSetupReceiveStructuresPerQueue(ADAPTER_HANDLE handle, RX_QUEUE_CONTROL *control, u32 queue);
ZEL_API STATUS_CODE _ZelKzq6xSetupReceiveRegistersPerQueue(ADAPTER_HANDLE handle, RX_QUEUE_CONTROL *control, u32 queue);
ZEL_API STATUS_CODE _ZelKZV11SetupReceiveRegistersPerQueue(ADAPTER_HANDLE handle, RX_QUEUE_CONTROL *control, u32 queue);
ZEL_API STATUS_CODE _ZelKZV15SetupReceiveRegistersPerQueue(ADAPTER_HANDLE handle, RX_QUEUE_CONTROL *control, u32 queue);
ZEL_API STATUS_CODE _ZelKZV20SetupReceiveRegistersPerQueue(ADAPTER_HANDLE handle, RX_QUEUE_CONTROL *control, u32 queue);
ZEL_API void _ZelKzq6xSetupRxDefaultsOnQueue(ADAPTER_HANDLE handle, u32 queue);
ZEL_API void _ZelKzq6xSetupRxDefaults(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelKzq6xSetupTxDefaults(ADAPTER_HANDLE handle);

/* ---- Queue selection, descriptor types, resource methods ---- */
ZEL_API STATUS_CODE _ZelKzq6xSetCurrentTxQueue(ADAPTER_HANDLE handle, u32 queue);
ZEL_API STATUS_CODE _ZelKzq6xSetCurrentRxQueue(ADAPTER_HANDLE handle, u32 queue);
ZEL_API u32 _ZelKzq6xGetCurrentTxQueue(ADAPTER_HANDLE handle);
ZEL_API u32 _ZelKzq6xGetCurrentRxQueue(ADAPTER_HANDLE handle);
ZEL_API u32 _ZelKzq6xGetTxQueueCount(ADAPTER_HANDLE handle);
ZEL_API u32 _ZelKzq6xGetRxQueueCount(ADAPTER_HANDLE handle);
ZEL_API u8 _ZelKzq6xIsQueueEnabled(ADAPTER_HANDLE handle, u32 queue, u8 transmit);
ZEL_API STATUS_CODE _ZelKzq6xDisableRxQueue(ADAPTER_HANDLE handle, u32 queue);
ZEL_API STATUS_CODE _ZelKzq6xGetTxResourceAllocationAmount(ADAPTER_HANDLE handle, u32 *amount);
ZEL_API STATUS_CODE _ZelKzq6xGetRxResourceAllocationAmount(ADAPTER_HANDLE handle, u32 *amount);
ZEL_API STATUS_CODE _ZelKzq6xSetTxDescriptorType(ADAPTER_HANDLE handle, u32 type);
ZEL_API STATUS_CODE _ZelKzq6xSetRxDescriptorType(ADAPTER_HANDLE handle, u32 type);
ZEL_API u32 _ZelKzq6xGetTxDescriptorType(ADAPTER_HANDLE handle);
ZEL_API u32 _ZelKzq6xGetRxDescriptorType(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelKzq6xSetResourceCalculationMethod(ADAPTER_HANDLE handle, u32 method, u8 transmit);
ZEL_API u32 _ZelKzq6xGetSupportedResourceMethods(ADAPTER_HANDLE handle, u8 transmit);
ZEL_API STATUS_CODE _ZelKzq6xGetTxControlStructure(ADAPTER_HANDLE handle, TX_QUEUE_CONTROL *control);
ZEL_API STATUS_CODE _ZelKzq6xGetRxControlStructure(ADAPTER_HANDLE handle, RX_QUEUE_CONTROL *control);
ZEL_API STATUS_CODE _ZelKzq6xGetTxControlStructureForQueue(ADAPTER_HANDLE handle, u32 queue,
                                                           TX_QUEUE_CONTROL *control);
ZEL_API STATUS_CODE _ZelKzq6xGetRxControlStructureForQueue(ADAPTER_HANDLE handle, u32 queue,
                                                           RX_QUEUE_CONTROL *control);
ZEL_API STATUS_CODE _ZelKzq6xGetTxControlPointer(ADAPTER_HANDLE handle, TX_QUEUE_CONTROL **control);
ZEL_API STATUS_CODE _ZelKzq6xSetHwDceArbiterConfiguration(ADAPTER_HANDLE handle, u8 enable, void *pools);
ZEL_API STATUS_CODE _ZelKzq6xResetAllTransmitBuffers(ADAPTER_HANDLE handle);

/* ---- Transmit ---- */
ZEL_API STATUS_CODE _ZelKzq6xTransmitDataAndDescriptorOnQueue(ADAPTER_HANDLE handle, u32 queue, void *data,
                                                              u32 length, void *flags, void *descriptor);
ZEL_API STATUS_CODE _ZelKzq6xTransmitDescriptorOnQueue(ADAPTER_HANDLE handle, u32 queue, void *descriptor);
ZEL_API STATUS_CODE _ZelKzq6xTransmitDataOnQueue(ADAPTER_HANDLE handle, u32 queue, void *data, u32 length,
                                                 void *flags);
ZEL_API STATUS_CODE _ZelKzq6xTransmitDataOnQueueAndConfirm(ADAPTER_HANDLE handle, u32 queue, void *data, u32 length,
                                                           u32 confirm, void *flags);
ZEL_API STATUS_CODE _ZelKzq6xTransmitDataAndDescOnQueueAndConfirm(ADAPTER_HANDLE handle, u32 queue, void *data,
                                                                  u32 length, u32 confirm, void *flags,
                                                                  void *descriptor);
ZEL_API STATUS_CODE _ZelKzq6xConfirmTransmit(ADAPTER_HANDLE handle, TX_QUEUE_CONTROL *control, u32 confirm,
                                             u32 queue);
ZEL_API STATUS_CODE _ZelKzq6xGetTransmitDescriptorCountOnQueue(ADAPTER_HANDLE handle, u32 queue, u32 *count);
ZEL_API STATUS_CODE _ZelKzq6xGetTransmitResourceCount(ADAPTER_HANDLE handle, u32 *count);
ZEL_API STATUS_CODE _ZelKzq6xLoadPackets(ADAPTER_HANDLE handle, u32 queue, void *packets, u32 total_size,
                                         u32 packet_size, u32 *count);
ZEL_API STATUS_CODE _ZelKzq6xTransmitPackets(ADAPTER_HANDLE handle, u32 queue, void *packets, u32 total_size,
                                             s32 packet_size, u32 *count);
ZEL_API void *_ZelKzq6xGetCurrentTxHwBuffer(ADAPTER_HANDLE handle, u32 queue);

/* ---- Receive and the transmit/receive statistics ---- */
ZEL_API STATUS_CODE _ZelKzq6xReceiveDataAndDescriptorOnQueue(ADAPTER_HANDLE handle, u32 queue, void *buffer,
                                                             u32 *length, s32 *status, void *descriptor);
ZEL_API STATUS_CODE _ZelKzq6xReceiveDataOnQueue(ADAPTER_HANDLE handle, u32 queue, void *buffer, u32 *length,
                                                s32 *status);
ZEL_API STATUS_CODE _ZelKzq6xGetReceiveResourceCountOnQueue(ADAPTER_HANDLE handle, u32 queue, u32 *count);
ZEL_API STATUS_CODE _ZelKzq6xGetReceiveResourceCount(ADAPTER_HANDLE handle, u32 *count);
ZEL_API void _ZelKzq6xGiveRxDescToHardware(ADAPTER_HANDLE handle, u32 queue, u32 index);
ZEL_API STATUS_CODE _ZelKzq6xGiveCurrentRxResourceBackToHw(ADAPTER_HANDLE handle, u32 queue);
ZEL_API void *_ZelKzq6xGetCurrentRxHwBuffer(ADAPTER_HANDLE handle, u32 queue);
ZEL_API STATUS_CODE _ZelKzq6xCheckRssInRxDesc(ADAPTER_HANDLE handle, u32 queue, ZEL_DESCRIPTOR *descriptor,
                                              s32 *status);
ZEL_API STATUS_CODE _ZelKzq6xCheckIpSecInRxDesc(ADAPTER_HANDLE handle, u32 queue, ZEL_DESCRIPTOR *descriptor,
                                                s32 *status);
ZEL_API STATUS_CODE _ZelKzq6xCheckLinkSecInRxDesc(ADAPTER_HANDLE handle, u32 queue, ZEL_DESCRIPTOR *descriptor,
                                                  s32 *status);
ZEL_API STATUS_CODE _ZelKzq6xUpdateTxRxStatistics(ADAPTER_HANDLE handle, u8 transmit, u8 receive);
ZEL_API u32 _ZelKzq6xGetHwStatFailures(ADAPTER_HANDLE handle);

/* ---- Transmit offloads ---- */
ZEL_API STATUS_CODE _ZelKzq6xSetupHwOffloadInDesc(ADAPTER_HANDLE handle, u32 queue, ZEL_DESCRIPTOR *data,
                                                  ZEL_DESCRIPTOR *context, u8 *context_used);
ZEL_API STATUS_CODE _ZelKzq6xSetupTxOffloadInDesc(ADAPTER_HANDLE handle, u32 queue, ZEL_DESCRIPTOR *data,
                                                  ZEL_DESCRIPTOR *context, u8 *context_used);
ZEL_API STATUS_CODE _ZelKzq6xSetupExtDescTxOffload(ADAPTER_HANDLE handle, u32 queue, ZEL_DESCRIPTOR *data,
                                                   ZEL_DESCRIPTOR *context);
ZEL_API STATUS_CODE _ZelKzq6xSetupAdvDescTxOffload(ADAPTER_HANDLE handle, u32 queue, ZEL_DESCRIPTOR *data,
                                                   ZEL_DESCRIPTOR *context, u8 *context_used);
ZEL_API STATUS_CODE _ZelKzq6xSetupIpSecInDesc(ADAPTER_HANDLE handle, u32 queue, ZEL_DESCRIPTOR *data,
                                              ZEL_DESCRIPTOR *context);
ZEL_API STATUS_CODE _ZelKzq6xSetupMacSecInDesc(ADAPTER_HANDLE handle, u32 queue, ZEL_DESCRIPTOR *data);
ZEL_API STATUS_CODE _ZelKzq6xSetupTimeSyncInDesc(ADAPTER_HANDLE handle, u32 queue, ZEL_DESCRIPTOR *data);
ZEL_API STATUS_CODE _ZelKzq6xSetupCmTagOffloadInDesc(ADAPTER_HANDLE handle, u32 queue, ZEL_DESCRIPTOR *data,
                                                     ZEL_DESCRIPTOR *context);
ZEL_API STATUS_CODE _ZelKzq6xSetOffloadMode(ADAPTER_HANDLE handle, u32 mode);
ZEL_API STATUS_CODE _ZelKzq6xEnableIpVer4RxChecksumOffloadMode(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelKzq6xDisableIpVer4RxChecksumOffloadMode(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelKzq6xEnableIpVer6RxChecksumOffloadMode(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelKzq6xDisableIpVer6RxChecksumOffloadMode(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelKzq6xEnableTcpUdpRxChecksumOffloadMode(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelKzq6xDisableTcpUdpRxChecksumOffloadMode(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelKzq6xEnableSctpRxChecksumOffloadMode(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelKzq6xDisableSctpRxChecksumOffloadMode(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelKzq6xEnableTsoOffloadMode(ADAPTER_HANDLE handle);

/* ---- Units and receive filters ---- */
ZEL_API STATUS_CODE _ZelKzq6xSetReceiveUnit(ADAPTER_HANDLE handle, u8 enable);
ZEL_API STATUS_CODE _ZelKzq6xSetTransmitUnit(ADAPTER_HANDLE handle, u8 enable);
ZEL_API STATUS_CODE _ZelKzq6xSetPromiscuousMode(ADAPTER_HANDLE handle, u32 mode);
ZEL_API STATUS_CODE _ZelKzq6xSetStoreBadPacket(ADAPTER_HANDLE handle, u8 store);
ZEL_API STATUS_CODE _ZelKzq6xSetupVlanFiltering(ADAPTER_HANDLE handle, u8 enable);
ZEL_API u8 _ZelKzq6xIsVlanIdEnabled(ADAPTER_HANDLE handle, u32 vlan_id);
ZEL_API STATUS_CODE _ZelKzq6xSetRarEntry(ADAPTER_HANDLE handle, u8 *address, u32 index);
ZEL_API STATUS_CODE _ZelKzq6xGetRarEntry(ADAPTER_HANDLE handle, u32 index, u8 *address, void *pool, void *valid);
ZEL_API STATUS_CODE _ZelKzq6xSetHwMacAddressPacketClassification(ADAPTER_HANDLE handle, u8 enable);
ZEL_API STATUS_CODE _ZelKzq6xGetNoOfVmdqPoolsSupported(ADAPTER_HANDLE handle, u32 *pools, u32 *queues_per_pool,
                                                       u8 *multiply);

/* ---- Statistics ---- */
ZEL_API STATUS_CODE _ZelKzq6xGetAdapterStatistics(ADAPTER_HANDLE handle, void *buffer, u32 length);
ZEL_API STATUS_CODE _ZelKzq6xClearAdapterStatistics(ADAPTER_HANDLE handle);

/* ---- Packet buffer (FIFO) and descriptor caches ---- */
ZEL_API u32 _ZelKzq6xGetFifoSize(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelKzq6xGetFifoRange(ADAPTER_HANDLE handle, u32 type, u32 *start, u32 *end);
ZEL_API STATUS_CODE _ZelKzq6xReadFifo32(ADAPTER_HANDLE handle, u32 index, u32 *value);
ZEL_API STATUS_CODE _ZelKzq6xWriteFifo32(ADAPTER_HANDLE handle, u32 index, u32 value);
ZEL_API u32 _ZelVortalmGetFifoSize(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelVortalmGetFifoRange(ADAPTER_HANDLE handle, u32 type, u32 *start, u32 *end);
ZEL_API STATUS_CODE _ZelVortalmReadFifo32(ADAPTER_HANDLE handle, u32 index, u32 *value);
ZEL_API STATUS_CODE _ZelVortalmWriteFifo32(ADAPTER_HANDLE handle, u32 index, u32 value);
ZEL_API u32 _ZelZV20GetRxFifoSize(ADAPTER_HANDLE handle);
ZEL_API u32 _ZelZV20GetTxFifoSize(ADAPTER_HANDLE handle);
ZEL_API u32 _ZelZV20DecodeRxFifoSizeFromEeprom(u32 code);
ZEL_API u32 _ZelZV20GetCombinedRxFifoSize(ADAPTER_HANDLE handle);
ZEL_API u32 _ZelZV20GetFifoSize(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelZV20GetFifoRange(ADAPTER_HANDLE handle, u32 type, u32 *start, u32 *end);
ZEL_API STATUS_CODE _ZelZV20ReadSelectedFifo32(ADAPTER_HANDLE handle, u32 index, u32 region, u32 *value);
ZEL_API STATUS_CODE _ZelZV20ReadFifo32(ADAPTER_HANDLE handle, u32 index, u32 *value);
ZEL_API STATUS_CODE _ZelZV20WriteFifo32(ADAPTER_HANDLE handle, u32 index, u32 value);
ZEL_API u32 _ZelJQ40GetRxFifoSize(ADAPTER_HANDLE handle);
ZEL_API u32 _ZelJQ40GetMngRxFifoSize(ADAPTER_HANDLE handle);
ZEL_API u32 _ZelJQ40GetTxFifoSize(ADAPTER_HANDLE handle);
ZEL_API u32 _ZelJQ40GetMngTxFifoSize(ADAPTER_HANDLE handle);
ZEL_API u32 _ZelJQ40GetFifoSize(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelJQ40GetFifoRange(ADAPTER_HANDLE handle, u32 type, u32 *start, u32 *end);
ZEL_API STATUS_CODE _ZelJQ40FifoAccess32(ADAPTER_HANDLE handle, u32 index, u32 *value, u8 write);
ZEL_API STATUS_CODE _ZelJQ40ReadFifo32(ADAPTER_HANDLE handle, u32 index, u32 *value);
ZEL_API STATUS_CODE _ZelJQ40WriteFifo32(ADAPTER_HANDLE handle, u32 index, u32 value);
ZEL_API STATUS_CODE _ZelJQ40ReadSelectedFifo32(ADAPTER_HANDLE handle, u32 index, u32 region, u32 *value);
ZEL_API u32 _ZelKzq6xGetDescriptorCacheSize(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelKzq6xGetDescriptorCacheRange(ADAPTER_HANDLE handle, u32 type, u32 *start, u32 *end);
ZEL_API STATUS_CODE _ZelKzq6xReadDescriptorCache32(ADAPTER_HANDLE handle, u32 index, u32 *value);

#ifdef __cplusplus
namespace zel::module0 {

/* Ring register blocks of queue q. */
inline u32 RxBlock(u32 queue)
{
    return queue < 4 ? 0x2800 + 0x100 * queue : 0xC000 + 0x40 * queue;
}
inline u32 TxBlock(u32 queue)
{
    return queue < 4 ? 0x3800 + 0x100 * queue : 0xE000 + 0x40 * queue;
}
/* The path the ring and buffer allocations name in the memory-debug log. */
inline constexpr const char *kTxRxSource = "../adapters/module0/kzq6x_txrx";

/* The data-path operations by the names the filler gives them; null for another name. */
const Operation *FindQueueOperation(const char *name);
/* The name of one of the data-path operations; null for another function. */
const char *QueueOperationName(ZEL_SLOT_FUNCTION function);

} // namespace zel::module0
#endif

#endif
