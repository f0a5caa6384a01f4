// The 100-gigabit PHY's Q-value eye report against a general JSON library's
// dump of the same grid (192 rows of 64, 128 and 256 columns), in the same
// run: the ratio to the reference, and the time per grid cell, which stays
// flat when the report grows linearly with the columns.
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "bench_support.h"
#include "phy_ctrl_status_okl.h"
#include "tests/agent/phy/synthetic_eye.h"

namespace {

constexpr unsigned kRows = 192;

void BM_EyeReport(benchmark::State &state)
{
    const auto columns = static_cast<unsigned>(state.range(0));
    zkt::test::SyntheticEye grid(columns, kRows, 1,
                                 [](unsigned x, unsigned y) { return static_cast<float>((x * kRows + y) % 1000) / 97.0f; });
    std::string text;
    const long calls = 20;
    for (auto _ : state) {
        const double measured = zkt::bench::NanosecondsPerCall(
            [&](long) {
                PhyCtrlStatusOKL::PlotEyeUsingQValues(&grid.eye, text);
                benchmark::DoNotOptimize(text.data());
            },
            calls);
        const double reference = zkt::bench::NanosecondsPerCall(
            [&](long) {
                nlohmann::ordered_json json;
                for (unsigned n = 0; n < kRows; n++) {
                    const unsigned row = kRows - 1 - n;
                    std::vector<float> values(columns);
                    for (unsigned k = 0; k < columns; k++)
                        values[k] = grid.q[k * kRows + row];
                    json[std::to_string(n)] = values;
                }
                std::string dumped = json.dump();
                benchmark::DoNotOptimize(dumped.data());
            },
            calls);
        zkt::bench::ReportRatio(state, measured, reference);
        state.counters["ns_per_cell"] = measured / (columns * kRows);
    }
}
BENCHMARK(BM_EyeReport)->Arg(64)->Arg(128)->Arg(256)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
