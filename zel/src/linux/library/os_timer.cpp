// The periodic timer callback. Two slots as the OS record has them; the timer
// itself is the installed clock's periodic timer, which runs the handler on a
// thread of its own (never in signal context).
#include <atomic>

#include "os_platform.h"
#include "os_variables.h"
#include "zel_os.h"

static void _ZelOsSpecBeginTimerCallbackLoop(void)
{
    TIMER_SLOT &slot = Global_OsVariables.Timers[0];
    if (slot.Callback)
        slot.Callback(slot.Context);
}

static void _ZelOsSpecDoNothingTimerCallback(void)
{
}

static std::atomic<void (*)(void)> g_timer_handler{_ZelOsSpecDoNothingTimerCallback};

static bool ArmTimer(const ZEL_TIMER_VALUE &value)
{
    const u64 first = (u64)value.ValueSeconds * 1000000000ull + (u64)value.ValueMicroseconds * 1000ull;
    const u64 period = (u64)value.IntervalSeconds * 1000000000ull + (u64)value.IntervalMicroseconds * 1000ull;
    zel::os::Clock &clock = zel::os::CurrentClock();
    if (first == 0)
        return clock.StopPeriodic(); // a zero value disarms, as the OS timer does
    return clock.StartPeriodic(first, period, [] { g_timer_handler.load()(); });
}

STATUS_CODE ZelRegisterTimerCallback(void (*callback)(void *context), u32 *period_ms, void *context, u32 *id)
{
    if (!callback || !period_ms || !id)
        return ZEL_INVALID_PARAMETER;

    u32 number;
    if (Global_OsVariables.Timers[0].Id == 0)
        number = 0;
    else if (Global_OsVariables.Timers[1].Id == 0)
        number = 1;
    else
        return ZEL_OS_TIMER_CALLBACK_FAILED;

    TIMER_SLOT &slot = Global_OsVariables.Timers[number];
    slot.Callback = callback;
    slot.Context = context;
    slot.Timer.IntervalSeconds = slot.Timer.ValueSeconds = *period_ms / 1000;
    slot.Timer.IntervalMicroseconds = slot.Timer.ValueMicroseconds = (*period_ms % 1000) * 1000;
    slot.Id = number;

    if (!ArmTimer(slot.Timer)) {
        slot = TIMER_SLOT{};
        return ZEL_INVALID_PARAMETER;
    }
    g_timer_handler = _ZelOsSpecBeginTimerCallbackLoop;
    *id = slot.Id;
    return ZEL_SUCCESS;
}

STATUS_CODE ZelUnregisterTimerCallback(u32 id)
{
    TIMER_SLOT *slot = nullptr;
    for (TIMER_SLOT &candidate : Global_OsVariables.Timers) {
        if (candidate.Id == id) {
            slot = &candidate;
            break;
        }
    }
    if (!slot)
        return ZEL_OS_TIMER_CALLBACK_FAILED;

    const s64 interval_us = slot->Timer.IntervalMicroseconds;
    slot->Timer = ZEL_TIMER_VALUE{};
    slot->Id = 0;
    const bool disarmed = ArmTimer(slot->Timer);
    ZelDelayMilliseconds((u32)(interval_us / 1000) + 11);
    g_timer_handler = _ZelOsSpecDoNothingTimerCallback;
    return disarmed ? ZEL_SUCCESS : ZEL_OS_TIMER_CALLBACK_FAILED;
}
