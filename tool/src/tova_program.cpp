// The tool as a program: the OS layer around one run of the main routine.
#include <stdio.h>

#include <exception>
#include <new>

#include "tova_main.h"
#include "zel_os.h"

namespace {

// The exit code of a host the tool cannot run on.
constexpr u32 kWrongSystemCode = 1;
// The exit code of a run that stopped on a failure of its own.
constexpr u32 kStoppedCode = 1;

} // namespace

u32 TovaGuardedRun(u32 (*run)(int, char **), int argc, char **argv)
{
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc &) {
        printf("Error: not enough memory to go on with the run\n");
    } catch (const std::exception &failure) {
        printf("Error: the run stopped: %s\n", failure.what());
    } catch (...) {
        printf("Error: the run stopped\n");
    }
    fflush(stdout);
    return kStoppedCode;
}

u32 TovaProgramMain(int argc, char **argv)
{
    // An OS layer that cannot start (wrong machine, no rights, no device
    // files) is not a clean pass.
    if (ZelInitializeOs() != ZEL_SUCCESS)
        return kWrongSystemCode;
    const u32 code = TovaGuardedRun(ZelMain, argc, argv);
    ZelExitOs();
    return code;
}
