// The virtual clock and its queue of scheduled events.
#include "sim/core/virtual_clock.h"

#include <algorithm>

namespace zkt::sim {

// Keeps a simulated time that moves only when a call moves it, and runs scheduled actions in time
// order on the way. Now and Advance move the time under one lock when nothing is due; otherwise
// they, like WaitUntilAfter, go through AdvanceTo. Events are keyed by time and a running sequence
// number, so those due at the same moment run in the order they were scheduled. The mutex guards
// this state but is released around each action, which may therefore call back into the clock.
VirtualClock::VirtualClock(u64 start_ns) : now_ns_(start_ns) {}

bool VirtualClock::Now(u64 *nanoseconds)
{
    u64 target;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        target = now_ns_ + read_step_ns_;
        // No event due on the way: the time moves under this one lock.
        if (target <= now_ns_ || events_.empty() || events_.begin()->first.first > target) {
            // A sum that wraps past 64 bits gives a target below now; the maximum then keeps the
            // time from going back.
            now_ns_ = std::max(now_ns_, target);
            *nanoseconds = now_ns_;
            return true;
        }
    }
    AdvanceTo(target);
    // Read afresh, since an action may have moved the time beyond target.
    std::lock_guard<std::mutex> lock(mutex_);
    *nanoseconds = now_ns_;
    return true;
}

void VirtualClock::StartAt(u64 start_ns)
{
    std::lock_guard<std::mutex> lock(mutex_);
    decltype(events_) moved;
    // Map keys cannot be changed in place, so the queue is rebuilt. With now at 1000 and a start
    // of 200, an event at 1500 moves to 700.
    for (auto &[key, action] : events_)
        moved.emplace(std::make_pair(key.first - now_ns_ + start_ns, key.second), std::move(action));
    events_.swap(moved);
    now_ns_ = start_ns;
}

u64 VirtualClock::Peek() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return now_ns_;
}

void VirtualClock::WaitUntilAfter(u64 deadline_ns)
{
    // The extra nanosecond puts the time strictly after the deadline, so events due at the
    // deadline have run.
    AdvanceTo(deadline_ns + 1);
}

void VirtualClock::Advance(u64 nanoseconds)
{
    u64 target;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        target = now_ns_ + nanoseconds;
        // No event due on the way: the time moves under this one lock.
        if (target <= now_ns_ || events_.empty() || events_.begin()->first.first > target) {
            now_ns_ = std::max(now_ns_, target);
            return;
        }
    }
    AdvanceTo(target);
}

void VirtualClock::SetReadStep(u64 nanoseconds)
{
    std::lock_guard<std::mutex> lock(mutex_);
    read_step_ns_ = nanoseconds;
}

void VirtualClock::ScheduleAt(u64 when_ns, std::function<void()> action)
{
    std::lock_guard<std::mutex> lock(mutex_);
    events_.emplace(std::make_pair(when_ns, sequence_++), std::move(action));
}

void VirtualClock::ScheduleAfter(u64 delay_ns, std::function<void()> action)
{
    std::lock_guard<std::mutex> lock(mutex_);
    events_.emplace(std::make_pair(now_ns_ + delay_ns, sequence_++), std::move(action));
}

// Runs the due events one at a time, in time order, with time standing at
// each event's moment; an event may schedule further events.
void VirtualClock::AdvanceTo(u64 target_ns)
{
    for (;;) {
        std::function<void()> action;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Tested again after each action, since an action may itself have moved the time to
            // the target or past it.
            if (target_ns <= now_ns_)
                return;
            auto first = events_.begin();
            if (first == events_.end() || first->first.first > target_ns) {
                now_ns_ = target_ns;
                return;
            }
            // An event scheduled for a moment already gone runs at the present time instead of
            // pulling it back.
            if (first->first.first > now_ns_)
                now_ns_ = first->first.first;
            // Taken out of the queue before the lock is released, so a nested advance inside the
            // action cannot run it twice.
            action = std::move(first->second);
            events_.erase(first);
            events_run_++;
        }
        action();
    }
}

void VirtualClock::SetPassIdleDelays(bool on)
{
    std::lock_guard<std::mutex> lock(mutex_);
    pass_idle_delays_ = on;
}

u32 VirtualClock::RepeatDelay(u32 count, const std::function<void()> &delay, u8 (*stop)(void))
{
    bool pass;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        pass = pass_idle_delays_;
    }
    if (!pass)
        return Clock::RepeatDelay(count, delay, stop);
    u32 done = 0;
    u64 step = 0;  // how far one delay moves the time; 0 until one ran no event
    while (done < count) {
        if (stop && stop())
            break;
        if (step != 0) {
            std::lock_guard<std::mutex> lock(mutex_);
            // An event due at a delay's end runs in that delay, so the
            // delays passed at once end before the first event.
            const u64 next = events_.empty() ? ~u64{0} : events_.begin()->first.first;
            // With now at 1000, the next event at 1350 and a step of 100, room is 349: three
            // delays pass at once, to 1300, and the fourth is really run.
            const u64 room = next > now_ns_ ? next - now_ns_ - 1 : 0;
            const u64 passed = std::min<u64>(room / step, count - done);
            now_ns_ += passed * step;
            done += static_cast<u32>(passed);
            if (passed != 0)
                continue;
        }
        u64 before, ran;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            before = now_ns_;
            ran = events_run_;
        }
        delay();
        done++;
        std::lock_guard<std::mutex> lock(mutex_);
        // A delay in which an event ran says nothing reliable about the step, so the last measure
        // stays.
        if (events_run_ == ran)
            step = now_ns_ - before;
    }
    return done;
}

bool VirtualClock::StartPeriodic(u64 first_ns, u64 period_ns, std::function<void()> callback)
{
    u64 when, generation;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        periodic_ = std::move(callback);
        periodic_period_ns_ = period_ns;
        // An event still queued under an older generation finds the mismatch and returns without a
        // call.
        generation = ++periodic_generation_;
        when = now_ns_ + first_ns;
    }
    SchedulePeriodic(when, generation);
    return true;
}

bool VirtualClock::StopPeriodic()
{
    std::lock_guard<std::mutex> lock(mutex_);
    periodic_ = nullptr;
    ++periodic_generation_;
    return true;
}

void VirtualClock::SchedulePeriodic(u64 when_ns, u64 generation)
{
    ScheduleAt(when_ns, [this, generation, when_ns] {
        std::function<void()> callback;
        u64 period;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (generation != periodic_generation_ || !periodic_)
                return;
            // Copied so that the callback runs unlocked and may itself stop or replace the
            // periodic timer.
            callback = periodic_;
            period = periodic_period_ns_;
        }
        callback();
        // A period of 0 fires once. The next moment counts from the due time, not from the
        // callback's end, so a slow callback adds no drift.
        if (period != 0)
            SchedulePeriodic(when_ns + period, generation);
    });
}

} // namespace zkt::sim
