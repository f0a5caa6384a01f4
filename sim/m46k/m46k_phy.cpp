// The M46K test-mode registers and their write log.
#include "sim/m46k/m46k_phy.h"

#include <fstream>

#include "sim/blocks/model_log.h"
#include "sim/core/virtual_clock.h"

namespace zkt::sim {

// Keeps the PHY's registers in a map by device and register number, with a table of injected
// faults in front of each access. Read and Write look up their fault first and return its status,
// leaving value or storage as it was; a write that gets through is stored, logged with the clock's
// time and appended to the log file if one is named.
M46kPhyModel::M46kPhyModel()
{
    registers_[{0, 0}] = 0x1140;  // autonegotiation on, full duplex
    registers_[{0, 9}] = 0x0300;  // both 1000BASE-T abilities advertised
    registers_[{1, 132}] = 0;
}

u16 M46kPhyModel::Peek(u32 device, u32 reg) const
{
    const auto found = registers_.find({device, reg});
    return found == registers_.end() ? 0 : found->second;
}

u32 M46kPhyModel::Read(u32 device, u32 reg, u16 &value)
{
    // A status of 0 counts as no fault, so FailReads with 0 lifts an earlier one.
    if (const auto fault = readFaults_.find({device, reg}); fault != readFaults_.end() && fault->second)
        return fault->second;
    value = Peek(device, reg);
    return 0;
}

u32 M46kPhyModel::Write(u32 device, u32 reg, u16 value)
{
    if (const auto fault = writeFaults_.find({device, reg}); fault != writeFaults_.end() && fault->second)
        return fault->second;
    registers_[{device, reg}] = value;
    AppendToLog(writes_, {device, reg, value, clock_ ? clock_->Peek() : 0});
    if (!log_.empty())
        std::ofstream(log_, std::ios::app) << device << ' ' << reg << ' ' << std::hex << value << std::dec << ' '
                                           << writes_.back().at_ns << '\n';
    return 0;
}

} // namespace zkt::sim
