// The IEEE 1588 clock and timestamp latches of the simulated 40-gigabit port.
#include "sim/brenmoor/brenmoor_timesync.h"

#include "sim/blocks/register_file.h"
#include "sim/core/virtual_clock.h"

namespace zkt::sim {

namespace {

// Keeps the port's time as an anchor pair, a time and the virtual-clock reading it belongs to, and
// works out the present time from that pair on demand. Install hooks the registers so that writes
// re-anchor, set or move the time and reads latch or free values; Stamp copies the same time into
// the transmit or receive latches. Install must run before Now, which takes its rate from the
// registers.
constexpr u32 kTimeLow = 0x1E4100, kTimeHigh = 0x1E4120, kIncLow = 0x1E4040, kIncHigh = 0x1E4060,
              kAdjust = 0x1E4280, kTxControl = 0x1E4200, kTxStatus = 0x1E4220, kTxLow = 0x1E41C0,
              kTxHigh = 0x1E41E0, kRxControl = 0x85020, kRxStatus = 0x85140;
constexpr u32 kEnable = 0x80000000u, kTxLatched = 0x10;
constexpr u32 RxLow(u32 j) { return 0x85040 + 32 * j; }
constexpr u32 RxHigh(u32 j) { return 0x850C0 + 32 * j; }

} // namespace

void BrenmoorTimesync::Install(RegisterFile *registers, VirtualClock *clock)
{
    registers_ = registers;
    clock_ = clock;
    anchor_time_ = 0;
    anchor_virtual_ = clock ? clock->Peek() : 0;
    registers->Poke(kIncLow, (u32)kNominalIncrement);
    registers->Poke(kIncHigh, (u32)(kNominalIncrement >> 32));
    // The rate changes from the moment of the write: the time so far is
    // kept at the old rate (the registers still hold it in the hook's
    // "before"; the new value is folded in after).
    for (u32 reg : {kIncLow, kIncHigh}) {
        registers->OnWrite(reg, [this, reg](u64, u32 before, u32 after) {
            registers_->Poke(reg, before);
            Anchor();
            registers_->Poke(reg, after);
        });
    }
    // At time 0x1FFFFFFFF this returns 0xFFFFFFFF and keeps 1 for the high read, so a carry
    // between the two reads cannot pair that low half with 2.
    registers->OnRead(kTimeLow, [this](u64, u32) {
        const u64 now = Now();
        latched_high_ = (u32)(now >> 32);
        high_latched_ = true;
        return (u32)now;
    });
    registers->OnRead(kTimeHigh, [this](u64, u32) {
        const u32 high = high_latched_ ? latched_high_ : (u32)(Now() >> 32);
        high_latched_ = false;
        return high;
    });
    registers->OnWrite(kTimeLow, [this](u64, u32, u32 after) { pending_low_ = after; });
    registers->OnWrite(kTimeHigh, [this](u64, u32, u32 after) {
        // The high write commits the time; a low write alone only waits in pending_low_. A high
        // write alone reuses the last low half written, 0 at first.
        anchor_time_ = (u64)after << 32 | pending_low_;
        anchor_virtual_ = clock_ ? clock_->Peek() : 0;
    });
    registers->OnWrite(kAdjust, [this](u64, u32, u32 after) {
        Anchor();
        const u64 magnitude = after & 0x7FFFFFFFu;
        // Bit 31 is a sign, not part of a two's complement number: 0x80000064 takes 100 off, 0x64
        // adds 100.
        anchor_time_ = (after & 0x80000000u) ? anchor_time_ - magnitude : anchor_time_ + magnitude;
    });
    auto free_tx = [this](u64, u32 value) {
        registers_->Poke(kTxStatus, registers_->Peek(kTxStatus) & ~kTxLatched);
        return value;
    };
    registers->OnRead(kTxLow, free_tx);
    registers->OnRead(kTxHigh, free_tx);
    for (u32 j = 0; j < 4; j++) {
        auto free_rx = [this, j](u64, u32 value) {
            registers_->Poke(kRxStatus, registers_->Peek(kRxStatus) & ~(1u << j));
            return value;
        };
        registers->OnRead(RxLow(j), free_rx);
        registers->OnRead(RxHigh(j), free_rx);
    }
}

u64 BrenmoorTimesync::Increment() const
{
    return (u64)(registers_->Peek(kIncHigh) & 0x3F) << 32 | registers_->Peek(kIncLow);
}

u64 BrenmoorTimesync::Now() const
{
    const u64 elapsed = (clock_ ? clock_->Peek() : 0) - anchor_virtual_;
    // The product needs 128 bits: at the nominal increment of 13743895347 it would overflow 64
    // bits after about 1.34 seconds of elapsed nanoseconds.
    return anchor_time_ + (u64)((unsigned __int128)elapsed * Increment() / kNominalIncrement);
}

void BrenmoorTimesync::Anchor()
{
    anchor_time_ = Now();
    anchor_virtual_ = clock_ ? clock_->Peek() : 0;
}

void BrenmoorTimesync::Stamp(bool transmit, const std::vector<u8> &frame)
{
    // The Ethertype is read at bytes 12-13 only, hence the minimum of 14, and a VLAN-tagged frame
    // is not stamped.
    if (!registers_ || frame.size() < 14 || (frame[12] << 8 | frame[13]) != kTimestampEthertype)
        return;
    const u64 now = Now();
    if (transmit) {
        if (!(registers_->Peek(kTxControl) & kEnable) || (registers_->Peek(kTxStatus) & kTxLatched))
            return;
        registers_->Poke(kTxLow, (u32)now);
        registers_->Poke(kTxHigh, (u32)(now >> 32));
        registers_->Poke(kTxStatus, registers_->Peek(kTxStatus) | kTxLatched);
        return;
    }
    if (!(registers_->Peek(kRxControl) & kEnable))
        return;
    const u32 status = registers_->Peek(kRxStatus);
    for (u32 j = 0; j < 4; j++) {
        // The lowest free slot wins: status 0x5 fills slot 1 and becomes 0x7. With all four taken
        // the frame gets no timestamp.
        if (!(status & (1u << j))) {
            registers_->Poke(RxLow(j), (u32)now);
            registers_->Poke(RxHigh(j), (u32)(now >> 32));
            registers_->Poke(kRxStatus, status | 1u << j);
            return;
        }
    }
}

} // namespace zkt::sim
