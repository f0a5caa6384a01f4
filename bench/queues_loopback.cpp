// Packets per second through the gigabit module's data path on the simulated
// host: transmit with confirmation -> the port's DMA engine in MAC loopback ->
// receive, for 64-byte and 1514-byte frames, against a plain memcpy of the
// same bytes there and back (the floor of the simulated path).
#include <string.h>

#include <memory>
#include <vector>

#include "bench_support.h"
#include "simulated_adapter.h"
#include "sim/gigabit/gbe_dma_rings.h"
#include "sim/gigabit/gbe_model.h"
#include "sim/core/simulation.h"
#include "zel_adapter.h"
#include "zel_os.h"
#include "zel_txrx_calls.h"

namespace {

// The OS layer started on the built-in host with its gigabit port open,
// started, both units on and MAC loopback set.
struct LoopedPort {
    LoopedPort()
    {
        zkt::sim::Simulation &simulation = zkt::sim::Install();
        auto *model = static_cast<zkt::sim::GigabitModel *>(simulation.Function("01:00.2")->model());
        engine = &model->dma();
        ZEL_OS_START_OPTIONS options = {0, 0, 0};
        if (ZelInitializeOsEx(options) != ZEL_SUCCESS)
            return;
        DEVICE_LOCATION location = {};
        location.Bus = 1;
        location.DeviceFunction = (u8)(0 | (2 << 5)); // device 0, function 2
        if (ZelInitializeAdapter(location, nullptr, &handle, 0x80000000u) != ZEL_SUCCESS)
            return;
        u32 rctl = 0;
        ready = ZelStartAdapter(handle) == ZEL_SUCCESS && ZelSetReceiveUnit(handle, 1) == ZEL_SUCCESS &&
                ZelSetTransmitUnit(handle, 1) == ZEL_SUCCESS && ZelReadMacRegister32(handle, 0x100, &rctl) == 0 &&
                ZelWriteMacRegister32(handle, 0x100, (rctl & ~0xC0u) | 0x40u) == 0;
    }
    ~LoopedPort()
    {
        if (handle)
            ZelReleaseAdapter(handle);
        ZelExitOs();
        zkt::sim::Uninstall();
    }
    bool RoundTrip(std::vector<u8> &frame, std::vector<u8> &back)
    {
        return zkt::bench::LoopbackRoundTrip(handle, frame, back, 0);
    }
    zkt::sim::GbeDmaEngine *engine = nullptr; // the port's DMA engine
    ADAPTER_HANDLE handle = nullptr;
    bool ready = false;
};

void BM_LoopbackPackets(benchmark::State &state)
{
    LoopedPort port;
    if (!port.ready) {
        state.SkipWithError("the simulated gigabit port did not start");
        return;
    }
    std::vector<u8> frame = zkt::bench::LoopbackFrame((u32)state.range(0));
    std::vector<u8> back(16384);
    for (auto _ : state) {
        if (!port.RoundTrip(frame, back)) {
            state.SkipWithError("a frame did not come back");
            return;
        }
    }
    const long calls = 2000;
    const double measured = zkt::bench::NanosecondsPerCall([&](long) { port.RoundTrip(frame, back); }, calls);
    // The floor: the frame copied into a transmit buffer and out of a receive buffer.
    std::vector<u8> buffer(16384);
    const double reference = zkt::bench::NanosecondsPerCall(
        [&](long) {
            memcpy(buffer.data(), frame.data(), frame.size());
            benchmark::ClobberMemory();
            memcpy(back.data(), buffer.data(), frame.size());
            benchmark::ClobberMemory();
        },
        calls * 100);
    zkt::bench::ReportRatio(state, measured, reference);
    state.counters["packets_per_s"] = measured > 0 ? 1e9 / measured : 0;
    state.counters["memcpy_packets_per_s"] = reference > 0 ? 1e9 / reference : 0;
}
BENCHMARK(BM_LoopbackPackets)->Arg(64)->Arg(1514)->Iterations(2000);

} // namespace
