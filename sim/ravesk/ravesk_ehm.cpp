// The simulated eye-height monitor: sweep, counting and result FIFO.
#include "sim/ravesk/ravesk_ehm.h"

#include <algorithm>
#include <cmath>

#include "sim/core/virtual_clock.h"

namespace zkt::sim {

namespace {

// Sweeps an eye level by level on the virtual clock and queues one error-count word per level for
// software to pop. OnWrite reacts to the control register, Produce measures a level and re-arms
// itself, and Publish copies the queue into the registers after a change. A generation number ties
// pending events to one sweep.
constexpr u32 kMonitorControl = 0xF14, kSweepRange = 0xF1C, kFifoStatus = 0xF20, kFifoData = 0xF24;
constexpr u32 kFifoDepth = 8;
constexpr u32 kEnable = 1u << 30, kPop = 1u << 31;

} // namespace

RaveskEhmModel::RaveskEhmModel(TeskSpace &space, VirtualClock &clock, u32 device, u32 base)
    : space_(space), clock_(clock), device_(device), base_(base)
{
    space_.AddWriteObserver([this](u32 device, u32 offset, u32 after) {
        if (device == device_ && offset == base_ + kMonitorControl)
            OnWrite(offset, after);
    });
}

double RaveskEhmModel::ErrorRatio(u32 level, bool positiveSide) const
{
    const Side &side = positiveSide ? positive : negative;
    // Half the bits fail at the edge itself and about 0.16 of them one sigma below it.
    return 0.5 * std::erfc((side.height - level) / (side.sigma * std::sqrt(2.0)));
}

u32 RaveskEhmModel::Word(u32 level, u32 nse, u32 logNcb, u32 mantissa)
{
    return (level & 0x1FF) << 23 | (nse & 0xFFFF) << 7 | (logNcb & 0x1F) << 2 | (mantissa & 0x3);
}

u32 RaveskEhmModel::Measure(u32 level, bool positiveSide, u32 exponentOffset, u32 maxLog, u32 errLimit) const
{
    const double ratio = ErrorRatio(level, positiveSide);
    const u32 mantissa = level % 4;
    u32 logNcb = 1;
    double nse = 0;
    // Doubles the compared bits until enough errors are seen or the limit is reached, with at
    // least one pass. On the negative side at its default edge, 180, with offset 0 and an error
    // limit of 1000, 16384 bits give 8192 errors and the word 0x5A100004.
    for (;; ++logNcb) {
        const double bits = std::ldexp(1.0 + mantissa / 4.0, static_cast<int>(13 + exponentOffset + logNcb));
        nse = std::round(ratio * bits);
        if (nse >= errLimit || logNcb >= std::max(maxLog, 1u))
            break;
    }
    return Word(level, static_cast<u32>(std::min(nse, 65535.0)), logNcb, mantissa);
}

void RaveskEhmModel::OnWrite(u32 offset, u32 after)
{
    if (after & kPop) {
        space_.Poke(device_, base_ + offset, after & ~kPop);
        if (!fifo_.empty())
            fifo_.pop_front();
        Publish();
    }
    // A pop must keep bit 30 set, or the same write also stops the sweep.
    const bool enable = (after & kEnable) != 0;
    if (enable == enabled_)
        return;
    enabled_ = enable;
    ++generation_;
    if (!enable)
        return;
    fifo_.clear();
    done_ = false;
    produced_ = 0;
    level_ = Reg(kSweepRange) >> 9 & 0x1FF;
    Publish();
    const u64 generation = generation_;
    clock_.ScheduleAfter(word_ns, [this, generation] { Produce(generation); });
}

void RaveskEhmModel::Produce(u64 generation)
{
    if (generation != generation_ || done_)
        return;
    // A full queue leaves level_ where it is and tries again later, so no level is skipped while
    // software catches up.
    if (fifo_.size() < kFifoDepth) {
        const u32 control = Reg(kMonitorControl);
        const bool positiveSide = control & 1;
        const u32 second = Reg(kSweepRange) & 0x1FF;
        fifo_.push_back(Measure(level_, positiveSide, control >> 10 & 0x3, control >> 5 & 0x1F, control >> 12 & 0xFFFF));
        ++produced_;
        if (level_ == second)
            done_ = true;
        else
            level_ = level_ < second ? level_ + 1 : level_ - 1;
        Publish();
    }
    clock_.ScheduleAfter(word_ns, [this, generation] { Produce(generation); });
}

void RaveskEhmModel::Publish()
{
    const u32 count = static_cast<u32>(fifo_.size());
    const u32 full = count >= kFifoDepth;
    // The three-bit count cannot hold 8, so a full queue shows bit 18 and a count of 0.
    space_.Poke(device_, base_ + kFifoStatus, (done_ ? 1u : 0u) | full << 18 | (full ? 0 : count) << 20);
    for (u32 i = 0; i < kFifoDepth; ++i)
        space_.Poke(device_, base_ + kFifoData + 4 * i, i < count ? fifo_[i] : 0);
}

} // namespace zkt::sim
