// The currently installed platform seams.
#include "os_platform.h"

#include <atomic>

namespace zel::os {

static std::atomic<Clock *> g_clock{nullptr};

Clock &CurrentClock()
{
    Clock *clock = g_clock.load(std::memory_order_acquire);
    return clock ? *clock : RealClock();
}

void SetClock(Clock *clock)
{
    g_clock.store(clock, std::memory_order_release);
}

static std::atomic<DriverTransport *> g_transport{nullptr};

DriverTransport &CurrentDriverTransport()
{
    DriverTransport *transport = g_transport.load(std::memory_order_acquire);
    return transport ? *transport : RealDriverTransport();
}

void SetDriverTransport(DriverTransport *transport)
{
    g_transport.store(transport, std::memory_order_release);
}

static std::atomic<KernelPlatform *> g_kernel{nullptr};

KernelPlatform &CurrentKernelPlatform()
{
    KernelPlatform *platform = g_kernel.load(std::memory_order_acquire);
    return platform ? *platform : RealKernelPlatform();
}

void SetKernelPlatform(KernelPlatform *platform)
{
    g_kernel.store(platform, std::memory_order_release);
}

} // namespace zel::os
