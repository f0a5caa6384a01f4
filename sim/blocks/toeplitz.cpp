// The Toeplitz hash of receive-side scaling and its input from a frame.
#include "sim/blocks/toeplitz.h"

namespace zkt::sim {

// Slides a 32-bit window along the key, one step per input bit, and builds the input bytes from a
// frame's headers.
u32 ToeplitzHash(const u8 *key, size_t key_length, const u8 *input, size_t length)
{
    u32 result = 0;
    // Read without a length check: the key must have at least 4 bytes.
    u32 window = (u32)key[0] << 24 | (u32)key[1] << 16 | (u32)key[2] << 8 | key[3];
    for (size_t i = 0; i < length; i++) {
        for (int b = 7; b >= 0; b--) {
            if (input[i] & (1u << b))
                result ^= window;
            // Input bit b of byte i pulls in the same bit of key byte i + 4, which lies 32 places
            // on.
            const size_t next = i + 4;
            const u32 bit = next < key_length ? (key[next] >> b) & 1u : 0;
            window = window << 1 | bit;
        }
    }
    return result;
}

std::vector<u8> RssInput(const Frame &frame, const FrameLayout &layout, bool ports)
{
    std::vector<u8> input;
    if (layout.ip_version != 4 && layout.ip_version != 6)
        return input;
    // The addresses start 12 bytes into an IPv4 header and take 8 bytes; in IPv6 they start at 8
    // and take 32.
    const u32 addresses = layout.ip_version == 4 ? 12 : 8;
    const u32 size = layout.ip_version == 4 ? 8 : 32;
    if (layout.ip_offset + addresses + size > frame.size())
        return input;
    input.assign(frame.begin() + layout.ip_offset + addresses, frame.begin() + layout.ip_offset + addresses + size);
    // A frame cut off before its ports is hashed on its addresses alone.
    if (ports && layout.valid && (layout.protocol == 6 || layout.protocol == 17) && layout.l4_offset + 4 <= frame.size())
        input.insert(input.end(), frame.begin() + layout.l4_offset, frame.begin() + layout.l4_offset + 4);
    return input;
}

} // namespace zkt::sim
