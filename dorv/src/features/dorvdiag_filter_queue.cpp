// What the filter tests share: the adapter started in its loopback with
// link, and the step where the receive resources follow the queue a filter
// targets and the packet is sent and awaited there.
#include <cstring>

#include "dorv_steering_tests.h"
#include "dorv_link.h"
#include "dorv_traffic.h"
#include "zel_eeprom_calls.h"
#include "zel_txrx_calls.h"

STATUS_CODE _DorvSendToFilterQueue(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, u32 expected, u32 *queue_used,
                                   u8 *tx, u32 length, u8 *rx, _DORV_EVENT *stop, u8 *sent)
{
    ADAPTER_HANDLE handle = node->AdapterHandle;
    if (expected != 0 && expected != *queue_used) {
        // The new queue first, then the one the resources leave.
        ZelMoveAndSetupRxResourcesToQueue(handle, expected, *queue_used);
        ZelDisableRxQueue(handle, *queue_used);
        *queue_used = expected;
    }
    p->RxQueueNumber = expected;
    ZelSetCurrentRxQueue(handle, expected);
    u32 flags = 1;
    *sent = _DorvSendOnePacket(node, p, ZelGetCurrentTxQueue(handle), tx, length, &flags) == ZEL_SUCCESS;
    if (!*sent)
        return ZEL_SUCCESS;
    std::memset(rx, 0, DORV_PACKET_BUFFER_BYTES);
    u32 size = DORV_PACKET_BUFFER_BYTES;
    s32 word = 0;
    return _DorvPollForAndReceivePacket(node, p, expected, rx, &size, stop, &word);
}

void _DorvStartFilterTest(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, LINK_SETTINGS *settings, _DORV_EVENT *stop)
{
    _DorvStartAdapterForTest(node, p, settings, 1);
    _DorvSetPreferredLoopbackMode(node, settings);
    _DorvPollForValidLinkState(node, stop, 0, p->IgnoreLinkStatus);
    ZelReadAdapterMacAddress(node->AdapterHandle, node->PermanentNetAddress);
}
