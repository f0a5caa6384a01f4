// The CM tag the 10-gigabit model inserts on transmit.
#include "sim/dulme/dulme_cm_tag.h"

namespace zkt::sim {

void DulmeCmTag::Insert(std::vector<u8> &frame, size_t offset, u16 ethertype, u16 flow)
{
    if (frame.size() < offset)
        return;
    const u8 tag[4] = {(u8)(ethertype >> 8), (u8)ethertype, (u8)(flow >> 8), (u8)flow};
    frame.insert(frame.begin() + (long)offset, tag, tag + 4);
}

} // namespace zkt::sim
