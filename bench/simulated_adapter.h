// A function of the simulated host opened for a benchmark: the topology
// installed, the OS layer and the adapter opened at a location and started;
// released and the host uninstalled when the fixture ends.
#ifndef ZKT_BENCH_SIMULATED_ADAPTER_H
#define ZKT_BENCH_SIMULATED_ADAPTER_H

#include <string>

#include "sim/core/simulation.h"
#include "zel_adapter.h"
#include "zel_link_calls.h"
#include "zel_os.h"
#include "zel_txrx_calls.h"

namespace zkt::bench {

struct SimulatedAdapter {
    SimulatedAdapter(const std::string &topology, const DEVICE_LOCATION &location, u32 flags)
    {
        std::string error;
        sim = zkt::sim::InstallTopology(topology, "bench", &error);
        if (!sim)
            return;
        if (ZelInitializeOsEx(ZEL_OS_START_OPTIONS{0, 0, 0}) != ZEL_SUCCESS)
            return;
        started = ZelInitializeAdapter(location, nullptr, &handle, flags) == ZEL_SUCCESS &&
                  ZelStartAdapter(handle) == ZEL_SUCCESS;
    }
    ~SimulatedAdapter()
    {
        if (handle)
            ZelReleaseAdapter(handle);
        if (sim) {
            ZelExitOs();
            zkt::sim::Uninstall();
        }
    }
    SimulatedAdapter(const SimulatedAdapter &) = delete;
    SimulatedAdapter &operator=(const SimulatedAdapter &) = delete;

    // MAC loopback through the link settings, with the receive unit (and the
    // transmit unit when asked) switched on.
    bool LoopbackByLink(bool transmit_unit)
    {
        LINK_SETTINGS settings = {};
        if (!started || ZelGetLinkSettings(handle, &settings) != ZEL_SUCCESS)
            return false;
        settings.LoopbackMode = 1;
        return ZelResetLink(handle, &settings, nullptr) == ZEL_SUCCESS &&
               (!transmit_unit || ZelSetTransmitUnit(handle, 1) == ZEL_SUCCESS) &&
               ZelSetReceiveUnit(handle, 1) == ZEL_SUCCESS;
    }

    zkt::sim::Simulation *sim = nullptr;
    ADAPTER_HANDLE handle = nullptr;
    bool started = false;
    bool ready = false;
};

// A location on a segment of the simulated host.
inline DEVICE_LOCATION SegmentLocation(u16 segment)
{
    DEVICE_LOCATION location = {};
    location.Segment = segment;
    return location;
}

} // namespace zkt::bench

#endif
