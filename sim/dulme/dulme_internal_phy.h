// The internal KR/KX PHY of the embedded WQ72 models as the side band sees
// it: a restart of autonegotiation (link control 1 bit 31 at 0x420C, flex
// mask ST20 bit 31 at 0x5054, the KX4 PCS register 0x4C of target 2 bit 31;
// LAN 1's blocks at +0x4000) clears itself, sets MAC autonegotiation complete
// (link status 1 0x4200 bit 28) and settles LINKS against the link partner at
// the speeds the registers ask for: the forced speed field (0x400 10G, 0x200
// 1G) without autonegotiation, else the KR and KX capabilities; the flex
// mask's speed field (0x3 10G, 0x2 1G, 0x4 autonegotiated); the KX4 and KX
// capabilities of 0x4C.
#ifndef ZKT_SIM_DULME_INTERNAL_PHY_H
#define ZKT_SIM_DULME_INTERNAL_PHY_H

#include "zel_types.h"

namespace zkt::sim {

class DulmeLink;
class DulmeSideBand;

class DulmeInternalPhy {
public:
    static constexpr u32 kLinkStatus1 = 0x4200, kLinkControl1 = 0x420C, kFlexMask = 0x5054, kKx4Pcs = 0x4C,
                         kRestart = 0x80000000u, kAnComplete = 0x10000000u;

    void Install(DulmeSideBand *side_band, DulmeLink *link, u32 lan);
    u32 restarts() const { return restarts_; }

private:
    void Written(u32 target, u32 reg, u32 value);
    void Settle(bool ten_g, bool one_g);

    DulmeSideBand *side_band_ = nullptr;
    DulmeLink *link_ = nullptr;
    u32 offset_ = 0;
    u32 restarts_ = 0;
};

} // namespace zkt::sim

#endif
