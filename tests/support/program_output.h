// Runs an outside program (a decoder, a checker) by its absolute path with
// an argument vector, no command interpreter, and its output in a file.
#ifndef ZKT_TESTS_SUPPORT_PROGRAM_OUTPUT_H
#define ZKT_TESTS_SUPPORT_PROGRAM_OUTPUT_H

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "os_process.h"

namespace zkt::test {

// The program's exit status with both its streams in the output file; when
// `errors` names a file ("/dev/null" to drop it), the error stream goes there
// and the output file holds the standard output alone. With `input` the
// program reads that file as its standard input.
inline int RunWithOutputTo(const std::string &output, const std::string &path,
                           const std::vector<std::string> &arguments, const std::string &errors = "",
                           const std::string &input = "")
{
    const pid_t child = fork();
    if (child == 0) {
        if (!input.empty()) {
            const int in_fd = open(input.c_str(), O_RDONLY);
            if (in_fd < 0)
                _exit(127);
            dup2(in_fd, 0);
        }
        const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0)
            _exit(127);
        const int error_fd = errors.empty() ? fd : open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (error_fd < 0)
            _exit(127);
        dup2(fd, 1);
        dup2(error_fd, 2);
        std::vector<char *> argv{const_cast<char *>(path.c_str())};
        for (const std::string &argument : arguments)
            argv.push_back(const_cast<char *>(argument.c_str()));
        argv.push_back(nullptr);
        execv(path.c_str(), argv.data());
        _exit(127);
    }
    return child < 0 ? -1 : zel::os::WaitForExit(child);
}

} // namespace zkt::test

#endif
