// The software interrupt of the 40- and 100-gigabit controllers: a cause
// register and dynamic control register 0. A write of the control register
// with its interrupt enable (bit 0) and software trigger (bit 2) fires
// vector 0: the hardware takes the control bits back (the register reads
// 0), the cause register gains bits 0 (an interrupt fired) and 31 (its
// cause: the software trigger), and the vector's message goes out. A faulty
// part may keep its cause register across a read, or take the trigger back
// and fire nothing (a silent interrupt).
//
// Settings of the models that carry it: interrupt-cause-read-clears (yes |
// no: whether a read of the cause register clears it; default yes) and
// interrupt-silent (yes | no: a trigger sets no cause bit and sends no
// message; default no).
#ifndef ZKT_SIM_BLOCKS_SOFTWARE_INTERRUPT_H
#define ZKT_SIM_BLOCKS_SOFTWARE_INTERRUPT_H

#include <functional>
#include <string>

#include "sim/blocks/register_file.h"

namespace zkt::sim {

struct SoftwareInterrupt {
    static constexpr u32 kEnable = 0x1, kSoftwareTrigger = 0x4, kCauseFired = 0x1, kCauseSoftware = 0x80000000u;
    static constexpr const char *kSettings[] = {"interrupt-cause-read-clears", "interrupt-silent"};

    struct Behaviour {
        bool cause_clears_on_read = true;
        bool silent = false;
    };

    static bool Handles(const std::string &key) { return key == kSettings[0] || key == kSettings[1]; }
    // Takes one of the settings above into `behaviour`.
    static bool Configure(const std::string &key, const std::string &value, Behaviour *behaviour, std::string *error);
    // `fire` sends vector 0's message (MSI or MSI-X, as the function is set).
    static void Install(RegisterFile *registers, u32 cause, u32 dynamic_control, const Behaviour &behaviour,
                        std::function<void()> fire);
};

} // namespace zkt::sim

#endif
