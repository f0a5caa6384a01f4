/* The iWARP cluster queues in host memory: the software contexts of the CE
 * queue, the two completion queues and the queue pair, the control WQEs that
 * create and destroy them, the completion checks, and the doorbell values.
 * The transmit/receive code works on the same contexts. */
#ifndef ZEL_MODULE4_VANQ_QUEUES_H
#define ZEL_MODULE4_VANQ_QUEUES_H

#include "vanq_i.h"

#define VANQ_QUEUE_ALIGNMENT 4096u
#define VANQ_WQE_BYTES 64u
#define VANQ_CONTROL_RING_WQES 32u
#define VANQ_CEQ_ENTRIES 32u
#define VANQ_CEQ_ENTRY_BYTES 8u
#define VANQ_CONTROL_CQ_ENTRIES 32u
#define VANQ_CONTROL_CQE_BYTES 32u
#define VANQ_NIC_CQ_ENTRIES 66u
#define VANQ_NIC_CQE_BYTES 16u
#define VANQ_WORK_QUEUE_WQES 32u
#define VANQ_DEFAULT_RX_BUFFERS 32u
#define VANQ_DEFAULT_TX_BUFFERS 32u
#define VANQ_DEFAULT_TX_SLOTS 64u
#define VANQ_BUFFER_LIMIT 4096u

/* Control WQE opcodes (bits 0-5 of the opcode word). */
#define VANQ_OP_CREATE_QP 0x00u
#define VANQ_OP_DESTROY_QP 0x02u
#define VANQ_OP_CREATE_CQ 0x03u
#define VANQ_OP_DESTROY_CQ 0x05u
#define VANQ_OP_CREATE_CEQ 0x16u
#define VANQ_OP_DESTROY_CEQ 0x18u

/* Doorbells. */
#define VANQ_SEND_DOORBELL_BIT 0x00800000u
#define VANQ_CONTROL_DOORBELL 0x01800000u
#define VANQ_CQ_DOORBELL_BASE 0x20000000u
#define VANQ_CQ_GIVE_ONE 0x20010000u

/* Queue status bits (indexed 0x40 + 8 x port). */
#define VANQ_CONTROL_QUEUE_READY 0x100u
#define VANQ_CONTROL_CQ_READY 0x200u
#define VANQ_CEQ_READY 0x800u

/* NIC CQE state word (bytes 12-15). */
#define VANQ_CQE_VALID 0x80000000u
#define VANQ_CQE_ERROR_BITS 0x00FF0000u
#define VANQ_CQE_SEND 0x01000000u
#define VANQ_CQE_LENGTH 0x0000FFFFu
#define VANQ_CEQE_VALID 0x8000000000000000ull

struct _VANQ_CEQ_CONTEXT {
    void *Ring; /* 32 entries of 8 bytes */
    u64 RingPhysical;
    u32 EntryCount;
    u32 NextIndex;
    void *ContextMemory; /* 16 bytes */
};

struct _VANQ_CQ_CONTEXT {
    VANQ_CEQ_CONTEXT *Ceq;
    void *Ring;
    u64 RingPhysical;
    u32 EntryCount; /* 32 for the control CQ, 66 for the NIC CQ */
    u32 NextIndex;
    u32 CqId;
    void *HandleMemory; /* 32 bytes */
};

struct _VANQ_QP_CONTEXT {
    u32 OutstandingSends;
    u32 SendCompletionIndex;
    void *SendRing;
    u64 SendRingPhysical;
    u32 SendQueueSize;
    u32 SendProducerIndex;
    VANQ_CQ_CONTEXT *SendCq;
    u32 *TxBufferSlots; /* the pool entry each send WQE uses */
    u32 TxBufferSlotCount;
    void *ReceiveRing;
    u64 ReceiveRingPhysical;
    u32 ReceiveQueueSize;
    u32 ReceiveReserved;
    u32 ReceiveConsumerIndex;
    VANQ_CQ_CONTEXT *ReceiveCq;
    u64 *ReceiveBufferPhysical;
    void **ReceiveBuffers;
    u32 ReceiveBufferCount;
    u32 QpId;
    u32 PciFunction;
    u8 ReceiveFlag;
    void *QpContextMemory; /* 24 bytes */
    u64 QpContextPhysical;
};

#ifdef __cplusplus
namespace zel::vanq {
/* The completion context of a CQ: its handle memory's address shifted right by one. */
u64 CompletionContextOf(const VANQ_CQ_CONTEXT *cq);
/* The CQ context index of a queue ID, or -1 when the adapter has no such CQ. */
int _ZelVanqGetIndexfromQueue(const VANQ_ADAPTER *data, u32 queue_id);
/* The port's queue pair, or null before the software contexts exist. */
VANQ_QP_CONTEXT *QueuePairOf(const VANQ_ADAPTER *data);
/* Writes the value to the port's transmit and/or receive enable (bank-0
 * register numbers; 0 skips one). */
STATUS_CODE SwitchUnits(ADAPTER_HANDLE handle, u32 value, u32 first, u32 second = 0);
} // namespace zel::vanq
#endif

/* Software contexts */
STATUS_CODE _ZelVanqCreateSwQueueContextAndResource(ADAPTER_HANDLE handle, u32 ceq_index);
STATUS_CODE _ZelVanqReinitializeSwQueueContext(ADAPTER_HANDLE handle);
STATUS_CODE _ZelVanqDestroyAllSwContextAndResource(ADAPTER_HANDLE handle);
STATUS_CODE _ZelVanqDestroyAllQueueAndHWContext(ADAPTER_HANDLE handle);

/* Hardware queues through control WQEs */
STATUS_CODE _ZelVanqCreateControlQueue(ADAPTER_HANDLE handle, u32 port);
STATUS_CODE _ZelVanqCreateCompletionQueue(ADAPTER_HANDLE handle, u32 cq_id, u32 ceq_id);
STATUS_CODE _ZelVanqDestroyCompletionQueue(ADAPTER_HANDLE handle, u32 cq_id, u32 ceq_id);
STATUS_CODE _ZelVanqCreateCEQueue(ADAPTER_HANDLE handle, u32 ceq_id);
STATUS_CODE _ZelVanqDestroyCEQueue(ADAPTER_HANDLE handle, u32 ceq_id);
STATUS_CODE _ZelVanqCreateQueuePair(ADAPTER_HANDLE handle, u32 qp_id);
STATUS_CODE _ZelVanqDestroyQueuePair(ADAPTER_HANDLE handle, u32 qp_id);

/* Completion checks */
STATUS_CODE _ZelVanqCheckCompletionForControlWqe(ADAPTER_HANDLE handle, u32 queue_id, u32 opcode, u8 skip_ce_check,
                                                 u64 *context);
STATUS_CODE _ZelVanqCheckCompletionForNICWqe(ADAPTER_HANDLE handle, u32 queue_id, u8 check_ce_queue);
STATUS_CODE _ZelVanqCheckCompletionForReceiveWqe(ADAPTER_HANDLE handle, u32 queue_id, u32 *length);
STATUS_CODE _ZelVanqClearAllCeqe(ADAPTER_HANDLE handle, u32 port);
STATUS_CODE _ZelVanqReturnAllCqeToHw(ADAPTER_HANDLE handle, u32 queue_id);

/* Doorbells and the transmit/receive set-up the start runs */
STATUS_CODE _ZelVanqPostTransmitWorktoHw(ADAPTER_HANDLE handle, u32 qp_id, u32 count);
STATUS_CODE _ZelVanqPostReceiveWorktoHw(ADAPTER_HANDLE handle, u32 qp_id, u32 count);
STATUS_CODE _ZelVanqPostCompletionEntriestoHw(ADAPTER_HANDLE handle, u32 cq_id, u32 count);
STATUS_CODE _ZelVanqSetupTxRxResources(ADAPTER_STRUCTURE *adapter);
STATUS_CODE _ZelVanqAllocateTransmitResourcesPerQueue(ADAPTER_HANDLE handle, u32 amount, VANQ_QP_CONTEXT *qp);
STATUS_CODE _ZelVanqAllocateReceiveResourcesPerQueue(ADAPTER_HANDLE handle, u32 amount, u32 queue);
STATUS_CODE _ZelVanqFreeTransmitResourcesPerQueue(ADAPTER_HANDLE handle, VANQ_QP_CONTEXT *qp);
STATUS_CODE _ZelVanqFreeReceiveResourcesPerQueue(ADAPTER_HANDLE handle, u32 queue);
/* Stop the unit and free its resources whatever the unit answers (the
 * release). */
void _ZelVanqDropTransmitResources(ADAPTER_HANDLE handle);
void _ZelVanqDropReceiveResources(ADAPTER_HANDLE handle);
STATUS_CODE _ZelVanqTransmitDataOnQueueBase(ADAPTER_HANDLE handle, u32 queue, void *data, u32 length, u32 *flags);

#endif
