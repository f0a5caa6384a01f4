// The 100-gigabit flash written through the SPI controller on a blank flash:
// a whole 16 MiB image (262,144 pieces of 64 bytes, every other one erased
// and skipped) and one 4 KiB sector read byte by byte, each against a memcpy
// of the same bytes in the same run.
#include <stdio.h>
#include <string.h>

#include <vector>

#include "bench_support.h"
#include "simulated_adapter.h"
#include "zel/adapters/module7/ozuk_adapter.h"
#include "zel/adapters/module7/ozuk_device_data.h"

namespace {

std::string BlankFlashTopology()
{
    char text[256];
    snprintf(text, sizeof(text),
             "function 0004:00:00.0\n  ids 0x%04x 0x1590 0x%04x 0x0001\n  class 0x020000\n  revision 0x01\n"
             "  bar 0 mem64 32M\n  model ozuk\n  setting blank-flash yes\n",
             zel::ozuk::kVendorId, zel::ozuk::kVendorId);
    return text;
}

void BM_OzukSpiWholeImage(benchmark::State &state)
{
    zkt::bench::SimulatedAdapter port(BlankFlashTopology(), zkt::bench::SegmentLocation(4), 0x60000000);
    if (!port.handle) {
        state.SkipWithError("the blank-flash port did not open on the simulated host");
        return;
    }
    std::vector<u8> image(16u << 20, 0xFF);
    for (u32 piece = 0; piece < image.size() / 64; piece += 2)
        memset(&image[64 * piece], (u8)piece, 64);
    // Already erased, no MAC addresses carried over: the pieces alone.
    auto write = [&](long) {
        benchmark::DoNotOptimize(
            _ZelOzukSpiWriteFlashImageEx(port.handle, image.data(), (u32)image.size(), 0x3, nullptr));
    };
    for (auto _ : state)
        write(0);
    zkt::bench::ReportRatio(state, zkt::bench::NanosecondsPerCall(write, 1), zkt::bench::MemcpyNanoseconds((u32)image.size(), 20));
}
BENCHMARK(BM_OzukSpiWholeImage)->Iterations(1);

void BM_OzukSpiSectorRead(benchmark::State &state)
{
    zkt::bench::SimulatedAdapter port(BlankFlashTopology(), zkt::bench::SegmentLocation(4), 0x60000000);
    if (!port.handle) {
        state.SkipWithError("the blank-flash port did not open on the simulated host");
        return;
    }
    std::vector<u8> sector(4096);
    auto read = [&](long) {
        u32 size = (u32)sector.size();
        benchmark::DoNotOptimize(_ZelOzukSpiReadFlashSector(port.handle, 3, sector.data(), &size));
    };
    for (auto _ : state)
        read(0);
    zkt::bench::ReportRatio(state, zkt::bench::NanosecondsPerCall(read, 10), zkt::bench::MemcpyNanoseconds(4096, 20000));
}
BENCHMARK(BM_OzukSpiSectorRead)->Iterations(3);

} // namespace
