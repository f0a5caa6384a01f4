// The wake-up magic packet as a port's wake-up logic finds it: anywhere past
// the Ethernet header, six 0xFF bytes, then the station's address sixteen
// times over.
#ifndef ZKT_SIM_BLOCKS_MAGIC_PACKET_H
#define ZKT_SIM_BLOCKS_MAGIC_PACKET_H

#include <vector>

#include "zel_types.h"

namespace zkt::sim {

// Whether the frame carries the magic pattern for `station` (6 bytes).
bool IsMagicPacket(const std::vector<u8> &frame, const u8 *station);

} // namespace zkt::sim

#endif
