// Output, input and script files: PUTS, PRINT, GETS, FLUSH, SOURCE, and
// RUNTCL/SOURCETCL, which run a script file or switch the command loop into
// script mode.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef _WIN32
#include "posix_files.h"
#endif

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "command_loop.h"
#include "console_channel.h"
#include "io_controller.h"
#include "orvu.h"
#include "script_owner.h"
#include "text_helpers.h"
#include "vtcl_commands.h"

namespace {

FILE *getsStream = nullptr;  // null: the process's standard input

struct OutputWords {
    FILE *stream = nullptr;
    const char *text = nullptr;
};

// The argument rules PUTS and PRINT share: ?-nonewline? ?channel? text, the
// channel "stdout" or "stderr". -nonewline is accepted and changes nothing.
int ParseOutputWords(vtclInterp *in, int argc, char **argv, const char *usage, const char *usageError,
                     OutputWords *words) {
    if (argc < 2 || argc > 4) return vtclUsage(in, usage);
    const char *channel = "STDOUT";
    if (argc == 3 && std::strcmp(argv[1], "-NONEWLINE") != 0) channel = argv[1];
    if (argc == 4) {
        if (std::strcmp(argv[1], "-NONEWLINE") != 0) return vtclErr(in, usageError);
        channel = argv[2];
    }
    if (std::strcmp(channel, "STDOUT") == 0) words->stream = stdout;
    if (std::strcmp(channel, "STDERR") == 0) words->stream = stderr;
    if (!words->stream) return vtclErr1(in, "expected pointer but got \"%s\"", channel);
    words->text = argv[argc - 1];
    return VTCL_OK;
}

} // namespace

void vtclSetGetsStream(FILE *stream) { getsStream = stream; }

int vtcl_puts(vtclInterp *in, int argc, char **argv, void *) {
    OutputWords words;
    if (ParseOutputWords(in, argc, argv, "puts ?-nonewline? ?channelId? string", "usage: puts ?-nonewline? ?chan? string",
                         &words) != VTCL_OK) {
        return VTCL_ERR;
    }
    vexasend(words.text, PRI_SILENT);
    vexasend("\r\n", PRI_SILENT);
    if (std::ferror(words.stream)) return vtclErr(in, "channel is not open for writing");
    return vtclSetResult(in, "");
}

// Writes the text literally on the console screen only.
int vexaCommandPrint(vtclInterp *in, int argc, char **argv, void *) {
    OutputWords words;
    if (ParseOutputWords(in, argc, argv, "print ?-nonewline? ?channelId? string",
                         "usage: print ?-nonewline? ?chan? string", &words) != VTCL_OK) {
        return VTCL_ERR;
    }
    // On a terminal at the console's cursor; off one as a plain line.
    ConsolePrintLine(words.text);
    return vtclSetResult(in, "");
}

// Reads one line of the standard input: the line, or with a variable name
// its length (-1 when nothing could be read).
int vtcl_gets(vtclInterp *in, int argc, char **argv, void *) {
    if (argc != 2 && argc != 3) return vtclUsage(in, "gets channelId ?varName?");
    if (std::strcmp(argv[1], "STDIN") != 0) return vtclErr1(in, "expected pointer but got \"%s\"", argv[1]);
    FILE *stream = getsStream ? getsStream : stdin;
    vtclSetResult(in, "-1");
    if (std::feof(stream)) return VTCL_OK;
    char line[VTCL_MAX_TEXT + 1];
    if (!std::fgets(line, sizeof(line), stream)) {
        // Nothing could be read (end of input, or nothing waiting on a
        // non-blocking stream, which may have more later).
        if (std::ferror(stream)) std::clearerr(stream);
        return argc == 2 ? vtclSetResult(in, "") : VTCL_OK;
    }
    size_t length = std::strlen(line);
    if (length > 0 && line[length - 1] == '\n') line[--length] = '\0';
    if (argc == 2) return vtclSetResult(in, std::string_view(line, length));
    if (vtclSetVar2(in, argv[2], line, 0) != VTCL_OK) return VTCL_ERR;
    return vtclSetIntResult(in, static_cast<s64>(length));
}

// Channel handles are never created, so every channel argument is refused.
int vtclFileUtil(vtclInterp *in, int argc, char **argv, void *) {
    if (argc != 2 && argc != 3) return vtclWrongArgs(in, argv[0]);
    return vtclErr1(in, "expected pointer but got \"%s\"", argv[1]);
}

int vtclSource(vtclInterp *in, const char *path) {
    errno = 0;
    struct stat info {};
    if (lstat(path, &info) != 0) {
        std::string line = std::string("Could not determine if '") + path + "' is a regular file! errno = " +
                           std::strerror(errno);
        ConsolePrintLine(line.c_str());
        return vtclErr1(in, "No such file or directory '%s'", path);
    }
    // Opened without following a link and without waiting on a device or a
    // pipe; what was opened must be the regular file that was looked at.
    int fd = S_ISREG(info.st_mode) ? open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC) : -1;
    struct stat opened {};
    if (fd >= 0 && (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode))) {
        close(fd);
        fd = -1;
    }
    if (fd < 0) {
        errno = EIO;
        return vtclErr1(in, "No such file or directory '%s'", path);
    }
    // Read straight into the heap: a script file may source another one, and
    // every level's frames stay on the stack while the inner one runs.
    std::string text;
    for (;;) {
        const size_t at = text.size();
        text.resize(at + 4096);
        const ssize_t got = read(fd, text.data() + at, 4096);
        text.resize(at + (got > 0 ? static_cast<size_t>(got) : 0));
        if (got <= 0 || text.size() > VTCL_MAX_SCRIPT) break;  // a longer one is refused by the evaluator anyway
    }
    close(fd);
    if (in->sourceDepth >= VTCL_MAX_SOURCE_DEPTH) return vtclErr(in, "too many nested evaluations (infinite loop?)");
    vtclSetVar2(in, "::_script_", path, 1);
    for (char &c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    in->sourceDepth++;
    int status = vtclEval2(in, text.c_str(), 1);
    in->sourceDepth--;
    vtclSetVar2(in, "::_script_", "", 1);
    const std::string *info_text = vtclVarValue(in, vtclGetVar2(in, "::errorInfo", 1));
    if (info_text) {
        std::string message = *info_text + "\r\n";
        vexasend(message.c_str(), PRI_VERBOSE);
    }
    return status;
}

int vtcl_source(vtclInterp *in, int argc, char **argv, void *) {
    if (argc != 2) return vtclUsage(in, "source filename");
    std::string path = argv[1];
    return vtclSource(in, path.c_str());
}

namespace {

int RunScriptCommand(vtclInterp *in, int argc, char **argv) {
    if (argc == 1) {
        setScriptMode = 1;
        NoteScriptBegun();
        if (scriptBuffer) std::memset(scriptBuffer, 0, COMMAND_BUFFER_SIZE);
        if (Command) std::memset(Command, 0, COMMAND_BUFFER_SIZE);
        vexasend("Now in Set Script Mode!\r\n", PRI_SILENT);
    } else if (argc == 2) {
        std::string path = argv[1];
        vtclSource(in, path.c_str());
    } else {
        vexasend("Error: SOURCETCL [Optional FileName]\r\n", PRI_SILENT);
    }
    return VTCL_OK;
}

} // namespace

int vexaCommandRunTCL(vtclInterp *in, int argc, char **argv, void *) { return RunScriptCommand(in, argc, argv); }

int vexaCommandSourceTCL(vtclInterp *in, int argc, char **argv, void *) { return RunScriptCommand(in, argc, argv); }
