// The ZV14's interrupt vector allocation register IVAR (0xE4): five 4-bit
// entries, each bit 3 valid and bits 2:0 an MSI-X vector, route the legacy
// causes to vectors: entry 0 ICR bit 20 (receive queue 0), 1 bit 21 (receive
// queue 1), 2 bit 22 (transmit queue 0), 3 bit 23 (transmit queue 1), 4 every
// other cause. With MSI-X on, a routed cause sends its vector's message; an
// entry without its valid bit leaves its causes on vector 0.
#ifndef ZKT_SIM_GBE_ZV14_IVAR_H
#define ZKT_SIM_GBE_ZV14_IVAR_H

#include "sim/core/device_model.h"
#include "zel_types.h"

namespace zkt::sim {

class GbeFaults;
class RegisterFile;

class GbeZv14Ivar {
public:
    static constexpr u32 kIvar = 0x00E4;

    // Takes the register over and the delivery of routed vectors.
    void Attach(RegisterFile &registers, GbeFaults &faults, const DeviceHost &host);

private:
    void Route(u32 value);

    GbeFaults *faults_ = nullptr;
    DeviceHost host_;
};

} // namespace zkt::sim

#endif
