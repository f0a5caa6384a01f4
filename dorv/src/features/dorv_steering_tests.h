/* The receive steering tests: RSS (hash, hash type and redirection table
 * over the access layer's test rows), flow-director and 5-tuple filters,
 * and receive-side coalescing. */
#ifndef DORV_STEERING_TESTS_H
#define DORV_STEERING_TESTS_H

#include "dorv.h"
#include "zel_rss_data.h"

/* The receive queue the test computes for a hash: the hash's low byte under
 * the index mask (127 for tables up to 128 entries, else 511), modulo the
 * RSS queue count (which must not be 0). */
u32 _DorvRssExpectedQueue(u32 hash, u32 table_size, u32 queues);
/* The 44-byte connection record the packet builder takes for an RSS row:
 * the row's addresses and ports with its hash type as connection type. */
void _DorvRssConnectionRecord(const ZEL_RSS_TEST_ROW *row, u8 record[44]);

/* One packet per redirection-table entry (rows taken in turn), each awaited
 * on the queue its hash maps to, with the row's hash type and hash: 0;
 * 0xC86B7024 when the table maps a hash otherwise; 0x486B701A for a packet
 * on another queue, a wrong type or hash; 0xC86A0002 without buffers or a
 * queue; 1 when the RSS capabilities cannot be read or name no queue. */
STATUS_CODE _DorvGenericTestRssOffload(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, void *link_settings,
                                       _DORV_EVENT *stop);

/* Starts the adapter for a filter test in its preferred loopback, waits
 * for link and reads the MAC address into the node. */
void _DorvStartFilterTest(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, LINK_SETTINGS *settings,
                          _DORV_EVENT *stop);
/* Moves the receive resources from *queue_used to the expected queue (not
 * for queue 0), sends the packet and awaits it there: the receive's status;
 * *sent 0 (and status 0) when the send failed. */
STATUS_CODE _DorvSendToFilterQueue(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, u32 expected,
                                   u32 *queue_used, u8 *tx, u32 length, u8 *rx, _DORV_EVENT *stop, u8 *sent);
/* Fills the record's filter table with the test's n filters (n the adapter's
 * flow-director count; filter j targets queue (j + 1) mod the receive-queue
 * count) and stores record and table; the access layer's status. */
STATUS_CODE _DorvConfigureFDFiltersForTest(_ADAPTER_NODE *node, ZEL_FD_PARAMETERS *record);
/* Round 1 sends one packet per table filter, round 2 (after round 1
 * passed) interleaves the built-in filters' packets; each must arrive on its
 * filter's queue: 0; 0xC86B7014 for a packet missing there (also when it
 * came to queue 0); 0xC86A0002 without buffers or when a send fails. */
STATUS_CODE _DorvGenericTestFlowDirectorOffload(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters,
                                                void *link_settings, _DORV_EVENT *stop);

/* The queue a 5-tuple packet must land on: a table filter's (selector 0)
 * own queue, unless its priority byte is 15; then, and for a built-in filter
 * (selector 1), the queue-map entry its protocol byte names. */
u32 _DorvTupleExpectedQueue(const ZEL_TUPLE_PARAMETERS *record, const ZEL_TUPLE_FILTER *filter, u32 selector);
/* The family fills the 5-tuple filters (0xC86A0003 without its entry), then
 * 2n packets alternate between table and built-in filters, each awaited on
 * its queue: 0; 0xC86B7014 for a packet missing there; 0xC86B7004 when a
 * send fails; otherwise the first other failure of a packet (the packets
 * after it still run). */
STATUS_CODE _DorvGenericTestTupleOffload(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters,
                                         LINK_SETTINGS *link_settings, _DORV_EVENT *stop);

/* Three TCP flows cut into segments and sent interleaved (as many rounds as
 * flow 0 has segments) must come back coalesced, each matching a flow from
 * byte 55 on: 0; 0xC86B7014 when nothing arrived; 0xC86B7023 for a packet
 * that was not coalesced; 0x486B701A for one that matches no flow. */
STATUS_CODE _DorvGenericTestRscOffload(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters,
                                       LINK_SETTINGS *link_settings, _DORV_EVENT *stop);

#endif
