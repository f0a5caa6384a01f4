// The default entries of the traffic table: the library's calls, and the
// named stand-ins of the IEEE entry points it does not have yet.
#include "traffic_library.h"

#include "dorv.h"
#include "dorv_link.h"
#include "dorv_packet.h"
#include "dorv_txrx.h"
#include "zel_status.h"

namespace {

// Stand-ins until the library's IEEE conformance test modes exist: not
// implemented, nothing recorded.
STATUS_CODE IeeeSetupNotBuilt(_ADAPTER_NODE *, u32, IEEE_ADAPTER_SETTINGS *)
{
    return ZEL_NOT_IMPLEMENTED;
}
STATUS_CODE IeeeStopNotBuilt(_ADAPTER_NODE *)
{
    return ZEL_NOT_IMPLEMENTED;
}
STATUS_CODE IeeeTransmitReceiveNotBuilt(_ADAPTER_NODE *, IEEE_ADAPTER_SETTINGS *, _DORV_EVENT *)
{
    return ZEL_NOT_IMPLEMENTED;
}

const TrafficLibrary kDefaults = {DorvTestTransmitAndReceive, DorvCalculateCurrentWireSpeed, IeeeSetupNotBuilt,
                                  IeeeStopNotBuilt,           IeeeTransmitReceiveNotBuilt,   _DorvBuildSimplePacket};

} // namespace

TrafficLibrary &Traffic()
{
    static TrafficLibrary table = kDefaults;
    return table;
}

const TrafficLibrary &DefaultTraffic()
{
    return kDefaults;
}
