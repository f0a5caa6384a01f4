// The virtual clock's repeated delays: a run of idle delays passes at once
// and ends where running each would have, events still fire at their own
// moments and in order (the same log as the delay-by-delay road), and a stop
// test ends the run between two delays.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "sim/core/virtual_clock.h"

namespace {

using zkt::sim::VirtualClock;

constexpr u64 kMs = 1000000;

// The two forms a millisecond's delay takes in the OS layer: a busy wait on
// the clock past the start stamp, and the kernel driver's delay request.
enum class DelayForm { Wait, DriverRequest };

struct Delays {
    VirtualClock &clock;
    DelayForm form;
    long calls = 0;
    void operator()()
    {
        calls++;
        u64 start = 0;
        clock.Now(&start);
        if (form == DelayForm::Wait)
            clock.WaitUntilAfter(start + kMs);
        else
            clock.Advance(kMs);
    }
};

// One delay moves the time by the read step and the millisecond, the wait
// one nanosecond more to be past its deadline.
u64 OneDelay(DelayForm form, u64 readStep) { return readStep + kMs + (form == DelayForm::Wait ? 1 : 0); }

TEST(VirtualClockDelays, IdleDelaysPassAtOnceToWhereEachWouldHaveEnded)
{
    for (DelayForm form : {DelayForm::Wait, DelayForm::DriverRequest}) {
        for (u64 readStep : {u64{1}, u64{0}, u64{250}}) {
            VirtualClock clock;
            clock.SetReadStep(readStep);
            Delays delays{clock, form};
            const u64 before = clock.Peek();
            const u32 count = 4294967295u;
            EXPECT_EQ(clock.RepeatDelay(count, std::ref(delays), nullptr), count);
            EXPECT_EQ(clock.Peek() - before, u64{count} * OneDelay(form, readStep)) << readStep;
            // One delay to learn its length; the rest pass in one step.
            EXPECT_LE(delays.calls, 2) << readStep;
        }
    }
}

// What fires when during a run of delays, with the time each event saw.
struct Scenario {
    const char *name;
    std::vector<u64> at_ms;  // events, in virtual milliseconds after the start
    bool chain = false;      // each event schedules one 1.5 ms later, once
    u64 periodic_ms = 0;     // a periodic timer besides (0: none)
};

struct Outcome {
    std::vector<std::pair<int, u64>> fired;  // event number, time it fired at
    u64 end = 0;
    u32 done = 0;
    long calls = 0;
};

Outcome RunScenario(const Scenario &scenario, bool passIdle, DelayForm form, u32 count, u64 readStep = 1)
{
    VirtualClock clock;
    clock.SetPassIdleDelays(passIdle);
    clock.SetReadStep(readStep);
    Outcome outcome;
    const u64 start = clock.Peek();
    for (size_t i = 0; i < scenario.at_ms.size(); i++) {
        const int number = static_cast<int>(i);
        clock.ScheduleAt(start + scenario.at_ms[i] * kMs + (i % 3), [&, number] {
            outcome.fired.emplace_back(number, clock.Peek());
            if (scenario.chain)
                clock.ScheduleAfter(kMs + kMs / 2, [&, number] { outcome.fired.emplace_back(100 + number, clock.Peek()); });
        });
    }
    if (scenario.periodic_ms)
        clock.StartPeriodic(scenario.periodic_ms * kMs, scenario.periodic_ms * kMs,
                            [&] { outcome.fired.emplace_back(-1, clock.Peek()); });
    Delays delays{clock, form};
    outcome.done = clock.RepeatDelay(count, std::ref(delays), nullptr);
    clock.StopPeriodic();
    outcome.end = clock.Peek() - start;
    outcome.calls = delays.calls;
    return outcome;
}

TEST(VirtualClockDelays, EventsFireAtTheirMomentsAsWhenEveryDelayRuns)
{
    const Scenario scenarios[] = {
        {"none", {}},
        {"one in the middle", {5000}},
        {"several, one at the very start, two at one moment", {0, 3, 3, 70000, 99999}},
        {"one at the last delay's end", {100000}},
        {"one past the run", {200000}},
        {"events scheduling events", {10, 20000}, true},
        {"a periodic timer", {}, false, 7000},
    };
    const u32 count = 100000;
    // A read step of 0 with the driver's request makes a delay exactly 1 ms:
    // events at whole milliseconds then fall on delays' ends.
    for (DelayForm form : {DelayForm::Wait, DelayForm::DriverRequest}) {
        for (u64 readStep : {u64{1}, u64{0}}) {
            for (const Scenario &scenario : scenarios) {
                const Outcome stepped = RunScenario(scenario, false, form, count, readStep);
                const Outcome passed = RunScenario(scenario, true, form, count, readStep);
                EXPECT_EQ(stepped.calls, count) << scenario.name;
                EXPECT_EQ(passed.done, count) << scenario.name;
                EXPECT_EQ(passed.end, stepped.end) << scenario.name;
                EXPECT_EQ(passed.fired, stepped.fired) << scenario.name;
                // Each event costs a delay or two, not the time it waited for.
                EXPECT_LE(passed.calls, 2 + 2 * static_cast<long>(passed.fired.size())) << scenario.name;
            }
        }
    }
    // The chained and periodic events did fire (the logs are not both empty).
    EXPECT_EQ(RunScenario(scenarios[5], true, DelayForm::Wait, count).fired.size(), 4u);
    EXPECT_EQ(RunScenario(scenarios[6], true, DelayForm::Wait, count).fired.size(), 14u);
}

// A key source the stop test reads: an event "presses" the key.
u8 g_pressed = 0;
u8 Pressed() { return g_pressed; }

TEST(VirtualClockDelays, StopEndsTheRunBetweenTwoDelays)
{
    for (DelayForm form : {DelayForm::Wait, DelayForm::DriverRequest}) {
        VirtualClock clock;
        const u64 start = clock.Peek();
        g_pressed = 0;
        clock.ScheduleAt(start + 5000 * kMs, [] { g_pressed = 1; });
        Delays delays{clock, form};
        const u32 done = clock.RepeatDelay(4294967295u, std::ref(delays), Pressed);
        // The key came during the 5000th delay (it ends just past 5 s): the
        // run stops after it, on a delay's end, not at the count.
        EXPECT_EQ(done, 5000u);
        EXPECT_EQ(clock.Peek() - start, u64{done} * OneDelay(form, 1));
        EXPECT_LE(delays.calls, 4);

        // A key already down runs no delay at all.
        const u64 now = clock.Peek();
        EXPECT_EQ(clock.RepeatDelay(1000, std::ref(delays), Pressed), 0u);
        EXPECT_EQ(clock.Peek(), now);
    }
    g_pressed = 0;
}

} // namespace
