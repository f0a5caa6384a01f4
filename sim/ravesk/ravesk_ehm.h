// The eye-height monitor of one simulated Ravesk SerDes lane, on the virtual
// clock. Its registers sit in a TESK space block at a device and base
// (0x4000 for the first port of a sideband page, 0x8000 for the second):
// sweep range (+0xF1C: first level 17:9, second level 8:0), monitor control
// (+0xF14: direction 0, max 9:5, exponent offset 11:10, err 27:12, enable
// 30, bit 31 pops the FIFO's first word), FIFO status (+0xF20: done 0,
// full 18, fill count 22:20) and eight FIFO data words (+0xF24..+0xF40).
// Enabling the monitor starts a sweep from the first to the second level,
// one level every `word_ns`, while the FIFO has room. Each word carries the
// level, the compared bits (log_ncb and mantissa: 2^k (1 + m/4) bits with
// k = 13 + offset + log_ncb) and the errors seen, counted from a Gaussian
// eye: the error ratio at a level is the tail of a normal distribution
// centred on the side's eye height. Counting stops at err errors or at
// log_ncb = max.
#ifndef ZKT_SIM_RAVESK_RAVESK_EHM_H
#define ZKT_SIM_RAVESK_RAVESK_EHM_H

#include <deque>

#include "sim/blocks/tesk_space.h"

namespace zkt::sim {

class VirtualClock;

class RaveskEhmModel {
public:
    struct Side {
        double height;  // level of the eye's edge, in monitor levels
        double sigma;   // noise, in monitor levels
    };

    RaveskEhmModel(TeskSpace &space, VirtualClock &clock, u32 device, u32 base = 0x4000);
    // The bases of the first and second port of a side-band page.
    static constexpr u32 kPortBases[] = {0x4000, 0x8000};

    Side negative{180.0, 20.0}, positive{170.0, 18.0};
    u64 word_ns = 125'000'000;  // eight words a second

    // The error ratio the eye gives at a level on one side.
    double ErrorRatio(u32 level, bool positiveSide) const;
    // The word the monitor delivers for a level.
    u32 Measure(u32 level, bool positiveSide, u32 exponentOffset, u32 maxLog, u32 errLimit) const;
    static u32 Word(u32 level, u32 nse, u32 logNcb, u32 mantissa);
    // Words produced since the monitor was last enabled.
    u32 produced() const { return produced_; }

private:
    void OnWrite(u32 offset, u32 after);
    void Produce(u64 generation);
    void Publish();
    u32 Reg(u32 offset) const { return space_.Peek(device_, base_ + offset); }

    TeskSpace &space_;
    VirtualClock &clock_;
    u32 device_, base_;
    bool enabled_ = false, done_ = false;
    u32 level_ = 0, produced_ = 0;
    u64 generation_ = 0;
    std::deque<u32> fifo_;
};

} // namespace zkt::sim

#endif
