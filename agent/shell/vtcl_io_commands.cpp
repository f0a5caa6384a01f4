// Output and script files: PUTS, SOURCE, and RUNTCL/SOURCETCL, which run a
// script file or switch the command loop into script mode.
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "command_loop.h"
#include "console_channel.h"
#include "io_controller.h"
#include "vtcl_commands.h"

int vtcl_puts(vtclInterp *in, int argc, char **argv, void *) {
    if (argc < 2 || argc > 4) return vtclUsage(in, "puts ?-nonewline? ?channelId? string");
    const char *channel = "STDOUT";
    if (argc == 3 && std::strcmp(argv[1], "-NONEWLINE") != 0) channel = argv[1];
    if (argc == 4) {
        if (std::strcmp(argv[1], "-NONEWLINE") != 0) return vtclErr(in, "usage: puts ?-nonewline? ?chan? string");
        channel = argv[2];
    }
    FILE *stream = nullptr;
    if (std::strcmp(channel, "STDOUT") == 0) stream = stdout;
    if (std::strcmp(channel, "STDERR") == 0) stream = stderr;
    if (!stream) return vtclErr1(in, "expected pointer but got \"%s\"", channel);
    vexasend(argv[argc - 1], PRI_SILENT);
    vexasend("\r\n", PRI_SILENT);
    if (std::ferror(stream)) return vtclErr(in, "channel is not open for writing");
    return vtclSetResult(in, "");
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
    if (!S_ISREG(info.st_mode)) {
        errno = EIO;
        return vtclErr1(in, "No such file or directory '%s'", path);
    }
    FILE *file = std::fopen(path, "rb");
    if (!file) return vtclErr1(in, "No such file or directory '%s'", path);
    std::string text;
    char chunk[4096];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof(chunk), file)) > 0) {
        text.append(chunk, got);
        if (text.size() > VTCL_MAX_SCRIPT) break;  // refused by the evaluator anyway
    }
    std::fclose(file);
    vtclSetVar2(in, "::_script_", path, 1);
    for (char &c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    int status = vtclEval2(in, text.c_str(), 1);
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
