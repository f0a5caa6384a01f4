// Register reads of a 10-gigabit adapter on each of its four register paths
// (mapped, configuration window, port I/O, OS base driver), each against the
// gigabit module's mapped path measured in the same run on the same host.
#include <string>

#include "bench_support.h"
#include "sim/core/simulation.h"
#include "zel_adapter.h"
#include "zel_os.h"

namespace {

struct Path {
    const char *location; // the 10-gigabit function
    u8 device;
    u8 function;
    INIT_FLAGS flags;
};
// The built-in machine's ZV59 ports and WQ70: mapped, window, port I/O, base driver.
constexpr Path kPaths[] = {{"0002:00:00.0", 0, 0, 0}, {"0002:00:01.0", 1, 0, 0x2}, {"0002:00:00.1", 0, 1, 0x4},
                           {"0002:00:00.0", 0, 0, 0x2000}};

struct Host {
    Host()
    {
        zkt::sim::Simulation &sim = zkt::sim::Install();
        for (const char *location : {"0002:00:00.0", "0002:00:00.1"}) {
            sim.netdrivers.Attach(location, "dulme");
            sim.netdrivers.Nvm(sim.Function(location)->address()).nvm_base = 0x40000;
        }
        ZEL_OS_START_OPTIONS options = {0, 0, 0};
        status = ZelInitializeOsEx(options);
    }
    ~Host()
    {
        ZelExitOs();
        zkt::sim::Uninstall();
    }
    STATUS_CODE status = 0;
};

DEVICE_LOCATION Location(u8 segment, u8 bus, u8 device, u8 function)
{
    DEVICE_LOCATION location = {};
    location.Segment = segment;
    location.Bus = bus;
    location.DeviceFunction = ZEL_LOCATION_DEVICE_FUNCTION(device, function);
    return location;
}

double NanosecondsPerRead(ADAPTER_HANDLE handle, long calls)
{
    u32 value = 0;
    return zkt::bench::NanosecondsPerCall([&](long) { ZelReadMacRegister32(handle, 0x8, &value); }, calls);
}

void BM_DulmeRegisterPath(benchmark::State &state)
{
    const Path &path = kPaths[state.range(0)];
    Host host;
    ADAPTER_HANDLE handle = nullptr, gigabit = nullptr;
    if (host.status != ZEL_SUCCESS ||
        ZelInitializeAdapter(Location(2, 0, path.device, path.function), nullptr, &handle, path.flags) != ZEL_SUCCESS ||
        ZelInitializeAdapter(Location(0, 1, 0, 0), nullptr, &gigabit, 0) != ZEL_SUCCESS) {
        state.SkipWithError("the adapters did not open on the simulated host");
        return;
    }
    u32 value = 0;
    for (auto _ : state)
        ZelReadMacRegister32(handle, 0x8, &value);
    const long calls = 20000;
    const double measured = NanosecondsPerRead(handle, calls);
    const double reference = NanosecondsPerRead(gigabit, calls);
    zkt::bench::ReportRatio(state, measured, reference);
    state.counters["reads_per_second"] = measured > 0 ? 1e9 / measured : 0;
    ZelReleaseAdapter(handle);
    ZelReleaseAdapter(gigabit);
}
BENCHMARK(BM_DulmeRegisterPath)->DenseRange(0, 3)->Iterations(20000);

} // namespace
