// The 100-gigabit function's interrupt registers: the cause register
// PFINT_ICR0 (0x16CA00) and dynamic control register 0 PFINT_DYN_CTL0
// (0x160000) with the software interrupt (sim/blocks/software_interrupt.h),
// whose vector 0 message goes out as the function is set (MSI: the
// capability's address and data into host memory).
//
// Settings: those of the software interrupt (interrupt-cause-read-clears,
// interrupt-silent).
#ifndef ZKT_SIM_OZUK_OZUK_INTERRUPTS_H
#define ZKT_SIM_OZUK_OZUK_INTERRUPTS_H

#include <string>
#include <vector>

#include "sim/blocks/register_file.h"
#include "sim/blocks/software_interrupt.h"
#include "sim/core/interrupt_delivery.h"

namespace zkt::sim {

struct DeviceHost;

class OzukInterrupts {
public:
    static constexpr const auto &kSettings = SoftwareInterrupt::kSettings;
    static constexpr u32 kCause = 0x16CA00, kDynamicControl0 = 0x160000;

    static bool Handles(const std::string &key) { return SoftwareInterrupt::Handles(key); }
    bool Configure(const std::string &key, const std::string &value, std::string *error);
    void Install(RegisterFile *registers, const DeviceHost &host);
    // What each software interrupt's message did (route, address, data).
    const std::vector<InterruptSignal> &signals() const { return signals_; }

private:
    SoftwareInterrupt::Behaviour behaviour_;
    std::vector<InterruptSignal> signals_;
};

} // namespace zkt::sim

#endif
