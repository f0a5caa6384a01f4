// The registry of cables between simulated ports of any family.
#include "sim/blocks/cable.h"

#include "sim/blocks/cable_registry.h"

namespace zkt::sim {

namespace {

CableRegistry<CableEnd> &Cables()
{
    return CableRegistry<CableEnd>::Instance();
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

void SendOnCable(const CableEnd *end, const std::string &name, int *depth, const Frame &frame,
                 const std::function<void(const Frame &)> &receive)
{
    if (name == "loopback") {
        receive(frame);
    } else if (CableEnd *peer = CablePeer(end, name); peer && *depth < 4) {
        (*depth)++;
        peer->FromCable(frame, 0);
        (*depth)--;
    }
}

} // namespace zkt::sim
