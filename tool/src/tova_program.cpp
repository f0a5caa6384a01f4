// The tool as a program: the OS layer around one run of the main routine.
#include "tova_main.h"
#include "zel_os.h"

namespace {

// The exit code of a host the tool cannot run on.
constexpr u32 kWrongSystemCode = 1;

} // namespace

u32 TovaProgramMain(int argc, char **argv)
{
    // An OS layer that cannot start (wrong machine, no rights, no device
    // files) is not a clean pass.
    if (ZelInitializeOs() != ZEL_SUCCESS)
        return kWrongSystemCode;
    const u32 code = ZelMain(argc, argv);
    ZelExitOs();
    return code;
}
