// The Marlowen platform personality: the shared SerDes of a device's four
// functions and what each function adds.
#include "sim/marlowen/marlowen_platform.h"

#include <utility>

#include "sim/blocks/shared_by_key.h"
#include "sim/dulme/dulme_side_band.h"
#include "sim/ravesk/ravesk_an_restart.h"

namespace zkt::sim {

// Joins one function to the SerDes its device shares and adds the function's own registers.
// Install finds the SerDes by adapter name, builds its links, trackers and eyes if they are not
// there yet, then sets the version registers and the function-swap word. AttachMac uses the
// pointer that Install stores, so Install must come first.
void MarlowenPlatform::Install(RegisterFile *registers, VirtualClock *clock, const std::string &adapter,
                               DulmeSideBand *side_band, const DulmePlatformSettings &shared)
{
    serdes_ = SharedByKey<MarlowenSerdes>(adapter);
    MarlowenSerdes &serdes = *serdes_;
    // The first link marks a built SerDes; without this test a later function would replace the
    // links its siblings already use.
    if (!serdes.links[0]) {
        for (u32 target = 0; target < MarlowenSerdes::kTargets; ++target) {
            serdes.space.DefineBlocks(target, 2);
            auto link = std::make_unique<RaveskLinkModel>(serdes.space, *clock, RaveskLinkModel::Blocks{target, 2});
            // A short walk; the links come up in KR (interface code 1).
            link->step_ns = RaveskLinkModel::kPlatformStepNs;
            link->mode = 1;
            link->LinkUp(0);
            link->LinkUp(1);
            serdes.trackers[target] = std::make_unique<RaveskTracker>(serdes.space, *link, target);
            serdes.links[target] = std::move(link);
        }
        for (u32 port = 0; port < MarlowenSerdes::kPhyPorts; ++port)
            serdes.eyes[port] =
                std::make_unique<RaveskEhmModel>(serdes.space, *clock, Target(port), RaveskEhmModel::kPortBases[port & 1]);
    }
    // Done on each Install, not just the first. PHY port 3, for example, is target 1 with one
    // kBlockStride added to the offset.
    for (u32 port = 0; port < MarlowenSerdes::kPhyPorts; ++port) {
        serdes.space.Define(Target(port), Register(port, DulmePlatformSettings::kNvmVersion), shared.nvm);
        serdes.space.Define(Target(port), Register(port, DulmePlatformSettings::kFirmwareVersion), shared.firmware);
    }
    registers->Poke(kFunctionSwap, shared.SwapWord());
    if (!shared.log.empty() && side_band)
        side_band->LogTo(shared.log);
}

void MarlowenPlatform::AttachMac(RaveskAnRestart *mac, u32 lan, std::function<void(bool, bool)> settle)
{
    // Only the low bit of the LAN counts, so LANs 1 and 3 attach alike.
    mac->Attach(&serdes_->space, lan & 1, std::move(settle));
}

} // namespace zkt::sim
