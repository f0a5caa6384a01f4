// Packets per second through the 40-gigabit module's data path on the
// simulated host: transmit with confirmation -> the simulated port in MAC
// loopback -> the receive ring -> receive, for 64-byte and 1514-byte frames,
// against a plain copy of the same bytes there and back in the same run.
#include <string.h>

#include <string>
#include <vector>

#include "bench_support.h"
#include "simulated_adapter.h"
#include "sim/brenmoor/brenmoor_model.h"
#include "sim/core/machine.h"
#include "sim/core/simulation.h"
#include "tests/zel/module5/brenmoor_topology.h"
#include "zel_adapter.h"
#include "zel_generic.h"
#include "zel_os.h"
#include "zel_txrx_calls.h"

namespace {

DEVICE_LOCATION BusOne()
{
    DEVICE_LOCATION location = {};
    location.Bus = 1;
    return location;
}

// One 40-gigabit function opened for loopback traffic, started, its port
// looping frames back.
struct LoopedAdapter : zkt::bench::SimulatedAdapter {
    LoopedAdapter() : SimulatedAdapter(zkt::test::BrenmoorTopology("", 0x4E30), BusOne(), 0x81000000u)
    {
        if (!started)
            return;
        auto *model = static_cast<zkt::sim::BrenmoorModel *>(sim->Function("01:00.0")->model());
        model->firmware().port.state.loopback = 1;
        sim->clock.Advance(zkt::sim::BrenmoorQueues::kSettleNs);
        ready = true;
    }
    // One frame out and back; false when it did not come back whole.
    bool RoundTrip(std::vector<u8> &frame, std::vector<u8> &back)
    {
        if (ZelTransmitDataOnQueueAndConfirm(handle, 0, frame.data(), (u32)frame.size(), 10, nullptr) != ZEL_SUCCESS)
            return false;
        u32 size = (u32)back.size();
        s32 status = 0;
        return ZelReceiveDataOnQueue(handle, 0, back.data(), &size, &status) == ZEL_SUCCESS && size == frame.size();
    }
};

void BM_BrenmoorLoopbackFrames(benchmark::State &state)
{
    LoopedAdapter adapter;
    zkt::bench::RunLoopbackFrames(state, adapter, "the simulated 40-gigabit adapter did not start");
}
BENCHMARK(BM_BrenmoorLoopbackFrames)->Arg(64)->Arg(1514)->Iterations(2000);

} // namespace
