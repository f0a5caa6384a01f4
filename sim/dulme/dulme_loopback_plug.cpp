// The loopback plug's link on a simulated 10-gigabit copper port.
#include "sim/dulme/dulme_loopback_plug.h"

namespace zkt::sim {

bool DulmeLoopbackPlugLinks(const DulmePhy &phy, bool plugged, bool zv58, u32 *links)
{
    constexpr u32 kPmaDevice = 1, kExternalBit = 0x8000, kLinkUp = 0x40000000u;
    if (!plugged || !(phy.Peek(kPmaDevice, DulmePhy::kExternalLoopback) & kExternalBit))
        return false;
    *links = kLinkUp | (zv58 ? 2u : 3u) << 28;
    return true;
}

} // namespace zkt::sim
