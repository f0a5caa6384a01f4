// The PCIe side of a simulated WQ72 function as the second PCIe-LTSSM
// family's adapter reaches it: the LCB window (address 0x11788, whose bits
// 19:0 select the register, data 0x11734) into the Ondel PCIe core, the
// analog window (address 0x3F000, data 0x3F004) into the analog PCIe
// registers of the four lanes (lane blocks at 0, 0x2000, 0x5000 and
// 0x7000) with the VOM readings of each round from a settable table, and
// the four device event counters at 0x11800-0x1182C. A knob fails the LCB
// address register a set number of times.
#ifndef ZKT_SIM_TIRHAVEN_TIRHAVEN_PCIE_H
#define ZKT_SIM_TIRHAVEN_TIRHAVEN_PCIE_H

#include "sim/blocks/ondel_pcie_core.h"
#include "sim/blocks/ondel_pcie_counters.h"
#include "sim/blocks/register_file.h"
#include "sim/blocks/tesk_space.h"
#include "sim/core/virtual_clock.h"

#include <utility>
#include <vector>

namespace zkt::sim {

class SimFunction;

class TirhavenPcie {
public:
    static constexpr u32 kLcbAddress = 0x11788, kLcbData = 0x11734;
    static constexpr u32 kAnalogAddress = 0x3F000, kAnalogData = 0x3F004;
    static constexpr u32 kLanes = 4;
    static constexpr u32 kLaneBlocks[kLanes] = {0, 0x2000, 0x5000, 0x7000};
    static constexpr OndelPcieCounters::Layout kCounters = {0x11800, 0x11804, 0x11810, 0x11820};

    void Install(RegisterFile *registers, VirtualClock *clock, SimFunction *function);

    OndelPcieCore &core() { return core_; }
    OndelPcieCounters &counters() { return counters_; }
    // The analog registers (device 0, by their window address).
    TeskSpace &analog() { return analog_; }
    // The margin readings of the VOM rounds, (0x630, 0x634) of the lane, in
    // turn (the last pair repeats); each round's last set-up write (0x658)
    // loads the next pair.
    std::vector<std::pair<u32, u32>> vomReadings = {{0, 0}};
    u32 vomRounds = 0;


private:
    RegisterFile *registers_ = nullptr;
    OndelPcieCore core_;
    OndelPcieCounters counters_;
    TeskSpace analog_;
};

} // namespace zkt::sim

#endif
