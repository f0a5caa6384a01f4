// A 4 MiB image written whole onto the blank flash of a simulated
// 40-gigabit function: byte by byte through the byte-write registers (first
// MAC generation) against dword bursts through the SPI controller (second
// generation), each with a dense image and with one whose every other
// 4 KiB page is erased (0xFF runs the writers pass over), in one run.
#include <string.h>

#include <vector>

#include "bench_support.h"
#include "sim/core/simulation.h"
#include "tests/zel/module5/brenmoor_topology.h"
#include "zel_flash_calls.h"

namespace {

constexpr u32 kImageBytes = 0x400000;
constexpr u32 kEraseNoCarry = 0x2; // erased first, no addresses to carry

// A blank function of one MAC generation with a 4 MiB part in its window.
struct BlankFlash {
    explicit BlankFlash(u16 device)
    {
        std::string error;
        if (!zkt::sim::InstallTopology(
                zkt::test::BrenmoorTopology("flash-size 4M\nflash-bar 0x188\nnvm-blank yes", device), "bench", &error))
            return;
        ZEL_OS_START_OPTIONS options = {0, 0, 0};
        if (ZelInitializeOsEx(options) != ZEL_SUCCESS)
            return;
        DEVICE_LOCATION location = {};
        location.Bus = 1;
        ok = ZelInitializeAdapter(location, nullptr, &handle, 0x60000000) == ZEL_SUCCESS;
    }
    ~BlankFlash()
    {
        if (handle)
            ZelReleaseAdapter(handle);
        ZelExitOs();
        zkt::sim::Uninstall();
    }
    double Write(std::vector<u8> &image, bool *written)
    {
        return zkt::bench::NanosecondsPerCall(
            [&](long) {
                *written = *written && ZelWriteFlashImageEx(handle, image.data(), (u32)image.size(), kEraseNoCarry,
                                                            nullptr) == ZEL_SUCCESS;
            },
            1);
    }
    ADAPTER_HANDLE handle = nullptr;
    bool ok = false;
};

std::vector<u8> Image(bool with_runs)
{
    std::vector<u8> image(kImageBytes);
    for (u32 i = 0; i < kImageBytes; i++)
        image[i] = with_runs && (i / 4096) % 2 ? 0xFF : (u8)(i * 31 % 255); // never 0xFF in the dense pages
    return image;
}

void BM_BrenmoorBlankImageByteWritesAgainstSpi(benchmark::State &state)
{
    std::vector<u8> dense = Image(false), runs = Image(true);
    double byte_dense = 0, byte_runs = 0, spi_dense = 0, spi_runs = 0;
    bool written = true;
    for (auto _ : state) {
        {
            BlankFlash first(0x4E00);
            if (!first.ok) {
                state.SkipWithError("the first-generation function did not open");
                return;
            }
            byte_dense = first.Write(dense, &written);
            byte_runs = first.Write(runs, &written);
        }
        {
            BlankFlash second(0x4E30);
            if (!second.ok) {
                state.SkipWithError("the second-generation function did not open");
                return;
            }
            spi_dense = second.Write(dense, &written);
            spi_runs = second.Write(runs, &written);
        }
    }
    if (!written) {
        state.SkipWithError("an image write failed");
        return;
    }
    zkt::bench::ReportRatio(state, byte_dense, spi_dense);
    state.counters["byte_write_runs_vs_dense"] = byte_dense > 0 ? byte_runs / byte_dense : 0;
    state.counters["spi_runs_vs_dense"] = spi_dense > 0 ? spi_runs / spi_dense : 0;
}
BENCHMARK(BM_BrenmoorBlankImageByteWritesAgainstSpi)->Iterations(1);

} // namespace
