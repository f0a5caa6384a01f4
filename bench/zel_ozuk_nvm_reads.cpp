// The 100-gigabit NVM through the simulated firmware: the whole 16 MiB flash
// read by 4 KiB pages (4096 commands) and the software checksum over a
// 32K-word shadow RAM (16 reads of 2048 words), each against a memcpy of the
// same bytes in the same run.
#include <string.h>

#include <vector>

#include "bench_support.h"
#include "ozuk_bench_support.h"
#include "sim/core/simulation.h"
#include "sim/ozuk/ozuk_model.h"
#include "zel/adapters/module7/ozuk_adapter.h"
#include "zel/adapters/module7/ozuk_common.h"
#include "zel_os.h"

namespace {

// The built-in host's first 100-gigabit port, opened keeping its admin queue
// and NVM access, its shadow RAM set to 32K words.
struct NvmPort {
    NvmPort()
    {
        zkt::sim::Install();
        ZEL_OS_START_OPTIONS options = {0, 0, 0};
        if (ZelInitializeOsEx(options) != ZEL_SUCCESS)
            return;
        DEVICE_LOCATION location = zkt::bench::BuiltInOzukLocation();
        if (ZelInitializeAdapter(location, nullptr, &handle, 0x30000000) != ZEL_SUCCESS)
            return;
        auto *model = static_cast<zkt::sim::OzukModel *>(zkt::sim::Current()->Function(zkt::bench::kBuiltInOzukPort)->model());
        model->firmware().nvm.SetShadowRamWords(32768);
        hw = zel::ozuk::HwOf(zel::ozuk::OpenAdapter(handle));
        hw->nvm.sr_words = 32768;
        ok = true;
    }
    ~NvmPort()
    {
        if (handle)
            ZelReleaseAdapter(handle);
        ZelExitOs();
        zkt::sim::Uninstall();
    }
    ADAPTER_HANDLE handle = nullptr;
    hw_100g *hw = nullptr;
    bool ok = false;
};

void BM_OzukWholeFlashByPages(benchmark::State &state)
{
    NvmPort port;
    if (!port.ok) {
        state.SkipWithError("the 100-gigabit port did not open on the simulated host");
        return;
    }
    std::vector<u8> flash(16u << 20);
    auto read = [&](long) {
        u32 size = (u32)flash.size();
        benchmark::DoNotOptimize(_ZelOzukReadFlashImageByPages(port.handle, flash.data(), &size, nullptr));
    };
    for (auto _ : state)
        read(0);
    zkt::bench::ReportRatio(state, zkt::bench::NanosecondsPerCall(read, 2), zkt::bench::MemcpyNanoseconds((u32)flash.size(), 20));
}
BENCHMARK(BM_OzukWholeFlashByPages)->Iterations(1);

void BM_OzukShadowRamChecksum(benchmark::State &state)
{
    NvmPort port;
    if (!port.ok) {
        state.SkipWithError("the 100-gigabit port did not open on the simulated host");
        return;
    }
    auto checksum = [&](long) {
        u16 value = 0;
        benchmark::DoNotOptimize(ozuk_calc_sr_checksum(port.hw, &value));
    };
    for (auto _ : state)
        checksum(0);
    zkt::bench::ReportRatio(state, zkt::bench::NanosecondsPerCall(checksum, 20), zkt::bench::MemcpyNanoseconds(65536, 20000));
}
BENCHMARK(BM_OzukShadowRamChecksum)->Iterations(5);

} // namespace
