// How long a simulated port's link stays down when something restarts it
// (an autonegotiation restart, a PHY or MAC reset, a forced mode change, a
// cable pulled and put back), and the one-shot timer that brings it back on
// the virtual clock. The down times follow the media: a BASE-T copper link
// negotiates and trains for a few hundred milliseconds; a SerDes link
// (backplane, direct-attach or optical) equalises faster at low speeds and
// takes longer at 40 Gb/s and above, where the FEC has to lock as well. A
// topology's `link-up-delay` replaces the modelled time.
#ifndef ZKT_SIM_BLOCKS_LINK_RETRAIN_H
#define ZKT_SIM_BLOCKS_LINK_RETRAIN_H

#include <functional>
#include <optional>

#include "zel_types.h"

namespace zkt::sim {

class VirtualClock;

enum class LinkMedia { Copper, Serdes };

// The modelled down time of a restart, in milliseconds, of a link of that
// media at that speed in Mb/s.
constexpr u64 LinkRetrainMs(LinkMedia media, u32 speed_mbps)
{
    if (media == LinkMedia::Copper) {
        // Autonegotiation pages, then the receivers' training: longer at
        // 1000 Mb/s (master/slave training) and again above (the
        // multi-gigabit PHYs' long training).
        if (speed_mbps > 1000)
            return 450;
        return speed_mbps == 1000 ? 350 : 250;
    }
    // Equalisation, and at 40 Gb/s and above the FEC's lock too.
    if (speed_mbps >= 40000)
        return 200;
    return speed_mbps >= 10000 ? 120 : 60;
}

// The largest `link-up-delay` a topology may set, in milliseconds.
inline constexpr u64 kMaxLinkUpDelayMs = 600000;

class LinkRetrain {
public:
    // What the return waits on: the virtual clock, or a model's own
    // scheduler (delay in nanoseconds, action).
    using Scheduler = std::function<void(u64, std::function<void()>)>;
    void SetClock(VirtualClock *clock);
    void SetScheduler(Scheduler schedule) { schedule_ = std::move(schedule); }
    // `link-up-delay`: the down time of every restart (0: the link comes back
    // at once); unset, the modelled time of the media and speed.
    void SetOverrideMs(std::optional<u64> ms) { override_ms_ = ms; }
    std::optional<u64> override_ms() const { return override_ms_; }
    u64 DownMs(LinkMedia media, u32 speed_mbps) const;

    // Takes the link down with `set_link(false)` and brings it back with
    // `set_link(true)` the down time later (at once without a scheduler or
    // with a down time of 0). A later restart or Cancel
    // overtakes a return still pending.
    void Restart(LinkMedia media, u32 speed_mbps, std::function<void(bool)> set_link);
    void Cancel() { generation_++; pending_ = false; }
    // Whether a return is still to come.
    bool pending() const { return pending_; }

private:
    Scheduler schedule_;
    std::optional<u64> override_ms_;
    u64 generation_ = 0;
    bool pending_ = false;
};

} // namespace zkt::sim

#endif
