// The chip supervisor of a simulated SBus master's firmware, interrupt 0x26:
// 0x3400 status (bit 12 enabled), 0x4400 and 0x4500 enable and disable (the
// status follows after `settle` status reads), 0x3500 self-healing state
// (non-zero low bits while enabled), 0x3700 and 0x4700 read and clear the
// interrupt I/O state; configuration words 0x62xx, 0x63xx, 0x72xx, 0x73xx are
// taken with their code.
#ifndef ZKT_SIM_SERDES_SUPERVISOR_FIRMWARE_H
#define ZKT_SIM_SERDES_SUPERVISOR_FIRMWARE_H

#include <cstdint>

namespace zkt::sim {

struct SupervisorState {
    bool enabled = false;
    bool target = false;
    unsigned countdown = 0;
    bool interrupt_io = false;
};

std::uint32_t SupervisorAnswer(SupervisorState &s, unsigned settle, std::uint16_t data);

} // namespace zkt::sim

#endif
