// A WQ72's 16 MiB flash read and written through the firmware's host
// interface in 1 KiB chunks, each against a read of the same flash through
// the memory window above the registers in the same run.
#include <stdio.h>

#include <vector>

#include "bench_support.h"
#include "sim/core/simulation.h"
#include "sim/dulme/dulme_model.h"
#include "zel/adapters/module3/dulme_flash_update.h"
#include "zel_adapter.h"
#include "zel_os.h"

namespace {

constexpr u32 kFlashBytes = 16u << 20;

// The WQ72 on its own segment, its flash a 16 MiB part, opened with the flash.
struct Wq72Flash {
    Wq72Flash()
    {
        const std::string topology = "function 0006:00:00.0\n  ids 0x1e5a 0x2a50 0x1e5a 0x0001\n  class 0x020000\n"
                                     "  revision 0x01\n  bar 0 mem64 32M\n  bar 3 mem32 16K\n  model dulme\n";
        std::string error;
        sim = zkt::sim::InstallTopology(topology, "bench", &error);
        if (!sim)
            return;
        auto *model = static_cast<zkt::sim::DulmeModel *>(sim->Function("0006:00:00.0")->model());
        zkt::sim::SpiFlashConfig config = model->flash().chip().config();
        config.size = kFlashBytes;
        config.capacity = 0x18;
        model->flash().chip().Configure(config);
        DEVICE_LOCATION location = {};
        location.Segment = 6;
        if (ZelInitializeOsEx(ZEL_OS_START_OPTIONS{0, 0, 0}) != ZEL_SUCCESS ||
            ZelInitializeAdapter(location, nullptr, &handle, 0x40000000) != ZEL_SUCCESS)
            return;
        // The window the straps show, mapped for the reference read.
        u32 length = kFlashBytes;
        window_physical = _ZelHandleToStructurePtr(handle)->RegisterBasePhysical + 0x40000;
        if (ZelMmapAddress(&window, window_physical, &length) != ZEL_SUCCESS)
            window = nullptr;
    }
    ~Wq72Flash()
    {
        if (window)
            ZelUnmapAddress(window, window_physical, kFlashBytes);
        if (handle)
            ZelReleaseAdapter(handle);
        if (sim) {
            ZelExitOs();
            zkt::sim::Uninstall();
        }
    }
    // The reference: every dword of the flash through the window.
    double WindowReadNs()
    {
        return zkt::bench::NanosecondsPerCall(
            [&](long) {
                u32 sum = 0;
                for (u32 at = 0; at < kFlashBytes; at += 4)
                    sum += ZelReadRegister32(static_cast<u8 *>(window) + at);
                benchmark::DoNotOptimize(sum);
            },
            1);
    }

    zkt::sim::Simulation *sim = nullptr;
    ADAPTER_HANDLE handle = nullptr;
    void *window = nullptr;
    u64 window_physical = 0;
};

void BM_DulmeHostIfFlashRead(benchmark::State &state)
{
    Wq72Flash port;
    if (!port.handle || !port.window) {
        state.SkipWithError("the WQ72 with its 16 MiB flash did not open on the simulated host");
        return;
    }
    std::vector<u8> buffer(kFlashBytes);
    auto read = [&](long) {
        benchmark::DoNotOptimize(_ZelDulmeHostIfReadFlashData(port.handle, 0, kFlashBytes, buffer.data(), nullptr));
    };
    for (auto _ : state)
        read(0);
    zkt::bench::ReportRatio(state, zkt::bench::NanosecondsPerCall(read, 1), port.WindowReadNs());
}
BENCHMARK(BM_DulmeHostIfFlashRead)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_DulmeHostIfFlashWrite(benchmark::State &state)
{
    Wq72Flash port;
    if (!port.handle || !port.window) {
        state.SkipWithError("the WQ72 with its 16 MiB flash did not open on the simulated host");
        return;
    }
    std::vector<u8> image(kFlashBytes);
    for (u32 i = 0; i < image.size(); i++)
        image[i] = (u8)(i * 7 + (i >> 12));
    auto write = [&](long) {
        benchmark::DoNotOptimize(_ZelDulmeHostIfWriteFlashData(port.handle, 0, kFlashBytes, image.data(), nullptr));
    };
    for (auto _ : state)
        write(0);
    zkt::bench::ReportRatio(state, zkt::bench::NanosecondsPerCall(write, 1), port.WindowReadNs());
}
BENCHMARK(BM_DulmeHostIfFlashWrite)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
