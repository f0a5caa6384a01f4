// Running an outside program by absolute path with an argument vector; no
// command interpreter is ever involved.
#ifndef ZEL_OS_PROCESS_H
#define ZEL_OS_PROCESS_H

#include <sys/types.h>

#include <string>
#include <vector>

namespace zel::os {

// The program's exit status, or -1 when it could not be started or ended by a signal.
int RunProgram(const std::string &path, const std::vector<std::string> &arguments);

// The same with the program's standard output and standard error discarded.
int RunProgramQuietly(const std::string &path, const std::vector<std::string> &arguments);

// Waits for a started program: its exit status, or -1 when it ended by a signal.
int WaitForExit(pid_t child);

} // namespace zel::os

#endif
