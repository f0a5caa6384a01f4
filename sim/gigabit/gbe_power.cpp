// The simulated gigabit port's LED, wake-up, EEE and ECC registers.
#include "sim/gigabit/gbe_power.h"

#include <algorithm>

#include "sim/blocks/magic_packet.h"
#include "sim/core/virtual_clock.h"

namespace zkt::sim {

void GbePowerUnit::Attach(RegisterFile *registers, VirtualClock *clock)
{
    registers_ = registers;
    clock_ = clock;
    // A register write can only clear bits here, because the write mask is 0. Bits get set through
    // Poke in WakeUp.
    registers->Define({.offset = kWakeUpStatus, .write_mask = 0, .write_one_to_clear = 0xFFFFFFFFu}, nullptr);
    // Register writes leave bits 29-31 alone. SetEeeState pokes them, and ReadEeeControl may add
    // idle bits on a read.
    registers->Define({.offset = kEeeControl, .write_mask = ~kEeeStateBits}, nullptr);
    registers->OnRead(kEeeControl, [this](u64, u32 value) { return ReadEeeControl(value); });
    registers->OnWrite(kLedControl, [this](u64, u32, u32 after) {
        std::lock_guard<std::mutex> lock(mutex_);
        led_writes_.push_back({clock_ ? clock_->Peek() : 0, after});
        // The 4097th write pushes out the oldest, so the history stays bounded however long the
        // LED blinks.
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
    // With kinds 0x0A and a filter control of 0x02, only 0x02 is set and returned. Older status
    // bits stay, since the new ones are ORed in.
    const u32 bits = kinds & registers_->Peek(kWakeUpControl);
    registers_->Poke(kWakeUpStatus, registers_->Peek(kWakeUpStatus) | bits);
    return bits;
}

u32 GbePowerUnit::FrameReceived(const std::vector<u8> &frame, const u8 *station)
{
    return WakeUp(WakeUpEvents(frame, station));
}

void GbePowerUnit::SetEeeState(u32 state)
{
    if (!registers_)
        return;
    // The old state is cleared first so that states don't merge. State 5 becomes 0xA0000000, and a
    // state above 7 loses its higher bits.
    const u32 control = registers_->Peek(kEeeControl) & ~kEeeStateBits;
    registers_->Poke(kEeeControl, control | ((state & 7u) << 29));
}


bool GbePowerUnit::Configure(const std::string &key, const std::string &value, std::string *error, bool *handled)
{
    *handled = key == "eee-lpi";
    // False with handled false means the key belongs elsewhere, while false with handled true
    // means a bad value, so a caller needs both results.
    if (!*handled)
        return false;
    std::lock_guard<std::mutex> lock(mutex_);
    if (value == "auto")
        lpi_ = Lpi::Auto;
    else if (value == "held")
        lpi_ = Lpi::Held;
    else if (value == "off")
        lpi_ = Lpi::Off;
    else {
        if (error)
            *error = "eee-lpi must be auto, held or off";
        return false;
    }
    return true;
}

void GbePowerUnit::NoteActivity()
{
    std::lock_guard<std::mutex> lock(mutex_);
    last_activity_ns_ = clock_ ? clock_->Peek() : 0;
}

u32 GbePowerUnit::ReadEeeControl(u32 stored)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // All the enable bits must be set, and a missing link probe counts as link up. The probe runs
    // with mutex_ held, so it must not call back into a method that locks it.
    const bool enabled = (stored & kLpiEnables) == kLpiEnables && (!link_probe_ || link_probe_());
    bool idle = false;
    if (enabled && lpi_ == Lpi::Held)
        idle = true;
    else if (enabled && lpi_ == Lpi::Auto)
        idle = !clock_ || clock_->Peek() - last_activity_ns_ >= kIdleEntryNs;
    // The idle bits go only into the answer, not into the register, so they vanish on the next
    // read after NoteActivity in auto mode.
    return idle ? stored | kLpiStateBits : stored;
}

} // namespace zkt::sim
