/* The traffic engine: receive-side checks of test frames, lock-step transmit
 * and receive with its variants, the streaming transmit and receive loops
 * with their worker threads, and the feature helpers the loops call for each
 * packet. Every operation takes the node first; frames are whole Ethernet
 * frames in 16 KiB buffers. */
#ifndef DORV_TRAFFIC_H
#define DORV_TRAFFIC_H

#include "dorv_link.h"
#include "dorv_txrx.h"
#include "zel_adapter.h"

typedef struct _ADAPTER_NODE _ADAPTER_NODE;

/* Statuses of the traffic engine. */
#define DORV_TRANSMIT_FAILURE 0xC86B7004u
#define DORV_PACKET_NOT_RECEIVED 0xC86B7014u
#define DORV_VALIDATION_FAILED 0x486B701Au
#define DORV_VLAN_VALIDATION_FAILED 0x486B7020u
#define DORV_SENDER_TEST_FAILED 0xC86B8008u
#define DORV_NO_LINK 0xC86A2008u

/* The receive wait of every traffic loop, and the attempts of a round. */
#define DORV_RECEIVE_TIMEOUT_MS 200u
#define DORV_RECEIVE_ATTEMPTS 500u
/* The first byte of a test frame that the data compare reads. */
#define DORV_PAYLOAD_COMPARE_OFFSET 44u
/* Bit 0x2 of the transmit flag word: more copies of this packet follow. */
#define DORV_TX_FLAG_MORE_COPIES 0x2u
/* Bit 0x2 of the receive status word: the frame had a CRC error. */
#define DORV_RX_STATUS_CRC_ERROR 0x2u

/* ---- Receive-side checks ---- */
/* TRUE when bytes 14-35 hold the diagnostic signature. */
u8 _DorvPacketHasDiagnosticSignature(const u8 *frame);
/* Whether the frame is addressed to this port (or thread) and, with
 * RestrictToExpectedSource, comes from the expected source. */
u8 _DorvIsPacketMyPacket(_ADAPTER_NODE *node, u8 *frame, const _DORV_TXRX_PARAMETERS *parameters);
u8 _DorvIsPacketMyPacketOnQueue(_ADAPTER_NODE *node, u8 *frame, const _DORV_TXRX_PARAMETERS *parameters, u32 queue);
/* Data compares: every (100 / percent)-th byte from offset 44, from offset 0,
 * or every byte from a start offset; a failure fills the node's corrupted-
 * packet capture and counts a verification error, a pass counts a success. */
u8 _DorvFastCheckPacketData(_ADAPTER_NODE *node, const u8 *received, u32 received_length, const u8 *expected,
                            u32 expected_length, u32 percent);
u8 _DorvFastCheckPacketDataWithHeader(_ADAPTER_NODE *node, const u8 *received, u32 received_length,
                                      const u8 *expected, u32 expected_length, u32 percent);
u8 _DorvFastCheckPacketDataStartingAt(_ADAPTER_NODE *node, const u8 *received, u32 received_length,
                                      const u8 *expected, u32 expected_length, u32 start);
u8 _DorvCheckPacketData(_ADAPTER_NODE *node, u64 format, const u8 *received, u32 received_length, const u8 *expected,
                        u32 expected_length);
/* The CRC-32 a diagnostic frame carries at offset 44 (formats with header
 * kind 2 or more): TRUE when none is carried or it matches. */
u8 _DorvCheckPacketDataCrc(_ADAPTER_NODE *node, u64 format, const u8 *frame, u32 length);
/* Counts a received frame and checks it: TRUE when it passes. */
u8 _DorvValidatePacketAndIncrementStats(_ADAPTER_NODE *node, const _DORV_TXRX_PARAMETERS *parameters,
                                        const u8 *frame, u32 length, const u8 *expected, u32 expected_length);
/* The number of frames waiting on the queue, polled every 5 microseconds for
 * up to the timeout; 0 when none came. */
u32 _DorvPollForPendingRxResource(_ADAPTER_NODE *node, u32 queue, u32 timeout_ms, _DORV_EVENT *stop);
/* Receives the next frame of ours on the queue into the buffer. length: in
 * the buffer's size, out the frame's length. 0, 0xC86B7014 when nothing of
 * ours came, 0x486B701A when only foreign frames came. */
STATUS_CODE _DorvPollForAndReceivePacket(_ADAPTER_NODE *node, const _DORV_TXRX_PARAMETERS *parameters, u32 queue,
                                         u8 *buffer, u32 *length, _DORV_EVENT *stop, s32 *receive_status);

/* ---- Lock-step ---- */
/* Selects the transmit (transmit 1) or receive queue the parameters ask for. */
void _DorvSetTxRxQueue(_ADAPTER_NODE *node, const _DORV_TXRX_PARAMETERS *parameters, u8 transmit);
/* Sends one packet on the queue and counts it; the access layer's status. */
STATUS_CODE _DorvSendOnePacket(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, u32 queue, u8 *packet,
                               u32 length, u32 *flag_word);
/* TRUE when VerifyReceiveData is set and the adapter offloads IPv4 or TCP
 * checksums or TCP segmentation. */
u8 _DorvCheckIfTxOffloadIsRequired(_ADAPTER_NODE *node, const _DORV_TXRX_PARAMETERS *parameters);
STATUS_CODE _DorvGenericTestTransmitAndReceiveLockStep(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters,
                                                       u8 *destination, u16 data_length, u8 *data,
                                                       _DORV_EVENT *stop);
/* The transmit and receive rotation counters shared by all nodes. */
void _DorvResetQueueRotation(void);

/* ---- Lock-step variants ---- */
STATUS_CODE _DorvGenericTestTransmitAndReceiveLockStepEx(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters,
                                                         u8 *destination, u16 data_length, u8 *data,
                                                         _DORV_EVENT *stop);
STATUS_CODE _DorvGenericTestTransmitAndReceiveLockStepWithTxOffload(_ADAPTER_NODE *node,
                                                                    _DORV_TXRX_PARAMETERS *parameters,
                                                                    u8 *destination, u16 data_length, u8 *data,
                                                                    _DORV_EVENT *stop);
STATUS_CODE _DorvGenericTestTransmitAndReceiveLockStepWithMngTolerance(_ADAPTER_NODE *node,
                                                                       _DORV_TXRX_PARAMETERS *parameters,
                                                                       u8 *destination, u16 data_length, u8 *data,
                                                                       _DORV_EVENT *stop);
STATUS_CODE _DorvGenericTestTransmitAndReceiveIncPayload(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters,
                                                         u8 *destination, _DORV_EVENT *stop);

/* ---- Streaming loops ---- */
/* The thin dispatchers of the Loopback, TransmitAndReceiveSamePacket and
 * SetupExternalLoopback slots. */
STATUS_CODE _DorvLoopback(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, LINK_SETTINGS *settings,
                          u16 data_length, u8 *data, _DORV_EVENT *stop);
STATUS_CODE _DorvTransmitAndReceive(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, u8 *destination,
                                    u16 data_length, u8 *data, _DORV_EVENT *stop);
STATUS_CODE _DorvSetupExternalLoopback(_ADAPTER_NODE *node, u32 mode, _DORV_TXRX_PARAMETERS *parameters);
STATUS_CODE _DorvGenericTestTransmitAndReceive(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters,
                                               LINK_SETTINGS *unused, u8 *destination, u16 data_length, u8 *data,
                                               _DORV_EVENT *stop);
STATUS_CODE _DorvGenericTestTransmit(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, LINK_SETTINGS *unused,
                                     u8 *destination, u16 data_length, u8 *data, _DORV_EVENT *stop);
STATUS_CODE _DorvTransmit(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, u8 *destination, u16 data_length,
                          u8 *data, _DORV_EVENT *stop);
STATUS_CODE _DorvGenericTransmitSamePacket(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, u8 *destination,
                                           u16 data_length, u8 *data, _DORV_EVENT *stop);
STATUS_CODE _DorvGenericTestReceive(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, LINK_SETTINGS *unused,
                                    u16 data_length, u8 *data, _DORV_EVENT *stop);
STATUS_CODE _DorvReceive(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, u16 data_length, u8 *data,
                         _DORV_EVENT *stop);
STATUS_CODE _DorvGenericTransmitAndReceive(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, u8 *destination,
                                           u16 data_length, u8 *data, _DORV_EVENT *stop);
STATUS_CODE _DorvGenericTransmitAndReceiveSamePacket(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters,
                                                     u8 *destination, u16 data_length, u8 *data, _DORV_EVENT *stop);
STATUS_CODE _DorvGenericMultiQueueReceive(_ADAPTER_NODE *node, _DORV_EVENT *stop);

/* One entry of the node's receive-queue table. */
typedef struct _DORV_RX_QUEUE_ENTRY {
    u64 PacketCount;
    u8 InUse;
} DORV_RX_QUEUE_ENTRY;
#ifdef __cplusplus
static_assert(sizeof(DORV_RX_QUEUE_ENTRY) == 16, "a receive-queue table entry is 16 bytes");
#endif

/* Worker contexts of the threaded loops. */
typedef struct _DORV_TX_THREAD_CONTEXT {
    _ADAPTER_NODE *Node;
    _DORV_TXRX_PARAMETERS *Parameters;
    u64 PacketsToSend;
    u32 PacketsPerCall;
    u8 *TransmitBuffer;
    _DORV_EVENT *Stop;
    u8 *Destination;
    u16 DataLength;
    u8 *Data;
    u32 Result;
} DORV_TX_THREAD_CONTEXT;

typedef struct _DORV_RX_THREAD_CONTEXT {
    _ADAPTER_NODE *Node;
    _DORV_TXRX_PARAMETERS *Parameters;
    u64 PacketsToSend;
    u8 *ExpectedPacket;
    u16 ExpectedLength;
    u8 *ReceiveBuffer;
    u32 ReceivedLength;
    _DORV_EVENT *Stop;
    u32 Result;
    u32 EmptyPolls; /* times the worker found its queue empty (atomic) */
} DORV_RX_THREAD_CONTEXT;

typedef struct _DORV_LOCKSTEP_THREAD_CONTEXT {
    _ADAPTER_NODE *Node;
    _DORV_TXRX_PARAMETERS *Parameters;
    u8 *Destination;
    u32 ThreadIndex;
    u16 DataLength;
    u8 *Data;
    _DORV_EVENT *Stop;
    u32 Result;
} DORV_LOCKSTEP_THREAD_CONTEXT;

/* Thread functions; each takes its context and leaves the outcome there. */
void _DorvGenericTransmitThread(void *context);
void _DorvGenericTransmitSamePacketThread(void *context);
void _DorvGenericReceiveThread(void *context);
void _DorvGenericTransmitReceiveThread(void *context);

/* The library's own worker threads: unlike the access layer's thread
 * service, which runs a function to completion before it returns, these run
 * beside the caller. Start answers 0, or 0xC86A0002 when no thread could be
 * made; a started thread must be joined. */
typedef struct _DORV_WORKER {
    void *Handle;
} DORV_WORKER;
STATUS_CODE _DorvStartWorker(DORV_WORKER *worker, void (*function)(void *context), void *context);
u8 _DorvIsWorkerRunning(const DORV_WORKER *worker);
void _DorvJoinWorker(DORV_WORKER *worker);

/* ---- Feature helpers the loops call per packet ---- */
/* The VLAN tag of the next packet and the judging of a received one
 * against the VLAN settings (dorvdiag_vlan_tests.cpp); the IPsec
 * association of the next packet (dorvdiag_ipsec.cpp). The tuple packets,
 * offload packets and segmentation are the packet builder's (dorv_packet.h). */
STATUS_CODE _DorvSetVlanTxFlag(_ADAPTER_NODE *node, const _DORV_TXRX_PARAMETERS *parameters, u32 *flag_word,
                               u32 *vlan_word);
STATUS_CODE _DorvGetVlanResult(_ADAPTER_NODE *node, const _DORV_TXRX_PARAMETERS *parameters, u32 flag_word,
                               u32 receive_status_word, u32 vlan_word, STATUS_CODE status);
STATUS_CODE _DorvSetIpSec(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, u32 counter);

#endif
