// Fixture of the time-sync, RSS, offload, wake-up and LED tests: the
// 40-gigabit function opened for loopback traffic and started, MAC loopback
// on, and helpers for extra queues, test frames and receiving.
#ifndef ZKT_TESTS_ZEL_MODULE5_FEATURE_TEST_SUPPORT_H
#define ZKT_TESTS_ZEL_MODULE5_FEATURE_TEST_SUPPORT_H

#include <vector>

#include "brenmoor_test_support.h"
#include "sim/blocks/packets.h"
#include "zel/adapters/module5/ulvo_adapter.h"
#include "zel/adapters/module5/ulvo_features.h"
#include "zel/adapters/module5/ulvo_txrx.h"
#include "zel_generic.h"
#include "zel_offload_calls.h"
#include "zel_timesync_calls.h"
#include "zel_txrx_calls.h"

namespace zkt::test {

// Opens the 40-gigabit function with traffic enabled, starts it and turns on the model's loopback,
// so that a test can send a frame and read it back. Start runs before the other helpers, and a
// further queue goes through SetUpQueue before Send or Receive names it. Send and Receive pass
// through the library, while Reg, Poke and LastCommand look at the simulated device directly.
class FeatureTest : public BrenmoorTest {
protected:
    void SetUp() override { Start(""); }
    void Start(const std::string &settings, u16 device = kSecondGeneration)
    {
        Build(settings, device);
        ASSERT_EQ(Reopen(0x81000000), ZEL_SUCCESS);
        ASSERT_EQ(ZelStartAdapter(handle_), ZEL_SUCCESS);
        clock().Advance(zkt::sim::BrenmoorQueues::kSettleNs);
        firmware().port.state.loopback = 1;
        // Drops the commands of opening and starting, so LastCommand finds only what came after
        // Start.
        pf_queue().ClearLog();
    }
    // Rings and contexts of another PF queue.
    void SetUpQueue(u32 q)
    {
        ASSERT_EQ(_ZelUlvoAllocateTransmitResourcesPerQueue(handle_, 64, q), ZEL_SUCCESS);
        ASSERT_EQ(_ZelUlvoSetupTransmitStructuresPerQueue(handle_, _ZelUlvoTxQueue(handle_, q), q), ZEL_SUCCESS);
        ASSERT_EQ(_ZelUlvoAllocateReceiveResourcesPerQueue(handle_, 64, q), ZEL_SUCCESS);
        ASSERT_EQ(_ZelUlvoSetupReceiveStructuresPerQueue(handle_, q), ZEL_SUCCESS);
        clock().Advance(zkt::sim::BrenmoorQueues::kSettleNs);
    }
    // The length must be at least 14, since the header bytes are written unconditionally. Payload
    // byte i is seed + 5 * i modulo 256: with seed 0x10, byte 14 is 0x56.
    static std::vector<u8> Frame(u16 ether_type, u8 seed, u32 length = 96)
    {
        std::vector<u8> p(length);
        for (u32 i = 0; i < length; i++)
            p[i] = (u8)(seed + 5 * i);
        for (int i = 0; i < 6; i++) {
            p[i] = 0x02;
            p[6 + i] = 0x04;
        }
        p[12] = (u8)(ether_type >> 8);
        p[13] = (u8)ether_type;
        return p;
    }
    STATUS_CODE Send(std::vector<u8> frame, u32 q = 0)
    {
        return ZelTransmitDataOnQueueAndConfirm(handle_, q, frame.data(), (u32)frame.size(), 100, nullptr);
    }
    std::vector<u8> Receive(u32 q)
    {
        std::vector<u8> buffer(16384);
        // Goes in as the buffer's capacity and comes back as the frame's length; a status other
        // than success gives an empty vector.
        u32 length = (u32)buffer.size();
        s32 status = 0;
        if (ZelReceiveDataOnQueue(handle_, q, buffer.data(), &length, &status) != ZEL_SUCCESS)
            return {};
        buffer.resize(length);
        return buffer;
    }
    u32 Reg(u32 offset) { return model().registers().Peek(offset); }
    void Poke(u32 offset, u32 value) { model().registers().Poke(offset, value); }
    // The last command of an opcode the PF queue's peer saw.
    const zkt::sim::DescriptorQueueEngine::LogEntry *LastCommand(u16 opcode)
    {
        // Searched from the newest entry back. The result points into the log, so read it before
        // the log is cleared; it is null when the opcode is not there.
        const auto &log = pf_queue().log();
        for (auto it = log.rbegin(); it != log.rend(); ++it)
            if (zkt::sim::DescGet16(it->written, 2) == opcode)
                return &*it;
        return nullptr;
    }
};

} // namespace zkt::test

#endif
