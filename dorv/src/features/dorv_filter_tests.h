/* The receive-filter feature tests: VLAN filtering and stripping (generic
 * and client forms), the unicast and multicast address filters, the
 * wake-up filters, the BCN tests (Ethertype-filter steering on receive,
 * the congestion-management tag on transmit), and the passive
 * spanning-tree detector. The per-packet
 * VLAN operations are in dorv_traffic.h. */
#ifndef DORV_FILTER_TESTS_H
#define DORV_FILTER_TESTS_H

#include "dorv.h"
#include "zel_adapter.h"
#include "zel_call_records.h"

STATUS_CODE _DorvGenericTestVlan(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, void *link_settings,
                                 _DORV_EVENT *stop);
STATUS_CODE _DorvClientTestVlan(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, void *link_settings,
                                _DORV_EVENT *stop);
/* 0; 0xC86B7014 or 0xC86B7022 when a pass saw fewer or more than its 7
 * packets; 0xC86A2008 without link, 0xC86A0002 without memory. */
STATUS_CODE _DorvGenericTestRxFilters(_ADAPTER_NODE *node);
/* 0; 0xC86B8020 when a phase's wake-up status shows an event its packet
 * must not cause, or none of those it may where one is owed (a magic
 * packet always; the plain packet on a port that reported multicast or
 * broadcast events before); 0xC86A2013 without memory. */
/* The slot's peer node is not used: the test needs no second port. */
STATUS_CODE _DorvGenericTestWakeUpFilters(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, void *link_settings,
                                          _DORV_EVENT *stop, _ADAPTER_NODE *peer);
/* BCN frames steered to each receive queue in turn by Ethertype filter
 * `filter`: 0, 0x486B701A, 0xC86A2008 without link, 0xC86A0002. */
STATUS_CODE _DorvGenericTestBcnRx(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, u8 filter, _DORV_EVENT *stop);
/* The tag 88 86 00 (NOT queue) behind the VLAN tag of packets sent on the
 * first two transmit queues: 0 or 0x486B701A. */
STATUS_CODE _DorvGenericTestBcnTx(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, void *link_settings,
                                  _DORV_EVENT *stop);
/* Listens timeout_ms (0: 90 s) or until the stop word is 1 for a frame to
 * the bridge group address: 0 with *found 1 when one came, else 0 with
 * *found 0; 1 for a null argument, 0xC86A0002 without memory, 0xC86B600C
 * when the adapter could not be reset or its receive unit enabled. */
STATUS_CODE _DorvTestForSpanningTree(_ADAPTER_NODE *node, u32 timeout_ms, u8 *found, _DORV_EVENT *stop);
/* The public spanning-tree watch: the detector's status. */
STATUS_CODE DorvTestForSpanningTree(_ADAPTER_NODE *node, u32 timeout_ms, u8 *found, _DORV_EVENT *stop);

/* The requested number of 5-tuple filters (FilterCount) and of IPsec
 * associations (the u16 at the start of the flag bytes), set up from what
 * the adapter holds: entries past the request cleared, new ones filled
 * from the pseudo-random generator, the record stored. 0, or 1 for null
 * arguments (and an association record without a table). */
STATUS_CODE DorvInitMultiple5TupleFilters(_ADAPTER_NODE *node, ZEL_TUPLE_PARAMETERS *record);
STATUS_CODE DorvInitMultipleIpSecSa(_ADAPTER_NODE *node, ZEL_IPSEC_PARAMETERS *record);

#endif
