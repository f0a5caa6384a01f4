// 4096 EEPROM words of a 10-gigabit adapter read by bit-banged SPI through
// EEC, against the same words through the EEPROM read register in the same
// run on the same simulated port.
#include <string>

#include "bench_support.h"
#include "sim/core/simulation.h"
#include "sim/dulme/dulme_model.h"
#include "zel/adapters/module3/dulme_adapter.h"
#include "zel/adapters/module3/shared/dulme_api.h"
#include "zel_adapter.h"
#include "zel_os.h"

namespace {

constexpr u16 kWords = 4096;
constexpr const char *kPort = "0002:00:00.0";

void BM_DulmeEepromBitBangVsReadRegister(benchmark::State &state)
{
    zkt::sim::Simulation &sim = zkt::sim::Install();
    auto *model = static_cast<zkt::sim::DulmeModel *>(sim.Function(kPort)->model());
    std::string error;
    bool handled = false;
    model->nvm().Configure("eeprom-words", std::to_string(kWords), &error, &handled);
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
    static u16 words[kWords];
    for (auto _ : state)
        dulme_read_eeprom_buffer_bit_bang_generic(hw, 0, kWords, words);
    const double measured = zkt::bench::NanosecondsPerCall(
        [&](long) { dulme_read_eeprom_buffer_bit_bang_generic(hw, 0, kWords, words); }, 2);
    const double reference =
        zkt::bench::NanosecondsPerCall([&](long) { dulme_read_eerd_buffer_generic(hw, 0, kWords, words); }, 2);
    zkt::bench::ReportRatio(state, measured, reference);
    ZelReleaseAdapter(handle);
    ZelExitOs();
    zkt::sim::Uninstall();
}
BENCHMARK(BM_DulmeEepromBitBangVsReadRegister)->Iterations(1);

} // namespace
