// Time on FreeBSD: nanosecond stamps, the two measured rates, delays by
// sleeping, and the two timer slots sharing the process's one interval timer.
#include <string.h>

#include <mutex>

#include "freebsd_host.h"
#include "freebsd_state.h"
#include "zel_debug.h"
#include "zel_os.h"

using zel::freebsd::CurrentHost;

namespace {

std::mutex g_timer_mutex;

bool SlotTaken(const BSD_TIMER_SLOT &slot)
{
    return slot.Callback != nullptr;
}

// The interval timer's handler, run outside signal context by the host: it
// serves slot 0's callback, and never an empty slot.
void ServeSlotZero()
{
    ZEL_BSD_TIMER_CALLBACK callback;
    void *context;
    {
        std::lock_guard<std::mutex> guard(g_timer_mutex);
        const BSD_TIMER_SLOT &slot = Global_OsVariables.Timers[0];
        callback = slot.Callback;
        context = (void *)(uintptr_t)slot.Context;
    }
    if (callback)
        callback(context);
}

u64 Microseconds(const BSD_TIME_VALUE &value)
{
    return value.Seconds * 1000000ull + value.Microseconds;
}

} // namespace

u64 ZelGetTimeStamp(void)
{
    u64 now = 0;
    if (CurrentHost().Now(true, &now) || CurrentHost().Now(false, &now))
        return now;
    return 0;
}

u64 ZelGetTimeStampsPerMicrosecond(void)
{
    static const u64 rate = [] {
        const u64 before = ZelGetTimeStamp();
        for (int i = 0; i < 100; i++)
            CurrentHost().Sleep(1000);
        return (ZelGetTimeStamp() - before) / 100000;
    }();
    return rate;
}

u64 ZelGetTimeStampsPerMillisecond(void)
{
    static const u64 rate = [] {
        const u64 before = ZelGetTimeStamp();
        CurrentHost().Sleep(10000);
        return (ZelGetTimeStamp() - before) / 10;
    }();
    return rate;
}

void ZelDelayMicroseconds(u32 count)
{
    CurrentHost().Sleep(count);
}

void ZelDelayMilliseconds(u32 count)
{
    ZelDelayMillisecondsUnless(count, nullptr);
}

u32 ZelDelayMillisecondsUnless(u32 count, u8 (*stop)(void))
{
    u32 done = 0;
    for (; done < count && !(stop && stop()); done++)
        CurrentHost().Sleep(1000);
    return done;
}

STATUS_CODE ZelRegisterTimerCallback(void (*callback)(void *context), u32 *interval_ms, void *context, u32 *handle)
{
    if (!callback || !interval_ms || !handle)
        return ZEL_INVALID_PARAMETER;
    u32 number;
    BSD_TIME_VALUE period;
    {
        std::lock_guard<std::mutex> guard(g_timer_mutex);
        BSD_TIMER_SLOT *slots = Global_OsVariables.Timers;
        if (!SlotTaken(slots[0]))
            number = 0;
        else if (!SlotTaken(slots[1]))
            number = 1;
        else
            return ZEL_OS_TIMER_CALLBACK_FAILED;
        BSD_TIMER_SLOT &slot = slots[number];
        slot.Callback = callback;
        slot.Context = (u64)(uintptr_t)context;
        period = {*interval_ms / 1000ull, (*interval_ms % 1000ull) * 1000ull};
        slot.Interval = period;
        slot.FirstExpiry = period;
        slot.Handle = number;
    }
    if (!CurrentHost().SetIntervalTimer(Microseconds(period), Microseconds(period), ServeSlotZero)) {
        std::lock_guard<std::mutex> guard(g_timer_mutex);
        memset(&Global_OsVariables.Timers[number], 0, sizeof(BSD_TIMER_SLOT));
        return ZEL_INVALID_PARAMETER;
    }
    *handle = number;
    return ZEL_SUCCESS;
}

STATUS_CODE ZelUnregisterTimerCallback(u32 handle)
{
    u64 interval_us;
    {
        std::lock_guard<std::mutex> guard(g_timer_mutex);
        BSD_TIMER_SLOT *found = nullptr;
        for (BSD_TIMER_SLOT &slot : Global_OsVariables.Timers) {
            if (SlotTaken(slot) && slot.Handle == handle) {
                found = &slot;
                break;
            }
        }
        if (!found)
            return ZEL_OS_TIMER_CALLBACK_FAILED;
        interval_us = found->Interval.Microseconds;
        memset(found, 0, sizeof(*found));
    }
    const bool disarmed = CurrentHost().SetIntervalTimer(0, 0, nullptr);
    // Lets a callback that is running end.
    for (u64 i = 0; i < interval_us / 1000 + 11; i++)
        CurrentHost().Sleep(1000);
    return disarmed ? ZEL_SUCCESS : ZEL_OS_TIMER_CALLBACK_FAILED;
}
