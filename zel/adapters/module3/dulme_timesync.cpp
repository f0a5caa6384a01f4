// IEEE 1588 time synchronisation of the 10-gigabit MACs: the latched
// transmit and receive time stamps, the receive sequence ID, the system
// time, the clock-rate correction, the time adjustment and the timer's
// increment from a period.
#include "dulme_offload_setups.h"
#include "dulme_queue.h"
#include "public_call.h"
#include "zel_debug.h"
#include "zel_timesync_calls.h"

namespace {

using namespace zel::dulme;

constexpr STATUS_CODE kNoTimestamp = 0xC86A2030u, kInvalidTimestamp = 0xC86A202Fu;
constexpr u32 kRxControl = 0x5188, kRxLow = 0x51E8, kRxHigh = 0x51A4, kRxSequence = 0x51A8, kTxControl = 0x8C00,
              kTxLow = 0x8C04, kTxHigh = 0x8C08, kTimeLow = 0x8C0C, kTimeHigh = 0x8C10, kIncrement = 0x8C14,
              kAdjustLow = 0x8C18, kAdjustHigh = 0x8C1C, kAuxControl = 0x8C20;
constexpr u32 kLatched = 0x1, kStop = 0x80000000u;

struct Latch {
    u32 control, low, high;
};
constexpr Latch kRx = {kRxControl, kRxLow, kRxHigh}, kTx = {kTxControl, kTxLow, kTxHigh};

// Reads a latched time stamp away (low word first); 0xC86A2030 when none.
STATUS_CODE ReadLatch(ADAPTER_HANDLE handle, const Latch &latch, u64 *value)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!(Reg(adapter, latch.control) & kLatched)) {
        if (value)
            *value = 0;
        return kNoTimestamp;
    }
    const u32 low = Reg(adapter, latch.low);
    const u32 high = Reg(adapter, latch.high);
    if (value)
        *value = (u64)high << 32 | low;
    return ZEL_SUCCESS;
}

} // namespace

STATUS_CODE _ZelDulmeTimesyncSetupSystemTimer(ADAPTER_HANDLE handle, u64 count, u32 unit)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    TIMESYNC_TIME requested = {count, unit}, reference = {16, 2};
    (void)_ZelTimesyncConvertPeriod(&requested, &reference);
    if (reference.Value >= requested.Value && requested.Value != 0) {
        SetReg(adapter, 0x8C14, 0x1000000u | (u32)(reference.Value / requested.Value));
        return ZEL_SUCCESS;
    }
    adapter->TimeSync.SystemTimerResolution = reference;
    SetReg(adapter, 0x8C14, 0x1000001u);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelDulmeTimesyncGetRxPacketTimestamp(ADAPTER_HANDLE handle, u64 *timestamp)
{
    return timestamp ? ReadLatch(handle, kRx, timestamp) : ZEL_INVALID_PARAMETER;
}

STATUS_CODE _ZelDulmeTimesyncGetTxPacketTimestamp(ADAPTER_HANDLE handle, u64 *timestamp)
{
    return timestamp ? ReadLatch(handle, kTx, timestamp) : ZEL_INVALID_PARAMETER;
}

STATUS_CODE _ZelDulmeTimesyncClearRxPacketTimestamp(ADAPTER_HANDLE handle)
{
    return ReadLatch(handle, kRx, nullptr);
}

STATUS_CODE _ZelDulmeTimesyncClearTxPacketTimestamp(ADAPTER_HANDLE handle)
{
    return ReadLatch(handle, kTx, nullptr);
}

STATUS_CODE _ZelDulmeTimesyncGetRxTimestampSequenceId(ADAPTER_HANDLE handle, u16 *sequence)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter || !sequence)
        return adapter ? ZEL_INVALID_PARAMETER : ZEL_INVALID_ADAPTER_HANDLE;
    *sequence = (u16)(Reg(adapter, kRxSequence) >> 16);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelDulmeTimesyncGetSystemTime(ADAPTER_HANDLE handle, u64 *time)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter || !time)
        return adapter ? ZEL_INVALID_PARAMETER : ZEL_INVALID_ADAPTER_HANDLE;
    const u32 low = Reg(adapter, kTimeLow);
    *time = (u64)Reg(adapter, kTimeHigh) << 32 | low;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelDulmeCheckValidTimeStamp(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    const u32 rx = Reg(adapter, kRxControl), tx = Reg(adapter, kTxControl);
    if (!(rx & kLatched)) {
        ZelMaskedDebugPrint(0x1000, "Valid Bit not set for Rx: %08X\n", rx);
        return kInvalidTimestamp;
    }
    if (!(tx & kLatched)) {
        ZelMaskedDebugPrint(0x1000, "Valid Bit not set for Tx: %08X\n", tx);
        return kInvalidTimestamp;
    }
    const u32 rx_low = Reg(adapter, kRxLow), rx_high = Reg(adapter, kRxHigh);
    if (!rx_low && !rx_high) {
        ZelMaskedDebugPrint(0x1000, "Timestamp is 0 for Rx: %08X'%08X\n", rx_high, rx_low);
        return kInvalidTimestamp;
    }
    const u32 tx_low = Reg(adapter, kTxLow), tx_high = Reg(adapter, kTxHigh);
    if (!tx_low && !tx_high) {
        ZelMaskedDebugPrint(0x1000, "Timestamp is 0 for Tx: %08X'%08X\n", tx_high, tx_low);
        return kInvalidTimestamp;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelDulmeTimesyncSetSystemTime(ADAPTER_HANDLE handle, u64 time)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    // The clock is stopped and restarted over the auxiliary control as read:
    // one that could not be read is not written back from nothing, the time
    // is not set, and the failure is the answer.
    u32 aux = 0;
    const STATUS_CODE read = ZelReadMacRegister32(adapter, kAuxControl, &aux);
    if (read != ZEL_SUCCESS)
        return read;
    SetReg(adapter, kAuxControl, aux | kStop);
    SetReg(adapter, kTimeLow, (u32)time);
    SetReg(adapter, kTimeHigh, (u32)(time >> 32));
    SetReg(adapter, kAuxControl, aux);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelDulmeTimesyncAdjustForClockRateError(ADAPTER_HANDLE handle, u64 reference, u64 error_bits)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (reference == 0)
        return ZEL_INVALID_PARAMETER;
    const s64 error = (s64)error_bits;
    // An increment that could not be read is not corrected from 0 (that
    // would all but stop the clock): nothing is written, the failure is the
    // answer.
    u32 current = 0;
    const STATUS_CODE read = ZelReadMacRegister32(adapter, kIncrement, &current);
    if (read != ZEL_SUCCESS)
        return read;
    const u64 value = current & 0xFFFFFFu;
    const u64 magnitude = error < 0 ? 0 - (u64)error : (u64)error;
    const u64 delta = value * magnitude / reference;
    const s64 adjusted = error > 0 ? (s64)(value + delta) : (s64)value - (s64)delta;
    u32 increment = 0x1000000u | (u32)adjusted;
    if (adjusted <= 0)
        increment = 0x1000001u;
    else if (adjusted > 0xFFFFFF)
        increment = 0x1FFFFFFu;
    SetReg(adapter, kIncrement, increment);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelDulmeTimesyncWriteTimeAdjustment(ADAPTER_HANDLE handle, u64 offset_bits)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    const s64 offset = (s64)offset_bits;
    const u64 magnitude = offset < 0 ? 0 - (u64)offset : (u64)offset;
    if (CodeOf(adapter) <= 0x30003) {
        SetReg(adapter, kAdjustLow, (u32)magnitude);
        SetReg(adapter, kAdjustHigh, (u32)(magnitude >> 32) | (offset < 0 ? 0x80000000u : 0));
        return ZEL_SUCCESS;
    }
    if (magnitude > 0x7FFFFFF) {
        u64 now = 0;
        (void)_ZelDulmeTimesyncGetSystemTime(handle, &now);
        return _ZelDulmeTimesyncSetSystemTime(handle, now + (u64)offset);
    }
    if (offset < 0)
        SetReg(adapter, kAdjustLow, ((u32)magnitude & 0x3FFFFFFFu) | 0x80000000u);
    else if (offset > 0)
        SetReg(adapter, kAdjustLow, (u32)magnitude & 0x3FFFFFFFu);
    return ZEL_SUCCESS;
}
