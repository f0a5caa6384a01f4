// Frames per second through the 10-gigabit module's data path on the
// simulated host: transmit with confirmation -> the model's DMA engine in MAC
// loopback -> receive, for 64-byte and 1514-byte frames, against a plain
// copy of the same bytes there and back in the same run; and the free-count
// walk of descriptor write-back against head write-back on a 4096-descriptor
// ring, one measured against the other.
#include <string>
#include <vector>

#include "bench_support.h"
#include "sim/core/simulation.h"
#include "zel/adapters/module3/dulme_device_ids.h"
#include "zel/adapters/module3/dulme_queue.h"
#include "zel_adapter.h"
#include "zel_link_calls.h"
#include "zel_os.h"
#include "zel_txrx_calls.h"

namespace {

// A ZV59 port opened for traffic, started, in MAC loopback with both units on.
struct LoopedAdapter {
    LoopedAdapter()
    {
        char ids[64];
        snprintf(ids, sizeof(ids), "0x%04x 0x%04x 0x%04x 0x0001", zel::dulme::kVendorId, zel::dulme::kDefaultZv59Id,
                 zel::dulme::kVendorId);
        const std::string topology = std::string("function 0002:00:00.0\n  ids ") + ids +
                                     "\n  revision 0x01\n  class 0x020000\n  bar 0 mem64 128K\n  bar 2 io 32\n"
                                     "  bar 3 mem32 16K\n  model dulme\n";
        std::string error;
        if (!zkt::sim::InstallTopology(topology, "bench", &error))
            return;
        installed = true;
        if (ZelInitializeOsEx(ZEL_OS_START_OPTIONS{0, 0, 0}) != ZEL_SUCCESS)
            return;
        DEVICE_LOCATION location = {};
        location.Segment = 2;
        if (ZelInitializeAdapter(location, nullptr, &handle, 0x80000000u) != ZEL_SUCCESS)
            return;
        LINK_SETTINGS settings = {};
        if (ZelStartAdapter(handle) != ZEL_SUCCESS || ZelGetLinkSettings(handle, &settings) != ZEL_SUCCESS)
            return;
        settings.LoopbackMode = 1;
        ready = ZelResetLink(handle, &settings, nullptr) == ZEL_SUCCESS && ZelSetTransmitUnit(handle, 1) == ZEL_SUCCESS &&
                ZelSetReceiveUnit(handle, 1) == ZEL_SUCCESS;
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
    bool RoundTrip(std::vector<u8> &frame, std::vector<u8> &back)
    {
        if (ZelTransmitDataAndConfirm(handle, frame.data(), (u32)frame.size(), 10, nullptr) != ZEL_SUCCESS)
            return false;
        u32 size = (u32)back.size();
        s32 status = 0;
        return ZelReceiveDataOnQueue(handle, 0, back.data(), &size, &status) == ZEL_SUCCESS && size == frame.size();
    }
    ADAPTER_HANDLE handle = nullptr;
    bool installed = false;
    bool ready = false;
};

void BM_DulmeLoopbackFrames(benchmark::State &state)
{
    LoopedAdapter adapter;
    zkt::bench::RunLoopbackFrames(state, adapter, "the simulated 10-gigabit adapter did not start");
}
BENCHMARK(BM_DulmeLoopbackFrames)->Arg(64)->Arg(1514)->Iterations(2000);

// The free count of an empty 4096-descriptor ring: the write-back walk reads
// every descriptor, head write-back reads one word.
void BM_DulmeFreeCountWriteBackVsHead(benchmark::State &state)
{
    LoopedAdapter adapter;
    if (!adapter.ready || ZelFreeTransmitResources(adapter.handle) != ZEL_SUCCESS ||
        ZelAllocateTransmitResources(adapter.handle, 4096, 0) != ZEL_SUCCESS) {
        state.SkipWithError("the simulated 10-gigabit adapter did not start");
        return;
    }
    auto count_with = [&](u32 method) {
        ZelSetResourceCalculationMethod(adapter.handle, method, 1);
        _ZelDulmeSetupTransmitStructuresPerQueue(adapter.handle, 0);
        u32 free = 0;
        const double ns = zkt::bench::NanosecondsPerCall(
            [&](long) { _ZelDulmeGetTransmitDescriptorCountOnQueue(adapter.handle, 0, &free); }, 200);
        return free == 4095 ? ns : -1.0;
    };
    double write_back = 0, head = 0;
    for (auto _ : state) {
        write_back = count_with(1);
        head = count_with(4);
    }
    if (write_back < 0 || head < 0) {
        state.SkipWithError("a count was not 4095");
        return;
    }
    zkt::bench::ReportRatio(state, write_back, head);
}
BENCHMARK(BM_DulmeFreeCountWriteBackVsHead)->Iterations(3);

} // namespace
