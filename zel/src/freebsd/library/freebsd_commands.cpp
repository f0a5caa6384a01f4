// Running other programs: by absolute path with an argument vector, no shell,
// output discarded or read and scanned in the process.
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "freebsd_host.h"
#include "freebsd_os.h"
#include "freebsd_settings.h"
#include "freebsd_state.h"
#include "os_driver.h"
#include "zel_debug.h"

namespace zel::freebsd {

int RunProgram(const std::vector<std::string> &argv, std::string *output)
{
    return CurrentHost().Run(argv, output);
}

static std::vector<std::string> Arguments(const char *const *command)
{
    std::vector<std::string> argv;
    for (const char *const *arg = command; *arg; arg++)
        argv.emplace_back(*arg);
    return argv;
}

} // namespace zel::freebsd

using zel::freebsd::RunProgram;

STATUS_CODE _ZelSilentCommand(const char *const *command, u32 failure_code)
{
    if (!command || !command[0])
        return ZEL_INVALID_PARAMETER;
    const int status = RunProgram(zel::freebsd::Arguments(command), nullptr);
    if (status == 0)
        return ZEL_SUCCESS;
    ZelMaskedDebugPrint(ZEL_DEBUG_OS, "_ZelSilentCommand: Cannot execute command %s - errno %d\n", command[0], status);
    return failure_code;
}

STATUS_CODE _ZelScanResponseOfCommand(const char *const *command, u32 failure_status, const char *format, ...)
{
    if (!command || !command[0] || !format) {
        ZelMaskedDebugPrint(ZEL_DEBUG_OS, "_ZelScanResponseOfCommand: Invalid parameter\n");
        return ZEL_INVALID_PARAMETER;
    }
    std::string output;
    const int status = RunProgram(zel::freebsd::Arguments(command), &output);
    if (status < 0) {
        ZelMaskedDebugPrint(ZEL_DEBUG_OS, "_ZelScanResponseOfCommand: Command '%s' execution failed! Errno: %d\n",
                            command[0], status);
        return failure_status;
    }
    va_list args;
    va_start(args, format);
    const int scanned = vsscanf(output.c_str(), format, args);
    va_end(args);
    if (scanned < 0) {
        ZelMaskedDebugPrint(ZEL_DEBUG_OS, "_ZelScanResponseOfCommand: Scanning for command '%s' failed! Errno: %d\n",
                            command[0], scanned);
        return failure_status;
    }
    return ZEL_SUCCESS;
}

const char *_ZelGetCurrentShell(void)
{
    static const char kTcsh[] = "/bin/tcsh";
    static const char kSh[] = "/bin/sh";
    const std::string &shell = zel::freebsd::Settings().shell;
    const char *command[] = {shell.c_str(), "-c", "echo $0", nullptr};
    char word[64] = "";
    if (_ZelScanResponseOfCommand(command, ZEL_OS_INIT_FAILED, "%63s", word) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(ZEL_DEBUG_OS, "_ZelGetCurrentShell: Cannot read the shell, using %s\n", kSh);
        return kSh;
    }
    if (strcmp(word, "-tcsh") == 0)
        return kTcsh;
    if (strcmp(word, "sh") != 0)
        ZelMaskedDebugPrint(ZEL_DEBUG_OS, "_ZelGetCurrentShell: Unknown shell '%s', using %s\n", word, kSh);
    return kSh;
}
