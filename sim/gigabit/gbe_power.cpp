// The simulated gigabit port's LED, wake-up, EEE and ECC registers.
#include "sim/gigabit/gbe_power.h"

#include <algorithm>

#include "sim/core/virtual_clock.h"

namespace zkt::sim {

void GbePowerUnit::Attach(RegisterFile *registers, VirtualClock *clock)
{
    registers_ = registers;
    clock_ = clock;
    registers->Define({.offset = kWakeUpStatus, .write_mask = 0, .write_one_to_clear = 0xFFFFFFFFu}, nullptr);
    registers->Define({.offset = kEeeControl, .write_mask = ~kEeeStateBits}, nullptr);
    registers->OnWrite(kLedControl, [this](u64, u32, u32 after) {
        std::lock_guard<std::mutex> lock(mutex_);
        led_writes_.push_back({clock_ ? clock_->Peek() : 0, after});
        if (led_writes_.size() > kLedHistory)
            led_writes_.pop_front();
    });
}

std::vector<GbePowerUnit::LedWrite> GbePowerUnit::LedWrites()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return std::vector<LedWrite>(led_writes_.begin(), led_writes_.end());
}

void GbePowerUnit::ClearLedWrites()
{
    std::lock_guard<std::mutex> lock(mutex_);
    led_writes_.clear();
}

u32 GbePowerUnit::WakeUp(u32 kinds)
{
    if (!registers_)
        return 0;
    const u32 bits = kinds & registers_->Peek(kWakeUpControl);
    registers_->Poke(kWakeUpStatus, registers_->Peek(kWakeUpStatus) | bits);
    return bits;
}

u32 GbePowerUnit::FrameReceived(const std::vector<u8> &frame, const u8 *station)
{
    if (frame.size() < 14)
        return 0;
    u32 kinds = 0;
    const bool broadcast = std::all_of(frame.begin(), frame.begin() + 6, [](u8 b) { return b == 0xFF; });
    if (broadcast)
        kinds |= 0x10;
    if (frame[0] & 1)
        kinds |= 0x08;
    if (std::equal(station, station + 6, frame.begin()))
        kinds |= 0x04;
    for (size_t at = 12; at + 6 + 16 * 6 <= frame.size(); at++) {
        if (!std::all_of(frame.begin() + at, frame.begin() + at + 6, [](u8 b) { return b == 0xFF; }))
            continue;
        bool magic = true;
        for (size_t copy = 0; copy < 16 && magic; copy++)
            magic = std::equal(station, station + 6, frame.begin() + at + 6 + 6 * copy);
        if (magic) {
            kinds |= 0x02;
            break;
        }
    }
    return WakeUp(kinds);
}

void GbePowerUnit::SetEeeState(u32 state)
{
    if (!registers_)
        return;
    const u32 control = registers_->Peek(kEeeControl) & ~kEeeStateBits;
    registers_->Poke(kEeeControl, control | ((state & 7u) << 29));
}

} // namespace zkt::sim
