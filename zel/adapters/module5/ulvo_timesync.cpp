// Time synchronisation of a 40-gigabit port: the system time, the packet
// timestamps latched for sent and received frames, the clock-rate and time
// adjustments, the system timer, the defaults and the offload switch.
#include "ulvo_adapter.h"
#include "ulvo_features.h"
#include "ulvo_glue.h"
#include "ulvo_osdep.h"
#include "zel_debug.h"
#include "zel_timesync_calls.h"

namespace {

constexpr u32 kRxSlots = 4;
constexpr u32 kTxLatched = 0x10, kUlvoTimesyncEnable = 0x80000000u, kSubtract = 0x80000000u;

// A register pair, low half first; the first read that fails is the answer
// and leaves the value alone. What is computed from the time or the
// increment is never written from a register that could not be read.
STATUS_CODE Read64(hw_40g *hw, u32 low, u32 high, u64 *value)
{
    u32 l = 0, h = 0;
    s32 status = ulvo_rd32_status(hw, low, &l);
    if (status == ULVO_SUCCESS)
        status = ulvo_rd32_status(hw, high, &h);
    if (status != ULVO_SUCCESS)
        return (STATUS_CODE)status;
    *value = (u64)h << 32 | l;
    return ZEL_SUCCESS;
}

STATUS_CODE Increment(hw_40g *hw, u64 *increment)
{
    const STATUS_CODE status = Read64(hw, ULVO_PRTTSYN_INC_L, ULVO_PRTTSYN_INC_H, increment);
    if (status == ZEL_SUCCESS)
        *increment &= 0x3FFFFFFFFFull;
    return status;
}

void WriteIncrement(hw_40g *hw, u64 increment)
{
    ulvo_wr32(hw, ULVO_PRTTSYN_INC_L, (u32)increment);
    ulvo_wr32(hw, ULVO_PRTTSYN_INC_H, (u32)(increment >> 32));
}

// The timer's resolution kept in the adapter (the base period and its unit).
TIMESYNC_TIME Resolution(ADAPTER_HANDLE handle)
{
    TIMESYNC_PARAMETERS parameters = {};
    ZelGetTimesyncParams(handle, &parameters);
    return parameters.SystemTimerResolution;
}

// The enable bit changed over what the register holds: one that cannot be
// read is not written (its other bits would go).
STATUS_CODE SetRmw(hw_40g *hw, u32 reg, bool on)
{
    u32 value = 0;
    const s32 status = ulvo_rd32_status(hw, reg, &value);
    if (status != ULVO_SUCCESS)
        return (STATUS_CODE)status;
    return (STATUS_CODE)ulvo_wr32_status(hw, reg, on ? value | kUlvoTimesyncEnable : value & ~kUlvoTimesyncEnable);
}

} // namespace

u64 _ZelUlvoTimesyncIncrement(u64 period_value)
{
    return ((period_value & 0x7FFFFFFFull) << 30) / 125;
}

STATUS_CODE _ZelUlvoTimesyncGetSystemTime(ADAPTER_HANDLE handle, u64 *time)
{
    hw_40g *hw = _ZelUlvoHwFromHandle(handle);
    if (!hw || !time)
        return ZEL_INVALID_PARAMETER;
    return Read64(hw, ULVO_PRTTSYN_TIME_L, ULVO_PRTTSYN_TIME_H, time);
}

STATUS_CODE _ZelUlvoTimesyncGetTxPacketTimestamp(ADAPTER_HANDLE handle, u64 *timestamp)
{
    hw_40g *hw = _ZelUlvoHwFromHandle(handle);
    if (!hw || !timestamp)
        return ZEL_INVALID_PARAMETER;
    *timestamp = 0;
    if (!(ulvo_rd32(hw, ULVO_PRTTSYN_STAT_0) & kTxLatched))
        return ULVO_STATUS_NO_TIMESTAMP;
    return Read64(hw, ULVO_PRTTSYN_TXTIME_L, ULVO_PRTTSYN_TXTIME_H, timestamp);
}

STATUS_CODE _ZelUlvoTimesyncGetRxPacketTimestamp(ADAPTER_HANDLE handle, u64 *timestamp)
{
    hw_40g *hw = _ZelUlvoHwFromHandle(handle);
    if (!hw || !timestamp)
        return ZEL_INVALID_PARAMETER;
    *timestamp = 0;
    const u32 latched = ulvo_rd32(hw, ULVO_PRTTSYN_RXTIME_STATUS) & 0xF;
    if (!latched)
        return ULVO_STATUS_NO_TIMESTAMP;
    for (u32 j = 0; j < kRxSlots; j++) {
        if (!(latched & (1u << j)))
            continue;
        // A slot that cannot be read gives no timestamp: the read's failure.
        u32 high = 0, low = 0;
        s32 read = ulvo_rd32_status(hw, ULVO_PRTTSYN_RXTIME_H(j), &high);
        if (read == ULVO_SUCCESS)
            read = ulvo_rd32_status(hw, ULVO_PRTTSYN_RXTIME_L(j), &low);
        if (read != ULVO_SUCCESS) {
            *timestamp = 0;
            return (STATUS_CODE)read;
        }
        *timestamp = (u64)high << 32 | low;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoTimesyncClearTxPacketTimestamp(ADAPTER_HANDLE handle)
{
    u64 ignored = 0;
    return _ZelUlvoTimesyncGetTxPacketTimestamp(handle, &ignored);
}

STATUS_CODE _ZelUlvoTimesyncClearRxPacketTimestamp(ADAPTER_HANDLE handle)
{
    u64 ignored = 0;
    return _ZelUlvoTimesyncGetRxPacketTimestamp(handle, &ignored);
}

// The cap is 1.5 x the increment of the base period kept in the adapter:
// the parameters hold a period, the registers an increment.
STATUS_CODE _ZelUlvoTimesyncAdjustForClockRateError(ADAPTER_HANDLE handle, u64 divisor, u64 dividend)
{
    hw_40g *hw = _ZelUlvoHwFromHandle(handle);
    if (!hw)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!divisor)
        return ZEL_SUCCESS;
    const u64 base = _ZelUlvoTimesyncIncrement(Resolution(handle).Value);
    const u64 cap = base + base / 2;
    u64 increment = 0;
    const STATUS_CODE read = Increment(hw, &increment);
    if (read != ZEL_SUCCESS)
        return read;
    increment += dividend / divisor;
    if (increment > cap)
        increment = cap;
    WriteIncrement(hw, increment);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoTimesyncSetupSystemTimer(ADAPTER_HANDLE handle, TIMESYNC_TIME period)
{
    hw_40g *hw = _ZelUlvoHwFromHandle(handle);
    if (!hw)
        return ZEL_INVALID_ADAPTER_HANDLE;
    TIMESYNC_TIME base = Resolution(handle);
    if (_ZelTimesyncConvertPeriod(&period, &base) != ZEL_SUCCESS || period.Exponent != base.Exponent)
        return ZEL_INVALID_PARAMETER;
    const u64 half = base.Value / 2;
    if (period.Value < base.Value - half || period.Value > base.Value + half)
        return ZEL_INVALID_PARAMETER;
    WriteIncrement(hw, _ZelUlvoTimesyncIncrement(period.Value));
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoTimesyncWriteTimeAdjustment(ADAPTER_HANDLE handle, u64 signed_nanoseconds)
{
    hw_40g *hw = _ZelUlvoHwFromHandle(handle);
    if (!hw)
        return ZEL_INVALID_ADAPTER_HANDLE;
    const s64 adjustment = (s64)signed_nanoseconds;
    const u64 magnitude = adjustment < 0 ? 0 - (u64)adjustment : (u64)adjustment;
    if (magnitude > 0x7FFFFFFFull) {
        u64 time = 0;
        const STATUS_CODE read = Read64(hw, ULVO_PRTTSYN_TIME_L, ULVO_PRTTSYN_TIME_H, &time);
        if (read != ZEL_SUCCESS)
            return read;
        time += (u64)adjustment;
        ulvo_wr32(hw, ULVO_PRTTSYN_TIME_L, (u32)time);
        ulvo_wr32(hw, ULVO_PRTTSYN_TIME_H, (u32)(time >> 32));
    } else if (adjustment < 0) {
        ulvo_wr32(hw, ULVO_PRTTSYN_ADJ, (u32)magnitude | kSubtract);
    } else if (adjustment > 0) {
        ulvo_wr32(hw, ULVO_PRTTSYN_ADJ, (u32)magnitude);
    }
    return ZEL_SUCCESS;
}

void _ZelUlvoSetupTimeSyncDefaults(ADAPTER_HANDLE handle)
{
    TIMESYNC_PARAMETERS parameters = {};
    ZelGetTimesyncParams(handle, &parameters);
    parameters.SystemTimerResolution.Value = ULVO_TIMESYNC_BASE_PERIOD;
    parameters.SystemTimerResolution.Exponent = 1;
    ZelSetTimesyncParams(handle, &parameters);
}

STATUS_CODE _ZelUlvoSetupTimesyncOffload(ADAPTER_HANDLE handle, u8 defaults, u8 enable)
{
    hw_40g *hw = _ZelUlvoHwFromHandle(handle);
    if (!hw)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (defaults)
        _ZelUlvoSetupTimeSyncDefaults(handle);
    // A switch a register refused is the answer, not an offload switched.
    STATUS_CODE status = SetRmw(hw, ULVO_PRTTSYN_CTL, enable);
    const STATUS_CODE receive = SetRmw(hw, ULVO_PRTTSYN_RX_ENABLE, enable);
    if (status == ZEL_SUCCESS)
        status = receive;
    if (!enable) {
        _ZelUlvoTimesyncClearTxPacketTimestamp(handle);
        _ZelUlvoTimesyncClearRxPacketTimestamp(handle);
    }
    return status;
}
