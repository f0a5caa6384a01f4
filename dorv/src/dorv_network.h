/* Public entry points of the network tests: link polling, time to link, the
 * responder search, the strict network test with its multi-speed form, the
 * lock-step test that waits for link, and the responder and sender tests. */
#ifndef DORV_NETWORK_H
#define DORV_NETWORK_H

#include "dorv_txrx.h"
#include "zel_adapter.h"

typedef struct _ADAPTER_NODE _ADAPTER_NODE;

/* The strict network test's frames: diagnostic header, random payload. */
#define DORV_STRICT_NETWORK_FORMAT 0xFFFFFFFFFF020001ull
#define DORV_STRICT_NETWORK_DEFAULT_PACKETS 20000u
#define DORV_LINK_TEST_FAILED_STATUS 0xC86B8007u

u8 DorvPollForValidLinkState(_ADAPTER_NODE *node, _DORV_EVENT *stop, u32 timeout_ms);
u32 DorvTestTimeToLink(_ADAPTER_NODE *node, LINK_SETTINGS *settings, _DORV_EVENT *stop);
STATUS_CODE DorvFindResponderOnNetwork(_ADAPTER_NODE *node, u8 *responder, LINK_SETTINGS *settings,
                                       _DORV_EVENT *stop);
STATUS_CODE DorvStrictNetworkTest(_ADAPTER_NODE *node, LINK_SETTINGS *settings, u32 packets, u8 retry,
                                  _DORV_EVENT *stop);
STATUS_CODE DorvMultispeedStrictNetworkTest(_ADAPTER_NODE *node, u32 packets, u8 retry, _DORV_EVENT *stop);
STATUS_CODE DorvTestTransmitAndReceiveLockStepWithLink(_ADAPTER_NODE *node, LINK_SETTINGS *settings,
                                                       u8 *destination, u16 data_length, u8 *data,
                                                       _DORV_EVENT *stop, _DORV_TXRX_PARAMETERS parameters);
STATUS_CODE DorvTestResponder(_ADAPTER_NODE *node, LINK_SETTINGS *settings, _DORV_EVENT *stop,
                              _DORV_TXRX_PARAMETERS parameters);
STATUS_CODE DorvTestSender(_ADAPTER_NODE *node, u32 packets, LINK_SETTINGS *settings, u16 data_length, u8 *data,
                           _DORV_EVENT *stop);

#endif
