/* Virtual functions of an open 40-gigabit PF: a VF runs on a block of the
 * PF's own LAN queues (given their rings when they have none) behind a VEB
 * on the PF's VSI, with a VSI and a MAC/VLAN filter per transmit queue and
 * an admin queue of its own at the per-VF admin-queue registers. A VF sends
 * its messages to the PF on that admin queue; the PF takes them with a poll
 * of its admin receive queue; the remaining VF calls are not implemented. */
#ifndef ULVO_VF_H
#define ULVO_VF_H

#include "ulvo_hw.h"
#include "ulvo_switch.h"
#include "zel_adapter.h"
#include "zel_generic.h"

struct ulvo_vf_hw;

/* The handle a VF call gets: its first two fields are those of every VF
 * handle (the family's record, the PF handle). */
struct ULVO_VF_HANDLE {
    ulvo_vf_hw *hw;
    ADAPTER_HANDLE pf;
    u8 mac[6]; /* zero at open */
};
static_assert(sizeof(ULVO_VF_HANDLE) == 24, "the VF handle record is 24 bytes");

/* The VF's shared-code record. Its hw.back is the PF handle, through which
 * the VF reaches the PF's registers and device memory. */
struct ulvo_vf_hw {
    hw_40g hw;
    ULVO_VF_HANDLE *handle;
    u32 vf_index;
    u8 aq_initialized;
    u32 first_queue;
    u32 queue_count;
    u32 current_queue;
    ulvo_vsi_context vsi;
    /* Whether the VF gave its block's PF queues their rings (taken back
     * when it gives the block back). */
    u8 made_tx_rings;
    u8 made_rx_rings;
};
static_assert(sizeof(ulvo_vsi_context) == 144, "the VF's VSI parameter record is 144 bytes");

/* Per-VF admin-queue registers of VF i. */
#define ULVO_VF_ATQBAL(i) (0x80800u + 4u * (i))
#define ULVO_VF_ATQBAH(i) (0x81000u + 4u * (i))
#define ULVO_VF_ATQLEN(i) (0x81800u + 4u * (i))
#define ULVO_VF_ATQH(i) (0x82000u + 4u * (i))
#define ULVO_VF_ATQT(i) (0x82800u + 4u * (i))
#define ULVO_VF_ARQBAL(i) (0x80C00u + 4u * (i))
#define ULVO_VF_ARQBAH(i) (0x81400u + 4u * (i))
#define ULVO_VF_ARQLEN(i) (0x81C00u + 4u * (i))
#define ULVO_VF_ARQH(i) (0x82400u + 4u * (i))
#define ULVO_VF_ARQT(i) (0x82C00u + 4u * (i))
#define ULVO_VF_ADMINQ_ENTRIES 100u
/* The VF device IDs of the two MAC generations. */
#define ULVO_VF_DEVICE_FIRST 0x4E20u
#define ULVO_VF_DEVICE_SECOND 0x4E40u

#define ULVO_STATUS_VF_QUEUE_FAILED 0xC86A8001u
/* The word at byte 8 (cookie high) of a VF's message, which the PF's poll
 * looks for, and the admin command that carries it to the PF. */
#define ULVO_VF_MESSAGE 1u
#define ULVO_AQC_SEND_MSG_TO_PF 0x0801u
/* A VF message send: no VF admin queue, or the firmware refused it. */
#define ULVO_STATUS_VF_NO_ADMINQ 0xC86A0005u
#define ULVO_STATUS_VF_SEND_FAILED 0xC86A0A02u

ZEL_API STATUS_CODE _ZelUlvoVfInitializeAdapter(ADAPTER_HANDLE pf, u32 vf_index, VF_HANDLE *handle, u32 with_aq);
ZEL_API STATUS_CODE _ZelUlvoVfReleaseAdapter(VF_HANDLE handle);
ZEL_API STATUS_CODE _ZelUlvoVfInitializeAdminQ(VF_HANDLE handle, u32 entries);
ZEL_API STATUS_CODE _ZelUlvoVfShutdownAdminQ(VF_HANDLE handle);
ZEL_API STATUS_CODE _ZelUlvoVfSendAdminQCmd(VF_HANDLE handle, void *command, void *buffer, u32 length);
ZEL_API STATUS_CODE _ZelUlvoVfReceiveAdminQCmd(VF_HANDLE handle, void *command, void *buffer, u32 *length);
ZEL_API STATUS_CODE _ZelUlvoVfClearSendAdminQ(VF_HANDLE handle);
ZEL_API STATUS_CODE _ZelUlvoVfSendMessageToVf(ADAPTER_HANDLE pf, u32 vf_number, void *message, u16 length);
ZEL_API STATUS_CODE _ZelUlvoVfReset(VF_HANDLE handle, u32 flags);
/* Sends the message on the VF's admin queue to the PF (0 on success). */
ZEL_API STATUS_CODE _ZelUlvoVfSendMessageToPf(VF_HANDLE handle, void *message, u16 length);
/* Polls for a message: *length carries the room of the buffer in (0: the
 * descriptor alone) and the message's length out. */
ZEL_API STATUS_CODE _ZelUlvoVfReceiveMessageFromVf(ADAPTER_HANDLE pf, void *message, u16 *length);
ZEL_API STATUS_CODE _ZelUlvoVfReceiveMessageFromPf(VF_HANDLE handle, void *message, u16 *length);
ZEL_API u32 _ZelUlvoVfGetCurrentTxQueue(VF_HANDLE handle);
ZEL_API u32 _ZelUlvoVfGetCurrentRxQueue(VF_HANDLE handle);
ZEL_API STATUS_CODE _ZelUlvoVfEnableQueue(VF_HANDLE handle, u32 queue, u32 direction);
ZEL_API STATUS_CODE _ZelUlvoVfDisableQueue(VF_HANDLE handle, u32 queue, u32 direction);
ZEL_API STATUS_CODE _ZelUlvoVfAllocateTransmitResources(VF_HANDLE handle, u32 count, u32 flags);
ZEL_API STATUS_CODE _ZelUlvoVfAllocateReceiveResources(VF_HANDLE handle, u32 count, u32 flags);
ZEL_API STATUS_CODE _ZelUlvoVfAllocateTransmitResourcesPerQueue(VF_HANDLE handle, u32 queue, u32 count, u32 flags);
ZEL_API STATUS_CODE _ZelUlvoVfAllocateReceiveResourcesPerQueue(VF_HANDLE handle, u32 queue, u32 count, u32 flags);
ZEL_API STATUS_CODE _ZelUlvoVfFreeTransmitResources(VF_HANDLE handle);
ZEL_API STATUS_CODE _ZelUlvoVfFreeReceiveResources(VF_HANDLE handle);
ZEL_API STATUS_CODE _ZelUlvoVfFreeTransmitResourcesPerQueue(VF_HANDLE handle, u32 queue);
ZEL_API STATUS_CODE _ZelUlvoVfFreeReceiveResourcesPerQueue(VF_HANDLE handle, u32 queue);

/* Fills the VF entries of the VF operations table. */
ZEL_API void _ZelUlvoFillVfSlots(VF_OPERATIONS_TABLE *table);

#endif
