// Registers of the 10-gigabit model's device set-ups: the wake-up status
// 0x5810 (a written 1 clears its bit; tests set bits with Poke; the interrupt
// mask and cause registers are the model's extended causes); LinkSec's data
// path is sim/dulme/dulme_linksec.h.
#ifndef ZKT_SIM_DULME_SETUPS_H
#define ZKT_SIM_DULME_SETUPS_H

#include "sim/blocks/packets.h"
#include "sim/blocks/register_file.h"

namespace zkt::sim {

struct DulmeSetups {
    static constexpr u32 kWakeUpStatus = 0x5810, kInterruptMask = 0x880, kInterruptClear = 0x888, kCause = 0x800;

    static void Install(RegisterFile *registers);
};

} // namespace zkt::sim

#endif
