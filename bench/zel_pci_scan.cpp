// Bus scans: a full scan of the simulated bus through the kernel-driver road
// (count query, array scan and a device record of every function) against
// walking the simulated machine in-process; the same scan when neither the
// driver's list nor the device directory tells the segments, so every
// segment is probed; and a driverless scan of this machine's real sysfs
// (read only) against running the system's PCI lister for its numeric
// listing.
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "bench_support.h"
#include "sim/core/program_output.h"
#include "sim/core/simulation.h"
#include "zel_os.h"
#include "zel_pci.h"

namespace {

// Count query, array scan and a device record per function; the number of
// functions, or 0 when a step failed.
u32 ScanWithRecords()
{
    u32 count = 0;
    if (ZelScanPciBus(nullptr, &count) != ZEL_NOT_ENOUGH_SPACE || count == 0)
        return 0;
    std::vector<DEVICE_LOCATION> locations(count);
    if (ZelScanPciBus(locations.data(), &count) != ZEL_SUCCESS)
        return 0;
    for (const DEVICE_LOCATION &location : locations) {
        ZEL_DEVICE device;
        if (ZelGetDeviceInformation(location, &device) != ZEL_SUCCESS)
            return 0;
        benchmark::DoNotOptimize(device.DeviceId);
    }
    return count;
}

struct SimulatedHost {
    SimulatedHost()
    {
        zkt::sim::Install();
        ZEL_OS_START_OPTIONS options = {0, 0, 0};
        status = ZelInitializeOsEx(options);
    }
    ~SimulatedHost()
    {
        ZelExitOs();
        zkt::sim::Uninstall();
    }
    STATUS_CODE status = 0;
};

void BM_SimulatedFullScan(benchmark::State &state)
{
    SimulatedHost host;
    if (host.status != ZEL_SUCCESS || ScanWithRecords() == 0) {
        state.SkipWithError("the OS layer did not start on the simulated host");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(ScanWithRecords());

    const long calls = 200;
    const double measured = zkt::bench::NanosecondsPerCall([](long) { benchmark::DoNotOptimize(ScanWithRecords()); },
                                                           calls);
    // The reference: the machine's functions and their headers read in-process.
    zkt::sim::Machine &machine = zkt::sim::Current()->machine;
    const double reference = zkt::bench::NanosecondsPerCall(
        [&](long) {
            for (zkt::sim::SimFunction *function : machine.Present()) {
                for (u32 offset = 0; offset < 64; offset += 4)
                    benchmark::DoNotOptimize(function->ConfigRead(offset, 4));
            }
        },
        calls * 100);
    zkt::bench::ReportRatio(state, measured, reference);
    state.counters["functions"] = (double)machine.Present().size();
}
BENCHMARK(BM_SimulatedFullScan)->Iterations(200);

void BM_SimulatedScanOfEverySegment(benchmark::State &state)
{
    SimulatedHost host;
    if (host.status != ZEL_SUCCESS) {
        state.SkipWithError("the OS layer did not start on the simulated host");
        return;
    }
    zkt::sim::SimulatedDriver &driver = zkt::sim::Current()->driver;
    // The driver answers no device list and there is no device directory:
    // 255 segments of 256 buses are probed.
    driver.InjectFailure(0x802, 2, zkt::sim::SimulatedDriver::Failure::Unimplemented);
    zkt::sim::Current()->sysfs.Hide("bus/pci/devices");
    u32 count = 0;
    const u64 before = driver.request_count();
    for (auto _ : state)
        benchmark::DoNotOptimize(ZelScanPciBus(nullptr, &count));
    state.counters["requests_per_scan"] = (double)(driver.request_count() - before) / (double)state.iterations();
    // The reference: one scan with the driver's list.
    driver.ClearFailures();
    zkt::sim::Current()->sysfs.ClearHidden();
    const double reference =
        zkt::bench::NanosecondsPerCall([&](long) { benchmark::DoNotOptimize(ZelScanPciBus(nullptr, &count)); }, 20);
    driver.InjectFailure(0x802, 2, zkt::sim::SimulatedDriver::Failure::Unimplemented);
    zkt::sim::Current()->sysfs.Hide("bus/pci/devices");
    const double measured =
        zkt::bench::NanosecondsPerCall([&](long) { benchmark::DoNotOptimize(ZelScanPciBus(nullptr, &count)); }, 1);
    zkt::bench::ReportRatio(state, measured, reference);
}
BENCHMARK(BM_SimulatedScanOfEverySegment)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_DriverlessScanOfThisMachine(benchmark::State &state)
{
    const char *lister = "/usr/bin/lspci";
    std::error_code error;
    if (!std::filesystem::is_directory("/sys/bus/pci/devices", error) ||
        std::filesystem::is_empty("/sys/bus/pci/devices", error)) {
        state.SkipWithError("this machine's sysfs has no PCI devices");
        return;
    }
    if (access(lister, X_OK) != 0) {
        state.SkipWithError("/usr/bin/lspci is not installed");
        return;
    }
    // No simulated host, no kernel driver: driverless mode on the real /sys.
    zkt::sim::Uninstall();
    _ZelForceDriverlessModeOs();
    if (ScanWithRecords() == 0) {
        state.SkipWithError("the driverless scan found nothing");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(ScanWithRecords());

    const long calls = 50;
    const double measured = zkt::bench::NanosecondsPerCall([](long) { benchmark::DoNotOptimize(ScanWithRecords()); },
                                                           calls);
    std::string output;
    const double reference = zkt::bench::NanosecondsPerCall(
        [&](long) { benchmark::DoNotOptimize(zkt::sim::RunForOutput(lister, {"-n"}, &output)); }, calls);
    zkt::bench::ReportRatio(state, measured, reference);
    state.counters["functions"] = (double)ZelGetDeviceCount();
}
BENCHMARK(BM_DriverlessScanOfThisMachine)->Iterations(50)->Unit(benchmark::kMicrosecond);

} // namespace
