// The software interrupt of the 40- and 100-gigabit controllers.
#include "sim/blocks/software_interrupt.h"

#include <utility>

#include "sim/core/model_settings.h"

namespace zkt::sim {

// Turns setting text into a Behaviour, then wires the cause and control registers to act on it.
// Settings have to be taken before Install, which copies both flags, so a later change to the
// Behaviour does not reach the registers.
bool SoftwareInterrupt::Configure(const std::string &key, const std::string &value, Behaviour *behaviour,
                                  std::string *error)
{
    // Any key but the first setting lands in silent, so the caller checks Handles first.
    if (value != "yes" && value != "no")
        return RefuseSetting(error, key + " is yes or no");
    (key == kSettings[0] ? behaviour->cause_clears_on_read : behaviour->silent) = value == "yes";
    return true;
}

void SoftwareInterrupt::Install(RegisterFile *registers, u32 cause, u32 dynamic_control, const Behaviour &behaviour,
                                std::function<void()> fire)
{
    RegisterSpec spec;
    spec.offset = cause;
    spec.read_to_clear = behaviour.cause_clears_on_read ? 0xFFFFFFFFu : 0;
    registers->Define(spec, nullptr);
    registers->OnWrite(dynamic_control, [registers, cause, dynamic_control, silent = behaviour.silent,
                                         fire = std::move(fire)](u64, u32, u32 after) {
        if ((after & (kEnable | kSoftwareTrigger)) != (kEnable | kSoftwareTrigger))
            return;
        // Comes before the silent test: a silent part still takes the trigger back.
        registers->Poke(dynamic_control, 0);
        if (silent)
            return;
        // ORed in before fire, so earlier causes stay and the callback already finds both bits
        // set.
        registers->Poke(cause, registers->Peek(cause) | kCauseFired | kCauseSoftware);
        if (fire)
            fire();
    });
}

} // namespace zkt::sim
