/* Traffic between ports: the bit-error pair (plain and smart, the smart pair
 * negotiating its count with command frames), the blast test over the
 * adapter's blast list, the dual-adapter round trip and the peer test over
 * every common speed, and the multi-adapter runs over the process-wide
 * transmit/receive list. Every operation takes its node(s) first. */
#ifndef DORV_PAIR_TESTS_H
#define DORV_PAIR_TESTS_H

#include "dorv_txrx.h"
#include "zel_adapter.h"

typedef struct _ADAPTER_NODE _ADAPTER_NODE;

/* The stop word's progress values of the bit-error tests. */
#define DORV_BER_WAITING_FOR_LINK 3u
#define DORV_BER_RUNNING 4u
/* The most packets a smart bit-error transmitter takes from its peer. */
#define DORV_SMART_BER_MAX_PACKETS 100000000ull
/* A frame of the blast list is never shorter than an Ethernet header. */
#define DORV_BLAST_MIN_PACKET 14u

#define DORV_NO_COMPATIBLE_PARTNER 0xC86B701Fu
#define DORV_HW_CONFIGURATION_FAILURE 0xC86B7024u
/* A peer test stopped before it tested any speed. */
#define DORV_PEER_TEST_STOPPED 0x486B6004u
#define DORV_TXRX_LIST_EMPTY 0xC86B600Eu

/* ---- Bit-error and blast tests ---- */
STATUS_CODE _DorvGenericPerformBerTransmit(_ADAPTER_NODE *node, LINK_SETTINGS *settings,
                                           _DORV_TXRX_PARAMETERS *parameters, _DORV_EVENT *stop);
STATUS_CODE _DorvGenericPerformBerReceive(_ADAPTER_NODE *node, LINK_SETTINGS *settings,
                                          _DORV_TXRX_PARAMETERS *parameters, _DORV_EVENT *stop);
STATUS_CODE _DorvGenericPerformSmartBerTransmit(_ADAPTER_NODE *node, LINK_SETTINGS *settings,
                                                _DORV_TXRX_PARAMETERS *parameters, _DORV_EVENT *stop);
/* ieee_stats: the receiver's 48-byte IEEE statistics record (six u64). */
STATUS_CODE _DorvGenericPerformSmartBerReceive(_ADAPTER_NODE *node, LINK_SETTINGS *settings,
                                               _DORV_TXRX_PARAMETERS *parameters, _DORV_EVENT *stop,
                                               void *ieee_stats);
/* The blast test (file: the packet file's path when the payload pattern is
 * 3) and the custom blast over every transmit queue. */
STATUS_CODE _DorvGenericTestBlastTransmit(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters,
                                          LINK_SETTINGS *settings, u8 *destination, void *file, _DORV_EVENT *stop);
STATUS_CODE _DorvCustomBlastTransmit(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, u8 *destination,
                                     _DORV_EVENT *stop);

/* ---- Dual-adapter and peer tests ---- */
STATUS_CODE _DorvGenericTestDualAdapterSenderResponder(_ADAPTER_NODE *sender, _ADAPTER_NODE *responder,
                                                       _DORV_TXRX_PARAMETERS *parameters, LINK_SETTINGS *settings,
                                                       u16 data_length, u8 *data, _DORV_EVENT *stop);
STATUS_CODE _DorvGenericTestPeerSenderResponder(_ADAPTER_NODE *a, _ADAPTER_NODE *b,
                                                _DORV_TXRX_PARAMETERS *parameters, _DORV_EVENT *stop);
/* TRUE when both ports linked with the settings within three resets. */
u8 _DorvGenericTestPeerSenderResponderReset(_ADAPTER_NODE *a, _ADAPTER_NODE *b, LINK_SETTINGS *settings,
                                            _DORV_EVENT *stop);

/* ---- Multi-adapter runs over Global_AdapterTxrxList ---- */
/* The largest packet the free-running run sends, and its piece size. */
#define DORV_MULTI_MAX_PACKET 12272u
#define DORV_MULTI_PIECE_BYTES 2048u
STATUS_CODE _DorvGenericTestMultipleAdapterTransmitAndReceive(_DORV_TXRX_PARAMETERS *parameters,
                                                              LINK_SETTINGS *settings, u16 data_length, u8 *data,
                                                              _DORV_EVENT *stop);
STATUS_CODE _DorvGenericMultipleAdapterTransmitAndReceive(_DORV_TXRX_PARAMETERS *parameters, u16 data_length,
                                                          u8 *data, _DORV_EVENT *stop);
STATUS_CODE _DorvLaunchMultipleAdapterExternalLoopback(_DORV_TXRX_PARAMETERS *parameters, u32 mode,
                                                       _DORV_EVENT *stop);
STATUS_CODE _DorvGenericMultiTransmitAndReceiveLockStep(_DORV_TXRX_PARAMETERS *parameters, _DORV_EVENT *stop);

#endif
