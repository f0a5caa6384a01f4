// The diagnostics tool's program over the FreeBSD OS layer: with
// ZKT_SIMULATION set it runs on the FreeBSD stand-in over the simulated host.
#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "sim/freebsd/freebsd_standin.h"
#include "tova_main.h"

int main(int argc, char **argv)
{
    const char *selection = getenv("ZKT_SIMULATION");
    if (selection && *selection) {
        std::string error;
        if (!zkt::sim::InstallFreeBsd(&error)) {
            fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
    }
    return static_cast<int>(TovaProgramMain(argc, argv));
}
