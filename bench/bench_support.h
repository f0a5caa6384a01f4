// Helpers for benchmarks that report a ratio against a reference measured in
// the same run.
#ifndef ZKT_BENCH_SUPPORT_H
#define ZKT_BENCH_SUPPORT_H

#include <benchmark/benchmark.h>

#include <chrono>

namespace zkt::bench {

// Nanoseconds per call of fn, over the given number of calls.
template <typename Fn> double NanosecondsPerCall(Fn &&fn, long calls)
{
    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < calls; i++)
        fn(i);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    return std::chrono::duration<double, std::nano>(elapsed).count() / (double)calls;
}

// Sets the "x_reference" counter: this benchmark's time per iteration divided
// by the reference's.
inline void ReportRatio(benchmark::State &state, double measured_ns, double reference_ns)
{
    state.counters["ns_per_call"] = measured_ns;
    state.counters["reference_ns"] = reference_ns;
    state.counters["x_reference"] = reference_ns > 0 ? measured_ns / reference_ns : 0;
}

} // namespace zkt::bench

#endif
