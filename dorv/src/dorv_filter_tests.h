/* The receive-filter feature tests: VLAN filtering and stripping (generic
 * and client forms) and the unicast and multicast address filters. The
 * per-packet VLAN operations are in dorv_traffic.h. */
#ifndef DORV_FILTER_TESTS_H
#define DORV_FILTER_TESTS_H

#include "dorv.h"

STATUS_CODE _DorvGenericTestVlan(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, void *link_settings,
                                 _DORV_EVENT *stop);
STATUS_CODE _DorvClientTestVlan(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, void *link_settings,
                                _DORV_EVENT *stop);
/* 0; 0xC86B7014 or 0xC86B7022 when a pass saw fewer or more than its 7
 * packets; 0xC86A2008 without link, 0xC86A0002 without memory. */
STATUS_CODE _DorvGenericTestRxFilters(_ADAPTER_NODE *node);

#endif
