// Virtual seconds slept per real second on the simulated host, through the
// OS layer's millisecond delay (the agent's SLEEP): the clock running every
// 1 ms delay (the road before idle delays were passed at once) against the
// clock passing idle delays at once, idle and with a model event every
// millisecond, all in one run. x_reference is the real time of one idle
// virtual second passed at once over that of one run delay by delay.
#include "bench_support.h"
#include "sim/core/simulation.h"
#include "zel_os.h"

namespace {

constexpr double kNanosecondsPerSecond = 1e9;

// Real nanoseconds per virtual second of ZelDelayMilliseconds(ms), over calls.
double RealPerVirtualSecond(u32 ms, long calls)
{
    const double perCall = zkt::bench::NanosecondsPerCall([ms](long) { ZelDelayMilliseconds(ms); }, calls);
    return perCall / (ms / 1000.0);
}

void BM_SleepVirtualSecondsPerRealSecond(benchmark::State &state)
{
    zkt::sim::Simulation &sim = zkt::sim::Install();
    ZEL_OS_START_OPTIONS options = {0, 0, 0};
    if (ZelInitializeOsEx(options) != ZEL_SUCCESS) {
        zkt::sim::Uninstall();
        state.SkipWithError("the OS layer did not start on the simulated host");
        return;
    }
    double stepped = 0, idle = 0, busy = 0;
    for (auto _ : state) {
        sim.clock.SetPassIdleDelays(false);
        stepped = RealPerVirtualSecond(1000000, 1);
        sim.clock.SetPassIdleDelays(true);
        idle = RealPerVirtualSecond(4294967295u, 1000);
        // A model event every virtual millisecond: each delay has one.
        sim.clock.StartPeriodic(1000000, 1000000, [] {});
        busy = RealPerVirtualSecond(1000000, 1);
        sim.clock.StopPeriodic();
    }
    zkt::bench::ReportRatio(state, idle, stepped);
    state.counters["stepped_virtual_s_per_s"] = stepped > 0 ? kNanosecondsPerSecond / stepped : 0;
    state.counters["idle_virtual_s_per_s"] = idle > 0 ? kNanosecondsPerSecond / idle : 0;
    state.counters["event_per_ms_virtual_s_per_s"] = busy > 0 ? kNanosecondsPerSecond / busy : 0;
    ZelExitOs();
    zkt::sim::Uninstall();
}
BENCHMARK(BM_SleepVirtualSecondsPerRealSecond)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
