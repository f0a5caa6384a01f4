// Autonegotiation restarts of one Ravesk port as the 10-gigabit MAC sees
// them through its side band (the timed walk of the link states that the
// SerDes families read is RaveskLinkModel, ravesk_link.h): a
// restart of autonegotiation (link control 1 bit 31 at 0x420C, flex mask
// ST20 bit 31 at 0x5054, the KX4 PCS register 0x4C of target 2 bit 31; the
// second LAN port's blocks at +0x4000) clears itself, sets MAC
// autonegotiation complete (link status 1 0x4200 bit 28) and hands the
// speeds the registers ask for to the MAC side, which settles LINKS against
// the link partner: the forced speed field (0x400 10G, 0x200 1G) without
// autonegotiation, else the KR and KX capabilities; the flex mask's speed
// field (0x3 10G, 0x2 1G, 0x4 autonegotiated); the KX4 and KX capabilities
// of 0x4C. Restarts may be held: the restart bit then stays set and nothing
// else happens (a link that never finishes restarting).
#ifndef ZKT_SIM_RAVESK_AN_RESTART_H
#define ZKT_SIM_RAVESK_AN_RESTART_H

#include <functional>

#include "sim/blocks/tesk_space.h"

namespace zkt::sim {

class RaveskAnRestart {
public:
    static constexpr u32 kLinkStatus1 = 0x4200, kLinkControl1 = 0x420C, kFlexMask = 0x5054, kKx4Pcs = 0x4C,
                         kKx4Target = 2, kRestart = 0x80000000u, kAnComplete = 0x10000000u, kSecondPort = 0x4000;

    using Settle = std::function<void(bool ten_g, bool one_g)>;

    // Watches the writes of `space` for the port (0 or 1) and tells `settle`
    // the speeds of each restart.
    void Attach(TeskSpace *space, u32 port, Settle settle);
    u32 restarts() const { return restarts_; }
    void HoldRestarts(bool held) { held_ = held; }

private:
    void Written(u32 target, u32 reg, u32 value);

    TeskSpace *space_ = nullptr;
    Settle settle_;
    u32 offset_ = 0;
    u32 restarts_ = 0;
    bool held_ = false;
};

} // namespace zkt::sim

#endif
