/* Sender and responder: the 100-byte command frame, the responder that echoes
 * test frames to its locked peer and obeys its commands, the responder search
 * and the sender tests (plain, lock-step and the strict round). */
#ifndef DORV_RESPONDER_H
#define DORV_RESPONDER_H

#include "dorv_link.h"
#include "dorv_txrx.h"
#include "zel_adapter.h"

typedef struct _ADAPTER_NODE _ADAPTER_NODE;

#define DORV_COMMAND_FRAME_BYTES 100u
#define DORV_COMMAND_DATA_OFFSET 30u
/* The data a command frame can carry after its code. */
#define DORV_COMMAND_DATA_MAX 70u
/* Shorter frames cannot hold a code and are never commands. */
#define DORV_COMMAND_MIN_BYTES 30u
#define DORV_IEEE_STATS_BYTES 48u

/* Command codes. */
#define DORV_COMMAND_NONE 0u
#define DORV_COMMAND_RESET 1u
#define DORV_COMMAND_STOP 3u
#define DORV_COMMAND_CLEAR_STATS 4u
#define DORV_COMMAND_PACKET_COUNT 5u
#define DORV_COMMAND_GET_IEEE_STATS 6u

#define DORV_RESPONDER_NOT_FOUND 0x486B7001u
#define DORV_RESPONDER_FOUND 0x486B7018u
#define DORV_TOO_MANY_MISSING 0x886B700Bu

/* The responder's receive buffer: 16 KiB and room for an 8-byte fabric tag. */
#define DORV_RESPONDER_BUFFER_BYTES 16392u
#define DORV_FABRIC_TAG_BYTES 8u

/* Builds a command frame from the port's address to the destination and
 * sends it on queue 0; data (at most 70 bytes, else 1) goes to offset 30. */
STATUS_CODE _DorvSendCommandPacket(_ADAPTER_NODE *node, const u8 *destination, u32 code, const void *data,
                                   u32 data_size);
STATUS_CODE DorvSendCommandPacket(_ADAPTER_NODE *node, const u8 *destination, u32 code, const void *data,
                                  u32 data_size);

/* The reset command is obeyed only while this process allows it (off by
 * default: a frame on the wire must not reset the adapter on its own). */
void _DorvAllowResponderReset(u8 allow);

/* One responder run: its buffer, the locked peer and the stop word. The loop
 * is Open, Serve until the stop word is 1, Close; Serve handles the frames
 * waiting now and answers how many it took. */
typedef struct _DORV_RESPONDER {
    _ADAPTER_NODE *Node;
    _DORV_TXRX_PARAMETERS *Parameters;
    _DORV_EVENT *Stop;
    u8 *Buffer;
    u8 Peer[6];
    u8 PeerLocked;
} DORV_RESPONDER;
STATUS_CODE _DorvResponderOpen(DORV_RESPONDER *responder, _ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters,
                               _DORV_EVENT *stop);
u32 _DorvResponderServe(DORV_RESPONDER *responder);
STATUS_CODE _DorvResponderClose(DORV_RESPONDER *responder);

STATUS_CODE _DorvGenericActAsResponder(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, LINK_SETTINGS *unused,
                                       _DORV_EVENT *stop);
STATUS_CODE _DorvGenericTestResponder(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters,
                                      LINK_SETTINGS *settings, _DORV_EVENT *stop);

/* 0 when more than a quarter of the sent packets came back, else 0x886B700B. */
STATUS_CODE _DorvDetermineSenderResults(_ADAPTER_NODE *node);
STATUS_CODE _DorvLocateResponder(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, const u8 *destination,
                                 u8 *responder, _DORV_EVENT *stop);
STATUS_CODE _DorvFindResponder(_ADAPTER_NODE *node, u8 *responder, LINK_SETTINGS *settings, _DORV_EVENT *stop);
STATUS_CODE _DorvTransmitToResponder(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, u8 *responder,
                                     LINK_SETTINGS *unused, u16 data_length, u8 *data, _DORV_EVENT *stop);
STATUS_CODE _DorvGenericTestSender(_ADAPTER_NODE *node, u32 packets, LINK_SETTINGS *settings, u16 data_length,
                                   u8 *data, _DORV_EVENT *stop);
STATUS_CODE _DorvGenericTestSenderLockStep(_ADAPTER_NODE *node, u32 packets, LINK_SETTINGS *settings,
                                           u16 data_length, u8 *data, u64 format, _DORV_EVENT *stop);
STATUS_CODE _DorvGenericTransmitToSenderLockStep(_ADAPTER_NODE *node, u32 packets, LINK_SETTINGS *unused,
                                                 u16 data_length, u8 *data, u64 format, u8 *responder,
                                                 _DORV_EVENT *stop);

#endif
