/* Bringing a port into a state where test traffic can flow: adapter start for
 * a test, the link wait, time to link, the link test, line loopback, the
 * preferred loopback mode, default link settings, and the wire speed of a
 * running test. */
#ifndef DORV_LINK_H
#define DORV_LINK_H

#include "dorv_txrx.h"
#include "zel_adapter.h"

/* The link wait's timeout when 0 is given, in milliseconds. */
#define DORV_DEFAULT_LINK_TIMEOUT_MS 20000u
/* Time to link when no stable link came. */
#define DORV_NO_TIME_TO_LINK 0xFFFFFFFFu

/* Resets (or, with DontResetAdapter, starts) the adapter, resets the link
 * with the settings when given, sets the parameters' offload mode, refreshes
 * the node's cached link state and, with enable_units 1, enables the
 * transmit and receive units. TRUE when setting the offload mode failed. */
u8 _DorvStartAdapterForTest(_ADAPTER_NODE *node, const _DORV_TXRX_PARAMETERS *parameters, LINK_SETTINGS *settings,
                            u8 enable_units);
/* The same, answering the offload mode's own status (success when no
 * parameters were given), for a test that ends with it. */
STATUS_CODE _DorvStartAdapterForTestStatus(_ADAPTER_NODE *node, const _DORV_TXRX_PARAMETERS *parameters,
                                           LINK_SETTINGS *settings, u8 enable_units);
/* Refreshes the cached link state: TRUE when the link is up, or down in a
 * loopback mode that carries packets without link (1, 2, 3, 5, 6, 7). */
u8 _DorvCheckForValidLinkState(_ADAPTER_NODE *node);
/* Waits for a valid link state (the family's own wait when it has one):
 * TRUE once reached (after one more second), FALSE on the stop word or
 * after the timeout (0: 20 s). With ignore_link 1 it waits 6 s and answers
 * TRUE. */
u8 _DorvPollForValidLinkState(_ADAPTER_NODE *node, _DORV_EVENT *stop, u32 timeout_ms, u8 ignore_link);
/* The poll itself, without the family's slot: 6 s and link for ignore_link
 * 1, else 100 ms steps (running the progress callback) until the link is
 * valid (1, after a 1 s settle) or timeout_ms passed (0). */
u8 _DorvPollLinkWithin(_ADAPTER_NODE *node, _DORV_EVENT *stop, u32 timeout_ms, u8 ignore_link);
/* Milliseconds from a link reset to a link that stays up through 3 s of flop
 * checks; 0xFFFFFFFF when none came within 30 s or it flopped five times. */
u32 _DorvGenericTestTimeToLink(_ADAPTER_NODE *node, LINK_SETTINGS *settings, _DORV_EVENT *stop);
/* Starts the adapter and waits for link: 0, or 0xC86B8007. */
STATUS_CODE _DorvGenericTestForLink(_ADAPTER_NODE *node, _DORV_EVENT *stop);
/* Keeps line loopback on, renewing it after every link change, until the
 * stop word is 1; the last line-loopback answer (0 when none was made). */
STATUS_CODE DorvTestLineLoopback(_ADAPTER_NODE *node, LINK_SETTINGS *settings, _DORV_EVENT *stop);
/* Resets the link into the given settings, or without them into the node's
 * preferred loopback mode (0xC86A0003 when it has none); a link that is
 * down afterwards still counts as success. */
STATUS_CODE _DorvSetPreferredLoopbackMode(_ADAPTER_NODE *node, LINK_SETTINGS *settings);
/* The family's default link settings into a cleared record; 1 for a null
 * node or record, 0xC86A0003 when the family has none. */
STATUS_CODE _DorvGetDefaultLinkSettings(_ADAPTER_NODE *node, LINK_SETTINGS *settings);
/* Updates the node's wire-speed counters from the byte totals since the
 * previous call; 0. */
STATUS_CODE _DorvCalculateCurrentWireSpeed(_ADAPTER_NODE *node);

/* The wire-speed and byte-total operations of the node's family. 1 for a null
 * node (or output), 0xC86A0003 when the family has none. */
STATUS_CODE DorvCalculateCurrentWireSpeed(_ADAPTER_NODE *node);
STATUS_CODE DorvGetTotalBytesTransmitted(_ADAPTER_NODE *node, u64 *bytes);
STATUS_CODE DorvGetTotalBytesReceived(_ADAPTER_NODE *node, u64 *bytes);

#endif
