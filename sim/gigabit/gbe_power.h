// The power and indication registers of the simulated gigabit port: the LED
// control register (every value written is kept with its virtual time, so a
// blink can be followed), the wake-up filter control and the wake-up status
// (bits a written 1 clears; a wake-up event sets the bits its filters
// enable; received frames make magic-packet, directed, multicast and
// broadcast events), the EEE control register whose bits 29-31 report the link's EEE
// state and cannot be written, the EEE set-up register and the packet
// buffer's ECC control.
#ifndef ZKT_SIM_GBE_POWER_H
#define ZKT_SIM_GBE_POWER_H

#include <deque>
#include <mutex>
#include <vector>

#include "sim/blocks/register_file.h"

namespace zkt::sim {

class VirtualClock;

class GbePowerUnit {
public:
    static constexpr u32 kLedControl = 0x0E00;
    static constexpr u32 kEeeControl = 0x0E30;
    static constexpr u32 kEeeSetup = 0x0E34;
    static constexpr u32 kPacketBufferEcc = 0x100C;
    static constexpr u32 kWakeUpControl = 0x5808;
    static constexpr u32 kWakeUpStatus = 0x5810;
    static constexpr u32 kEeeStateBits = 0xE0000000u; // EEE control bits 29-31
    static constexpr size_t kLedHistory = 4096;

    // Declares the registers and hooks the LED control writes.
    void Attach(RegisterFile *registers, VirtualClock *clock);

    // One write of the LED control register.
    struct LedWrite {
        u64 time_ns;
        u32 value;
    };
    std::vector<LedWrite> LedWrites();
    void ClearLedWrites();

    // A wake-up event of the given kinds (wake-up filter bits): the status
    // takes those the filter control enables. Answers the bits set.
    u32 WakeUp(u32 kinds);
    // The wake-up events a received frame makes, for the station address:
    // magic packet (0x02: six 0xFF bytes and the address 16 times in a
    // row), directed exact match (0x04), multicast (0x08), broadcast (0x10).
    u32 FrameReceived(const std::vector<u8> &frame, const u8 *station);
    // The link's EEE state shown in EEE control bits 29-31 (bits 0-2 here).
    void SetEeeState(u32 state);

private:
    std::mutex mutex_;
    RegisterFile *registers_ = nullptr;
    VirtualClock *clock_ = nullptr;
    std::deque<LedWrite> led_writes_;
};

} // namespace zkt::sim

#endif
