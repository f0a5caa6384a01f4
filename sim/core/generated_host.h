// Topologies of large hosts, generated for the tests and benchmarks of scale:
// gigabit ports behind PCI Express root ports, four functions a bus, spread
// over one or more segments, and optionally the virtual functions of a
// 40-gigabit port and a gigabit SR-IOV port enabled to their most.
#ifndef ZKT_SIM_GENERATED_HOST_H
#define ZKT_SIM_GENERATED_HOST_H

#include <string>
#include <vector>

#include "zel_types.h"

namespace zkt::sim {

struct GeneratedHost {
    // The network functions, virtual ones included; the host bridges and
    // root ports come on top.
    u32 functions = 16;
    // The segments the gigabit ports are spread over, as evenly as they go.
    std::vector<u16> segments = {0};
    // On the first segment: a 40-gigabit port with its 128 VFs enabled and
    // a ZV16 gigabit port with its 8 VFs enabled (the VFs read all ones, so
    // a bus scan finds the two physical functions only). They count among
    // the functions.
    bool virtual_functions = false;
};

// The VFs of the 40-gigabit and the gigabit SR-IOV port of a host with
// virtual functions.
constexpr u32 kGeneratedFortyGigabitVfs = 128;
constexpr u32 kGeneratedGigabitVfs = 8; // GbeSriov::kMaxVfs

std::string GeneratedHostTopology(const GeneratedHost &host);

} // namespace zkt::sim

#endif
