// Lock-step rounds per second on the simulated gigabit port in MAC loopback
// (64- and 1514-byte frames) against the plain data path of the same port
// (a confirmed transmit and a receive, as bench/queues_loopback measures it),
// and the sampled data compare at 100 percent against memcmp of the same
// 1514- and 9000-byte frames.
#include <string.h>

#include <vector>

#include "bench_support.h"
#include "dorv_bench_support.h"
#include "zel_txrx_calls.h"

namespace {

// The gigabit port's node started in MAC loopback with both units on.
struct LoopedNode : zkt::bench::OpenNode {
    LoopedNode()
    {
        if (!ready)
            return;
        LINK_SETTINGS settings = {};
        settings.Size = sizeof(settings);
        settings.AutoNegEnabled = 1;
        settings.AutoNegAdvertisedSpeedDuplex = 0x2F;
        settings.ForcedSpeedDuplex = 0x20;
        settings.LoopbackMode = 1;
        _DorvStartAdapterForTest(&node, nullptr, &settings, 1);
        ready = _DorvCheckForValidLinkState(&node) == 1;
    }
    _DORV_TXRX_PARAMETERS Parameters(u32 size, u64 rounds) const
    {
        _DORV_TXRX_PARAMETERS p = {};
        p.PacketsToSend = rounds;
        p.PacketSize = size;
        p.PacketFormat = 0xFFFFFFFFFF020000ull;
        p.PacketVerifyPercentage = 100;
        p.VerifyReceiveData = 1;
        p.ConfirmEveryTransmit = 1;
        return p;
    }
};

void BM_LockStepRounds(benchmark::State &state)
{
    LoopedNode port;
    if (!port.ready) {
        state.SkipWithError("the simulated gigabit port did not start");
        return;
    }
    const u32 size = (u32)state.range(0);
    const long rounds = 2000;
    _DORV_EVENT stop = 0;
    for (auto _ : state) {
        _DORV_TXRX_PARAMETERS p = port.Parameters(size, 10);
        if (_DorvGenericTestTransmitAndReceiveLockStep(&port.node, &p, port.node.PermanentNetAddress, 0, nullptr,
                                                       &stop) != ZEL_SUCCESS) {
            state.SkipWithError("a lock-step round failed");
            return;
        }
    }
    // One run of many rounds, so the link wait at its start does not count.
    _DORV_TXRX_PARAMETERS p = port.Parameters(size, rounds);
    const double measured = zkt::bench::NanosecondsPerCall(
                                [&](long) {
                                    _DorvGenericTestTransmitAndReceiveLockStep(&port.node, &p,
                                                                               port.node.PermanentNetAddress, 0,
                                                                               nullptr, &stop);
                                },
                                1) /
                            (double)rounds;
    // The plain path: the same frame out and back through the access layer.
    std::vector<u8> frame(16384, 0);
    _DORV_TXRX_PARAMETERS build = port.Parameters(size, 1);
    const u32 length = _DorvBuildPacket(&port.node, &build, port.node.PermanentNetAddress, 0, nullptr, frame.data());
    std::vector<u8> back(16384);
    ADAPTER_HANDLE handle = port.node.AdapterHandle;
    const double reference = zkt::bench::NanosecondsPerCall(
        [&](long) {
            ZelTransmitDataAndConfirm(handle, frame.data(), length, 0, nullptr);
            u32 got = (u32)back.size();
            s32 status = 0;
            ZelReceiveData(handle, back.data(), &got, &status);
        },
        rounds);
    zkt::bench::ReportRatio(state, measured, reference);
    state.counters["rounds_per_s"] = measured > 0 ? 1e9 / measured : 0;
    state.counters["plain_round_trips_per_s"] = reference > 0 ? 1e9 / reference : 0;
}
BENCHMARK(BM_LockStepRounds)->Arg(64)->Arg(1514)->Iterations(3);

void BM_FastCheckAtFullPercentage(benchmark::State &state)
{
    const u32 size = (u32)state.range(0);
    std::vector<u8> expected(size), received(size);
    for (u32 i = 0; i < size; i++)
        expected[i] = received[i] = (u8)(i * 13);
    _ADAPTER_NODE *node = new _ADAPTER_NODE{};
    for (auto _ : state)
        benchmark::DoNotOptimize(_DorvFastCheckPacketData(node, received.data(), size, expected.data(), size, 100));
    const long calls = 20000;
    const double measured = zkt::bench::NanosecondsPerCall(
        [&](long) {
            benchmark::DoNotOptimize(
                _DorvFastCheckPacketData(node, received.data(), size, expected.data(), size, 100));
        },
        calls);
    const double reference = zkt::bench::NanosecondsPerCall(
        [&](long) {
            benchmark::DoNotOptimize(memcmp(received.data() + 44, expected.data() + 44, size - 44));
            benchmark::ClobberMemory();
        },
        calls);
    zkt::bench::ReportRatio(state, measured, reference);
    delete node;
}
BENCHMARK(BM_FastCheckAtFullPercentage)->Arg(1514)->Arg(9000);

} // namespace
