// Time synchronisation on the simulated port: the system timer read, set,
// stopped and adjusted forward and backward in virtual time; sign-and-
// magnitude adjustments and those the registers cannot hold; the JQ40
// family's direct adjustments; clock-rate corrections (a period of zero never
// divides); the timer set-up; time stamps latched on a transmitted and a
// received frame; the check with its tolerance for missing transmit stamps;
// and the target-time clock.
#include <limits>

#include "offload_test_support.h"

namespace zkt::test {
namespace {

// Virtual time each register access through the simulated host takes, at most.
constexpr u64 kSlack = 5000;

class TimesyncTest : public OffloadUnitTest {
protected:
    u64 Time()
    {
        u64 time = 0;
        EXPECT_EQ(ZelTimesyncGetSystemTime(handle_, &time), ZEL_SUCCESS);
        return time;
    }
    // The ZV16 with a nanosecond timer and time stamping on.
    void OpenZv16WithNanoseconds()
    {
        OpenAs(kZv16Id);
        ASSERT_EQ(ZelSetTimesyncSystemTimerResolution(handle_, TIMESYNC_TIME{1, 2}), ZEL_SUCCESS);
        ASSERT_EQ(ZelSetOffloadMode(handle_, KZQ6X_OFFLOAD_TIMESYNC), ZEL_SUCCESS);
    }
    // A precision-time message to this port with a sequence ID.
    static std::vector<u8> PtpFrame(u16 sequence)
    {
        std::vector<u8> f = Frame(90, 9);
        f[12] = 0x88;
        f[13] = 0xF7;
        f[14 + 30] = (u8)(sequence >> 8);
        f[14 + 31] = (u8)sequence;
        return f;
    }
    void Send(const std::vector<u8> &frame)
    {
        ASSERT_EQ(ZelTransmitDataAndConfirm(handle_, (void *)frame.data(), (u32)frame.size(), 0, nullptr),
                  ZEL_SUCCESS);
    }
};

TEST_F(TimesyncTest, ClockIsReadAdjustedForwardAndBackwardAndSet)
{
    OpenZv16WithNanoseconds();
    EXPECT_EQ(Reg(0xB608), 0x1000010u) << "16 a 16 ns tick: a nanosecond counter";
    EXPECT_EQ(Reg(0xB614), 0x10u);
    EXPECT_EQ(Reg(0xB620), 0x10u);
    EXPECT_EQ(Reg(0x5CB0), 0xC40088F7u) << "precision-time frames are time-stamped";
    EXPECT_EQ(Reg(0x5F50), 0x100u);

    const u64 t0 = Time();
    Wait(100000);
    const u64 t1 = Time();
    EXPECT_GE(t1 - t0, 100000u - 16);
    EXPECT_LE(t1 - t0, 100000u + kSlack);
    // Forward by a millisecond, backward by 5 ns.
    ASSERT_EQ(ZelTimesyncWriteTimeAdjustment(handle_, 1000000), ZEL_SUCCESS);
    const u64 t2 = Time();
    EXPECT_GE(t2 - t1, 1000000u);
    EXPECT_LE(t2 - t1, 1000000u + kSlack);
    ASSERT_EQ(ZelTimesyncWriteTimeAdjustment(handle_, (u64)(s64)-5), ZEL_SUCCESS);
    EXPECT_EQ(Reg(0xB60C), 5u);
    EXPECT_EQ(Reg(0xB610), 0x80000000u);
    EXPECT_LE(Time(), t2 + kSlack - 5);
    EXPECT_EQ(units().timesync().Now() >> 32, Time() >> 32);
    // Set, then stopped: the time stays while the stop bit is set.
    ASSERT_EQ(_ZelKzq6xTimesyncSetSystemTime(handle_, 0x123456789ull), ZEL_SUCCESS);
    EXPECT_EQ(Reg(0xB640) & 0x80000000u, 0u) << "the auxiliary control is put back";
    EXPECT_LT(Time() - 0x123456789ull, kSlack);
    regs().Write32(0xB640, 0x80000000u);
    const u64 stopped = Time();
    Wait(50000);
    EXPECT_EQ(Time(), stopped);
}

TEST_F(TimesyncTest, SignAndMagnitudeAdjustments)
{
    OpenZv16WithNanoseconds();
    constexpr s64 kMin = std::numeric_limits<s64>::min();
    constexpr s64 kMax = std::numeric_limits<s64>::max();
    struct Case {
        s64 adjustment;
        STATUS_CODE status;
        u32 low, high;
    };
    const Case cases[] = {
        {-5, ZEL_SUCCESS, 5, 0x80000000u},
        {0x100000005ll, ZEL_SUCCESS, 5, 1},
        {-0x100000001ll, ZEL_SUCCESS, 1, 0x80000001u},
        {kMax, ZEL_SUCCESS, 0xFFFFFFFFu, 0x7FFFFFFFu},
        {-kMax, ZEL_SUCCESS, 0xFFFFFFFFu, 0xFFFFFFFFu},
        {kMin, ZEL_INVALID_PARAMETER, 0xDEADu, 0xBEEFu}, // no magnitude fits: nothing written
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.adjustment);
        regs().Poke(0xB60C, 0xDEAD);
        regs().Poke(0xB610, 0xBEEF);
        const u64 before = units().timesync().Now();
        EXPECT_EQ(ZelTimesyncWriteTimeAdjustment(handle_, (u64)c.adjustment), c.status);
        EXPECT_EQ(Reg(0xB60C), c.low);
        EXPECT_EQ(Reg(0xB610), c.high);
        if (c.status == ZEL_SUCCESS) {
            EXPECT_LT(units().timesync().Now() - (before + (u64)c.adjustment), kSlack) << "the timer moved by it";
        }
    }
}

TEST_F(TimesyncTest, Jq40AdjustsSmallStepsDirectlyAndSetsTheTimeForLargeOnes)
{
    SetDeviceId(kJq40Id);
    if (Open(0x80000000u) != ZEL_SUCCESS)
        GTEST_SKIP() << "this port does not open as a JQ40";
    ASSERT_EQ(ZelSetOffloadMode(handle_, KZQ6X_OFFLOAD_TIMESYNC), ZEL_SUCCESS);
    EXPECT_EQ(Reg(0xB608), 0u);
    ASSERT_EQ(_ZelKzq6xTimesyncSetSystemTime(handle_, 5000000000ull), ZEL_SUCCESS);
    struct Case {
        s64 adjustment;
        STATUS_CODE status;
        bool register_written;
    };
    const Case cases[] = {
        {999999900, ZEL_SUCCESS, true},     // the largest direct adjustment
        {999999901, ZEL_SUCCESS, false},    // the time is set instead
        {-999999901, ZEL_SUCCESS, false},
        {-7000000000, ZEL_INVALID_PARAMETER, false}, // below 0: past the counter's range
        {0, ZEL_SUCCESS, false},           // nothing to do
        {-300, ZEL_SUCCESS, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.adjustment);
        regs().Poke(0xB60C, 0xFEEDu);
        const u64 before = Time();
        EXPECT_EQ(ZelTimesyncWriteTimeAdjustment(handle_, (u64)c.adjustment), c.status);
        const u64 expected = c.status == ZEL_SUCCESS ? before + (u64)c.adjustment : before;
        EXPECT_LT(Time() - expected, kSlack);
        const u32 written = (u32)(c.adjustment < 0 ? -c.adjustment : c.adjustment) | (c.adjustment < 0 ? 0x80000000u : 0);
        EXPECT_EQ(Reg(0xB60C), c.register_written ? written : 0xFEEDu);
    }
}

TEST_F(TimesyncTest, ClockRateCorrections)
{
    OpenZv16WithNanoseconds();
    // The base form: the increment moves by inc × |E| / P within 24 bits.
    struct Case {
        u32 increment;
        u64 period;
        s64 error;
        u32 result;
    };
    const Case base[] = {
        {0x1000010u, 1000, 500, 0x1000018u},
        {0x1000010u, 1000, -500, 0x1000008u},
        {0x1000010u, 1000, -1000, 0x1000001u},                 // down to zero: the smallest increment
        {0x1000010u, 1, std::numeric_limits<s64>::max(), 0x1FFFFFFu}, // past 24 bits: the largest
        {0x1000010u, 1, std::numeric_limits<s64>::min(), 0x1000001u},
        {0x1000010u, 0, 12345, 0x1000010u},                    // period 0: unchanged, no division
    };
    for (const Case &c : base) {
        SCOPED_TRACE(c.error);
        regs().Poke(0xB608, c.increment);
        EXPECT_EQ(ZelTimesyncAdjustForClockRateError(handle_, c.period, (u64)c.error), ZEL_SUCCESS);
        EXPECT_EQ(Reg(0xB608), c.result);
    }
    Release();

    // The ZV20 form: sign and magnitude, E × 2^35 / P added; period 0 refused.
    OpenAs(kZv20Id);
    ASSERT_EQ(ZelSetOffloadMode(handle_, KZQ6X_OFFLOAD_TIMESYNC), ZEL_SUCCESS);
    EXPECT_EQ(Reg(0xB608), 0u);
    const Case zv20[] = {
        {0, 1u << 20, 1, 1u << 15},
        {0, 1u << 20, -1, 0x80000000u | (1u << 15)},
        {0x80000000u | 100, 1u << 30, 1, 0x80000000u | 68},
        {0, 1, std::numeric_limits<s64>::max(), 0x7FFFFFFFu}, // stops at the largest magnitude
        {0, 1, std::numeric_limits<s64>::min(), 0xFFFFFFFFu},
    };
    for (const Case &c : zv20) {
        SCOPED_TRACE(c.error);
        regs().Poke(0xB608, c.increment);
        EXPECT_EQ(ZelTimesyncAdjustForClockRateError(handle_, c.period, (u64)c.error), ZEL_SUCCESS);
        EXPECT_EQ(Reg(0xB608), c.result);
    }
    regs().Poke(0xB608, 0x1234);
    EXPECT_EQ(ZelTimesyncAdjustForClockRateError(handle_, 0, 5), ZEL_INVALID_PARAMETER) << "a period of zero";
    EXPECT_EQ(Reg(0xB608), 0x1234u);

    // End to end: 1000 ppm fast makes the nanosecond timer gain 1 µs a
    // millisecond more than at the nominal rate.
    auto gain_over_a_millisecond = [&] {
        const u64 t0 = Time();
        Wait(1000000);
        return Time() - t0;
    };
    regs().Write32(0xB608, 0);
    const u64 nominal = gain_over_a_millisecond();
    ASSERT_EQ(ZelTimesyncAdjustForClockRateError(handle_, 1000000000, 1000000), ZEL_SUCCESS);
    EXPECT_EQ(Reg(0xB608), 34359738u);
    const u64 fast = gain_over_a_millisecond();
    EXPECT_GE(fast - nominal, 990u);
    EXPECT_LE(fast - nominal, 1010u);
}

TEST_F(TimesyncTest, SystemTimerSetUp)
{
    OpenAs(kZv16Id);
    struct Case {
        TIMESYNC_TIME requested;
        u32 increment;
        TIMESYNC_TIME stored; // the adapter's resolution afterwards
    };
    const Case cases[] = {
        {{1, 2}, 0x1000010u, {1, 2}},
        {{1, 0}, 0x1F42400u, {1, 0}},
        {{0, 0}, 0x1000001u, {16000000, 0}}, // nothing requested: the reference
        {{32, 2}, 0x1000001u, {16, 2}},      // coarser than the reference
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.increment);
        ASSERT_EQ(ZelSetTimesyncSystemTimerResolution(handle_, c.requested), ZEL_SUCCESS);
        ASSERT_EQ(ZelTimesyncSetupSystemTimer(handle_, c.requested), ZEL_SUCCESS);
        EXPECT_EQ(Reg(0xB608), c.increment);
        TIMESYNC_TIME stored = {};
        ASSERT_EQ(ZelGetTimesyncSystemTimerResolution(handle_, &stored), ZEL_SUCCESS);
        EXPECT_EQ(stored.Value, c.stored.Value);
        EXPECT_EQ(stored.Exponent, c.stored.Exponent);
    }
    // The ZV20 form keeps a nanosecond resolution and stores the reference otherwise.
    ASSERT_EQ(ZelSetTimesyncSystemTimerResolution(handle_, TIMESYNC_TIME{1, 0}), ZEL_SUCCESS);
    ASSERT_EQ(_ZelKZV20TimesyncSetupSystemTimer(handle_, TIMESYNC_TIME{1, 0}), ZEL_SUCCESS);
    EXPECT_EQ(Reg(0xB608), 0u);
    TIMESYNC_TIME stored = {};
    ASSERT_EQ(ZelGetTimesyncSystemTimerResolution(handle_, &stored), ZEL_SUCCESS);
    EXPECT_EQ(stored.Value, 1000000u);
    EXPECT_EQ(stored.Exponent, 0u);
}

TEST_F(TimesyncTest, TimeStampsLatchOnATransmittedAndAReceivedFrame)
{
    OpenZv16WithNanoseconds();
    ASSERT_EQ(ZelSetTxDescriptorType(handle_, 1), ZEL_SUCCESS);
    u64 stamp = 1;
    EXPECT_EQ(ZelTimesyncGetTxPacketTimestamp(handle_, &stamp), KZQ6X_NO_TIMESTAMP_LATCHED);
    EXPECT_EQ(stamp, 0u);
    const u64 before = Time();
    Send(PtpFrame(0x4242));
    const u64 after = Time();
    std::vector<u8> back;
    ASSERT_EQ(ReceiveOne(0, &back, nullptr), ZEL_SUCCESS);
    u64 tx = 0, rx = 0;
    ASSERT_EQ(ZelTimesyncGetTxPacketTimestamp(handle_, &tx), ZEL_SUCCESS);
    ASSERT_EQ(ZelTimesyncGetRxPacketTimestamp(handle_, &rx), ZEL_SUCCESS);
    EXPECT_GE(tx, before);
    EXPECT_LE(tx, rx);
    EXPECT_LE(rx, after);
    u16 sequence = 0;
    ASSERT_EQ(ZelTimesyncGetRxSequenceId(handle_, &sequence), ZEL_SUCCESS);
    EXPECT_EQ(sequence, 0x4242);
    // Reading a stamp frees its latch.
    EXPECT_EQ(ZelTimesyncGetTxPacketTimestamp(handle_, &tx), KZQ6X_NO_TIMESTAMP_LATCHED);
    EXPECT_EQ(ZelTimesyncClearRxPacketTimestamp(handle_), KZQ6X_NO_TIMESTAMP_LATCHED);

    // Another Ethertype is sent with a stamp but not stamped on receipt.
    Send(Frame(80, 4));
    ASSERT_EQ(ReceiveOne(0, &back, nullptr), ZEL_SUCCESS);
    EXPECT_EQ(ZelTimesyncClearTxPacketTimestamp(handle_), ZEL_SUCCESS);
    EXPECT_EQ(ZelTimesyncClearRxPacketTimestamp(handle_), KZQ6X_NO_TIMESTAMP_LATCHED);

    // The check of an exchange: both stamps there, then neither.
    Send(PtpFrame(7));
    ASSERT_EQ(ReceiveOne(0, &back, nullptr), ZEL_SUCCESS);
    EXPECT_EQ(ZelCheckValidTimeStamp(handle_), ZEL_SUCCESS);
    EXPECT_EQ(ZelCheckValidTimeStamp(handle_), KZQ6X_TIMESTAMP_NOT_VALID) << "the check read the latches free";

    // Switched off, nothing is stamped.
    ASSERT_EQ(ZelSetOffloadMode(handle_, 0), ZEL_SUCCESS);
    EXPECT_EQ(Reg(0xB614) & 0x10u, 0u);
    Send(PtpFrame(8));
    ASSERT_EQ(ReceiveOne(0, &back, nullptr), ZEL_SUCCESS);
    EXPECT_EQ(ZelTimesyncClearTxPacketTimestamp(handle_), KZQ6X_NO_TIMESTAMP_LATCHED);
    EXPECT_EQ(ZelTimesyncClearRxPacketTimestamp(handle_), KZQ6X_NO_TIMESTAMP_LATCHED);
}

TEST_F(TimesyncTest, CheckToleratesMissingTransmitStampsOnSerdesUpToALimit)
{
    OpenAs(kZv16Id);
    zel::module0::MissingTxTimestamps() = 0;
    // A receive stamp latched, the transmit one missing.
    auto latch_receive_only = [&] {
        regs().Poke(0xB620, 0x11);
        regs().Poke(0xB624, 0x100);
        regs().Poke(0xB628, 0x1);
        regs().Poke(0xB614, 0x10);
        regs().Poke(0xB618, 0x200);
        regs().Poke(0xB61C, 0x1);
    };
    hw().phy.media_type = tavo_media_type_internal_serdes;
    for (u32 n = 1; n <= 100; n++) {
        latch_receive_only();
        EXPECT_EQ(ZelCheckValidTimeStamp(handle_), n < 100 ? ZEL_SUCCESS : KZQ6X_TIMESTAMP_NOT_VALID) << n;
    }
    // Copper: no tolerance, and the count starts again.
    hw().phy.media_type = tavo_media_type_copper;
    latch_receive_only();
    EXPECT_EQ(ZelCheckValidTimeStamp(handle_), KZQ6X_TIMESTAMP_NOT_VALID);
    EXPECT_EQ(zel::module0::MissingTxTimestamps(), 0u);
    // A receive stamp of zero fails the check.
    regs().Poke(0xB620, 0x11);
    regs().Poke(0xB624, 0);
    regs().Poke(0xB628, 0);
    regs().Poke(0xB614, 0x11);
    EXPECT_EQ(ZelCheckValidTimeStamp(handle_), KZQ6X_TIMESTAMP_NOT_VALID);
}

TEST_F(TimesyncTest, TargetTimeClockNeverDividesByAZeroPeriod)
{
    OpenZv16WithNanoseconds();
    // No period, a zero frequency refused, a zero resolution: answered 1, nothing written.
    EXPECT_EQ(ZelTimesyncIncrementTargetTimeClock(handle_), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelTimesyncSetupTargetTimeClock(handle_, TIMESYNC_TIME{0, 0}, 1), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelTimesyncIncrementTargetTimeClock(handle_), ZEL_INVALID_PARAMETER);
    TIMESYNC_PARAMETERS p = {};
    ASSERT_EQ(ZelGetTimesyncParams(handle_, &p), ZEL_SUCCESS);
    p.TargetClockPeriod = {1000000000, 2};
    p.SystemTimerResolution = {0, 0};
    ASSERT_EQ(ZelSetTimesyncParams(handle_, &p), ZEL_SUCCESS);
    EXPECT_EQ(ZelTimesyncIncrementTargetTimeClock(handle_), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(Reg(0xB644) | Reg(0xB648), 0u);

    // A period of 10^9 ticks at 5.0000001 s: the next target is 6 s, whose
    // even count of periods matches the pin being low.
    p.SystemTimerResolution = {1, 2};
    ASSERT_EQ(ZelSetTimesyncParams(handle_, &p), ZEL_SUCCESS);
    ASSERT_EQ(_ZelKzq6xTimesyncSetupTargetTimeClock(handle_, 1), ZEL_SUCCESS);
    EXPECT_EQ(Reg(0x3C), 0x100u);
    ASSERT_EQ(_ZelKzq6xTimesyncSetSystemTime(handle_, 5000000100ull), ZEL_SUCCESS);
    regs().Poke(0x0000, Reg(0x0000) & ~(1u << 18));
    ASSERT_EQ(ZelTimesyncIncrementTargetTimeClock(handle_), ZEL_SUCCESS);
    EXPECT_EQ((u64)Reg(0xB648) << 32 | Reg(0xB644), 6000000000ull);
    EXPECT_NE(Reg(0xB640) & 1u, 0u);
    // Within a period ahead: left alone.
    regs().Poke(0xB644, 0x1234);
    ASSERT_EQ(_ZelKzq6xTimesyncSetSystemTime(handle_, ((u64)Reg(0xB648) << 32 | 0x1234) - 10), ZEL_SUCCESS);
    ASSERT_EQ(ZelTimesyncIncrementTargetTimeClock(handle_), ZEL_SUCCESS);
    EXPECT_EQ(Reg(0xB644), 0x1234u);
    // Behind, with the pin at the wrong level for the next target: unchanged too.
    ASSERT_EQ(_ZelKzq6xTimesyncSetSystemTime(handle_, 8000000100ull), ZEL_SUCCESS);
    ASSERT_EQ(ZelTimesyncIncrementTargetTimeClock(handle_), ZEL_SUCCESS);
    EXPECT_EQ(Reg(0xB644), 0x1234u) << "9 s is an odd count of periods: it waits while the pin is low";
}

} // namespace
} // namespace zkt::test
