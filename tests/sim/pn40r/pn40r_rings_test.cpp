// The switch host interface PEP's data path on its own: the head following
// the tail after the set delay with the done bits and the head written back,
// push slots outside the ring, the receive queue the queue map picks, and
// the frames no queue can take counted as drops without a byte written
// outside the rings and buffers.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "sim/core/physical_memory.h"
#include "sim/core/virtual_clock.h"
#include "sim/pn40r/pn40r_rings.h"

namespace zkt::sim {
namespace {

constexpr u32 kTx = 0x8000, kRx = 0x4000;

class Pn40rRingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        rings_.Attach(&regs_, [this](u32 word) { return regs_[word]; }, &memory_, &clock_, &lock_);
        regs_[1] = 0x4; // switch loopback
    }
    void Write(u32 word, u32 value)
    {
        regs_[word] = value;
        rings_.Written(word, value);
    }
    // A transmit ring of n descriptors on queue q, enabled.
    u64 TxRing(u32 q, u32 n)
    {
        const u64 ring = memory_.Allocate(16ull * n, 4096);
        regs_[kTx + 64 * q] = (u32)ring;
        regs_[kTx + 64 * q + 1] = (u32)(ring >> 32);
        regs_[kTx + 64 * q + 2] = 16 * n;
        regs_[kTx + 64 * q + 6] = 1u << 14;
        return ring;
    }
    // A frame of the given length in a buffer, described in slot i.
    void Describe(u64 ring, u32 slot, u32 length, u8 seed)
    {
        std::vector<u8> frame(length);
        for (u32 i = 0; i < length; i++)
            frame[i] = (u8)(seed + i);
        const u64 buffer = memory_.Allocate(length);
        memory_.Write(buffer, frame.data(), length);
        u8 d[16] = {};
        memcpy(d, &buffer, 8);
        d[8] = (u8)length;
        d[9] = (u8)(length >> 8);
        d[15] = 0x64;
        memory_.Write(ring + 16 * slot, d, 16);
    }
    // A receive ring of n descriptors with buffers of the given size.
    std::vector<u64> RxRing(u32 q, u32 n, u32 buffer_bytes)
    {
        const u64 ring = memory_.Allocate(32ull * n, 4096);
        std::vector<u64> buffers;
        for (u32 j = 0; j < n; j++) {
            buffers.push_back(memory_.Allocate(buffer_bytes));
            memory_.Write(ring + 32 * j, &buffers.back(), 8);
        }
        regs_[kRx + 64 * q] = (u32)ring;
        regs_[kRx + 64 * q + 1] = (u32)(ring >> 32);
        regs_[kRx + 64 * q + 2] = 32 * n;
        regs_[kRx + 64 * q + 5] = n - 1;
        regs_[kRx + 64 * q + 6] = 1;
        regs_[kRx + 64 * q + 9] = 0x8100 | (buffer_bytes >> 8);
        rx_rings_[q] = ring;
        return buffers;
    }
    u8 TxFlags(u64 ring, u32 slot)
    {
        u8 flags = 0;
        memory_.Read(ring + 16 * slot + 15, &flags, 1);
        return flags;
    }
    u16 RxLength(u32 q, u32 slot)
    {
        u8 d[32] = {};
        memory_.Read(rx_rings_[q] + 32 * slot, d, 32);
        return (u16)(d[12] | d[13] << 8);
    }

    std::vector<u32> regs_ = std::vector<u32>(0x100000, 0);
    PhysicalMemory memory_;
    VirtualClock clock_;
    std::recursive_mutex lock_;
    Pn40rRings rings_;
    std::map<u32, u64> rx_rings_;
};

TEST_F(Pn40rRingsTest, TheHeadFollowsTheTailAfterTheDelay)
{
    const u64 ring = TxRing(0, 8);
    RxRing(0, 8, 2048);
    for (u32 slot = 0; slot < 3; slot++)
        Describe(ring, slot, 60 + slot, (u8)slot);
    const u64 head_word = memory_.Allocate(4);
    regs_[kTx + 0x10] = (u32)head_word;
    regs_[kTx + 0x11] = (u32)(head_word >> 32);
    rings_.SetTxDelay(10000);
    Write(kTx + 5, 3);
    EXPECT_EQ(regs_[kTx + 4], 0u);
    EXPECT_EQ(TxFlags(ring, 0), 0x64);
    clock_.Advance(9999);
    EXPECT_EQ(regs_[kTx + 4], 0u);
    clock_.Advance(1);
    EXPECT_EQ(regs_[kTx + 4], 3u);
    u32 written_back = 0;
    memory_.Read(head_word, &written_back, 4);
    EXPECT_EQ(written_back, 3u);
    for (u32 slot = 0; slot < 3; slot++) {
        EXPECT_EQ(TxFlags(ring, slot), 0xE4) << slot;
        EXPECT_EQ(RxLength(0, slot), 60 + slot) << slot;
    }
    EXPECT_EQ(regs_[kTx + 9], 3u);
    EXPECT_EQ(regs_[kTx + 0xA], 60u + 61 + 62);
    // Never: the descriptors stay with the engine's queue untouched.
    rings_.SetTxDelay(Pn40rRings::kNever);
    Describe(ring, 3, 64, 9);
    Write(kTx + 5, 4);
    clock_.Advance(1000000000);
    EXPECT_EQ(regs_[kTx + 4], 3u);
    EXPECT_EQ(TxFlags(ring, 3), 0x64);
}

TEST_F(Pn40rRingsTest, PushSlotsOutsideTheRingAreNotMarked)
{
    const u64 ring = TxRing(2, 8);
    RxRing(0, 8, 2048);
    regs_[kTx + 64 * 2 + 6] |= 0x10000000; // push mode
    const u64 guard = ring + 16 * 8;        // the next allocation's first bytes, if adjacent
    u8 before[16] = {};
    memory_.Read(guard, before, sizeof(before));
    Describe(ring, 1, 70, 1);
    u8 d[16] = {};
    memory_.Read(ring + 16, d, 16);
    for (u32 slot : {1u, 200u}) {
        for (u32 k = 0; k < 4; k++) {
            u32 word = 0;
            memcpy(&word, d + 4 * k, 4);
            Write(Pn40rRings::kPushWindow + 1024 * 2 + 4 * slot + k, word);
        }
    }
    EXPECT_EQ(TxFlags(ring, 1), 0xE4);
    EXPECT_EQ(regs_[kTx + 64 * 2 + 4], 2u);
    EXPECT_EQ(rings_.sent().size(), 1u) << "slot 200 has no place in an 8-descriptor ring";
    u8 after[16] = {};
    memory_.Read(guard, after, sizeof(after));
    EXPECT_EQ(memcmp(before, after, sizeof(before)), 0);
    // A queue in pull mode ignores its window.
    regs_[kTx + 64 * 2 + 6] &= ~0x10000000u;
    Write(Pn40rRings::kPushWindow + 1024 * 2 + 4 + 3, 0x64000000);
    EXPECT_EQ(rings_.sent().size(), 1u);
}

TEST_F(Pn40rRingsTest, TheQueueMapPicksTheReceiveQueue)
{
    const u64 ring = TxRing(4, 8);
    RxRing(0, 8, 2048);
    RxRing(6, 8, 2048);
    regs_[0x3000 + 4] = 6;
    Describe(ring, 0, 80, 3);
    Write(kTx + 64 * 4 + 5, 1);
    EXPECT_EQ(RxLength(6, 0), 80);
    EXPECT_EQ(RxLength(0, 0), 0);
    EXPECT_EQ(regs_[kRx + 64 * 6 + 4], 1u);
    EXPECT_EQ(regs_[kRx + 64 * 6 + 0xA], 1u);
    EXPECT_EQ(regs_[kRx + 64 * 6 + 0xC], 80u);
}

TEST_F(Pn40rRingsTest, FramesNoQueueCanTakeAreDrops)
{
    const u64 ring = TxRing(0, 16);
    std::vector<u64> buffers = RxRing(0, 4, 256);
    struct Case {
        const char *what;
        u32 length;
        bool lands;
    } cases[] = {
        {"fits", 200, true},
        {"longer than the buffer", 300, false},
        {"fits", 256, true},
        {"fits, the last slot before the tail", 100, true},
        {"the ring is full: head at the tail", 100, false},
    };
    u32 slot = 0;
    u64 drops = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Describe(ring, slot, c.length, (u8)slot);
        slot++;
        Write(kTx + 5, slot);
        drops += c.lands ? 0 : 1;
        EXPECT_EQ(rings_.dropped(), drops);
        EXPECT_EQ(regs_[kRx + 0xB], drops);
    }
    EXPECT_EQ(regs_[kRx + 4], 3u);
    // Disabled: dropped too.
    regs_[kRx + 5] = 2; // room again
    regs_[kRx + 6] = 0;
    Describe(ring, slot, 64, 1);
    Write(kTx + 5, ++slot);
    EXPECT_EQ(rings_.dropped(), drops + 1);
}

} // namespace
} // namespace zkt::sim
