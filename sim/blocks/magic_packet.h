// The wake-up magic packet as a port's wake-up logic finds it: anywhere past
// the Ethernet header, six 0xFF bytes, then the station's address sixteen
// times over; and the wake-up events a received frame is (the gigabit and
// 10-gigabit ports' wake-up status bits).
#ifndef ZKT_SIM_BLOCKS_MAGIC_PACKET_H
#define ZKT_SIM_BLOCKS_MAGIC_PACKET_H

#include <vector>

#include "zel_types.h"

namespace zkt::sim {

// Whether the frame carries the magic pattern for `station` (6 bytes).
bool IsMagicPacket(const std::vector<u8> &frame, const u8 *station);

// The wake-up events of a frame for `station`: 0x02 magic packet, 0x04
// directed to the station, 0x08 multicast, 0x10 broadcast (0 for a frame
// shorter than its Ethernet header).
u32 WakeUpEvents(const std::vector<u8> &frame, const u8 *station);

} // namespace zkt::sim

#endif
