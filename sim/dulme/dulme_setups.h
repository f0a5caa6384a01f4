// Registers of the 10-gigabit model's device set-ups: the wake-up status
// 0x5810 (a written 1 clears its bit; tests set bits with Poke; the interrupt
// mask and cause registers are the model's extended causes), and LinkSec
// on the receive side: with a validation mode in 0x8F04 bits 3:2 a received
// MACsec frame (EtherType 0x88E5) is marked security processed (status bit
// 17, no IPsec protocol in its packet info).
#ifndef ZKT_SIM_DULME_SETUPS_H
#define ZKT_SIM_DULME_SETUPS_H

#include "sim/blocks/packets.h"
#include "sim/blocks/register_file.h"

namespace zkt::sim {

struct DulmeSetups {
    static constexpr u32 kWakeUpStatus = 0x5810, kInterruptMask = 0x880, kInterruptClear = 0x888, kCause = 0x800,
                         kLinkSecRxControl = 0x8F04, kSecurityProcessed = 1u << 17;

    static void Install(RegisterFile *registers);
    // The status bits LinkSec adds to a received frame.
    static u32 LinkSecMark(const RegisterFile &registers, const Frame &frame);
};

} // namespace zkt::sim

#endif
