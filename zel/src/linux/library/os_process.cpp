// Running an outside program by absolute path with an argument vector.
#include "os_process.h"

#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char **environ;

namespace zel::os {

namespace {

int Run(const std::string &path, const std::vector<std::string> &arguments, bool quiet)
{
    std::vector<char *> argv;
    std::string program = path;
    argv.push_back(program.data());
    std::vector<std::string> copies(arguments);
    for (std::string &argument : copies)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (quiet) {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    pid_t child;
    const int spawned = posix_spawn(&child, path.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? WaitForExit(child) : -1;
}

} // namespace

int WaitForExit(pid_t child)
{
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int RunProgram(const std::string &path, const std::vector<std::string> &arguments)
{
    return Run(path, arguments, false);
}

int RunProgramQuietly(const std::string &path, const std::vector<std::string> &arguments)
{
    return Run(path, arguments, true);
}

} // namespace zel::os
