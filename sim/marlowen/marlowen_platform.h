// The Marlowen platform personality of the embedded 10-gigabit function
// (MAC type 0x30006, WQ72EM_a). The four functions of one device share one
// SerDes with four PHY ports, each a Ravesk73MLW block with its link walk,
// its eye-height monitor and its firmware version registers; the side band
// reaches them as two targets with two copies each:
//   PHY port 0: target 0 from 0        PHY port 1: target 0 from +0x4000
//   PHY port 2: target 1 from 0        PHY port 3: target 1 from +0x4000
// (sim/ravesk/: the link model in its block layout, ravesk_link.h; the
// per-port registers, ravesk_tesk.h; the eye, ravesk_ehm.h at 0x4000 and
// 0x8000 of each target; the lane firmware's execution tracker,
// ravesk_tracker.h). Per function it adds the function-swap register
// 0x15FEC (bit 30) and the MAC side's settling on the restarts its module
// makes (target 0, +0x4000 for an odd LAN, as the module addresses them).
//
// Settings: the shared ones of sim/dulme/dulme_platform_settings.h
// (function-swap, nvm-version and firmware-version as TESK 0x28 and 0x30 of
// every PHY port, side-band-log).
#ifndef ZKT_SIM_MARLOWEN_MARLOWEN_PLATFORM_H
#define ZKT_SIM_MARLOWEN_MARLOWEN_PLATFORM_H

#include <memory>
#include <string>

#include "sim/blocks/register_file.h"
#include "sim/dulme/dulme_platform_settings.h"
#include "sim/ravesk/ravesk_ehm.h"
#include "sim/ravesk/ravesk_link.h"
#include "sim/ravesk/ravesk_tracker.h"

namespace zkt::sim {

class DulmeSideBand;
class RaveskAnRestart;

// The SerDes the four functions share.
struct MarlowenSerdes {
    static constexpr u32 kPhyPorts = 4, kTargets = 2;
    RaveskTeskModel space{0};
    std::unique_ptr<RaveskLinkModel> links[kTargets];
    std::unique_ptr<RaveskTracker> trackers[kTargets];
    std::unique_ptr<RaveskEhmModel> eyes[kPhyPorts];
};

class MarlowenPlatform {
public:
    static constexpr u32 kFunctionSwap = 0x15FEC;

    // Installs the platform on a function: `adapter` names the device (its
    // PCI segment, bus and device), whose functions share the SerDes.
    void Install(RegisterFile *registers, VirtualClock *clock, const std::string &adapter, DulmeSideBand *side_band,
                 const DulmePlatformSettings &shared);
    // The function's MAC side settles on its module's restarts.
    void AttachMac(RaveskAnRestart *mac, u32 lan, std::function<void(bool, bool)> settle);

    RaveskTeskModel &space() const { return serdes_->space; }
    // The side-band target and register of a PHY port's register.
    static u32 Target(u32 phyPort) { return phyPort >> 1; }
    static u32 Register(u32 phyPort, u32 offset) { return offset + (phyPort & 1) * RaveskTeskModel::kBlockStride; }
    // The link walk of a PHY port (its port in the target's block layout is
    // phyPort & 1).
    RaveskLinkModel &link(u32 phyPort) { return *serdes_->links[Target(phyPort)]; }
    RaveskEhmModel &eye(u32 phyPort) { return *serdes_->eyes[phyPort]; }

private:
    std::shared_ptr<MarlowenSerdes> serdes_;
};

} // namespace zkt::sim

#endif
