// The PCIe device event counters of the simulated Ondel PCIe core.
#include "sim/blocks/ondel_pcie_counters.h"

namespace zkt::sim {

namespace {

constexpr u32 kStart = 1u << 31, kStop = 1u << 30, kReset = 1u << 29;
constexpr u32 kNsPerCycle = 4;

} // namespace

void OndelPcieCounters::Install(RegisterFile *registers, VirtualClock *clock, const Layout &layout)
{
    at_ = layout;
    registers_ = registers;
    clock_ = clock;
    RegisterFile &r = *registers;
    r.OnWrite(at_.control, [this](u64, u32, u32 after) {
        // Settles while running_ still has its old value, so time before a start adds nothing and
        // time up to a stop is counted.
        Settle();
        if (after & kReset)
            for (u32 n = 0; n < 4; n++)
                registers_->Poke(at_.counts + 4 * n, 0);
        // Stop is taken before start, so a write with both bits leaves the counters running.
        if (after & kStop)
            running_ = false;
        if (after & kStart)
            running_ = true;
        registers_->Poke(at_.control, after & ~(kStart | kStop | kReset));
    });
    for (u32 n = 0; n < 4; n++)
        r.OnRead(at_.counts + 4 * n, [this, n](u64, u32) {
            // Cycle counts move only when something settles them, so a read has to do it first.
            Settle();
            return registers_->Peek(at_.counts + 4 * n);
        });
}

bool OndelPcieCounters::Counts(u32 counter, u32 type) const
{
    const u32 control = registers_->Peek(at_.control);
    const u32 types = registers_->Peek(at_.types);
    return running_ && (control >> counter & 1) && ((types >> (8 * counter)) & 0xFF) == type;
}

void OndelPcieCounters::Settle()
{
    const u64 now = clock_ ? clock_->Peek() : 0;
    const u64 cycles = (now - settled_ns_) / kNsPerCycle;
    // Advances by whole cycles only: 10 ns gives 2 cycles and leaves 2 ns for the next call. Time
    // passed while stopped is consumed too, so it is not counted later.
    settled_ns_ += cycles * kNsPerCycle;
    if (cycles)
        Count(kCycles, static_cast<u32>(cycles));
}

void OndelPcieCounters::Count(u32 type, u32 events)
{
    if (!registers_)
        return;
    for (u32 n = 0; n < 4; n++)
        if (Counts(n, type))
            registers_->Poke(at_.counts + 4 * n, registers_->Peek(at_.counts + 4 * n) + events);
}

} // namespace zkt::sim
