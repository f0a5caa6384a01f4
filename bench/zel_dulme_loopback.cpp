// Frames per second through the 10-gigabit module's data path on the
// simulated host: transmit with confirmation -> the model's DMA engine in MAC
// loopback -> receive, for 64-byte and 1514-byte frames, against a plain
// copy of the same bytes there and back in the same run; and the free-count
// walk of descriptor write-back against head write-back on a 4096-descriptor
// ring, one measured against the other.
#include <string>
#include <vector>

#include "bench_support.h"
#include "simulated_adapter.h"
#include "sim/core/simulation.h"
#include "zel/adapters/module3/dulme_device_ids.h"
#include "zel/adapters/module3/dulme_queue.h"
#include "zel_adapter.h"
#include "zel_link_calls.h"
#include "zel_os.h"
#include "zel_txrx_calls.h"

namespace {

std::string Zv59Topology()
{
    char ids[64];
    snprintf(ids, sizeof(ids), "0x%04x 0x%04x 0x%04x 0x0001", zel::dulme::kVendorId, zel::dulme::kDefaultZv59Id,
             zel::dulme::kVendorId);
    return std::string("function 0002:00:00.0\n  ids ") + ids +
           "\n  revision 0x01\n  class 0x020000\n  bar 0 mem64 128K\n  bar 2 io 32\n"
           "  bar 3 mem32 16K\n  model dulme\n";
}

// A ZV59 port, both units on, receiving from queue 0.
STATUS_CODE ReceiveOnQueue0(ADAPTER_HANDLE handle, void *buffer, u32 *size, s32 *status)
{
    return ZelReceiveDataOnQueue(handle, 0, buffer, size, status);
}
struct LoopedAdapter : zkt::bench::LoopedAdapter {
    LoopedAdapter() : zkt::bench::LoopedAdapter(Zv59Topology(), 2, true, ReceiveOnQueue0) {}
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
