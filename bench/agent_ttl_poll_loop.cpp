// The time-to-link measurement's polling loop on the built-in host's first
// gigabit port, per cycle, against a plain loop of PHY status reads on the
// same adapter in the same run. The link is kept from coming up during the
// window, so every cycle is one loop pass; the calibration reads, the same
// for any time-out, are taken out by subtracting a run with a time-out of 0.
// x_reference near 1 means the loop adds little beyond the read.
#include <string>

#include "bench_support.h"
#include "number_word.h"
#include "sim/core/simulation.h"
#include "vtcl.h"
#include "zel_os.h"
#include "zel_pci.h"
#include "zkt_adapter.h"

namespace {

constexpr u64 kWindowMs = 1000;  // shorter than the 2000 ms autonegotiation

struct AddedPort {
    AddedPort()
    {
        zkt::sim::Install();
        ZEL_OS_START_OPTIONS options = {0, 0, 0};
        status = ZelInitializeOsEx(options);
        interp = vtclCreateInterp();
        DEVICE_LOCATION location = {};
        location.Bus = 1;
        if (status == ZEL_SUCCESS)
            status = ZelGetDeviceInformation(location, &record);
        if (status == ZEL_SUCCESS)
            adapter = new CZKTAdapter(1, &record, CZKTAdapter::kInitDefault);
    }
    ~AddedPort()
    {
        delete adapter;
        vtclDeleteInterp(interp);
        interp = nullptr;
        ZelExitOs();
        zkt::sim::Uninstall();
    }
    // Waits for the link, then measures; the cycles the loop ran.
    long Measure(u64 timeout)
    {
        ZelDelayMilliseconds(3000);
        u16 value = 0;
        adapter->ReadPhy(0, 1, &value);  // releases a latched link drop
        adapter->getTTL(timeout, 1000);
        vtclVarEntry *entry = vtclGetVar2(interp, "CYCLES", 1);
        const std::string *text = entry ? vtclVarValue(interp, entry) : nullptr;
        s64 cycles = -1;
        return text && ReadNumber(*text, NumberForm::Digits(), 0, INT32_MAX, &cycles) ? static_cast<long>(cycles) : -1;
    }
    STATUS_CODE status = 0;
    ZEL_DEVICE record = {};
    CZKTAdapter *adapter = nullptr;
};

void BM_TimeToLinkCycle(benchmark::State &state)
{
    AddedPort port;
    if (!port.adapter || port.Measure(0) != 0) {
        state.SkipWithError("the port did not open or had no link");
        return;
    }
    long cycles = 0;
    double perCycle = 0;
    for (auto _ : state) {
        const double base = zkt::bench::NanosecondsPerCall([&](long) { port.Measure(0); }, 1);
        const double full = zkt::bench::NanosecondsPerCall([&](long) { cycles = port.Measure(kWindowMs); }, 1);
        perCycle = cycles > 0 ? (full - base) / (double)cycles : 0;
    }
    const double read = zkt::bench::NanosecondsPerCall(
        [&](long) {
            u16 value = 0;
            port.adapter->ReadPhy(0, 1, &value);
            benchmark::DoNotOptimize(value);
        },
        cycles > 0 ? cycles : 10000);
    zkt::bench::ReportRatio(state, perCycle, read);
    state.counters["cycles"] = (double)cycles;
}
BENCHMARK(BM_TimeToLinkCycle)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
