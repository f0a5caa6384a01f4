// The link below a simulated root or downstream port: setting Retrain Link
// shows Link Training for a moment of virtual time, after which the link is
// up at the fastest speed the port, the device below it and the port's
// Target Link Speed all allow, with Link Bandwidth Management Status set.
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
void WatchLinkControlWrite(Machine &machine, SimFunction &port, u8 cap, u32 offset, unsigned width, u32 value);

} // namespace zkt::sim

#endif
