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

#endif
