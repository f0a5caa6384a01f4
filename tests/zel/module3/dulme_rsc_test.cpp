// Receive-side coalescing of the simulated 10-gigabit port, received through
// the module: which TCP segments of a flow merge into one frame, when the
// waiting frame is written (the throttle timer, a PSH segment, a gap in the
// sequence, coalescing turned off) and what its write-back and headers say.
#include <string.h>

#include <vector>

#include "dulme_queue_support.h"
#include "sim/blocks/packets.h"
#include "zel/adapters/module3/dulme_setups.h"
#include "zel_txrx_calls.h"

namespace zkt::test {
namespace dulme_rsc {

constexpr u8 kPsh = 0x18, kAck = 0x10, kSyn = 0x12;
constexpr u32 kPayload = 100;

// A TCP/IPv4 segment of flow `flow` (its source port) with checksums.
std::vector<u8> Segment(u16 flow, u32 sequence, u8 flags, u32 payload = kPayload)
{
    std::vector<u8> f = {0x02, 0x5a, 0x1e, 0x2a, 0x10, 0x00, 0x02, 0, 0, 0, 0, 1, 0x08, 0x00};
    const u32 ip_total = 40 + payload;
    f.insert(f.end(), {0x45, 0, (u8)(ip_total >> 8), (u8)ip_total, 0, 1, 0x40, 0, 64, 6, 0, 0, 10, 0, 0, 1, 10, 0, 0,
                       2});
    f.insert(f.end(), {(u8)(flow >> 8), (u8)flow, 0, 80, (u8)(sequence >> 24), (u8)(sequence >> 16),
                       (u8)(sequence >> 8), (u8)sequence, 0, 0, 0, 0, 0x50, flags, 0x20, 0, 0, 0, 0, 0});
    for (u32 i = 0; i < payload; i++)
        f.push_back((u8)(sequence + i));
    zkt::sim::TxOffload checksums;
    checksums.ip_checksum = checksums.l4_checksum = true;
    return zkt::sim::ApplyTxOffload(f, checksums).front();
}

class DulmeRscTest : public dulme_queue::DulmeQueueTest {
protected:
    void SetUp() override
    {
        DulmeQueueTest::SetUp();
        OpenWithTraffic(0);
        ASSERT_EQ(ZelSetRxDescriptorType(handle_, 1), ZEL_SUCCESS);
        Poke(0, 0x102C, 1); // coalescing on queue 0
    }
    void Throttle(u32 interval) { ASSERT_EQ(_ZelDulmeStartInterruptThrottleTimer(handle_, 0, interval), ZEL_SUCCESS); }
    // The frames on queue 0: their lengths and coalesced-segment counts.
    struct Got {
        u32 length, segments;
        std::vector<u8> frame;
    };
    std::vector<Got> Take()
    {
        std::vector<Got> got;
        for (;;) {
            std::vector<u8> buffer(16384);
            u32 size = (u32)buffer.size();
            s32 status = 0;
            u8 descriptor[16] = {};
            if (ZelReceiveDataAndDescriptorOnQueue(handle_, 0, buffer.data(), &size, &status, descriptor) != ZEL_SUCCESS)
                return got;
            u32 word = 0;
            memcpy(&word, descriptor + 8, 4);
            buffer.resize(size);
            got.push_back({size, (word >> 17) & 0xF, buffer});
        }
    }
};

TEST_F(DulmeRscTest, SegmentsOfAFlowMergeUntilTheThrottleTimerExpires)
{
    Throttle(5); // 10 us
    for (u32 k = 0; k < 3; k++) {
        Model(0).dma().Receive(Segment(1000, 1 + k * kPayload, kAck));
        Model(0).dma().Receive(Segment(2000, 7 + k * kPayload, kAck)); // a second flow in between
    }
    EXPECT_TRUE(Take().empty()) << "the flows wait for the timer";
    sim_->clock.Advance(20000);
    const std::vector<Got> got = Take();
    ASSERT_EQ(got.size(), 2u);
    for (const Got &g : got) {
        EXPECT_EQ(g.length, 54 + 3 * kPayload);
        EXPECT_EQ(g.segments, 3u);
        EXPECT_EQ(g.frame[16] << 8 | g.frame[17], 40 + 3 * (int)kPayload) << "the IPv4 length of the whole";
        EXPECT_TRUE(zkt::sim::IpChecksumGood(g.frame));
        EXPECT_TRUE(zkt::sim::L4ChecksumGood(g.frame));
    }
    // The payloads in order: the second segment's first byte follows the first's last.
    EXPECT_EQ(got[0].frame[54 + kPayload], (u8)(1 + kPayload));
}

TEST_F(DulmeRscTest, WhatEndsAFlowOrKeepsASegmentAlone)
{
    const struct {
        const char *what;
        std::vector<std::vector<u8>> segments;
        bool timer;                  // the throttle timer is left to expire
        std::vector<u32> counts;     // per frame written, in order (0: alone)
    } rows[] = {
        {"PSH ends the flow at once", {Segment(1, 1, kAck), Segment(1, 1 + kPayload, kPsh)}, false, {2}},
        {"a gap in the sequence", {Segment(1, 1, kAck), Segment(1, 1 + 2 * kPayload, kAck)}, true, {0, 0}},
        {"SYN is not coalesced", {Segment(1, 1, kSyn)}, false, {0}},
        {"no payload is not coalesced", {Segment(1, 1, kAck, 0)}, false, {0}},
        {"fifteen segments at most",
         [] {
             std::vector<std::vector<u8>> s;
             for (u32 k = 0; k < 16; k++)
                 s.push_back(Segment(1, 1 + k * kPayload, kAck));
             return s;
         }(),
         true,
         {15, 0}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        Throttle(5);
        for (const std::vector<u8> &segment : row.segments)
            Model(0).dma().Receive(segment);
        if (row.timer)
            sim_->clock.Advance(20000);
        const std::vector<Got> got = Take();
        ASSERT_EQ(got.size(), row.counts.size());
        for (size_t i = 0; i < got.size(); i++)
            EXPECT_EQ(got[i].segments, row.counts[i]) << i;
    }
}

// Without a throttle interval the timer does not run and the flow waits;
// with coalescing turned off the waiting flow goes first, and the next
// segment is written alone behind it.
TEST_F(DulmeRscTest, StoppedTimerAndCoalescingTurnedOff)
{
    Throttle(0);
    Model(0).dma().Receive(Segment(1, 1, kAck));
    Model(0).dma().Receive(Segment(1, 1 + kPayload, kAck));
    sim_->clock.Advance(1000000);
    EXPECT_TRUE(Take().empty());
    Poke(0, 0x102C, 0);
    Model(0).dma().Receive(Segment(1, 1 + 2 * kPayload, kAck));
    const std::vector<Got> got = Take();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].segments, 2u);
    EXPECT_EQ(got[1].segments, 0u);
    EXPECT_EQ(got[1].length, 54 + kPayload);
}

} // namespace dulme_rsc
} // namespace zkt::test
