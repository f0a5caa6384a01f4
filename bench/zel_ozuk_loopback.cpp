// The 100-gigabit module's data path on the simulated host: packets per
// second through transmit with confirmation -> the simulated function in MAC
// loopback -> receive, for 64- and 1514-byte frames, and burst descriptors
// per second (a loaded burst rung on one doorbell, then received), each
// against a plain copy of the same bytes in the same run.
#include <string.h>

#include <vector>

#include "bench_support.h"
#include "ozuk_bench_support.h"
#include "sim/core/simulation.h"
#include "sim/ozuk/ozuk_model.h"
#include "zel_adapter.h"
#include "zel_os.h"
#include "zel_txrx_calls.h"

namespace {

// The built-in host's first 100-gigabit port opened for transmit and
// receive, started, looping frames back.
struct LoopedOzuk {
    LoopedOzuk()
    {
        zkt::sim::Simulation &simulation = zkt::sim::Install();
        if (ZelInitializeOsEx(ZEL_OS_START_OPTIONS{0, 0, 0}) != ZEL_SUCCESS)
            return;
        DEVICE_LOCATION location = zkt::bench::BuiltInOzukLocation();
        if (ZelInitializeAdapter(location, nullptr, &handle, 0x80000000u) != ZEL_SUCCESS)
            return;
        static_cast<zkt::sim::OzukModel *>(simulation.Function(zkt::bench::kBuiltInOzukPort)->model())->datapath().SetMacLoopback(true);
        ready = true;
    }
    ~LoopedOzuk()
    {
        if (handle)
            ZelReleaseAdapter(handle);
        ZelExitOs();
        zkt::sim::Uninstall();
    }
    bool RoundTrip(std::vector<u8> &frame, std::vector<u8> &back)
    {
        if (ZelTransmitDataOnQueueAndConfirm(handle, 0, frame.data(), (u32)frame.size(), 10, nullptr) != ZEL_SUCCESS)
            return false;
        u32 size = (u32)back.size();
        s32 status = 0;
        return ZelReceiveDataOnQueue(handle, 0, back.data(), &size, &status) == ZEL_SUCCESS && size == frame.size();
    }
    // One burst of count descriptors from one loaded packet, then every
    // frame received; false when one is missing.
    bool Burst(std::vector<u8> &frame, std::vector<u8> &back, u32 count)
    {
        u32 sent = count;
        if (ZelTransmitPackets(handle, 0, frame.data(), (u32)frame.size(), (s32)frame.size(), &sent) != ZEL_SUCCESS)
            return false;
        for (u32 i = 0; i < sent; i++) {
            u32 size = (u32)back.size();
            if (ZelReceiveDataOnQueue(handle, 0, back.data(), &size, nullptr) != ZEL_SUCCESS)
                return false;
        }
        return sent == count;
    }
    ADAPTER_HANDLE handle = nullptr;
    bool ready = false;
};

void BM_OzukLoopbackFrames(benchmark::State &state)
{
    LoopedOzuk adapter;
    zkt::bench::RunLoopbackFrames(state, adapter, "the simulated 100-gigabit port did not start");
}
BENCHMARK(BM_OzukLoopbackFrames)->Arg(64)->Arg(1514)->Iterations(2000);

void BM_OzukBurstDescriptors(benchmark::State &state)
{
    LoopedOzuk adapter;
    if (!adapter.ready) {
        state.SkipWithError("the simulated 100-gigabit port did not start");
        return;
    }
    constexpr u32 kBurst = 32;
    std::vector<u8> frame((size_t)state.range(0), 0x5A);
    std::vector<u8> back(2048);
    for (auto _ : state) {
        if (!adapter.Burst(frame, back, kBurst)) {
            state.SkipWithError("a burst did not come back whole");
            return;
        }
    }
    const long calls = 200;
    const double measured =
        zkt::bench::NanosecondsPerCall([&](long) { adapter.Burst(frame, back, kBurst); }, calls) / kBurst;
    std::vector<u8> buffer(2048);
    const double reference = zkt::bench::NanosecondsPerCall(
        [&](long) {
            memcpy(buffer.data(), frame.data(), frame.size());
            benchmark::ClobberMemory();
            memcpy(back.data(), buffer.data(), frame.size());
            benchmark::ClobberMemory();
        },
        calls * kBurst * 10);
    zkt::bench::ReportRatio(state, measured, reference);
    state.counters["descriptors_per_s"] = measured > 0 ? 1e9 / measured : 0;
    state.counters["memcpy_per_s"] = reference > 0 ? 1e9 / reference : 0;
}
BENCHMARK(BM_OzukBurstDescriptors)->Arg(64)->Arg(1514)->Iterations(200);

} // namespace
