// The link state machine of the simulated Ravesk SerDes, one per port of a
// Ravesk space, on the virtual clock. A restart (bit 31 written to 0x420C,
// which clears itself) takes the link down: 0x4200 loses PCS link (27),
// autonegotiation complete (28), PCS ready (29) and the KR signal detect
// (10), then walks the
// autonegotiation states (bits 3..0: 4, 5, 6, 7, 8, 9) and, with the link
// back, the training states (0x4B4C bits 12..10: 1 to 3), one step every
// `step_ns`; after `steps` steps the link is up again in the speed and mode
// set for the port (0x4200 bits 26..24 and 23..22), with MAC ready (0x4204
// bit 0) and training state 7. With autonegotiation disabled (0x420C bit 29
// clear) a restart leaves the link down. Forcing (bit 30) brings the link up
// at once. Every step also runs the listeners (the firmware stand-in).
// The ports are the space's devices, or, in the block layout of the
// platform ports, copies of the blocks in one device, port n at +0x4000 n.
// A port may be held up: its restarts then leave the link as it is.
#ifndef ZKT_SIM_RAVESK_RAVESK_LINK_H
#define ZKT_SIM_RAVESK_RAVESK_LINK_H

#include <functional>
#include <memory>
#include <vector>

#include "sim/ravesk/ravesk_tesk.h"

namespace zkt::sim {

class VirtualClock;

class RaveskLinkModel {
public:
    // Observes the space's writes; the link of every port starts up.
    RaveskLinkModel(RaveskTeskModel &space, VirtualClock &clock, u32 ports = 4);
    // The block layout: `ports` copies in `device`, 0x4000 apart.
    struct Blocks {
        u32 device;
        u32 ports;
    };
    RaveskLinkModel(RaveskTeskModel &space, VirtualClock &clock, Blocks blocks);
    static constexpr u32 kBlockStride = RaveskTeskModel::kBlockStride;

    u64 step_ns = 100'000'000;  // 100 ms of virtual time per state
    // The embedded platforms' short walk, within the MAC side's settling.
    static constexpr u64 kPlatformStepNs = 4'000'000;
    unsigned steps = 6;         // autonegotiation states before the link
    u32 speed = 3, mode = 2;    // 10G, serial

    // The link of a port comes up as after a finished restart.
    void LinkUp(u32 port);
    void LinkDown(u32 port);
    bool Up(u32 port) const;
    void HoldUp(u32 port, bool held) { held_.at(port) = held; }
    // Called with the port and the state just entered (0x4200 bits 3..0).
    void Listen(std::function<void(u32 port, u32 anState)> listener) { listeners_.push_back(std::move(listener)); }

private:
    void Written(u32 port, u32 offset, u32 after);
    void Restart(u32 port);
    void Schedule(u32 port, unsigned step, u64 generation);
    void Step(u32 port, unsigned step, u64 generation);
    void Notify(u32 port);
    // The register of a port in the space's addressing.
    u32 Peek(u32 port, u32 offset) const;
    void Poke(u32 port, u32 offset, u32 value);
    u32 DeviceOf(u32 port) const { return blocks_ ? device_ : port; }
    u32 OffsetOf(u32 port, u32 offset) const { return blocks_ ? offset + port * kBlockStride : offset; }

    RaveskTeskModel &space_;
    VirtualClock &clock_;
    bool blocks_ = false;
    u32 device_ = 0;
    std::vector<u64> generation_;
    std::vector<bool> held_;  // a later restart cancels the walk of an earlier one
    std::vector<std::function<void(u32, u32)>> listeners_;
    // Pending steps of a model that is gone do nothing.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace zkt::sim

#endif
