// The FC CRC of FCoE frames, as a port's transmit offload puts it on: a
// CRC-32 of the FC header and payload, least significant byte first. It
// goes into the frame's trailer when the frame brings one (four zero CRC
// bytes, then an end-of-frame word: 0x41, 0x42, 0x49 or 0x50 and three zero
// bytes); a frame sent without its trailer gets the CRC and an EOFt word
// (0x42) appended. The FC header starts 14 bytes after the FCoE EtherType
// 0x8906, behind any VLAN tags.
#ifndef ZKT_SIM_BLOCKS_FC_CRC_H
#define ZKT_SIM_BLOCKS_FC_CRC_H

#include "sim/blocks/packets.h"

namespace zkt::sim {

// Where the FC header of an FCoE frame starts; 0 when it is none.
size_t FcHeaderOffset(const Frame &frame);
// Fills or appends the FC CRC as above.
void PutFcCrc(Frame &frame);
// The exchange ID at the FC header (the originator's, or the responder's).
u16 FcExchangeId(const Frame &frame, size_t fc, bool responder);

} // namespace zkt::sim

#endif
