// The simulated machine's description: a topology text (the built-in default
// or a file named by ZKT_SIMULATION) turned into functions, BARs,
// capabilities and device models.
#ifndef ZKT_SIM_TOPOLOGY_H
#define ZKT_SIM_TOPOLOGY_H

#include <string>

#include "sim/core/machine.h"

namespace zkt::sim {

// The vendor ID of the built-in placeholder functions.
constexpr u16 kPlaceholderVendor = 0x1E5A;

// The built-in machine: a host bridge, a PCI Express root port with a slot,
// and a network device behind it: two placeholder functions and a gigabit port.
const std::string &DefaultTopology();

// Builds the machine from a topology text; origin names the text in errors
// ("<origin>:<line>: <problem>"). Relative paths in the text (dump files) are
// taken from base_directory when one is given. On failure the machine must
// be thrown away.
bool BuildTopology(const std::string &text, const std::string &origin, Machine &machine, std::string *error,
                   const std::string &base_directory = "");

} // namespace zkt::sim

#endif
