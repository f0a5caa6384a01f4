// A keyed 16-byte integrity value the security engines of the models stamp
// into the frames they protect and check on the frames they receive: four
// CRC-32 words, word n over the key (four little-endian words), the salt
// (little-endian), the byte n and the covered bytes. It stands for the
// real engines' cipher: a frame changed on its way, or one checked under
// another key, fails it.
#ifndef ZKT_SIM_BLOCKS_KEYED_INTEGRITY_H
#define ZKT_SIM_BLOCKS_KEYED_INTEGRITY_H

#include <array>

#include "sim/blocks/packets.h"

namespace zkt::sim {

inline std::array<u8, 16> KeyedIntegrityValue(const std::array<u32, 4> &key, u32 salt, const u8 *covered, size_t length)
{
    std::array<u8, 16> value{};
    for (u32 word = 0; word < 4; word++) {
        Frame keyed;
        for (u32 k : key)
            for (int b = 0; b < 4; b++)
                keyed.push_back((u8)(k >> (8 * b)));
        for (int b = 0; b < 4; b++)
            keyed.push_back((u8)(salt >> (8 * b)));
        keyed.push_back((u8)word);
        keyed.insert(keyed.end(), covered, covered + length);
        const u32 crc = FrameCheckSequence(keyed.data(), keyed.size());
        for (int b = 0; b < 4; b++)
            value[4 * word + b] = (u8)(crc >> (24 - 8 * b));
    }
    return value;
}


} // namespace zkt::sim

#endif
