// Running an outside program by absolute path with an argument vector.
#include "os_process.h"

#include <errno.h>
#include <spawn.h>
#include <sys/wait.h>

extern char **environ;

namespace zel::os {

int RunProgram(const std::string &path, const std::vector<std::string> &arguments)
{
    std::vector<char *> argv;
    std::string program = path;
    argv.push_back(program.data());
    std::vector<std::string> copies(arguments);
    for (std::string &argument : copies)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    pid_t child;
    if (posix_spawn(&child, path.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace zel::os
