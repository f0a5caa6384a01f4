// FCoE on the simulated 10-gigabit port: the FC CRC the transmit offload
// puts on a frame and the receive redirector.
//
// The CRC (CRC-32 of the FC header and payload, least significant byte
// first) goes into the frame's trailer when the frame brings one (four zero
// CRC bytes, then an end-of-frame word: 0x41, 0x42, 0x49 or 0x50 and three
// zero bytes); a frame sent without its trailer gets the CRC and an EOFt
// word (0x42) appended. The FC header starts 14 bytes after the FCoE EtherType
// 0x8906, behind any VLAN tags.
//
// The redirector (0xED00 bit 0) steers a frame that an FCoE EtherType filter
// (bit 27) matched to the queue its table entry 0xED10 + 4n names, n the low
// bits of the exchange ID (eight entries, 64 from the WQ72 on): the
// originator's exchange ID, or in legacy mode (0xED00 bit 1; the ZV59 knows
// no other) the responder's for frames of the exchange's originator (F_CTL
// bit 23 clear).
#ifndef ZKT_SIM_DULME_FCOE_H
#define ZKT_SIM_DULME_FCOE_H

#include <functional>

#include "sim/blocks/packets.h"

namespace zkt::sim {

// Where the FC header of an FCoE frame starts; 0 when it is none.
size_t FcHeaderOffset(const Frame &frame);
// Fills or appends the FC CRC as above.
void PutFcCrc(Frame &frame);
// The redirector's queue for an FCoE frame; false when it does not steer.
bool FcoeRedirectQueue(const Frame &frame, const std::function<u32(u32)> &reg, u32 entries, bool legacy_only,
                       u32 *queue);

} // namespace zkt::sim

#endif
