/* The receive steering tests: RSS (hash, hash type and redirection table
 * over the access layer's test rows). */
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

#endif
