// The down time of a restarted simulated link and the timer that ends it.
#include "sim/blocks/link_retrain.h"

#include "sim/core/virtual_clock.h"

namespace zkt::sim {

// Takes a link down and brings it back after its down time, numbering the restarts so that a timer
// from an overtaken one does nothing.
u64 LinkRetrain::DownMs(LinkMedia media, u32 speed_mbps) const
{
    return override_ms_ ? *override_ms_ : LinkRetrainMs(media, speed_mbps);
}

void LinkRetrain::SetClock(VirtualClock *clock)
{
    if (!clock) {
        schedule_ = nullptr;
        return;
    }
    schedule_ = [clock](u64 delay_ns, std::function<void()> action) { clock->ScheduleAfter(delay_ns, std::move(action)); };
}

void LinkRetrain::Restart(LinkMedia media, u32 speed_mbps, std::function<void(bool)> set_link)
{
    const u64 generation = ++generation_;
    set_link(false);
    const u64 down_ms = DownMs(media, speed_mbps);
    // The generation has already moved on, so an immediate return also cancels an earlier pending
    // one.
    if (!schedule_ || down_ms == 0) {
        pending_ = false;
        set_link(true);
        return;
    }
    pending_ = true;
    // Copper at 1000 Mb/s waits 350 ms, passed as 350000000 ns. The action captures `this`, so
    // this object must outlive it.
    schedule_(down_ms * 1000000ull, [this, generation, set_link = std::move(set_link)] {
        if (generation != generation_)
            return;
        pending_ = false;
        set_link(true);
    });
}

} // namespace zkt::sim
