/* Public calls on an adapter's data path: descriptor rings and buffers, the
 * current transmit and receive queues, single packets with or without a
 * caller-built descriptor or a wait for completion, batches of packets,
 * received packets, free and filled resource counts, queue records and the
 * statistics. Calls on a named queue refuse a queue at or beyond the queue
 * count; their current-queue forms take the current queue. */
#ifndef ZEL_TXRX_CALLS_H
#define ZEL_TXRX_CALLS_H

#include "zel_adapter.h"

/* The completion wait of the confirming transmits when the caller gives 0. */
#define ZEL_DEFAULT_CONFIRM_TIMEOUT 500u
/* The transmit mode of a family without one. */
#define ZEL_DEFAULT_TX_MODE 2u

/* Rings and buffers */
ZEL_API STATUS_CODE ZelAllocateTransmitResources(ADAPTER_HANDLE handle, u32 descriptor_count, u64 reserved);
ZEL_API STATUS_CODE ZelAllocateTxBlastResources(ADAPTER_HANDLE handle, u32 count, u32 *parameters);
ZEL_API STATUS_CODE ZelAllocateReceiveResources(ADAPTER_HANDLE handle, u32 descriptor_count, u64 reserved);
ZEL_API STATUS_CODE ZelFreeTransmitResources(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE ZelFreeReceiveResources(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE ZelReleaseReceiveResourcesPerQueue(ADAPTER_HANDLE handle, u32 queue);
ZEL_API STATUS_CODE ZelMoveAndSetupRxResourcesToQueue(ADAPTER_HANDLE handle, u32 source_queue, u32 target_queue);
ZEL_API STATUS_CODE ZelDisableRxQueue(ADAPTER_HANDLE handle, u32 queue);
ZEL_API STATUS_CODE ZelGetTxResourceAllocationAmount(ADAPTER_HANDLE handle, u32 *amount);
ZEL_API STATUS_CODE ZelGetRxResourceAllocationAmount(ADAPTER_HANDLE handle, u32 *amount);
ZEL_API STATUS_CODE ZelGetMaxPacketSize(ADAPTER_HANDLE handle, u32 *size);

/* Units, modes, descriptor types and resource methods */
ZEL_API STATUS_CODE ZelSetTransmitUnit(ADAPTER_HANDLE handle, u8 enable);
ZEL_API STATUS_CODE ZelSetReceiveUnit(ADAPTER_HANDLE handle, u8 enable);
ZEL_API u32 ZelGetTxMode(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE ZelSetTxMode(ADAPTER_HANDLE handle, u32 mode);
ZEL_API STATUS_CODE ZelSetRxDescriptorType(ADAPTER_HANDLE handle, u32 type);
ZEL_API STATUS_CODE ZelSetTxDescriptorType(ADAPTER_HANDLE handle, u32 type);
ZEL_API u32 ZelGetRxDescriptorType(ADAPTER_HANDLE handle);
ZEL_API u32 ZelGetTxDescriptorType(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE ZelSetResourceCalculationMethod(ADAPTER_HANDLE handle, u32 method, u8 transmit);
ZEL_API u32 ZelGetSupportedResourceMethods(ADAPTER_HANDLE handle, u8 transmit);
ZEL_API u32 ZelGetCurrentResourceMethod(ADAPTER_HANDLE handle, u8 transmit);

/* Queues */
ZEL_API STATUS_CODE ZelSetCurrentTxQueue(ADAPTER_HANDLE handle, u32 queue);
ZEL_API STATUS_CODE ZelSetCurrentRxQueue(ADAPTER_HANDLE handle, u32 queue);
ZEL_API u32 ZelGetCurrentTxQueue(ADAPTER_HANDLE handle);
ZEL_API u32 ZelGetCurrentRxQueue(ADAPTER_HANDLE handle);
ZEL_API u32 ZelGetTxQueueCount(ADAPTER_HANDLE handle);
ZEL_API u32 ZelGetRxQueueCount(ADAPTER_HANDLE handle);
ZEL_API u32 ZelGetFilterCount(ADAPTER_HANDLE handle, u32 filter_kind);
ZEL_API u8 ZelIsQueueEnabled(ADAPTER_HANDLE handle, u32 queue, u8 transmit);
ZEL_API STATUS_CODE ZelEnableTxRoundRobinQueue(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE ZelFlushRxQueue(ADAPTER_HANDLE handle, u32 queue);
ZEL_API STATUS_CODE ZelGetMultipleReceiveQueueConfig(void);
ZEL_API STATUS_CODE ZelConfigureMultipleReceiveQueues(void);

/* Queue records */
ZEL_API STATUS_CODE ZelGetTxControlStructure(ADAPTER_HANDLE handle, TX_QUEUE_CONTROL *control);
ZEL_API STATUS_CODE ZelGetRxControlStructure(ADAPTER_HANDLE handle, RX_QUEUE_CONTROL *control);
ZEL_API STATUS_CODE ZelGetTxControlStructureForQueue(ADAPTER_HANDLE handle, u32 queue, TX_QUEUE_CONTROL *control);
ZEL_API STATUS_CODE ZelGetRxControlStructureForQueue(ADAPTER_HANDLE handle, u32 queue, RX_QUEUE_CONTROL *control);
ZEL_API void *ZelGetCurrentTxHwBuffer(ADAPTER_HANDLE handle, u32 index);
ZEL_API void *ZelGetCurrentRxHwBuffer(ADAPTER_HANDLE handle, u32 index);
ZEL_API STATUS_CODE ZelGiveCurrentRxResourceBackToHw(ADAPTER_HANDLE handle, u32 queue);
ZEL_API void *ZelGetTxBuffer(ADAPTER_HANDLE handle, u32 index);
ZEL_API void *ZelGetGenericTxControlPointer(ADAPTER_HANDLE handle);

/* Transmitting on a named queue */
ZEL_API STATUS_CODE ZelTransmitDataOnQueue(ADAPTER_HANDLE handle, u32 queue, void *packet, u32 size, void *flags);
ZEL_API STATUS_CODE ZelTransmitDataOnQueueAndConfirm(ADAPTER_HANDLE handle, u32 queue, void *packet, u32 size,
                                                     u32 timeout, void *flags);
ZEL_API STATUS_CODE ZelTransmitDataAndDescOnQueueAndConfirm(ADAPTER_HANDLE handle, u32 queue, void *packet, u32 size,
                                                            u32 timeout, void *flags, void *descriptor);
ZEL_API STATUS_CODE ZelTransmitDescriptorOnQueue(ADAPTER_HANDLE handle, u32 queue, void *descriptor);
ZEL_API STATUS_CODE ZelTransmitDataAndDescriptorOnQueue(ADAPTER_HANDLE handle, u32 queue, void *packet, u32 size,
                                                        void *flags, void *descriptor);
ZEL_API STATUS_CODE ZelGetTransmitResourceCountOnQueue(ADAPTER_HANDLE handle, u32 queue, u32 *free_count);
ZEL_API STATUS_CODE ZelLoadPackets(ADAPTER_HANDLE handle, u32 queue, void *packets, u32 total_size, u32 packet_size,
                                   u32 *count);
ZEL_API STATUS_CODE ZelTransmitPackets(ADAPTER_HANDLE handle, u32 queue, void *packets, u32 count, s32 value,
                                       u32 *sent);

/* Transmitting on the current queue */
ZEL_API STATUS_CODE ZelTransmitData(ADAPTER_HANDLE handle, void *packet, u32 size, void *flags);
ZEL_API STATUS_CODE ZelTransmitDataAndConfirm(ADAPTER_HANDLE handle, void *packet, u32 size, u32 timeout,
                                              void *flags);
ZEL_API STATUS_CODE ZelTransmitDescriptor(ADAPTER_HANDLE handle, void *descriptor);
ZEL_API STATUS_CODE ZelTransmitDataAndDescriptor(ADAPTER_HANDLE handle, void *packet, u32 size, void *flags,
                                                 void *descriptor);
ZEL_API STATUS_CODE ZelGetTransmitResourceCount(ADAPTER_HANDLE handle, u32 *free_count);

/* Blast transmit */
ZEL_API STATUS_CODE ZelLoadBlastPacket(ADAPTER_HANDLE handle, void *packet, u32 size);
ZEL_API STATUS_CODE ZelBlastTransmitPackets(ADAPTER_HANDLE handle, u32 count, s32 *result);

/* Receiving */
ZEL_API STATUS_CODE ZelReceiveDataOnQueue(ADAPTER_HANDLE handle, u32 queue, void *buffer, u32 *size, s32 *status);
ZEL_API STATUS_CODE ZelReceiveDataAndDescriptorOnQueue(ADAPTER_HANDLE handle, u32 queue, void *buffer, u32 *size,
                                                       s32 *status, void *descriptor);
ZEL_API STATUS_CODE ZelGetReceiveResourceCountOnQueue(ADAPTER_HANDLE handle, u32 queue, u32 *filled_count);
ZEL_API STATUS_CODE ZelReceiveData(ADAPTER_HANDLE handle, void *buffer, u32 *size, s32 *status);
ZEL_API STATUS_CODE ZelReceiveDataAndDescriptor(ADAPTER_HANDLE handle, void *buffer, u32 *size, s32 *status,
                                                void *descriptor);
ZEL_API STATUS_CODE ZelGetReceiveResourceCount(ADAPTER_HANDLE handle, u32 *filled_count);

/* Statistics */
ZEL_API STATUS_CODE ZelGetAdapterStatistics(ADAPTER_HANDLE handle, void *statistics, u32 size);
ZEL_API STATUS_CODE ZelClearAdapterStatistics(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE ZelUpdateTxRxStatistics(ADAPTER_HANDLE handle, u8 transmit, u8 receive);
ZEL_API u32 ZelGetHwStatFailures(ADAPTER_HANDLE handle);

#ifdef __cplusplus
ZEL_SLOT_SIGNATURE(AllocateTransmitResources, STATUS_CODE, u32, u64);
ZEL_SLOT_SIGNATURE(AllocateTxBlastResources, STATUS_CODE, u32, u32 *);
ZEL_SLOT_SIGNATURE(AllocateReceiveResources, STATUS_CODE, u32, u64);
ZEL_SLOT_SIGNATURE(FreeTransmitResources, STATUS_CODE);
ZEL_SLOT_SIGNATURE(FreeReceiveResources, STATUS_CODE);
ZEL_SLOT_SIGNATURE(ReleaseReceiveResourcesPerQueue, STATUS_CODE, u32);
ZEL_SLOT_SIGNATURE(MoveAndSetupRxResourcesToQueue, STATUS_CODE, u32, u32);
ZEL_SLOT_SIGNATURE(DisableRxQueue, STATUS_CODE, u32);
ZEL_SLOT_SIGNATURE(SetTransmitUnit, STATUS_CODE, u8);
ZEL_SLOT_SIGNATURE(SetReceiveUnit, STATUS_CODE, u8);
ZEL_SLOT_SIGNATURE(TransmitDataOnQueue, STATUS_CODE, u32, void *, u32, void *);
ZEL_SLOT_SIGNATURE(TransmitDataOnQueueAndConfirm, STATUS_CODE, u32, void *, u32, u32, void *);
ZEL_SLOT_SIGNATURE(TransmitDataAndDescOnQueueAndConfirm, STATUS_CODE, u32, void *, u32, u32, void *, void *);
ZEL_SLOT_SIGNATURE(TransmitDescriptorOnQueue, STATUS_CODE, u32, void *);
ZEL_SLOT_SIGNATURE(ReceiveDataOnQueue, STATUS_CODE, u32, void *, u32 *, s32 *);
ZEL_SLOT_SIGNATURE(ReceiveDataAndDescriptorOnQueue, STATUS_CODE, u32, void *, u32 *, s32 *, void *);
ZEL_SLOT_SIGNATURE(GetTransmitResourceCountOnQueue, STATUS_CODE, u32, u32 *);
ZEL_SLOT_SIGNATURE(GetReceiveResourceCountOnQueue, STATUS_CODE, u32, u32 *);
ZEL_SLOT_SIGNATURE(TransmitDataAndDescriptorOnQueue, STATUS_CODE, u32, void *, u32, void *, void *);
ZEL_SLOT_SIGNATURE(GetTxMode, u32);
ZEL_SLOT_SIGNATURE(SetTxMode, STATUS_CODE, u32);
ZEL_SLOT_SIGNATURE(SetRxDescriptorType, STATUS_CODE, u32);
ZEL_SLOT_SIGNATURE(SetTxDescriptorType, STATUS_CODE, u32);
ZEL_SLOT_SIGNATURE(GetRxDescriptorType, u32);
ZEL_SLOT_SIGNATURE(GetTxDescriptorType, u32);
ZEL_SLOT_SIGNATURE(SetResourceCalculationMethod, STATUS_CODE, u32, u8);
ZEL_SLOT_SIGNATURE(GetSupportedResourceMethods, u32, u8);
ZEL_SLOT_SIGNATURE(GetAdapterStatistics, STATUS_CODE, void *, u32);
ZEL_SLOT_SIGNATURE(ClearAdapterStatistics, STATUS_CODE);
ZEL_SLOT_SIGNATURE(UpdateTxRxStatistics, STATUS_CODE, u8, u8);
ZEL_SLOT_SIGNATURE(GetHwStatFailures, u32);
ZEL_SLOT_SIGNATURE(GetRxControlStructure, STATUS_CODE, RX_QUEUE_CONTROL *);
ZEL_SLOT_SIGNATURE(GetRxControlStructureForQueue, STATUS_CODE, u32, RX_QUEUE_CONTROL *);
ZEL_SLOT_SIGNATURE(GetTxControlStructure, STATUS_CODE, TX_QUEUE_CONTROL *);
ZEL_SLOT_SIGNATURE(GetTxControlStructureForQueue, STATUS_CODE, u32, TX_QUEUE_CONTROL *);
ZEL_SLOT_SIGNATURE(GetCurrentTxHwBuffer, void *, u32);
ZEL_SLOT_SIGNATURE(GetCurrentRxHwBuffer, void *, u32);
ZEL_SLOT_SIGNATURE(GiveCurrentRxResourceBackToHw, STATUS_CODE, u32);
ZEL_SLOT_SIGNATURE(SetCurrentTxQueue, STATUS_CODE, u32);
ZEL_SLOT_SIGNATURE(SetCurrentRxQueue, STATUS_CODE, u32);
ZEL_SLOT_SIGNATURE(EnableTxRoundRobinQueue, STATUS_CODE);
ZEL_SLOT_SIGNATURE(GetCurrentTxQueue, u32);
ZEL_SLOT_SIGNATURE(GetCurrentRxQueue, u32);
ZEL_SLOT_SIGNATURE(GetTxQueueCount, u32);
ZEL_SLOT_SIGNATURE(GetRxQueueCount, u32);
ZEL_SLOT_SIGNATURE(GetFilterCount, u32, u32);
ZEL_SLOT_SIGNATURE(IsQueueEnabled, u8, u32, u8);
ZEL_SLOT_SIGNATURE(GetTxResourceAllocationAmount, STATUS_CODE, u32 *);
ZEL_SLOT_SIGNATURE(GetRxResourceAllocationAmount, STATUS_CODE, u32 *);
ZEL_SLOT_SIGNATURE(LoadPackets, STATUS_CODE, u32, void *, u32, u32, u32 *);
ZEL_SLOT_SIGNATURE(LoadBlastPacket, STATUS_CODE, void *, u32);
ZEL_SLOT_SIGNATURE(TransmitPackets, STATUS_CODE, u32, void *, u32, s32, u32 *);
ZEL_SLOT_SIGNATURE(BlastTransmitPackets, STATUS_CODE, u32, s32 *);
/* Refreshes the adapter's maximum packet size and answers it. */
ZEL_SLOT_SIGNATURE(GetMaxPacketSize, u32);
#endif

#endif
