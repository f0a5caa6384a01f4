// Test helper run inside a tmux pane: starts a program on the pane's
// terminal, writes its process id to a file, waits for it, then reports how
// it ended and the terminal's modes at that moment, and keeps the pane open
// until its input closes.
//
//   orvu_pane_wrapper PID-FILE PROGRAM [ARGUMENT...]
#include <errno.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

extern char **environ;

int main(int argc, char **argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: %s PID-FILE PROGRAM [ARGUMENT...]\n", argv[0]);
        return 2;
    }
    pid_t child = 0;
    if (posix_spawn(&child, argv[2], nullptr, nullptr, argv + 2, environ) != 0) {
        perror("posix_spawn");
        return 2;
    }
    // The interrupt key reaches the whole process group; only the program
    // decides what it means.
    signal(SIGINT, SIG_IGN);
    FILE *pid_file = fopen(argv[1], "w");
    if (pid_file) {
        fprintf(pid_file, "%d\n", (int)child);
        fclose(pid_file);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    struct termios modes = {};
    tcgetattr(STDIN_FILENO, &modes);
    const int signal_number = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    const int exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    printf("\r\nwrapper: exit %d signal %d icanon %d echo %d opost %d\r\n", exit_code, signal_number,
           (modes.c_lflag & ICANON) ? 1 : 0, (modes.c_lflag & ECHO) ? 1 : 0, (modes.c_oflag & OPOST) ? 1 : 0);
    fflush(stdout);
    // Keep the pane (and its terminal) until the session goes.
    for (;;) {
        char byte;
        const ssize_t count = read(STDIN_FILENO, &byte, 1);
        if (count == 0 || (count < 0 && errno != EINTR))
            break;
    }
    return 0;
}
