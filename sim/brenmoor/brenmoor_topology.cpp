// The 40-gigabit adapter of the built-in simulated host, on a segment of its
// own after every other device: a root port and the adapter's two ports
// (PF 0 and PF 1 of one controller of the first MAC generation) behind it,
// a plain board without Flex10 partitioning, so its port tests run.
#include <stdio.h>

#include <string>

#include "sim/brenmoor/brenmoor_model.h"

namespace zkt::sim {

std::string BrenmoorPortFunction(const std::string &location, int port, const std::string &extended)
{
    static constexpr u16 kVendor = 0x1e5a, kDevice = 0x4e00;
    char head[256];
    snprintf(head, sizeof(head),
             "\nfunction %s                 # 40-gigabit adapter, port %d\n"
             "  ids 0x%04x 0x%04x 0x%04x 0x0001\n  interrupt %d 11\n",
             location.c_str(), port, kVendor, kDevice, kVendor, port + 1);
    return std::string(head) + R"(  class 0x020000
  revision 0x02
  bar 0 mem64 4M
  bar 3 mem64 32K
  capability pm
  capability msix 129 3 0x0 3 0x1000
  capability msi 1 64
  capability at 0xa0
  capability pcie endpoint speed 3 width 8
)" + extended + R"(  model brenmoor
  setting mac-generation 1
  setting capability both:241:0:0:0
)" + "  setting pf " + std::to_string(port) + "\n  setting port " + std::to_string(port) + "\n";
}

std::string BrenmoorDefaultTopology()
{
    std::string text = R"(
function 0005:00:1c.0 bridge          # PCI Express root port of the 40-gigabit adapter
  ids 0x1e5a 0x0c1c
  class 0x060400
  buses 0 1 1
  capability pcie root-port speed 3 width 8 slot 5
  extended aer
  extended secondary
)";
    for (int port = 0; port < 2; port++)
        text += BrenmoorPortFunction("0005:01:00." + std::to_string(port), port);
    return text;
}

} // namespace zkt::sim
