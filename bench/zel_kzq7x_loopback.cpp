// Frames per second through the 100-megabit module's data path on the
// simulated host: transmit with confirmation -> the command unit in MAC
// loopback -> the receive unit -> receive, for 64-byte and 1518-byte frames,
// against a plain copy of the same bytes there and back in the same run.
// Every command-block and RFD access copies the whole 2 KiB block, which is
// what this keeps in view.
#include <string.h>

#include <string>
#include <vector>

#include "bench_support.h"
#include "sim/core/simulation.h"
#include "zel/adapters/module1/kzq7x_device_data.h"
#include "zel_adapter.h"
#include "zel_link_calls.h"
#include "zel_os.h"
#include "zel_txrx_calls.h"

namespace {

// One 100-megabit function opened for traffic, started, in MAC loopback with
// the receive unit on.
struct LoopedAdapter {
    LoopedAdapter()
    {
        char ids[64];
        snprintf(ids, sizeof(ids), "0x%04x 0x7a21 0x%04x 0x0001", zel::kzq7x::kVendorId, zel::kzq7x::kVendorId);
        const std::string topology = std::string("function 0005:00:00.0\n  ids ") + ids +
                                     "\n  revision 0x08\n  class 0x020000\n  bar 0 mem32 4K\n  bar 1 io 32\n"
                                     "  bar 2 mem32 128K\n  model kzq7x\n";
        std::string error;
        if (!zkt::sim::InstallTopology(topology, "bench", &error))
            return;
        installed = true;
        if (ZelInitializeOsEx(ZEL_OS_START_OPTIONS{0, 0, 0}) != ZEL_SUCCESS)
            return;
        DEVICE_LOCATION location = {};
        location.Segment = 5;
        if (ZelInitializeAdapter(location, nullptr, &handle, 0x80000000u) != ZEL_SUCCESS)
            return;
        LINK_SETTINGS settings = {};
        if (ZelStartAdapter(handle) != ZEL_SUCCESS || ZelGetLinkSettings(handle, &settings) != ZEL_SUCCESS)
            return;
        settings.LoopbackMode = 1;
        ready = ZelResetLink(handle, &settings, nullptr) == ZEL_SUCCESS && ZelSetReceiveUnit(handle, 1) == ZEL_SUCCESS;
    }
    ~LoopedAdapter()
    {
        if (handle)
            ZelReleaseAdapter(handle);
        if (installed) {
            ZelExitOs();
            zkt::sim::Uninstall();
        }
    }
    // One frame out and back; false when it did not come back whole.
    bool RoundTrip(std::vector<u8> &frame, std::vector<u8> &back)
    {
        if (ZelTransmitDataAndConfirm(handle, frame.data(), (u32)frame.size(), 10, nullptr) != ZEL_SUCCESS)
            return false;
        u32 size = (u32)back.size();
        s32 end_of_frame = 0;
        return ZelReceiveData(handle, back.data(), &size, &end_of_frame) == ZEL_SUCCESS && size == frame.size();
    }
    ADAPTER_HANDLE handle = nullptr;
    bool installed = false;
    bool ready = false;
};

void BM_Kzq7xLoopbackFrames(benchmark::State &state)
{
    LoopedAdapter adapter;
    if (!adapter.ready) {
        state.SkipWithError("the simulated 100-megabit adapter did not start");
        return;
    }
    std::vector<u8> frame((size_t)state.range(0));
    for (size_t i = 0; i < frame.size(); i++)
        frame[i] = (u8)(i * 13);
    std::vector<u8> back(2048);
    for (auto _ : state) {
        if (!adapter.RoundTrip(frame, back)) {
            state.SkipWithError("a frame did not come back");
            return;
        }
    }
    const long calls = 2000;
    const double measured = zkt::bench::NanosecondsPerCall([&](long) { adapter.RoundTrip(frame, back); }, calls);
    // The floor: the frame copied into a transmit buffer and out of a receive buffer.
    std::vector<u8> buffer(2048);
    const double reference = zkt::bench::NanosecondsPerCall(
        [&](long) {
            memcpy(buffer.data(), frame.data(), frame.size());
            benchmark::ClobberMemory();
            memcpy(back.data(), buffer.data(), frame.size());
            benchmark::ClobberMemory();
        },
        calls * 100);
    zkt::bench::ReportRatio(state, measured, reference);
    state.counters["frames_per_s"] = measured > 0 ? 1e9 / measured : 0;
    state.counters["copy_frames_per_s"] = reference > 0 ? 1e9 / reference : 0;
}
BENCHMARK(BM_Kzq7xLoopbackFrames)->Arg(64)->Arg(1518)->Iterations(2000);

} // namespace
