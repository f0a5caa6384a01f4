// A host of the families that only a topology opens: the first 10-gigabit
// port (LIST slot 1), an iWARP cluster port (2), a switch host interface PF
// (3) and the programmable adapter (4); `port_settings` (whole "  setting"
// lines) go to the two Ethernet ports with a cable.
#ifndef ZKT_TESTS_AGENT_ADAPTER_TOPOLOGY_ONLY_FAMILIES_H
#define ZKT_TESTS_AGENT_ADAPTER_TOPOLOGY_ONLY_FAMILIES_H

#include <string>

namespace zkt::test {

inline std::string TopologyOnlyFamilies(const std::string &port_settings = "")
{
    return R"(function 0006:00:00.0
  ids 0x1e5a 0x7b11 0x1e5a 0x0001
  class 0x020000
  bar 0 mem32 128K
  bar 1 mem32 512K
  bar 2 io 8
  model kzv5x
)" + port_settings +
           R"(function 0007:00:00.0
  ids 0x1678 0x7c40 0x1678 0x0001
  class 0x020000
  bar 0 mem32 4K
  model vanq
)" + port_settings +
           R"(function 0009:00:00.0
  ids 0x1e5a 0x6a40
  model pn40r
function 000a:00:00.0
  ids 0x1e5a 0x7d90
  model yrdc
)";
}

} // namespace zkt::test

#endif
