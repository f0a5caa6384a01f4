// The software interrupt of the 40- and 100-gigabit controllers.
#include "sim/blocks/software_interrupt.h"

#include <utility>

namespace zkt::sim {

void SoftwareInterrupt::Install(RegisterFile *registers, u32 cause, u32 dynamic_control, bool cause_clears_on_read,
                                std::function<void()> fire)
{
    RegisterSpec spec;
    spec.offset = cause;
    spec.read_to_clear = cause_clears_on_read ? 0xFFFFFFFFu : 0;
    registers->Define(spec, nullptr);
    registers->OnWrite(dynamic_control, [registers, cause, dynamic_control, fire = std::move(fire)](u64, u32, u32 after) {
        if ((after & (kEnable | kSoftwareTrigger)) != (kEnable | kSoftwareTrigger))
            return;
        registers->Poke(dynamic_control, 0);
        registers->Poke(cause, registers->Peek(cause) | kCauseFired | kCauseSoftware);
        if (fire)
            fire();
    });
}

} // namespace zkt::sim
