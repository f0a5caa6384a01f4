// The exit-arc lookups of the second PCIe-LTSSM family's adapter: the 1,520
// value lookups (name to arc number) and the 1,520 name lookups (path to
// name, the dictionary parsed once beforehand), each against plain
// std::unordered_map lookups of the same keys in the same run
// (x_reference).
#include "bench_support.h"

#include <string>
#include <unordered_map>
#include <vector>

#include "adapter_tirhaven.h"
#include "number_word.h"

namespace {

// Every path and name of the dictionary, and plain maps of both.
struct Keys {
    Keys()
    {
        adapter.GetLTSSMExitArcNames("DETECT.DET_QUIET_RST.0", name); // parses the dictionary
        for (const auto &[main, subs] : adapter.exitArcNames)
            for (const auto &[sub, arcs] : subs)
                for (const auto &[arc, leaf] : arcs) {
                    paths.push_back(main + "." + sub + "." + arc);
                    names.push_back(leaf.data());
                    byPath[paths.back()] = names.back();
                    byName[names.back()] = static_cast<u32>(CheckedDecimal(arc));
                }
    }
    Adapter_Tirhaven adapter;
    std::string name;
    std::vector<std::string> paths, names;
    std::unordered_map<std::string, std::string> byPath;
    std::unordered_map<std::string, u32> byName;
};

Keys &TheKeys()
{
    static Keys keys;
    return keys;
}

void BM_ExitArcValueLookups(benchmark::State &state)
{
    Keys &keys = TheKeys();
    const long calls = static_cast<long>(keys.names.size());
    for (auto _ : state) {
        u32 value = 0, sum = 0;
        const double measured = zkt::bench::NanosecondsPerCall(
            [&](long i) {
                keys.adapter.GetLTSSMExitArcValue(keys.names[i], value);
                sum += value;
            },
            calls);
        const double reference = zkt::bench::NanosecondsPerCall([&](long i) { sum += keys.byName.at(keys.names[i]); },
                                                                calls);
        benchmark::DoNotOptimize(sum);
        zkt::bench::ReportRatio(state, measured, reference);
    }
}
BENCHMARK(BM_ExitArcValueLookups)->Iterations(20);

void BM_ExitArcNameLookups(benchmark::State &state)
{
    Keys &keys = TheKeys();
    const long calls = static_cast<long>(keys.paths.size());
    for (auto _ : state) {
        size_t length = 0;
        const double measured = zkt::bench::NanosecondsPerCall(
            [&](long i) {
                keys.adapter.GetLTSSMExitArcNames(keys.paths[i], keys.name);
                length += keys.name.size();
            },
            calls);
        const double reference =
            zkt::bench::NanosecondsPerCall([&](long i) { length += keys.byPath.at(keys.paths[i]).size(); }, calls);
        benchmark::DoNotOptimize(length);
        zkt::bench::ReportRatio(state, measured, reference);
    }
}
BENCHMARK(BM_ExitArcNameLookups)->Iterations(20);

} // namespace
