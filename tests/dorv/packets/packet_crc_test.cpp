// The CRC routines' fast paths against the plain byte loop over the
// published tables: CRC-32c on the processor's instruction (three streams
// joined by shift tables, then words, then bytes) and on slicing tables, and
// CRC-32 through zlib, at every length around the block edges, at every
// alignment and from any starting register; a table of another polynomial
// keeps the byte loop. And the internet checksum summed over words against
// the sum of big-endian 16-bit words.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "dorvpkt_internal.h"

namespace zkt::test {
namespace {

u32 TableLoop(const u32 *table, u32 crc, const u8 *bytes, size_t length)
{
    for (size_t i = 0; i < length; i++)
        crc = (crc >> 8) ^ table[(crc ^ bytes[i]) & 0xFF];
    return crc;
}

std::vector<u8> Bytes(size_t length)
{
    std::vector<u8> bytes(length);
    u32 x = 0x9E3779B9u;
    for (u8 &byte : bytes) {
        x = x * 1664525u + 1013904223u;
        byte = static_cast<u8>(x >> 24);
    }
    return bytes;
}

// Lengths around the edges of the word loop (8), the short streams (3 x 64),
// the halved ones (3 x 128, 3 x 256) and the long streams (3 x 512), the
// folds (256 bytes, then 64, then 16 at a time), and the sizes of jumbo frames.
std::vector<size_t> EdgeLengths()
{
    std::vector<size_t> lengths;
    for (size_t n = 0; n <= 80; n++)
        lengths.push_back(n);
    for (size_t edge : {192u, 256u, 320u, 384u, 512u, 576u, 768u, 960u, 1152u, 1344u, 1536u, 1728u, 3072u})
        for (size_t n = edge - 9; n <= edge + 9; n++)
            lengths.push_back(n);
    for (size_t n : {1514u, 9000u, 9018u, 16384u, 65535u})
        lengths.push_back(n);
    return lengths;
}

TEST(PacketCrcTest, CastagnoliPathsEqualTheByteLoop)
{
    const std::vector<u8> data = Bytes(65535 + 8);
    for (size_t offset = 0; offset < 8; offset++) {
        for (size_t length : EdgeLengths()) {
            if (offset + length > data.size())
                continue;
            const u8 *at = data.data() + offset;
            for (u32 start : {0xFFFFFFFFu, 0u, 0x12345678u}) {
                const u32 expected = TableLoop(Global_CastagnoliCrc32Table, start, at, length);
                EXPECT_EQ(dorv::pkt::Crc32cSliced(start, at, length), expected) << offset << " " << length;
                if (dorv::pkt::Crc32cInstructionAvailable()) {
                    EXPECT_EQ(dorv::pkt::Crc32cInstruction(start, at, length), expected) << offset << " " << length;
                }
                if (dorv::pkt::Crc32cFoldAvailable()) {
                    EXPECT_EQ(dorv::pkt::Crc32cFolded(start, at, length), expected) << offset << " " << length;
                }
                EXPECT_EQ(_DorvGenericCrcCalculate(Global_CastagnoliCrc32Table, start, at, static_cast<u32>(length)),
                          expected)
                    << offset << " " << length;
            }
            EXPECT_EQ(_DorvSctpCrc32Calculate(at, static_cast<u32>(length)),
                      __builtin_bswap32(~TableLoop(Global_CastagnoliCrc32Table, 0xFFFFFFFFu, at, length)));
        }
    }
}

// The 32-byte folding, where the machine has it: every length around its
// block edges, odd placements and starting registers.
TEST(PacketCrcTest, CastagnoliFoldOnHalfVectorsEqualsTheByteLoop)
{
    if (!dorv::pkt::Crc32cFold256Available())
        GTEST_SKIP() << "no carry-less multiply on 32-byte vectors";
    const std::vector<u8> data = Bytes(65535 + 8);
    std::vector<size_t> lengths = EdgeLengths();
    for (size_t edge : {128u, 160u, 224u, 288u, 416u, 1480u})
        for (size_t n = edge - 17; n <= edge + 17; n++)
            lengths.push_back(n);
    for (size_t offset : {0u, 1u, 5u, 31u}) {
        for (size_t length : lengths) {
            if (offset + length > data.size())
                continue;
            const u8 *at = data.data() + offset;
            for (u32 start : {0xFFFFFFFFu, 0u, 0x9ABCDEF0u})
                EXPECT_EQ(dorv::pkt::Crc32cFolded256(start, at, length),
                          TableLoop(Global_CastagnoliCrc32Table, start, at, length))
                    << offset << " " << length;
        }
    }
}

TEST(PacketCrcTest, StandardPathEqualsTheByteLoop)
{
    const std::vector<u8> data = Bytes(16384 + 8);
    for (size_t offset : {0u, 3u}) {
        for (size_t length : EdgeLengths()) {
            if (offset + length > data.size())
                continue;
            const u8 *at = data.data() + offset;
            // A register carried over from an earlier part of a frame, as the
            // receive check chains it.
            for (u32 start : {0xFFFFFFFFu, 0u, 0xCAFEF00Du}) {
                EXPECT_EQ(_DorvGenericCrcCalculate(Global_StandardCrc32Table, start, at, static_cast<u32>(length)),
                          TableLoop(Global_StandardCrc32Table, start, at, length))
                    << length;
            }
            EXPECT_EQ(_DorvCrc32Calculate(at, static_cast<u32>(length)),
                      ~TableLoop(Global_StandardCrc32Table, 0xFFFFFFFFu, at, length));
        }
    }
    // Nothing to add leaves the register as it is, also without a buffer.
    EXPECT_EQ(_DorvGenericCrcCalculate(Global_StandardCrc32Table, 0x1234u, nullptr, 0), 0x1234u);
    EXPECT_EQ(_DorvGenericCrcCalculate(Global_CastagnoliCrc32Table, 0x1234u, nullptr, 0), 0x1234u);
    EXPECT_EQ(_DorvCrc32Calculate(nullptr, 0), 0u);
}

TEST(PacketCrcTest, AnotherTableKeepsTheByteLoop)
{
    // The reflected table of the CRC-32k polynomial.
    std::vector<u32> table(256);
    for (u32 i = 0; i < 256; i++) {
        u32 crc = i;
        for (int bit = 0; bit < 8; bit++)
            crc = (crc & 1) ? (crc >> 1) ^ 0xEB31D82Eu : crc >> 1;
        table[i] = crc;
    }
    const std::vector<u8> data = Bytes(1514);
    EXPECT_EQ(_DorvGenericCrcCalculate(table.data(), 0xFFFFFFFFu, data.data(), 1514),
              TableLoop(table.data(), 0xFFFFFFFFu, data.data(), 1514));
}

TEST(PacketCrcTest, InternetSumOverWordsEqualsTheWordByWordSum)
{
    auto by_words = [](const u8 *data, u32 length, u32 sum) {
        u64 total = sum;
        u32 i = 0;
        for (; i + 1 < length; i += 2)
            total += static_cast<u32>(data[i] << 8 | data[i + 1]);
        if (i < length)
            total += static_cast<u32>(data[i]) << 8;
        while (total >> 16)
            total = (total & 0xFFFF) + (total >> 16);
        return static_cast<u16>(total);
    };
    const std::vector<u8> random = Bytes(9000 + 8);
    // All ones sum to "minus zero" (0xFFFF), all zeros to 0.
    const std::vector<u8> ones(9000 + 8, 0xFF), zeros(9000 + 8, 0);
    for (const std::vector<u8> *data : {&random, &ones, &zeros}) {
        for (u32 offset : {0u, 1u, 5u}) {
            for (u32 length = 0; length <= 70; length++)
                for (u32 sum : {0u, 1u, 0xFFFFu, 0x1FFFEu, 0xFFFFFFF0u})
                    EXPECT_EQ(dorv::pkt::FoldSum(dorv::pkt::InternetSum(data->data() + offset, length, sum)),
                              by_words(data->data() + offset, length, sum))
                        << offset << " " << length << " " << sum;
            for (u32 length : {1480u, 1481u, 9000u})
                EXPECT_EQ(dorv::pkt::FoldSum(dorv::pkt::InternetSum(data->data() + offset, length, 0x12345u)),
                          by_words(data->data() + offset, length, 0x12345u))
                    << length;
        }
    }
}

// The conversion of a kind in one byte permutation against its fields
// turned around one by one: every kind, at an odd address, nothing past the
// kind's fields touched.
TEST(PacketCrcTest, KindPermutationEqualsTheFieldSwaps)
{
    for (u32 kind = 0; kind < 64; kind++) {
        const std::vector<u8> bytes = Bytes(130);
        std::vector<u8> swapped = bytes, by_fields = bytes;
        dorv::pkt::SwapKind(swapped.data() + 1, kind);
        dorv::pkt::SwapFields(by_fields.data() + 1, dorv::pkt::SwapFieldsOf(kind));
        EXPECT_EQ(swapped, by_fields) << kind;
    }
}

// The IPv4 header and TCP checksums summed from the host-order fields in
// place, against the header converted to wire order and summed word by word:
// every header length the length fields can give, options, a TCP segment of
// odd length and one shorter than its header.
TEST(PacketCrcTest, HeaderChecksumsFromHostOrderFieldsEqualTheWireSums)
{
    auto wire_sum = [](const u8 *host, u32 kind, u32 length, u32 checksum_at, u32 sum) {
        u8 header[64] = {};
        std::memcpy(header, host, length);
        dorv::pkt::SwapFields(header, dorv::pkt::SwapFieldsOf(kind));
        header[checksum_at] = header[checksum_at + 1] = 0;
        return dorv::pkt::InternetSum(header, length, sum);
    };
    std::vector<u8> packet = Bytes(400);
    constexpr u32 kL3 = 14, kL4 = 14 + 60;
    for (u32 ihl = 1; ihl <= 15; ihl++) {
        dorv::pkt::Put16(packet.data() + kL3, static_cast<u16>(0x4000 | ihl << 8 | 0x00));
        const u16 expected = static_cast<u16>(~dorv::pkt::FoldSum(wire_sum(packet.data() + kL3, DORV_HDR_IPV4, ihl * 4, 10, 0)));
        EXPECT_EQ(dorv::pkt::Ipv4HeaderChecksumAt(packet.data(), kL3), expected) << ihl;
    }
    dorv::pkt::Put16(packet.data() + kL3, 0x4500);
    for (u32 offset = 5; offset <= 15; offset++) {
        u16 flags = dorv::pkt::Get16(packet.data() + kL4 + 12);
        dorv::pkt::Put16(packet.data() + kL4 + 12, static_cast<u16>((flags & 0x0FFF) | offset << 12));
        for (u32 end : {kL4 + 10, kL4 + 21, kL4 + 59, kL4 + 60, kL4 + 301, kL4 + 302}) {
            const u32 tcp_length = end - kL4;
            u32 header_length = offset * 4;
            if (header_length > tcp_length)
                header_length = tcp_length < 20 ? 20 : tcp_length;
            u32 pseudo = 6 + tcp_length;
            for (u32 at : {12u, 16u}) {
                const u32 address = dorv::pkt::Get32(packet.data() + kL3 + at);
                pseudo += (address >> 16) + (address & 0xFFFF);
            }
            u32 sum = wire_sum(packet.data() + kL4, DORV_HDR_TCP, header_length, 16, pseudo);
            if (tcp_length > header_length)
                sum = dorv::pkt::InternetSum(packet.data() + kL4 + header_length, tcp_length - header_length, sum);
            EXPECT_EQ(dorv::pkt::TcpChecksumAt(packet.data(), kL3, kL4, end, 0), static_cast<u16>(~dorv::pkt::FoldSum(sum)))
                << offset << " " << tcp_length;
        }
    }
}

// A checksum range that takes a part's sum as it was laid rather than the
// bytes: the part behind an even or an odd number of bytes (its bytes then
// fall in the other halves of the words), of even or odd length, followed by
// zeros; and parts that do not lie inside the range, whose sum must not be
// used. The known sum is given wrong on purpose for those.
TEST(PacketCrcTest, KnownPartTakesTheSumOfItsBytes)
{
    std::vector<u8> packet = Bytes(1600);
    std::fill(packet.begin() + 1500, packet.end(), 0);
    struct Case {
        u32 from, to;               // the checksum's range
        u32 part, end, zeros_end;   // the known part
        bool used;
    };
    const Case cases[] = {
        {34, 1500, 54, 1500, 1500, true},  // after an even header, to the end
        {34, 1500, 53, 1500, 1500, true},  // after an odd number of bytes
        {34, 1499, 53, 1499, 1499, true},  // odd head, odd part
        {34, 1540, 54, 1500, 1540, true},  // zeros behind the part in the range
        {34, 1540, 55, 1500, 1600, true},
        {54, 1500, 54, 1500, 1500, true},  // the range is the part
        {60, 1500, 54, 1500, 1500, false}, // the part starts before the range
        {34, 1400, 54, 1500, 1500, false}, // the part runs past the range
        {34, 1540, 54, 1500, 1520, false}, // bytes past the zeros
    };
    for (const Case &c : cases) {
        const u32 expected = dorv::pkt::FoldSum(dorv::pkt::InternetSum(packet.data() + c.from, c.to - c.from, 0x1234u));
        dorv::pkt::KnownSum known = {c.part, c.end, c.zeros_end,
                                     dorv::pkt::InternetSum(packet.data() + c.part, c.end - c.part)};
        if (!c.used)
            known.sum ^= 0x5555u;
        EXPECT_EQ(dorv::pkt::FoldSum(dorv::pkt::SumOfRange(packet.data(), c.from, c.to, 0x1234u, &known)), expected)
            << c.from << " " << c.to << " " << c.part << " " << c.end << " " << c.zeros_end;
    }
    EXPECT_EQ(dorv::pkt::FoldSum(dorv::pkt::SumOfRange(packet.data(), 34, 1500, 7, nullptr)),
              dorv::pkt::FoldSum(dorv::pkt::InternetSum(packet.data() + 34, 1466, 7)));
}

} // namespace
} // namespace zkt::test
