// Register reads through the whole request path on the simulated host
// (ZelReadRegister32 -> kernel-driver request -> simulated driver -> device
// model), against a plain in-process read of the same register file; and the
// wall time a 1-second virtual delay costs.
#include <chrono>

#include "bench_support.h"
#include "sim/core/simulation.h"
#include "zel_os.h"

namespace {

// The OS layer started on the built-in host, BAR 0 of the first network
// function mapped through the driver.
struct StartedHost {
    StartedHost()
    {
        zkt::sim::Install();
        ZEL_OS_START_OPTIONS options = {0, 0, 0};
        status = ZelInitializeOsEx(options);
        zkt::sim::SimFunction *nic = zkt::sim::Current()->Function("01:00.0");
        model = static_cast<zkt::sim::RegisterFileModel *>(nic->model());
        u32 length = 0x1000;
        ZelMmapAddress(&registers, nic->BarAddress(0), &length);
    }
    ~StartedHost()
    {
        ZelExitOs();
        zkt::sim::Uninstall();
    }
    STATUS_CODE status = 0;
    void *registers = nullptr;
    zkt::sim::RegisterFileModel *model = nullptr;
};

void BM_SimulatedRegisterRead(benchmark::State &state)
{
    StartedHost host;
    if (host.status != ZEL_SUCCESS || !host.registers) {
        state.SkipWithError("the OS layer did not start on the simulated host");
        return;
    }
    u8 *status_register = (u8 *)host.registers + 0x8;
    for (auto _ : state)
        benchmark::DoNotOptimize(ZelReadRegister32(status_register));

    const long calls = 1000000;
    const double measured = zkt::bench::NanosecondsPerCall(
        [&](long) { benchmark::DoNotOptimize(ZelReadRegister32(status_register)); }, calls);
    // The reference: the same register read from the device model in-process.
    zkt::sim::RegisterFile *file = host.model->Bar(0);
    const double reference =
        zkt::bench::NanosecondsPerCall([&](long) { benchmark::DoNotOptimize(file->Read32(0x8)); }, calls);
    zkt::bench::ReportRatio(state, measured, reference);
    state.counters["reads_per_second"] = measured > 0 ? 1e9 / measured : 0;
}
BENCHMARK(BM_SimulatedRegisterRead)->Iterations(200000);

void BM_VirtualOneSecondDelay(benchmark::State &state)
{
    StartedHost host;
    if (host.status != ZEL_SUCCESS) {
        state.SkipWithError("the OS layer did not start on the simulated host");
        return;
    }
    for (auto _ : state)
        ZelDelayMilliseconds(1000);

    // Wall time of one virtual second, against one empty request to the driver.
    const long calls = 200;
    const double measured = zkt::bench::NanosecondsPerCall([](long) { ZelDelayMilliseconds(1000); }, calls);
    const double reference = zkt::bench::NanosecondsPerCall([](long) { ZelDelayMicroseconds(0); }, calls * 100);
    zkt::bench::ReportRatio(state, measured, reference);
    state.counters["wall_share_of_virtual"] = measured / 1e9;
}
BENCHMARK(BM_VirtualOneSecondDelay)->Iterations(50);

} // namespace
