// Admin commands per second through the simulated 100-gigabit firmware: the
// version command through ZelSendAdminQCmd on the admin queue's rings and
// through the tools queue's register window, each against register reads of
// the same function through the access layer in the same run. A send
// returns as soon as a poll sees the completion: a peer that answers at
// once costs no wait.
#include "bench_support.h"
#include "ozuk_bench_support.h"
#include "sim/core/simulation.h"
#include "zel/adapters/module7/ozuk_common.h"
#include "zel_firmware_calls.h"
#include "zel_os.h"

namespace {

// The OS layer on the built-in host, its first 100-gigabit port opened with
// the given flags.
struct OpenPort {
    explicit OpenPort(INIT_FLAGS flags)
    {
        zkt::sim::Install();
        ZEL_OS_START_OPTIONS options = {0, 0, 0};
        if (ZelInitializeOsEx(options) != ZEL_SUCCESS)
            return;
        DEVICE_LOCATION location = zkt::bench::BuiltInOzukLocation();
        ok = ZelInitializeAdapter(location, nullptr, &handle, flags) == ZEL_SUCCESS;
    }
    ~OpenPort()
    {
        if (handle)
            ZelReleaseAdapter(handle);
        ZelExitOs();
        zkt::sim::Uninstall();
    }
    double RegisterReadNs(long calls)
    {
        return zkt::bench::NanosecondsPerCall(
            [&](long) {
                u32 value = 0;
                ZelReadMacRegister32(handle, 0xB6100, &value);
                benchmark::DoNotOptimize(value);
            },
            calls);
    }
    void Measure(benchmark::State &state, long calls)
    {
        if (!ok) {
            state.SkipWithError("the 100-gigabit port did not open on the simulated host");
            return;
        }
        auto command = [&](long) {
            ozuk_aq_desc desc;
            ozuk_fill_dflt_direct_cmd_desc(&desc, OZUK_AQC_GET_VER);
            benchmark::DoNotOptimize(ZelSendAdminQCmd(handle, &desc, sizeof(desc), nullptr, 0, 0));
        };
        for (auto _ : state)
            command(0);
        const double measured = zkt::bench::NanosecondsPerCall(command, calls);
        zkt::bench::ReportRatio(state, measured, RegisterReadNs(100000));
        state.counters["commands_per_second"] = measured > 0 ? 1e9 / measured : 0;
    }
    ADAPTER_HANDLE handle = nullptr;
    bool ok = false;
};

void BM_OzukAdminQueueVersion(benchmark::State &state)
{
    OpenPort port(0x10000000);
    port.Measure(state, 20000);
}
BENCHMARK(BM_OzukAdminQueueVersion)->Iterations(20000);

void BM_OzukRegisterWindowVersion(benchmark::State &state)
{
    OpenPort port(0x20000000);
    port.Measure(state, 5000);
}
BENCHMARK(BM_OzukRegisterWindowVersion)->Iterations(5000);

} // namespace
