// Wake-up, LED and FCoE registers of the simulated 40-gigabit function: the
// wake-up status 0x6B600 (plus 4 x PF) whose written bits clear it, the 30
// GPIO control registers 0x88100 + 4i with the LED pin of the port's
// capability list set up as its LED (port in bits 0-1, function 1 in bits
// 7-9) and every change of an LED field (bits 12-16) logged with its
// virtual time, and the FCoE filter registers 0x245700 and 0x269BA4 with
// their reset values; the wake-up event of a multicast or broadcast frame
// received while the wake-up filters are selected.
#ifndef ZKT_SIM_BRENMOOR_WAKE_LED_H
#define ZKT_SIM_BRENMOOR_WAKE_LED_H

#include <vector>

#include "zel_types.h"

namespace zkt::sim {

class RegisterFile;
class VirtualClock;

class BrenmoorWakeLeds {
public:
    static constexpr u32 kWakeStatus = 0x6B600, kGpio = 0x88100, kGpioPins = 30, kLedField = 0x1F000;
    struct LedChange {
        u64 at_ns;
        u32 pin;
        bool on;
    };

    void Install(RegisterFile *registers, VirtualClock *clock, u32 pf, u32 port, u32 led_pin);
    // A frame received while the wake-up filter selection (0x6B400 + 4 x PF)
    // is set: a multicast or broadcast frame leaves the event valid with its
    // multicast/broadcast bit (0x4 | 0x2) in the wake-up status.
    void FrameReceived(const std::vector<u8> &frame);
    const std::vector<LedChange> &led_changes() const { return led_changes_; }

private:
    std::vector<LedChange> led_changes_;
    RegisterFile *registers_ = nullptr;
    u32 pf_ = 0;
};

} // namespace zkt::sim

#endif
