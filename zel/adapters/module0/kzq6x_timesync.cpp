// Time synchronisation of the gigabit module: the system timer read, set,
// adjusted (sign and magnitude) and corrected for clock-rate error, its
// increment from the requested resolution, the transmit and receive
// time-stamp latches and the receive sequence ID, the target-time clock that
// drives a software-definable pin, the check of a time-stamped exchange, and
// the set-up when the time-stamp offload is switched on.
#include <string.h>

#include <initializer_list>

#include "kzq6x_offload.h"
#include "public_call.h"
#include "zel_debug.h"
#include "zel_link_calls.h"

using namespace zel::module0;

namespace {

constexpr u32 kCtrl = 0x0000;
constexpr u32 kPinConfiguration = 0x003C;
constexpr u32 kSystemTimeLow = 0xB600;
constexpr u32 kSystemTimeHigh = 0xB604;
constexpr u32 kIncrement = 0xB608;
constexpr u32 kAdjustLow = 0xB60C;
constexpr u32 kAdjustHigh = 0xB610;
constexpr u32 kTxControl = 0xB614;
constexpr u32 kTxStampLow = 0xB618;
constexpr u32 kTxStampHigh = 0xB61C;
constexpr u32 kRxControl = 0xB620;
constexpr u32 kRxStampLow = 0xB624;
constexpr u32 kRxStampHigh = 0xB628;
constexpr u32 kRxSequence = 0xB630;
constexpr u32 kRxMessageType = 0xB634;
constexpr u32 kAuxControl = 0xB640;
constexpr u32 kTargetLow = 0xB644;
constexpr u32 kTargetHigh = 0xB648;
constexpr u32 kResidue = 0xB6F8;
constexpr u32 kEthertypeFilter0 = 0x5CB0;
constexpr u32 kRxConfiguration = 0x5F50;
constexpr u32 kStampValid = 1u << 0;
constexpr u32 kStampEnable = 1u << 4;
constexpr u32 kTimerStop = 1u << 31;
constexpr u32 kTargetEnable = 1u << 0;
constexpr u32 kPinLevel = 1u << 18;
constexpr u32 kMaxMissingStamps = 100;
// Adjustments at or below this many nanoseconds go to the adjustment register
// on the JQ40 family; larger ones set the time.
constexpr u64 kJq40DirectAdjustLimit = 999999900ull;
constexpr u32 kTs = ZEL_DEBUG_TIMESYNC;

// |value| without overflow for the most negative one.
u64 Magnitude(s64 value)
{
    return value < 0 ? (u64)0 - (u64)value : (u64)value;
}

bool HasTimesync(u32 code)
{
    return code == 31 || code == 52 || code == 62 || code >= 64;
}

STATUS_CODE ReadStamp(ADAPTER_HANDLE handle, u32 control, u32 low, u32 high, u64 *stamp)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (stamp)
        *stamp = 0;
    if (!(ReadRegister(adapter, control) & kStampValid))
        return KZQ6X_NO_TIMESTAMP_LATCHED;
    // Both halves are read (the high one releases the latch); a half that
    // could not be read is no stamp, and its failure is the answer.
    u32 low_word = 0, high_word = 0;
    const STATUS_CODE low_read = ZelReadMacRegister32(adapter, low, &low_word);
    const STATUS_CODE high_read = ZelReadMacRegister32(adapter, high, &high_word);
    if (low_read != ZEL_SUCCESS)
        return low_read;
    if (high_read != ZEL_SUCCESS)
        return high_read;
    if (stamp)
        *stamp = (u64)high_word << 32 | low_word;
    return ZEL_SUCCESS;
}

} // namespace

namespace zel::module0 {

u32 &MissingTxTimestamps()
{
    static u32 missing = 0;
    return missing;
}

} // namespace zel::module0

STATUS_CODE _ZelKzq6xTimesyncGetSystemTime(ADAPTER_HANDLE handle, u64 *time)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!time)
        return ZEL_INVALID_PARAMETER;
    // A half that could not be read is no time: the read's failure is the
    // answer, and the caller's time is not changed.
    u32 residue = 0, low = 0, high = 0;
    STATUS_CODE status = CodeOf(adapter) >= 64 ? ZelReadMacRegister32(adapter, kResidue, &residue) : ZEL_SUCCESS;
    if (status == ZEL_SUCCESS)
        status = ZelReadMacRegister32(adapter, kSystemTimeLow, &low);
    if (status == ZEL_SUCCESS)
        status = ZelReadMacRegister32(adapter, kSystemTimeHigh, &high);
    if (status != ZEL_SUCCESS)
        return status;
    *time = (u64)high << 32 | low;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzq6xTimesyncSetSystemTime(ADAPTER_HANDLE handle, u64 time)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    // Without the timer control read the timer cannot be stopped for the
    // write and set going again as it was, so nothing is written.
    u32 aux = 0;
    if (ZelReadMacRegister32(adapter, kAuxControl, &aux) != ZEL_SUCCESS)
        return ZEL_SUCCESS;
    WriteRegister(adapter, kAuxControl, aux | kTimerStop);
    WriteRegister(adapter, kSystemTimeLow, (u32)time);
    WriteRegister(adapter, kSystemTimeHigh, (u32)(time >> 32));
    WriteRegister(adapter, kAuxControl, aux);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzq6xTimesyncGetTxPacketTimestamp(ADAPTER_HANDLE handle, u64 *timestamp)
{
    return ReadStamp(handle, kTxControl, kTxStampLow, kTxStampHigh, timestamp);
}

STATUS_CODE _ZelKzq6xTimesyncGetRxPacketTimestamp(ADAPTER_HANDLE handle, u64 *timestamp)
{
    return ReadStamp(handle, kRxControl, kRxStampLow, kRxStampHigh, timestamp);
}

STATUS_CODE _ZelKzq6xTimesyncClearTxPacketTimestamp(ADAPTER_HANDLE handle)
{
    return ReadStamp(handle, kTxControl, kTxStampLow, kTxStampHigh, nullptr);
}

STATUS_CODE _ZelKzq6xTimesyncClearRxPacketTimestamp(ADAPTER_HANDLE handle)
{
    return ReadStamp(handle, kRxControl, kRxStampLow, kRxStampHigh, nullptr);
}

STATUS_CODE _ZelKzq6xTimesyncGetRxSequenceId(ADAPTER_HANDLE handle, u16 *sequence_id)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!sequence_id)
        return ZEL_INVALID_PARAMETER;
    *sequence_id = (u16)(ReadRegister(adapter, kRxSequence) >> 16);
    return ZEL_SUCCESS;
}

// Sign and magnitude: the low register takes the low 32 bits of |a|, the high
// one the 31 bits above them and the sign in bit 31. The most negative value
// has no magnitude that fits and is refused.
STATUS_CODE _ZelKzq6xTimesyncWriteTimeAdjustment(ADAPTER_HANDLE handle, u64 adjustment)
{
    const s64 nanoseconds = (s64)adjustment; // the call's 64 bits hold a signed count
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    const u64 magnitude = Magnitude(nanoseconds);
    if (magnitude >> 63) {
        ZelMaskedDebugPrint(kTs, "Time adjustment out of range\n");
        return ZEL_INVALID_PARAMETER;
    }
    WriteRegister(adapter, kAdjustLow, (u32)magnitude);
    WriteRegister(adapter, kAdjustHigh, (u32)(magnitude >> 32) | (nanoseconds < 0 ? 0x80000000u : 0));
    return ZEL_SUCCESS;
}

// Small adjustments go to the adjustment register; larger ones set the time,
// unless the new time would leave the counter's range (refused, nothing written).
STATUS_CODE _ZelJQ40TimesyncWriteTimeAdjustment(ADAPTER_HANDLE handle, u64 adjustment)
{
    const s64 nanoseconds = (s64)adjustment; // the call's 64 bits hold a signed count
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    const u64 magnitude = Magnitude(nanoseconds);
    if (magnitude > kJq40DirectAdjustLimit) {
        u64 now = 0;
        _ZelKzq6xTimesyncGetSystemTime(handle, &now);
        if (nanoseconds < 0 ? magnitude > now : magnitude > ~now) {
            ZelMaskedDebugPrint(kTs, "Time adjustment out of range\n");
            return ZEL_INVALID_PARAMETER;
        }
        return _ZelKzq6xTimesyncSetSystemTime(handle, nanoseconds < 0 ? now - magnitude : now + magnitude);
    }
    if (nanoseconds == 0)
        return ZEL_SUCCESS;
    WriteRegister(adapter, kAdjustLow, (u32)(magnitude & 0x3FFFFFFFu) | (nanoseconds < 0 ? 0x80000000u : 0));
    return ZEL_SUCCESS;
}

// The increment moves by inc × |E| / P; it never reaches 0 nor leaves 24 bits.
STATUS_CODE _ZelKzq6xTimesyncAdjustForClockRateError(ADAPTER_HANDLE handle, u64 period, u64 rate_error)
{
    const s64 error = (s64)rate_error; // the call's 64 bits hold a signed error
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (period == 0)
        return ZEL_SUCCESS;
    // An increment that cannot be read is not moved from 0 (which would all
    // but stop the clock): nothing is written.
    u32 stored = 0;
    if (ZelReadMacRegister32(adapter, kIncrement, &stored) != ZEL_SUCCESS)
        return ZEL_SUCCESS;
    const u64 increment = stored & 0xFFFFFFu;
    const unsigned __int128 delta = (unsigned __int128)increment * Magnitude(error) / period;
    __int128 next = (__int128)increment + (error > 0 ? (__int128)delta : -(__int128)delta);
    u32 value;
    if (next <= 0)
        value = 0x1000001u;
    else if (next >= 0x1000000)
        value = 0x1FFFFFFu;
    else
        value = (u32)next | 0x1000000u;
    WriteRegister(adapter, kIncrement, value);
    return ZEL_SUCCESS;
}

// Sign and magnitude in 0xB608: the fine adjustment moves by E × 2^35 / P. A
// sum beyond the 31-bit magnitude stops at the largest one of its sign.
STATUS_CODE _ZelKZV20TimesyncAdjustForClockRateError(ADAPTER_HANDLE handle, u64 period, u64 rate_error)
{
    const s64 error = (s64)rate_error; // the call's 64 bits hold a signed error
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (period == 0)
        return ZEL_INVALID_PARAMETER;
    // An adjustment that cannot be read is not moved from 0; the read's
    // failure is the answer.
    u32 stored = 0;
    if (const STATUS_CODE read = ZelReadMacRegister32(adapter, kIncrement, &stored); read != ZEL_SUCCESS)
        return read;
    const __int128 current = (stored & 0x80000000u) ? -(__int128)(stored & 0x7FFFFFFFu) : (stored & 0x7FFFFFFFu);
    __int128 sum = current + ((__int128)error << 35) / (__int128)period;
    constexpr __int128 kLargest = 0x7FFFFFFF;
    if (sum > kLargest)
        sum = kLargest;
    if (sum < -kLargest)
        sum = -kLargest;
    const u32 value = sum < 0 ? (u32)(-sum) | 0x80000000u : (u32)sum;
    return WriteRegister(adapter, kIncrement, value);
}

STATUS_CODE _ZelKzq6xTimesyncSetupSystemTimer(ADAPTER_HANDLE handle, TIMESYNC_TIME resolution)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    TIMESYNC_TIME reference = {16, 2};
    TIMESYNC_TIME requested = resolution;
    const bool common = _ZelTimesyncConvertPeriod(&requested, &reference) == ZEL_SUCCESS;
    if (common && requested.Value != 0 && reference.Value >= requested.Value) {
        WriteRegister(adapter, kIncrement, (u32)((reference.Value / requested.Value) & 0xFFFFFFu) | 0x1000000u);
        return ZEL_SUCCESS;
    }
    ZelSetTimesyncSystemTimerResolution(handle, reference);
    WriteRegister(adapter, kIncrement, 0x1000001u);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKZV20TimesyncSetupSystemTimer(ADAPTER_HANDLE handle, TIMESYNC_TIME resolution)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    TIMESYNC_TIME reference = {1, 2};
    TIMESYNC_TIME requested = resolution;
    _ZelTimesyncConvertPeriod(&requested, &reference);
    if (requested.Value != reference.Value)
        ZelSetTimesyncSystemTimerResolution(handle, reference);
    WriteRegister(adapter, kIncrement, 0);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzq6xTimesyncSetupTargetTimeClock(ADAPTER_HANDLE handle, u8 enable_pin)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    WriteRegister(adapter, kPinConfiguration, enable_pin ? 0x100u : 0);
    WriteRegister(adapter, kTargetLow, 0);
    WriteRegister(adapter, kTargetHigh, 0);
    return ModifyRegister(adapter, kAuxControl, kTimerStop, 0);
}

// The next target time is the next multiple of the target period (in timer
// ticks) after the system time; a period of no ticks (none set, or a zero
// resolution) is refused before anything divides by it.
STATUS_CODE _ZelKzq6xUpdateTargetTimeClock(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    const TIMESYNC_PARAMETERS &p = adapter->TimeSync;
    const TIMESYNC_DELAY ticks = _ZelTimesyncCalculateDelay(p.SystemTimerResolution.Value, p.SystemTimerResolution.Exponent,
                                                            p.TargetClockPeriod.Value, p.TargetClockPeriod.Exponent);
    const u64 period = ticks.Overflow ? 0 : ticks.Quotient;
    if (period == 0)
        return ZEL_INVALID_PARAMETER;
    // The target is laid from the auxiliary control, the system time, the
    // target time and the pin level as read: one that cannot be read lays
    // no target (the answer stays that of an update left as it is).
    u32 aux = 0;
    if (ZelReadMacRegister32(adapter, kAuxControl, &aux) != ZEL_SUCCESS)
        return ZEL_SUCCESS;
    u64 now = 0;
    if (ZelTimesyncGetSystemTime(handle, &now) != ZEL_SUCCESS)
        return ZEL_SUCCESS;
    if (aux & kTargetEnable) {
        const u32 offsets[] = {kTargetLow, kTargetHigh};
        u32 halves[2] = {};
        if (ReadRegisters(adapter, offsets, halves, 2) != ZEL_SUCCESS)
            return ZEL_SUCCESS;
        const u32 low = halves[0];
        const u32 high = halves[1];
        const u64 target = (u64)high << 32 | low;
        ZelMaskedDebugPrint(kTs, "SystemTime   %08X'%08X\n", (u32)(now >> 32), (u32)now);
        ZelMaskedDebugPrint(kTs, "TargetTime   %08X'%08X\n", high, low);
        if (now <= target && target - now <= period)
            return ZEL_SUCCESS;
    }
    ZelMaskedDebugPrint(kTs, "Reset\n");
    const u64 multiple = now / period + 1;
    const u64 next = period * multiple; // wraps like the counter itself
    u32 device_control = 0;
    if (ZelReadMacRegister32(adapter, kCtrl, &device_control) != ZEL_SUCCESS)
        return ZEL_SUCCESS;
    const bool pin = (device_control & kPinLevel) != 0;
    const bool odd = (multiple & 1) != 0;
    if ((odd && !pin) || (!odd && pin))
        return ZEL_SUCCESS;
    WriteRegister(adapter, kTargetLow, (u32)next);
    WriteRegister(adapter, kTargetHigh, (u32)(next >> 32));
    ModifyRegister(adapter, kAuxControl, 0, kTargetEnable);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzq6xCheckValidTimeStamp(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    u32 &missing = MissingTxTimestamps();
    const u32 rx = ReadRegister(adapter, kRxControl);
    if (!(rx & kStampValid)) {
        ZelMaskedDebugPrint(kTs, "Valid Bit not set for Rx 0x%X\n", rx);
        missing = 0;
        return KZQ6X_TIMESTAMP_NOT_VALID;
    }
    ZelMaskedDebugPrint(kTs, "TSYNCRXCTL set to Rx 0x%X\n", rx);
    bool tolerant = false;
    const u32 tx = ReadRegister(adapter, kTxControl);
    if (!(tx & kStampValid)) {
        ZelMaskedDebugPrint(kTs, "Valid Bit not set for Tx %d\n", (int)tx);
        if (CodeOf(adapter) == 62 && _ZelKzq6xGetMediaType(handle) == ZEL_MEDIA_SERDES) {
            missing++;
            tolerant = true;
        } else {
            missing = 0;
            return KZQ6X_TIMESTAMP_NOT_VALID;
        }
    }
    STATUS_CODE result = ZEL_SUCCESS;
    const u32 rx_high = ReadRegister(adapter, kRxStampHigh);
    const u32 rx_low = ReadRegister(adapter, kRxStampLow);
    if (rx_high == 0 && rx_low == 0) {
        ZelMaskedDebugPrint(kTs, "Timestamp is 0 for Rx %d %d\n", 0, 0);
        result = KZQ6X_TIMESTAMP_NOT_VALID;
    } else {
        const u32 tx_high = ReadRegister(adapter, kTxStampHigh);
        const u32 tx_low = ReadRegister(adapter, kTxStampLow);
        if (tx_high == 0 && tx_low == 0) {
            ZelMaskedDebugPrint(kTs, "Timestamp is 0 for Tx %d %d\n", 0, 0);
            if (tolerant)
                return missing < kMaxMissingStamps ? ZEL_SUCCESS : KZQ6X_TIMESTAMP_NOT_VALID;
            missing = 0;
            return KZQ6X_TIMESTAMP_NOT_VALID;
        }
    }
    if (tolerant)
        return missing < kMaxMissingStamps ? result : KZQ6X_TIMESTAMP_NOT_VALID;
    missing = 0;
    return result;
}

STATUS_CODE _ZelKzq6xSetupTimesyncDefaults(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    TIMESYNC_PARAMETERS parameters;
    memset(&parameters, 0, sizeof(parameters));
    parameters.SystemTimerResolution.Value = 1;
    parameters.SystemTimerResolution.Exponent = CodeOf(adapter) < 64 ? 0 : 2;
    parameters.TargetClockFlag = 0;
    return ZelSetTimesyncParams(handle, &parameters);
}

STATUS_CODE _ZelKzq6xSetupTimesyncOffload(ADAPTER_HANDLE handle, u8 defaults, u8 enable)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    const u32 code = CodeOf(adapter);
    if (!HasTimesync(code))
        return ZEL_FEATURE_NOT_SUPPORTED;
    if (defaults)
        _ZelKzq6xSetupTimesyncDefaults(handle);
    if (!enable) {
        ModifyRegister(adapter, kTxControl, kStampEnable, 0);
        ModifyRegister(adapter, kRxControl, kStampEnable, 0);
        ReadRegister(adapter, kRxStampHigh);
        ReadRegister(adapter, kTxStampHigh);
        return ZEL_SUCCESS;
    }
    WriteRegister(adapter, kTxControl, kStampEnable);
    WriteRegister(adapter, kRxControl, kStampEnable);
    const TIMESYNC_PARAMETERS &p = adapter->TimeSync;
    if (code == 62 || code == 63) {
        _ZelKzq6xTimesyncSetupSystemTimer(handle, p.SystemTimerResolution);
        _ZelKzq6xTimesyncSetupTargetTimeClock(handle, (u8)p.TargetClockFlag);
    } else if (code == 31 || code == 52) {
        _ZelKzq6xTimesyncSetupSystemTimer(handle, p.SystemTimerResolution);
    } else {
        _ZelKZV20TimesyncSetupSystemTimer(handle, p.SystemTimerResolution);
        _ZelKzq6xTimesyncSetupTargetTimeClock(handle, (u8)p.TargetClockFlag);
    }
    const bool ptp_only = adapter->TimeSync.Mode == 0;
    if (code == 62 || code >= 64) {
        WriteRegister(adapter, kEthertypeFilter0, ptp_only ? 0xC40088F7u : 0);
        WriteRegister(adapter, kRxConfiguration, ptp_only ? 0x100u : 0);
    } else {
        const u32 message = ptp_only ? 0x010088F7u : 0x88F7u;
        WriteRegister(adapter, kRxMessageType, message);
        if (code == 31)
            WriteRegister(adapter, kRxMessageType, message);
    }
    for (int pass = 0; pass < 2; pass++) {
        for (u32 offset : {kRxStampHigh, kTxStampHigh, kRxSequence, kTxControl, kRxControl})
            ReadRegister(adapter, offset);
    }
    return ZEL_SUCCESS;
}
