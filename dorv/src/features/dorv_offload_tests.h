/* The loopback tests of the adapter's integrity, security, tunnel and
 * storage offloads: receive and transmit checksums, SCTP CRC-32c, IPsec
 * (alone and with TCP segmentation), LinkSec, VXLAN and NVGRE, FCoE. */
#ifndef DORV_OFFLOAD_TESTS_H
#define DORV_OFFLOAD_TESTS_H

#include "dorv.h"

/* The offload bits of EnableOffloads that select the fabric-tag headers. */
#define DORV_OFFLOAD_CTS_L2 0x10000000u
#define DORV_OFFLOAD_CTS_L3 0x20000000u
#define DORV_OFFLOAD_SIA 0x40000000u
/* Transmit flag: leave the IPv4 header checksum as the packet carries it. */
#define DORV_TX_FLAG_NO_IP_CHECKSUM 0x10u
/* Receive status word: checksum errors the receiver reported. */
#define DORV_RX_STATUS_CHECKSUM_ERRORS 0x60u

STATUS_CODE _DorvGenericTestRxChecksumOffload(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters,
                                              void *link_settings, _DORV_EVENT *stop);
STATUS_CODE _DorvGenericTestTxChecksumOffload(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters,
                                              void *link_settings, _DORV_EVENT *stop);
STATUS_CODE _DorvGenericTestSctpRxCrcOffload(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters,
                                             void *link_settings, _DORV_EVENT *stop);
STATUS_CODE _DorvGenericTestSctpTxCrcOffload(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters,
                                             void *link_settings, _DORV_EVENT *stop);
STATUS_CODE _DorvGenericTestIpSecOffload(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, void *link_settings,
                                         _DORV_EVENT *stop);
STATUS_CODE _DorvGenericTestIpSecWithTsoOffload(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters,
                                                void *link_settings, _DORV_EVENT *stop);
STATUS_CODE _DorvGenericTestMacSecOffload(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, void *link_settings,
                                          _DORV_EVENT *stop);
STATUS_CODE _DorvGenericTestVxlanOffload(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, void *link_settings,
                                         _DORV_EVENT *stop);
STATUS_CODE _DorvGenericTestVxlanFiltering(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters,
                                           void *link_settings, _DORV_EVENT *stop);
STATUS_CODE _DorvGenericTestNvgreOffload(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, void *link_settings,
                                         _DORV_EVENT *stop);
STATUS_CODE _DorvGenericTestNvgreFiltering(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters,
                                           void *link_settings, _DORV_EVENT *stop);
STATUS_CODE _DorvGenericTestFcoeTxRxFeatures(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters,
                                             void *link_settings, _DORV_EVENT *stop);

/* The family's filters for tunnelled packets of a kind (1: the tunnel
 * filters of the VXLAN and NVGRE tests): 1 for a null node, 0xC86A0003
 * without the family's operation, else its status. */
STATUS_CODE DorvConfigureFiltersForTunneledPackets(_ADAPTER_NODE *node, u32 kind, void *arguments);
STATUS_CODE DorvCleanUpFiltersForTunneledPackets(_ADAPTER_NODE *node, u32 kind, void *arguments);

#endif
