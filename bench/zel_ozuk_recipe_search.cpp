// The switch's recipe search on the simulated 100-gigabit firmware: a
// later search, which finds every recipe known and reads nothing, against
// the first search of the same run, which reads all 64 recipes and the 256
// profiles' recipe sets from the firmware.
#include "bench_support.h"
#include "ozuk_bench_support.h"
#include "sim/core/simulation.h"
#include "zel/adapters/module7/ozuk_adapter.h"
#include "zel/adapters/module7/ozuk_recipe.h"
#include "zel_os.h"

namespace {

struct OpenPort {
    OpenPort()
    {
        zkt::sim::Install();
        ZEL_OS_START_OPTIONS options = {0, 0, 0};
        if (ZelInitializeOsEx(options) != ZEL_SUCCESS)
            return;
        DEVICE_LOCATION location = zkt::bench::BuiltInOzukLocation();
        ok = ZelInitializeAdapter(location, nullptr, &handle, 0x10000000) == ZEL_SUCCESS;
        hw = ok ? zel::ozuk::HwOf(_ZelHandleToStructurePtr(handle)) : nullptr;
        // Every recipe ID exists in the firmware: each a root of itself.
        for (u8 id = 10; hw && id < OZUK_MAX_RECIPES; id++) {
            u8 element[OZUK_RECIPE_ELEMENT_SIZE] = {};
            element[0] = id;
            element[4 + id / 8] = (u8)(1u << (id % 8));
            element[16] = (u8)(0x80 | id);
            element[18] = element[19] = element[20] = element[21] = 0x80;
            ok = ok && ozuk_aq_add_recipe(hw, element, 1, nullptr) == OZUK_SUCCESS;
        }
    }
    ~OpenPort()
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

void BM_OzukRecipeSearchCached(benchmark::State &state)
{
    OpenPort port;
    if (!port.ok) {
        state.SkipWithError("the 100-gigabit port did not open on the simulated host");
        return;
    }
    ozuk_lookup_words none = {};
    none.word_count = 1;
    none.fv_word_list[0] = {0xEE, 0};
    auto later = [&](long) { benchmark::DoNotOptimize(ozuk_find_recp(port.hw, &none)); };
    auto first = [&](long) {
        for (u32 i = 0; i < OZUK_MAX_RECIPES; i++)
            port.hw->switch_state->recipe_list[i].created = 0; // forgotten: read again
        benchmark::DoNotOptimize(ozuk_find_recp(port.hw, &none));
    };
    later(0);
    for (auto _ : state)
        later(0);
    const double measured = zkt::bench::NanosecondsPerCall(later, 2000);
    zkt::bench::ReportRatio(state, measured, zkt::bench::NanosecondsPerCall(first, 20));
}
BENCHMARK(BM_OzukRecipeSearchCached)->Iterations(2000);

} // namespace
