/* The Energy Efficient Ethernet test and its progress callback. */
#ifndef DORV_POWER_TESTS_H
#define DORV_POWER_TESTS_H

#include "dorv.h"
#include "zel_adapter.h"

/* What the EEE test's progress callback works on. */
typedef struct _DORV_EEE_CALLBACK_RECORD {
    _ADAPTER_NODE *Node;
    _DORV_EVENT *Stop;    /* the traffic's stop word */
    STATUS_CODE *Result;  /* the test's result */
    u64 ElapsedMs;        /* traffic time counted in callback intervals */
    u8 StopRequested;     /* the callback set the stop word */
} _DORV_EEE_CALLBACK_RECORD;

/* Called every 250 ms of traffic: stops it once the link has left low-power
 * idle, or after 30 s with the result 0xC86B8022. */
void _DorvEeeTestCallback(void *record);
/* Low-power idle before traffic, left during traffic, back after it: 0;
 * 0xC86B8022 when the link was not in idle before or after, or never left it
 * within 30 s; 1 for a null node or when the adapter did not start. The EEE
 * support state found at the start is restored. Without link settings the
 * current ones run in PHY loopback. */
STATUS_CODE _DorvGenericTestEee(_ADAPTER_NODE *node, LINK_SETTINGS *link_settings, _DORV_EVENT *stop);

#endif
