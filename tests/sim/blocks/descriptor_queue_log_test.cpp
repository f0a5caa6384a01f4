// The descriptor-queue engine's command log under a long run of commands:
// the diagnostics tool's loop sends a few hundred admin commands per pass
// through the same queue, so the log must stop growing at its limits (count
// and bytes, storage included) and keep the newest commands, or a loop left
// running overnight grows without end.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "sim/blocks/descriptor_queue.h"
#include "sim/blocks/register_file.h"
#include "sim/core/physical_memory.h"

namespace {

using zkt::sim::DescGet32;
using zkt::sim::DescPut16;
using zkt::sim::DescPut32;
using zkt::sim::DescriptorQueueEngine;
using zkt::sim::QueueDescriptor;
using zkt::sim::RingRegisters;

constexpr u32 kRingEntries = 64;
constexpr u16 kBufferBytes = 256;

class DescriptorQueueLog : public ::testing::Test {
  protected:
    void SetUp() override
    {
        send_ = {0x00, 0x04, 0x08, 0x0C, 0x10};
        receive_ = {0x20, 0x24, 0x28, 0x2C, 0x30};
        ring_ = memory_.Allocate(kRingEntries * 32, 4096);
        buffer_ = memory_.Allocate(kBufferBytes, 4096);
        ASSERT_NE(ring_, 0u);
        ASSERT_NE(buffer_, 0u);
        registers_.Poke(send_.bal, (u32)ring_);
        registers_.Poke(send_.bah, (u32)(ring_ >> 32));
        registers_.Poke(send_.len, DescriptorQueueEngine::kLenEnable | kRingEntries);
        // The peer answers every command with new bytes in its buffer.
        engine_.Install(&registers_, &memory_, nullptr, send_, receive_,
                        [this](QueueDescriptor &, std::vector<u8> &buffer) {
                            buffer.assign(kBufferBytes, (u8)++answers_);
                            return DescriptorQueueEngine::Outcome::Complete;
                        });
    }

    // Sends one command through the ring (the doorbell is the tail write);
    // the first cookie dword carries its sequence number.
    void Send(u32 sequence)
    {
        QueueDescriptor desc{};
        DescPut16(desc, 0, DescriptorQueueEngine::kFlagBuf | DescriptorQueueEngine::kFlagRd);
        DescPut16(desc, 2, 0x0701);
        DescPut16(desc, 4, kBufferBytes);
        DescPut32(desc, 8, sequence);
        DescPut32(desc, 24, (u32)(buffer_ >> 32));
        DescPut32(desc, 28, (u32)buffer_);
        ASSERT_TRUE(memory_.Write(ring_ + (u64)next_ * 32, desc.data(), 32));
        next_ = (next_ + 1) % kRingEntries;
        registers_.Write(send_.tail, 4, next_);
    }

    // What the log holds on the heap: its entries' storage and their buffers.
    size_t HeldBytes() const
    {
        const auto &log = engine_.log();
        size_t bytes = log.capacity() * sizeof(DescriptorQueueEngine::LogEntry);
        for (const auto &entry : log)
            bytes += entry.buffer_in.capacity() + entry.buffer_out.capacity();
        return bytes;
    }

    zkt::sim::RegisterFile registers_{0x100};
    zkt::sim::PhysicalMemory memory_;
    DescriptorQueueEngine engine_;
    RingRegisters send_, receive_;
    u64 ring_ = 0, buffer_ = 0;
    u32 next_ = 0;
    u32 answers_ = 0;
};

// A run many times the log's limits: the log's count, budgeted bytes and
// the heap it holds stop growing once the limits are reached, and the
// kept commands are the newest, consecutive, each answered.
TEST_F(DescriptorQueueLog, ALongRunOfCommandsStaysWithinTheLimitsKeepingTheNewest)
{
    const size_t entries = 1024, bytes = 256 * 1024;
    engine_.SetLogLimits(entries, bytes);
    const u32 total = 20000;
    size_t first_half_peak = 0, second_half_peak = 0;
    for (u32 i = 0; i < total; i++) {
        Send(i);
        ASSERT_LE(engine_.log().size(), entries);
        size_t &peak = i < total / 2 ? first_half_peak : second_half_peak;
        peak = std::max(peak, HeldBytes());
    }
    // The budget counts each entry with its buffers: the limit that bites here.
    const size_t per_entry = sizeof(DescriptorQueueEngine::LogEntry) + 2 * kBufferBytes;
    EXPECT_LE(engine_.log().size() * per_entry, bytes);
    EXPECT_GE(engine_.log().size(), bytes / 2 / per_entry);
    // Levelled: the second half of the run holds no more than the first did,
    // and that stays near the budget (the entries' storage is kept between
    // trims).
    EXPECT_LE(second_half_peak, first_half_peak);
    EXPECT_LE(first_half_peak, bytes + entries * sizeof(DescriptorQueueEngine::LogEntry));
    const auto &log = engine_.log();
    EXPECT_EQ(DescGet32(log.back().written, 8), total - 1);
    for (size_t k = 0; k < log.size(); k++) {
        ASSERT_EQ(DescGet32(log[k].written, 8), total - log.size() + k);
        ASSERT_TRUE(log[k].answered);
        ASSERT_EQ(log[k].buffer_out.size(), kBufferBytes);
    }
}

// The default limits: a run three times the count stays within the count
// and the byte budget, the entries' storage never past the count.
TEST_F(DescriptorQueueLog, DefaultLimitsHoldAnOvernightLoop)
{
    const u32 total = 3 * (u32)zkt::sim::kModelCommandLogEntries + 5;
    for (u32 i = 0; i < total; i++)
        Send(i);
    EXPECT_LE(engine_.log().size(), zkt::sim::kModelCommandLogEntries);
    EXPECT_LE(engine_.log().capacity(), zkt::sim::kModelCommandLogEntries);
    size_t budgeted = 0;
    for (const auto &entry : engine_.log())
        budgeted += sizeof(entry) + entry.buffer_in.size() + entry.buffer_out.size();
    EXPECT_LE(budgeted, zkt::sim::kModelCommandLogBytes);
    EXPECT_EQ(DescGet32(engine_.log().back().written, 8), total - 1);
}

} // namespace
