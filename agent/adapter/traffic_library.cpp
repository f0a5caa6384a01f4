// The default entries of the traffic table: the library's calls.
#include "traffic_library.h"

#include "dorv.h"
#include "dorv_ieee.h"
#include "dorv_link.h"
#include "dorv_packet.h"
#include "dorv_txrx.h"
#include "zel_status.h"

namespace {

const TrafficLibrary kDefaults = {DorvTestTransmitAndReceive, DorvCalculateCurrentWireSpeed, IeeeSetupTest,
                                  IeeeStopTest,               IeeeTransmitReceive,   _DorvBuildSimplePacket};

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
