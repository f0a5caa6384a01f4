/* The multi-queue classification tests: VMDq pools (receive-address
 * classification), the data-centre traffic-class arbiters, their set-up
 * entries. */
#ifndef DORV_QUEUE_TESTS_H
#define DORV_QUEUE_TESTS_H

#include "dorv.h"
#include "zel_adapter.h"

/* The pool layout a VMDq set-up reports. */
typedef struct _DORV_VMDQ_POOLS {
    u32 Pools;
    u32 QueuesPerPool;
    u8 PoolStride; /* 1: pool p starts at queue p x QueuesPerPool; 0: at queue p */
} _DORV_VMDQ_POOLS;

/* The receive queue a packet to pool address n must land on: the first
 * queue of pool n mod Pools. Pools must not be 0. */
u32 _DorvVmdqExpectedQueue(const _DORV_VMDQ_POOLS *pools, u32 address_index);

/* enable 1: receive-address entries 1 to count - 1 hold the pool addresses
 * (when the adapter has count entries), the pools' first queues readied and
 * classification on; enable 0: receive resources freed, queue 0 current and
 * classification off. The classification call's status. */
STATUS_CODE _DorvGenericSetMacAddressPacketClassification(_ADAPTER_NODE *node, const u8 *base, u32 count, u8 enable);
/* The family's SetupVMDqForTest entry: enable 1 fills the address count and
 * (on success) the pool layout; enable 0 turns classification off for
 * *address_count addresses. */
STATUS_CODE _DorvGenericSetupVMDqForTest(_ADAPTER_NODE *node, u32 *address_count, u32 *pools, u32 *queues_per_pool,
                                         u8 *pool_stride, u8 enable);
/* The public set-up entries: 1 for a null node, 0xC86A0003 without the
 * family's entry, else its status. */
STATUS_CODE _DorvSetupVMDqForTest(_ADAPTER_NODE *node, u32 *address_count, u32 *pools, u32 *queues_per_pool,
                                  u8 *pool_stride, u8 enable);
STATUS_CODE DorvSetMacAddressPacketClassification(_ADAPTER_NODE *node, u32 classification, u8 enable);

/* 256 packets to the pool addresses in turn, each awaited on its pool's
 * queue: 0; 0x486B701A for a packet missing or bad on its queue; 0xC86A0002
 * without buffers; 1 when the set-up reports no pool or no address. */
STATUS_CODE _DorvGenericTestVMDqSupportInHw(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters,
                                            void *link_settings, _DORV_EVENT *stop, _ADAPTER_NODE *again);
/* Up to 500 rounds of one VLAN packet per traffic class c, with priority c,
 * awaited on queue c x classes: 0; 0x486B701A for a missing packet;
 * 0xC86A0002 without buffers; the arbiter set-up's failure. */
STATUS_CODE _DorvGenericTestDceArbiters(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, void *link_settings,
                                        _DORV_EVENT *stop, _ADAPTER_NODE *again);

/* SR-IOV: two VFs enabled on the PF, the VF transmit/receive test on each,
 * the PF-VF mailbox with VF 0 and VF 0 sending to VF 1 through the
 * adapter's switch; VFs released and disabled on every path after the
 * enable. 0; 0xC86B8014 with fewer than 2 VFs supported (configuration
 * space untouched), without a VF list or a VF; 0xC86A2008 without link;
 * else the failing step's status. */
STATUS_CODE _DorvGenericTestIov(_ADAPTER_NODE *node, _DORV_EVENT *stop);
/* One 1008-byte frame from the sending VF to the receiving VF's address,
 * looked for up to 500 times 1 ms apart: 0 once it arrives intact; the
 * transmit's failure; else the last receive's status; 0xC86A2013 without
 * buffers; 1 for a null VF. */
STATUS_CODE _DorvTestIovTwoVfTxRx(_ADAPTER_NODE *sending_vf, _ADAPTER_NODE *receiving_vf, _DORV_EVENT *stop);
/* The family's PF-VF mailbox test: 1 for a null node or VF, 0xC86A0003
 * without the entry, else its status. */
STATUS_CODE _DorvTestIovMailbox(_ADAPTER_NODE *node, _ADAPTER_NODE *vf, _DORV_EVENT *stop);

#endif
