// The software interrupt of the 40- and 100-gigabit controllers: a cause
// register and dynamic control register 0. A write of the control register
// with its interrupt enable (bit 0) and software trigger (bit 2) fires
// vector 0: the hardware takes the control bits back (the register reads
// 0), the cause register gains bits 0 (an interrupt fired) and 31 (its
// cause: the software trigger), and the vector's message goes out. The cause
// register clears on its read, unless the model keeps it (a faulty part).
#ifndef ZKT_SIM_BLOCKS_SOFTWARE_INTERRUPT_H
#define ZKT_SIM_BLOCKS_SOFTWARE_INTERRUPT_H

#include <functional>

#include "sim/blocks/register_file.h"

namespace zkt::sim {

struct SoftwareInterrupt {
    static constexpr u32 kEnable = 0x1, kSoftwareTrigger = 0x4, kCauseFired = 0x1, kCauseSoftware = 0x80000000u;

    // `fire` sends vector 0's message (MSI or MSI-X, as the function is set).
    static void Install(RegisterFile *registers, u32 cause, u32 dynamic_control, bool cause_clears_on_read,
                        std::function<void()> fire);
};

} // namespace zkt::sim

#endif
