// Admin commands per second through the simulated 40-gigabit firmware (the
// version command and a 4 KiB NVM read), each against plain register reads
// of the same model in the same run. The send path polls the head register
// and returns as soon as the completion is seen.
#include "bench_support.h"
#include "sim/core/simulation.h"
#include "tests/zel/module5/brenmoor_topology.h"
#include "zel/adapters/module5/ulvo_adminq.h"
#include "zel/adapters/module5/ulvo_common.h"
#include "zel/adapters/module5/ulvo_glue.h"
#include "zel/adapters/module5/ulvo_nvm.h"
#include "zel_generic.h"

namespace {

// The OS layer on a host with one 40-gigabit function, opened, its shared
// code and admin queue started.
struct StartedQueue {
    StartedQueue()
    {
        std::string error;
        if (!zkt::sim::InstallTopology(zkt::test::BrenmoorTopology("", 0x4E30), "bench", &error))
            return;
        ZEL_OS_START_OPTIONS options = {0, 0, 0};
        if (ZelInitializeOsEx(options) != ZEL_SUCCESS)
            return;
        DEVICE_LOCATION location = {};
        location.Bus = 1;
        if (ZelInitializeAdapter(location, nullptr, &handle, 0) != ZEL_SUCCESS)
            return;
        hw = _ZelUlvoHwFromHandle(handle);
        ok = hw && ulvo_init_shared_code(hw) == ULVO_SUCCESS && ulvo_init_adminq(hw) == ULVO_SUCCESS &&
             ulvo_acquire_nvm(hw, ULVO_RESOURCE_READ) == ULVO_SUCCESS;
    }
    ~StartedQueue()
    {
        if (hw && hw->asq.count)
            ulvo_shutdown_adminq(hw);
        if (handle)
            ZelReleaseAdapter(handle);
        ZelExitOs();
        zkt::sim::Uninstall();
    }
    // Register reads of the same model, the reference of both benchmarks.
    double RegisterReadNs(long calls)
    {
        return zkt::bench::NanosecondsPerCall([&](long) { benchmark::DoNotOptimize(_ZelReadMacReg(handle, 0xB6100)); },
                                              calls);
    }
    // Runs one command for the benchmark's iterations and the measured calls,
    // reporting commands per second and the ratio to register reads.
    template <typename Fn> void Measure(benchmark::State &state, Fn &&command, long calls)
    {
        if (!ok) {
            state.SkipWithError("the admin queue did not start on the simulated host");
            return;
        }
        for (auto _ : state)
            command(0);
        const double measured = zkt::bench::NanosecondsPerCall(command, calls);
        zkt::bench::ReportRatio(state, measured, RegisterReadNs(200000));
        state.counters["commands_per_second"] = measured > 0 ? 1e9 / measured : 0;
    }
    ADAPTER_HANDLE handle = nullptr;
    hw_40g *hw = nullptr;
    bool ok = false;
};

void BM_AdminGetVersion(benchmark::State &state)
{
    StartedQueue queue;
    queue.Measure(
        state,
        [&](long) {
            u16 major = 0;
            benchmark::DoNotOptimize(
                ulvo_aq_get_firmware_version(queue.hw, &major, nullptr, nullptr, nullptr, nullptr, nullptr));
        },
        20000);
}
BENCHMARK(BM_AdminGetVersion)->Iterations(20000);

void BM_AdminNvmRead4K(benchmark::State &state)
{
    StartedQueue queue;
    u16 words[2048];
    queue.Measure(
        state, [&](long) { benchmark::DoNotOptimize(ulvo_read_nvm_aq(queue.hw, 0, 0, 2048, words, true)); }, 5000);
}
BENCHMARK(BM_AdminNvmRead4K)->Iterations(5000);

} // namespace
