// The time-synchronisation unit of the simulated gigabit and 10-gigabit
// ports: a system timer that counts in virtual time, its increment register,
// sign-and-magnitude adjustments, a stop bit, and the transmit and receive
// time-stamp latches with the receive sequence ID. The registers are the
// gigabit port's (below) unless a layout names others.
//
// Four kinds of timer, by the port's generation:
//   Counter       64-bit counter; every increment period × 16 ns it adds the
//                 increment value (0xB608 bits 31:24 period, 23:0 value; a
//                 period of 0 stops it); 0xB610 written applies the adjustment
//                 in 0xB60C/0xB610 (bit 31 of 0xB610 the sign).
//   Nanoseconds   64-bit nanosecond counter; every 8 ns it adds 8 ns plus or
//                 minus 0xB608's magnitude (bits 30:0, sign bit 31) in units
//                 of 2^-32 ns; adjustments as the counter kind.
//   NanosecondsDirectAdjust  as Nanoseconds, but a write of 0xB60C applies
//                 bits 29:0 at once (bit 31 the sign) and 0xB610 does nothing.
//   CounterDirectAdjust  the counter with the direct adjustment.
// Reading 0xB600 latches the high half for 0xB604; reading 0xB6F8 latches both.
// A latched time stamp stays until its high register (0xB61C, 0xB628) is read.
#ifndef ZKT_SIM_GBE_TIMESYNC_H
#define ZKT_SIM_GBE_TIMESYNC_H

#include <functional>
#include <mutex>

#include "sim/blocks/packets.h"
#include "sim/blocks/register_file.h"

namespace zkt::sim {

class VirtualClock;

class GbeTimesync {
public:
    enum class ClockKind { Counter, Nanoseconds, NanosecondsDirectAdjust, CounterDirectAdjust };
    static constexpr u16 kPtpEthertype = 0x88F7;
    // The unit's registers (0: the port has none).
    struct Layout {
        u32 system_low, system_high, increment, adjust_low, adjust_high;
        u32 tx_control, tx_low, tx_high, rx_control, rx_low, rx_high, rx_sequence, rx_message_type;
        u32 aux_control, residue;
    };
    static constexpr Layout kGigabitLayout = {0xB600, 0xB604, 0xB608, 0xB60C, 0xB610, 0xB614, 0xB618, 0xB61C,
                                              0xB620, 0xB624, 0xB628, 0xB630, 0xB634, 0xB640, 0xB6F8};

    // The kind is asked for at each access (it follows the port's device ID).
    void Attach(RegisterFile *registers, VirtualClock *clock, std::function<ClockKind()> kind,
                const Layout &layout = kGigabitLayout);
    void Reset();

    // A frame leaves the port; stamp: its descriptor asked for a time stamp.
    void Sent(const Frame &frame, bool stamp);
    // A frame arrives; marked: a receive filter asked for its time stamp.
    void Received(const Frame &frame, bool marked);

    // The timer's value now (tests).
    u64 Now();

private:
    void InstallHooks();
    void Update();
    void Adjust(bool negative, u64 magnitude);
    ClockKind Kind() const { return kind_ ? kind_() : ClockKind::Counter; }
    bool Counts() const { return Kind() == ClockKind::Counter || Kind() == ClockKind::CounterDirectAdjust; }
    bool DirectAdjust() const
    {
        return Kind() == ClockKind::NanosecondsDirectAdjust || Kind() == ClockKind::CounterDirectAdjust;
    }

    std::recursive_mutex mutex_;
    RegisterFile *registers_ = nullptr;
    VirtualClock *clock_ = nullptr;
    std::function<ClockKind()> kind_;
    Layout layout_ = kGigabitLayout;
    u64 value_ = 0;       // the timer
    u64 fraction_ = 0;    // below one unit, in 2^-32 ns (nanosecond kinds)
    u64 pending_ns_ = 0;  // virtual time not yet counted
    u64 last_ns_ = 0;     // virtual time of the last update
    u32 increment_ = 0;   // 0xB608 as it was while the time ran
    bool running_ = true; // 0xB640 bit 31 clear
    u32 latched_low_ = 0;
    u32 latched_high_ = 0;
    bool low_latched_ = false; // 0xB6F8 read: 0xB600 answers the latched value
};

} // namespace zkt::sim

#endif
