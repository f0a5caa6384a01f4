// Looking up a named machine.
#include "sim/core/named_machines.h"

namespace zkt::sim {

const NamedMachine *FindNamedMachine(std::string_view name)
{
    for (const NamedMachine &machine : NamedMachines()) {
        if (name == machine.name)
            return &machine;
    }
    return nullptr;
}

} // namespace zkt::sim
