// The CM tag the 10-gigabit model inserts on transmit. With CM tags on (the
// low byte of 0x4A90 set) a frame whose advanced data descriptor checks its
// context (dword 3 bit 7, the context not an FCoE one) leaves with four more
// bytes after its MAC addresses and VLAN tag (inserted, or one the frame
// brings): the EtherType of 0x8B00 bits 16-31 and the flow identifier, the
// low byte of 0x4A90 with the transmit queue's low byte taken out of it
// (XOR: 0xFF for queue 0 under the 0xFF the set-up writes), both big-endian.
#ifndef ZKT_SIM_DULME_CM_TAG_H
#define ZKT_SIM_DULME_CM_TAG_H

#include <vector>

#include "sim/blocks/register_file.h"

namespace zkt::sim {

struct DulmeCmTag {
    static constexpr u32 kControl = 0x4A90, kEtherType = 0x8B00;
    // Whether CM tags are on, and the tag inserted at `offset` of the frame.
    static bool On(u32 control) { return (control & 0xFF) != 0; }
    static void Insert(std::vector<u8> &frame, size_t offset, u16 ethertype, u16 flow);
    static u16 Flow(u32 control, u32 queue) { return (u16)((control ^ queue) & 0xFF); }
};

} // namespace zkt::sim

#endif
