// Identifying the SFP+ module of a 10-gigabit port (its bytes over
// bit-banged I2C through the I2C control register) against as many plain
// register reads of the same simulated port, in the same run.
#include "bench_support.h"
#include "sim/core/simulation.h"
#include "sim/dulme/dulme_model.h"
#include "zel/adapters/module3/dulme_adapter.h"
#include "zel/adapters/module3/shared/dulme_api.h"
#include "zel/adapters/module3/shared/dulme_osdep.h"
#include "zel_adapter.h"
#include "zel_os.h"

namespace {

// The identification of a module of the maker reads bytes 0, 6, 3, 8 and
// the three OUI bytes.
constexpr u32 kModuleBytes = 7;

u32 g_media = dulme_media_fiber;
u32 FibreMedia(dulme_hw *)
{
    return g_media;
}

void BM_DulmeSfpIdentifyVsRegisterReads(benchmark::State &state)
{
    zkt::sim::Install();
    ZEL_OS_START_OPTIONS options = {0, 0, 0};
    ADAPTER_HANDLE handle = nullptr;
    DEVICE_LOCATION location = {};
    location.Segment = 2;
    location.DeviceFunction = ZEL_LOCATION_DEVICE_FUNCTION(0, 0);
    if (ZelInitializeOsEx(options) != ZEL_SUCCESS ||
        ZelInitializeAdapter(location, nullptr, &handle, 0) != ZEL_SUCCESS) {
        state.SkipWithError("the adapter did not open on the simulated host");
        zkt::sim::Uninstall();
        return;
    }
    dulme_hw *hw = zel::dulme::HwOf(_ZelHandleToStructurePtr(handle));
    hw->mac.ops.get_media_type = FibreMedia;
    auto identify = [&](long) {
        hw->phy.type = dulme_phy_unknown;
        (void)dulme_identify_sfp_module_generic(hw);
    };
    auto registers = [&](long) {
        for (u32 i = 0; i < kModuleBytes; i++)
            (void)DULME_READ_REG(hw, 0x00008);
    };
    for (auto _ : state)
        identify(0);
    const double measured = zkt::bench::NanosecondsPerCall(identify, 2);
    const double reference = zkt::bench::NanosecondsPerCall(registers, 2);
    zkt::bench::ReportRatio(state, measured, reference);
    ZelReleaseAdapter(handle);
    ZelExitOs();
    zkt::sim::Uninstall();
}
BENCHMARK(BM_DulmeSfpIdentifyVsRegisterReads)->Iterations(1);

} // namespace
