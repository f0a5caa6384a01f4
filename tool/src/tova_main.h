/* The diagnostics tool's main routine: one whole run, from the options to
 * the exit code. */
#ifndef TOVA_MAIN_H
#define TOVA_MAIN_H

#include "zel_types.h"

/* Init flags of the adapters under test: with and without the kernel driver. */
#define TOVA_INIT_FLAGS 0xFF000020u
#define TOVA_INIT_FLAGS_DRIVERLESS 0x60000000u

/* Runs the tool over the command line; answers the run's exit code. The OS
 * layer is started by the caller. */
u32 ZelMain(int argc, char **argv);
/* Runs run over the command line; a run that throws ends with its message
 * ("Error: ...") and the exit code 1 instead of ending the program. */
u32 TovaGuardedRun(u32 (*run)(int, char **), int argc, char **argv);
/* The program: starts the OS layer (1, the wrong-system code, when it
 * cannot), runs ZelMain and stops the OS layer; answers the exit code. */
u32 TovaProgramMain(int argc, char **argv);
/* True when code ends the testing: a user abort, or any failure with
 * STOPFAIL. */
u8 TovaDetermineToQuitTesting(u8 stop_on_fail, u32 code);

#endif
