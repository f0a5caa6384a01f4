/* Module 6's transmit and receive queues as the adapter's life cycle reaches
 * them: the sizes of the queue records the opening allocates, the calls the
 * start, release and statistics read make, and the fillers of the queue and
 * packet slots of the function table. */
#ifndef PN40R_QUEUES_H
#define PN40R_QUEUES_H

#include "pn40r_family.h"

#define PN40R_QUEUE_COUNT 128u
#define PN40R_TX_QUEUE_RECORD_BYTES 72u
#define PN40R_RX_QUEUE_RECORD_BYTES 96u
#define PN40R_MAX_PACKET_BYTES 15360u
/* The amount that asks for each queue's default ring size. */
#define PN40R_DEFAULT_AMOUNT 0xFFFFFFFFu

STATUS_CODE _ZelPn40rAllocateTransmitResources(ADAPTER_HANDLE handle, u32 amount);
STATUS_CODE _ZelPn40rAllocateReceiveResources(ADAPTER_HANDLE handle, u32 amount);
STATUS_CODE _ZelPn40rFreeTransmitResources(ADAPTER_HANDLE handle);
STATUS_CODE _ZelPn40rFreeReceiveResources(ADAPTER_HANDLE handle);
/* Programs the rings of every allocated queue. */
STATUS_CODE _ZelPn40rSetupTxRxResources(ADAPTER_HANDLE handle);
/* 0 pull, 1 push, 2 when the queue's control register cannot be read. */
u32 _ZelPn40rGetQueueTxMode(ADAPTER_HANDLE handle, u32 queue);
STATUS_CODE _ZelPn40rSetTxModeInAllQueues(ADAPTER_HANDLE handle, u32 mode);
STATUS_CODE _ZelPn40rUpdateTxRxStatistics(ADAPTER_HANDLE handle, u8 transmit, u8 receive);

/* Point the queue slots and the packet slots of the table at their
 * functions. */
void _ZelPn40rInitQueueFunctions(ADAPTER_FUNCTION_TABLE *table);
void _ZelPn40rInitPacketFunctions(ADAPTER_FUNCTION_TABLE *table);

#endif
