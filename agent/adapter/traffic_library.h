// The diagnostics-library entry points the adapter's traffic and IEEE
// test-mode operations call, as one table the tests can replace with
// recording fakes. The defaults are the library's.
#ifndef AGENT_ADAPTER_TRAFFIC_LIBRARY_H
#define AGENT_ADAPTER_TRAFFIC_LIBRARY_H

#include "adapter_types.h"
#include "dorv.h"
#include "dorv_txrx.h"

struct TrafficLibrary {
    // Runs until the packet count is reached or *stop becomes 1 (the test
    // sets *stop to 0 when it starts).
    STATUS_CODE (*testTransmitAndReceive)(_ADAPTER_NODE *node, LINK_SETTINGS *settings, u8 *destination,
                                          u16 userDataLength, u8 *userData, _DORV_EVENT *stop,
                                          _DORV_TXRX_PARAMETERS parameters);
    STATUS_CODE (*calculateCurrentWireSpeed)(_ADAPTER_NODE *node);
    STATUS_CODE (*ieeeSetupTest)(_ADAPTER_NODE *node, u32 setting, IEEE_ADAPTER_SETTINGS *settings);
    STATUS_CODE (*ieeeStopTest)(_ADAPTER_NODE *node);
    STATUS_CODE (*ieeeTransmitReceive)(_ADAPTER_NODE *node, IEEE_ADAPTER_SETTINGS *settings, _DORV_EVENT *stop);
    u32 (*buildSimplePacket)(_ADAPTER_NODE *node, const u8 *destination, u32 headerKind, u32 pattern, u32 size,
                             const u8 *userData, u16 userDataLength, u8 *buffer);
};

// The table in use; tests may change its entries and put the defaults back.
TrafficLibrary &Traffic();
const TrafficLibrary &DefaultTraffic();

#endif
