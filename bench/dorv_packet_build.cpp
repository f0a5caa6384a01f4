// The packet builder inside a transmit loop: diagnostic frames of 64, 1008
// and 1514 bytes with random payload, and TCP, UDP and SCTP stacks with their
// checksums, each against a memcpy of the same bytes; and the CRC-32 and
// CRC-32c tables against zlib's crc32 over the same buffer. The builds of the
// simple kinds allocate nothing (the node's packet record is made at open).
#include <string.h>
#include <zlib.h>

#include <vector>

#include "bench_support.h"
#include "dorv_bench_support.h"
#include "dorv.h"
#include "sim/core/simulation.h"
#include "zel_os.h"

namespace {

using zkt::bench::OpenNode;

// The frame and the copy of the reference at the same placement in every
// case: both on a cache line, half a page apart beyond the frame's buffer (a
// copy's speed moves by several times with where its two buffers lie against
// each other, so heap placement alone would move the ratio from case to
// case).
struct FrameBuffers {
    FrameBuffers()
        : block(2 * DORV_PACKET_BUFFER_BYTES + 4096), frame(Lined(block.data())),
          copy(frame + DORV_PACKET_BUFFER_BYTES + 2048)
    {
    }
    static u8 *Lined(u8 *at) { return at + (64 - reinterpret_cast<uintptr_t>(at) % 64) % 64; }
    std::vector<u8> block;
    u8 *frame, *copy;
};

void BM_BuildPacket(benchmark::State &state)
{
    OpenNode open;
    if (!open.ready) {
        state.SkipWithError("the simulated gigabit port did not open");
        return;
    }
    _DORV_TXRX_PARAMETERS parameters = {};
    parameters.PacketFormat = DORV_FORMAT_WORD(state.range(0), DORV_DATA_RANDOM);
    parameters.PacketSize = (u32)state.range(1);
    FrameBuffers buffers;
    u8 *const frame = buffers.frame, *const copy = buffers.copy;
    u32 length = 0;
    for (auto _ : state) {
        length = DorvBuildPacket(&open.node, &parameters, nullptr, 0, nullptr, frame);
        benchmark::DoNotOptimize(frame);
    }
    if (length == 0) {
        state.SkipWithError("nothing was built");
        return;
    }
    const long calls = 20000;
    const double measured = zkt::bench::NanosecondsPerCall(
        [&](long) { DorvBuildPacket(&open.node, &parameters, nullptr, 0, nullptr, frame); }, calls);
    const double reference = zkt::bench::NanosecondsPerCall(
        [&](long) {
            memcpy(copy, frame, length);
            benchmark::ClobberMemory();
        },
        calls * 10);
    zkt::bench::ReportRatio(state, measured, reference);
    state.counters["bytes"] = length;
}
// Diagnostic frames, then TCP/IPv4, UDP/IPv4 and SCTP/IPv4 over Ethernet II.
BENCHMARK(BM_BuildPacket)
    ->Args({DORV_HDR_DIAGNOSTIC, 64})
    ->Args({DORV_HDR_DIAGNOSTIC, 1008})
    ->Args({DORV_HDR_DIAGNOSTIC, 1514})
    ->Args({DORV_HDR_ETHII_IPV4_TCP, 1514})
    ->Args({DORV_HDR_ETHII_IPV4_UDP, 1514})
    ->Args({DORV_HDR_ETHII_IPV4_SCTP, 1514})
    ->Iterations(2000);

void BM_Crc(benchmark::State &state)
{
    std::vector<u8> data(9000);
    for (size_t i = 0; i < data.size(); i++)
        data[i] = (u8)(i * 131 + 7);
    const bool castagnoli = state.range(0) == 1;
    auto ours = [&](long) {
        benchmark::DoNotOptimize(castagnoli ? _DorvSctpCrc32Calculate(data.data(), (u32)data.size())
                                            : _DorvCrc32Calculate(data.data(), (u32)data.size()));
    };
    for (auto _ : state)
        ours(0);
    const long calls = 2000;
    const double measured = zkt::bench::NanosecondsPerCall(ours, calls);
    const double reference = zkt::bench::NanosecondsPerCall(
        [&](long) { benchmark::DoNotOptimize(crc32(0, data.data(), (uInt)data.size())); }, calls);
    zkt::bench::ReportRatio(state, measured, reference);
}
// 0: CRC-32, 1: CRC-32c, both against zlib's CRC-32.
BENCHMARK(BM_Crc)->Arg(0)->Arg(1)->Iterations(200);

} // namespace
