// The simulated WQ72 function's PCIe windows.
#include "sim/tirhaven/tirhaven_pcie.h"

#include <algorithm>

namespace zkt::sim {

void TirhavenPcie::Install(RegisterFile *registers, VirtualClock *clock, SimFunction *function)
{
    // Kept because the read and write handlers below look up the address registers through it at
    // each access.
    registers_ = registers;
    core_.SetClock(clock);
    core_.ReportTo(function);
    counters_.Install(registers, clock, kCounters);
    RegisterFile &r = *registers;
    // The address register is looked up at each data access, so the address has to be written
    // first. Only bits 19:0 count: 0xABC12345 selects 0x12345.
    r.OnRead(kLcbData, [this](u64, u32) { return core_.ReadRegister(registers_->Peek(kLcbAddress) & 0xFFFFF); });
    r.OnWrite(kLcbData,
              [this](u64, u32, u32 after) { core_.WriteRegister(registers_->Peek(kLcbAddress) & 0xFFFFF, after); });
    r.OnRead(kAnalogData, [this](u64, u32) {
        u32 value = 0;
        analog_.Read(0, registers_->Peek(kAnalogAddress), 31, 0, value);
        return value;
    });
    r.OnWrite(kAnalogData, [this](u64, u32, u32 after) {
        const u32 address = registers_->Peek(kAnalogAddress);
        analog_.WriteField(0, address, 31, 0, after);
        // Comparing the low 12 bits alone serves each lane block: a write at 0x2658 loads 0x2630
        // and 0x2634. An empty table leaves both registers as they are.
        if ((address & 0xFFF) == 0x658 && !vomReadings.empty()) {
            const size_t at = std::min<size_t>(vomRounds++, vomReadings.size() - 1);
            analog_.Poke(0, (address & ~0xFFFu) | 0x630, vomReadings[at].first);
            analog_.Poke(0, (address & ~0xFFFu) | 0x634, vomReadings[at].second);
        }
    });
}

} // namespace zkt::sim
