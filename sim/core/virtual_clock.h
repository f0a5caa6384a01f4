// A virtual clock: time moves only when code waits, so delays and timeouts of
// seconds cost no real time. Device models schedule their own changes on it.
#ifndef ZKT_SIM_VIRTUAL_CLOCK_H
#define ZKT_SIM_VIRTUAL_CLOCK_H

#include <functional>
#include <map>
#include <mutex>

#include "os_platform.h"

namespace zkt::sim {

class VirtualClock final : public zel::os::Clock {
public:
    explicit VirtualClock(u64 start_ns = 1000000000ull);

    bool Now(u64 *nanoseconds) override;
    void WaitUntilAfter(u64 deadline_ns) override;
    bool StartPeriodic(u64 first_ns, u64 period_ns, std::function<void()> callback) override;
    bool StopPeriodic() override;
    // Runs the delays one by one only where an event falls due in them: a run
    // of delays in which nothing is due moves the time at once by as much as
    // they would have, learnt from a delay that ran no event. A sleep thus
    // costs what happens during it, not the time it covers.
    u32 RepeatDelay(u32 count, const std::function<void()> &delay, u8 (*stop)(void)) override;

    // Sets the time a host starts from (a new host, before its models are
    // attached); what is already scheduled keeps its distance from now.
    void StartAt(u64 start_ns);
    // The current virtual time without moving it.
    u64 Peek() const;
    // Moves time forward by the given amount, running what falls due.
    void Advance(u64 nanoseconds);
    // Runs the action once the virtual time reaches the given point.
    void ScheduleAt(u64 when_ns, std::function<void()> action);
    void ScheduleAfter(u64 delay_ns, std::function<void()> action);
    // How far each reading of the time moves it, so that code polling the
    // clock without delaying still sees time pass (default 1 ns).
    void SetReadStep(u64 nanoseconds);
    // Off: RepeatDelay runs every delay, as the real clock does (the road
    // the benchmark and the tests compare against).
    void SetPassIdleDelays(bool on);

private:
    void AdvanceTo(u64 target_ns);
    void SchedulePeriodic(u64 when_ns, u64 generation);

    mutable std::mutex mutex_;
    u64 now_ns_;
    u64 read_step_ns_ = 1;
    u64 sequence_ = 0;
    u64 events_run_ = 0;
    bool pass_idle_delays_ = true;
    std::multimap<std::pair<u64, u64>, std::function<void()>> events_;
    std::function<void()> periodic_;
    u64 periodic_period_ns_ = 0;
    u64 periodic_generation_ = 0;
};

} // namespace zkt::sim

#endif
