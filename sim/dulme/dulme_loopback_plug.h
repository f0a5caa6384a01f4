// The loopback plug of a simulated 10-gigabit copper port (the "cable
// loopback" setting): while the PHY's external-loopback bit (PMA register
// 0xE400 bit 15) is set, the plug answers the PHY's link pulses, so LINKS
// reports the link up at 10 Gb/s; the plug loops every frame back at any
// speed the port offers (100 Mb/s, 1 and 10 Gb/s).
#ifndef ZKT_SIM_DULME_LOOPBACK_PLUG_H
#define ZKT_SIM_DULME_LOOPBACK_PLUG_H

#include "sim/dulme/dulme_phy.h"

namespace zkt::sim {

// The LINKS value the plug gives (bit 30 up, the 10 Gb/s speed code in bits
// 29:28), or false when the plug does not hold the link.
bool DulmeLoopbackPlugLinks(const DulmePhy &phy, bool plugged, bool zv58, u32 *links);

} // namespace zkt::sim

#endif
