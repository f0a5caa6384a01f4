// The PCIe device event counters of the simulated 40-gigabit function.
#include "sim/brenmoor/brenmoor_pcie_counters.h"

namespace zkt::sim {

namespace {

constexpr u32 kStart = 1u << 31, kStop = 1u << 30, kReset = 1u << 29;
constexpr u32 kNsPerCycle = 4;

} // namespace

void BrenmoorPcieCounters::Install(RegisterFile *registers, VirtualClock *clock)
{
    registers_ = registers;
    clock_ = clock;
    RegisterFile &r = *registers;
    r.OnWrite(kControl, [this](u64, u32, u32 after) {
        Settle();
        if (after & kReset)
            for (u32 n = 0; n < 4; n++)
                registers_->Poke(kCounts + 4 * n, 0);
        if (after & kStop)
            running_ = false;
        if (after & kStart)
            running_ = true;
        registers_->Poke(kControl, after & ~(kStart | kStop | kReset));
    });
    for (u32 n = 0; n < 4; n++)
        r.OnRead(kCounts + 4 * n, [this, n](u64, u32) {
            Settle();
            return registers_->Peek(kCounts + 4 * n);
        });
}

bool BrenmoorPcieCounters::Counts(u32 counter, u32 type) const
{
    const u32 control = registers_->Peek(kControl);
    const u32 types = registers_->Peek(kTypes);
    return running_ && (control >> counter & 1) && ((types >> (8 * counter)) & 0xFF) == type;
}

void BrenmoorPcieCounters::Settle()
{
    const u64 now = clock_ ? clock_->Peek() : 0;
    const u64 cycles = (now - settled_ns_) / kNsPerCycle;
    settled_ns_ += cycles * kNsPerCycle;
    if (cycles)
        Count(kCycles, static_cast<u32>(cycles));
}

void BrenmoorPcieCounters::Count(u32 type, u32 events)
{
    if (!registers_)
        return;
    for (u32 n = 0; n < 4; n++)
        if (Counts(n, type))
            registers_->Poke(kCounts + 4 * n, registers_->Peek(kCounts + 4 * n) + events);
}

} // namespace zkt::sim
