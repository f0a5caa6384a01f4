// The flow director of the 10-gigabit models from ZV59 on. A write of the
// control register 0xEE00 starts the table: it empties it, clears init done
// (bit 3) and sets it again after the init time (or never). A command
// (0xEE2C bits 1:0: 1 add, 2 remove, 3 query) runs for the command time (or
// for ever) and then clears its bits; an add stores the filter under the
// hash register's value (0xEE28: signature or software index << 16 | bucket)
// with the filter registers and the command word, a remove drops it, a
// query answers bit 2 (filter valid) when it is there; the clear-hash-table
// bit 0x100 empties the table. The statistics 0xEE4C-0xEE5C clear on a read.
// Received IPv4 frames are hashed with the module's own hash routines and
// keys (zel/adapters/module3/shared/dulme_fdir_hash.h) under the mask registers:
// in perfect mode (control bit 4) a filter of the frame's bucket whose
// masked fields equal the frame's, in signature mode the filter under the
// frame's signature hash, steers the frame to its queue (the drop queue for
// a drop filter) and marks it (status bit 2).
#ifndef ZKT_SIM_DULME_FDIR_H
#define ZKT_SIM_DULME_FDIR_H

#include <map>
#include <utility>
#include <mutex>
#include <vector>

#include "sim/blocks/packets.h"
#include "sim/blocks/register_file.h"

namespace zkt::sim {

class VirtualClock;

class DulmeFdir {
public:
    struct Filter {
        u32 command = 0;
        u32 src = 0, dst = 0, ports = 0, vlan = 0;
    };
    // What the flow director does with a received frame.
    struct Steer {
        bool matched = false;
        u32 queue = 0;
    };

    void Install(RegisterFile *registers, VirtualClock *clock);
    // Knobs: the table start's and a command's time (~0: never done).
    void SetInitTimeNs(u64 nanoseconds) { init_ns_ = nanoseconds; }
    void SetCommandTimeNs(u64 nanoseconds) { command_ns_ = nanoseconds; }

    Steer Match(const Frame &frame) const;
    std::map<u32, Filter> filters() const;
    // Every command value written, in order; and every control and command
    // write as (register, value), in order.
    std::vector<u32> commands() const;
    std::vector<std::pair<u32, u32>> writes() const;

private:
    void Control(u32 value);
    void Command(u32 value);
    void Complete(u32 value);

    RegisterFile *registers_ = nullptr;
    VirtualClock *clock_ = nullptr;
    mutable std::recursive_mutex mutex_;
    std::map<u32, Filter> filters_;
    std::vector<std::pair<u32, u32>> writes_;
    u64 init_ns_ = 100000;   // 100 us
    u64 command_ns_ = 2000; // 2 us
    u32 generation_ = 0;
};

} // namespace zkt::sim

#endif
