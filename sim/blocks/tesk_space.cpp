// The TESK register space.
#include "sim/blocks/tesk_space.h"

#include "sim/blocks/model_log.h"

#include "zel_status.h"

namespace zkt::sim {

// Keeps register values in a map keyed by device and offset, beside a second map of reset values.
// Read and WriteField check the field range, then the armed faults, and only then touch a value;
// Peek and Poke go past faults, log, counter and observers.
u32 TeskSpace::Mask(u32 msb, u32 lsb)
{
    // Bits 7..4 give width 4 and 0xF0. Width 32 is split off because shifting a 32-bit one by 32
    // is undefined.
    const u32 width = msb - lsb + 1;
    return width >= 32 ? 0xFFFFFFFFu : ((1u << width) - 1) << lsb;
}

void TeskSpace::Define(u32 device, u32 offset, u32 reset)
{
    reset_[{device, offset}] = reset;
    values_[{device, offset}] = reset;
}

void TeskSpace::Reset()
{
    // Registers that were written but not defined vanish and read 0 again. Armed faults and
    // observers stay.
    values_ = reset_;
    writes_.clear();
    reads_ = 0;
}

u32 TeskSpace::Peek(u32 device, u32 offset) const
{
    const auto found = values_.find({device, offset});
    return found == values_.end() ? 0 : found->second;
}

void TeskSpace::Poke(u32 device, u32 offset, u32 value)
{
    values_[{device, offset}] = value;
}

void TeskSpace::FailReads(u32 device, u32 offset, u32 status)
{
    readFaults_[{device, offset}] = status;
}

u32 TeskSpace::ReadFault(u32 device, u32 offset) const
{
    const auto fault = readFaults_.find({device, offset});
    return fault == readFaults_.end() ? 0 : fault->second;
}

void TeskSpace::FailWrites(u32 device, u32 offset, u32 status)
{
    writeFaults_[{device, offset}] = status;
}

u32 TeskSpace::Read(u32 device, u32 offset, u32 msb, u32 lsb, u32 &value)
{
    // Counted before the checks, so refused and failed reads count too.
    reads_++;
    if (msb > 31 || lsb > msb)
        return ZEL_INVALID_PARAMETER;
    if (const auto fault = readFaults_.find({device, offset}); fault != readFaults_.end() && fault->second)
        return fault->second;
    value = (Peek(device, offset) & Mask(msb, lsb)) >> lsb;
    return 0;
}

u32 TeskSpace::WriteField(u32 device, u32 offset, u32 msb, u32 lsb, u32 value)
{
    if (msb > 31 || lsb > msb)
        return ZEL_INVALID_PARAMETER;
    if (const auto fault = writeFaults_.find({device, offset}); fault != writeFaults_.end() && fault->second)
        return fault->second;
    // Writing 0x1C to bits 7..4 of 0xAB gives 0xCB: the excess high bit is masked off.
    const u32 mask = Mask(msb, lsb);
    const u32 after = (Peek(device, offset) & ~mask) | ((value << lsb) & mask);
    Poke(device, offset, after);
    AppendToLog(writes_, {device, offset, msb, lsb, value, after});
    // The register and log are already up to date when observers run.
    for (const auto &observer : observers_)
        observer(device, offset, after);
    return 0;
}

} // namespace zkt::sim
