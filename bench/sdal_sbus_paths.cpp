// SBus reads through kelvra_sbus on the agent's road against direct calls of
// the registered routine (the cost of the reconnect step and logging checks
// per operation); and 1,000 remote writes and a read batched into one line
// against the same commands sent one by one, over loopback.
#include "bench_support.h"
#include "sdal.h"
#include "sim/serdes/sbus_chip_model.h"
#include "sim/serdes/sdra_peer.h"

namespace {

uint Routine(Sdal_t *sdal, uint addr, unsigned char reg, unsigned char command, uint *data)
{
    auto *chip = static_cast<zkt::sim::SbusChipModel *>(sdal->client_data);
    std::uint32_t word = *data;
    const bool ok = chip->Command(addr, reg, command, &word);
    *data = word;
    return ok ? 1 : 0;
}

void BM_SbusReadThroughLibrary(benchmark::State &state)
{
    zkt::sim::SbusChipModel chip;
    Sdal_t *sdal = sdal_construct();
    sdal->client_data = &chip;
    sdal_register_sbus_fn(sdal, Routine, nullptr, nullptr);
    sdal->max_sbus_addr[0][0] = 5;
    const long calls = 10000;
    for (auto _ : state) {
        const double library = zkt::bench::NanosecondsPerCall([&](long) { benchmark::DoNotOptimize(kelvra_sbus_rd(sdal, 1, 2)); }, calls);
        const double direct = zkt::bench::NanosecondsPerCall(
            [&](long) {
                uint data = 0;
                benchmark::DoNotOptimize(Routine(sdal, 1, 2, 2, &data));
            },
            calls);
        zkt::bench::ReportRatio(state, library, direct);
    }
    sdal_destruct(sdal);
}
BENCHMARK(BM_SbusReadThroughLibrary)->Iterations(5);

void RemoteWrites(benchmark::State &state, int max_buffered)
{
    zkt::sim::SbusChipModel chip;
    zkt::sim::SdraPeer peer(&chip);
    if (!peer.Start()) {
        state.SkipWithError("no loopback server");
        return;
    }
    Sdal_t *sdal = sdal_construct();
    sdal->max_sbus_addr[0][0] = 5;
    sdal_connect(sdal, "127.0.0.1", peer.port());
    sdal->max_cmds_buffered = max_buffered;
    for (auto _ : state) {
        for (uint i = 0; i < 1000; i++)
            kelvra_sbus_wr(sdal, 1, 5, i);
        benchmark::DoNotOptimize(kelvra_sbus_rd(sdal, 1, 5));
    }
    sdal_destruct(sdal);
}

void BM_RemoteWritesBatched(benchmark::State &state) { RemoteWrites(state, 1000); }
void BM_RemoteWritesUnbatched(benchmark::State &state) { RemoteWrites(state, 0); }
BENCHMARK(BM_RemoteWritesBatched)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RemoteWritesUnbatched)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
