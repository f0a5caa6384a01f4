// The seams between the Linux OS layer and the platform below it. Each seam has
// a real implementation; another one (a simulated host, a test fixture) can be
// installed in its place before the OS layer starts. Nothing above the OS layer
// sees these interfaces.
#ifndef ZEL_OS_PLATFORM_H
#define ZEL_OS_PLATFORM_H

#include <functional>

#include "zel_types.h"

namespace zel::os {

// Time source for time stamps, delays and the periodic timer.
class Clock {
public:
    virtual ~Clock() = default;
    // Nanoseconds of a monotonic clock; false when no clock can be read.
    virtual bool Now(u64 *nanoseconds) = 0;
    // Returns once Now() reads later than the deadline. The real clock spins;
    // a virtual clock moves its time forward.
    virtual void WaitUntilAfter(u64 deadline_ns) = 0;
    // Starts the process's single periodic timer (replacing a running one):
    // callback first after first_ns, then every period_ns. Never runs the
    // callback in signal context. False when the timer cannot be armed.
    virtual bool StartPeriodic(u64 first_ns, u64 period_ns, std::function<void()> callback) = 0;
    // Stops the periodic timer; the callback does not start again afterwards.
    virtual bool StopPeriodic() = 0;
};

// The kernel driver's device file: open, one request record per call, close.
// The real transport is open/ioctl/close on the device file.
class DriverTransport {
public:
    virtual ~DriverTransport() = default;
    // A descriptor greater than 0, or -1 with errno set.
    virtual int Open(const char *path, int flags) = 0;
    // Sends one request record in place; the driver writes its answers into it.
    virtual int Ioctl(int descriptor, unsigned long group, void *record) = 0;
    virtual int Close(int descriptor) = 0;
};

Clock &RealClock();
Clock &CurrentClock();
// Installs a clock for the whole process; nullptr restores the real one.
void SetClock(Clock *clock);

DriverTransport &RealDriverTransport();
DriverTransport &CurrentDriverTransport();
void SetDriverTransport(DriverTransport *transport);

} // namespace zel::os

#endif
