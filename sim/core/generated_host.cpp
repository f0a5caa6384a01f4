// The generated large hosts: per segment a host bridge, root ports on bus 0
// (eight to a device), behind each a bus of four gigabit ports; the SR-IOV
// ports behind root ports of their own after the first segment's others.
#include "sim/core/generated_host.h"

#include <stdio.h>

#include "sim/brenmoor/brenmoor_model.h"
#include "sim/gigabit/gbe_model.h"
#include "sim/gigabit/gbe_sriov.h"

namespace zkt::sim {

namespace {

constexpr u32 kPortsPerBus = 4;
constexpr u16 kFortyGigabitVfDevice = 0x4E4F;

std::string Location(u16 segment, u32 bus, u32 device, u32 function)
{
    char text[32];
    snprintf(text, sizeof(text), "%04x:%02x:%02x.%x", segment, bus, device, function);
    return text;
}

// Root port k of a segment: bus 0, eight to a device from device 1, leading
// to buses first..last.
std::string RootPort(u16 segment, u32 k, u32 first, u32 last)
{
    return "\nfunction " + Location(segment, 0, 1 + k / 8, k % 8) + " bridge\n  ids 0x1e5a 0x0c1c\n  class 0x060400\n" +
           "  buses 0 " + std::to_string(first) + " " + std::to_string(last) + "\n" +
           "  capability pcie root-port speed 4 width 8\n";
}

std::string MacAddress(u32 index)
{
    char text[32];
    snprintf(text, sizeof(text), "02:5a:1f:%02x:%02x:%02x", (index >> 16) & 0xFF, (index >> 8) & 0xFF, index & 0xFF);
    return text;
}

// The 40-gigabit port at bus:00.0, its VFs reaching onto the next bus.
std::string FortyGigabitPort(u16 segment, u32 bus)
{
    char sriov[64];
    snprintf(sriov, sizeof(sriov), "  extended sriov %u 0x%04x enabled %u\n", kGeneratedFortyGigabitVfs,
             kFortyGigabitVfDevice, kGeneratedFortyGigabitVfs);
    return BrenmoorPortFunction(Location(segment, bus, 0, 0), 0, std::string("  extended aer\n  extended ari 0\n") + sriov);
}

} // namespace

std::string GeneratedHostTopology(const GeneratedHost &host)
{
    const std::vector<u16> segments = host.segments.empty() ? std::vector<u16>{0} : host.segments;
    const u32 sriov = host.virtual_functions ? 2 + kGeneratedFortyGigabitVfs + kGeneratedGigabitVfs : 0;
    const u32 ports = host.functions > sriov ? host.functions - sriov : 0;
    std::string text = "# A generated host of " + std::to_string(host.functions) + " network functions\n";
    u32 index = 0;
    for (size_t s = 0; s < segments.size(); s++) {
        const u16 segment = segments[s];
        // The ports left over go to the first segments.
        const u32 here = ports / (u32)segments.size() + (s < ports % segments.size() ? 1 : 0);
        text += "\nfunction " + Location(segment, 0, 0, 0) + "\n  ids 0x1e5a 0x0c00 0x1e5a 0x0000\n  class 0x060000\n";
        const u32 buses = (here + kPortsPerBus - 1) / kPortsPerBus;
        for (u32 k = 0; k < buses; k++) {
            text += RootPort(segment, k, k + 1, k + 1);
            for (u32 f = 0; f < kPortsPerBus && k * kPortsPerBus + f < here; f++)
                text += GigabitPortFunction(Location(segment, k + 1, 0, f), "", (int)f + 1, MacAddress(index++));
        }
        if (s == 0 && sriov) {
            text += RootPort(segment, buses, buses + 1, buses + 2);
            text += FortyGigabitPort(segment, buses + 1);
            text += RootPort(segment, buses + 1, buses + 3, buses + 3);
            text += GigabitSriovFunction(Location(segment, buses + 3, 0, 0), MacAddress(index++), kGeneratedGigabitVfs);
        }
    }
    return text;
}

} // namespace zkt::sim
