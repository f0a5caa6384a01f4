// The Ravesk-line SerDes register space of one adapter: per port the
// transmit tap registers of each link mode, the balance-leg, 2.5G KX and
// calibration registers with their reset values, the transmit polarity
// (0x05500) and DFX-mode (0x5054) registers, and the MeroPhy bank-2
// transmit registers 0x4490..0x449C with its mode register 0x4C and pattern
// registers 0x100..0x114. Accessed by port (or bank) and offset
// through the TESK space's whole and field accesses.
#ifndef ZKT_SIM_RAVESK_TESK_H
#define ZKT_SIM_RAVESK_TESK_H

#include "sim/blocks/tesk_space.h"

namespace zkt::sim {

class RaveskTeskModel : public TeskSpace {
public:
    // Declares the registers of ports 0 to ports-1 and of MeroPhy bank 2.
    explicit RaveskTeskModel(u32 ports = 4);

    static constexpr u32 kMeroPhyBank = 2, kBlockStride = 0x4000;

    // Declares one port's registers in `device`, each at its offset + base
    // (the block layout of the platform ports: a copy at +0x4000 n).
    void DefinePort(u32 device, u32 base);
    // The per-port registers of `copies` ports in `device`, port n's at
    // +0x4000 n.
    void DefineBlocks(u32 device, u32 copies);
};

} // namespace zkt::sim

#endif
