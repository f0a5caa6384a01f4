// Receive classification of the simulated gigabit port: the Ethertype filters
// and receive-side scaling.
//
// Ethertype filter i (0x5CB0 + 4i, eight of them): bits 15:0 the Ethertype,
// 19:16 the queue, 26 queue enable, 30 time-stamp the frame, 31 filter enable.
// A frame whose Ethertype (behind any VLAN tags) matches an enabled filter
// goes to its queue (when queue enable is
// set) and is marked for the receive time stamp (bit 30).
// RSS: with 0x5818 bits 2:0 = 2, an IP frame is hashed (Toeplitz, with the
// 40-byte key in 0x5C80-0x5CA4 read least significant byte first) over its
// addresses, and over its ports as well for TCP: IPv4 TCP with bit 16 set
// (type 1), IPv4 addresses alone with bit 17 (type 2), IPv6 TCP with bit 21
// (type 3), IPv6 addresses with bit 20 (type 5); the low 7 bits of the hash
// index the 128-entry redirection table at 0x5C00 (one byte per entry, queue
// in bits 3:0). An advanced receive descriptor carries the hash in word 1
// and its type in bits 3:0 of word 0.
// VMDq (0x5818 bits 2:0 = 3): a frame to a valid receive-address entry goes
// to the first queue of that entry's pool, queue p for pool p; the pool is
// the entry's bits 25:18, a number on older ports and one bit per pool on
// the ZV16 and later (SetOneHotPools).
// Traffic classes (0x5818 bits 2:0 = 1): a VLAN-tagged frame of priority c
// goes to queue c x n, n the number of receive packet buffers (the non-zero
// 16-bit sizes in 0x2404).
#ifndef ZKT_SIM_GBE_RSS_H
#define ZKT_SIM_GBE_RSS_H

#include <functional>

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
        u32 type = 0; // the hash type, 0 when not hashed
    };

    void Attach(RegisterFile *registers) { registers_ = registers; }
    // Whether the receive addresses select pools one bit per pool.
    void SetOneHotPools(std::function<bool()> probe) { one_hot_pools_ = std::move(probe); }

    // Where a received frame goes; the default queue when nothing classifies it.
    Decision Classify(const Frame &frame, u32 default_queue) const;

    // The Toeplitz hash of some input bytes under a 40-byte key.
    static u32 Hash(const u8 *key, const u8 *input, size_t length);

private:
    RegisterFile *registers_ = nullptr;
    std::function<bool()> one_hot_pools_;
    bool PoolQueue(const Frame &frame, u32 *queue) const;
    bool ClassQueue(const Frame &frame, u32 *queue) const;
};

} // namespace zkt::sim

#endif
