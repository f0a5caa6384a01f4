// Topologies of the copper family's boards: the built-in 40-gigabit adapter
// whose second port (slot 2 of a host made of it alone) carries one of the
// family's two device IDs, with the Halvik PHY behind its MDIO master on the
// board that has it.
#ifndef ZKT_SIM_HALVIK_COPPER_BOARD_TOPOLOGY_H
#define ZKT_SIM_HALVIK_COPPER_BOARD_TOPOLOGY_H

#include <string>

namespace zkt::sim {

constexpr unsigned kHalvikBoardDevice = 0x4E0C, kPlainCopperBoardDevice = 0x4E0D;

// The text ends inside the second port's function, so settings appended to
// it ("  setting key value\n") join that port.
std::string CopperBoardTopology(bool halvik);

} // namespace zkt::sim

#endif
