// A function of the simulated host opened for a benchmark: the topology
// installed, the OS layer and the adapter opened at a location and started;
// released and the host uninstalled when the fixture ends.
#ifndef ZKT_BENCH_SIMULATED_ADAPTER_H
#define ZKT_BENCH_SIMULATED_ADAPTER_H

#include <string>
#include <vector>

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

// A test frame of the given length addressed to the simulated ports' own
// address, its other bytes counting up.
inline std::vector<u8> LoopbackFrame(u32 length)
{
    std::vector<u8> frame(length);
    const u8 own[6] = {0x02, 0x5A, 0x1E, 0x00, 0x10, 0x00};
    for (u32 i = 0; i < length; i++)
        frame[i] = i < 6 ? own[i] : (u8)i;
    return frame;
}

// One frame out with confirmation (polling the done bit `polls` times) and
// back through `receive`; false when it did not come back whole.
using ReceiveCall = STATUS_CODE (*)(ADAPTER_HANDLE handle, void *buffer, u32 *size, s32 *status);
inline bool LoopbackRoundTrip(ADAPTER_HANDLE handle, std::vector<u8> &frame, std::vector<u8> &back, u32 polls,
                              ReceiveCall receive = ZelReceiveData)
{
    if (ZelTransmitDataAndConfirm(handle, frame.data(), (u32)frame.size(), polls, nullptr) != ZEL_SUCCESS)
        return false;
    u32 size = (u32)back.size();
    s32 status = 0;
    return receive(handle, back.data(), &size, &status) == ZEL_SUCCESS && size == frame.size();
}

// A location on a segment of the simulated host.
inline DEVICE_LOCATION SegmentLocation(u16 segment)
{
    DEVICE_LOCATION location = {};
    location.Segment = segment;
    return location;
}

// A function of a one-function topology on a segment, opened for traffic,
// started and in MAC loopback through its link settings, with the receive
// unit (and the transmit unit when asked) on.
struct LoopedAdapter : SimulatedAdapter {
    LoopedAdapter(const std::string &topology, u16 segment, bool transmit_unit, ReceiveCall receive_call = ZelReceiveData)
        : SimulatedAdapter(topology, SegmentLocation(segment), 0x80000000u), receive(receive_call)
    {
        ready = LoopbackByLink(transmit_unit);
    }
    bool RoundTrip(std::vector<u8> &frame, std::vector<u8> &back)
    {
        return LoopbackRoundTrip(handle, frame, back, 10, receive);
    }
    ReceiveCall receive;
};

} // namespace zkt::bench

#endif
