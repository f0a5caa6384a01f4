/* Transmit and receive of the 100-gigabit module: the per-queue control
 * records, the module's transmit/receive state (completion queue,
 * statistics), the queue registers and statuses, and the glue operations
 * behind the access layer's data-path calls. */
#ifndef ZEL_MODULE7_OZUK_TXRX_H
#define ZEL_MODULE7_OZUK_TXRX_H

#include "ozuk_adapter.h"
#include "zel_adapter.h"

/* One transmit queue. */
struct OZUK_TX_QUEUE {
    /* The context takes this address divided by 128, so its low seven bits must be zero; the
       4096-byte alignment asked for at allocation sees to that. */
    u64 ring_physical;
    /* Null means the queue has no resources: allocation, set-up and the choice of the current
       queue all test this pointer first. */
    void *ring;
    void *cache; /* the descriptors as last written (the burst loader fills it) */
    /* Counted in 16-byte descriptors and rounded up to a multiple of 8. It goes back to 0 when an
       allocation is refused and no ring is left. */
    u32 descriptor_count;
    u32 reserved0;
    u32 next_to_use;
    /* Set to descriptor_count at set-up, together with next_to_use going to 0, so that the
       software's view matches the zeroed head and tail registers. */
    u32 free_descriptors;
    u32 reserved1;
    u32 *buffer_index; /* pool buffer per descriptor, 0xFFFFFFFF for none */
    u64 head_wb_physical;
    /* A separate 4-byte DMA block with its own null test, so it can be allocated later than the
       ring. */
    u32 *head_wb;
    u32 queue_id;
    /* Nonzero while the firmware holds the queue. Freeing must disable the queue by this value
       before the ring's memory goes, and clears it only after the firmware agreed. */
    u32 queue_teid;
};
/* The record is copied out with memcpy, so its layout matters: 44 bytes up to reserved1, 4 of
   padding, 24 for the three 8-byte fields and 8 for the two ids give 80. */
static_assert(sizeof(OZUK_TX_QUEUE) == 80, "transmit control record");

/* One receive queue. */
struct OZUK_RX_QUEUE {
    u64 ring_physical;
    void *ring;
    void *cache;
    /* With 32-byte descriptors the ring holds half as many: 64 units are 32 descriptors. */
    u32 descriptor_count; /* 16-byte units */
    u32 next_to_clean;
    u32 resource_count;
    /* Runs parallel to buffers, with one entry per 16-byte unit. With 32-byte descriptors set-up
       uses only the even entries, as each descriptor spans two units. */
    u64 *buffer_physical;
    void **buffers;
    /* Taken from descriptor_count when the buffer tables are made, and the bound for freeing them,
       so it is reset only after the buffers are gone. */
    u32 buffer_count;
    /* Index of the last descriptor, not the count: 63 for 64 short descriptors, 31 when the same
       ring holds long ones. */
    u32 tail_value;
    u32 descriptor_type; /* 0: 16-byte, 1: 32-byte descriptors */
};
/* As with the transmit record, a raw copy depends on this layout: 36 bytes, 4 of padding, two
   pointers, three 32-bit fields and 4 of tail padding make 72. */
static_assert(sizeof(OZUK_RX_QUEUE) == 72, "receive control record");

#define OZUK_STAT_COUNT 101u

/* What the module keeps for transmit and receive besides the queue arrays. */
struct OZUK_TXRX_STATE {
    /* Raised only after the queue's registers are written and lowered first on release. Transmit
       set-up under the completion method refuses to run while it is 0. */
    u8 cq_initialized;
    u64 cq_physical;
    void *cq_ring;
    u32 cq_length;
    /* Also written into the context of a transmit queue under the completion method, so the queue
       must be reserved before transmit set-up. */
    u32 cq_id;
    u8 cq_generation; /* the generation seen at the last transmit */
    u64 stats[OZUK_STAT_COUNT];
    u64 stats_base[OZUK_STAT_COUNT];
};

/* An upper limit: the size in use is the smaller of this and the largest contiguous allocation. It
   is a multiple of 128, the unit of the receive context: 9728 / 128 = 76. */
#define OZUK_BUFFER_SIZE 9728u
/* Used when the caller asks for 0 or 0xFFFFFFFF descriptors; the ring then takes 128 * 16 = 2048
   bytes. */
#define OZUK_TX_DEFAULT_DESCRIPTORS 128u
#define OZUK_RX_DEFAULT_DESCRIPTORS 64u
/* All bits set, so filling the index table with 0xFF bytes marks each of its entries as empty. */
#define OZUK_NO_BUFFER 0xFFFFFFFFu

/* Registers of queue q. */
#define OZUK_QTX_HEAD(q) (0xE0000u + 4u * (q))
#define OZUK_QTX_TAIL(q) (0x2C0000u + 4u * (q))
/* Bit 2 (value 4) still set makes the freeing of receive resources refuse. */
#define OZUK_QRX_CTRL(q) (0x120000u + 4u * (q))
/* Set-up writes 0 and then the index of the last descriptor, before the queue is enabled. */
#define OZUK_QRX_TAIL(q) (0x290000u + 4u * (q))
#define OZUK_QRX_SETUP(q) (0x292000u + 4u * (q))
#define OZUK_TX_ENABLED 0xBC82Cu
#define OZUK_PXE_MODE 0x2941F8u
/* Bit 31 marks the allocation valid, bits 0 to 13 hold the first queue and bits 16 to 29 the last
   one, inclusive. */
#define OZUK_TX_QALLOC 0x1D2580u
/* Same arrangement as the transmit register, but the two queue fields are 11 bits wide. */
#define OZUK_RX_QALLOC 0x1D2500u

/* Resource methods. */
#define OZUK_RESOURCE_DEFAULT 0u
/* The nonzero methods are separate bits, so a set of them fits one word: transmit reports 1 | 8 =
   9 as supported, receive reports 1. */
#define OZUK_RESOURCE_DESCRIPTOR_WB 1u
/* Not among the supported methods, and refused when set as the calculation method. */
#define OZUK_RESOURCE_HEAD_WB 4u
#define OZUK_RESOURCE_COMPLETION_QUEUE 8u

/* Statuses. */
#define OZUK_STATUS_QUEUE_DISABLE_FAILED 0xC86A1004u
#define OZUK_STATUS_QUEUE_ENABLE_FAILED 0xC86A1005u
#define OZUK_STATUS_CONFIGURATION 0xC86A0006u
#define OZUK_STATUS_NOT_SUPPORTED 0xC86A0007u
#define OZUK_STATUS_NOT_SET 0xC86A0008u
#define OZUK_STATUS_NO_SPACE 0xC86A0002u
/* Returned when the firmware does not disable a transmit queue; the queue's memory is then still
   allocated. */
#define OZUK_STATUS_AQ_FAILED 0xC86A0A02u
#define OZUK_STATUS_TX_TIMEOUT 0xC86A2024u
/* Returned by transmit set-up when the completion method is chosen but no completion queue is
   reserved. */
#define OZUK_STATUS_CQ_NOT_INITIALIZED 0xC86A8001u

/* Points into the module's own array, or is null for a bad handle or an index out of range. The
   pointer dies with _ZelOzukFreeTxRxControl. */
ZEL_API OZUK_TX_QUEUE *_ZelOzukTxQueue(ADAPTER_HANDLE handle, u32 queue);
ZEL_API OZUK_RX_QUEUE *_ZelOzukRxQueue(ADAPTER_HANDLE handle, u32 queue);
/* Allocates the zeroed state on first use, so null can also mean that memory ran out. */
ZEL_API OZUK_TXRX_STATE *_ZelOzukTxRxState(ADAPTER_HANDLE handle);
ZEL_API u32 _ZelOzukBufferSize(void);

/* Open-time preparation, start and stop steps. */
ZEL_API STATUS_CODE _ZelOzukInitializeAdapterTxRx(ADAPTER_HANDLE handle);
ZEL_API void _ZelOzukFreeTxRxControl(ADAPTER_HANDLE handle);

/* Resources. */
ZEL_API STATUS_CODE _ZelOzukAllocateTransmitResources(ADAPTER_HANDLE handle, u32 count, u64 ignored);
ZEL_API STATUS_CODE _ZelOzukAllocateTransmitResourcesPerQueue(ADAPTER_HANDLE handle, u32 count, u64 ignored,
                                                              u32 queue);
/* Gives a ring to queue 0 only; other receive queues get theirs when they become current. */
ZEL_API STATUS_CODE _ZelOzukAllocateReceiveResources(ADAPTER_HANDLE handle, u32 count, u64 ignored);
ZEL_API STATUS_CODE _ZelOzukAllocateReceiveResourcesPerQueue(ADAPTER_HANDLE handle, u32 count, u64 ignored,
                                                             u32 queue);
ZEL_API STATUS_CODE _ZelOzukSetupTxRxResources(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelOzukSetupTransmitStructures(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelOzukSetupReceiveStructures(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelOzukSetupTransmitStructuresPerQueue(ADAPTER_HANDLE handle, u32 queue);
ZEL_API STATUS_CODE _ZelOzukSetupReceiveStructuresPerQueue(ADAPTER_HANDLE handle, u32 queue);
ZEL_API STATUS_CODE _ZelOzukSetCurrentTxQueue(ADAPTER_HANDLE handle, u32 queue);
ZEL_API STATUS_CODE _ZelOzukSetCurrentRxQueue(ADAPTER_HANDLE handle, u32 queue);
ZEL_API u32 _ZelOzukGetTxQueueCount(ADAPTER_HANDLE handle);
ZEL_API u32 _ZelOzukGetRxQueueCount(ADAPTER_HANDLE handle);
ZEL_API u32 _ZelOzukGetCurrentTxQueue(ADAPTER_HANDLE handle);
ZEL_API u32 _ZelOzukGetCurrentRxQueue(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelOzukGetTxResourceAllocationAmount(ADAPTER_HANDLE handle, u32 *amount);
ZEL_API STATUS_CODE _ZelOzukGetRxResourceAllocationAmount(ADAPTER_HANDLE handle, u32 *amount);
ZEL_API STATUS_CODE _ZelOzukGetTxControlStructure(ADAPTER_HANDLE handle, TX_QUEUE_CONTROL *control);
ZEL_API STATUS_CODE _ZelOzukGetRxControlStructure(ADAPTER_HANDLE handle, RX_QUEUE_CONTROL *control);
ZEL_API STATUS_CODE _ZelOzukGetTxControlStructureForQueue(ADAPTER_HANDLE handle, u32 queue, TX_QUEUE_CONTROL *control);
ZEL_API STATUS_CODE _ZelOzukGetRxControlStructureForQueue(ADAPTER_HANDLE handle, u32 queue, RX_QUEUE_CONTROL *control);
ZEL_API u32 _ZelOzukGetRxDescriptorType(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelOzukSetRxDescriptorType(ADAPTER_HANDLE handle, u32 type);
ZEL_API STATUS_CODE _ZelOzukFreeTransmitResources(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelOzukFreeTransmitResourcesPerQueue(ADAPTER_HANDLE handle, u32 queue);
ZEL_API STATUS_CODE _ZelOzukFreeReceiveResources(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelOzukFreeReceiveResourcesPerQueue(ADAPTER_HANDLE handle, u32 queue);
ZEL_API u32 _ZelOzukGetSupportedResourceMethods(ADAPTER_HANDLE handle, u8 transmit);
ZEL_API STATUS_CODE _ZelOzukSetResourceCalculationMethod(ADAPTER_HANDLE handle, u32 method, u8 transmit);
ZEL_API u32 _ZelOzukCalculateMaxPacketSize(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelOzukSetReceiveUnit(ADAPTER_HANDLE handle, u8 on);
ZEL_API STATUS_CODE _ZelOzukSetTransmitUnit(ADAPTER_HANDLE handle, u8 on);

/* Completion queue. */
ZEL_API STATUS_CODE _ZelOzukInitializeCompletionQueue(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelOzukFindFreeCompletionQueueId(ADAPTER_HANDLE handle, u32 *id);
ZEL_API STATUS_CODE _ZelOzukAssociateCompletionQueueIdWithPort(ADAPTER_HANDLE handle, u32 id, u32 port);
/* Success does not prove there is memory: the caller must test the returned addresses as well. */
ZEL_API STATUS_CODE _ZelOzukAllocateResourcesForCompletionQueue(ADAPTER_HANDLE handle, u32 entries, void **virt,
                                                                u64 *physical);
ZEL_API STATUS_CODE _ZelOzukFreeResourcesOfCompletionQueue(ADAPTER_HANDLE handle, void *virt);
/* A physical address of 0 with length 0 gives the id back, since the search for a free queue looks
   for address 0. */
ZEL_API STATUS_CODE _ZelOzukWritePhysicalAddressOfCompletionQueue(ADAPTER_HANDLE handle, u32 id, u64 physical,
                                                                  u32 length);
ZEL_API STATUS_CODE _ZelOzukReadPhysicalAddressOfCompletionQueue(ADAPTER_HANDLE handle, u32 id, u64 *physical);
ZEL_API u8 _ZelOzukGetCompletionQueueGeneration(ADAPTER_HANDLE handle, u32 id);
ZEL_API STATUS_CODE _ZelOzukReadCompletionQueueDescriptorFromCache(ADAPTER_HANDLE handle, u32 id, u32 entry,
                                                                   u32 *value);
/* Success with index and type left untouched means the cache holds no entry for the queue, so the
   caller must preset type to tell the cases apart. */
ZEL_API STATUS_CODE _ZelOzukReadCompletionTypeFromCompletionQueue(ADAPTER_HANDLE handle, u32 id, u32 queue,
                                                                  u8 generation, u32 *index, u32 *type);
ZEL_API STATUS_CODE _ZelOzukGetTransmitDescriptorCountOnQueueCq(ADAPTER_HANDLE handle, u32 queue, u32 *count);

/* Transmit. */
ZEL_API STATUS_CODE _ZelOzukTransmitDataAndDescriptorOnQueue(ADAPTER_HANDLE handle, u32 queue, void *data, u32 length,
                                                             void *options, void *descriptor);
ZEL_API STATUS_CODE _ZelOzukTransmitDataOnQueue(ADAPTER_HANDLE handle, u32 queue, void *data, u32 length,
                                                void *options);
ZEL_API STATUS_CODE _ZelOzukTransmitDescriptorOnQueue(ADAPTER_HANDLE handle, u32 queue, void *descriptor);
ZEL_API STATUS_CODE _ZelOzukTransmitDataOnQueueAndConfirm(ADAPTER_HANDLE handle, u32 queue, void *data, u32 length,
                                                          u32 polls, void *options);
ZEL_API STATUS_CODE _ZelOzukTransmitDataAndDescOnQueueAndConfirm(ADAPTER_HANDLE handle, u32 queue, void *data,
                                                                 u32 length, u32 polls, void *options,
                                                                 void *descriptor);
ZEL_API STATUS_CODE _ZelOzukLoadPackets(ADAPTER_HANDLE handle, u32 queue, void *data, u32 total, u32 size, u32 *count);
ZEL_API STATUS_CODE _ZelOzukTransmitPackets(ADAPTER_HANDLE handle, u32 queue, void *data, u32 total, s32 size,
                                            u32 *count);
ZEL_API STATUS_CODE _ZelOzukGetTransmitDescriptorCountOnQueueWb(ADAPTER_HANDLE handle, u32 queue, u32 *count);
ZEL_API STATUS_CODE _ZelOzukConfirmTransmit(ADAPTER_HANDLE handle, OZUK_TX_QUEUE *record, u32 polls, u32 queue);
ZEL_API u8 _ZelOzukIsTransmitEnabled(ADAPTER_HANDLE handle);

/* Receive. */
ZEL_API STATUS_CODE _ZelOzukReceiveDataAndDescriptorOnQueue(ADAPTER_HANDLE handle, u32 queue, void *buffer,
                                                            u32 *length, s32 *status, void *descriptor);
ZEL_API STATUS_CODE _ZelOzukReceiveDataOnQueue(ADAPTER_HANDLE handle, u32 queue, void *buffer, u32 *length,
                                               s32 *status);
ZEL_API STATUS_CODE _ZelOzukGiveRxDescToHardware(ADAPTER_HANDLE handle, u32 queue, u32 index);
ZEL_API STATUS_CODE _ZelOzukGetReceiveResourceCountOnQueue(ADAPTER_HANDLE handle, u32 queue, u32 *count);
ZEL_API STATUS_CODE _ZelOzukEnableRxQueue(ADAPTER_HANDLE handle, u32 queue);
ZEL_API STATUS_CODE _ZelOzukDisableRxQueue(ADAPTER_HANDLE handle, u32 queue);
ZEL_API u8 _ZelOzukIsQueueEnabled(ADAPTER_HANDLE handle, u32 queue, u8 transmit);

/* Statistics of the function's LAN port (0 to 7) and VSI. */
ZEL_API u32 _ZelOzukGetLanPort(ADAPTER_HANDLE handle);
STATUS_CODE _ZelOzukReadLanPort(ADAPTER_HANDLE handle, u32 *port);
ZEL_API void _ZelOzukComputeStat(ADAPTER_HANDLE handle, u32 low, u32 high, u64 *counter, u64 base);
ZEL_API STATUS_CODE _ZelOzukUpdateTxRxStatistics(ADAPTER_HANDLE handle, u8 receive, u8 transmit);
ZEL_API STATUS_CODE _ZelOzukGetAdapterStatistics(ADAPTER_HANDLE handle, void *buffer, u32 size);
ZEL_API STATUS_CODE _ZelOzukClearAdapterStatistics(ADAPTER_HANDLE handle);

/* VSI state and port settings. */
ZEL_API STATUS_CODE _ZelOzukSetupInitialVsiState(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelOzukCleanupVsiState(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelOzukSetPromiscuousMode(ADAPTER_HANDLE handle, u32 flags);
ZEL_API STATUS_CODE _ZelOzukSetPxeMode(ADAPTER_HANDLE handle, u8 enable);
ZEL_API STATUS_CODE _ZelOzukSetDefaultLinkSettings(ADAPTER_HANDLE handle, void *settings);

/* Port commands the start, stop and link-settings steps send. Stand-ins
 * named apart from the link and PHY layer's own admin wrappers, built with
 * only what these steps need. */
s32 ozuk_txrx_set_event_mask(hw_100g *hw, u8 port, u16 mask);
/* Refuses a frame size of 0. A failed register read comes back as the OS layer's status cast to
   s32, not as one of the shared code's errors. */
s32 ozuk_txrx_set_mac_cfg(hw_100g *hw, u16 max_frame_size);
/* Only bits 1 and 2 of report_mode may be set, so 0, 2, 4 and 6 pass. */
s32 ozuk_txrx_get_phy_caps(port_info_100g *pi, u8 report_mode, u8 *buffer, u16 size);
/* The flags become bits 0, 1 and 2 of one field: true, false, true is sent as 5. */
s32 ozuk_txrx_set_port_params(port_info_100g *pi, u16 vsi_num, bool flag0, bool flag1, bool flag2);
#define OZUK_PHY_CAPS_BYTES 560u

#endif
