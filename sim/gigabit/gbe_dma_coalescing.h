// DMA coalescing of the JQ40 and JQ63: while the coalescing control register
// (0x2508) has its enable bit 31 set, the port moves its frames to and from
// host memory in coalesced bursts, and the coalescing counter (0x3F1C) counts
// the frames so moved (each one fetched from a transmit ring, each one
// written into a receive ring). The counter only counts: a write leaves it as it was;
// a device reset clears it. With coalescing off the counter stands still.
#ifndef ZKT_SIM_GBE_DMA_COALESCING_H
#define ZKT_SIM_GBE_DMA_COALESCING_H

#include "zel_types.h"

namespace zkt::sim {

class GbeDmaEngine;
class RegisterFile;

class GbeDmaCoalescing {
public:
    static constexpr u32 kControl = 0x2508, kCounter = 0x3F1C;
    static constexpr u32 kEnable = 0x80000000u;

    // Installs the counter on the port's DMA engine (the JQ40 and JQ63
    // only: the caller decides).
    void Attach(RegisterFile &registers, GbeDmaEngine &dma);

private:
    void FrameMoved();

    RegisterFile *registers_ = nullptr;
};

} // namespace zkt::sim

#endif
