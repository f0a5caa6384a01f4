// The topology text of a simulated host with one 40-gigabit function
// behind a root port, with the given model settings, bound to an OS network
// driver when one is named. A flash window in BAR 0 ("flash-bar") gets
// a BAR of 16 MiB, as does the iWARP engine (its doorbell pages).
#ifndef ZKT_TESTS_ZEL_MODULE5_BRENMOOR_TOPOLOGY_H
#define ZKT_TESTS_ZEL_MODULE5_BRENMOOR_TOPOLOGY_H

#include <stdio.h>

#include <sstream>
#include <string>

#include "zel_adapter.h"

namespace zkt::test {

inline std::string BrenmoorTopology(const std::string &settings, u16 device, const std::string &driver = "")
{
    char head[512];
    snprintf(head, sizeof(head),
             "function 00:1c.0 bridge\n  ids 0x1e5a 0x0c1c\n  class 0x060400\n  buses 0 1 1\n"
             "  capability pcie root-port speed 3 width 8 slot 1\n\n"
             "function 01:00.0\n  ids 0x1e5a 0x%04x 0x1e5a 0x0001\n  class 0x020000\n  revision 0x02\n"
             "  interrupt 1 11\n  bar 0 mem64 %s\n  capability pm\n"
             "  capability pcie endpoint speed 3 width 8\n  model brenmoor\n",
             device, settings.find("flash-bar") != std::string::npos || settings.find("iwarp") != std::string::npos ? "16M" : "4M");
    std::string text = head;
    if (!driver.empty())
        text += "  driver " + driver + "\n";
    std::istringstream lines(settings);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty())
            text += "  setting " + line + "\n";
    }
    return text;
}

} // namespace zkt::test

#endif
