// The diagnostics-library benchmarks' fixture: the built-in simulated host's
// gigabit port opened as a diagnostics node for traffic.
#ifndef ZKT_BENCH_DORV_BENCH_SUPPORT_H
#define ZKT_BENCH_DORV_BENCH_SUPPORT_H

#include "dorv.h"
#include "sim/core/simulation.h"
#include "zel_os.h"

namespace zkt::bench {

struct OpenNode {
    OpenNode()
    {
        zkt::sim::Install();
        ZEL_OS_START_OPTIONS options = {0, 0, 0};
        if (ZelInitializeOsEx(options) != ZEL_SUCCESS)
            return;
        DEVICE_LOCATION location = {};
        location.Bus = 1;
        location.DeviceFunction = (u8)(0 | (2 << 5)); // device 0, function 2
        ready = DorvGenerateAdapterNode(&location, &node) == ZEL_SUCCESS &&
                DorvInitializeAdapter(DORV_INIT_TXRX, &node) == ZEL_SUCCESS && node.PacketInfo;
    }
    ~OpenNode()
    {
        DorvReleaseAdapter(&node);
        ZelExitOs();
        zkt::sim::Uninstall();
    }
    _ADAPTER_NODE node = {};
    bool ready = false;
};

} // namespace zkt::bench

#endif
