// The four PCIe device event counters of the simulated 40-gigabit function
// (MAC registers): control 0x9C48C (bits 3:0 counter enables, 7:4 LBC
// enables, 28 64-bit mode, 29 reset, 30 stop and 31 start all, the last
// three acting and reading back clear), event types 0x9C490 (one byte a
// counter), thresholds 0x9C494 + 4n and counts 0x9C4A4 + 4n. While the
// counters run, an enabled counter of type 0 (cycles) counts 250 MHz clock
// cycles of virtual time and one of another type counts the events of that
// type the device reports (`Count`).
#ifndef ZKT_SIM_BRENMOOR_PCIE_COUNTERS_H
#define ZKT_SIM_BRENMOOR_PCIE_COUNTERS_H

#include "sim/blocks/register_file.h"
#include "sim/core/virtual_clock.h"

namespace zkt::sim {

class BrenmoorPcieCounters {
public:
    static constexpr u32 kControl = 0x9C48C, kTypes = 0x9C490, kThresholds = 0x9C494, kCounts = 0x9C4A4;
    static constexpr u32 kCycles = 0;

    void Install(RegisterFile *registers, VirtualClock *clock);
    // Events of a type the device saw: the running, enabled counters of
    // that type count them.
    void Count(u32 type, u32 events);
    bool running() const { return running_; }

private:
    void Settle(); // brings the cycle counters up to now
    bool Counts(u32 counter, u32 type) const;

    RegisterFile *registers_ = nullptr;
    VirtualClock *clock_ = nullptr;
    bool running_ = false;
    u64 settled_ns_ = 0;
};

} // namespace zkt::sim

#endif
