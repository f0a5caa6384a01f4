// The flow director of the 10-gigabit models from ZV59 on. A write of the
// control register 0xEE00 starts the table: it empties it, clears init done
// (bit 3) and sets it again after the init time (or never). A command
// (0xEE2C bits 1:0: 1 add, 2 remove, 3 query) runs for the command time (or
// for ever) and then clears its bits; an add stores the filter under the
// hash register's value (0xEE28: signature or software index << 16 | bucket)
// with the filter registers and the command word, all as they stood when
// the command was written, a remove drops it, a
// query answers bit 2 (filter valid) when it is there; the clear-hash-table
// bit 0x100 empties the table. The statistics 0xEE4C-0xEE5C clear on a read.
// Received IPv4 frames are hashed with the module's own hash routines and
// keys (zel/adapters/module3/shared/dulme_fdir_hash.h) under the mask registers:
// in perfect mode (control bit 4) a filter of the frame's bucket whose
// masked fields equal the frame's, in signature mode the filter under the
// frame's signature hash, steers the frame to its queue (the drop queue for
// a drop filter) and marks it (status bit 2).
// From the WQ72 on the table's cloud filter mode (control bits 23:21 = 2)
// matches tunnelled frames only (VXLAN to the port in 0x507C, NVGRE; see
// sim/blocks/tunnel_frames.h), on their inner destination MAC, tunnel type (0
// VXLAN, 1 NVGRE; the filter holds it as bit 31 of 0xEE10), tenant id (VNI or
// GRE key) and the outer VLAN and flex bytes, under the cloud masks of
// 0xEE74 (0x03F0 inner MAC bytes, 0x0800 tunnel type, 0xF000 the whole
// tenant id, 0x1000 alone: the tenant word under 0x00FFFFFF, the 24-bit
// form) and the field mask; the filter's inner MAC, tunnel flag and tenant
// id are the 0xEE0C-0xEE14 words of its add. Plain frames match no cloud
// filter.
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
        u32 cloud[3] = {}; // inner MAC low, tunnel flag | inner MAC high, tenant id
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
    // The cloud filter mode is there (the WQ72 family).
    void SetTunnels(bool tunnels) { tunnels_ = tunnels; }

    Steer Match(const Frame &frame) const;
    std::map<u32, Filter> filters() const;
    // Every command value written, in order; and every control and command
    // write as (register, value), in order.
    std::vector<u32> commands() const;
    std::vector<std::pair<u32, u32>> writes() const;

private:
    void Control(u32 value);
    void Command(u32 value);
    void Complete(u32 value, u32 hash, const Filter &filter);
    Steer MatchCloud(const Frame &frame, u32 control) const;

    RegisterFile *registers_ = nullptr;
    VirtualClock *clock_ = nullptr;
    mutable std::recursive_mutex mutex_;
    std::map<u32, Filter> filters_;
    std::vector<std::pair<u32, u32>> writes_;
    u64 init_ns_ = 100000;   // 100 us
    u64 command_ns_ = 2000; // 2 us
    u32 generation_ = 0;
    bool tunnels_ = false;
};

} // namespace zkt::sim

#endif
