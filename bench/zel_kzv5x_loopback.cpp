// Frames per second through the first 10-gigabit module's data path on the
// simulated host: transmit with confirmation -> the controller in MAC
// loopback -> the receive ring -> receive, for 64-byte and 1514-byte frames,
// against a plain copy of the same bytes there and back in the same run.
// Every frame costs a descriptor write and two register writes out, and a
// descriptor read, a copy and a tail write back.
#include <string.h>

#include <string>
#include <vector>

#include "bench_support.h"
#include "simulated_adapter.h"
#include "sim/core/simulation.h"
#include "zel/adapters/module2/kzv5x_device_data.h"
#include "zel_adapter.h"
#include "zel_link_calls.h"
#include "zel_os.h"
#include "zel_txrx_calls.h"

namespace {

std::string Kzv5xTopology()
{
    char ids[64];
    snprintf(ids, sizeof(ids), "0x%04x 0x%04x 0x%04x 0x0001", zel::kzv5x::kVendorId, zel::kzv5x::kXpakDeviceId,
             zel::kzv5x::kVendorId);
    return std::string("function 0006:00:00.0\n  ids ") + ids +
           "\n  class 0x020000\n  bar 0 mem32 128K\n  bar 1 mem32 512K\n  bar 2 io 8\n  model kzv5x\n";
}

// One first 10-gigabit function, both units on.
struct LoopedAdapter : zkt::bench::LoopedAdapter {
    LoopedAdapter() : zkt::bench::LoopedAdapter(Kzv5xTopology(), 6, true) {}
};

void BM_Kzv5xLoopbackFrames(benchmark::State &state)
{
    LoopedAdapter adapter;
    zkt::bench::RunLoopbackFrames(state, adapter, "the simulated first 10-gigabit adapter did not start");
}
BENCHMARK(BM_Kzv5xLoopbackFrames)->Arg(64)->Arg(1514)->Iterations(2000);

} // namespace
