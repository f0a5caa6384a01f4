// The RVM firmware's registers and its self-test answer.
#include "sim/gigabit/gbe_rvm.h"

#include "sim/blocks/register_file.h"
#include "sim/core/model_settings.h"
#include "sim/core/virtual_clock.h"

namespace zkt::sim {

namespace {

// Configure turns settings into flags, and Attach hooks registers so that reads are worked out on
// the spot, the tick and reset count from the virtual clock with no periodic event. Attach does
// nothing unless the part is already configured as present, while the fault flags are looked up
// later, when a hook or command runs. CommandAnswered counts self-tests and posts the result word,
// through the clock if there is one and at once if not.
constexpr u64 kSelfTestNs = 100000000ull;   // 100 ms
constexpr u64 kResetPeriodNs = 400000000ull; // 400 ms
constexpr u64 kMillisecondNs = 1000000ull;
constexpr u32 kResetCountShift = 16, kResetCountMask = 0x70000u;

} // namespace

bool GbeRvm::Configure(const std::string &key, const std::string &value, std::string *error, bool *mine)
{
    *mine = key == "rvm" || key == "rvm-fault";
    if (key == "rvm") {
        if (value != "on" && value != "off")
            return RefuseSetting(error, "rvm must be on or off");
        present_ = value == "on";
        return true;
    }
    if (key != "rvm-fault")
        return false;
    // A new fault list replaces the previous one instead of adding to it.
    bist_fails_ = reset_loop_ = clock_stopped_ = hangs_ = false;
    if (value == "none")
        return true;
    size_t start = 0;
    // The <= lets a trailing comma yield one more, empty name: "bist," ends with start at 5, equal
    // to the size, and the empty name is refused.
    while (start <= value.size()) {
        const size_t comma = value.find(',', start);
        const std::string fault = value.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (fault == "bist")
            bist_fails_ = true;
        else if (fault == "reset-loop")
            reset_loop_ = true;
        else if (fault == "clock-stopped")
            clock_stopped_ = true;
        else if (fault == "hang")
            hangs_ = true;
        else
            return RefuseSetting(error, "rvm-fault must be none or a list of bist, reset-loop, clock-stopped, hang");
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return true;
}

void GbeRvm::Attach(RegisterFile &registers, VirtualClock *clock)
{
    if (!present_)
        return;
    bar_ = &registers;
    clock_ = clock;
    registers.OnRead(kCapable, [](u64, u32 stored) { return stored | kCapableBit; });
    registers.OnRead(kTick, [this](u64, u32 stored) {
        return clock_stopped_ || !clock_ ? stored : (u32)(clock_->Peek() / kMillisecondNs);
    });
    registers.OnRead(kStatus, [this](u64, u32 stored) {
        if (!reset_loop_ || !clock_)
            return stored;
        // At 900 ms this is 2, read as 0x20000. The field has three bits, so the eighth reset, at
        // 3.2 s, reads as 0.
        const u32 resets = (u32)(clock_->Peek() / kResetPeriodNs);
        return (stored & ~kResetCountMask) | ((resets << kResetCountShift) & kResetCountMask);
    });
}

void GbeRvm::CommandAnswered(u8 command)
{
    if (!present_ || command != kSelfTest || !bar_)
        return;
    self_tests_++;
    if (hangs_)
        hung_ = true;
    // The result is chosen now and captured by value, so changing the fault during the 100 ms does
    // not alter this answer.
    const u16 result = bist_fails_ ? kFailed : kPassed;
    const auto answer = [this, result] { bar_->Poke(kResult, (bar_->Peek(kResult) & ~0xFFFFu) | result); };
    if (clock_)
        clock_->ScheduleAfter(kSelfTestNs, answer);
    else
        answer();
}

} // namespace zkt::sim
