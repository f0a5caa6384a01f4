// The diagnostics tool's program: selects the simulated host when asked,
// starts the OS layer, runs the tool and stops the OS layer again.
#include <stdio.h>

#include <string>

#include "sim/core/simulation.h"
#include "tova_main.h"
#include "zel_os.h"

// The exit code of a host the tool cannot run on.
static const int kWrongSystemCode = 1;

int main(int argc, char **argv)
{
    std::string error;
    if (!zkt::sim::InstallFromEnvironment(&error)) {
        fprintf(stderr, "%s\n", error.c_str());
        return kWrongSystemCode;
    }
    // An OS layer that cannot start (wrong machine, no rights, no device
    // files) is not a clean pass.
    if (ZelInitializeOs() != ZEL_SUCCESS)
        return kWrongSystemCode;
    const u32 code = ZelMain(argc, argv);
    ZelExitOs();
    return static_cast<int>(code);
}
