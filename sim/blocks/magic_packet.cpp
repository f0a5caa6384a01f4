// The wake-up magic packet search.
#include "sim/blocks/magic_packet.h"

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

} // namespace zkt::sim
