// The ones'-complement sum under the IP, TCP and UDP checksums: the exact
// sum of the big-endian 16-bit words (an odd last byte padded with zero)
// plus the start value, folded into 32 bits, whatever the length and the
// alignment of the bytes; and the checksums segmentation puts in each
// segment, or leaves as the host wrote them on a port whose insertion is off.
#include <gtest/gtest.h>

#include <vector>

#include "sim/blocks/packets.h"

namespace zkt::sim {
namespace {

u32 WordByWord(const u8 *bytes, size_t length, u32 start)
{
    u64 sum = start;
    for (size_t i = 0; i < length; i += 2)
        sum += (u32)bytes[i] << 8 | (i + 1 < length ? bytes[i + 1] : 0);
    while (sum >> 32)
        sum = (sum & 0xFFFFFFFFu) + (sum >> 32);
    return (u32)sum;
}

// Every length up to three 8-byte runs and a tail, at every alignment, with
// all-ones words (the largest carries) and mixed bytes, from 0 and from a
// start near the top of 32 bits (the fold).
TEST(OnesComplementSum, EqualsTheSumOfTheWordsAtEveryLengthAndAlignment)
{
    std::vector<u8> mixed(40), ones(40, 0xFF);
    for (size_t i = 0; i < mixed.size(); i++)
        mixed[i] = (u8)(i * 37 + 11);
    for (const std::vector<u8> *bytes : {&mixed, &ones}) {
        for (const u32 start : {0u, 0x1234u, 0xFFFFFFF0u}) {
            for (size_t offset = 0; offset < 8; offset++) {
                for (size_t length = 0; length + offset <= 32; length++) {
                    const u8 *at = bytes->data() + offset;
                    EXPECT_EQ(OnesComplementSum(at, length, start), WordByWord(at, length, start))
                        << "length " << length << " offset " << offset << " start " << start;
                }
            }
        }
    }
}

// A checksum the port inserts is one the receiver takes as good, and a
// flipped byte makes it bad.
TEST(OnesComplementSum, InsertedChecksumsCheckGood)
{
    Frame frame(14 + 20 + 20 + 13, 0);
    frame[12] = 0x08;                // IPv4
    frame[14] = 0x45;                // version 4, 20-byte header
    frame[16] = 0;
    frame[17] = (u8)(20 + 20 + 13); // total length
    frame[22] = 64;
    frame[23] = 6; // TCP
    for (size_t i = 26; i < 34; i++)
        frame[i] = (u8)(i * 13);
    frame[14 + 20 + 12] = 0x50; // data offset 5
    for (size_t i = 14 + 40; i < frame.size(); i++)
        frame[i] = (u8)(i * 7 + 3);
    TxOffload offload;
    offload.ip_checksum = offload.l4_checksum = true;
    const std::vector<Frame> sent = ApplyTxOffload(frame, offload);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(IpChecksumGood(sent[0]));
    EXPECT_TRUE(L4ChecksumGood(sent[0]));
    Frame flipped = sent[0];
    flipped.back() ^= 0x01;
    EXPECT_FALSE(L4ChecksumGood(flipped));
}

// A 3000-byte TCP payload cut at 1000 bytes: a healthy port fills in both
// checksums of every segment; a port whose checksum insertion is off sends
// its segments with the host's fields, as it sends its unsegmented frames,
// so a test of the port's segmentation sees the fault.
TEST(OnesComplementSum, SegmentsCarryInsertedChecksumsUnlessInsertionIsOff)
{
    Frame frame(14 + 20 + 20 + 3000, 0);
    frame[12] = 0x08;
    frame[14] = 0x45;
    frame[16] = (u8)((20 + 20 + 3000) >> 8);
    frame[17] = (u8)(20 + 20 + 3000);
    frame[22] = 64;
    frame[23] = 6;
    frame[24] = 0xAB; // the host's IPv4 checksum field
    frame[14 + 20 + 12] = 0x50;
    frame[14 + 20 + 16] = 0xCD; // the host's TCP checksum field
    for (size_t i = 14 + 40; i < frame.size(); i++)
        frame[i] = (u8)(i * 7 + 3);
    for (const bool off : {false, true}) {
        SCOPED_TRACE(off ? "insertion off" : "healthy");
        TxOffload offload;
        offload.ip_checksum = offload.l4_checksum = !off;
        offload.no_insertion = off;
        offload.segment = true;
        offload.mss = 1000;
        const std::vector<Frame> sent = ApplyTxOffload(frame, offload);
        ASSERT_EQ(sent.size(), 3u);
        for (const Frame &segment : sent) {
            EXPECT_EQ(segment.size(), 14u + 40 + 1000);
            EXPECT_EQ(IpChecksumGood(segment), !off);
            EXPECT_EQ(L4ChecksumGood(segment), !off);
            if (off) {
                EXPECT_EQ(segment[24], 0xAB);
                EXPECT_EQ(segment[14 + 20 + 16], 0xCD);
            }
        }
    }
}

} // namespace
} // namespace zkt::sim
