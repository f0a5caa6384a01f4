// Spawning a program with its standard output on a pipe.
#include "sim/core/program_output.h"

// POSIX only: the Windows build of the simulated host starts no programs.
#if !defined(_WIN32)

#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Starts a program with this process's environment, reads its standard output through a pipe until
// it ends, then collects the exit status.
extern char **environ;

namespace zkt::sim {

bool RunForOutput(const std::string &path, const std::vector<std::string> &arguments, std::string *output)
{
    output->clear();
    // posix_spawn doesn't search PATH, so a relative name would depend on the current directory.
    if (path.empty() || path[0] != '/')
        return false;
    int pipe_ends[2];
    // Close-on-exec keeps both pipe ends out of the program; the copy made on its standard output
    // stays open.
    if (pipe2(pipe_ends, O_CLOEXEC) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(path.c_str()));
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = -1;
    const int spawned = posix_spawn(&child, path.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // While the parent held this end open, the read loop would never see end of file.
    close(pipe_ends[1]);
    if (spawned != 0) {
        close(pipe_ends[0]);
        return false;
    }
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(pipe_ends[0], buffer, sizeof(buffer));
        if (got > 0)
            output->append(buffer, (size_t)got);
        else if (got == 0 || errno != EINTR)
            break;
    }
    // Waiting comes after reading, because a program that filled the pipe would block and never
    // exit.
    close(pipe_ends[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // Output already read stays in *output even when the exit status makes this false.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace zkt::sim

#endif
