// The diagnostics tool's program: selects the simulated host when asked and
// runs the tool.
#include <stdio.h>

#include <string>

#include "sim/core/simulation.h"
#include "tova_main.h"

int main(int argc, char **argv)
{
    std::string error;
    if (!zkt::sim::InstallFromEnvironment(&error)) {
        fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return static_cast<int>(TovaProgramMain(argc, argv));
}
