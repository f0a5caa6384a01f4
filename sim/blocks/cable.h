// Cables between simulated ports, whatever their family: ports that name the
// same cable in the topology are joined, and a frame one of them sends
// arrives at the other. The name "loopback" is a loopback plug, which each
// port handles itself (frames come back to it), so it joins nothing.
#ifndef ZKT_SIM_BLOCKS_CABLE_H
#define ZKT_SIM_BLOCKS_CABLE_H

#include <functional>
#include <string>

#include "sim/blocks/packets.h"

namespace zkt::sim {

// Receive error bits a frame may carry on the cable.
inline constexpr u8 kCableCrcError = 0x01;
inline constexpr u8 kCableSymbolError = 0x02;

// One end of a cable: a port that takes frames arriving on it.
class CableEnd {
public:
    virtual ~CableEnd() = default;
    virtual void FromCable(const Frame &frame, u8 errors) = 0;
};

// Plugs an end into the named cable (out of any other first); "loopback"
// and an empty name only unplug it.
void PlugCable(CableEnd *end, const std::string &name);
// Takes an end out of its cable; its owner calls this before it goes away.
void UnplugCable(CableEnd *end);
// The other end of the named cable, or null.
CableEnd *CablePeer(const CableEnd *end, const std::string &name);
// A frame a port with link sends on its cable: back into the port's own
// receive path through a loopback plug, or to the port at the other end.
// `depth` counts the deliveries in progress, so that ports passing frames
// on stop after four.
void SendOnCable(const CableEnd *end, const std::string &name, int *depth, const Frame &frame,
                 const std::function<void(const Frame &)> &receive);

} // namespace zkt::sim

#endif
