/* Module 6's transmit and receive machinery: the per-queue records (the
 * ones the control-structure calls copy out), the register map of the
 * queues, and the queue and packet operations behind the function table's
 * data-path slots. */
#ifndef PN40R_TXRX_H
#define PN40R_TXRX_H

#include "pn40r_queues.h"
#include "zel_call_records.h"
#include "zel_generic.h"

/* A transmit queue: its ring of 16-byte descriptors and what goes with it. */
struct pn40r_tx_queue {
    u64 ring_physical;
    void *ring; /* null: the queue is not allocated */
    void *shadow;
    u32 count; /* descriptors, a multiple of 8 */
    u32 reserved;
    u32 next;       /* the next descriptor to write */
    u32 free_count; /* refreshed by each single-packet transmit */
    u32 head_register;
    u32 tail_register;
    u32 *buffer_indexes; /* per descriptor: its pool entry, ZEL_NO_TRANSMIT_BUFFER for none */
    u64 head_write_back_physical;
    u32 *head_write_back;
};

/* A receive queue: its ring of 32-byte descriptors and one buffer each. */
struct pn40r_rx_queue {
    u64 ring_physical;
    void *ring;
    void *shadow; /* per descriptor: its last write-back, taken when it is handed back */
    u32 count;
    u32 next;
    u32 last_count;
    u64 *buffer_physical;
    void **buffers;
    u32 buffer_count;
    u32 head_register;
    u32 tail_register;
    u32 descriptor_type;
};

static_assert(sizeof(pn40r_tx_queue) == PN40R_TX_QUEUE_RECORD_BYTES, "a transmit queue record is 72 bytes");
static_assert(sizeof(pn40r_tx_queue) == sizeof(TX_QUEUE_CONTROL), "callers receive it as a TX_QUEUE_CONTROL");
static_assert(sizeof(pn40r_rx_queue) <= PN40R_RX_QUEUE_RECORD_BYTES, "a receive queue record fits its slot");
static_assert(sizeof(pn40r_rx_queue) == sizeof(RX_QUEUE_CONTROL), "callers receive it as an RX_QUEUE_CONTROL");

/* Register numbers (word indexes) of queue q. */
#define PN40R_UNIT_CONTROL 0x20C3u
#define PN40R_DGLORTMAP 0x30u
#define PN40R_RX_REG(q, r) (0x4000u + 64u * (q) + (r))
#define PN40R_TX_REG(q, r) (0x8000u + 64u * (q) + (r))
#define PN40R_PUSH_WINDOW(q, slot, word) (0x40000u + 1024u * (q) + 4u * (slot) + (word))
/* The bus address of a transmit queue's head write-back word, low and high
 * half, at these offsets of its register block. */
#define PN40R_TX_HEAD_WRITE_BACK 0x10u
#define PN40R_TX_ENABLE (1u << 14)
#define PN40R_TX_PUSH_MODE 0x10000000u
#define PN40R_RX_ENABLE 1u
#define PN40R_PUSH_SLOTS 256u

#define PN40R_DEFAULT_TX_DESCRIPTORS 32u
#define PN40R_DEFAULT_RX_DESCRIPTORS 128u
#define PN40R_TX_DESCRIPTOR_BYTES 16u
#define PN40R_RX_DESCRIPTOR_BYTES 32u
#define PN40R_QUEUE_DISABLE_FAILED 0xC86A1004u   /* "Failed to disable the queue" */
#define PN40R_TRANSMIT_TIMED_OUT 0xC86A2024u     /* "Transmit packet timed out" */

/* Transmit descriptor flags (byte 15). */
#define PN40R_TX_DONE 0x80u
#define PN40R_TX_FLAG_6 0x40u
#define PN40R_TX_FTAG 0x10u
#define PN40R_TX_FLAG_2 0x04u
#define PN40R_TX_TEMPLATE_FLAGS 0x64u
/* Receive descriptor status bits (bytes 8 to 9). */
#define PN40R_RX_DONE 0x1u

/* The queue records of an adapter; null when the queue is not below the
 * count or the arrays are absent. */
pn40r_tx_queue *_ZelPn40rTxQueue(ADAPTER_HANDLE handle, u32 queue);
pn40r_rx_queue *_ZelPn40rRxQueue(ADAPTER_HANDLE handle, u32 queue);

/* Queues. */
u32 _ZelPn40rGetTxQueueCount(ADAPTER_HANDLE handle);
u32 _ZelPn40rGetRxQueueCount(ADAPTER_HANDLE handle);
u32 _ZelPn40rGetCurrentTxQueue(ADAPTER_HANDLE handle);
u32 _ZelPn40rGetCurrentRxQueue(ADAPTER_HANDLE handle);
STATUS_CODE _ZelPn40rSetCurrentTxQueue(ADAPTER_HANDLE handle, u32 queue);
STATUS_CODE _ZelPn40rSetCurrentRxQueue(ADAPTER_HANDLE handle, u32 queue);
STATUS_CODE _ZelPn40rGetTxResourceAllocationAmount(ADAPTER_HANDLE handle, u32 *amount);
STATUS_CODE _ZelPn40rGetRxResourceAllocationAmount(ADAPTER_HANDLE handle, u32 *amount);
STATUS_CODE _ZelPn40rAllocateTransmitResourcesPerQueue(ADAPTER_HANDLE handle, u32 amount, u32 queue);
STATUS_CODE _ZelPn40rAllocateReceiveResourcesPerQueue(ADAPTER_HANDLE handle, u32 amount, u32 queue);
STATUS_CODE _ZelPn40rFreeTransmitResourcesPerQueue(ADAPTER_HANDLE handle, u32 queue);
STATUS_CODE _ZelPn40rFreeReceiveResourcesPerQueue(ADAPTER_HANDLE handle, u32 queue);
STATUS_CODE _ZelPn40rSetupTransmitStructures(ADAPTER_HANDLE handle);
STATUS_CODE _ZelPn40rSetupReceiveStructures(ADAPTER_HANDLE handle);
STATUS_CODE _ZelPn40rSetupTransmitStructuresPerQueue(ADAPTER_HANDLE handle, u32 queue);
STATUS_CODE _ZelPn40rSetupReceiveStructuresPerQueue(ADAPTER_HANDLE handle, u32 queue);
STATUS_CODE _ZelPn40rSetTransmitUnit(ADAPTER_HANDLE handle, u8 enable);
STATUS_CODE _ZelPn40rSetReceiveUnit(ADAPTER_HANDLE handle, u8 enable);
STATUS_CODE _ZelPn40rDisableQueue(ADAPTER_HANDLE handle, u32 queue, u8 transmit);
STATUS_CODE _ZelPn40rDisableRxQueue(ADAPTER_HANDLE handle, u32 queue);
u8 _ZelPn40rIsQueueEnabled(ADAPTER_HANDLE handle, u32 queue, u8 transmit);
STATUS_CODE _ZelPn40rGetTxControlStructure(ADAPTER_HANDLE handle, TX_QUEUE_CONTROL *destination);
STATUS_CODE _ZelPn40rGetRxControlStructure(ADAPTER_HANDLE handle, RX_QUEUE_CONTROL *destination);
STATUS_CODE _ZelPn40rGetTxControlStructureForQueue(ADAPTER_HANDLE handle, u32 queue, TX_QUEUE_CONTROL *destination);
STATUS_CODE _ZelPn40rGetRxControlStructureForQueue(ADAPTER_HANDLE handle, u32 queue, RX_QUEUE_CONTROL *destination);
STATUS_CODE _ZelPn40rSetRxDescriptorType(ADAPTER_HANDLE handle, u32 type);
u32 _ZelPn40rGetRxDescriptorType(ADAPTER_HANDLE handle);
STATUS_CODE _ZelPn40rSetResourceCalculationMethod(ADAPTER_HANDLE handle, u32 method, u8 transmit);
u32 _ZelPn40rGetSupportedResourceMethods(ADAPTER_HANDLE handle, u8 transmit);
u32 _ZelPn40rGetTxMode(ADAPTER_HANDLE handle);
STATUS_CODE _ZelPn40rSetTxMode(ADAPTER_HANDLE handle, u32 mode);
STATUS_CODE _ZelPn40rSetQueueTxMode(ADAPTER_HANDLE handle, u32 queue, u32 mode);
/* The same for a queue being set up: a mode that cannot be read is the
 * set-up's failure, not a mode left as it was. */
STATUS_CODE _ZelPn40rSetQueueTxModeInSetUp(ADAPTER_HANDLE handle, u32 queue, u32 mode);
u32 _ZelPn40rCalculateMaxPacketSize(ADAPTER_HANDLE handle);
u32 _ZelPn40rGetHwStatFailures(ADAPTER_HANDLE handle);
STATUS_CODE _ZelPn40rSetStoreBadPacket(ADAPTER_HANDLE handle, u8 store);
STATUS_CODE _ZelPn40rReadMacAddressFromFlash(ADAPTER_HANDLE handle, u8 *mac);
STATUS_CODE _ZelPn40rReadMacAddressFromEeprom(ADAPTER_HANDLE handle, u32 type, u8 *mac);
STATUS_CODE _ZelPn40rReadAdapterMacAddress(ADAPTER_HANDLE handle, u8 *mac);

/* Packets. */
STATUS_CODE _ZelPn40rGetTransmitResourceCountOnQueue(ADAPTER_HANDLE handle, u32 queue, u32 *count);
STATUS_CODE _ZelPn40rGetTransmitDescriptorCountOnQueue(ADAPTER_HANDLE handle, u32 queue, u32 *count);
STATUS_CODE _ZelPn40rGetReceiveResourceCountOnQueue(ADAPTER_HANDLE handle, u32 queue, u32 *count);
STATUS_CODE _ZelPn40rPushDescriptor(ADAPTER_HANDLE handle, u32 queue, u32 slot, const ZEL_DESCRIPTOR *descriptor);
STATUS_CODE _ZelPn40rTransmitDataOnQueue(ADAPTER_HANDLE handle, u32 queue, void *data, u32 length, void *flags);
STATUS_CODE _ZelPn40rTransmitDataOnQueueAndConfirm(ADAPTER_HANDLE handle, u32 queue, void *data, u32 length,
                                                   u32 tries, void *flags);
STATUS_CODE _ZelPn40rTransmitDataAndDescriptorOnQueue(ADAPTER_HANDLE handle, u32 queue, void *data, u32 length,
                                                      void *flags, void *descriptor);
STATUS_CODE _ZelPn40rTransmitDataAndDescOnQueueAndConfirm(ADAPTER_HANDLE handle, u32 queue, void *data, u32 length,
                                                          u32 tries, void *flags, void *descriptor);
STATUS_CODE _ZelPn40rTransmitDescriptorOnQueue(ADAPTER_HANDLE handle, u32 queue, void *descriptor);
STATUS_CODE _ZelPn40rConfirmTransmit(ADAPTER_HANDLE handle, pn40r_tx_queue *record, u32 tries, u32 queue);
STATUS_CODE _ZelPn40rLoadPackets(ADAPTER_HANDLE handle, u32 queue, void *packets, u32 total, u32 size, u32 *count);
STATUS_CODE _ZelPn40rTransmitPackets(ADAPTER_HANDLE handle, u32 queue, void *packets, u32 total, s32 size,
                                     u32 *count);
STATUS_CODE _ZelPn40rReceiveDataAndDescriptorOnQueue(ADAPTER_HANDLE handle, u32 queue, void *buffer, u32 *length,
                                                     s32 *flags, void *descriptor);
STATUS_CODE _ZelPn40rReceiveDataOnQueue(ADAPTER_HANDLE handle, u32 queue, void *buffer, u32 *length, s32 *flags);
STATUS_CODE _ZelPn40rGiveRxDescToHardware(ADAPTER_HANDLE handle, u32 queue, u32 index);
STATUS_CODE _ZelPn40rCheckRssInRxDesc(ADAPTER_HANDLE handle, u32 queue, const ZEL_DESCRIPTOR *descriptor, u32 *flags);
/* The offload fields of a transmit descriptor (the adapter operations). */
STATUS_CODE _ZelPn40rSetupHwOffloadInDesc(ADAPTER_HANDLE handle, u32 queue, void *descriptor);

#endif
