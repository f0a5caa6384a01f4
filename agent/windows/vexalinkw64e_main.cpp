// The Windows agent program: selects the simulated host (behind the Windows
// layer's seams) when ZKT_SIMULATION asks for one, then runs the agent's
// start-up, command loop and shut-down.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "agent_startup.h"
#include "sim/windows/windows_standin.h"

int main(int argc, char **argv)
{
    const char *selection = std::getenv("ZKT_SIMULATION");
    if (selection && *selection) {
        std::string error;
        if (!zkt::sim::InstallWindows(&error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
    }
    return AgentMain(argc, argv);
}
