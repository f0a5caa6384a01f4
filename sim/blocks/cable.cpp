// The registry of cables between simulated ports of any family.
#include "sim/blocks/cable.h"

#include "sim/blocks/cable_registry.h"

namespace zkt::sim {

namespace {

CableRegistry<CableEnd> &Cables()
{
    static CableRegistry<CableEnd> cables;
    return cables;
}

} // namespace

void PlugCable(CableEnd *end, const std::string &name)
{
    if (name.empty() || name == "loopback")
        Cables().Unplug(end);
    else
        Cables().Plug(end, name);
}

void UnplugCable(CableEnd *end)
{
    Cables().Unplug(end);
}

CableEnd *CablePeer(const CableEnd *end, const std::string &name)
{
    return Cables().PeerOf(end, name);
}

} // namespace zkt::sim
