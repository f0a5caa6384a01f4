// The public time-synchronisation calls: forwarding of the hardware
// operations, the parameters kept in the adapter, and the arithmetic that
// turns a target-clock frequency into a period and the SDP delay (half a
// period in timer ticks). Every multiplication by 1000 is checked: a value
// that would not fit 64 bits fails instead of wrapping.
#include "call_arguments.h"
#include "zel_debug.h"
#include "zel_timesync_calls.h"

using zel::core::kParameterCall;
using zel::core::kStatusCall;

namespace {

constexpr u64 kLargestScalable = 0xFFFFFFFFFFFFFFFFull / 1000; // the largest value that may be multiplied by 1000

// value × 1000^steps, false when it does not fit.
bool ScaleUp(u64 &value, u64 steps)
{
    for (; steps != 0 && value != 0; steps--) {
        if (value > kLargestScalable)
            return false;
        value *= 1000;
    }
    return true;
}

void PrintSdpDelay(u64 delay)
{
    ZelMaskedDebugPrint(ZEL_DEBUG_DIAG, "Sdp Delay = %d\n", (int)delay);
}

template <typename Fn> STATUS_CODE WithTimesync(const zel::core::CallSite &site, ADAPTER_HANDLE handle, Fn fn)
{
    return zel::core::WithOpenAdapter(site, handle, ZEL_INVALID_PARAMETER,
                                      [&](ADAPTER_STRUCTURE &adapter) { return fn(adapter.TimeSync); });
}

} // namespace

// ---- Forwarded to the family ----

// An unknown handle is refused rather than answered with "valid".
STATUS_CODE ZelCheckValidTimeStamp(ADAPTER_HANDLE handle)
{
    return ZEL_FORWARD(CheckValidTimeStamp, kStatusCall, handle);
}

STATUS_CODE ZelTimesyncGetSystemTime(ADAPTER_HANDLE handle, u64 *time)
{
    return ZEL_FORWARD(TimesyncGetSystemTime, kParameterCall, handle, time);
}

STATUS_CODE ZelTimesyncGetTxPacketTimestamp(ADAPTER_HANDLE handle, u64 *timestamp)
{
    return ZEL_FORWARD(TimesyncGetTxPacketTimestamp, kParameterCall, handle, timestamp);
}

STATUS_CODE ZelTimesyncGetRxPacketTimestamp(ADAPTER_HANDLE handle, u64 *timestamp)
{
    return ZEL_FORWARD(TimesyncGetRxPacketTimestamp, kParameterCall, handle, timestamp);
}

STATUS_CODE ZelTimesyncClearTxPacketTimestamp(ADAPTER_HANDLE handle)
{
    return ZEL_FORWARD(TimesyncClearTxPacketTimestamp, kParameterCall, handle);
}

STATUS_CODE ZelTimesyncClearRxPacketTimestamp(ADAPTER_HANDLE handle)
{
    return ZEL_FORWARD(TimesyncClearRxPacketTimestamp, kParameterCall, handle);
}

STATUS_CODE ZelTimesyncGetRxSequenceId(ADAPTER_HANDLE handle, u16 *sequence_id)
{
    return ZEL_FORWARD(TimesyncGetRxSequenceId, kParameterCall, handle, sequence_id);
}

STATUS_CODE ZelTimesyncAdjustForClockRateError(ADAPTER_HANDLE handle, u64 period, u64 error)
{
    return ZEL_FORWARD(TimesyncAdjustForClockRateError, kParameterCall, handle, period, error);
}

STATUS_CODE ZelTimesyncIncrementTargetTimeClock(ADAPTER_HANDLE handle)
{
    return ZEL_FORWARD(TimesyncIncrementTargetTimeClock, kParameterCall, handle);
}

STATUS_CODE ZelTimesyncSetupSystemTimer(ADAPTER_HANDLE handle, TIMESYNC_TIME increment)
{
    return ZEL_FORWARD(TimesyncSetupSystemTimer, kParameterCall, handle, increment);
}

STATUS_CODE ZelTimesyncWriteTimeAdjustment(ADAPTER_HANDLE handle, u64 adjustment)
{
    return ZEL_FORWARD(TimesyncWriteTimeAdjustment, kParameterCall, handle, adjustment);
}

// ---- Kept in the adapter ----

STATUS_CODE ZelSetTimesyncMode(ADAPTER_HANDLE handle, u32 mode)
{
    return WithTimesync(ZEL_CALL_SITE, handle, [&](TIMESYNC_PARAMETERS &stored) {
        stored.Mode = mode;
        return ZEL_SUCCESS;
    });
}

STATUS_CODE ZelGetTimesyncMode(ADAPTER_HANDLE handle, u32 *mode)
{
    return WithTimesync(ZEL_CALL_SITE, handle, [&](TIMESYNC_PARAMETERS &stored) {
        if (!mode)
            return ZEL_INVALID_PARAMETER;
        *mode = stored.Mode;
        return ZEL_SUCCESS;
    });
}

STATUS_CODE ZelSetTimesyncSystemTimerResolution(ADAPTER_HANDLE handle, TIMESYNC_TIME resolution)
{
    return WithTimesync(ZEL_CALL_SITE, handle, [&](TIMESYNC_PARAMETERS &stored) {
        stored.SystemTimerResolution = resolution;
        return ZEL_SUCCESS;
    });
}

STATUS_CODE ZelGetTimesyncSystemTimerResolution(ADAPTER_HANDLE handle, TIMESYNC_TIME *resolution)
{
    return WithTimesync(ZEL_CALL_SITE, handle, [&](TIMESYNC_PARAMETERS &stored) {
        if (!resolution)
            return ZEL_INVALID_PARAMETER;
        *resolution = stored.SystemTimerResolution;
        return ZEL_SUCCESS;
    });
}

STATUS_CODE ZelGetTimesyncParams(ADAPTER_HANDLE handle, TIMESYNC_PARAMETERS *parameters)
{
    return WithTimesync(ZEL_CALL_SITE, handle, [&](TIMESYNC_PARAMETERS &stored) {
        if (!parameters)
            return ZEL_INVALID_PARAMETER;
        *parameters = stored;
        return ZEL_SUCCESS;
    });
}

STATUS_CODE ZelSetTimesyncParams(ADAPTER_HANDLE handle, const TIMESYNC_PARAMETERS *parameters)
{
    return WithTimesync(ZEL_CALL_SITE, handle, [&](TIMESYNC_PARAMETERS &stored) {
        if (!parameters)
            return ZEL_INVALID_PARAMETER;
        stored = *parameters;
        return ZEL_SUCCESS;
    });
}

// The target clock runs at the given frequency when its period is not
// shorter than the system timer's resolution; the SDP delay is half a period
// in timer ticks. A frequency that gives no period (zero, or too fine for 64
// bits) is refused like a period below the resolution.
STATUS_CODE ZelTimesyncSetupTargetTimeClock(ADAPTER_HANDLE handle, TIMESYNC_TIME frequency, u8 flag)
{
    if (!_ZelIsHandleValid(handle)) {
        PrintSdpDelay(0);
        return ZEL_INVALID_PARAMETER;
    }
    TIMESYNC_PARAMETERS &stored = zel::core::Adapter(handle)->TimeSync;
    TIMESYNC_TIME period = {};
    const bool converted = _ZelTimesyncConvertFrequency(frequency.Value, (s32)frequency.Exponent, &period) ==
                           ZEL_SUCCESS;
    TIMESYNC_TIME resolution = stored.SystemTimerResolution;
    const bool common = _ZelTimesyncConvertPeriod(&period, &resolution) == ZEL_SUCCESS;
    const TIMESYNC_DELAY ticks =
        _ZelTimesyncCalculateDelay(resolution.Value, resolution.Exponent, period.Value, period.Exponent);
    const u64 sdp_delay = ticks.Quotient >> 1;
    if (converted && common && !ticks.Overflow && period.Value >= resolution.Value) {
        stored.TargetClockPeriod = period;
        stored.TargetClockFlag = flag;
        stored.SdpDelay = sdp_delay;
        PrintSdpDelay(sdp_delay);
        return ZEL_SUCCESS;
    }
    stored.TargetClockFlag = 0;
    stored.SdpDelay = 0;
    PrintSdpDelay(sdp_delay);
    return ZEL_INVALID_PARAMETER;
}

// ---- Arithmetic ----

// b starts at 1000 and grows by factors of 1000 until the frequency divides
// it or the exponent is used up; the period is b / f. A frequency of 0, an
// exponent below -1 and a b past 64 bits give no period (value 0, answer 1).
STATUS_CODE _ZelTimesyncConvertFrequency(u64 frequency, s32 exponent, TIMESYNC_TIME *period)
{
    if (!period)
        return ZEL_INVALID_PARAMETER;
    s64 n = exponent;
    period->Exponent = (u32)(n + 1);
    period->Value = 0;
    if (frequency == 0 || n < -1)
        return ZEL_INVALID_PARAMETER;
    u64 b = 1000;
    if (n != -1 && b % frequency != 0) {
        for (;;) {
            if (!ScaleUp(b, 1))
                return ZEL_INVALID_PARAMETER;
            if (n == 0)
                break;
            n--;
            if (b % frequency == 0) {
                n++;
                break;
            }
        }
        period->Exponent = (u32)n;
    }
    period->Value = b / frequency;
    return ZEL_SUCCESS;
}

// The quantity with the larger exponent (y when they are equal) is brought
// down to the other's. When its value would not fit 64 bits both are left as
// they were and the answer is 1.
STATUS_CODE _ZelTimesyncConvertPeriod(TIMESYNC_TIME *x, TIMESYNC_TIME *y)
{
    if (!x || !y)
        return ZEL_INVALID_PARAMETER;
    TIMESYNC_TIME &larger = x->Exponent > y->Exponent ? *x : *y;
    const TIMESYNC_TIME &smaller = &larger == x ? *y : *x;
    const u32 steps = larger.Exponent - smaller.Exponent;
    u64 value = larger.Value;
    if (!ScaleUp(value, steps))
        return ZEL_INVALID_PARAMETER;
    larger.Value = value;
    larger.Exponent -= steps;
    return ZEL_SUCCESS;
}

TIMESYNC_DELAY _ZelTimesyncCalculateDelay(u64 divisor, u32 divisor_exponent, u64 value, u32 value_exponent)
{
    TIMESYNC_DELAY delay = {};
    if (divisor_exponent < value_exponent) {
        if (!ScaleUp(value, value_exponent - divisor_exponent)) {
            delay.Overflow = 1;
            return delay;
        }
    } else {
        for (u32 steps = divisor_exponent - value_exponent; steps != 0 && value != 0; steps--)
            value /= 1000;
    }
    if (divisor == 0) {
        delay.Remainder = value;
        return delay;
    }
    delay.Quotient = value / divisor;
    delay.Remainder = value % divisor;
    return delay;
}
