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
#include "simulated_adapter.h"
#include "sim/core/simulation.h"
#include "zel/adapters/module1/kzq7x_device_data.h"
#include "zel_adapter.h"
#include "zel_link_calls.h"
#include "zel_os.h"
#include "zel_txrx_calls.h"

namespace {

std::string Kzq7xTopology()
{
    char ids[64];
    snprintf(ids, sizeof(ids), "0x%04x 0x7a21 0x%04x 0x0001", zel::kzq7x::kVendorId, zel::kzq7x::kVendorId);
    return std::string("function 0005:00:00.0\n  ids ") + ids +
           "\n  revision 0x08\n  class 0x020000\n  bar 0 mem32 4K\n  bar 1 io 32\n"
           "  bar 2 mem32 128K\n  model kzq7x\n";
}

// One 100-megabit function, the receive unit on.
struct LoopedAdapter : zkt::bench::LoopedAdapter {
    LoopedAdapter() : zkt::bench::LoopedAdapter(Kzq7xTopology(), 5, false) {}
};

void BM_Kzq7xLoopbackFrames(benchmark::State &state)
{
    LoopedAdapter adapter;
    zkt::bench::RunLoopbackFrames(state, adapter, "the simulated 100-megabit adapter did not start");
}
BENCHMARK(BM_Kzq7xLoopbackFrames)->Arg(64)->Arg(1518)->Iterations(2000);

} // namespace
