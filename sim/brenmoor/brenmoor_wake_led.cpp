// Wake-up, LED and FCoE registers of the simulated 40-gigabit function.
#include "sim/brenmoor/brenmoor_wake_led.h"

#include "sim/blocks/register_file.h"
#include "sim/core/virtual_clock.h"

namespace zkt::sim {

// Hooks the wake-up status and GPIO registers, so that status bits clear when written and LED
// changes are logged, and keeps the register file and PF number that FrameReceived later uses to
// raise the wake-up event.
void BrenmoorWakeLeds::Install(RegisterFile *registers, VirtualClock *clock, u32 pf, u32 port, u32 led_pin)
{
    led_changes_.clear();
    registers_ = registers;
    pf_ = pf;
    const u32 status = kWakeStatus + 4 * pf;
    registers->OnWrite(status, [registers, status](u64, u32 before, u32 after) {
        // Written ones clear: 0x6 with 0x2 written leaves 0x4.
        registers->Poke(status, before & ~after);
    });
    if (led_pin < kGpioPins)
        registers->Poke(kGpio + 4 * led_pin, port | 0x80);
    for (u32 pin = 0; pin < kGpioPins; pin++) {
        registers->OnWrite(kGpio + 4 * pin, [this, clock, pin](u64, u32 before, u32 after) {
            // Going from one nonzero field value to another is logged too, again as on.
            if ((before ^ after) & kLedField)
                led_changes_.push_back({clock ? clock->Peek() : 0, pin, (after & kLedField) != 0});
        });
    }
    registers->Poke(0x245700, 0xFF);
    registers->Poke(0x269BA4, 0x7);
}

void BrenmoorWakeLeds::FrameReceived(const std::vector<u8> &frame)
{
    constexpr u32 kFilterSelection = 0x6B400, kEventValid = 0x4, kMulticastBroadcast = 0x2;
    // Bit 0 of the first address byte marks a group address, which covers broadcast as well.
    if (!registers_ || frame.empty() || !(frame[0] & 1) || !registers_->Peek(kFilterSelection + 4 * pf_))
        return;
    const u32 status = kWakeStatus + 4 * pf_;
    registers_->Poke(status, registers_->Peek(status) | kEventValid | kMulticastBroadcast);
}

} // namespace zkt::sim
