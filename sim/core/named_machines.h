// The named machines: one topology per platform, kept as the files of
// sim/machines/ (<name>.topology) and built into the programs, so that
// ZKT_SIMULATION=<name> selects one wherever the program runs from.
#ifndef ZKT_SIM_NAMED_MACHINES_H
#define ZKT_SIM_NAMED_MACHINES_H

#include <span>
#include <string_view>

namespace zkt::sim {

struct NamedMachine {
    const char *name;     // the file's name without ".topology"
    const char *topology; // the file's text
};

// Every named machine, sorted by name.
std::span<const NamedMachine> NamedMachines();

// The machine of that name; null when there is none.
const NamedMachine *FindNamedMachine(std::string_view name);

} // namespace zkt::sim

#endif
