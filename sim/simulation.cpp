// Installing and removing the simulated host behind the OS layer's seams.
#include "sim/simulation.h"

#include <stdlib.h>

#include <memory>

namespace zkt::sim {

static std::unique_ptr<Simulation> g_simulation;

Simulation *Current()
{
    return g_simulation.get();
}

Simulation &Install()
{
    Uninstall();
    g_simulation = std::make_unique<Simulation>();
    zel::os::SetClock(&g_simulation->clock);
    return *g_simulation;
}

void Uninstall()
{
    if (!g_simulation)
        return;
    zel::os::SetClock(nullptr);
    g_simulation.reset();
}

bool InstallFromEnvironment(std::string *error)
{
    const char *selection = getenv("ZKT_SIMULATION");
    if (!selection || !*selection)
        return true;
    if (std::string(selection) != "default") {
        if (error)
            *error = std::string("ZKT_SIMULATION: topology files are not supported yet: ") + selection;
        return false;
    }
    Install();
    return true;
}

} // namespace zkt::sim
