/* The time-synchronisation tests. */
#ifndef DORV_TIMESYNC_TESTS_H
#define DORV_TIMESYNC_TESTS_H

#include "dorv.h"
#include "zel_adapter.h"

/* Up to 256 PTP packets (TCP over IPv4 behind a PTPv2 header) in loopback,
 * each checked for a latched time stamp: the last packet's receive status
 * (0 when it came with a valid stamp); 0xC86B8017 when the adapter reports
 * no valid stamp; 0xC86B7014 or 0x486B701A for a missing or bad packet;
 * 0xC86A0002 without packet buffers. */
STATUS_CODE _DorvGenericTestTimeSyncSupportinHw(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters,
                                                void *link_settings, _DORV_EVENT *stop);

struct _DORV_TIMESYNC_PARAMETERS;

/* A stamp as signed nanoseconds: a plain count as it is, or seconds (high
 * 32 bits) and nanoseconds (low 32 bits) combined. */
s64 _DorvTimesyncStampNs(u64 stamp, u8 seconds_and_nanoseconds);
/* One PTP message (TCP over IPv4 behind a PTPv2 header) with the 8 bytes of
 * user data as payload; its transmit stamp in TxTimestamp when one latched
 * within 6 reads 100 us apart (else 0). The send status. */
STATUS_CODE _DorvSendOneTimesyncPacket(_ADAPTER_NODE *node, struct _DORV_TIMESYNC_PARAMETERS *record,
                                       u8 message_type, u16 sequence_id, u64 user_data);
/* One pass of each loop: the progress callback, one received packet acted
 * on, and for the master a Sync/Follow_Up pair once more than the interval
 * (timer units) passed since last_sync. The last send's status. */
STATUS_CODE _DorvTimesyncMasterPass(_ADAPTER_NODE *node, struct _DORV_TIMESYNC_PARAMETERS *record, u8 *buffer,
                                    u64 interval, u64 *last_sync);
STATUS_CODE _DorvTimesyncSlavePass(_ADAPTER_NODE *node, struct _DORV_TIMESYNC_PARAMETERS *record, u8 *buffer);
/* The loops: until the stop word is 1; the last send's status; 1 for a null
 * node, record or stop word (the slave also for an adjustment buffer of 0
 * entries); 0xC86A0002 without buffers. The slave locks to the first Sync's
 * sender and refuses clock steps above MaxClockStep. */
STATUS_CODE _DorvGenericTestTimesyncMasterMode(_ADAPTER_NODE *node, struct _DORV_TIMESYNC_PARAMETERS *record,
                                               _DORV_EVENT *stop);
STATUS_CODE _DorvGenericTestTimesyncSlaveMode(_ADAPTER_NODE *node, struct _DORV_TIMESYNC_PARAMETERS *record,
                                              _DORV_EVENT *stop);

#endif
