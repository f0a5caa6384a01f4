// The switch host interface module's data path on the simulated host:
// packets per second through transmit with confirmation -> the PEP's switch
// loopback -> receive, for 64- and 1514-byte frames, beside the gigabit
// module's MAC loopback of the same frames on the same host in the same run
// (the ratio is the switch host interface's time over the gigabit port's);
// and the reclaim scan of a 4,096-descriptor transmit ring (the write-back
// count over every descriptor, with nothing and with every descriptor's
// buffer reference to give back) against a plain pass over the same bytes.
#include <string.h>

#include <vector>

#include "bench_support.h"
#include "simulated_adapter.h"
#include "sim/core/simulation.h"
#include "sim/core/topology.h"
#include "zel/adapters/module6/pn40r_device_ids.h"
#include "zel/adapters/module6/pn40r_txrx.h"
#include "zel_adapter.h"
#include "zel_link_calls.h"
#include "zel_os.h"
#include "zel_txrx_calls.h"

namespace {

// The built-in host with a switch host interface PF added on segment 9: the
// gigabit port 01:00.2 in MAC loopback and the PF in switch loopback, both
// open for transmit and receive and started.
struct TwoLoopedPorts {
    TwoLoopedPorts()
    {
        char pep[160];
        snprintf(pep, sizeof(pep), "\nfunction 0009:00:00.0\n  ids 0x%04x 0x%04x\n  model pn40r\n", PN40R_VENDOR_ID,
                 PN40R_PF_DEVICE_ID);
        std::string error;
        if (!zkt::sim::InstallTopology(zkt::sim::DefaultTopology() + pep, "bench host", &error))
            return;
        installed = true;
        if (ZelInitializeOsEx(ZEL_OS_START_OPTIONS{0, 0, 0}) != ZEL_SUCCESS)
            return;
        DEVICE_LOCATION location = {};
        location.Bus = 1;
        location.DeviceFunction = (u8)(0 | (2 << 5)); // device 0, function 2
        if (ZelInitializeAdapter(location, nullptr, &gigabit, ZEL_INIT_TXRX) != ZEL_SUCCESS)
            return;
        u32 rctl = 0;
        if (ZelStartAdapter(gigabit) != ZEL_SUCCESS || ZelSetReceiveUnit(gigabit, 1) != ZEL_SUCCESS ||
            ZelSetTransmitUnit(gigabit, 1) != ZEL_SUCCESS || ZelReadMacRegister32(gigabit, 0x100, &rctl) != 0 ||
            ZelWriteMacRegister32(gigabit, 0x100, (rctl & ~0xC0u) | 0x40u) != 0)
            return;
        DEVICE_LOCATION pf = {};
        pf.Segment = 9;
        if (ZelInitializeAdapter(pf, nullptr, &pn40r, ZEL_INIT_TXRX) != ZEL_SUCCESS ||
            ZelStartAdapter(pn40r) != ZEL_SUCCESS)
            return;
        LINK_SETTINGS settings = _ZelHandleToStructurePtr(pn40r)->LinkSettings;
        settings.LoopbackMode = 6;
        ZelResetLink(pn40r, &settings, nullptr);
        ready = true;
    }
    ~TwoLoopedPorts()
    {
        if (pn40r)
            ZelReleaseAdapter(pn40r);
        if (gigabit)
            ZelReleaseAdapter(gigabit);
        if (installed) {
            ZelExitOs();
            zkt::sim::Uninstall();
        }
    }
    static bool RoundTrip(ADAPTER_HANDLE handle, std::vector<u8> &frame, std::vector<u8> &back)
    {
        return zkt::bench::LoopbackRoundTrip(handle, frame, back, 0);
    }
    ADAPTER_HANDLE gigabit = nullptr;
    ADAPTER_HANDLE pn40r = nullptr;
    bool installed = false;
    bool ready = false;
};

void BM_Pn40rLoopbackBesideGigabit(benchmark::State &state)
{
    TwoLoopedPorts ports;
    if (!ports.ready) {
        state.SkipWithError("the simulated ports did not start");
        return;
    }
    std::vector<u8> frame = zkt::bench::LoopbackFrame((u32)state.range(0));
    std::vector<u8> back(16384);
    for (auto _ : state) {
        if (!TwoLoopedPorts::RoundTrip(ports.pn40r, frame, back) ||
            !TwoLoopedPorts::RoundTrip(ports.gigabit, frame, back)) {
            state.SkipWithError("a frame did not come back");
            return;
        }
    }
    const long calls = 2000;
    const double pn40r =
        zkt::bench::NanosecondsPerCall([&](long) { TwoLoopedPorts::RoundTrip(ports.pn40r, frame, back); }, calls);
    const double gigabit =
        zkt::bench::NanosecondsPerCall([&](long) { TwoLoopedPorts::RoundTrip(ports.gigabit, frame, back); }, calls);
    zkt::bench::ReportRatio(state, pn40r, gigabit);
    state.counters["packets_per_s"] = pn40r > 0 ? 1e9 / pn40r : 0;
    state.counters["gigabit_packets_per_s"] = gigabit > 0 ? 1e9 / gigabit : 0;
}
BENCHMARK(BM_Pn40rLoopbackBesideGigabit)->Arg(64)->Arg(1514)->Iterations(2000);

void BM_Pn40rReclaimScan4096(benchmark::State &state)
{
    TwoLoopedPorts ports;
    if (!ports.ready) {
        state.SkipWithError("the simulated ports did not start");
        return;
    }
    // Queue 1 with 4,096 descriptors, every one of them done and empty of
    // buffers: the scan walks the whole ring.
    ADAPTER_HANDLE handle = ports.pn40r;
    if (_ZelPn40rFreeTransmitResourcesPerQueue(handle, 1) != ZEL_SUCCESS ||
        _ZelPn40rAllocateTransmitResourcesPerQueue(handle, 4096, 1) != ZEL_SUCCESS ||
        _ZelPn40rSetupTransmitStructuresPerQueue(handle, 1) != ZEL_SUCCESS) {
        state.SkipWithError("the 4,096-descriptor ring could not be set up");
        return;
    }
    u32 count = 0;
    for (auto _ : state) {
        if (_ZelPn40rGetTransmitDescriptorCountOnQueue(handle, 1, &count) != ZEL_SUCCESS || count != 4095) {
            state.SkipWithError("the scan did not see the whole ring free");
            return;
        }
    }
    const pn40r_tx_queue *q = _ZelPn40rTxQueue(handle, 1);
    const long calls = 200;
    const double measured =
        zkt::bench::NanosecondsPerCall([&](long) { _ZelPn40rGetTransmitDescriptorCountOnQueue(handle, 1, &count); },
                                       calls);
    // The floor: the ring's 64 KiB copied out of device memory once and
    // every descriptor looked at.
    std::vector<u8> copy((size_t)q->count * 16);
    const double reference = zkt::bench::NanosecondsPerCall(
        [&](long) {
            ZelKtoUMemcpy(copy.data(), q->ring, copy.size());
            const u8 *ring = copy.data();
            u32 clean = 0;
            for (u32 i = 0; i < q->count; i++) {
                u64 halves[2];
                memcpy(halves, ring + 16 * i, 16);
                clean += (halves[0] | halves[1]) == 0 || (ring[16 * i + 15] & 0x80);
            }
            benchmark::DoNotOptimize(clean);
        },
        calls * 10);
    zkt::bench::ReportRatio(state, measured, reference);
    state.counters["scans_per_s"] = measured > 0 ? 1e9 / measured : 0;
    // The same scan when every descriptor is done and gives back a buffer
    // reference: 128 packets preloaded into the 4,096 descriptors before
    // each timed scan.
    std::vector<u8> packets(128 * 64, 0x3C);
    double reclaiming = 0;
    const long reloads = 20;
    for (long i = 0; i < reloads; i++) {
        u32 loaded = 0xFFFFFFFF;
        if (ZelLoadPackets(handle, 1, packets.data(), (u32)packets.size(), 64, &loaded) != ZEL_SUCCESS ||
            loaded != 4096) {
            state.SkipWithError("the ring could not be preloaded");
            return;
        }
        reclaiming += zkt::bench::NanosecondsPerCall(
            [&](long) { _ZelPn40rGetTransmitDescriptorCountOnQueue(handle, 1, &count); }, 1);
    }
    state.counters["reclaiming_ns_per_call"] = reclaiming / reloads;
    state.counters["reclaiming_x_reference"] = reference > 0 ? reclaiming / reloads / reference : 0;
}
BENCHMARK(BM_Pn40rReclaimScan4096)->Iterations(50);

} // namespace
