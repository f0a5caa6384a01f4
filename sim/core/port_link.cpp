// Link retraining of the simulated ports.
#include "sim/core/port_link.h"

#include "sim/core/config_space.h"
#include "sim/core/device_model.h"
#include "sim/core/machine.h"
#include "sim/core/virtual_clock.h"

namespace zkt::sim {

namespace {

// Reacts to configuration writes that have already reached a port or bridge, turning changed
// control bits into link state and machine calls. WatchLinkControlWrite takes the link down,
// brings it back or starts a training, which FinishTraining completes later on the virtual clock,
// or at once if there is none. WatchBridgeControlWrite handles reset separately. The link state
// itself is kept in the port's Link Status register.
constexpr u32 kLinkCapabilities = 0x0C, kLinkControl = 0x10, kLinkStatus = 0x12, kLinkControl2 = 0x30;
constexpr u32 kRetrainLink = 0x0020, kLinkTraining = 0x0800, kBandwidthManagement = 0x4000;
constexpr u32 kLinkDisable = 0x0010, kLinkActive = 0x2000;
// Unlike the link registers, this offset counts from the start of configuration space, not from
// the capability.
constexpr u32 kBridgeControl = 0x3E, kSecondaryBusReset = 0x0040;

// The device below a port: its first function.
SimFunction *Below(Machine &machine, SimFunction &port)
{
    PciAddress below = port.address();
    below.bus = port.secondary_bus();
    below.device = 0;
    below.function = 0;
    return machine.Find(below);
}

bool IsDownstreamPort(const ConfigSpace &config, u8 cap)
{
    const u32 type = (config.Get(cap + 0x02, 2) >> 4) & 0xF;
    return type == (u32)PcieType::RootPort || type == (u32)PcieType::DownstreamPort;
}

// The fastest speed code of the device below the port (its first function).
u32 PartnerMaxSpeed(Machine &machine, SimFunction &port)
{
    SimFunction *device = Below(machine, port);
    // 0 stands for an unknown speed, which FinishTraining ignores instead of taking it as a limit.
    if (!device || !device->powered())
        return 0;
    const u8 cap = device->config().FindCapability(kCapPciExpress);
    return cap ? device->config().Get(cap + kLinkCapabilities, 4) & 0xF : 0;
}

void FinishTraining(Machine &machine, SimFunction &port, u8 cap)
{
    ConfigSpace &config = port.config();
    u32 speed = config.Get(cap + kLinkCapabilities, 4) & 0xF;
    const u32 target = config.Get(cap + kLinkControl2, 2) & 0xF;
    const u32 partner = PartnerMaxSpeed(machine, port);
    // The lowest speed code wins, and a target of 0 sets no limit. With port 5, target 3 and
    // partner 4, the target lowers the speed to 3 and the partner leaves it there.
    if (target && target < speed)
        speed = target;
    if (partner && partner < speed)
        speed = partner;
    u32 status = config.Get(cap + kLinkStatus, 2);
    // Only the speed and training bits are replaced; the other status bits, link active among
    // them, survive.
    status = (status & ~(0xFu | kLinkTraining)) | speed | kBandwidthManagement;
    config.Set(cap + kLinkStatus, 2, status);
    SimFunction *device = Below(machine, port);
    if (device && device->model())
        device->model()->LinkTrained(speed);
}

} // namespace

void WatchBridgeControlWrite(Machine &machine, SimFunction &bridge, u32 bridge_control_before)
{
    const bool before = bridge_control_before & kSecondaryBusReset;
    const bool now = bridge.config().Get(kBridgeControl, 2) & kSecondaryBusReset;
    // Only a change of the bit acts, so rewriting the same value doesn't reset the devices again.
    if (before != now)
        machine.HoldInReset(bridge, now);
}

void WatchLinkControlWrite(Machine &machine, SimFunction &port, u8 cap, u32 offset, unsigned width, u32 value,
                           u32 link_control_before)
{
    const u32 at = cap + kLinkControl;
    // Both control bits tested below sit in the register's low byte, so a write that misses that
    // byte is ignored.
    if (at < offset || at >= offset + width || !IsDownstreamPort(port.config(), cap))
        return;
    // Moves the low byte of Link Control to bit 0 when the write began at an earlier offset:
    // starting two bytes before, it shifts by 16.
    const u32 control = value >> (8 * (at - offset));
    ConfigSpace &config = port.config();
    const bool disabled = control & kLinkDisable;
    const bool was_disabled = link_control_before & kLinkDisable;
    // While the link is disabled a retrain request has no effect, and repeating the disable does
    // nothing more.
    if (disabled) {
        if (!was_disabled) {
            config.Set(cap + kLinkStatus, 2, config.Get(cap + kLinkStatus, 2) & ~kLinkActive);
            machine.SetLinkDown(port, true);
        }
        return;
    }
    // Clearing the disable bit goes on to training even if the write didn't ask for a retrain.
    if (was_disabled) {
        machine.SetLinkDown(port, false);
        config.Set(cap + kLinkStatus, 2, config.Get(cap + kLinkStatus, 2) | kLinkActive);
    } else if (!(control & kRetrainLink)) {
        return;
    }
    config.Set(cap + kLinkStatus, 2, config.Get(cap + kLinkStatus, 2) | kLinkTraining);
    VirtualClock *clock = machine.clock();
    if (!clock) {
        FinishTraining(machine, port, cap);
        return;
    }
    // The port is looked up again by address when the time comes, so one that has gone by then is
    // skipped. The machine itself must outlive the scheduled call.
    Machine *owner = &machine;
    const PciAddress address = port.address();
    clock->ScheduleAfter(kLinkTrainingNs, [owner, address, cap] {
        if (SimFunction *again = owner->Find(address))
            FinishTraining(*owner, *again, cap);
    });
}

} // namespace zkt::sim
