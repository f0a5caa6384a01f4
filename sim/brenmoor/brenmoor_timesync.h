// The IEEE 1588 clock of the simulated 40-gigabit port: the system time runs
// with the virtual clock at the rate the increment registers (0x1E4040 low,
// 0x1E4060 bits 0-5) give against the nominal increment, moves by the
// signed amounts written to 0x1E4280 (bit 31 subtracts) and is set by
// writing 0x1E4100 then 0x1E4120; reading 0x1E4100 latches the high half
// for the next read of 0x1E4120. Frames of Ethertype 0x88F7 latch a
// timestamp: one sent into 0x1E41C0/0x1E41E0 (bit 4 of 0x1E4220) while
// 0x1E4200 bit 31 is set, one received into the first free of four slots
// (0x85040/0x850C0 + 32j, bit j of 0x85140) while 0x85020 bit 31 is set.
// Reading a timestamp's register frees its slot.
#ifndef ZKT_SIM_BRENMOOR_TIMESYNC_H
#define ZKT_SIM_BRENMOOR_TIMESYNC_H

#include <vector>

#include "zel_types.h"

namespace zkt::sim {

class RegisterFile;
class VirtualClock;

class BrenmoorTimesync {
public:
    static constexpr u64 kNominalIncrement = (1600ull << 30) / 125;
    static constexpr u16 kTimestampEthertype = 0x88F7;

    void Install(RegisterFile *registers, VirtualClock *clock);
    // The system time in nanoseconds now.
    u64 Now() const;
    // A frame sent or received: latched when it is marked and stamping is on.
    void Stamp(bool transmit, const std::vector<u8> &frame);

private:
    u64 Increment() const;
    void Anchor(); // folds the time run so far in, at the present increment
    RegisterFile *registers_ = nullptr;
    VirtualClock *clock_ = nullptr;
    u64 anchor_time_ = 0, anchor_virtual_ = 0;
    u32 latched_high_ = 0, pending_low_ = 0;
    bool high_latched_ = false;
};

} // namespace zkt::sim

#endif
