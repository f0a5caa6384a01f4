// Virtual functions enabled when the machine starts, as the OS's driver of a
// physical function leaves them: a topology's `extended sriov ... enabled n`.
#ifndef ZKT_SIM_VIRTUAL_FUNCTIONS_H
#define ZKT_SIM_VIRTUAL_FUNCTIONS_H

#include "sim/core/machine.h"

namespace zkt::sim {

// Enables count VFs of the function's SR-IOV capability: the number of VFs,
// then VF Enable and VF Memory Space Enable, through the function's
// configuration writes, so that a model with an SR-IOV part of its own puts
// its VFs on the bus. For a function whose model has none, the machine
// places plain VFs itself at the routing IDs the capability gives (first VF
// offset and stride from the PF's): identity registers all ones, as a VF's
// read, the PF's class, no model. False for a function without the
// capability.
bool EnableVirtualFunctions(Machine &machine, SimFunction &pf, u32 count);

} // namespace zkt::sim

#endif
