// The simulated chip supervisor behind the SBus master's interrupt 0x26.
#include "sim/serdes/supervisor_firmware.h"

namespace zkt::sim {

std::uint32_t SupervisorAnswer(SupervisorState &s, unsigned settle, std::uint16_t data)
{
    switch (data) {
    case 0x3400:
        if (s.countdown > 0)
            s.countdown--;
        else
            s.enabled = s.target;
        return s.enabled ? 0x1000u : 0u;
    case 0x4400:
    case 0x4500:
        s.target = data == 0x4400;
        s.countdown = settle;
        if (settle == 0)
            s.enabled = s.target;
        return 0x26;
    case 0x3500: return s.enabled ? 0x0155u : 0u;
    case 0x3700: return s.interrupt_io ? 1u : 0u;
    case 0x4700: s.interrupt_io = false; return 0;
    default: return 0x26;
    }
}

} // namespace zkt::sim
