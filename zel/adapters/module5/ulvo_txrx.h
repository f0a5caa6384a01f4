/* Transmit and receive queues of the 40-gigabit module: the queue records,
 * their registers and statuses, and the operations that allocate, set up,
 * enable, disable, select and free them. */
#ifndef ULVO_TXRX_H
#define ULVO_TXRX_H

#include "ulvo_hw.h"
#include "zel_adapter.h"

/* One transmit queue (72 bytes; the control-structure calls copy it whole). */
struct ULVO_TX_QUEUE {
    u64 ring_physical;
    void *ring;
    void *prepared; /* descriptor count x 16 bytes filled by the packet loader */
    u32 descriptor_count;
    u32 reserved0;
    u32 next_to_use;
    u32 resources;
    u32 reserved1;
    u32 reserved2;
    u32 *buffer_of_descriptor; /* pool index per descriptor, -1 for none */
    u64 head_physical;
    u32 *head; /* head write-back */
};
static_assert(sizeof(ULVO_TX_QUEUE) == 72, "transmit queue record");

/* One receive queue (72 bytes). */
struct ULVO_RX_QUEUE {
    u64 ring_physical;
    void *ring;
    void *completed; /* copy of each descriptor given back */
    u32 descriptor_count;
    u32 next_to_clean;
    u32 ready_count;
    u64 *buffer_physical;
    void **buffers;
    u32 buffer_count;
    u32 tail_value;
    u32 descriptor_type; /* 0: 16-byte, 1: 32-byte descriptors */
};
static_assert(sizeof(ULVO_RX_QUEUE) == 72, "receive queue record");

#define ULVO_RX_BUFFER_SIZE 9728u
#define ULVO_DEFAULT_DESCRIPTORS 64u

/* Registers of queue q. */
#define ULVO_QTX_ENA(q) (0x100000u + 4u * (q))
#define ULVO_QRX_ENA(q) (0x120000u + 4u * (q))
#define ULVO_QTX_TAIL(q) (0x108000u + 4u * (q))
#define ULVO_QRX_TAIL(q) (0x128000u + 4u * (q))
#define ULVO_QTX_CTL(q) (0x104000u + 4u * (q))
#define ULVO_QTX_HEAD(q) (0xE4000u + 4u * (q))
#define ULVO_TXPRE_QDIS(g) (0xE6500u + 4u * ((g) / 128u))
#define ULVO_STORE_BAD_PACKETS 0x256BE0u
#define ULVO_MAX_FRAME 0x1E2140u
#define ULVO_QENA_REQUEST 0x1u
#define ULVO_QENA_STATUS 0x4u

/* Statuses. */
#define ULVO_STATUS_QUEUE_DISABLE_FAILED 0xC86A1004u
#define ULVO_STATUS_QUEUE_ENABLE_FAILED 0xC86A1005u

/* Resource-calculation methods. */
#define ULVO_RESOURCE_DEFAULT 0u
#define ULVO_RESOURCE_DESCRIPTOR_WB 1u
#define ULVO_RESOURCE_HEAD_WB 4u

ZEL_API ULVO_TX_QUEUE *_ZelUlvoTxQueue(ADAPTER_HANDLE handle, u32 queue);
ZEL_API ULVO_RX_QUEUE *_ZelUlvoRxQueue(ADAPTER_HANDLE handle, u32 queue);
/* The receive buffer size: 9728 or the platform's largest contiguous block. */
ZEL_API u32 _ZelUlvoRxBufferSize(void);

ZEL_API u32 _ZelUlvoGetTxQueueCount(ADAPTER_HANDLE handle);
ZEL_API u32 _ZelUlvoGetRxQueueCount(ADAPTER_HANDLE handle);
ZEL_API u32 _ZelUlvoGetCurrentTxQueue(ADAPTER_HANDLE handle);
ZEL_API u32 _ZelUlvoGetCurrentRxQueue(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelUlvoSetCurrentTxQueue(ADAPTER_HANDLE handle, u32 queue);
ZEL_API STATUS_CODE _ZelUlvoSetCurrentRxQueue(ADAPTER_HANDLE handle, u32 queue);
ZEL_API STATUS_CODE _ZelUlvoGetTxResourceAllocationAmount(ADAPTER_HANDLE handle, u32 *amount);
ZEL_API STATUS_CODE _ZelUlvoGetRxResourceAllocationAmount(ADAPTER_HANDLE handle, u32 *amount);
ZEL_API STATUS_CODE _ZelUlvoGetTxControlStructure(ADAPTER_HANDLE handle, TX_QUEUE_CONTROL *control);
ZEL_API STATUS_CODE _ZelUlvoGetRxControlStructure(ADAPTER_HANDLE handle, RX_QUEUE_CONTROL *control);
ZEL_API STATUS_CODE _ZelUlvoGetTxControlStructureForQueue(ADAPTER_HANDLE handle, u32 queue, TX_QUEUE_CONTROL *control);
ZEL_API STATUS_CODE _ZelUlvoGetRxControlStructureForQueue(ADAPTER_HANDLE handle, u32 queue, RX_QUEUE_CONTROL *control);
ZEL_API u32 _ZelUlvoGetSupportedResourceMethods(ADAPTER_HANDLE handle, u8 transmit);
ZEL_API STATUS_CODE _ZelUlvoSetResourceCalculationMethod(ADAPTER_HANDLE handle, u32 method, u8 transmit);
ZEL_API u32 _ZelUlvoGetRxDescriptorType(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelUlvoSetRxDescriptorType(ADAPTER_HANDLE handle, u32 type);

ZEL_API STATUS_CODE _ZelUlvoAllocateTransmitResources(ADAPTER_HANDLE handle, u32 count, u64 reserved);
ZEL_API STATUS_CODE _ZelUlvoAllocateReceiveResources(ADAPTER_HANDLE handle, u32 count, u64 reserved);
ZEL_API STATUS_CODE _ZelUlvoAllocateTransmitResourcesPerQueue(ADAPTER_HANDLE handle, u32 count, u32 queue);
ZEL_API STATUS_CODE _ZelUlvoAllocateReceiveResourcesPerQueue(ADAPTER_HANDLE handle, u32 count, u32 queue);
ZEL_API STATUS_CODE _ZelUlvoFreeTransmitResources(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelUlvoFreeReceiveResources(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelUlvoFreeTransmitResourcesPerQueue(ADAPTER_HANDLE handle, u32 queue);
ZEL_API STATUS_CODE _ZelUlvoFreeReceiveResourcesPerQueue(ADAPTER_HANDLE handle, u32 queue);
// The release's last step: the queue records go, with the host memory of any
// queue the free had to leave (one that stayed enabled).
ZEL_API void _ZelUlvoFreeQueueRecords(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelUlvoSetupTransmitStructuresPerQueue(ADAPTER_HANDLE handle, ULVO_TX_QUEUE *record, u32 queue);
ZEL_API STATUS_CODE _ZelUlvoSetupReceiveStructuresPerQueue(ADAPTER_HANDLE handle, u32 queue);
ZEL_API STATUS_CODE _ZelUlvoSetupTransmitStructures(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelUlvoSetupReceiveStructures(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelUlvoSetupTxRxResources(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelUlvoEnableQueue(ADAPTER_HANDLE handle, u32 queue, u32 transmit, void *argument);
ZEL_API STATUS_CODE _ZelUlvoDisableQueue(ADAPTER_HANDLE handle, u32 queue, u32 transmit, void *argument);
ZEL_API STATUS_CODE _ZelUlvoDisableRxQueue(ADAPTER_HANDLE handle, u32 queue);
ZEL_API u8 _ZelUlvoIsQueueEnabled(ADAPTER_HANDLE handle, u32 queue, u8 transmit);
ZEL_API STATUS_CODE _ZelUlvoMoveAndSetupRxResourcesToQueue(ADAPTER_HANDLE handle, u32 target, u32 source);
ZEL_API u32 _ZelUlvoCalculateMaxPacketSize(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelUlvoSetStoreBadPacket(ADAPTER_HANDLE handle, u8 on);
ZEL_API STATUS_CODE _ZelUlvoSetTransmitUnit(ADAPTER_HANDLE handle, u8 on);
ZEL_API STATUS_CODE _ZelUlvoSetReceiveUnit(ADAPTER_HANDLE handle, u8 on);

/* Packets (ulvo_packets.cpp). */
ZEL_API STATUS_CODE _ZelUlvoGetTransmitDescriptorCountOnQueue(ADAPTER_HANDLE handle, u32 queue, u32 *count);
ZEL_API STATUS_CODE _ZelUlvoTransmitDataAndDescriptorOnQueue(ADAPTER_HANDLE handle, u32 queue, void *data, u32 length,
                                                             void *flags, void *descriptor);
ZEL_API STATUS_CODE _ZelUlvoTransmitDescriptorOnQueue(ADAPTER_HANDLE handle, u32 queue, void *descriptor);
ZEL_API STATUS_CODE _ZelUlvoTransmitDataOnQueue(ADAPTER_HANDLE handle, u32 queue, void *data, u32 length, void *flags);
ZEL_API STATUS_CODE _ZelUlvoConfirmTransmit(ADAPTER_HANDLE handle, ULVO_TX_QUEUE *record, u32 n, u32 queue);
ZEL_API STATUS_CODE _ZelUlvoTransmitDataOnQueueAndConfirm(ADAPTER_HANDLE handle, u32 queue, void *data, u32 length,
                                                          u32 n, void *flags);
ZEL_API STATUS_CODE _ZelUlvoTransmitDataAndDescOnQueueAndConfirm(ADAPTER_HANDLE handle, u32 queue, void *data,
                                                                 u32 length, u32 n, void *flags, void *descriptor);
ZEL_API STATUS_CODE _ZelUlvoLoadPackets(ADAPTER_HANDLE handle, u32 queue, void *data, u32 total, u32 size, u32 *count);
ZEL_API STATUS_CODE _ZelUlvoTransmitPackets(ADAPTER_HANDLE handle, u32 queue, void *data, u32 total, s32 size,
                                            u32 *count);
ZEL_API STATUS_CODE _ZelUlvoGetReceiveResourceCountOnQueue(ADAPTER_HANDLE handle, u32 queue, u32 *count);
ZEL_API STATUS_CODE _ZelUlvoReceiveDataAndDescriptorOnQueue(ADAPTER_HANDLE handle, u32 queue, void *buffer,
                                                            u32 *length, s32 *status, void *descriptor);
ZEL_API STATUS_CODE _ZelUlvoReceiveDataOnQueue(ADAPTER_HANDLE handle, u32 queue, void *buffer, u32 *length,
                                               s32 *status);
ZEL_API STATUS_CODE _ZelUlvoGiveRxDescToHardware(ADAPTER_HANDLE handle, u32 queue, u32 index);
ZEL_API STATUS_CODE _ZelUlvoCheckRssInRxDesc(ADAPTER_HANDLE handle, u32 queue, void *descriptor, s32 *status);
ZEL_API void _ZelUlvoSetupHwOffloadInDesc(ADAPTER_HANDLE handle, void *data_descriptor, void *context_descriptor,
                                          u8 *need_context);
ZEL_API void _ZelUlvoSetupChecksumOffloadInDesc(ADAPTER_HANDLE handle, void *data_descriptor);
ZEL_API void _ZelUlvoFillPacketSlots(ADAPTER_FUNCTION_TABLE *table);

/* Fills the queue entries of the VF operations table. */
ZEL_API void _ZelUlvoFillVfQueueSlots(VF_OPERATIONS_TABLE *table);
/* Fills the queue rows of the operation table. */
ZEL_API void _ZelUlvoFillQueueSlots(ADAPTER_FUNCTION_TABLE *table);

#endif
