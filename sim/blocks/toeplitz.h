// The Toeplitz hash of receive-side scaling, and the hash input the
// simulated ports take from an IP frame (addresses, then the TCP or UDP
// ports).
#ifndef ZKT_SIM_BLOCKS_TOEPLITZ_H
#define ZKT_SIM_BLOCKS_TOEPLITZ_H

#include <cstddef>
#include <vector>

#include "sim/blocks/packets.h"
#include "zel_types.h"

namespace zkt::sim {

// The hash of the input under the key: for each input bit that is set, the
// 32 key bits starting at that bit's position are XORed in (key bits past the
// key's end read 0).
u32 ToeplitzHash(const u8 *key, size_t key_length, const u8 *input, size_t length);

// Source and destination addresses of an IPv4 or IPv6 frame, followed by
// its source and destination ports when `ports` is set and the frame is TCP
// or UDP; empty for a frame that is not IP.
std::vector<u8> RssInput(const Frame &frame, const FrameLayout &layout, bool ports);

} // namespace zkt::sim

#endif
