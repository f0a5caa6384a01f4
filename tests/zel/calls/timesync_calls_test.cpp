// The time-sync arithmetic with its worked examples, its edges (a zero
// frequency, values that would not fit 64 bits, large exponent gaps), the
// target time clock and the parameters kept in the adapter.
#include <vector>

#include "call_test_support.h"

namespace zkt::test {
namespace {

struct FrequencyCase {
    u64 frequency;
    s32 exponent;
    STATUS_CODE status;
    u64 value;
    u32 period_exponent;
};

TEST(TimesyncArithmetic, FrequencyToPeriod)
{
    const std::vector<FrequencyCase> cases = {
        {4, 0, ZEL_SUCCESS, 250, 1},                 // 1000 is a multiple of 4
        {7, 2, ZEL_SUCCESS, 142857142857ull, 0},     // b grows three times, to 10^12
        {3, 1, ZEL_SUCCESS, 333333333, 0},           // b ends at 10^9
        {3, 0, ZEL_SUCCESS, 333333, 0},              // one step, b = 10^6
        {8, 3, ZEL_SUCCESS, 125, 4},                 //
        {16, 2, ZEL_SUCCESS, 62500, 2},              // 10^6 is a multiple of 16: the exponent steps back
        {3, -1, ZEL_SUCCESS, 333, 0},                // exponent -1: no search
        {7, 4, ZEL_SUCCESS, 142857142857142857ull, 0}, // b reaches 10^18, the largest power that fits
        {0, 0, ZEL_INVALID_PARAMETER, 0, 1},         // no period for a zero frequency, and no division by it
        {0, 5, ZEL_INVALID_PARAMETER, 0, 6},
        {7, 5, ZEL_INVALID_PARAMETER, 0, 6},         // b would pass 64 bits
        {3, -2, ZEL_INVALID_PARAMETER, 0, 0xFFFFFFFF}, // below -1 the search would never end
    };
    for (const FrequencyCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.frequency << " x1000^" << c.exponent);
        TIMESYNC_TIME period = {0xEEEE, 0xEE};
        EXPECT_EQ(_ZelTimesyncConvertFrequency(c.frequency, c.exponent, &period), c.status);
        EXPECT_EQ(period.Value, c.value);
        EXPECT_EQ(period.Exponent, c.period_exponent);
    }
    EXPECT_EQ(_ZelTimesyncConvertFrequency(4, 0, nullptr), ZEL_INVALID_PARAMETER);
}

TEST(TimesyncArithmetic, PeriodsToACommonExponent)
{
    TIMESYNC_TIME x = {5, 2}, y = {7, 0};
    EXPECT_EQ(_ZelTimesyncConvertPeriod(&x, &y), ZEL_SUCCESS);
    EXPECT_EQ(x.Value, 5000000u);
    EXPECT_EQ(x.Exponent, 0u);
    EXPECT_EQ(y.Value, 7u);

    // The second one when it has the larger exponent, and when they are equal nothing changes.
    x = {9, 1};
    y = {3, 3};
    EXPECT_EQ(_ZelTimesyncConvertPeriod(&x, &y), ZEL_SUCCESS);
    EXPECT_EQ(y.Value, 3000000u);
    EXPECT_EQ(y.Exponent, 1u);
    EXPECT_EQ(_ZelTimesyncConvertPeriod(&x, &y), ZEL_SUCCESS);
    EXPECT_EQ(x.Value, 9u);
    EXPECT_EQ(y.Value, 3000000u);

    // A value that would not fit 64 bits leaves both as they were.
    x = {20, 6};
    y = {1, 0};
    EXPECT_EQ(_ZelTimesyncConvertPeriod(&x, &y), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(x.Value, 20u);
    EXPECT_EQ(x.Exponent, 6u);
    x = {18, 6};
    EXPECT_EQ(_ZelTimesyncConvertPeriod(&x, &y), ZEL_SUCCESS);
    EXPECT_EQ(x.Value, 18000000000000000000ull);
    // Zero scales to any exponent at once, however far apart.
    x = {0, 0xFFFFFFF0};
    EXPECT_EQ(_ZelTimesyncConvertPeriod(&x, &y), ZEL_SUCCESS);
    EXPECT_EQ(x.Exponent, 0u);
    EXPECT_EQ(_ZelTimesyncConvertPeriod(nullptr, &y), ZEL_INVALID_PARAMETER);
}

TEST(TimesyncArithmetic, DelayQuotientAndRemainder)
{
    const auto delay = [](u64 divisor, u32 divisor_exponent, u64 value, u32 value_exponent) {
        const TIMESYNC_DELAY d = _ZelTimesyncCalculateDelay(divisor, divisor_exponent, value, value_exponent);
        return std::vector<u64>{d.Quotient, d.Remainder, d.Overflow};
    };
    EXPECT_EQ(delay(10, 0, 25, 0), (std::vector<u64>{2, 5, 0}));
    EXPECT_EQ(delay(0, 0, 25, 0), (std::vector<u64>{0, 25, 0})) << "a divisor of 0";
    EXPECT_EQ(delay(8, 0, 3, 1), (std::vector<u64>{375, 0, 0})) << "the value scaled up by 1000";
    EXPECT_EQ(delay(8, 2, 3000001, 0), (std::vector<u64>{0, 3, 0})) << "the value scaled down by 1000 twice";
    EXPECT_EQ(delay(8, 0xFFFFFFFF, 3000001, 0), (std::vector<u64>{0, 0, 0})) << "a large gap ends at zero";
    EXPECT_EQ(delay(8, 0, 20, 6), (std::vector<u64>{0, 0, 1})) << "past 64 bits: overflow, no wrapped value";
}

class TimesyncCalls : public OpenAdapterTest {};

TEST_F(TimesyncCalls, TargetClockNeedsAPeriodNoShorterThanTheResolution)
{
    // Resolution 8 (exponent 0); 4 x1000^0 gives a period of 250 x1000^-1, i.e. 250000 at exponent 0.
    ASSERT_EQ(ZelSetTimesyncSystemTimerResolution(handle_, TIMESYNC_TIME{8, 0}), ZEL_SUCCESS);
    std::string log = Logged(ZEL_DEBUG_DIAG, [&] {
        EXPECT_EQ(ZelTimesyncSetupTargetTimeClock(handle_, TIMESYNC_TIME{4, 0}, 1), ZEL_SUCCESS);
    });
    TIMESYNC_PARAMETERS stored = {};
    ASSERT_EQ(ZelGetTimesyncParams(handle_, &stored), ZEL_SUCCESS);
    EXPECT_EQ(stored.TargetClockPeriod.Value, 250000u);
    EXPECT_EQ(stored.TargetClockPeriod.Exponent, 0u);
    EXPECT_EQ(stored.SdpDelay, 250000u / 8 / 2);
    EXPECT_EQ(stored.TargetClockFlag, 1u);
    EXPECT_NE(log.find("Sdp Delay = 15625\n"), std::string::npos);

    // A period shorter than the resolution clears the flag and the delay.
    ASSERT_EQ(ZelSetTimesyncSystemTimerResolution(handle_, TIMESYNC_TIME{300000, 0}), ZEL_SUCCESS);
    EXPECT_EQ(ZelTimesyncSetupTargetTimeClock(handle_, TIMESYNC_TIME{4, 0}, 1), ZEL_INVALID_PARAMETER);
    ASSERT_EQ(ZelGetTimesyncParams(handle_, &stored), ZEL_SUCCESS);
    EXPECT_EQ(stored.TargetClockFlag, 0u);
    EXPECT_EQ(stored.SdpDelay, 0u);
    EXPECT_EQ(stored.TargetClockPeriod.Value, 250000u) << "the earlier period stays";

    // A zero frequency has no period: refused, nothing divided by zero.
    ASSERT_EQ(ZelSetTimesyncSystemTimerResolution(handle_, TIMESYNC_TIME{0, 0}), ZEL_SUCCESS);
    EXPECT_EQ(ZelTimesyncSetupTargetTimeClock(handle_, TIMESYNC_TIME{0, 0}, 1), ZEL_INVALID_PARAMETER);
    // With a zero resolution any real period will do, with a delay of 0.
    EXPECT_EQ(ZelTimesyncSetupTargetTimeClock(handle_, TIMESYNC_TIME{4, 0}, 1), ZEL_SUCCESS);
    ASSERT_EQ(ZelGetTimesyncParams(handle_, &stored), ZEL_SUCCESS);
    EXPECT_EQ(stored.SdpDelay, 0u);
    EXPECT_EQ(stored.TargetClockFlag, 1u);

    // A resolution so coarse that the period cannot be brought to its exponent fails, not wraps.
    ASSERT_EQ(ZelSetTimesyncSystemTimerResolution(handle_, TIMESYNC_TIME{1, 0}), ZEL_SUCCESS);
    EXPECT_EQ(ZelTimesyncSetupTargetTimeClock(handle_, TIMESYNC_TIME{4, 5}, 1), ZEL_INVALID_PARAMETER);

    log = Logged(ZEL_DEBUG_DIAG, [&] {
        EXPECT_EQ(ZelTimesyncSetupTargetTimeClock(nullptr, TIMESYNC_TIME{4, 0}, 1), ZEL_INVALID_PARAMETER);
    });
    EXPECT_NE(log.find("Sdp Delay = 0\n"), std::string::npos);
}

TEST_F(TimesyncCalls, ParametersKeptInTheAdapter)
{
    TIMESYNC_PARAMETERS stored = {};
    ASSERT_EQ(ZelGetTimesyncParams(handle_, &stored), ZEL_SUCCESS);
    EXPECT_EQ(stored.Mode, 0u) << "zero after open";
    ASSERT_EQ(ZelSetTimesyncMode(handle_, 3), ZEL_SUCCESS);
    u32 mode = 0;
    EXPECT_EQ(ZelGetTimesyncMode(handle_, &mode), ZEL_SUCCESS);
    EXPECT_EQ(mode, 3u);
    TIMESYNC_PARAMETERS in = {7, {1, 2}, {3, 4}, 5, 6};
    ASSERT_EQ(ZelSetTimesyncParams(handle_, &in), ZEL_SUCCESS);
    TIMESYNC_TIME resolution = {};
    EXPECT_EQ(ZelGetTimesyncSystemTimerResolution(handle_, &resolution), ZEL_SUCCESS);
    EXPECT_EQ(resolution.Value, 1u);
    EXPECT_EQ(resolution.Exponent, 2u);
    ASSERT_EQ(ZelGetTimesyncParams(handle_, &stored), ZEL_SUCCESS);
    EXPECT_EQ(stored.Mode, 7u);
    EXPECT_EQ(stored.SdpDelay, 5u);
    EXPECT_EQ(stored.TargetClockFlag, 6u);
    EXPECT_EQ(ZelGetTimesyncMode(handle_, nullptr), ZEL_INVALID_PARAMETER);
}

} // namespace
} // namespace zkt::test
