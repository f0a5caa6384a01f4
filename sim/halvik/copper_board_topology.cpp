// The copper family's board topologies over the built-in 40-gigabit adapter.
#include "sim/halvik/copper_board_topology.h"

#include <cstdio>

#include "sim/brenmoor/brenmoor_model.h"

namespace zkt::sim {

std::string CopperBoardTopology(bool halvik)
{
    std::string text = BrenmoorDefaultTopology();
    const std::string plain = "0x1e5a 0x4e00 0x1e5a 0x0001\n  interrupt 2";
    char ids[64];
    std::snprintf(ids, sizeof(ids), "0x1e5a 0x%04x 0x1e5a 0x0001\n  interrupt 2",
                  halvik ? kHalvikBoardDevice : kPlainCopperBoardDevice);
    const size_t at = text.find(plain);
    if (at != std::string::npos)
        text.replace(at, plain.size(), ids);
    if (halvik)
        text += "  setting ext-phy halvik\n  setting mdio-interface 1\n"; // the firmware's MDIO port
    return text;
}

} // namespace zkt::sim
