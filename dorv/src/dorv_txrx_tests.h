/* Public entry points that start traffic on a node: transmit, receive, both,
 * lock-step and incrementing payload, blast, multi-queue receive, the
 * bit-error runs, the peer, dual-adapter and multi-adapter tests, the
 * virtual-function traffic test and the time-synchronisation loop. Each
 * answers 1 for a null node and 0xC86A0003 when the node's family has no
 * operation for it; a parameter record is passed by value and the operation
 * works on that private copy. */
#ifndef DORV_TXRX_TESTS_H
#define DORV_TXRX_TESTS_H

#include "dorv_txrx.h"
#include "zel_adapter.h"
#include "zel_call_records.h"

typedef struct _ADAPTER_NODE _ADAPTER_NODE;

/* The record of the time-synchronisation loop. */
typedef struct _DORV_TIMESYNC_PARAMETERS {
    _DORV_TXRX_PARAMETERS Parameters;
    u32 Mode; /* 0 master, else slave */
    TIMESYNC_TIME TimerResolution;
    TIMESYNC_TIME TargetTime;
    u8 TargetClockFlag; /* 1: program the target time clock (cleared when that fails) */
    /* Master: time between Sync messages, in the timer resolution's form. */
    TIMESYNC_TIME SyncInterval;
    /* Slave: offset samples collected before a rate correction (at least 1). */
    u32 AdjustmentBufferSize;
    u8 NoClockAdjust; /* slave: 1 computes offsets but leaves the clock alone */
    u64 SystemTime;
    u64 TxTimestamp; /* of the last PTP packet sent, 0 while none */
    u64 RxTimestamp;
    s64 PathDelay;
    u64 SyncsSent, FollowUpsSent, DelayRequestsSent, DelayResponsesSent;
    u64 SyncsReceived, FollowUpsReceived, DelayRequestsReceived, DelayResponsesReceived;
    u64 T1, T2, T3, T4; /* slave: the stamps of the current exchange */
    u16 SequenceId;
    struct _DORV_TIMESYNC_ADJUSTMENT *AdjustmentBuffer; /* allocated by the slave loop */
    u32 AdjustmentCount;
    /* Slave safeguards: the largest clock step it applies (0: no bound), and
     * the master it locked to with the first Sync (source address and clock
     * identity); packets of other senders are ignored. */
    u64 MaxClockStep;
    u8 MasterLocked;
    u8 MasterAddress[6];
    u8 MasterClockIdentity[8];
    /* 1: stamps hold seconds in the high and nanoseconds in the low 32 bits;
     * 0: a plain count of timer units. */
    u8 StampSecondsAndNanoseconds;
} _DORV_TIMESYNC_PARAMETERS;

/* One offset sample of the slave. */
typedef struct _DORV_TIMESYNC_ADJUSTMENT {
    s64 Offset;
    u64 T1;
} _DORV_TIMESYNC_ADJUSTMENT;

/* The offload capability the time-sync loop needs, and its absence. */
#define DORV_TIMESYNC_CAPABILITY 0x8010000u
#define DORV_TIMESYNC_NOT_SUPPORTED 0xC86B8014u
#define DORV_ADAPTER_NOT_READY 0xC86B600Cu
/* Queue numbers of DorvEnableMultiQueueReceiveOnQueue. */
#define DORV_ALL_RX_QUEUES 0xFFFFFFFFu
#define DORV_NO_RX_QUEUES 0xFFFFFFFEu
/* Init flags of the peer port the peer test opens. */
#define DORV_PEER_INIT_FLAGS 0xFF000000u

STATUS_CODE DorvTestTransmit(_ADAPTER_NODE *node, LINK_SETTINGS *settings, u8 *destination, u16 data_length,
                             u8 *data, _DORV_EVENT *stop, _DORV_TXRX_PARAMETERS parameters);
STATUS_CODE DorvTestReceive(_ADAPTER_NODE *node, LINK_SETTINGS *settings, u16 data_length, u8 *data,
                            _DORV_EVENT *stop, _DORV_TXRX_PARAMETERS parameters);
STATUS_CODE DorvTestTransmitAndReceive(_ADAPTER_NODE *node, LINK_SETTINGS *settings, u8 *destination,
                                       u16 data_length, u8 *data, _DORV_EVENT *stop,
                                       _DORV_TXRX_PARAMETERS parameters);
STATUS_CODE DorvTestTransmitAndReceiveLockStep(_ADAPTER_NODE *node, u8 *destination, u16 data_length, u8 *data,
                                               _DORV_EVENT *stop, _DORV_TXRX_PARAMETERS parameters);
STATUS_CODE DorvTestTransmitAndReceiveIncPayload(_ADAPTER_NODE *node, u8 *destination, _DORV_EVENT *stop,
                                                 _DORV_TXRX_PARAMETERS parameters);
/* data: the packet file's path when the payload pattern is 3. */
STATUS_CODE DorvTestBlastTransmit(_ADAPTER_NODE *node, LINK_SETTINGS *settings, u8 *destination, void *data,
                                  _DORV_EVENT *stop, _DORV_TXRX_PARAMETERS parameters);

STATUS_CODE DorvEnableMultiQueueReceiveOnQueue(_ADAPTER_NODE *node, u32 queue);
u64 DorvGetPacketsCountReceivedOnQueue(_ADAPTER_NODE *node, u32 queue);
STATUS_CODE DorvMultiQueueReceive(_ADAPTER_NODE *node, LINK_SETTINGS *settings, _DORV_EVENT *stop);

/* Bit-error runs; speed codes 1, 2 (10 Mb/s), 4, 8 (100 Mb/s), 16, 32
 * (1 Gb/s), 1024 (2.5 Gb/s). */
STATUS_CODE DorvTestPerformBerTransmit(_ADAPTER_NODE *node, u32 speed, u64 packets, _DORV_EVENT *stop);
STATUS_CODE DorvTestPerformBerReceive(_ADAPTER_NODE *node, u32 speed, u64 packets, _DORV_EVENT *stop);
STATUS_CODE DorvTestPeformSmartBerTransmit(_ADAPTER_NODE *node, u32 speed, _DORV_EVENT *stop);
STATUS_CODE DorvTestPeformSmartBerReceive(_ADAPTER_NODE *node, u32 speed, u64 packets, _DORV_EVENT *stop,
                                          void *ieee_stats);

STATUS_CODE DorvTestPeerSenderResponder(_ADAPTER_NODE *node, DEVICE_LOCATION *peer, _DORV_EVENT *stop);
STATUS_CODE DorvTestDualAdapterSenderResponder(_ADAPTER_NODE *sender, _ADAPTER_NODE *responder,
                                               _DORV_TXRX_PARAMETERS *parameters, LINK_SETTINGS *settings,
                                               u16 data_length, u8 *data, _DORV_EVENT *stop);
STATUS_CODE DorvTestMultipleAdapterTransmitAndReceive(_DORV_TXRX_PARAMETERS *parameters, LINK_SETTINGS *settings,
                                                      u16 data_length, u8 *data, _DORV_EVENT *stop);
STATUS_CODE DorvTestMultipleAdapterExternalLoopback(u32 mode, _DORV_EVENT *stop, _DORV_TXRX_PARAMETERS parameters);
STATUS_CODE DorvTestIovTransmitAndReceive(_ADAPTER_NODE *node, _DORV_EVENT *stop);
STATUS_CODE DorvTestTimesyncLoop(_ADAPTER_NODE *node, _DORV_TIMESYNC_PARAMETERS *parameters, _DORV_EVENT *stop);

#endif
