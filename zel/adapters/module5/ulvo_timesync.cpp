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

u64 Read64(hw_40g *hw, u32 low, u32 high)
{
    const u32 l = ulvo_rd32(hw, low);
    return (u64)ulvo_rd32(hw, high) << 32 | l;
}

u64 Increment(hw_40g *hw)
{
    return (u64)(ulvo_rd32(hw, ULVO_PRTTSYN_INC_H) & 0x3F) << 32 | ulvo_rd32(hw, ULVO_PRTTSYN_INC_L);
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

void SetRmw(hw_40g *hw, u32 reg, bool on)
{
    const u32 value = ulvo_rd32(hw, reg);
    ulvo_wr32(hw, reg, on ? value | kUlvoTimesyncEnable : value & ~kUlvoTimesyncEnable);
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
    *time = Read64(hw, ULVO_PRTTSYN_TIME_L, ULVO_PRTTSYN_TIME_H);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoTimesyncGetTxPacketTimestamp(ADAPTER_HANDLE handle, u64 *timestamp)
{
    hw_40g *hw = _ZelUlvoHwFromHandle(handle);
    if (!hw || !timestamp)
        return ZEL_INVALID_PARAMETER;
    *timestamp = 0;
    if (!(ulvo_rd32(hw, ULVO_PRTTSYN_STAT_0) & kTxLatched))
        return ULVO_STATUS_NO_TIMESTAMP;
    *timestamp = Read64(hw, ULVO_PRTTSYN_TXTIME_L, ULVO_PRTTSYN_TXTIME_H);
    return ZEL_SUCCESS;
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
        const u32 high = ulvo_rd32(hw, ULVO_PRTTSYN_RXTIME_H(j));
        *timestamp = (u64)high << 32 | ulvo_rd32(hw, ULVO_PRTTSYN_RXTIME_L(j));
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
    u64 increment = Increment(hw) + dividend / divisor;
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
        const u64 time = Read64(hw, ULVO_PRTTSYN_TIME_L, ULVO_PRTTSYN_TIME_H) + (u64)adjustment;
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
    SetRmw(hw, ULVO_PRTTSYN_CTL, enable);
    SetRmw(hw, ULVO_PRTTSYN_RX_ENABLE, enable);
    if (!enable) {
        _ZelUlvoTimesyncClearTxPacketTimestamp(handle);
        _ZelUlvoTimesyncClearRxPacketTimestamp(handle);
    }
    return ZEL_SUCCESS;
}
