// Starts a python3 script of a test folder (this one unless named), or
// another program by its path, with its standard output on a pipe, for tests
// that check code against small independent peers and decoders.
#ifndef ZKT_TESTS_VENDOR_PYTHON_PROCESS_H
#define ZKT_TESTS_VENDOR_PYTHON_PROCESS_H

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/test_paths.h"

extern char **environ;

namespace zkt::test {

struct PythonProcess {
    pid_t pid = -1;
    int out = -1; // read end of its standard output
    // The interpreter; the system one where a script needs Debian's packages.
    std::string interpreter = "python3";

    // False when python3 could not be started.
    bool Start(const std::string &script, const std::vector<std::string> &args,
               const std::string &folder = "tests/vendor/")
    {
        std::vector<std::string> words = {std::string(ZKT_SOURCE_DIR) + "/" + folder + script};
        words.insert(words.end(), args.begin(), args.end());
        return StartProgram(interpreter, words, true);
    }
    // A program by its path (searched on PATH when search is set); without
    // the search its standard error joins its output.
    bool StartProgram(const std::string &program, const std::vector<std::string> &args, bool search = false)
    {
        int ends[2];
        if (pipe(ends) != 0)
            return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
        if (!search)
            posix_spawn_file_actions_adddup2(&actions, ends[1], 2);
        posix_spawn_file_actions_addclose(&actions, ends[0]);
        std::vector<std::string> words = {program};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char *> argv;
        for (std::string &word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        const int spawned = search ? posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ)
                                   : posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(ends[1]);
        if (spawned != 0) {
            close(ends[0]);
            pid = -1;
            return false;
        }
        out = ends[0];
        return true;
    }
    // Everything it writes until it ends.
    std::string ReadAll()
    {
        std::string text;
        char buffer[512];
        ssize_t got;
        while (out >= 0 && (got = read(out, buffer, sizeof buffer)) > 0)
            text.append(buffer, (size_t)got);
        return text;
    }
    // One line of its output, without the line end; empty at the end.
    std::string ReadLine()
    {
        std::string line;
        char c;
        while (out >= 0 && read(out, &c, 1) == 1 && c != '\n')
            line += c;
        return line;
    }
    // Waits for it to end; its exit status, or -1.
    int Wait()
    {
        if (out >= 0)
            close(out);
        out = -1;
        int status = 0;
        if (pid <= 0 || waitpid(pid, &status, 0) != pid)
            return -1;
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    ~PythonProcess() { Wait(); }
};

} // namespace zkt::test

#endif
