// The wake-up magic packet search.
#include "sim/blocks/magic_packet.h"

#include <algorithm>
#include <cstring>

namespace zkt::sim {

bool IsMagicPacket(const std::vector<u8> &frame, const u8 *station)
{
    // Every received frame passes here, so the search skips from one 0xFF
    // byte to the next instead of testing each position.
    static const u8 kSync[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const u8 *data = frame.data();
    const size_t size = frame.size();
    for (size_t at = 12; at + 6 + 16 * 6 <= size; at++) {
        const void *next = std::memchr(data + at, 0xFF, size - 6 - 16 * 6 - at + 1);
        if (!next)
            break;
        at = static_cast<const u8 *>(next) - data;
        if (std::memcmp(data + at, kSync, 6) != 0)
            continue;
        bool magic = true;
        for (size_t copy = 0; copy < 16 && magic; copy++)
            magic = std::memcmp(station, data + at + 6 + 6 * copy, 6) == 0;
        if (magic)
            return true;
    }
    return false;
}

u32 WakeUpEvents(const std::vector<u8> &frame, const u8 *station)
{
    if (frame.size() < 14)
        return 0;
    u32 kinds = 0;
    if (std::all_of(frame.begin(), frame.begin() + 6, [](u8 b) { return b == 0xFF; }))
        kinds |= 0x10;
    if (frame[0] & 1)
        kinds |= 0x08;
    if (std::equal(station, station + 6, frame.begin()))
        kinds |= 0x04;
    if (IsMagicPacket(frame, station))
        kinds |= 0x02;
    return kinds;
}

} // namespace zkt::sim
