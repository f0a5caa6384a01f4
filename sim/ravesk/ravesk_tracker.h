// The lane firmware stand-in of the simulated Ravesk SerDes: while the
// execution tracker is enabled (bit 1 of 0x5054) it records the lane states
// the link passes through as 4-bit codes in the ring of 30 entries (0x4EBC
// bits 23..0, then 0x4EC0, 0x4EC4, 0x4EC8, lowest nibble first) at the
// 5-bit pointer (0x4EBC bits 28..24), which points past the newest entry;
// in wrap-around mode (0x4EBC bit 31 clear) the pointer wraps after 30, in
// log-until-full mode recording stops at 30. Codes: 0 lane init (link
// down), 1 waiting for autonegotiation (states 4..8), 3 training (state 9
// with the link still down), 15 data mode (link up). It also counts the
// link-up waits in the lane status (0x5058 bits 15..12, up to 15). The ports
// are the space's devices, or copies in one device as the link model's block
// layout has them.
#ifndef ZKT_SIM_RAVESK_RAVESK_TRACKER_H
#define ZKT_SIM_RAVESK_RAVESK_TRACKER_H

#include "sim/ravesk/ravesk_link.h"

namespace zkt::sim {

class RaveskTracker {
public:
    // Listens to the link model's steps; the ports are the space's devices.
    RaveskTracker(RaveskTeskModel &space, RaveskLinkModel &link);
    // The block layout: the link's ports are copies in `device`, 0x4000 apart.
    RaveskTracker(RaveskTeskModel &space, RaveskLinkModel &link, u32 device);

    static constexpr u32 kEntries = 30;
    // The code of the state the link just entered.
    static u32 CodeOf(u32 anState, bool linkUp);
    // Appends one code to a port's ring (when enabled).
    void Record(u32 port, u32 code);

private:
    void Listen();
    u32 Peek(u32 port, u32 offset) const;
    void Poke(u32 port, u32 offset, u32 value);

    RaveskTeskModel &space_;
    RaveskLinkModel &link_;
    bool blocks_ = false;
    u32 device_ = 0;
};

} // namespace zkt::sim

#endif
