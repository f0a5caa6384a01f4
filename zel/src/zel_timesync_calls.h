/* Public time-synchronisation calls: the adapter's system time, the time
 * stamps latched for transmitted and received packets, clock adjustments,
 * the target time clock that toggles a software-definable pin, the
 * time-sync parameters kept for the tests, and the conversions between
 * frequencies and periods given as a value and a power-of-1000 exponent. */
#ifndef ZEL_TIMESYNC_CALLS_H
#define ZEL_TIMESYNC_CALLS_H

#include "zel_adapter.h"

/* The result of _ZelTimesyncCalculateDelay. Overflow is 1 when the value
 * could not be brought to the divisor's exponent in 64 bits; quotient and
 * remainder are 0 then. */
typedef struct _TIMESYNC_DELAY {
    u64 Quotient;
    u64 Remainder;
    u8 Overflow;
} TIMESYNC_DELAY;

/* Forwarded to the family */
ZEL_API STATUS_CODE ZelCheckValidTimeStamp(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE ZelTimesyncGetSystemTime(ADAPTER_HANDLE handle, u64 *time);
ZEL_API STATUS_CODE ZelTimesyncGetTxPacketTimestamp(ADAPTER_HANDLE handle, u64 *timestamp);
ZEL_API STATUS_CODE ZelTimesyncGetRxPacketTimestamp(ADAPTER_HANDLE handle, u64 *timestamp);
ZEL_API STATUS_CODE ZelTimesyncClearTxPacketTimestamp(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE ZelTimesyncClearRxPacketTimestamp(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE ZelTimesyncGetRxSequenceId(ADAPTER_HANDLE handle, u16 *sequence_id);
ZEL_API STATUS_CODE ZelTimesyncAdjustForClockRateError(ADAPTER_HANDLE handle, u64 period, u64 error);
ZEL_API STATUS_CODE ZelTimesyncIncrementTargetTimeClock(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE ZelTimesyncSetupSystemTimer(ADAPTER_HANDLE handle, TIMESYNC_TIME increment);
ZEL_API STATUS_CODE ZelTimesyncWriteTimeAdjustment(ADAPTER_HANDLE handle, u64 adjustment);

/* Kept in the adapter */
ZEL_API STATUS_CODE ZelSetTimesyncMode(ADAPTER_HANDLE handle, u32 mode);
ZEL_API STATUS_CODE ZelGetTimesyncMode(ADAPTER_HANDLE handle, u32 *mode);
ZEL_API STATUS_CODE ZelSetTimesyncSystemTimerResolution(ADAPTER_HANDLE handle, TIMESYNC_TIME resolution);
ZEL_API STATUS_CODE ZelGetTimesyncSystemTimerResolution(ADAPTER_HANDLE handle, TIMESYNC_TIME *resolution);
ZEL_API STATUS_CODE ZelTimesyncSetupTargetTimeClock(ADAPTER_HANDLE handle, TIMESYNC_TIME frequency, u8 flag);
ZEL_API STATUS_CODE ZelGetTimesyncParams(ADAPTER_HANDLE handle, TIMESYNC_PARAMETERS *parameters);
ZEL_API STATUS_CODE ZelSetTimesyncParams(ADAPTER_HANDLE handle, const TIMESYNC_PARAMETERS *parameters);

/* Arithmetic */
ZEL_API STATUS_CODE _ZelTimesyncConvertFrequency(u64 frequency, s32 exponent, TIMESYNC_TIME *period);
ZEL_API STATUS_CODE _ZelTimesyncConvertPeriod(TIMESYNC_TIME *x, TIMESYNC_TIME *y);
ZEL_API TIMESYNC_DELAY _ZelTimesyncCalculateDelay(u64 divisor, u32 divisor_exponent, u64 value, u32 value_exponent);

#ifdef __cplusplus
ZEL_SLOT_SIGNATURE(CheckValidTimeStamp, STATUS_CODE);
ZEL_SLOT_SIGNATURE(TimesyncGetSystemTime, STATUS_CODE, u64 *);
ZEL_SLOT_SIGNATURE(TimesyncGetTxPacketTimestamp, STATUS_CODE, u64 *);
ZEL_SLOT_SIGNATURE(TimesyncGetRxPacketTimestamp, STATUS_CODE, u64 *);
ZEL_SLOT_SIGNATURE(TimesyncClearTxPacketTimestamp, STATUS_CODE);
ZEL_SLOT_SIGNATURE(TimesyncClearRxPacketTimestamp, STATUS_CODE);
ZEL_SLOT_SIGNATURE(TimesyncGetRxSequenceId, STATUS_CODE, u16 *);
ZEL_SLOT_SIGNATURE(TimesyncAdjustForClockRateError, STATUS_CODE, u64, u64);
ZEL_SLOT_SIGNATURE(TimesyncIncrementTargetTimeClock, STATUS_CODE);
ZEL_SLOT_SIGNATURE(TimesyncSetupSystemTimer, STATUS_CODE, TIMESYNC_TIME);
ZEL_SLOT_SIGNATURE(TimesyncWriteTimeAdjustment, STATUS_CODE, u64);
#endif

#endif
