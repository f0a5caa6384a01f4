// Time stamps and delays. Delays busy-wait on the installed clock, or are
// performed by the kernel driver in kernel-driver mode; a delay of many
// milliseconds can be ended early by a stop test.
#include "driver_request.h"
#include "os_driver.h"
#include "os_platform.h"
#include "os_variables.h"
#include "zel_os.h"

static u64 g_ticks_per_millisecond;
static u64 g_ticks_per_microsecond;

u64 ZelGetTimeStamp(void)
{
    u64 now = 0;
    return zel::os::CurrentClock().Now(&now) ? now : 0;
}

u64 ZelGetTimeStampsPerMillisecond(void)
{
    if (g_ticks_per_millisecond == 0) {
        const u64 start = ZelGetTimeStamp();
        ZelDelayMicroseconds(10000);
        g_ticks_per_millisecond = (ZelGetTimeStamp() - start) / 10;
    }
    return g_ticks_per_millisecond;
}

u64 ZelGetTimeStampsPerMicrosecond(void)
{
    if (g_ticks_per_microsecond == 0) {
        const u64 start = ZelGetTimeStamp();
        ZelDelayMilliseconds(100);
        g_ticks_per_microsecond = (ZelGetTimeStamp() - start) / 100000;
    }
    return g_ticks_per_microsecond;
}

void ZelDelayMicroseconds(u32 count)
{
    const u64 start = ZelGetTimeStamp();
    if (Global_OsVariables.ZktDriverMode && zel::os::DriverConnected()) {
        ZelDelayMicrosecondsIoctl(count);
        return;
    }
    // count * 1000 wraps in 32 bits: one call covers at most 4,294,967 us.
    const u32 nanoseconds = count * 1000u;
    zel::os::CurrentClock().WaitUntilAfter(start + nanoseconds);
}

void ZelDelayMilliseconds(u32 count)
{
    ZelDelayMillisecondsUnless(count, nullptr);
}

u32 ZelDelayMillisecondsUnless(u32 count, u8 (*stop)(void))
{
    // One delay of 1000 us per millisecond, through the clock, which may pass
    // idle ones at once.
    return zel::os::CurrentClock().RepeatDelay(count, [] { ZelDelayMicroseconds(1000); }, stop);
}
