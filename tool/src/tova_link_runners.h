/* The runners of the tests that need a link: external loopback with a plug,
 * the network test against a responder, time to link, and the responder
 * mode that answers another host's network test. */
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

#endif
