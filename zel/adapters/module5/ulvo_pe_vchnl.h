/* The iWARP virtual channel carried over the PF-VF admin-queue messages. A
 * VF's shared-code device sends its requests as the VF's message to the PF
 * (on the VF's own admin send queue); the PF takes them from its admin
 * receive queue, hands each to its engine's channel handler with the VF's
 * number, runs the deferred work the handler queues (the function-table
 * command on its control queue pair, the memory-cache work of an add or
 * delete) and answers with its message to that VF, which the VF takes from
 * its own admin receive queue while it waits. PF and VF run in this one
 * process, so the VF's wait serves the PF's side between its polls. */
#ifndef ULVO_PE_VCHNL_H
#define ULVO_PE_VCHNL_H

#include "ulvo_pe.h"
#include "ulvo_vf.h"

/* Polls of the VF's wait for an answer, 1 ms apart. */
#define ULVO_PE_VCHNL_WAIT_POLLS 100u
/* At most this many VF devices are connected at once. */
#define ULVO_PE_VCHNL_MAX_VFS 32u

/* Brings up the iWARP shared-code device of a VF whose admin queue is up,
 * over the channel to the engine of its PF (which must be running): the
 * device asks for the channel version and its HMC function and takes the
 * function the PF's engine gives. The device is the caller's record, kept
 * connected until _ZelUlvoPeDisconnectVf. 0, 0xC86A2001 for a handle that
 * names no VF or no running PF engine, 0xC86A0005 without the VF's admin
 * queue, 0xC86A0002 when every connection is taken, and 0xC86A8001 when the
 * device's set-up failed (the shared-code status in *shared_status when
 * given). */
ZEL_API STATUS_CODE _ZelUlvoPeConnectVf(VF_HANDLE vf, ulviw_sc_dev *vf_dev, ulviw_hw *vf_hw,
                                        ulviw_status *shared_status);
/* Takes the VF device off the channel. */
ZEL_API void _ZelUlvoPeDisconnectVf(ulviw_sc_dev *vf_dev);
/* Takes every VF device of the PF off the channel (its engine is going
 * away): their later requests fail to send. */
ZEL_API void _ZelUlvoPeDisconnectPf(ADAPTER_HANDLE pf);
/* Serves the PF's side once: every VF message waiting on the PF's admin
 * receive queue goes to its engine's channel handler, then the deferred
 * work runs. The count of messages handed on. */
ZEL_API u32 _ZelUlvoPeServeVfChannel(ADAPTER_HANDLE pf);

#endif
