// The four PCIe device event counters of the simulated Ondel PCIe core's
// functions (MAC registers, at the family's offsets): control (bits 3:0
// counter enables, 7:4 LBC enables, 28 64-bit mode, 29 reset, 30 stop and
// 31 start all, the last three acting and reading back clear), event types
// (one byte a counter), thresholds and counts (4 bytes a counter). While the
// counters run, an enabled counter of type 0 (cycles) counts 250 MHz clock
// cycles of virtual time and one of another type counts the events of that
// type the device reports (`Count`).
#ifndef ZKT_SIM_BLOCKS_ONDEL_PCIE_COUNTERS_H
#define ZKT_SIM_BLOCKS_ONDEL_PCIE_COUNTERS_H

#include "sim/blocks/register_file.h"
#include "sim/core/virtual_clock.h"

namespace zkt::sim {

class OndelPcieCounters {
public:
    // Where a family keeps the four registers.
    struct Layout {
        u32 control, types, thresholds, counts;
    };
    static constexpr u32 kCycles = 0;

    void Install(RegisterFile *registers, VirtualClock *clock, const Layout &layout);
    // Events of a type the device saw: the running, enabled counters of
    // that type count them.
    void Count(u32 type, u32 events);
    bool running() const { return running_; }

private:
    void Settle(); // brings the cycle counters up to now
    bool Counts(u32 counter, u32 type) const;

    RegisterFile *registers_ = nullptr;
    Layout at_{};
    VirtualClock *clock_ = nullptr;
    bool running_ = false;
    u64 settled_ns_ = 0;
};

} // namespace zkt::sim

#endif
