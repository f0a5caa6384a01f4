// The diagnostics-library benchmarks' fixtures: the built-in simulated host's
// gigabit port opened as a diagnostics node for traffic, and a port of a
// machine of the benchmark's own started in a loopback mode.
#ifndef ZKT_BENCH_DORV_BENCH_SUPPORT_H
#define ZKT_BENCH_DORV_BENCH_SUPPORT_H

#include <string>

#include "dorv.h"
#include "dorv_link.h"
#include "sim/core/simulation.h"
#include "zel_eeprom_calls.h"
#include "zel_link_calls.h"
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

// The port at a location of the machine a topology text describes, opened
// as a diagnostics node with the init flags and started in the loopback mode;
// ready once its link is valid.
struct LoopedTopologyNode {
    LoopedTopologyNode(const std::string &topology, const DEVICE_LOCATION &location, u32 init_flags, u32 mode)
    {
        std::string error;
        sim = zkt::sim::InstallTopology(topology, "bench", &error);
        if (!sim || ZelInitializeOsEx(ZEL_OS_START_OPTIONS{0, 0, 0}) != ZEL_SUCCESS)
            return;
        if (DorvGenerateAdapterNode(&location, &node) != ZEL_SUCCESS ||
            DorvInitializeAdapter(init_flags, &node) != ZEL_SUCCESS)
            return;
        opened = true;
        LINK_SETTINGS settings = {};
        settings.Size = sizeof(settings);
        ZelGetLinkSettings(node.AdapterHandle, &settings);
        settings.LoopbackMode = mode;
        _DorvStartAdapterForTest(&node, nullptr, &settings, 1);
        ZelReadAdapterMacAddress(node.AdapterHandle, node.PermanentNetAddress);
        ready = _DorvCheckForValidLinkState(&node) == 1;
    }
    ~LoopedTopologyNode()
    {
        if (opened)
            DorvReleaseAdapter(&node);
        if (sim) {
            ZelExitOs();
            zkt::sim::Uninstall();
        }
    }
    LoopedTopologyNode(const LoopedTopologyNode &) = delete;
    LoopedTopologyNode &operator=(const LoopedTopologyNode &) = delete;
    // Fixed 1008-byte frames, each checked in full.
    static _DORV_TXRX_PARAMETERS Parameters(u64 packets)
    {
        _DORV_TXRX_PARAMETERS p = {};
        p.PacketsToSend = p.PacketsToReceive = packets;
        p.PacketSize = 1008;
        p.PacketFormat = 0xFFFFFFFFFF020000ull;
        p.PacketVerifyPercentage = 100;
        p.VerifyReceiveData = 1;
        return p;
    }
    zkt::sim::Simulation *sim = nullptr;
    _ADAPTER_NODE node = {};
    bool opened = false;
    bool ready = false;
};

} // namespace zkt::bench

#endif
