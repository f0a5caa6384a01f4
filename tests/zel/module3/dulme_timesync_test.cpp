// Time synchronisation of the 10-gigabit MACs against the model's timer:
// the clock-rate correction's clamps, the time adjustment per MAC family,
// the timer set-up from a period, the running and stopped system time, and
// PTP frames in MAC loopback latching both time stamps once.
#include <vector>

#include "dulme_queue_support.h"
#include "zel/adapters/module3/dulme_offload_setups.h"
#include "zel_offload_calls.h"
#include "zel_timesync_calls.h"

namespace zkt::test {
namespace dulme_timesync {

constexpr u8 kZv59 = 0, kWq72 = 3;
constexpr STATUS_CODE kNoTimestamp = 0xC86A2030u;
constexpr u64 kMs = 1000000;

class DulmeTimesyncTest : public dulme_queue::DulmeQueueTest {
protected:
    void OpenAt(u8 device, INIT_FLAGS flags = 0)
    {
        device_ = device;
        ASSERT_EQ(Open(device, flags), ZEL_SUCCESS);
    }
    u32 R(u32 offset) { return Reg(device_, offset); }
    u64 SystemTime()
    {
        u64 time = 0;
        EXPECT_EQ(ZelTimesyncGetSystemTime(handle_, &time), ZEL_SUCCESS);
        return time;
    }
    u8 device_ = kZv59;
};

TEST_F(DulmeTimesyncTest, ClockRateCorrectionClampsTheIncrement)
{
    OpenAt(kZv59);
    struct Case {
        u32 increment;
        u64 reference;
        s64 error;
        STATUS_CODE status;
        u32 written;
    } cases[] = {
        {0x1000064, 10, 1, ZEL_SUCCESS, 0x100006E},        // 100 + 100 * 1 / 10
        {0x1000064, 10, -1, ZEL_SUCCESS, 0x100005A},       // 100 - 10
        {0x1000100, 1, -0x200, ZEL_SUCCESS, 0x1000001},    // driven below 0
        {0x1000100, 0x100, -1, ZEL_SUCCESS, 0x10000FF},
        {0x1800000, 1, 1, ZEL_SUCCESS, 0x1FFFFFF},         // past 0xFFFFFF
        {0x1000064, 0, 1, ZEL_INVALID_PARAMETER, 0x1000064}, // no reference
    };
    for (const Case &c : cases) {
        Poke(kZv59, 0x8C14, c.increment);
        EXPECT_EQ(ZelTimesyncAdjustForClockRateError(handle_, c.reference, (u64)c.error), c.status) << c.error;
        EXPECT_EQ(R(0x8C14), c.written) << std::hex << c.increment << " " << std::dec << c.error;
    }
}

// Setting the time and correcting the rate build on the auxiliary control
// and the increment as read. One that could not be read is not written from
// nothing (the auxiliary control's other bits would be cleared, an increment
// corrected from 0 would all but stop the clock), and the failure is the
// answer.
TEST_F(DulmeTimesyncTest, AControlOrIncrementItCouldNotReadIsNotWrittenOver)
{
    const dulme_queue::UnreadRegisterCase cases[] = {
        {"system time", 0x8C20, [](ADAPTER_HANDLE h) { return _ZelDulmeTimesyncSetSystemTime(h, 0x123456789ull); }},
        {"clock rate", 0x8C14, [](ADAPTER_HANDLE h) { return ZelTimesyncAdjustForClockRateError(h, 10, 1); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        OpenAt(kZv59);
        Poke(kZv59, c.reg, 0x1000064);
        Poke(kZv59, 0x8C0C, 0x55);
        const STATUS_CODE failed = ArmFailedRegisterRead(Model(kZv59).injected_faults(), handle_, c.reg);
        EXPECT_EQ(c.call(handle_), failed);
        EXPECT_EQ(Model(kZv59).injected_faults().RegisterFaultsLeft(0, c.reg), 0u);
        EXPECT_EQ(R(c.reg), 0x1000064u);
        EXPECT_EQ(Model(kZv59).registers().Peek(0x8C0C), 0x55u) << "the time is not set";
        Release();
    }
}

TEST_F(DulmeTimesyncTest, TimeAdjustmentPerFamily)
{
    OpenAt(kZv59);
    ASSERT_EQ(ZelTimesyncWriteTimeAdjustment(handle_, (u64)(s64)-5), ZEL_SUCCESS);
    EXPECT_EQ(R(0x8C18), 5u);
    EXPECT_EQ(R(0x8C1C), 0x80000000u);
    Release();

    OpenAt(kWq72);
    Poke(kWq72, 0x8C1C, 0x1234);
    ASSERT_EQ(ZelTimesyncWriteTimeAdjustment(handle_, (u64)(s64)-5), ZEL_SUCCESS);
    EXPECT_EQ(R(0x8C18), 0x80000005u);
    EXPECT_EQ(R(0x8C1C), 0x1234u) << "the low register only";
    // Past 0x7FFFFFF the system time itself moves.
    ASSERT_EQ(_ZelDulmeTimesyncSetupSystemTimer(handle_, 16, 2), ZEL_SUCCESS);
    Poke(kWq72, 0x8C18, 0);
    const u64 before = SystemTime();
    ASSERT_EQ(ZelTimesyncWriteTimeAdjustment(handle_, 0x8000000), ZEL_SUCCESS);
    const u64 after = SystemTime();
    EXPECT_GE(after - before, 0x8000000ull);
    EXPECT_LT(after - before, 0x8000000ull + 1000);
    EXPECT_EQ(R(0x8C18), 0u) << "not through the adjustment register";
}

TEST_F(DulmeTimesyncTest, TimerSetUpAndTheRunningTime)
{
    OpenAt(kWq72);
    struct Case {
        u64 count;
        u32 unit;
        u32 increment;
    } cases[] = {{16, 2, 0x1000001}, {1, 2, 0x1000010}, {8, 2, 0x1000002}, {32, 2, 0x1000001}, {0, 2, 0x1000001}};
    for (const Case &c : cases) {
        ASSERT_EQ(_ZelDulmeTimesyncSetupSystemTimer(handle_, c.count, c.unit), ZEL_SUCCESS);
        EXPECT_EQ(R(0x8C14), c.increment) << c.count;
    }
    // Increment 1 every 16 ns: 1 ms of virtual time adds 62500.
    ASSERT_EQ(_ZelDulmeTimesyncSetupSystemTimer(handle_, 16, 2), ZEL_SUCCESS);
    u64 before = SystemTime();
    sim_->clock.Advance(kMs);
    EXPECT_NEAR((double)(SystemTime() - before), 62500.0, 100.0) << "the register reads take a little time too";
    // The stop bit holds it.
    Poke(kWq72, 0x8C20, 0);
    ZelWriteMacRegister32(handle_, 0x8C20, 0x80000000u);
    before = SystemTime();
    sim_->clock.Advance(kMs);
    EXPECT_EQ(SystemTime(), before);
}

TEST_F(DulmeTimesyncTest, PtpFramesInLoopbackLatchBothStampsOnce)
{
    device_ = kWq72;
    OpenWithTraffic(kWq72);
    LINK_SETTINGS s = DulmeLinkSettings(false, 0x80);
    s.LoopbackMode = 1;
    ASSERT_EQ(ZelResetLink(handle_, &s, nullptr), ZEL_SUCCESS);
    ASSERT_EQ(ZelSetOffloadMode(handle_, 0x10000), ZEL_SUCCESS);
    EXPECT_EQ(R(0x5128), 0xC00088F7u);
    sim_->clock.Advance(kMs);
    std::vector<u8> frame = PatternFrame(90, 3);
    frame[12] = 0x88, frame[13] = 0xF7;
    frame[14 + 30] = 0x12, frame[14 + 31] = 0x34; // the sequence ID
    ASSERT_TRUE(FrameComesBack(handle_, frame));
    u64 tx = 0, rx = 0;
    ASSERT_EQ(ZelTimesyncGetTxPacketTimestamp(handle_, &tx), ZEL_SUCCESS);
    ASSERT_EQ(ZelTimesyncGetRxPacketTimestamp(handle_, &rx), ZEL_SUCCESS);
    EXPECT_NE(tx, 0u);
    EXPECT_GE(rx, tx);
    u16 sequence = 0;
    ASSERT_EQ(ZelTimesyncGetRxSequenceId(handle_, &sequence), ZEL_SUCCESS);
    EXPECT_EQ(sequence, 0x1234);
    // Read once: the latches are free again.
    EXPECT_EQ(ZelTimesyncGetTxPacketTimestamp(handle_, &tx), kNoTimestamp);
    EXPECT_EQ(ZelTimesyncGetRxPacketTimestamp(handle_, &rx), kNoTimestamp);
    EXPECT_EQ(ZelTimesyncClearRxPacketTimestamp(handle_), kNoTimestamp);
    EXPECT_NE(ZelCheckValidTimeStamp(handle_), ZEL_SUCCESS);
    // The check reads both stamps, and so frees the latches too.
    ASSERT_TRUE(FrameComesBack(handle_, frame));
    EXPECT_EQ(ZelCheckValidTimeStamp(handle_), ZEL_SUCCESS);
    EXPECT_EQ(ZelTimesyncGetTxPacketTimestamp(handle_, &tx), kNoTimestamp);
    // Other frames latch nothing.
    ASSERT_TRUE(FrameComesBack(handle_, PatternFrame(90, 3)));
    EXPECT_EQ(ZelTimesyncGetRxPacketTimestamp(handle_, &rx), kNoTimestamp);
}

} // namespace dulme_timesync
} // namespace zkt::test
