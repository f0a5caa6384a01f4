// The cost of a debug print whose class is off, against an empty call: the
// disabled path stands in every register access, so it must stay a few ns.
#include "bench_support.h"
#include "zel_debug.h"

__attribute__((noinline)) static STATUS_CODE EmptyCall(u32 mask, const char *format, u32 value)
{
    benchmark::DoNotOptimize(mask);
    benchmark::DoNotOptimize(format);
    benchmark::DoNotOptimize(value);
    return 0;
}

static void BM_DisabledMaskedDebugPrint(benchmark::State &state)
{
    ZelEnableDebugPrint(0x200); // another class is on: the check still fails fast
    u32 value = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(ZelMaskedDebugPrint(0x2, "Read register 0x%08x\n", value++));

    const long calls = 20000000;
    const double measured = zkt::bench::NanosecondsPerCall(
        [](long i) { benchmark::DoNotOptimize(ZelMaskedDebugPrint(0x2, "Read register 0x%08x\n", (u32)i)); }, calls);
    const double reference = zkt::bench::NanosecondsPerCall(
        [](long i) { benchmark::DoNotOptimize(EmptyCall(0x2, "Read register 0x%08x\n", (u32)i)); }, calls);
    zkt::bench::ReportRatio(state, measured, reference);
}
BENCHMARK(BM_DisabledMaskedDebugPrint)->Iterations(1000000);
