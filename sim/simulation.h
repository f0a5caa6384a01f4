// Selecting the simulated host: ZKT_SIMULATION=default (the built-in machine)
// or the path of a topology file. Programs call InstallFromEnvironment() before
// they start the OS layer; unset, the real platform stays in place.
#ifndef ZKT_SIM_SIMULATION_H
#define ZKT_SIM_SIMULATION_H

#include <string>

#include "sim/virtual_clock.h"

namespace zkt::sim {

struct Simulation {
    VirtualClock clock;
};

// The running simulation, or null on the real platform.
Simulation *Current();

// Installs the simulated host when ZKT_SIMULATION asks for it. False (with the
// reason in *error) when the variable names a machine that cannot be built.
bool InstallFromEnvironment(std::string *error);

// Installs a simulation directly (tests); Uninstall() restores the real platform.
Simulation &Install();
void Uninstall();

} // namespace zkt::sim

#endif
