// Helpers for benchmarks that report a ratio against a reference measured in
// the same run.
#ifndef ZKT_BENCH_SUPPORT_H
#define ZKT_BENCH_SUPPORT_H

#include <benchmark/benchmark.h>

#include <string.h>

#include <chrono>
#include <vector>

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

// Nanoseconds per memcpy of the given number of bytes: the floor of a
// benchmark that moves as many bytes.
inline double MemcpyNanoseconds(size_t bytes, long calls)
{
    std::vector<unsigned char> from(bytes, 0x5A), to(bytes);
    return NanosecondsPerCall(
        [&](long) {
            memcpy(to.data(), from.data(), bytes);
            benchmark::DoNotOptimize(to.data());
        },
        calls);
}

// A loopback round trip of one frame measured against its floor: the same
// bytes copied into a transmit buffer and out of a receive buffer. Reports
// the ratio and both rates in frames per second.
template <typename Fn>
void ReportLoopbackAgainstCopy(benchmark::State &state, Fn &&round_trip, const std::vector<unsigned char> &frame,
                               std::vector<unsigned char> &back, long calls)
{
    const double measured = NanosecondsPerCall([&](long) { round_trip(); }, calls);
    std::vector<unsigned char> buffer(back.size());
    const double reference = NanosecondsPerCall(
        [&](long) {
            memcpy(buffer.data(), frame.data(), frame.size());
            benchmark::ClobberMemory();
            memcpy(back.data(), buffer.data(), frame.size());
            benchmark::ClobberMemory();
        },
        calls * 100);
    ReportRatio(state, measured, reference);
    state.counters["frames_per_s"] = measured > 0 ? 1e9 / measured : 0;
    state.counters["copy_frames_per_s"] = reference > 0 ? 1e9 / reference : 0;
}

// The loopback benchmark of an adapter fixture (ready, RoundTrip(frame,
// back)): frames of the benchmark's argument length, an IPv4 EtherType,
// looped for the iterations, then measured against the copy floor.
template <typename Adapter> void RunLoopbackFrames(benchmark::State &state, Adapter &adapter, const char *failure)
{
    if (!adapter.ready) {
        state.SkipWithError(failure);
        return;
    }
    std::vector<unsigned char> frame((size_t)state.range(0));
    for (size_t i = 0; i < frame.size(); i++)
        frame[i] = (unsigned char)(i * 13);
    frame[12] = 0x08;
    frame[13] = 0x00;
    std::vector<unsigned char> back(2048);
    for (auto _ : state) {
        if (!adapter.RoundTrip(frame, back)) {
            state.SkipWithError("a frame did not come back");
            return;
        }
    }
    ReportLoopbackAgainstCopy(state, [&] { adapter.RoundTrip(frame, back); }, frame, back, 2000);
}

} // namespace zkt::bench

#endif
