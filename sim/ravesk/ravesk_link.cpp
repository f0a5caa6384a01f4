// The simulated Ravesk link: restarts, the autonegotiation and training
// walk on the virtual clock, forcing.
#include "sim/ravesk/ravesk_link.h"

#include "sim/core/virtual_clock.h"

namespace zkt::sim {

namespace {

// Plays a link's drop and recovery through its status, ready and training registers. Control
// writes reach Written, which starts a timed walk or forces the link up; Step advances the walk
// through Schedule, and Notify reports the new state to the listeners. Raising generation_ cancels
// a walk in progress. Offsets here use the first port's layout, which Peek and Poke translate.
constexpr u32 kLink = 0x4200, kMacReady = 0x4204, kControl = 0x420C, kTraining = 0x4B4C;
constexpr u32 kRestart = 1u << 31, kForce = 1u << 30, kAnEnabled = 1u << 29;
constexpr u32 kPcsLink = 1u << 27, kAnComplete = 1u << 28, kPcsReady = 1u << 29;
constexpr u32 kSignalKr = 1u << 10;
constexpr u32 kUpBits = kPcsLink | kAnComplete | kPcsReady | kSignalKr;
constexpr u32 kFirstAnState = 4, kAnGood = 9;

u32 WithState(u32 value, u32 state) { return (value & ~0xFu) | state; }
u32 WithTraining(u32 value, u32 state) { return (value & ~(7u << 10)) | state << 10; }

} // namespace

RaveskLinkModel::RaveskLinkModel(RaveskTeskModel &space, VirtualClock &clock, u32 ports)
    : space_(space), clock_(clock), generation_(ports, 0), held_(ports, false)
{
    for (u32 port = 0; port < ports; ++port)
        LinkUp(port);
    space_.AddWriteObserver([this](u32 device, u32 offset, u32 after) { Written(device, offset, after); });
}

RaveskLinkModel::RaveskLinkModel(RaveskTeskModel &space, VirtualClock &clock, Blocks blocks)
    : space_(space), clock_(clock), blocks_(true), device_(blocks.device), generation_(blocks.ports, 0),
      held_(blocks.ports, false)
{
    for (u32 port = 0; port < blocks.ports; ++port)
        LinkUp(port);
    space_.AddWriteObserver([this](u32 device, u32 offset, u32 after) {
        if (device != device_ || offset < kBlockStride)
            return;
        // Maps a block back to the first port's layout: with a stride of 0x4000, 0x820C becomes
        // port 1 and 0x420C. Offsets below one stride are turned away first because the
        // subtraction would wrap.
        const u32 port = offset / kBlockStride - 1;
        Written(port, offset - port * kBlockStride, after);
    });
}

u32 RaveskLinkModel::Peek(u32 port, u32 offset) const { return space_.Peek(DeviceOf(port), OffsetOf(port, offset)); }

void RaveskLinkModel::Poke(u32 port, u32 offset, u32 value)
{
    space_.Poke(DeviceOf(port), OffsetOf(port, offset), value);
}

bool RaveskLinkModel::Up(u32 port) const { return (Peek(port, kLink) & kPcsLink) != 0; }

void RaveskLinkModel::LinkUp(u32 port)
{
    // The old speed, mode and state must go first, since the new ones are ORed in: from 0, speed 3
    // and mode 1 give 0x3B400409.
    const u32 link = Peek(port, kLink) & ~(0x1Fu << 22 | 0xFu);
    Poke(port, kLink, link | kUpBits | speed << 24 | mode << 22 | kAnGood);
    Poke(port, kMacReady, Peek(port, kMacReady) | 1);
    Poke(port, kTraining, WithTraining(Peek(port, kTraining), 7));
}

void RaveskLinkModel::LinkDown(u32 port)
{
    Poke(port, kLink, WithState(Peek(port, kLink) & ~kUpBits, 0));
    Poke(port, kMacReady, Peek(port, kMacReady) & ~1u);
    Poke(port, kTraining, WithTraining(Peek(port, kTraining), 0));
}

void RaveskLinkModel::Written(u32 port, u32 offset, u32 after)
{
    if (port >= generation_.size() || offset != kControl)
        return;
    if (after & kRestart) {
        Poke(port, kControl, after & ~kRestart);
        // A held port drops the request: the restart bit clears, but the link stays as it was.
        if (!held_[port])
            Restart(port);
    } else if (after & kForce) {
        ++generation_[port];
        LinkUp(port);
        Notify(port);
    }
}

void RaveskLinkModel::Restart(u32 port)
{
    const u64 generation = ++generation_[port];
    LinkDown(port);
    Notify(port);
    // With neither autonegotiation nor force set, no walk is scheduled and the link stays down.
    if (!(Peek(port, kControl) & kAnEnabled) && !(Peek(port, kControl) & kForce))
        return;
    Schedule(port, 0, generation);
}

void RaveskLinkModel::Schedule(u32 port, unsigned step, u64 generation)
{
    // The event holds only a weak reference, so one that fires after the model is gone does
    // nothing.
    std::weak_ptr<bool> alive = alive_;
    clock_.ScheduleAfter(step_ns, [this, alive, port, step, generation] {
        if (alive.lock())
            Step(port, step, generation);
    });
}

void RaveskLinkModel::Step(u32 port, unsigned step, u64 generation)
{
    if (generation != generation_[port])
        return;
    if (step + 1 >= steps) {
        LinkUp(port);
        Notify(port);
        return;
    }
    // With steps at 8, steps 0 to 6 show states 4, 5, 6, 7, 8, 9 and 9, and step 7 brings the link
    // up. State 9 during the walk does not mean up, as the PCS link bit is still clear.
    const u32 state = kFirstAnState + (step < kAnGood - kFirstAnState ? step : kAnGood - kFirstAnState);
    Poke(port, kLink, WithState(Peek(port, kLink), state));
    Poke(port, kTraining, WithTraining(Peek(port, kTraining), step % 3 + 1));
    Notify(port);
    Schedule(port, step + 1, generation);
}

void RaveskLinkModel::Notify(u32 port)
{
    const u32 state = Peek(port, kLink) & 0xF;
    for (const auto &listener : listeners_)
        listener(port, state);
}

} // namespace zkt::sim
