// The checksums the simulated 10-gigabit port inserts into an ESP frame: the
// TCP or UDP header found behind the context's IP length (a header between
// IPv4 and layer 4 counted in it), its checksum over the bytes before the
// ESP trailer, the IPv4 header checksum over the header alone.
#include <gtest/gtest.h>

#include <vector>

#include "sim/dulme/dulme_esp_checksum.h"

namespace zkt::sim {
namespace {

constexpr u32 kMac = 14, kIp = 20, kBetween = 8, kTrailer = 6;

// Ethernet, IPv4 naming ESP (50), 8 bytes between IPv4 and layer 4, the
// layer-4 header and 11 payload bytes, then the trailer.
Frame EspFrame(bool tcp)
{
    const u32 l4 = tcp ? 20 : 8;
    Frame f(kMac + kIp + kBetween + l4 + 11 + kTrailer, 0);
    f[12] = 0x08;
    u8 *ip = &f[kMac];
    ip[0] = 0x45;
    const u32 total = (u32)f.size() - kMac;
    ip[2] = (u8)(total >> 8);
    ip[3] = (u8)total;
    ip[8] = 64;
    ip[9] = 50;
    const u8 addresses[8] = {192, 168, 0, 1, 192, 168, 0, 2};
    std::copy(addresses, addresses + 8, ip + 12);
    for (u32 i = 0; i < kBetween; i++)
        f[kMac + kIp + i] = (u8)(0xA0 + i);
    u8 *h = &f[kMac + kIp + kBetween];
    h[0] = 0x04, h[1] = 0x01, h[2] = 0x00, h[3] = 0x17;
    if (tcp)
        h[12] = 0x50;
    else
        h[5] = (u8)(8 + 11);
    for (u32 i = 0; i < 11; i++)
        h[l4 + i] = (u8)(3 * i + 1);
    for (u32 i = 0; i < kTrailer; i++)
        f[f.size() - kTrailer + i] = 0xEE;
    return f;
}

TEST(DulmeEspChecksum, TheLayerFourChecksumCoversTheBytesBeforeTheTrailer)
{
    for (const bool tcp : {true, false}) {
        SCOPED_TRACE(tcp ? "TCP" : "UDP");
        Frame frame = EspFrame(tcp);
        const u32 l4 = kMac + kIp + kBetween, at = l4 + (tcp ? 16 : 6);
        const u32 context = (tcp ? 0x800u : 0) | kDulmeEspContext | kTrailer;
        InsertEspChecksums(frame, kMac, kIp + kBetween, context, true, true);
        // The pseudo header: the addresses, the protocol and the length up
        // to the trailer; the checksum field itself sums to all ones with it.
        const u32 length = (u32)frame.size() - kTrailer - l4;
        u32 sum = OnesComplementSum(&frame[kMac + 12], 8, (tcp ? 6u : 17u) + length);
        sum = OnesComplementSum(&frame[l4], length, sum);
        EXPECT_EQ(FoldChecksum(sum), 0xFFFF);
        EXPECT_NE(frame[at] | frame[at + 1], 0) << "a checksum was written";
        EXPECT_EQ(FoldChecksum(OnesComplementSum(&frame[kMac], kIp)), 0xFFFF) << "the IPv4 header over its 20 bytes";
        EXPECT_EQ(frame[kMac + 9], 50) << "the protocol still names ESP";
        EXPECT_EQ(frame.size(), EspFrame(tcp).size());
        EXPECT_EQ(frame[frame.size() - 1], 0xEE) << "the trailer as it was";
    }
    // What was not asked for is left alone.
    Frame frame = EspFrame(true);
    InsertEspChecksums(frame, kMac, kIp + kBetween, 0x800u | kDulmeEspContext | kTrailer, false, false);
    EXPECT_EQ(frame, EspFrame(true));
}

} // namespace
} // namespace zkt::sim
