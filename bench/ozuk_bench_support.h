// Where the built-in simulated host puts its 100-gigabit adapter, for the
// benchmarks that open it: port 0 of the two-port adapter behind its own
// PCI Express root port.
#ifndef ZKT_OZUK_BENCH_SUPPORT_H
#define ZKT_OZUK_BENCH_SUPPORT_H

#include "zel_device.h"

namespace zkt::bench {

constexpr const char *kBuiltInOzukPort = "0004:01:00.0";

inline DEVICE_LOCATION BuiltInOzukLocation()
{
    DEVICE_LOCATION location = {};
    location.Segment = 4;
    location.Bus = 1;
    return location;
}

} // namespace zkt::bench

#endif
