// The Kestrolm register block of the KestrolmDE family's Ravesk SerDes in
// TESK space device 0: two copies, the first port's at 0x4200 and the
// second's at 0x8200, each with the link status (+0x000: speed 25..24 or
// 26, link 27, autonegotiation 28), the link controls (+0x00C, +0x024), the
// FEC status (+0x094), the receive VGA, TDFE, FFE and DFE read-outs
// (+0x2B0..+0x2D0) and the transmit FFE override, control and in-use
// registers (+0x1318, +0x1320, +0x1340). The link of each copy walks the
// Ravesk link states on the virtual clock after a restart (bit 31 of
// +0x00C; ravesk_link.h in its block layout): it goes down at once and
// comes back after the walk, never when autonegotiation is off, and not at
// all going down while the port is held up.
#ifndef ZKT_SIM_RAVESK_KESTROLM_BLOCK_H
#define ZKT_SIM_RAVESK_KESTROLM_BLOCK_H

#include "sim/ravesk/ravesk_link.h"
#include "sim/ravesk/ravesk_tesk.h"

namespace zkt::sim {

class KestrolmBlock {
public:
    static constexpr u32 kDevice = 0, kFirstBase = 0x4200, kPorts = 2;
    static constexpr u32 kLinkStatus = 0x000, kLinkControl = 0x00C, kLinkControl2 = 0x024, kFecStatus = 0x094,
                         kRxVga = 0x2B0, kRxTdfe1 = 0x2B8, kRxFfe = 0x2C8, kRxDfe1 = 0x2CC, kRxDfe2 = 0x2D0,
                         kTxFfeOverride = 0x1318, kTxFfeControl = 0x1320, kTxFfeInUse = 0x1340;

    // Declares both copies in `space` and starts their links up.
    KestrolmBlock(RaveskTeskModel &space, VirtualClock &clock);

    // The address of a register of a port's copy.
    static u32 At(u32 port, u32 offset) { return kFirstBase + port * RaveskLinkModel::kBlockStride + offset; }
    RaveskLinkModel &link() { return link_; }

private:
    static RaveskTeskModel &Declared(RaveskTeskModel &space);

    RaveskLinkModel link_;
};

} // namespace zkt::sim

#endif
