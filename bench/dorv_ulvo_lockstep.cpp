// Packets per second of the 40-gigabit family's batched lock-step (eight
// packets out, eight back, per cycle) against the generic lock-step (one out,
// one back) on the same simulated 40-gigabit port in MAC loopback, with
// 1008-byte frames compared in full and transmits not confirmed one by one
// (the batch keeps eight in flight), in one run.
#include <string>

#include "bench_support.h"
#include "dorv_bench_support.h"
#include "dorv.h"
#include "ulvo_d.h"
#include "sim/core/simulation.h"
#include "tests/zel/module5/brenmoor_topology.h"
#include "zel_eeprom_calls.h"
#include "zel_link_calls.h"
#include "zel_os.h"

namespace {

// The 40-gigabit function opened for loopback traffic and started in MAC
// loopback.
struct LoopedUlvoNode : zkt::bench::LoopedTopologyNode {
    LoopedUlvoNode()
        : LoopedTopologyNode(zkt::test::BrenmoorTopology("capability both:241:0:0:0\n", 0x4E00, "ulvo"), At(),
                             DORV_INIT_TXRX | 0x1000000u, 1)
    {
    }
    static DEVICE_LOCATION At()
    {
        DEVICE_LOCATION location = {};
        location.Bus = 1;
        return location;
    }
};

using LockStep = STATUS_CODE (*)(_ADAPTER_NODE *, _DORV_TXRX_PARAMETERS *, u8 *, u16, u8 *, _DORV_EVENT *);

void BM_BatchedLockStepAgainstGeneric(benchmark::State &state)
{
    LoopedUlvoNode port;
    if (!port.ready) {
        state.SkipWithError("the simulated 40-gigabit port did not start");
        return;
    }
    _DORV_EVENT stop = 0;
    const u64 packets = 2000;
    bool failed = false;
    auto run = [&](LockStep test, u64 count) {
        _DORV_TXRX_PARAMETERS p = LoopedUlvoNode::Parameters(count);
        failed = failed || test(&port.node, &p, port.node.PermanentNetAddress, 0, nullptr, &stop) != ZEL_SUCCESS;
    };
    for (auto _ : state) {
        run(_DorvUlvoTestTransmitAndReceiveLockStep, 16);
        run(_DorvGenericTestTransmitAndReceiveLockStep, 16);
    }
    // One run of many packets each, so the link wait at the start does not count.
    const double batched =
        zkt::bench::NanosecondsPerCall([&](long) { run(_DorvUlvoTestTransmitAndReceiveLockStep, packets); }, 1) /
        (double)packets;
    const double generic =
        zkt::bench::NanosecondsPerCall([&](long) { run(_DorvGenericTestTransmitAndReceiveLockStep, packets); }, 1) /
        (double)packets;
    if (failed) {
        state.SkipWithError("a lock-step run failed");
        return;
    }
    zkt::bench::ReportRatio(state, batched, generic);
    state.counters["batched_packets_per_s"] = batched > 0 ? 1e9 / batched : 0;
    state.counters["generic_packets_per_s"] = generic > 0 ? 1e9 / generic : 0;
}
BENCHMARK(BM_BatchedLockStepAgainstGeneric)->Iterations(3);

} // namespace
