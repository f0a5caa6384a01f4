// Receive classification of the simulated gigabit port: the Ethertype filters
// and receive-side scaling.
//
// Ethertype filter i (0x5CB0 + 4i, eight of them): bits 15:0 the Ethertype,
// 19:16 the queue, 26 queue enable, 30 time-stamp the frame, 31 filter enable.
// A frame whose Ethertype (behind any VLAN tags) matches an enabled filter
// goes to its queue (when queue enable is
// set) and is marked for the receive time stamp (bit 30).
// RSS: with 0x5818 bits 2:0 = 2, an IPv4 frame is hashed (Toeplitz, with the
// 40-byte key in 0x5C80-0x5CA4 read least significant byte first) over its
// addresses, and over its ports as well for TCP when bit 16 is set (bit 17
// for the addresses alone); the low 7 bits of the hash index the 128-entry
// redirection table at 0x5C00 (one byte per entry, queue in bits 3:0).
#ifndef ZKT_SIM_GBE_RSS_H
#define ZKT_SIM_GBE_RSS_H

#include "sim/blocks/packets.h"
#include "sim/blocks/register_file.h"

namespace zkt::sim {

class GbeRss {
public:
    static constexpr u32 kEthertypeFilters = 8;

    struct Decision {
        u32 queue = 0;
        bool stamp = false; // an Ethertype filter asked for the receive time stamp
        int filter = -1;    // the Ethertype filter that matched
        bool hashed = false;
        u32 hash = 0;
    };

    void Attach(RegisterFile *registers) { registers_ = registers; }

    // Where a received frame goes; the default queue when nothing classifies it.
    Decision Classify(const Frame &frame, u32 default_queue) const;

    // The Toeplitz hash of some input bytes under a 40-byte key.
    static u32 Hash(const u8 *key, const u8 *input, size_t length);

private:
    RegisterFile *registers_ = nullptr;
};

} // namespace zkt::sim

#endif
