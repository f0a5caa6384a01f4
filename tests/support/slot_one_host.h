// The smallest host of PCI functions the tests build on: a host bridge and
// the root port of slot 1, with the given functions on bus 1.
#ifndef ZKT_TESTS_SUPPORT_SLOT_ONE_HOST_H
#define ZKT_TESTS_SUPPORT_SLOT_ONE_HOST_H

#include <string>

namespace zkt::test {

inline std::string HostWithSlotOne(const std::string &functions)
{
    return std::string(R"(function 00:00.0
  ids 0x1e5a 0x0c00 0x1e5a 0x0000
  class 0x060000
function 00:1c.0 bridge
  ids 0x1e5a 0x0c1c
  class 0x060400
  buses 0 1 1
  capability pcie root-port speed 4 width 8 slot 1
)") + functions;
}

} // namespace zkt::test

#endif
