// Every byte the packet builder lays down, pinned: frames of each header kind
// in each payload pattern at several sizes, with the generator seeded, folded
// into one CRC-32 digest per kind and pattern and compared with the digests
// recorded from the builder as it stands. A faster builder (the random walk,
// the pattern fills, the checksums, the CRCs) must give the same bytes and
// draw the same numbers from the process-wide generator in the same order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "packet_test_support.h"

namespace zkt::test {
namespace {

// A plain bitwise CRC-32, independent of the builder's own routines.
u32 Fold(u32 digest, const u8 *data, size_t length)
{
    u32 crc = ~digest;
    for (size_t i = 0; i < length; i++) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; bit++)
            crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return ~crc;
}

u32 FoldFrame(u32 digest, const Frame &frame)
{
    const u8 length[4] = {static_cast<u8>(frame.size()), static_cast<u8>(frame.size() >> 8),
                          static_cast<u8>(frame.size() >> 16), static_cast<u8>(frame.size() >> 24)};
    digest = Fold(digest, length, 4);
    return Fold(digest, frame.data(), frame.size());
}

class PacketBytesTest : public PacketFixture {
protected:
    // The frames of one kind and pattern at the sizes of the table, folded.
    u32 DigestOf(u32 kind, u32 pattern)
    {
        const std::vector<u8> user = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77};
        u32 digest = 0;
        for (u32 size : {61u, 64u, 301u, 1514u}) {
            _DORV_TXRX_PARAMETERS parameters = Parameters(kind, pattern, size);
            digest = FoldFrame(digest, Build(parameters, user));
        }
        return digest;
    }
};

constexpr u32 kEveryPattern[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 77};

struct PinnedKind {
    u32 kind;
    u32 digests[16]; // in the order of kEveryPattern
};

// Recorded from the builder before its rework.
const PinnedKind kPinnedKinds[] = {
    {0,
     {0x322AAB94u, 0x429B3848u, 0x9BF899F8u, 0x50AD7638u, 0x84F8EA3Cu, 0x654A26B0u, 0x8CF49F0Bu, 0x7FC2289Au,
      0xB17688CEu, 0x346B7E4Au, 0xB88A0C6Bu, 0x6D465387u, 0x84F8EA3Cu, 0x84F8EA3Cu, 0x9841BF9Au, 0x84F8EA3Cu}},
    {1,
     {0x142D9E67u, 0x16033FF2u, 0xEAFD12E1u, 0x02DBF87Du, 0x1183D302u, 0x9BEA71B2u, 0x54E2121Du, 0x83FF11AAu,
      0x87294968u, 0x1E94B2D3u, 0x0470B090u, 0xDE8BB0ADu, 0x1183D302u, 0x1183D302u, 0xCB3111FBu, 0x1183D302u}},
    {2,
     {0xAB0A0378u, 0xF3E738ACu, 0x14D43541u, 0x4D37E0DFu, 0xA7B749A3u, 0x8112A90Eu, 0x391BB3C9u, 0xC49F2881u,
      0xE23B3DF1u, 0xA1346AD6u, 0x6591E3B7u, 0xBC463142u, 0x3180E220u, 0x274239AAu, 0x1BD947C1u, 0xD74EC1A4u}},
    {55,
     {0x322AAB94u, 0x4BB7342Cu, 0x9FFB8405u, 0x50AD7638u, 0x84F8EA3Cu, 0x654A26B0u, 0x8CF49F0Bu, 0x7FC2289Au,
      0xB17688CEu, 0x346B7E4Au, 0xB88A0C6Bu, 0x6D465387u, 0x84F8EA3Cu, 0x84F8EA3Cu, 0x9841BF9Au, 0x84F8EA3Cu}},
    {6,
     {0x2E526DF4u, 0x719D4B0Eu, 0xEACC0C12u, 0x5164DB25u, 0xAC23ED35u, 0x26C1FFADu, 0xAD8BAFADu, 0x27D09585u,
      0x1EF7C22Au, 0x1C6D769Du, 0xF2AB692Fu, 0xEE61459Fu, 0xAC23ED35u, 0xAC23ED35u, 0x8C2E43F5u, 0xAC23ED35u}},
    {5,
     {0xAC30E3AFu, 0x9EA20ED4u, 0xE4D72E00u, 0x95034A1Du, 0x0F4DBF11u, 0xFB032BA5u, 0x274D7AC1u, 0x9E9EB7FAu,
      0x6A22978Eu, 0xC6E0E62Du, 0xB5D20D48u, 0x33AF22CBu, 0x0F4DBF11u, 0x0F4DBF11u, 0xDE36A197u, 0x0F4DBF11u}},
    {7,
     {0x846B0AABu, 0xE4431288u, 0x5DB56920u, 0x9C4ED470u, 0x53F96118u, 0x77BFBA75u, 0x3D09516Du, 0xBB8A7E06u,
      0xBA83D7D5u, 0xD7CE0A61u, 0x10E3E6FEu, 0xC87887B9u, 0x53F96118u, 0x53F96118u, 0x1E72D902u, 0x53F96118u}},
    {8,
     {0xC201D77Fu, 0x6A34FD02u, 0xC8EF1B7Au, 0xB5BCD16Eu, 0xD05EB4B1u, 0xC02600BDu, 0xB4BAA973u, 0xD5929BA2u,
      0x82ECC09Fu, 0x8322423Fu, 0x0908D1D3u, 0x607AAF14u, 0xD05EB4B1u, 0xD05EB4B1u, 0x59890FCCu, 0xD05EB4B1u}},
    {24,
     {0x81D6388Au, 0x194E209Cu, 0x62C9EB50u, 0xBEC2C411u, 0xA1A2C50Cu, 0x7D337504u, 0xD237CEF3u, 0xEB04F2FBu,
      0x8457890Eu, 0x9245574Du, 0xAA03DA0Du, 0xF6523316u, 0xA1A2C50Cu, 0xA1A2C50Cu, 0x247CF808u, 0xA1A2C50Cu}},
    {12,
     {0x1940720Fu, 0x3D7B0D9Du, 0xCB78BC73u, 0x0F3CB125u, 0xA4AB50E2u, 0xD21DB7D4u, 0x54C3A4F3u, 0xB1F3FF13u,
      0xD4D58EAEu, 0x08142304u, 0xCB42BAC7u, 0xBA8EB672u, 0x36A42650u, 0x8726C283u, 0x842B7745u, 0xDC8B9A73u}},
    {13,
     {0xECBB4B55u, 0xECBB4B55u, 0xECBB4B55u, 0xECBB4B55u, 0xECBB4B55u, 0xECBB4B55u, 0xECBB4B55u, 0xECBB4B55u,
      0xECBB4B55u, 0xECBB4B55u, 0xECBB4B55u, 0xECBB4B55u, 0xECBB4B55u, 0xECBB4B55u, 0xECBB4B55u, 0xECBB4B55u}},
    {14,
     {0xECBB4B55u, 0xECBB4B55u, 0xECBB4B55u, 0xECBB4B55u, 0xECBB4B55u, 0xECBB4B55u, 0xECBB4B55u, 0xECBB4B55u,
      0xECBB4B55u, 0xECBB4B55u, 0xECBB4B55u, 0xECBB4B55u, 0xECBB4B55u, 0xECBB4B55u, 0xECBB4B55u, 0xECBB4B55u}},
    {15,
     {0xECBB4B55u, 0xECBB4B55u, 0xECBB4B55u, 0xECBB4B55u, 0xECBB4B55u, 0xECBB4B55u, 0xECBB4B55u, 0xECBB4B55u,
      0xECBB4B55u, 0xECBB4B55u, 0xECBB4B55u, 0xECBB4B55u, 0xECBB4B55u, 0xECBB4B55u, 0xECBB4B55u, 0xECBB4B55u}},
    {16,
     {0xECBB4B55u, 0xECBB4B55u, 0xECBB4B55u, 0xECBB4B55u, 0xECBB4B55u, 0xECBB4B55u, 0xECBB4B55u, 0xECBB4B55u,
      0xECBB4B55u, 0xECBB4B55u, 0xECBB4B55u, 0xECBB4B55u, 0xECBB4B55u, 0xECBB4B55u, 0xECBB4B55u, 0xECBB4B55u}},
    {17,
     {0xECBB4B55u, 0xECBB4B55u, 0xECBB4B55u, 0xECBB4B55u, 0xECBB4B55u, 0xECBB4B55u, 0xECBB4B55u, 0xECBB4B55u,
      0xECBB4B55u, 0xECBB4B55u, 0xECBB4B55u, 0xECBB4B55u, 0xECBB4B55u, 0xECBB4B55u, 0xECBB4B55u, 0xECBB4B55u}},
    {18,
     {0xECBB4B55u, 0xECBB4B55u, 0xECBB4B55u, 0xECBB4B55u, 0xECBB4B55u, 0xECBB4B55u, 0xECBB4B55u, 0xECBB4B55u,
      0xECBB4B55u, 0xECBB4B55u, 0xECBB4B55u, 0xECBB4B55u, 0xECBB4B55u, 0xECBB4B55u, 0xECBB4B55u, 0xECBB4B55u}},
    {19,
     {0xA65B05BDu, 0xC8A235A5u, 0xBF810C40u, 0x02BC1B72u, 0x5C3563C7u, 0x65BD2CB6u, 0x32B0E8D8u, 0x286BA800u,
      0x3D48F829u, 0x2937AD8Cu, 0x921F0B60u, 0xF0CE249Du, 0xD2284088u, 0xAC4468D6u, 0x3C701E1Au, 0xDBB0F4AFu}},
    {20,
     {0x1F782533u, 0xC3E0CB75u, 0x4432F55Du, 0x7EE6DD02u, 0x24F1F2EFu, 0x5C60FB24u, 0x52C2456Du, 0x2E1D38FBu,
      0x7FC55EA7u, 0xF9A2A0CBu, 0x5A230E72u, 0xC4A460ACu, 0x24F1F2EFu, 0x24F1F2EFu, 0x3933072Cu, 0x24F1F2EFu}},
    {21,
     {0xAD3223EBu, 0x7E75B0B6u, 0x0A02A5F5u, 0x6B31F441u, 0x4497B5E0u, 0xF5ADD188u, 0x0DFBFF35u, 0x7462F902u,
      0xA4F47858u, 0xB1C9DDF1u, 0x3BB35EA0u, 0x0CFE13D0u, 0xB2FE2843u, 0xFADDB12Eu, 0xE2C8FF4Du, 0xFA6BF244u}},
    {48,
     {0x27EA77B5u, 0x42CEBE07u, 0x7F6F3405u, 0x173F3ACCu, 0xD1A3395Eu, 0x482FA7A3u, 0x68002A38u, 0x89216E79u,
      0xC0DC04CCu, 0xA28944F1u, 0x0A443E7Bu, 0xDD9D0FDBu, 0x81339BE1u, 0x4C3D5D6Du, 0x3B596C2Cu, 0x65680459u}},
    {50,
     {0x3C673836u, 0x995AF9C9u, 0xA546CD08u, 0xD7F941DBu, 0x3CF9885Fu, 0x01D9797Du, 0x6B24A045u, 0x9A674918u,
      0x90C5D69Bu, 0xB8855E9Du, 0x9C1EB4E4u, 0x013738E9u, 0x3CF9885Fu, 0x3CF9885Fu, 0xF666B396u, 0x3CF9885Fu}},
    {51,
     {0x2937E608u, 0xA9BCB7B9u, 0x645B40D3u, 0x70C8F98Du, 0x52F8A3E7u, 0x34CD6F67u, 0x690C072Du, 0xA985F781u,
      0xCAD9382Eu, 0x28698845u, 0x7F6CCC21u, 0x1B5CB5D5u, 0xB1FFF197u, 0x330E718Fu, 0xCC16DDB4u, 0x0566E6D2u}},
    {10,
     {0xC213B75Eu, 0xC213B75Eu, 0xC213B75Eu, 0xC213B75Eu, 0xC213B75Eu, 0xC213B75Eu, 0xC213B75Eu, 0xC213B75Eu,
      0xC213B75Eu, 0xC213B75Eu, 0xC213B75Eu, 0xC213B75Eu, 0xC213B75Eu, 0xC213B75Eu, 0xC213B75Eu, 0xC213B75Eu}},
    {11,
     {0xCA6220BFu, 0xCA6220BFu, 0xCA6220BFu, 0xCA6220BFu, 0xCA6220BFu, 0xCA6220BFu, 0xCA6220BFu, 0xCA6220BFu,
      0xCA6220BFu, 0xCA6220BFu, 0xCA6220BFu, 0xCA6220BFu, 0xCA6220BFu, 0xCA6220BFu, 0xCA6220BFu, 0xCA6220BFu}},
    {22,
     {0x5FBA0E4Bu, 0x5FBA0E4Bu, 0x5FBA0E4Bu, 0x5FBA0E4Bu, 0x5FBA0E4Bu, 0x5FBA0E4Bu, 0x5FBA0E4Bu, 0x5FBA0E4Bu,
      0x5FBA0E4Bu, 0x5FBA0E4Bu, 0x5FBA0E4Bu, 0x5FBA0E4Bu, 0x5FBA0E4Bu, 0x5FBA0E4Bu, 0x5FBA0E4Bu, 0x5FBA0E4Bu}},
    {23,
     {0x453A1C70u, 0x453A1C70u, 0x453A1C70u, 0x453A1C70u, 0x453A1C70u, 0x453A1C70u, 0x453A1C70u, 0x453A1C70u,
      0x453A1C70u, 0x453A1C70u, 0x453A1C70u, 0x453A1C70u, 0x453A1C70u, 0x453A1C70u, 0x453A1C70u, 0x453A1C70u}},
    {33,
     {0xECBB4B55u, 0xECBB4B55u, 0xECBB4B55u, 0xECBB4B55u, 0xECBB4B55u, 0xECBB4B55u, 0xECBB4B55u, 0xECBB4B55u,
      0xECBB4B55u, 0xECBB4B55u, 0xECBB4B55u, 0xECBB4B55u, 0xECBB4B55u, 0xECBB4B55u, 0xECBB4B55u, 0xECBB4B55u}},
    {34,
     {0xECBB4B55u, 0xECBB4B55u, 0xECBB4B55u, 0xECBB4B55u, 0xECBB4B55u, 0xECBB4B55u, 0xECBB4B55u, 0xECBB4B55u,
      0xECBB4B55u, 0xECBB4B55u, 0xECBB4B55u, 0xECBB4B55u, 0xECBB4B55u, 0xECBB4B55u, 0xECBB4B55u, 0xECBB4B55u}},
};

TEST_F(PacketBytesTest, EveryKindInEveryPatternKeepsItsBytes)
{
    for (const PinnedKind &row : kPinnedKinds) {
        for (size_t p = 0; p < std::size(kEveryPattern); p++) {
            const u32 digest = DigestOf(row.kind, kEveryPattern[p]);
            char recorded[16];
            std::snprintf(recorded, sizeof(recorded), "0x%08Xu", digest);
            EXPECT_EQ(digest, row.digests[p]) << "kind " << row.kind << " pattern " << kEveryPattern[p] << " built "
                                              << recorded;
        }
    }
}

// Frames whose bytes depend on more than kind and pattern: the data CRC of
// the diagnostic frame, the fabric tag, random sizes (drawn from the same
// generator as the payload), the random pattern without a node, and the odd
// lengths of the checksummed stacks.
TEST_F(PacketBytesTest, OptionsKeepTheirBytes)
{
    struct Case {
        const char *name;
        u32 kind, pattern, size;
        u8 data_crc, fabric_tag, random_size;
        u32 digest;
    };
    const Case cases[] = {
        {"diagnostic with data CRC", 2, 1, 1514, 1, 0, 0, 0xFB5C1E10u},
        {"diagnostic with data CRC, sequential", 2, 0, 64, 1, 0, 0, 0x4938388Bu},
        {"diagnostic, payload of 250", 2, 1, 298, 0, 0, 0, 0x921F8383u},
        {"diagnostic with fabric tag", 2, 1, 1514, 0, 1, 0, 0xFFC08853u},
        {"TCP with fabric tag", 6, 1, 1514, 0, 1, 0, 0x7C2F6231u},
        {"diagnostic of random size", 2, 1, 0, 0, 0, 1, 0x977E12F5u},
        {"802.3 of random size", 1, 2, 0, 0, 0, 1, 0xBC5617F5u},
        {"TCP of random size", 6, 1, 0, 0, 0, 1, 0xD59BF72Eu},
        {"UDP of random size", 8, 1, 0, 0, 0, 1, 0xCF42B9ADu},
        {"SCTP of random size", 12, 1, 0, 0, 0, 1, 0xD3FD7D23u},
        {"IPv6 UDP of random size", 24, 1, 0, 0, 0, 1, 0xAE2F0FFFu},
        {"TCP, odd lengths", 6, 0, 1001, 0, 0, 0, 0x7A84EA7Eu},
        {"UDP, odd lengths", 8, 5, 1001, 0, 0, 0, 0x1B82C524u},
        {"SCTP, odd lengths", 12, 8, 1001, 0, 0, 0, 0x3962E748u},
        {"VXLAN, odd lengths", 16, 1, 1001, 0, 0, 0, 0x7BD5C66Fu},
        {"FCoE with data CRC", 10, 1, 1001, 1, 0, 0, 0xC58DECAFu},
    };
    for (const Case &c : cases) {
        u32 digest = 0;
        for (int round = 0; round < 3; round++) {
            _DORV_TXRX_PARAMETERS parameters = Parameters(c.kind, c.pattern, c.size + round);
            parameters.CalculatePacketDataCrc = c.data_crc;
            parameters.AddFabricTag = c.fabric_tag;
            parameters.GenerateRandomPacketSize = c.random_size;
            Info()->FabricTag[0] = 0x01020304u;
            Info()->FabricTag[1] = 0xA0B0C0D0u;
            digest = FoldFrame(digest, Build(parameters));
        }
        char recorded[16];
        std::snprintf(recorded, sizeof(recorded), "0x%08Xu", digest);
        EXPECT_EQ(digest, c.digest) << c.name << " built " << recorded;
    }
    // The walk alone around its 250-byte runs: a run that ends the payload
    // still draws its next step, which the next draw shows.
    u32 walk = 0;
    for (u32 length : {1u, 249u, 250u, 251u, 499u, 500u, 501u, 1466u, 9000u}) {
        Frame bytes(length);
        _DorvBuildPacketData(node_, DORV_DATA_RANDOM, bytes.data(), static_cast<u16>(length), nullptr, 0);
        walk = FoldFrame(walk, bytes);
        const u32 next = static_cast<u32>(std::rand());
        walk = Fold(walk, reinterpret_cast<const u8 *>(&next), 4);
    }
    char recorded[16];
    std::snprintf(recorded, sizeof(recorded), "0x%08Xu", walk);
    EXPECT_EQ(walk, 0x6F24A790u) << "the walk built " << recorded;
    // Without a node every random byte is the low byte of its own draw.
    for (u32 length : {1u, 250u, 251u, 1514u}) {
        Frame bytes(length);
        _DorvBuildPacketData(nullptr, DORV_DATA_RANDOM, bytes.data(), static_cast<u16>(length), nullptr, 0);
        Frame expected(length);
        DorvSeedRandomGenerator(length);
        for (u8 &byte : expected)
            byte = static_cast<u8>(std::rand());
        DorvSeedRandomGenerator(length);
        _DorvBuildPacketData(nullptr, DORV_DATA_RANDOM, bytes.data(), static_cast<u16>(length), nullptr, 0);
        EXPECT_EQ(bytes, expected) << length;
    }
}

// The walk, portable and 64 bytes at a time, against the walk as first
// written (reduce, look up, advance, a new step after every 250 bytes): every
// step, the edge positions, and lengths around the 64-byte vectors, the
// 250-byte runs and vectors that straddle two runs.
TEST(PacketWalkTest, WalksEqualThePlainWalk)
{
    u8 table[256];
    for (u32 i = 0; i < 256; i++)
        table[i] = static_cast<u8>(i * 167 + 13);
    const u32 lengths[] = {0, 1, 3, 4, 5, 63, 64, 65, 128, 129, 249, 250, 251, 256, 314, 499, 500, 501, 1466, 9000};
    u32 x = 12345;
    auto next = [&x](u32 modulo) {
        x = x * 1103515245u + 12345u;
        return (x >> 8) % modulo;
    };
    for (u32 round = 0; round < 300; round++) {
        u8 starts[64], steps[64];
        for (u32 r = 0; r < 64; r++) {
            // Every step in turn as the first, the edge positions often.
            steps[r] = static_cast<u8>(r == 0 ? round % 251 : next(251));
            starts[r] = static_cast<u8>(next(4) == 0 ? (next(2) ? 250 : 0) : next(251));
        }
        for (u32 length : lengths) {
            std::vector<u8> expected(length + 64), portable(length + 64);
            for (u32 done = 0, r = 0; done < length; done += 250, r++) {
                u32 position = starts[r];
                for (u32 i = done; i < length && i < done + 250; i++) {
                    while (position > 250)
                        position -= 251;
                    expected[i] = table[position];
                    position += steps[r];
                }
            }
            dorv::pkt::WalkPortable(table, portable.data(), length, starts, steps);
            ASSERT_EQ(portable, expected) << round << " " << length;
            if (dorv::pkt::WideWalkAvailable()) {
                // At every offset from a cache line, nothing written outside.
                const u32 offset = round % 64;
                std::vector<u8> lined(length + 256, 0xEE);
                u8 *at = lined.data() + (64 - reinterpret_cast<uintptr_t>(lined.data()) % 64) + offset;
                dorv::pkt::WalkWide(table, at, length, starts, steps);
                ASSERT_TRUE(std::equal(at, at + length, expected.begin())) << round << " " << length;
                ASSERT_TRUE(std::all_of(lined.data(), at, [](u8 b) { return b == 0xEE; })) << round << " " << length;
                ASSERT_TRUE(std::all_of(at + length, lined.data() + lined.size(), [](u8 b) { return b == 0xEE; }))
                    << round << " " << length;
            }
            {
                // The copies from the stepped rows, at every offset, nothing
                // written outside either.
                const u32 offset = round % 64;
                std::vector<u8> lined(length + 256, 0xEE);
                u8 *at = lined.data() + (64 - reinterpret_cast<uintptr_t>(lined.data()) % 64) + offset;
                ASSERT_TRUE(dorv::pkt::WalkRows(table, at, length, starts, steps));
                ASSERT_TRUE(std::equal(at, at + length, expected.begin())) << round << " " << length;
                ASSERT_TRUE(std::all_of(lined.data(), at, [](u8 b) { return b == 0xEE; })) << round << " " << length;
                ASSERT_TRUE(std::all_of(at + length, lined.data() + lined.size(), [](u8 b) { return b == 0xEE; }))
                    << round << " " << length;
            }
        }
    }
}

// The stepped rows are kept between walks: a table changed in any used
// position (the node's table is in the caller's record) gives rows made from
// the new table, and a walk over another table in between does not leave its
// rows behind.
TEST(PacketWalkTest, RowsFollowTheTable)
{
    u8 table[256], other[256];
    for (u32 i = 0; i < 256; i++) {
        table[i] = static_cast<u8>(i * 167 + 13);
        other[i] = static_cast<u8>(255 - i);
    }
    const u8 starts[] = {7, 250, 0, 100, 3}, steps[] = {1, 250, 0, 77, 3};
    auto plain = [&](const u8 *t) {
        std::vector<u8> bytes(1100);
        for (u32 i = 0; i < bytes.size(); i++)
            bytes[i] = t[(starts[i / 250] + (i % 250) * steps[i / 250]) % 251];
        return bytes;
    };
    std::vector<u8> bytes(1100);
    for (u32 position : {0u, 7u, 100u, 250u}) {
        ASSERT_TRUE(dorv::pkt::WalkRows(table, bytes.data(), 1100, starts, steps));
        ASSERT_EQ(bytes, plain(table)) << position;
        table[position] ^= 0x5A;
        ASSERT_TRUE(dorv::pkt::WalkRows(table, bytes.data(), 1100, starts, steps));
        ASSERT_EQ(bytes, plain(table)) << position;
        ASSERT_TRUE(dorv::pkt::WalkRows(other, bytes.data(), 1100, starts, steps));
        ASSERT_EQ(bytes, plain(other)) << position;
    }
    // Position 251 on are never read: a change there leaves the walk alone.
    const std::vector<u8> before = plain(table);
    table[251] ^= 1;
    ASSERT_TRUE(dorv::pkt::WalkRows(table, bytes.data(), 1100, starts, steps));
    EXPECT_EQ(bytes, before);
}

// The walk's sums of the bytes it lays, at even and at odd addresses, which
// the checksums take instead of reading the payload back: portable and 64
// bytes at a time, at every offset from a cache line, around the vector and
// run edges.
TEST(PacketWalkTest, WalkSumsEqualTheSumsOfTheBytes)
{
    u8 table[256];
    for (u32 i = 0; i < 256; i++)
        table[i] = static_cast<u8>(i * 167 + 13);
    u8 starts[65535 / 250 + 1], steps[65535 / 250 + 1];
    for (u32 r = 0; r < std::size(starts); r++) {
        starts[r] = static_cast<u8>(r * 37 % 251);
        steps[r] = static_cast<u8>((r * 91 + 1) % 251);
    }
    for (u32 offset = 0; offset < 64; offset++) {
        for (u32 length : {0u, 1u, 2u, 63u, 64u, 65u, 250u, 251u, 1460u, 1466u, 9000u, 16384u, 16447u, 65535u}) {
            std::vector<u8> lined(length + 256);
            u8 *at = lined.data() + (64 - reinterpret_cast<uintptr_t>(lined.data()) % 64) + offset;
            u64 sums[2] = {~0ull, ~0ull};
            u64 expected[2] = {0, 0};
            auto check = [&](const char *walk) {
                expected[0] = expected[1] = 0;
                for (u32 i = 0; i < length; i++)
                    expected[(reinterpret_cast<uintptr_t>(at) + i) & 1] += at[i];
                EXPECT_EQ(sums[0], expected[0]) << walk << " " << offset << " " << length;
                EXPECT_EQ(sums[1], expected[1]) << walk << " " << offset << " " << length;
            };
            dorv::pkt::WalkPortable(table, at, length, starts, steps, sums);
            check("portable");
            if (dorv::pkt::WideWalkAvailable()) {
                sums[0] = sums[1] = ~0ull;
                dorv::pkt::WalkWide(table, at, length, starts, steps, sums);
                check("wide");
            }
            sums[0] = sums[1] = ~0ull;
            ASSERT_TRUE(dorv::pkt::WalkRows(table, at, length, starts, steps, sums));
            check("rows");
        }
    }
}

// A compound stack built again over the entries of the last one clears what
// it takes: after a caller wrote over every entry in use (headers, settings
// and the areas past them), and after another stack left its entries there
// (an IPv6 entry's extension area where an IPv4 entry goes next, an SCTP
// entry's chunks), every frame has the bytes a fresh record gives.
TEST_F(PacketBytesTest, CompoundStacksClearTheEntriesTheyTakeAgain)
{
    const u32 kinds[] = {6u, 8u, 12u, 5u, 7u, 24u, 13u, 16u, 20u, 48u};
    // 1514 bytes fill an SCTP DATA chunk to a word; 301 leave padding.
    for (u32 size : {1514u, 301u}) {
        auto fresh = [&](u32 kind) {
            DorvClearProtocolInfo(node_);
            DorvSeedRandomGenerator(77);
            return Build(kind, DORV_DATA_RANDOM, size);
        };
        for (u32 first : kinds) {
            for (u32 second : kinds) {
                const Frame expected = fresh(second);
                for (bool scribble : {false, true}) {
                    DorvClearProtocolInfo(node_);
                    DorvSeedRandomGenerator(5);
                    Build(first, DORV_DATA_RANDOM, 1514);
                    if (scribble) {
                        for (_DORV_PROTOCOL_INFO &entry : Info()->ProtocolInfo)
                            if (entry.HeaderType)
                                std::memset(entry.Header, 0xA5, sizeof(entry.IpV6));
                    }
                    DorvSeedRandomGenerator(77);
                    EXPECT_EQ(Build(second, DORV_DATA_RANDOM, size), expected)
                        << first << " then " << second << " at " << size << (scribble ? ", written over" : "");
                }
            }
        }
    }
}

// The checksums over a random payload are taken from the walk's sums; a
// buffer at an odd address puts the payload's words across the even/odd
// halves the other way round, and the frames (checksums included) must come
// out the same as from an even address.
TEST_F(PacketBytesTest, ChecksummedFramesAtAnOddAddressKeepTheirBytes)
{
    for (u32 kind : {6u, 5u, 7u, 8u, 24u, 16u, 17u, 13u, 36u, 37u}) {
        for (u32 size : {61u, 64u, 301u, 1001u, 1514u}) {
            Frame frames[2];
            for (u32 odd = 0; odd < 2; odd++) {
                _DORV_TXRX_PARAMETERS parameters = Parameters(kind, DORV_DATA_RANDOM, size);
                parameters.VlanTagControl = 0x0005; // the tunnel stacks need their tag and flags
                parameters.GreFlagsWord = 0x2000;
                std::vector<u8> buffer(DORV_PACKET_BUFFER_BYTES + 2);
                DorvSeedRandomGenerator(size);
                const u32 length =
                    DorvBuildPacket(node_, &parameters, nullptr, 0, nullptr, buffer.data() + odd);
                frames[odd].assign(buffer.begin() + odd, buffer.begin() + odd + length);
            }
            if (size == 1514) {
                ASSERT_FALSE(frames[0].empty()) << kind;
            }
            EXPECT_EQ(frames[1], frames[0]) << kind << " " << size;
        }
    }
}

} // namespace
} // namespace zkt::test
