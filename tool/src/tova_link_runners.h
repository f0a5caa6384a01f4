/* The runners of the tests that need a link: external loopback with a plug,
 * the network test against a responder, time to link, the peer
 * sender/responder test between two adapters, and the responder mode that
 * answers another host's network test. */
#ifndef TOVA_LINK_RUNNERS_H
#define TOVA_LINK_RUNNERS_H

#include "dorv.h"
#include "tova_selection.h"

#define TOVA_SPEED_TEXT_SIZE 24u

/* The name of the speed the settings ask for (advertised or forced). */
void GetSpeedDuplexString(_ADAPTER_NODE *node, const LINK_SETTINGS *settings, char *text);

u32 TovaRunExternalLoopbackTest(_ADAPTER_NODE *node, const TOVA_TEST_SELECTION *selection, u32 card);
u32 TovaRunNetworkTest(_ADAPTER_NODE *node, u32 card, LINK_SETTINGS *settings);
u32 TovaRunTimeToLinkTest(_ADAPTER_NODE *node, u32 card, LINK_SETTINGS *settings);
void TovaSetUpAsResponder(_ADAPTER_NODE *node);
/* The peer sender/responder test between the selection's pair: 0 or 17. */
u32 TovaRunPeerSenderResponderTest(const TOVA_TEST_SELECTION *selection);
/* Which speeds a sender/responder pair could run at: bytes 0 and 1 tell
 * whether both ports are copper-capable, byte 2 is 0 and byte 3 is 1; 3 when
 * both are copper-capable, else 1. */
u32 _TovaFillPossibleSpeedArray(_ADAPTER_NODE *sender, _ADAPTER_NODE *responder, u8 *speeds);

#endif
