// Adapter_Brenmoor: operations on the root port above the adapter (the
// secondary bus reset without the bridge checks, Link Disable, the
// equalisation request), over the shared root-port operations.
#include "adapter_brenmoor.h"
#include "root_port_ops.h"

u32 Adapter_Brenmoor::PcieSecondaryBusReset()
{
    return root_port::SecondaryBusReset(location, false);
}

u32 Adapter_Brenmoor::PcieLinkDisable(bool disable)
{
    return root_port::LinkDisable(location, disable);
}

u32 Adapter_Brenmoor::PciePerformEq()
{
    return root_port::PerformEq(location);
}
