// The diagnostics tool's program over the FreeBSD OS layer: with
// ZKT_SIMULATION set it runs on the FreeBSD stand-in over the simulated host.
#include "sim/freebsd/freebsd_standin.h"
#include "tova_main.h"

int main(int argc, char **argv)
{
    if (!zkt::sim::InstallFreeBsdWhenSelected())
        return 1;
    return static_cast<int>(TovaProgramMain(argc, argv));
}
