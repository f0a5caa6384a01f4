// The Ravesk port's autonegotiation restarts.
#include "sim/ravesk/ravesk_an_restart.h"

#include <utility>

namespace zkt::sim {

// Turns a register write that restarts autonegotiation into the speeds it asks for and passes them
// to a settle callback. Attach fixes the port's offset and registers an observer holding this
// object's address, so the object must stay in place while the space can report writes; Written
// then decodes them.
void RaveskAnRestart::Attach(TeskSpace *space, u32 port, Settle settle)
{
    space_ = space;
    settle_ = std::move(settle);
    offset_ = port ? kSecondPort : 0;
    space->AddWriteObserver([this](u32 target, u32 reg, u32 after) { Written(target, reg, after); });
}

void RaveskAnRestart::Written(u32 target, u32 reg, u32 value)
{
    if (!(value & kRestart) || held_)
        return;
    const u32 control = space_->Peek(0, kLinkControl1 + offset_);
    bool ten_g = false, one_g = false;
    if (target == 0 && reg == kLinkControl1 + offset_) {
        if (value & 0x20000000u) {
            ten_g = (value & 0x40000) != 0;
            one_g = (value & 0x10000) != 0;
        } else {
            ten_g = (value & 0x700) == 0x400;
            one_g = (value & 0x700) == 0x200;
        }
    } else if (target == 0 && reg == kFlexMask + offset_) {
        // The mask drops the restart bit: 0xB0000000 gives 3, 10G only. Codes outside these cases
        // leave both speeds false, yet the restart still completes and settles.
        switch ((value >> 28) & 0x7) {
        case 0x3:
            ten_g = true;
            break;
        case 0x2:
            one_g = true;
            break;
        case 0x4:
            ten_g = (control & 0x40000) != 0;
            one_g = (control & 0x10000) != 0 || (control & 0x1000) != 0;
            break;
        default:
            break;
        }
    } else if (target == kKx4Target && reg == kKx4Pcs) {
        ten_g = (value & 0x20000) != 0;
        one_g = (value & 0x10000) != 0;
    } else {
        return;
    }
    restarts_++;
    // The registers show a finished restart before settle_ runs, so the callback can read them.
    space_->Poke(target, reg, value & ~kRestart);
    space_->Poke(0, kLinkStatus1 + offset_, space_->Peek(0, kLinkStatus1 + offset_) | kAnComplete);
    if (settle_)
        settle_(ten_g, one_g);
}

} // namespace zkt::sim
