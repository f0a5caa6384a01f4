// Packets per second of the iWARP cluster family's bulk same-packet transmit
// and receive (the ring loaded once, then only told how many to send) against
// the generic per-packet transmit and receive (each packet built, sent,
// confirmed and taken back on its own) on the same simulated port in PHY
// loopback, 1008-byte frames checked in full, in one run.
#include <cstdio>
#include <string>

#include "bench_support.h"
#include "dorv_bench_support.h"
#include "dorv_traffic.h"
#include "vanq_d.h"
#include "zel/adapters/module4/vanq_device_data.h"

namespace {

// Port 0 of the two-port board opened for traffic with its PHY set up and
// started in PHY loopback.
std::string BoardTopology()
{
    std::string topology;
    for (u32 function = 0; function < 2; function++) {
        char text[200];
        std::snprintf(text, sizeof(text),
                      "function 0006:00:00.%u\n  ids 0x%04x 0x%04x 0x%04x 0x0001\n  class 0x020000\n"
                      "  bar 0 mem32 4K\n  model vanq\n",
                      function, zel::vanq::kVendorId, zel::vanq::kCopperDeviceId, zel::vanq::kVendorId);
        topology += text;
    }
    return topology;
}

struct LoopedVanqNode : zkt::bench::LoopedTopologyNode {
    LoopedVanqNode() : LoopedTopologyNode(BoardTopology(), At(), DORV_INIT_TXRX | 0x20000000u, 2) {}
    static DEVICE_LOCATION At()
    {
        DEVICE_LOCATION location = {};
        location.Segment = 6;
        return location;
    }
    // The family's packets go to the broadcast address; each run counts
    // from 0.
    static _DORV_TXRX_PARAMETERS Parameters(u64 packets)
    {
        _DORV_TXRX_PARAMETERS p = LoopedTopologyNode::Parameters(packets);
        p.ClearStatsCounts = 1;
        p.AcceptBroadcastPackets = 1;
        return p;
    }
};

using TransmitAndReceive = STATUS_CODE (*)(_ADAPTER_NODE *, _DORV_TXRX_PARAMETERS *, u8 *, u16, u8 *,
                                           _DORV_EVENT *);

void BM_BulkSamePacketAgainstPerPacket(benchmark::State &state)
{
    LoopedVanqNode port;
    if (!port.ready) {
        state.SkipWithError("the simulated iWARP cluster port did not start");
        return;
    }
    _DORV_EVENT stop = 0;
    u8 broadcast[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const u64 packets = 4000;
    bool failed = false;
    u64 checked = 0;
    auto run = [&](TransmitAndReceive test, u64 count) {
        _DORV_TXRX_PARAMETERS p = LoopedVanqNode::Parameters(count);
        failed = failed || test(&port.node, &p, broadcast, 0, nullptr, &stop) != ZEL_SUCCESS ||
                 port.node.DiagsStats.VerificationErrors != 0;
        checked += port.node.DiagsStats.VerificationSuccess;
    };
    for (auto _ : state) {
        run(_DorvVanqTransmitAndReceiveSamePacket, 64);
        run(_DorvGenericTransmitAndReceive, 64);
    }
    // Runs of many packets each, so the link wait at the start does not
    // count, taken in turn three times; the best of each, per packet sent.
    double bulk = 0, generic = 0;
    for (int round = 0; round < 3; round++) {
        const double b =
            zkt::bench::NanosecondsPerCall([&](long) { run(_DorvVanqTransmitAndReceiveSamePacket, packets); }, 1) /
            (double)packets;
        const double g =
            zkt::bench::NanosecondsPerCall([&](long) { run(_DorvGenericTransmitAndReceive, packets); }, 1) /
            (double)packets;
        bulk = round == 0 || b < bulk ? b : bulk;
        generic = round == 0 || g < generic ? g : generic;
    }
    if (failed || checked == 0) {
        state.SkipWithError("a transmit-and-receive run failed");
        return;
    }
    zkt::bench::ReportRatio(state, bulk, generic);
    state.counters["bulk_packets_per_s"] = bulk > 0 ? 1e9 / bulk : 0;
    state.counters["generic_packets_per_s"] = generic > 0 ? 1e9 / generic : 0;
}
BENCHMARK(BM_BulkSamePacketAgainstPerPacket)->Iterations(3);

} // namespace
