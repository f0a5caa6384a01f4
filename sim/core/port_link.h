// The link below a simulated root or downstream port: setting Retrain Link
// shows Link Training for a moment of virtual time, after which the link is
// up at the fastest speed the port, the device below it and the port's
// Target Link Speed all allow, with Link Bandwidth Management Status set.
// Setting Link Disable takes the link down (Data Link Layer Link Active
// clear; the devices below read all ones) until it is cleared, when the
// link trains again; the bridge's Secondary Bus Reset holds the devices
// below in reset while it is set.
#ifndef ZKT_SIM_CORE_PORT_LINK_H
#define ZKT_SIM_CORE_PORT_LINK_H

#include "zel_types.h"

namespace zkt::sim {

class Machine;
class SimFunction;

// How long a retrain keeps Link Training set.
inline constexpr u64 kLinkTrainingNs = 20000;

// Called after a configuration write to a port: starts a retrain when the
// write set Retrain Link. `cap` is the port's PCI Express capability.
void WatchLinkControlWrite(Machine &machine, SimFunction &port, u8 cap, u32 offset, unsigned width, u32 value,
                           u32 link_control_before);
// Called after a configuration write to a bridge: a change of Secondary Bus
// Reset (bit 6 of Bridge Control) holds or releases the devices below.
void WatchBridgeControlWrite(Machine &machine, SimFunction &bridge, u32 bridge_control_before);

} // namespace zkt::sim

#endif
