// The wake-up unit of the simulated 100-gigabit function.
#include "sim/ozuk/ozuk_wake_up.h"

#include "sim/blocks/magic_packet.h"
#include "sim/blocks/register_file.h"
#include "sim/core/model_settings.h"

namespace zkt::sim {

bool OzukWakeUp::Configure(const std::string &value, std::string *error)
{
    if (value != "on" && value != "none")
        return RefuseSetting(error, "wake-up-events is on or none");
    events_ = value == "on";
    return true;
}

void OzukWakeUp::Install(RegisterFile *registers)
{
    registers_ = registers;
    // Software can only clear status bits here, not set them; the bits are raised by FrameReceived
    // through Poke.
    registers->Define({.offset = kStatus, .write_mask = 0, .write_one_to_clear = 0xFFFFFFFFu}, nullptr);
}

void OzukWakeUp::FrameReceived(const std::vector<u8> &frame, const u8 *station)
{
    // The null test comes first because a frame may arrive before Install has supplied the
    // registers.
    if (!registers_ || !events_ || !(registers_->Peek(kEnable) & 1) ||
        !(registers_->Peek(kFilterControl) & kMagicFilter) || !IsMagicPacket(frame, station))
        return;
    // ORing into the old status keeps bits that software has not yet cleared.
    registers_->Poke(kStatus, registers_->Peek(kStatus) | kHappened | kMagic);
}

} // namespace zkt::sim
