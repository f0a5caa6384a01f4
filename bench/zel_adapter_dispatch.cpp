// What a public register read adds above the OS layer's read: the handle
// check against the table of open adapters and the call through the
// adapter's function table. Measured with 1 and with 128 open adapters (the
// handle in the last entry, so the check walks the whole table), on the
// simulated host with the test module, against ZelReadRegister32 of the same
// register; and the dispatch alone, against a direct call of a slot that
// only loads a word.
#include <algorithm>
#include <vector>

#include "../tests/zel/adapter/test_module.h"
#include "bench_support.h"
#include "sim/core/simulation.h"

namespace {

struct OpenAdapters {
    explicit OpenAdapters(int count)
    {
        zkt::sim::Install();
        ZEL_OS_START_OPTIONS options = {0, 0, 0};
        status = ZelInitializeOsEx(options);
        DEVICE_LOCATION port = {};
        port.Bus = 1;
        for (int i = 0; status == ZEL_SUCCESS && i < count; i++) {
            ADAPTER_HANDLE handle = nullptr;
            status = ZelInitializeAdapter(port, nullptr, &handle, 0);
            last = handle;
        }
    }
    ~OpenAdapters()
    {
        for (ADAPTER_HANDLE handle : Global_ZelAdapters) {
            if (handle)
                ZelReleaseAdapter(handle);
        }
        ZelExitOs();
        zkt::sim::Uninstall();
    }
    zkt::test::TestModule module;
    STATUS_CODE status = ZEL_SUCCESS;
    ADAPTER_HANDLE last = nullptr;
};

// The smallest time per call over several interleaved rounds, so that the
// two sides see the same noise.
template <typename Measured, typename Reference>
void MeasureInRounds(Measured measured, Reference reference, long calls, double *measured_ns, double *reference_ns)
{
    *measured_ns = *reference_ns = 1e30;
    for (int round = 0; round < 7; round++) {
        *reference_ns = std::min(*reference_ns, zkt::bench::NanosecondsPerCall(reference, calls));
        *measured_ns = std::min(*measured_ns, zkt::bench::NanosecondsPerCall(measured, calls));
    }
}

u32 g_word = 0x80;

STATUS_CODE LoadWord(ADAPTER_HANDLE, u32, u32 *value)
{
    *value = *(volatile u32 *)&g_word;
    return ZEL_SUCCESS;
}

void BM_PublicRegisterReadOverOsRead(benchmark::State &state)
{
    OpenAdapters adapters((int)state.range(0));
    if (adapters.status != ZEL_SUCCESS || Global_ZelAdapters[state.range(0) - 1] != adapters.last) {
        state.SkipWithError("the adapters did not open on the simulated host");
        return;
    }
    ADAPTER_HANDLE handle = adapters.last;
    u8 *status_register = (u8 *)_ZelHandleToStructurePtr(handle)->RegisterBase + 0x8;
    u32 value = 0;
    for (auto _ : state) {
        ZelReadMacRegister32(handle, 0x8, &value);
        benchmark::DoNotOptimize(value);
    }

    const long calls = 20000;
    double public_ns, os_ns;
    MeasureInRounds(
        [&](long) {
            ZelReadMacRegister32(handle, 0x8, &value);
            benchmark::DoNotOptimize(value);
        },
        [&](long) { benchmark::DoNotOptimize(ZelReadRegister32(status_register)); }, calls, &public_ns, &os_ns);
    zkt::bench::ReportRatio(state, public_ns, os_ns);
    state.counters["overhead_ns"] = public_ns - os_ns;

    // The dispatch alone: the same slot called through the public call and directly.
    ZEL_SET_SLOT(&_ZelHandleToStructurePtr(handle)->Functions, ReadMacRegister32, LoadWord);
    STATUS_CODE (*volatile direct)(ADAPTER_HANDLE, u32, u32 *) = LoadWord;
    double dispatched_ns, direct_ns;
    MeasureInRounds(
        [&](long) {
            ZelReadMacRegister32(handle, 0x8, &value);
            benchmark::DoNotOptimize(value);
        },
        [&](long) {
            direct(handle, 0x8, &value);
            benchmark::DoNotOptimize(value);
        },
        calls * 50, &dispatched_ns, &direct_ns);
    state.counters["dispatch_ns"] = dispatched_ns - direct_ns;
}
BENCHMARK(BM_PublicRegisterReadOverOsRead)->Arg(1)->Arg(128)->Iterations(20000);

} // namespace
